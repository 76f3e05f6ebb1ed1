/*
 * Keeps the leaderboard slots in one static array, which buildLeaderboardTable() fills in place
 * and leaderboardTable() hands out by const reference. A reference to a slot obtained before the
 * build therefore shows the filled entry afterwards. The position in the name list is the slot, so
 * the list, the number rule and the best-time ranges have to change together.
 */
#include "services/data/LeaderboardTable.h"

#include <array>

namespace {

std::array<LeaderboardSlot, leaderboardSlotCount>& slots() {
    static std::array<LeaderboardSlot, leaderboardSlotCount> table;
    return table;
}

} // namespace

const LeaderboardSlot& leaderboardTable(int slot) {
    // A slot outside the table reads as the empty slot.
    static const LeaderboardSlot empty;
    if (slot < 0 || slot >= leaderboardSlotCount)
        return empty;
    return slots()[slot];
}

void buildLeaderboardTable() {
    // An entry inserted in the middle shifts the later slots, and a short list would leave null
    // pointers, which cannot be assigned to a std::string.
    static const char* const names[leaderboardSlotCount] = {
        "clones_saved_total_new",
        "missions_completed_total_new",
        "clones_saved_level_pack_0",
        "missions_completed_level_pack_0",
        "clones_saved_level_pack_1",
        "missions_completed_level_pack_1",
        "clones_saved_level_pack_2",
        "missions_completed_level_pack_2",
        "clones_saved_level_pack_3",
        "missions_completed_level_pack_3",
        "clones_saved_level_pack_4",
        "missions_completed_level_pack_4",
        "clones_saved_total_coop",
        "missions_completed_total_coop",
        "clones_saved_level_pack_0_coop",
        "missions_completed_level_pack_0_coop",
        "clones_saved_level_pack_1_coop",
        "missions_completed_level_pack_1_coop",
        "clones_saved_level_pack_2_coop",
        "missions_completed_level_pack_2_coop",
        "clones_saved_level_pack_3_coop",
        "missions_completed_level_pack_3_coop",
        "best_time_total",
        "best_time_level_pack_0",
        "best_time_level_pack_1",
        "best_time_level_pack_2",
        "best_time_level_pack_3",
        "",
        "best_time_total_coop",
        "best_time_level_pack_0_coop",
        "best_time_level_pack_1_coop",
        "best_time_level_pack_2_coop",
        "best_time_level_pack_3_coop",
        "clones_saved_total_editor",
    };
    for (int slot = 0; slot < leaderboardSlotCount; ++slot) {
        LeaderboardSlot& entry = slots()[slot];
        entry.name = names[slot];
        entry.platformIdentifier.clear();
        // Slots 0 to 26 keep their own number, slot 27 gets 0 and later ones move down by one: 26
        // gives 26, 28 gives 27, 33 gives 32. Slot 0 also has number 0, so a number alone does not
        // tell the slot.
        entry.number = slot < 27 ? slot : slot == 27 ? 0 : slot - 1;
        const bool bestTime = (slot >= 22 && slot <= 26) || (slot >= 28 && slot <= 32);
        entry.sort =
            bestTime ? StorePlatform::BoardSort::SmallestFirst : StorePlatform::BoardSort::LargestFirst;
    }
}
