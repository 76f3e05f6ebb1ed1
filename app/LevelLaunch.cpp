#include "app/LevelLaunch.h"

#include "app/quickstart/QuickStart.h"
#include "app/splash/SplashScene.h"
#include "app/standins/StandInLayers.h"
#include "app/standins/StandInScene.h"
#include "community/scene/CommunityScreens.h"
#include "editor/groups/EditorFavorites.h"
#include "editor/menus/EditorMenus.h"
#include "editor/publish/EditorPublish.h"
#include "editor/publish/PublishRules.h"
#include "editor/screen/EditingScreens.h"
#include "editor/screen/EditorScreens.h"
#include "engine/core/base/EngineLog.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/transitions/TransitionFade.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "menus/front/FrontScreens.h"
#include "menus/front/FrontServices.h"
#include "menus/front/MainMenuScene.h"
#include "menus/lobby/LobbyScreens.h"
#include "menus/lobby/MultiplayerLevelScreens.h"
#include "menus/online/OnlineScreens.h"
#include "menus/options/OptionsScreens.h"
#include "menus/packs/PackScreens.h"
#include "menus/pause/PauseScreens.h"
#include "menus/result/ResultScreens.h"
#include "menus/social/SocialScreens.h"
#include "online/content/OnlineContent.h"
#include "online/content/OnlineLevelStartContent.h"
#include "online/service/OnlineLevel.h"
#include "play/render/WorldRenderLayer.h"
#include "play/router/LoadingScene.h"
#include "play/router/LoadingSceneRouter.h"
#include "play/screens/GameInputLayer.h"
#include "play/screens/GameScene.h"
#include "play/screens/LayoutPreload.h"
#include "play/screens/MenuScene.h"
#include "play/screens/OnlineLevelFetch.h"
#include "play/screens/SceneMakers.h"
#include "play/screens/WorldKeeper.h"
#include "save/progress/SaveManager.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/XmlElements.h"
#include "services/levels/LevelDatabase.h"
#include "services/localisation/Localisation.h"
#include "services/start/GameSetup.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace {

// The loading scene's target that opens the editor.

// The largest level file "--editor" reads: far beyond any level the editor can make.
constexpr uintmax_t kLargestEditorLevel = 64u * 1024u * 1024u;

// The whole file; false with the reason when it cannot be read.
bool readLevelFile(const std::string& name, std::vector<uint8_t>& bytes, std::string& error) {
    // The checks go from cheap to costly, and the first that fails sets the reason. The error_code
    // overloads are used so that a bad path gives a message here and throws nothing.
    std::error_code code;
    if (!std::filesystem::is_regular_file(name, code)) {
        // The system's own reason comes first when it gave one; otherwise exists tells a folder or
        // device from a path that is not there.
        error = code ? code.message()
                     : (std::filesystem::exists(name, code) ? "it is not a file" : "there is no such file");
        return false;
    }
    const uintmax_t size = std::filesystem::file_size(name, code);
    if (code) {
        error = code.message();
        return false;
    }
    // The limit is checked before the buffer is sized, so a huge file costs no memory. 64 * 1024 *
    // 1024 is 67,108,864 bytes: a file of exactly that size passes, one byte more is refused.
    if (size > kLargestEditorLevel) {
        error = "it is larger than any level";
        return false;
    }
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        error = std::strerror(errno);
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    // A read that ends short, as when the file shrank after its size was taken, leaves the stream
    // failed and is refused. A size of 0 skips the read and is caught by the check for empty
    // bytes.
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        error = "the read failed";
        return false;
    }
    if (bytes.empty()) {
        error = "it is empty";
        return false;
    }
    return true;
}

