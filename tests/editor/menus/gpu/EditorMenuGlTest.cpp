// The editor menu over the fixture's level in a running editor scene: its pending actions after the
// slide out, the handlers that wait for it to be idle, the name field, the dim, the publish and leave
// checks, and the level settings page.
#include "tests/editor/model/gpu/EditorSceneFixture.h"
#include "tests/support/GoldenImage.h"

#include "editor/menus/EditorMenuLayer.h"
#include "editor/menus/EditorMenuStandIns.h"
#include "editor/model/EditorStandIns.h"
#include "editor/model/EditorStorage.h"
#include "editor/popups/EditorRestorePointLayer.h"
#include "editor/popups/EditorSettingsLayer.h"
#include "engine/core/containers/Array.h"
#include "engine/core/containers/Set.h"
#include "engine/core/input/TargetedTouchHandler.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/transitions/TransitionFade.h"
#include "play/router/LoadingScene.h"
#include "play/screens/GameInputLayer.h"
#include "services/levels/EditorLevelIndex.h"
#include "services/user/ReplaceUserFile.h"
#include "services/user/UserFolder.h"
#include "services/util/XmlAttributes.h"
#include "tests/support/TempTree.h"
#include "ui/controls/ControlButton.h"
#include "ui/controls/ControlIndicatorPicker.h"
#include "ui/controls/ControlToggle.h"
#include "ui/fields/ControlLabelPicker.h"
#include "ui/fields/TTFInputLabel.h"
#include "ui/screens/PopupLayer.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// A card's handler called as its menu item calls it, on the layer as an engine object. Called from a
// plain function: the sanitizer build miscompiles a member-pointer call on a member of the fixture,
// reading the fixture through a clobbered pointer.
void pressCard(engine::Object* target, engine::MenuSelector selector) {
    // An unknown name resolves to a null selector, and calling through a null member pointer is
    // undefined, so a null target or selector does nothing.
    if (target && selector)
        (target->*selector)(nullptr);
}

using MenuHandler = void (EditorMenuLayer::*)(engine::Object*);

// Runs an editor scene on the fixture's level and opens the menu in it as the HUD does. The tests
// call the menu's handlers directly and then run frames, because most actions take effect only
// after a slide. The helpers look things up in the scene, on disk or in the director, so the
// checks see results and not the menu's own bookkeeping.
class EditorMenuGlTest : public EditorSceneFixture {
public:
    EditorMenuGlTest() : EditorSceneFixture(640, 360) {}

    void SetUp() override {
        EditorSceneFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(start(true), nullptr);
        run(2);
    }
    // The wizard, help and publish factories, the input map and the bloom switch are static or
    // global. Tests change them freely, and they are put back here so that no test sees another's
    // values.
    void TearDown() override {
        EditorMenuLayer::makeWizard = nullptr;
        EditorMenuLayer::makeHelpMenu = nullptr;
        EditorMenuLayer::makePublish = nullptr;
        inputPlayerMap = {-1, -1, -1, -1};
        bloomEnabled = 0;
        EditorSceneFixture::TearDown();
    }

    // A fresh editor scene on the fixture's level, after a row that left the editor.
    void restart() {
        // The editor scene is first replaced by an empty one, and two frames let the director
        // complete that change. Only then does the fixture give up its own reference and build a
        // new scene, so the old one is not released while it is still being shown.
        director()->replaceScene(engine::Scene::create());
        frame();
        frame();
        scene->release();
        scene = nullptr;
        ASSERT_NE(makeScene(true), nullptr);
        director()->replaceScene(scene);
        frame();
        run(2);
    }
    // The menu as the HUD opens it: mode 1, scene child 9; slid in unless asked not to.
    EditorMenuLayer* openMenu(bool slideIn = true) {
        // The mode goes first, as the menu expects to find the controller in MenuOpen; tests later
        // read this mode to see whether the menu has been left. With slideIn false the menu is
        // returned before its first frame, for the tests of what happens during the slide.
        controller->setMode(EditorMode::MenuOpen);
        menu = EditorMenuLayer::create(controller);
        EXPECT_NE(menu, nullptr);
        if (!menu)
            return nullptr;
        scene->addChildWithZAndTag(menu, 3, EditorScene::kMenuTag);
        if (slideIn)
            settle();
        return menu;
    }
    // Frames of 1/60 s: 20 of them end any slide.
    void settle() { run(20); }
    // Asks the scene by tag instead of using the menu member, because that pointer keeps its old
    // address after the menu has left the scene. Null means that no menu is shown.
    EditorMenuLayer* shownMenu() const {
        return dynamic_cast<EditorMenuLayer*>(scene->findChildByTag(EditorScene::kMenuTag));
    }
    void writePicture(const std::string& name) {
        std::filesystem::create_directories("pictures");
        golden::writePng("pictures/" + name + ".png", picture());
    }
    // The text of every title of the settings page, top to bottom.
    std::vector<std::string> pageTitles() const {
        std::vector<std::string> titles;
        if (engine::Array* rows = menu->settingsContainer()->getChildren())
            for (engine::Object* object : *rows)
                if (auto* label = dynamic_cast<engine::LabelBMFont*>(object))
                    titles.push_back(label->getText());
        return titles;
    }
    // Returns the page's direct children of one widget type in child order. Tests index into the
    // result, so a new row of the same type placed before the others shifts their indices.
    template <typename Widget> std::vector<Widget*> pageWidgets() const {
        std::vector<Widget*> found;
        if (engine::Array* rows = menu->settingsContainer()->getChildren())
            for (engine::Object* object : *rows)
                if (auto* widget = dynamic_cast<Widget*>(object))
                    found.push_back(widget);
        return found;
    }
    static engine::ui::PopupLayer* popupIn(engine::Node* parent, int32_t tag) {
        return parent ? dynamic_cast<engine::ui::PopupLayer*>(parent->findChildByTag(tag)) : nullptr;
    }
    // A stand-in for a popup's button, with its tag.
    static engine::Node* answer(int32_t tag) {
        engine::Node* node = engine::Node::create();
        node->setTag(tag);
        return node;
    }
    // The value of the index element's attribute for the slot, as on disk (the index read again from
    // its file); "(none)" without one.
    static std::string indexAttribute(int32_t slot, const char* name) {
        EditorLevelIndex& index = EditorLevelIndex::instance();
        index.forget();
        const char* value = xmlTextAttribute(index.findSlot(slot), name);
        return value ? value : "(none)";
    }
    // Looks for the level file itself, independently of the index, so a test can check that the
    // file and its index entry agree.
    static bool slotFileExists(int32_t slot) {
        return std::filesystem::exists(
            userFilePath(editorSlotFileName(slot, EditorSlotFile::level), userFileInData));
    }
    // Saves the level into a slot of its own and answers the slot.
    int32_t giveSlot() {
        controller->saveCurrentLevel(false, true);
        return world->m_level->slotNumber;
    }
    // The loading scene of a scene change in progress, null without one.
    LoadingScene* nextLoadingScene() const {
        // Leaving the editor wraps the loading scene in a fade. Until the director takes up the
        // change the fade is its next scene, afterwards the running one, so both places are tried
        // before the loading scene is taken from the fade.
        auto* fade = dynamic_cast<engine::TransitionFade*>(director()->getNextScene());
        if (!fade)
            fade = dynamic_cast<engine::TransitionFade*>(director()->getRunningScene());
        return fade ? dynamic_cast<LoadingScene*>(fade->getInScene()) : nullptr;
    }

