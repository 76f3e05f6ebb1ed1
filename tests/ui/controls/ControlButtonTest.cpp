/*
 * Drives a button with simulated touches and frames and checks its size, titles, events, zoom and
 * touch claiming. makeButton puts a button with a fixed-size title into the scene and registers
 * the fixture's recorder, which writes each event to the shared log as "r" and the event's number.
 * The tests then send began, moved and ended, so an expected log spells out the order of the
 * events. frame advances the running actions by a time in seconds.
 */
#include "tests/ui/controls/ControlTestSupport.h"

#include "engine/core/containers/String.h"
#include "engine/scene/node/NodeRGBA.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrame.h"
#include "engine/scene/text/LabelProtocol.h"
#include "ui/controls/ControlButton.h"
#include "ui/controls/Scale9Sprite.h"

using namespace engine;
using namespace engine::ui;

namespace {

// A title of a fixed size that keeps the text it is given.
class FixedLabel : public NodeRGBA, public LabelProtocol {
public:
    // The label is autoreleased, so the caller gets no reference of its own to release.
    static FixedLabel* create(const Size& size) {
        auto* label = new FixedLabel();
        label->init();
        label->setContentSize(size);
        label->autorelease();
        return label;
    }
    // Storing the text leaves the content size alone, so button sizes in these tests depend only
    // on the size given to create.
    void setText(const std::string& text) override { m_text = text; }
    const std::string& getText() const override { return m_text; }

private:
    std::string m_text = "title";
};

class ControlButtonTest : public ControlTest {
protected:
    // Each call replaces label, which therefore belongs to the button made last.
    ControlButton* makeButton(const Size& titleSize = Size(100, 20)) {
        label = FixedLabel::create(titleSize);
        ControlButton* made = ControlButton::create(label, background());
        made->setPosition(Point(240, 160));
        scene->addChild(made);
        // The mask has its low nine bits set, which takes in every event number from 1 to 128 that
        // the logs below expect.
        made->addTargetWithActionForControlEvents(recorder, recordEvent(), 0x1FF);
        return made;
    }
    Scale9Sprite* background() {
        return Scale9Sprite::createWithSpriteFrame(
            SpriteFrame::createWithTexture(texture, Rect(0, 0, 30, 30)));
    }
    FixedLabel* label = nullptr;
};

TEST_F(ControlButtonTest, BackgroundSizeFromTitleMarginsAndPreferredSize) {
    struct Case {
        Size preferred;
        Size expected;
    };
    // Only the first case adds the side margins: 100 + 2 * 8 = 116 and 20 + 2 * 2 = 24. Once
    // either preferred dimension is set, the width goes without margins while the height still
    // gains 4, as in 30 + 4 = 34.
    const Case cases[] = {
        {Size(0, 0), Size(116, 24)},    // wraps the title with margins 8 and 2
        {Size(200, 40), Size(200, 44)}, // the preferred size plus the vertical margins
        {Size(0, 30), Size(100, 34)},   // no width: the title's
        {Size(150, 0), Size(150, 4)},   // a height of 0 plus the margins, not the title's
    };
    for (const Case& c : cases) {
        ControlButton* button = makeButton();
        button->setPreferredSize(c.preferred);
        const Size size = button->getBackgroundSprite()->getContentSize();
        EXPECT_EQ(size.width, c.expected.width) << c.preferred.width << "x" << c.preferred.height;
        EXPECT_EQ(size.height, c.expected.height) << c.preferred.width << "x" << c.preferred.height;
        // When the background wraps the title, the button itself takes the same size.
        if (c.preferred.width == 0 && c.preferred.height == 0) {
            EXPECT_EQ(button->getContentSize().width, 116);
            EXPECT_EQ(button->getContentSize().height, 24);
        }
    }
}

TEST_F(ControlButtonTest, NormalEntriesServeEveryState) {
    ControlButton* button = makeButton();
    button->setTitleForState(String::create("go"), ControlStateNormal);
    button->setTitleColorForState(Color3B{1, 2, 3}, ControlStateNormal);
    // The disabled state has no entries of its own yet, so its title, colour and label come from
    // the normal state.
    button->setEnabled(false);
    EXPECT_EQ(button->getCurrentTitle()->str(), "go");
    EXPECT_EQ(button->getCurrentTitleColor(), (Color3B{1, 2, 3}));
    EXPECT_EQ(button->getTitleLabel(), label);
    EXPECT_EQ(label->getText(), "go");

    // The button is already disabled here, so the new entry has to take over at once, without
    // another change of state.
    button->setTitleForState(String::create("off"), ControlStateDisabled);
    EXPECT_EQ(button->getCurrentTitle()->str(), "off");
    EXPECT_EQ(button->getTitleTTFForState(ControlStateNormal), ""); // not a TrueType label
}

TEST_F(ControlButtonTest, PressDragOutDragInAndRelease) {
    makeButton();
    began(240, 160);
    moved(245, 160);
    moved(400, 160);
    moved(400, 100);
    moved(240, 160);
    ended(240, 160);
    // One event per call: 1 for the press, 2 for a move inside, 16 on crossing the edge outwards,
    // 4 for a further move outside, 8 on coming back in, and 32 for the release inside.
    EXPECT_EQ(log, (Log{"r 1", "r 2", "r 16", "r 4", "r 8", "r 32"}));
}

TEST_F(ControlButtonTest, ReleaseOutsideAndCancel) {
    ControlButton* button = makeButton();
    began(240, 160);
    // The touch ends outside without a move first, so 64 comes with no drag event before it.
    ended(400, 160);
    began(240, 160);
    Set touches;
    touches.addObject(touch);
    // The cancellation goes straight to the dispatcher with the fixture's touch. It reports 128
    // instead of a release and must still clear the pushed state.
    dispatcher()->dispatchTouches(&touches, nullptr, TouchDispatcher::Cancelled);
    EXPECT_EQ(log, (Log{"r 1", "r 64", "r 1", "r 128"}));
    EXPECT_FALSE(button->isPushed());
    EXPECT_EQ(button->getState(), ControlStateNormal);
}

TEST_F(ControlButtonTest, ZoomsWhileHighlighted) {
    ControlButton* button = makeButton();
    began(240, 160);
    EXPECT_EQ(button->getState(), ControlStateHighlighted);
    frame(0); // an action's first step starts it
    // The zoom to 1.1 takes 0.05 seconds, so 0.025 is half way, at 1.05. The release runs the same
    // time back to 1.
    frame(0.025f);
    EXPECT_NEAR(button->getScale(), 1.05f, 0.001f);
    frame(0.025f);
    EXPECT_FLOAT_EQ(button->getScale(), 1.1f);
    ended(240, 160);
    frame(0);
    frame(0.05f);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);

