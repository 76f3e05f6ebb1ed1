#include "tools/level-make/LevelMissions.h"

#include "game/world/core/LevelInfo.h"

namespace {

// The mission types the world checks at a level's end.
enum Mission : int32_t {
    NoCheckpointRestart = 0,
    FewerCheckpointRestartsThan = 1,
    NoCloneMade = 2,
    ClonesAtLeast = 3,
    EveryPowerUp = 4,
    PowerUpsAtLeast = 5,
    EveryMine = 6,
    MinesAtLeast = 7,
    NothingTouched = 8,
    NoMineSetOff = 9,
    NoCloneLost = 10,
};

struct LevelMissions {
    int32_t number;
    Mission types[3];
    int32_t values[3];
};

// Each egg of the sample game can be earned: the committed run that finishes a level earns all
// three (tests/save/game/SampleLevelMissionsTest.cpp plays them). Levels without power-ups ask for
// few restarts, none, and no clone lost; levels with power-ups ask for some of them.
const LevelMissions kMissions[] = {
    {1, {PowerUpsAtLeast, FewerCheckpointRestartsThan, NoCloneLost}, {2, 3, 0}},
    {2, {EveryPowerUp, NoCheckpointRestart, NoCloneLost}, {0, 0, 0}},
    {3, {FewerCheckpointRestartsThan, NoCheckpointRestart, NoCloneLost}, {3, 0, 0}},
    {4, {FewerCheckpointRestartsThan, NoCheckpointRestart, NoCloneLost}, {2, 0, 0}},
    {5, {FewerCheckpointRestartsThan, NoCheckpointRestart, NoCloneLost}, {3, 0, 0}},
    {6, {FewerCheckpointRestartsThan, NoCheckpointRestart, NoCloneLost}, {3, 0, 0}},
    {7, {FewerCheckpointRestartsThan, NoCheckpointRestart, NoCloneLost}, {3, 0, 0}},
    {8, {EveryPowerUp, FewerCheckpointRestartsThan, NoCloneLost}, {0, 2, 0}},
    {1549, {FewerCheckpointRestartsThan, NoCheckpointRestart, NoCloneLost}, {5, 0, 0}},
    {101, {FewerCheckpointRestartsThan, NoCheckpointRestart, NoCloneLost}, {3, 0, 0}},
};

} // namespace

std::array<int32_t, 6> missionsOfLevel(int32_t number) {
    for (const LevelMissions& level : kMissions) {
        if (level.number == number) {
            return {level.types[0],  level.types[1],  level.types[2],
                    level.values[0], level.values[1], level.values[2]};
        }
    }
    return LevelInfo::kDefaultMissions;
}
