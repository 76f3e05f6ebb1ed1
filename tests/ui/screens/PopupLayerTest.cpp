/*
 * Runs message and loading popups from the sample layouts over a scene and checks how they open,
 * take input and close. A popup slides in, ignores keys until it stands still, then slides out and
 * leaves its parent after a tap, a back key or an activated button. Touches go through the real
 * dispatcher and time passes in frames of 1/60 s, so a wait of 20 frames outlasts the quarter
 * second of a slide. The fixture holds its own reference to each popup it shows, which lets tests
 * look at one after it has closed. The last tests feed the popup an altered layout document and
 * replace its loading by a hook.
 */
#include "tests/support/SceneTestSupport.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/PoolManager.h"
#include "engine/core/containers/Array.h"
#include "engine/core/containers/Set.h"
#include "engine/core/files/FileUtils.h"
#include "engine/core/input/PadFocus.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/actions/ActionManager.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemLabel.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/textures/TextureCache.h"
#include "ui/controls/Scale9Sprite.h"
#include "ui/reader/LayoutFileCache.h"
#include "ui/reader/LayoutFormat.h"
#include "ui/reader/LayoutLoaderRegistry.h"
#include "ui/reader/LayoutReader.h"
#include "ui/screens/MenuPadNavigator.h"
#include "ui/screens/PopupLayer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace engine;
using namespace engine::ui;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWidth = 1136;
constexpr int kHeight = 640;

// The creator of a popup: notes every callback as "sender tag/event" ("null/event" without one).
class RecordingTarget : public Object {
public:
    void onPopup(Object* sender, uint32_t event) {
        auto* node = dynamic_cast<Node*>(sender);
        calls.push_back((node ? std::to_string(node->getTag()) : std::string("null")) + "/" +
                        std::to_string(event));
    }
    std::vector<std::string> calls;
};

// A screen below the popup that notes every touch it gets.
class TouchRecordingLayer : public Layer {
public:
    bool onTouchBegan(Touch*, void*) override {
        touches.push_back("began");
        // Returning true claims the touch, so an entry here means that the popup above let it
        // through.
        return true;
    }
    std::vector<std::string> touches;
};

// A popup with a node of its own that acts as a button through the popup's touch handling.
class TouchButtonPopup : public PopupLayer {
public:
    static TouchButtonPopup* create() {
        // The message must be set up before the pad is added, and a failure of it makes the whole
        // creation fail.
        return initAndAutorelease(new TouchButtonPopup(), [](TouchButtonPopup* popup) {
            if (!popup->initMessage("Title", "Message", nullptr, nullptr, false))
                return false;
            popup->pad = Node::create();
            popup->pad->setContentSize(Size(100, 50));
            popup->pad->setPosition(Point(100, 100));
            popup->addChild(popup->pad);
            // The cast turns a member of this class into a member pointer of a base class. That is
            // valid only because the handler is called on an object that really is a
            // TouchButtonPopup.
            popup->addTouchButton(popup->pad, static_cast<TouchButtonHandler>(&TouchButtonPopup::pressed));
            return true;
        });
    }
    void pressed(Object* sender) { senders.push_back(sender); }
    Node* pad = nullptr;
    std::vector<Object*> senders;
};

