#include "tests/menus/lobby/LobbyFixture.h"

#include "engine/core/containers/Array.h"
#include "engine/core/input/InputEventQueue.h"
#include "engine/scene/primitives/ScissorClipNode.h"
#include "engine/scene/text/LabelProtocol.h"
#include "services/config/DesktopConfig.h"
#include "services/localisation/Localisation.h"

#include <cmath>
#include <numbers>

namespace {

using Frame = MultiplayerCharacterSelectLayer;

class CharacterFrameTest : public LobbyTest {
protected:
    Frame* makeFrame(int32_t slot, int32_t avatarId) {
        Frame* frame = Frame::create(slot, avatarId, nullptr);
        EXPECT_NE(frame, nullptr);
        if (frame) {
            frame->setAnchorPoint(engine::Point(0.5f, 0.5f));
            frame->setPosition(engine::Point(300.0f, 400.0f));
            scene->addChild(frame);
        }
        return frame;
    }
};

// Only characters marked for multiplayer join the strip, each at the place of its index among all
// the definitions, so that the others leave gaps; the eye backgrounds take the slot's colour and
// every other eye blinks.
TEST_F(CharacterFrameTest, TheStripHoldsTheMultiplayerCharactersAtTheirRunningIndex) {
    Frame* frame = makeFrame(2, -1);
    ASSERT_NE(frame, nullptr);
    const auto& characters = frame->characters();
    ASSERT_EQ(characters.size(), 3u);
    const int32_t ids[] = {10, 12, 14};
    const float places[] = {0.0f, 2.0f, 4.0f};
    const float spacing = characters[0].body->getBoundingBox().size.width + 35.0f;
    EXPECT_GT(spacing, 35.0f); // the body frame was found
    for (size_t i = 0; i < characters.size(); ++i) {
        EXPECT_EQ(characters[i].id, ids[i]);
        EXPECT_FLOAT_EQ(characters[i].body->getPositionX(), places[i] * spacing) << i;
        EXPECT_FLOAT_EQ(characters[i].body->getScaleX(), 0.7f);
        EXPECT_EQ(characters[i].body->getParent(), frame->strip());
    }
    // The first character: its eye background in the colour of "mp2" (b absent reads 0), its eye
    // blinking, turned by its angle, its wings beside the body in the strip.
    const Frame::Character& first = characters[0];
    ASSERT_EQ(first.blinkingEyes.size(), 1u);
    EXPECT_FLOAT_EQ(first.blinkingEyes[0]->getRotation(), 10.0f);
    engine::Sprite* background = nullptr;
    engine::Array* eyes = first.body->getChildren();
    ASSERT_NE(eyes, nullptr);
    ASSERT_EQ(eyes->count(), 2u);
    for (uint32_t i = 0; i < eyes->count(); ++i)
        if (eyes->objectAtIndex(i) != first.blinkingEyes[0])
            background = dynamic_cast<engine::Sprite*>(eyes->objectAtIndex(i));
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->getColor().r, 70);
    EXPECT_EQ(background->getColor().g, 80);
    EXPECT_EQ(background->getColor().b, 0);
    const engine::Size body = first.body->getContentSize();
    EXPECT_FLOAT_EQ(background->getPositionX(), -6.0f + body.width * 0.5f);
    EXPECT_FLOAT_EQ(background->getPositionY(), 4.0f + body.height * 0.5f);
    ASSERT_NE(first.frontWing, nullptr);
    ASSERT_NE(first.rearWing, nullptr);
    EXPECT_EQ(first.frontWing->getParent(), frame->strip());
    EXPECT_FLOAT_EQ(first.rearWing->getPositionX(), 3.0f * 0.7f);
    EXPECT_EQ(characters[1].blinkingEyes.size(), 2u);
    EXPECT_EQ(characters[2].frontWing, nullptr);

    // A new player of slot 2 starts on the character at place 2; the strip centres it.
    EXPECT_EQ(frame->chosenIndex(), 2);
    EXPECT_EQ(frame->state(), Frame::kEmpty);
    EXPECT_FLOAT_EQ(frame->strip()->getPositionX(), frame->getContentSize().width * 0.5f - 4.0f * spacing);
}

TEST_F(CharacterFrameTest, TheFirstCharacterFollowsTheSlotOrTheStartRecord) {
    struct Case {
        int32_t slot;
        int32_t avatarId;
        int32_t chosen;
        int32_t state;
    } cases[] = {
        {0, -1, 0, Frame::kEmpty},  {1, -1, 1, Frame::kEmpty},
        {3, -1, 2, Frame::kEmpty},  // clamped to the last character
        {3, 12, 1, Frame::kJoined}, // a returning player keeps the start record's character
        {0, 14, 2, Frame::kJoined}, {2, 99, 2, Frame::kJoined}, // an unknown id: the slot's place
    };
    for (const Case& c : cases) {
        Frame* frame = makeFrame(c.slot, c.avatarId);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->chosenIndex(), c.chosen) << c.slot << " " << c.avatarId;
        EXPECT_EQ(frame->state(), c.state) << c.slot << " " << c.avatarId;
        EXPECT_EQ(frame->joinNode()->isVisible(), c.state == Frame::kEmpty);
        EXPECT_EQ(frame->strip()->isVisible(), c.state != Frame::kEmpty);
        EXPECT_FALSE(frame->readyBanner()->isVisible());
    }
}

