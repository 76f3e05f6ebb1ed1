#pragma once

#include <cstdint>

// Counts the loads and resets of the game data's definitions, so that what is kept from them
// (parsed attributes) can tell that it is out of date.
uint64_t definitionsGeneration();
// Counts a change made to the loaded definitions in place (an element of GameData's maps put in or
// taken out by hand): what was kept from the old ones is parsed again.
void noteDefinitionsChanged();
