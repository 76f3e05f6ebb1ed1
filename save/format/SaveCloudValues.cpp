/*
 * Flattens a save into text keys with float values: fixed keys for the header, global and
 * statistics fields, and keys built from the id for each level record.
 */
#include "save/format/SaveCloudValues.h"

// Level 12 with the field "clones" gives "l12_clones".
std::string saveCloudLevelKey(int32_t levelId, const char* field) {
    return "l" + std::to_string(levelId) + "_" + field;
}

void addSaveCloudValues(const SaveData& data, std::map<std::string, float>& values) {
    values["h_gameUpdNum"] = static_cast<float>(data.formatNumber);
    values["g_introShown"] = static_cast<float>(data.global.introShown);
    values["g_checkpointSkip"] = static_cast<float>(data.global.checkpointSkip);
    for (size_t i = 0; i < saveCloudStatisticsKeys.size(); ++i) {
        // The distance is a float kept among integer counters, so it goes through distance() and
        // not through a conversion. Counters above 2^24 = 16777216 can be rounded, as a float
        // holds no more exact digits.
        values[saveCloudStatisticsKeys[i]] = i == SaveStatsRecord::distanceTravelled
                                                 ? data.stats.distance()
                                                 : static_cast<float>(data.stats.counters[i]);
    }
    for (const auto& [id, record] : data.levels) {
        values[saveCloudLevelKey(id, "data")] = static_cast<float>(record.flags);
        values[saveCloudLevelKey(id, "clones")] = static_cast<float>(record.bestClones);
        values[saveCloudLevelKey(id, "checkp")] = static_cast<float>(record.checkpoint);
        values[saveCloudLevelKey(id, "restar")] = static_cast<float>(record.restarts);
    }
}
