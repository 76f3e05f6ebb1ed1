// The recovery popup (a slot whose last load never finished) and the restore-point popup over a
// running editor scene: the options each shows, what each option asks of the storage, the back key,
// the slides and the removal, the age of the restore point in words and a failed revert's notice.
// The storage is a fake that logs the calls.
#include "tests/editor/model/gpu/EditorSceneFixture.h"

#include "editor/popups/EditorPopupStorage.h"
#include "editor/popups/EditorPopupText.h"
#include "editor/popups/EditorRecoverLevelLayer.h"
#include "editor/popups/EditorRestorePointLayer.h"
#include "editor/popups/EditorSubMenuHost.h"
#include "engine/core/containers/Array.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/node/Layer.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/transitions/TransitionFade.h"
#include "play/router/LoadingScene.h"
#include "tests/support/MenuItemSearch.h"
#include "ui/screens/PopupLayer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The popups rest at the window's centre, (568, 320), and the recovery popup slides in from y =
// 320 + 800 = 1120 and back out to it.
constexpr int kPopupWindowWidth = 1136;
constexpr int kPopupWindowHeight = 640;
// Set on the world's level in SetUp, and the number in the log entry "finished 5".
constexpr int32_t kPopupSlot = 5;

// The editor menu as far as the restore-point popup sees it.
class RestorePointMenuHost : public engine::Layer, public EditorSubMenuHost {
public:
    // The new layer is autoreleased, so a caller has to add it to a parent to keep it;
    // openRestorePoint adds it to the scene at once.
    static RestorePointMenuHost* create() {
        auto* layer = new RestorePointMenuHost;
        layer->init();
        layer->autorelease();
        return layer;
    }
    // The two calls are counted rather than flagged, so a popup that resumed the menu twice would
    // fail the test.
    void resumeFromSubMenu() override { ++resumed; }
    void refreshRestorePointButton() override { ++refreshed; }
    int resumed = 0;
    int refreshed = 0;
};

// The back icon: the popup root's child (tag -1, like every untagged node) whose child 0 is a menu.
engine::Node* restorePointBackIcon(EditorRestorePointLayer* popup) {
    // The array can be null, which the loop's condition checks on every pass; then the search ends
    // with null.
    engine::Array* children = popup->root()->getChildren();
    for (uint32_t i = 0; children && i < children->count(); ++i) {
        auto* child = static_cast<engine::Node*>(children->objectAtIndex(i));
        // The tag alone isn't enough, as every untagged node has -1. A child without a child 0
        // gives a null pointer, which dynamic_cast passes on as null, so it's skipped without a
        // check of its own.
        if (child->getTag() == -1 && dynamic_cast<engine::Menu*>(child->findChildByTag(0)))
            return child;
    }
    return nullptr;
}

// A null node and a node that is no label both give "(no label)", so a wrong layout shows up as a
// failed comparison instead of a crash.
std::string popupLabelText(engine::Node* node) {
    auto* label = dynamic_cast<engine::LabelBMFont*>(node);
    return label ? label->getText() : std::string("(no label)");
}

// Runs each popup over a real editor scene while every request to the storage is answered from the
// fields below. A test sets the fields, opens a popup, calls settle to end its slide, presses
// something and then compares the log in calls. The framework makes a new fixture for each test,
// but a loop inside a test shares one, so it has to clear calls and remove its popup on every
// pass.
class EditorRecoveryPopupsGlTest : public EditorSceneFixture {
public:
    EditorRecoveryPopupsGlTest() : EditorSceneFixture(kPopupWindowWidth, kPopupWindowHeight) {}