// The sample data's popup layouts over a running scene of 1136 × 640 points with a touch-taking
// screen below; the focus sound is counted.
class PopupLayerTest : public SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        FileUtils::instance()->setSearchPaths({QUILLOW_SAMPLE_DATA});
        LayoutReader::resolutionScale = 1.0f;
        setPadInUse();
        engineHooks().playMenuFocusSound = [this] { ++sounds; };
        director()->setView(new RecordingView(&log, kWidth, kHeight));
        // Touches are converted to GL points through the projection.
        director()->setProjection(Director::kProjection2D);
        // Owned by the test, not by the autorelease pool, and released in TearDown.
        target = new RecordingTarget();
        scene = Scene::create();
        below = new TouchRecordingLayer();
        below->init();
        below->autorelease();
        // One touch at a time, so that each touch is offered to this layer by itself and can be
        // claimed or not.
        below->setTouchMode(Layer::kTouchOneByOne);
        below->setTouchEnabled(true);
        scene->addChild(below);
        director()->runWithScene(scene);
        frame(0.0f);
    }
    // Actions go first, while their nodes still exist. The popups are released before the target
    // they were given, and the caches and the pool come last, when the fixture holds no more
    // nodes.
    void TearDown() override {
        if (ActionManager* actions = engineActionManager())
            actions->removeAllActions();
        SceneGraphTest::TearDown();
        for (PopupLayer* popup : kept)
            popup->release();
        for (Touch* touch : touches)
            if (touch)
                touch->release();
        target->release();
        clearLayoutFileCache();
        SpriteFrameCache::destroyInstance();
        TextureCache::destroyInstance();
        FileUtils::purgeFileUtils();
        PoolManager::purge();
    }

    PopupLayer* show(PopupLayer* popup) {
        // An EXPECT, because ASSERT returns without a value and cannot be used in a function that
        // returns one; null is handed on to the caller.
        EXPECT_NE(popup, nullptr);
        if (popup) {
            // Closing takes the popup out of the scene, which would otherwise drop the last
            // reference while the test still reads it.
            popup->retain();
            kept.push_back(popup);
            scene->addChild(popup);
        }
        return popup;
    }
    PopupLayer* showMessage(bool withTarget, bool dim = true) {
        return show(PopupLayer::create("Title", "A message", withTarget ? target : nullptr,
                                       static_cast<LayoutControlSelector>(&RecordingTarget::onPopup), dim));
    }
    static void frames(int count) {
        for (int i = 0; i < count; ++i)
            frame(kFrame);
    }
    bool shown(PopupLayer* popup) const { return popup->getParent() == scene; }
    // In the layout the title has tag 0 and the message tag 1, so the left, middle and right
    // buttons have 2, 3 and 4.
    static Node* button(PopupLayer* popup, int n) { return popup->layoutRoot()->findChildByTag(2 + n); }
    // Looks for the menu among the button's children and takes its first entry as the label item,
    // without checking its type.
    static MenuItemLabel* buttonItem(PopupLayer* popup, int n) {
        for (Object* object : *button(popup, n)->getChildren())
            if (auto* menu = dynamic_cast<Menu*>(object))
                return static_cast<MenuItemLabel*>(menu->getChildren()->objectAtIndex(0));
        return nullptr;
    }

    // A touch of the id at a GL point.
    void touch(int phase, int id, const Point& at) {
        // One object is kept per id and used for both phases, so that the end is matched to its
        // beginning. The id indexes the array and must stay below 4.
        if (!touches[id])
            touches[id] = new Touch();
        // Touches are given with y from the top, so a GL point at y 20 goes in as 620.
        touches[id]->setTouchInfo(id, at.x, static_cast<float>(kHeight) - at.y);
        touches[id]->tapCount = 1;
        Set set;
        set.addObject(touches[id]);
        TouchDispatcher* dispatcher = director()->getTouchDispatcher();
        // Phase 0 begins the touch; other values end it.
        if (phase == 0)
            dispatcher->touchesBegan(&set, nullptr);
        else
            dispatcher->touchesEnded(&set, nullptr);
    }
    static Point centreOf(Node* node) {
        const Size& size = node->getContentSize();
        // Converting through the node takes its scale and its ancestors' into account, so the
        // point is right wherever the layout puts the button.
        return node->convertToWorldSpace(Point(size.width * 0.5f, size.height * 0.5f));
    }

    std::vector<PopupLayer*> kept; // popups outlive their removal until the test ends
    Touch* touches[4] = {};
    RecordingTarget* target = nullptr;
    Scene* scene = nullptr;
    TouchRecordingLayer* below = nullptr;
    int sounds = 0;
};

