// The editor's slots in the whole program, on a screen of 640 × 360 without bloom, reached through the
// main menu's editor button (a mouse click through xdotool) and the community's page 3.
// - A user folder whose slot 1 never finished its last load (its index says "last_load_success" "0")
//   and has a restore point and a backup: "L" opens the editor on the recovery popup (tag 100) while
//   the world holds an empty level (the slot's bytes are never read); its option 1 reopens the editor
//   on the restore point, and the index on disk says the load finished. From the same popup, the back
//   key (Backspace) leaves the editor for the community's page 3.
// - From a fresh folder: "N", Enter, an obstacle dragged out of the catalogue, then out of the editor
//   through the menu (Escape) and its back key, which saves:
//   "L" opens the editor again on that level, with as many objects.
// - A slot holding a trigger linked to an event, continued and edited (an obstacle dragged out, so
//   that the slot file is autosaved) in a first run; its file is then cut before the SIGN chunk that
//   holds the link. In the next run "L" meets the damaged file: the failure popup offers the backup,
//   a click opens it, and the trigger drives its event again.
#include "editor/catalogue/ObjectSelector.h"
#include "editor/catalogue/ObjectSelectorCategoryMenu.h"
#include "editor/model/EditorStorage.h"
#include "editor/popups/EditorRecoverLevelLayer.h"
#include "engine/core/containers/Array.h"
#include "engine/scene/menus/MenuItem.h"
#include "game/logic/Trigger.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/world/core/World.h"
#include "tests/app/gpu/EditorRoadFixture.h"
#include "tests/support/FileText.h"
#include "tests/support/MenuItemSearch.h"
#include "ui/screens/PopupLayer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace editor_recovery_road {

constexpr int32_t kRecoverTag = 100;

std::string readFile(const std::filesystem::path& path) {
    return readFileText(path);
}

class EditorRecoveryRoadGlTest : public EditorRoadFixture {
protected:
    EditorRecoveryRoadGlTest() : EditorRoadFixture("editor-recovery-") {}

    std::filesystem::path dataFile(const std::string& name) const {
        return folder / "Quillow" / "data" / name;
    }

    // Slot 1 holds the basic editor level, with a restore point and a backup of it, and its index says
    // that its last load never finished.
    void writeUnfinishedSlot() {
        const std::string level = readFile(std::string(QUILLOW_FIXTURES) + "/editor/basic.dat");
        ASSERT_FALSE(level.empty());
        for (const char* name : {"editor_save_1.dat", "editor_save_1_rp.dat", "editor_save_1_backup.dat"})
            std::ofstream(dataFile(name), std::ios::binary) << level;
        std::filesystem::copy_file(std::string(QUILLOW_FIXTURES) + "/editor/index/unfinished-load.xml",
                                   dataFile("editor_levels.xml"));
    }

    // What slot 1's element of the index on disk says of its last load ("" without the attribute).
    std::string slotOneLoadFlag() const {
        const std::string index = readFile(dataFile("editor_levels.xml"));
        for (size_t at = index.find("<level"); at != std::string::npos; at = index.find("<level", at + 1)) {
            const std::string element = index.substr(at, index.find('>', at) - at);
            // Slot 1's own element (the continue element names the slot only as its mapped one).
            if (element.find(" device_level_id=\"1\"") == std::string::npos)
                continue;
            const size_t flag = element.find("last_load_success=\"");
            return flag == std::string::npos ? std::string() : element.substr(flag + 19, 1);
        }
        return "(no slot 1)";
    }

    static const EditorRecoverLevelLayer* recoverPopup() {
        const EditorScene* scene = editor();
        return scene ? dynamic_cast<const EditorRecoverLevelLayer*>(scene->findChildByTag(kRecoverTag))
                     : nullptr;
    }
    static constexpr int32_t kTab = 43;
    static constexpr int32_t kObstacles = 1;

