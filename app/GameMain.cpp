#include "app/GameMain.h"

#include "app/AppDelegate.h"
#include "app/LevelLaunch.h"
#include "app/quickstart/QuickStart.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/base/EngineLog.h"
#include "engine/core/base/MessageBox.h"
#include "engine/core/gl/GL.h"
#include "engine/core/runtime/EGLView.h"
#include "engine/scene/director/Director.h"
#include "online/store/SocialPlatformStart.h"
#include "platform/Clock.h"
#include "platform/WindowSystem.h"
#include "save/progress/SaveManager.h"
#include "services/config/DesktopConfig.h"
#include "services/config/ServiceConfig.h"
#include "services/controllers/ControllerManager.h"
#include "services/data/DataFileCheck.h"
#include "services/digest/Sha512Hasher.h"
#include "services/gamedata/GameData.h"
#include "services/social/AchievementCache.h"
#include "services/start/StartRules.h"
#include "services/start/StartState.h"
#include "services/store/LocalStore.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// The store platform of this machine, for the user that services.ini names: started before the data
// check, stopped after the run loop, on every way out. The social platform over it (made by the
// launch) goes first, and the achievement cache is kept on the way out.
class RunningStore {
public:
    explicit RunningStore(const ServiceConfig& config)
        : m_store(config.storeUserId, config.storePersonaName) {
        if (m_store.init())
            setTheStorePlatform(&m_store);
    }
    ~RunningStore() {
        if (theAchievementCache)
            theAchievementCache->save();
        shutdownSocialPlatform();
        setTheStorePlatform(nullptr);
        m_store.shutdown();
    }
    RunningStore(const RunningStore&) = delete;
    RunningStore& operator=(const RunningStore&) = delete;

private:
    LocalStore m_store;
};

} // namespace

