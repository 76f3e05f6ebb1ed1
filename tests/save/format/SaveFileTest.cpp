/*
 * Checks the save reader and writer against bytes that do not come from the writer under test:
 * records put together field by field with SaveBytes, and fixture files read from disk. A save is
 * a 4-byte header, a global record, a statistics record and then level entries up to the end of
 * the data. Most tests build such bytes, pass them to readSaveFile and compare both the SaveData
 * and the flags of the SaveReadResult, since the flags alone tell a repaired, cut or damaged file
 * from a clean one. The others write a SaveData and compare the bytes, or ask the records for the
 * bytes their checksums cover.
 */
#include "save/format/SaveFile.h"

#include "tests/save/format/SaveBytes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace SaveBytesFile {
// Reads the whole file in binary mode, so that no byte is translated. A file that cannot be opened
// gives an empty vector, which the fixture test catches before it reads on.
std::vector<unsigned char> read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
} // namespace SaveBytesFile

namespace {

TEST(SaveFileTest, DefaultProgressWritesTheHeaderAndBothRecordsIn182Bytes) {
    SaveData data;
    std::vector<unsigned char> bytes = writeSaveFile(data);
    // Header 4, global record 125, statistics record 53, and no level entries.
    ASSERT_EQ(bytes.size(), 182u);
    // The numbers are little-endian: magic 0xF865, format number 24 (0x18), then 0x1B, the layout
    // 27 that opens the global record.
    const std::vector<unsigned char> start{0x65, 0xF8, 0x18, 0x00, 0x1B};
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 5), start);
    // The writer's bytes equal the hand-written ones of a default record.
    GlobalFixture defaults{0, 0, 0, 1.0f, 0, 0, 0, 24, 0xFF, 60, 0xFF, 1};
    // The header and the global record together take 4 + 125 = 129 bytes, so the statistics record
    // starts at index 129.
    SaveBytes expected = header();
    expected.append(global27(defaults));
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 129), expected.bytes);
    EXPECT_EQ(bytes[129], 11); // statistics layout
}

TEST(SaveFileTest, WrittenRecordsReadBackEqual) {
    for (int count : {0, 1, 3, 40}) {
        SaveData data;
        data.global.lastPack = 3;
        data.global.lastLevel = 222;
        data.global.language = 4;
        data.global.auxValues = {1, 2, 3, 4, 5, 6};
        data.global.carriedBlock[7] = 9;
        data.global.reserved = 77;
        data.stats.counters[7] = 3600;
        data.stats.setDistance(12.25f);
        // The ids run downwards from 1000, to 727 for forty records, and stay clear of levels 434
        // and 435, whose best clones the reader may correct. The flags wrap at 256: i = 7 gives
        // 259, stored as 3.
        for (int i = 0; i < count; ++i) {
            SaveLevelRecord record;
            record.flags = static_cast<uint8_t>(i * 37);
            record.extraFlags = static_cast<uint8_t>(i);
            record.bestClones = static_cast<uint8_t>(i + 1);
            record.checkpoint = 2;
            record.restarts = 5;
            record.bestTime = 1000u + static_cast<uint32_t>(i);
            data.levels[1000 - i * 7] = record;
        }
        std::vector<unsigned char> bytes = writeSaveFile(data);
        // A level entry takes 18 bytes, so forty of them make a file of 902 bytes.
        EXPECT_EQ(bytes.size(), 182u + 18u * static_cast<size_t>(count));
        SaveData read;
        SaveReadResult result = readSaveFile(bytes, read);
        EXPECT_FALSE(result.checksumFailed);
        EXPECT_FALSE(result.changed);
        // The reserved word is read back only from layouts 12 to 14: the newest reader drops it.
        data.global.reserved = 0;
        EXPECT_EQ(read, data) << count << " level records";
    }
}

