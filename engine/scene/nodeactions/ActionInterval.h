#pragma once

#include "engine/core/math/Point.h"
#include "engine/scene/actions/ActionCopy.h"
#include "engine/scene/actions/IntervalAction.h"
#include "engine/scene/textures/Color3B.h"

#include <cstdarg>
#include <cstdint>

namespace engine {

class Array;

// The interval actions. Every create operation returns an autoreleased action or null. Angles are in
// degrees, positions in points. Opacity and colour reach only targets that implement RGBAProtocol;
// on other nodes those actions run without effect.

// Two values along x and y: the settings of the rotations, scales and skews.
struct XYSettings {
    float x = 0.0f;
    float y = 0.0f;
};

// Waits for its duration.
class DelayTime : public ActionWith<DelayTime, IntervalAction> {
public:
    static DelayTime* create(float duration);
    TimedAction* reverse() override;
};

// Moves the target by a delta (its settings). Movement that other code applies to the node while the
// action runs adds to the action's own.
class MoveBy : public ActionWith<MoveBy, IntervalAction, Point> {
public:
    static MoveBy* create(float duration, const Point& delta);
    void startWithTarget(Object* target) override;
    void update(float t) override;
    // A move by minus the delta.
    TimedAction* reverse() override;

protected:
    Point m_start;
    Point m_previous;
};

// Moves the target to a position (its settings); the delta is taken at each start, so copies do not
// carry it.
class MoveTo : public ActionWith<MoveTo, MoveBy, Point, IntervalAction> {
public:
    static MoveTo* create(float duration, const Point& position);
    void startWithTarget(Object* target) override;
};

// Turns the target by the angles in its settings.
class RotateBy : public ActionWith<RotateBy, IntervalAction, XYSettings> {
public:
    static RotateBy* create(float duration, float angle);
    static RotateBy* createXY(float duration, float angleX, float angleY);
    void startWithTarget(Object* target) override;
    void update(float t) override;
    TimedAction* reverse() override;

protected:
    float m_startAngleX = 0.0f;
    float m_startAngleY = 0.0f;
};

// Scales the target to the scales in its settings.
class ScaleTo : public ActionWith<ScaleTo, IntervalAction, XYSettings> {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* createXY(float duration, float scaleX, float scaleY);
    void startWithTarget(Object* target) override;
    void update(float t) override;

protected:
    float m_startScaleX = 0.0f;
    float m_startScaleY = 0.0f;
    float m_deltaX = 0.0f;
    float m_deltaY = 0.0f;
};

// Multiplies the target's scales by the factors, which it keeps in the settings of ScaleTo.
class ScaleBy : public ActionWith<ScaleBy, ScaleTo> {
public:
    static ScaleBy* create(float duration, float factor);
    static ScaleBy* createXY(float duration, float factorX, float factorY);
    void startWithTarget(Object* target) override;
    // A scale by the inverse factors.
    TimedAction* reverse() override;
};

// Skews the target to the angles in its settings along the shorter way round. The start is the
// current skew reduced by 180 degrees for x and by 360 degrees for y.
class SkewTo : public ActionWith<SkewTo, IntervalAction, XYSettings> {
public:
    static SkewTo* create(float duration, float skewX, float skewY);
    using IntervalAction::initWithDuration;
    virtual bool initWithDuration(float duration, float skewX, float skewY);
    void startWithTarget(Object* target) override;
    void update(float t) override;

protected:
    float m_startSkewX = 0.0f;
    float m_startSkewY = 0.0f;
    float m_deltaX = 0.0f;
    float m_deltaY = 0.0f;
};

// Fades the target to the opacity in its settings.
class FadeTo : public ActionWith<FadeTo, IntervalAction, uint8_t> {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    void startWithTarget(Object* target) override;
    void update(float t) override;

protected:
    uint8_t m_fromOpacity = 0;
};

class FadeOut;
class FadeOutWithChildren;

// A fade all the way: in, from fully transparent to opaque, or out. A plain fade sets the opacity of
// the target alone; one with children sets one opacity on its whole subtree (setNodeTreeOpacity). The
// reverse of each is Reverse, the fade the other way.
template <class Self, class Reverse, bool kIn, bool kWithChildren>
class FullFade : public ActionWith<Self, IntervalAction> {
public:
    static Self* create(float duration) { return ActionWith<Self, IntervalAction>::make(duration); }
    void update(float t) override;
    TimedAction* reverse() override { return Reverse::create(this->m_duration); }
};

class FadeIn : public FullFade<FadeIn, FadeOut, true, false> {};
class FadeOut : public FullFade<FadeOut, FadeIn, false, false> {};
class FadeInWithChildren : public FullFade<FadeInWithChildren, FadeOutWithChildren, true, true> {};
class FadeOutWithChildren : public FullFade<FadeOutWithChildren, FadeInWithChildren, false, true> {};

// Tints the target to the colour in its settings.
class TintTo : public ActionWith<TintTo, IntervalAction, Color3B> {
public:
    static TintTo* create(float duration, uint8_t red, uint8_t green, uint8_t blue);
    void startWithTarget(Object* target) override;
    void update(float t) override;

protected:
    Color3B m_from{0, 0, 0};
};

// Two actions one after the other; longer lists nest to the left ((a, b), c). The first action is
// started when the sequence first reaches it, the second when the progress first reaches the split.
class Sequence : public IntervalAction {
public:
    // The actions, ending with null; a null first action gives null.
    static Sequence* create(TimedAction* first, ...);
    static Sequence* createWithList(TimedAction* first, va_list rest);
    // Null for an empty array; a single action is paired with an ExtraAction.
    static Sequence* createWithArray(Array* actions);
    static Sequence* createWithTwoActions(TimedAction* first, TimedAction* second);

