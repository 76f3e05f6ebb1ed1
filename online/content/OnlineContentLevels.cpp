// The online level list: the levels of the online packs, the next level to play, names and
// missions into the world, new packs, removal of outdated copies, and records of the game's own
// levels.
#include "online/content/OnlineContent.h"

#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "save/progress/SaveManager.h"
#include "services/gamedata/GameData.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"
#include "services/levels/LevelDatabase.h"
#include "services/localisation/Localisation.h"
#include "services/user/UserFile.h"
#include "services/user/UserFolder.h"
#include "services/util/TextFormat.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <system_error>

namespace {

// The game mode of the records of a mode's list: single player and co-op their own, any other multiplayer.
GameMode listMode(GameMode mode) {
    return mode == GameMode::SinglePlayer || mode == GameMode::Coop ? mode : GameMode::Multiplayer;
}

// A mode other than single player and co-op reads the multiplayer list, in step with listMode.
const char* listName(GameMode mode) {
    switch (mode) {
    case GameMode::SinglePlayer:
        return "sp_levels";
    case GameMode::Coop:
        return "coop_levels";
    default:
        return "mp_levels";
    }
}

std::string levelTextAttribute(const XmlNode* node, const char* name) {
    const char* text = xmlTextAttribute(node, name);
    // A missing attribute becomes an empty text, since a std::string must not be built from null.
    return text ? std::string(text) : std::string();
}

// Calls visit for every time of day of the pack: its first "dawn" and every element after it.
template <typename Visit> void eachGroup(const XmlNode* pack, Visit visit) {
    // Elements ahead of the first "dawn" are not visited, and a pack without a "dawn" is passed
    // over whole.
    for (const XmlNode* group = firstChildElement(pack, "dawn"); group; group = nextSiblingElement(group))
        visit(group);
}

TimeOfDay timeOfDayIndex(const XmlNode* group) {
    // Built from pointer and length, as a RapidXML name need not end in a zero.
    const std::string name(group->name(), group->name_size());
    if (name == "dawn")
        return TimeOfDay::Dawn;
    if (name == "day")
        return TimeOfDay::Day;
    if (name == "dusk")
        return TimeOfDay::Dusk;
    // Any other element name counts as night, because eachGroup hands on whatever follows "dawn".
    return TimeOfDay::Night;
}

} // namespace

// Accepts just the spelling "%i" would give, so that a file name maps to one number: "0" and "12"
// pass, while "", "007" and "-1" do not. Ten digits are the most an int32_t needs, and the 64-bit
// sum cannot overflow with them; "2147483648" gets through the loop and is refused by the
// comparison with INT32_MAX. The output is written only on success.
bool OnlineContent::parseFileNumber(std::string_view text, int32_t& out) {
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0'))
        return false;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value > INT32_MAX)
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

std::vector<std::string> OnlineContent::cacheFileNames() {
    // The names are collected in full before they are returned, so the caller can delete files
    // without disturbing a directory walk in progress.
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(userDataFolder() + "cache", error))
        if (entry.is_regular_file(error))
            names.push_back(entry.path().filename().string());
    return names;
}

const XmlNode* OnlineContent::onlineLevelsRoot() const {
    return m_onlineLevels.root();
}

bool OnlineContent::parseOnlineLevels(std::string text) {
    return m_onlineLevels.parse(std::move(text));
}

void OnlineContent::loadOnlineLevels() {
    // The old list goes first, so a missing, unreadable or malformed file leaves no list rather
    // than an outdated one.
    m_onlineLevels.clear();
    UserFile file;
    if (file.open("online_levels.xml", userFileRead, userFileInData)) {
        // A negative size counts as zero, since the cast to size_t would turn it into a huge
        // allocation.
        std::string text(static_cast<size_t>(std::max(file.size, 0)), '\0');
        const bool read = text.empty() || std::fread(text.data(), 1, text.size(), file.file) == text.size();
        file.close();
        // Without a readable list there are no versions to compare with, so the cache is left as
        // it is.
        if (!read || !parseOnlineLevels(std::move(text)))
            return;
    }
    removeOutdatedOnlineLevelFiles();
}