    EditorMenuLayer* menu = nullptr;
};

// ---- Pending actions ----

TEST_F(EditorMenuGlTest, EachCardRunsItsActionOnlyOnceTheMenuHasSlidOut) {
    EditorMenuLayer::makeHelpMenu = [](EditorController*) -> engine::Node* {
        return engine::Layer::create();
    };
    struct Row {
        const char* selector;
        std::function<void(EditorMenuGlTest&)> check;
    };
    const auto childOfMenu = [](EditorMenuGlTest& test, int32_t tag) {
        EXPECT_NE(test.shownMenu(), nullptr);
        return test.shownMenu() ? test.shownMenu()->findChildByTag(tag) : nullptr;
    };
    // The selectors are looked up by name, so the names in this table must match those the menu
    // resolves. The exit card stays last: it starts a scene change away from the editor, and no
    // row after it could open a menu again without restart().
    const std::vector<Row> rows = {
        {"backPressed:",
         [](EditorMenuGlTest& test) {
             EXPECT_EQ(test.shownMenu(), nullptr);
             EXPECT_EQ(test.controller->mode(), EditorMode::Editing);
         }},
        {"editorSettingsPressed:",
         [&](EditorMenuGlTest& test) {
             EXPECT_NE(dynamic_cast<EditorSettingsLayer*>(childOfMenu(test, 10)), nullptr);
             EXPECT_TRUE(test.menu->subMenuOpen());
         }},
        {"helpPressed:",
         [&](EditorMenuGlTest& test) {
             EXPECT_NE(childOfMenu(test, 41), nullptr);
             EXPECT_TRUE(test.menu->subMenuOpen());
         }},
        {"restorePressed:",
         [&](EditorMenuGlTest& test) {
             EXPECT_NE(dynamic_cast<EditorRestorePointLayer*>(childOfMenu(test, 43)), nullptr);
             EXPECT_TRUE(test.menu->subMenuOpen());
         }},
        {"myLevelsPressed:",
         [&](EditorMenuGlTest& test) {
             auto* list = dynamic_cast<EditorLevelListStandIn*>(childOfMenu(test, 12));
             ASSERT_NE(list, nullptr);
             EXPECT_EQ(list->kind(), 1);
             EXPECT_GE(test.world->m_level->slotNumber, 1) << "the level was saved first";
         }},
        {"officialLevelsPressed:",
         [&](EditorMenuGlTest& test) {
             auto* list = dynamic_cast<EditorLevelListStandIn*>(childOfMenu(test, 12));
             ASSERT_NE(list, nullptr);
             EXPECT_EQ(list->kind(), 2);
         }},
        {"publishLevelPressed:",
         [](EditorMenuGlTest& test) {
             EXPECT_EQ(test.shownMenu(), nullptr);
             EXPECT_TRUE(test.has(EditorScene::kPublishTag));
         }},
        {"exitEditorPressed:",
         [](EditorMenuGlTest& test) {
             EXPECT_EQ(test.shownMenu(), nullptr);
             LoadingScene* loading = test.nextLoadingScene();
             ASSERT_NE(loading, nullptr);
             EXPECT_EQ(loading->communityPage(), 3);
             EXPECT_EQ(loading->world(), test.world);
         }},
    };
    ASSERT_NE(openMenu(), nullptr);
    // A name the menu does not know gives a null selector, not some default handler.
    EXPECT_EQ(menu->resolveMenuItemSelector(menu, "unknownPressed:"), nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.selector);
        // A row may leave its publish layer or its menu, with an open sub menu, in the scene. Both
        // are removed and the mode is set back, so each row starts from plain editing.
        if (has(EditorScene::kPublishTag)) {
            scene->removeChildByTagWithCleanup(EditorScene::kPublishTag, true);
            controller->setMode(EditorMode::Editing);
        }
        if (shownMenu()) {
            scene->removeChildByTagWithCleanup(EditorScene::kMenuTag, true);
            controller->setMode(EditorMode::Editing);
        }
        ASSERT_NE(openMenu(), nullptr);
        const engine::MenuSelector selector = menu->resolveMenuItemSelector(menu, row.selector);
        ASSERT_NE(selector, nullptr);
        pressCard(menu, selector);
        // Half the slide: nothing has happened yet, and the level stays in the menu's mode.
        run(7);
        EXPECT_EQ(shownMenu(), menu);
        EXPECT_EQ(controller->mode(), EditorMode::MenuOpen);
        // Together with the 7 frames before, that makes 17 frames of 1/60 s, about 0.28 s: by then
        // the slide out has ended and the action has run.
        run(10);
        row.check(*this);
    }
}

TEST_F(EditorMenuGlTest, IdleOnlyCardsDoNothingWhileTheMenuSlides) {
    const std::vector<const char*> idleOnly = {
        "backPressed:",           "newLevelPressed:",  "myLevelsPressed:",
        "officialLevelsPressed:", "helpPressed:",      "editorSettingsPressed:",
        "exitEditorPressed:",     "saveLevelPressed:", "publishLevelPressed:"};
    ASSERT_NE(openMenu(false), nullptr);
    run(5);
    // Makes sure that five frames have not already ended the slide; otherwise the loop below would
    // be testing an idle menu.
    ASSERT_EQ(menu->menuAnimationDirection(), EditorMenuLayer::kIn);
    for (const char* name : idleOnly) {
        SCOPED_TRACE(name);
        pressCard(menu, menu->resolveMenuItemSelector(menu, name));
        // A pending action of 0 means that none is waiting, so the press was dropped and not kept
        // for the end of the slide.
        EXPECT_EQ(menu->pendingAction(), 0);
        EXPECT_EQ(menu->menuAnimationDirection(), EditorMenuLayer::kIn);
    }
    // Sliding out for the settings, the others wait too.
    settle();
    menu->editorSettingsPressed(nullptr);
    run(3);
    for (const char* name : idleOnly) {
        SCOPED_TRACE(name);
        pressCard(menu, menu->resolveMenuItemSelector(menu, name));
        // An action is already waiting here, and the ignored presses must not replace it.
        EXPECT_EQ(menu->pendingAction(), EditorMenuLayer::kEditorSettings);
    }
    // The restore point's card acts at any time.
    menu->restorePressed(nullptr);
    // This card takes the place of the waiting settings action, so the slide out in progress now
    // ends at the restore point.
    EXPECT_EQ(menu->pendingAction(), EditorMenuLayer::kRestorePoint);
}

