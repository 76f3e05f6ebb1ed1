/*
 * Keeps three matrix stacks in globals, with g_current pointing to the one that loading, pushing,
 * popping and multiplying act on. selectMatrixStack moves that pointer, while getMatrix names its
 * stack by mode and leaves the pointer alone. Setup puts an identity on each stack and popMatrix
 * never removes the last matrix, so top can be dereferenced from setup until freeMatrixStacks.
 */
#include "engine/core/math/MatrixStack.h"

#include <cstring>

namespace engine {

namespace {

constexpr int kInitialCapacity = 30;
constexpr int kGrowth = 50;

MatrixStack g_modelView;
MatrixStack g_projection;
MatrixStack g_texture;
MatrixStack* g_current = nullptr;
bool g_initialised = false;

MatrixStack* stackForMode(uint32_t mode) {
    switch (mode) {
    case MatrixModeModelView:
        return &g_modelView;
    case MatrixModeProjection:
        return &g_projection;
    case MatrixModeTexture:
        return &g_texture;
    default:
        return nullptr;
    }
}

} // namespace

// Overwrites the storage pointer without freeing it, so a stack already in use must go through
// matrixStackRelease first.
void matrixStackInit(MatrixStack* stack) {
    stack->storage = new Matrix4[kInitialCapacity];
    stack->capacity = kInitialCapacity;
    stack->count = 0;
    stack->top = nullptr;
}

void matrixStackPush(MatrixStack* stack, const Matrix4* m) {
    stack->storage[stack->count] = *m;
    stack->top = &stack->storage[stack->count];
    ++stack->count;
    // Growing after the store keeps a free slot for the next push, which is why the write above
    // needs no check. The 30th push fills the first block and raises the capacity to 80.
    if (stack->count >= stack->capacity) {
        int capacity = stack->capacity + kGrowth;
        auto* storage = new Matrix4[capacity];
        std::memcpy(storage, stack->storage, sizeof(Matrix4) * stack->count);
        delete[] stack->storage;
        stack->storage = storage;
        stack->capacity = capacity;
        // top still points into the block just deleted, so it has to be moved to the same matrix
        // in the new one.
        stack->top = &storage[stack->count - 1];
    }
}

void matrixStackPop(MatrixStack* stack) {
    if (stack->count <= 0)
        return;
    --stack->count;
    stack->top = stack->count > 0 ? &stack->storage[stack->count - 1] : nullptr;
}

void matrixStackRelease(MatrixStack* stack) {
    // delete[] accepts null, so releasing a stack twice, or one that was never set up, does
    // nothing harmful.
    delete[] stack->storage;
    stack->storage = nullptr;
    stack->capacity = 0;
    stack->count = 0;
    stack->top = nullptr;
}

void initMatrixStacks() {
    if (g_initialised)
        return;
    matrixStackInit(&g_modelView);
    matrixStackInit(&g_projection);
    matrixStackInit(&g_texture);
    g_current = &g_modelView;
    g_initialised = true;
    Matrix4 identity;
    matrixIdentity(&identity);
    matrixStackPush(&g_modelView, &identity);
    matrixStackPush(&g_projection, &identity);
    matrixStackPush(&g_texture, &identity);
}

void selectMatrixStack(uint32_t mode) {
    initMatrixStacks();
    if (MatrixStack* stack = stackForMode(mode))
        g_current = stack;
}

void loadIdentityMatrix() {
    initMatrixStacks();
    matrixIdentity(g_current->top);
}

void pushMatrix() {
    initMatrixStacks();
    Matrix4 top = *g_current->top; // the push may move the storage
    matrixStackPush(g_current, &top);
}

void popMatrix() {
    // g_current is null before setup and after freeing; a count of 1 means only the bottom matrix
    // is left.
    if (!g_current || g_current->count < 2)
        return;
    matrixStackPop(g_current);
}

void multiplyMatrix(const Matrix4* m) {
    initMatrixStacks();
    // m goes on the right, so it acts on points before what is already on the stack. Passing top
    // as both input and output works because matrixMultiply finishes its product in a local
    // matrix.
    matrixMultiply(g_current->top, g_current->top, m);
}

void translateMatrix(float x, float y, float z) {
    if (!g_current)
        return;
    Matrix4 translation;
    matrixTranslation(&translation, x, y, z);
    matrixMultiply(g_current->top, g_current->top, &translation);
}

void getMatrix(uint32_t mode, Matrix4* out) {
    initMatrixStacks();
    if (MatrixStack* stack = stackForMode(mode))
        matrixAssign(out, stack->top);
}

void freeMatrixStacks() {
    matrixStackRelease(&g_modelView);
    matrixStackRelease(&g_projection);
    matrixStackRelease(&g_texture);
    // The null pointer makes popMatrix and translateMatrix do nothing again, and the cleared flag
    // lets the next initMatrixStacks allocate afresh.
    g_current = nullptr;
    g_initialised = false;
}

} // namespace engine
