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
        platform::setMessageBoxRecorder([this](const char*, const char* message) { boxes.emplace_back(message); });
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
        readSaveFile(std::span(reinterpret_cast<const unsigned char*>(saveBytes.data()), saveBytes.size()), data);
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

} // namespace
