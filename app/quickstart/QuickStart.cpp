/*
 * Resumes play or editing without going through the menus. Continuing a level takes the stored
 * level id, writes pack, time of day, index and flags into the World's level record, then fades to
 * a loading scene obtained from the installed services. The editor's quick slot turns the index's
 * continue entry into a level record and loads it, or fades to a loading scene with a default
 * setup when there is no usable entry. The services are optional callbacks, and one that is not
 * installed yields no scene and so no fade.
 */
#include "app/quickstart/QuickStart.h"

#include "community/hub/CommunityEditorLoadLayer.h"

#include "engine/scene/director/Director.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/textures/Color3B.h"
#include "engine/scene/transitions/TransitionFade.h"
#include "game/world/core/World.h"
#include "online/content/OnlineContent.h"
#include "services/gamedata/GameData.h"
#include "services/gamedata/XmlElements.h"
#include "services/levels/EditorLevelIndex.h"
#include "services/levels/LevelDatabase.h"
#include "services/start/GameSetup.h"
#include "services/user/UserFile.h"
#include "services/user/UserFolder.h"
#include "services/util/TextFormat.h"

#include <ctime>
#include <vector>

namespace {

constexpr SceneKind kPlayTarget = SceneKind::Game;
constexpr SceneKind kEditorTarget = SceneKind::Editor;
// Packs from this id up are looked up in the downloaded online list: pack 3 goes straight to the
// game's loading scene, pack 4 needs a matching online record first.
constexpr int32_t kFirstOnlinePack = 4;
constexpr float kFadeSeconds = 1.0f;

// Fades through black into the scene; false when there is none to go to.
bool fadeTo(engine::Scene* next) {
    // A null scene is accepted so that callers can pass on a scene maker's result unchecked. A
    // running scene is required because the fade has to start from one.
    engine::Director* director = engine::Director::instance();
    if (!next || !director || !director->getRunningScene())
        return false;
    engine::TransitionFade* fade =
        engine::TransitionFade::createWithColor(kFadeSeconds, next, engine::Color3B{0, 0, 0});
    if (!fade)
        return false;
    director->replaceScene(fade);
    return true;
}

// Whether the plain name can be opened for reading in the user's "data/" folder.
bool dataFileExists(const std::string& name) {
    // The name comes from the editor index, so anything but a plain file name is turned down
    // before a file is opened.
    if (!isPlainUserFileName(name))
        return false;
    UserFile file;
    return file.open(name, userFileRead, userFileInData);
}

std::string textAttribute(const XmlNode* node, const char* name) {
    const char* text = xmlTextAttribute(node, name);
    return text ? std::string(text) : std::string();
}

// The first online level with the id in the pack's first time of day that the game may download.
bool findOnlineLevel(int32_t packId, int32_t levelId, OnlineLevel& found) {
    std::vector<std::unique_ptr<OnlineLevel>> levels;
    OnlineContent::instance().onlineLevelsOfPack(levels, packId, GameMode::SinglePlayer);
    for (const std::unique_ptr<OnlineLevel>& level : levels)
        if (level->levelId == levelId) {
            // Copied out, because the list owns its records and is destroyed on return.
            found = *level;
            return true;
        }
    return false;
}

// The record of one editor index entry; null when its level file is not there.
std::unique_ptr<OnlineLevel> editorEntryLevel(const XmlNode* entry) {
    auto level = std::make_unique<OnlineLevel>();
    level->levelId = xmlIntAttribute(entry, "level_id", -1);
    level->mappedDeviceLevelId = xmlIntAttribute(entry, "mapped_device_level_id", -1);
    level->timeOfDay = timeOfDayFrom(xmlIntAttribute(entry, "time_of_day", 0));
    level->gameMode = gameModeFrom(xmlIntAttribute(entry, "game_mode", 0));
    level->levelName = xmlTextAttributeOr(entry, "level_name", "NONAME");
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    const std::string stamp = textAttribute(entry, "time_stamp");
    // An entry without a time stamp counts as made now.
    level->timeStamp = stamp.empty() ? now : parseDateTime(stamp, now);
    level->backgroundLayerChangeCount = xmlIntAttribute(entry, "background_layer_change_count", 0);
    level->testPlayCount = xmlIntAttribute(entry, "test_level_count", 0);
    level->undoCount = xmlIntAttribute(entry, "create_undo_count", 0);
    // Without the attribute, automatic thumbnails count as on; only an explicit 0 turns them off.
    level->autoThumbnails = xmlIntAttribute(entry, "auto_thumbnails", 1) != 0;
    level->published = xmlIntAttribute(entry, "pub_rc", 0) != 0;
    level->localLevelFile = textAttribute(entry, "file");
    level->localThumbnailFile = textAttribute(entry, "image");
    level->shortId = textAttribute(entry, "short_id");
    if (!dataFileExists(level->localLevelFile))
        return nullptr;
    // Unlike the level file, a missing picture does not discard the entry: the name is cleared and
    // automatic thumbnails are switched on, even if the entry had them off.
    if (!dataFileExists(level->localThumbnailFile)) {
        level->localThumbnailFile.clear();
        level->autoThumbnails = true;
    }
    return level;
}

} // namespace

