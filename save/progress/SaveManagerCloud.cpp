// The save's cloud copy: restoring a missing or unusable local file from it, uploading after every
// save, and merging the cloud values that the store platform reads from it.
#include "save/format/SaveCloudValues.h"
#include "save/progress/SaveManager.h"
#include "services/data/DataFileCheck.h"
#include "services/levels/LevelDatabase.h"
#include "services/social/SocialPlatformI.h"
#include "services/user/ReplaceUserFile.h"
#include "services/user/UserFile.h"
#include "services/user/UserFolder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Levels merged from each time of day of the main lists.
constexpr int mergedLevelsPerGroup = 10;

// A value of the cloud as an unsigned 32-bit number, for the rules that keep the larger value.
bool cloudUnsigned(SocialPlatformI& platform, const std::string& key, uint32_t& value) {
    int32_t read = 0;
    if (!platform.cloudInt(key, read))
        return false;
    value = static_cast<uint32_t>(read);
    return true;
}

void keepLargerByte(SocialPlatformI& platform, const std::string& key, uint8_t& field) {
    uint32_t value = 0;
    if (cloudUnsigned(platform, key, value) && value > field)
        field = static_cast<uint8_t>(value);
}

// Calls visit with the "id" of every level element of a mode list: the first `limit` levels of each
// time of day of every pack (all of them with limit 0).
template <typename Visit> void forEachListedLevel(const XmlNode* modeList, int limit, Visit visit) {
    if (!modeList)
        return;
    for (const XmlNode* pack = modeList->first_node(); pack; pack = pack->next_sibling()) {
        if (pack->type() != rapidxml::node_element)
            continue;
        const XmlNode* group = pack->first_node("dawn");
        for (; group; group = group->next_sibling()) {
            if (group->type() != rapidxml::node_element)
                continue;
            int taken = 0;
            for (const XmlNode* level = group->first_node(); level; level = level->next_sibling()) {
                if (level->type() != rapidxml::node_element)
                    continue;
                if (limit > 0 && taken == limit)
                    break;
                ++taken;
                visit(xmlIntAttribute(level, "id", 0));
            }
        }
    }
}

} // namespace

bool SaveManager::restoreFromCloud() {
    SocialPlatformI* platform = theSocialPlatform;
    if (!platform)
        return false;
    // The platform refuses a copy above its size limit before anything is allocated for it.
    std::vector<unsigned char> bytes;
    if (!platform->readCloudFile(cloudFileName(), bytes))
        return false;
    return replaceUserFile(localFileName(), userFileInData, bytes);
}

void SaveManager::uploadToCloud() {
    SocialPlatformI* platform = theSocialPlatform;
    if (!platform || !platform->isCloudAvailable())
        return;
    UserFile file;
    if (!file.open(localFileName(), userFileRead, userFileInData))
        return;
    if (file.size > SocialPlatformI::cloudFileSizeLimit)
        return; // the platform would refuse it
    std::vector<unsigned char> bytes(static_cast<size_t>(file.size));
    if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file.file) != bytes.size())
        return;
    file.close();
    platform->writeCloudFile(cloudFileName(), bytes.data(), static_cast<int32_t>(bytes.size()));
    platform->commitCloud();
}

bool SaveManager::syncFromCloud(bool force) {
    if (!force && m_cloudSynced)
        return false;
    SocialPlatformI* platform = theSocialPlatform;
    if (!platform || !platform->isSignedIn())
        return false;
    if (m_cloudRestorePending)
        load();
    if (!platform->syncCloud(*this))
        return false;
    m_cloudSynced = true;
    return true;
}

void SaveManager::mergeIfSynced() {
    if (m_cloudSynced)
        mergeCloudValues();
}

void SaveManager::mergeLevelRecord(int32_t levelId, const SaveLevelRecord& record) {
    if (levelId < 1)
        return;
    auto [found, added] = m_data.levels.emplace(levelId, record);
    if (added)
        return;
    SaveLevelRecord& local = found->second;
    local.flags |= record.flags;
    local.extraFlags |= record.extraFlags;
    local.bestClones = std::max(local.bestClones, record.bestClones);
    local.checkpoint = std::max(local.checkpoint, record.checkpoint);
    local.restarts = std::max(local.restarts, record.restarts);
    local.bestTime = std::min(local.bestTime, record.bestTime);
}

