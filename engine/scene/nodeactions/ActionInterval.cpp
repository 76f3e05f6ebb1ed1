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
    return dynamic_cast<RGBAProtocol*>(target);
}

uint8_t truncateToByte(float value) {
    return static_cast<uint8_t>(static_cast<int>(value));
}

} // namespace

// DelayTime

DelayTime* DelayTime::create(float duration) {
    auto* action = new DelayTime();
    action->initWithDuration(duration);
    return autoreleased(action);
}

Object* DelayTime::makeCopy(CopyTarget* target) {
    CopyTarget own;
    DelayTime* copy = copyObject<DelayTime>(target, own);
    IntervalAction::makeCopy(target);
    return copy;
}

TimedAction* DelayTime::reverse() {
    return DelayTime::create(m_duration);
}

// MoveBy

MoveBy* MoveBy::create(float duration, const Point& delta) {
    auto* action = new MoveBy();
    action->initWithDuration(duration);
    action->m_delta = delta;
    return autoreleased(action);
}

Object* MoveBy::makeCopy(CopyTarget* target) {
    CopyTarget own;
    MoveBy* copy = copyObject<MoveBy>(target, own);
    IntervalAction::makeCopy(target);
    copy->m_delta = m_delta;
    return copy;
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
    m_start = m_start + (current - m_previous);
    const Point position = m_start + m_delta * t;
    node->setPosition(position);
    m_previous = position;
}

TimedAction* MoveBy::reverse() {
    return MoveBy::create(m_duration, Point(-m_delta.x, -m_delta.y));
}

// MoveTo

MoveTo* MoveTo::create(float duration, const Point& position) {
    auto* action = new MoveTo();
    action->initWithDuration(duration);
    action->m_end = position;
    return autoreleased(action);
}

Object* MoveTo::makeCopy(CopyTarget* target) {
    // The delta is running state here (taken at the start), so it is not copied.
    CopyTarget own;
    MoveTo* copy = copyObject<MoveTo>(target, own);
    IntervalAction::makeCopy(target);
    copy->m_end = m_end;
    return copy;
}

void MoveTo::startWithTarget(Object* target) {
    MoveBy::startWithTarget(target);
    m_delta = m_end - asNode(target)->getPosition();
}

// RotateBy

RotateBy* RotateBy::create(float duration, float angle) {
    return createXY(duration, angle, angle);
}

RotateBy* RotateBy::createXY(float duration, float angleX, float angleY) {
    auto* action = new RotateBy();
    action->initWithDuration(duration);
    action->m_angleX = angleX;
    action->m_angleY = angleY;
    return autoreleased(action);
}

Object* RotateBy::makeCopy(CopyTarget* target) {
    CopyTarget own;
    RotateBy* copy = copyObject<RotateBy>(target, own);
    IntervalAction::makeCopy(target);
    copy->m_angleX = m_angleX;
    copy->m_angleY = m_angleY;
    return copy;
}

void RotateBy::startWithTarget(Object* target) {
    IntervalAction::startWithTarget(target);
    m_startAngleX = asNode(target)->getRotationX();
    m_startAngleY = asNode(target)->getRotationY();
}

void RotateBy::update(float t) {
    if (!m_target)
        return;
    asNode(m_target)->setRotationX(std::fmod(m_angleX * t + m_startAngleX, 360.0f));
    asNode(m_target)->setRotationY(std::fmod(m_angleY * t + m_startAngleY, 360.0f));
}

TimedAction* RotateBy::reverse() {
    return RotateBy::createXY(m_duration, -m_angleX, -m_angleY);
}

// ScaleTo

ScaleTo* ScaleTo::create(float duration, float scale) {
    return createXY(duration, scale, scale);
}

ScaleTo* ScaleTo::createXY(float duration, float scaleX, float scaleY) {
    auto* action = new ScaleTo();
    action->initWithDuration(duration);
    action->m_endScaleX = scaleX;
    action->m_endScaleY = scaleY;
    return autoreleased(action);
}

Object* ScaleTo::makeCopy(CopyTarget* target) {
    CopyTarget own;
    ScaleTo* copy = copyObject<ScaleTo>(target, own);
    IntervalAction::makeCopy(target);
    copy->m_endScaleX = m_endScaleX;
    copy->m_endScaleY = m_endScaleY;
    return copy;
}

void ScaleTo::startWithTarget(Object* target) {
    IntervalAction::startWithTarget(target);
    m_startScaleX = asNode(target)->getScaleX();
    m_startScaleY = asNode(target)->getScaleY();
    m_deltaX = m_endScaleX - m_startScaleX;
    m_deltaY = m_endScaleY - m_startScaleY;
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
    auto* action = new ScaleBy();
    action->initWithDuration(duration);
    action->m_endScaleX = factorX;
    action->m_endScaleY = factorY;
    return autoreleased(action);
}

