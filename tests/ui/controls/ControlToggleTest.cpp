/*
 * Checks two controls that switch between two states by touch: a toggle and a check button. Each
 * fixture has a maker that places the control at a known box and connects the recorder to value
 * changes, so a completed tap reads as "r 256" and a press that comes to nothing leaves no event.
 * Much of it is about which touches count: how far the touch area reaches, where the touch ends,
 * how it was dragged and whether handlers below hear it too.
 */
#include "tests/ui/controls/ControlTestSupport.h"

#include "engine/core/containers/Array.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrame.h"
#include "ui/controls/ControlCheckButton.h"
#include "ui/controls/ControlToggle.h"
#include "ui/controls/Scale9Sprite.h"

using namespace engine;
using namespace engine::ui;

namespace {

class ControlToggleTest : public ControlTest {
protected:
    ControlToggle* makeToggle(bool on) {
        ControlToggle* toggle = ControlToggle::create(sprite(40, 20), sprite(40, 20), on);
        // Sets the growth of the touch area explicitly, as the points used by the tests are worked
        // out from it.
        toggle->touchAreaFactor = 1.0f;
        toggle->setPosition(Point(240, 160)); // box (220, 150) to (260, 170)
        scene->addChild(toggle);
        toggle->addTargetWithActionForControlEvents(recorder, recordEvent(), ControlEventValueChanged);
        return toggle;
    }
    Sprite* sprite(float w, float h) { return Sprite::createWithTextureRect(texture, Rect(0, 0, w, h)); }
};

TEST_F(ControlToggleTest, ATapFlipsItOnceAndSendsOneEvent) {
    ControlToggle* toggle = makeToggle(true);
    // Relies on the order of the children: the sprite shown while the toggle is on is the second
    // one.
    auto* onSprite = static_cast<Sprite*>(toggle->getChildren()->objectAtIndex(1));
    EXPECT_TRUE(onSprite->isVisible());
    tap(240, 160);
    EXPECT_FALSE(toggle->isOn);
    EXPECT_FALSE(onSprite->isVisible());
    EXPECT_EQ(log, (Log{"r 256"}));
}

TEST_F(ControlToggleTest, TheTouchAreaGrowsByTheFactor) {
    struct Case {
        float x, y;
        bool claimed;
    };
    // Half a point inside and outside each edge: touch points come back from the view with rounding.
    const Case cases[] = {
        {180.5f, 160, true}, {179.5f, 160, false}, {299.5f, 160, true}, {300.5f, 160, false},
        {240, 189.5f, true}, {240, 190.5f, false}, {240, 130.5f, true}, {240, 129.5f, false},
    };
    // The area grows on each side by the factor times the box's size: 40 points left and right, 20
    // above and below, giving 180 to 300 by 130 to 190. Each claimed tap flips the toggle and
    // sends one event, so the log's size tells whether the tap was taken.
    ControlToggle* toggle = makeToggle(false);
    for (const Case& c : cases) {
        log.clear();
        tap(c.x, c.y);
        EXPECT_EQ(log.size(), c.claimed ? 1u : 0u) << c.x << "," << c.y;
    }
    (void)toggle;
}

TEST_F(ControlToggleTest, ATouchEndingOutsideChangesNothing) {
    ControlToggle* toggle = makeToggle(false);
    began(240, 160);
    // x = 400 lies well beyond the enlarged area, which ends at 300.
    ended(400, 160);
    EXPECT_FALSE(toggle->isOn);
    EXPECT_TRUE(log.empty());
}

TEST_F(ControlToggleTest, SetOnWithTheSameStateStillSends) {
    ControlToggle* toggle = makeToggle(true);
    toggle->setOn(true);
    EXPECT_EQ(log, (Log{"r 256"}));
}

TEST_F(ControlToggleTest, DisabledShowsHalfOpacityClaimsNothingAndKeepsItsState) {
    ControlToggle* toggle = makeToggle(true);
    toggle->setEnabled(false);
    // The cast holds only while each child of the toggle is a sprite; a child of another kind
    // would need its own check here.
    for (Object* child : *toggle->getChildren())
        EXPECT_EQ(static_cast<Sprite*>(child)->getOpacity(), 128);
    // Unlike a plain control, which goes to the disabled state, the toggle still reports normal,
    // so code can't tell from getState that it is disabled.
    EXPECT_EQ(toggle->getState(), ControlStateNormal);
    tap(240, 160);
    EXPECT_TRUE(toggle->isOn);
    EXPECT_TRUE(log.empty());
}

class ControlCheckButtonTest : public ControlTest {
protected:
    ControlCheckButton* makeButton(bool withBackgrounds) {
        // Null backgrounds are allowed and change which part of the button takes touches.
        Scale9Sprite* on = withBackgrounds ? background() : nullptr;
        Scale9Sprite* off = withBackgrounds ? background() : nullptr;
        ControlCheckButton* button =
            ControlCheckButton::create("", "", on, off, icon(), icon(), false, false, Size(200, 40));
        button->setAnchorPoint(Point(0, 0));
        button->setPosition(Point(100, 100)); // box (100, 100) to (300, 140)
        scene->addChild(button);
        button->addTargetWithActionForControlEvents(recorder, recordEvent(), ControlEventValueChanged);
        return button;
    }
    Scale9Sprite* background() {
        return Scale9Sprite::createWithSpriteFrame(
            SpriteFrame::createWithTexture(texture, Rect(0, 0, 30, 30)));
    }
    Sprite* icon() { return Sprite::createWithTextureRect(texture, Rect(0, 0, 20, 20)); }
};

TEST_F(ControlCheckButtonTest, ATapTicksItAndPressingScalesItDown) {
    ControlCheckButton* button = makeButton(true);
    began(150, 120);
    // Pressing shows at once as a smaller scale, while the tick and its event wait for the
    // release.
    EXPECT_FLOAT_EQ(button->getScale(), 0.95f);
    ended(150, 120);
    EXPECT_TRUE(button->isChecked());
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    EXPECT_EQ(log, (Log{"r 256"}));
}

TEST_F(ControlCheckButtonTest, AVerticalDragAbandonsThePressAHorizontalOneDoesNot) {
    ControlCheckButton* button = makeButton(true);
    began(150, 110);
    moved(150, 130); // 20 points: kept
    EXPECT_TRUE(button->isSelected());
    // 21 points from the start at y = 110 is one too many. The pressed button still reaches up to
    // 138 (100 + 40 × 0.95), so it is the distance that ends the press and not leaving the button.
    moved(150, 131);
    EXPECT_FALSE(button->isSelected());
    // Ending back inside doesn't revive the abandoned press.
    ended(150, 120);
    EXPECT_FALSE(button->isChecked());

    began(110, 120);
    // A move of 170 points, far more than the vertical limit, keeps the press. The pressed button
    // ends at x = 290 (100 + 200 × 0.95), so 280 is still on it.
    moved(280, 120); // within the pressed (0.95) button
    ended(280, 120);
    EXPECT_TRUE(button->isChecked());
    // One event for both presses: the abandoned one sent nothing.
    EXPECT_EQ(log, (Log{"r 256"}));
}

TEST_F(ControlCheckButtonTest, WithoutBackgroundsTheIconTakesTheTouch) {
    ControlCheckButton* button = makeButton(false);
    tap(150, 120); // on the button, away from the icon at (284, 120)
    EXPECT_FALSE(button->isChecked());
    tap(284, 120);
    EXPECT_TRUE(button->isChecked());
}

TEST_F(ControlCheckButtonTest, ItLetsTheTouchGoOnToHandlersBelow) {
    makeButton(true);
    addLowerReceiver();
    tap(150, 120);
    // The lower receiver notes the touch as it begins, and the button sends its event on the
    // release, hence this order.
    EXPECT_EQ(log, (Log{"lower began", "r 256"}));
}

} // namespace
