/*
 * Checks the save manager against real files: when it writes, what it reads back, and what it does
 * about damaged files and failed writes. The fixture points XDG_DATA_HOME at a temporary tree, so
 * a test can place bytes at savePath, load them with SaveManager(true), make a change, save, and
 * read the result with a second manager. Message boxes go to a recorder that fills boxes. The
 * once-per-run notice flags and the write hook are global, so the fixture resets them, and loops
 * over cases lower the flag they depend on again.
 */
#include "save/progress/SaveManager.h"

#include "platform/MessageBox.h"
#include "services/data/DataFileCheck.h"
#include "services/user/ReplaceUserFile.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"
#include "tests/support/WithoutOverrides.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

std::string text(const std::vector<unsigned char>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

class SaveManagerTest : public ::testing::Test {
protected:
    // The notice flags outlive a manager, so a box shown in one test would otherwise keep the next
    // test from seeing its own.
    void SetUp() override {
        resetDataFileCheck();
        saveDamageNoticeShown = false;
        saveWriteFailureShown = false;
        platform::setMessageBoxRecorder(
            [this](const char* title, const char* message) { boxes.emplace_back(title, message); });
    }
    // The recorder captures this, so it is removed before the fixture is gone; a null write hook
    // brings back the ordinary write.
    void TearDown() override {
        setReplaceUserFileWrite(nullptr);
        platform::setMessageBoxRecorder(nullptr);
        resetDataFileCheck();
        saveDamageNoticeShown = false;
        saveWriteFailureShown = false;
    }

    bool saveExists() const { return std::filesystem::exists(savePath); }
    std::string saveBytes() const { return TempTree::read(savePath); }
    // This is the path savePath names, relative to the tree. Missing folders are made on the way,
    // which the tests that first remove the data folder rely on.
    void writeSave(const std::string& bytes) const { tree.write("xdg/Quillow/data/save_1.bin", bytes); }

    // A save with one level record, written by a manager of its own.
    std::string validSave() {
        // One level entry makes the result 182 + 18 = 200 bytes, more than the 100 that
        // failAfter100 lets through.
        SaveManager writer;
        SaveLevelRecord record;
        record.flags = levelCompleted;
        record.checkpoint = 1;
        writer.setLevelRecord(12, record);
        writer.setIntroShown();
        return text(writer.writeFile());
    }

    // Declared first because dataHome and savePath are initialised from it; being destroyed last,
    // it also outlives the environment setting that points into it.
    TempTree tree;
    ScopedEnv dataHome{"XDG_DATA_HOME", tree.path("xdg").c_str()};
    std::string savePath = tree.path("xdg/Quillow/data/save_1.bin");
    std::vector<std::pair<std::string, std::string>> boxes;
};

TEST_F(SaveManagerTest, AFreshInstallWritesNothingUntilTheFirstChangeIsSaved) {
    EXPECT_EQ(SaveManager::localFileName(), "save_1.bin");
    SaveManager manager(true);
    EXPECT_FALSE(manager.isDirty());
    manager.save();
    EXPECT_FALSE(saveExists());

    // setIntroShown is what makes the manager dirty here: setLevelRecord changes the data without
    // asking for a write, so on its own it would leave save() with nothing to do.
    manager.setIntroShown();
    SaveLevelRecord record;
    record.checkpoint = 2;
    manager.setLevelRecord(5, record);
    manager.save();
    EXPECT_FALSE(manager.isDirty());
    ASSERT_TRUE(saveExists());
    // A save without levels takes 182 bytes and each level entry adds 18.
    EXPECT_EQ(saveBytes().size(), 182u + 18u);

    SaveManager again(true);
    EXPECT_TRUE(again.introShown());
    EXPECT_EQ(again.levelCheckpoint(5), 2);
    EXPECT_FALSE(again.isDirty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SaveManagerTest, RecordGettersAndSetters) {
    SaveManager manager;
    SaveLevelRecord out{.flags = 0x7F, .bestClones = 9, .bestTime = 17};
    const SaveLevelRecord before = out;
    manager.levelRecord(44, out);
    EXPECT_EQ(out, before) << "a level without a record leaves the caller's record";

    SaveLevelRecord record{.flags = levelCompleted};
    // Level ids start at 1: setting and merging both drop zero and negative ids.
    for (int32_t id : {0, -1}) {
        manager.setLevelRecord(id, record);
        manager.mergeLevelRecord(id, record);
    }
    EXPECT_TRUE(manager.data().levels.empty());
    EXPECT_FALSE(manager.isDirty()) << "setters never mark dirty";
}

TEST_F(SaveManagerTest, DeadClonesCountByCauseAndAsCoopLossesAndMissedClonePowerUps) {
    struct Case {
        const char* name;
        void (SaveManager::*count)(bool);
        bool coop;
        SaveStatsRecord::Counter counter;
    } cases[] = {
        {"squashed", &SaveManager::countCloneSquashed, false, SaveStatsRecord::clonesSquashed},
        {"sawed in co-op", &SaveManager::countCloneSawed, true, SaveStatsRecord::clonesSawed},
        {"lasered", &SaveManager::countCloneLasered, false, SaveStatsRecord::laserKills},
        {"left behind in co-op", &SaveManager::countCloneKilled, true, SaveStatsRecord::clonesLeftBehind},
    };
    // setStats leaves the manager clean, so the dirty flag comes from the count itself. The named
    // counter goes from 41 to 42, and a co-op loss also takes clonesLostInCoop from 7 to 8;
    // comparing whole records catches a change to any other counter.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveManager manager;
        SaveStatsRecord before;
        before.counters[c.counter] = 41;
        before.counters[SaveStatsRecord::clonesLostInCoop] = 7;
        manager.setStats(before);
        (manager.*c.count)(c.coop);
        SaveStatsRecord after;
        manager.stats(after);
        SaveStatsRecord expected = before;
        expected.counters[c.counter] = 42;
        expected.counters[SaveStatsRecord::clonesLostInCoop] = c.coop ? 8 : 7;
        EXPECT_EQ(after, expected);
        EXPECT_TRUE(manager.isDirty());
    }
    SaveManager manager;
    manager.countClonePowerupMissed();
    manager.countClonePowerupMissed();
    SaveStatsRecord after;
    manager.stats(after);
    SaveStatsRecord expected;
    expected.counters[SaveStatsRecord::powerUpsMissedInCoop] = 2;
    EXPECT_EQ(after, expected);
    EXPECT_TRUE(manager.isDirty());
}

TEST_F(SaveManagerTest, FilesThatReadAsDefaults) {
    struct Case {
        const char* name;
        std::string bytes;
        bool dirty;
    };
    // The second case is 4 + 178 = 182 bytes, the size of a save without levels, so its length
    // cannot be why it is refused. It leaves the manager dirty, while an empty file leaves it
    // clean.
    const Case cases[] = {
        {"zero length", "", false},
        {"wrong magic", std::string("\x66\xF7\x18\x00", 4) + std::string(178, '\0'), true},
    };
    for (const Case& c : cases) {
        writeSave(c.bytes);
        SaveManager manager(true);
        EXPECT_EQ(manager.data(), SaveData()) << c.name;
        EXPECT_EQ(manager.isDirty(), c.dirty) << c.name;
        EXPECT_FALSE(saveCorrupted) << c.name;
    }
    // A file far larger than any save (sparse: it takes no disk space) is not read into memory.
    writeSave(validSave());
    std::filesystem::resize_file(savePath, SaveManager::saveFileSizeLimit + 1);
    SaveManager manager;
    EXPECT_FALSE(manager.load());
    EXPECT_EQ(manager.data(), SaveData());
    EXPECT_FALSE(manager.isDirty());
}

TEST_F(SaveManagerTest, ASaveThatCannotWriteStaysDirtyAndTheNextOneWrites) {
    // "data" as a plain file: the save's folder cannot be made.
    tree.write("xdg/Quillow/data", "not a folder");
    SaveManager manager;
    manager.setLastLevel(71);
    manager.save();
    EXPECT_TRUE(manager.isDirty());

    // This deletes the plain file, so save() has to make the folder itself before it writes. No
    // new change is needed, because the failed save left the manager dirty.
    std::filesystem::remove(tree.path("xdg/Quillow/data"));
    manager.save();
    EXPECT_FALSE(manager.isDirty());
    SaveManager reread(true);
    EXPECT_EQ(reread.lastLevel(), 71);
}

// Writes the first 100 bytes of a file, then fails as a full disk does.
size_t g_written = 0;
// A 200-byte save offered in one call is cut to 100 bytes and that short count returned; the call
// for the rest then gets ENOSPC. The early return also keeps the unsigned 100 - g_written from
// wrapping. A test must set g_written to zero first.
ssize_t failAfter100(int descriptor, const void* bytes, size_t count) {
    if (g_written >= 100) {
        errno = ENOSPC;
        return -1;
    }
    size_t part = std::min(count, 100 - g_written);
    ssize_t done = ::write(descriptor, bytes, part);
    if (done > 0)
        g_written += static_cast<size_t>(done);
    return done;
}

TEST_F(SaveManagerTest, AWriteThatFailsPartWayLeavesThePreviousFile) {
    const std::string previous = validSave();
    writeSave(previous);
    SaveManager manager(true);
    manager.setLastLevel(99);
    g_written = 0;
    // The hook goes in after the load. A g_written of 100 then proves that part of the new save
    // was written, while the unchanged saveBytes() proves that it did not go into save_1.bin
    // itself.
    setReplaceUserFileWrite(failAfter100);
    manager.save();
    EXPECT_EQ(g_written, 100u);
    EXPECT_TRUE(manager.isDirty());
    EXPECT_EQ(saveBytes(), previous);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tree.path("xdg/Quillow/data")))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"save_1.bin"}) << "no temporary file is left";

    setReplaceUserFileWrite(nullptr);
    manager.save();
    EXPECT_FALSE(manager.isDirty());
    EXPECT_EQ(SaveManager(true).lastLevel(), 99);
}

