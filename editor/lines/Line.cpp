/*
 * Turns two ends and two bows into a cached curve, draws it as a strip and moves a pulse along it.
 * The ends are public fields that callers write directly, so draw() first lets rebuildIfNeeded()
 * compare them with the cached points and refresh curve, strip and dots together. The pulse reads
 * the same cached points and never rebuilds them: startPulse() opens a run, setPulseProgress()
 * moves it and finishPulse() closes it, and outside a run the last two do nothing.
 */
#include "editor/lines/Line.h"

#include "engine/core/base/Create.h"
#include "engine/core/gl/GL.h"
#include "engine/core/gl/GLProgram.h"
#include "engine/core/gl/GLStateCache.h"
#include "engine/core/gl/ShaderCache.h"
#include "engine/scene/primitives/DrawingPrimitives.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/textures/Color3B.h"
#include "engine/scene/textures/DrawCallCount.h"

#include <algorithm>
#include <cmath>

using engine::Point;

namespace {

engine::Sprite* makeTintedSprite(const std::array<float, 4>& color) {
    engine::Sprite* sprite = engine::Sprite::createWithFrameName(Line::kPulseFrame);
    if (sprite) {
        // Channels are expected in 0..1 and are cut, not rounded: 0.5 gives 127.
        sprite->setColor(engine::Color3B{static_cast<uint8_t>(color[0] * 255.0f),
                                         static_cast<uint8_t>(color[1] * 255.0f),
                                         static_cast<uint8_t>(color[2] * 255.0f)});
    }
    return sprite;
}

// Exact: a curve is rebuilt for any change of an end, however small.
bool samePoint(const Point& a, const Point& b) {
    return a.x == b.x && a.y == b.y;
}

} // namespace

Line* Line::create(const std::array<float, 4>& color) {
    return engine::initAndAutorelease(new Line(), [&](Line* line) { return line->initWithColor(color); });
}

Line::~Line() {
    if (m_program) {
        m_program->release();
    }
}

bool Line::initWithColor(const std::array<float, 4>& lineColor) {
    if (!Node::init()) {
        return false;
    }
    dirty = true;
    color = lineColor;
    // The program is taken at the first draw: a headless world makes lines without any GL.
    pulseSprite = makeTintedSprite(color);
    if (pulseSprite) {
        // Hidden until startPulse(); the dots stay visible and get their places at the first
        // rebuild.
        pulseSprite->setVisible(false);
        addChild(pulseSprite);
    }
    startDot = makeTintedSprite(color);
    if (startDot) {
        addChild(startDot);
    }
    endDot = makeTintedSprite(color);
    if (endDot) {
        addChild(endDot);
    }
    return true;
}

void Line::setStartBow(float bow) {
    if (startBow != bow) {
        startBow = bow;
        dirty = true;
    }
}

void Line::setEndBow(float bow) {
    if (endBow != bow) {
        endBow = bow;
        dirty = true;
    }
}

bool Line::rebuildIfNeeded() {
    // The first and last cached points double as the record of the ends last built, so no separate
    // copy is kept.
    if (!dirty && (!samePoint(curvePoints.front(), start) || !samePoint(curvePoints.back(), end))) {
        dirty = true;
    }
    if (!dirty) {
        return false;
    }
    startControl = start;
    endControl = end;
    if (startDot) {
        startDot->setPosition(start);
    }
    if (endDot) {
        endDot->setPosition(end);
    }
    // The bow is at least 60 points wide, so that ends straight above each other still curve.
    const float w = std::clamp(std::fabs(start.x - end.x), 60.0f, 260.0f);
    // With start (0, 0), end (100, 40), bows +1 and -1 and not reversed, w is 100 and d is 10,
    // which puts the controls at (100, 10) and (0, 30). Reversed, d is -10 and they become (100,
    // -10) and (0, 50).
    const float d = (reversed ? start.y - end.y : end.y - start.y) * 0.25f;
    startControl.x += startBow * w;
    startControl.y += d;
    endControl.x += endBow * w;
    endControl.y -= d;
    for (uint32_t i = 0; i < kSegments; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(kSegments);
        const float u = 1.0f - t;
        const float a = u * u * u;
        const float b = 3.0f * u * u * t;
        const float c = 3.0f * u * t * t;
        const float e = t * t * t;
        curvePoints[i] = Point(a * start.x + b * startControl.x + c * endControl.x + e * end.x,
                               a * start.y + b * startControl.y + c * endControl.y + e * end.y);
    }
    // The loop stops one short of the last point. Copying the end, rather than computing it, also
    // makes the exact compare above hold until an end really moves.
    curvePoints[kSegments] = end;
    engine::vertexLineToPolygon(curvePoints.data(), kStrokeWidth, vertices.data(), 0, kSegments + 1);
    dirty = false;
    ++rebuildCount;
    return true;
}

void Line::draw() {
    rebuildIfNeeded();
    if (!m_program) {
        // When the program is not found the line is not drawn, and the next draw looks again. The
        // retain is paired with the release in the destructor.
        m_program = engine::ShaderCache::instance()->findProgram(engine::ShaderPositionUColor);
        if (m_program) {
            m_program->retain();
            m_colorLocation = m_program->getUniformLocation("u_color");
        }
    }
    if (m_program) {
        m_program->use();
        m_program->applyBuiltinUniforms();
        m_program->setUniformVec4Array(m_colorLocation, color.data(), 1);
        engine::glStateEnableVertexAttribs(engine::VertexAttribFlagPosition);
        engine::gl.vertexAttribPointer(engine::VertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0,
                                       vertices.data());
        // Two vertices for each of the 11 points, 22 in all, the full size of `vertices`.
        engine::gl.drawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(2 * kSegments + 2));
        ++engine::drawCallCount;
    }
    onScreen = true;
}

// The bows are not counted, so the curve can reach outside: ends straight above each other give a
// width of 0.
engine::Rect Line::getBoundingBox() {
    return engine::Rect(std::min(start.x, end.x), std::min(start.y, end.y), std::fabs(end.x - start.x),
                        std::fabs(end.y - start.y));
}

void Line::onRenderAttach() {
    Node::onRenderAttach();
    onScreen = true;
}

void Line::onRenderDetach() {
    Node::onRenderDetach();
    onScreen = false;
}

void Line::placePulse(const Point& at) {
    pulsePosition = at;
    if (pulseSprite) {
        pulseSprite->setPosition(at);
    }
}

void Line::startPulse() {
    placePulse(reversed ? end : start);
    if (pulseSprite) {
        pulseSprite->setVisible(true);
    }
    pulseRunning = true;
}

void Line::setPulseProgress(float progress) {
    if (!pulseRunning) {
        return;
    }
    const float t = reversed ? 1.0f - progress : progress;
    const float scaled = static_cast<float>(kSegments) * t;
    // Progress 0.25 gives scaled 2.5, so the pulse stands halfway between points 2 and 3;
    // reversed, halfway between 7 and 8. At progress 1 the cap keeps i at 9 with u at 1, which is
    // point 10, where i + 1 would otherwise run past the array.
    const uint32_t i = std::min(static_cast<uint32_t>(std::max(0.0f, std::floor(scaled))), kSegments - 1);
    const float u = scaled - static_cast<float>(i);
    const Point& a = curvePoints[i];
    const Point& b = curvePoints[i + 1];
    placePulse(Point(a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u));
}

void Line::finishPulse() {
    if (!pulseRunning) {
        return;
    }
    placePulse(reversed ? start : end);
    if (pulseSprite) {
        pulseSprite->setVisible(false);
    }
    pulseRunning = false;
}