    // Whether the level's first trigger drives its first event.
    static bool triggerDrivesEvent() {
        const World* world = programview::world();
        if (!world)
            return false;
        const q::SignalSystem::Trigger* trigger = nullptr;
        const q::GameObject* event = nullptr;
        for (const q::GameObject* object : world->m_levelObjects) {
            if (!trigger && object->typeId() == q::ObjectType::Trigger)
                trigger = dynamic_cast<const q::SignalSystem::Trigger*>(object);
            if (!event && object->typeId() == q::ObjectType::Event)
                event = object;
        }
        return trigger && event && !trigger->outputs.empty() &&
               dynamic_cast<const q::GameObject*>(trigger->outputs[0]) == event;
    }
    static const engine::ui::PopupLayer* failurePopup() {
        const EditorScene* scene = editor();
        return scene ? dynamic_cast<const engine::ui::PopupLayer*>(scene->findChildByTag(kRecoverTag))
                     : nullptr;
    }
    // The catalogue opened with Tab, the obstacles unfolded and the first dragged out into the level.
    void dragAnObstacleOut(std::vector<Step>& steps, bool& draggedOut, size_t& objectsBefore) {
        tap(steps, "Tab", kTab);
        steps.push_back({"catalogue open", [] { return catalogue() && catalogue()->isOpen(); }, [] {}});
        steps.push_back(wait("slid in", 1.0f));
        steps.push_back({"unfold the obstacles", [] { return block(kObstacles) != nullptr; },
                         [] { clickAt(headerCentre(block(kObstacles))); }});
        steps.push_back(
            {"unfolded", [] { return block(kObstacles) && block(kObstacles)->isExpanded(); }, [] {}});
        steps.push_back(wait("drawn", 0.5f));
        steps.push_back({"drag an obstacle out", [] { return true; },
                         [&] {
                             objectsBefore = programview::world()->m_levelObjects.size();
                             draggedOut = dragFrom(entryCentre(block(kObstacles), 0),
                                                   engine::Point(460.0f, 200.0f), 6);
                         }});
        steps.push_back({"placed",
                         [&] { return programview::world()->m_levelObjects.size() == objectsBefore + 1; },
                         [] {}});
        steps.push_back(wait("dropped", 0.5f));
    }

    static size_t obstacles() {
        size_t count = 0;
        if (const World* world = programview::world())
            for (const q::GameObject* object : world->m_levelObjects)
                count += object->typeId() == q::ObjectType::Obstacle ? 1 : 0;
        return count;
    }
};

TEST_F(EditorRecoveryRoadGlTest, AnUnfinishedLoadAsksFirstAndItsRestorePointReopensTheLevel) {
    writeUnfinishedSlot();
    bool clicked = false;
    size_t obstaclesUnderPopup = 99;
    bool optionClicked = false;
    size_t obstaclesReopened = 0;
    std::string flagAfter;
    golden::Image picture;
    std::vector<Step> steps = toPageThree(clicked);
    tap(steps, "L", kKeyL);
    steps.push_back({"recovery popup", [] { return recoverPopup() != nullptr; },
                     [&] { obstaclesUnderPopup = obstacles(); }});
    steps.push_back(wait("slid in", 1.5f));
    steps.push_back({"picture", [] { return true; }, [&] { picture = screenshot("popup"); }});
    steps.push_back({"option 1", [] { return true; },
                     [&] {
                         const EditorRecoverLevelLayer* popup = recoverPopup();
                         const engine::Node* root = popup ? popup->root() : nullptr;
                         optionClicked = root && running::click(findMenuItem(root->findChildByTag(20), 1));
                     }});
    steps.push_back({"editing the restore point",
                     [] { return editor() && mode() == 0 && !recoverPopup() && obstacles() > 0; },
                     [&] {
                         obstaclesReopened = obstacles();
                         flagAfter = slotOneLoadFlag();
                     }});
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
    EXPECT_EQ(driver->done.size(), 12u) << "stopped after: " << driver->reached();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(obstaclesUnderPopup, 0u) << "the slot's level was read before the player chose";
    EXPECT_TRUE(optionClicked);
    EXPECT_GT(obstaclesReopened, 0u);
    EXPECT_EQ(flagAfter, "1");
    ASSERT_GT(picture.width, 0);
    EXPECT_TRUE(golden::matchesGolden("editor-recover-popup", picture, 8, 0.01));
}