// The empty frame names the slot's jump key as the options' key list does ("Up arrow" for the
// configuration's "up", "W" for "w"), a one-character name on the small key picture.
TEST_F(CharacterFrameTest, TheEmptyFrameNamesTheJumpKeyAsTheKeyListDoes) {
    DesktopConfig::instance()->resetKeys();
    for (int32_t slot = 0; slot < 4; ++slot) {
        const std::string configName = DesktopConfig::instance()->keyNameForAction(5 * slot + 1);
        const std::string listed = localizedText(configName);
        SCOPED_TRACE(configName);
        ASSERT_NE(listed, configName) << "the sample's key list names the key";
        Frame* frame = makeFrame(slot, -1);
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(frame->controllerSelection(), nullptr);
        const bool oneCharacter = listed.size() == 1;
        engine::Node* shown = frame->controllerSelection()->findChildByTag(oneCharacter ? 1 : 0);
        engine::Node* other = frame->controllerSelection()->findChildByTag(oneCharacter ? 0 : 1);
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(other, nullptr);
        EXPECT_TRUE(shown->isVisible());
        EXPECT_FALSE(other->isVisible());
        auto* label = dynamic_cast<engine::LabelProtocol*>(shown->findChildByTag(0));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getText(), listed);
    }
}

// Buttons of one player on a frame of slot 1: the state, the chosen character, the player's
// binding and the sounds after each press.
TEST_F(CharacterFrameTest, ButtonsMoveThroughTheStatesAndTheStrip) {
    Frame* frame = makeFrame(1, -1);
    ASSERT_NE(frame, nullptr);
    deviceFrameMap[1] = 1;
    struct Step {
        engine::PadButton button;
        int32_t state;
        int32_t chosen;
        std::vector<int32_t> sounds;
        const char* what;
    } steps[] = {
        {engine::PadButton::B, Frame::kEmpty, 1, {}, "back on an empty frame does nothing"},
        {engine::PadButton::Right, Frame::kEmpty, 1, {}, "no choosing before joining"},
        {engine::PadButton::A, Frame::kJoined, 1, {123}, "activate joins with the slot's sound"},
        {engine::PadButton::Right, Frame::kJoined, 2, {}, "right"},
        {engine::PadButton::Right, Frame::kJoined, 2, {}, "right on the last does nothing"},
        {engine::PadButton::Left, Frame::kJoined, 1, {}, "left"},
        {engine::PadButton::Left, Frame::kJoined, 0, {}, "left"},
        {engine::PadButton::Left, Frame::kJoined, 0, {}, "left on the first does nothing"},
        {engine::PadButton::A, Frame::kReady, 0, {123}, "activate makes ready"},
        {engine::PadButton::Right, Frame::kReady, 0, {}, "a ready player cannot choose"},
        {engine::PadButton::A, Frame::kReady, 0, {}, "activate while ready does nothing"},
        {engine::PadButton::B, Frame::kJoined, 0, {131}, "back leaves ready"},
        {engine::PadButton::B, Frame::kEmpty, 0, {131}, "back leaves the frame"},
    };
    for (const Step& step : steps) {
        sounds.clear();
        frame->onButtonDown(1, step.button);
        EXPECT_EQ(frame->state(), step.state) << step.what;
        EXPECT_EQ(frame->chosenIndex(), step.chosen) << step.what;
        EXPECT_EQ(sounds, step.sounds) << step.what;
        EXPECT_EQ(frame->readyBanner()->isVisible(), step.state == Frame::kReady) << step.what;
    }
    // Only the back out of a joined frame released the player's binding.
    EXPECT_EQ(deviceFrameMap[1], -1);
    // The name follows the choice.
    frame->onButtonDown(1, engine::PadButton::A);
    frame->onButtonDown(1, engine::PadButton::Right);
    auto* name = dynamic_cast<engine::LabelProtocol*>(frame->nameLabel());
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->getText(), localizedText("AVATAR_WREN"));
}

