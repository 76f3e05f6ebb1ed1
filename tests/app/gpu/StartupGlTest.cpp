// The program's start under an X server with Mesa, on the sample data: the window opens on the
// splash, the edition's card is up 2 s of game time after the first frame, and the main menu
// runs within 10 s of game time. Game time is what the director hands its scheduler, so a
// loaded machine draws fewer frames but sees the same start. The engine's clock moves by a twentieth
// of a second per frame, plus a microsecond per reading so that waits on it end: a frame that takes
// long in wall time (a screenshot, a loaded machine) skips no game time, and a slow build under
// sanitizers still reaches the main menu in a few hundred frames. Each test runs the whole program once in
// this process (CTest gives every test a process of its own), in a data folder of its own holding a
// copy of the sample data's Resources (links would lead the data-name resolver out of the folder).
//
// Start-up figures: every run prints the timed steps of the start. With QUILLOW_STARTUP_DATA naming
// another data folder (one holding "Resources/"), the run uses that folder and the digests of its
// own files, for measuring a larger data set.

#include "app/GameMain.h"
#include "app/splash/SplashScene.h"
#include "app/standins/StandInScene.h"
#include "engine/core/base/EngineLog.h"
#include "engine/core/base/Object.h"
#include "engine/core/runtime/Scheduler.h"
#include "engine/scene/director/Director.h"
#include "menus/front/MainMenuScene.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "play/screens/MenuScene.h"
#include "save/format/SaveFile.h"
#include "services/data/DataFileCheck.h"
#include "services/digest/Sha512Hasher.h"
#include "services/start/StartState.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/ProgramView.h"
#include "tests/support/ScreenCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

double nowSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The engine's clock for these runs: 50 ms per frame, a microsecond per reading.
class FrameStepClock : public platform::Clock {
public:
    uint64_t nowNanoseconds() const override { return now.fetch_add(1000) + 1000; }
    void nextFrame() { now.fetch_add(50000000u); }

private:
    mutable std::atomic<uint64_t> now{1000000000u};
};

// The edition's card, teal (28, 132, 144), fills the middle of the picture at full opacity.
bool showsCard(const golden::Image& image) {
    if (image.width <= 300 || image.height <= 0)
        return false;
    const uint8_t* middle =
        &image.rgb[(static_cast<size_t>(image.height / 2) * image.width + image.width / 2) * 3];
    return std::abs(middle[0] - 28) <= 6 && std::abs(middle[1] - 132) <= 6 && std::abs(middle[2] - 144) <= 6;
}

// Watches the program frame by frame from the director's scheduler: notes the first splash frame,
// for a test that asks, takes screenshots while the edition's card should be up (left in the build
// folder as startup-splash-2s-<test>.png: the tests run side by side, each writes its own) and ends
// the program once the main menu runs (or after four minutes of wall time, so that a broken start
// cannot hang the test).
class StartWatcher : public engine::Object {
public:
    void update(float dt) override {
        if (clock)
            clock->nextFrame();
        engine::Director* director = engine::Director::instance();
        const engine::Scene* running = programview::scene();
        const double now = nowSeconds();
        if (firstSplashFrame < 0.0 && dynamic_cast<const SplashScene*>(running)) {
            firstSplashFrame = now;
            gameTime = 0.0;
        } else if (firstSplashFrame >= 0.0) {
            gameTime += dt;
        }
        // Only the frames that a picture may show are drawn (drawing is most of a frame's time with the
        // software renderer); the scenes, their actions and the frame count go on in every frame.
        const bool shotsDue =
            takesShots && firstSplashFrame >= 0.0 && !cardSeen && gameTime >= 1.5 && gameTime <= 2.4;
        // The maker's card is up alone from the first frame to 1.0 s: its picture is taken at 0.6 s,
        // with frames drawn from 0.3 s on so that the X server shows one of them.
        const bool makerDue = takesMakerShot && firstSplashFrame >= 0.0 && makerScreen.width == 0 &&
                              gameTime >= 0.3 && gameTime <= 0.9;
        director->setFrameDrawing(shotsDue || makerDue);
        if (firstSplashFrame < 0.0)
            return;
        if (makerDue && gameTime >= 0.6 && golden::readScreen(makerScreen))
            golden::writePng((shotPath.parent_path() / ("maker-" + shotPath.filename().string())).string(),
                             makerScreen);
        // The edition's card is fully up from 1.5 s to 2.5 s of game time. What the X server shows
        // can lag the update by a frame or two, so pictures are taken every tenth of a second from
        // 1.7 s on until one shows the whole card; the test checks the last one taken.
        if (shotsDue && gameTime >= nextShotAt) {
            nextShotAt = gameTime + 0.1;
            screenTaken = true;
            if (golden::readScreen(screen)) {
                golden::writePng(shotPath.string(), screen);
                cardSeen = showsCard(screen);
            }
        }
        // The intro and the main menu are scenes of their own.
        const std::string name = dynamic_cast<const MenuScene*>(running)       ? "MenuScene"
                                 : dynamic_cast<const MainMenuScene*>(running) ? "MainMenuScene"
                                                                               : standInName(running);
        if (menuReached < 0.0 && (name == "MainMenuScene" || name == "MenuScene")) {
            menuReached = gameTime;
            reached = name;
            director->end();
        } else if (now - firstSplashFrame > 240.0) {
            director->end();
        }
    }

