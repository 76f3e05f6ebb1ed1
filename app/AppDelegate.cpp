#include "app/AppDelegate.h"
#include "app/LevelLaunch.h"
#include "app/LevelLaunchScene.h"
#include "services/levels/LevelDatabase.h"

#include "app/splash/SplashScene.h"
#include "game/world/core/World.h"
#include "game/world/sim/GameRegistration.h"
#include "online/content/OnlineContent.h"
#include "online/http/CachedResponseStore.h"
#include "online/http/HttpClient.h"
#include "online/service/WebServiceClient.h"
#include "online/store/SocialPlatformStart.h"
#include "platform/CurlHttpTransport.h"
#include "play/render/RenderServices.h"
#include "play/render/WorldRenderState.h"
#include "save/banners/NotificationLayer.h"
#include "save/progress/SaveManager.h"
#include "services/audio/Ambience.h"
#include "services/audio/SoundEvents.h"
#include "services/config/DesktopConfig.h"
#include "services/config/ServiceConfig.h"
#include "services/data/LeaderboardTable.h"
#include "services/gamedata/GameData.h"
#include "services/gamedata/GameDocuments.h"
#include "services/layout/ScreenLayout.h"
#include "services/localisation/Localisation.h"
#include "services/social/AchievementCache.h"
#include "services/start/StartRules.h"
#include "services/start/StartState.h"
#include "services/user/DeviceProfile.h"
#include "services/user/ReplaceUserFile.h"
#include "services/util/GameFiles.h"
#include "services/util/LayoutLoading.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/base/EngineLog.h"
#include "engine/core/base/MessageBox.h"
#include "engine/core/files/FileUtils.h"
#include "engine/core/runtime/EGLView.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/textures/Texture2D.h"

#include <memory>
#include <string>

namespace {

const char* const searchPaths[] = {
    "../../Resources/graphics",          "../../Resources",          "Resources/graphics", "Resources",
    "../../../Vexil/Resources/graphics", "../../../Vexil/Resources", "graphics",
};

// The files besides the definitions that the program cannot run without, read once at launch: the
// texts (without them every text shows its key), and the layout documents without which the main
// menu is not built (it would show its backdrop and answer no key). The continue popup stands in for
// the menu when the save's last level is an unfinished story level. Documents the menus do without
// (the editor's panel, the news and promotion icons) are not listed.
struct RequiredFile {
    const char* name;
    // What the launch makes of the bytes, false when they cannot be used; null when reading them is
    // all that is asked.
    bool (*use)(const char* bytes, size_t size);
    const char* unusable; // the message's end when `use` refuses the bytes
};

const RequiredFile requiredFiles[] = {
    {"lang.json", loadLocalizations, "is not well-formed JSON."},
    {"main-menu-main.ccbi", nullptr, nullptr},
    {"options-icon.ccbi", nullptr, nullptr},
    {"social-icon.ccbi", nullptr, nullptr},
    {"menu-main-stats.ccbi", nullptr, nullptr},
    {"continue-or-main-menu-popup.ccbi", nullptr, nullptr},
};

// Reads the required files in order; the message for the first one that is missing or cannot be
// used, in the words of the definition files' load, or empty when all are there.
std::string readRequiredFiles() {
    for (const RequiredFile& file : requiredFiles) {
        size_t size = 0;
        std::unique_ptr<char[]> bytes(readWholeFile(file.name, &size));
        if (!bytes)
            return std::string("The data file \"") + file.name + "\" could not be read.";
        if (file.use && !file.use(bytes.get(), size))
            return std::string("The data file \"") + file.name + "\" " + file.unusable;
    }
    return {};
}

void resumeSound() {
    if (!soundSuspended)
        return;
    soundSuspended = false;
    GameData::instance()->initSound();
    if (suspendedAmbienceTime != TimeOfDay::None)
        playAmbience(suspendedAmbienceTime, suspendedAmbienceVariant);
}

} // namespace

const char* const* launchSearchPaths(size_t& count) {
    count = std::size(searchPaths);
    return searchPaths;
}

AppDelegate::~AppDelegate() {
    // Stops the transfers still running and waits for their workers; queued requests never start.
    delete theHttpClient;
    theHttpClient = nullptr;
    GameData::destroyInstance();
    // The last edits' files are on the disk before the program ends.
    setUserFileFlushesDeferred(false);
}

int AppDelegate::run() {
    m_launchFailed = false;
    int result = Application::run();
    if (m_launchFailed) {
        // No frame ran: the window is closed here, as the director's end would have.
        if (engine::EGLView* view = engine::EGLView::instance())
            view->end();
        return 1;
    }
    // After Director::end the purge has already run, ended the view and so asked to quit; the
    // director is gone and the hooks do nothing. A closed window asked the director to end and
    // quit before its next frame: that frame, the purge, is run here.
    engine::EngineHooks& hooks = engine::engineHooks();
    if (hooks.end)
        hooks.end();
    if (hooks.mainLoop)
        hooks.mainLoop();
    return result;
}

