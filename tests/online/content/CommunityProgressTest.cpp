/*
 * Checks how community level progress is stored, read back, merged and changed. Input files are
 * built byte by byte, so the expected layout doesn't depend on the writer under test; they go
 * through readCommunityProgress, as a plain load or, with true, as a merge, and are then queried
 * or written out again. The fixture replaces the clock and the upload and points the data folder
 * at a temporary tree, so saves touch nothing else and can be counted. Sizes follow one sum
 * throughout: 25 bytes around the records (version 1, tag 4, count 4, four news ids 16) and 49 for
 * each record.
 */
#include "online/content/CommunityProgress.h"

#include "save/progress/SaveManager.h"
#include "services/user/ReplaceUserFile.h"
#include "tests/services/social/SocialTestPlatform.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Builds a progress file byte by byte, little-endian, as the tables say.
struct Bytes {
    std::vector<unsigned char> data;

    // Each writer returns the object itself, so a file can be spelled out as one chain in the
    // order of its bytes.
    Bytes& u8(uint8_t v) {
        data.push_back(v);
        return *this;
    }
    // Low byte first: 0x1234 becomes 34 12. The wider writers are built on this one, so they keep
    // the same order.
    Bytes& u16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
    Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    Bytes& i64(int64_t v) {
        // Converted to unsigned before the shift, so a negative time such as -2 keeps its exact
        // bit pattern: FE followed by seven FF.
        return u32(static_cast<uint64_t>(v) & 0xFFFFFFFF).u32(static_cast<uint64_t>(v) >> 32);
    }
    Bytes& f32(float v) {
        uint32_t bits;
        // Copies the bit pattern instead of converting the value, so the float comes back exactly.
        std::memcpy(&bits, &v, 4);
        return u32(bits);
    }
    Bytes& text(std::string_view t) {
        data.insert(data.end(), t.begin(), t.end());
        return *this;
    }
    // The file version and the tag.
    Bytes& head(uint8_t version) { return u8(version).text("DHSC"); }
    // A record in layout 7: 49 bytes.
    Bytes& record7(uint32_t key, uint16_t clones, uint8_t flags, std::string_view shortId,
                   std::string_view timestamp, float fun, float difficulty, int8_t mode, int64_t lastPlayed) {
        // 4 + 1 + 2 + 1 + 5 + 19 + 4 + 4 + 1 + 8 = 49 bytes. The texts carry no length, so the
        // caller must pass exactly 5 and 19 characters or the fields after them shift. The 7 is
        // the record's layout, separate from the file's version.
        u32(key).u8(7).u16(clones).u8(flags).text(shortId).text(timestamp);
        return f32(fun).f32(difficulty).u8(static_cast<uint8_t>(mode)).i64(lastPlayed);
    }
};

// Both stamps have exactly the 19 characters of the record's field.
constexpr std::string_view stampA = "2024-01-02 03:04:05";
constexpr std::string_view stampB = "2025-06-07 08:09:10";

// The array has no terminator, so the length is given. Zero bytes stay in the string and an unset
// id compares equal to five zeros.
std::string text(const std::array<char, 5>& shortId) {
    return std::string(shortId.data(), 5);
}
std::string text(const std::array<char, 19>& stamp) {
    return std::string(stamp.data(), 19);
}

class CommunityProgressTest : public ::testing::Test {
protected:
    CommunityProgressTest() {
        // The clock reads the member at each call, so a test moves time by changing now.
        progress.clock = [this] { return now; };
        progress.uploadSave = [this] { ++uploads; };
    }
    // The write hook is global. Restoring it here also covers a test that leaves early on a failed
    // assertion, which would otherwise pass its failing writes on to the next test.
    ~CommunityProgressTest() override { setReplaceUserFileWrite(nullptr); }

    std::vector<unsigned char> fileBytes() const {
        const std::string bytes = TempTree::read(tree.path("xdg/Quillow/data/commsave.bin"));
        return std::vector<unsigned char>(bytes.begin(), bytes.end());
    }

    // The order of these members matters: the tree must exist before its path goes into the
    // environment, and destruction in reverse restores the variable before the tree goes.
    TempTree tree;
    ScopedEnv dataHome{"XDG_DATA_HOME", tree.path("xdg").c_str()};
    CommunityProgress progress;
    int64_t now = 1700000000;
    int uploads = 0;
};

TEST_F(CommunityProgressTest, AVersionFiveFileIsWrittenBackByteForByte) {
    Bytes file;
    file.head(5).u32(3);
    // Keys ascending, as the writer orders them; one record of each mode, the last never played.
    file.record7(0x00000010, 7, 0x0B, "AAAAA", stampA, 0.75f, 0.25f, 0, 1700000000);
    // 300 clones need the second byte, and 0x7FFFFFFF before 0xFFFFFFF0 is ascending only for
    // unsigned keys. 0x0B and 0x1D both hold the bits 0x01 and 0x08, completed and played, while
    // 0x04 on the last record holds neither.
    file.record7(0x7FFFFFFF, 300, 0x1D, "BBBBB", stampB, 1.0f, -1.0f, 2, 1800000000);
    file.record7(0xFFFFFFF0, 0, 0x04, std::string_view("CC\0\0\0", 5), std::string(19, '\0'), -1.0f, -1.0f,
                 -1, 0);
    file.i32(11).i32(-1).i32(13).i32(14);
    // 172 bytes. Checked first, so that a mistake in the test's own input isn't taken for one of
    // the reader.
    ASSERT_EQ(file.data.size(), 25u + 49u * 3u);

    progress.readCommunityProgress(file.data, false);
    EXPECT_EQ(progress.writeCommunityProgress(), file.data);
    // Loading is no change, so there is nothing to save yet.
    EXPECT_FALSE(progress.isDirty());
    EXPECT_EQ(progress.lastSeenNewsId(0), 11);
    EXPECT_EQ(progress.lastSeenNewsId(3), 14);
    // Completed: the first two, so 307; played: the first two.
    EXPECT_EQ(progress.totalCommunityClones(), 307);
    EXPECT_EQ(progress.playedCommunityLevelCount(), 2);
    EXPECT_EQ(progress.recentLevels(GameMode::SinglePlayer).size(), 1u);
    EXPECT_EQ(progress.recentLevels(GameMode::Coop).size(), 1u);
    EXPECT_TRUE(progress.recentLevels(GameMode::Multiplayer).empty());

    // Through the file: saved, then loaded by another instance.
    progress.markDirty();
    // Works because of markDirty above: an unforced save of clean progress succeeds without
    // writing.
    ASSERT_TRUE(progress.saveCommunityProgress(false));
    EXPECT_EQ(fileBytes(), file.data);
    // A second instance finds the same file through the environment variable, which is still set.
    CommunityProgress again;
    ASSERT_TRUE(again.loadCommunityProgress());
    EXPECT_EQ(again.writeCommunityProgress(), file.data);
}

