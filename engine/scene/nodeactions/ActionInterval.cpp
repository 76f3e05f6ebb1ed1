/*
 * Implements the actions that run over time. Leaf actions such as moves, scales and fades set an
 * interpolated value in update, where t is the progress from 0 to 1; those that depend on the
 * target's present state read it in startWithTarget, which therefore has to come first. Sequence
 * and Spawn hold two child actions and turn their own progress into the children's, calling start,
 * update and stop on them; longer lists become nested pairs. RepeatForever instead passes time on
 * through step.
 */
#include "engine/scene/nodeactions/ActionInterval.h"

#include "engine/core/containers/Array.h"
#include "engine/scene/actions/ActionCopy.h"
#include "engine/scene/node/Node.h"
#include "engine/scene/node/NodeTreeOpacity.h"
#include "engine/scene/node/RGBAProtocol.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// A copy of the action, autoreleased.
TimedAction* copyOf(TimedAction* action) {
    return autoreleased(static_cast<TimedAction*>(action->copy()));
}

Node* asNode(Object* target) {
    return static_cast<Node*>(target);
}

RGBAProtocol* asRGBA(Object* target) {
    // Null for a null target and for one without colour support, which lets the fades and tints
    // skip both with one check.
    return dynamic_cast<RGBAProtocol*>(target);
}

uint8_t truncateToByte(float value) {
    // Cuts the fraction, 127.5 to 127. Going through int keeps a value slightly out of range, such
    // as 256, defined: it wraps to 0.
    return static_cast<uint8_t>(static_cast<int>(value));
}

} // namespace

// DelayTime

DelayTime* DelayTime::create(float duration) {
    return make(duration);
}

TimedAction* DelayTime::reverse() {
    return DelayTime::create(m_duration);
}

// MoveBy

MoveBy* MoveBy::create(float duration, const Point& delta) {
    return make(duration, delta);
}

void MoveBy::startWithTarget(Object* target) {
    IntervalAction::startWithTarget(target);
    m_start = m_previous = asNode(target)->getPosition();
}

void MoveBy::update(float t) {
    if (!m_target)
        return;
    Node* node = asNode(m_target);
    const Point current = node->getPosition();
    // Whatever moved the node since the last update is added to the start, so several moves add
    // up. With delta 100, t 0.5 puts the node at 50; pushed to 60 by something else, it gets start
    // 10 and goes to 70 at t 0.6.
    m_start = m_start + (current - m_previous);
    const Point position = m_start + m_settings * t;
    node->setPosition(position);
    m_previous = position;
}

TimedAction* MoveBy::reverse() {
    return MoveBy::create(m_duration, Point(-m_settings.x, -m_settings.y));
}

// MoveTo

MoveTo* MoveTo::create(float duration, const Point& position) {
    return make(duration, position);
}

void MoveTo::startWithTarget(Object* target) {
    MoveBy::startWithTarget(target);
    // The base must run first to record the start. The end position stays in this class's
    // m_settings and the base's gets the way there: from 30 to 100 it is 70, worked out anew at
    // every start.
    MoveBy::m_settings = m_settings - asNode(target)->getPosition(); // the delta from the end
}

// RotateBy

RotateBy* RotateBy::create(float duration, float angle) {
    return createXY(duration, angle, angle);
}

RotateBy* RotateBy::createXY(float duration, float angleX, float angleY) {
    return make(duration, {angleX, angleY});
}

void RotateBy::startWithTarget(Object* target) {
    IntervalAction::startWithTarget(target);
    m_startAngleX = asNode(target)->getRotationX();
    m_startAngleY = asNode(target)->getRotationY();
}

void RotateBy::update(float t) {
    if (!m_target)
        return;
    // fmod keeps the angle within one turn and its sign: 350 plus 90 is set as 80.
    asNode(m_target)->setRotationX(std::fmod(m_settings.x * t + m_startAngleX, 360.0f));
    asNode(m_target)->setRotationY(std::fmod(m_settings.y * t + m_startAngleY, 360.0f));
}

TimedAction* RotateBy::reverse() {
    return RotateBy::createXY(m_duration, -m_settings.x, -m_settings.y);
}

// ScaleTo

ScaleTo* ScaleTo::create(float duration, float scale) {
    return createXY(duration, scale, scale);
}

ScaleTo* ScaleTo::createXY(float duration, float scaleX, float scaleY) {
    return make(duration, {scaleX, scaleY});
}

void ScaleTo::startWithTarget(Object* target) {
    IntervalAction::startWithTarget(target);
    m_startScaleX = asNode(target)->getScaleX();
    m_startScaleY = asNode(target)->getScaleY();
    m_deltaX = m_settings.x - m_startScaleX;
    m_deltaY = m_settings.y - m_startScaleY;
}