// The file's name without its folder and extension, at most as long as the editor allows a level's
// name (in UTF-8 characters, never cutting one).
std::string levelNameOfFile(const std::string& file) {
    // The stem drops only the last extension: "maps/cave.old.lvl" gives "cave.old".
    const std::string stem = std::filesystem::path(file).stem().string();
    size_t end = 0;
    for (int32_t characters = 0; end < stem.size() && characters < publish_rules::kNameMaximum;
         ++characters) {
        // Takes a character's first byte, then the loop below takes its continuation bytes, those
        // of the form 10xxxxxx. In "Höhle" the ö is C3 B6: C3 counts as the character and B6 & C0
        // is 80, so B6 follows without counting, and five characters take six bytes.
        ++end;
        while (end < stem.size() && (static_cast<unsigned char>(stem[end]) & 0xC0u) == 0x80u) {
            ++end;
        }
    }
    return stem.substr(0, end);
}

} // namespace

// The record is made on the first call and shared by its callers through the reference: what the
// parser writes is what the launch reads. It is writable, so a copy is needed to keep a value
// across another parse.
LaunchOptions& launchOptions() {
    static LaunchOptions options;
    return options;
}

// Returns false after printing one reason to stderr, and the program then ends with code 2. The
// options may be partly filled at that point, so they are to be used only after true. When an
// option is repeated, the last one counts.
bool parseLaunchArguments(int argc, char** argv) {
    LaunchOptions& options = launchOptions();
    // Starts from defaults, so a second parse in the same process keeps nothing from the first.
    options = LaunchOptions();
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--level" && i + 1 < argc) {
            char* end = nullptr;
            const long level = std::strtol(argv[i + 1], &end, 10);
            // The whole argument has to be a number from 1 to 2147483647. "12" leaves end on the
            // closing zero and passes; "12x" leaves it on the x, an empty text leaves it at the
            // start, and 0 is not positive, so these three are refused.
            if (end == argv[i + 1] || *end != '\0' || level <= 0 || level > 0x7FFFFFFF) {
                std::fprintf(stderr, "Quillow: --level wants a level number, not \"%s\".\n", argv[i + 1]);
                return false;
            }
            options.level = static_cast<int32_t>(level);
            // Steps over the value, which the loop would otherwise take for an unknown argument.
            ++i;
            continue;
        }
        // Reached with either option only when it is the last argument: a "--level" with a value
        // has already been handled above.
        if ((argument == "--editor" || argument == "--level") && i + 1 >= argc) {
            std::fprintf(stderr, "Quillow: %s wants %s.\n", argument.c_str(),
                         argument == "--editor" ? "a level file" : "a level number");
            return false;
        }
        if (argument == "--editor" && i + 1 < argc) {
            options.editorFile = argv[i + 1];
            std::string error;
            // The file is read during parsing, before the store, the window or the save exist, so
            // a wrong path ends the program with nothing to shut down. The bytes wait in the
            // options until the editor's scene is made.
            if (!readLevelFile(options.editorFile, options.editorLevel, error)) {
                std::fprintf(stderr, "Quillow: --editor cannot read the level file \"%s\": %s.\n",
                             options.editorFile.c_str(), error.c_str());
                return false;
            }
            options.editor = true;
            options.editorLevelName = levelNameOfFile(options.editorFile);
            ++i;
            continue;
        }
        std::fprintf(stderr,
                     "Quillow: unknown argument \"%s\" (usage: quillow [--level N | --editor FILE]).\n",
                     argument.c_str());
        return false;
    }
    // Checked after the loop, so the pair is refused in whichever order it was given.
    if (options.level > 0 && options.editor) {
        std::fprintf(stderr, "Quillow: --level and --editor cannot be used together.\n");
        return false;
    }
    return true;
}

namespace {

// The "id" of the pack of the mode list that holds the level; -1 when none does.
int32_t packInListOf(const char* list, int32_t levelNumber) {
    // Walks pack, then group, then level, and stops at the first match, so a level listed in two
    // packs belongs to the earlier one. The groups are taken whatever their element name. If pack
    // 3 holds level 42 in its second group, 42 gives 3.
    for (const XmlNode* pack = firstChildElement(levelModeList(list), "pack"); pack;
         pack = nextSiblingElement(pack, "pack")) {
        for (const XmlNode* time = firstChildElement(pack); time; time = nextSiblingElement(time)) {
            for (const XmlNode* level = firstChildElement(time, "level"); level;
                 level = nextSiblingElement(level, "level")) {
                // A level without an id reads as -1, which no positive level number equals.
                if (xmlIntAttribute(level, "id", -1) == levelNumber) {
                    // A pack without an id gives 0, which still counts as found: the callers test
                    // for 0 or more.
                    return xmlIntAttribute(pack, "id", 0);
                }
            }
        }
    }
    return -1;
}

} // namespace