TEST_F(CommunityProgressTest, ProgressMadeThroughTheOperationsHasTheFileSizeOfItsRecords) {
    // Without records the file still has its version, tag, count of 0 and four news ids.
    EXPECT_EQ(progress.writeCommunityProgress().size(), 25u);
    // Three different operations on three different ids; each must create its record when there is
    // none, hence three records below.
    progress.markCommunityLevelCompleted("level-one");
    progress.recordCommunityLevelPlayed("level-two", "SHORT", stampA, GameMode::Multiplayer);
    progress.setCommunityLevelRating("level-three", 0.5f, 0.5f);
    const std::vector<unsigned char> bytes = progress.writeCommunityProgress();
    ASSERT_EQ(bytes.size(), 25u + 49u * 3u);
    CommunityProgress copy;
    copy.readCommunityProgress(bytes, false);
    EXPECT_TRUE(copy.isCommunityLevelCompleted("level-one"));
    EXPECT_TRUE(copy.isCommunityLevelVersionPlayed("level-two", stampA));
    EXPECT_TRUE(copy.isCommunityLevelRated("level-three"));
    // Writing the copy again gives the same bytes, which covers the fields the three queries above
    // don't look at.
    EXPECT_EQ(copy.writeCommunityProgress(), bytes);
}

// What a reader of an older file keeps, checked through one record's fields.
struct Expected {
    uint32_t key;
    uint16_t clones;
    uint8_t flags;
    std::string shortId;   // 5 bytes
    std::string timestamp; // 19 bytes
    float fun;
    float difficulty;
    int8_t mode;
    int64_t lastPlayed;
};

// The count is given because a literal of zero bytes would be taken as empty.
const std::string noShortId(5, '\0');
const std::string noStamp(19, '\0');

struct ReadCase {
    const char* name;
    Bytes file;
    std::vector<Expected> records;
    std::array<int32_t, 4> newsIds;
};

