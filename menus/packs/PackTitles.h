#pragma once

#include <cstdint>
#include <string>

// The localisation key of a pack's name: the "name" of the pack with that "id" in the "sp_levels"
// list of "levelpacks.xml", or "DAYDREAM" when the list has no such pack.
std::string packTitleKey(int32_t packId);