    void SetUp() override {
        EditorSceneFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function. Without this check
        // the code below would go on with no scene to work on.
        if (HasFatalFailure())
            return;
        EditorPopupStorage& storage = editorPopupStorage();
        // The lambdas read the fields when they are called, not when they are set up here, so a
        // test can change an answer while a popup is open.
        storage.restorePointExists = [this] { return restorePoint; };
        storage.slotBackupExists = [this] { return backup; };
        storage.restorePointAgeHours = [this] { return ageHours; };
        storage.markSlotLoadFinished = [this](int32_t slot) {
            calls.push_back("finished " + std::to_string(slot));
        };
        // The request is logged before the answer is given, so a load that fails appears in calls
        // as well.
        storage.loadRestorePoint = [this] {
            calls.push_back("restore point");
            return loads;
        };
        storage.loadSlotBackup = [this] {
            calls.push_back("backup");
            return loads;
        };
        storage.leaveEditor = [this] { calls.push_back("leave"); };
        storage.saveRestorePoint = [this](const ByteBuffer& bytes) {
            calls.push_back("save");
            // Copies the bytes, so a test can compare them after the popup's own buffer is gone.
            saved = bytes;
            return SlotWriteResult::saved;
        };
        ASSERT_NE(start(true), nullptr);
        // Has to follow start, which brings up the world whose level is changed here.
        world->m_level->slotNumber = kPopupSlot;
    }
    void TearDown() override {
        // The storage is shared and its lambdas hold this fixture's address, so they have to go
        // before the fixture does.
        resetEditorPopupStorage();
        EditorSceneFixture::TearDown();
    }

    EditorRecoverLevelLayer* openRecovery() {
        EditorRecoverLevelLayer* popup = EditorRecoverLevelLayer::create(world);
        // create can return null, as it does for a world that isn't the editor's; the tests check
        // the result before they use it.
        if (popup)
            scene->addChildWithZAndTag(popup, 100, 100);
        return popup;
    }
    // The popup is a child of the host, so removing the host takes both away. Tests look for tag
    // 43 under the host to see whether the popup has removed itself.
    EditorRestorePointLayer* openRestorePoint() {
        host = RestorePointMenuHost::create();
        scene->addChildWithZAndTag(host, 3, 9);
        EditorRestorePointLayer* popup = EditorRestorePointLayer::create(world);
        if (popup)
            host->addChildWithZAndTag(popup, 5, 43);
        return popup;
    }
    // Frames of 1/60 s: 20 of them end any slide.
    void settle() { run(20); }
    // Writes the current picture into a folder under the working directory for a person to look
    // at; no test here compares it.
    void writePicture(const std::string& name) {
        std::filesystem::create_directories("pictures");
        golden::writePng("pictures/" + name + ".png", picture());
    }

    bool restorePoint = false;
    bool backup = false;
    int32_t ageHours = 0;
    // What both loads answer. False stands for a file that can't be read and leads to the failure
    // notice.
    bool loads = true;
    std::vector<std::string> calls;
    ByteBuffer saved;
    // A plain pointer that owns nothing. It's valid while the scene holds the host, and each
    // openRestorePoint replaces it.
    RestorePointMenuHost* host = nullptr;
};

using Calls = std::vector<std::string>;