void ScaleTo::update(float t) {
    if (!m_target)
        return;
    asNode(m_target)->setScaleX(m_startScaleX + m_deltaX * t);
    asNode(m_target)->setScaleY(m_startScaleY + m_deltaY * t);
}

// ScaleBy

ScaleBy* ScaleBy::create(float duration, float factor) {
    return createXY(duration, factor, factor);
}

ScaleBy* ScaleBy::createXY(float duration, float factorX, float factorY) {
    return initAndAutorelease(new ScaleBy(), [&](ScaleBy* action) {
        action->ScaleTo::m_settings = {factorX, factorY};
        return action->initWithDuration(duration);
    });
}

void ScaleBy::startWithTarget(Object* target) {
    ScaleTo::startWithTarget(target);
    const XYSettings& factors = ScaleTo::m_settings;
    // Replaces the delta that ScaleTo computed for an absolute scale, so it must follow the base
    // call. Start 2 with factor 3 gives 4, ending at 6 through ScaleTo's update.
    m_deltaX = m_startScaleX * factors.x - m_startScaleX;
    m_deltaY = m_startScaleY * factors.y - m_startScaleY;
}

TimedAction* ScaleBy::reverse() {
    const XYSettings& factors = ScaleTo::m_settings;
    // The inverse factor undoes the change: 4 is answered by 0.25.
    return ScaleBy::createXY(m_duration, 1.0f / factors.x, 1.0f / factors.y);
}

// SkewTo

SkewTo* SkewTo::create(float duration, float skewX, float skewY) {
    return initAndAutorelease(
        new SkewTo(), [&](SkewTo* action) { return action->initWithDuration(duration, skewX, skewY); });
}

bool SkewTo::initWithDuration(float duration, float skewX, float skewY) {
    IntervalAction::initWithDuration(duration);
    m_settings = {skewX, skewY};
    return true;
}

namespace {

// The way from start to end, at most half a turn either way.
float shorterWay(float start, float end) {
    // From 170 to -170 the plain difference is -340, corrected to 20; the skew then ends at 190,
    // the same angle. One correction is enough only while the difference stays within 540 either
    // way.
    float delta = end - start;
    if (delta > 180.0f)
        delta -= 360.0f;
    if (delta < -180.0f)
        delta += 360.0f;
    return delta;
}

} // namespace

void SkewTo::startWithTarget(Object* target) {
    IntervalAction::startWithTarget(target);
    m_startSkewX = std::fmod(asNode(target)->getSkewX(), 180.0f);
    m_deltaX = shorterWay(m_startSkewX, m_settings.x);
    m_startSkewY = std::fmod(asNode(target)->getSkewY(), 360.0f);
    m_deltaY = shorterWay(m_startSkewY, m_settings.y);
}

void SkewTo::update(float t) {
    if (!m_target)
        return;
    asNode(m_target)->setSkewX(m_startSkewX + m_deltaX * t);
    asNode(m_target)->setSkewY(m_startSkewY + m_deltaY * t);
}

// Fades

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    return make(duration, opacity);
}

void FadeTo::startWithTarget(Object* target) {
    IntervalAction::startWithTarget(target);
    // Takes the real opacity, since setOpacity sets that one; a displayed value would count the
    // parent's twice.
    if (RGBAProtocol* rgba = asRGBA(target))
        m_fromOpacity = rgba->getOpacity();
}

void FadeTo::update(float t) {
    if (RGBAProtocol* rgba = asRGBA(m_target))
        rgba->setOpacity(truncateToByte(m_fromOpacity + (m_settings - m_fromOpacity) * t));
}

template <class Self, class Reverse, bool kIn, bool kWithChildren>
void FullFade<Self, Reverse, kIn, kWithChildren>::update(float t) {
    // The present opacity plays no part: fading in starts at 0 and fading out at 255, whatever the
    // node had. At t 0.5 both give 127.
    const uint8_t opacity = truncateToByte(255.0f * (kIn ? t : 1.0f - t));
    if (kWithChildren) {
        if (this->m_target)
            setNodeTreeOpacity(asNode(this->m_target), opacity);
    } else if (RGBAProtocol* rgba = asRGBA(this->m_target)) {
        rgba->setOpacity(opacity);
    }
}

// The template body is visible only in this source, so the variants used elsewhere have to be
// instantiated here; a new one needs its own line.
template class FullFade<FadeIn, FadeOut, true, false>;
template class FullFade<FadeOut, FadeIn, false, false>;
template class FullFade<FadeInWithChildren, FadeOutWithChildren, true, true>;
template class FullFade<FadeOutWithChildren, FadeInWithChildren, false, true>;

// TintTo

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    return make(duration, Color3B{red, green, blue});
}

void TintTo::startWithTarget(Object* target) {
    IntervalAction::startWithTarget(target);
    if (RGBAProtocol* rgba = asRGBA(target))
        m_from = rgba->getColor();
}