QuickStartServices& quickStartServices() {
    static QuickStartServices services;
    return services;
}

bool continueLastLevel(World* world, bool showBrief) {
    const QuickStartServices& services = quickStartServices();
    // Without the service the id is -1 and goes through the same check as a stored one.
    const int32_t levelId = services.lastLevel ? services.lastLevel() : -1;
    if (!isSinglePlayerLevel(levelId))
        return false;
    if (!world || !world->levelInfo())
        return false;
    const int32_t packId = packIdOfLevel(levelId);
    // The setup runs before the record is fetched and filled, so the values written below are the
    // ones that stand.
    world->setupSinglePlayer(packId);
    LevelInfo& info = *world->levelInfo();
    info.setPackId(packId);
    info.setTimeOfDay(timeOfDayOfLevel(levelId));
    info.setLevelIndex(levelIndexInGroup(levelId));
    info.setBriefFlag(showBrief);
    info.setStartFlag(true);

    engine::Scene* next = nullptr;
    if (packId < kFirstOnlinePack) {
        next = services.loadingSceneForTarget ? services.loadingSceneForTarget(world, kPlayTarget) : nullptr;
    } else {
        OnlineContent& content = OnlineContent::instance();
        // Cleared before the lookups, so a failed one does not leave the previous level in the
        // store. The World's record has already been changed by then.
        content.currentLevel().clear();
        if (!content.onlineLevelsLoaded())
            return false;
        OnlineLevel found;
        if (!findOnlineLevel(packId, levelId, found))
            return false;
        content.currentLevel() = found;
        next = services.loadingSceneForMainMenu ? services.loadingSceneForMainMenu(SceneKind::MainMenu)
                                                : nullptr;
    }
    return fadeTo(next);
}

void openLevelInEditor(const OnlineLevel* level) {
    if (level)
        loadUserLevelIntoEditor(*level);
}

std::unique_ptr<OnlineLevel> editorQuickSlotLevel() {
    // Null covers two cases the caller treats alike: no entry to continue, or an entry whose level
    // file cannot be opened.
    const XmlNode* entry = EditorLevelIndex::instance().continueElement();
    return entry ? editorEntryLevel(entry) : nullptr;
}

void openEditorQuickSlot(World* world) {
    GameData::instance();
    if (std::unique_ptr<OnlineLevel> level = editorQuickSlotLevel()) {
        openLevelInEditor(level.get());
        return;
    }
    const QuickStartServices& services = quickStartServices();
    const GameSetup setup;
    fadeTo(services.loadingSceneForLevel ? services.loadingSceneForLevel(world, kEditorTarget, setup)
                                         : nullptr);
}