TEST_F(EditorRecoveryPopupsGlTest,
       TheOptionsFollowTheRestorePointAndTheBackupAndAskTheStorageForWhatTheySay) {
    // The order is part of the check: the slot is marked finished before the load is asked for.
    // Leaving marks nothing.
    const Calls restore{"finished 5", "restore point"};
    const Calls fromBackup{"finished 5", "backup"};
    const Calls leave{"leave"};
    struct Row {
        bool restorePoint;
        bool backup;
        // Option labels 1 to 3 ("" hidden) and the calls of a press on options 1 to 3.
        const char* labels[3];
        Calls pressed[3];
    };
    // The restore point comes first, then the backup, then EXIT, and a missing one lets the next
    // move up. With only a restore point both option 2 and option 3 read EXIT. The rows list calls
    // for hidden options too, because activate is called on the item directly: a hidden option
    // still leaves the editor.
    const Row rows[] = {
        {true,
         true,
         {"EDITOR_REVERT_TO_RESTORE_POINT", "EDITOR_REVERT_BACKUP", "EXIT"},
         {restore, fromBackup, leave}},
        {true, false, {"EDITOR_REVERT_TO_RESTORE_POINT", "EXIT", "EXIT"}, {restore, leave, leave}},
        {false, true, {"EDITOR_REVERT_BACKUP", "EXIT", ""}, {fromBackup, leave, leave}},
        {false, false, {"EXIT", "", ""}, {leave, leave, leave}},
    };
    for (const Row& row : rows) {
        // A press closes the popup, so each option needs a popup of its own: 12 over the four
        // rows.
        for (int32_t option = 1; option <= 3; ++option) {
            SCOPED_TRACE(std::string("restore point ") + (row.restorePoint ? "yes" : "no") + ", backup " +
                         (row.backup ? "yes" : "no") + ", option " + std::to_string(option));
            restorePoint = row.restorePoint;
            backup = row.backup;
            calls.clear();
            EditorRecoverLevelLayer* popup = openRecovery();
            ASSERT_NE(popup, nullptr);
            engine::Node* root = popup->root();
            // It slides in from 800 points above the window's centre.
            EXPECT_FLOAT_EQ(root->getPositionY(), kPopupWindowHeight / 2.0f + 800.0f);
            settle();
            EXPECT_FLOAT_EQ(root->getPositionX(), kPopupWindowWidth / 2.0f);
            EXPECT_FLOAT_EQ(root->getPositionY(), kPopupWindowHeight / 2.0f);
            EXPECT_EQ(popupLabelText(root->findChildByTag(10)->findChildByTag(20)),
                      localizedText("EDITOR_LOAD_ANYWAY"));
            for (int32_t n = 1; n <= 3; ++n) {
                // Option 0, checked above, is at tag 10, so option n is at 10 * (n + 1): option 1
                // at 20 and option 3 at 40. Its item carries n itself as the tag.
                engine::Node* container = root->findChildByTag(10 * (n + 1));
                const std::string key = row.labels[n - 1];
                EXPECT_EQ(popup->optionKey(n), key) << n;
                EXPECT_EQ(container->isVisible(), !key.empty()) << n;
                if (!key.empty()) {
                    EXPECT_EQ(popupLabelText(container->findChildByTag(20)), localizedText(key)) << n;
                }
            }
            // Opening and sliding in may ask what exists but must not mark, load or leave anything
            // before a press.
            EXPECT_TRUE(calls.empty());

            engine::MenuItem* item = findMenuItem(root->findChildByTag(10 * (option + 1)), option);
            ASSERT_NE(item, nullptr);
            item->activate();
            EXPECT_EQ(calls, row.pressed[option - 1]);
            // A second press while it slides out does nothing.
            item->activate();
            EXPECT_EQ(calls, row.pressed[option - 1]);
            settle();
            EXPECT_FLOAT_EQ(root->getPositionY(), kPopupWindowHeight / 2.0f + 800.0f);
            // The scene change takes it; nothing else does.
            EXPECT_EQ(popup->getParent(), scene);
            // A load that succeeds leaves the slot number alone; only a failed one sets it to -1.
            EXPECT_EQ(world->m_level->slotNumber, kPopupSlot);
            EXPECT_FALSE(has(EditorRecoverLevelLayer::kFailureTag));
            // The popup doesn't remove itself, so it's taken away by hand before the next pass
            // adds another with the same tag.
            popup->removeFromParentWithCleanup(true);
        }
    }
}

TEST_F(EditorRecoveryPopupsGlTest, ThePressTestsTheRestorePointAndTheBackupAgain) {
    EditorRecoverLevelLayer* popup = openRecovery();
    ASSERT_NE(popup, nullptr);
    settle();
    // With neither a restore point nor a backup, option 1 opens as EXIT.
    ASSERT_EQ(popup->optionKey(1), "EXIT");
    restorePoint = true;
    // The option still reads EXIT, yet the press loads the restore point that has appeared since.
    // What a press does is decided at the press, not from the text on the option.
    findMenuItem(popup->root()->findChildByTag(20), 1)->activate();
    EXPECT_EQ(calls, (Calls{"finished 5", "restore point"}));
}

