// Starts the layout viewer with its trace on a sample document, on an X server of the test's own,
// and drives the document's interactive parts with xdotool as a user does with the mouse and the
// keyboard.

#include "tests/support/PrivateXServer.h"
#include "tests/support/ShellCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

class LayoutViewerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "needs xdotool";
        ASSERT_TRUE(server.isRunning()) << server.error();
    }
    void TearDown() override {
        if (viewer > 0) {
            kill(viewer, SIGKILL);
            waitpid(viewer, nullptr, 0);
        }
        if (output >= 0)
            close(output);
    }

    // Shows a sample document in a window of the given design size (also its size in pixels), with
    // the viewer's options before the document, and returns the window's id, or "" when none came up.
    std::string show(const std::string& document, int width, int height,
                     const std::vector<std::string>& options = {}) {
        int ends[2];
        if (pipe(ends) != 0)
            return "";
        std::vector<std::string> arguments = {LAYOUT_VIEWER, "--trace"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(std::string(QUILLOW_SAMPLE_RESOURCES) + document);
        arguments.push_back(std::to_string(width));
        arguments.push_back(std::to_string(height));
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        viewer = fork();
        if (viewer == 0) {
            dup2(ends[1], STDOUT_FILENO);
            close(ends[0]);
            close(ends[1]);
            execv(LAYOUT_VIEWER, argv.data());
            _exit(127);
        }
        close(ends[1]);
        output = ends[0];
        if (viewer <= 0)
            return "";
        // The search walks every window of the shared X server; a window that another test's program
        // closes during the walk ends xdotool with BadWindow, so an empty answer is asked again.
        window.clear();
        for (int attempt = 0; attempt < 3 && window.empty(); ++attempt)
            window = capture("timeout 600 xdotool search --sync --onlyvisible --name '^Quillow layout "
                             "viewer$' | head -n 1");
        return window;
    }

    // Runs xdotool with the given arguments.
    static bool xdotool(const std::string& arguments) {
        return std::system(("xdotool " + arguments).c_str()) == 0;
    }
    std::string at(int x, int y) const {
        return "mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y);
    }

    // The lines the viewer printed until `count` of them came or `wait` passed.
    std::vector<std::string> lines(size_t count, std::chrono::milliseconds wait = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (received.size() < count && std::chrono::steady_clock::now() < deadline && readSome())
            ;
        return received;
    }

    // Reads until the viewer prints `line` after the line the last wait found (true) or `wait`
    // passes.
    bool waitFor(const std::string& line, std::chrono::milliseconds wait = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;; ++searched) {
            while (searched == received.size()) {
                if (std::chrono::steady_clock::now() >= deadline || !readSome())
                    return false;
            }
            if (received[searched] == line) {
                ++searched;
                return true;
            }
        }
    }

    // Waits up to 50 ms for output and takes in its complete lines; false once the viewer's output
    // has ended.
    bool readSome() {
        pollfd ready{output, POLLIN, 0};
        if (poll(&ready, 1, 50) <= 0)
            return true;
        char buffer[256];
        const ssize_t length = read(output, buffer, sizeof buffer);
        if (length <= 0)
            return false;
        pending.append(buffer, static_cast<size_t>(length));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
            received.push_back(pending.substr(0, end));
        return true;
    }

    // A display of the test's own, so that no other test's window takes the pointer.
    PrivateXServer& server = PrivateXServer::start(1280, 720);
    pid_t viewer = -1;
    int output = -1;
    std::string window;
    std::string pending;
    std::vector<std::string> received;
    size_t searched = 0; // the lines before it have been looked through by waitFor
};

