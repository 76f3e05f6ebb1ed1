#include "services/start/StartState.h"

#include <gtest/gtest.h>

#include <string>

// The start's steps are always recorded; they reach the standard error only while printing is on,
// which a reset turns off again.
TEST(StartStateTest, StepsArePrintedOnlyWhenAsked) {
    resetStartState();
    testing::internal::CaptureStderr();
    recordStartupStep("launch: quiet", 1.0);
    setStartupStepPrinting(true);
    recordStartupStep("launch: interface sheet", 12.5);
    { StartupStepTimer timer("launch: timed"); }
    resetStartState();
    recordStartupStep("launch: after the reset", 3.0);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed.find("quiet"), std::string::npos);
    EXPECT_NE(printed.find("launch: interface sheet: 12.5 ms\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("launch: timed: "), std::string::npos) << printed;
    EXPECT_EQ(printed.find("after the reset"), std::string::npos);
    ASSERT_EQ(startupSteps().size(), 1u);
    EXPECT_EQ(startupSteps()[0].name, "launch: after the reset");
    resetStartState();
}
