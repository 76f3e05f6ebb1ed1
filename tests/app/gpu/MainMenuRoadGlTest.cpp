// The main menu in the whole program under an X server with Mesa, on the sample data, from a data
// folder of its own: the splash leads to the main menu over its moving backdrop, the arrow keys move
// the focus along the pad graph, Enter on the story button reaches the level packs, and Escape, Right
// and Enter on the exit popup end the program with status 0 and the save written. Game time moves a
// sixtieth of a second per frame, whatever the machine's speed.
#include "app/GameMain.h"
#include "app/standins/StandInScene.h"
#include "engine/core/base/EngineLog.h"
#include "engine/core/base/Object.h"
#include "engine/core/input/InputEvent.h"
#include "engine/core/input/InputEventQueue.h"
#include "engine/core/runtime/Scheduler.h"
#include "engine/scene/director/Director.h"
#include "menus/front/MainMenuLayer.h"
#include "menus/front/MainMenuScene.h"
#include "menus/packs/LevelPackScene.h"
#include "platform/Clock.h"
#include "save/format/SaveFile.h"
#include "save/format/SaveLevelRecord.h"
#include "services/data/DataFileCheck.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/PrivateXServer.h"
#include "ui/screens/PopupLayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class MenuFrameClock : public platform::Clock {
public:
    uint64_t nowNanoseconds() const override { return now.fetch_add(1000) + 1000; }
    void nextFrame() { now.fetch_add(1000000000u / 60u + 1u); }

private:
    mutable std::atomic<uint64_t> now{1000000000u};
};

// Runs a script of steps, one per frame at most: each waits until its condition holds, then acts.
class MenuDriver : public engine::Object {
public:
    struct Step {
        std::string what;
        std::function<bool()> ready;
        std::function<void()> act;
    };

    void update(float) override {
        clock->nextFrame();
        ++frames;
        if (next >= steps.size() || frames > 6000) {
            if (endWhenDone || frames > 6000)
                engine::Director::instance()->end();
            return;
        }
        if (steps[next].ready()) {
            steps[next].act();
            done.push_back(steps[next].what);
            ++next;
        }
    }

    std::vector<Step> steps;
    std::vector<std::string> done;
    size_t next = 0;
    int frames = 0;
    bool endWhenDone = false;
    MenuFrameClock* clock = nullptr;
};

MainMenuScene* runningMenu() {
    return dynamic_cast<MainMenuScene*>(engine::Director::instance()->getRunningScene());
}

MainMenuLayer* runningMenuLayer() {
    MainMenuScene* scene = runningMenu();
    return scene ? dynamic_cast<MainMenuLayer*>(scene->findChildByTag(MainMenuScene::kMenuLayerTag))
                 : nullptr;
}

// The focused item's pad tag (-1 for none).
int32_t focusedTag() {
    MainMenuLayer* layer = runningMenuLayer();
    const auto* item = layer ? layer->item(layer->focusedItem()) : nullptr;
    return item ? item->tag : -1;
}

void key(int32_t scancode, bool down) {
    engine::pushInputEvent(0, engine::InputEvent::kKeyboard,
                           down ? engine::InputEvent::kPress : engine::InputEvent::kRelease, scancode, 0.0f,
                           0.0f, false);
}

// The share of pixels that differ between two pictures inside a box of them.
double changedShare(const golden::Image& a, const golden::Image& b, int x0, int y0, int x1, int y1) {
    if (a.width != b.width || a.height != b.height || a.width < x1 || a.height < y1)
        return 0.0;
    int changed = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const size_t at = (static_cast<size_t>(y) * a.width + x) * 3;
            changed += std::abs(a.rgb[at] - b.rgb[at]) + std::abs(a.rgb[at + 1] - b.rgb[at + 1]) +
                                   std::abs(a.rgb[at + 2] - b.rgb[at + 2]) >
                               24
                           ? 1
                           : 0;
        }
    return static_cast<double>(changed) / ((x1 - x0) * (y1 - y0));
}

class MainMenuRoadGlTest : public ::testing::Test {
protected:
    // The program runs full screen on a screen of 1280 × 720.
    MainMenuRoadGlTest() : server(PrivateXServer::start(1280, 720)) {}

