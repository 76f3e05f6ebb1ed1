/*
 * Checks that a message goes to standard error when no display is set, and to a recorder while one
 * is installed.
 */
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(MessageBoxTest, WithoutADisplayTheTextGoesToStandardError) {
    // Both variables are cleared for the whole process.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    testing::internal::CaptureStderr();
    platform::showMessageBox("Initialization error", "Could not initialize custom resolution.");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Initialization error: Could not initialize custom resolution.\n");
}

TEST(MessageBoxTest, RecorderTakesTheBoxesWhileInstalled) {
    std::string seen;
    platform::setMessageBoxRecorder(
        [&](const char* title, const char* message) { seen = std::string(title) + " / " + message; });
    platform::showMessageBox("OpenGL error", "Missing GL version");
    // Removed before the test ends, since the recorder refers to the local string.
    platform::setMessageBoxRecorder(nullptr);
    EXPECT_EQ(seen, "OpenGL error / Missing GL version");
}

} // namespace
