/*
 * Checks matrix and vector arithmetic against results worked out by hand, then the matrix stacks.
 * Small helpers build matrices in the column-major layout of Matrix4 and compare them element by
 * element. Outputs are often filled with 9 beforehand, so an element that was not written, or was
 * written by a call that should have refused, shows up. The stack functions work on state that
 * outlives a single test, so their fixture frees it after each one.
 */
#include "engine/core/math/AffineTransform.h"
#include "engine/core/math/Matrix4.h"
#include "engine/core/math/MatrixStack.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/math/Vector4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace engine;

namespace {

Matrix4 identity() {
    Matrix4 m;
    return *matrixIdentity(&m);
}

Matrix4 translation(float x, float y, float z) {
    Matrix4 m;
    return *matrixTranslation(&m, x, y, z);
}

// Column-major from rows written as one reads them.
Matrix4 fromRows(std::initializer_list<float> rows) {
    Matrix4 m;
    int i = 0;
    for (float v : rows) {
        // The value at row i / 4 and column i % 4 goes to element 4 * column + row. The fourth
        // value, i = 3, is the end of the first row and lands in element 12, where a translation
        // keeps its x. Sixteen values fill each element exactly once.
        m.m[4 * (i % 4) + i / 4] = v;
        ++i;
    }
    return m;
}

// A tolerance of 0 demands equal values, which the tests use for untouched outputs and exact
// arithmetic. EXPECT_NEAR does not stop the test, so one run lists all the elements that differ.
void expectNear(const Matrix4& actual, const Matrix4& expected, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
}

Matrix4 filled(float value) {
    Matrix4 m;
    for (float& e : m.m)
        e = value;
    return m;
}

TEST(MatrixTest, PerspectiveOfTheExample) {
    Matrix4 m = filled(9.0f);
    ASSERT_EQ(matrixPerspective(&m, 60.0f, 1.5f, 0.1f, 1500.0f), &m);
    // Half of the 60 degree field of view, converted with the short factor 0.017453.
    // EXPECT_FLOAT_EQ allows only 4 units in the last place, so a more exact π / 180 here would
    // move the cotangent, about 1.732, too far for the comparison.
    double r = 30.0 * 0.017453;
    float cot = static_cast<float>(std::cos(r) / std::sin(r));
    EXPECT_FLOAT_EQ(m.m[5], cot);
    EXPECT_FLOAT_EQ(m.m[0], cot / 1.5f);
    EXPECT_FLOAT_EQ(m.m[10], -(1500.0f + 0.1f) / (1500.0f - 0.1f));
    EXPECT_FLOAT_EQ(m.m[11], -1.0f);
    EXPECT_FLOAT_EQ(m.m[14], -2.0f * 0.1f * 1500.0f / (1500.0f - 0.1f));
    EXPECT_EQ(m.m[15], 0.0f);
    // The ten elements not checked above must be zero; the 9 put in beforehand proves that they
    // were written.
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13})
        EXPECT_EQ(m.m[i], 0.0f) << "element " << i;
}

TEST(MatrixTest, DegeneratePerspectiveIsRefusedAndLeavesTheOutputAlone) {
    // Each row makes one divisor of the projection zero: far minus near, the aspect ratio, or the
    // sine of half the angle. The call must answer null before it has stored anything.
    struct Case {
        float fov, aspect, nearZ, farZ;
    } cases[] = {
        {60.0f, 1.5f, 10.0f, 10.0f},  // near equals far
        {60.0f, 0.0f, 0.1f, 1500.0f}, // no aspect ratio
        {0.0f, 1.5f, 0.1f, 1500.0f},  // zero field of view
    };
    for (const Case& c : cases) {
        Matrix4 m = filled(9.0f);
        EXPECT_EQ(matrixPerspective(&m, c.fov, c.aspect, c.nearZ, c.farZ), nullptr);
        expectNear(m, filled(9.0f), 0.0f);
    }
}

TEST(MatrixTest, InverseOfATranslationIsTheOppositeTranslation) {
    Matrix4 m = translation(1.0f, 2.0f, 3.0f);
    Matrix4 inverse;
    ASSERT_EQ(matrixInverse(&inverse, &m), &inverse);
    expectNear(inverse, translation(-1.0f, -2.0f, -3.0f));
}

