#pragma once

#include "engine/core/input/InputEvent.h"

#include <cstdint>
#include <map>
#include <vector>

namespace engine {

class KeypadDispatcher;

// Events queued since the last delivery, in arrival order.
std::vector<InputEvent>& inputEventQueue();

// Which kind of device each player used last. A missing player reads as false.
std::map<int32_t, bool>& keyboardInUseByPlayer();
std::map<int32_t, bool>& controllerInUseByPlayer();
std::map<int32_t, bool>& controllerKindFourByPlayer();

// A direction held on the left stick or a controller direction button.
struct HeldInput {
    double firstPressMilliseconds = 0.0;
    int32_t repeatCount = 0;
    // A key bound to the button holds it: its repeats stand for that key.
    bool fromKey = false;
};

// Keyed by player + direction * 65536 (direction 0 up, 1 down, 2 left, 3 right).
std::map<int32_t, HeldInput>& heldDirectionsByPlayer();
std::map<int32_t, HeldInput>& heldButtonsByPlayer();

// Records which device the player used and queues the event. A bound keyboard key
// is queued twice: first as its bound input (marked as coming from a key), then as
// the raw key; both carry the modifier keys held. Synthesised controller events
// leave the device flags alone.
void pushInputEvent(int32_t player, int32_t kind, int32_t action, int32_t code, float x, float y,
                    bool synthesised, uint32_t modifiers = 0);

// Once per frame: adds the auto-repeats, hands every queued event to the dispatcher
// (which may be null) and empties the queue. While a scene transition runs the
// events are dropped. Events queued by a delegate during the delivery wait for the
// next frame.
void flushInputEvents(KeypadDispatcher* dispatcher);

// Produces the repeats of held stick directions and direction buttons.
void processInputRepeats();

} // namespace engine
