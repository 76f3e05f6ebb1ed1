#pragma once

// The whole program under an X server with Mesa, full screen, on the sample data, from a data folder
// of the test's own whose save has the intro seen, driven by a script of steps run once per frame.
// Game time moves a sixtieth of a second per frame, whatever the machine's speed.
// Only the frames in which a step acts are drawn (the software renderer's draw is most of a frame's
// cost, and most frames only wait): the others run every update and scene change but leave the screen
// as it was. A screenshot first draws the program as it stands when the frame before was not drawn.
// With waitForTransfers set, game time does not run ahead of the program's HTTP transfers (to the
// local level service, a process of its own that answers in wall-clock time): a frame starts only
// once every transfer begun before it has ended, so how many frames a reply takes to come no longer
// depends on the machine's speed or load.
#include "app/GameMain.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/base/EngineLog.h"
#include "engine/core/base/Object.h"
#include "engine/core/runtime/Scheduler.h"
#include "engine/scene/director/Director.h"
#include "online/http/HttpClient.h"
#include "platform/Clock.h"
#include "save/format/SaveFile.h"
#include "services/data/DataFileCheck.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/ProgramView.h"
#include "tests/support/ScreenCapture.h"
#include "tests/support/XKeyboard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

class ProgramRunFixture : public ::testing::Test {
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
    // The program ends after the frame bound whatever the script has reached, and when the script is
    // done if endWhenDone is set.
    class Driver : public engine::Object {
    public:
        static constexpr int kFrameBound = 6000;

        struct Step {
            std::string what;
            std::function<bool()> ready;
            std::function<void()> act;
        };

        void update(float) override {
            if (waitForTransfers)
                waitForHttpTransfers();
            clock->nextFrame();
            ++frames;
            engine::Director* director = engine::Director::instance();
            lastFrameDrawn = director->isFrameDrawing();
            director->setFrameDrawing(false);
            if (next >= steps.size() || frames > kFrameBound) {
                if (endWhenDone || frames > kFrameBound)
                    director->end();
                return;
            }
            if (steps[next].ready()) {
                steps[next].act();
                done.push_back(steps[next].what);
                ++next;
                director->setFrameDrawing(true);
            }
        }
        // The last step taken, for failure messages.
        std::string reached() const { return done.empty() ? "(none)" : done.back(); }

        std::vector<Step> steps;
        std::vector<std::string> done;
        size_t next = 0;
        int frames = 0;
        bool endWhenDone = false;
        bool waitForTransfers = false;
        // Whether the frame before this one was drawn (the screen shows it).
        bool lastFrameDrawn = true;
        FrameClock* clock = nullptr;

    private:
        // Blocks until none of the program's HTTP transfers runs. A transfer ends by the transport's
        // own deadline, so the bound here is only a guard against a hang.
        static void waitForHttpTransfers() {
            if (!theHttpClient)
                return;
            const std::shared_ptr<HttpClient::Workers> workers = theHttpClient->workers();
            std::unique_lock lock(workers->mutex);
            if (!workers->ended.wait_for(lock, std::chrono::minutes(4),
                                         [&] { return workers->count.load() == 0; }))
                ADD_FAILURE() << "an HTTP transfer of the program still runs after four minutes";
        }
    };
    using Step = Driver::Step;

    // A key of the keyboard (its engine key code) pressed or released through the X server; the
    // program sees it in the frame after.
    static void key(int32_t scancode, bool down) {
        if (!xkeyboard::key(scancode, down))
            ADD_FAILURE() << "the X server took no " << (down ? "press" : "release") << " of key "
                          << scancode;
    }

protected:
    // A screen of width × height; the data folder and the screenshots are named with the prefix.
    ProgramRunFixture(int width, int height, std::string prefix)
        : server(PrivateXServer::start(width, height)), m_prefix(std::move(prefix)) {}