TEST_F(EditorRecoveryPopupsGlTest, LoadAnywayMarksTheLoadFinishedAndReopensTheEditorInASecondsFade) {
    // The popup as the opening of a slot whose last load never finished brings it up.
    userTree.write("xdg/Quillow/data/editor_levels.xml",
                   "<editor_levels><level device_level_id=\"5\" last_load_success=\"0\""
                   " file=\"editor_save_5.dat\"/></editor_levels>");
    // The index is one shared instance, so it has to drop what it may have read earlier for the
    // file written above to count.
    EditorLevelIndex::instance().forget();
    OnlineLevel record;
    record.mappedDeviceLevelId = kPopupSlot;
    // The opening names slot 5 and carries no bytes. The end of the test expects both to arrive
    // unchanged in the new opening.
    controller->setOpening(EditorOpening{record, std::nullopt});
    controller->loadSlot();
    auto* popup = dynamic_cast<EditorRecoverLevelLayer*>(scene->findChildByTag(100));
    ASSERT_NE(popup, nullptr);
    writePicture("editor-recover-popup-sliding");
    settle();
    writePicture("editor-recover-popup");
    findMenuItem(popup->root()->findChildByTag(10), 0)->activate();
    // Load anyway asks the storage for no load. It marks the slot and leaves the opening to the
    // scene change checked below.
    EXPECT_EQ(calls, (Calls{"finished 5"}));
    // No frame has run since the press, so the new scene is still waiting in the director: a fade
    // that holds the loading scene.
    auto* fade = dynamic_cast<engine::TransitionFade*>(director()->getNextScene());
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->getDuration(), 1.0f);
    auto* loading = dynamic_cast<LoadingScene*>(fade->getInScene());
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->targetKind(), SceneKind::Editor);
    // The same world object is handed on, not a new one.
    EXPECT_EQ(loading->world(), world);
    ASSERT_TRUE(loading->editorOpening().has_value()) << "the slot the popup asked about opens";
    EXPECT_EQ(loading->editorOpening()->record.mappedDeviceLevelId, kPopupSlot);
    EXPECT_FALSE(loading->editorOpening()->bytes.has_value());
}

TEST_F(EditorRecoveryPopupsGlTest, TheBackKeyLeavesTheEditorWithoutTouchingTheSlotsFlag) {
    for (const bool systemKey : {true, false}) {
        SCOPED_TRACE(systemKey ? "back key" : "pad button 15");
        calls.clear();
        EditorRecoverLevelLayer* popup = openRecovery();
        ASSERT_NE(popup, nullptr);
        // Nothing while it slides in.
        popup->onSystemKey(1);
        popup->onButtonUp(0, engine::PadButton::Back);
        EXPECT_TRUE(calls.empty());
        settle();
        // Another button after the slide shows that the popup reacts to the back button and not to
        // just any button.
        popup->onButtonUp(0, engine::PadButton::RightShoulder);
        EXPECT_TRUE(calls.empty());
        if (systemKey)
            popup->onSystemKey(1);
        else
            popup->onButtonUp(0, engine::PadButton::Back);
        // "leave" is the only entry. A "finished 5" before it would mean that the slot's flag had
        // been changed.
        EXPECT_EQ(calls, (Calls{"leave"}));
        settle();
        EXPECT_FLOAT_EQ(popup->root()->getPositionY(), kPopupWindowHeight / 2.0f + 800.0f);
        popup->removeFromParentWithCleanup(true);
    }
}