bool AppDelegate::onLaunchFinished() {
    StartupStepTimer launchTimer("launch: all");
    launchFinished = false;
    engine::EGLView* view = engine::EGLView::instance();
    if (!view)
        return false;
    engine::Director* director = engine::Director::instance();
    director->setDepthTest(false);
    engine::Texture2D::setDefaultPixelFormat(engine::TexturePixelFormat::RGBA8888);
    engine::Texture2D::setPVRAlphaPremultiplied(true);
    // What a killed run left half-written goes before this run writes anything; then the editor's
    // autosave of an edit leaves flushing the slot file to the writer thread.
    removeLeftoverUserFileTemporaries();
    setUserFileFlushesDeferred(true);

    DeviceProfile& profile = DeviceProfile::instance();
    profile.featureBits |= 0x1F;
    profile.performanceClass = 2;
    profile.modeValue = 0;

    engine::FileUtils* files = engine::FileUtils::instance();
    files->setSearchPaths(std::vector<std::string>(std::begin(searchPaths), std::end(searchPaths)));

    DesktopConfig* config = DesktopConfig::instance();
    DesktopConfig::bindMenuKeys();

    // The level classes the definitions and the levels name, and the reader of the item definitions
    // that the game data hands "Items.json" to.
    q::registerGameLibraries();
    {
        StartupStepTimer timer("launch: definitions");
        if (!GameData::instance()->load()) {
            // The load has logged the file; the player hears of it once, and the game stops.
            engine::showMessageBox("Quillow", GameData::instance()->loadError().c_str(),
                                   engine::MessageBoxIcon::Error);
            m_launchFailed = true;
            return false;
        }
    }
    buildLeaderboardTable();
    {
        // The social platform over the store the entry started; the achievement cache of its user.
        StartupStepTimer timer("launch: social platform");
        initSocialPlatform(this, achievementDefinitionIds());
        setShownAchievementCount([] {
            if (!theAchievementCache)
                return 0;
            return static_cast<int32_t>(theAchievementCache->countCompletedNotified());
        });
        // The banners of the unlock rules (new multiplayer levels, a new pack) and of a finished
        // synchronisation, across the window.
        SaveManager::showBanner = [](int32_t kind, const std::string& textKey) {
            NotificationLayer::show(kind, localizedText(textKey),
                                    engine::Director::instance()->getWindowSize().width);
        };
        SaveManager::showCloudSyncedBanner = [] { NotificationLayer::showCloudSynced(); };
        SaveManager::refreshRunningScene = [] {
            engine::Director* running = engine::Director::instance();
            if (running && running->getRunningScene())
                running->getRunningScene()->refresh();
        };
        // The platform's start has synchronised the save with its cloud copy: a local save that the
        // entry found missing or unusable is the cloud copy now. The manager read the save before the
        // achievement cache existed: its scores and achievements reach the cache now.
        SaveManager::instance().reportProgress();
    }

    uint32_t frameWidth = 0;
    uint32_t frameHeight = 0;
    view->getFrameSize(frameWidth, frameHeight);
    int32_t kind = chooseResolutionKind(platformResolutionClass, true);

    if (!config->hd)
        kind = 3;
    const ResolutionKind resolution = resolutionKindInfo(kind);
    director->setContentScaleFactor(resolution.scale);
    files->setSearchResolutionsOrder({resolution.folder});
    resolutionKind = kind;

    {
        // Looked up as the menus will look them up, in the resolution's folder first.
        StartupStepTimer timer("launch: texts and menu layouts");
        const std::string error = readRequiredFiles();
        if (!error.empty()) {
            engine::engineLog("%s", error.c_str());
            engine::showMessageBox("Quillow", error.c_str(), engine::MessageBoxIcon::Error);
            m_launchFailed = true;
            return false;
        }
    }

    const DesignResolution design = designResolutionFor(frameWidth, frameHeight);
    screenAspect = design.aspect;
    extraDesignHeight = design.extraHeight;
    if (design.width > 0.0f)
        view->setDesignSize(engine::Size(design.width, design.height));

    {
        StartupStepTimer timer("launch: view");
        director->setView(view);
    }
    director->setFrameInterval(static_cast<double>(1.0f / 60.0f));
    director->setProjection(engine::Director::kProjection2D);
    bloomEnabled = config->bloom ? 1 : 0;
    if (!theHttpClient) {
        // The services named in services.ini, or none: the default hosts never resolve.
        StartupStepTimer timer("launch: HTTP client");
        const ServiceConfig services = loadServiceConfig();
        theHttpClient = new HttpClient();
        theHttpClient->setup(std::make_unique<CachedResponseStore>(),
                             std::make_unique<CurlHttpTransport>(services.transport));
        // The level-service client asks those hosts; services.ini names one service for both sets.
        const WebServiceClient::Hosts hosts{services.levelServiceHost, services.staticHost};
        WebServiceClient::instance().setHosts(hosts, hosts, services.probeHost);
        // The player is the same level-service user from one start to the next.
        WebServiceClient::instance().keepIdentityInUserFolder();
    }

    // The saved language, or the platform's, which is empty here: English.
    const int32_t saved = startSave().language();
    if (saved == 255) {
        std::string code; // the platform gives no language code
        if (code == "fi")
            code = "en";
        setLanguageFromCode(code);
    } else {
        currentLanguage = languageFromSavedIndex(saved);
    }

    // Layout labels show the texts and the font of the current language.
    engine::EngineHooks& hooks = engine::engineHooks();
    hooks.localizedText = [](const std::string& key) { return localizedText(key); };
    hooks.localizedFontFile = [] { return std::string(localizedFontFile()); };
    // A focus move in a menu plays the game's focus cue.
    hooks.playMenuFocusSound = [] { playMenuFocusSound(); };
    // Popups dim in the colour of the running level's time of day (the night's without a level).
    hooks.timeOfDay = [] {
        const World* world = World::instance();
        return world && world->levelInfo() ? world->levelInfo()->timeOfDay() : TimeOfDay::None;
    };
    // Toolkit screens (the message popup) read their documents as every screen of the game does.
    hooks.loadLayoutFile = [](const std::string& name, engine::Object* owner) {
        return loadLayoutFile(name, owner);
    };

    // The world's sheets: the start-up set and the time of day's, loaded by the splash's preload
    // and timed among the start-up steps; the world's frame-rate meter and its time-of-day loads.
    SplashServices::loadCommonGraphics = [] {
        StartupStepTimer timer("splash: start-up sheets");
        loadGlobalSpritesheets();
    };
    SplashServices::loadTimeOfDayGraphics = [](TimeOfDay timeOfDay) {
        StartupStepTimer timer("splash: time-of-day sheets");
        loadTimeOfDayGraphics(timeOfDay);
    };
    installLevelRoads();
    // The online content serves the level database's online list, the world's next online level
    // and the save's community progress from now on; it keeps the frame-rate statistics that a
    // level report sends.
    installWorldRenderServices(OnlineContent::instance().frameRateStatistics);

    if (const int32_t level = launchOptions().level; level > 0) {
        // A level asked for on the command line: the loading screen is on screen at once, and what the
        // splash would have loaded on its way is loaded behind it before the level starts.
        StartupStepTimer timer("launch: level launch scene");
        if (LevelLaunchScene* launch = LevelLaunchScene::create(level))
            director->runWithScene(launch);
        else
            director->runWithScene(createLevelScene(level));
        launchFinished = true;
        return true;
    }
    if (launchOptions().editor) {
        // A level file to open in the editor: as for a level, no splash.
        StartupStepTimer timer("launch: editor launch scene");
        const LaunchOptions& options = launchOptions();
        if (LevelLaunchScene* launch =
                LevelLaunchScene::createForEditor(options.editorLevel, options.editorLevelName))
            director->runWithScene(launch);
        else
            director->runWithScene(createEditorLaunchScene(options.editorLevel, options.editorLevelName));
        launchFinished = true;
        return true;
    }
    if (SplashScene* splash = SplashScene::create())
        director->runWithScene(splash);
    else
        director->runWithScene(engine::Scene::create());
    launchFinished = true;
    return true;
}