void OnlineContent::removeOutdatedOnlineLevelFiles() {
    // The listed version of each online level: its copies of smaller versions are outdated. The
    // cache folder is listed once, so a huge listed version costs nothing.
    std::map<int32_t, int32_t> listed;
    // Goes through every list whatever its name: the copies are named by id and version alone, so
    // the mode does not matter here.
    for (const XmlNode* list = firstChildElement(onlineLevelsRoot()); list; list = nextSiblingElement(list))
        for (const XmlNode* pack = firstChildElement(list); pack; pack = nextSiblingElement(pack)) {
            if (xmlIntAttribute(pack, "id", 0) < firstOnlinePack)
                continue;
            eachGroup(pack, [&](const XmlNode* group) {
                for (const XmlNode* level = firstChildElement(group); level;
                     level = nextSiblingElement(level)) {
                    const int32_t version = xmlIntAttribute(level, "version", 0);
                    const int32_t id = xmlIntAttribute(level, "id", -1);
                    // A new map entry starts at 0, so the first version is taken as it is and a
                    // repeated id keeps the largest. If one id is listed with versions 2 and 3,
                    // the entry ends at 3 and a copy of version 2 is outdated.
                    if (version >= 1 && id > 0)
                        listed[id] = std::max(listed[id], version);
                }
            });
        }
    // With nothing listed no copy can be outdated, and the folder need not be read.
    if (listed.empty())
        return;
    for (const std::string& name : cacheFileNames()) {
        // Position of the four-character extension; a shorter name gets npos and is skipped.
        const size_t dot = name.size() >= 4 ? name.size() - 4 : std::string::npos;
        if (dot == std::string::npos ||
            (name.compare(dot, 4, ".dat") != 0 && name.compare(dot, 4, ".jpg") != 0))
            continue;
        // For "1000001_12.dat" the separator is at 7 and the dot at 10, so the id is read from the
        // first 7 characters and the version from the 2 after position 8 begins. In "1_2_3.dat"
        // the version part would be "2_3", which parseFileNumber refuses, so the file stays.
        const size_t separator = name.find('_');
        int32_t id = 0;
        int32_t version = 0;
        if (separator == std::string::npos || separator > dot ||
            !parseFileNumber(std::string_view(name).substr(0, separator), id) ||
            !parseFileNumber(std::string_view(name).substr(separator + 1, dot - separator - 1), version))
            continue;
        const auto found = listed.find(id);
        // Strictly smaller: copies of the listed version or a newer one stay, and so do those of
        // ids the list does not mention.
        if (found != listed.end() && version < found->second)
            removeUserFile(name, userFileInCache);
    }
}

// Counts elements as they are listed, without asking whether a record is usable, so the total can
// exceed what onlineLevelsOfPack returns.
int32_t OnlineContent::onlineLevelCount() const {
    int32_t count = 0;
    const XmlNode* root = onlineLevelsRoot();
    for (const char* name : {"sp_levels", "coop_levels", "mp_levels"})
        for (const XmlNode* pack = firstChildElement(firstChildElement(root, name)); pack;
             pack = nextSiblingElement(pack))
            eachGroup(pack, [&](const XmlNode* group) {
                for (const XmlNode* level = firstChildElement(group); level;
                     level = nextSiblingElement(level))
                    ++count;
            });
    return count;
}

bool OnlineContent::hasOnlineLevels(GameMode mode) const {
    // One pack element is enough, even when it holds no levels.
    return firstChildElement(firstChildElement(onlineLevelsRoot(), listName(mode))) != nullptr;
}

// Takes the first pack with the id; a pack without an id reads as 0. Null when the walk runs out
// of packs.
const XmlNode* OnlineContent::findPack(GameMode mode, int32_t packId) const {
    const XmlNode* pack = firstChildElement(firstChildElement(onlineLevelsRoot(), listName(mode)));
    while (pack && xmlIntAttribute(pack, "id", 0) != packId)
        pack = nextSiblingElement(pack);
    return pack;
}

bool OnlineContent::isHttpsUrl(const std::string& url) {
    return url.rfind("https://", 0) == 0 && url.size() > 8;
}

bool OnlineContent::isUsableOnlineLevel(const OnlineLevel& level) {
    return level.levelId > lastOfflineLevelId && isHttpsUrl(level.dataUrl) && isHttpsUrl(level.thumbnailUrl);
}