void TintTo::update(float t) {
    RGBAProtocol* rgba = asRGBA(m_target);
    if (!rgba)
        return;
    const Color3B& end = m_settings;
    // The bytes are promoted to int, so a falling channel works: 200 to 50 at t 0.5 gives 125.
    auto channel = [t](uint8_t from, uint8_t to) { return truncateToByte(from + (to - from) * t); };
    rgba->setColor(Color3B{channel(m_from.r, end.r), channel(m_from.g, end.g), channel(m_from.b, end.b)});
}

// Sequence

Sequence* Sequence::create(TimedAction* first, ...) {
    va_list rest;
    va_start(rest, first);
    Sequence* sequence = createWithList(first, rest);
    va_end(rest);
    return sequence;
}

Sequence* Sequence::createWithList(TimedAction* first, va_list rest) {
    if (!first)
        return nullptr;
    TimedAction* sequence = first;
    bool paired = false;
    // The argument list must end with a null pointer, which stops the loop. Pairs nest to the
    // left: a, b, c becomes ((a, b), c).
    while (TimedAction* next = va_arg(rest, TimedAction*)) {
        sequence = createWithTwoActions(sequence, next);
        paired = true;
    }
    // A sequence needs two children, so a single action is paired with one that does nothing.
    if (!paired)
        return createWithTwoActions(first, ExtraAction::create());
    return static_cast<Sequence*>(sequence);
}

Sequence* Sequence::createWithArray(Array* actions) {
    const uint32_t count = actions ? actions->count() : 0;
    if (count == 0)
        return nullptr;
    auto at = [actions](uint32_t i) { return static_cast<TimedAction*>(actions->objectAtIndex(i)); };
    if (count == 1)
        return createWithTwoActions(at(0), ExtraAction::create());
    Sequence* sequence = createWithTwoActions(at(0), at(1));
    for (uint32_t i = 2; i < count; ++i)
        sequence = createWithTwoActions(sequence, at(i));
    return sequence;
}

Sequence* Sequence::createWithTwoActions(TimedAction* first, TimedAction* second) {
    return initAndAutorelease(
        new Sequence(), [&](Sequence* sequence) { return sequence->initWithTwoActions(first, second); });
}

Sequence::~Sequence() {
    for (TimedAction*& action : m_actions)
        assignRetained(action, static_cast<TimedAction*>(nullptr));
}

bool Sequence::initWithTwoActions(TimedAction* first, TimedAction* second) {
    initWithDuration(first->getDuration() + second->getDuration());
    assignRetained(m_actions[0], first);
    assignRetained(m_actions[1], second);
    return true;
}

Object* Sequence::makeCopy(CopyTarget* target) {
    CopyTarget own;
    Sequence* copy = copyObject<Sequence>(target, own);
    IntervalAction::makeCopy(target);
    // The children are copied too, as they hold the running state of one target; init retains the
    // autoreleased copies.
    copy->initWithTwoActions(copyOf(m_actions[0]), copyOf(m_actions[1]));
    return copy;
}

void Sequence::startWithTarget(Object* target) {
    IntervalAction::startWithTarget(target);
    // The share of the time that belongs to the first action: 1 and 3 seconds give 0.25. No child
    // is started yet; update does it on arrival, so the second reads its start values after the
    // first has finished.
    m_split = m_actions[0]->getDuration() / m_duration;
    m_last = -1;
}

void Sequence::stop() {
    // Only the child that ran last can still be running; the switch in update has stopped the
    // other.
    if (m_last != -1)
        m_actions[m_last]->stop();
    IntervalAction::stop();
}

void Sequence::update(float t) {
    int32_t found;
    float local;
    // Maps the progress to the child's own 0 to 1: with split 0.25, t 0.5 becomes 0.33. A child
    // with no length gets 1 at once, which also avoids dividing by zero.
    if (t < m_split) {
        found = 0;
        local = m_split != 0.0f ? t / m_split : 1.0f;
    } else {
        found = 1;
        local = m_split == 1.0f ? 1.0f : (t - m_split) / (1.0f - m_split);
    }

    if (found == 1) {
        if (m_last == -1) {
            // The first action never ran (it took no time): run it whole now.
            m_actions[0]->startWithTarget(m_target);
            m_actions[0]->update(1.0f);
            m_actions[0]->stop();
        } else if (m_last == 0) {
            // The step that crosses the split rarely hits it exactly, so the first action is
            // brought to its end before the second starts from there.
            m_actions[0]->update(1.0f);
            m_actions[0]->stop();
        }
    } else if (m_last == 1) {
        // Running backwards: leave the second action at its start.
        m_actions[1]->update(0.0f);
        m_actions[1]->stop();
    }

    TimedAction* action = m_actions[found];
    // An instant action is done from the outset, so without this a callback would fire again at
    // each later update of the same child.
    if (found == m_last && action->isDone())
        return;
    if (found != m_last)
        action->startWithTarget(m_target);
    action->update(local);
    m_last = found;
}

