// The program's start under an X server with Mesa, on the sample data: the window opens on the
// splash, the edition's card is up about 2 s after the first frame, and the main menu's stand-in
// runs within 10 s. Each test runs the whole program once in this process (CTest gives every test a
// process of its own), in a data folder of its own whose Resources link to the sample data's.
//
// Start-up figures: every run prints the timed steps of the start. With QUILLOW_STARTUP_DATA naming
// another data folder (one holding "Resources/"), the run uses that folder and the digests of its
// own files, for measuring a larger data set.

#include "app/GameMain.h"
#include "app/data/DataFileCheck.h"
#include "app/digest/Sha512Hasher.h"
#include "app/splash/SplashScene.h"
#include "app/splash/StandInScene.h"
#include "app/start/StartState.h"
#include "engine/core/base/Object.h"
#include "engine/core/runtime/Scheduler.h"
#include "engine/scene/director/Director.h"
#include "platform/MessageBox.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/PrivateXServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

double nowSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Watches the program frame by frame from the director's scheduler: notes the first splash frame,
// takes a screenshot 2 s later (left in the build folder as startup-splash-2s.png) and ends the program once
// the main menu's stand-in runs (or after 20 s, so that a broken start cannot hang the test).
class StartWatcher : public engine::Object {
public:
    void update(float) override {
        engine::Director* director = engine::Director::instance();
        engine::Scene* running = director->getRunningScene();
        const double now = nowSeconds();
        if (firstSplashFrame < 0.0 && dynamic_cast<SplashScene*>(running))
            firstSplashFrame = now;
        if (firstSplashFrame < 0.0)
            return;
        if (!screenTaken && now - firstSplashFrame >= 2.0) {
            screenTaken = true;
            // What the X server shows now (this frame is not drawn yet).
            const std::string path = (shotFolder / "startup-splash-2s.png").string();
            if (runCommand("import -window root png24:'" + path + "'") == 0)
                golden::readPng(path, screen);
        }
        if (menuReached < 0.0 && standInName(running) == "MainMenuScene") {
            menuReached = now - firstSplashFrame;
            director->end();
        } else if (now - firstSplashFrame > 20.0) {
            director->end();
        }
    }

    double firstSplashFrame = -1.0;
    bool screenTaken = false;
    double screenAt = 0.0;
    golden::Image screen;
    double menuReached = -1.0;
    std::filesystem::path shotFolder;
};

class StartupGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.isRunning()) << server.error();
        buildFolder = fs::current_path();
        folder = fs::temp_directory_path() / ("quillow-start-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "Quillow" / "data");
        const char* other = std::getenv("QUILLOW_STARTUP_DATA");
        source = other ? fs::path(other) / "Resources" : fs::path(QUILLOW_SAMPLE_RESOURCES);
        platform::setMessageBoxRecorder([this](const char* title, const char* message) {
            boxes.push_back(std::string(title) + ": " + message);
        });
    }
    void TearDown() override {
        platform::setMessageBoxRecorder(nullptr);
        if (watcher)
            watcher->release();
        if (chdir(fs::temp_directory_path().c_str()) != 0)
            ADD_FAILURE() << "cannot leave the data folder";
        fs::remove_all(folder);
    }

    // The data folder's Resources: links to the source's entries, except the named file, which is
    // copied with a line added.
    void makeResources(const std::string& altered = {}) {
        fs::create_directories(folder / "Resources");
        for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
            fs::path target = folder / "Resources" / entry.path().filename();
            if (entry.path().filename() == altered) {
                fs::copy_file(entry.path(), target);
                std::ofstream(target, std::ios::app) << "<!-- changed -->\n";
            } else {
                fs::create_symlink(entry.path(), target);
            }
        }
    }

    void writeConfig(const std::string& text) {
        std::ofstream(folder / "Quillow" / "data" / "config.ini") << text;
    }

    // Runs the program in the data folder and prints the timed steps of its start.
    int runProgram() {
        if (std::getenv("QUILLOW_STARTUP_DATA")) {
            // The digests of the data set in use, so that its check passes as the sample's does.
            Sha512Hasher hasher;
            buildDataFileDigestTable();
            for (auto& [name, digest] : dataFileDigests())
                digest = hasher.hashFile((source / name).string());
        } else {
            buildDataFileDigestTable();
        }
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        EXPECT_EQ(chdir(folder.c_str()), 0);
        watcher = new StartWatcher;
        watcher->shotFolder = buildFolder;
        engine::Director::instance()->getScheduler()->scheduleUpdateForTarget(watcher, -1000, false);
        int result = runGame();
        for (const StartupStep& step : startupSteps())
            std::printf("start-up step: %-32s %9.1f ms\n", step.name.c_str(), step.milliseconds);
        std::printf("start-up: main menu %.2f s after the first splash frame\n", watcher->menuReached);
        return result;
    }

    PrivateXServer& server = PrivateXServer::start(1920, 1080);
    fs::path buildFolder; // where the test started, in the build tree
    fs::path folder;
    fs::path source;
    std::vector<std::string> boxes;
    StartWatcher* watcher = nullptr; // kept alive by the scheduler until the director goes
};

// The centre pixel of a picture.
const uint8_t* centre(const golden::Image& image) {
    return &image.rgb[(static_cast<size_t>(image.height / 2) * image.width + image.width / 2) * 3];
}

TEST_F(StartupGlTest, SplashShowsTheEditionCardThenTheMainMenuFollows) {
    makeResources();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_FALSE(saveCorrupted);
    ASSERT_GE(watcher->firstSplashFrame, 0.0) << "the splash never ran";
    ASSERT_TRUE(watcher->screenTaken);
    ASSERT_GT(watcher->screen.width, 0) << "no screenshot";
    // The edition's card is teal (28, 132, 144) and free of lettering in its middle.
    const uint8_t* middle = centre(watcher->screen);
    EXPECT_NEAR(middle[0], 28, 6);
    EXPECT_NEAR(middle[1], 132, 6);
    EXPECT_NEAR(middle[2], 144, 6);
    // The card is centred: the same colour a little way out on each side, black at the edges.
    const golden::Image& s = watcher->screen;
    for (int dx : {-150, 150}) {
        const uint8_t* beside = &s.rgb[(static_cast<size_t>(s.height / 2) * s.width + s.width / 2 + dx) * 3];
        EXPECT_NEAR(beside[1], 132, 6) << dx;
    }
    EXPECT_EQ(s.rgb[0] + s.rgb[1] + s.rgb[2], 0);
    EXPECT_GT(watcher->menuReached, 4.0); // three cards and the fade take their time
    EXPECT_LT(watcher->menuReached, 10.0);
}

TEST_F(StartupGlTest, AlteredDataFileShowsOneBoxAndTheGameGoesOnWithoutSaving) {
    makeResources("tips.xml");
    EXPECT_EQ(runProgram(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Quillow: File: tips.xml has been modified. Progress is not saved.");
    EXPECT_TRUE(saveCorrupted);
    EXPECT_GT(watcher->menuReached, 0.0) << "the game did not go on to the main menu";
}

TEST_F(StartupGlTest, InvalidGraphicsSectionShowsItsWarningAndDefaultsAreUsed) {
    makeResources();
    writeConfig("[graphics]\nmode=7\nwidth=-5\nheight=720\n");
    EXPECT_EQ(runProgram(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(
        boxes[0],
        "Graphic settings parse error: Error when parsing graphic settings. Default settings are used.");
    EXPECT_GT(watcher->menuReached, 0.0);
}

} // namespace