namespace {

// The world the screens share, or one made here when no screen has one yet (then `made` owns it, and
// the loading scene takes it over); null when none can be made.
World* sharedWorld(std::unique_ptr<World>& made) {
    // The returned pointer does not own the world. When `made` is filled, the caller has to keep
    // it until a scene has taken the world, or the pointer dangles.
    World* world = World::instance();
    if (!world) {
        WorldRenderLayer* layer = WorldRenderLayer::create();
        if (!layer) {
            return nullptr;
        }
        made = std::make_unique<World>(nullptr, layer, new LevelInfo());
        world = made.get();
    }
    // The program's save records what is played in it: completions, best times, tries.
    if (!world->m_save) {
        // Set only when the world has no save yet, so one chosen elsewhere stays.
        world->m_save = &SaveManager::instance();
    }
    return world;
}

} // namespace

// Builds the loading scene for one level and leaves it to the caller to run it or replace the
// current scene with it. The level's mode comes from the lists: multiplayer first, then co-op, and
// single player for the rest.
engine::Scene* createLevelScene(int32_t levelNumber) {
    std::unique_ptr<World> made;
    World* world = sharedWorld(made);
    if (!world) {
        return StandInScene::create("MainMenuScene");
    }
    LevelInfo& info = *world->levelInfo();
    GameSetup setup;
    const int32_t multiplayerPack = packInListOf("mp_levels", levelNumber);
    // The co-op list is searched only when the multiplayer list lacks the level, so at most one of
    // the two packs is 0 or more and the mode below is never in doubt.
    const int32_t coopPack = multiplayerPack < 0 ? packInListOf("coop_levels", levelNumber) : -1;
    // The world may be one that has already played something, so both flags are cleared here.
    info.setUserLevel(false);
    info.setRerun(false);
    if (multiplayerPack >= 0 || coopPack >= 0) {
        // Two players on the first two keyboard groups, as the lobby would set them up, with the
        // first two avatars of the sample data.
        const int32_t avatars[4] = {0, 2, -1, -1};
        const int32_t none[4] = {-1, -1, -1, -1};
        world->setupPlayers(avatars, none, none);
        info.setMode(multiplayerPack >= 0 ? GameMode::Multiplayer : GameMode::Coop);
        info.setPackId(multiplayerPack >= 0 ? multiplayerPack : coopPack);
        // Players 0 and 1 get inputs 0 and 1; -1 marks the two unused places, as in the avatars
        // above.
        inputPlayerMap = {0, 1, -1, -1};
        setup.coop = coopPack >= 0;
        if (multiplayerPack >= 0) {
            world->setMatch({levelNumber}, 1);
        }
    } else {
        info.setMode(GameMode::SinglePlayer);
        info.setPackId(packIdOfLevel(levelNumber));
        world->setupSinglePlayer(info.packId());
    }
    // The loading scene finds a level by its place in the lists: a level in none of them has no
    // file to play, and the menu follows.
    const bool listed = multiplayerPack >= 0 || coopPack >= 0 || isSinglePlayerLevel(levelNumber);
    if (!listed) {
        // Only logged: the scene asked for below is then the main menu's.
        engine::engineLog("Level %d is in no level list.", levelNumber);
    }
    info.setTimeOfDay(timeOfDayOfLevel(levelNumber));
    info.setLevelIndex(levelIndexInGroup(levelNumber));
    // Copied after the branches, so the setup and the level info name the same pack in all three
    // modes.
    setup.packId = info.packId();
    engine::Scene* loading = listed
                                 ? SceneRouter::installed().goWithSetup(world, SceneKind::Game, setup, true)
                                 : SceneRouter::installed().go(world, SceneKind::MainMenu, true);
    if (!loading) {
        // If `made` owns the world, it is deleted on this return, as no scene has taken it.
        return StandInScene::create("MainMenuScene");
    }
    if (made) {
        // Moving the pointer does not move the world, so the address the router was given stays
        // valid. A world that was already shared is not handed over, since `made` is then empty.
        WorldKeeper::giveWorld(loading, std::move(made));
    }
    return loading;
}

