/*
 * Exercises controller navigation between menu items: links lead a key press from the focused item
 * to another item or to an activation, and the highlight scales the focused item. Keys go in
 * through handlePadKey, time through updateHighlights, and the results are read from the focus,
 * the sound count, the node scales and the recorded activations. Two states are shared by the
 * whole process, whether a controller is in use and which node has its focus, so the tests also
 * check that these are cleared when items go or the mouse takes over.
 */
#include "tests/support/SceneTestSupport.h"

#include "engine/core/base/PoolManager.h"
#include "engine/core/input/PadFocus.h"
#include "ui/screens/MenuPadNavigator.h"

#include <utility>
#include <vector>

using namespace engine;
using namespace engine::ui;

namespace {

// Keeps the tag of each activated item with the button that did it.
class RecordingNavigator : public MenuPadNavigator {
public:
    void onPadItemActivated(int tag, PadButton key) override { activated.emplace_back(tag, key); }
    std::vector<std::pair<int, PadButton>> activated;
};

// Three items a, b, c (tags 1, 2, 3, 40 points high) under one parent; the focus sound is counted.
class MenuPadNavigatorTest : public SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        // The highlights stand still unless a controller counts as in use, so this comes before
        // any test steps them.
        setPadInUse();
        padPulseEnabled() = true;
        engineHooks().playMenuFocusSound = [this] { ++sounds; };
        parent = Node::create();
        parent->retain();
        for (Node** node : {&a, &b, &c}) {
            *node = Node::create();
            (*node)->setContentSize(Size(80, 40));
            parent->addChild(*node);
        }
        // A size of 0 stands for the content height, 40 here; the last argument is the scale the
        // item has at rest.
        ASSERT_TRUE(navigator.addItem(a, 1, 0.0f, 1.0f));
        ASSERT_TRUE(navigator.addItem(b, 2, 0.0f, 1.0f));
        ASSERT_TRUE(navigator.addItem(c, 3, 0.0f, 1.0f));
        // Focusing by call is silent and starts no tween, so the tests begin with both counts at
        // 0.
        navigator.focusItem(a);
    }
    void TearDown() override {
        // Clearing also forgets the process-wide focus, so it goes before the parent is released
        // and no focused node is left behind for the next test.
        navigator.clearItems();
        parent->release();
        SceneGraphTest::TearDown();
    }

    RecordingNavigator navigator;
    Node* parent = nullptr;
    Node* a = nullptr;
    Node* b = nullptr;
    Node* c = nullptr;
    int sounds = 0;
};

TEST_F(MenuPadNavigatorTest, AKeyWithoutALinkChangesNothing) {
    navigator.addLink(a, MenuPadNavigator::kLinkMove, MenuPadNavigator::kKeyRight, b);
    // The only link is for the right key, so the up key finds nothing to follow.
    navigator.handlePadKey(0, MenuPadNavigator::kKeyUp);
    EXPECT_EQ(navigator.focusedItem(), a);
    EXPECT_EQ(padFocusedNode(), a);
    EXPECT_EQ(sounds, 0);
    EXPECT_EQ(navigator.tweenCount(), 0u);
    EXPECT_TRUE(navigator.activated.empty());
}

TEST_F(MenuPadNavigatorTest, AMoveGoesToTheTargetWithTheSound) {
    navigator.addLink(a, MenuPadNavigator::kLinkMove, MenuPadNavigator::kKeyRight, b);
    navigator.handlePadKey(-1, MenuPadNavigator::kKeyRight);
    EXPECT_EQ(navigator.focusedItem(), b);
    EXPECT_EQ(padFocusedNode(), b);
    EXPECT_EQ(sounds, 1);
    // The tween is that of a, easing back to its scale at rest after losing the focus.
    EXPECT_EQ(navigator.tweenCount(), 1u);
}

