// The help bubble in the running editor scene: where its panel opens, when its text scrolls, what
// keeps it open or closed, its pulse, and its place among the touch layer's bubbles.
#include "tests/editor/model/gpu/EditorSceneFixture.h"
#include "tests/support/SheetFrames.h"

#include "editor/tools/EditorTouchLayer.h"
#include "editor/tools/HelpMenuItem.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/text/LabelBMFont.h"
#include "services/localisation/Localisation.h"
#include "ui/controls/Scale9Sprite.h"
#include "ui/scroll/ScrollBar.h"
#include "ui/scroll/ScrollView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

namespace {

const std::string kShortText = "Mirror";
// Has to wrap to more than 50 points at a panel width of 100, because the placement and limit
// tests rely on this text scrolling.
const std::string kLongText = "Drag the handle to move the selection, the ring around it to turn it; the "
                              "buttons below mirror, clone, group and delete what is selected, and the "
                              "slider scales it. Objects that may not move stay where they are.";

// A target that counts its selector's calls.
class Counter : public engine::Object {
public:
    // The sender is ignored, so the count depends on how often the selector is called and not on
    // who called it.
    void pressed(engine::Object*) { ++calls; }
    int calls = 0;
};

// GoogleTest builds a new fixture object for each test, so the layer pointer and the holder start
// out null and are looked up or made again.
class HelpMenuItemGlTest : public EditorSceneFixture {
protected:
    void SetUp() override {
        EditorSceneFixture::SetUp();
        // A fatal assertion in the base set-up returns from that function alone, so without this
        // check the rest would run on a half-built scene.
        if (HasFatalFailure())
            return;
        addSheetFrames("editor/usercontent.plist");
        ASSERT_NE(start(true), nullptr);
        // The cast turns a missing node, or one of another type under the same tag, into null,
        // which the assertion below reports before a test uses it.
        touchLayer = dynamic_cast<EditorTouchLayer*>(scene->findChildByTag(EditorTouchLayer::kTag));
        ASSERT_NE(touchLayer, nullptr);
    }

    static engine::Sprite* pointerSprite() {
        return engine::Sprite::createWithFrameName("UI Assets/back-arrow.png");
    }
    static engine::ui::Scale9Sprite* panelSprite() {
        return engine::ui::Scale9Sprite::create("editor/9g-bg-1.png");
    }

    // A bubble as the editor's panels make one, laid out, not yet in the scene.
    HelpMenuItem* bubble(const std::string& text, int32_t side = 1, int32_t alignment = 4,
                         float width = 100.0f, float maxHeight = 50.0f) {
        // Creation can refuse and give null, which is handed on for the caller to assert on.
        HelpMenuItem* item =
            HelpMenuItem::create(world, pointerSprite(), panelSprite(), text, localizedFontFile());
        if (!item)
            return nullptr;
        item->limitTextScale();
        item->setPlacement(side, alignment);
        item->setPanelSize(width, maxHeight);
        // The layout comes last so that it works from the text scale, the placement and the size
        // set just before.
        item->layoutPanel();
        return item;
    }
    // The label's content size does not include its scale, so each side is multiplied by it: a
    // label 200 wide at scale 0.5 takes up 100.
    static engine::Size textBox(HelpMenuItem* item) {
        const engine::Size size = item->textLabel()->getContentSize();
        return engine::Size(size.width * item->textLabel()->getScaleX(),
                            size.height * item->textLabel()->getScaleY());
    }
    // The scene's layer above the editor layer that holds the bubbles of a test.
    engine::Node* holder() {
        // Made on first use and then shared, so bubbles added later in the same test land on the
        // same node. Tests that never call this leave the scene as it was.
        if (!m_holder) {
            m_holder = engine::Node::create();
            m_holder->setPosition(engine::Point(240.0f, 135.0f));
            scene->addChildWithZ(m_holder, 100);
        }
        return m_holder;
    }
    // The path is relative to the working directory. Creating a directory that already exists does
    // nothing, so repeated runs simply write the picture again.
    void writePicture(const std::string& name) {
        std::filesystem::create_directories("pictures");
        golden::writePng("pictures/" + name + ".png", picture());
    }