// Has to be given a whole level file. The size is compared with the 32-bit limit before the cast
// for the validity check: 4,294,967,301 bytes would otherwise be cut to 5 and only those bytes
// checked.
engine::Scene* createEditorLaunchScene(const std::vector<uint8_t>& levelBytes, const std::string& levelName) {
    std::unique_ptr<World> made;
    World* world = sharedWorld(made);
    if (!world || !world->levelInfo()) {
        return StandInScene::create("MainMenuScene");
    }
    // The bytes are read whole into a world of their own first, as every way into the editor checks
    // them: a file that is no level opens the main menu, never the editor on a half-read level.
    if (levelBytes.size() > std::numeric_limits<uint32_t>::max() ||
        !OnlineLevelFetch::isValidLevel(levelBytes.data(), static_cast<uint32_t>(levelBytes.size()))) {
        engine::engineLog("The level file given to the editor is no level.");
        engine::Scene* menu = SceneRouter::installed().go(world, SceneKind::MainMenu, true);
        if (!menu) {
            return StandInScene::create("MainMenuScene");
        }
        if (made) {
            WorldKeeper::giveWorld(menu, std::move(made));
        }
        return menu;
    }
    // The editor opens the file's level, handed on with the change of screen; the record names no slot,
    // so the level is saved into a new one.
    OnlineLevel record;
    record.mappedDeviceLevelId = -1;
    record.levelName = levelName;
    record.pictureWanted = true;
    // Set before the change of screen and from the same record that the opening carries, so the
    // online content and the editor agree on the level.
    OnlineContent::instance().currentLevel() = record;
    engine::Scene* loading = SceneRouter::installed().goToEditor(
        world, EditorOpening{record, ByteBuffer(levelBytes.data(), levelBytes.size())}, true);
    if (!loading) {
        return StandInScene::create("MainMenuScene");
    }
    if (made) {
        WorldKeeper::giveWorld(loading, std::move(made));
    }
    return loading;
}

