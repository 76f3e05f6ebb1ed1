/*
 * Feeds version texts to checkGLVersion and checks which ones it accepts and what the message box
 * says about the rest. The box hook is replaced by a recorder for the length of the test and put
 * back at the end.
 */
#include "engine/core/base/EngineHooks.h"
#include "engine/core/gl/GL.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

std::vector<std::string> versionBoxes;

TEST(GLVersionTest, RequiresOpenGL20) {
    const auto saved = engineHooks().glMessageBox;
    engineHooks().glMessageBox = [](const char* title, const char* message) {
        versionBoxes.push_back(std::string(title) + ": " + message);
    };
    // Versions compare as numbers, part by part: as text "10.0" would sort below "2.0", and 1.10
    // is still below 2.0 because its major number is 1.
    struct Case {
        const char* version;
        bool accepted;
    } cases[] = {
        {"2.0", true},
        {"2.1 Mesa 22.3.6", true},
        {"4.6.0 NVIDIA 535.54", true},
        {"10.0", true},
        {"1.5.0 Build 7.14.10.4764", false},
        {"1.10", false},
        {"", false},
        {"OpenGL ES 2.0", false}, // not a desktop version text
        {nullptr, false},         // no context
    };
    for (const Case& c : cases) {
        versionBoxes.clear();
        EXPECT_EQ(checkGLVersion(c.version), c.accepted) << (c.version ? c.version : "null");
        // A refused version must raise one box, and an accepted one none.
        EXPECT_EQ(versionBoxes.size(), c.accepted ? 0u : 1u);
    }
    versionBoxes.clear();
    checkGLVersion("1.5.0");
    EXPECT_EQ(versionBoxes,
              std::vector<std::string>{"OpenGL version too old: OpenGL 2.0 or higher is required (your "
                                       "version is 1.5.0). Please upgrade the driver of your video card."});

    // The message is cut to fit its 256-byte buffer.
    versionBoxes.clear();
    std::string longVersion = "1.4 " + std::string(400, 'x');
    checkGLVersion(longVersion.c_str());
    ASSERT_EQ(versionBoxes.size(), 1u);
    // One of the 256 bytes holds the terminator, so 255 characters of message remain after the
    // title.
    EXPECT_EQ(versionBoxes[0].size(), std::string("OpenGL version too old: ").size() + 255);
    engineHooks().glMessageBox = saved;
}

} // namespace
