// The object catalogue panel in a running editor scene, driven by touches through the director's
// touch dispatcher with times from the fixture's clock: dragging entries out, scrolling and flinging
// the list, folding blocks per layer, the thumb, greyed and missing entries, deleting saved groups.
#include "tests/editor/model/gpu/EditorSceneFixture.h"

#include "editor/catalogue/ObjectSelector.h"
#include "editor/catalogue/ObjectSelectorCategoryMenu.h"
#include "editor/groups/EditorFavorites.h"
#include "editor/model/EditorStandIns.h"
#include "engine/core/base/Create.h"
#include "engine/core/containers/Array.h"
#include "engine/core/containers/Set.h"
#include "engine/core/input/TargetedTouchHandler.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemSprite.h"
#include "engine/scene/node/LayerColor.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/objects/core/ObjectTypes.h"
#include "services/layout/ScreenLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

namespace {

constexpr int32_t kStoneSlab = 1;
constexpr int32_t kTestCategory = 1;
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 360;

// The editing screen as the panel sees it: it records the touches handed over to it and those that
// reach the level.
class RecordingLayer : public EditorLayer {
public:
    // Has the signature that EditorLayer::factory takes, so the scene gets this layer in place of
    // its usual one. The controller is stored before init runs, so that init can use it.
    static EditorLayer* make(EditorController* controller) {
        return engine::initAndAutorelease(new RecordingLayer, [&](RecordingLayer* layer) {
            layer->m_controller = controller;
            if (!layer->init())
                return false;
            layer->setTouchEnabled(true);
            return true;
        });
    }
    // The base class is not called, so a drag that is handed over goes no further than this list.
    void takeCatalogueDrag(engine::Touch* touch) override { handedOver.push_back(touch); }
    void onSidePanelToggled(engine::Node*) override { ++toggles; }
    void onTouchesBegan(engine::Set* touches, void*) override {
        for (engine::Object* touch : *touches)
            levelTouches.push_back(static_cast<engine::Touch*>(touch));
    }

    std::vector<engine::Touch*> handedOver;
    std::vector<engine::Touch*> levelTouches;
    int toggles = 0;
};

// Runs the panel inside a real editor scene. down, move and up pass through the dispatcher, so
// which node claims a touch is decided as in the running editor. wait moves the clock without
// running a frame; the tests step the list by calling update themselves.
class ObjectSelectorGlTest : public EditorSceneFixture {
public:
    ObjectSelectorGlTest() : EditorSceneFixture(kWidth, kHeight) {}

    void SetUp() override {
        EditorSceneFixture::SetUp();
        // A fatal failure in the base SetUp returns here instead of ending this method, so it has
        // to be looked for before the scene is used.
        if (HasFatalFailure())
            return;
        // Scroll positions and fold states are kept outside the panel and outlive it, so leftovers
        // of an earlier test would decide how these lists open.
        sCatalogueScrollByLayer.clear();
        sCatalogueCategoryExpanded.clear();
        installEditorGroups();
        // Must be in place before start() builds the scene. The cast below yields null if the
        // scene's layer is of another class.
        EditorLayer::factory = &RecordingLayer::make;
        ASSERT_NE(start(), nullptr);
        layer = dynamic_cast<RecordingLayer*>(scene->findChildByTag(EditorScene::kEditorLayerTag));
        ASSERT_NE(layer, nullptr);
        settingsSay(false, true);
    }
    void TearDown() override {
        // Gives up the reference that new left with the fixture. The factory and the group hooks
        // are static state as well and are put back, so that the next test does not inherit them.
        for (engine::Touch* touch : touches)
            touch->release();
        EditorLayer::factory = nullptr;
        EditorController::groupHooks() = {};
        EditorSceneFixture::TearDown();
    }

    // The panel, open and whole on screen, showing the items.
    ObjectSelector* openPanel(const std::vector<CatalogueItem>& items) {
        ObjectSelector* panel = ObjectSelector::create(controller);
        EXPECT_NE(panel, nullptr);
        // With the anchor on its right edge and x equal to its width, the panel reaches from 0 to
        // its width, so all of it lies inside the window horizontally.
        panel->setAnchorPoint(engine::Point(1.0f, 0.5f));
        panel->setPosition(engine::Point(panel->getContentSize().width, kHeight * 0.5f));
        layer->addChildWithZAndTag(panel, 15, 601);
        panel->setOpen(true, true);
        panel->setItems(items);
        return panel;
    }
    static CatalogueItem slabEntry(int32_t category = kTestCategory) {
        return CatalogueItem{"editor/filler-button.png", "",       kStoneSlab,
                             q::ObjectType::Obstacle,    category, true};
    }
    static std::vector<CatalogueItem> slabEntries(size_t count) {
        return std::vector<CatalogueItem>(count, slabEntry());
    }
    // The tests call this before the panel gets its items, so that the block is built with its
    // entries; a folded block gives null from entryItem.
    static void expand(int32_t category) { sCatalogueCategoryExpanded[category] = true; }