    ~Sequence() override;
    bool initWithTwoActions(TimedAction* first, TimedAction* second);

    Object* makeCopy(CopyTarget* target) override;
    void startWithTarget(Object* target) override;
    void stop() override;
    void update(float t) override;
    // The reverses in the opposite order; null when either action has no reverse.
    TimedAction* reverse() override;

    TimedAction* getAction(int index) const { return m_actions[index]; }
    float getSplit() const { return m_split; }

protected:
    TimedAction* m_actions[2] = {nullptr, nullptr}; // retained
    float m_split = 0.0f;
    int32_t m_last = -1; // the action updated last; -1 for none
};

// Two actions at the same time. The shorter one is followed by a delay, so both last as long as the
// longer one and the shorter holds its final state.
class Spawn : public IntervalAction {
public:
    static Spawn* createWithTwoActions(TimedAction* first, TimedAction* second);

    ~Spawn() override;
    bool initWithTwoActions(TimedAction* first, TimedAction* second);

    Object* makeCopy(CopyTarget* target) override;
    void startWithTarget(Object* target) override;
    void stop() override;
    void update(float t) override;
    // Null when either action has no reverse.
    TimedAction* reverse() override;

protected:
    TimedAction* m_actions[2] = {nullptr, nullptr}; // retained
};

// Runs an interval action again and again; the time one cycle overruns carries into the next. Never
// done; stopping it does not stop the inner action.
class RepeatForever : public IntervalAction {
public:
    static RepeatForever* create(IntervalAction* inner);

    ~RepeatForever() override;

    Object* makeCopy(CopyTarget* target) override;
    bool isDone() const override;
    void startWithTarget(Object* target) override;
    void step(float dt) override;
    // Null when the inner action has no interval reverse.
    TimedAction* reverse() override;

    IntervalAction* getInnerAction() const { return m_inner; }

protected:
    IntervalAction* m_inner = nullptr; // retained
};

// Does nothing and is done at once: the partner of a lone action in a sequence.
class ExtraAction : public TimedAction {
public:
    static ExtraAction* create();
    // A new ExtraAction; the copy target is not used.
    Object* makeCopy(CopyTarget* target) override;
    void step(float dt) override;
    TimedAction* reverse() override;
};

} // namespace engine