TEST_F(EditorRecoveryRoadGlTest, TheBackKeyOnTheRecoveryPopupLeavesForTheCommunityPage) {
    writeUnfinishedSlot();
    bool clicked = false;
    int32_t page = -1;
    std::vector<Step> steps = toPageThree(clicked);
    tap(steps, "L", kKeyL);
    steps.push_back({"recovery popup", [] { return recoverPopup() != nullptr; }, [] {}});
    steps.push_back(wait("slid in", 1.5f));
    steps.push_back(backKeyStep());
    steps.push_back(
        {"community again", [] { return community() != nullptr; }, [&] { page = community()->shownPage(); }});
    steps.push_back(wait("faded in", 1.0f));
    tap(steps, "escape", kEscape);
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
    EXPECT_EQ(driver->done.size(), 14u) << "stopped after: " << driver->reached();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(page, 3);
}

TEST_F(EditorRecoveryRoadGlTest, ALevelMadeAndLeftIsOpenedAgainByTheQuickSlot) {
    bool clicked = false;
    bool draggedOut = false;
    size_t objectsBefore = 0;
    size_t objectsKept = 0;
    size_t objectsReopened = 0;
    std::vector<Step> steps = toPageThree(clicked);
    newLevel(steps);
    steps.push_back(wait("settled", 1.0f));
    // An obstacle dragged out of the catalogue.
    tap(steps, "Tab", kTab);
    steps.push_back({"catalogue open", [] { return catalogue() && catalogue()->isOpen(); }, [] {}});
    steps.push_back(wait("slid in", 1.0f));
    steps.push_back({"unfold the obstacles", [] { return block(kObstacles) != nullptr; },
                     [] { clickAt(headerCentre(block(kObstacles))); }});
    steps.push_back({"unfolded", [] { return block(kObstacles) && block(kObstacles)->isExpanded(); }, [] {}});
    steps.push_back(wait("drawn", 0.5f));
    steps.push_back({"drag an obstacle out", [] { return true; },
                     [&] {
                         objectsBefore = programview::world()->m_levelObjects.size();
                         draggedOut =
                             dragFrom(entryCentre(block(kObstacles), 0), engine::Point(460.0f, 200.0f), 6);
                     }});
    steps.push_back(
        {"placed", [&] { return programview::world()->m_levelObjects.size() == objectsBefore + 1; }, [] {}});
    steps.push_back(wait("dropped", 0.5f));
    steps.push_back(
        {"kept", [] { return true; }, [&] { objectsKept = programview::world()->m_levelObjects.size(); }});
    // Out of the editor: Escape opens the menu, whose back key leaves.
    tap(steps, "Escape", kEscape);
    steps.push_back({"menu",
                     [] {
                         const EditorMenuLayer* menu = editorMenu();
                         return menu && menu->menuAnimationDirection() == EditorMenuLayer::kIdle &&
                                menu->isTouchEnabled();
                     },
                     [] {}});
    steps.push_back(backKeyStep());
    steps.push_back({"community again", [] { return community() != nullptr; }, [] {}});
    steps.push_back(wait("faded in", 1.0f));
    tap(steps, "L", kKeyL);
    steps.push_back({"editing again", [] { return editor() && mode() == 0 && !recoverPopup(); },
                     [&] { objectsReopened = programview::world()->m_levelObjects.size(); }});
    const size_t stepCount = steps.size();
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
    EXPECT_EQ(driver->done.size(), stepCount) << "stopped after: " << driver->reached();
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(draggedOut);
    EXPECT_GT(objectsKept, 0u);
    EXPECT_EQ(objectsKept, objectsBefore + 1);
    EXPECT_EQ(objectsReopened, objectsKept);
}

// What the first run of the cut-slot road saw.
struct LinkedSlotRun {
    bool linkedWhenOpened = false;
    bool draggedOut = false;
    bool edited = false;
    char reached[96] = {};
};