void AppDelegate::onEnterBackground() {
    pauseRunningGame();
}

void AppDelegate::onEnterForeground() {
    resumeSound();
    if (engine::Director* director = engine::Director::instance()) {
        director->stopFrameLoop();
        director->startFrameLoop();
    }
    pauseRunningGame();
}

void AppDelegate::onPause() {
    engine::Director::instance()->stopFrameLoop();
    GameData* data = GameData::instance();
    if (GameData::soundInitialised())
        data->stopAllEvents(true);
    if (soundSuspended)
        return;
    soundSuspended = true;
    const AmbienceState& ambience = ambienceState();
    if (ambience.playing) {
        suspendedAmbienceTime = ambience.timeOfDay;
        suspendedAmbienceVariant = ambience.withLayer;
    } else {
        suspendedAmbienceTime = TimeOfDay::None;
    }
    resetAmbience();
    data->shutdownSound();
}

void AppDelegate::onResume() {
    engine::Director::instance()->startFrameLoop();
    resumeSound();
}

void AppDelegate::onAchievementUnlocked(const std::string& name) {
    NotificationLayer::showUnlockedAchievement(name);
}

void pauseRunningGame() {
    // Only a scene that plays the running level can pause it; without a world no director is made.
    World* world = World::instance();
    if (!world || !world->m_scene || world->m_scene != engine::Director::instance()->getRunningScene())
        return;
    pauseWorldIfAllowed(*world);
}

bool pauseWorldIfAllowed(World& world) {
    engine::Node* scene = world.m_scene;
    auto hasChild = [scene](int32_t tag) { return scene && scene->findChildByTag(tag); };
    if (hasChild(18) || hasChild(4) || hasChild(17) || hasChild(23) || hasChild(5))
        return false;
    switch (world.playState().state()) {
    case PlayState::EndFade:
    case PlayState::RoundFade:
    case PlayState::Finished:
    case PlayState::NextLevel:
    case PlayState::StartScreen:
    case PlayState::CheckpointSkip:
    case PlayState::ModalPopup:
    case PlayState::CheckpointFlight:
        return false;
    default:
        break;
    }
    if (hasChild(22))
        return false;
    world.playState().requestPause();
    return true;
}