TEST(MatrixTest, InverseTimesMatrixIsTheIdentity) {
    // Zero diagonals and a permutation force row and column swaps during the pivoting.
    const Matrix4 cases[] = {
        fromRows({0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1}),
        fromRows({0, 2, 0, 5, 3, 0, 0, -1, 0, 0, 4, 2, 1, 1, 0, 0}),
        fromRows({2, -1, 0.5f, 7, 0.25f, 3, -2, 1, 1, 1, 1, 0, 0, 0, 0, 1}),
        fromRows({1, 2, 3, 4, 0, 1, 4, 2, 5, 6, 0, 1, 3, 0, 2, 9}),
    };
    for (const Matrix4& m : cases) {
        Matrix4 inverse;
        ASSERT_NE(matrixInverse(&inverse, &m), nullptr);
        Matrix4 product;
        // The inverse has to work from both sides. The tolerance is ten times the default because
        // rounding from the elimination and from the product add up.
        matrixMultiply(&product, &m, &inverse);
        expectNear(product, identity(), 1e-4f);
        matrixMultiply(&product, &inverse, &m);
        expectNear(product, identity(), 1e-4f);
    }
}

TEST(MatrixTest, SingularMatrixIsRefusedAndLeavesTheOutputAlone) {
    const Matrix4 cases[] = {
        fromRows({1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 9, 1, 2, 3}), // zero row
        fromRows({1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 0, 0, 0, 1, 0}), // dependent rows
        filled(0.0f),
    };
    for (const Matrix4& m : cases) {
        // A fresh output for each matrix, so that a partial write by one case cannot hide in the
        // next. A refusal that is only noticed halfway through the elimination must still leave
        // these values alone.
        Matrix4 out = filled(9.0f);
        EXPECT_EQ(matrixInverse(&out, &m), nullptr);
        expectNear(out, filled(9.0f), 0.0f);
    }
}

TEST(MatrixTest, MultiplyMayWriteIntoAnOperand) {
    // The result goes into one of its own operands, first the left and then the right. This works
    // only if the product is complete before it is stored, as later elements still need the old
    // values of earlier ones. The right-hand matrix acts on a vector first.
    Matrix4 a = translation(1.0f, 2.0f, 3.0f);
    Matrix4 scale = fromRows({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1});
    matrixMultiply(&a, &a, &scale); // translate after scaling: the translation stays
    expectNear(a, fromRows({2, 0, 0, 1, 0, 2, 0, 2, 0, 0, 2, 3, 0, 0, 0, 1}));
    Matrix4 b = translation(1.0f, 2.0f, 3.0f);
    matrixMultiply(&b, &scale, &b); // scale after translating: the translation doubles
    expectNear(b, fromRows({2, 0, 0, 2, 0, 2, 0, 4, 0, 0, 2, 6, 0, 0, 0, 1}));
}