    bool takesShots = false;     // the splash's pictures, for a test that looks at them
    bool takesMakerShot = false; // the maker's card's picture, for a test that looks at it
    golden::Image makerScreen;
    double firstSplashFrame = -1.0; // wall time, for the guard against a hang
    double gameTime = 0.0;          // game time since the first splash frame
    bool screenTaken = false;
    bool cardSeen = false;
    double nextShotAt = 1.7;
    golden::Image screen;
    double menuReached = -1.0;
    std::string reached; // the stand-in that ended the run
    std::filesystem::path shotPath;
    FrameStepClock* clock = nullptr; // moved on each frame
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
        engine::setEngineLogSink([this](const char* line) {
            std::fprintf(stderr, "%s\n", line);
            log.emplace_back(line);
        });
    }
    void TearDown() override {
        engine::setEngineLogSink(nullptr);
        platform::setMessageBoxRecorder(nullptr);
        platform::setClock(nullptr);
        if (watcher)
            watcher->release();
        if (chdir(fs::temp_directory_path().c_str()) != 0)
            ADD_FAILURE() << "cannot leave the data folder";
        fs::remove_all(folder);
    }

    // The data folder's Resources: a copy of the source's (hard links where the file system allows
    // them), with a line added to the named file.
    void makeResources(const std::string& altered = {}) {
        const fs::path resources = folder / "Resources";
        std::error_code linked;
        fs::copy(source, resources, fs::copy_options::recursive | fs::copy_options::create_hard_links,
                 linked);
        if (linked) {
            fs::remove_all(resources);
            fs::copy(source, resources, fs::copy_options::recursive);
        }
        if (!altered.empty()) {
            const fs::path target = resources / altered;
            fs::remove(target);
            fs::copy_file(source / altered, target);
            std::ofstream(target, std::ios::app) << "<!-- changed -->\n";
        }
    }

    // Takes the named file of the data folder's Resources away, or puts the bytes in its place (never
    // through the hard link, which would change the source).
    void replaceResource(const std::string& name, const char* bytes) {
        const fs::path target = folder / "Resources" / name;
        fs::remove(target);
        if (bytes)
            std::ofstream(target, std::ios::binary) << bytes;
    }

    // The player's save, with or without the intro seen.
    void writeSave(bool introShown) {
        SaveData data;
        data.global.introShown = introShown ? 1 : 0;
        const std::vector<unsigned char> bytes = writeSaveFile(data);
        std::ofstream(folder / "Quillow" / "data" / "save_1.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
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
        watcher->takesShots = splashShots;
        watcher->takesMakerShot = makerShot;
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        watcher->shotPath = buildFolder / ("startup-splash-2s-" + test + ".png");
        // Measuring a data set's start wants the wall clock's frames.
        if (!std::getenv("QUILLOW_STARTUP_DATA")) {
            platform::setClock(&stepClock);
            watcher->clock = &stepClock;
        }
        engine::Director::instance()->getScheduler()->scheduleUpdateForTarget(watcher, -1000, false);
        int result = runGame();
        for (const StartupStep& step : programview::startSteps())
            std::printf("start-up step: %-32s %9.1f ms\n", step.name.c_str(), step.milliseconds);
        std::printf("start-up: main menu %.2f s after the first splash frame\n", watcher->menuReached);
        return result;
    }

    PrivateXServer& server = PrivateXServer::start(1920, 1080);
    fs::path buildFolder; // where the test started, in the build tree
    fs::path folder;
    fs::path source;
    std::vector<std::string> boxes;
    std::vector<std::string> log;
    FrameStepClock stepClock;
    StartWatcher* watcher = nullptr; // kept alive by the scheduler until the director goes
    bool splashShots = false;        // whether the run takes the splash's pictures
    bool makerShot = false;          // whether the run takes the maker's card's picture
};