TEST_F(MenuPadNavigatorTest, AHiddenTargetIsSkippedSilently) {
    struct Case {
        const char* name;
        bool hideTarget;
        bool hideParent;
    };
    for (const Case& test : {Case{"hidden target", true, false}, Case{"hidden ancestor", false, true}}) {
        SCOPED_TRACE(test.name);
        Node* holder = Node::create();
        Node* hidden = Node::create();
        holder->addChild(hidden);
        parent->addChild(holder);
        // Registering succeeds while the node is still visible; visibility matters when a link is
        // followed, and there it includes the ancestors.
        ASSERT_TRUE(navigator.addItem(hidden, 9, 0.0f, 1.0f));
        hidden->setVisible(!test.hideTarget);
        holder->setVisible(!test.hideParent);
        // The previous turn ended on c with one sound and two links on a, so the focus, the count
        // and the links are all set back.
        navigator.focusItem(a);
        sounds = 0;
        navigator.clearLinks(a);
        navigator.addLink(a, MenuPadNavigator::kLinkMove, MenuPadNavigator::kKeyDown, hidden);
        navigator.handlePadKey(0, MenuPadNavigator::kKeyDown);
        EXPECT_EQ(navigator.focusedItem(), a);
        EXPECT_EQ(sounds, 0);
        // A later link with the same key still takes the focus.
        navigator.addLink(a, MenuPadNavigator::kLinkMove, MenuPadNavigator::kKeyDown, c);
        // Both links are tried in order: the hidden target is passed over without a sound and c is
        // taken with one.
        navigator.handlePadKey(0, MenuPadNavigator::kKeyDown);
        EXPECT_EQ(navigator.focusedItem(), c);
        EXPECT_EQ(sounds, 1);
        navigator.removeItem(hidden);
    }
}

TEST_F(MenuPadNavigatorTest, AnActivateLinkEndsTheKey) {
    // An activate link needs no target, because it reports the item that owns it.
    navigator.addLink(a, MenuPadNavigator::kLinkActivate, MenuPadNavigator::kKeyActivate, nullptr);
    navigator.addLink(a, MenuPadNavigator::kLinkMove, MenuPadNavigator::kKeyActivate, b);
    navigator.addLink(a, MenuPadNavigator::kLinkActivate, MenuPadNavigator::kKeyActivate, nullptr);
    navigator.handlePadKey(0, MenuPadNavigator::kKeyActivate);
    // The first link activates a, whose tag is 1, and stops the walk: neither the move to b nor
    // the second activation happens.
    EXPECT_EQ(navigator.activated, (std::vector<std::pair<int, PadButton>>{{1, PadButton::A}}));
    EXPECT_EQ(navigator.focusedItem(), a);
    EXPECT_EQ(sounds, 0);
}

TEST_F(MenuPadNavigatorTest, LockedOrUnfocusedNavigatorIgnoresKeys) {
    navigator.addLink(a, MenuPadNavigator::kLinkActivate, MenuPadNavigator::kKeyActivate, nullptr);
    navigator.locked = true;
    navigator.handlePadKey(0, MenuPadNavigator::kKeyActivate);
    navigator.locked = false;
    // Unlocked again, the navigator now has no focused item, so there are no links to look
    // through.
    navigator.focusItem(nullptr);
    navigator.handlePadKey(0, MenuPadNavigator::kKeyActivate);
    EXPECT_TRUE(navigator.activated.empty());
}

TEST_F(MenuPadNavigatorTest, AddingANodeTwiceFailsAndKeepsTheFirstRecord) {
    // A refused node must not be retained again, or nothing would ever release the extra
    // reference.
    const uint32_t references = a->retainCount();
    EXPECT_FALSE(navigator.addItem(a, 7, 10.0f, 2.0f));
    ASSERT_NE(navigator.item(a), nullptr);
    EXPECT_EQ(navigator.item(a)->tag, 1);
    // Still the content height from the first registration, not the 10 of the refused one.
    EXPECT_FLOAT_EQ(navigator.item(a)->size, 40.0f);
    EXPECT_EQ(a->retainCount(), references);
}

TEST_F(MenuPadNavigatorTest, LinksAreSetAndRemovedByKeyAndTarget) {
    navigator.addLink(a, MenuPadNavigator::kLinkActivate, MenuPadNavigator::kKeyRight, c);
    navigator.addLink(a, MenuPadNavigator::kLinkMove, MenuPadNavigator::kKeyLeft, b);
    navigator.addLink(a, MenuPadNavigator::kLinkMove, MenuPadNavigator::kKeyRight, c);
    // Changes all links of the key at once: the first, an activation, and the third, a move to c,
    // both become moves to b.
    navigator.setLink(a, 0, MenuPadNavigator::kKeyRight, b);
    // No link has the up key yet, so this one appends a fourth.
    navigator.setLink(a, 0, MenuPadNavigator::kKeyUp, c);
    const auto& links = navigator.item(a)->links;
    ASSERT_EQ(links.size(), 4u);
    for (int i : {0, 2}) {
        EXPECT_EQ(links[i].kind, MenuPadNavigator::kLinkMove);
        EXPECT_EQ(links[i].target, b);
    }
    EXPECT_EQ(links[3].key, MenuPadNavigator::kKeyUp);
    // Removal goes by target whatever the key, so the two right links and the left one go and only
    // up to c stays.
    navigator.removeLinks(a, b);
    ASSERT_EQ(navigator.item(a)->links.size(), 1u);
    EXPECT_EQ(navigator.item(a)->links[0].target, c);
}