TEST_F(EditorMenuGlTest, SavingPutsTheLevelIntoItsSlotAndSlidesTheMenuBackIn) {
    world->m_level->setName("SAVED LEVEL");
    ASSERT_NE(openMenu(), nullptr);
    // Slot numbers start at 1; anything lower means that the level has never been saved into a
    // slot.
    ASSERT_LT(world->m_level->slotNumber, 1);
    EXPECT_FALSE(menu->card(EditorMenuLayer::kSlotCardTag)->isVisible()) << "without a slot the card hides";
    menu->saveLevelPressed(nullptr);
    // After 17 frames the menu has slid out, saved and turned round, but has not come back in yet,
    // so both the saved file and the inward direction can be checked.
    run(17);
    const int32_t slot = world->m_level->slotNumber;
    ASSERT_GE(slot, 1);
    EXPECT_TRUE(slotFileExists(slot));
    EXPECT_EQ(indexAttribute(slot, "level_name"), world->m_level->name());
    EXPECT_EQ(menu->menuAnimationDirection(), EditorMenuLayer::kIn);
    settle();
    EXPECT_EQ(menu->menuAnimationDirection(), EditorMenuLayer::kIdle);
    EXPECT_TRUE(menu->isTouchEnabled()) << "back in, the menu takes touches again";
    EXPECT_EQ(shownMenu(), menu);
    EXPECT_TRUE(menu->card(EditorMenuLayer::kSlotCardTag)->isVisible()) << "with a slot the card shows";
}

// ---- The name ----

