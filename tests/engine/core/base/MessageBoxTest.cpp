#include "engine/core/base/MessageBox.h"

#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The engine's box takes its arguments in the platform's order, title first.
TEST(MessageBoxTest, EngineBoxShowsTheTitleAsCaption) {
    std::string seen;
    platform::setMessageBoxRecorder(
        [&](const char* title, const char* message) { seen = std::string(title) + " / " + message; });
    engine::showMessageBox("Initialization error", "Could not initialize custom resolution.");
    platform::setMessageBoxRecorder(nullptr);
    EXPECT_EQ(seen, "Initialization error / Could not initialize custom resolution.");
}

} // namespace
