// The program's start on a damaged file of its own data or of the user's: every row runs the whole
// launch (program entry, the application's launch, the first frames of the splash) over the fake
// window system on a copy of the sample data with one file replaced. A damaged file never ends the
// process: it gives a box (naming the file where the game cannot run without it) or a log line.
#include "app/GameMain.h"
#include "tests/support/FakeViewFixture.h"
#include "tests/support/NestedText.h"

#include "app/splash/SplashScene.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "platform/NullAudioBackend.h"
#include "services/data/DataFileCheck.h"
#include "services/gamedata/GameData.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A sound project of one event whose value `field` is given as `value`.
std::string soundProjectWith(const std::string& field) {
    return R"({"project": "QuillowSoundEvents", "categories": ["master", "master/playcategory"],
               "groups": [{"path": "Objects", "events": [{"name": "a", "sample": "a.wav", )" +
           field + "}]}]}";
}

const char* iconLetter(platform::MessageBoxIcon icon) {
    switch (icon) {
    case platform::MessageBoxIcon::Information:
        return "I";
    case platform::MessageBoxIcon::Warning:
        return "W";
    case platform::MessageBoxIcon::Error:
        return "E";
    }
    return "?";
}

class LaunchDataFilesTest : public FakeViewTest {
protected:
    void SetUp() override {
        FakeViewTest::SetUp();
        platform::setMessageBoxIconRecorder(
            [this](const char* title, const char* message, platform::MessageBoxIcon icon) {
                boxes.push_back(std::string(iconLetter(icon)) + " " + title + ": " + message);
            });
        GameData::setAudioBackendFactory(
            [](const platform::LowLevelSettings&) { return std::make_unique<platform::NullAudioBackend>(); });
        home = fs::current_path();
        // The run ends itself some frames after the splash's first one (a frame every 17 passes).
        system.fakeEvents.onPoll = [this] {
            clock.advanceMilliseconds(1);
            if (++passes == 600)
                system.fakeEvents.postQuit(0);
        };
    }

    void TearDown() override {
        fs::current_path(home);
        platform::setMessageBoxIconRecorder(nullptr);
        GameData::setAudioBackendFactory(nullptr);
        resetDataFileCheck();
        resetGameData();
        engine::FileUtils::purgeFileUtils();
        FakeViewTest::TearDown();
    }

    std::string configPath() const { return dataTree.path("xdg/Quillow/data/config.ini"); }

    // What one run of the program showed.
    struct Outcome {
        bool exited = false; // false: the process ended by a signal (a crash)
        int exitCode = -1;
        std::vector<std::string> boxes;
        std::vector<std::string> log;

        bool logHas(const std::string& text) const {
            for (const std::string& line : log)
                if (line.find(text) != std::string::npos)
                    return true;
            return false;
        }
    };

    // A fresh copy of the sample data with the file written over (taken away when there are no
    // bytes), and a user folder that holds only what the row gives; then the program's run in it, in
    // a process of its own (the launch keeps process-wide state, and a crash must fail the row, not
    // the test program).
    Outcome launch(const std::string& file, const std::optional<std::string>& bytes,
                   const std::function<void()>& before = {}) {
        fs::current_path(home);
        fs::remove_all(dataTree.path("run"));
        fs::remove_all(dataTree.path("xdg"));
        fs::create_directories(dataTree.path("run"));
        fs::copy(QUILLOW_SAMPLE_RESOURCES, dataTree.path("run/Resources"), fs::copy_options::recursive);
        if (file == "config.ini")
            dataTree.write("xdg/Quillow/data/config.ini", bytes.value_or(""));
        else if (!file.empty() && bytes)
            dataTree.write("run/Resources/" + file, *bytes);
        else if (!file.empty())
            fs::remove(dataTree.path("run/Resources/" + file));
        const std::string report = dataTree.path("report");
        fs::remove(report);
        std::fflush(nullptr);
        pid_t child = fork();
        if (child == 0) {
            fs::current_path(dataTree.path("run"));
            engine::FileUtils::purgeFileUtils();
            // As a process of its own would start: the splash's first frame (with the one-time
            // preload) still to come, no sheet loaded.
            resetDataFileCheck();
            resetSplashFlags();
            engine::SpriteFrameCache::destroyInstance();
            *DesktopConfig::instance() = DesktopConfig();
            DesktopConfig::firstRun = false;
            boxes.clear();
            log.clear();
            passes = 0;
            if (before)
                before();
            int code = 0;
            try {
                code = runGame();
            } catch (...) {
                _exit(kUncaughtException); // the program would have ended by abort
            }
            // The exit code, then each box and log line, each record ended by a separator.
            std::ofstream out(report, std::ios::binary);
            out << code << kSeparator;
            for (const std::string& box : boxes)
                out << 'B' << box << kSeparator;
            for (const std::string& line : log)
                out << 'L' << line << kSeparator;
            out.close();
            _exit(0);
        }
        Outcome outcome;
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            if (child > 0 && WIFSIGNALED(status))
                ADD_FAILURE() << "the program ended by signal " << WTERMSIG(status);
            if (child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == kUncaughtException)
                ADD_FAILURE() << "the program ended by an uncaught exception";
            return outcome;
        }
        std::string text = TempTree::read(report);
        size_t at = text.find(kSeparator);
        if (at == std::string::npos)
            return outcome;
        outcome.exited = true;
        outcome.exitCode = std::stoi(text.substr(0, at));
        for (size_t next = text.find(kSeparator, at + 1); next != std::string::npos;
             at = next, next = text.find(kSeparator, at + 1)) {
            std::string record = text.substr(at + 1, next - at - 1);
            (record[0] == 'B' ? outcome.boxes : outcome.log).push_back(record.substr(1));
        }
        return outcome;
    }

    static constexpr char kSeparator = '\x1e';
    static constexpr int kUncaughtException = 3;
    fs::path home;
    int passes = 0;
};

TEST_F(LaunchDataFilesTest, ADamagedFileGivesABoxOrALogLineAndNeverEndsTheProcess) {
    struct Row {
        const char* name;
        const char* file;                 // in Resources/, or "config.ini" in the user's data folder
        std::optional<std::string> bytes; // none: the file is taken away
        int exitCode;
        std::vector<std::string> boxes; // icon letter, title and message
        const char* logLine;            // a part of one log line; null for none
    };
    const std::string itemsCut = R"({ "Items": [)";
    const Row rows[] = {
        {"the sample data as built", "", "", 0, {}, nullptr},
        // The sound: the game runs on, silent.
        {"sound project with a word for a boolean",
         "audio/QuillowSoundEvents.json",
         soundProjectWith(R"("loop": "yes")"),
         0,
         {},
         "audio/QuillowSoundEvents.json cannot be read"},
        {"sound project with an object for a category",
         "audio/QuillowSoundEvents.json",
         soundProjectWith(R"("category": {})"),
         0,
         {},
         "audio/QuillowSoundEvents.json cannot be read"},
        {"sound project nested 1,100 deep",
         "audio/QuillowSoundEvents.json",
         R"({"project": "QuillowSoundEvents", "groups": )" + nestedText("[", "]", 1100) + "}",
         0,
         {},
         "audio/QuillowSoundEvents.json cannot be read"},
        // The texts: without them every text would show its key.
        {"texts missing",
         "lang.json",
         std::nullopt,
         1,
         {R"(E Quillow: The data file "lang.json" could not be read.)"},
         "lang.json"},
        {"texts that are not JSON",
         "lang.json",
         R"({"POPUP_NO": ["No"],)",
         1,
         {R"(E Quillow: The data file "lang.json" is not well-formed JSON.)"},
         "lang.json"},
        {"texts nested 1,100 deep",
         "lang.json",
         R"({"KEY": )" + nestedText("[", "]", 1100) + "}",
         1,
         {R"(E Quillow: The data file "lang.json" is not well-formed JSON.)"},
         "lang.json"},
        // A layout document the main menu is built from: without it the menu would show its backdrop
        // and answer no key.
        {"main menu's buttons missing",
         "main-menu-main.ccbi",
         std::nullopt,
         1,
         {R"(E Quillow: The data file "main-menu-main.ccbi" could not be read.)"},
         "main-menu-main.ccbi"},
        {"options icon missing",
         "options-icon.ccbi",
         std::nullopt,
         1,
         {R"(E Quillow: The data file "options-icon.ccbi" could not be read.)"},
         "options-icon.ccbi"},
        {"social icon missing",
         "social-icon.ccbi",
         std::nullopt,
         1,
         {R"(E Quillow: The data file "social-icon.ccbi" could not be read.)"},
         "social-icon.ccbi"},
        {"main menu's statistics missing",
         "menu-main-stats.ccbi",
         std::nullopt,
         1,
         {R"(E Quillow: The data file "menu-main-stats.ccbi" could not be read.)"},
         "menu-main-stats.ccbi"},
        {"continue popup missing",
         "continue-or-main-menu-popup.ccbi",
         std::nullopt,
         1,
         {R"(E Quillow: The data file "continue-or-main-menu-popup.ccbi" could not be read.)"},
         "continue-or-main-menu-popup.ccbi"},
        // Documents the menu does without: it is built all the same.
        {"editor panel missing", "main-menu-editor.ccbi", std::nullopt, 0, {}, nullptr},
        {"news icon missing", "news-icon.ccbi", std::nullopt, 0, {}, nullptr},
        // A required definition file: one box naming it, and the launch stops.
        {"item definitions cut short",
         "Items.json",
         itemsCut,
         1,
         {R"(E Quillow: The data file "Items.json" is not well-formed JSON.)"},
         "Items.json"},
        {"item definitions nested 1,100 deep",
         "Items.json",
         R"({"Items": )" + nestedText("[", "]", 1100) + "}",
         1,
         {R"(E Quillow: The data file "Items.json" is not well-formed JSON.)"},
         "Items.json"},
        {"tips nested 300,000 deep",
         "tips.xml",
         "<tips>" + nestedText("<a>", "</a>", 300000) + "</tips>",
         1,
         {R"(E Quillow: The data file "tips.xml" is not well-formed XML (elements nest deeper than 256 levels).)"},
         "tips.xml"},
        // A sprite sheet whose texture lies outside the data is not loaded.
        {"splash sheet naming a texture outside the data",
         "hd2x/splash_consoles.plist",
         R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>frames</key><dict/>)"
         R"(<key>metadata</key><dict><key>format</key><integer>2</integer><key>textureFileName</key>)"
         R"(<string>../../../../outside.png</string></dict></dict></plist>)",
         0,
         {},
         "\"../../../../outside.png\" is not a name inside the data"},
        // The configuration: the boxes of the display settings carry their icons.
        {"graphics section that cannot be used",
         "config.ini",
         "[graphics]\nmode = 7\n",
         0,
         {"W Graphic settings parse error: Error when parsing graphic settings. Default settings are used."},
         nullptr},
        {"custom resolution the display does not have",
         "config.ini",
         "[graphics]\nmode = 2\nwidth = 100000\nheight = 100000\n",
         1,
         {"E Initialization error: Could not initialize custom resolution."},
         nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Outcome run = launch(row.file, row.bytes);
        EXPECT_TRUE(run.exited);
        if (!run.exited)
            continue;
        EXPECT_EQ(run.exitCode, row.exitCode);
        EXPECT_EQ(run.boxes, row.boxes);
        if (row.logLine) {
            EXPECT_TRUE(run.logHas(row.logLine)) << "no log line with: " << row.logLine;
        }
    }
}

TEST_F(LaunchDataFilesTest, TheDataCheckBoxShowsTheErrorIcon) {
    Outcome run = launch("", "", [] { dataFileDigests()["tips.xml"] = std::string(128, '0'); });
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.boxes, std::vector<std::string>{
                             "E Quillow: File: tips.xml has been modified. Progress is not saved."});
}

TEST_F(LaunchDataFilesTest, AConfigurationLineThatCannotBeReadCostsNoOtherLine) {
    struct Row {
        const char* name;
        std::string badLine;
    };
    const Row rows[] = {
        {"a line without \"=\"", "just some words"},
        {"a comment longer than the reader's line", "; " + std::string(300, 'x') + " and more words"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string text = "[graphics]\nmode = 1\nwidth = 1600\nheight = 900\nbloom = false\n" +
                                 row.badLine + "\nhd = false\n[keyboard]\nplayer1_jump = w\nrestart = f5\n";
        Outcome run = launch("config.ini", text);
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.boxes.empty());
        const std::string written = TempTree::read(configPath());
        for (const char* kept : {"mode = 1\n", "width = 1600\n", "height = 900\n", "bloom = false\n",
                                 "hd = false\n", "player1_jump = w\n", "restart = f5\n"})
            EXPECT_NE(written.find(kept), std::string::npos) << kept << " is lost:\n" << written;
        // The file as the user left it is kept beside the rewritten one.
        EXPECT_EQ(TempTree::read(configPath() + ".damaged-1"), text);
        EXPECT_TRUE(run.logHas("config.ini.damaged-1"));
    }
}

// A run killed while its writer thread held a written save leaves "<file>.<process>.<n>.tmp" behind;
// the next start removes it before it writes anything, and leaves the user's own files alone.
TEST_F(LaunchDataFilesTest, TheTemporaryFilesOfAKilledRunGoAtTheNextStart) {
    const pid_t killed = fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        ::pause();
        _exit(0);
    }
    ::kill(killed, SIGKILL);
    ASSERT_EQ(waitpid(killed, nullptr, 0), killed);
    const std::string leftover = "editor_save_1.dat." + std::to_string(killed) + ".7.tmp";
    Outcome run = launch("", std::nullopt, [&] {
        dataTree.write("xdg/Quillow/data/" + leftover, std::string(4096, 'x'));
        dataTree.write("xdg/Quillow/data/notes.tmp", "the user's own");
    });
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(fs::exists(dataTree.path("xdg/Quillow/data/" + leftover)));
    EXPECT_TRUE(fs::exists(dataTree.path("xdg/Quillow/data/notes.tmp")));
    for (const auto& entry : fs::directory_iterator(dataTree.path("xdg/Quillow/data")))
        EXPECT_TRUE(entry.path().filename() == "notes.tmp" || entry.path().extension() != ".tmp")
            << entry.path();
}