std::vector<ReadCase> readCases() {
    std::vector<ReadCase> cases;
    // News ids default to -1, the value of an id that was never read, so the rows about records
    // needn't name them.
    auto add = [&](const char* name, Bytes file, std::vector<Expected> records,
                   std::array<int32_t, 4> newsIds = {-1, -1, -1, -1}) {
        cases.push_back({name, std::move(file), std::move(records), newsIds});
    };

    // File version 1: records without a count, until a key of 0 or fewer than 4 bytes.
    add("v1, layout 1 clones take one byte, a key of 0 ends the list",
        Bytes()
            .head(1)
            .u32(5)
            .u8(1)
            .u8(200)
            .u8(0x01)
            .u32(6)
            .u8(1)
            .u8(9)
            .u8(0x03)
            .u32(0)
            .u32(7)
            .u8(1)
            .u8(1)
            .u8(1),
        {{5, 200, 0x01, noShortId, noStamp, -1, -1, -1, 0}, {6, 9, 0x03, noShortId, noStamp, -1, -1, -1, 0}});
    // After the record three bytes remain, and a key needs four, so they are left alone instead of
    // being read as part of a record.
    add("v1, three bytes left end the list", Bytes().head(1).u32(5).u8(1).u8(2).u8(0x01).u8(1).u8(2).u8(3),
        {{5, 2, 0x01, noShortId, noStamp, -1, -1, -1, 0}});

    // File version 2, one row per record layout; each record is followed by a layout-7 record
    // that must be read from the byte right after it.
    const Bytes next = Bytes().record7(99, 1, 0x01, "NEXT1", stampB, 1, 1, 0, 5);
    const Expected nextRecord{99, 1, 0x01, "NEXT1", std::string(stampB), 1, 1, 0, 5};
    // The count is fixed at 2, the given record and the one after it. If the reader takes one byte
    // too many or too few for the first, the second gets a wrong key and the row fails.
    auto v2 = [&](Bytes record) {
        Bytes file = Bytes().head(2).u32(2);
        file.data.insert(file.data.end(), record.data.begin(), record.data.end());
        file.data.insert(file.data.end(), next.data.begin(), next.data.end());
        return file;
    };
    add("layout 1 in a v2 file: one byte of clones, flags", v2(Bytes().u32(8).u8(1).u8(250).u8(0x09)),
        {{8, 250, 0x09, noShortId, noStamp, -1, -1, -1, 0}, nextRecord});
    add("layout 2: short id", v2(Bytes().u32(8).u8(2).u8(3).u8(0x04).text("ABCDE")),
        {{8, 3, 0x04, "ABCDE", noStamp, -1, -1, -1, 0}, nextRecord});
    add("layout 3: timestamp", v2(Bytes().u32(8).u8(3).u8(3).u8(0x08).text("ABCDE").text(stampA)),
        {{8, 3, 0x08, "ABCDE", std::string(stampA), -1, -1, -1, 0}, nextRecord});
    // 4 + 1 + 1 + 1 + 5 + 19 + 4 + 4 = 39, with clones still in one byte.
    add("layout 4: 39 bytes with ratings",
        v2(Bytes().u32(8).u8(4).u8(3).u8(0x02).text("ABCDE").text(stampA).f32(0.5f).f32(0.25f)),
        {{8, 3, 0x02, "ABCDE", std::string(stampA), 0.5f, 0.25f, -1, 0}, nextRecord});
    // The 39 bytes of layout 4 plus 1 for the mode and 8 for the time. Layout 7 is one byte longer
    // because of its wider clones.
    add("layout 5: 48 bytes with mode and last played",
        v2(Bytes().u32(8).u8(5).u8(3).u8(0x08).text("ABCDE").text(stampA).f32(0.5f).f32(0.25f).u8(2).i64(77)),
        {{8, 3, 0x08, "ABCDE", std::string(stampA), 0.5f, 0.25f, 2, 77}, nextRecord});
    // 255 is the most one byte of clones can hold and must not turn negative, whereas the time of
    // -2 must stay negative.
    add("layout 6 as layout 5",
        v2(Bytes().u32(8).u8(6).u8(255).u8(0x08).text("ABCDE").text(stampA).f32(1).f32(0).u8(1).i64(-2)),
        {{8, 255, 0x08, "ABCDE", std::string(stampA), 1, 0, 1, -2}, nextRecord});
    // 0x1234 has two different bytes, so reading them in the wrong order would give 0x3412 and
    // fail.
    add("layout 7: two bytes of clones", v2(Bytes().record7(8, 0x1234, 0x11, "ABCDE", stampA, 0, 0, 0, 1)),
        {{8, 0x1234, 0x11, "ABCDE", std::string(stampA), 0, 0, 0, 1}, nextRecord});
    // An unknown layout has no fields: its next bytes are the next record's key.
    add("layout 8 reads nothing more", Bytes().head(2).u32(2).u32(8).u8(8).u32(9).u8(1).u8(4).u8(0x01),
        {{8, 0, 0, noShortId, noStamp, -1, -1, -1, 0}, {9, 4, 0x01, noShortId, noStamp, -1, -1, -1, 0}});
    // Unlike in version 1, a key of 0 doesn't end the list here. Its layout, clones and flags are
    // still consumed, otherwise key 9 would be read from the wrong place.
    add("a key of 0 is skipped", Bytes().head(2).u32(2).u32(0).u8(1).u8(4).u8(1).u32(9).u8(1).u8(4).u8(0x01),
        {{9, 4, 0x01, noShortId, noStamp, -1, -1, -1, 0}});
    // Clones and flags were complete and stay. The short id has 2 of its 5 bytes, so it remains
    // all zeros rather than half filled.
    add("a record cut short keeps the fresh values",
        Bytes().head(2).u32(1).u32(8).u8(4).u8(3).u8(0x01).text("AB"),
        {{8, 3, 0x01, noShortId, noStamp, -1, -1, -1, 0}});
    // The count can't be relied on as the number of records: reading has to end with the data,
    // here after one record.
    add("a count above the records stops at the end",
        Bytes().head(2).u32(0xFFFFFFFF).u32(8).u8(1).u8(3).u8(1),
        {{8, 3, 0x01, noShortId, noStamp, -1, -1, -1, 0}});

    // The news ids of each version.
    add("v3: two news ids", Bytes().head(3).u32(0).i32(4).i32(5).i32(6).i32(7), {}, {4, 5, -1, -1});
    // The same four numbers follow in the versions 3 to 5. The version decides how many are read,
    // and the ids beyond that stay at -1.
    add("v4: three news ids", Bytes().head(4).u32(0).i32(4).i32(5).i32(6).i32(7), {}, {4, 5, 6, -1});
    add("v5: four news ids", Bytes().head(5).u32(0).i32(4).i32(5).i32(6).i32(7), {}, {4, 5, 6, 7});
    // The four bytes after the empty list are ignored, since version 2 has no news ids.
    add("v2: no news ids", Bytes().head(2).u32(0).i32(4), {}, {-1, -1, -1, -1});

    // Files read as nothing.
    add("v6 reads nothing after the tag", Bytes().head(6).u32(1).u32(8).u8(1).u8(3).u8(1), {});
    // The version is a known one and a good record follows, so the tag alone is what turns this
    // file away.
    add("another tag", Bytes().u8(5).text("DHSX").u32(1).u32(8).u8(1).u8(3).u8(1), {});
    add("empty", Bytes(), {});
    return cases;
}

TEST_F(CommunityProgressTest, OlderFilesAndRecordLayoutsAreReadField_by_field) {
    for (const ReadCase& row : readCases()) {
        SCOPED_TRACE(row.name);
        // A new instance for each row, so nothing read for an earlier row can make a later one
        // pass.
        CommunityProgress read;
        read.readCommunityProgress(row.file.data, false);
        // The sizes are compared first because the loop below looks up just the expected keys and
        // wouldn't notice an extra record.
        ASSERT_EQ(read.records().size(), row.records.size());
        for (const Expected& want : row.records) {
            const auto found = read.records().find(want.key);
            ASSERT_NE(found, read.records().end()) << want.key;
            const CommunityLevelRecord& got = found->second;
            // Whatever layout the file used, the record in memory is at layout 7, the one that is
            // written next time.
            EXPECT_EQ(got.version, 7);
            EXPECT_EQ(got.clones, want.clones);
            EXPECT_EQ(got.flags, want.flags);
            EXPECT_EQ(text(got.shortId), want.shortId);
            EXPECT_EQ(text(got.timestamp), want.timestamp);
            // Exact comparison works because the bits are copied and values such as 0.5 and 0.25
            // have no rounding.
            EXPECT_EQ(got.funRating, want.fun);
            EXPECT_EQ(got.difficultyRating, want.difficulty);
            EXPECT_EQ(got.gameMode, want.mode);
            EXPECT_EQ(got.lastPlayed, want.lastPlayed);
        }
        for (int feed = 0; feed < 4; ++feed)
            EXPECT_EQ(read.lastSeenNewsId(feed), row.newsIds[static_cast<size_t>(feed)]) << feed;
        EXPECT_FALSE(read.isDirty());
    }
}