// The bytes a layout-9 global record takes, then a layout-9 statistics record.
SaveBytes oldGlobal9(uint8_t version) {
    // Neither of the two old records carries a checksum: the global one takes 14 bytes and the
    // statistics one 37. The version is a parameter because the upgrades that the reader applies
    // depend on it, not on the layout alone.
    SaveBytes b;
    b.u8(9)          // layout 9
        .i32(1)      // last pack
        .u8(2)       // last level index
        .f32(0.75f)  // master volume
        .u8(0x01)    // single-player mask
        .u8(0)       // new multiplayer levels
        .u8(1)       // intro shown
        .u8(version) // version
        .u8(9);      // statistics layout 9
    for (uint32_t i = 0; i < 9; ++i)
        b.u32(i); // counters 0 to 8 (counter 2 is a float's bits)
    return b;
}

// An entry of 7 bytes. It has no checkpoint, restarts, best time or checksum, so the reader has to
// leave those at their defaults.
SaveBytes layout2Entry(int32_t id, uint8_t flags, uint8_t clones) {
    SaveBytes b;
    b.i32(id).u8(2).u8(flags).u8(clones); // id, layout 2, flags, best clones
    return b;
}

// Looks a level up without adding it, which operator[] would do and a const map does not allow. A
// missing id gives a record with layout 0.
SaveLevelRecord levelOf(const SaveData& data, int32_t id) {
    auto found = data.levels.find(id);
    return found == data.levels.end() ? SaveLevelRecord{.layout = 0} : found->second;
}

// One file and what reading it must give. The check gets the data as well as the result flags,
// because several cases differ in the flags alone.
struct ReaderCase {
    std::string name;
    std::vector<unsigned char> bytes;
    std::function<void(const SaveData&, const SaveReadResult&)> check;
};

