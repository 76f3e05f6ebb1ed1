#pragma once

#include <cstdint>

// Counts the loads and resets of the game data's definitions, so that what is kept from them
// (parsed attributes) can tell that it is out of date.
uint64_t definitionsGeneration();
