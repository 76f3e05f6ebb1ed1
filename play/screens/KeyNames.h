#pragma once

#include <cstdint>
#include <string>

// The name of a bound key as the player reads it, the same on every screen: the options' key list,
// the lobby's and the level's join prompts ("Up arrow", "W" for the configuration's "up", "w").
std::string shownKeyName(int32_t action);

// Whether a shown key name is one character, which fits the small key picture.
bool isOneCharacterName(const std::string& name);
