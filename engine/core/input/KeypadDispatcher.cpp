#include "engine/core/input/KeypadDispatcher.h"

#include "engine/core/containers/Array.h"
#include "engine/core/containers/ValueArray.h"
#include "engine/core/input/InputEvent.h"
#include "engine/core/input/KeypadDelegate.h"
#include "engine/core/input/KeypadHandler.h"
#include "engine/core/input/StickToButton.h"

#include <vector>

namespace engine {

namespace {

constexpr uint32_t kDeferredCapacity = 8;

uint64_t delegatesGeneration = 0;

// A delegate waiting to be added is kept alive until it is.
void retainDelegateObject(KeypadDelegate* delegate) {
    if (auto* object = dynamic_cast<Object*>(delegate))
        object->retain();
}

void releaseDelegateObject(KeypadDelegate* delegate) {
    if (auto* object = dynamic_cast<Object*>(delegate))
        object->release();
}

// Takes the delegates out of a deferred list, leaving it empty.
std::vector<KeypadDelegate*> takeAll(valueArray* list) {
    std::vector<KeypadDelegate*> delegates;
    for (uint32_t i = 0; i < list->count; ++i)
        delegates.push_back(static_cast<KeypadDelegate*>(list->items[i]));
    valueArrayRemoveAll(list);
    return delegates;
}

void deliverStickButtons(KeypadDelegate* delegate, int32_t player, int32_t xResult, int32_t yResult) {
    if (xResult == padCode(PadButton::Left) || xResult == padCode(PadButton::Right)) {
        delegate->onButtonDown(player, padButton(xResult));
    } else if (xResult == kStickReleaseX) {
        delegate->onButtonUp(player, PadButton::Left);
        delegate->onButtonUp(player, PadButton::Right);
    }
    if (yResult == padCode(PadButton::Up) || yResult == padCode(PadButton::Down)) {
        delegate->onButtonDown(player, padButton(yResult));
    } else if (yResult == kStickReleaseY) {
        delegate->onButtonUp(player, PadButton::Up);
        delegate->onButtonUp(player, PadButton::Down);
    }
}

} // namespace

uint64_t keypadDelegatesGeneration() {
    return delegatesGeneration;
}

KeypadDispatcher::KeypadDispatcher()
    : m_handlers(new Array()), m_toAdd(valueArrayNew(kDeferredCapacity)),
      m_toRemove(valueArrayNew(kDeferredCapacity)) {}

KeypadDispatcher::~KeypadDispatcher() {
    for (uint32_t i = 0; i < m_toAdd->count; ++i)
        releaseDelegateObject(static_cast<KeypadDelegate*>(m_toAdd->items[i]));
    valueArrayFree(m_toAdd);
    valueArrayFree(m_toRemove);
    m_handlers->release();
}

void KeypadDispatcher::appendHandler(KeypadDelegate* delegate) {
    if (KeypadHandler* handler = KeypadHandler::create(delegate)) {
        m_handlers->addObject(handler);
        ++delegatesGeneration;
    }
}

void KeypadDispatcher::addDelegate(KeypadDelegate* delegate) {
    if (!delegate)
        return;
    if (m_locked) {
        retainDelegateObject(delegate);
        valueArrayAppend(m_toAdd, delegate);
        m_toAddPending = true;
        return;
    }
    appendHandler(delegate);
}

void KeypadDispatcher::removeDelegate(KeypadDelegate* delegate) {
    if (!delegate)
        return;
    if (m_locked) {
        valueArrayAppend(m_toRemove, delegate);
        m_toRemovePending = true;
        return;
    }
    removeDelegateNow(delegate);
}

void KeypadDispatcher::removeDelegateNow(KeypadDelegate* delegate) {
    for (uint32_t i = 0; i < m_handlers->count(); ++i) {
        if (static_cast<KeypadHandler*>(m_handlers->objectAtIndex(i))->getDelegate() == delegate) {
            m_handlers->removeObjectAtIndex(i);
            ++delegatesGeneration;
            return;
        }
    }
}

namespace {

// What the event being delivered carries, for its delegates.
struct Delivered {
    uint32_t modifiers = 0;
    bool fromKey = false;
};
Delivered delivered;

} // namespace

uint32_t KeypadDispatcher::dispatchedModifiers() {
    return delivered.modifiers;
}

bool KeypadDispatcher::dispatchedFromKey() {
    return delivered.fromKey;
}

bool KeypadDispatcher::dispatchInputEvent(int32_t player, int32_t kind, int32_t action, int32_t code, float x,
                                          float y, uint32_t modifiers, bool fromKey) {
    m_locked = true;
    // A delegate may deliver another event while it handles this one: each delivery restores what
    // was delivered before it.
    const Delivered outer = delivered;
    delivered = Delivered{modifiers, fromKey};

    int32_t xResult = kStickNothing;
    int32_t yResult = kStickNothing;
    if (stickButtonsEnabled && action == InputEvent::kAxis && code == padCode(PadButton::LeftStick)) {
        xResult = stickXToButton(player, x);
        yResult = stickYToButton(player, y);
    }

    // Walk the handlers as they were at the start, each kept alive for the walk, so
    // that even an immediate removal by a delegate cannot pull one from under us.
    std::vector<KeypadHandler*> handlers;
    handlers.reserve(m_handlers->count());
    for (Object* object : *m_handlers) {
        object->retain();
        handlers.push_back(static_cast<KeypadHandler*>(object));
    }

    // A controller event's code names its button; a code no button has (a damaged binding) is passed
    // on as it is and matches none.
    const PadButton button = padButton(code);
    for (KeypadHandler* handler : handlers) {
        KeypadDelegate* delegate = handler->getDelegate();
        switch (kind) {
        case InputEvent::kSystem:
            delegate->onSystemKey(code);
            break;
        case InputEvent::kController:
            deliverStickButtons(delegate, player, xResult, yResult);
            if (action == InputEvent::kPress)
                delegate->onButtonDown(player, button);
            else if (action == InputEvent::kRelease)
                delegate->onButtonUp(player, button);
            else if (action == InputEvent::kAxis)
                delegate->onAxisMoved(player, code, x, y);
            break;
        case InputEvent::kKeyboard:
            if (action == InputEvent::kPress)
                delegate->onKeyDown(player, code);
            else if (action == InputEvent::kRelease)
                delegate->onKeyUp(player, code);
            break;
        case InputEvent::kScroll:
            delegate->onScroll(x, y, action);
            break;
        default:
            break;
        }
    }
    for (KeypadHandler* handler : handlers)
        handler->release();
    delivered = outer;

    m_locked = false;

    if (m_toRemovePending) {
        m_toRemovePending = false;
        // Detach the list first: a release below may destroy a delegate whose
        // destructor unregisters again.
        for (KeypadDelegate* delegate : takeAll(m_toRemove))
            removeDelegateNow(delegate);
    }
    if (m_toAddPending) {
        m_toAddPending = false;
        for (KeypadDelegate* delegate : takeAll(m_toAdd)) {
            appendHandler(delegate);
            releaseDelegateObject(delegate);
        }
    }
    return true;
}

} // namespace engine