TEST_F(EditorMenuGlTest, ANameOfThreeToSixteenCharactersIsTakenAndAnyOtherRevertsTheField) {
    struct Row {
        const char* stored;
        const char* typed;
        const char* expected; // null: a fresh default name
        bool snapshot;
    };
    // The typed lengths lie at the borders: 2 and 17 characters are refused, 3 and 16 taken. A
    // refused name falls back to the stored one, and to the default name if the stored one is out
    // of range as well. A snapshot is recorded exactly when the level's name really changes.
    const Row rows[] = {
        {"MY LEVEL", "AB", "MY LEVEL", false},
        {"MY LEVEL", "ABCDEFGHIJKLMNOPQ", "MY LEVEL", false},
        {"MY LEVEL", "ABC", "ABC", true},
        {"MY LEVEL", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP", true},
        // Three characters of two bytes each.
        {"MY LEVEL", "\xc3\x84\xc3\x96\xc3\x9c", "\xc3\x84\xc3\x96\xc3\x9c", true},
        // The stored name out of range too: the default name, recorded.
        {"X", "AB", nullptr, true},
        // The same text as the stored name: nothing to do.
        {"MY LEVEL", "MY LEVEL", "MY LEVEL", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        if (shownMenu()) {
            scene->removeChildByTagWithCleanup(EditorScene::kMenuTag, true);
            controller->setMode(EditorMode::Editing);
        }
        world->m_level->setName(row.stored);
        ASSERT_NE(openMenu(), nullptr);
        const size_t history = controller->undoHistory().size();
        // Read before the edit, so that the expected name comes from the same state the menu
        // starts from.
        const std::string fallback = defaultNewLevelName();
        engine::ui::TTFInputLabel* field = menu->nameField();
        ASSERT_NE(field, nullptr);
        field->setText(row.typed);
        menu->onLevelNameEdited(field, 256);
        const std::string expected = row.expected ? row.expected : fallback;
        EXPECT_EQ(world->m_level->name(), expected);
        EXPECT_EQ(field->getText(), expected);
        EXPECT_EQ(controller->undoHistory().size(), history + (row.snapshot ? 1 : 0));
        engine::Node* nameArea = menu->root()->findChildByTag(EditorMenuLayer::kNameAreaTag);
        // Once editing has ended both markers are hidden, whether the name was taken or not; they
        // belong to the typing alone.
        EXPECT_FALSE(nameArea->findChildByTag(EditorMenuLayer::kValidMarkerTag)->isVisible());
        EXPECT_FALSE(nameArea->findChildByTag(EditorMenuLayer::kInvalidMarkerTag)->isVisible());
    }
}

TEST_F(EditorMenuGlTest, WhileTypingTheMarkersTellWhetherTheNameWouldBeTaken) {
    ASSERT_NE(openMenu(), nullptr);
    engine::Node* nameArea = menu->root()->findChildByTag(EditorMenuLayer::kNameAreaTag);
    EXPECT_FALSE(nameArea->findChildByTag(EditorMenuLayer::kValidMarkerTag)->isVisible());
    EXPECT_FALSE(nameArea->findChildByTag(EditorMenuLayer::kInvalidMarkerTag)->isVisible());
    menu->editPressed(nullptr);
    ASSERT_TRUE(menu->nameField()->isAttached());
    // Exactly one marker shows for each text, and the empty text counts as too short instead of
    // hiding both. The change handler is called by hand after the text is set.
    for (const auto& [typed, valid] : std::vector<std::pair<const char*, bool>>{
             {"AB", false}, {"ABC", true}, {"ABCDEFGHIJKLMNOP", true}, {"", false}}) {
        SCOPED_TRACE(typed);
        menu->nameField()->setText(typed);
        menu->onLevelNameChanged(menu->nameField(), 1);
        EXPECT_EQ(nameArea->findChildByTag(EditorMenuLayer::kValidMarkerTag)->isVisible(), valid);
        EXPECT_EQ(nameArea->findChildByTag(EditorMenuLayer::kInvalidMarkerTag)->isVisible(), !valid);
    }
}

TEST_F(EditorMenuGlTest, ATypedNameWithQuotesReachesTheIndexAsText) {
    ASSERT_NE(openMenu(), nullptr);
    const int32_t slot = giveSlot();
    ASSERT_GE(slot, 1);
    // The text has 14 characters, so the length rule accepts it. Written into the index without
    // escaping, its quote would end the level_name attribute and the rest would read as a second
    // file attribute.
    const std::string hostile = "AB\" file=\"../x";
    menu->nameField()->setText(hostile);
    menu->onLevelNameEdited(menu->nameField(), 256);
    ASSERT_EQ(world->m_level->name(), hostile);
    menu->saveLevelPressed(nullptr);
    settle();
    EXPECT_EQ(indexAttribute(slot, "level_name"), hostile);
    // The slot's entry must still name its own file, which shows that the typed text stayed inside
    // its attribute.
    EXPECT_EQ(indexAttribute(slot, "file"), editorSlotFileName(slot, EditorSlotFile::level));
}

// ---- The dim ----

TEST_F(EditorMenuGlTest, TheDimHoldsWhileASubMenuIsOpenAndFadesWithTheMenuOnBack) {
    world->levelInfo()->setTimeOfDay(TimeOfDay::Dusk);
    ASSERT_NE(openMenu(), nullptr);
    engine::LayerColor* dim = menu->dimLayer();
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->getOpacity(), EditorMenuLayer::kDimOpacity);
    EXPECT_EQ(dim->getColor(), (engine::Color3B{255, 121, 112}));
    menu->editorSettingsPressed(nullptr);
    // The opacity is checked after each single frame, as a dip that recovers before the end of the
    // slide would be missed by one check at the end.
    for (int frame = 0; frame < 20; ++frame) {
        run(1);
        ASSERT_EQ(dim->getOpacity(), EditorMenuLayer::kDimOpacity) << "frame " << frame;
    }
    ASSERT_TRUE(menu->subMenuOpen());
    // The settings close: the menu comes back with the dim still full.
    menu->resumeFromSubMenu();
    for (int frame = 0; frame < 20; ++frame) {
        run(1);
        ASSERT_EQ(dim->getOpacity(), EditorMenuLayer::kDimOpacity) << "frame " << frame;
    }
    // Going back takes the menu out of the scene at the end of its slide. The extra reference
    // keeps the menu, and the dim read through it, alive until the checks are done.
    menu->retain();
    menu->backPressed(nullptr);
    // Eight frames land in the middle of the slide out, so the opacity must lie strictly between
    // zero and its full value.
    run(8);
    EXPECT_LT(dim->getOpacity(), EditorMenuLayer::kDimOpacity);
    EXPECT_GT(dim->getOpacity(), 0);
    menu->release();
}

TEST_F(EditorMenuGlTest, TheDimTakesTheColourOfTheLevelsTimeOfDay) {
    // The index is the number of the time of day, so the order here follows that numbering. Entry
    // 2 is the dusk colour that the test above expects.
    const std::array<engine::Color3B, 4> colours = {
        engine::Color3B{240, 218, 113}, engine::Color3B{175, 215, 91}, engine::Color3B{255, 121, 112},
        engine::Color3B{159, 192, 251}};
    for (int32_t timeOfDay = 0; timeOfDay < 4; ++timeOfDay) {
        if (shownMenu()) {
            scene->removeChildByTagWithCleanup(EditorScene::kMenuTag, true);
            controller->setMode(EditorMode::Editing);
        }
        world->levelInfo()->setTimeOfDay(timeOfDayFrom(timeOfDay));
        ASSERT_NE(openMenu(), nullptr);
        ASSERT_NE(menu->dimLayer(), nullptr);
        EXPECT_EQ(menu->dimLayer()->getColor(), colours[timeOfDay]) << timeOfDay;
    }
}

// ---- Publishing, leaving, the restore point ----

TEST_F(EditorMenuGlTest, ARepublishNeedsMoreThanTwentyFourSnapshots) {
    // The two counts on either side of the limit: with 24 snapshots the menu refuses and shows a
    // popup, with 25 it goes on to publish.
    for (const int32_t snapshots : {24, 25}) {
        SCOPED_TRACE(snapshots);
        if (shownMenu()) {
            scene->removeChildByTagWithCleanup(EditorScene::kMenuTag, true);
            controller->setMode(EditorMode::Editing);
        }
        scene->removeChildByTagWithCleanup(EditorScene::kPublishTag, true);
        scene->removeChildByTagWithCleanup(EditorMenuLayer::kChangesRequiredTag, true);
        controller->setMode(EditorMode::Editing);
        reopenWithRecord([&](OnlineLevel& record) {
            record.published = true;
            // Reopening the level records one snapshot of its own, so the record gets one less: 23
            // stored gives 24 counted, which the assertion below confirms.
            record.undoCount = snapshots - 1;
        });
        ASSERT_EQ(controller->undoSnapshotsPushed(), snapshots);
        ASSERT_NE(openMenu(), nullptr);
        menu->publishLevelPressed(nullptr);
        // The popup is looked up straight after the press, before any frame runs, because it
        // appears at once and not at the end of the slide.
        engine::ui::PopupLayer* popup = popupIn(scene, EditorMenuLayer::kChangesRequiredTag);
        settle();
        if (snapshots == 24) {
            ASSERT_NE(popup, nullptr);
            EXPECT_TRUE(controller->levelWasPublished());
            EXPECT_EQ(shownMenu(), menu) << "slid out, waiting for the popup";
            EXPECT_FALSE(has(EditorScene::kPublishTag));
            // Closing the popup is what brings the menu back; until then it stays slid out in the
            // scene, and no publish layer is opened.
            menu->onPopupClosed(nullptr, 256);
            settle();
            EXPECT_EQ(menu->menuAnimationDirection(), EditorMenuLayer::kIdle);
            EXPECT_TRUE(menu->isTouchEnabled());
        } else {
            EXPECT_EQ(popup, nullptr);
            // Going on to publish also clears the level's published state in the controller,
            // whereas the refused attempt leaves it set.
            EXPECT_FALSE(controller->levelWasPublished());
            EXPECT_TRUE(has(EditorScene::kPublishTag));
            EXPECT_EQ(shownMenu(), nullptr);
        }
    }
}

TEST_F(EditorMenuGlTest, LeavingAsksToKeepACopyOnlyWhenOneWasEdited) {
    struct Row {
        bool copy;
        bool slot;
        int32_t snapshots;
        bool asks;
        bool keptAfterwards; // without a question: whether the slot's file is still there
    };
    // The question needs all three: a temporary copy, a slot and more than one snapshot, since the
    // first snapshot comes from opening the level. An untouched copy is deleted from its slot
    // without asking, while a level that is not a copy keeps its slot whether it was edited or
    // not.
    const Row rows[] = {
        {true, true, 2, true, false},  {true, true, 1, false, false}, {true, false, 2, false, false},
        {false, true, 2, false, true}, {false, true, 1, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << "copy " << row.copy << " slot " << row.slot << " snapshots " << row.snapshots);
        // The row before may have started to leave the editor, so each row gets a new scene.
        restart();
        const int32_t slot = row.slot ? giveSlot() : -1;
        ASSERT_EQ(row.slot, slot >= 1);
        reopenWithRecord([&](OnlineLevel& record) {
            record.temporaryCopy = row.copy;
            record.undoCount = row.snapshots - 1;
        });
        ASSERT_EQ(controller->undoSnapshotsPushed(), row.snapshots);
        ASSERT_NE(openMenu(), nullptr);
        menu->retain();
        menu->confirmLeaveEditor();
        engine::ui::PopupLayer* question = popupIn(menu, EditorMenuLayer::kQuestionTag);
        EXPECT_EQ(question != nullptr, row.asks);
        // Without a slot there is no file to look for, so the last column of such a row is not
        // read.
        if (!row.asks && row.slot) {
            EXPECT_EQ(slotFileExists(slot), row.keptAfterwards);
        }
        // When nothing is asked, the change to the loading scene has already begun by the time the
        // call returns.
        if (!row.asks) {
            EXPECT_NE(nextLoadingScene(), nullptr);
        }
        menu->release();
    }
}

TEST_F(EditorMenuGlTest, AnsweringNoToKeepingTheCopyDeletesTheSlotAndYesKeepsIt) {
    for (const int32_t button : {0, 2}) {
        SCOPED_TRACE(button == 0 ? "NO" : "YES");
        restart();
        const int32_t slot = giveSlot();
        ASSERT_GE(slot, 1);
        reopenWithRecord([](OnlineLevel& record) {
            record.temporaryCopy = true;
            // Four stored and one from reopening make five snapshots, enough for the copy to count
            // as edited and for the question to appear.
            record.undoCount = 4;
        });
        ASSERT_NE(openMenu(), nullptr);
        menu->retain();
        menu->confirmLeaveEditor();
        ASSERT_NE(popupIn(menu, EditorMenuLayer::kQuestionTag), nullptr);
        menu->onKeepCopyAnswered(answer(button), 256);
        EXPECT_EQ(slotFileExists(slot), button == 2);
        // The index entry has to go together with the file: after NO neither is left, after YES
        // both are.
        EXPECT_EQ(indexAttribute(slot, "device_level_id") != "(none)", button == 2);
        LoadingScene* loading = nextLoadingScene();
        ASSERT_NE(loading, nullptr);
        // Either answer leaves the editor for the same page; the answer decides only what happens
        // to the copy.
        EXPECT_EQ(loading->communityPage(), 3);
        menu->release();
    }
}

// A disk that takes no file: every write of a temporary file fails.
ssize_t diskFull(int, const void*, size_t) {
    // Behaves as the system's write does on a full disk: it returns -1 and sets errno to ENOSPC.
    errno = ENOSPC;
    return -1;
}

// Saves that fail are reported, never taken as done: the failure popup shows once for a run of
// failed autosaves (not per edit); the exit card does not leave an unsaved level but asks to try
// again or to leave without saving; a retry that saves leaves.
TEST_F(EditorMenuGlTest, AFailedSaveIsShownOnceAndTheExitCardAsksBeforeLeavingAnUnsavedLevel) {
    // The slot is made while writing still works, so the failures that follow are failed updates
    // of a saved level and not a failed first save.
    const int32_t slot = giveSlot();
    ASSERT_GE(slot, 1);
    // The replacement writer is global and stays in force until it is set back to null, which has
    // to happen before any later step that needs to save.
    setReplaceUserFileWrite(diskFull);
    controller->pushUndoSnapshot();
    controller->pushUndoSnapshot();
    EXPECT_TRUE(controller->levelUnsaved());
    int popups = 0;
    if (engine::Array* children = scene->getChildren())
        for (engine::Object* child : *children)
            popups += dynamic_cast<engine::ui::PopupLayer*>(child) ? 1 : 0;
    EXPECT_EQ(popups, 1) << "one popup for two failed autosaves";
    engine::ui::PopupLayer* failure = popupIn(scene, 100);
    ASSERT_NE(failure, nullptr);
    // Taken away so that the later lookup under the same tag can find only a popup that the exit
    // card itself put up.
    failure->removeFromParentWithCleanup(true);

    // The exit card: the save fails, the question shows and nothing leaves.
    ASSERT_NE(openMenu(), nullptr);
    menu->retain();
    menu->confirmLeaveEditor();
    ASSERT_NE(popupIn(menu, EditorMenuLayer::kSaveFailedTag), nullptr);
    EXPECT_EQ(nextLoadingScene(), nullptr) << "an unsaved level is not left";
    EXPECT_EQ(popupIn(scene, 100), nullptr) << "the question tells of the failure";
    // Trying again while the disk is still full asks again.
    menu->onSaveFailedAnswered(answer(2), 256);
    // A retry that fails must neither leave the editor nor mark the level as saved.
    EXPECT_EQ(nextLoadingScene(), nullptr);
    EXPECT_TRUE(controller->levelUnsaved());
    // Once the disk takes files, trying again saves and leaves.
    setReplaceUserFileWrite(nullptr);
    menu->onSaveFailedAnswered(answer(2), 256);
    EXPECT_FALSE(controller->levelUnsaved());
    EXPECT_NE(nextLoadingScene(), nullptr);
    menu->release();

    // Leaving without saving: the slot keeps what was saved last.
    restart();
    const int32_t second = giveSlot();
    // The file's text is kept before the disk starts to fail. Comparing it at the end shows that
    // neither the failed save nor the leaving cut short or changed the last good version.
    const std::string kept =
        TempTree::read(userFilePath(editorSlotFileName(second, EditorSlotFile::level), userFileInData));
    ASSERT_NE(openMenu(), nullptr);
    setReplaceUserFileWrite(diskFull);
    menu->retain();
    menu->confirmLeaveEditor();
    ASSERT_NE(popupIn(menu, EditorMenuLayer::kSaveFailedTag), nullptr);
    // The declining answer leaves with the level unsaved, even though the disk still takes
    // nothing.
    menu->onSaveFailedAnswered(answer(0), 256);
    setReplaceUserFileWrite(nullptr);
    EXPECT_NE(nextLoadingScene(), nullptr);
    EXPECT_EQ(TempTree::read(userFilePath(editorSlotFileName(second, EditorSlotFile::level), userFileInData)),
              kept);
    menu->release();
}

// The level writer's failure is a failed save, not a done one.
TEST_F(EditorMenuGlTest, ASaveWhoseLevelWriterFailsReportsIt) {
    giveSlot();
    // Without an end point the writer refuses the level.
    q::GameObject* end = world->checkpoints().endPoint();
    ASSERT_NE(end, nullptr);
    // The end point is taken away for this one save and put back right after it, so the rest of
    // the test and the teardown work on a complete level again.
    world->checkpoints().setEndPoint(nullptr);
    EXPECT_EQ(controller->saveCurrentLevel(false, true), SlotWriteResult::levelWriterFailed);
    world->checkpoints().setEndPoint(end);
    EXPECT_TRUE(controller->levelUnsaved());
    EXPECT_NE(popupIn(scene, 100), nullptr);
}

TEST_F(EditorMenuGlTest, TheRestorePointCardNamesItsAgeInHoursUpToFortyEightAndThenInDays) {
    // Up to and including 48 the age is given in hours. From 49 on it is given in whole days,
    // rounded down: 49 / 24 gives 2. Without a restore point the hours are ignored and the text
    // offers to create one.
    EXPECT_EQ(EditorMenuLayer::restorePointText(true, 48), "LAST RESTORE POINT\n48 hours ago");
    EXPECT_EQ(EditorMenuLayer::restorePointText(true, 49), "LAST RESTORE POINT\n2 days ago");
    EXPECT_EQ(EditorMenuLayer::restorePointText(false, 49), localizedText("EDITOR_CREATE_RESTORE_POINT"));
}

// ---- The settings page ----

TEST_F(EditorMenuGlTest, TheSettingsPageShowsTheGameModeUnlessPublishedAndTheBloomRowsOnlyWithBloom) {
    struct Row {
        bool published;
        int32_t bloom;
        const char* first;
        const char* last;
        size_t titles;
    };
    // The counts add up from 5 titles in the plain page: a published level loses the game mode
    // (4), and bloom adds five rows at the end (10 and 9).
    const Row rows[] = {
        {false, 0, "EDITOR_GAME_MODE", "EDITOR_RUN_LOGIC", 5},
        {true, 0, "EDITOR_TIME_OF_DAY", "EDITOR_RUN_LOGIC", 4},
        {false, 1, "EDITOR_GAME_MODE", "EDITOR_MAX_COLOR", 10},
        {true, 1, "EDITOR_TIME_OF_DAY", "EDITOR_MAX_COLOR", 9},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "published " << row.published << " bloom " << row.bloom);
        if (shownMenu()) {
            scene->removeChildByTagWithCleanup(EditorScene::kMenuTag, true);
            controller->setMode(EditorMode::Editing);
        }
        // The published mark set below is not taken back within the loop. A later unpublished row
        // therefore relies on its empty short id, which matches no published level.
        world->m_level->shortId = row.published ? "PUB12" : "";
        if (row.published)
            OnlineContent::instance().communityProgress().markLevelPublished("77", "PUB12");
        // Set before the menu opens, because the page is built then and decides at that moment
        // which rows it has.
        bloomEnabled = row.bloom;
        ASSERT_NE(openMenu(), nullptr);
        const std::vector<std::string> titles = pageTitles();
        ASSERT_EQ(titles.size(), row.titles);
        EXPECT_EQ(titles.front(), localizedText(row.first));
        EXPECT_EQ(titles.back(), localizedText(row.last));
        EXPECT_EQ(pageWidgets<engine::ui::ControlLabelPicker>().size(), row.bloom ? 5u : 0u);
    }
}