TEST(MatrixTest, OrthographicMapsTheBoxOntoTheUnitCube) {
    Matrix4 m;
    // The eye looks along −z, so near = −1024 is the plane z = 1024 and maps to −1: −2 * 1024 /
    // 2048. In x, 960 is the middle: 2 * 960 / 1920 − 1 = 0.
    matrixOrthographic(&m, 0.0f, 1920.0f, 0.0f, 1080.0f, -1024.0f, 1024.0f);
    struct Case {
        Vector3 in, out;
    } cases[] = {
        {{0, 0, 1024}, {-1, -1, -1}},
        {{1920, 1080, -1024}, {1, 1, 1}},
        {{960, 540, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Vector3 r;
        vec3TransformCoord(&r, &c.in, &m);
        EXPECT_NEAR(r.x, c.out.x, 1e-5f);
        EXPECT_NEAR(r.y, c.out.y, 1e-5f);
        EXPECT_NEAR(r.z, c.out.z, 1e-5f);
    }
}

TEST(MatrixTest, LookAtAlongMinusZIsATranslation) {
    // The view direction is already −z, so no rotation remains, only the shift by −5. The up
    // vector has length 3, and the expected unit axes show that its length must not reach the
    // matrix.
    Vector3 eye{0, 0, 5};
    Vector3 centre{0, 0, 0};
    Vector3 up{0, 3, 0};
    Matrix4 m;
    matrixLookAt(&m, &eye, &centre, &up);
    expectNear(m, translation(0.0f, 0.0f, -5.0f));

    // Looking down +x from the origin: ahead (+x) becomes −z in eye space, the right (+z) becomes +x.
    Vector3 eye2{0, 0, 0};
    Vector3 centre2{4, 0, 0};
    Vector3 up2{0, 1, 0};
    matrixLookAt(&m, &eye2, &centre2, &up2);
    Vector3 ahead{1, 0, 0};
    Vector3 side{0, 0, 1};
    Vector3 r;
    vec3TransformCoord(&r, &ahead, &m);
    EXPECT_NEAR(r.z, -1.0f, 1e-6f);
    vec3TransformCoord(&r, &side, &m);
    EXPECT_NEAR(r.x, 1.0f, 1e-6f);
}

TEST(MatrixTest, VectorHelpers) {
    Vector3 v{1, 2, 3};
    Vector3 r;
    Matrix4 id = identity();
    vec3TransformCoord(&r, &v, &id);
    EXPECT_EQ(r.x, 1.0f);
    EXPECT_EQ(r.y, 2.0f);
    EXPECT_EQ(r.z, 3.0f);

    Vector3 a{1, 0, 0};
    Vector3 b{0, 1, 0};
    // x cross y is +z; swapped operands would give −1, so the sign pins the order.
    vec3Cross(&r, &a, &b);
    EXPECT_EQ(r.z, 1.0f);

    Vector3 n{3, 0, 4};
    // Input and output are the same vector: the length 5 must be taken before any component is
    // overwritten, giving 3 / 5 and 4 / 5.
    vec3Normalize(&n, &n);
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.z, 0.8f);

    // A projective matrix: w = z, so the coordinates are divided by z.
    Matrix4 p = fromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0});
    Vector3 q{2, 4, 2};
    // The point (2, 4, 2) gets w = 2, hence x = 2 / 2 and y = 4 / 2.
    vec3TransformCoord(&r, &q, &p);
    EXPECT_FLOAT_EQ(r.x, 1.0f);
    EXPECT_FLOAT_EQ(r.y, 2.0f);

    EXPECT_FLOAT_EQ(degreesToRadians(180.0f), 180.0f * 0.017453f);
}

TEST(MatrixTest, AffineTransformBecomesTheGLMatrix) {
    AffineTransform t{0.5f, 2.0f, -1.0f, 3.0f, 10.0f, 20.0f};
    Matrix4 m;
    affineTransformToMatrix(t, &m);
    // The first four fields are the columns of the 2 × 2 part, the last two the translation. For
    // (3, −2) this gives x = 1.5 + 2 + 10 = 13.5 and y = 6 − 6 + 20 = 20. The vector needs w = 1
    // for the translation to count.
    Matrix4 expected = fromRows({0.5f, -1, 0, 10, 2, 3, 0, 20, 0, 0, 1, 0, 0, 0, 0, 1});
    expectNear(m, expected, 0.0f);
    Point p = pointApplyAffineTransform(Point(3.0f, -2.0f), t);
    Vector4 v{3.0f, -2.0f, 0.0f, 1.0f};
    vec4Transform(&v, &v, &m);
    EXPECT_FLOAT_EQ(v.x, p.x);
    EXPECT_FLOAT_EQ(v.y, p.y);
}

class MatrixStackTest : public ::testing::Test {
protected:
    // Without this, a selected mode or a changed matrix would carry over into the next test.
    void TearDown() override { freeMatrixStacks(); }
};

TEST_F(MatrixStackTest, StorageGrowsByFiftyWhenFullAndKeepsTheMatrices) {
    MatrixStack stack;
    matrixStackInit(&stack);
    EXPECT_EQ(stack.capacity, 30);
    EXPECT_EQ(stack.count, 0);
    EXPECT_EQ(stack.top, nullptr);
    Matrix4 id = identity();
    matrixStackPush(&stack, &id); // a fresh stack as the set-up leaves it: one matrix
    for (int push = 1; push <= 30; ++push) {
        Matrix4 m = translation(static_cast<float>(push), 0.0f, 0.0f);
        matrixStackPush(&stack, &m);
        // The storage grows as soon as it is full, not at the push that would overflow it. Push 28
        // leaves 29 matrices in 30 slots; push 29 makes it 30, and the capacity is already 30 + 50
        // = 80.
        EXPECT_EQ(stack.capacity, push < 29 ? 30 : 80) << "push " << push;
        EXPECT_EQ(stack.count, push + 1);
        // Growing may move the storage, so top has to be set again from the new block.
        EXPECT_EQ(stack.top, &stack.storage[push]);
    }
    expectNear(stack.storage[0], id, 0.0f);
    for (int i = 1; i <= 30; ++i)
        EXPECT_EQ(stack.storage[i].m[12], static_cast<float>(i));
    matrixStackPop(&stack);
    EXPECT_EQ(stack.count, 30);
    EXPECT_EQ(stack.top->m[12], 29.0f);
    matrixStackRelease(&stack);
    EXPECT_EQ(stack.capacity, 0);
    EXPECT_EQ(stack.storage, nullptr);
}