    void SetUp() override {
        ASSERT_TRUE(server.isRunning()) << server.error();
        buildFolder = std::filesystem::current_path();
        folder = std::filesystem::temp_directory_path() / ("quillow-" + m_prefix + std::to_string(getpid()));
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
        SaveData data;
        data.global.introShown = 1;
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

    // Full screen without bloom, for the runs that play for a long while and look at no picture's
    // detail: bloom's passes take the software renderer three times as long per frame as the rest.
    void drawWithoutBloom() {
        std::ofstream(folder / "Quillow" / "data" / "config.ini", std::ios::trunc)
            << "[graphics]\nmode = 0\nwidth = 0\nheight = 0\nbloom = false\n";
    }

    // The program runs once per process: a first run goes in a child process, which fills a plain
    // record of what it saw and hands it back. An empty string when the record came back whole,
    // else what went wrong.
    template <typename Record>
    std::string runInChild(const std::function<void(Record&)>& run, Record& record) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return "no pipe";
        const pid_t child = fork();
        if (child < 0)
            return "no child process";
        if (child == 0) {
            close(pipeEnds[0]);
            Record seen{};
            run(seen);
            const bool written = write(pipeEnds[1], &seen, sizeof seen) == static_cast<ssize_t>(sizeof seen);
            _exit(written ? 0 : 1);
        }
        close(pipeEnds[1]);
        const ssize_t got = read(pipeEnds[0], &record, sizeof record);
        close(pipeEnds[0]);
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return "the child's run failed";
        return got == static_cast<ssize_t>(sizeof record) ? std::string()
                                                          : "the child's record came back cut";
    }

    // The program with these arguments, driven by the steps.
    int runProgram(std::vector<Step> steps, bool endWhenDone, std::vector<std::string> arguments = {}) {
        buildDataFileDigestTable();
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        EXPECT_EQ(chdir(folder.c_str()), 0);
        driver = new Driver;
        driver->steps = std::move(steps);
        driver->clock = &clock;
        driver->endWhenDone = endWhenDone;
        driver->waitForTransfers = waitForTransfers;
        platform::setClock(&clock);
        engine::Director::instance()->getScheduler()->scheduleUpdateForTarget(driver, -1000, false);
        std::string name = "quillow";
        std::vector<char*> argv{name.data()};
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        const int status = runGame(static_cast<int>(argv.size()), argv.data());
        // The program has ended with its GL context: what the test builds after it (a saved level read
        // into a world of its own) draws nothing, and a shader it cannot compile shows no box.
        engine::engineHooks().glMessageBox = nullptr;
        return status;
    }

    // The screen as it is, written into the build folder as <prefix><name>.png; the program's state is
    // drawn first when the screen does not show it.
    golden::Image screenshot(const std::string& name) {
        const engine::EngineHooks& hooks = engine::engineHooks();
        if (driver && !driver->lastFrameDrawn && hooks.view && hooks.view()) {
            engine::Director::instance()->drawCurrentFrame();
            driver->lastFrameDrawn = true;
        }
        golden::Image image;
        // Named with the test too: the tests of one suite run side by side and take the same names.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string path =
            (buildFolder /
             (m_prefix + (test ? std::string(test->name()) + "-" : std::string()) + name + ".png"))
                .string();
        if (golden::readScreen(image))
            golden::writePng(path, image);
        return image;
    }
    // Left Alt held over a press and a release of the key, each in a frame of its own.
    static void keyWithAlt(std::vector<Step>& steps, const std::string& what, int32_t scancode) {
        steps.push_back({"Alt down", [] { return true; }, [] { key(kLeftAltKey, true); }});
        steps.push_back({what, [] { return true; }, [scancode] { key(scancode, true); }});
        steps.push_back({"release", [] { return true; }, [scancode] { key(scancode, false); }});
        steps.push_back({"Alt up", [] { return true; }, [] { key(kLeftAltKey, false); }});
    }
    static constexpr int32_t kLeftAltKey = 226;
    // The system back key: Backspace pressed and released on the keyboard as soon as the step is
    // reached.
    static Step backKeyStep() {
        return {"back key", [] { return true; },
                [] {
                    if (!xkeyboard::tap(kBackspaceKey))
                        ADD_FAILURE() << "the X server took no Backspace";
                }};
    }
    static constexpr int32_t kBackspaceKey = 42;
    // Frames to wait in game time.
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

    PrivateXServer& server;
    std::filesystem::path buildFolder;
    std::filesystem::path folder;
    FrameClock clock;
    Driver* driver = nullptr;
    // For the roads whose program talks to an outside service: each frame waits for the transfers
    // in flight (see the top of this file).
    bool waitForTransfers = false;

private:
    std::string m_prefix;
};
