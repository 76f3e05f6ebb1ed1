/*
 * Checks the two functions that put numbers into localized text: restorePointAgeText, which picks
 * a wording by whole hours, and localizedTextWithNumber, which fills a number into a text. The
 * fixture loads the sample data's texts before each test and resets them after it. Both functions
 * read the global currentLanguage, so a test that changes it has to put it back to 0.
 */
#include "editor/popups/EditorPopupText.h"
#include "tests/support/FileText.h"

#include "services/localisation/Localisation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

// The restore point's age in words, by whole hours, from the sample data's texts.
namespace {

class EditorPopupTextTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp makes the framework skip the test body, so no test runs without its
    // texts.
    void SetUp() override {
        const std::string texts = readFileText(std::string(QUILLOW_SAMPLE_DATA) + "/lang.json");
        ASSERT_TRUE(loadLocalizations(texts.data(), texts.size()));
    }
    void TearDown() override { resetLocalizations(); }
};

TEST_F(EditorPopupTextTest, TheAgeReadsInHoursUpToTwoDaysThenInWholeDaysUpToAWeek) {
    struct Row {
        int32_t hours;
        const char* english;
        const char* russian;
    };
    // The rows sit on both sides of each change of wording. Days are whole hours divided by 24 and
    // rounded down: 49 and 71 both give 2, 72 gives 3, and 168 gives 7, the last value before the
    // week is over. Any negative age reads as unknown.
    const Row rows[] = {
        {-5, "Unknown", "Неизвестно"},
        {-1, "Unknown", "Неизвестно"},
        {0, "Less than an hour ago", "Меньше часа назад"},
        {1, "An hour ago", "Час назад"},
        {2, "2 hours ago", "2 ч. назад"},
        {48, "48 hours ago", "48 ч. назад"},
        {49, "2 days ago", "2 дн. назад"},
        {71, "2 days ago", "2 дн. назад"},
        {72, "3 days ago", "3 дн. назад"},
        {168, "7 days ago", "7 дн. назад"},
        {169, "Over a week ago", "Больше недели назад"},
        {100000, "Over a week ago", "Больше недели назад"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.hours);
        currentLanguage = 0;
        EXPECT_EQ(restorePointAgeText(row.hours), row.english);
        currentLanguage = 9;
        EXPECT_EQ(restorePointAgeText(row.hours), row.russian);
    }
    // The EXPECTs above don't leave the loop, so this line is reached even after a failed row. The
    // next test writes its texts at index 0 and relies on it.
    currentLanguage = 0;
}

TEST_F(EditorPopupTextTest, ANumberGoesOnlyIntoTheFirstIntegerPlaceOfTheText) {
    // %s is no integer place and is passed over, %d takes the number, and the later %i stays as it
    // is. The lone % at the end checks that a percent sign with nothing after it is copied.
    localizedTexts[localizationKeyHash("TEST_AGE")][0] = "%s and %d, %i%";
    localizedTexts[localizationKeyHash("TEST_PLAIN")][0] = "no place 100%";
    EXPECT_EQ(localizedTextWithNumber("TEST_AGE", 7), "%s and 7, %i%");
    EXPECT_EQ(localizedTextWithNumber("TEST_PLAIN", 7), "no place 100%");
}

} // namespace