    // The centre of the entry in window coordinates.
    static engine::Point entryCentre(ObjectSelectorCategoryMenu* block, size_t index) {
        engine::MenuItem* item = block->entryItem(index);
        EXPECT_NE(item, nullptr);
        if (!item)
            return {};
        const engine::Size size = item->getContentSize();
        return item->convertToWorldSpace(engine::Point(size.width * 0.5f, size.height * 0.5f));
    }

    // Window points count y upwards and touches downwards, so y is flipped: 100 becomes 260 in a
    // window 360 high. Ids count up from 1 within a test. The fixture owns the touch until
    // TearDown; the caller uses the pointer for move and up.
    engine::Touch* down(engine::Point at) {
        auto* touch = new engine::Touch();
        touches.push_back(touch);
        touch->setTouchInfo(static_cast<int32_t>(touches.size()), at.x, kHeight - at.y);
        send(touch, engine::TouchDispatcher::Began);
        return touch;
    }
    void move(engine::Touch* touch, engine::Point at) {
        touch->setTouchInfo(touch->getID(), at.x, kHeight - at.y);
        send(touch, engine::TouchDispatcher::Moved);
    }
    void up(engine::Touch* touch, engine::Point at) {
        touch->setTouchInfo(touch->getID(), at.x, kHeight - at.y);
        send(touch, engine::TouchDispatcher::Ended);
    }
    void wait(double ms) { clock.advanceNanoseconds(static_cast<uint64_t>(ms * 1.0e6)); }
    static void send(engine::Touch* touch, int32_t phase) {
        engine::Set set;
        set.addObject(touch);
        engine::Director::instance()->getTouchDispatcher()->dispatchTouches(&set, nullptr, phase);
    }
    // True while the node's targeted handler holds the touch. A node for which no such handler is
    // found counts as not claiming it.
    static bool claimedBy(engine::Node* node, engine::Touch* touch) {
        auto* delegate = dynamic_cast<engine::TouchDelegate*>(node);
        auto* handler = dynamic_cast<engine::TargetedTouchHandler*>(
            engine::Director::instance()->getTouchDispatcher()->findHandler(delegate));
        return handler && handler->getClaimedTouches()->containsObject(touch);
    }