TEST_F(EditorMenuGlTest, TheGameModePickerSetsTheModePlayersAndInputMapAndRecordsTheChange) {
    struct Row {
        int32_t index;
        int32_t mode;
        size_t players;
        std::array<int32_t, 4> inputs;
    };
    // The picker's index is not the mode's number: index 1 is mode 2 and index 2 is mode 1. Both
    // of these have four players, and the last row returns to a single player, which also has to
    // undo the input map.
    const Row rows[] = {
        {1, 2, 4, {-1, 1, 2, 3}},
        {2, 1, 4, {-1, 1, 2, 3}},
        {0, 0, 1, {-1, -1, -1, -1}},
    };
    ASSERT_NE(openMenu(), nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        // Looked up anew in each round, because the change in the round before replaced the whole
        // page along with its picker.
        auto* picker = dynamic_cast<engine::ui::ControlIndicatorPicker*>(
            menu->settingsContainer()->findChildByTag(EditorMenuLayer::kGameModePickerTag));
        ASSERT_NE(picker, nullptr);
        const size_t history = controller->undoHistory().size();
        picker->setSelectedIndex(row.index, true);
        EXPECT_EQ(numberOf(world->levelInfo()->mode()), row.mode);
        EXPECT_EQ(world->m_activePlayers.size(), row.players);
        EXPECT_EQ(inputPlayerMap, row.inputs);
        EXPECT_EQ(controller->undoHistory().size(), history + 1);
        EXPECT_EQ(controller->lastResetFlags(), EditorController::kResetRebuild);
        // The page was built anew, its picker showing the new mode.
        auto* rebuilt = dynamic_cast<engine::ui::ControlIndicatorPicker*>(
            menu->settingsContainer()->findChildByTag(EditorMenuLayer::kGameModePickerTag));
        ASSERT_NE(rebuilt, nullptr);
        // Only the two addresses are compared. The old picker may no longer exist at this point
        // and must not be used.
        EXPECT_NE(rebuilt, picker);
        EXPECT_EQ(rebuilt->getSelectedIndex(), row.index);
    }
}

