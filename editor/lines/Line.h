#pragma once

#include "engine/core/math/Point.h"
#include "engine/core/math/Rect.h"
#include "engine/scene/node/Node.h"

#include <array>
#include <cstdint>

namespace engine {
class GLProgram;
class Sprite;
} // namespace engine

// The curve of one connection line: a cubic Bezier from `start` to `end` (points, in the space of
// the line's world layer node), bowed sideways at both ends, cached as 11 points and drawn as a
// triangle strip 3 points wide in one colour. A pulse sprite runs along it; two dots sit on its
// ends. The curve is rebuilt only when it was marked dirty or an end moved since the last build.
class Line : public engine::Node {
public:
    static constexpr uint32_t kSegments = 10;
    static constexpr float kStrokeWidth = 3.0f;
    // The frame of the pulse and of the end dots.
    static constexpr const char* kPulseFrame = "editor/connection-pulse.png";

    // Null when the node cannot be made.
    static Line* create(const std::array<float, 4>& color);
    ~Line() override;

    bool initWithColor(const std::array<float, 4>& color);

    // Bows of the two ends; a change marks the curve for rebuilding.
    void setStartBow(float bow);
    void setEndBow(float bow);
    // Sets the bows without marking the curve.
    void setBowsQuietly(float startBowValue, float endBowValue) {
        startBow = startBowValue;
        endBow = endBowValue;
    }

    // Rebuilds the cached curve and the strip when it is dirty or an end moved (exact compare);
    // true when it rebuilt.
    bool rebuildIfNeeded();
    void draw() override;
    // The rectangle spanned by the two ends.
    engine::Rect getBoundingBox() override;
    void onRenderAttach() override;
    void onRenderDetach() override;

    // The pulse: put on the flow origin end and shown; placed along the curve by progress 0..1
    // (from the flow origin); put on the flow destination end and hidden.
    void startPulse();
    void setPulseProgress(float progress);
    void finishPulse();

    engine::Point start;
    engine::Point end;
    std::array<float, 4> color{};
    engine::Point startControl;
    engine::Point endControl;
    std::array<engine::Point, kSegments + 1> curvePoints{};
    std::array<engine::Point, 2 * (kSegments + 1)> vertices{};
    bool reversed = false;
    float startBow = 1.0f;
    float endBow = -1.0f;
    bool dirty = true;
    bool onScreen = false;
    bool pulseRunning = false;
    // Where the pulse stands (also without a pulse sprite).
    engine::Point pulsePosition;
    // Null when the frame is missing.
    engine::Sprite* pulseSprite = nullptr;
    engine::Sprite* startDot = nullptr;
    engine::Sprite* endDot = nullptr;

    // Curve rebuilds of every line since the program started (benchmarks and tests).
    static inline uint64_t rebuildCount = 0;

private:
    void placePulse(const engine::Point& at);

    engine::GLProgram* m_program = nullptr; // retained
    int32_t m_colorLocation = -1;
};
