#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace engine {
class Node;
}

// A best time of this many ticks (24 hours) or more means the level was never finished.
constexpr uint32_t kNeverFinishedTicks = 5184000;
// The width the three mission texts of a level are fitted to.
constexpr float kMissionTextWidth = 150.0f;

// "N/A" for a level never finished, otherwise the time in hundredths ("%d:%02d.%02d").
std::string bestTimeText(uint32_t ticks);

// The one scale of the three mission texts of these content widths: the smallest that brings each
// to at most 150 points, and 1 when all fit.
float missionTextScale(const std::array<float, 3>& widths);
// Gives the three texts (any may be null) that scale, from their content widths; returns it.
float fitMissionTexts(const std::array<engine::Node*, 3>& texts);