TEST_F(EditorRecoveryRoadGlTest, ASlotCutBeforeItsSignalsOffersItsBackupWhichOpensWithTheLink) {
    writeSlots({{"editor/linked.dat", "LINKED"}}, false);

    LinkedSlotRun first;
    const std::string firstRun = runInChild<LinkedSlotRun>(
        [this](LinkedSlotRun& seen) {
            bool clicked = false;
            size_t objectsBefore = 0;
            std::vector<Step> steps = toPageThree(clicked);
            tap(steps, "L", kKeyL);
            steps.push_back({"editing", [] { return editor() && mode() == 0 && !failurePopup(); },
                             [&seen] { seen.linkedWhenOpened = triggerDrivesEvent(); }});
            steps.push_back(wait("settled", 1.0f));
            dragAnObstacleOut(steps, seen.draggedOut, objectsBefore);
            // The dropped obstacle moved by hand: the move goes into the history, which autosaves the slot.
            steps.push_back(
                {"move it", [] { return true; },
                 [] { dragFrom(engine::Point(460.0f, 200.0f), engine::Point(400.0f, 180.0f), 6); }});
            steps.push_back({"autosaved",
                             [this] {
                                 return readFile(dataFile("editor_levels.xml")).find("time_stamp") !=
                                        std::string::npos;
                             },
                             [&seen] { seen.edited = true; }});
            runProgram(std::move(steps), true);
            std::strncpy(seen.reached, driver->reached().c_str(), sizeof seen.reached - 1);
        },
        first);
    ASSERT_EQ(firstRun, "");
    ASSERT_TRUE(first.edited) << "stopped after: " << first.reached;
    EXPECT_TRUE(first.linkedWhenOpened);
    EXPECT_TRUE(first.draggedOut);

    // The window closed; the autosaved slot file (uncompressed) is cut right before its SIGN chunk.
    const std::string saved = readFile(dataFile("editor_save_1.dat"));
    ASSERT_GT(saved.size(), 27u);
    ASSERT_EQ(saved[22] & 1, 0) << "an autosave is written uncompressed";
    size_t sign = std::string::npos;
    for (size_t at = 27; at + 10 <= saved.size();) {
        if (saved.compare(at, 4, "NGIS") == 0) {
            sign = at;
            break;
        }
        int32_t length = 0;
        std::memcpy(&length, saved.data() + at + 6, sizeof length);
        at += 10 + static_cast<size_t>(length);
    }
    ASSERT_NE(sign, std::string::npos);
    std::ofstream(dataFile("editor_save_1.dat"), std::ios::binary | std::ios::trunc) << saved.substr(0, sign);
    const std::string backup = readFile(dataFile("editor_save_1_backup.dat"));
    ASSERT_FALSE(backup.empty()) << "the first run's load wrote the backup";
    std::ofstream(dataFile("editor_save_1_rp.dat"), std::ios::binary)
        << readFile(std::string(QUILLOW_FIXTURES) + "/editor/linked.dat");

    bool clicked = false;
    bool offered = false;
    bool backupClicked = false;
    bool linkedAgain = false;
    std::string backupAfterFailure;
    std::vector<Step> steps = toPageThree(clicked);
    tap(steps, "L", kKeyL);
    steps.push_back({"failure popup", [] { return failurePopup() != nullptr; },
                     [&] {
                         offered = findMenuItem(failurePopup(), 1) != nullptr;
                         backupAfterFailure = readFile(dataFile("editor_save_1_backup.dat"));
                     }});
    steps.push_back(wait("slid in", 1.5f));
    steps.push_back({"picture", [] { return true; }, [this] { screenshot("failure-popup"); }});
    steps.push_back({"the backup", [] { return true; },
                     [&] { backupClicked = running::click(findMenuItem(failurePopup(), 1)); }});
    steps.push_back({"editing the backup",
                     [] { return editor() && mode() == 0 && !failurePopup() && obstacles() > 0; },
                     [&] { linkedAgain = triggerDrivesEvent(); }});
    const size_t stepCount = steps.size();
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
    EXPECT_EQ(driver->done.size(), stepCount) << "stopped after: " << driver->reached();
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(offered) << "the popup offers the backup";
    EXPECT_EQ(backupAfterFailure, backup) << "the failed load wrote no backup";
    EXPECT_TRUE(backupClicked);
    EXPECT_TRUE(linkedAgain) << "the backup opens with the trigger driving its event";
}

} // namespace editor_recovery_road
