/*
 * Keeps the registered delegates and at most one receiver among them, to which text and deletions
 * go. A delegate has to be registered before it can attach, and both sides are asked before
 * anything changes. Once the dispatcher is destroyed, a flag makes instance() return null.
 */
#include "engine/core/input/TextInputDispatcher.h"

#include "engine/core/input/TextInputDelegate.h"

#include <algorithm>

namespace engine {

namespace {
// Delegates that outlive the dispatcher at process exit must not reach it.
bool g_destroyed = false;
} // namespace

TextInputDispatcher* TextInputDispatcher::instance() {
    if (g_destroyed)
        return nullptr;
    static TextInputDispatcher textInputDispatcherInstance;
    return &textInputDispatcherInstance;
}

TextInputDispatcher::~TextInputDispatcher() {
    g_destroyed = true;
}

void TextInputDispatcher::addDelegate(TextInputDelegate* delegate) {
    m_delegates.push_back(delegate);
}

bool TextInputDispatcher::isRegistered(const TextInputDelegate* delegate) const {
    return delegate && std::find(m_delegates.begin(), m_delegates.end(), delegate) != m_delegates.end();
}

void TextInputDispatcher::removeDelegate(TextInputDelegate* delegate) {
    auto it = std::find(m_delegates.begin(), m_delegates.end(), delegate);
    if (!delegate || it == m_delegates.end())
        return;
    // This also runs from the delegate's destructor, so the receiver must be cleared without
    // asking canDetachWithIME, or later typing would reach a destroyed object.
    if (m_receiver == delegate)
        m_receiver = nullptr;
    m_delegates.erase(it);
}

bool TextInputDispatcher::attachDelegateWithIME(TextInputDelegate* delegate) {
    if (!isRegistered(delegate))
        return false;
    if (TextInputDelegate* old = m_receiver) {
        // Both answers are needed before the switch; a refusal from either side leaves the old
        // receiver in place.
        if (!old->canDetachWithIME() || !delegate->canAttachWithIME())
            return false;
        // Each callback sees a settled state: no receiver while the old one is told, and the new
        // one already set when it is told.
        m_receiver = nullptr;
        old->didDetachWithIME();
        m_receiver = delegate;
        delegate->didAttachWithIME();
        return true;
    }
    if (!delegate->canAttachWithIME())
        return false;
    m_receiver = delegate;
    delegate->didAttachWithIME();
    return true;
}

bool TextInputDispatcher::detachDelegateWithIME(TextInputDelegate* delegate) {
    // Only the current receiver can detach; a registered delegate without the keyboard gets false.
    if (!delegate || delegate != m_receiver || !delegate->canDetachWithIME())
        return false;
    m_receiver = nullptr;
    delegate->didDetachWithIME();
    return true;
}

void TextInputDispatcher::dispatchInsertText(const char* text, int length) {
    if (text && length > 0 && m_receiver)
        m_receiver->insertText(text, length);
}

void TextInputDispatcher::dispatchDeleteBackward() {
    if (m_receiver)
        m_receiver->deleteBackward();
}

} // namespace engine