TEST_F(LaunchDataFilesTest, AWindowLargerThanTheDisplayIsBroughtWithinItAndSoWrittenBack) {
    system.fakeDisplay.setDesktop(1920, 1080);
    struct Row {
        const char* width;
        const char* height;
        int32_t expectedWidth;
        int32_t expectedHeight;
    };
    const Row rows[] = {
        {"2147483647", "2147483647", 1080, 1080},
        {"100000", "100000", 1080, 1080},
        {"3840", "2160", 1920, 1080},
        {"1600", "900", 1600, 900}, // fits: unchanged
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width);
        Outcome run = launch("config.ini", std::string("[graphics]\nmode = 1\nwidth = ") + row.width +
                                               "\nheight = " + row.height + "\n");
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.exitCode, 0);
        const std::string written = TempTree::read(configPath());
        EXPECT_NE(written.find("width = " + std::to_string(row.expectedWidth) + "\n"), std::string::npos)
            << written;
        EXPECT_NE(written.find("height = " + std::to_string(row.expectedHeight) + "\n"), std::string::npos)
            << written;
    }
}

// The window is made at the size the configuration gives it, never at a stand-in size that is then
// changed: its GL drawable starts at the first frame's size, so no black frame goes before the splash.
TEST_F(LaunchDataFilesTest, TheWindowIsMadeAtTheSizeItTakes) {
    system.fakeDisplay.setDesktop(1920, 1080);
    system.fakeDisplay.modes = {{1280, 1024, 60}};
    struct Row {
        const char* name;
        const char* graphics;
        const char* madeAt;
    };
    const Row rows[] = {
        {"fullscreen", "mode = 0\nwidth = 800\nheight = 600\n", "1920x1080"},
        {"windowed", "mode = 1\nwidth = 1600\nheight = 900\n", "1600x900"},
        {"windowed, larger than the display", "mode = 1\nwidth = 3840\nheight = 2160\n", "1920x1080"},
        {"a custom resolution the display offers", "mode = 2\nwidth = 1280\nheight = 1024\n", "1280x1024"},
        // The start ends with its message; the window it made for nothing keeps the stand-in size.
        {"a custom resolution the display lacks", "mode = 2\nwidth = 1234\nheight = 567\n", "1000x1000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Outcome run = launch("config.ini", std::string("[graphics]\n") + row.graphics, [this] {
            system.prepareWindow = [this](platform::FakeWindow& window) {
                log.push_back("made at " + std::to_string(window.width) + "x" +
                              std::to_string(window.height));
            };
        });
        ASSERT_TRUE(run.exited);
        EXPECT_TRUE(run.logHas(std::string("made at ") + row.madeAt)) << ::testing::PrintToString(run.log);
    }
}

