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
constexpr float kBackOvershoot = 1.70158f;
constexpr float kBackOvershootPlusOne = 2.70158f;
constexpr float kBackInOutOvershoot = 2.5949094f; // 1.70158 * 1.525
constexpr float kBackInOutOvershootPlusOne = 3.5949094f;

// Autoreleased wrapper of class T around inner, or null when inner is null.
template <class T> T* createEase(IntervalAction* inner) {
    T* ease = new T();
    if (!ease->initWithAction(inner)) {
        ease->release();
        return nullptr;
    }
    ease->autorelease();
    return ease;
}

template <class T> T* createRateEase(IntervalAction* inner, float rate) {
    T* ease = createEase<T>(inner);
    if (ease)
        ease->setRate(rate);
    return ease;
}

template <class T> T* createElasticEase(IntervalAction* inner, float period) {
    T* ease = createEase<T>(inner);
    if (ease)
        ease->setPeriod(period);
    return ease;
}

} // namespace

// ---- EaseAction ----

EaseAction::~EaseAction() {
    if (m_inner)
        m_inner->release();
}

EaseAction* EaseAction::create(IntervalAction* inner) {
    return createEase<EaseAction>(inner);
}

bool EaseAction::initWithAction(IntervalAction* inner) {
    if (!inner)
        return false;
    if (!initWithDuration(inner->getDuration()))
        return false;
    inner->retain();
    if (m_inner)
        m_inner->release();
    m_inner = inner;
    return true;
}

template <class T> T* EaseAction::copyWrapper(CopyTarget* target) const {
    T* copy = target && target->object ? static_cast<T*>(target->object) : new T();
    auto* innerCopy = static_cast<IntervalAction*>(m_inner->makeCopy(nullptr));
    innerCopy->autorelease();
    copy->initWithAction(innerCopy);
    return copy;
}

