#pragma once

// The whole program under an X server with Mesa on a screen of 1280 × 720, on the sample data, from
// a data folder of the test's own, driven by a script of steps run once per frame. Game time moves a
// sixtieth of a second per frame, whatever the machine's speed.
#include "app/GameMain.h"
#include "engine/core/base/EngineLog.h"
#include "engine/core/base/Object.h"
#include "engine/core/input/InputEvent.h"
#include "engine/core/input/InputEventQueue.h"
#include "engine/core/runtime/Scheduler.h"
#include "engine/scene/director/Director.h"
#include "platform/Clock.h"
#include "save/format/SaveFile.h"
#include "save/format/SaveLevelRecord.h"
#include "services/data/DataFileCheck.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/PrivateXServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

class MenuRoadFixture : public ::testing::Test {
public:
    // The program's clock: each frame moves it a sixtieth of a second on.
    class FrameClock : public platform::Clock {
    public:
        uint64_t nowNanoseconds() const override { return now.fetch_add(1000) + 1000; }
        void nextFrame() { now.fetch_add(1000000000u / 60u + 1u); }

    private:
        mutable std::atomic<uint64_t> now{1000000000u};
    };

    // Runs a script of steps, one per frame at most: each waits until its condition holds, then acts.
    // The program ends after the frame bound whatever the script has reached.
    class Driver : public engine::Object {
    public:
        static constexpr int kFrameBound = 6000;

        struct Step {
            std::string what;
            std::function<bool()> ready;
            std::function<void()> act;
        };

        void update(float) override {
            clock->nextFrame();
            ++frames;
            if (next >= steps.size() || frames > kFrameBound) {
                if (endWhenDone || frames > kFrameBound)
                    engine::Director::instance()->end();
                return;
            }
            if (steps[next].ready()) {
                steps[next].act();
                done.push_back(steps[next].what);
                ++next;
            }
        }
        // The last step taken, for failure messages.
        std::string reached() const { return done.empty() ? "(none)" : done.back(); }

        std::vector<Step> steps;
        std::vector<std::string> done;
        size_t next = 0;
        int frames = 0;
        bool endWhenDone = false;
        FrameClock* clock = nullptr;
    };
    using Step = Driver::Step;

    static constexpr int32_t kRight = 79;
    static constexpr int32_t kLeft = 80;
    static constexpr int32_t kDown = 81;
    static constexpr int32_t kUp = 82;
    static constexpr int32_t kEnter = 40;
    static constexpr int32_t kEscape = 41;

    static void key(int32_t scancode, bool down) {
        engine::pushInputEvent(0, engine::InputEvent::kKeyboard,
                               down ? engine::InputEvent::kPress : engine::InputEvent::kRelease, scancode,
                               0.0f, 0.0f, false);
    }

protected:
    // The program runs full screen on a screen of 1280 × 720.
    MenuRoadFixture() : server(PrivateXServer::start(1280, 720)) {}

    void SetUp() override {
        ASSERT_TRUE(server.isRunning()) << server.error();
        buildFolder = std::filesystem::current_path();
        folder = std::filesystem::temp_directory_path() / ("quillow-menu-road-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "Quillow" / "data");
        const std::filesystem::path source = QUILLOW_SAMPLE_RESOURCES;
        std::error_code linked;
        std::filesystem::copy(source, folder / "Resources",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::create_hard_links,
                              linked);
        if (linked) {
            std::filesystem::remove_all(folder / "Resources");
            std::filesystem::copy(source, folder / "Resources", std::filesystem::copy_options::recursive);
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
        if (chdir(std::filesystem::temp_directory_path().c_str()) != 0)
            ADD_FAILURE() << "cannot leave the data folder";
        std::filesystem::remove_all(folder);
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
    // A file of the user folder ("services.ini", "data/...").
    void writeUserFile(const std::string& name, const std::string& text) {
        std::ofstream(folder / "Quillow" / name, std::ios::binary | std::ios::trunc) << text;
    }

    int run(std::vector<Step> steps, bool endWhenDone) {
        buildDataFileDigestTable();
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        EXPECT_EQ(chdir(folder.c_str()), 0);
        driver = new Driver;
        driver->steps = std::move(steps);
        driver->clock = &clock;
        driver->endWhenDone = endWhenDone;
        platform::setClock(&clock);
        engine::Director::instance()->getScheduler()->scheduleUpdateForTarget(driver, -1000, false);
        char name[] = "quillow";
        char* argv[] = {name};
        return runGame(1, argv);
    }

    // The screen as it is, written into the build folder as menu-NAME.png.
    golden::Image screenshot(const std::string& name) {
        golden::Image image;
        const std::string path = (buildFolder / ("menu-" + name + ".png")).string();
        if (std::system(("import -window root png24:'" + path + "'").c_str()) == 0)
            golden::readPng(path, image);
        return image;
    }
    Step wait(const std::string& what, float seconds) {
        auto until = std::make_shared<int>(-1);
        return {what,
                [this, until, seconds] {
                    if (*until < 0)
                        *until = driver->frames + static_cast<int>(seconds * 60.0f);
                    return driver->frames >= *until;
                },
                [] {}};
    }
    static Step press(const std::string& what, int32_t scancode) {
        return {what, [] { return true; }, [scancode] { key(scancode, true); }};
    }
    static Step lift(int32_t scancode) {
        return {"release", [] { return true; }, [scancode] { key(scancode, false); }};
    }

    PrivateXServer& server;
    std::filesystem::path buildFolder;
    std::filesystem::path folder;
    FrameClock clock;
    Driver* driver = nullptr;
};
