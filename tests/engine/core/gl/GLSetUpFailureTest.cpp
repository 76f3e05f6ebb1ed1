/*
 * Drives the steps of the OpenGL set-up (version check, loader status, installing the entry
 * points) with made-up input and checks what each one reports. The fixture swaps the log and
 * message box hooks for recorders and puts the function table back to its no-ops around each test.
 * completeDriver supplies a full table, from which tests knock out entries to imitate a poorer
 * driver. A failing step must leave the global table as it was, while missing framebuffer entries
 * alone do not count as a failure.
 */
#include "engine/core/base/EngineHooks.h"
#include "engine/core/gl/GL.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

using namespace engine;

namespace {

// The hook lambdas capture nothing, so they record into globals, which SetUp empties before each
// test.
std::vector<std::string> logLines;
std::vector<std::string> boxes;

// Stand-ins for a driver's entry points; the tests only compare them, never call them.
template <class R, class... Args> R GLAPIENTRY driverEntry(Args...) {
    if constexpr (!std::is_void_v<R>)
        return R{};
}

template <class R, class... Args> void fill(R(GLAPIENTRY*& entry)(Args...)) {
    entry = driverEntry<R, Args...>;
}

// The table a loader hands over for a driver that has every entry point: one stand-in in every
// entry, and one of its own in createShader.
GLFunctions completeDriver() {
    GLFunctions table{};
    using Entry = void (*)();
    // Views the table as a plain array of function pointers, which holds only while GLFunctions
    // contains nothing else. Copying with memcpy avoids reading the struct through a pointer of
    // another type.
    Entry entries[sizeof(GLFunctions) / sizeof(Entry)];
    std::memcpy(entries, &table, sizeof table);
    for (Entry& entry : entries)
        entry = driverEntry<void>;
    std::memcpy(&table, entries, sizeof table);
    // Gives createShader a pointer unlike the shared one, so a comparison on it cannot pass by way
    // of some other entry.
    fill(table.createShader);
    return table;
}

// Comparing raw bytes suits a table made of pointers alone; padding could make equal tables
// differ.
bool sameTable(const GLFunctions& a, const GLFunctions& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The GL set-up's steps with their reports recorded: the log lines, the message boxes
// ("title: message") and the failure text handed back.
class GLSetUpFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        logLines.clear();
        boxes.clear();
        // Comes before the recorders are set, as a later reset would remove them again.
        resetEngineHooks();
        engineHooks().glLog = [](const char* text) { logLines.emplace_back(text); };
        engineHooks().glMessageBox = [](const char* title, const char* message) {
            boxes.push_back(std::string(title) + ": " + message);
        };
        resetGLFunctions();
    }
    void TearDown() override {
        resetEngineHooks();
        resetGLFunctions();
    }
};

TEST_F(GLSetUpFailureTest, EachFailingStepIsNamedInTheLogTheBoxAndTheFailureText) {
    struct Case {
        const char* name;
        std::function<bool(std::string*)> step;
        std::string failure;
        std::string box;
    };
    const Case cases[] = {
        {"version too old", [](std::string* failure) { return checkGLVersion("1.5.0 Build 7", failure); },
         "version check: the context reports version \"1.5.0 Build 7\", 2.0 or higher is required",
         "OpenGL version too old: OpenGL 2.0 or higher is required (your version is 1.5.0 Build 7). Please "
         "upgrade the driver of your video card."},
        {"no version", [](std::string* failure) { return checkGLVersion(nullptr, failure); },
         "version check: the context reports no version (is one current?)",
         "OpenGL version too old: OpenGL 2.0 or higher is required (your version is unknown). Please "
         "upgrade the driver of your video card."},
        {"loader status",
         [](std::string* failure) { return checkGLLoaderStatus(GLEW_ERROR_NO_GL_VERSION, failure); },
         "GLEW initialisation: status 1 (Missing GL version)",
         "OpenGL error: GLEW could not load the OpenGL entry points: Missing GL version (status 1)."},
        {"missing entry points",
         [](std::string* failure) {
             // Two entries are missing and both must be named, so the check has to go through the
             // whole table and not stop at the first gap.
             GLFunctions loaded = completeDriver();
             loaded.createShader = nullptr;
             loaded.linkProgram = nullptr;
             return installGLFunctions(loaded, failure);
         },
         "entry points: the driver lacks glCreateShader, glLinkProgram",
         "OpenGL error: The OpenGL driver lacks entry points the game needs (glCreateShader, "
         "glLinkProgram). Please upgrade the driver of your video card."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case because the closing call with a null failure pointer reports once
        // more, and the comparisons below expect a single entry.
        logLines.clear();
        boxes.clear();
        const GLFunctions before = gl;
        std::string failure;
        EXPECT_FALSE(c.step(&failure));
        EXPECT_EQ(failure, c.failure);
        // Comparing whole vectors also proves that the failure was reported once and not repeated.
        EXPECT_EQ(logLines, std::vector<std::string>{"OpenGL set-up failed: " + c.failure});
        EXPECT_EQ(boxes, std::vector<std::string>{c.box});
        EXPECT_TRUE(sameTable(gl, before)); // a failed step installs nothing
        // The same report without a place for the failure text.
        EXPECT_FALSE(c.step(nullptr));
    }
}

TEST_F(GLSetUpFailureTest, StepsThatPassReportNothing) {
    EXPECT_TRUE(checkGLVersion("2.1 Mesa 22.3.6"));
    EXPECT_TRUE(checkGLLoaderStatus(GLEW_OK));
    EXPECT_TRUE(logLines.empty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(GLSetUpFailureTest, FramebufferEntriesAreOptionalAndStayNoOpsWhenMissing) {
    // SetUp has just reset the table, so this copy holds the no-ops that missing entries are
    // compared with.
    const GLFunctions noOps = gl;
    struct Case {
        bool withFramebuffers;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.withFramebuffers);
        // Without this the second pass would still hold the entries installed by the first, and a
        // missing one would not show its no-op.
        resetGLFunctions();
        GLFunctions loaded = completeDriver();
        if (!c.withFramebuffers) {
            loaded.genFramebuffers = nullptr;
            loaded.bindFramebuffer = nullptr;
            loaded.checkFramebufferStatus = nullptr;
        }
        std::string failure;
        // A null framebuffer entry is accepted here, whereas a null createShader makes the same
        // call fail.
        ASSERT_TRUE(installGLFunctions(loaded, &failure));
        EXPECT_EQ(failure, "");
        EXPECT_EQ(gl.createShader, loaded.createShader);
        EXPECT_EQ(glHasFramebuffers(), c.withFramebuffers);
        EXPECT_EQ(gl.genFramebuffers, c.withFramebuffers ? loaded.genFramebuffers : noOps.genFramebuffers);
        EXPECT_EQ(gl.checkFramebufferStatus,
                  c.withFramebuffers ? loaded.checkFramebufferStatus : noOps.checkFramebufferStatus);
        // Was not removed in either pass, so it is installed even when the driver is judged to
        // have no framebuffers.
        EXPECT_EQ(gl.renderbufferStorage, loaded.renderbufferStorage);
    }
    EXPECT_TRUE(logLines.empty());
}

} // namespace