    void SetUp() override {
        ASSERT_TRUE(server.isRunning()) << server.error();
        buildFolder = fs::current_path();
        folder = fs::temp_directory_path() / ("quillow-menu-road-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "Quillow" / "data");
        const fs::path source = QUILLOW_SAMPLE_RESOURCES;
        std::error_code linked;
        fs::copy(source, folder / "Resources",
                 fs::copy_options::recursive | fs::copy_options::create_hard_links, linked);
        if (linked) {
            fs::remove_all(folder / "Resources");
            fs::copy(source, folder / "Resources", fs::copy_options::recursive);
        }
        // The intro was seen; level 1 was the last one played, and finished.
        SaveData data;
        data.global.introShown = 1;
        data.global.lastLevel = 1;
        SaveLevelRecord first;
        first.flags = levelCompleted | levelPlayed;
        data.levels[1] = first;
        writeSave(data);
        engine::setEngineLogSink([](const char* line) { std::fprintf(stderr, "%s\n", line); });
    }
    void TearDown() override {
        engine::setEngineLogSink(nullptr);
        platform::setClock(nullptr);
        if (driver)
            driver->release();
        if (chdir(fs::temp_directory_path().c_str()) != 0)
            ADD_FAILURE() << "cannot leave the data folder";
        fs::remove_all(folder);
    }

    void writeSave(SaveData data) {
        const std::vector<unsigned char> bytes = writeSaveFile(data);
        std::ofstream(folder / "Quillow" / "data" / "save_1.bin", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    bool readSave(SaveData& data) {
        std::ifstream in(folder / "Quillow" / "data" / "save_1.bin", std::ios::binary);
        const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                               std::istreambuf_iterator<char>()};
        if (bytes.empty())
            return false;
        const SaveReadResult result = readSaveFile(bytes, data);
        return !result.wrongMagic && !result.checksumFailed;
    }

    int run(std::vector<MenuDriver::Step> steps, bool endWhenDone) {
        buildDataFileDigestTable();
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        EXPECT_EQ(chdir(folder.c_str()), 0);
        driver = new MenuDriver;
        driver->steps = std::move(steps);
        driver->clock = &clock;
        driver->endWhenDone = endWhenDone;
        platform::setClock(&clock);
        engine::Director::instance()->getScheduler()->scheduleUpdateForTarget(driver, -1000, false);
        char name[] = "quillow";
        char* argv[] = {name};
        return runGame(1, argv);
    }

    golden::Image screenshot(const std::string& name) {
        golden::Image image;
        const std::string path = (buildFolder / ("menu-" + name + ".png")).string();
        if (std::system(("import -window root png24:'" + path + "'").c_str()) == 0)
            golden::readPng(path, image);
        return image;
    }
    MenuDriver::Step wait(const std::string& what, float seconds) {
        auto until = std::make_shared<int>(-1);
        return {what,
                [this, until, seconds] {
                    if (*until < 0)
                        *until = driver->frames + static_cast<int>(seconds * 60.0f);
                    return driver->frames >= *until;
                },
                [] {}};
    }
    MenuDriver::Step press(const std::string& what, int32_t scancode) {
        return {what, [] { return true; }, [scancode] { key(scancode, true); }};
    }
    MenuDriver::Step lift(int32_t scancode) {
        return {"release", [] { return true; }, [scancode] { key(scancode, false); }};
    }

    PrivateXServer& server;
    fs::path buildFolder;
    fs::path folder;
    MenuFrameClock clock;
    MenuDriver* driver = nullptr;
};

constexpr int32_t kRight = 79;
constexpr int32_t kLeft = 80;
constexpr int32_t kDown = 81;
constexpr int32_t kUp = 82;
constexpr int32_t kEnter = 40;
constexpr int32_t kEscape = 41;

TEST_F(MainMenuRoadGlTest, FromTheSplashToTheMenuItsFocusAndTheExit) {
    golden::Image first;
    golden::Image second;
    std::vector<int32_t> focus;
    bool popupShown = false;
    const auto noteFocus = [&focus] { focus.push_back(focusedTag()); };
    std::vector<MenuDriver::Step> steps{
        {"main menu", [] { return runningMenuLayer() != nullptr; }, [] {}},
        wait("slid in", 1.0f),
        {"backdrop picture", [] { return true; }, [&] { first = screenshot("backdrop-a"); }},
        wait("a second later", 1.0f),
        {"backdrop picture again", [] { return true; }, [&] { second = screenshot("backdrop-b"); }},
        {"focus at start", [] { return true; }, noteFocus},
        press("down", kDown),
        lift(kDown),
        {"co-op", [] { return true; }, noteFocus},
        press("right", kRight),
        lift(kRight),
        {"editor", [] { return true; }, noteFocus},
        press("up", kUp),
        lift(kUp),
        {"social", [] { return true; }, noteFocus},
        press("left", kLeft),
        lift(kLeft),
        {"options icon", [] { return true; }, noteFocus},
        press("down", kDown),
        lift(kDown),
        {"single player", [] { return true; }, noteFocus},
        press("escape", kEscape),
        lift(kEscape),
        {"exit popup", [] { return runningMenuLayer()->findChildByTag(MainMenuLayer::kPopupTag) != nullptr; },
         [&] { popupShown = true; }},
        wait("popup in", 0.6f),
        press("right", kRight),
        lift(kRight),
        press("enter", kEnter),
        lift(kEnter)};
    EXPECT_EQ(run(std::move(steps), false), 0);
    // The program ends in the frame after the press of Enter, before its release.
    ASSERT_EQ(driver->done.size(), 28u) << "stopped after: " << driver->done.back();
    EXPECT_LT(driver->frames, 6000) << "the exit did not end the program";
    EXPECT_TRUE(popupShown);
    EXPECT_EQ(focus, (std::vector<int32_t>{0, 8, 11, 3, 2, 0}));
    // The backdrop moves between the two pictures (the menu's panels stand still): its ground
    // bands along the top and the bottom edge scroll by.
    ASSERT_GT(first.width, 0);
    ASSERT_GT(second.width, 0);
    EXPECT_GT(changedShare(first, second, 0, 0, first.width, first.height), 0.02);
    EXPECT_GT(changedShare(first, second, 0, 0, first.width, first.height / 8), 0.1);
    SaveData saved;
    ASSERT_TRUE(readSave(saved));
    EXPECT_EQ(saved.global.lastLevel, 0);
    EXPECT_EQ(saved.global.introShown, 1);
}

TEST_F(MainMenuRoadGlTest, EnterOnTheStoryButtonReachesTheLevelPacks) {
    std::vector<MenuDriver::Step> steps{
        {"main menu", [] { return runningMenuLayer() != nullptr; }, [] {}},
        wait("slid in", 0.5f),
        press("enter", kEnter),
        lift(kEnter),
        {"level packs",
         [] { return dynamic_cast<LevelPackScene*>(engine::Director::instance()->getRunningScene()) != nullptr; },
         [] {}}};
    EXPECT_EQ(run(std::move(steps), true), 0);
    EXPECT_EQ(driver->done.size(), 5u);
}

} // namespace