std::vector<ReaderCase> readerCases() {
    const GlobalFixture g;
    // The common start of many cases, 182 bytes in the newest layouts. append changes its object
    // in place, so each case that adds entries works on a copy.
    const SaveBytes file27 = header().append(global27(g)).append(stats11());
    std::vector<ReaderCase> cases;

    cases.push_back(
        {"layout 27 with two levels",
         SaveBytes(file27).append(level7(71, 0x41, 12, 2, 3, 900)).append(level7(366, 0x80, 0)).bytes,
         [](const SaveData& d, const SaveReadResult& r) {
             EXPECT_FALSE(r.changed);
             EXPECT_FALSE(r.checksumFailed);
             EXPECT_EQ(d.global.lastPack, 2);
             EXPECT_EQ(d.global.lastLevelIndex, 1);
             EXPECT_EQ(d.global.lastLevel, 57);
             EXPECT_EQ(d.global.masterVolume, 0.5f);
             EXPECT_EQ(d.global.singlePackMask, 0x04);
             EXPECT_EQ(d.global.coopPackMask, 0x02);
             EXPECT_EQ(d.global.language, 3);
             // stats11 stores i + 1 in counter i, so counter 11 holds 12; counter 2 is the
             // exception, a float with 2.5.
             EXPECT_EQ(d.stats.counters[11], 12u);
             EXPECT_EQ(d.stats.distance(), 2.5f);
             ASSERT_EQ(d.levels.size(), 2u);
             SaveLevelRecord level = levelOf(d, 71);
             EXPECT_EQ(level.flags, 0x41);
             EXPECT_EQ(level.bestClones, 12);
             EXPECT_EQ(level.checkpoint, 2);
             EXPECT_EQ(level.restarts, 3);
             EXPECT_EQ(level.bestTime, 900u);
         }});

    cases.push_back({"global layout 9, version 9, no level entries", header().append(oldGlobal9(9)).bytes,
                     [](const SaveData& d, const SaveReadResult& r) {
                         EXPECT_TRUE(r.changed);
                         // Data that ends exactly after a record is a normal end, not a cut.
                         EXPECT_FALSE(r.cut);
                         // The file holds no level entries, so both records were added by the
                         // version upgrades.
                         ASSERT_EQ(d.levels.size(), 2u);
                         for (int32_t id : {368, 470}) {
                             EXPECT_EQ(levelOf(d, id).flags, 0x20) << id;
                             EXPECT_EQ(levelOf(d, id).bestTime, 5184000u) << id;
                         }
                         EXPECT_EQ(d.global.lastLevelIndex, 2);
                         EXPECT_EQ(d.global.masterVolume, 0.75f);
                         EXPECT_EQ(d.global.auxValues[5], 60u); // the default: layout 9 has no six values
                         // Upgrades of a version below 11, 14, 15, 18 and 20.
                         EXPECT_EQ(d.global.firstUpgradeFlag, 1);
                         EXPECT_EQ(d.global.secondUpgradeFlag, 1);
                         EXPECT_EQ(d.global.coopPackMask, 8);
                         // The file has 0x01 in this mask, yet 16 is expected and not 17: the old
                         // bit does not survive the upgrade.
                         EXPECT_EQ(d.global.singlePackMask, 16);
                         EXPECT_EQ(d.global.newMultiplayerLevels, 0);
                         EXPECT_EQ(d.stats.counters[8], 8u);
                         // Layout 9 stores nine counters, so those from 9 on keep their default.
                         EXPECT_EQ(d.stats.counters[9], 0u);
                     }});

    cases.push_back({"version 7 marks level 380 new and multiplayer levels waiting",
                     header().append(oldGlobal9(7)).bytes, [](const SaveData& d, const SaveReadResult&) {
                         // Levels 368 and 470 as for version 9, and level 380 on top, which
                         // version 9 does not get.
                         EXPECT_EQ(d.levels.size(), 3u);
                         EXPECT_EQ(levelOf(d, 380).flags, 0x20);
                         EXPECT_EQ(d.global.newMultiplayerLevels, 1);
                     }});

    cases.push_back({"an entry of level 368 keeps its own flags",
                     header().append(oldGlobal9(9)).append(layout2Entry(368, 0x00, 4)).bytes,
                     [](const SaveData& d, const SaveReadResult&) {
                         // The upgrade would give a missing level 368 the flags 0x20. An entry
                         // that is in the file wins, even with flags of 0; the 4 clones show that
                         // it was read.
                         EXPECT_EQ(levelOf(d, 368).flags, 0x00);
                         EXPECT_EQ(levelOf(d, 368).bestClones, 4);
                     }});

    cases.push_back({"a completed layout-2 entry gets bit 6",
                     header().append(oldGlobal9(24)).append(layout2Entry(55, 0x01, 7)).bytes,
                     [](const SaveData& d, const SaveReadResult& r) {
                         EXPECT_TRUE(r.changed);
                         // 0x01 | 0x40 = 0x41. The best time is not part of layout 2 and stays at
                         // 5184000.
                         EXPECT_EQ(levelOf(d, 55).flags, 0x41);
                         EXPECT_EQ(levelOf(d, 55).bestClones, 7);
                         EXPECT_EQ(levelOf(d, 55).bestTime, 5184000u);
                     }});

    cases.push_back(
        {"an entry with id 0 ends the entries",
         SaveBytes(file27).append(level7(10, 1, 1)).append(level7(0, 1, 1)).append(level7(12, 1, 1)).bytes,
         [](const SaveData& d, const SaveReadResult&) {
             // The entry for level 12 is complete and well formed, but it stands behind the
             // terminator and must not be read.
             EXPECT_EQ(d.levels.size(), 1u);
             EXPECT_EQ(d.levels.count(10), 1u);
         }});

    cases.push_back({"best clones 255 on 435 and 200 on 434 read as 0, elsewhere they stay",
                     SaveBytes(file27)
                         .append(level7(434, 1, 200))
                         .append(level7(435, 1, 255))
                         .append(level7(436, 1, 255))
                         .append(level7(437, 1, 200))
                         .bytes,
                     [](const SaveData& d, const SaveReadResult& r) {
                         // The correction makes the data differ from the file, and this flag
                         // reports it. Level and value must both match: 255 on 436 and 200 on 437
                         // are left alone.
                         EXPECT_TRUE(r.changed);
                         EXPECT_EQ(levelOf(d, 434).bestClones, 0);
                         EXPECT_EQ(levelOf(d, 435).bestClones, 0);
                         EXPECT_EQ(levelOf(d, 436).bestClones, 255);
                         EXPECT_EQ(levelOf(d, 437).bestClones, 200);
                     }});

    cases.push_back({"a sixth six-value of 0 reads as 60",
                     header().append(global27(GlobalFixture{.sixth = 0})).append(stats11()).bytes,
                     [](const SaveData& d, const SaveReadResult& r) {
                         EXPECT_EQ(d.global.auxValues[5], 60u);
                         EXPECT_FALSE(r.checksumFailed); // the six values are not covered
                     }});

    cases.push_back({"wrong magic", header(0x1234).append(global27(g)).append(stats11()).bytes,
                     [](const SaveData& d, const SaveReadResult& r) {
                         EXPECT_TRUE(r.wrongMagic);
                         EXPECT_TRUE(r.changed);
                         // The records behind the header are valid, so getting plain defaults
                         // shows that nothing after a wrong magic is used. The level that the
                         // runner puts in beforehand has to be gone too.
                         EXPECT_EQ(d, SaveData());
                     }});

    cases.push_back({"magic 0xF866", header(0xF866).append(global27(g)).append(stats11()).bytes,
                     [](const SaveData& d, const SaveReadResult& r) {
                         EXPECT_FALSE(r.wrongMagic);
                         EXPECT_EQ(d.magic, 0xF866);
                         EXPECT_EQ(d.global.lastLevel, 57);
                     }});

    cases.push_back({"zero length", {}, [](const SaveData& d, const SaveReadResult& r) {
                         // An empty file also gives default progress, but unlike a wrong magic it
                         // does not count as a change.
                         EXPECT_FALSE(r.changed);
                         EXPECT_EQ(d, SaveData());
                     }});

    // Forty bytes are the header and 36 bytes of the record, which ends the data inside the
    // 32-byte block at offset 21. The last level at offset 6 has been read by then, the language
    // at 88 has not. The checksum is never reached, so it cannot count as failed.
    cases.push_back({"cut inside the global record",
                     std::vector<unsigned char>(file27.bytes.begin(), file27.bytes.begin() + 40),
                     [](const SaveData& d, const SaveReadResult& r) {
                         EXPECT_TRUE(r.cut);
                         EXPECT_FALSE(r.checksumFailed);
                         EXPECT_EQ(d.global.lastLevel, 57);  // read before the cut
                         EXPECT_EQ(d.global.language, 0xFF); // not reached
                         EXPECT_EQ(d.stats, SaveStatsRecord());
                     }});

    SaveBytes cutLevel = SaveBytes(file27).append(level7(10, 1, 1)).append(level7(11, 1, 1));
    // Takes away three of the four checksum bytes of level 11. All its other fields are there, but
    // an incomplete entry is dropped as a whole.
    cutLevel.bytes.resize(cutLevel.size() - 3);
    cases.push_back(
        {"cut inside a level entry", cutLevel.bytes, [](const SaveData& d, const SaveReadResult& r) {
             EXPECT_TRUE(r.cut);
             EXPECT_EQ(d.levels.size(), 1u);
             EXPECT_EQ(d.levels.count(10), 1u);
         }});

    cases.push_back({"a checksum that differs", header().append(global27(g, false)).append(stats11()).bytes,
                     [](const SaveData& d, const SaveReadResult& r) {
                         // A wrong checksum is reported and the values are kept all the same.
                         EXPECT_TRUE(r.checksumFailed);
                         EXPECT_EQ(d.global.lastLevel, 57); // used as read
                     }});

    // Unknown layouts keep that record's defaults and end the reading.
    SaveBytes unknownGlobal = header();
    unknownGlobal.u8(28).append(stats11()); // a global layout 28, then bytes that would read as records
    cases.push_back(
        {"unknown global layout", unknownGlobal.bytes, [](const SaveData& d, const SaveReadResult& r) {
             EXPECT_TRUE(r.stoppedAtUnknownLayout);
             EXPECT_EQ(d.global, SaveGlobalRecord());
             EXPECT_EQ(d.stats, SaveStatsRecord());
         }});
    SaveBytes unknownStats = header().append(global27(g));
    // The unknown record is as long as a layout-11 one, 1 + 52 = 53 bytes, so a reader that
    // skipped it by that length would find level 10. The empty level list shows that reading stops
    // instead.
    unknownStats.u8(12).zeros(52).append(level7(10, 1, 1)); // statistics layout 12
    cases.push_back(
        {"unknown statistics layout", unknownStats.bytes, [](const SaveData& d, const SaveReadResult& r) {
             EXPECT_TRUE(r.stoppedAtUnknownLayout);
             EXPECT_EQ(d.global.lastLevel, 57);
             EXPECT_EQ(d.stats, SaveStatsRecord());
             EXPECT_TRUE(d.levels.empty());
         }});
    SaveBytes unknownLevel = SaveBytes(file27).append(level7(10, 1, 1));
    // Again the length of a known entry, 4 + 1 + 13 = 18 bytes. Level 10 from before it is kept,
    // and level 12 behind it is not read.
    unknownLevel.i32(11).u8(8).zeros(13).append(level7(12, 1, 1)); // level 11 in layout 8
    cases.push_back(
        {"unknown level layout", unknownLevel.bytes, [](const SaveData& d, const SaveReadResult& r) {
             EXPECT_TRUE(r.stoppedAtUnknownLayout);
             EXPECT_EQ(d.levels.size(), 1u);
             EXPECT_EQ(d.levels.count(10), 1u);
         }});
    return cases;
}