    button->setZoomOnTouchDown(false);
    began(240, 160);
    // 0.06 seconds would be enough for a whole zoom, so a scale of 1 shows that none was started.
    frame(0.06f);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
}

TEST_F(ControlButtonTest, ASelectedButtonGetsNoDragEventsAndLosesItsHighlight) {
    ControlButton* button = makeButton();
    button->setSelected(true);
    began(240, 160);
    EXPECT_TRUE(button->isHighlighted());
    // Leaving a selected button drops the highlight without an event, and coming back inside does
    // not restore it.
    moved(400, 160);
    moved(240, 160);
    EXPECT_EQ(log, (Log{"r 1"}));
    EXPECT_FALSE(button->isHighlighted());
}

TEST_F(ControlButtonTest, TouchesAreNotClaimedUnderAnInvisibleParentOrWhenDisabled) {
    Node* holder = Node::create();
    scene->addChild(holder);
    ControlButton* button = makeButton();
    button->removeFromParentWithCleanup(false);
    holder->addChild(button);
    holder->setVisible(false);
    // This receiver sits behind the button and logs a touch only if the button has not claimed it.
    addLowerReceiver();
    began(240, 160);
    EXPECT_EQ(log, (Log{"lower began"}));

    log.clear();
    holder->setVisible(true);
    // The parent is visible again, so only the disabled state can turn this touch away.
    button->setEnabled(false);
    began(240, 160);
    EXPECT_EQ(log, (Log{"lower began"}));
}

TEST_F(ControlButtonTest, NoButtonWithoutALabelOrABackground) {
    EXPECT_EQ(ControlButton::create(nullptr, background()), nullptr);
    EXPECT_EQ(ControlButton::create(FixedLabel::create(Size(10, 10)), nullptr), nullptr);
}

TEST_F(ControlButtonTest, OpacityReachesTheBackgroundsOnly) {
    ControlButton* button = makeButton();
    button->setOpacity(90);
    // One piece of the sliced background stands for the rest; the title keeps its full 255.
    EXPECT_EQ(button->getBackgroundSprite()->piece(0)->getOpacity(), 90);
    EXPECT_EQ(label->getOpacity(), 255);
}

} // namespace
