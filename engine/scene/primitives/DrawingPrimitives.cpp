/*
 * Draws polylines in one colour and works out the points of stroked bands. The program, its colour
 * location and the current colour sit in one state shared by all callers; setDrawColor only stores
 * the colour, so it has to come before the draw it is meant for. drawPoly fetches the program
 * itself, so no set-up call is needed. vertexLineToPolygon uses neither GL nor that state: it
 * writes a pair of points for each input point, then tests neighbouring pairs with
 * vertexLineIntersect to put them in strip order.
 */
#include "engine/scene/primitives/DrawingPrimitives.h"

#include "engine/core/gl/GL.h"
#include "engine/core/gl/GLProgram.h"
#include "engine/core/gl/GLStateCache.h"
#include "engine/core/gl/ShaderCache.h"
#include "engine/scene/textures/DrawCallCount.h"

#include <cmath>

namespace engine {

namespace {

struct PrimitivesState {
    GLProgram* program = nullptr; // retained
    bool initialised = false;
    int32_t colorLocation = -1;
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

PrimitivesState& state() {
    static PrimitivesState primitives;
    return primitives;
}

// 70° and 170° in radians, as single-precision values.
constexpr float kSharpJoint = 1.2217305f;
constexpr float kFlatJoint = 2.9670596f;

Point perpendicular(const Point& v) {
    return Point(-v.y, v.x);
}

} // namespace

void setDrawColor(float r, float g, float b, float a) {
    float* color = state().color;
    color[0] = r;
    color[1] = g;
    color[2] = b;
    color[3] = a;
}

void initDrawingPrimitives() {
    PrimitivesState& primitives = state();
    if (primitives.initialised)
        return;
    primitives.program = ShaderCache::instance()->findProgram(ShaderPositionUColor);
    if (!primitives.program)
        return; // the cache failed to build it; try again at the next draw
    // Balanced by the release in freeDrawingPrimitives. The flag is set only once this reference
    // is held.
    primitives.program->retain();
    primitives.colorLocation = primitives.program->getUniformLocation("u_color");
    primitives.initialised = true;
}

// The colour survives this call; the location is looked up again together with the program.
void freeDrawingPrimitives() {
    PrimitivesState& primitives = state();
    if (primitives.program)
        primitives.program->release();
    primitives.program = nullptr;
    primitives.initialised = false;
}

void drawPoly(const Point* vertices, uint32_t count, bool closed) {
    initDrawingPrimitives();
    PrimitivesState& primitives = state();
    if (!primitives.program || !vertices || count == 0)
        return;
    primitives.program->use();
    primitives.program->applyBuiltinUniforms();
    primitives.program->setUniformVec4Array(primitives.colorLocation, primitives.color, 1);
    glStateEnableVertexAttribs(VertexAttribFlagPosition);
    // A stride of 0 means tightly packed pairs of floats. The pointer is read as client memory
    // only while no buffer is bound to GL_ARRAY_BUFFER; otherwise GL takes it for an offset into
    // that buffer.
    gl.vertexAttribPointer(VertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    gl.drawArrays(closed ? GL_LINE_LOOP : GL_LINE_STRIP, 0, static_cast<GLsizei>(count));
    ++drawCallCount;
}

// Writes *s only when it returns true. For a = (0, 0), b = (4, 0), c = (1, 1), d = (1, -1) the
// crossing is at x = 1, so s = 0.25.
bool vertexLineIntersect(const Point& a, const Point& b, const Point& c, const Point& d, float* s) {
    if ((a.x == b.x && a.y == b.y) || (c.x == d.x && c.y == d.y))
        return false;
    // With a at the origin and b turned onto the positive x axis, the crossing is where c→d meets
    // y = 0.
    const float bx = b.x - a.x;
    const float by = b.y - a.y;
    const float cx = c.x - a.x;
    const float cy = c.y - a.y;
    const float dx = d.x - a.x;
    const float dy = d.y - a.y;
    const float length = std::sqrt(bx * bx + by * by);
    const float cosine = bx / length;
    const float sine = by / length;
    const float turnedCX = cx * cosine + cy * sine;
    const float turnedCY = cy * cosine - cx * sine;
    const float turnedDX = dx * cosine + dy * sine;
    const float turnedDY = dy * cosine - dx * sine;
    if (turnedCY == turnedDY)
        return false;
    const float crossing = turnedDX + (turnedCX - turnedDX) * turnedDY / (turnedDY - turnedCY);
    *s = crossing / length;
    return true;
}

void vertexLineToPolygon(const Point* points, float stroke, Point* output, uint32_t offset, uint32_t count) {
    // Added in 64 bits, so that a large offset plus count cannot wrap round to a small end.
    const uint64_t end = static_cast<uint64_t>(offset) + count;
    if (end < 2)
        return;
    const uint32_t last = static_cast<uint32_t>(end - 1);
    const float half = stroke / 2.0f;

    for (uint32_t i = offset; i < end; ++i) {
        Point direction;
        if (i == 0) {
            direction = perpendicular(pointNormalize(points[0] - points[1]));
        } else if (i == last) {
            direction = perpendicular(pointNormalize(points[i - 1] - points[i]));
        } else {
            const Point next = pointNormalize(points[i + 1] - points[i]);
            const Point previous = pointNormalize(points[i - 1] - points[i]);
            const double dot =
                static_cast<double>(next.x) * previous.x + static_cast<double>(next.y) * previous.y;
            // The angle between the directions to both neighbours: 180° on a straight line, where
            // the directions cancel out and give no usable bisector. For (0, 0), (1, 0), (1, 1)
            // the middle joint has 90°, so its pair lies along the bisector (-0.71, 0.71).
            const auto angle = static_cast<float>(std::acos(dot));
            if (angle < kSharpJoint)
                direction = perpendicular(pointNormalize((next + previous) / 2.0f));
            else if (angle < kFlatJoint)
                direction = pointNormalize((next + previous) / 2.0f);
            else // nearly straight, or a dot product that rounding put outside -1..1 (NaN)
                direction = perpendicular(pointNormalize(points[i + 1] - points[i - 1]));
        }
        direction = direction * half;
        output[2 * i] = points[i] + direction;
        output[2 * i + 1] = points[i] - direction;
    }

    // A strip draws the quadrilateral (A, C, D, B) of two consecutive pairs; when the side A→B does
    // not reach across the line C–D the pairs are crossed, and exchanging the second mends it.
    for (uint32_t k = offset == 0 ? 0 : offset - 1; k < last; ++k) {
        // For a line from (0, 0) to (10, 0) with stroke 2 the pairs are (0, -1), (0, 1) and (10,
        // -1), (10, 1); the diagonals cross at s = 0.5, so the order stays.
        const Point& a = output[2 * k];
        const Point& c = output[2 * k + 1];
        const Point& d = output[2 * k + 2];
        const Point& b = output[2 * k + 3];
        float s = 0.0f;
        if (!vertexLineIntersect(a, b, c, d, &s) || s < 0.0f || s > 1.0f) {
            const Point swapped = output[2 * k + 2];
            output[2 * k + 2] = output[2 * k + 3];
            output[2 * k + 3] = swapped;
        }
    }
}

} // namespace engine
