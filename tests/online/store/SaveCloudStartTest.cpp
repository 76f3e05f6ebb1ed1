// The save and its cloud copy as a player's machine meets them: a store of this machine in a fresh
// user folder (its files on disk, as the program runs it), the save manager made before the store
// platform starts, as the program's entry makes it, and the platform started over that store.
#include "online/store/SocialPlatformStart.h"
#include "online/store/SocialPlatformStore.h"
#include "platform/MessageBox.h"
#include "save/progress/SaveManager.h"
#include "services/data/DataFileCheck.h"
#include "services/social/AchievementBridge.h"
#include "services/social/AchievementCache.h"
#include "services/start/StartState.h"
#include "services/store/LocalStore.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

class SaveCloudStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSocialState();
        resetDataFileCheck();
        resetStartState();
        saveDamageNoticeShown = false;
        platform::setMessageBoxRecorder(
            [this](const char*, const char* message) { boxes.emplace_back(message); });
    }
    void TearDown() override {
        shutdownSocialPlatform();
        resetSocialState();
        resetStartState();
        setTheStorePlatform(nullptr);
        if (store)
            store->shutdown();
        platform::setMessageBoxRecorder(nullptr);
        resetDataFileCheck();
        saveDamageNoticeShown = false;
    }

    // The store of the user, started, as the program's entry starts it.
    void startStore(uint64_t userId) {
        store = std::make_unique<LocalStore>(userId, "Player");
        ASSERT_TRUE(store->init());
        setTheStorePlatform(store.get());
    }
    // The store platform's start, as the launch runs it.
    static void startPlatform() { initSocialPlatform(nullptr, {}); }

    void startUpToTheFirstSave(SaveManager& manager);

    std::string dataPath(const std::string& name) const { return tree.path("xdg/Quillow/data/" + name); }
    bool exists(const std::string& name) const { return std::filesystem::exists(dataPath(name)); }

    // A save holding the intro flag and three level records, written by a manager of its own.
    static std::string threeLevelSave(bool introShown) {
        SaveManager writer;
        if (introShown)
            writer.setIntroShown();
        writer.setLevelRecord(12, SaveLevelRecord{.flags = levelCompleted});
        writer.setLevelRecord(40, SaveLevelRecord{.flags = levelCompleted, .bestClones = 11});
        writer.setLevelRecord(71, SaveLevelRecord{.flags = levelPlayed, .checkpoint = 2});
        const std::vector<unsigned char> bytes = writer.writeFile();
        return std::string(bytes.begin(), bytes.end());
    }
    static std::vector<int32_t> levelIds(const std::string& saveBytes) {
        SaveData data;
        readSaveFile(std::span(reinterpret_cast<const unsigned char*>(saveBytes.data()), saveBytes.size()),
                     data);
        std::vector<int32_t> ids;
        for (const auto& [id, record] : data.levels)
            ids.push_back(id);
        return ids;
    }

    TempTree tree;
    ScopedEnv dataHome{"XDG_DATA_HOME", tree.path("xdg").c_str()};
    std::unique_ptr<LocalStore> store;
    std::vector<std::string> boxes;
};

TEST_F(SaveCloudStartTest, EveryFileOfTheSaveIsTheStoreUsers) {
    startStore(2);
    startPlatform();
    SaveManager manager(true);
    manager.setLevelRecord(5, SaveLevelRecord{.flags = levelCompleted});
    manager.markDirty();
    ASSERT_TRUE(manager.save());
    EXPECT_TRUE(exists("save_2.bin"));
    EXPECT_TRUE(exists("cloud_2_steamsave_2.bin"));
    EXPECT_FALSE(exists("save_1.bin"));
    EXPECT_FALSE(exists("cloud_2_steamsave_1.bin"));
    EXPECT_TRUE(manager.syncFromCloud(false)) << "the platform finds the copy the save uploaded";
    EXPECT_TRUE(manager.cloudSynced());
}

