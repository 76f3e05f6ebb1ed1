#pragma once

// The editor scene over a small level of our own (the borders, three checkpoints and the end point)
// run by the director through a view without a window, with the engine's clock, the frame-rate
// clock and the sound replaced by fakes, the sample data's definitions, sheets, layouts and texts,
// the pause and result screens installed and the thumbnail capture counted.
#include "tests/support/CheckpointLevel.h"
#include "tests/support/FileText.h"
#include "tests/support/NullSound.h"
#include "tests/support/SceneGlTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SheetFrames.h"
#include "tests/support/TempTree.h"

#include "editor/model/EditorController.h"
#include "editor/popups/EditorSettings.h"
#include "editor/screen/EditorScene.h"
#include "editor/screen/EditorScreens.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/files/FileUtils.h"
#include "engine/core/input/InputKeyBindings.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/textures/Image.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/elements/markers/EndPoint.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/sim/GameRegistration.h"
#include "menus/common/MenuLayers.h"
#include "menus/pause/PauseScreens.h"
#include "menus/result/ResultScreens.h"
#include "online/content/OnlineContent.h"
#include "online/service/OnlineLevel.h"
#include "platform/Clock.h"
#include "play/render/WorldRenderLayer.h"
#include "play/render/WorldRenderState.h"
#include "play/screens/GameHudLayer.h"
#include "play/screens/GameScene.h"
#include "play/screens/SceneMakers.h"
#include "play/screens/WorldKeeper.h"
#include "services/bytes/ByteBuffer.h"
#include "services/config/DesktopConfig.h"
#include "services/framerate/FrameRateCounter.h"
#include "services/levels/EditorLevelIndex.h"
#include "services/localisation/Localisation.h"
#include "services/start/StartState.h"
#include "services/util/LayoutLoading.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

class EditorSceneFixture : public SceneGlTest {
public:
    explicit EditorSceneFixture(int width = 480, int height = 270) : SceneGlTest(width, height) {}

    // The frame-rate counter's clock: it stands still unless a test moves it.
    static inline uint32_t frameClockMs = 0;
    static uint32_t frameClock() { return frameClockMs; }

    void SetUp() override {
        SceneGlTest::SetUp();
        if (HasFatalFailure())
            return;
        const std::string root = std::string(QUILLOW_SAMPLE_DATA) + "/";
        sound = std::make_unique<NullSound>(root);
        ASSERT_TRUE(sound->data().load());
        sound->data().initSound();
        const std::string text = readFileText(root + "lang.json");
        loadLocalizations(text.data(), text.size());
        engine::engineHooks().localizedText = [](const std::string& key) { return localizedText(key); };
        engine::engineHooks().loadLayoutFile = [](const std::string& name, engine::Object* owner) {
            return loadLayoutFile(name, owner);
        };
        // The editor's settings come from the test's own user folder.
        resetEditorSettingsDocument();
        platform::setClock(&clock);
        clock.now = 1000000000u;
        frameClockMs = 0;
        frame_rate::setClock(&frameClock);
        resetFrameTimer();
        q::registerGameLibraries();
        loadWithKeptPictures(loadGlobalSpritesheets);
        addSheetFrames("UI Assets/UI-Assets.plist");
        *DesktopConfig::instance() = DesktopConfig();
        installPauseScreens();
        installResultScreens();
        installEditorScreens();
        bloomEnabled = 0;
        // The world drawn at full scale (a resolution class whose design height is the window's
        // or more).
        savedResolution = resolutionKind;
        resolutionKind = 3;
        savedCapture = thumbnailCapture();
        thumbnailCapture() = [this](engine::Node*, bool, bool) {
            ++captures;
            return new engine::Image();
        };
    }
    // The editor scene replaced by an empty one and let go, with its world.
    void closeScene() {
        if (scene) {
            director()->replaceScene(engine::Scene::create());
            frame();
            frame();
            scene->release();
            scene = nullptr;
        }
    }
    void TearDown() override {
        closeScene();
        // The render state's programs go while the GL context is there; the state itself after the
        // director took the render layer.
        if (g_worldRenderState)
            g_worldRenderState->releaseGameShaders();
        SceneGlTest::TearDown();
        destroyWorldRenderState();
        thumbnailCapture() = savedCapture;
        resolutionKind = savedResolution;
        GameSceneServices::clear();
        SceneMakers::clear();
        MenuLayers::clear();
        WorldServices::clear();
        resetEditorSettingsDocument();
        // The level index was read from this test's user folder: the next test reads its own.
        EditorLevelIndex::instance().forget();
        OnlineContent::instance().currentLevel().clear();
        frame_rate::setClock(nullptr);
        platform::setClock(nullptr);
        q::clearObjectCreators();
        for (int32_t key = 0; key < 256; ++key)
            engine::unbindInputKey(key);
        resetLocalizations();
        engine::engineHooks().localizedText = nullptr;
        engine::engineHooks().loadLayoutFile = nullptr;
        sound.reset();
    }