Object* ScaleBy::makeCopy(CopyTarget* target) {
    CopyTarget own;
    ScaleBy* copy = copyObject<ScaleBy>(target, own);
    ScaleTo::makeCopy(target);
    return copy;
}

void ScaleBy::startWithTarget(Object* target) {
    ScaleTo::startWithTarget(target);
    m_deltaX = m_startScaleX * m_endScaleX - m_startScaleX;
    m_deltaY = m_startScaleY * m_endScaleY - m_startScaleY;
}

TimedAction* ScaleBy::reverse() {
    return ScaleBy::createXY(m_duration, 1.0f / m_endScaleX, 1.0f / m_endScaleY);
}

// SkewTo

SkewTo* SkewTo::create(float duration, float skewX, float skewY) {
    auto* action = new SkewTo();
    if (!action->initWithDuration(duration, skewX, skewY)) {
        action->release();
        return nullptr;
    }
    return autoreleased(action);
}

bool SkewTo::initWithDuration(float duration, float skewX, float skewY) {
    IntervalAction::initWithDuration(duration);
    m_endSkewX = skewX;
    m_endSkewY = skewY;
    return true;
}

Object* SkewTo::makeCopy(CopyTarget* target) {
    CopyTarget own;
    SkewTo* copy = copyObject<SkewTo>(target, own);
    IntervalAction::makeCopy(target);
    copy->initWithDuration(m_duration, m_endSkewX, m_endSkewY);
    return copy;
}

namespace {

// The way from start to end, at most half a turn either way.
float shorterWay(float start, float end) {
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
    m_deltaX = shorterWay(m_startSkewX, m_endSkewX);
    m_startSkewY = std::fmod(asNode(target)->getSkewY(), 360.0f);
    m_deltaY = shorterWay(m_startSkewY, m_endSkewY);
}

void SkewTo::update(float t) {
    if (!m_target)
        return;
    asNode(m_target)->setSkewX(m_startSkewX + m_deltaX * t);
    asNode(m_target)->setSkewY(m_startSkewY + m_deltaY * t);
}

// Fades

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    auto* action = new FadeTo();
    action->initWithDuration(duration);
    action->m_toOpacity = opacity;
    return autoreleased(action);
}

Object* FadeTo::makeCopy(CopyTarget* target) {
    CopyTarget own;
    FadeTo* copy = copyObject<FadeTo>(target, own);
    IntervalAction::makeCopy(target);
    copy->m_toOpacity = m_toOpacity;
    return copy;
}

void FadeTo::startWithTarget(Object* target) {
    IntervalAction::startWithTarget(target);
    if (RGBAProtocol* rgba = asRGBA(target))
        m_fromOpacity = rgba->getOpacity();
}

void FadeTo::update(float t) {
    if (RGBAProtocol* rgba = asRGBA(m_target))
        rgba->setOpacity(truncateToByte(m_fromOpacity + (m_toOpacity - m_fromOpacity) * t));
}

FadeIn* FadeIn::create(float duration) {
    auto* action = new FadeIn();
    action->initWithDuration(duration);
    return autoreleased(action);
}

Object* FadeIn::makeCopy(CopyTarget* target) {
    CopyTarget own;
    FadeIn* copy = copyObject<FadeIn>(target, own);
    IntervalAction::makeCopy(target);
    return copy;
}

void FadeIn::update(float t) {
    if (RGBAProtocol* rgba = asRGBA(m_target))
        rgba->setOpacity(truncateToByte(255.0f * t));
}

TimedAction* FadeIn::reverse() {
    return FadeOut::create(m_duration);
}

FadeOut* FadeOut::create(float duration) {
    auto* action = new FadeOut();
    action->initWithDuration(duration);
    return autoreleased(action);
}

Object* FadeOut::makeCopy(CopyTarget* target) {
    CopyTarget own;
    FadeOut* copy = copyObject<FadeOut>(target, own);
    IntervalAction::makeCopy(target);
    return copy;
}

void FadeOut::update(float t) {
    if (RGBAProtocol* rgba = asRGBA(m_target))
        rgba->setOpacity(truncateToByte(255.0f * (1.0f - t)));
}

TimedAction* FadeOut::reverse() {
    return FadeIn::create(m_duration);
}

FadeInWithChildren* FadeInWithChildren::create(float duration) {
    auto* action = new FadeInWithChildren();
    action->initWithDuration(duration);
    return autoreleased(action);
}

