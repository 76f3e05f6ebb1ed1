/*
 * Delivers touches to two priority-ordered handler lists. Targeted handlers come first, one touch
 * at a time, and can claim touches; standard handlers then get what was not swallowed, as a set.
 * The lists stay fixed while a dispatch runs: the lock flag makes registration changes wait, and
 * they are applied at the end as removals, then additions, then a full clear. init must run before
 * handlers are added or touches delivered, because it creates the arrays.
 */
#include "engine/core/input/TouchDispatcher.h"

#include "engine/core/containers/Array.h"
#include "engine/core/containers/Set.h"
#include "engine/core/input/StandardTouchHandler.h"
#include "engine/core/input/TargetedTouchHandler.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDelegate.h"

#include <algorithm>

namespace engine {

namespace {

// The caller owns the returned array and has to release it, as the destructor does.
Array* newArray(uint32_t capacity) {
    auto* array = new Array();
    array->initWithCapacity(capacity);
    return array;
}

TouchHandler* handlerAt(Array* array, uint32_t index) {
    return static_cast<TouchHandler*>(array->objectAtIndex(index));
}

TouchHandler* findIn(Array* array, TouchDelegate* delegate) {
    for (uint32_t i = 0; i < array->count(); ++i)
        if (handlerAt(array, i)->getDelegate() == delegate)
            return handlerAt(array, i);
    return nullptr;
}

} // namespace

TouchDispatcher::~TouchDispatcher() {
    if (m_targetedHandlers)
        m_targetedHandlers->release();
    if (m_standardHandlers)
        m_standardHandlers->release();
    if (m_handlersToAdd)
        m_handlersToAdd->release();
}

bool TouchDispatcher::init() {
    // A repeated init keeps the arrays and their handlers and resets only the flags and the
    // removal list.
    if (!m_targetedHandlers) {
        m_targetedHandlers = newArray(8);
        m_standardHandlers = newArray(4);
        m_handlersToAdd = newArray(8);
    }
    m_delegatesToRemove.clear();
    m_delegatesToRemove.reserve(8);
    m_locked = m_toAdd = m_toRemove = m_toQuit = false;
    m_dispatchEnabled = true;
    return true;
}

void TouchDispatcher::addHandler(TouchHandler* handler, Array* into) {
    if (!handler)
        return;
    if (!m_locked) {
        forceAddHandler(handler, into);
        return;
    }
    // If the delegate is queued for removal, the new handler is discarded, so the old priority and
    // swallow setting stay in force.
    auto pending = std::find(m_delegatesToRemove.begin(), m_delegatesToRemove.end(), handler->getDelegate());
    if (pending != m_delegatesToRemove.end()) {
        // Added back during the dispatch that removes it: it keeps its registration.
        m_delegatesToRemove.erase(pending);
        return;
    }
    m_handlersToAdd->addObject(handler);
    m_toAdd = true;
}

void TouchDispatcher::addStandardDelegate(TouchDelegate* delegate, int32_t priority) {
    if (!delegate)
        return;
    addHandler(StandardTouchHandler::create(delegate, priority), m_standardHandlers);
}

void TouchDispatcher::addTargetedDelegate(TouchDelegate* delegate, int32_t priority, bool swallows) {
    if (!delegate)
        return;
    addHandler(TargetedTouchHandler::create(delegate, priority, swallows), m_targetedHandlers);
}

// Keeps the list in ascending priority. The index counts the handlers with a lower priority, so a
// new one goes before those of equal priority: adding 0 to a list of -1, 0, 5 gives index 1. A
// delegate already in this list is not added again, even with another priority.
void TouchDispatcher::forceAddHandler(TouchHandler* handler, Array* array) {
    uint32_t index = 0;
    for (uint32_t i = 0; i < array->count(); ++i) {
        TouchHandler* existing = handlerAt(array, i);
        if (existing->getPriority() < handler->getPriority())
            ++index;
        if (existing->getDelegate() == handler->getDelegate())
            return;
    }
    array->insertObject(handler, index);
}

void TouchDispatcher::removeDelegate(TouchDelegate* delegate) {
    if (!delegate)
        return;
    if (!m_locked) {
        forceRemoveDelegate(delegate);
        return;
    }
    // An addition still waiting is cancelled in its queue instead of being queued for removal.
    if (TouchHandler* waiting = findIn(m_handlersToAdd, delegate)) {
        m_handlersToAdd->removeObject(waiting);
        return;
    }
    // The handler stays in its list until the dispatch ends, so it can still be called during the
    // current one.
    m_delegatesToRemove.push_back(delegate);
    m_toRemove = true;
}

// Both lists are searched because the duplicate check works per list, so one delegate can be
// registered in each.
void TouchDispatcher::forceRemoveDelegate(TouchDelegate* delegate) {
    if (TouchHandler* handler = findIn(m_standardHandlers, delegate))
        m_standardHandlers->removeObject(handler);
    if (TouchHandler* handler = findIn(m_targetedHandlers, delegate))
        m_targetedHandlers->removeObject(handler);
}

void TouchDispatcher::forceRemoveAllDelegates() {
    m_standardHandlers->removeAllObjects();
    m_targetedHandlers->removeAllObjects();
}

void TouchDispatcher::removeAllDelegates() {
    // Emptying the lists now would pull handlers out from under the running loops, so the request
    // waits for the end of the dispatch.
    if (m_locked)
        m_toQuit = true;
    else
        forceRemoveAllDelegates();
}

TouchHandler* TouchDispatcher::findHandler(TouchDelegate* delegate) const {
    if (TouchHandler* handler = findIn(m_targetedHandlers, delegate))
        return handler;
    return findIn(m_standardHandlers, delegate);
}

bool TouchDispatcher::hasDelegate(TouchDelegate* delegate) const {
    // Queued additions count as registered, and a delegate queued for removal still counts until
    // the dispatch ends.
    return findIn(m_handlersToAdd, delegate) || findHandler(delegate);
}

void TouchDispatcher::dispatchTouches(Set* touches, void* event, int32_t phase) {
    // From here to the unlock, callbacks that add or remove delegates only fill the queues, which
    // keeps the two counts and the loop indexes valid.
    m_locked = true;
    uint32_t targetedCount = m_targetedHandlers->count();
    uint32_t standardCount = m_standardHandlers->count();
    bool copied = targetedCount > 0 && standardCount > 0;
    // Swallowed touches leave the copy only; without standard handlers nothing looks at it later.
    Set* remaining = copied ? touches->copy() : touches;

    if (targetedCount > 0) {
        // The loop walks the original set while swallowed touches leave the copy, so the iteration
        // is not disturbed.
        for (Object* member : *touches) {
            auto* touch = static_cast<Touch*>(member);
            for (uint32_t i = 0; i < m_targetedHandlers->count(); ++i) {
                auto* handler = static_cast<TargetedTouchHandler*>(handlerAt(m_targetedHandlers, i));
                TouchDelegate* delegate = handler->getDelegate();
                bool claimed = false;
                // Began is offered to the handlers in list order. A claim is remembered per
                // handler, and later phases go only to handlers that hold the touch; Ended and
                // Cancelled drop the claim after the callback.
                if (phase == Began) {
                    claimed = delegate->onTouchBegan(touch, event);
                    if (claimed)
                        handler->getClaimedTouches()->addObject(touch);
                } else if (handler->getClaimedTouches()->containsObject(touch)) {
                    claimed = true;
                    if (phase == Moved) {
                        delegate->onTouchMoved(touch, event);
                    } else if (phase == Ended) {
                        delegate->onTouchEnded(touch, event);
                        handler->getClaimedTouches()->removeObject(touch);
                    } else if (phase == Cancelled) {
                        delegate->onTouchCancelled(touch, event);
                        handler->getClaimedTouches()->removeObject(touch);
                    }
                }
                // This applies in later phases too, so a swallowed touch stays hidden until it
                // ends. With touches A and B and a swallowing handler that claims A, the standard
                // handlers get a set with only B. A claim without swallowing lets the following
                // handlers see the touch as well.
                if (claimed && handler->isSwallowsTouches()) {
                    if (copied)
                        remaining->removeObject(touch);
                    break;
                }
            }
        }
    }

    // If every touch was swallowed, the copy is empty and the standard handlers are not called.
    if (standardCount > 0 && remaining->count() > 0) {
        for (uint32_t i = 0; i < m_standardHandlers->count(); ++i) {
            TouchDelegate* delegate = handlerAt(m_standardHandlers, i)->getDelegate();
            switch (phase) {
            case Began:
                delegate->onTouchesBegan(remaining, event);
                break;
            case Moved:
                delegate->onTouchesMoved(remaining, event);
                break;
            case Ended:
                delegate->onTouchesEnded(remaining, event);
                break;
            case Cancelled:
                delegate->onTouchesCancelled(remaining, event);
                break;
            default:
                break;
            }
        }
    }

    // Only a copy belongs to this method; otherwise remaining is the caller's own set and must not
    // be released.
    if (copied)
        remaining->release();
    m_locked = false;

    if (m_toRemove) {
        m_toRemove = false;
        std::vector<TouchDelegate*> removals;
        // Swapping empties the member list, so the next dispatch starts with no old removals.
        removals.swap(m_delegatesToRemove);
        for (TouchDelegate* delegate : removals)
            forceRemoveDelegate(delegate);
    }
    if (m_toAdd) {
        m_toAdd = false;
        for (uint32_t i = 0; i < m_handlersToAdd->count(); ++i) {
            TouchHandler* handler = handlerAt(m_handlersToAdd, i);
            // The queue mixes both kinds of handler, so the type decides which list each one
            // joins.
            bool targeted = dynamic_cast<TargetedTouchHandler*>(handler) != nullptr;
            forceAddHandler(handler, targeted ? m_targetedHandlers : m_standardHandlers);
        }
        m_handlersToAdd->removeAllObjects();
    }
    // The full clear comes last, so it also drops the handlers added just above.
    if (m_toQuit) {
        m_toQuit = false;
        forceRemoveAllDelegates();
    }
}

// While dispatching is disabled, touches are dropped, not kept for later; the same holds for the
// other three phases.
void TouchDispatcher::touchesBegan(Set* touches, void* event) {
    if (m_dispatchEnabled)
        dispatchTouches(touches, event, Began);
}

void TouchDispatcher::touchesMoved(Set* touches, void* event) {
    if (m_dispatchEnabled)
        dispatchTouches(touches, event, Moved);
}

void TouchDispatcher::touchesEnded(Set* touches, void* event) {
    if (m_dispatchEnabled)
        dispatchTouches(touches, event, Ended);
}

void TouchDispatcher::touchesCancelled(Set* touches, void* event) {
    if (m_dispatchEnabled)
        dispatchTouches(touches, event, Cancelled);
}

} // namespace engine