    // The level: borders at 0 and 120, checkpoints at 10, 50 and 100 (the last the end), the end
    // point at 100.
    static ByteBuffer levelBytes() {
        CheckpointLevel level;
        level.checkpoints = {10.0f, 50.0f, 100.0f};
        level.rightBorder = 120.0f;
        level.spawns = CheckpointLevel::Spawns::AtEach;
        return level.bytes();
    }

    // The editor scene as the loading scene makes it: handed the level (with the online content's
    // current record) it opens it, without one the new-level wizard. Not yet run.
    EditorScene* makeScene(bool loadPending) {
        // (The level's writer is a world of its own, made and gone before the edited one.)
        std::optional<EditorOpening> opening;
        if (loadPending)
            opening = EditorOpening{OnlineContent::instance().currentLevel(), levelBytes()};
        return makeSceneOn(std::move(opening));
    }
    EditorScene* makeSceneOn(std::optional<EditorOpening> opening) {
        loadTimeOfDayGraphics(timeOfDayFrom(0));
        WorldRenderLayer* layer = WorldRenderLayer::create();
        EXPECT_NE(layer, nullptr);
        auto owned = std::make_unique<World>(nullptr, layer, new LevelInfo());
        world = owned.get();
        engine::Scene* made = SceneMakers::editor ? SceneMakers::editor(world, std::move(opening)) : nullptr;
        scene = dynamic_cast<EditorScene*>(made);
        EXPECT_NE(scene, nullptr);
        if (!scene)
            return nullptr;
        scene->retain();
        WorldKeeper::giveWorld(scene, std::move(owned));
        controller = scene->controller();
        return scene;
    }
    // The scene running, one frame in.
    EditorScene* start(bool loadPending = true) {
        if (!makeScene(loadPending))
            return nullptr;
        director()->runWithScene(scene);
        frame();
        return scene;
    }
    EditorScene* startOn(std::optional<EditorOpening> opening) {
        if (!makeSceneOn(std::move(opening)))
            return nullptr;
        director()->runWithScene(scene);
        frame();
        return scene;
    }
    bool has(int32_t tag) const { return scene->findChildByTag(tag) != nullptr; }
    // The editor settings file holding the two flags, read by the controller as at the scene's start.
    void settingsSay(bool advancedProperties, bool tutorialCompleted) {
        saveEditorSettings(advancedProperties, tutorialCompleted);
        controller->loadSettings();
    }
    // The level read again as an opening reads it, with the record the caller fills in (a published level, a
    // copy, the counts its slot kept: the opening's own undo snapshot adds one to the record's); it keeps its
    // slot and its name.
    void reopenWithRecord(const std::function<void(OnlineLevel&)>& fill) {
        const int32_t slot = world->m_level->slotNumber;
        const std::string name = world->m_level->name();
        // (The edited world writes itself: a writer world of its own would take its place.)
        ByteBuffer bytes;
        ASSERT_EQ(LevelFile::save(*world, world->m_levelObjects, bytes, false), 0);
        OnlineLevel& record = OnlineContent::instance().currentLevel();
        record.clear();
        record.levelName = name;
        fill(record);
        controller->setOpening(EditorOpening{record, std::move(bytes)});
        controller->loadSlot();
        world->m_level->slotNumber = slot;
    }
    // Moves the engine's clock and runs frames of 1/60 s.
    void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            clock.advanceNanoseconds(16666667u);
            frame(1.0f / 60.0f);
        }
    }

    TempTree userTree;
    ScopedEnv dataHome{"XDG_DATA_HOME", userTree.path("xdg").c_str()};
    std::unique_ptr<NullSound> sound;
    platform::FakeClock clock;
    EditorScene* scene = nullptr;
    EditorController* controller = nullptr;
    World* world = nullptr;
    ThumbnailCapture savedCapture;
    int32_t savedResolution = 0;
    int captures = 0;
};