    EditorTouchLayer* touchLayer = nullptr;

private:
    engine::Node* m_holder = nullptr;
};

TEST_F(HelpMenuItemGlTest, ItIsMadeOnlyInTheEditorsWorldAndFromAllItsParts) {
    struct Row {
        const char* name;
        bool editorWorld;
        bool pointer;
        bool panel;
        bool made;
    };
    for (const Row& row :
         {Row{"the editor's world", true, true, true, true},
          Row{"a world that is not the editor's", false, true, true, false},
          Row{"no pointer", true, false, true, false}, Row{"no panel", true, true, false, false}}) {
        SCOPED_TRACE(row.name);
        // Sets the flag on the fixture's own world, so the second row turns it off and the third
        // turns it on again. That way the rows without a pointer or a panel fail for the missing
        // part and not for the world.
        world->m_editor = row.editorWorld;
        HelpMenuItem* item =
            HelpMenuItem::create(world, row.pointer ? pointerSprite() : nullptr,
                                 row.panel ? panelSprite() : nullptr, kShortText, localizedFontFile());
        EXPECT_EQ(item != nullptr, row.made);
    }
    world->m_editor = true;
    World* editorWorld = world;
    {
        // The world it is made for counts, not the current one: a world made after the editor's is
        // current while it lives.
        NullWorldRenderer renderer;
        World other(nullptr, &renderer, new LevelInfo());
        EXPECT_EQ(
            HelpMenuItem::create(&other, pointerSprite(), panelSprite(), kShortText, localizedFontFile()),
            nullptr);
        EXPECT_NE(HelpMenuItem::create(editorWorld, pointerSprite(), panelSprite(), kShortText,
                                       localizedFontFile()),
                  nullptr);
    }
    // The other world ended with the block above. The editor's world is made current again
    // explicitly, so the check for a null world runs with a usable current world and shows that
    // create does not fall back on it.
    editorWorld->makeCurrent();
    EXPECT_EQ(HelpMenuItem::create(nullptr, pointerSprite(), panelSprite(), kShortText, localizedFontFile()),
              nullptr)
        << "no world";
}

TEST_F(HelpMenuItemGlTest, ThePanelOpensOnItsSideShiftedByItsAlignment) {
    // The long text scrolls, so the panel is the full 100 x 50 and the margin shifts it by 35 or 10.
    struct Row {
        int32_t side;
        // Shifts the panel along the axis its side leaves free. 1 and 3 act on sides 0 and 2,
        // while 0 and 2 act on sides 1 and 3; a value that does not belong to the side, or 4,
        // leaves the panel centred.
        int32_t alignment;
        float x;
        float y;
        bool flipped;
        float rotation;
    };
    // The panel's centre lies half its size from the origin: 100 / 2 = 50 across for sides 1 and
    // 3, 50 / 2 = 25 up or down for sides 0 and 2. The shift is the other half less 15, so 50 - 15
    // = 35 and 25 - 15 = 10. Alignments 1 and 3 swap direction between sides 0 and 2, but 0 and 2
    // mean the same on both sides 1 and 3. Side 5 is no side, so neither panel nor pointer is
    // moved or turned.
    const Row rows[] = {
        {0, 3, -35.0f, 25.0f, true, 90.0f},  {0, 1, 35.0f, 25.0f, true, 90.0f},
        {0, 4, 0.0f, 25.0f, true, 90.0f},    {1, 0, 50.0f, -10.0f, false, 0.0f},
        {1, 2, 50.0f, 10.0f, false, 0.0f},   {1, 4, 50.0f, 0.0f, false, 0.0f},
        {2, 3, 35.0f, -25.0f, false, 90.0f}, {2, 1, -35.0f, -25.0f, false, 90.0f},
        {2, 0, 0.0f, -25.0f, false, 90.0f},  {3, 0, -50.0f, -10.0f, true, 0.0f},
        {3, 2, -50.0f, 10.0f, true, 0.0f},   {3, 3, -50.0f, 0.0f, true, 0.0f},
        {5, 0, 0.0f, 0.0f, false, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("side " + std::to_string(row.side) + ", alignment " + std::to_string(row.alignment));
        HelpMenuItem* item = bubble(kLongText, row.side, row.alignment);
        ASSERT_NE(item, nullptr);
        const engine::Size panel = item->background()->getContentSize();
        EXPECT_FLOAT_EQ(panel.width, 100.0f);
        EXPECT_FLOAT_EQ(panel.height, 50.0f);
        EXPECT_FLOAT_EQ(item->background()->getPosition().x, row.x);
        EXPECT_FLOAT_EQ(item->background()->getPosition().y, row.y);
        EXPECT_EQ(item->pointer()->isFlipX(), row.flipped);
        EXPECT_FLOAT_EQ(item->pointer()->getRotation(), row.rotation);
    }
}

TEST_F(HelpMenuItemGlTest, TheIconSitsOffsetFromThePointerAwayFromThePanelAndTakesTheTaps) {
    struct Row {
        int32_t side;
        float x;
        float y;
    };
    for (const Row& row :
         {Row{0, 0.0f, -60.0f}, Row{1, -60.0f, 0.0f}, Row{2, 0.0f, 60.0f}, Row{3, 60.0f, 0.0f}}) {
        SCOPED_TRACE("side " + std::to_string(row.side));
        // A new counter for each row keeps the expected count at 1.
        Counter target;
        HelpMenuItem* item = HelpMenuItem::createWithTarget(
            world, pointerSprite(), panelSprite(), kShortText, localizedFontFile(), &target,
            static_cast<engine::MenuSelector>(&Counter::pressed),
            engine::Sprite::createWithFrameName("UI Assets/help-icon.png"));
        ASSERT_NE(item, nullptr);
        item->setPlacement(row.side, 4);
        // The offset is given as a plain distance, and the layout gives it a direction opposite to
        // the panel: with side 1 the panel is at positive x and the icon at -60.
        item->setIconOffset(60.0f);
        item->layoutPanel();
        EXPECT_FLOAT_EQ(item->icon()->getPosition().x, row.x);
        EXPECT_FLOAT_EQ(item->icon()->getPosition().y, row.y);
        // The hit area and the item's width follow the icon alone, so the panel, however large,
        // does not widen the area that takes taps.
        const engine::Rect iconBox = item->icon()->getBoundingBox();
        EXPECT_TRUE(item->getHitRect().equals(iconBox));
        EXPECT_FLOAT_EQ(item->getContentSize().width, iconBox.size.width);
        item->activate();
        EXPECT_EQ(target.calls, 1);
    }
}

TEST_F(HelpMenuItemGlTest, TextExactlyAsTallAsTheLimitFitsAndOnePointTallerScrolls) {
    // A limit far above any height this text reaches makes the probe lay out without scrolling,
    // which gives the text's true height to build the two limits from.
    HelpMenuItem* probe = bubble(kLongText, 1, 4, 100.0f, 10000.0f);
    ASSERT_NE(probe, nullptr);
    const engine::Size text = textBox(probe);
    // Keeps the scrolling row meaningful: its view is the text height less 1 and less 10 for the
    // padding, so more than 9 points stay visible.
    ASSERT_GT(text.height, 20.0f);

    struct Row {
        const char* name;
        float maxHeight;
        engine::Size panel;
        bool scrolls;
    };
    // The limit is compared with the text alone, before the padding of 10 is added. For text 120
    // high, a limit of 120 gives a panel of 130, taller than the limit, while a limit of 119 gives
    // a panel of 119 with a view of 109. A panel that fits also shrinks to the text's width, and
    // one that scrolls keeps the full 100.
    for (const Row& row :
         {Row{"exactly the limit", text.height, engine::Size(text.width + 10.0f, text.height + 10.0f), false},
          Row{"one point over", text.height - 1.0f, engine::Size(100.0f, text.height - 1.0f), true}}) {
        SCOPED_TRACE(row.name);
        HelpMenuItem* item = bubble(kLongText, 1, 4, 100.0f, row.maxHeight);
        ASSERT_NE(item, nullptr);
        EXPECT_FLOAT_EQ(item->background()->getContentSize().width, row.panel.width);
        EXPECT_FLOAT_EQ(item->background()->getContentSize().height, row.panel.height);
        EXPECT_EQ(item->scrollBar() != nullptr, row.scrolls);
        EXPECT_FLOAT_EQ(item->scrollView()->getViewSize().height, row.panel.height - 10.0f);
        // The content keeps the whole text height in both rows; when it scrolls, just the view
        // onto it is smaller.
        EXPECT_FLOAT_EQ(item->scrollView()->getContentSize().height, text.height);

        // Entering the scene closes it (the group is off); the group toggle opens it again.
        holder()->addChild(item);
        EXPECT_FALSE(item->isHelpShown());
        EXPECT_FALSE(item->scrollView()->isTouchEnabled());
        touchLayer->onHelpToggled(1, nullptr);
        EXPECT_TRUE(item->isHelpShown());
        // Being open is not enough for the view to take touches: text that fits has nothing to
        // scroll, so its view stays off.
        EXPECT_EQ(item->scrollView()->isTouchEnabled(), row.scrolls);
        if (item->scrollBar()) {
            EXPECT_TRUE(item->scrollBar()->isVisible());
        }
        // The same call hides the group again. It also leaves the layer with no group shown, so
        // the first toggle of the next row opens and does not close.
        touchLayer->onHelpToggled(1, nullptr);
        EXPECT_FALSE(item->scrollView()->isTouchEnabled());
        item->removeFromParentWithCleanup(true);
    }
}

TEST_F(HelpMenuItemGlTest, SuppressingPinningAndTheGroupDecideWhetherItIsOpen) {
    struct Row {
        const char* name;
        // The steps toggle group 1, so a bubble in group 2 tests how it behaves when the group
        // shown is not its own.
        int32_t group;
        std::function<void(HelpMenuItem*, EditorTouchLayer*)> steps;
        bool shown;
    };
    const Row rows[] = {
        {"suppressed, then asked to open", 2,
         [](HelpMenuItem* item, EditorTouchLayer*) {
             // Suppression outranks a direct request to open.
             item->setSuppressed(true);
             item->setHelpShown(true);
         },
         false},
        {"pinned, then asked to close", 2,
         [](HelpMenuItem* item, EditorTouchLayer* layer) {
             // The pin outlasts a direct request to close as well as group 1 being shown and
             // hidden again.
             item->pinOpen();
             item->setHelpShown(false);
             layer->onHelpToggled(1, nullptr);
             layer->onHelpToggled(1, nullptr);
         },
         true},
        {"pinned while suppressed", 2,
         [](HelpMenuItem* item, EditorTouchLayer*) {
             // Suppression outranks the pin too, so pinning does not open the bubble while it is
             // suppressed.
             item->setSuppressed(true);
             item->pinOpen();
         },
         false},
        {"released while its group is shown", 1,
         [](HelpMenuItem* item, EditorTouchLayer* layer) {
             item->setSuppressed(true);
             layer->onHelpToggled(1, nullptr);
             EXPECT_FALSE(item->isHelpShown()) << "the group toggle passes a suppressed bubble by";
             item->setSuppressed(false);
         },
         true},
        {"released while another group is shown", 2,
         [](HelpMenuItem* item, EditorTouchLayer* layer) {
             // The bubble was open before it was suppressed, yet the release does not bring that
             // back: it goes by the group shown at that moment, which is 1 and not this bubble's
             // 2.
             item->setHelpShown(true);
             item->setSuppressed(true);
             layer->onHelpToggled(1, nullptr);
             item->setSuppressed(false);
         },
         false},
        {"released while no group is shown", 1,
         [](HelpMenuItem* item, EditorTouchLayer*) {
             item->setSuppressed(true);
             item->setSuppressed(false);
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // No target or selector is needed, since these rows never activate the item. The icon is
        // passed so that its visibility can be checked apart from the panel's.
        HelpMenuItem* item = HelpMenuItem::createWithTarget(
            world, pointerSprite(), panelSprite(), kShortText, localizedFontFile(), nullptr, nullptr,
            engine::Sprite::createWithFrameName("UI Assets/help-icon.png"));
        ASSERT_NE(item, nullptr);
        item->setHelpGroup(row.group);
        item->layoutPanel();
        holder()->addChild(item);
        // The steps run after the bubble has entered the scene, because entering closes it and
        // would undo an earlier request to open.
        row.steps(item, touchLayer);
        EXPECT_EQ(item->isHelpShown(), row.shown);
        EXPECT_EQ(item->pointer()->isVisible(), row.shown);
        EXPECT_EQ(item->background()->isVisible(), row.shown);
        EXPECT_TRUE(item->icon()->isVisible()) << "the icon stays to open it";
        item->removeFromParentWithCleanup(true);
        // Some rows end with group 1 still shown. Without switching it off, the first toggle in
        // the next row would hide the group instead of showing it, and that row would test
        // something else.
        if (touchLayer->groupMode() == 1)
            touchLayer->onHelpToggled(1, nullptr);
    }
}

TEST_F(HelpMenuItemGlTest, ASecondPulseStartsNothingAndThePulseSwellsTheItem) {
    HelpMenuItem* item = bubble(kShortText);
    ASSERT_NE(item, nullptr);
    holder()->addChild(item);
    item->startPulse();
    item->startPulse();
    EXPECT_TRUE(item->isPulsing());
    // Had the second start added its own action, there would be two here, both changing the scale.
    EXPECT_EQ(item->numberOfRunningActions(), 1u);
    float largest = item->getScale();
    // The frame on which the pulse peaks is not assumed; sampling the scale after each of 60
    // frames finds the largest value wherever it falls.
    for (int i = 0; i < 60; ++i) {
        run(1);
        largest = std::max(largest, item->getScale());
    }
    EXPECT_GT(largest, 1.05f);
    // With the 60 frames above this makes 120, the two seconds of one full swell and return at 60
    // frames a second.
    run(60);
    EXPECT_NEAR(item->getScale(), 1.0f, 0.02f) << "two seconds: swelled and back";
    // The action is still running after a full swell, so the pulse repeats until something stops
    // it.
    EXPECT_EQ(item->numberOfRunningActions(), 1u);
}

TEST_F(HelpMenuItemGlTest, ItJoinsTheTouchLayerWhileInTheSceneAndLeavesItWhenRemoved) {
    HelpMenuItem* grouped = bubble(kShortText);
    HelpMenuItem* own = bubble(kShortText);
    ASSERT_TRUE(grouped && own);
    own->setHelpGroup(2);
    // The layer may already list bubbles of the editor's own panels, so the checks count from here
    // and not from zero.
    const size_t before = touchLayer->helpBubbles().size();
    holder()->addChild(grouped);
    holder()->addChild(own);
    ASSERT_EQ(touchLayer->helpBubbles().size(), before + 2);
    // New bubbles go to the end of the list, so the first one added sits at the old size.
    EXPECT_EQ(touchLayer->helpBubbles()[before], grouped);
    EXPECT_FALSE(grouped->isHelpShown());
    EXPECT_FALSE(own->isHelpShown());
    touchLayer->onHelpToggled(1, nullptr);
    EXPECT_TRUE(grouped->isHelpShown());
    // The toggle opens the bubbles of the group it names; the one moved to group 2 stays closed.
    EXPECT_FALSE(own->isHelpShown());
    touchLayer->onHelpToggled(1, nullptr);

    grouped->removeFromParentWithCleanup(true);
    EXPECT_EQ(touchLayer->helpBubbles().size(), before + 1);
    // The world forgetting its scene does not keep a bubble that leaves on the layer's list.
    engine::Node* editorScene = world->m_scene;
    // With the world's scene pointer null, the bubble cannot reach the layer through it and must
    // still take itself off the list. The pointer is put back straight after, for whatever uses
    // the world next.
    world->m_scene = nullptr;
    own->removeFromParentWithCleanup(true);
    world->m_scene = editorScene;
    EXPECT_EQ(touchLayer->helpBubbles().size(), before);
}

TEST_F(HelpMenuItemGlTest, TheOpenPanelIsDrawnGreyOnItsSide) {
    HelpMenuItem* item = bubble(kLongText, 1, 4, 160.0f, 80.0f);
    ASSERT_NE(item, nullptr);
    holder()->addChild(item);
    touchLayer->onHelpToggled(1, nullptr);
    // Lets the scene run on for two frames after the toggle, so the picture is taken with the
    // panel open.
    run(2);
    // This file is for looking at; the checks below read a picture of their own.
    writePicture("help-bubble-right");
    const golden::Image shot = picture();
    // The panel spans x 240..400 and y 95..175 of the window (the holder at 240, 135; y up).
    struct Rgb {
        int r, g, b;
    };
    // Takes y counted upwards, while the picture stores its top row first with three bytes to a
    // pixel. In a picture 270 high, y = 100 is row 270 - 1 - 100 = 169.
    auto pixel = [&](int x, int y) {
        const size_t at = 3 * (static_cast<size_t>(shot.height - 1 - y) * shot.width + x);
        return Rgb{shot.rgb[at], shot.rgb[at + 1], shot.rgb[at + 2]};
    };
    // Close to the panel's lower right corner, 10 in from the edge at 400 and 5 up from the one at
    // 95, to keep clear of the text.
    const Rgb inside = pixel(390, 100);
    // The same distance on the other side of the holder: 390 is 240 + 150, and 90 is 240 - 150.
    const Rgb mirrored = pixel(90, 100);
    EXPECT_NEAR(inside.r, inside.b, 12) << "grey";
    // Equal red and blue would also hold for black, so a minimum brightness is asked for as well.
    EXPECT_GT(inside.r, 60);
    EXPECT_NE(inside.r, mirrored.r) << "nothing of the panel on the other side";
    touchLayer->onHelpToggled(1, nullptr);
}

} // namespace