IntervalAction* EaseAction::innerReverse() const {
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

// ---- rate eases ----

EaseIn* EaseIn::create(IntervalAction* inner, float rate) {
    return createRateEase<EaseIn>(inner, rate);
}

Object* EaseIn::makeCopy(CopyTarget* target) {
    EaseIn* copy = copyWrapper<EaseIn>(target);
    copy->m_rate = m_rate;
    return copy;
}

void EaseIn::update(float t) {
    m_inner->update(powf64(t, m_rate));
}

TimedAction* EaseIn::reverse() {
    return EaseIn::create(innerReverse(), 1.0f / m_rate);
}

EaseOut* EaseOut::create(IntervalAction* inner, float rate) {
    return createRateEase<EaseOut>(inner, rate);
}

Object* EaseOut::makeCopy(CopyTarget* target) {
    EaseOut* copy = copyWrapper<EaseOut>(target);
    copy->m_rate = m_rate;
    return copy;
}

void EaseOut::update(float t) {
    m_inner->update(powf64(t, 1.0f / m_rate));
}

TimedAction* EaseOut::reverse() {
    return EaseOut::create(innerReverse(), 1.0f / m_rate);
}

EaseInOut* EaseInOut::create(IntervalAction* inner, float rate) {
    return createRateEase<EaseInOut>(inner, rate);
}

Object* EaseInOut::makeCopy(CopyTarget* target) {
    EaseInOut* copy = copyWrapper<EaseInOut>(target);
    copy->m_rate = m_rate;
    return copy;
}

void EaseInOut::update(float t) {
    const float u = t * 2.0f;
    if (u < 1.0f)
        m_inner->update(0.5f * powf64(u, m_rate));
    else
        m_inner->update(1.0f - 0.5f * powf64(2.0f - u, m_rate));
}

TimedAction* EaseInOut::reverse() {
    return EaseInOut::create(innerReverse(), m_rate);
}

// ---- elastic eases ----

EaseElasticIn* EaseElasticIn::create(IntervalAction* inner, float period) {
    return createElasticEase<EaseElasticIn>(inner, period);
}

Object* EaseElasticIn::makeCopy(CopyTarget* target) {
    EaseElasticIn* copy = copyWrapper<EaseElasticIn>(target);
    copy->m_period = m_period;
    return copy;
}

void EaseElasticIn::update(float t) {
    if (t == 0.0f || t == 1.0f) {
        m_inner->update(t);
        return;
    }
    const float p = m_period;
    const float u = t - 1.0f;
    m_inner->update(-(sinf64((u - p * 0.25f) * kPi * 2.0f / p) * powf64(2.0f, 10.0f * u)));
}

TimedAction* EaseElasticIn::reverse() {
    return EaseElasticOut::create(innerReverse(), m_period);
}

EaseElasticOut* EaseElasticOut::create(IntervalAction* inner, float period) {
    return createElasticEase<EaseElasticOut>(inner, period);
}

Object* EaseElasticOut::makeCopy(CopyTarget* target) {
    EaseElasticOut* copy = copyWrapper<EaseElasticOut>(target);
    copy->m_period = m_period;
    return copy;
}

void EaseElasticOut::update(float t) {
    if (t == 0.0f || t == 1.0f) {
        m_inner->update(t);
        return;
    }
    const float p = m_period;
    m_inner->update(sinf64((t - p * 0.25f) * kPi * 2.0f / p) * powf64(2.0f, -10.0f * t) + 1.0f);
}

TimedAction* EaseElasticOut::reverse() {
    return EaseElasticIn::create(innerReverse(), m_period);
}

EaseElasticInOut* EaseElasticInOut::create(IntervalAction* inner, float period) {
    return createElasticEase<EaseElasticInOut>(inner, period);
}

Object* EaseElasticInOut::makeCopy(CopyTarget* target) {
    EaseElasticInOut* copy = copyWrapper<EaseElasticInOut>(target);
    copy->m_period = m_period;
    return copy;
}

void EaseElasticInOut::update(float t) {
    if (t == 0.0f || t == 1.0f) {
        m_inner->update(t);
        return;
    }
    if (m_period == 0.0f)
        m_period = 0.3f * 1.5f; // 0.45000002 in single precision
    const float p = m_period;
    const float u = t * 2.0f - 1.0f;
    const float a = sinf64((u - p * 0.25f) * kPi * 2.0f / p);
    if (u < 0.0f)
        m_inner->update(a * (powf64(2.0f, 10.0f * u) * -0.5f));
    else
        m_inner->update(a * powf64(2.0f, -10.0f * u) * 0.5f + 1.0f);
}

TimedAction* EaseElasticInOut::reverse() {
    return EaseElasticInOut::create(innerReverse(), m_period);
}

// ---- bounce eases ----

float EaseBounce::bounceCurve(float t) {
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

EaseBounceIn* EaseBounceIn::create(IntervalAction* inner) {
    return createEase<EaseBounceIn>(inner);
}

Object* EaseBounceIn::makeCopy(CopyTarget* target) {
    return copyWrapper<EaseBounceIn>(target);
}

void EaseBounceIn::update(float t) {
    m_inner->update(1.0f - bounceCurve(1.0f - t));
}

TimedAction* EaseBounceIn::reverse() {
    return EaseBounceOut::create(innerReverse());
}

EaseBounceOut* EaseBounceOut::create(IntervalAction* inner) {
    return createEase<EaseBounceOut>(inner);
}

Object* EaseBounceOut::makeCopy(CopyTarget* target) {
    return copyWrapper<EaseBounceOut>(target);
}

void EaseBounceOut::update(float t) {
    m_inner->update(bounceCurve(t));
}

TimedAction* EaseBounceOut::reverse() {
    return EaseBounceIn::create(innerReverse());
}

EaseBounceInOut* EaseBounceInOut::create(IntervalAction* inner) {
    return createEase<EaseBounceInOut>(inner);
}

Object* EaseBounceInOut::makeCopy(CopyTarget* target) {
    return copyWrapper<EaseBounceInOut>(target);
}

void EaseBounceInOut::update(float t) {
    if (t < 0.5f)
        m_inner->update((1.0f - bounceCurve(1.0f - t * 2.0f)) * 0.5f);
    else
        m_inner->update(bounceCurve(t * 2.0f - 1.0f) * 0.5f + 0.5f);
}

TimedAction* EaseBounceInOut::reverse() {
    return EaseBounceInOut::create(innerReverse());
}

// ---- back eases ----

EaseBackIn* EaseBackIn::create(IntervalAction* inner) {
    return createEase<EaseBackIn>(inner);
}

Object* EaseBackIn::makeCopy(CopyTarget* target) {
    return copyWrapper<EaseBackIn>(target);
}

void EaseBackIn::update(float t) {
    m_inner->update((t * kBackOvershootPlusOne - kBackOvershoot) * (t * t));
}

TimedAction* EaseBackIn::reverse() {
    return EaseBackOut::create(innerReverse());
}

EaseBackOut* EaseBackOut::create(IntervalAction* inner) {
    return createEase<EaseBackOut>(inner);
}

Object* EaseBackOut::makeCopy(CopyTarget* target) {
    return copyWrapper<EaseBackOut>(target);
}

void EaseBackOut::update(float t) {
    const float u = t - 1.0f;
    m_inner->update((u * kBackOvershootPlusOne + kBackOvershoot) * (u * u) + 1.0f);
}

TimedAction* EaseBackOut::reverse() {
    return EaseBackIn::create(innerReverse());
}

EaseBackInOut* EaseBackInOut::create(IntervalAction* inner) {
    return createEase<EaseBackInOut>(inner);
}

Object* EaseBackInOut::makeCopy(CopyTarget* target) {
    return copyWrapper<EaseBackInOut>(target);
}

void EaseBackInOut::update(float t) {
    const float u = t * 2.0f;
    if (u < 1.0f) {
        m_inner->update((u * kBackInOutOvershootPlusOne - kBackInOutOvershoot) * (u * u) * 0.5f);
    } else {
        const float v = u - 2.0f;
        m_inner->update((v * kBackInOutOvershootPlusOne + kBackInOutOvershoot) * (v * v) * 0.5f + 1.0f);
    }
}

TimedAction* EaseBackInOut::reverse() {
    return EaseBackInOut::create(innerReverse());
}

} // namespace engine
