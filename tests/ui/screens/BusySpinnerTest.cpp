// The busy spinner's fade: the delay of its first showing, the steps by the frame time, the bounds.
#include "ui/screens/BusySpinner.h"

#include <gtest/gtest.h>

#include <cstdint>

using engine::ui::BusySpinner;

namespace {

TEST(BusySpinnerTest, TheFirstShowingWaitsOutItsDelayThenFadesByTheFrameTime) {
    struct Step {
        bool visible;
        float dt;
        int32_t opacity;
        bool changed;
    };
    // The delay of 0.5 s is counted down by the frames first (the frame that takes it below 0 still
    // waits), then each frame moves the opacity by trunc(dt x 1000), clamped; a later showing fades
    // in at once.
    const Step steps[] = {
        {true, 0.1f, 0, false},       {true, 0.1f, 0, false},  {true, 0.1f, 0, false},
        {true, 0.1f, 0, false},       {true, 0.2f, 0, false},  {true, 0.1f, 100, true},
        {true, 0.1f, 200, true},      {true, 0.1f, 255, true}, {true, 0.1f, 255, false},
        {false, 0.1f, 155, true},     {false, 0.1f, 55, true}, {false, 0.1f, 0, true},
        {false, 0.1f, 0, false},      {true, 0.1f, 100, true}, {true, 0.016f, 116, true},
        {false, 0.0005f, 116, false},
    };
    float delay = 0.5f;
    int32_t opacity = 0;
    int i = 0;
    for (const Step& step : steps) {
        EXPECT_EQ(BusySpinner::stepFade(step.visible, delay, opacity, step.dt), step.changed) << i;
        EXPECT_EQ(opacity, step.opacity) << i;
        ++i;
    }
}

} // namespace