std::vector<unsigned char> fixture(const std::string& name) {
    const std::string bytes = TempTree::read(std::string(QUILLOW_FIXTURES) + "/commsave/" + name);
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

// The fixtures come from a Python writer of their own, keyed by its own hash of the level ids.
TEST_F(CommunityProgressTest, FilesOfAnotherWriterReadByTheirLevelIds) {
    const std::vector<unsigned char> current = fixture("current.bin");
    ASSERT_EQ(current.size(), 25u + 49u * 3u);
    // Besides filling the progress, the read reports how far it got. A whole file gives four news
    // ids, no cut and no bytes left over.
    const CommunityReadResult result = progress.readCommunityProgress(current, false);
    EXPECT_EQ(result.records.size(), 3u);
    EXPECT_EQ(result.newsIdsRead, 4);
    EXPECT_FALSE(result.cut);
    EXPECT_EQ(result.unreadBytes, 0u);
    EXPECT_TRUE(progress.isCommunityLevelCompleted("community-alpha"));
    EXPECT_TRUE(progress.isCommunityLevelOneTry("community-alpha"));
    EXPECT_EQ(progress.communityLevelClones("community-alpha"), 12);
    EXPECT_TRUE(progress.isCommunityLevelLiked("community-alpha"));
    EXPECT_TRUE(progress.isCommunityLevelVersionPlayed("community-alpha", stampA));
    EXPECT_TRUE(progress.isPublishedShortId("BETA1"));
    // Beta's short id is known as published though the level was not played; the two states are
    // independent.
    EXPECT_FALSE(progress.isCommunityLevelPlayed("community-beta"));
    EXPECT_TRUE(progress.hasLikedLevels(GameMode::Coop));
    std::vector<std::string> coop, multiplayer;
    progress.recentLevelShortIds(GameMode::Coop, coop);
    progress.recentLevelShortIds(GameMode::Multiplayer, multiplayer);
    EXPECT_EQ(coop, std::vector<std::string>{"ALPHA"});
    EXPECT_EQ(multiplayer, std::vector<std::string>{"GAMMA"});
    EXPECT_EQ(progress.lastSeenNewsId(2), 7);
    // Equal bytes also show that both writers order the keys alike.
    EXPECT_EQ(progress.writeCommunityProgress(), current);

    CommunityProgress older;
    older.readCommunityProgress(fixture("older.bin"), false);
    EXPECT_EQ(older.communityLevelClones("community-alpha"), 200);
    float fun = 0, difficulty = 0;
    older.communityLevelRating("community-beta", fun, difficulty);
    EXPECT_EQ(fun, 0.5f);
    EXPECT_EQ(older.record("community-gamma").lastPlayed, 1650000000);
    EXPECT_EQ(older.lastSeenNewsId(1), 5);
    // An id the older file doesn't hold reads as -1, while the one before it was found.
    EXPECT_EQ(older.lastSeenNewsId(2), -1);

    CommunityProgress cut;
    // What stood before the cut is kept, and the result says that the file was not whole.
    EXPECT_TRUE(cut.readCommunityProgress(fixture("cut.bin"), false).cut);
    EXPECT_TRUE(cut.isCommunityLevelCompleted("community-alpha"));
}

TEST_F(CommunityProgressTest, OnlyAFileOfAProgressSizeIsLoaded) {
    // No file has been written yet, which counts as not loaded.
    EXPECT_FALSE(progress.loadCommunityProgress());
    // Level records without fields, five bytes each: past the limit they are not read at all.
    std::string huge = "\x02"
                       "DHSC" +
                       std::string("\xff\xff\xff\xff");
    // The limit is 4194304 bytes. The 9 bytes of the head and 838859 records of 5 fill it exactly,
    // so the loop adds one more and ends at 4194309. Keys start at 1 because 0 would be skipped,
    // and 9 is an unknown layout, which has no fields.
    for (uint32_t key = 1; huge.size() <= (4u << 20); ++key)
        huge += std::string(reinterpret_cast<const char*>(&key), 4) + "\x09";
    tree.write("xdg/Quillow/data/commsave.bin", huge);
    EXPECT_FALSE(progress.loadCommunityProgress());
    EXPECT_TRUE(progress.records().empty());

    // Cuts off exactly the one record too many. A file of just the limit is still accepted, and no
    // record is broken.
    tree.write("xdg/Quillow/data/commsave.bin", huge.substr(0, 4u << 20));
    EXPECT_TRUE(progress.loadCommunityProgress());
    EXPECT_EQ(progress.records().size(), ((4u << 20) - 9) / 5);
}

TEST_F(CommunityProgressTest, ADamagedFileIsKeptAndTheNextWriteStartsFromWhatCouldBeRead) {
    // Fifty played levels, as the writer leaves them.
    Bytes whole;
    whole.head(5).u32(50);
    // Times run from 1001 to 1050. The played flag is the one bit set, so the played count tells
    // how many records came through.
    for (uint32_t key = 1; key <= 50; ++key)
        whole.record7(key, 0, CommunityLevelRecord::playedFlag, "LEVEL", stampA, -1.0f, -1.0f, 0, 1000 + key);
    whole.i32(1).i32(2).i32(3).i32(4);
    const std::string bytes(whole.data.begin(), whole.data.end());
    std::string flippedTag = bytes;
    // Byte 0 is the version and 1 to 4 are the tag, so this changes its last letter.
    flippedTag[4] ^= 0x20; // "DHSc"
    struct Case {
        const char* name;
        std::string bytes;
        int32_t playedAfterTheWrite; // what could be read, and the level played since
    };
    // The whole file has 2475 bytes and its last record starts at 2410. Cutting 30 leaves 35 bytes
    // of that record, past its flags, so it still counts as played: 50 + 1. Offset 2414 is its
    // layout byte; with an unknown layout no flags are read, which leaves 49 + 1. Without a tag or
    // any data nothing is read, so the new level stands alone.
    const Case cases[] = {
        {"a flipped tag", flippedTag, 1},
        {"cut inside the last record", bytes.substr(0, bytes.size() - 30), 51},
        {"the last record in an unknown layout", std::string(bytes).replace(9 + 49 * 49 + 4, 1, "\x09"), 50},
        {"empty", "", 1},
    };
    const std::string folder = tree.path("xdg/Quillow/data/");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with an empty folder, so the kept copy gets the number 1 again.
        std::filesystem::remove_all(folder);
        tree.write("xdg/Quillow/data/commsave.bin", c.bytes);
        CommunityProgress loaded;
        loaded.clock = [this] { return now; };
        // No upload is wanted here, and the save must manage with an empty callback.
        loaded.uploadSave = nullptr;
        loaded.loadCommunityProgress();
        // Makes the progress dirty, so the unforced save below really replaces the damaged file.
        loaded.recordCommunityLevelPlayed("new level", "NEWID", stampB, GameMode::SinglePlayer);
        ASSERT_TRUE(loaded.saveCommunityProgress(false));
        ASSERT_TRUE(std::filesystem::exists(folder + "commsave.bin.damaged-1"));
        EXPECT_EQ(TempTree::read(folder + "commsave.bin.damaged-1"), c.bytes) << "the old bytes are kept";
        // Loads what was just written, so the count comes from the new file and not from memory.
        CommunityProgress again;
        again.loadCommunityProgress();
        EXPECT_EQ(again.playedCommunityLevelCount(), c.playedAfterTheWrite);
    }
    // A whole file is not kept.
    std::filesystem::remove_all(folder);
    tree.write("xdg/Quillow/data/commsave.bin", bytes);
    CommunityProgress loaded;
    loaded.uploadSave = nullptr;
    loaded.loadCommunityProgress();
    // Without this the unforced save would write nothing, and the missing copy would prove
    // nothing.
    loaded.markDirty();
    ASSERT_TRUE(loaded.saveCommunityProgress(false));
    EXPECT_FALSE(std::filesystem::exists(folder + "commsave.bin.damaged-1"));
}