TEST_F(EditorMenuGlTest, TheCloneShapeAndRunLogicActAtOnceAndOnlyTheShapeIsRecorded) {
    ASSERT_NE(openMenu(), nullptr);
    auto* shape = dynamic_cast<engine::ui::ControlIndicatorPicker*>(
        menu->settingsContainer()->findChildByTag(EditorMenuLayer::kCloneShapePickerTag));
    ASSERT_NE(shape, nullptr);
    size_t history = controller->undoHistory().size();
    shape->setSelectedIndex(1, true);
    EXPECT_EQ(world->levelInfo()->avatarLook(), 1);
    EXPECT_EQ(controller->undoHistory().size(), history + 1);
    ASSERT_NE(menu->runLogicToggle(), nullptr);
    // Counted again after the shape's snapshot, so that the last check covers the toggle alone.
    history = controller->undoHistory().size();
    const bool before = world->m_runLogicInEditor;
    menu->runLogicToggle()->setOn(!before);
    EXPECT_EQ(world->m_runLogicInEditor, !before);
    EXPECT_EQ(controller->undoHistory().size(), history);
}

TEST_F(EditorMenuGlTest, TheRenderPickersWriteTheirValuesIntoTheRenderLayer) {
    // The five render pickers are on the page only with bloom, so the switch is set before the
    // menu opens.
    bloomEnabled = 1;
    ASSERT_NE(openMenu(), nullptr);
    const std::vector<engine::ui::ControlLabelPicker*> pickers =
        pageWidgets<engine::ui::ControlLabelPicker>();
    ASSERT_EQ(pickers.size(), 5u);
    WorldRenderer* renderer = world->renderLayer();
    // For a new level the pickers open at the defaults.
    EXPECT_FLOAT_EQ(pickers[0]->getValue(), 30.0f);
    EXPECT_NEAR(pickers[1]->getValue(), 6.3f, 1e-4f);
    EXPECT_FLOAT_EQ(pickers[2]->getValue(), 100.0f);
    EXPECT_FLOAT_EQ(pickers[3]->getValue(), 0.0f);
    EXPECT_NEAR(pickers[4]->getValue(), 3.0f, 1e-4f);
    const size_t history = controller->undoHistory().size();
    struct Row {
        size_t picker;
        float value;
        float WorldRenderer::*field;
        float expected;
    };
    // The first and third pickers show hundredths of the stored value: 45 is stored as 0.45 and
    // 150 as 1.5. The others pass their number on unchanged. The picker numbers follow the order
    // of the rows on the page.
    const Row rows[] = {
        {0, 45.0f, &WorldRenderer::bloomAmount, 0.45f}, {1, 7.5f, &WorldRenderer::bloomExponent, 7.5f},
        {2, 150.0f, &WorldRenderer::brightness, 1.5f},  {3, 0.0f, &WorldRenderer::contrast, 0.0f},
        {4, 12.3f, &WorldRenderer::maxColor, 12.3f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.picker);
        pickers[row.picker]->setValue(row.value, true);
        EXPECT_NEAR(renderer->*row.field, row.expected, 1e-4f);
    }
    EXPECT_EQ(controller->undoHistory().size(), history) << "render values record nothing";
}