void SaveManager::mergeCloudLevel(int32_t levelId) {
    SocialPlatformI& platform = *theSocialPlatform;
    SaveLevelRecord record; // layout 7, all bytes 0, no best time
    keepLargerByte(platform, saveCloudLevelKey(levelId, "data"), record.flags);
    keepLargerByte(platform, saveCloudLevelKey(levelId, "add_data"), record.extraFlags);
    keepLargerByte(platform, saveCloudLevelKey(levelId, "clones"), record.bestClones);
    keepLargerByte(platform, saveCloudLevelKey(levelId, "checkp"), record.checkpoint);
    // The restarts travel in the values but are not merged.
    uint32_t ticks = 0;
    if (cloudUnsigned(platform, saveCloudLevelKey(levelId, "ticks"), ticks))
        record.bestTime = std::min(record.bestTime, ticks);
    mergeLevelRecord(levelId, record);
}

void SaveManager::mergeCloudValues() {
    m_cloudSynced = true;
    SocialPlatformI* platform = theSocialPlatform;
    if (!platform)
        return;

    // Header and global record.
    uint32_t value = 0;
    if (cloudUnsigned(*platform, "h_gameUpdNum", value) && value > m_data.formatNumber)
        m_data.formatNumber = static_cast<uint16_t>(std::min<uint32_t>(value, 0xFFFF));
    keepLargerByte(*platform, "g_introShown", m_data.global.introShown);
    keepLargerByte(*platform, "g_checkpointSkip", m_data.global.checkpointSkip);
    keepLargerByte(*platform, "g_fbRewarded", m_data.global.firstRewardFlag);
    keepLargerByte(*platform, "g_twitterRewarded", m_data.global.secondRewardFlag);

    // Statistics, in the key table's order.
    for (size_t i = 0; i < saveCloudStatisticsKeys.size(); ++i) {
        if (i == SaveStatsRecord::distanceTravelled) {
            float distance = 0.0f;
            if (platform->cloudFloat(saveCloudStatisticsKeys[i], distance) &&
                distance > m_data.stats.distance())
                m_data.stats.setDistance(distance);
            continue;
        }
        if (cloudUnsigned(*platform, saveCloudStatisticsKeys[i], value) && value > m_data.stats.counters[i])
            m_data.stats.counters[i] = value;
    }

    // Levels: the first ten of every time of day of the single-player list, every level of the
    // downloaded list, the first ten of the co-op list's; the multiplayer levels are left alone.
    auto merge = [this](int32_t levelId) { mergeCloudLevel(levelId); };
    forEachListedLevel(levelModeList("sp_levels"), mergedLevelsPerGroup, merge);
    forEachListedLevel(onlineLevelModeList("sp_levels"), 0, merge);
    forEachListedLevel(levelModeList("coop_levels"), mergedLevelsPerGroup, merge);

    // The reader's fix-ups of two levels' best clones.
    struct FixUp {
        int32_t levelId;
        uint8_t wrongClones;
    };
    for (const FixUp& fix : {FixUp{435, 255}, FixUp{434, 200}}) {
        auto found = m_data.levels.find(fix.levelId);
        if (found != m_data.levels.end() && found->second.bestClones == fix.wrongClones) {
            found->second.bestClones = 0;
            m_dirty = true;
        }
    }

    // The community progress would travel as a cloud file of its own here, but nothing uploads
    // one: the community progress stays on this machine.

    if (refreshRunningScene)
        refreshRunningScene();
}

void SaveManager::onCloudSynced(bool showBanner) {
    if (theSocialPlatform && theSocialPlatform->isSignedIn())
        theSocialPlatform->syncCloud(*this);
    mergeCloudValues();
    recountProgress();
    m_cloudSynced = true;
    m_dirty = true;
    save();
    if (saveCommunityProgress)
        saveCommunityProgress();
    if (launchFinished && showBanner && showCloudSyncedBanner)
        showCloudSyncedBanner();
}
