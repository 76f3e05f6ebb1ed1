// The undo history on the editor scene: its length and position through pushes, undos and redos,
// the step debounce on the engine's clock, the edit counters, the autosave into the slot's data
// file (skipped while a load is pending), a level write that fails, a kept level that no longer
// reads, and the slot's load flag around an undo. The slot files are read back from the test's own
// user folder.
#include "EditorSceneFixture.h"

#include "editor/model/EditorStorage.h"
#include "engine/scene/text/LabelBMFont.h"
#include "game/elements/scenery/LabelObject.h"
#include "services/user/UserFolder.h"
#include "ui/screens/PopupLayer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <string>
#include <vector>

// The history as it is kept, for the damage that no edit can make.
struct EditorUndoHistoryAccess {
    static std::vector<std::vector<uint8_t>>& history(EditorController& controller) {
        return controller.m_undoHistory;
    }
};

namespace {

constexpr int32_t kPopupTag = 100;

class EditorUndoGlTest : public EditorSceneFixture {
public:
    // The fixture's level opened for editing, with nothing pending and no slot yet: the first
    // autosave gives it one.
    void open() {
        if (scene) {
            // The row before's scene goes first.
            director()->replaceScene(engine::Scene::create());
            frame();
            frame();
            scene->release();
            scene = nullptr;
            ASSERT_NE(makeScene(true), nullptr);
            director()->replaceScene(scene);
            frame();
        } else {
            ASSERT_NE(start(true), nullptr);
        }
        baseObjects = world->m_levelObjects.size();
        ASSERT_EQ(controller->undoHistory().size(), 1u);
    }
    // An edit: one more label in the level, then the snapshot.
    void edit() {
        auto* label = new q::LabelObject(
            World::instance(), q::Position{20.0f + float(world->m_levelObjects.size()), 3.0f, 0.0f}, 0);
        world->addObject(label, true, true);
        controller->pushUndoSnapshot();
    }
    // A step well after the last one.
    void step(int32_t direction) {
        clock.advanceMilliseconds(150);
        controller->stepHistory(direction);
    }
    // How many edits the shown level carries.
    size_t shownEdits() const { return world->m_levelObjects.size() - baseObjects; }
    int32_t position() const { return controller->historyPosition(); }
    size_t historySize() const { return controller->undoHistory().size(); }
    int32_t slot() const { return world->m_level->slotNumber; }

    static std::string slotFile(int32_t slot, const std::string& suffix) {
        return TempTree::read(
            userFilePath("editor_save_" + std::to_string(slot) + suffix + ".dat", userFileInData));
    }
    static std::string bytesOf(const std::vector<uint8_t>& bytes) {
        return std::string(bytes.begin(), bytes.end());
    }
    // "last_load_success" of the slot's element in the index on disk; "(none)" without one.
    static std::string loadFlag(int32_t slot) {
        std::string text = TempTree::read(userFilePath("editor_levels.xml", userFileInData));
        text.push_back('\0');
        rapidxml::xml_document<> document;
        try {
            document.parse<0>(text.data());
        } catch (const rapidxml::parse_error&) {
            return "(unreadable)";
        }
        rapidxml::xml_node<>* levels = document.first_node("editor_levels");
        for (auto* level = levels ? levels->first_node("level") : nullptr; level;
             level = level->next_sibling("level")) {
            rapidxml::xml_attribute<>* id = level->first_attribute("device_level_id");
            if (id && std::to_string(slot) == id->value()) {
                rapidxml::xml_attribute<>* flag = level->first_attribute("last_load_success");
                return flag ? flag->value() : "(none)";
            }
        }
        return "(none)";
    }
    engine::ui::PopupLayer* popup() const {
        engine::Scene* running = director()->getRunningScene();
        return running ? dynamic_cast<engine::ui::PopupLayer*>(running->findChildByTag(kPopupTag)) : nullptr;
    }
    static std::string popupText(engine::ui::PopupLayer* popup, int32_t tag) {
        auto* label = dynamic_cast<engine::LabelBMFont*>(popup->layoutRoot()->findChildByTag(tag));
        return label ? label->getText() : "(no label)";
    }
    void expectAutosaveFailedPopup() {
        engine::ui::PopupLayer* shown = popup();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->getZOrder(), 100);
        EXPECT_EQ(popupText(shown, 0), "AUTOSAVE FAILED");
        EXPECT_EQ(popupText(shown, 1),
                  "SOMETHING WENT WRONG WITH SAVING THE LEVEL\nPLEASE, RESTART THE EDITOR");
    }