TEST_F(MenuPadNavigatorTest, WithoutPadUseTweensAndPulseStandStill) {
    navigator.addLink(a, MenuPadNavigator::kLinkMove, MenuPadNavigator::kKeyRight, b);
    navigator.updateHighlights(0.05f);
    navigator.handlePadKey(0, MenuPadNavigator::kKeyRight);
    // Puts a plainly away from its scale at rest, so that a tween still running on it would be
    // seen to move it.
    a->setScale(1.2f);
    // Ends the controller's use. The navigator itself keeps b as its focused item, which is why b
    // pulses again below.
    resetPadFocus();
    EXPECT_FALSE(isPadInUse());
    // Read after the reset, because that may itself change the scale of the focused node.
    const float scaleA = a->getScale();
    const float scaleB = b->getScale();
    navigator.updateHighlights(0.05f);
    EXPECT_FLOAT_EQ(a->getScale(), scaleA);
    EXPECT_FLOAT_EQ(b->getScale(), scaleB);
    // The next controller key turns them on again.
    navigator.handlePadKey(0, MenuPadNavigator::kKeyUp);
    navigator.updateHighlights(0.05f);
    EXPECT_NE(a->getScale(), scaleA);
    EXPECT_NE(b->getScale(), scaleB);
}

TEST_F(MenuPadNavigatorTest, ALostFocusEasesBackToExactlyTheBaseScale) {
    // Scale at rest 0.75; with no content height the size counts as 100.
    ASSERT_TRUE(navigator.addItem(parent, 5, 0.0f, 0.75f));
    navigator.focusItem(parent);
    navigator.updateHighlights(0.3f);
    const float pulsed = parent->getScale();
    EXPECT_GT(pulsed, 0.8f);
    navigator.addLink(parent, MenuPadNavigator::kLinkMove, MenuPadNavigator::kKeyDown, a);
    navigator.handlePadKey(0, MenuPadNavigator::kKeyDown);
    ASSERT_EQ(navigator.focusedItem(), a);
    navigator.updateHighlights(0.05f);
    // Half-way through the cubic ease-out: seven eighths of the way.
    EXPECT_NEAR(parent->getScale(), pulsed + (0.75f - pulsed) * 0.875f, 1e-5f);
    // Another 0.083 s takes the tween past its end. The scale is then compared exactly, since
    // small remainders would add up over many changes of focus.
    for (int i = 0; i < 5; ++i)
        navigator.updateHighlights(1.0f / 60.0f);
    EXPECT_EQ(parent->getScale(), 0.75f);
    EXPECT_EQ(navigator.tweenCount(), 0u);
    navigator.removeItem(parent);
}

TEST_F(MenuPadNavigatorTest, PulseFollowsSizeAndTime) {
    struct Case {
        bool fresh;   // a new item focused, or the previous one kept
        float height; // content height of the item
        float size;   // registered size (0: the content height)
        float base;
        float dt;
        float expected;
    };
    // Growth by 16 points of the size after a cubic ease over 0.15 s; a back-shaped dip once a second.
    const Case cases[] = {
        {true, 0, 0, 1.0f, 0.075f, 1.1430626f}, // a content height of 0 counts as 100
        {false, 0, 0, 1.0f, 0.425f, 1.055f},    // 0.5 s: the deepest dip
        {false, 0, 0, 1.0f, 0.75f, 1.1692082f}, // 1.25 s
        {true, 0, 100, 1.0f, 0.5f, 1.055f},     {true, 50, 0, 1.0f, 0.5f, 1.11f},
        {true, 0, 200, 0.5f, 0.5f, 0.4875f},
    };
    Node* item = nullptr;
    // With size 100 the growth is 0.16. At 0.075 s the ease has given 7/8 of it, 0.14, and the
    // back curve adds 0.0031 before it dips. At 0.5 s the dip takes 10.5 points of the 16, leaving
    // 5.5: 1.055 for size 100, 1.11 for size 50. For size 200 at base 0.5 the growth is scaled by
    // the base and the dip is not: 0.5 × 1.08 - 0.0525 = 0.4875.
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message()
                     << "height " << test.height << " size " << test.size << " dt " << test.dt);
        // A kept item goes on from the time it has: 0.075, then 0.5, then 1.25 s. A fresh one
        // starts from 0 when it is focused.
        if (test.fresh) {
            if (item)
                navigator.removeItem(item);
            item = Node::create();
            item->setContentSize(Size(10, test.height));
            parent->addChild(item);
            ASSERT_TRUE(navigator.addItem(item, 8, test.size, test.base));
            navigator.focusItem(item);
        }
        navigator.updateHighlights(test.dt);
        EXPECT_NEAR(item->getScale(), test.expected, 1e-5f);
    }
}

