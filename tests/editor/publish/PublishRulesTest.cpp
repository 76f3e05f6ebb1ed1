/*
 * Pins down the rules of the publish flow that need no scene: level names, nickname lengths, the
 * frame rate limit and the picture's file name. The rules are plain functions, so the tests feed
 * them tables of values, mostly on both sides of a limit.
 */
#include "editor/publish/PublishRules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One level name and the expected answer: 0 for too short, 1 for too long, 2 for a default name or
// a copy, or kNameValid.
struct NameCase {
    const char* name;
    int32_t problem;
};

// The default name counts only at the start and in capitals, while "(COPY)" is refused wherever it
// stands.
TEST(PublishRules, LevelNamesAreRefusedForLengthDefaultNamesAndCopies) {
    // "\xc3\xa9" is one character of two bytes.
    const NameCase cases[] = {
        {"MY LEVEL 3", 2},
        {"MY LEVEL", 2},
        {"X (COPY) Y", 2},
        {"(COPY)", 2},
        {"A MY LEVEL", publish_rules::kNameValid},
        {"my level 3", publish_rules::kNameValid},
        {"AB", 0},
        {"", 0},
        {"ABC", publish_rules::kNameValid},
        {"ABCDEFGHIJKLMNOP", publish_rules::kNameValid},
        {"ABCDEFGHIJKLMNOPQ", 1},
        {"\xc3\xa9\xc3\xa9\xc3\xa9", publish_rules::kNameValid},
        {"\xc3\xa9\xc3\xa9", 0},
        // Sixteen two-byte characters (32 bytes) still fit.
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9"
         "\xc3\xa9\xc3\xa9\xc3\xa9",
         publish_rules::kNameValid},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(publish_rules::levelNameProblem(c.name), c.problem) << c.name;
}

// Length is counted in characters, so three two-byte letters pass.
TEST(PublishRules, NicknamesAreCheckedOnlyWithThreeToSixteenCharacters) {
    const std::pair<const char*, bool> cases[] = {
        {"", false},
        {"AB", false},
        {"ABC", true},
        {"\xc3\xa9\xc3\xa9\xc3\xa9", true},
        {"ABCDEFGHIJKLMNOP", true},
        {"ABCDEFGHIJKLMNOPQ", false},
    };
    for (const auto& [name, accepted] : cases)
        EXPECT_EQ(publish_rules::nicknameLengthAccepted(name), accepted) << name;
}

// The limit itself passes and nothing is rounded: 29.9 is too low. A negative average is not.
TEST(PublishRules, TheFrameRateLimitIsThirtyOrFifteenOnAPoorDevice) {
    struct Case {
        float average;
        bool poor;
        bool tooLow;
    };
    const Case cases[] = {
        {29.0f, false, true}, {30.0f, false, false}, {29.9f, false, true},  {14.0f, true, true},
        {15.0f, true, false}, {29.0f, true, false},  {-1.0f, false, false}, {0.0f, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(publish_rules::frameRateTooLow(c.average, c.poor), c.tooLow) << c.average << " " << c.poor;
}

TEST(PublishRules, ThePublishedPictureIsNamedByGameMode) {
    EXPECT_STREQ(publish_rules::publishedPictureName(GameMode::SinglePlayer), "mySP_0.jpg");
    EXPECT_STREQ(publish_rules::publishedPictureName(GameMode::Coop), "myCOOP_0.jpg");
    EXPECT_STREQ(publish_rules::publishedPictureName(GameMode::Multiplayer), "myMP_0.jpg");
    // A mode number of 7 ends up with the multiplayer name.
    EXPECT_STREQ(publish_rules::publishedPictureName(gameModeFrom(7)), "myMP_0.jpg");
}

} // namespace