TEST_F(SaveCloudStartTest, TheSaveOfUserOneKeepsItsName) {
    tree.write("xdg/Quillow/data/save_1.bin", threeLevelSave(true));
    startStore(1);
    startPlatform();
    SaveManager manager(true);
    EXPECT_TRUE(manager.introShown());
    EXPECT_EQ(manager.levelClones(40), 11);
}

// The start up to the first save: the entry's load, the platform's start, then the splash's road
// (the intro, which records itself as seen, or the main menu, which syncs) and the loading scene's
// save on entering the next screen.
void SaveCloudStartTest::startUpToTheFirstSave(SaveManager& manager) {
    setStartSave(&manager);
    startPlatform();
    if (!startSave().introSeen())
        manager.setIntroShown();
    else
        startSave().startCloudSync(false);
    EXPECT_TRUE(manager.save());
}

TEST_F(SaveCloudStartTest, ALocalSaveThatCannotBeUsedIsKeptAndTheCloudCopyRestored) {
    const std::string cloudCopy = threeLevelSave(false);
    struct Case {
        const char* name;
        const char* local; // null: none
        size_t size;
    };
    const Case cases[] = {
        {"empty", "", 0},
        {"a wrong magic", "\x66\xF7\x18\x00", 4},
        {"none", nullptr, 0},
    };
    const std::vector<int32_t> threeLevels{12, 40, 71};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(tree.path("xdg"));
        tree.write("xdg/Quillow/data/cloud_1_steamsave_1.bin", cloudCopy);
        std::string local;
        if (c.local) {
            local.assign(c.local, c.size);
            local += c.size > 0 ? std::string(178, '\0') : std::string();
            tree.write("xdg/Quillow/data/save_1.bin", local);
        }
        startStore(1);
        {
            SaveManager manager(true);
            startUpToTheFirstSave(manager);
            EXPECT_EQ(manager.levelClones(40), 11) << "the player's progress is restored";
            EXPECT_TRUE(manager.introShown());
        }
        EXPECT_EQ(levelIds(TempTree::read(dataPath("cloud_1_steamsave_1.bin"))), threeLevels);
        EXPECT_EQ(levelIds(TempTree::read(dataPath("save_1.bin"))), threeLevels);
        if (c.local) {
            ASSERT_TRUE(exists("save_1.bin.damaged-1"));
            EXPECT_EQ(TempTree::read(dataPath("save_1.bin.damaged-1")), local) << "the unusable file is kept";
        }
        shutdownSocialPlatform();
        resetStartState();
        setTheStorePlatform(nullptr);
    }
}

TEST_F(SaveCloudStartTest, TheCloudCopyIsMergedBeforeTheFirstUpload) {
    // This machine's save is behind the copy another machine left in the cloud. The intro is still
    // to come: on that road the splash syncs nothing, so the platform's start must have merged.
    SaveManager local;
    SaveStatsRecord stats;
    stats.counters[SaveStatsRecord::playSeconds] = 100;
    local.setStats(stats);
    std::vector<unsigned char> bytes = local.writeFile();
    tree.write("xdg/Quillow/data/save_1.bin", std::string(bytes.begin(), bytes.end()));
    SaveManager cloud;
    stats.counters[SaveStatsRecord::playSeconds] = 900;
    cloud.setStats(stats);
    bytes = cloud.writeFile();
    tree.write("xdg/Quillow/data/cloud_1_steamsave_1.bin", std::string(bytes.begin(), bytes.end()));

    startStore(1);
    SaveManager manager(true);
    manager.setLastLevel(3); // something to save
    startUpToTheFirstSave(manager);
    SaveData uploaded;
    const std::string copy = TempTree::read(dataPath("cloud_1_steamsave_1.bin"));
    readSaveFile(std::span(reinterpret_cast<const unsigned char*>(copy.data()), copy.size()), uploaded);
    EXPECT_EQ(uploaded.stats.counters[SaveStatsRecord::playSeconds], 900u);
    EXPECT_EQ(uploaded.global.lastLevel, 3);
}

} // namespace