    size_t baseObjects = 0;
};

// Sequences of edits ('e'), undos ('u') and redos ('r'), each step well apart from the last, from
// the freshly opened level (one snapshot, no edits).
TEST_F(EditorUndoGlTest, TheHistoryKeepsTheNewest21AndAnEditAfterUndoDropsTheRedoSide) {
    struct Row {
        const char* name;
        std::string steps;
        size_t size;
        int32_t position;
        size_t shownEdits;
    };
    const Row rows[] = {
        {"25 edits keep the newest 21", std::string(25, 'e'), 21, 0, 25},
        {"undo to the oldest kept", std::string(25, 'e') + std::string(20, 'u'), 21, 20, 5},
        {"undo past the oldest stays there", std::string(25, 'e') + std::string(22, 'u'), 21, 20, 5},
        {"undo twice then edit",
         "eeeee"
         "uu"
         "e",
         5, 0, 4},
        {"undo then redo",
         "eee"
         "uu"
         "r",
         4, 1, 2},
        {"redo at the newest does nothing",
         "ee"
         "r",
         3, 0, 2},
        {"undo on the opened level alone does nothing", "u", 1, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open();
        for (char action : row.steps) {
            if (action == 'e')
                edit();
            else
                step(action == 'u' ? 1 : -1);
        }
        EXPECT_EQ(historySize(), row.size);
        EXPECT_EQ(position(), row.position);
        EXPECT_EQ(shownEdits(), row.shownEdits);
        // The shown level is the kept one at the position.
        ByteBuffer shown;
        ASSERT_EQ(LevelFile::save(*world, world->m_levelObjects, shown, false), 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(shown.data()), shown.size()),
                  bytesOf(controller->undoHistory()[historySize() - 1 - size_t(position())]));
    }
}

TEST_F(EditorUndoGlTest, StepsWithin100MsOfTheLastAreIgnored) {
    struct Row {
        uint64_t gapMs;
        int32_t stepsTaken;
    };
    for (const Row row : {Row{50, 1}, Row{100, 1}, Row{101, 2}}) {
        SCOPED_TRACE(row.gapMs);
        open();
        for (int i = 0; i < 4; ++i)
            edit();
        step(1);
        step(1);
        ASSERT_EQ(position(), 2);
        // Two redos with the gap between them.
        clock.advanceMilliseconds(500);
        controller->stepHistory(-1);
        clock.advanceMilliseconds(row.gapMs);
        controller->stepHistory(-1);
        EXPECT_EQ(2 - position(), row.stepsTaken);
        EXPECT_EQ(shownEdits(), size_t(2 + row.stepsTaken));
    }
}

TEST_F(EditorUndoGlTest, EveryPushCountsAndPushesOnABackgroundLayerCountTwice) {
    open();
    const int32_t pushed = controller->undoSnapshotsPushed();
    const int32_t background = controller->backgroundEdits();
    edit();
    EXPECT_EQ(controller->undoSnapshotsPushed(), pushed + 1);
    EXPECT_EQ(controller->backgroundEdits(), background);
    controller->setActiveLayer(1);
    ASSERT_NE(controller->activeLayer(), 0);
    edit();
    edit();
    EXPECT_EQ(controller->undoSnapshotsPushed(), pushed + 3);
    EXPECT_EQ(controller->backgroundEdits(), background + 2);
    // Undo and redo push nothing.
    step(1);
    step(-1);
    EXPECT_EQ(controller->undoSnapshotsPushed(), pushed + 3);
}

TEST_F(EditorUndoGlTest, APushAutosavesTheUncompressedSnapshotUnlessALoadIsPending) {
    open();
    edit();
    ASSERT_GT(slot(), 0);
    EXPECT_EQ(slotFile(slot(), ""), bytesOf(controller->undoHistory().back()));
    const std::string saved = slotFile(slot(), "");

    controller->setOpening(EditorOpening{});
    edit();
    EXPECT_EQ(historySize(), 3u);
    EXPECT_EQ(slotFile(slot(), ""), saved);
    // An undo does not write the data file either.
    controller->setOpening(std::nullopt);
    step(1);
    EXPECT_EQ(slotFile(slot(), ""), saved);
}