Object* FadeInWithChildren::makeCopy(CopyTarget* target) {
    CopyTarget own;
    FadeInWithChildren* copy = copyObject<FadeInWithChildren>(target, own);
    IntervalAction::makeCopy(target);
    return copy;
}

void FadeInWithChildren::update(float t) {
    if (m_target)
        setNodeTreeOpacity(asNode(m_target), truncateToByte(255.0f * t));
}

TimedAction* FadeInWithChildren::reverse() {
    return FadeOutWithChildren::create(m_duration);
}

FadeOutWithChildren* FadeOutWithChildren::create(float duration) {
    auto* action = new FadeOutWithChildren();
    action->initWithDuration(duration);
    return autoreleased(action);
}

Object* FadeOutWithChildren::makeCopy(CopyTarget* target) {
    CopyTarget own;
    FadeOutWithChildren* copy = copyObject<FadeOutWithChildren>(target, own);
    IntervalAction::makeCopy(target);
    return copy;
}

void FadeOutWithChildren::update(float t) {
    if (m_target)
        setNodeTreeOpacity(asNode(m_target), truncateToByte(255.0f * (1.0f - t)));
}

TimedAction* FadeOutWithChildren::reverse() {
    return FadeInWithChildren::create(m_duration);
}

// TintTo

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    auto* action = new TintTo();
    action->initWithDuration(duration);
    action->m_to = Color3B{red, green, blue};
    return autoreleased(action);
}

Object* TintTo::makeCopy(CopyTarget* target) {
    CopyTarget own;
    TintTo* copy = copyObject<TintTo>(target, own);
    IntervalAction::makeCopy(target);
    copy->m_to = m_to;
    return copy;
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
    auto channel = [t](uint8_t from, uint8_t to) { return truncateToByte(from + (to - from) * t); };
    rgba->setColor(Color3B{channel(m_from.r, m_to.r), channel(m_from.g, m_to.g), channel(m_from.b, m_to.b)});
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
    while (TimedAction* next = va_arg(rest, TimedAction*)) {
        sequence = createWithTwoActions(sequence, next);
        paired = true;
    }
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
    auto* sequence = new Sequence();
    sequence->initWithTwoActions(first, second);
    return autoreleased(sequence);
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
    copy->initWithTwoActions(copyOf(m_actions[0]), copyOf(m_actions[1]));
    return copy;
}

void Sequence::startWithTarget(Object* target) {
    IntervalAction::startWithTarget(target);
    m_split = m_actions[0]->getDuration() / m_duration;
    m_last = -1;
}

void Sequence::stop() {
    if (m_last != -1)
        m_actions[m_last]->stop();
    IntervalAction::stop();
}

void Sequence::update(float t) {
    int32_t found;
    float local;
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
            m_actions[0]->update(1.0f);
            m_actions[0]->stop();
        }
    } else if (m_last == 1) {
        // Running backwards: leave the second action at its start.
        m_actions[1]->update(0.0f);
        m_actions[1]->stop();
    }

    TimedAction* action = m_actions[found];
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
    if (!first || !second)
        return nullptr;
    return createWithTwoActions(second, first);
}

// Spawn

Spawn* Spawn::createWithTwoActions(TimedAction* first, TimedAction* second) {
    auto* spawn = new Spawn();
    spawn->initWithTwoActions(first, second);
    return autoreleased(spawn);
}

Spawn::~Spawn() {
    for (TimedAction*& action : m_actions)
        assignRetained(action, static_cast<TimedAction*>(nullptr));
}

bool Spawn::initWithTwoActions(TimedAction* first, TimedAction* second) {
    const float d1 = first->getDuration();
    const float d2 = second->getDuration();
    initWithDuration(std::max(d1, d2));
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
    auto* repeat = new RepeatForever();
    assignRetained(repeat->m_inner, inner);
    return autoreleased(repeat);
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
        const float overrun = m_inner->getElapsed() - m_inner->getDuration();
        m_inner->startWithTarget(m_target);
        m_inner->step(0.0f); // the first tick, which rewinds the elapsed time
        m_inner->step(overrun);
    }
}

TimedAction* RepeatForever::reverse() {
    auto* inner = dynamic_cast<IntervalAction*>(m_inner->reverse());
    return inner ? RepeatForever::create(inner) : nullptr;
}

// ExtraAction

ExtraAction* ExtraAction::create() {
    return autoreleased(new ExtraAction());
}

Object* ExtraAction::makeCopy(CopyTarget*) {
    return new ExtraAction();
}

void ExtraAction::step(float) {}

TimedAction* ExtraAction::reverse() {
    return ExtraAction::create();
}

} // namespace engine