TEST_F(CommunityProgressTest, AFileWithAnotherTagLeavesTheProgressAsItWas) {
    progress.markCommunityLevelCompleted("kept");
    progress.setLastSeenNewsId(1, 3);
    // Version and length are valid. If the tag were ignored, the news id checked below would
    // become 9.
    progress.readCommunityProgress(Bytes().u8(5).text("CSHD").u32(0).i32(9).i32(9).i32(9).i32(9).data, false);
    EXPECT_TRUE(progress.isCommunityLevelCompleted("kept"));
    EXPECT_EQ(progress.lastSeenNewsId(1), 3);
}

struct MergeCase {
    const char* name;
    Bytes local;    // one layout-7 record of key 8, or none
    Bytes incoming; // the same
    // From here on the fields are the expected outcome of the merge.
    uint16_t clones;
    uint8_t flags;
    std::string shortId;
    float fun;
    int8_t mode;
    int64_t lastPlayed;
};

TEST_F(CommunityProgressTest, MergingKeepsWhatWasReachedAnywhereAndTheLocalTextsAndRatings) {
    const Bytes played = Bytes().record7(8, 5, 0x08, "LOCAL", stampA, -1, -1, 0, 100);
    // In the first row 0x08 | 0x03 = 0x0B, the larger of 5 and 9 clones wins, and 100 is later
    // than 50. In the third, -1 as an unsigned number is the largest possible, so it beats 100.
    // Texts, ratings and mode follow the local record whenever there is one.
    const std::vector<MergeCase> cases = {
        {"completed and rated in the cloud, only played here: flags ORed, local ratings kept", played,
         Bytes().record7(8, 9, 0x03, "CLOUD", stampB, 1, 1, 2, 50), 9, 0x0B, "LOCAL", -1, 0, 100},
        {"the larger clones and the later last played come from either side",
         Bytes().record7(8, 12, 0x01, "LOCAL", stampA, 0.5f, 0, 1, 100),
         Bytes().record7(8, 3, 0x10, "CLOUD", stampB, 1, 1, 2, 200), 12, 0x11, "LOCAL", 0.5f, 1, 200},
        {"last played compared as unsigned: a negative one is the later", played,
         Bytes().record7(8, 0, 0, "CLOUD", stampB, 1, 1, 2, -1), 5, 0x08, "LOCAL", -1, 0, -1},
        {"a level only in the cloud is taken whole", Bytes(),
         Bytes().record7(8, 4, 0x09, "CLOUD", stampB, 1, 1, 2, 50), 4, 0x09, "CLOUD", 1, 2, 50},
    };
    for (const MergeCase& row : cases) {
        SCOPED_TRACE(row.name);
        CommunityProgress merged;
        // The record is passed as a string built from its bytes, so zeros inside it are kept.
        // Without a local record the count is 0, and the list must agree with it.
        merged.readCommunityProgress(Bytes()
                                         .head(5)
                                         .u32(row.local.data.empty() ? 0 : 1)
                                         .text(std::string(row.local.data.begin(), row.local.data.end()))
                                         .data,
                                     false);
        // The two are the incoming record and the one with key 0 appended below.
        Bytes cloud = Bytes().head(5).u32(2);
        cloud.data.insert(cloud.data.end(), row.incoming.data.begin(), row.incoming.data.end());
        // It is completed and has 50 clones, so taking it by mistake would show in both the size
        // and the total.
        cloud.record7(0, 50, 0x01, "ZERO0", stampB, 1, 1, 0, 1); // no level: skipped
        merged.readCommunityProgress(cloud.data, true);

        ASSERT_EQ(merged.records().size(), 1u);
        const CommunityLevelRecord& got = merged.records().at(8);
        EXPECT_EQ(got.clones, row.clones);
        EXPECT_EQ(got.flags, row.flags);
        EXPECT_EQ(text(got.shortId), row.shortId);
        EXPECT_EQ(got.funRating, row.fun);
        EXPECT_EQ(got.gameMode, row.mode);
        EXPECT_EQ(got.lastPlayed, row.lastPlayed);
        // Neither the load nor the merge marks a change, so a merge alone doesn't cause an
        // unforced save to write.
        EXPECT_FALSE(merged.isDirty());
        // The total is worked out again after the merge and counts a level only with bit 0x01: the
        // third row keeps 5 clones but adds 0.
        EXPECT_EQ(merged.totalCommunityClones(), (row.flags & 1) ? row.clones : 0);
    }
}

TEST_F(CommunityProgressTest, AMergeLeavesTheDirtyFlagAndTheRecentListsOfHeldLevelsAlone) {
    progress.recordCommunityLevelPlayed("held", "HELD1", stampA, GameMode::SinglePlayer);
    ASSERT_TRUE(progress.isDirty());
    // The same key the operations use, so the first incoming record meets the held level. The next
    // number stands for a level not known here.
    const uint32_t key = CommunityProgress::keyOf("held");
    progress.readCommunityProgress(Bytes()
                                       .head(5)
                                       .u32(2)
                                       .record7(key, 1, 0x08, "OTHER", stampB, 1, 1, 1, 5)
                                       .record7(key + 1, 1, 0x08, "NEWLY", stampB, 1, 1, 0, 2)
                                       .data,
                                   true);
    EXPECT_TRUE(progress.isDirty());
    std::vector<std::string> singlePlayer, multiplayer;
    progress.recentLevelShortIds(GameMode::SinglePlayer, singlePlayer);
    progress.recentLevelShortIds(GameMode::Multiplayer, multiplayer);
    // The held level keeps its own short id and its list, though the incoming record says OTHER
    // and mode 1. The new level is listed behind it, as its time of 2 is far older.
    EXPECT_EQ(singlePlayer, (std::vector<std::string>{"HELD1", "NEWLY"}));
    EXPECT_TRUE(multiplayer.empty());
    EXPECT_EQ(progress.playedCommunityLevelCount(), 2);
}