TEST(SaveFileTest, ReaderCases) {
    for (const ReaderCase& c : readerCases()) {
        // Adds the case name to any failure reported by the checks, which themselves do not know
        // which case they belong to.
        SCOPED_TRACE(c.name);
        SaveData data;
        data.levels[999] = SaveLevelRecord(); // the reader starts from default progress
        SaveReadResult result = readSaveFile(c.bytes, data);
        c.check(data, result);
    }
}

TEST(SaveFileTest, EveryOlderLevelLayoutReadsItsFields) {
    struct Case {
        uint8_t layout;
        std::vector<unsigned char> fields; // after the layout byte, without the checksum
        SaveLevelRecord expected;
    };
    // The same flags 0x03 come back as 0x43 from layout 3 and unchanged from layout 4 on, so bit 6
    // is added for the older layouts only. Restarts start with layout 4 and the best time with
    // layout 6: 0x10, 0x0E is 0x0E10, or 3600.
    const Case cases[] = {
        {3, {0x03, 9, 2}, {.layout = 3, .flags = 0x43, .bestClones = 9, .checkpoint = 2}},
        {4, {0x03, 9, 2, 6}, {.layout = 4, .flags = 0x03, .bestClones = 9, .checkpoint = 2, .restarts = 6}},
        {5, {0x03, 9, 2, 6}, {.layout = 5, .flags = 0x03, .bestClones = 9, .checkpoint = 2, .restarts = 6}},
        {6,
         {0x03, 9, 2, 6, 0x10, 0x0E, 0, 0},
         {.layout = 6, .flags = 0x03, .bestClones = 9, .checkpoint = 2, .restarts = 6, .bestTime = 3600}},
    };
    for (const Case& c : cases) {
        SaveBytes file = header().append(global27(GlobalFixture{})).append(stats11());
        file.i32(80).u8(c.layout);
        file.bytes.insert(file.bytes.end(), c.fields.begin(), c.fields.end());
        // Layouts 3 and 4 end without a checksum. Layout 5 covers its layout byte and the fields,
        // layout 6 the fields alone.
        if (c.layout >= 5) {
            SaveBytes hashed;
            if (c.layout == 5)
                hashed.u8(5);
            hashed.bytes.insert(hashed.bytes.end(), c.fields.begin(), c.fields.end());
            file.hashOf(hashed);
        }
        SaveData data;
        SaveReadResult result = readSaveFile(file.bytes, data);
        SaveLevelRecord read = levelOf(data, 80);
        // The table does not list checksums, so the one that was read is cleared before the
        // records are compared.
        read.checksum = 0;
        EXPECT_EQ(read, c.expected) << int(c.layout);
        EXPECT_FALSE(result.checksumFailed) << int(c.layout);
        EXPECT_FALSE(result.cut) << int(c.layout);
    }
}

