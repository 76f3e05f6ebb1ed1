/*
 * Pins down the arithmetic of the star rating and the choice of the cheer, without a scene or a
 * window. The rating tests cover the way from a drag on the track to a share, to the stars shown
 * and to the snapped value. The cheer tests cover the category a result falls into and the entry
 * picked from that category's XML.
 */
#include "menus/result/ResultRating.h"
#include "menus/result/ResultCheers.h"

#include <gtest/gtest.h>

#include <rapidxml/rapidxml.hpp>
#include <set>
#include <string>

// Snapping rounds to the nearest quarter with the half going up, so 0.625 becomes 0.75, while the
// star index counts only whole quarters reached. That is why 0.13 snaps to 0.25 but still shows
// star 0, and 0.9 snaps to 1 but shows star 3. A value above 1 is not pulled back: 1.2 stays 1.2.
TEST(ResultRating, ValuesSnapToTheNearestQuarterAndShowTheirStars) {
    struct Case {
        float value;
        float snapped;
        int32_t stars; // index of the last star shown
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0},    {0.1f, 0.0f, 0}, {0.124f, 0.0f, 0},  {0.13f, 0.25f, 0}, {0.3f, 0.25f, 1},
        {0.5f, 0.5f, 2},    {0.6f, 0.5f, 2}, {0.625f, 0.75f, 2}, {0.74f, 0.75f, 2}, {0.8f, 0.75f, 3},
        {0.874f, 0.75f, 3}, {0.9f, 1.0f, 3}, {1.0f, 1.0f, 4},    {1.2f, 1.2f, 4},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(snapRating(c.value), c.snapped) << c.value;
        EXPECT_EQ(ratingStarIndex(c.value), c.stars) << c.value;
    }
}

// The arguments are the touch, the start of the track and its width: (150 - 100) / 200 = 0.25.
// Touches beyond either end are held at 0 or 1, and a track without width gives 0 instead of a
// division by zero.
TEST(ResultRating, ADragGivesTheShareOfTheTrack) {
    EXPECT_FLOAT_EQ(ratingAtTrack(150.0f, 100.0f, 200.0f), 0.25f);
    EXPECT_FLOAT_EQ(ratingAtTrack(50.0f, 100.0f, 200.0f), 0.0f);
    EXPECT_FLOAT_EQ(ratingAtTrack(400.0f, 100.0f, 200.0f), 1.0f);
    EXPECT_FLOAT_EQ(ratingAtTrack(150.0f, 100.0f, 0.0f), 0.0f);
    // The middle of the third star shows three stars while dragging and snaps to a half on release.
    const float dragged = ratingAtTrack(100.0f + 0.6f * 200.0f, 100.0f, 200.0f);
    EXPECT_EQ(ratingStarIndex(dragged), 2);
    EXPECT_FLOAT_EQ(snapRating(dragged), 0.5f);
}

TEST(ResultCheers, TheCategoryFollowsNewMissionsThenTheClonesRecord) {
    struct Case {
        int32_t newMissions, completed, clones, best, category;
    };
    // With a new mission the category is the number completed, even when 9 clones beat a best of
    // 5. Without one, 9 against 5 gives category 4.
    const Case cases[] = {
        {1, 1, 3, 5, 1}, {1, 3, 3, 5, 3}, {2, 2, 9, 5, 2},
        {0, 2, 9, 5, 4}, {0, 3, 5, 5, 0}, // equal clones and record is no record
        {0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cheerCategory(c.newMissions, c.completed, c.clones, c.best), c.category)
            << c.newMissions << " " << c.completed << " " << c.clones << " " << c.best;
}

TEST(ResultCheers, EntriesArePickedByTheSeedAndTheFirstOfCategoryZeroIsTheTitle) {
    std::string text = "<cheers>"
                       "<category id=\"0\"><cheer name=\"TITLE\"/><cheer name=\"ZERO_B\"/></category>"
                       "<category id=\"4\"><cheer name=\"FOUR_A\"/><cheer name=\"FOUR_B\"/>"
                       "<cheer name=\"FOUR_C\"/></category>"
                       "<category id=\"2\"/>"
                       "</cheers>";
    // The parser works inside the buffer and its nodes point into it, so the text must be writable
    // and outlive the document.
    rapidxml::xml_document<char> document;
    document.parse<0>(text.data());
    const XmlNode* cheers = document.first_node("cheers");

    // The sets gather what 64 seeds give, so the comparison below fails both for an entry never
    // picked and for an unexpected one. The title entry comes out as an empty string.
    std::set<std::string> zero;
    std::set<std::string> four;
    for (uint32_t seed = 0; seed < 64; ++seed) {
        zero.insert(pickCheer(cheers, 0, seed));
        four.insert(pickCheer(cheers, 4, seed));
        // The same seed, the same cheer.
        EXPECT_EQ(pickCheer(cheers, 4, seed), pickCheer(cheers, 4, seed));
    }
    EXPECT_EQ(zero, (std::set<std::string>{"", "ZERO_B"}));
    EXPECT_EQ(four, (std::set<std::string>{"FOUR_A", "FOUR_B", "FOUR_C"}));
    // A category without entries, a category that is absent and a null node each give an empty
    // string.
    EXPECT_EQ(pickCheer(cheers, 2, 5), "");
    EXPECT_EQ(pickCheer(cheers, 3, 5), "");
    EXPECT_EQ(pickCheer(nullptr, 4, 5), "");
}