TEST_F(CommunityProgressTest, ARecentListReadFromAFileHoldsEachShortIdOnceNewestFirst) {
    progress.recordCommunityLevelPlayed("held", "HELD1", stampA,
                                        GameMode::SinglePlayer); // played at 1700000000
    progress.readCommunityProgress(Bytes()
                                       .head(5)
                                       .u32(5)
                                       .record7(1, 0, 0x08, "SAME1", stampA, -1, -1, 0, 5)
                                       .record7(2, 0, 0x08, "SAME1", stampA, -1, -1, 0, 9)
                                       .record7(3, 0, 0x08, "OTHER", stampA, -1, -1, 0, 9)
                                       .record7(4, 0, 0x08, "HELD1", stampA, -1, -1, 0, 7)
                                       .record7(5, 0, 0x08, "COOP1", stampA, -1, -1, 2, 1)
                                       .data,
                                   false);
    // Each new one went to the front, a known one took the file's time; the sort keeps ties in that
    // order.
    std::vector<std::string> singlePlayer, coop;
    // The list begins as HELD1. SAME1 goes to the front with time 5, then takes 9 from its second
    // record; OTHER goes in front of it with 9; HELD1 drops to 7. Sorting newest first leaves the
    // tie as it is: OTHER, SAME1, HELD1.
    progress.recentLevelShortIds(GameMode::SinglePlayer, singlePlayer);
    progress.recentLevelShortIds(GameMode::Coop, coop);
    EXPECT_EQ(singlePlayer, (std::vector<std::string>{"OTHER", "SAME1", "HELD1"}));
    EXPECT_EQ(progress.recentLevels(GameMode::SinglePlayer)[1].lastPlayed, 9);
    // The file's time replaces the one held, even though it is earlier than 1700000000.
    EXPECT_EQ(progress.recentLevels(GameMode::SinglePlayer)[2].lastPlayed, 7);
    EXPECT_EQ(coop, std::vector<std::string>{"COOP1"});
}

TEST_F(CommunityProgressTest, ClonesAreKeptOnlyWhenLarger) {
    // Zero isn't larger than the count of an unknown level, so not even an empty record is made.
    progress.setCommunityLevelClones("level", 0);
    EXPECT_TRUE(progress.records().empty());
    EXPECT_FALSE(progress.isDirty());

    progress.markCommunityLevelCompleted("level");
    progress.setCommunityLevelClones("level", 40);
    EXPECT_EQ(progress.totalCommunityClones(), 40);
    // Saving clears the dirty flag, so the loop can show that a count that isn't larger leaves it
    // clear.
    ASSERT_TRUE(progress.saveCommunityProgress(false));
    for (int32_t notLarger : {40, 39, -5}) {
        progress.setCommunityLevelClones("level", notLarger);
        EXPECT_FALSE(progress.isDirty()) << notLarger;
        EXPECT_EQ(progress.communityLevelClones("level"), 40);
    }
    // The reverse case: a refused count must not clear a change that is already waiting.
    progress.markDirty();
    progress.setCommunityLevelClones("level", 12);
    EXPECT_TRUE(progress.isDirty());

    // The field has 16 bits, so the value stops at 65535. Wrapping round would have stored 4464,
    // less than it should keep.
    progress.setCommunityLevelClones("level", 70000);
    EXPECT_EQ(progress.communityLevelClones("level"), 65535);
    EXPECT_EQ(progress.totalCommunityClones(), 65535);
}

TEST_F(CommunityProgressTest, TheTotalClonesCountOnlyCompletedLevelsAndFollowACompletion) {
    progress.setCommunityLevelClones("a", 10);
    progress.setCommunityLevelClones("b", 20);
    // The clones were stored before the completion, so completing has to bring them into the
    // total: first 10, then 10 + 20.
    progress.markCommunityLevelCompleted("a");
    EXPECT_EQ(progress.totalCommunityClones(), 10);
    progress.markCommunityLevelCompleted("b");
    EXPECT_EQ(progress.totalCommunityClones(), 30);
}

TEST_F(CommunityProgressTest, ACompletionOnTheFirstTrySetsTheOneTryBitOnce) {
    bool firstTry = false;
    // Holds a reference to the local variable and is asked at each completion, so changing
    // firstTry below is enough.
    progress.completedOnFirstTry = [&] { return firstTry; };
    progress.markCommunityLevelCompleted("level");
    EXPECT_TRUE(progress.isCommunityLevelCompleted("level"));
    EXPECT_FALSE(progress.isCommunityLevelOneTry("level"));

    // After this save a repeated completion with nothing new must leave the progress clean.
    ASSERT_TRUE(progress.saveCommunityProgress(false));
    progress.markCommunityLevelCompleted("level");
    EXPECT_FALSE(progress.isDirty());

    // The bit can still be gained by a later completion, and that is a change to save.
    firstTry = true;
    progress.markCommunityLevelCompleted("level");
    EXPECT_TRUE(progress.isCommunityLevelOneTry("level"));
    EXPECT_TRUE(progress.isDirty());
}