// The sample data holds the splash sheet at both resolutions the game uses, the double one drawn
// at twice the size, so that the cards fill as much of the screen at content scale 2 as at 1.
TEST(SampleDataResolutionTest, TheSplashSheetIsDrawnAtTwiceTheSizeForDoubleResolution) {
    auto pngSize = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        unsigned char header[24] = {};
        in.read(reinterpret_cast<char*>(header), sizeof header);
        auto big = [&header](int at) {
            return (uint32_t(header[at]) << 24) | (uint32_t(header[at + 1]) << 16) |
                   (uint32_t(header[at + 2]) << 8) | uint32_t(header[at + 3]);
        };
        return std::make_pair(big(16), big(20)); // IHDR width and height
    };
    const std::string resources = QUILLOW_SAMPLE_RESOURCES;
    auto single = pngSize(resources + "/hd/splash_consoles.png");
    auto twice = pngSize(resources + "/hd2x/splash_consoles.png");
    ASSERT_GT(single.first, 0u);
    EXPECT_EQ(twice.first, 2 * single.first);
    EXPECT_EQ(twice.second, 2 * single.second);
    const std::string list = TempTree::read(resources + "/hd2x/splash_consoles.plist");
    EXPECT_NE(list.find("{{1,1},{960,480}}"), std::string::npos) << list;
}

} // namespace