TEST_F(LayoutViewerWindowTest, PressAndReleaseOnTheButtonSendsItsEventsOnce) {
    // The 240 x 160 document fills the window; its button (tag 2) is centred at (120, 40) from the
    // bottom left, 120 x 28 points large.
    ASSERT_FALSE(show("controls-demo.ccbi", 240, 160).empty()) << "no viewer window";
    // A press beside the button first: it sends nothing.
    ASSERT_TRUE(xdotool(at(20, 20) + " mousedown 1 mouseup 1"));
    ASSERT_TRUE(xdotool(at(120, 120) + " mousedown 1"));
    ASSERT_TRUE(xdotool("mouseup 1"));
    // The document binds its handler to touch up inside; the viewer listens to touch down and up.
    EXPECT_EQ(lines(3),
              (std::vector<std::string>{"control 2: touch down", "handler of control 2: touch up inside",
                                        "control 2: touch up inside"}));
    // Nothing more comes.
    EXPECT_EQ(lines(4, std::chrono::milliseconds(500)).size(), 3u);
}

// The scroll view's offset in a trace line "scroll offset <x> <y>".
bool offsetOf(const std::string& line, float& x, float& y) {
    return std::sscanf(line.c_str(), "scroll offset %f %f", &x, &y) == 2;
}

TEST_F(LayoutViewerWindowTest, DraggingTheScrollViewMovesItsContentWithThePointer) {
    // The vertical scroll view covers the window's middle (at least 60 to 270 x 40 to 220 points
    // from the bottom left); its list is taller than it.
    ASSERT_FALSE(show("demo-scroll.ccbi", 480, 320).empty()) << "no viewer window";
    ASSERT_FALSE(lines(1).empty());
    float startX = 0, startY = 0;
    ASSERT_TRUE(offsetOf(received[0], startX, startY)) << received[0];
    // Upwards by 90 pixels, in steps, the button held.
    ASSERT_TRUE(xdotool(at(150, 250) + " mousedown 1"));
    for (int y = 235; y >= 160; y -= 15)
        ASSERT_TRUE(xdotool(at(150, y)));
    ASSERT_TRUE(xdotool("mouseup 1"));
    // The first offset that differs from the start: the content follows the pointer up, so the
    // offset grows in y and stays in x.
    lines(8);
    float x = startX, y = startY;
    for (size_t i = 1; i < received.size() && x == startX && y == startY; ++i)
        ASSERT_TRUE(offsetOf(received[i], x, y)) << received[i];
    EXPECT_GT(y, startY) << "the offset never changed";
    EXPECT_EQ(x, startX);
}

TEST_F(LayoutViewerWindowTest, ArrowKeysMoveThePopupFocusAndEnterActivatesTheFocusedButton) {
    // The keys go through the game's menu key bindings to the popup's pad navigator; the first
    // button starts with the focus. The document itself prints nothing unless it is touched.
    ASSERT_FALSE(show("controls-demo.ccbi", 960, 540,
                      {"--popup", "Leave the level?", "Your progress will be lost.", "--button", "Leave",
                       "--button", "Stay"})
                     .empty())
        << "no viewer window";
    // Keys are ignored while the popup slides in.
    ASSERT_TRUE(waitFor("popup open"));
    const std::string key = "key --window " + window + " ";
    ASSERT_TRUE(xdotool(key + "Right"));
    ASSERT_TRUE(waitFor("popup focus: Stay"));
    // Right on the rightmost button leads nowhere; the Left after it goes back.
    ASSERT_TRUE(xdotool(key + "Right Left"));
    ASSERT_TRUE(waitFor("popup focus: Leave"));
    ASSERT_TRUE(xdotool(key + "Right"));
    ASSERT_TRUE(waitFor("popup focus: Stay"));
    ASSERT_TRUE(xdotool(key + "Return"));
    ASSERT_TRUE(waitFor("popup focus: none"));
    EXPECT_EQ(received, (std::vector<std::string>{"popup focus: Leave", "popup open", "popup focus: Stay",
                                                  "popup focus: Leave", "popup focus: Stay",
                                                  "popup button activated: Stay", "popup focus: none"}));
    // Nothing more comes: the popup slides out without another callback.
    EXPECT_EQ(lines(received.size() + 1, std::chrono::milliseconds(500)).size(), 7u);
}

} // namespace

