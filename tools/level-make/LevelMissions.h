#pragma once

#include <array>
#include <cstdint>

// The three missions of a sample level as its level file keeps them: the three mission types, then
// their three values. A level that is not played (a backdrop, the physics sample) keeps the
// defaults of a new level.
std::array<int32_t, 6> missionsOfLevel(int32_t number);