TEST_F(PopupLayerTest, WithoutATargetOnlyTheMiddleButtonShowsAndEveryWayClosesIt) {
    enum Way { Tap, Back, PadActivate };
    // Each way gets a popup of its own, since the one before has closed.
    for (Way way : {Tap, Back, PadActivate}) {
        SCOPED_TRACE(way);
        PopupLayer* popup = showMessage(false);
        ASSERT_NE(popup, nullptr);
        EXPECT_FALSE(button(popup, 0)->isVisible());
        EXPECT_TRUE(button(popup, 1)->isVisible());
        EXPECT_FALSE(button(popup, 2)->isVisible());
        frames(20);
        ASSERT_EQ(popup->menuAnimationDirection(), MenuAnimator::kIdle);
        switch (way) {
        case Tap: {
            const Point at = centreOf(buttonItem(popup, 1));
            touch(0, 0, at);
            touch(1, 0, at);
            break;
        }
        case Back:
            popup->onSystemKey(1);
            break;
        case PadActivate:
            // Gives the middle button the focus; without a focused item the activating key would
            // be ignored.
            popup->linkButtons(1);
            popup->onButtonDown(0, MenuPadNavigator::kKeyActivate);
            break;
        }
        // The slide out starts at once, but the popup is removed only when it has ended.
        EXPECT_EQ(popup->menuAnimationDirection(), MenuAnimator::kOut);
        frames(20);
        EXPECT_FALSE(shown(popup));
    }
    // The target was never given to these popups, and the tap was not passed on to the screen
    // below.
    EXPECT_TRUE(target->calls.empty());
    EXPECT_TRUE(below->touches.empty());
}

TEST_F(PopupLayerTest, BackWaitsForTheSlideInAndCallsBackOnlyWhenAsked) {
    PopupLayer* popup = showMessage(true);
    ASSERT_TRUE(popup->addButton("Yes", 0));
    // 5 frames are about 0.083 s, a third of the slide, so both back keys arrive too early.
    frames(5);
    popup->onSystemKey(1);
    popup->onButtonDown(0, MenuPadNavigator::kKeyBack);
    frames(20);
    // The early keys were dropped, not kept for later: the popup has finished its slide in and
    // still stands.
    ASSERT_TRUE(shown(popup));
    EXPECT_EQ(popup->menuAnimationDirection(), MenuAnimator::kIdle);
    popup->onButtonDown(0, MenuPadNavigator::kKeyBack);
    frames(20);
    EXPECT_FALSE(shown(popup));
    // Closing by back says nothing to the target by default.
    EXPECT_TRUE(target->calls.empty());

    PopupLayer* cancellable = showMessage(true);
    cancellable->backCallsBack = true;
    frames(20);
    cancellable->onSystemKey(1);
    frames(20);
    EXPECT_FALSE(shown(cancellable));
    // A back that calls back has no button to name, so the sender is null.
    EXPECT_EQ(target->calls, std::vector<std::string>{"null/256"});
}

// A title or message wider than the text width shrinks to it whole, keeping its letters' shape.
TEST_F(PopupLayerTest, AWideTitleOrMessageIsScaledToTheTextWidth) {
    std::string wide = "A text";
    // Grown until it measures 800 points unscaled, so the test does not depend on the widths of
    // the font's letters. It only has to be well above the 600 of the text width.
    while (LabelBMFont::create(wide, "font.fnt")->getContentSize().width < 800.0f)
        wide += " that goes on";
    // Each turn makes one of the two texts wide and leaves the other short; the tag is also that
    // of the label to look at.
    for (const int32_t tag : {0, 1}) {
        SCOPED_TRACE(tag);
        PopupLayer* popup =
            PopupLayer::create(tag == 0 ? wide : "short", tag == 1 ? wide : "short", nullptr,
                               static_cast<LayoutControlSelector>(&RecordingTarget::onPopup), false);
        ASSERT_NE(popup, nullptr);
        Node* label = popup->layoutRoot()->findChildByTag(tag);
        ASSERT_NE(dynamic_cast<LabelBMFont*>(label), nullptr);
        // The text itself is neither cut nor wrapped to make it fit.
        EXPECT_EQ(static_cast<LabelBMFont*>(label)->getText(), wide);
        EXPECT_NEAR(label->getBoundingBox().size.width, 600.0f, 1e-3f);
        EXPECT_FLOAT_EQ(label->getScaleX(), label->getScaleY());
        // Created with dimming off, so there is no layer at all rather than a clear one.
        EXPECT_EQ(popup->dimLayer(), nullptr);
    }
}