// Writes the record before judging it: on false the caller's record has already been overwritten
// and must not be used.
bool OnlineContent::fillFromElement(OnlineLevel& out, const XmlNode* level, int32_t packId,
                                    GameMode gameMode) const {
    out.packId = packId;
    out.gameMode = gameMode;
    out.thumbnailUrl = levelTextAttribute(level, "thumb_url");
    out.dataUrl = levelTextAttribute(level, "data_url");
    out.levelId = xmlIntAttribute(level, "id", -1);
    out.levelName = levelTextAttribute(level, "name");
    out.authorName = levelTextAttribute(level, "author");
    // A missing version gives -1 and names such as "1000001_-1.dat". The minus sign keeps
    // parseFileNumber from reading them, so removeOutdatedOnlineLevelFiles leaves such copies
    // alone.
    const int32_t version = xmlIntAttribute(level, "version", -1);
    out.version = version;
    out.localThumbnailFile = formatString("%i_%i.jpg", out.levelId, version);
    out.localLevelFile = formatString("%i_%i.dat", out.levelId, version);
    return isUsableOnlineLevel(out);
}

void OnlineContent::onlineLevelsOfPack(std::vector<std::unique_ptr<OnlineLevel>>& out, int32_t packId,
                                       GameMode mode) const {
    const XmlNode* dawn = firstChildElement(findPack(mode, packId), "dawn");
    for (const XmlNode* level = firstChildElement(dawn); level; level = nextSiblingElement(level)) {
        auto record = std::make_unique<OnlineLevel>();
        // Unusable levels are left out silently, so positions in the result need not match
        // positions in the list.
        if (fillFromElement(*record, level, packId, listMode(mode)))
            out.push_back(std::move(record));
    }
}

bool OnlineContent::isOnlineLevel(int32_t levelId, GameMode mode) const {
    // Ids up to 999999 belong to the game's own levels, so the list need not be searched for them.
    if (levelId <= lastOfflineLevelId)
        return false;
    for (const XmlNode* pack = firstChildElement(firstChildElement(onlineLevelsRoot(), listName(mode))); pack;
         pack = nextSiblingElement(pack)) {
        const XmlNode* dawn = firstChildElement(pack, "dawn");
        if (!dawn)
            return false;
        for (const XmlNode* level = firstChildElement(dawn); level; level = nextSiblingElement(level))
            if (xmlIntAttribute(level, "id", -1) == levelId)
                return true;
    }
    return false;
}

bool OnlineContent::fillOnlineMpLevel(OnlineLevel& out, int32_t levelId) const {
    if (levelId <= lastOfflineLevelId)
        return false;
    for (const XmlNode* pack = firstChildElement(firstChildElement(onlineLevelsRoot(), "mp_levels")); pack;
         pack = nextSiblingElement(pack)) {
        const XmlNode* dawn = firstChildElement(pack, "dawn");
        if (!dawn)
            return false;
        for (const XmlNode* level = firstChildElement(dawn); level; level = nextSiblingElement(level)) {
            if (xmlIntAttribute(level, "id", -1) != levelId)
                continue;
            // The first element with the id decides: when its record is unusable the answer is
            // false and no later pack is tried.
            return fillFromElement(out, level, xmlIntAttribute(pack, "id", 0), GameMode::Multiplayer);
        }
    }
    return false;
}

bool OnlineContent::featuredLevel(OnlineLevel& out, GameMode mode) const {
    const XmlNode* dawn = firstChildElement(
        findPack(mode == GameMode::SinglePlayer ? GameMode::SinglePlayer : GameMode::Multiplayer,
                 firstOnlinePack),
        "dawn");
    // The walk keeps the latest element it saw, so the last one in document order wins, whatever
    // its id or version.
    const XmlNode* last = nullptr;
    for (const XmlNode* level = firstChildElement(dawn); level; level = nextSiblingElement(level))
        last = level;
    if (!last)
        return false;
    return fillFromElement(out, last, firstOnlinePack, mode);
}

bool OnlineContent::isCompletedInSave(int32_t levelId) const {
    SaveLevelRecord record;
    save().levelRecord(levelId, record);
    return (record.flags & levelCompleted) != 0;
}

