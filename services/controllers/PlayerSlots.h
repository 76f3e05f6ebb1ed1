#pragma once

#include <array>
#include <cstdint>

// Which input player plays in which multiplayer slot, for the whole process: the lobby writes it as
// players join, the game reads it while a match runs, the main menu clears the binding when it opens.

// Per input player 0 to 3: the slot of the frame that player controls, or -1.
extern std::array<int32_t, 4> deviceFrameMap;
// Per slot: its player uses a keyboard key set; uses a controller whose events have kind 4.
extern std::array<bool, 4> frameUsesKeyboard;
extern std::array<bool, 4> frameUsesKindFourController;
// The join number the next newly filled slot gets.
extern int32_t playerJoinCounter;
