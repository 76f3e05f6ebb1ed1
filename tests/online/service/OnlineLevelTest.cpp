// The online level record's clearing: what it resets, to which values, and what it keeps.
#include "online/service/OnlineLevel.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Every member of the record, one per line, so that a difference names the member.
std::string describe(const OnlineLevel& level) {
    std::ostringstream out;
    // The enums go through numberOf because scoped enums have no stream output. The two data
    // pointers are cast to const void* so that their addresses are printed; as character pointers
    // they would be read as text up to a zero byte, which the test's three bytes don't contain.
    out << "levelId " << level.levelId << "\nserviceLevelId " << level.serviceLevelId << "\npackId "
        << level.packId << "\ntimeOfDay " << numberOf(level.timeOfDay) << "\ngameMode "
        << numberOf(level.gameMode) << "\ncount " << level.count << "\nlevelName " << level.levelName
        << "\ntimeStamp " << level.timeStamp << "\nbackgroundLayerChangeCount "
        << level.backgroundLayerChangeCount << "\nmappedDeviceLevelId " << level.mappedDeviceLevelId
        << "\ntestPlayCount " << level.testPlayCount << "\ndataUrl " << level.dataUrl << "\nthumbnailUrl "
        << level.thumbnailUrl << "\nlevelData " << static_cast<const void*>(level.levelData) << " "
        << level.levelDataLength << "\nthumbnail " << static_cast<const void*>(level.thumbnail) << " "
        << level.thumbnailLength << "\nshortId " << level.shortId << "\ntimestampText " << level.timestampText
        << "\nauthorName " << level.authorName << "\ntext " << level.text << "\ndifficultyFactor "
        << level.difficultyFactor << "\nfunFactor " << level.funFactor << "\nplayedCount "
        << level.playedCount << "\nlocalLevelFile " << level.localLevelFile << "\nlocalThumbnailFile "
        << level.localThumbnailFile << "\nversion " << level.version << "\nisUpdate " << level.isUpdate
        << "\nfbUserId " << level.fbUserId << "\nundoCount " << level.undoCount << "\nautoThumbnails "
        << level.autoThumbnails << "\npublished " << level.published << "\nofficial " << level.official
        << "\nunfinished " << level.unfinished << "\ncomingSoon " << level.comingSoon << "\ndisplayOpacity "
        << int(level.displayOpacity) << "\n";
    // One line for each entry, so a lost or an added entry of the map shows up as a line of its
    // own.
    for (const auto& [key, value] : level.meta)
        out << "meta " << key << "=" << value << "\n";
    return out.str();
}

TEST(OnlineLevelTest, ClearResetsTheRecordButKeepsTheEditorCountsAndTheMetaMap) {
    // An array on the stack, which the record merely points to. Clearing may drop the pointers but
    // must not free them.
    const unsigned char bytes[] = {1, 2, 3};
    // From here to the clearing, members are given values that differ from those of a fresh
    // record; a member that clear() forgot would otherwise go unnoticed. The stamp 1700000000 and
    // the 5 behind it are the two constructor values expected to survive.
    OnlineLevel level(7, 2, TimeOfDay::Night, GameMode::Multiplayer, 42, "Name", 1700000000, 5, 9, 4);
    level.serviceLevelId = "L";
    level.dataUrl = "https://d";
    level.thumbnailUrl = "https://t";
    level.levelData = bytes;
    level.levelDataLength = 3;
    level.thumbnail = bytes;
    level.thumbnailLength = 2;
    level.shortId = "S";
    level.timestampText = "T";
    level.authorName = "A";
    level.text = "x";
    level.difficultyFactor = 2.5f;
    level.funFactor = 3.5f;
    level.playedCount = 12;
    level.localLevelFile = "level.bin";
    level.localThumbnailFile = "thumb.png";
    level.version = 6;
    level.isUpdate = true;
    level.fbUserId = "F";
    level.undoCount = 30;
    level.meta["k"] = "v";
    level.autoThumbnails = false;
    level.published = true;
    level.official = true;
    level.unfinished = true;
    level.comingSoon = true;
    level.displayOpacity = 80;

    level.clear();

    // The constructed record, but for the counts that clearing gives values of their own and what it
    // keeps.
    OnlineLevel expected;
    // A fresh record has a count of 100, so clearing is not the same as constructing anew: it
    // leaves 0 here and -1 for the test plays.
    expected.count = 0;
    expected.testPlayCount = -1;
    // These four are kept: the stamp, the background layer changes, the undo count and the entries
    // of the map. They are copied from the values set above, not from defaults.
    expected.timeStamp = 1700000000;
    expected.backgroundLayerChangeCount = 5;
    expected.undoCount = 30;
    expected.meta["k"] = "v";
    // The comparison sees just what describe() prints. A member added to the record has to be
    // added there too, or this test can't notice how clearing treats it.
    EXPECT_EQ(describe(level), describe(expected));
}

} // namespace
