#pragma once

#include "save/format/SaveFile.h"

#include <array>
#include <map>
#include <string>

// The cloud values: the fields of a save published under text keys as 32-bit floats (integers as
// their value converted, the distance as itself), from which the progress merge reads the cloud
// copy. The builder supplies the header's format number ("h_gameUpdNum"), the global intro and
// checkpoint-skip bytes ("g_introShown", "g_checkpointSkip"), the twelve statistics counters and,
// for every level record, "l<id>_data" (flags), "l<id>_clones", "l<id>_checkp" and "l<id>_restar".
// The merge also reads keys the builder never supplies (reward flags, extra flags, best times);
// those are simply absent.

// The statistics keys by counter, in the counters' order (counter 2, the distance, is a float).
inline constexpr std::array<const char*, 12> saveCloudStatisticsKeys = {
    "s_killSquish", "s_killSaw",    "s_distTravel",       "s_killPoison",
    "s_leftBehind", "s_minesExpl",  "s_mpRounds",         "s_playTime",
    "s_timesTouch", "s_laserKills", "s_clonesLostInCoop", "s_clonePowerupsMissedWhileSomeoneDeadInCoop"};

// The key of a level field: "l" + id + "_" + field ("data", "add_data", "clones", "checkp",
// "restar", "ticks").
std::string saveCloudLevelKey(int32_t levelId, const char* field);

// Inserts (or overwrites) the values of a save into the map; keys already there for other levels
// stay.
void addSaveCloudValues(const SaveData& data, std::map<std::string, float>& values);