// With ids 1000000 to 1000003 in order, current 1000002 and 1000003 completed, the first loop
// finds nothing and the second starts over at 1000000. If that and 1000001 are completed too, it
// reaches the current level and returns false.
bool OnlineContent::nextUncompletedOnlineLevel(int32_t levelId, OnlineLevel& out, int32_t packId,
                                               bool coop) const {
    const XmlNode* dawn =
        firstChildElement(findPack(coop ? GameMode::Coop : GameMode::SinglePlayer, packId), "dawn");
    const XmlNode* current = firstChildElement(dawn);
    while (current && xmlIntAttribute(current, "id", -1) != levelId)
        current = nextSiblingElement(current);
    // An element without an id reads as -1, so a negative levelId could match one by accident; it
    // is refused here.
    if (!current || levelId < 0)
        return false;
    // The current id is excluded as well, so that a second element with the same id is not offered
    // as the next level.
    const auto candidate = [&](const XmlNode* level) {
        const int32_t id = xmlIntAttribute(level, "id", -1);
        return id >= 0 && id != levelId && !isCompletedInSave(id);
    };
    const XmlNode* taken = nullptr;
    for (const XmlNode* level = nextSiblingElement(current); level && !taken;
         level = nextSiblingElement(level))
        if (candidate(level))
            taken = level;
    for (const XmlNode* level = firstChildElement(dawn); !taken && level; level = nextSiblingElement(level)) {
        // Back at the current level, everything else has been looked at.
        if (xmlIntAttribute(level, "id", -1) == levelId)
            return false;
        if (candidate(level))
            taken = level;
    }
    // Only the chosen level is tried: if its record is unusable the result is false, not the
    // uncompleted level after it.
    return taken && fillFromElement(out, taken, packId, coop ? GameMode::Coop : GameMode::SinglePlayer);
}

// Neither starts over from the beginning nor looks at completion. With ids in the order 1000005,
// 1000002, 1000007 and the first one current, 1000002 is passed over as smaller and 1000007 is
// taken.
bool OnlineContent::nextOnlineLevel(int32_t levelId, OnlineLevel& out, int32_t packId, bool coop) const {
    const XmlNode* dawn =
        firstChildElement(findPack(coop ? GameMode::Coop : GameMode::SinglePlayer, packId), "dawn");
    const XmlNode* current = firstChildElement(dawn);
    while (current && xmlIntAttribute(current, "id", -1) != levelId)
        current = nextSiblingElement(current);
    if (!current || levelId < 0)
        return false;
    for (const XmlNode* level = nextSiblingElement(current); level; level = nextSiblingElement(level)) {
        const int32_t id = xmlIntAttribute(level, "id", -1);
        if (id >= 0 && id > levelId)
            return fillFromElement(out, level, packId, coop ? GameMode::Coop : GameMode::SinglePlayer);
    }
    return false;
}

bool OnlineContent::applyOnlineLevelName(World* world, GameMode mode, int32_t levelId, int32_t packId) const {
    const XmlNode* dawn = firstChildElement(findPack(mode, packId), "dawn");
    for (const XmlNode* level = firstChildElement(dawn); level; level = nextSiblingElement(level)) {
        if (xmlIntAttribute(level, "id", -1) != levelId)
            continue;
        // The name is set only when there is a world with a level, but the answer is still true,
        // as it tells whether the level is listed.
        if (world && world->m_level)
            world->m_level->setName(levelTextAttribute(level, "name"));
        return true;
    }
    return false;
}

bool OnlineContent::applyOnlineLevelMissions(World* world, int32_t levelId, int32_t packId) const {
    const XmlNode* dawn = firstChildElement(findPack(GameMode::SinglePlayer, packId), "dawn");
    for (const XmlNode* level = firstChildElement(dawn); level; level = nextSiblingElement(level)) {
        if (xmlIntAttribute(level, "id", -1) != levelId)
            continue;
        // The three mission ids fill places 0 to 2 and their values places 3 to 5, so "missionId2"
        // lands in settings[1] and "missionValue2" in settings[4].
        std::array<int32_t, 6> settings{};
        for (int i = 0; i < 3; ++i) {
            settings[i] = xmlIntAttribute(level, formatString("missionId%d", i + 1).c_str(), -1);
            settings[i + 3] = xmlIntAttribute(level, formatString("missionValue%d", i + 1).c_str(), -1);
        }
        // A missing attribute was read as -1, so one gap or negative value rejects the whole set
        // before the world is touched; missions are not applied in part.
        if (std::any_of(settings.begin(), settings.end(), [](int32_t value) { return value < 0; }))
            return false;
        if (world && world->levelInfo())
            world->levelInfo()->setMissions(settings);
        return true;
    }
    return false;
}