TEST_F(EditorMenuGlTest, EachChangeWarningOpensTheWizardOnItsStepOrBringsTheMenuBack) {
    struct Opened {
        int32_t firstStep = 0;
        int32_t mode = -1;
        int32_t steps = 0;
    };
    // Static so that the factory lambda, which captures nothing, can write to it. Its defaults are
    // values the wizard is not opened with here, so an unchanged record means that the factory was
    // not called.
    static Opened opened;
    EditorMenuLayer::makeWizard = [](EditorController*, int32_t firstStep, int32_t mode,
                                     int32_t steps) -> engine::Node* {
        opened = {firstStep, mode, steps};
        return engine::Layer::create();
    };
    struct Row {
        bool timeOfDay;
        int32_t answer;
        Opened expected;
    };
    // Declining opens nothing. Confirming starts the wizard on the step that belongs to the
    // button: step 200 with two steps for the time of day, step 300 with one for the background,
    // both in mode 1.
    const Row rows[] = {
        {true, 0, {}},
        {true, 2, {200, 1, 2}},
        {false, 0, {}},
        {false, 2, {300, 1, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << (row.timeOfDay ? "time of day" : "background") << " answer " << row.answer);
        scene->removeChildByTagWithCleanup(EditorScene::kWizardTag, true);
        scene->removeChildByTagWithCleanup(EditorMenuLayer::kQuestionTag, true);
        if (shownMenu())
            scene->removeChildByTagWithCleanup(EditorScene::kMenuTag, true);
        controller->setMode(EditorMode::Editing);
        opened = Opened{};
        ASSERT_NE(openMenu(), nullptr);
        const std::vector<engine::ui::ControlButton*> buttons = pageWidgets<engine::ui::ControlButton>();
        ASSERT_EQ(buttons.size(), 2u);
        // Sends the event of a finished tap through the control, so the wiring between the button
        // and the menu is tested too. Button 0 is the time of day and button 1 the background.
        buttons[row.timeOfDay ? 0 : 1]->sendActionsForControlEvents(engine::ui::ControlEventTouchUpInside);
        // The menu stays in the scene but hides its content while the warning is up. The warning
        // is a child of the scene, not of the menu, so it is not hidden with it.
        EXPECT_FALSE(menu->root()->isVisible());
        engine::ui::PopupLayer* warning = popupIn(scene, EditorMenuLayer::kQuestionTag);
        ASSERT_NE(warning, nullptr);
        EXPECT_EQ(warning->getZOrder(), 1000);
        // Confirming removes the menu from the scene inside the handler; the extra reference keeps
        // it valid until the end of the row.
        menu->retain();
        if (row.timeOfDay)
            menu->onTimeOfDayWarningClosed(answer(row.answer), 256);
        else
            menu->onBackgroundWarningClosed(answer(row.answer), 256);
        if (row.answer == 2) {
            EXPECT_EQ(shownMenu(), nullptr);
            EXPECT_TRUE(has(EditorScene::kWizardTag));
            EXPECT_EQ(controller->mode(), EditorMode::Wizard);
        } else {
            EXPECT_TRUE(menu->root()->isVisible());
            EXPECT_EQ(shownMenu(), menu);
            EXPECT_EQ(controller->mode(), EditorMode::MenuOpen);
        }
        EXPECT_EQ(opened.firstStep, row.expected.firstStep);
        EXPECT_EQ(opened.mode, row.expected.mode);
        EXPECT_EQ(opened.steps, row.expected.steps);
        menu->release();
    }
}

TEST_F(EditorMenuGlTest, ANewLevelSavesTheOldOneEmptiesTheLevelAndOpensTheWizard) {
    static std::array<int32_t, 3> wizard{};
    EditorMenuLayer::makeWizard = [](EditorController*, int32_t firstStep, int32_t mode,
                                     int32_t steps) -> engine::Node* {
        wizard = {firstStep, mode, steps};
        return engine::Layer::create();
    };
    world->m_level->setName("OLD LEVEL");
    controller->pushUndoSnapshot();
    ASSERT_NE(openMenu(), nullptr);
    // The mode, the look and the bloom are moved away from what a new level has, so that the
    // checks below can see each of them being reset.
    world->levelInfo()->setMode(GameMode::Coop);
    world->levelInfo()->setAvatarLook(1);
    world->renderLayer()->bloomAmount = 2.0f;
    menu->newLevelPressed(nullptr);
    // Read before any frame runs: the old level is saved at the press itself, while the emptying
    // waits for the menu to slide out.
    const int32_t oldSlot = world->m_level->slotNumber;
    EXPECT_GE(oldSlot, 1) << "saved at the press";
    settle();
    EXPECT_EQ(shownMenu(), nullptr);
    EXPECT_TRUE(has(EditorScene::kWizardTag));
    EXPECT_EQ(wizard, (std::array<int32_t, 3>{100, 0, -1}));
    EXPECT_EQ(controller->mode(), EditorMode::Wizard);
    // If the new level kept the old slot number, its next save would replace the level that has
    // just been put away.
    EXPECT_NE(world->m_level->slotNumber, oldSlot) << "the new level never writes over the old one";
    EXPECT_EQ(world->m_level->name(), "MY LEVEL");
    EXPECT_TRUE(slotFileExists(oldSlot));
    EXPECT_EQ(world->levelInfo()->mode(), GameMode::SinglePlayer);
    EXPECT_EQ(world->levelInfo()->avatarLook(), 0);
    EXPECT_EQ(world->m_activePlayers.size(), 1u);
    EXPECT_FLOAT_EQ(world->renderLayer()->bloomAmount, 0.3f);
    EXPECT_TRUE(world->m_runLogicInEditor);
    // The count starts again (the refresh records the empty level).
    EXPECT_LE(controller->undoSnapshotsPushed(), 1);
    // The old entry still has the old name, although the level in memory is called MY LEVEL by
    // now.
    EXPECT_EQ(indexAttribute(oldSlot, "level_name"), "OLD LEVEL");
}

TEST_F(EditorMenuGlTest, TheBackKeyLeavesOnlyFromAnIdleMenuWithoutSubMenuOrTyping) {
    ASSERT_NE(openMenu(false), nullptr);
    menu->onSystemKey(1);
    EXPECT_EQ(menu->pendingAction(), 0) << "sliding in";
    settle();
    menu->editPressed(nullptr);
    ASSERT_TRUE(menu->nameField()->isAttached());
    menu->onButtonUp(0, engine::PadButton::Back);
    EXPECT_EQ(menu->pendingAction(), 0) << "typing";
    // Typing has to end before the back key counts again. The frames after it let the menu come to
    // rest, so that the next refusal is due to the button and not to the typing.
    menu->nameField()->detachWithIME();
    settle();
    menu->onButtonUp(0, engine::PadButton::RightShoulder);
    EXPECT_EQ(menu->pendingAction(), 0) << "another button";
    menu->onSystemKey(1);
    // The system's back key asks to leave the editor (kLeave), whereas pad B in the next test only
    // closes the menu (kBack).
    EXPECT_EQ(menu->pendingAction(), EditorMenuLayer::kLeave);
}

// Escape arrives as pad B pressed: it closes an idle menu as its back card does, and not while the
// menu slides in (the press that opened it), nor while a name is typed.
TEST_F(EditorMenuGlTest, EscapeClosesOnlyAnIdleMenuWithoutTyping) {
    ASSERT_NE(openMenu(false), nullptr);
    menu->onButtonDown(0, engine::PadButton::B);
    EXPECT_EQ(menu->pendingAction(), 0) << "sliding in";
    settle();
    menu->editPressed(nullptr);
    ASSERT_TRUE(menu->nameField()->isAttached());
    menu->onButtonDown(0, engine::PadButton::B);
    EXPECT_EQ(menu->pendingAction(), 0) << "typing";
    menu->nameField()->detachWithIME();
    settle();
    menu->onButtonDown(0, engine::PadButton::X);
    EXPECT_EQ(menu->pendingAction(), 0) << "another button";
    // Pad B acts when pressed, the pad's Back button when released, so letting go of B must do
    // nothing.
    menu->onButtonUp(0, engine::PadButton::B);
    EXPECT_EQ(menu->pendingAction(), 0) << "a release";
    menu->onButtonDown(0, engine::PadButton::B);
    EXPECT_EQ(menu->pendingAction(), EditorMenuLayer::kBack);
}

TEST_F(EditorMenuGlTest, OnlyAVerticalDragOfMoreThan35PointsInTheSettingsViewCountsAsADrag) {
    struct Row {
        float dx;
        float dy;
        bool cancels;
    };
    // The limit is exclusive and only the vertical part counts: 36 points are a drag, exactly 35
    // are not, 100 points sideways are not, and 20 sideways do not spoil 36 upwards.
    const Row rows[] = {
        {0.0f, 36.0f, true}, {0.0f, 35.0f, false}, {100.0f, 0.0f, false}, {20.0f, 36.0f, true}};
    ASSERT_NE(openMenu(), nullptr);
    engine::Node* clip = menu->root()
                             ->findChildByTag(EditorMenuLayer::kSettingsAreaTag)
                             ->findChildByTag(EditorMenuLayer::kClipTag);
    // Left of the widgets, in the lower half of the page's view.
    const engine::Point start = clip->convertToWorldSpace(engine::Point(40.0f, 40.0f));
    engine::TouchDispatcher* dispatcher = director()->getTouchDispatcher();
    auto send = [&](engine::Touch* touch, float x, float y, int32_t phase) {
        // Touches carry y counted down from the top, while the points here count up from the
        // bottom, so y is turned over within the 360 points of the view's height.
        touch->setTouchInfo(touch->getID(), x, 360.0f - y);
        engine::Set touches;
        touches.addObject(touch);
        dispatcher->dispatchTouches(&touches, nullptr, phase);
    };
    int32_t id = 1;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "dx " << row.dx << " dy " << row.dy);
        // Created with a reference of its own that the test gives back after the Ended phase. The
        // same object with the same id has to be sent in all phases for them to count as one
        // touch.
        auto* dragging = new engine::Touch();
        dragging->setTouchInfo(id++, start.x, 360.0f - start.y);
        send(dragging, start.x, start.y, engine::TouchDispatcher::Began);
        // The way is split into four moves, so 36 points arrive as steps of 9. No single step
        // passes the limit; the distance has to be measured from where the touch began.
        for (int step = 1; step <= 4; ++step)
            send(dragging, start.x + row.dx * step / 4, start.y + row.dy * step / 4,
                 engine::TouchDispatcher::Moved);
        // Checked while the finger is still down, before the end of the touch can change the flag.
        EXPECT_EQ(menu->dragFlag(), row.cancels);
        send(dragging, start.x + row.dx, start.y + row.dy, engine::TouchDispatcher::Ended);
        dragging->release();
        settle();
    }
}

