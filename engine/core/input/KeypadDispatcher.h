#pragma once

#include "engine/core/base/Object.h"

#include <cstdint>

namespace engine {

class Array;
class KeypadDelegate;
struct valueArray;

// Hands every delivered input event to each registered keypad delegate. Delegates
// may register and unregister while an event is being delivered; such changes take
// effect when that delivery ends, removals before additions.
// Counts every change of any dispatcher's delegates (one added or removed): a screen or overlay
// that takes the keys, or gives them up, moves it on.
uint64_t keypadDelegatesGeneration();

class KeypadDispatcher : public Object {
public:
    KeypadDispatcher();
    ~KeypadDispatcher() override;

    // Registering a delegate twice makes it receive every event twice.
    void addDelegate(KeypadDelegate* delegate);
    void removeDelegate(KeypadDelegate* delegate);
    // Removes the first registration of the delegate at once.
    void removeDelegateNow(KeypadDelegate* delegate);

    // `modifiers` and `fromKey` are what the event carries (InputEvent): a delegate reads them
    // through dispatchedModifiers and dispatchedFromKey while it handles the event.
    bool dispatchInputEvent(int32_t player, int32_t kind, int32_t action, int32_t code, float x, float y,
                            uint32_t modifiers = 0, bool fromKey = false);

    // The modifier keys held when the key of the event being delivered went down or up (0 outside a
    // delivery): a combination pressed in one go counts, as its keys arrive in one frame.
    static uint32_t dispatchedModifiers();
    // Whether the controller event being delivered stands for a key bound to the button.
    static bool dispatchedFromKey();

    // The left stick also acts as the four direction buttons while this is set.
    bool stickButtonsEnabled = true;

private:
    void appendHandler(KeypadDelegate* delegate);

    Array* m_handlers;
    bool m_locked = false;
    bool m_toAddPending = false;
    bool m_toRemovePending = false;
    valueArray* m_toAdd;
    valueArray* m_toRemove;
};

} // namespace engine