TEST_F(EditorRecoveryPopupsGlTest, ARevertThatCannotReadItsFileTakesTheSlotAwayAndOffersOnlyTheWayOut) {
    for (const bool fromRestorePoint : {true, false}) {
        SCOPED_TRACE(fromRestorePoint ? "restore point" : "backup");
        // The first pass ends with the slot number at -1, so it has to be set again for the
        // second.
        world->m_level->slotNumber = kPopupSlot;
        // Exactly one of the two exists in each pass, so option 1 is the one under test both
        // times.
        restorePoint = fromRestorePoint;
        backup = !fromRestorePoint;
        loads = false;
        calls.clear();
        EditorRecoverLevelLayer* popup = openRecovery();
        ASSERT_NE(popup, nullptr);
        settle();
        findMenuItem(popup->root()->findChildByTag(20), 1)->activate();
        EXPECT_EQ(calls, (Calls{"finished 5", fromRestorePoint ? "restore point" : "backup"}));
        // The empty start level is no longer the slot's: no save can write it over the slot.
        EXPECT_EQ(world->m_level->slotNumber, -1);
        // The notice isn't there right after the press; it appears once the popup has slid out.
        EXPECT_FALSE(has(EditorRecoverLevelLayer::kFailureTag));
        settle();
        auto* notice = dynamic_cast<engine::ui::PopupLayer*>(
            scene->findChildByTag(EditorRecoverLevelLayer::kFailureTag));
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->getZOrder(), 100);
        EXPECT_EQ(popupLabelText(notice->layoutRoot()->findChildByTag(0)),
                  localizedText("EDITOR_LEVEL_DAMAGED_HEADER"));
        EXPECT_EQ(popupLabelText(notice->layoutRoot()->findChildByTag(1)),
                  localizedText("EDITOR_LOAD_FAILED"));
        settle();
        if (fromRestorePoint)
            writePicture("editor-recover-failed-notice");
        // Items 0 and 2 are absent and item 1 is the only one of the three, so the notice can't
        // offer a way back into the slot.
        EXPECT_EQ(findMenuItem(notice, 0), nullptr);
        EXPECT_EQ(findMenuItem(notice, 2), nullptr);
        engine::MenuItem* exit = findMenuItem(notice, 1);
        ASSERT_NE(exit, nullptr);
        exit->activate();
        EXPECT_EQ(calls.back(), "leave");
        settle();
        EXPECT_FALSE(has(EditorRecoverLevelLayer::kFailureTag));
        // The recovery popup is still in the scene after its notice has gone, so it's removed
        // here.
        popup->removeFromParentWithCleanup(true);
    }
}

// The second create uses the same world with only the flag changed, which shows that the flag
// decided the first result.
TEST_F(EditorRecoveryPopupsGlTest, TheRecoveryPopupNeedsTheEditorsWorld) {
    world->m_editor = false;
    EXPECT_EQ(EditorRecoverLevelLayer::create(world), nullptr);
    world->m_editor = true;
    EXPECT_NE(EditorRecoverLevelLayer::create(world), nullptr);
}