// The centre pixel of a picture.
const uint8_t* centre(const golden::Image& image) {
    return &image.rgb[(static_cast<size_t>(image.height / 2) * image.width + image.width / 2) * 3];
}

TEST_F(StartupGlTest, SplashShowsTheEditionCardThenTheMainMenuFollows) {
    makeResources();
    writeSave(true);
    splashShots = true;
    EXPECT_EQ(runProgram(), 0);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_FALSE(programview::saveFoundDamaged());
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
    EXPECT_EQ(watcher->reached, "MainMenuScene");
    EXPECT_GT(watcher->menuReached, 4.0); // three cards and the fade take their time
    EXPECT_LT(watcher->menuReached, 10.0);
    // Every sound sample, particle list and sheet of the sample data was found and read.
    for (const std::string& line : log) {
        EXPECT_EQ(line.find("cannot"), std::string::npos) << line;
        EXPECT_EQ(line.find("not a name inside the data"), std::string::npos) << line;
    }
}

// The maker's card shows from the first frame, before the rest of its sheet is read, as it shows
// drawn from the whole sheet: the card and a margin around it match the golden picture taken when the
// first frame waited for the whole sheet, down to its last row (which the filter blends with the
// sheet's clear row below it).
TEST_F(StartupGlTest, SplashShowsTheMakersWholeCardFromTheFirstFrame) {
    makeResources();
    writeSave(true);
    makerShot = true;
    EXPECT_EQ(runProgram(), 0);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    const golden::Image& s = watcher->makerScreen;
    ASSERT_GT(s.width, 0) << "no picture of the maker's card";
    auto lit = [&s](int x, int y) {
        const uint8_t* p = &s.rgb[(static_cast<size_t>(y) * s.width + x) * 3];
        return p[0] + p[1] + p[2] > 0;
    };
    int top = -1, bottom = -1, left = -1, right = -1;
    for (int y = 0; y < s.height; ++y) {
        if (lit(s.width / 2, y)) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    }
    for (int x = 0; x < s.width; ++x) {
        if (lit(x, s.height / 2)) {
            left = left < 0 ? x : left;
            right = x;
        }
    }
    ASSERT_GE(top, 0) << "nothing drawn in the middle column";
    ASSERT_GE(left, 0) << "nothing drawn in the middle row";
    EXPECT_NEAR(top + bottom, s.height - 1, 2) << "the card is not centred: rows " << top << " to " << bottom;
    constexpr int margin = 4;
    const golden::Image card = golden::crop(s, left - margin, top - margin, right - left + 1 + 2 * margin,
                                            bottom - top + 1 + 2 * margin);
    ASSERT_GT(card.width, 0) << "the card reaches the picture's edge";
    EXPECT_TRUE(golden::matchesGolden("startup-maker-card", card, 3, 0.0005));
}

// Timing the start as a whole process: the program ends after its first splash frame, having
// recorded the main thread's processor time up to it.
TEST_F(StartupGlTest, FirstFrameSwitchEndsTheProgramAfterTheSplashsFirstFrame) {
    makeResources();
    writeSave(true);
    setenv("QUILLOW_STARTUP_STEPS", "first-frame", 1);
    const int result = runProgram();
    unsetenv("QUILLOW_STARTUP_STEPS");
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_GE(watcher->firstSplashFrame, 0.0) << "the splash never ran";
    EXPECT_LT(watcher->menuReached, 0.0) << "the program went on to " << watcher->reached;
    double processorTime = -1.0;
    for (const StartupStep& step : startupSteps())
        if (step.name == "first splash frame: main thread's processor time")
            processorTime = step.milliseconds;
    EXPECT_GT(processorTime, 0.0);
}

