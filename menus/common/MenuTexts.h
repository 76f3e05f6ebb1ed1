#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace engine {
class Node;
}
class LevelInfo;

// A best time of this many ticks (24 hours) or more means the level was never finished.
constexpr uint32_t kNeverFinishedTicks = 5184000;
// The width the three mission texts of a level are fitted to.
constexpr float kMissionTextWidth = 150.0f;

// "N/A" for a level never finished, otherwise the time in hundredths (minutesTimeText).
std::string bestTimeText(uint32_t ticks);
// A time of this many hundredths as "%d:%02d.%02d": minutes, seconds, hundredths. The minutes are
// all of them, so a time of an hour or more keeps its hours ("60:00.00" for one hour).
std::string minutesTimeText(uint32_t hundredths);
// A community level's fun or difficulty rating (0 to 1, negative when not rated) on the five-star
// scale as "%.2f" (ratingStars: 4 × rating + 1, 5 from 1 on), "N/A" when not rated.
std::string ratingText(float rating);

// The level's mission of the slot (0 to 2) as the player reads it: the localised text of the "name"
// of the element of "missions.xml" whose "id" is the slot's mission type, its first "%d" replaced by
// the slot's value; empty for a slot out of range or a type the file does not list.
std::string missionText(const LevelInfo& info, int32_t slot);

// The one scale of the three mission texts of these content widths: the smallest that brings each
// to at most 150 points, and 1 when all fit.
float missionTextScale(const std::array<float, 3>& widths);
// Gives the three texts (any may be null) that scale, from their content widths; returns it.
float fitMissionTexts(const std::array<engine::Node*, 3>& texts);