TEST_F(EditorMenuGlTest, AGrownCardEasesBackToItsSizeWithoutOvershootingAtAnyFrameLength) {
    ASSERT_NE(openMenu(), nullptr);
    engine::Node* card = menu->card(10);
    ASSERT_NE(card, nullptr);
    for (const float dt : {1.0f / 60.0f, 0.1f, 0.25f, 1.0f, 3.0f}) {
        SCOPED_TRACE(dt);
        // The size is set by hand instead of through a held item, so the test covers the way back
        // alone. From 1.3 the scale may only fall, and never below 1.0.
        card->setScale(1.3f);
        float previous = 1.3f;
        for (int frame = 0; frame < 600; ++frame) {
            menu->update(dt);
            const float scale = card->getScale();
            ASSERT_GE(scale, 1.0f - 1e-5f) << "frame " << frame;
            ASSERT_LE(scale, previous + 1e-6f) << "frame " << frame;
            previous = scale;
        }
        EXPECT_NEAR(card->getScale(), 1.0f, 1e-3f);
    }
}

TEST_F(EditorMenuGlTest, TheMenuSlidesInOverTheDimmedLevel) {
    ASSERT_NE(openMenu(false), nullptr);
    // Seven frames catch the menu in the middle of its slide for the first picture; the second one
    // shows it at rest. The pictures are written out and not compared with anything here.
    run(7);
    writePicture("editor-menu-sliding");
    settle();
    writePicture("editor-menu");
    // At rest the root sits at the middle of the 360 point high view.
    EXPECT_FLOAT_EQ(menu->root()->getPositionY(), 180.0f);
}

} // namespace