TEST_F(MatrixStackTest, FirstUseGivesIdentitiesWithModelViewCurrent) {
    Matrix4 m = filled(9.0f);
    for (uint32_t mode : {MatrixModeModelView, MatrixModeProjection, MatrixModeTexture}) {
        getMatrix(mode, &m);
        expectNear(m, identity(), 0.0f);
    }
    // The getMatrix calls above have set the stacks up. A translateMatrix before any set-up has no
    // effect, so this order matters.
    translateMatrix(1.0f, 2.0f, 3.0f);
    getMatrix(MatrixModeModelView, &m);
    expectNear(m, translation(1.0f, 2.0f, 3.0f), 0.0f);
    getMatrix(MatrixModeProjection, &m);
    expectNear(m, identity(), 0.0f);
}

TEST_F(MatrixStackTest, PushPopAndSelect) {
    selectMatrixStack(MatrixModeProjection);
    Matrix4 t = translation(5.0f, 0.0f, 0.0f);
    multiplyMatrix(&t);
    pushMatrix();
    // pushMatrix duplicates the top, so this changes only the copy, and the pop brings back the
    // plain (5, 0, 0).
    translateMatrix(0.0f, 1.0f, 0.0f);
    Matrix4 m;
    getMatrix(MatrixModeProjection, &m);
    expectNear(m, translation(5.0f, 1.0f, 0.0f), 0.0f);
    popMatrix();
    getMatrix(MatrixModeProjection, &m);
    expectNear(m, translation(5.0f, 0.0f, 0.0f), 0.0f);
    popMatrix(); // the last matrix stays
    getMatrix(MatrixModeProjection, &m);
    expectNear(m, translation(5.0f, 0.0f, 0.0f), 0.0f);
    loadIdentityMatrix();
    getMatrix(MatrixModeProjection, &m);
    expectNear(m, identity(), 0.0f);

    selectMatrixStack(0x1234); // not a mode: the projection stays current
    translateMatrix(7.0f, 0.0f, 0.0f);
    getMatrix(MatrixModeProjection, &m);
    expectNear(m, translation(7.0f, 0.0f, 0.0f), 0.0f);
    Matrix4 untouched = filled(9.0f);
    getMatrix(0x1234, &untouched);
    expectNear(untouched, filled(9.0f), 0.0f);
}

TEST_F(MatrixStackTest, DeepPushesSurviveTheStorageMove) {
    // The first pushMatrix also sets the stacks up, otherwise the first translation would be lost
    // and the sum would be 99. Each level copies the one below and adds 1 to x.
    for (int i = 0; i < 100; ++i) {
        pushMatrix();
        translateMatrix(1.0f, 0.0f, 0.0f);
    }
    Matrix4 m;
    getMatrix(MatrixModeModelView, &m);
    EXPECT_EQ(m.m[12], 100.0f);
    for (int i = 0; i < 100; ++i)
        popMatrix();
    getMatrix(MatrixModeModelView, &m);
    expectNear(m, identity(), 0.0f);
}

TEST_F(MatrixStackTest, FreeingTheStacksStartsThemAgainFromTheIdentity) {
    selectMatrixStack(MatrixModeProjection);
    Matrix4 ortho;
    matrixOrthographic(&ortho, 0, 100, 0, 100, -1, 1);
    multiplyMatrix(&ortho);
    freeMatrixStacks();
    popMatrix(); // before any set-up these two do nothing
    translateMatrix(1.0f, 1.0f, 1.0f);
    Matrix4 m = filled(9.0f);
    getMatrix(MatrixModeProjection, &m);
    expectNear(m, identity(), 0.0f);
    translateMatrix(2.0f, 0.0f, 0.0f); // model-view is current again
    getMatrix(MatrixModeModelView, &m);
    // 2 and not 3: the translation made before the set-up was dropped, not kept for later.
    EXPECT_EQ(m.m[12], 2.0f);
}

} // namespace
