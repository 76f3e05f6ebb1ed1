#pragma once

#include "services/levels/GameMode.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

class World;

// The rules the publish flow applies before it sends a level: names, the frame rate of the
// validation play, the statistics sent with the level and the names of its picture files.
namespace publish_rules {

inline constexpr int32_t kNameMinimum = 3;
inline constexpr int32_t kNameMaximum = 16;

// What is wrong with a level name: kNameValid, or 0 fewer than 3 characters, 1 more than 16, 2 a
// new level's default name (beginning with "MY LEVEL") or a duplicate's ("(COPY)" anywhere).
// Characters are counted in UTF-8: every byte that is not a continuation byte.
inline constexpr int32_t kNameValid = -1;
int32_t levelNameProblem(const std::string& name);
// A nickname the level service is asked about: 3 to 16 characters.
bool nicknameLengthAccepted(const std::string& name);

// The validation play's average frame rate is too low: below 30 frames a second, or below 15 on a
// device of the poor performance class. A negative average (none yet) is never too low.
bool frameRateTooLow(float averageFramesPerSecond, bool poorDevice);

// How far the players have come from the first checkpoint towards the end point: 0 at the
// checkpoint, 1 at the end point. When the level has no way to measure it (no checkpoint,
// no end point, or an end point not right of the first checkpoint): none.
std::optional<float> playProgress(const World& world);

// The statistics sent with a level, by name, each the decimal text of a count.
struct EditorCounts {
    int32_t snapshotsPushed = 0;
    int32_t testPlays = 0;
    int32_t backgroundEdits = 0;
};
std::map<std::string, std::string> levelStatistics(const World& world, const EditorCounts& counts);

// The cache folder's name of a published level's large picture by game mode: "mySP_0.jpg" for
// single player (0), "myCOOP_0.jpg" for co-op (2), "myMP_0.jpg" for any other.
const char* publishedPictureName(GameMode gameMode);

} // namespace publish_rules
