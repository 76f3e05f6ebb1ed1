/*
 * Links a text receiver to the dispatcher for its whole life and forwards its attach and detach
 * requests there. The dispatcher calls back into the can and did methods, whose defaults refuse
 * and do nothing, so a subclass has to override them to take part.
 */
#include "engine/core/input/TextInputDelegate.h"

#include "engine/core/input/TextInputDispatcher.h"

namespace engine {

TextInputDelegate::TextInputDelegate() {
    TextInputDispatcher* dispatcher = TextInputDispatcher::instance();
    if (dispatcher && !dispatcher->isRegistered(this))
        dispatcher->addDelegate(this);
}

TextInputDelegate::~TextInputDelegate() {
    // The dispatcher may be gone already at process exit, in which case there is no list left to
    // leave.
    if (TextInputDispatcher* dispatcher = TextInputDispatcher::instance())
        dispatcher->removeDelegate(this);
}

bool TextInputDelegate::attachWithIME() {
    TextInputDispatcher* dispatcher = TextInputDispatcher::instance();
    return dispatcher && dispatcher->attachDelegateWithIME(this);
}

bool TextInputDelegate::detachWithIME() {
    TextInputDispatcher* dispatcher = TextInputDispatcher::instance();
    return dispatcher && dispatcher->detachDelegateWithIME(this);
}

// With this default the dispatcher turns down each attach request, so the delegate never becomes
// the receiver.
bool TextInputDelegate::canAttachWithIME() {
    return false;
}

void TextInputDelegate::didAttachWithIME() {}

bool TextInputDelegate::canDetachWithIME() {
    return false;
}

void TextInputDelegate::didDetachWithIME() {}

void TextInputDelegate::insertText(const char*, int) {}

void TextInputDelegate::deleteBackward() {}

const char* TextInputDelegate::getContentText() {
    return nullptr;
}

void TextInputDelegate::keyboardWillShow(KeyboardNotificationInfo&) {}
void TextInputDelegate::keyboardDidShow(KeyboardNotificationInfo&) {}
void TextInputDelegate::keyboardWillHide(KeyboardNotificationInfo&) {}
void TextInputDelegate::keyboardDidHide(KeyboardNotificationInfo&) {}

} // namespace engine