void OnlineContent::markNewOnlinePacks() {
    SaveManager& progress = save();
    const auto markList = [&](const char* list, bool coop) {
        for (const XmlNode* pack = firstChildElement(firstChildElement(onlineLevelsRoot(), list)); pack;
             pack = nextSiblingElement(pack)) {
            const int32_t packId = xmlIntAttribute(pack, "id", 0);
            if (packId < firstOnlinePack)
                continue;
            // Co-op packs wait until this total is above 10: 10 completed levels are not enough,
            // 11 are.
            if (coop && progress.totalCompletedLevels(false) <= 10)
                continue;
            if (progress.hasUnplayedLevelInPack(packId, coop))
                progress.markPackNew(packId, coop);
        }
    };
    markList("sp_levels", false);
    markList("coop_levels", true);
}

void OnlineContent::officialLevels(const char* list, GameMode gameMode,
                                   std::vector<std::unique_ptr<OnlineLevel>>& out) const {
    GameData::instance();
    // Read once, so all records of one call carry the same time.
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // Both counts are taken ahead of the loop, from the unlockedStages function when one is set
    // and otherwise from the save. Only multiplayer records use them.
    const int32_t firstStages = unlockedStages ? unlockedStages(0) : save().unlockedStages(0, false);
    const int32_t secondStages = unlockedStages ? unlockedStages(1) : save().unlockedStages(1, false);
    for (const XmlNode* pack = firstChildElement(levelModeList(list)); pack;
         pack = nextSiblingElement(pack)) {
        const int32_t packId = xmlIntAttribute(pack, "id", 0);
        eachGroup(pack, [&](const XmlNode* group) {
            const TimeOfDay timeOfDay = timeOfDayIndex(group);
            for (const XmlNode* level = firstChildElement(group); level; level = nextSiblingElement(level)) {
                const int32_t levelId = xmlIntAttribute(level, "id", 0);
                const char* idText = xmlTextAttribute(level, "id");
                // The key uses the attribute's own text, so id "12" looks up "LEVEL_12"; a level
                // without an id gets an empty name.
                std::string name = idText ? localizedText(std::string("LEVEL_") + idText) : std::string();
                auto record = std::make_unique<OnlineLevel>(levelId, packId, timeOfDay, gameMode, 100,
                                                            std::move(name), now, 0, 0, 0);
                record->official = true;
                record->localLevelFile = formatString("levels/level%d.dat", levelId);
                // A multiplayer level is judged by unlocked stages, not by completion, and
                // reaching its time of day in either pack 0 or pack 1 is enough. For a time of day
                // numbered 2, counts of 2 and 0 clear the mark, while 1 and 1 set it.
                if (gameMode == GameMode::Multiplayer)
                    record->unfinished =
                        firstStages < numberOf(timeOfDay) && secondStages < numberOf(timeOfDay);
                else
                    record->unfinished = !isCompletedInSave(levelId);
                out.push_back(std::move(record));
            }
        });
    }
}

void OnlineContent::officialSpLevels(std::vector<std::unique_ptr<OnlineLevel>>& out) const {
    officialLevels("sp_levels", GameMode::SinglePlayer, out);
}

void OnlineContent::officialCoopLevels(std::vector<std::unique_ptr<OnlineLevel>>& out) const {
    officialLevels("coop_levels", GameMode::Coop, out);
}

// The mode handed over here, not the list's name, is what selects the stage rule in
// officialLevels.
void OnlineContent::officialMpLevels(std::vector<std::unique_ptr<OnlineLevel>>& out) const {
    officialLevels("mp_levels", GameMode::Multiplayer, out);
}
