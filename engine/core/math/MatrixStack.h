#pragma once

#include "engine/core/math/Matrix4.h"

#include <cstdint>

namespace engine {

// The GL matrix modes that select a stack.
inline constexpr uint32_t MatrixModeModelView = 0x1700;  // 5888
inline constexpr uint32_t MatrixModeProjection = 0x1701; // 5889
inline constexpr uint32_t MatrixModeTexture = 0x1702;    // 5890

struct MatrixStack {
    int capacity = 0;
    int count = 0;
    Matrix4* top = nullptr;
    Matrix4* storage = nullptr;
};

// Storage for 30 matrices, none on the stack.
void matrixStackInit(MatrixStack* stack);
// Pushes a copy of m; the storage grows by 50 matrices once it is full.
void matrixStackPush(MatrixStack* stack, const Matrix4* m);
// Drops the top matrix; an empty stack stays empty.
void matrixStackPop(MatrixStack* stack);
void matrixStackRelease(MatrixStack* stack);

// The model-view, projection and texture stacks, which stand in for GL's fixed-function ones. Main
// thread only. The stacks are set up at the first use of any function below except popMatrix and
// translateMatrix, which do nothing before then.
void initMatrixStacks();
// Makes the stack of a mode current; other values change nothing.
void selectMatrixStack(uint32_t mode);
void loadIdentityMatrix();
void pushMatrix();
// Keeps the last matrix: a stack never becomes empty through popMatrix.
void popMatrix();
// top = top × m.
void multiplyMatrix(const Matrix4* m);
void translateMatrix(float x, float y, float z);
// Copies the top of a mode's stack into out; nothing for other modes.
void getMatrix(uint32_t mode, Matrix4* out);
// Frees the stacks; the next use sets them up again.
void freeMatrixStacks();

} // namespace engine
