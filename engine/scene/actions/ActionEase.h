#pragma once

#include "engine/core/base/Create.h"
#include "engine/scene/actions/IntervalAction.h"

namespace engine {

// The easing actions. Each wraps one interval action, takes over its duration and steps itself
// like any interval action, but hands the wrapped action a reshaped progress: the curve of the
// class applied to its own linear progress. The classes differ only in their curve, their reverse
// and whether they take a rate or a period, so each is one instance of the template Ease below.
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
    // Whether the class takes a rate or a period at its creation.
    static constexpr bool kHasParameter = false;

    // An autoreleased wrapper of class T around inner with the given rate or period, or null when
    // inner is null.
    template <class T> static T* createWith(IntervalAction* inner, float parameter = 0.0f) {
        return initAndAutorelease(new T(), [&](T* ease) {
            static_cast<EaseAction*>(ease)->m_parameter = parameter;
            return ease->initWithAction(inner);
        });
    }
    // A wrapper of class T in the copy target's object or a new one, around a copy of the inner
    // action, with the same rate or period.
    template <class T> T* copyWrapper(CopyTarget* target) const {
        T* copy = target && target->object ? static_cast<T*>(target->object) : new T();
        auto* innerCopy = static_cast<IntervalAction*>(m_inner->makeCopy(nullptr));
        innerCopy->autorelease();
        copy->initWithAction(innerCopy);
        static_cast<EaseAction*>(copy)->m_parameter = m_parameter;
        return copy;
    }
    // The inner action's reverse as an interval action, or null.
    IntervalAction* innerReverse() const;

    IntervalAction* m_inner = nullptr; // retained
    float m_parameter = 0.0f;          // the rate or the period of the classes that take one
};

class EaseRateAction : public EaseAction {
public:
    float getRate() const { return m_parameter; }
    void setRate(float rate) { m_parameter = rate; }

protected:
    static constexpr bool kHasParameter = true;
};

// Elastic curves oscillate with the given period (in units of progress). The in and out curves
// need a positive period.
class EaseElastic : public EaseAction {
public:
    float getPeriod() const { return m_parameter; }
    void setPeriod(float period) { m_parameter = period; }

protected:
    static constexpr bool kHasParameter = true;
};

class EaseBounce : public EaseAction {
public:
    // Four parabolic bounces rising to 1 at t = 1.
    static float bounceCurve(float t);
};

// The curves: linear progress in, the progress handed to the inner action out. The parameter is
// the class's rate or period; the elastic in-out curve settles a period of 0 to its default.
namespace ease {
float in(float t, float& rate);
float out(float t, float& rate);
float inOut(float t, float& rate);
float elasticIn(float t, float& period);
float elasticOut(float t, float& period);
float elasticInOut(float t, float& period);
float bounceIn(float t, float& unused);
float bounceOut(float t, float& unused);
float bounceInOut(float t, float& unused);
float backIn(float t, float& unused);
float backOut(float t, float& unused);
float backInOut(float t, float& unused);
} // namespace ease

// What the reverse of a class with a rate takes: the same rate or its inverse.
enum class ReverseRate { kSame, kInverse };

// One easing class Self of a Family (EaseAction, EaseRateAction, EaseElastic or EaseBounce): it hands
// its inner action Curve of its progress, and its reverse is a Reverse around the inner action's
// reverse. `create` takes a rate or a period when the family has one.
template <class Self, class Family, float (*Curve)(float, float&), class Reverse = Self,
          ReverseRate kReverseRate = ReverseRate::kSame>
class Ease : public Family {
public:
    static Self* create(IntervalAction* inner, float parameter) requires(Family::kHasParameter) {
        return EaseAction::createWith<Self>(inner, parameter);
    }
    static Self* create(IntervalAction* inner) requires(!Family::kHasParameter) {
        return EaseAction::createWith<Self>(inner);
    }

    Object* makeCopy(CopyTarget* target) override { return this->template copyWrapper<Self>(target); }
    void update(float t) override { this->m_inner->update(Curve(t, this->m_parameter)); }
    TimedAction* reverse() override {
        const float parameter =
            kReverseRate == ReverseRate::kInverse ? 1.0f / this->m_parameter : this->m_parameter;
        return EaseAction::createWith<Reverse>(this->innerReverse(), parameter);
    }
};

class EaseElasticOut;
class EaseBounceOut;
class EaseBackOut;

// pow(t, rate); the reverse takes 1 / rate.
class EaseIn : public Ease<EaseIn, EaseRateAction, ease::in, EaseIn, ReverseRate::kInverse> {};

// pow(t, 1 / rate); the reverse takes 1 / rate.
class EaseOut : public Ease<EaseOut, EaseRateAction, ease::out, EaseOut, ReverseRate::kInverse> {};

// The in curve over the first half, mirrored over the second.
class EaseInOut : public Ease<EaseInOut, EaseRateAction, ease::inOut> {};

class EaseElasticIn : public Ease<EaseElasticIn, EaseElastic, ease::elasticIn, EaseElasticOut> {};

class EaseElasticOut : public Ease<EaseElasticOut, EaseElastic, ease::elasticOut, EaseElasticIn> {};

// A period of 0 is replaced by 0.45 at the first update between the ends, and kept.
class EaseElasticInOut : public Ease<EaseElasticInOut, EaseElastic, ease::elasticInOut> {};

class EaseBounceIn : public Ease<EaseBounceIn, EaseBounce, ease::bounceIn, EaseBounceOut> {};

class EaseBounceOut : public Ease<EaseBounceOut, EaseBounce, ease::bounceOut, EaseBounceIn> {};

class EaseBounceInOut : public Ease<EaseBounceInOut, EaseBounce, ease::bounceInOut> {};

// Back curves overshoot: the in curve dips below 0 first, the out curve passes 1 before settling.
class EaseBackIn : public Ease<EaseBackIn, EaseAction, ease::backIn, EaseBackOut> {};

class EaseBackOut : public Ease<EaseBackOut, EaseAction, ease::backOut, EaseBackIn> {};

class EaseBackInOut : public Ease<EaseBackInOut, EaseAction, ease::backInOut> {};

} // namespace engine
