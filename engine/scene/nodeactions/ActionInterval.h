#pragma once

#include "engine/core/math/Point.h"
#include "engine/scene/actions/IntervalAction.h"
#include "engine/scene/textures/Color3B.h"

#include <cstdarg>
#include <cstdint>

namespace engine {

class Array;

// The interval actions. Every create operation returns an autoreleased action or null. Angles are in
// degrees, positions in points. Opacity and colour reach only targets that implement RGBAProtocol;
// on other nodes those actions run without effect.

// Waits for its duration.
class DelayTime : public IntervalAction {
public:
    static DelayTime* create(float duration);
    Object* makeCopy(CopyTarget* target) override;
    TimedAction* reverse() override;
};

// Moves the target by a delta. Movement that other code applies to the node while the action runs
// adds to the action's own.
class MoveBy : public IntervalAction {
public:
    static MoveBy* create(float duration, const Point& delta);
    Object* makeCopy(CopyTarget* target) override;
    void startWithTarget(Object* target) override;
    void update(float t) override;
    // A move by minus the delta.
    TimedAction* reverse() override;

protected:
    Point m_delta;
    Point m_start;
    Point m_previous;
};

// Moves the target to a position; the delta is taken at each start.
class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Point& position);
    Object* makeCopy(CopyTarget* target) override;
    void startWithTarget(Object* target) override;

protected:
    Point m_end;
};

class RotateBy : public IntervalAction {
public:
    static RotateBy* create(float duration, float angle);
    static RotateBy* createXY(float duration, float angleX, float angleY);
    Object* makeCopy(CopyTarget* target) override;
    void startWithTarget(Object* target) override;
    void update(float t) override;
    TimedAction* reverse() override;

protected:
    float m_angleX = 0.0f;
    float m_startAngleX = 0.0f;
    float m_angleY = 0.0f;
    float m_startAngleY = 0.0f;
};

class ScaleTo : public IntervalAction {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* createXY(float duration, float scaleX, float scaleY);
    Object* makeCopy(CopyTarget* target) override;
    void startWithTarget(Object* target) override;
    void update(float t) override;

protected:
    float m_startScaleX = 0.0f;
    float m_startScaleY = 0.0f;
    float m_endScaleX = 0.0f; // the factors in a ScaleBy
    float m_endScaleY = 0.0f;
    float m_deltaX = 0.0f;
    float m_deltaY = 0.0f;
};

// Multiplies the target's scales by the factors.
class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(float duration, float factor);
    static ScaleBy* createXY(float duration, float factorX, float factorY);
    Object* makeCopy(CopyTarget* target) override;
    void startWithTarget(Object* target) override;
    // A scale by the inverse factors.
    TimedAction* reverse() override;
};

// Skews the target to the given angles along the shorter way round. The start is the current skew
// reduced by 180 degrees for x and by 360 degrees for y.
class SkewTo : public IntervalAction {
public:
    static SkewTo* create(float duration, float skewX, float skewY);
    using IntervalAction::initWithDuration;
    virtual bool initWithDuration(float duration, float skewX, float skewY);
    Object* makeCopy(CopyTarget* target) override;
    void startWithTarget(Object* target) override;
    void update(float t) override;

protected:
    float m_startSkewX = 0.0f;
    float m_startSkewY = 0.0f;
    float m_endSkewX = 0.0f;
    float m_endSkewY = 0.0f;
    float m_deltaX = 0.0f;
    float m_deltaY = 0.0f;
};

class FadeTo : public IntervalAction {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    Object* makeCopy(CopyTarget* target) override;
    void startWithTarget(Object* target) override;
    void update(float t) override;

protected:
    uint8_t m_toOpacity = 0;
    uint8_t m_fromOpacity = 0;
};

// From fully transparent to opaque.
class FadeIn : public IntervalAction {
public:
    static FadeIn* create(float duration);
    Object* makeCopy(CopyTarget* target) override;
    void update(float t) override;
    TimedAction* reverse() override;
};

// From opaque to fully transparent.
class FadeOut : public IntervalAction {
public:
    static FadeOut* create(float duration);
    Object* makeCopy(CopyTarget* target) override;
    void update(float t) override;
    TimedAction* reverse() override;
};

// Fades the target and its whole subtree in, one opacity for all (setNodeTreeOpacity).
class FadeInWithChildren : public IntervalAction {
public:
    static FadeInWithChildren* create(float duration);
    Object* makeCopy(CopyTarget* target) override;
    void update(float t) override;
    TimedAction* reverse() override;
};

class FadeOutWithChildren : public IntervalAction {
public:
    static FadeOutWithChildren* create(float duration);
    Object* makeCopy(CopyTarget* target) override;
    void update(float t) override;
    TimedAction* reverse() override;
};

class TintTo : public IntervalAction {
public:
    static TintTo* create(float duration, uint8_t red, uint8_t green, uint8_t blue);
    Object* makeCopy(CopyTarget* target) override;
    void startWithTarget(Object* target) override;
    void update(float t) override;

protected:
    Color3B m_to{0, 0, 0};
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