TEST_F(PopupLayerTest, TheDimmingFollowsTheSlide) {
    PopupLayer* popup = showMessage(false);
    LayerColor* dim = popup->dimLayer();
    ASSERT_NE(dim, nullptr);
    // Held separately, because its opacity is still read after the popup has gone.
    dim->retain();
    EXPECT_EQ(dim->getOpacity(), 0);
    frames(20);
    EXPECT_EQ(dim->getOpacity(), 76);
    popup->onSystemKey(1);
    int seen = 76;
    while (shown(popup)) {
        frame(kFrame);
        // Each frame may only darken the screen less than the one before, down to 0 at the end of
        // the slide.
        EXPECT_LE(dim->getOpacity(), seen);
        seen = dim->getOpacity();
    }
    EXPECT_EQ(dim->getOpacity(), 0);
    dim->release();
}

TEST_F(PopupLayerTest, TheDimColourFollowsTheTimeOfDay) {
    struct Case {
        int timeOfDay; // -2: no hook (no world)
        Color3B colour;
    };
    // The values 0, 1 and 2 have colours of their own; without a hook, and for the values -1 and
    // 3, the same blue is used.
    for (const Case& test : {Case{-2, {159, 192, 251}}, Case{-1, {159, 192, 251}}, Case{0, {240, 218, 113}},
                             Case{1, {175, 215, 91}}, Case{2, {255, 121, 112}}, Case{3, {159, 192, 251}}}) {
        SCOPED_TRACE(test.timeOfDay);
        if (test.timeOfDay == -2)
            engineHooks().timeOfDay = nullptr;
        else
            engineHooks().timeOfDay = [&] { return timeOfDayFrom(test.timeOfDay); };
        // The hook is set before the popup is created, and the colour is read without showing it
        // or running a frame.
        PopupLayer* popup = PopupLayer::createLoading();
        ASSERT_NE(popup, nullptr);
        const Color3B& colour = popup->dimLayer()->getColor();
        EXPECT_EQ(colour.r, test.colour.r);
        EXPECT_EQ(colour.g, test.colour.g);
        EXPECT_EQ(colour.b, test.colour.b);
    }
}

TEST_F(PopupLayerTest, ItTakesEveryTouchAndFollowsOnlyTheFirst) {
    PopupLayer* popup = showMessage(false);
    popup->tapOutsideCloses = true;
    frames(20);
    // Touch 1 is the one followed. Touch 2 begins and ends outside the box as well, but closes
    // nothing.
    touch(0, 1, Point(20, 20));
    touch(0, 2, Point(30, 30));
    touch(1, 2, Point(30, 30));
    EXPECT_EQ(popup->menuAnimationDirection(), MenuAnimator::kIdle);
    // Only the end of the followed touch counts as the tap outside.
    touch(1, 1, Point(20, 20));
    EXPECT_EQ(popup->menuAnimationDirection(), MenuAnimator::kOut);
    EXPECT_TRUE(below->touches.empty());
    frames(20);
    // Without the popup the screen below gets its touches again.
    touch(0, 1, Point(20, 20));
    touch(1, 1, Point(20, 20));
    // A single entry, from the touch made after the popup had left; the earlier ones were
    // swallowed.
    EXPECT_EQ(below->touches, std::vector<std::string>{"began"});
}

TEST_F(PopupLayerTest, AddedButtonsAreLinkedLeftAndRight) {
    PopupLayer* popup = showMessage(true);
    ASSERT_TRUE(popup->addButton("Yes", 0));
    ASSERT_TRUE(popup->addButton("No", 2));
    // There are three places, numbered 0 to 2.
    EXPECT_FALSE(popup->addButton("Three", 3));
    EXPECT_EQ(static_cast<LabelBMFont*>(buttonItem(popup, 2)->getLabel())->getText(), "No");
    // Adding the outer two leaves the middle one hidden, and the links lead past it.
    EXPECT_FALSE(button(popup, 1)->isVisible());
    popup->linkButtons(0);
    EXPECT_EQ(popup->focusedItem(), button(popup, 0));
    // Keys wait for the slide-in.
    popup->onButtonDown(0, MenuPadNavigator::kKeyRight);
    EXPECT_EQ(popup->focusedItem(), button(popup, 0));
    frames(20);
    popup->onButtonDown(0, MenuPadNavigator::kKeyRight);
    EXPECT_EQ(popup->focusedItem(), button(popup, 2));
    popup->onButtonDown(0, MenuPadNavigator::kKeyRight);
    // No link leads on from the last button, so the focus stays, without wrapping round.
    EXPECT_EQ(popup->focusedItem(), button(popup, 2));
    popup->onButtonDown(0, MenuPadNavigator::kKeyLeft);
    EXPECT_EQ(popup->focusedItem(), button(popup, 0));
    popup->onButtonDown(0, MenuPadNavigator::kKeyRight);
    // Right, left and right again made a sound. The early key, the key at the edge and the first
    // focus did not.
    EXPECT_EQ(sounds, 3);
    popup->onButtonDown(0, MenuPadNavigator::kKeyActivate);
    // The sender carries the button's number 2, not the layout tag 4. The call comes at the key
    // press, before the popup has slid out.
    EXPECT_EQ(target->calls, std::vector<std::string>{"2/256"});
    frames(20);
    EXPECT_FALSE(shown(popup));
}