int runGame(int argc, char** argv) {
    if (!parseLaunchArguments(argc, argv))
        return 2;
    startupSteps().clear();
    // QUILLOW_STARTUP_STEPS=1 prints how long each step of the start took; =first-frame also ends
    // the program once its first frame is shown.
    const char* printSteps = std::getenv("QUILLOW_STARTUP_STEPS");
    const bool timesStart = printSteps && *printSteps && std::string_view(printSteps) != "0";
    setStartupStepPrinting(timesStart);
    startupEndsAfterFirstFrame = printSteps && std::string_view(printSteps) == "first-frame";
    startupEntryTime = startupClockMilliseconds();
    RunningStore store(loadServiceConfig());

    // Every hook of the engine is in place before the first window or node: the director's, the GL
    // set-up's reports through the engine's log and message boxes, the configuration's display
    // settings, the game controllers.
    engine::installEngineHooks();
    engine::EngineHooks& hooks = engine::engineHooks();
    hooks.glLog = [](const char* text) { engine::engineLog("%s", text); };
    hooks.glMessageBox = [](const char* title, const char* message) {
        engine::showMessageBox(title, message);
    };

    {
        StartupStepTimer timer("entry: data check");
        Sha512Hasher hasher;
        checkDataFilesAtStartup(hasher);
    }

    // The player's progress, loaded once after the data check (whose failure stops its saving): the
    // launch and the splash read the language, the intro flag and the last pack from it, and the
    // quick starts resume its last level.
    {
        StartupStepTimer timer("entry: save");
        SaveManager& progress = SaveManager::instance();
        setStartSave(&progress);
        // Every set-up of the sound plays at the master volume the player chose, as the save holds it.
        GameData::setSoundVolumeSource([] { return SaveManager::instance().masterVolume(); });
        quickStartServices().lastLevel = [] { return SaveManager::instance().lastLevel(); };
    }

    DesktopConfig* config = DesktopConfig::instance();
    {
        StartupStepTimer timer("entry: configuration");
        DesktopConfigLoadResult loaded = config->load();
        if (!DesktopConfig::firstRun && !loaded.graphicsValid)
            engine::showMessageBox("Graphic settings parse error",
                                   "Error when parsing graphic settings. Default settings are used.",
                                   engine::MessageBoxIcon::Warning);
    }
    hooks.displaySettings = config;
    // When the first frame is on the screen: the GL has carried it out, then the monotonic clock (to
    // set beside the moment the process was started) and the main thread's processor time.
    hooks.framePresented = nullptr;
    if (timesStart) {
        hooks.framePresented = [noted = false]() mutable {
            if (noted)
                return;
            noted = true;
            engine::gl.finish();
            recordStartupStep("first frame shown: monotonic clock", startupClockMilliseconds());
            recordStartupStep("first frame shown: main thread's processor time",
                              platform::threadCpuMilliseconds());
        };
    }
    // The director polls the controllers once a frame; the window's event loop hands over their
    // events.
    hooks.controllerPoll = [] { ControllerManager::instance()->update(); };
    hooks.controllerEvent = [](const platform::Event& event) {
        ControllerManager::instance()->handleEvent(event);
    };
    // The display's idle timer would be reset here once; this platform's screen saver is left as the
    // user set it.

    // The window's size is decided before the window is made, and the window is made at it: its GL
    // drawable then starts at the size of the first frame, with no stand-in size, resize and black
    // frame before the splash.
    const int32_t desktopWidth = engine::EGLView::getDesktopWidth();
    const int32_t desktopHeight = engine::EGLView::getDesktopHeight();
    int32_t width = 0;
    int32_t height = 0;
    switch (config->mode) {
    case DesktopConfig::Fullscreen:
        width = desktopWidth;
        height = desktopHeight;
        break;
    case DesktopConfig::Windowed:
        width = config->width > 0 ? config->width : 1280;
        height = config->height > 0 ? config->height : 720;
        clampWindowedSize(width, height);
        // A window larger than the display cannot be shown (the driver or the X server refuses it):
        // the size is brought within the display's bounds before the window takes it.
        fitWindowedSizeToDisplay(width, height, desktopWidth, desktopHeight);
        break;
    case DesktopConfig::CustomResolution:
        // A mode the display does not offer ends the start below, with its message; the window is
        // made at the mode's size only when the display has it.
        if (platform::windowSystem().display().hasMode(config->width, config->height)) {
            width = config->width;
            height = config->height;
        }
        break;
    default:
        break;
    }
    engine::EGLView::setInitialWindowSize(width, height);

    AppDelegate application;
    launchFinished = false;
    engine::EGLView* view = nullptr;
    {
        StartupStepTimer timer("entry: window");
        view = engine::EGLView::instance();
    }
    // The size was for this window alone (one made before, by an embedding test, has kept its own).
    engine::EGLView::setInitialWindowSize(0, 0);
    if (!view) {
        std::fprintf(stderr, "Quillow: the window could not be opened.\n");
        return 1;
    }
    view->setWindowTitle("Quillow");

    switch (config->mode) {
    case DesktopConfig::Fullscreen:
        view->setFrameSizeAndCenter(width, height);
        view->enterFullscreen();
        config->width = width;
        config->height = height;
        break;
    case DesktopConfig::Windowed:
        view->setAspectRatio(static_cast<float>(width) / static_cast<float>(height));
        view->setFrameSizeAndCenter(width, height);
        // The size written back is the one the window took, never one the display refuses.
        config->width = width;
        config->height = height;
        break;
    case DesktopConfig::CustomResolution:
        view->setFrameSizeAndCenter(config->width, config->height);
        if (!view->setCustomResolution(config->width, config->height)) {
            engine::showMessageBox("Initialization error", "Could not initialize custom resolution.",
                                   engine::MessageBoxIcon::Error);
            view->end();
            return 1; // the store platform and the application object end with this scope
        }
        view->enterFullscreen();
        break;
    default:
        break;
    }
    config->save();

    platformResolutionClass = 2;
    bloomEnabled = 1;
    recordStartupStep("entry: up to the run loop", startupClockMilliseconds() - startupEntryTime);
    // The director owns the view from the launch on and ends it as it shuts down.
    return application.run();
}
