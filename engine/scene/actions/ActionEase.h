#pragma once

#include "engine/scene/actions/IntervalAction.h"

namespace engine {

// The easing actions. Each wraps one interval action, takes over its duration and steps itself
// like any interval action, but hands the wrapped action a reshaped progress: the curve of the
// class applied to its own linear progress. The classes are small and differ only in their curve,
// so the family shares this header.
//
// Copies fill the given object or a new one of the same class, copy the wrapped action deeply and
// carry the rate or period; they do not carry the tag.
class EaseAction : public IntervalAction {
public:
    EaseAction() = default;
    ~EaseAction() override;

    // A linear wrapper; null when the inner action is null.
    static EaseAction* create(IntervalAction* inner);

    // Takes the inner action's duration and retains it; false for a null inner action.
    bool initWithAction(IntervalAction* inner);

    Object* makeCopy(CopyTarget* target) override;
    void startWithTarget(Object* target) override;
    void stop() override;
    void update(float t) override;
    // Null when the inner action has no reverse.
    TimedAction* reverse() override;
    virtual IntervalAction* getInnerAction() const;

protected:
    // A wrapper of class T in the copy target's object or a new one, around a copy of the inner action.
    template <class T> T* copyWrapper(CopyTarget* target) const;
    // The inner action's reverse as an interval action, or null.
    IntervalAction* innerReverse() const;

    IntervalAction* m_inner = nullptr; // retained
};

class EaseRateAction : public EaseAction {
public:
    float getRate() const { return m_rate; }
    void setRate(float rate) { m_rate = rate; }

protected:
    float m_rate = 0.0f;
};

// pow(t, rate)
class EaseIn : public EaseRateAction {
public:
    static EaseIn* create(IntervalAction* inner, float rate);
    Object* makeCopy(CopyTarget* target) override;
    void update(float t) override;
    TimedAction* reverse() override;
};

// pow(t, 1 / rate)
class EaseOut : public EaseRateAction {
public:
    static EaseOut* create(IntervalAction* inner, float rate);
    Object* makeCopy(CopyTarget* target) override;
    void update(float t) override;
    TimedAction* reverse() override;
};

// The in curve over the first half, mirrored over the second.
class EaseInOut : public EaseRateAction {
public:
    static EaseInOut* create(IntervalAction* inner, float rate);
    Object* makeCopy(CopyTarget* target) override;
    void update(float t) override;
    TimedAction* reverse() override;
};

// Elastic curves oscillate with the given period (in units of progress). The in and out curves
// need a positive period.
class EaseElastic : public EaseAction {
public:
    float getPeriod() const { return m_period; }
    void setPeriod(float period) { m_period = period; }

protected:
    float m_period = 0.0f;
};

class EaseElasticIn : public EaseElastic {
public:
    static EaseElasticIn* create(IntervalAction* inner, float period);
    Object* makeCopy(CopyTarget* target) override;
    void update(float t) override;
    TimedAction* reverse() override;
};

class EaseElasticOut : public EaseElastic {
public:
    static EaseElasticOut* create(IntervalAction* inner, float period);
    Object* makeCopy(CopyTarget* target) override;
    void update(float t) override;
    TimedAction* reverse() override;
};

// A period of 0 is replaced by 0.45 at the first update between the ends, and kept.
class EaseElasticInOut : public EaseElastic {
public:
    static EaseElasticInOut* create(IntervalAction* inner, float period);
    Object* makeCopy(CopyTarget* target) override;
    void update(float t) override;
    TimedAction* reverse() override;
};

class EaseBounce : public EaseAction {
public:
    // Four parabolic bounces rising to 1 at t = 1.
    static float bounceCurve(float t);
};

class EaseBounceIn : public EaseBounce {
public:
    static EaseBounceIn* create(IntervalAction* inner);
    Object* makeCopy(CopyTarget* target) override;
    void update(float t) override;
    TimedAction* reverse() override;
};

class EaseBounceOut : public EaseBounce {
public:
    static EaseBounceOut* create(IntervalAction* inner);
    Object* makeCopy(CopyTarget* target) override;
    void update(float t) override;
    TimedAction* reverse() override;
};

class EaseBounceInOut : public EaseBounce {
public:
    static EaseBounceInOut* create(IntervalAction* inner);
    Object* makeCopy(CopyTarget* target) override;
    void update(float t) override;
    TimedAction* reverse() override;
};

// Back curves overshoot: the in curve dips below 0 first, the out curve passes 1 before settling.
class EaseBackIn : public EaseAction {
public:
    static EaseBackIn* create(IntervalAction* inner);
    Object* makeCopy(CopyTarget* target) override;
    void update(float t) override;
    TimedAction* reverse() override;
};

class EaseBackOut : public EaseAction {
public:
    static EaseBackOut* create(IntervalAction* inner);
    Object* makeCopy(CopyTarget* target) override;
    void update(float t) override;
    TimedAction* reverse() override;
};

class EaseBackInOut : public EaseAction {
public:
    static EaseBackInOut* create(IntervalAction* inner);
    Object* makeCopy(CopyTarget* target) override;
    void update(float t) override;
    TimedAction* reverse() override;
};

} // namespace engine