// A good file of three levels (182 + 3 * 18 = 236 bytes) and the offsets of its level ids.
std::string threeLevelSave() {
    SaveManager writer;
    const int32_t ids[] = {12, 40, 71};
    // Every entry gets values of its own, so a test can tell which one was read: level 40, with i
    // = 1, has 11 clones and a time of 1200.
    for (int32_t i = 0; i < 3; ++i) {
        SaveLevelRecord record;
        record.flags = levelCompleted | levelPlayed;
        record.bestClones = static_cast<uint8_t>(10 + i);
        record.bestTime = 600u * static_cast<uint32_t>(i + 1);
        writer.setLevelRecord(ids[i], record);
    }
    writer.setIntroShown();
    return text(writer.writeFile());
}

// Entries follow the part of fixed size and begin with their 4-byte id: entries 0, 1 and 2 start
// at 182, 200 and 218.
constexpr size_t levelIdOffset(size_t entry) {
    return saveFileMinimumSize + entry * saveLevelEntrySize;
}

std::vector<std::string> keptCopies(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("save_1.bin.damaged-"))
            names.push_back(name);
    }
    // A directory is listed in no particular order, so the names are sorted before tests compare
    // them. The order is that of text, which matches the numbers while they have one digit.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(SaveManagerTest, AFileThatIsNotWhollyGoodIsKeptAsItWasBeforeTheFirstWrite) {
    const std::string good = threeLevelSave();
    ASSERT_EQ(good.size(), 236u);
    struct Case {
        std::string name;
        std::string bytes;
        bool damaged;
    };
    std::vector<Case> cases;
    for (size_t length = 1; length < good.size(); ++length) {
        // Cuts to 182, 200 and 218 bytes end on an entry boundary and read as complete saves of
        // zero, one and two levels, so they count as undamaged. The size test comes before the
        // subtraction, which would wrap for a shorter file.
        const bool wholeEntries = length >= saveFileMinimumSize && (length - saveFileMinimumSize) % 18 == 0;
        cases.push_back({"cut to " + std::to_string(length), good.substr(0, length), !wholeEntries});
    }
    cases.push_back({"whole", good, false});
    for (int bit = 0; bit < 16; ++bit) {
        std::string bytes = good;
        bytes[static_cast<size_t>(bit / 8)] ^= static_cast<char>(1 << (bit % 8));
        cases.push_back({"magic bit " + std::to_string(bit), bytes, true});
    }
    for (size_t entry = 0; entry < 3; ++entry) {
        std::string bytes = good;
        // The id is little-endian, so its last byte holds the sign and 12 turns negative. Zero is
        // refused as well, as the next case shows.
        bytes[levelIdOffset(entry) + 3] ^= static_cast<char>(0x80);
        cases.push_back({"sign bit of level id " + std::to_string(entry), bytes, true});
        bytes = good;
        bytes.replace(levelIdOffset(entry), 4, std::string(4, '\0'));
        cases.push_back({"level id " + std::to_string(entry) + " zero", bytes, true});
    }
    {
        std::string bytes = good;
        bytes.replace(levelIdOffset(2), 4, good.substr(levelIdOffset(1), 4));
        cases.push_back({"a level id twice", bytes, true});
    }
    const std::pair<const char*, size_t> layouts[] = {
        {"global", saveHeaderSize},
        {"statistics", saveHeaderSize + saveGlobalRecordSize},
        {"first level", levelIdOffset(0) + 4},
        {"last level", levelIdOffset(2) + 4},
    };
    // Each offset is that of a record's layout byte, and adding one makes the record claim a newer
    // layout. In a level entry that byte comes right after the 4-byte id.
    for (const auto& [record, offset] : layouts) {
        std::string bytes = good;
        bytes[offset] = static_cast<char>(bytes[offset] + 1);
        cases.push_back({std::string("newer ") + record + " layout", bytes, true});
    }
    {
        // Checksummed as the writer does, but longer than the no-time value.
        SaveManager writer;
        SaveLevelRecord record;
        record.flags = levelCompleted;
        record.bestTime = noBestTime + 1;
        writer.setLevelRecord(5, record);
        cases.push_back({"best time above no time", text(writer.writeFile()), true});
    }

    const std::string folder = tree.path("xdg/Quillow/data/");
    // Each case starts with an empty folder, no boxes and the notice flag lowered, so a damaged
    // file must give copy number 1 and exactly one box. Setting the last level makes the manager
    // dirty even after an undamaged load, so that save() has something to write.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder);
        boxes.clear();
        saveDamageNoticeShown = false;
        writeSave(c.bytes);
        SaveManager manager(true);
        manager.setLastLevel(33);
        EXPECT_TRUE(manager.save());
        EXPECT_FALSE(saveCorrupted);
        EXPECT_EQ(SaveManager(true).lastLevel(), 33) << "saving works normally";
        if (!c.damaged) {
            EXPECT_TRUE(keptCopies(folder).empty());
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        EXPECT_EQ(keptCopies(folder), std::vector<std::string>{"save_1.bin.damaged-1"});
        EXPECT_EQ(TempTree::read(folder + "save_1.bin.damaged-1"), c.bytes);
        EXPECT_EQ(manager.keptDamagedCopy(), "save_1.bin.damaged-1");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].second.find("save_1.bin.damaged-1"), std::string::npos) << boxes[0].second;
    }
}