namespace {

// The kinds of the stand-in screens, by the screen's name.
std::optional<SceneKind> standInKind(const std::string& name) {
    // Built once, on the first call. The keys have to match the names given to
    // StandInScene::create letter for letter, or the screen has no kind.
    static const std::map<std::string, SceneKind> kinds = {
        {"MainMenuScene", SceneKind::MainMenu},
        {"EditorScene", SceneKind::Editor},
        {"LevelPackScene", SceneKind::LevelPacks},
        {"LevelSelectScene", SceneKind::LevelSelect},
        {"MultiplayerLobbyScene", SceneKind::Lobby},
        {"MultiplayerLevelSelectScene", SceneKind::MultiplayerLevelSelect},
        {"CreditsScene", SceneKind::Credits},
        {"MenuScene", SceneKind::Intro},
        {"CommunityScene", SceneKind::Community},
        {"OnlineLevelListScene", SceneKind::OnlineLevelList},
    };
    const auto found = kinds.find(name);
    if (found == kinds.end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace

void installSceneMakers() {
    SceneMakers::mainMenu = [](World*, int32_t, int32_t) { return StandInScene::create("MainMenuScene"); };
    SceneMakers::editor = [](World*, std::optional<EditorOpening>) {
        return StandInScene::create("EditorScene");
    };
    SceneMakers::levelPacks = [](World*, int32_t, const GameSetup&) {
        return StandInScene::create("LevelPackScene");
    };
    SceneMakers::levelSelect = [](World*, int32_t, TimeOfDay, const GameSetup&) {
        return StandInScene::create("LevelSelectScene");
    };
    SceneMakers::multiplayerLobby = [](World*, const GameSetup&) {
        return StandInScene::create("MultiplayerLobbyScene");
    };
    SceneMakers::multiplayerLevelSelect = [](World*, const GameSetup&) {
        return StandInScene::create("MultiplayerLevelSelectScene");
    };
    SceneMakers::credits = [](World*, bool) { return StandInScene::create("CreditsScene"); };
    SceneMakers::community = [](World* world, int32_t page, int32_t) {
        return StandInScene::createForCommunity(world, page);
    };
    SceneMakers::onlineLevelList = [](World*, int32_t, const GameSetup&) {
        return StandInScene::create("OnlineLevelListScene");
    };
    SceneMakers::kindOfScene = [](const engine::Scene* scene) -> std::optional<SceneKind> {
        if (dynamic_cast<const GameScene*>(scene)) {
            return SceneKind::Game;
        }
        if (dynamic_cast<const SplashScene*>(scene)) {
            return SceneKind::Splash;
        }
        return standInKind(standInName(scene));
    };
}

// Called by the launch before it makes its first scene, since the level, editor and splash paths
// all rely on these hooks. Most of it stores functions; the scenes themselves are made when a hook
// is called.
void installLevelRoads() {
    installLoadingSceneRouter();
    installSceneMakers();
    GameSceneServices::mainMenuScene = [](World* world) {
        // The router is looked up at the time of the call, so the hook uses the one installed
        // then.
        return SceneRouter::installed().go(world, SceneKind::MainMenu, true);
    };
    GameSceneServices::creditsScene = [](World* world) {
        return SceneRouter::installed().goToCredits(world);
    };
    installStandInOverlays();
    installLobbyScreens();
    installMultiplayerLevelScreens();
    installOnlineScreens();
    installOptionsScreens();
    installSocialScreens();
    installPackScreens();
    installResultScreens();
    installPauseScreens();
    installEditorScreens();
    installEditingScreen();
    installEditorMenus();
    installEditorPublish();
    installEditorGroups();
    installFrontScreens();
    installCommunityScreens();
    // The return type is written out because the two returns have different pointer types, from
    // which none could be deduced.
    SplashServices::makeMainMenu = [](TimeOfDay timeOfDay) -> engine::Scene* {
        if (MainMenuScene* menu = MainMenuScene::create(timeOfDay)) {
            return menu;
        }
        return StandInScene::create("MainMenuScene", timeOfDay);
    };
    FrontServices::continueLastLevel = [](World* world, bool showBrief) {
        // This names the free function, not the hook being set, so the call does not come back to
        // itself.
        return continueLastLevel(world, showBrief);
    };
    // The intro that a first start plays in place of the main menu.
    SplashServices::makeIntro = []() -> engine::Scene* {
        if (MenuScene* intro = MenuScene::create()) {
            return intro;
        }
        return StandInScene::create("MenuScene");
    };
    SplashServices::isIntro = [](const engine::Scene* scene) {
        return dynamic_cast<const MenuScene*>(scene) != nullptr || standInName(scene) == "MenuScene";
    };
    StandInScene::playFirstLevel = [] {
        if (engine::Scene* level = createLevelScene(1)) {
            engine::Director::instance()->replaceScene(
                engine::TransitionFade::createWithColor(1.0f, level, engine::Color3B{0, 0, 0}));
        }
    };
    // A reference to the shared services, so the assignments below last after this function
    // returns.
    QuickStartServices& quick = quickStartServices();
    quick.lastLevel = [] { return SaveManager::instance().lastLevel(); };
    quick.loadingSceneForTarget = [](World* world, SceneKind target) -> engine::Scene* {
        return SceneRouter::installed().go(world, target, true);
    };
    quick.loadingSceneForMainMenu = [](SceneKind returnTarget) -> engine::Scene* {
        return SceneRouter::installed().goToPendingDownloads(returnTarget);
    };
    quick.loadingSceneForLevel = [](World* world, SceneKind target,
                                    const GameSetup& setup) -> engine::Scene* {
        return SceneRouter::installed().goWithSetup(world, target, setup, true);
    };
    LevelStartContent::install(&OnlineLevelStartContent::instance());
    // Nothing is loaded here; the layouts are read when this hook is called.
    SplashServices::preloadLayouts = [] { preloadLayoutFiles(); };
}