TEST_F(EditorRecoveryPopupsGlTest, TheRestorePointBoxShowsTheAgeOnlyWhenThereIsARestorePoint) {
    struct Row {
        bool restorePoint;
        int32_t hours;
        const char* text;
    };
    // The last row has an age but no restore point: the box has to stay hidden whatever the age
    // says. Its null text skips the check of the label.
    for (const Row row : {Row{true, 30, "30 hours ago"}, Row{true, -1, "Unknown"}, Row{false, 30, nullptr}}) {
        SCOPED_TRACE(std::to_string(row.hours) + (row.restorePoint ? " with a restore point" : " without"));
        restorePoint = row.restorePoint;
        ageHours = row.hours;
        EditorRestorePointLayer* popup = openRestorePoint();
        ASSERT_NE(popup, nullptr);
        settle();
        engine::Node* box = popup->restorePointBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->isVisible(), row.restorePoint);
        if (row.text) {
            engine::Node* age = box->findChildByTag(30);
            EXPECT_EQ(popupLabelText(age), row.text);
            // The bounding box takes in the label's scale, so this tests the width as drawn. The
            // 0.01 allows for rounding.
            EXPECT_LE(age->getBoundingBox().size.width, box->getContentSize().width + 0.01f);
        }
        if (row.restorePoint && row.hours == 30)
            writePicture("editor-restore-point");
        // The back icon sits in the window's top-left corner, 6 points in.
        engine::Node* back = restorePointBackIcon(popup);
        ASSERT_NE(back, nullptr);
        // y grows upwards, so the icon's top-left corner is (0, height) in its own space. In the
        // window it has to lie at (6, 634).
        const engine::Point corner =
            back->convertToWorldSpace(engine::Point(0.0f, back->getContentSize().height));
        EXPECT_NEAR(corner.x, 6.0f, 0.01f);
        EXPECT_NEAR(corner.y, kPopupWindowHeight - 6.0f, 0.01f);
        EXPECT_FALSE(back->findChildByTag(1)->isVisible());
        // restorePointBackIcon has already found a menu at child 0, so the cast needs no check
        // here.
        EXPECT_EQ(static_cast<engine::Layer*>(back->findChildByTag(0))->getTouchPriority(), -328);
        host->removeFromParentWithCleanup(true);
    }
    // Checked after all rows: opening the popup and reading the age must not save, load or leave
    // anything.
    EXPECT_TRUE(calls.empty());
}

TEST_F(EditorRecoveryPopupsGlTest, EveryWayOutOfTheRestorePointPopupSlidesOutResumesTheMenuAndGoes) {
    struct Row {
        const char* way;
        Calls calls;
    };
    restorePoint = true;
    for (const Row& row :
         {Row{"backPressed:", {}}, Row{"back key", {}}, Row{"pad button 15", {}},
          Row{"createRestorePressed:", {"save"}}, Row{"revertRestorePressed:", {"restore point"}}}) {
        SCOPED_TRACE(row.way);
        calls.clear();
        // A failed revert ends like the other ways out. One that succeeds leaves the popup in
        // place, which the next test covers.
        loads = false;
        EditorRestorePointLayer* popup = openRestorePoint();
        ASSERT_NE(popup, nullptr);
        const std::string way = row.way;
        // One lambda serves for the press during the slide and the press after it, so both take
        // exactly the same way.
        auto press = [&] {
            if (way == "back key")
                popup->onSystemKey(1);
            else if (way == "pad button 15")
                popup->onButtonUp(0, engine::PadButton::Back);
            else if (way == "backPressed:")
                findMenuItem(restorePointBackIcon(popup), 0)->activate();
            else if (way == "createRestorePressed:")
                findMenuItem(popup->root()->findChildByTag(20), 0)->activate();
            else
                findMenuItem(popup->restorePointBox(), 0)->activate();
        };
        // Nothing while it slides in.
        press();
        EXPECT_TRUE(calls.empty());
        EXPECT_FALSE(popup->revertRequested);
        settle();
        press();
        // A revert waits for the end of the slide.
        EXPECT_EQ(calls, way == "createRestorePressed:" ? Calls{"save"} : Calls{});
        // The press on revert only sets this flag; the storage is asked when the slide has ended.
        EXPECT_EQ(popup->revertRequested, way == "revertRestorePressed:");
        settle();
        EXPECT_EQ(calls, row.calls);
        // This popup removes itself from its host, unlike the recovery popup, which stays in the
        // scene.
        EXPECT_EQ(host->findChildByTag(43), nullptr);
        // One call in all, although press ran twice: the press during the slide must not count.
        EXPECT_EQ(host->resumed, 1);
        EXPECT_EQ(host->refreshed, 1);
        if (way == "revertRestorePressed:") {
            // The revert could not read the restore point: the editor keeps its level and says so.
            auto* notice = dynamic_cast<engine::ui::PopupLayer*>(
                scene->findChildByTag(EditorRestorePointLayer::kFailureTag));
            ASSERT_NE(notice, nullptr);
            EXPECT_EQ(popupLabelText(notice->layoutRoot()->findChildByTag(1)),
                      localizedText("EDITOR_LOAD_FAILED"));
            // The level in the editor is still the slot's own, so it keeps its number here, while
            // a failed revert in the recovery popup sets it to -1.
            EXPECT_EQ(world->m_level->slotNumber, kPopupSlot);
            notice->removeFromParentWithCleanup(true);
        } else {
            EXPECT_FALSE(has(EditorRestorePointLayer::kFailureTag));
        }
        host->removeFromParentWithCleanup(true);
    }
}