TEST_F(CharacterFrameTest, TheDeviceBoxShowsThePlayersDevice) {
    Frame* frame = makeFrame(2, -1);
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->deviceBox()->isVisible());
    frameUsesKeyboard[2] = true;
    frame->onButtonDown(2, engine::PadButton::A);
    EXPECT_TRUE(frame->deviceBox()->isVisible());
    EXPECT_TRUE(showsDevice(frame, "UI Assets/controller.png"));
    EXPECT_FALSE(frameUsesKeyboard[2]);
    // The raw jump key of a keyboard player follows its translated button.
    frame->useKeyboard();
    EXPECT_TRUE(showsDevice(frame, "UI Assets/keyboard.png"));
    EXPECT_TRUE(frameUsesKeyboard[2]);
    frame->onButtonDown(2, engine::PadButton::B);
    EXPECT_FALSE(frame->deviceBox()->isVisible());

    // A controller whose events have kind 4.
    engine::controllerKindFourByPlayer()[2] = true;
    frame->onButtonDown(2, engine::PadButton::A);
    engine::controllerKindFourByPlayer().erase(2);
    EXPECT_TRUE(showsDevice(frame, "UI Assets/remote.png"));
    EXPECT_TRUE(frameUsesKindFourController[2]);
    EXPECT_FALSE(frameUsesKeyboard[2]);
    // Ready hides the box; back to joined shows it again.
    frame->onButtonDown(2, engine::PadButton::A);
    EXPECT_FALSE(frame->deviceBox()->isVisible());
    frame->onButtonDown(2, engine::PadButton::B);
    EXPECT_TRUE(frame->deviceBox()->isVisible());

    // A frame made for a returning player shows its box only while some input player maps to it.
    frameUsesKeyboard[3] = true;
    Frame* unmapped = makeFrame(3, 10);
    EXPECT_FALSE(unmapped->deviceBox()->isVisible());
    deviceFrameMap[0] = 3;
    Frame* mapped = makeFrame(3, 10);
    EXPECT_TRUE(mapped->deviceBox()->isVisible());
    EXPECT_TRUE(showsDevice(mapped, "UI Assets/keyboard.png"));
}

// The strip eases a fifth of the way per frame, whatever the frame time; the clip rectangle is the
// frame's area inset by 10 points; the wings beat out of phase by slot.
TEST_F(CharacterFrameTest, TheStripEasesAndTheCharactersAnimate) {
    Frame* frame = makeFrame(0, 10);
    ASSERT_NE(frame, nullptr);
    const engine::Size size = frame->getContentSize();
    const engine::Rect clip = frame->clipNode()->clipRect;
    EXPECT_FLOAT_EQ(clip.origin.x, 300.0f - size.width * 0.5f + 10.0f);
    EXPECT_FLOAT_EQ(clip.origin.y, 400.0f - size.height * 0.5f + 10.0f);
    EXPECT_FLOAT_EQ(clip.size.width, size.width - 20.0f);

    frame->onButtonDown(0, engine::PadButton::Right);
    const float target = size.width * 0.5f - frame->characters()[1].body->getPositionX();
    const float start = frame->strip()->getPositionX();
    frame->update(0.5f);
    EXPECT_NEAR(frame->strip()->getPositionX(), start + (target - start) * 0.2f, 1e-3);
    EXPECT_NEAR(frame->followingStrip()->getPositionX(), frame->strip()->getPositionX() * 1.5f, 1e-3);

    constexpr float pi = std::numbers::pi_v<float>;
    EXPECT_NEAR(Frame::flapValue(0, 0.05f), std::sin(0.75f), 1e-5); // stroke: p = 0.5
    EXPECT_NEAR(Frame::flapValue(3, 0.05f), std::sin((3.5f - pi) * 0.5f + 1.5f * pi), 1e-5); // return
    EXPECT_NE(Frame::flapValue(0, 1.0f), Frame::flapValue(1, 1.0f));
    const Frame::Character& pip = frame->characters()[0];
    const float s = Frame::flapValue(0, 0.5f);
    frame->update(1.0f / 60.0f);
    EXPECT_NEAR(pip.frontWing->getScaleY(), 0.7f * s, 1e-5);
    EXPECT_NEAR(pip.body->getPositionY(), -5.0f * s, 1e-4);
}

// Eyes close at 8.18 a second, stay shut 20 ms and open again; the next blink comes within two
// seconds.
TEST_F(CharacterFrameTest, TheEyesBlinkOnTheClock) {
    Frame* frame = makeFrame(0, 10);
    ASSERT_NE(frame, nullptr);
    clock.advanceMilliseconds(1);
    frame->update(0.0f); // the first blink is due at once
    frame->update(0.06f);
    EXPECT_NEAR(frame->blinkValue(), 1.0f - 8.18f * 0.06f, 1e-4);
    EXPECT_NEAR(frame->characters()[0].blinkingEyes[0]->getScaleY(), frame->blinkValue(), 1e-5);
    frame->update(0.1f);
    EXPECT_FLOAT_EQ(frame->blinkValue(), 0.0f);
    clock.advanceMilliseconds(10);
    frame->update(0.1f);
    EXPECT_FLOAT_EQ(frame->blinkValue(), 0.0f);
    clock.advanceMilliseconds(15);
    frame->update(0.0f);
    frame->update(0.2f);
    EXPECT_FLOAT_EQ(frame->blinkValue(), 1.0f);
    clock.advanceMilliseconds(2001);
    frame->update(0.0f);
    frame->update(0.05f);
    EXPECT_LT(frame->blinkValue(), 1.0f);
}

} // namespace