TEST_F(PopupLayerTest, TheLoadingSpinnerTurnsEveryFrameAndBackDoesNothing) {
    PopupLayer* popup = show(PopupLayer::createLoading());
    ASSERT_NE(popup->spinner(), nullptr);
    const float start = popup->spinner()->getRotation();
    frame(kFrame);
    frame(0.5f);
    frame(0.0f);
    // The total after three frames of very different length, the last with no time in it.
    EXPECT_NEAR(popup->spinner()->getRotation() - start, 5.0f, 1e-4f);
    frames(20);
    popup->onSystemKey(1);
    popup->onButtonDown(0, MenuPadNavigator::kKeyBack);
    frames(20);
    // A loading popup cannot be dismissed by the user; it also keeps its full dimming.
    EXPECT_TRUE(shown(popup));
    EXPECT_EQ(popup->dimLayer()->getOpacity(), 76);
}

TEST_F(PopupLayerTest, OwnTouchButtonsAreTappedAndGrowWhilePressed) {
    // The cast back is valid because show returns the very object it was given.
    auto* popup = static_cast<TouchButtonPopup*>(show(TouchButtonPopup::create()));
    frames(20);
    touch(0, 0, Point(150, 120));
    EXPECT_EQ(popup->pressedIndex(), 0);
    frame(kFrame);
    // One frame of being pressed adds 0.02 to the scale.
    EXPECT_FLOAT_EQ(popup->pad->getScale(), 1.02f);
    touch(1, 0, Point(150, 120));
    // The handler runs once, at the end of the touch, and gets no sender.
    EXPECT_EQ(popup->senders, std::vector<Object*>{nullptr});
    EXPECT_EQ(popup->pressedIndex(), -1);
    // Ending elsewhere than it began presses nothing.
    touch(0, 0, Point(150, 120));
    touch(1, 0, Point(500, 500));
    // Still one entry, that of the first tap.
    EXPECT_EQ(popup->senders.size(), 1u);
    EXPECT_TRUE(below->touches.empty());
}

TEST_F(PopupLayerTest, AnOverlayPopupLeavesTheOverlayWhenItCloses) {
    PopupLayer* popup = PopupLayer::create("Title", "Message", nullptr, nullptr, false);
    ASSERT_NE(popup, nullptr);
    // Not put into the scene, so show cannot be used; the extra reference keeps the popup readable
    // after it has left the overlay.
    popup->retain();
    kept.push_back(popup);
    director()->setOverlayNode(popup);
    // Entered by hand here, after it has become the overlay node.
    popup->onEnter();
    frames(20);
    popup->onSystemKey(1);
    for (int i = 0; i < 20; ++i)
        popup->update(kFrame);
    // Closing has to undo all three: a popup still set as the overlay, still running or still
    // registered for touches would outlast its own end.
    EXPECT_EQ(director()->getOverlayNode(), nullptr);
    EXPECT_FALSE(popup->isRunning());
    EXPECT_FALSE(director()->getTouchDispatcher()->hasDelegate(popup));
}