TEST_F(CommunityProgressTest, PublishingNeedsFiveCharactersAndHappensOnce) {
    // Four characters can't fill the five-byte field, so the call is ignored and no record
    // appears.
    progress.markLevelPublished("mine", "ABCD");
    EXPECT_TRUE(progress.records().empty());
    EXPECT_FALSE(progress.isDirty());

    // A longer id is cut to its first five characters. The lookup isn't: it needs exactly those
    // five.
    progress.markLevelPublished("mine", "ABCDEFG");
    EXPECT_TRUE(progress.isPublishedShortId("ABCDE"));
    EXPECT_FALSE(progress.isPublishedShortId("ABCDEFG"));
    EXPECT_FALSE(progress.isPublishedShortId("ABCD"));
    // The level already has its published id, so a second one is ignored.
    progress.markLevelPublished("mine", "ZZZZZ");
    EXPECT_TRUE(progress.isPublishedShortId("ABCDE"));
    EXPECT_FALSE(progress.isPublishedShortId("ZZZZZ"));

    // A played level's short id is no published one.
    progress.recordCommunityLevelPlayed("theirs", "PLAYD", stampA, GameMode::SinglePlayer);
    EXPECT_FALSE(progress.isPublishedShortId("PLAYD"));
}

TEST_F(CommunityProgressTest, AVersionCountsAsPlayedOnlyForItsExactTimestamp) {
    progress.recordCommunityLevelPlayed("level", "SHORT", stampA, GameMode::SinglePlayer);
    EXPECT_TRUE(progress.isCommunityLevelVersionPlayed("level", stampA));
    // One character less or more must not match, so a comparison by prefix would fail here.
    EXPECT_FALSE(progress.isCommunityLevelVersionPlayed("level", stampA.substr(0, 18)));
    EXPECT_FALSE(progress.isCommunityLevelVersionPlayed("level", std::string(stampA) + "0"));
    EXPECT_FALSE(progress.isCommunityLevelVersionPlayed("level", stampB));
    EXPECT_FALSE(progress.isCommunityLevelVersionPlayed("other", stampA));
    // A start with too short a text stores nothing.
    progress.recordCommunityLevelPlayed("short", "SHORT", stampA.substr(0, 18), GameMode::SinglePlayer);
    // This time the short id is the one with a missing character. Either fault alone is enough for
    // nothing to be stored.
    progress.recordCommunityLevelPlayed("short", "SHRT", stampA, GameMode::SinglePlayer);
    EXPECT_FALSE(progress.isCommunityLevelPlayed("short"));
}

TEST_F(CommunityProgressTest, PlayingALevelTwiceKeepsOneRecentEntryMovedToTheFront) {
    progress.recordCommunityLevelPlayed("first", "FIRST", stampA, GameMode::Coop);
    // The clock moves between the plays, so the order in the list follows from different times.
    now += 10;
    progress.recordCommunityLevelPlayed("second", "SECND", stampA, GameMode::Coop);
    now += 10;
    progress.recordCommunityLevelPlayed("first", "FIRST", stampB, GameMode::Coop);

    std::vector<std::string> coop;
    progress.recentLevelShortIds(GameMode::Coop, coop);
    // The second play of the first level moves its entry instead of adding one, and the played
    // count stays at 2 as well.
    EXPECT_EQ(coop, (std::vector<std::string>{"FIRST", "SECND"}));
    EXPECT_EQ(progress.recentLevels(GameMode::Coop).front().lastPlayed, now);
    EXPECT_EQ(progress.playedCommunityLevelCount(), 2);
    EXPECT_EQ(progress.record("first").lastPlayed, now);
    EXPECT_EQ(progress.record("first").gameMode, 2);

    // A mode outside 0 to 2 is stored but lists nowhere.
    progress.recordCommunityLevelPlayed("odd", "ODDMO", stampA, gameModeFrom(7));
    EXPECT_TRUE(progress.isCommunityLevelPlayed("odd"));
    // The count goes by the records, not by the lists: the odd level is the third, though no list
    // has it.
    EXPECT_EQ(progress.playedCommunityLevelCount(), 3);
    // Co-op is left out because it still holds the two levels from above.
    for (GameMode mode : {GameMode::SinglePlayer, GameMode::Multiplayer})
        EXPECT_TRUE(progress.recentLevels(mode).empty()) << numberOf(mode);
}

TEST_F(CommunityProgressTest, TheRecentShortIdsStopAtThirty) {
    for (int i = 0; i < 35; ++i) {
        // A new second for each level, so no two share a time.
        ++now;
        char shortId[6];
        // Five characters and the terminator fill the buffer exactly, and five is the length a
        // short id needs.
        std::snprintf(shortId, sizeof shortId, "S%04d", i);
        progress.recordCommunityLevelPlayed("level" + std::to_string(i), shortId, stampA,
                                            GameMode::Multiplayer);
    }
    EXPECT_EQ(progress.recentLevels(GameMode::Multiplayer).size(), 35u);
    // The list isn't empty beforehand, which shows that the ids are appended and that the limit of
    // thirty counts just the new ones.
    std::vector<std::string> out{"kept"};
    progress.recentLevelShortIds(GameMode::Multiplayer, out);
    ASSERT_EQ(out.size(), 31u);
    EXPECT_EQ(out[0], "kept");
    EXPECT_EQ(out[1], "S0034");
    // Newest first, from 34 downwards: the thirtieth is 34 - 29 = 5. The full list above still
    // holds 35.
    EXPECT_EQ(out[30], "S0005");
}