TimedAction* Sequence::reverse() {
    TimedAction* second = m_actions[1]->reverse();
    TimedAction* first = m_actions[0]->reverse();
    // If either child has no reverse, the pair has none.
    if (!first || !second)
        return nullptr;
    return createWithTwoActions(second, first);
}

// Spawn

Spawn* Spawn::createWithTwoActions(TimedAction* first, TimedAction* second) {
    return initAndAutorelease(new Spawn(),
                              [&](Spawn* spawn) { return spawn->initWithTwoActions(first, second); });
}

Spawn::~Spawn() {
    for (TimedAction*& action : m_actions)
        assignRetained(action, static_cast<TimedAction*>(nullptr));
}

bool Spawn::initWithTwoActions(TimedAction* first, TimedAction* second) {
    const float d1 = first->getDuration();
    const float d2 = second->getDuration();
    initWithDuration(std::max(d1, d2));
    // The shorter action is followed by a delay so that both last equally long and the same t fits
    // both: 3 and 1 seconds turn the second into 1 plus a delay of 2.
    if (d1 > d2)
        second = Sequence::createWithTwoActions(second, DelayTime::create(d1 - d2));
    else if (d1 < d2)
        first = Sequence::createWithTwoActions(first, DelayTime::create(d2 - d1));
    assignRetained(m_actions[0], first);
    assignRetained(m_actions[1], second);
    return true;
}

Object* Spawn::makeCopy(CopyTarget* target) {
    CopyTarget own;
    Spawn* copy = copyObject<Spawn>(target, own);
    IntervalAction::makeCopy(target);
    copy->initWithTwoActions(copyOf(m_actions[0]), copyOf(m_actions[1]));
    return copy;
}

void Spawn::startWithTarget(Object* target) {
    IntervalAction::startWithTarget(target);
    m_actions[0]->startWithTarget(target);
    m_actions[1]->startWithTarget(target);
}

void Spawn::stop() {
    m_actions[0]->stop();
    m_actions[1]->stop();
    IntervalAction::stop();
}

void Spawn::update(float t) {
    for (TimedAction* action : m_actions)
        if (action)
            action->update(t);
}

TimedAction* Spawn::reverse() {
    TimedAction* first = m_actions[0]->reverse();
    TimedAction* second = m_actions[1]->reverse();
    if (!first || !second)
        return nullptr;
    return createWithTwoActions(first, second);
}

// RepeatForever

RepeatForever* RepeatForever::create(IntervalAction* inner) {
    return initAndAutorelease(new RepeatForever(), [&](RepeatForever* repeat) {
        assignRetained(repeat->m_inner, inner);
        return true;
    });
}

RepeatForever::~RepeatForever() {
    assignRetained(m_inner, static_cast<IntervalAction*>(nullptr));
}

Object* RepeatForever::makeCopy(CopyTarget* target) {
    CopyTarget own;
    RepeatForever* copy = copyObject<RepeatForever>(target, own);
    IntervalAction::makeCopy(target);
    assignRetained(copy->m_inner, static_cast<IntervalAction*>(copyOf(m_inner)));
    return copy;
}

bool RepeatForever::isDone() const {
    return false;
}

void RepeatForever::startWithTarget(Object* target) {
    IntervalAction::startWithTarget(target);
    m_inner->startWithTarget(target);
}

void RepeatForever::step(float dt) {
    m_inner->step(dt);
    if (m_inner->isDone()) {
        // Time beyond the end is carried into the next round, or the loop would fall behind: a 1
        // second action at 1.1 starts again with 0.1. It must be read before the restart, which
        // ends the old count.
        const float overrun = m_inner->getElapsed() - m_inner->getDuration();
        m_inner->startWithTarget(m_target);
        m_inner->step(0.0f); // the first tick, which rewinds the elapsed time
        m_inner->step(overrun);
    }
}

TimedAction* RepeatForever::reverse() {
    // The cast covers both a missing reverse and one that is not an interval action, which could
    // not be repeated.
    auto* inner = dynamic_cast<IntervalAction*>(m_inner->reverse());
    return inner ? RepeatForever::create(inner) : nullptr;
}

// ExtraAction

ExtraAction* ExtraAction::create() {
    return initAndAutorelease(new ExtraAction(), [](ExtraAction*) { return true; });
}

Object* ExtraAction::makeCopy(CopyTarget*) {
    return new ExtraAction();
}

// Empty, as this only fills the second place of a single-action sequence.
void ExtraAction::step(float) {}

TimedAction* ExtraAction::reverse() {
    return ExtraAction::create();
}

} // namespace engine