TEST(SaveFileTest, ChecksumBytes) {
    // A layout-27 record with the signed byte -1 covers it widened and then itself.
    SaveGlobalRecord global;
    std::vector<unsigned char> hashed = global.checksumBytes(27);
    ASSERT_EQ(hashed.size(), 65u);
    // 22 bytes come before the signed byte: the layout, three 4-byte values and nine single bytes.
    // Widened to four bytes -1 is four times 0xFF, and the byte itself is the fifth.
    EXPECT_EQ(std::vector<unsigned char>(hashed.begin() + 22, hashed.begin() + 27),
              std::vector<unsigned char>(5, 0xFF));
    GlobalFixture defaults{0, 0, 0, 1.0f, 0, 0, 0, 24, 0xFF, 60, 0xFF, 1};
    EXPECT_EQ(hashed, global27Hashed(defaults).bytes);
    EXPECT_EQ(global.checksumBytes(20).size(), 35u);
    EXPECT_EQ(global.checksumBytes(24).size(), 61u);

    SaveStatsRecord stats;
    std::vector<unsigned char> statsBytes = stats.checksumBytes(11);
    // The layout byte and twelve counters of four bytes, 1 + 48 = 49.
    ASSERT_EQ(statsBytes.size(), 49u);
    EXPECT_EQ(statsBytes[0], 11);

    SaveLevelRecord level{
        .flags = 0x11, .extraFlags = 0x22, .bestClones = 0x33, .checkpoint = 0x44, .restarts = 0x55};
    // The last four bytes are the default best time, 5184000 = 0x004F1A00, low byte first. Below,
    // layout 6 leaves out the extra flags (0x22), and layout 5 also drops the best time but puts
    // its layout number in front.
    EXPECT_EQ(level.checksumBytes(7),
              (std::vector<unsigned char>{0x11, 0x22, 0x33, 0x44, 0x55, 0x00, 0x1A, 0x4F, 0x00}));
    EXPECT_EQ(level.checksumBytes(6),
              (std::vector<unsigned char>{0x11, 0x33, 0x44, 0x55, 0x00, 0x1A, 0x4F, 0x00}));
    EXPECT_EQ(level.checksumBytes(5), (std::vector<unsigned char>{0x05, 0x11, 0x33, 0x44, 0x55}));
}

} // namespace