TEST_F(CommunityProgressTest, LikedLevelsAreListedInKeyOrderFromTheStartLevelOn) {
    // Liked (fun at 1) single-player levels, one liked co-op level, one disliked.
    std::vector<std::pair<uint32_t, std::string>> liked;
    for (const char* id : {"l1", "l2", "l3", "l4"}) {
        // The play comes before the rating because it supplies the mode and the short id by which
        // the level is listed. Two letters and xyz make the five characters.
        progress.recordCommunityLevelPlayed(id, std::string(id) + "xyz", stampA, GameMode::SinglePlayer);
        progress.setCommunityLevelRating(id, 1.0f, 0.0f);
        liked.emplace_back(CommunityProgress::keyOf(id), std::string(id) + "xyz");
    }
    // The keys are derived from the ids, so their order isn't visible in the names. Sorting the
    // pairs by key gives the order to expect.
    std::sort(liked.begin(), liked.end());
    progress.recordCommunityLevelPlayed("coop", "COOPL", stampA, GameMode::Coop);
    progress.setCommunityLevelRating("coop", 1.0f, 0.0f);
    progress.recordCommunityLevelPlayed("meh", "MEHLV", stampA, GameMode::SinglePlayer);
    // Just below 1, so the level is rated but not liked.
    progress.setCommunityLevelRating("meh", 0.99f, 0.0f);
    EXPECT_TRUE(progress.isCommunityLevelLiked("coop"));
    EXPECT_FALSE(progress.isCommunityLevelLiked("meh"));
    EXPECT_TRUE(progress.hasLikedLevels(GameMode::Coop));
    EXPECT_FALSE(progress.hasLikedLevels(GameMode::Multiplayer));

    std::vector<std::string> all;
    // An empty start id lists from the beginning, and 20 is more than there is to find.
    progress.likedLevelShortIds(GameMode::SinglePlayer, all, 20, "");
    ASSERT_EQ(all.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(all[i], liked[i].second);

    std::vector<std::string> fromThird;
    // Gets the level id back from the short id: l3xyz gives 3, hence l3. The start level itself is
    // part of the list.
    const std::string thirdId = "l" + liked[2].second.substr(1, 1);
    progress.likedLevelShortIds(GameMode::SinglePlayer, fromThird, 20, thirdId);
    EXPECT_EQ(fromThird, (std::vector<std::string>{liked[2].second, liked[3].second}));

    std::vector<std::string> two;
    progress.likedLevelShortIds(GameMode::SinglePlayer, two, 2, "");
    EXPECT_EQ(two.size(), 2u);
    std::vector<std::string> unknownStart;
    // An unknown start gives nothing rather than falling back to the whole list.
    progress.likedLevelShortIds(GameMode::SinglePlayer, unknownStart, 20, "nowhere");
    EXPECT_TRUE(unknownStart.empty());
}

TEST_F(CommunityProgressTest, RatingsReadAsMinusOneUntilRated) {
    // Starts at 0, so the -1 below must have been written by the call.
    float fun = 0, difficulty = 0;
    progress.communityLevelRating("level", fun, difficulty);
    EXPECT_EQ(fun, -1.0f);
    EXPECT_EQ(difficulty, -1.0f);
    progress.setCommunityLevelRating("level", 0.5f, 0.75f);
    progress.communityLevelRating("level", fun, difficulty);
    EXPECT_EQ(fun, 0.5f);
    EXPECT_EQ(difficulty, 0.75f);
    EXPECT_TRUE(progress.isCommunityLevelRated("level"));

    // From 0 to 1 the stars follow 1 + 4 × rating, so 0.5 gives 3. Above that they stop at 5, and
    // a negative rating gives -1 for not rated.
    const std::pair<float, float> stars[] = {
        {-0.5f, -1.0f}, {0.0f, 1.0f}, {0.5f, 3.0f}, {1.0f, 5.0f}, {7.0f, 5.0f}};
    for (const auto& [rating, shown] : stars)
        EXPECT_EQ(ratingStars(rating), shown) << rating;
}

TEST_F(CommunityProgressTest, TheFileIsReplacedWholeAndDirtyClearsOnlyAfterAWriteThatWorked) {
    progress.markCommunityLevelCompleted("first");
    ASSERT_TRUE(progress.saveCommunityProgress(false));
    // Kept to compare with after the failed write.
    const std::vector<unsigned char> written = fileBytes();
    EXPECT_EQ(written.size(), 25u + 49u);
    EXPECT_EQ(uploads, 1);

    // Clean: nothing is written or uploaded unless forced.
    EXPECT_TRUE(progress.saveCommunityProgress(false));
    // The clean save reported success but did not call the upload again.
    EXPECT_EQ(uploads, 1);

    // A write that fails part of the way leaves the old file whole and the change pending.
    progress.markCommunityLevelCompleted("second");
    // Accepts ten bytes at a time while more than ten are asked for, then fails as a full disk
    // would. A writer that goes on after a short write thus has part of the new file written
    // before the error.
    setReplaceUserFileWrite([](int, const void*, size_t count) -> ssize_t {
        errno = ENOSPC;
        return count > 10 ? 10 : -1;
    });
    EXPECT_FALSE(progress.saveCommunityProgress(false));
    // The change is still pending and the old bytes are still there, and a failed save uploads
    // nothing.
    EXPECT_TRUE(progress.isDirty());
    EXPECT_EQ(fileBytes(), written);
    EXPECT_EQ(uploads, 1);

    setReplaceUserFileWrite(nullptr);
    // Tries the same change again without marking it anew, which works because the failure left it
    // dirty.
    EXPECT_TRUE(progress.saveCommunityProgress(false));
    EXPECT_FALSE(progress.isDirty());
    EXPECT_EQ(fileBytes().size(), 25u + 2u * 49u);
    EXPECT_EQ(uploads, 2);

    // A forced save writes a clean progress again.
    EXPECT_TRUE(progress.saveCommunityProgress(true));
    // Forced, so it counts as a third upload though nothing had changed.
    EXPECT_EQ(uploads, 3);
}

// A platform with cloud storage that keeps what is written to it.
class CloudPlatform : public RecordingSocialPlatform {
public:
    bool isCloudAvailable() override { return true; }
    void writeCloudFile(const std::string& name, const unsigned char* bytes, int32_t size) override {
        // Makes its own copy of the bytes, so they can be compared after the call has returned.
        written.emplace_back(name,
                             std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size)));
    }
    std::vector<std::pair<std::string, std::string>> written;
};

TEST_F(CommunityProgressTest, EveryWrittenFileSendsTheSaveToTheCloud) {
    CloudPlatform platform;
    SaveManager::instance();
    const std::string save = "the save file's bytes";
    // The content needn't be a real save: the upload is expected to send the file's bytes as they
    // are.
    tree.write("xdg/Quillow/data/" + SaveManager::localFileName(), save);
    theSocialPlatform = &platform;

    // A separate instance, because the fixture's own has its upload replaced by a counter. This
    // one keeps the default, which sends the save through the platform.
    CommunityProgress withSave;
    withSave.markCommunityLevelCompleted("level");
    EXPECT_TRUE(withSave.saveCommunityProgress(false));
    // Reset before the assertions, since a failed one leaves the test at once and the global would
    // then point to a platform that is gone.
    theSocialPlatform = nullptr;

    // One written file means one upload, under the cloud name and not the local one.
    ASSERT_EQ(platform.written.size(), 1u);
    EXPECT_EQ(platform.written[0].first, SaveManager::cloudFileName());
    EXPECT_EQ(platform.written[0].second, save);
}

} // namespace
