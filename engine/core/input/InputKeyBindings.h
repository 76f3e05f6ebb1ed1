#pragma once

#include <array>
#include <cstdint>

namespace engine {

// Where a keyboard key is routed to: a player's input of some kind and code.
// Kind InputEvent::kUnbound (5) means the key stays a plain key.
struct InputKeyBinding {
    int32_t player = 0;
    int32_t kind = 5;
    int32_t code = 0;
};

// The binding of every keyboard code 0..255; all unbound at start.
std::array<InputKeyBinding, 256>& inputKeyBindings();

// Codes above 255 (and negative ones) are ignored.
void bindInputKey(int32_t keyCode, int32_t player, int32_t kind, int32_t code);
void unbindInputKey(int32_t keyCode);

// The bound code and player of a key; a key outside 0..255 reads as unbound (0).
int32_t getBoundCode(int32_t keyCode);
int32_t getBoundPlayer(int32_t keyCode);

} // namespace engine
