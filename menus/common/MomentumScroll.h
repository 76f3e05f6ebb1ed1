#pragma once

// The hand scrolling of the long screens (credits, statistics, the key-binding, language and
// achievement tables): the input of a frame pushes a velocity that moves the content and dies
// away. Per frame, with d the input: while |v| is below 400, v += d dt 20; the content moves by
// v dt 300; then v -= v dt 6. A screen that keeps its speed across openings keeps one of these
// for the process.
class MomentumScroll {
public:
    static constexpr float kVelocityLimit = 400.0f;
    static constexpr float kPush = 20.0f;
    static constexpr float kSpeed = 300.0f;
    static constexpr float kDamping = 6.0f;

    // The input of a frame: the larger in magnitude of the keys' direction and the wheel (or
    // stick) amount gathered over the frame; the keys' when both are equal.
    static float frameInput(float keyInput, float wheelInput);

    // One frame: pushes the velocity, returns how far the content moves, then damps it.
    float step(float input, float dt);

    float velocity = 0.0f;
};