TEST_F(SaveManagerTest, TheProgressReadBeforeTheDamageIsUsed) {
    std::string bytes = threeLevelSave();
    // Entry 2 starts at byte 218. Damage there costs level 71, while the global record and the two
    // entries before it are still used.
    bytes[levelIdOffset(2) + 3] ^= static_cast<char>(0x80);
    writeSave(bytes);
    SaveManager manager(true);
    EXPECT_TRUE(manager.introShown());
    EXPECT_TRUE(manager.isLevelCompleted(12));
    EXPECT_EQ(manager.levelClones(40), 11);
    EXPECT_FALSE(manager.isLevelCompleted(71));
}

TEST_F(SaveManagerTest, FilesTooLargeUnreadableOrNotFilesAreKeptAsideWhole) {
    const std::string folder = tree.path("xdg/Quillow/data/");
    // Sparse: it takes no disk space.
    writeSave(validSave());
    std::filesystem::resize_file(savePath, SaveManager::saveFileSizeLimit + 1);
    {
        SaveManager manager(true);
        manager.setLastLevel(8);
        EXPECT_TRUE(manager.save());
    }
    EXPECT_EQ(std::filesystem::file_size(folder + "save_1.bin.damaged-1"),
              SaveManager::saveFileSizeLimit + 1);
    EXPECT_EQ(SaveManager(true).lastLevel(), 8);

    // A folder where the file should be cannot be opened as one.
    std::filesystem::remove_all(folder);
    // The data folder was just removed, so copies count from 1 again. The folder that stands where
    // the save belongs must be set aside with its contents, which frees the name for the new file.
    tree.makeFolder("xdg/Quillow/data/save_1.bin");
    tree.write("xdg/Quillow/data/save_1.bin/inside", "kept");
    {
        SaveManager manager(true);
        manager.setLastLevel(9);
        EXPECT_TRUE(manager.save());
    }
    EXPECT_EQ(TempTree::read(folder + "save_1.bin.damaged-1/inside"), "kept");
    EXPECT_EQ(SaveManager(true).lastLevel(), 9);

    // A file the player may not read.
    std::filesystem::remove_all(folder);
    const std::string unreadable = validSave();
    writeSave(unreadable);
    std::filesystem::permissions(savePath, std::filesystem::perms::none);
    {
        // Root may open a file whatever its mode, which would turn this into an ordinary load. The
        // guard covers both the load and the save; the kept copy gets read permission only
        // afterwards, so that its bytes can be compared.
        WithoutOverrides asAPlayer;
        SaveManager manager(true);
        manager.setLastLevel(10);
        EXPECT_TRUE(manager.save());
    }
    std::filesystem::permissions(folder + "save_1.bin.damaged-1", std::filesystem::perms::owner_read);
    EXPECT_EQ(TempTree::read(folder + "save_1.bin.damaged-1"), unreadable);
    EXPECT_EQ(SaveManager(true).lastLevel(), 10);
    EXPECT_EQ(boxes.size(), 1u) << "told once per run";
}