TEST_F(MenuPadNavigatorTest, AxisValuesBecomePseudoButtons) {
    struct Recorder : KeypadDelegate {
        void onButtonDown(int, PadButton button) override {
            log.push_back("down " + std::to_string(padCode(button)));
        }
        void onButtonUp(int, PadButton button) override {
            log.push_back("up " + std::to_string(padCode(button)));
        }
        Log log;
    } recorder;
    padAxisToButtons(&recorder, 0, -1.0f);
    padAxisToButtons(&recorder, 0, 1.0f);
    padAxisToButtons(&recorder, 0, 0.5f);
    // Both buttons go down once and up once, and the two releases come only after both presses.
    EXPECT_EQ(recorder.log, (Log{"down 0", "down 1", "up 0", "up 1"}));
}

TEST_F(MenuPadNavigatorTest, MouseUseRestoresTheFocusedNodeAndClearingForgetsIt) {
    navigator.updateHighlights(0.3f);
    ASSERT_NE(a->getScale(), 1.0f);
    resetPadFocus();
    // Exactly the scale at rest, at once and without a tween.
    EXPECT_EQ(a->getScale(), 1.0f);
    EXPECT_EQ(padFocusedNode(), nullptr);
    navigator.focusItem(b);
    // Clears the navigator's own focus together with the process-wide one.
    navigator.clearItems();
    EXPECT_EQ(padFocusedNode(), nullptr);
    EXPECT_EQ(navigator.focusedItem(), nullptr);
}

TEST_F(MenuPadNavigatorTest, RemovingTheFocusedItemForgetsTheProcessWideFocus) {
    navigator.focusItem(b);
    ASSERT_EQ(padFocusedNode(), b);
    navigator.removeItem(a);
    EXPECT_EQ(padFocusedNode(), b) << "another item's removal leaves the focus";
    // b goes with its parent once the navigator has let it go.
    navigator.removeItem(b);
    EXPECT_EQ(padFocusedNode(), nullptr);
    EXPECT_EQ(navigator.focusedItem(), nullptr);
    // With the navigator, the parent and then the pool letting go, b is really destroyed, so a
    // focus still pointing at it would be used after its end.
    parent->removeAllChildren();
    PoolManager::instance()->pop();
    // The mouse is used: nothing is left to restore.
    resetPadFocus();
}

} // namespace

namespace {

// However many links an item has (few are walked from a copy on the stack, many from one on the
// heap), every link of the key is followed in order: the last move decides the focus.
TEST_F(MenuPadNavigatorTest, EveryLinkOfTheKeyIsFollowedWhateverTheirNumber) {
    // The counts lie on both sides of 16, where the copy moves from the stack to the heap.
    for (int links : {1, 15, 16, 17, 40}) {
        SCOPED_TRACE(links);
        navigator.clearLinks(a);
        navigator.focusItem(a);
        sounds = 0;
        for (int i = 0; i < links; ++i)
            navigator.addLink(a, MenuPadNavigator::kLinkMove, MenuPadNavigator::kKeyDown, b);
        navigator.addLink(a, MenuPadNavigator::kLinkMove, MenuPadNavigator::kKeyDown, c);
        navigator.handlePadKey(0, MenuPadNavigator::kKeyDown);
        EXPECT_EQ(navigator.focusedItem(), c);
        // Each followed move sounds, even one to b when b already has the focus. The links walked
        // stay those of a, although the first of them moves the focus away.
        EXPECT_EQ(sounds, links + 1);
    }
}

} // namespace
