/*
 * Bends the progress of a wrapped interval action along a curve. EaseAction holds a reference to
 * the wrapped action, forwards start, stop and update to it and keeps its own clock through
 * IntervalAction. The Ease template replaces the update: it passes the progress and a reference to
 * the action's parameter to a function of the ease namespace and gives the result to the wrapped
 * action, whose own step is not used.
 */
#include "engine/scene/actions/ActionEase.h"

#include <cmath>

namespace engine {

namespace {

// pow and sin in double precision, brought back to single precision.
float powf64(float base, float exponent) {
    return static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
}

float sinf64(float x) {
    return static_cast<float>(std::sin(static_cast<double>(x)));
}

constexpr float kPi = 3.1415927f;
// The back curves multiply by the overshoot plus one and subtract the overshoot, so the two must
// stay one apart for a curve to reach 1 at the end.
constexpr float kBackOvershoot = 1.70158f;
constexpr float kBackOvershootPlusOne = 2.70158f;
constexpr float kBackInOutOvershoot = 2.5949094f; // 1.70158 * 1.525
constexpr float kBackInOutOvershootPlusOne = 3.5949094f;

} // namespace

// ---- EaseAction ----

EaseAction::~EaseAction() {
    if (m_inner)
        m_inner->release();
}

EaseAction* EaseAction::create(IntervalAction* inner) {
    return createWith<EaseAction>(inner);
}

bool EaseAction::initWithAction(IntervalAction* inner) {
    if (!inner)
        return false;
    if (!initWithDuration(inner->getDuration()))
        return false;
    // Retained before the old action is released, so passing the action already held does not
    // destroy it.
    inner->retain();
    if (m_inner)
        m_inner->release();
    m_inner = inner;
    return true;
}

IntervalAction* EaseAction::innerReverse() const {
    // The cast gives null both for a missing reverse and for one that is not an interval action;
    // create then returns null too.
    return dynamic_cast<IntervalAction*>(m_inner->reverse());
}

Object* EaseAction::makeCopy(CopyTarget* target) {
    return copyWrapper<EaseAction>(target);
}

void EaseAction::startWithTarget(Object* target) {
    IntervalAction::startWithTarget(target);
    m_inner->startWithTarget(target);
}

void EaseAction::stop() {
    m_inner->stop();
    IntervalAction::stop();
}

void EaseAction::update(float t) {
    m_inner->update(t);
}

TimedAction* EaseAction::reverse() {
    return EaseAction::create(innerReverse());
}

IntervalAction* EaseAction::getInnerAction() const {
    return m_inner;
}

// ---- rate curves ----

float ease::in(float t, float& rate) {
    return powf64(t, rate);
}

float ease::out(float t, float& rate) {
    return powf64(t, 1.0f / rate);
}

float ease::inOut(float t, float& rate) {
    // With rate 2, progress 0.25 gives 0.125 and 0.75 gives 0.875; the halves meet at 0.5.
    const float u = t * 2.0f;
    if (u < 1.0f)
        return 0.5f * powf64(u, rate);
    return 1.0f - 0.5f * powf64(2.0f - u, rate);
}

// ---- elastic curves ----

float ease::elasticIn(float t, float& period) {
    // The ends are returned as they are: at 0 the formula would leave a remainder of up to 2^-10.
    if (t == 0.0f || t == 1.0f)
        return t;
    const float p = period;
    const float u = t - 1.0f;
    return -(sinf64((u - p * 0.25f) * kPi * 2.0f / p) * powf64(2.0f, 10.0f * u));
}

float ease::elasticOut(float t, float& period) {
    if (t == 0.0f || t == 1.0f)
        return t;
    // Swings around 1 while fading: with period 0.3, progress 0.15 gives about 1.354 and 0.3 gives
    // 0.875.
    const float p = period;
    return sinf64((t - p * 0.25f) * kPi * 2.0f / p) * powf64(2.0f, -10.0f * t) + 1.0f;
}

float ease::elasticInOut(float t, float& period) {
    if (t == 0.0f || t == 1.0f)
        return t;
    // The parameter refers to the action's own field, so the default stays there; without it the
    // division below would be by 0.
    if (period == 0.0f)
        period = 0.3f * 1.5f; // 0.45000002 in single precision
    const float p = period;
    const float u = t * 2.0f - 1.0f;
    const float a = sinf64((u - p * 0.25f) * kPi * 2.0f / p);
    if (u < 0.0f)
        return a * (powf64(2.0f, 10.0f * u) * -0.5f);
    return a * powf64(2.0f, -10.0f * u) * 0.5f + 1.0f;
}

// ---- bounce curves ----

float EaseBounce::bounceCurve(float t) {
    // The pieces join at height 1 and dip to 0.75, 0.9375 and 0.984375 in between; progress 0.5
    // gives 0.765625.
    const double td = t;
    if (td < 1.0 / 2.75)
        return 7.5625f * t * t;
    if (td < 2.0 / 2.75) {
        const float u = t - 0.54545456f;
        return 7.5625f * u * u + 0.75f;
    }
    if (td < 2.5 / 2.75) {
        const float u = t - 0.8181818f;
        return 7.5625f * u * u + 0.9375f;
    }
    const float u = t - 0.95454544f;
    return 7.5625f * u * u + 0.984375f;
}

float ease::bounceIn(float t, float&) {
    return 1.0f - EaseBounce::bounceCurve(1.0f - t);
}

float ease::bounceOut(float t, float&) {
    return EaseBounce::bounceCurve(t);
}

float ease::bounceInOut(float t, float&) {
    if (t < 0.5f)
        return (1.0f - EaseBounce::bounceCurve(1.0f - t * 2.0f)) * 0.5f;
    return EaseBounce::bounceCurve(t * 2.0f - 1.0f) * 0.5f + 0.5f;
}

// ---- back curves ----

float ease::backIn(float t, float&) {
    // Negative until progress reaches about 0.63: 0.5 gives about -0.088.
    return (t * kBackOvershootPlusOne - kBackOvershoot) * (t * t);
}

float ease::backOut(float t, float&) {
    const float u = t - 1.0f;
    return (u * kBackOvershootPlusOne + kBackOvershoot) * (u * u) + 1.0f;
}

float ease::backInOut(float t, float&) {
    const float u = t * 2.0f;
    if (u < 1.0f)
        return (u * kBackInOutOvershootPlusOne - kBackInOutOvershoot) * (u * u) * 0.5f;
    const float v = u - 2.0f;
    return (v * kBackInOutOvershootPlusOne + kBackInOutOvershoot) * (v * v) * 0.5f + 1.0f;
}

} // namespace engine