// Progress whose checksums fail cannot be trusted: the file is kept aside, a new save starts, the
// player is told once, and saving goes on as usual (it used to stop for good, on every start).
TEST_F(SaveManagerTest, ASaveWhoseChecksumsFailIsKeptAsideAndSavingGoesOnFromANewSave) {
    const std::string folder = tree.path("xdg/Quillow/data/");
    std::string damaged = validSave();
    damaged[4 + 17] ^= 0x01; // the global record's intro flag: its checksum no longer matches
    writeSave(damaged);
    {
        // Nothing is changed or saved before the checks, so the empty data, the kept copy and the
        // box all come from loading alone. Unlike damage in a late level entry, a failed checksum
        // in the global record also costs the intact level 12.
        SaveManager manager(true);
        EXPECT_FALSE(saveCorrupted);
        EXPECT_EQ(manager.data(), SaveData()) << "a new save";
        EXPECT_EQ(keptCopies(folder), std::vector<std::string>{"save_1.bin.damaged-1"});
        EXPECT_EQ(TempTree::read(folder + "save_1.bin.damaged-1"), damaged);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].second.find("save_1.bin.damaged-1"), std::string::npos) << boxes[0].second;
        manager.setLastLevel(33);
        EXPECT_TRUE(manager.save());
    }
    // The second start reads the new save and finds it good, so it adds neither a copy nor a box.
    SaveManager again(true);
    EXPECT_EQ(again.lastLevel(), 33);
    EXPECT_EQ(boxes.size(), 1u) << "told once";
    EXPECT_EQ(keptCopies(folder), std::vector<std::string>{"save_1.bin.damaged-1"});
}

