#pragma once

#include <cstdint>

// How a level is played: alone, against friends or together with them. A reply of the level service
// or an index entry may carry any number; the readers keep it as it came (the underlying type holds
// every number), and every test of a mode asks for one of these by name, so another number plays as
// it always has.
enum class GameMode : int32_t { SinglePlayer = 0, Multiplayer = 1, Coop = 2 };

// The one way from a stored or received number to a game mode: the number is kept whole.
constexpr GameMode gameModeFrom(int32_t number) {
    return static_cast<GameMode>(number);
}

// Single player, multiplayer or co-op, not another number from outside.
constexpr bool isKnown(GameMode mode) {
    return mode >= GameMode::SinglePlayer && mode <= GameMode::Coop;
}

// The number a game mode is stored and sent as.
constexpr int32_t numberOf(GameMode mode) {
    return static_cast<int32_t>(mode);
}
