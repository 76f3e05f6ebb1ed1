#include "save/progress/SaveManager.h"

#include "platform/MessageBox.h"
#include "services/data/DataFileCheck.h"
#include "services/user/ReplaceUserFile.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

std::string text(const std::vector<unsigned char>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

class SaveManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetDataFileCheck();
        platform::setMessageBoxRecorder(
            [this](const char* title, const char* message) { boxes.emplace_back(title, message); });
    }
    void TearDown() override {
        setReplaceUserFileWrite(nullptr);
        platform::setMessageBoxRecorder(nullptr);
        resetDataFileCheck();
    }

    bool saveExists() const { return std::filesystem::exists(savePath); }
    std::string saveBytes() const { return TempTree::read(savePath); }
    void writeSave(const std::string& bytes) const { tree.write("xdg/Quillow/data/save_1.bin", bytes); }

    // A save with one level record, written by a manager of its own.
    std::string validSave() {
        SaveManager writer;
        SaveLevelRecord record;
        record.flags = levelCompleted;
        record.checkpoint = 1;
        writer.setLevelRecord(12, record);
        writer.setIntroShown();
        return text(writer.writeFile());
    }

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

    manager.setIntroShown();
    SaveLevelRecord record;
    record.checkpoint = 2;
    manager.setLevelRecord(5, record);
    manager.save();
    EXPECT_FALSE(manager.isDirty());
    ASSERT_TRUE(saveExists());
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

TEST_F(SaveManagerTest, ADamagedSaveIsUsedButNeverWrittenAndShowsOneBox) {
    std::string damaged = validSave();
    damaged[4 + 17] ^= 0x01; // the global record's intro flag: its checksum no longer matches
    for (bool alteredDataFile : {false, true}) {
        SCOPED_TRACE(alteredDataFile ? "with an altered data file" : "alone");
        resetDataFileCheck();
        boxes.clear();
        if (alteredDataFile) {
            // What the start's data check does on an altered file.
            dataCheckMessage = "File: obstacles.xml has been modified. Progress is not saved.";
            saveCorrupted = true;
            showDataErrorBoxOnce();
        }
        writeSave(damaged);
        SaveManager manager(true);
        EXPECT_TRUE(saveCorrupted);
        EXPECT_FALSE(manager.introShown()) << "the data is used as read";
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].first, "Quillow");
        EXPECT_EQ(boxes[0].second, alteredDataFile ? "File: obstacles.xml has been modified. Progress is not saved."
                                                   : "Files have been modified. Progress is not saved.");

        manager.setLastLevel(33);
        manager.save();
        EXPECT_EQ(saveBytes(), damaged) << "nothing is written after damage";
    }
}

TEST_F(SaveManagerTest, ASaveThatCannotWriteStaysDirtyAndTheNextOneWrites) {
    // "data" as a plain file: the save's folder cannot be made.
    tree.write("xdg/Quillow/data", "not a folder");
    SaveManager manager;
    manager.setLastLevel(71);
    manager.save();
    EXPECT_TRUE(manager.isDirty());

    std::filesystem::remove(tree.path("xdg/Quillow/data"));
    manager.save();
    EXPECT_FALSE(manager.isDirty());
    SaveManager reread(true);
    EXPECT_EQ(reread.lastLevel(), 71);
}

// Writes the first 100 bytes of a file, then fails as a full disk does.
size_t g_written = 0;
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

} // namespace