    RecordingLayer* layer = nullptr;
    std::vector<engine::Touch*> touches;
};

// ---- Dragging an entry out ----

TEST_F(ObjectSelectorGlTest, OnlyAHorizontalDragPastTheBlockPlacesTheObject) {
    struct Case {
        const char* name;
        // Offsets from the entry's centre; a NaN x means "past the block's right edge + 10".
        std::vector<engine::Point> moves;
        bool release;
        bool pickedUp; // the entry's image follows the finger after the moves (before a release)
        bool created;
        bool scrolled;
    };
    // NaN cannot be mistaken for a real offset. It has to be found with isnan, because it compares
    // unequal even to itself.
    const float past = NAN;
    // 34 and 36 lie on either side of the sideways distance at which an entry is picked up. From
    // then on the image follows the finger up to the edge, where the object is created and the
    // touch handed to the layer. Travel that is mostly vertical belongs to the list, even with 20
    // points sideways.
    const std::vector<Case> cases = {
        {"vertical travel scrolls", {{0.0f, 30.0f}, {0.0f, 80.0f}}, false, false, false, true},
        {"34 points sideways is not yet a pick-up",
         {{20.0f, 0.0f}, {34.0f, 0.0f}, {30.0f, 0.0f}},
         false,
         false,
         false,
         false},
        {"36 points sideways picks the image up",
         {{20.0f, 0.0f}, {36.0f, 0.0f}, {50.0f, 0.0f}},
         false,
         true,
         false,
         false},
        {"vertical travel with a little sideways scrolls",
         {{10.0f, 40.0f}, {20.0f, 90.0f}},
         false,
         false,
         false,
         true},
        {"past the right edge places and hands over",
         {{36.0f, 0.0f}, {past, 0.0f}},
         false,
         false,
         true,
         false},
        {"a release before the edge places nothing",
         {{36.0f, 0.0f}, {60.0f, 0.0f}},
         true,
         true,
         false,
         false},
        {"a tap places nothing", {}, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sCatalogueScrollByLayer.clear();
        expand(kTestCategory);
        ObjectSelector* panel = openPanel(slabEntries(3));
        ObjectSelectorMenu* list = panel->list();
        ASSERT_EQ(list->blocks().size(), 1u);
        ObjectSelectorCategoryMenu* block = list->blocks()[0];
        auto* item = dynamic_cast<engine::MenuItemSprite*>(block->entryItem(0));
        ASSERT_NE(item, nullptr);
        const engine::Point start = entryCentre(block, 0);
        // The block's right edge is known in the list's coordinates, so it is converted to the
        // window's. The margin of 10 goes on top, and a "past" move ends another 5 points further
        // right.
        const float edge =
            list->convertToWorldSpace(engine::Point(block->getBoundingBox().getMaxX(), 0.0f)).x + 10.0f;
        ASSERT_LT(start.x, edge);
        const float listY = list->getPositionY();
        const int32_t objects = controller->levelObjectCount();
        layer->handedOver.clear();

        engine::Touch* touch = down(start);
        EXPECT_TRUE(claimedBy(block, touch)) << "the block notes the entry under the finger";
        EXPECT_TRUE(claimedBy(list, touch)) << "and the list scrolls with the same touch";
        engine::Point last = start;
        for (const engine::Point& offset : c.moves) {
            wait(16.0);
            last = engine::Point(std::isnan(offset.x) ? edge + 5.0f : start.x + offset.x, start.y + offset.y);
            move(touch, last);
        }
        // The image moves inside its menu item, so at rest its position is 0, 0 and any other
        // value shows a pick-up. In the case that creates an object it has already gone back to
        // rest.
        const engine::Point image = item->getNormalImage()->getPosition();
        EXPECT_EQ(image.x != 0.0f || image.y != 0.0f, c.pickedUp);
        EXPECT_EQ(list->getPositionY() != listY, c.scrolled);
        if (c.release) {
            wait(16.0);
            up(touch, last);
            EXPECT_EQ(item->getNormalImage()->getPosition().x, 0.0f) << "the image goes back on release";
        }
        // In the placing case no release has been sent, so the new object must come from the moves
        // alone.
        EXPECT_EQ(controller->levelObjectCount(), objects + (c.created ? 1 : 0));
        if (c.created) {
            ASSERT_EQ(layer->handedOver.size(), 1u);
            EXPECT_EQ(layer->handedOver[0], touch);
            EXPECT_FALSE(claimedBy(block, touch)) << "no panel handler sees the touch again";
            EXPECT_FALSE(claimedBy(list, touch));
            EXPECT_EQ(item->getNormalImage()->getPosition().x, 0.0f);
            EXPECT_EQ(list->flingVelocity(), 0.0f) << "the list stops scrolling with it";
        } else {
            EXPECT_TRUE(layer->handedOver.empty());
        }
        // The next case's touch must meet one panel and an empty selection. A placed object is not
        // removed, which is why the object count is taken anew in each case.
        panel->removeFromParentWithCleanup(true);
        controller->selection().deselectAll();
    }
}

TEST_F(ObjectSelectorGlTest, AGreyedGroupCannotBePickedAndALayerThatAllowsItEnablesIt) {
    auto* slab = new q::Obstacle(World::instance(), kStoneSlab, q::Position{14.0f, 1.0f, 0.0f});
    slab->setPlacementAll(q::Position{14.0f, 1.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
    world->addObject(slab, true, true);
    controller->selection().selectObject(slab, false);
    ASSERT_EQ(controller->saveUserGroup("saved_group"), 0);
    controller->selection().deselectAll();
    controller->reloadFavouriteGroups();
    EditorFavorites* favourites = editorFavorites();
    ASSERT_NE(favourites, nullptr);
    favourites->update();
    // A catalogue entry names a group by its place in the favourites, so the saved group is first
    // looked up by its user id 1.
    int32_t index = -1;
    for (size_t i = 0; i < favourites->groups().size(); ++i)
        if (favourites->groups()[i]->userGroupId == 1)
            index = static_cast<int32_t>(i);
    ASSERT_GE(index, 0);
    ObjectGroupDefinition* group = favourites->group(index);
    ASSERT_NE(group->icon, nullptr);
    // The entry itself says enabled; the panel has to grey it out from the group's layer mask.
    const CatalogueItem entry{
        "", "", index, q::ObjectType::GroupIcon, ObjectSelectorCategoryMenu::kUserGroupCategory, true};

    group->layerMask = 1 << 1; // only the first background layer
    expand(ObjectSelectorCategoryMenu::kUserGroupCategory);
    ObjectSelector* panel = openPanel({entry});
    ObjectSelectorCategoryMenu* block = panel->list()->blocks()[0];
    engine::MenuItem* item = block->entryItem(0);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isEnabled());
    EXPECT_FALSE(block->entries()[0].enabled);
    const int32_t objects = controller->levelObjectCount();
    engine::Touch* touch = down(entryCentre(block, 0));
    EXPECT_FALSE(claimedBy(block, touch)) << "a greyed entry is never found";
    // Ends at x 620 of 640, a drag long enough to have created the object had the entry been
    // picked up.
    move(touch, engine::Point(kWidth - 20.0f, entryCentre(block, 0).y));
    EXPECT_EQ(controller->levelObjectCount(), objects);
    EXPECT_TRUE(layer->handedOver.empty());
    up(touch, engine::Point(kWidth - 20.0f, entryCentre(block, 0).y));

    // The mask now has bit 0, the gameplay layer. Setting the items anew makes the panel look at
    // the mask again, and the block is fetched again because the earlier pointer may belong to a
    // replaced block.
    group->layerMask = 1;
    panel->setItems(panel->items());
    block = panel->list()->blocks()[0];
    EXPECT_TRUE(block->entryItem(0)->isEnabled());
    EXPECT_TRUE(block->entries()[0].enabled);
}

// ---- Scrolling ----

TEST_F(ObjectSelectorGlTest, AFlingNeedsFiveSamplesWithALastIntervalUnder60Ms) {
    struct Case {
        const char* name;
        // The intervals before each move of 20 points up, then the one before the release.
        std::vector<double> intervals;
        bool flings;
    };
    // The press, each move and the release give one sample each: two moves make four, which is too
    // few, and four moves make six. The last two rows put the limit for the interval before the
    // release between 59 and 60 ms.
    const std::vector<Case> cases = {
        {"four moves and a quick release", {16, 16, 16, 16, 16}, true},
        {"two moves: four samples at the release", {16, 16, 16}, false},
        {"a last interval of 60 ms", {16, 16, 16, 16, 60}, false},
        {"a last interval of 59 ms", {16, 16, 16, 16, 59}, true},
    };
    expand(kTestCategory);
    ObjectSelector* panel = openPanel(slabEntries(12));
    ObjectSelectorMenu* list = panel->list();
    ObjectSelectorCategoryMenu* block = list->blocks()[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the samples and the fling of the previous case, so that this case's intervals
        // alone decide.
        list->clearTracking();
        list->setPositionY(kHeight + 200.0f);
        engine::Point at(entryCentre(block, 2).x, 100.0f);
        engine::Touch* touch = down(at);
        for (size_t i = 0; i + 1 < c.intervals.size(); ++i) {
            wait(c.intervals[i]);
            at.y += 20.0f;
            move(touch, at);
        }
        wait(c.intervals.back());
        up(touch, at);
        if (c.flings)
            EXPECT_GT(list->flingVelocity(), 0.0f);
        else
            EXPECT_EQ(list->flingVelocity(), 0.0f);
    }

    // Touching the list while it flings stops every fling.
    ASSERT_GT(list->flingVelocity(), 0.0f);
    // The list still flings here because the table's last row does. A row added at the end has to
    // fling too, or the check before this press fails.
    engine::Touch* stop = down(engine::Point(entryCentre(block, 2).x, 100.0f));
    EXPECT_EQ(list->flingVelocity(), 0.0f);
    up(stop, engine::Point(entryCentre(block, 2).x, 100.0f));
}

TEST_F(ObjectSelectorGlTest, FlingsDecayFasterOutOfRangeAndTheListSpringsBack) {
    expand(kTestCategory);
    ObjectSelector* panel = openPanel(slabEntries(12));
    ObjectSelectorMenu* list = panel->list();
    ObjectSelectorCategoryMenu* block = list->blocks()[0];
    const float length = list->getBoundingBox().size.height;
    ASSERT_GT(length, kHeight + 300.0f) << "a list longer than the window";
    const float top = safeAreaTop();

    // Four moves at 16 ms, enough for a fling by the previous test. The list is not stepped in
    // here, so the velocity has not decayed yet when the caller moves the list.
    auto fling = [&] {
        list->clearTracking();
        engine::Point at(entryCentre(block, 0).x, 60.0f);
        engine::Touch* touch = down(at);
        for (int i = 0; i < 4; ++i) {
            wait(16.0);
            at.y += 10.0f;
            move(touch, at);
        }
        wait(16.0);
        up(touch, at);
    };
    struct Case {
        const char* name;
        float y;
        float decay;
    };
    for (const Case& c :
         {Case{"in range", kHeight + 100.0f, 0.975f}, Case{"past the bottom", length + 50.0f, 0.9f}}) {
        SCOPED_TRACE(c.name);
        fling();
        // Set after the fling, so the two cases have the same finger movement behind them and
        // differ in where the list stands: 460 is in range, length + 50 is past the end.
        list->setPositionY(c.y);
        const float before = list->flingVelocity();
        ASSERT_GT(before, 0.0f);
        // The decay goes by calls and not by elapsed time: a step of 0 still multiplies the
        // velocity, by 0.975 in range and by 0.9 outside it.
        list->update(0.0f);
        EXPECT_NEAR(list->flingVelocity(), before * c.decay, before * 1e-4f);
    }

    // Without a fling or a finger the list springs back a fifth of the way a frame.
    list->clearTracking();
    // 100 points out of range, the list comes back by a fifth, 20 points, to length + 80. At the
    // other end it goes from top - 100 to top - 80.
    list->setPositionY(length + 100.0f);
    list->update(1.0f / 60.0f);
    EXPECT_NEAR(list->getPositionY(), length + 80.0f, 0.01f);
    list->setPositionY(top - 100.0f);
    list->update(1.0f / 60.0f);
    EXPECT_NEAR(list->getPositionY(), top - 80.0f, 0.01f);

    // A finger on the list holds it where it is.
    engine::Touch* hold = down(engine::Point(entryCentre(block, 0).x, 60.0f));
    list->setPositionY(top - 100.0f);
    list->update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(list->getPositionY(), top - 100.0f);
    up(hold, engine::Point(entryCentre(block, 0).x, 60.0f));
}

TEST_F(ObjectSelectorGlTest, AShortListSpringsToTheWindowTopAndEachLayerKeepsItsScroll) {
    expand(kTestCategory);
    ObjectSelector* panel = openPanel(slabEntries(1));
    ObjectSelectorMenu* list = panel->list();
    ASSERT_LT(list->getBoundingBox().size.height, static_cast<float>(kHeight));
    EXPECT_FLOAT_EQ(list->getPositionY(), kHeight - 0.001f) << "a layer never shown starts at the top";
    // Starts 120 points out of range. At a fifth of the remaining distance a step, less than 0.01
    // is left after about 43 steps, so 200 are ample.
    list->setPositionY(kHeight + 120.0f);
    for (int i = 0; i < 200; ++i)
        list->update(1.0f / 60.0f);
    EXPECT_NEAR(list->getPositionY(), static_cast<float>(kHeight), 0.01f) << "max(L, H) for a short list";

    panel->setItems(slabEntries(12));
    list->setPositionY(kHeight + 250.0f);
    // The position is read after an update, so it is one the list itself has accepted. Layer 0
    // must return to it after layer 1 was shown from its own top.
    list->update(0.0f);
    const float layerZero = list->getPositionY();
    controller->setActiveLayer(1);
    panel->setItems(slabEntries(12));
    EXPECT_FLOAT_EQ(list->getPositionY(), kHeight - 0.001f);
    controller->setActiveLayer(0);
    panel->setItems(slabEntries(12));
    EXPECT_FLOAT_EQ(list->getPositionY(), layerZero);
}

// ---- Blocks ----

TEST_F(ObjectSelectorGlTest, AFoldIsRememberedPerLayerAndATapOnTheHeaderRowTogglesIt) {
    ObjectSelector* panel = openPanel(slabEntries(2));
    ObjectSelectorCategoryMenu* block = panel->list()->blocks()[0];
    EXPECT_FALSE(block->isExpanded());
    EXPECT_EQ(block->entryItem(0), nullptr) << "a folded block has no entries to press";

    // A tap near the header row's right end (away from the title's text).
    const engine::Point header = block->convertToWorldSpace(
        engine::Point(block->getContentSize().width * 0.35f, -block->height() * 0.5f));
    // A press and a release at one point make a tap. The point lies 0.35 of the width to the right
    // of the block's origin and half its height below, which is the middle of the header row while
    // the block is folded.
    engine::Touch* tap = down(header);
    up(tap, header);
    ASSERT_EQ(panel->list()->blocks().size(), 1u);
    block = panel->list()->blocks()[0];
    EXPECT_TRUE(block->isExpanded());
    EXPECT_NE(block->entryItem(1), nullptr);
    run(1);

    controller->setActiveLayer(2);
    // The fold state is taken for the active layer when the items are set, so each change of layer
    // is followed by setItems.
    panel->setItems(panel->items());
    EXPECT_FALSE(panel->list()->blocks()[0]->isExpanded()) << "another layer has its own fold state";
    controller->setActiveLayer(0);
    panel->setItems(panel->items());
    EXPECT_TRUE(panel->list()->blocks()[0]->isExpanded());
}

TEST_F(ObjectSelectorGlTest, AMissingPictureKeepsItsRowAndTheThumbOfAnEmptyListStaysFinite) {
    expand(kTestCategory);
    CatalogueItem missing = slabEntry();
    missing.icon = "editor/no-such-picture.png";
    ObjectSelector* panel = openPanel({slabEntry(), missing});
    ObjectSelectorCategoryMenu* block = panel->list()->blocks()[0];
    engine::MenuItem* row = block->entryItem(1);
    ASSERT_NE(row, nullptr);
    EXPECT_GT(row->getContentSize().height, 0.0f);
    // Two rows alone would make the heights equal; the header row on top makes the block higher.
    EXPECT_GT(block->height(),
              block->entryItem(0)->getBoundingBox().size.height + row->getBoundingBox().size.height);

    // An empty list, and one exactly as long as the window top, leave no distance to scroll, so a
    // position worked out as a share of that distance would divide by zero. The thumb must stay
    // finite and the fraction must be 0.
    panel->setItems({});
    panel->update(1.0f / 60.0f);
    EXPECT_EQ(panel->scrollThumb()->getContentSize().height, 0.0f);
    EXPECT_TRUE(std::isfinite(panel->scrollThumb()->getPositionY()));
    EXPECT_EQ(catalogueThumbFraction(10.0f, kHeight, kHeight), 0.0f) << "a list exactly as long as the top";
}

TEST_F(ObjectSelectorGlTest, AClosedPanelLetsTouchesThroughToTheLevel) {
    expand(kTestCategory);
    ObjectSelector* panel = openPanel(slabEntries(3));
    panel->tabPressed(nullptr);
    ASSERT_FALSE(panel->isOpen());
    EXPECT_EQ(layer->toggles, 1);
    // Full opacity must not unlock a panel that is closed, so it is set before the touch is tried.
    panel->setPanelOpacity(255); // the screen's fade runs every frame
    layer->levelTouches.clear();
    const engine::Point at = entryCentre(panel->list()->blocks()[0], 0);
    engine::Touch* touch = down(at);
    EXPECT_FALSE(claimedBy(panel->list(), touch));
    ASSERT_EQ(layer->levelTouches.size(), 1u);
    up(touch, at);

    panel->tabPressed(nullptr);
    EXPECT_TRUE(panel->isOpen());
    // Opacity 0 locks the list although the panel stays open, and 255 unlocks it again. The
    // background stops at 200 even when 255 is asked for.
    panel->setPanelOpacity(0);
    EXPECT_TRUE(panel->list()->isLocked()) << "a faded-out panel takes no touches";
    panel->setPanelOpacity(255);
    EXPECT_FALSE(panel->list()->isLocked());
    EXPECT_EQ(panel->background()->getOpacity(), 200) << "the background is never more opaque than 200";
}

TEST_F(ObjectSelectorGlTest, TheTrashDeletesASavedGroupOnlyAfterYes) {
    auto* slab = new q::Obstacle(World::instance(), kStoneSlab, q::Position{14.0f, 1.0f, 0.0f});
    slab->setPlacementAll(q::Position{14.0f, 1.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
    world->addObject(slab, true, true);
    const std::string dat = userTree.path("xdg/Quillow/data/saved_group_1.dat");
    struct Case {
        const char* name;
        int32_t button; // -1: none
        bool deleted;
    };
    // A case saves the group when it finds the file missing. In this order that happens once, in
    // the first case, since the first two answers must leave the file for the next.
    for (const Case& c : {Case{"no", 0, false}, Case{"dismissed", -1, false}, Case{"yes", 2, true}}) {
        SCOPED_TRACE(c.name);
        if (!std::filesystem::exists(dat)) {
            controller->selection().selectObject(slab, false);
            ASSERT_EQ(controller->saveUserGroup("saved_group"), 0);
            controller->selection().deselectAll();
        }
        controller->reloadFavouriteGroups();
        EditorFavorites* favourites = editorFavorites();
        favourites->update();
        expand(ObjectSelectorCategoryMenu::kUserGroupCategory);
        ObjectSelector* panel =
            openPanel(buildCatalogueItems(gameCatalogueSources(), 0, TimeOfDay::Dawn, false, favourites));
        ObjectSelectorCategoryMenu* block = nullptr;
        for (ObjectSelectorCategoryMenu* b : panel->list()->blocks())
            if (b->category() == ObjectSelectorCategoryMenu::kUserGroupCategory)
                block = b;
        ASSERT_NE(block, nullptr);
        auto* trashMenu =
            dynamic_cast<engine::Menu*>(block->findChildByTag(ObjectSelectorCategoryMenu::kTrashMenuTag));
        ASSERT_NE(trashMenu, nullptr);
        auto* trash = dynamic_cast<engine::MenuItem*>(trashMenu->getChildren()->objectAtIndex(0));
        ASSERT_NE(trash, nullptr);
        // Runs the item's action without a touch. It must open the question, tagged 500 in the
        // running scene, and store the group's index in the block, while the file stays as it is.
        trash->activate();
        engine::Node* popup = director()->getRunningScene()->findChildByTag(500);
        ASSERT_NE(popup, nullptr) << "the deletion is asked first";
        EXPECT_TRUE(std::filesystem::exists(dat));
        EXPECT_GE(block->pendingDeleteIndex(), 0);

        // The node's tag tells which button was pressed: 2 is yes and 0 is no. A null node is a
        // question dismissed without a button, and must delete nothing.
        engine::Node* answer = nullptr;
        if (c.button >= 0) {
            answer = engine::Node::create();
            answer->setTag(c.button);
        }
        block->onDeleteGroupAnswer(answer, 256);
        // The stored index is cleared whichever answer came, so no deletion stays pending for a
        // later answer.
        EXPECT_EQ(block->pendingDeleteIndex(), -1);
        EXPECT_EQ(std::filesystem::exists(dat), !c.deleted);
        // The answer came by a direct call and not through the popup, so the popup is removed by
        // hand before the next case looks for tag 500.
        popup->removeFromParentWithCleanup(true);
        panel->removeFromParentWithCleanup(true);
        run(1);
    }
}

} // namespace

namespace {

TEST_F(ObjectSelectorGlTest, EverySampleEntryHasItsPictureAndItsCategoryName) {
    const CatalogueSources sources = gameCatalogueSources();
    for (int32_t layerIndex = 0; layerIndex < 4; ++layerIndex) {
        for (const CatalogueItem& item :
             buildCatalogueItems(sources, layerIndex, TimeOfDay::Dawn, false, nullptr)) {
            // The power-ups show the item definitions' graphics, which this fixture does not load; the
            // joints' pictures have no sheet of the sample data yet (their entries show empty rows).
            if ((item.kind == q::ObjectType::Item && item.icon.empty()) || item.kind == q::ObjectType::Joint)
                continue;
            // The icon has to be a frame that the running scene has loaded, not just a name in the
            // definitions.
            EXPECT_NE(engine::SpriteFrameCache::instance()->findFrame(item.icon), nullptr)
                << "layer " << layerIndex << ": \"" << item.icon << "\" (kind " << item.kind << ", index "
                << item.index << ")";
            const std::string key = "OBJCAT_" + std::to_string(item.category);
            // A text equal to its key is taken as missing.
            EXPECT_NE(localizedText(key), key) << "layer " << layerIndex;
        }
    }
}

} // namespace
