// The main menu's backdrop level by time of day and progress, for the first menu of a run and for
// a menu re-entered through the loading scene.
#include "FrontProgress.h"

#include "menus/front/MainMenuScene.h"

#include <gtest/gtest.h>

namespace {

// The time of day is kept as a plain number so that a row can also pass one outside 0 to 3.
struct BackdropCase {
    const char* name;
    bool atStart;
    int32_t timeOfDay;
    FrontProgressRow progress;
    int32_t level;
};

// The rows at 79 and 80 completed levels pin the threshold from both sides. Dawn changes to 1808
// and night to 488, each for its own last pack or from 80 levels on; a newly opened pack three
// counts for dawn only at the start.
const BackdropCase kBackdropCases[] = {
    {"fresh_dawn", true, 0, {}, 106},
    {"fresh_day", true, 1, {}, 108},
    {"fresh_dusk", true, 2, {}, 109},
    {"fresh_night", true, 3, {}, 110},
    {"night_last_pack_two", true, 3, {.lastPack = 2}, 488},
    {"night_79_completed", true, 3, {.completed = 79}, 110},
    {"night_80_completed", true, 3, {.completed = 80}, 488},
    {"dawn_last_pack_three", true, 0, {.lastPack = 3}, 1808},
    {"dawn_79_completed", true, 0, {.completed = 79}, 106},
    {"dawn_80_completed", true, 0, {.completed = 80}, 1808},
    {"dawn_pack_three_new_at_start", true, 0, {.packThreeNew = true}, 1808},
    {"dawn_pack_three_new_reentered", false, 0, {.packThreeNew = true}, 106},
    {"dawn_last_pack_two_stays", true, 0, {.lastPack = 2}, 106},
    {"night_last_pack_three_stays", false, 3, {.lastPack = 3}, 110},
    {"night_reentered_80_completed", false, 3, {.completed = 80}, 488},
    {"day_never_changes", true, 1, {.lastPack = 3, .completed = 80, .packThreeNew = true}, 108},
    {"dusk_never_changes", false, 2, {.lastPack = 2, .completed = 80}, 109},
    {"other_time_is_night", true, 7, {}, 110},
};

class BackdropLevelTest : public ::testing::TestWithParam<BackdropCase> {};

TEST_P(BackdropLevelTest, FollowsTimeOfDayAndProgress) {
    // Must live through the whole test: it sends the save to a temporary data folder and fills the
    // level list before apply() writes the row, and its destructor resets both.
    FrontProgress progress;
    const BackdropCase& row = GetParam();
    FrontProgress::apply(row.progress);
    // For the last row 7 goes through timeOfDayFrom and must give night's 110.
    EXPECT_EQ(MainMenuScene::backdropLevel(timeOfDayFrom(row.timeOfDay), row.atStart), row.level);
}

INSTANTIATE_TEST_SUITE_P(Rows, BackdropLevelTest, ::testing::ValuesIn(kBackdropCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