TEST_F(SaveManagerTest, KeptCopiesAreNeverWrittenOverAndTheFirstStaysWithTheNewest) {
    const std::string folder = tree.path("xdg/Quillow/data/");
    // 190 bytes are 182 plus 8 of an 18-byte entry, so the file ends inside a level. With the
    // digit added in the loop it has 191 and is still not whole.
    const std::string damaged = threeLevelSave().substr(0, 190);
    // The same damaged file met at two starts is kept once.
    writeSave(damaged);
    SaveManager(true);
    SaveManager(true);
    EXPECT_EQ(keptCopies(folder), std::vector<std::string>{"save_1.bin.damaged-1"});

    // Runs 2 to 6 each keep a new copy, numbered on from the last. At the end 2 and 3 are gone:
    // the first copy and the newest three remain.
    for (int run = 2; run <= 6; ++run) {
        writeSave(damaged + std::to_string(run)); // a new damaged file each time
        SaveManager manager(true);
        EXPECT_EQ(manager.keptDamagedCopy(), "save_1.bin.damaged-" + std::to_string(run));
    }
    EXPECT_EQ(keptCopies(folder), (std::vector<std::string>{"save_1.bin.damaged-1", "save_1.bin.damaged-4",
                                                            "save_1.bin.damaged-5", "save_1.bin.damaged-6"}));
    EXPECT_EQ(TempTree::read(folder + "save_1.bin.damaged-1"), damaged) << "the first copy is never removed";
    EXPECT_EQ(TempTree::read(folder + "save_1.bin.damaged-4"), damaged + "4");
    EXPECT_EQ(boxes.size(), 1u);
}

