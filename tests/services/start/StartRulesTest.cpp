/*
 * Tables of inputs and expected results for the rules used at the start: the design size of a
 * frame, the windowed height, the resolution kind, the saved language and the splash's time of
 * day. The rules are free functions called with plain values, and no test hands anything on to the
 * next. Each loop adds its case to the failure message, so that the failing row can be found.
 */
#include "services/start/StartRules.h"

#include <gtest/gtest.h>

namespace {

TEST(StartRulesTest, DesignResolutionOfFrameShapes) {
    struct Case {
        uint32_t width, height;
        float designWidth, designHeight, extraHeight;
    };
    // Neither side goes below 1137.78 × 640. 1024x768 has aspect 1.3333, so the width stays and
    // the height is 1137.78 / 1.3333 = 853.33, which is 213.33 above 640. 2560x1080 has aspect
    // 2.3704, so the height stays and the width is 640 × 2.3704 = 1517.04.
    const Case cases[] = {
        {1024, 768, 1137.7778f, 853.3333f, 213.3333f}, // 4:3: full width, taller than 640
        {1920, 1080, 1137.7778f, 640.0f, 0.0f},        // 16:9
        {1280, 720, 1137.7778f, 640.0f, 0.0f},         // 16:9 at another size
        {2560, 1080, 1517.037f, 640.0f, 0.0f},         // 21:9: 640 high, wider
        {1280, 1024, 1137.7778f, 910.2222f, 270.2222f},
    };
    for (const Case& c : cases) {
        DesignResolution design = designResolutionFor(c.width, c.height);
        EXPECT_NEAR(design.width, c.designWidth, 1e-3) << c.width << "x" << c.height;
        EXPECT_NEAR(design.height, c.designHeight, 1e-3) << c.width << "x" << c.height;
        EXPECT_NEAR(design.extraHeight, c.extraHeight, 1e-3) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(design.aspect, static_cast<float>(c.width) / static_cast<float>(c.height));
    }
    // A frame without area gives no design size rather than a division by zero.
    DesignResolution none = designResolutionFor(0, 0);
    EXPECT_EQ(none.width, 0.0f);
    EXPECT_EQ(none.height, 0.0f);
}

TEST(StartRulesTest, WindowedSizeIsClampedTo16By9) {
    struct Case {
        int32_t width, height, expectedHeight;
    };
    const Case cases[] = {
        {1920, 800, 1080},  // 2.4: made 16:9 by its height
        {1280, 1024, 1024}, // narrower: unchanged
        {1920, 1080, 1080}, // exactly 16:9: unchanged
        {1001, 400, 563},   // 1001 × 0.5625 = 563.06, truncated
        {800, 0, 0},        // no height: left alone
    };
    for (const Case& c : cases) {
        // The height is changed in place, so a copy goes in and the case keeps the original for
        // the message.
        int32_t height = c.height;
        clampWindowedSize(c.width, height);
        EXPECT_EQ(height, c.expectedHeight) << c.width << "x" << c.height;
    }
}

TEST(StartRulesTest, ResolutionKindFolderAndScale) {
    // In these calls 6 takes both the 2 and the true; with either one missing the kind is 3.
    EXPECT_EQ(chooseResolutionKind(2, true), 6);
    EXPECT_EQ(chooseResolutionKind(2, false), 3);
    EXPECT_EQ(chooseResolutionKind(0, true), 3);
    struct Case {
        int32_t kind;
        const char* folder;
        float scale;
    };
    // Kinds 0 and 7 lie just outside 1 to 6 and get the folder and scale of kind 3.
    const Case cases[] = {
        {1, "sd", 0.5f},        {2, "vita", 0.85f}, {3, "hd", 1.0f}, {4, "hdready", 1.125f},
        {5, "fullhd", 1.6875f}, {6, "hd2x", 2.0f},  {0, "hd", 1.0f}, {7, "hd", 1.0f},
    };
    for (const Case& c : cases) {
        ResolutionKind info = resolutionKindInfo(c.kind);
        EXPECT_STREQ(info.folder, c.folder) << c.kind;
        EXPECT_FLOAT_EQ(info.scale, c.scale) << c.kind;
    }
}

TEST(StartRulesTest, SavedLanguageIndex) {
    EXPECT_EQ(languageFromSavedIndex(0), 0);
    EXPECT_EQ(languageFromSavedIndex(3), 3);
    EXPECT_EQ(languageFromSavedIndex(11), 11);
    EXPECT_EQ(languageFromSavedIndex(12), 0); // the last language has no texts of its own here
    EXPECT_EQ(languageFromSavedIndex(200), 0);
}

TEST(StartRulesTest, SplashTimeOfDayFromProgress) {
    struct Case {
        const char* name;
        SplashProgress progress;
        int32_t expected;
    };
    // The rows show which value wins: a first number of 2 or 3 decides before the flag, and the
    // flag before the two counts. With 6 of 6 the given Dusk counts, which is 2; with 3 of 6 the
    // last number counts, which is 1.
    const Case cases[] = {
        {"last pack 2 is night whatever the progress", {2, true, 5, 5, TimeOfDay::Day, 2}, 3},
        {"last pack 3 is dawn whatever the progress", {3, false, 5, 5, TimeOfDay::Dusk, 2}, 0},
        {"pack 3 still new gives dawn", {0, true, 5, 5, TimeOfDay::Dusk, 2}, 0},
        {"a finished pack gives the last level's time", {0, false, 6, 6, TimeOfDay::Dusk, 1}, 2},
        {"an unfinished pack gives its highest stage", {1, false, 3, 6, TimeOfDay::Dusk, 1}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(numberOf(splashTimeOfDay(c.progress)), c.expected) << c.name;
}

} // namespace
