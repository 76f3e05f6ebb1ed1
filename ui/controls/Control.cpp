/*
 * Keeps a control's flags and state and delivers its events. Receivers are stored as Invocation
 * objects in one Array per event bit, inside a Dictionary keyed by that bit; adding, removing and
 * sending all fetch their lists through dispatchListForControlEvent. The flag setters end in the
 * virtual needsLayout, which is how a subclass learns that its look must change. The touch tests
 * convert the touch into the space of the rectangle they compare it with.
 */
#include "ui/controls/Control.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"

#include <vector>

namespace engine::ui {

Control::Control() = default;

Control::~Control() {
    if (m_dispatchTable)
        m_dispatchTable->release();
}

bool Control::init() {
    if (!Layer::init())
        return false;
    m_state = ControlStateNormal;
    // These setters call needsLayout virtually, so a subclass's override runs here before that
    // subclass has built its parts and must cope with that.
    setEnabled(true);
    setSelected(false);
    setHighlighted(false);
    setTouchPriority(1);
    if (!m_dispatchTable)
        m_dispatchTable = new Dictionary();
    return true;
}

void Control::onEnter() {
    Layer::onEnter();
}

void Control::onExit() {
    Layer::onExit();
}

void Control::registerTouchHandling() {
    if (TouchDispatcher* dispatcher = engineTouchDispatcher())
        dispatcher->addTargetedDelegate(this, getTouchPriority(), controlSwallowsTouches);
}

void Control::setEnabled(bool enabled) {
    m_enabled = enabled;
    // The state is overwritten, so a highlighted control goes to normal or disabled while
    // m_highlighted keeps its value.
    m_state = enabled ? ControlStateNormal : ControlStateDisabled;
    needsLayout();
}

void Control::setSelected(bool selected) {
    m_selected = selected;
    needsLayout();
}

void Control::setHighlighted(bool highlighted) {
    m_highlighted = highlighted;
    needsLayout();
}

// Creates the list on first request, so callers need no null test, and sending or removing leaves
// an empty list behind for an event without receivers.
Array* Control::dispatchListForControlEvent(int32_t event) {
    if (!m_dispatchTable)
        m_dispatchTable = new Dictionary();
    auto* list = static_cast<Array*>(m_dispatchTable->objectForIntKey(event));
    if (!list) {
        list = Array::createWithCapacity(1);
        m_dispatchTable->setObjectForIntKey(list, event);
    }
    return list;
}

void Control::sendActionsForControlEvents(int32_t events) {
    retain(); // a handler may drop the last other reference to this control
    for (int32_t bit = 0; bit < kControlEventTotalNumber; ++bit) {
        const int32_t event = 1 << bit;
        if (!(events & event))
            continue;
        // A handler may change the list while it runs; walk a snapshot.
        Array* list = dispatchListForControlEvent(event);
        std::vector<Invocation*> snapshot;
        snapshot.reserve(list->count());
        for (Object* item : *list) {
            item->retain();
            snapshot.push_back(static_cast<Invocation*>(item));
        }
        // The extra retain keeps a pair alive if a handler takes it off the list; it is still
        // called in this pass, while a pair added to the same list waits for the next send.
        for (Invocation* invocation : snapshot) {
            invocation->invoke(this);
            invocation->release();
        }
    }
    release();
}

void Control::addTargetWithActionForControlEvents(Object* target, ControlHandler action, int32_t events) {
    for (int32_t bit = 0; bit < kControlEventTotalNumber; ++bit) {
        const int32_t event = 1 << bit;
        if (events & event)
            dispatchListForControlEvent(event)->addObject(Invocation::create(target, action, event));
    }
}

void Control::removeTargetWithActionForControlEvents(Object* target, ControlHandler action, int32_t events) {
    for (int32_t bit = 0; bit < kControlEventTotalNumber; ++bit) {
        const int32_t event = 1 << bit;
        if (!(events & event))
            continue;
        Array* list = dispatchListForControlEvent(event);
        if (!target && !action) {
            list->removeAllObjects();
            continue;
        }
        // Walks backwards so that a removal shifts only entries already tested.
        for (uint32_t i = list->count(); i-- > 0;) {
            auto* invocation = static_cast<Invocation*>(list->objectAtIndex(i));
            const bool targetMatches = !target || invocation->getTarget() == target;
            const bool actionMatches = !action || invocation->getAction() == action;
            if (targetMatches && actionMatches)
                list->removeObjectAtIndex(i);
        }
    }
}

Point Control::getTouchLocation(Touch* touch) {
    return convertToNodeSpace(touch->getLocation());
}

bool Control::isTouchInside(Touch* touch) {
    Node* parent = getParent();
    Point location = touch->getLocation();
    // The bounding box is in the parent's space, so the touch must be too; without a parent it is
    // compared as it stands.
    if (parent)
        location = parent->convertToNodeSpace(location);
    return getBoundingBox().containsPoint(location);
}

bool Control::isTouchInsideGrown(Touch* touch, float factor) {
    Point location = touch->getLocation();
    if (Node* parent = getParent())
        location = parent->convertToNodeSpace(location);
    return grownRect(getBoundingBox(), factor).containsPoint(location);
}

// A box at (10, 10) of 100 by 40 with factor 0.1 becomes one at (0, 6) of 120 by 48.
Rect grownRect(const Rect& box, float factor) {
    return Rect(box.origin.x - factor * box.size.width, box.origin.y - factor * box.size.height,
                box.size.width * (2 * factor + 1), box.size.height * (2 * factor + 1));
}

bool grownPartHolds(Node* part, Touch* touch, float factor) {
    const Point location = part->convertToNodeSpace(touch->getLocation());
    const Size size = part->getContentSize();
    return grownRect(Rect(0, 0, size.width, size.height), factor).containsPoint(location);
}

// Starts at the parent: the control's own visibility is not tested, and a control without a parent
// passes.
bool Control::hasVisibleParents() const {
    for (Node* parent = getParent(); parent; parent = parent->getParent())
        if (!parent->isVisible())
            return false;
    return true;
}

void Control::setOpacityModifyRGB(bool modify) {
    m_opacityModifyRGB = modify;
    if (Array* children = getChildren())
        for (Object* child : *children)
            if (auto* rgba = dynamic_cast<RGBAProtocol*>(child))
                rgba->setOpacityModifyRGB(modify);
}

} // namespace engine::ui
