#pragma once

#include <vector>

namespace engine {

class TextInputDelegate;

// Routes typed text to the one registered delegate that holds the keyboard (the
// receiver). Typing without a receiver is dropped.
class TextInputDispatcher {
public:
    // The process-wide dispatcher; null once it has been destroyed at process exit.
    static TextInputDispatcher* instance();

    void addDelegate(TextInputDelegate* delegate);
    // Null or unregistered: nothing. A departing receiver leaves no receiver.
    void removeDelegate(TextInputDelegate* delegate);
    bool isRegistered(const TextInputDelegate* delegate) const;

    // The delegate takes the keyboard when it agrees and the present receiver, if
    // any, agrees to let go; the old receiver hears of its detachment first.
    bool attachDelegateWithIME(TextInputDelegate* delegate);
    // The receiver lets go of the keyboard when it agrees.
    bool detachDelegateWithIME(TextInputDelegate* delegate);

    void dispatchInsertText(const char* text, int length);
    void dispatchDeleteBackward();

    TextInputDelegate* getReceiver() const { return m_receiver; }

    TextInputDispatcher() = default;
    ~TextInputDispatcher();
    TextInputDispatcher(const TextInputDispatcher&) = delete;
    TextInputDispatcher& operator=(const TextInputDispatcher&) = delete;

private:
    std::vector<TextInputDelegate*> m_delegates;
    TextInputDelegate* m_receiver = nullptr;
};

} // namespace engine