// Fails at the first call, so unlike with failAfter100 no byte is written at all.
ssize_t diskFull(int, const void*, size_t) {
    errno = ENOSPC;
    return -1;
}

TEST_F(SaveManagerTest, ASaveThatCannotBeWrittenIsReportedOnceAndTheNextWritableOneSucceeds) {
    const std::string folder = tree.path("xdg/Quillow/data");
    struct Case {
        const char* name;
        std::filesystem::perms folderPermissions;
        bool fullDisk;
    };
    // A folder with read and execute permission can be listed and entered, but no file can be
    // created in it; with no permission even the existing save is out of reach.
    const Case cases[] = {
        {"full disk", std::filesystem::perms::owner_all, true},
        {"read-only folder", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec, false},
        {"folder without permission", std::filesystem::perms::none, false},
    };
    const std::string previous = validSave();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        saveWriteFailureShown = false;
        writeSave(previous);
        // Loading comes before the permissions change, so only the saves meet the failure.
        SaveManager manager(true);
        manager.setLastLevel(55);
        {
            WithoutOverrides asAPlayer;
            std::filesystem::permissions(folder, c.folderPermissions);
            if (c.fullDisk)
                setReplaceUserFileWrite(diskFull);
            EXPECT_FALSE(manager.save());
            EXPECT_FALSE(manager.save()) << "a later failure is only logged";
            // The hook and the permissions are put back before the checks below, since saveBytes()
            // has to reach the file. The checks inside this block are EXPECT, which carries on
            // after a failure, so these lines run either way.
            setReplaceUserFileWrite(nullptr);
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        }
        EXPECT_TRUE(manager.isDirty());
        EXPECT_EQ(saveBytes(), previous);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].first, "Quillow");
        EXPECT_NE(boxes[0].second.find("Progress could not be saved"), std::string::npos);

        EXPECT_TRUE(manager.save());
        EXPECT_FALSE(manager.isDirty());
        EXPECT_EQ(SaveManager(true).lastLevel(), 55);
        EXPECT_EQ(boxes.size(), 1u);
    }
}

TEST_F(SaveManagerTest, NothingToWriteCountsAsSaved) {
    // A true result means that nothing failed, not that a file exists: a clean manager has nothing
    // to do, and with saveCorrupted set even a dirty one writes nothing.
    SaveManager manager;
    EXPECT_TRUE(manager.save()) << "clean";
    saveCorrupted = true;
    manager.setLastLevel(3);
    EXPECT_TRUE(manager.save()) << "saving stopped after damage";
    EXPECT_FALSE(saveExists());
}

TEST_F(SaveManagerTest, TwoWritersSavingIntoOneFolderEachSucceedAndTheLastOneWins) {
    writeSave(validSave());
    // Each thread appends to its own list, and the lists are read after both joins, so they need
    // no lock.
    std::vector<bool> results[2];
    auto writer = [&](int which) {
        // Loading happens inside the thread, perhaps while the other writer is saving; a
        // half-written file met here would show up as a kept copy in the checks at the end.
        SaveManager manager(true);
        for (int i = 0; i < 200; ++i) {
            manager.setLastLevel(1000 * (which + 1) + i);
            results[which].push_back(manager.save());
        }
    };
    std::thread first(writer, 0);
    std::thread second(writer, 1);
    first.join();
    second.join();
    for (const auto& list : results)
        EXPECT_EQ(std::count(list.begin(), list.end(), true), 200);
    SaveManager reread(true);
    // Writer 0 ends with 1000 + 199 = 1199 and writer 1 with 2000 + 199 = 2199; which of them is
    // on disk last depends on timing.
    EXPECT_TRUE(reread.lastLevel() == 1199 || reread.lastLevel() == 2199) << reread.lastLevel();
    EXPECT_FALSE(reread.isDirty());
    EXPECT_TRUE(keptCopies(tree.path("xdg/Quillow/data/")).empty());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tree.path("xdg/Quillow/data/")),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left";
}

} // namespace