TEST_F(EditorUndoGlTest, AFailedLevelWriteLeavesHistoryAndSlotFileAndShowsThePopup) {
    open();
    for (int i = 0; i < 3; ++i)
        edit();
    step(1);
    ASSERT_EQ(position(), 1);
    const std::string saved = slotFile(slot(), "");
    const std::vector<std::vector<uint8_t>> history = controller->undoHistory();
    // Without its end point the level cannot be written.
    q::GameObject* endPoint = world->checkpoints().endPoint();
    world->checkpoints().setEndPoint(nullptr);
    controller->pushUndoSnapshot();
    world->checkpoints().setEndPoint(endPoint);

    EXPECT_TRUE(controller->undoHistory() == history);
    EXPECT_EQ(position(), 1);
    EXPECT_EQ(slotFile(slot(), ""), saved);
    expectAutosaveFailedPopup();
    // The next undo still reaches a whole level.
    step(1);
    EXPECT_EQ(position(), 2);
    EXPECT_EQ(shownEdits(), 1u);
}

TEST_F(EditorUndoGlTest, AKeptLevelThatNoLongerReadsGivesThePopupAndTheLastGoodLevelBack) {
    open();
    for (int i = 0; i < 3; ++i)
        edit();
    ASSERT_GT(slot(), 0);
    const int32_t slotNumber = slot();
    // The level one undo away lost its header.
    std::vector<uint8_t>& damaged = EditorUndoHistoryAccess::history(*controller)[historySize() - 2];
    ASSERT_GT(damaged.size(), 4u);
    std::fill(damaged.begin(), damaged.begin() + 4, uint8_t{0});
    removeUserFile("editor_save_" + std::to_string(slotNumber) + "_backup.dat", userFileInData);

    step(1);
    expectAutosaveFailedPopup();
    EXPECT_EQ(position(), 0);
    EXPECT_EQ(shownEdits(), 3u);
    EXPECT_EQ(slot(), slotNumber);
    // The backup is the good level as it now stands, and the load is marked finished.
    ByteBuffer good;
    ASSERT_EQ(LevelFile::save(*world, world->m_levelObjects, good, true), 0);
    EXPECT_EQ(slotFile(slotNumber, "_backup"),
              std::string(reinterpret_cast<const char*>(good.data()), good.size()));
    EXPECT_EQ(loadFlag(slotNumber), "1");
    // Undo further skips nothing: the damaged level stays where it is.
    step(1);
    EXPECT_EQ(position(), 0);
}

TEST_F(EditorUndoGlTest, AnUndoMarksTheSlotLoadStartedWhileTheLevelIsReadAndFinishedAfter) {
    open();
    edit();
    edit();
    const int32_t slotNumber = slot();
    ASSERT_GT(slotNumber, 0);
    // The flag on disk as the reader finishes the level.
    std::string flagDuringRead = "(not read)";
    LevelFile::AfterLoadHooks& hooks = LevelFile::afterLoadHooks();
    const auto saved = hooks.addMissingMarkers;
    hooks.addMissingMarkers = [&](World& read) {
        flagDuringRead = loadFlag(slotNumber);
        if (saved)
            saved(read);
    };
    step(1);
    hooks.addMissingMarkers = saved;
    EXPECT_EQ(flagDuringRead, "0");
    EXPECT_EQ(loadFlag(slotNumber), "1");
    EXPECT_EQ(position(), 1);
    // The backup holds the level shown, compressed.
    ByteBuffer shown;
    ASSERT_EQ(LevelFile::save(*world, world->m_levelObjects, shown, true), 0);
    EXPECT_EQ(slotFile(slotNumber, "_backup"),
              std::string(reinterpret_cast<const char*>(shown.data()), shown.size()));
}

TEST_F(EditorUndoGlTest, TheSeeThroughViewIsOnAgainAfterAStep) {
    open();
    edit();
    controller->setSeeThrough(true, true);
    step(1);
    EXPECT_EQ(position(), 1);
    EXPECT_TRUE(controller->picking().seeThroughFlag());
    EXPECT_NE(controller->picking().seeThroughLayer(), nullptr);
}

TEST_F(EditorUndoGlTest, AnEmptyHistoryRestoresNothing) {
    open();
    EditorUndoHistoryAccess::history(*controller).clear();
    EXPECT_FALSE(controller->restoreHistoryEntry(0));
    EXPECT_EQ(shownEdits(), 0u);
}

} // namespace