namespace {

std::vector<unsigned char> fixture(const std::string& name) {
    return SaveBytesFile::read(std::string(QUILLOW_FIXTURES) + "/save/" + name);
}

// The files of tests/fixtures/save, written by make-saves.py with Python's struct: an independent
// writer of the same format.
TEST(SaveFileTest, FixturesOfAnIndependentWriter) {
    // What to expect of one fixture: the two flags, the number of levels after reading, and the
    // checkpoint and restarts of one sample level.
    struct Case {
        const char* name;
        bool checksumFailed;
        bool stopped;
        size_t levels;
        int32_t level;
        uint8_t checkpoint;
        uint8_t tries;
    };
    const Case cases[] = {
        {"current.bin", false, false, 3, 71, 2, 3},     {"old-layout9.bin", false, false, 4, 21, 0, 0},
        {"layouts-5-6.bin", false, false, 2, 30, 1, 2}, {"damaged.bin", true, false, 3, 71, 2, 3},
        {"unknown.bin", false, true, 3, 71, 2, 3},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = fixture(c.name);
        ASSERT_FALSE(bytes.empty()) << c.name;
        SaveData data;
        SaveReadResult result = readSaveFile(bytes, data);
        EXPECT_EQ(result.checksumFailed, c.checksumFailed) << c.name;
        EXPECT_EQ(result.stoppedAtUnknownLayout, c.stopped) << c.name;
        EXPECT_EQ(data.levels.size(), c.levels) << c.name;
        // operator[] would add a missing level and so change the count, which is why the size is
        // compared first.
        EXPECT_EQ(data.levels[c.level].checkpoint, c.checkpoint) << c.name;
        EXPECT_EQ(data.levels[c.level].restarts, c.tries) << c.name;
    }
    // The newest layouts come back byte for byte once the reader's fix-up (level 435) is undone.
    std::vector<unsigned char> current = fixture("current.bin");
    SaveData data;
    readSaveFile(current, data);
    // The reader turns 255 clones on level 435 into 0. With that put back, the writer has to
    // reproduce the file exactly, including the order of the entries and the checksums.
    data.levels[435].bestClones = 255;
    EXPECT_EQ(writeSaveFile(data), current);
}

} // namespace
