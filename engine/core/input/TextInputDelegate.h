#pragma once

namespace engine {

struct KeyboardNotificationInfo;

// A receiver of typed text, such as an editable text field. It registers itself
// with the text-input dispatcher when constructed and leaves it when destroyed;
// it receives text only while it is attached (holds the keyboard).
class TextInputDelegate {
public:
    TextInputDelegate();
    TextInputDelegate(const TextInputDelegate&) = delete;
    TextInputDelegate& operator=(const TextInputDelegate&) = delete;
    virtual ~TextInputDelegate();

    virtual bool attachWithIME();
    virtual bool detachWithIME();
    virtual bool canAttachWithIME();
    virtual void didAttachWithIME();
    virtual bool canDetachWithIME();
    virtual void didDetachWithIME();
    virtual void insertText(const char* text, int length);
    virtual void deleteBackward();
    virtual const char* getContentText();

    // On-screen keyboard notifications; this desktop program has no on-screen
    // keyboard and never sends them.
    virtual void keyboardWillShow(KeyboardNotificationInfo& info);
    virtual void keyboardDidShow(KeyboardNotificationInfo& info);
    virtual void keyboardWillHide(KeyboardNotificationInfo& info);
    virtual void keyboardDidHide(KeyboardNotificationInfo& info);
};

} // namespace engine