namespace {

// The trace lines about one control, "control <tag>: ...".
std::vector<std::string> linesOfControl(const std::vector<std::string>& lines, int tag) {
    const std::string prefix = "control " + std::to_string(tag) + ":";
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.compare(0, prefix.size(), prefix) == 0)
            found.push_back(line);
    return found;
}

TEST_F(LayoutViewerWindowTest, ANumberTypedIntoTheValueSliderBecomesItsValue) {
    // The 320 x 120 document fills the window; its value slider (tag 5, range 0 to 100, at 10) is
    // 240 x 48 points centred in it, and its number field is centred 6 points above the middle.
    ASSERT_FALSE(show("value-slider-demo.ccbi", 320, 120).empty()) << "no viewer window";
    ASSERT_TRUE(xdotool(at(160, 54) + " mousedown 1"));
    ASSERT_TRUE(xdotool("mouseup 1"));
    ASSERT_TRUE(xdotool("type --delay 30 42"));
    ASSERT_TRUE(xdotool("key Return"));
    // The slider reports the new value once; its field's own events come as those of control -1.
    std::vector<std::string> slider;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (slider.empty() && std::chrono::steady_clock::now() < deadline)
        slider = linesOfControl(lines(received.size() + 1, std::chrono::milliseconds(200)), 5);
    EXPECT_EQ(slider, (std::vector<std::string>{"control 5: value changed (value 42)"}));
    // Nothing more comes from the slider.
    EXPECT_EQ(linesOfControl(lines(received.size() + 1, std::chrono::milliseconds(500)), 5).size(), 1u);
    // The field's events are named by what they mean for a text field: its text changes (at least
    // once per digit typed), then its editing ends.
    const std::vector<std::string> field = linesOfControl(received, -1);
    ASSERT_GE(field.size(), 3u);
    EXPECT_EQ(field.back(), "control -1: editing ended");
    for (size_t i = 0; i + 1 < field.size(); ++i)
        EXPECT_EQ(field[i], "control -1: text changed");
}

// A document that cannot be shown is refused in one line before any window opens: the viewer runs
// here without a display.
TEST(LayoutViewerDocumentTest, ADocumentThatCannotBeShownIsNamedWithWhatIsWrong) {
    char pattern[] = "/tmp/layout-viewer-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    auto write = [&](const std::string& name, const std::string& bytes) {
        const std::string path = folder + "/" + name;
        if (FILE* file = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
        return path;
    };
    // One "Mystery" node: string table {"Mystery"}, no timelines, auto-play -1, the root record.
    const std::string mystery = std::string("ibcc\x0c\x00\x02\x00\x07", 9) + "Mystery" +
                                std::string("\x01\x02\x01\x01\x01\x01\x01\x01", 8);
    std::string version4 = mystery;
    version4[4] = '\x14';
    const std::string folderName = folder + "/folder.ccbi";
    ASSERT_EQ(mkdir(folderName.c_str(), 0700), 0);
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {folder + "/missing.ccbi", "no such file"},
        {folderName, "a folder, not a file"},
        {write("empty.ccbi", ""), "empty, not a layout document"},
        {write("text.ccbi", "hello"), "not a layout document (it does not start with \"ibcc\")"},
        {write("v4.ccbi", version4), "a layout document of version 4; only version 5 is read"},
        {write("cut.ccbi", mystery.substr(0, 12)), "a damaged layout document"},
        {write("mystery.ccbi", mystery), "no loader for the node class \"Mystery\""},
        {write("mystery.bin", mystery), "not a layout document name (it must end in \".ccbi\")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(LAYOUT_VIEWER) + " '" +
                                    c.path + "' 2>&1 >/dev/null; echo \"exit $?\"";
        EXPECT_EQ(capture(command), c.path + ": " + c.message + "\nexit 1");
    }
    std::system(("rm -rf '" + folder + "'").c_str());
}

} // namespace