// The sample popup with the first button's background as a nine-slice and the title placed at
// (10, 20) times the resolution scale, in a folder of its own searched before the sample data.
class PopupDocumentTest : public PopupLayerTest {
protected:
    void SetUp() override {
        // The base sets its own search paths and scale, so it has to run before they are replaced
        // below.
        PopupLayerTest::SetUp();
        std::ifstream in(std::string(QUILLOW_SAMPLE_DATA) + "/menu-popup.ccbi", std::ios::binary);
        const std::vector<unsigned char> sample{std::istreambuf_iterator<char>(in), {}};
        LayoutReadResult read = readLayoutDocument(sample);
        ASSERT_TRUE(read.document);
        LayoutDocument document = *read.document;
        for (LayoutNodeRecord& child : document.root.children) {
            if (hasTag(child, 0))
                child.properties.push_back(
                    LayoutPropertyRecord{kLayoutPosition, "position", 0, LayoutValue{{10, 20}, {5}, {}}});
            if (!hasTag(child, 2))
                continue;
            for (LayoutNodeRecord& part : child.children) {
                if (!hasTag(part, 1))
                    continue;
                part.className = "CCScale9Sprite";
                // The whole list is replaced, so the tag has to be written again, or the
                // background could no longer be found by it.
                part.properties = {
                    LayoutPropertyRecord{kLayoutInteger, "tag", 0, LayoutValue{{}, {1}, {}}},
                    LayoutPropertyRecord{kLayoutSpriteFrame, "spriteFrame", 0,
                                         LayoutValue{{}, {}, {"ui/demo.plist", "button.png"}}},
                    LayoutPropertyRecord{kLayoutSize, "preferedSize", 0, LayoutValue{{120, 40}, {0}, {}}},
                };
            }
        }
        // A writable array, because mkdtemp puts the real name into it.
        char pattern[] = "/tmp/popup-document-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        const std::vector<unsigned char> bytes = writeLayoutDocument(document);
        ASSERT_FALSE(bytes.empty());
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before a popup reads it.
        std::ofstream(folder / "menu-popup.ccbi", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // The first folder wins for the popup's layout; files it does not have, such as the sprite
        // sheet, still come from the sample data.
        FileUtils::instance()->setSearchPaths({folder.string() + "/", QUILLOW_SAMPLE_DATA});

        // What a run may have left: another scale, and a registry with no loader above the reader's.
        LayoutReader::resolutionScale = 1.0f;
        LayoutLoaderRegistry::shared()->releaseAll();
        LayoutLoaderRegistry::shared()->registerDefaultLoaders();
    }
    void TearDown() override {
        PopupLayerTest::TearDown();
        std::filesystem::remove_all(folder);
    }
    static bool hasTag(const LayoutNodeRecord& node, int64_t tag) {
        // Matches only a tag property that holds exactly this one integer.
        for (const LayoutPropertyRecord& property : node.properties)
            if (property.name == "tag" && property.value.integers == std::vector<int64_t>{tag})
                return true;
        return false;
    }

    std::filesystem::path folder;
};

TEST_F(PopupDocumentTest, IsReadAsTheGameReadsItWhateverWasReadBefore) {
    PopupLayer* popup = showMessage(true);
    ASSERT_NE(popup, nullptr);
    // Only the default loaders were registered, so creating the popup itself must see to the one
    // for nine-slices.
    EXPECT_NE(dynamic_cast<Scale9Sprite*>(button(popup, 0)->findChildByTag(1)), nullptr);
    // (10, 20) at a scale of 2. The popup sets that scale itself, since the fixture left it at 1,
    // and it stays set afterwards.
    EXPECT_TRUE(popup->layoutRoot()->findChildByTag(0)->getPosition().equals(Point(20, 40)));
    EXPECT_EQ(LayoutReader::resolutionScale, 2.0f);
}

TEST_F(PopupDocumentTest, GoesThroughTheGamesLoadingWhenInstalled) {
    std::vector<std::string> loads;
    engineHooks().loadLayoutFile = [&](const std::string& name, Object* owner) -> Node* {
        loads.push_back(name + (dynamic_cast<PopupLayer*>(owner) ? " for a popup" : ""));
        return nullptr;
    };
    // The layout file is there to be read, so null shows that with a hook in place its answer is
    // final and the reader is not tried.
    EXPECT_EQ(PopupLayer::create("Title", "A message", nullptr, nullptr, true), nullptr);
    EXPECT_EQ(PopupLayer::createLoading(), nullptr);
    // Each popup asks once, by file name, and passes itself as the owner.
    EXPECT_EQ(loads,
              (std::vector<std::string>{"menu-popup.ccbi for a popup", "loading-popup.ccbi for a popup"}));
}

} // namespace
