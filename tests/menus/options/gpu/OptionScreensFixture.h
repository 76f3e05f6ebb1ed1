#pragma once

// The option screens in a menu scene of 1280 × 720 points over a backdrop world, run by the director
// through a view without a window, with the engine's clock, the sound, the user folder (config.ini
// and the save) and the other families' screens replaced by fakes. The sample data set gives the
// fonts, sheets, layouts, texts and the definition files.
#include "tests/support/FileText.h"
#include "tests/support/NullSound.h"
#include "tests/support/SceneGlTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SheetFrames.h"
#include "tests/support/TempTree.h"

#include "engine/core/base/Create.h"
#include "engine/core/files/FileUtils.h"
#include "engine/core/input/InputKeyBindings.h"
#include "engine/core/input/Touch.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/text/LabelBMFont.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/sim/GameRegistration.h"
#include "menus/common/MenuLayers.h"
#include "menus/options/OptionsScreens.h"
#include "platform/Clock.h"
#include "play/render/WorldRenderLayer.h"
#include "play/screens/GameScene.h"
#include "play/screens/SceneMakers.h"
#include "play/screens/WorldKeeper.h"
#include "save/progress/SaveManager.h"
#include "services/config/DesktopConfig.h"
#include "services/localisation/Localisation.h"
#include "services/start/StartState.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// A layer another family makes (main menu, statistics, achievements), known by its name.
class NamedMenuLayer : public engine::Layer {
public:
    static NamedMenuLayer* make(std::string name, int32_t argument) {
        return engine::initAndAutorelease(new NamedMenuLayer, [&](NamedMenuLayer* layer) {
            layer->name = std::move(name);
            layer->argument = argument;
            return layer->init();
        });
    }
    std::string name;
    int32_t argument = 0;
};

class OptionScreensFixture : public SceneGlTest {
public:
    static constexpr int kScreenWidth = 1280;
    static constexpr int kScreenHeight = 720;

    OptionScreensFixture() : SceneGlTest(kScreenWidth, kScreenHeight) {}

    void SetUp() override {
        SceneGlTest::SetUp();
        if (HasFatalFailure())
            return;
        const std::string root = std::string(QUILLOW_SAMPLE_DATA) + "/";
        sound = std::make_unique<NullSound>(root);
        ASSERT_TRUE(sound->data().load()) << sound->data().loadError();
        sound->data().initSound();
        platform::setClock(&clock);
        clock.now = 1000000000u;
        q::registerGameLibraries();
        const std::string text = readFileText(root + "lang.json");
        ASSERT_TRUE(loadLocalizations(text.data(), text.size()));
        currentLanguage = 0;
        for (const char* sheet : {"UI Assets/UI-Assets.plist", "UI Assets/menu-box.plist"})
            addSheetFrames(sheet);
        *DesktopConfig::instance() = DesktopConfig();
        DesktopConfig::instance()->mode = engine::DisplaySettings::Windowed;
        bloomEnabled = 0;
        SaveManager::instance().reset();
        for (int32_t key = 0; key < 256; ++key)
            engine::unbindInputKey(key);
        DesktopConfig::bindMenuKeys();
        MenuLayers::mainMenu = [this](World* given, int32_t mode) -> engine::Layer* {
            EXPECT_EQ(given, world) << "the menu returns over the backdrop's world";
            return made("MainMenuLayer", mode);
        };
        MenuLayers::statisticsMenu = [this](World*) -> engine::Layer* {
            return made("StatisticsMenuLayer", 0);
        };
        MenuLayers::achievementsTable = [this](World*, bool fromOptions) -> engine::Layer* {
            return made("AchievementTableViewLayer", fromOptions ? 1 : 0);
        };
        installOptionsScreens();
        startMenuScene();
    }

    void TearDown() override {
        SceneGlTest::TearDown();
        MenuLayers::clear();
        SceneMakers::clear();
        GameSceneServices::clear();
        platform::setClock(nullptr);
        q::clearObjectCreators();
        for (int32_t key = 0; key < 256; ++key)
            engine::unbindInputKey(key);
        resetLocalizations();
        sound.reset();
    }

    // The menu scene: a backdrop world showing level 1 of the sample data (render layer tag 8).
    void startMenuScene() {
        WorldRenderLayer* layer = WorldRenderLayer::create();
        ASSERT_NE(layer, nullptr);
        scene = engine::Scene::create();
        auto owned = std::make_unique<World>(scene, layer, new LevelInfo(TimeOfDay::Day));
        world = owned.get();
        world->setupSinglePlayer(0);
        scene->addChildWithZAndTag(layer, -1, 8);
        WorldKeeper::giveWorld(scene, std::move(owned));
        EXPECT_TRUE(world->loadLevel(1));
        director()->runWithScene(scene);
        frame();
    }

    // Adds the layer as its opener does (z 1, or 0 for the hub from the main menu) and runs a frame.
    template <typename T> T* show(T* layer, int32_t tag, int32_t z = 1) {
        EXPECT_NE(layer, nullptr);
        scene->addChildWithZAndTag(layer, z, tag);
        frame();
        return layer;
    }

    // Runs frames of the fixed length for the given time (the clock moves with them).
    void run(float seconds, float dt = 1.0f / 60.0f) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) {
            clock.advanceNanoseconds(static_cast<uint64_t>(dt * 1e9f));
            frame(dt);
        }
    }

    NamedMenuLayer* made(const std::string& name, int32_t argument) {
        madeLayers.push_back(name + " " + std::to_string(argument));
        return NamedMenuLayer::make(name, argument);
    }

    engine::Node* child(int32_t tag) const { return scene->findChildByTag(tag); }

    // A tap at a point of the window (GL coordinates from the bottom left) on the layer's handlers.
    static void tap(engine::TouchDelegate* layer, float x, float y) {
        engine::Touch touch;
        touch.setTouchInfo(0, x, static_cast<float>(kScreenHeight) - y);
        if (layer->onTouchBegan(&touch, nullptr))
            layer->onTouchEnded(&touch, nullptr);
    }

    std::string configText() const {
        std::ifstream in(tree.path("xdg/Quillow/data/config.ini"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Writes the picture of the running scene when QUILLOW_PICTURES names a folder, and returns how
    // many pixels are not the background's black.
    int32_t inkOfPicture(const std::string& name) {
        frame();
        const golden::Image image = picture();
        if (const char* folder = std::getenv("QUILLOW_PICTURES"))
            golden::writePng(std::string(folder) + "/" + name + ".png", image);
        int32_t ink = 0;
        for (size_t i = 0; i + 2 < image.rgb.size(); i += 3)
            if (image.rgb[i] > 40 || image.rgb[i + 1] > 40 || image.rgb[i + 2] > 40)
                ++ink;
        return ink;
    }

    TempTree tree;
    ScopedEnv dataHome{"XDG_DATA_HOME", tree.path("xdg").c_str()};
    std::unique_ptr<NullSound> sound;
    platform::FakeClock clock;
    engine::Scene* scene = nullptr;
    World* world = nullptr;
    std::vector<std::string> madeLayers;
};