TEST_F(StartupGlTest, AlteredDataFileShowsOneBoxAndTheGameGoesOnWithoutSaving) {
    makeResources("tips.xml");
    writeSave(true);
    EXPECT_EQ(runProgram(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Quillow: File: tips.xml has been modified. Progress is not saved.");
    EXPECT_TRUE(programview::saveFoundDamaged());
    EXPECT_GT(watcher->menuReached, 0.0) << "the game did not go on to the main menu";
}

TEST_F(StartupGlTest, InvalidGraphicsSectionShowsItsWarningAndDefaultsAreUsed) {
    makeResources();
    writeSave(true);
    writeConfig("[graphics]\nmode=7\nwidth=-5\nheight=720\n");
    EXPECT_EQ(runProgram(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(
        boxes[0],
        "Graphic settings parse error: Error when parsing graphic settings. Default settings are used.");
    EXPECT_GT(watcher->menuReached, 0.0);
}

// A file the program cannot run without, missing or spoilt: one box names it, and the program ends
// before the splash.
struct RequiredFileCase {
    const char* name;
    const char* file;  // in Resources/
    const char* bytes; // put in its place; null: the file is taken away
    const char* box;
};

// Names the row's file in the test listing, in place of its bytes.
void PrintTo(const RequiredFileCase& row, std::ostream* out) {
    *out << row.file;
}

class RequiredFileStartupGlTest : public StartupGlTest,
                                  public ::testing::WithParamInterface<RequiredFileCase> {};

TEST_P(RequiredFileStartupGlTest, ShowsOneBoxNamingTheFileAndTheProgramEnds) {
    const RequiredFileCase& row = GetParam();
    makeResources();
    replaceResource(row.file, row.bytes);
    writeSave(true);
    EXPECT_EQ(runProgram(), 1);
    EXPECT_EQ(boxes, std::vector<std::string>{row.box});
    EXPECT_LT(watcher->firstSplashFrame, 0.0) << "the splash ran";
    EXPECT_EQ(watcher->reached, "");
}

const RequiredFileCase requiredFileCases[] = {
    {"TextsMissing", "lang.json", nullptr, R"(Quillow: The data file "lang.json" could not be read.)"},
    {"TextsNotJson", "lang.json", R"({"POPUP_NO": ["No"],)",
     R"(Quillow: The data file "lang.json" is not well-formed JSON.)"},
    {"MainMenuStatisticsMissing", "menu-main-stats.ccbi", nullptr,
     R"(Quillow: The data file "menu-main-stats.ccbi" could not be read.)"},
};

INSTANTIATE_TEST_SUITE_P(DataFolders, RequiredFileStartupGlTest, ::testing::ValuesIn(requiredFileCases),
                         [](const ::testing::TestParamInfo<RequiredFileCase>& info) {
                             return info.param.name;
                         });

} // namespace

TEST_F(StartupGlTest, ASaveWithoutTheIntroSeenGoesToTheIntro) {
    makeResources();
    writeSave(false);
    EXPECT_EQ(runProgram(), 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(watcher->reached, "MenuScene");
}

namespace {

std::vector<int32_t> levelIdsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    SaveData data;
    readSaveFile(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), data);
    std::vector<int32_t> ids;
    for (const auto& [id, record] : data.levels)
        ids.push_back(id);
    return ids;
}

} // namespace

// A local save that holds no progress (or none), beside a cloud copy of the store (intro seen, three
// level records): the program keeps the local file, restores the copy and goes to the main menu, and
// the copy keeps its records.
class UnusableLocalSaveGlTest : public StartupGlTest {
protected:
    void runWithLocalSave(const std::optional<std::string>& local) {
        makeResources();
        const fs::path data = folder / "Quillow" / "data";
        SaveData cloud;
        cloud.global.introShown = 1;
        for (int32_t id : {2, 3, 4})
            cloud.levels[id].flags = levelCompleted;
        const std::vector<unsigned char> bytes = writeSaveFile(cloud);
        std::ofstream(data / "cloud_1_steamsave_1.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (local)
            std::ofstream(data / "save_1.bin", std::ios::binary) << *local;

        EXPECT_EQ(runProgram(), 0);
        EXPECT_EQ(watcher->reached, "MainMenuScene") << "the restored progress has seen the intro";
        const std::vector<int32_t> threeLevels{2, 3, 4};
        EXPECT_EQ(levelIdsOf(data / "cloud_1_steamsave_1.bin"), threeLevels);
        EXPECT_EQ(levelIdsOf(data / "save_1.bin"), threeLevels);
        std::ifstream kept(data / "save_1.bin.damaged-1", std::ios::binary);
        ASSERT_EQ(kept.good(), local.has_value());
        if (local) {
            EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), *local);
        }
    }
};

TEST_F(UnusableLocalSaveGlTest, AMissingOneIsRestoredFromTheCloudCopy) {
    runWithLocalSave(std::nullopt);
}

TEST_F(UnusableLocalSaveGlTest, AnEmptyOneIsKeptAndTheCloudCopyRestored) {
    runWithLocalSave("");
}

TEST_F(UnusableLocalSaveGlTest, OneWithAWrongMagicIsKeptAndTheCloudCopyRestored) {
    runWithLocalSave(std::string("\x66\xF7\x18\x00", 4) + std::string(178, '\0'));
}

TEST_F(UnusableLocalSaveGlTest, OneWhoseChecksumsFailIsKeptAndTheCloudCopyRestored) {
    std::ifstream damaged(std::string(QUILLOW_FIXTURES) + "/save/damaged.bin", std::ios::binary);
    runWithLocalSave(std::string(std::istreambuf_iterator<char>(damaged), {}));
}