TEST_F(EditorRecoveryPopupsGlTest, ARevertThatReopensTheEditorLeavesTheMenuAsItIs) {
    restorePoint = true;
    EditorRestorePointLayer* popup = openRestorePoint();
    ASSERT_NE(popup, nullptr);
    settle();
    findMenuItem(popup->restorePointBox(), 0)->activate();
    settle();
    EXPECT_EQ(calls, (Calls{"restore point"}));
    // The popup stays and the menu isn't resumed, because a revert that succeeds replaces the
    // editor with a new opening.
    EXPECT_EQ(host->findChildByTag(43), popup);
    EXPECT_EQ(host->resumed, 0);
    EXPECT_FALSE(has(EditorRestorePointLayer::kFailureTag));
}

TEST_F(EditorRecoveryPopupsGlTest, ANewRestorePointIsTheWorldsLevelCompressed) {
    restorePoint = true;
    EditorRestorePointLayer* popup = openRestorePoint();
    ASSERT_NE(popup, nullptr);
    settle();
    findMenuItem(popup->root()->findChildByTag(20), 0)->activate();
    // An ASSERT, because saved holds the popup's bytes only if the storage was asked to save.
    ASSERT_EQ(calls, (Calls{"save"}));
    ByteBuffer expected;
    // Writes the same world a second time, so equal bytes show that the popup saved the whole
    // level and not some other state.
    ASSERT_EQ(LevelFile::save(*world, world->m_levelObjects, expected, true), 0);
    EXPECT_EQ(saved.size(), expected.size());
    // The size check keeps two empty buffers from counting as equal.
    EXPECT_TRUE(saved.size() > 0 && std::equal(saved.data(), saved.data() + saved.size(), expected.data()));
}

// 0.2 s over four frames means that a frame counts for at most 0.05 s, however long it took. The
// recovery popup takes its frames at full length.
TEST_F(EditorRecoveryPopupsGlTest, OnlyTheRestorePointPopupCapsItsFrameTimeForTheSlide) {
    restorePoint = true;
    EditorRestorePointLayer* restore = openRestorePoint();
    ASSERT_NE(restore, nullptr);
    // Four frames of a second each advance the slide by 0.2 s: not there yet.
    for (int i = 0; i < 4; ++i)
        frame(1.0f);
    // More than a point above the centre, so a rounding error can't pass for a slide still under
    // way.
    EXPECT_GT(restore->root()->getPositionY(), kPopupWindowHeight / 2.0f + 1.0f);
    // Six frames make 0.3 s, and the slide has ended by then. The 20 frames of settle, about 0.33
    // s, are therefore enough.
    frame(1.0f);
    frame(1.0f);
    EXPECT_FLOAT_EQ(restore->root()->getPositionY(), kPopupWindowHeight / 2.0f);
    host->removeFromParentWithCleanup(true);

    EditorRecoverLevelLayer* recovery = openRecovery();
    ASSERT_NE(recovery, nullptr);
    // Two long frames end this slide, where the capped popup was still moving after four.
    frame(1.0f);
    frame(1.0f);
    EXPECT_FLOAT_EQ(recovery->root()->getPositionY(), kPopupWindowHeight / 2.0f);
}

} // namespace
