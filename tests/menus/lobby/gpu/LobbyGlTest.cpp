// The multiplayer lobby drawn at 1280 x 720 (a design size of 1137.8 x 640 points, as the game lays
// it out) over its backdrop world, with two players joined: one still choosing, one ready.
#include "tests/support/MenuSceneGlTest.h"

#include "engine/core/containers/Array.h"
#include "engine/scene/menus/Menu.h"
#include "game/world/core/World.h"
#include "menus/lobby/LobbyScreens.h"
#include "menus/lobby/MultiplayerCharacterSelectLayer.h"
#include "menus/lobby/MultiplayerLobbyLayer.h"
#include "menus/lobby/MultiplayerLobbyScene.h"
#include "play/screens/SceneMakers.h"
#include "services/controllers/PlayerSlots.h"
#include "services/start/StartState.h"

#include <array>
#include <string>

namespace {

// No device is mapped to a character frame and no player has joined, before and after.
class LobbyGlTest : public MenuSceneGlTest {
protected:
    void setUpScreens() override {
        deviceFrameMap.fill(-1);
        frameUsesKeyboard.fill(false);
        frameUsesKindFourController.fill(false);
        playerJoinCounter = 0;
    }
    void tearDownScreens() override {
        deviceFrameMap.fill(-1);
        frameUsesKeyboard.fill(false);
        playerJoinCounter = 0;
    }
    // The lobby over a backdrop world of one level, shown; null when it could not be made.
    MultiplayerLobbyLayer* showLobby() {
        World* world = makeWorld(1);
        if (!world)
            return nullptr;
        installLobbyScreens();
        show(SceneMakers::multiplayerLobby(world, GameSetup()), 0);
        auto* lobbyScene = dynamic_cast<MultiplayerLobbyScene*>(scene);
        return lobbyScene ? lobbyScene->layer() : nullptr;
    }
};

TEST_F(LobbyGlTest, TwoPlayersJoinedOverTheBackdrop) {
    MultiplayerLobbyLayer* lobby = showLobby();
    ASSERT_NE(lobby, nullptr);
    // Player 0 joins, takes the next character and is ready; player 1 joins with the keyboard.
    lobby->onButtonDown(0, engine::PadButton::A);
    lobby->onButtonDown(0, engine::PadButton::Right);
    lobby->onButtonDown(0, engine::PadButton::A);
    lobby->onButtonDown(1, engine::PadButton::A);
    lobby->frame(1)->useKeyboard();
    for (int i = 0; i < 40; ++i)
        frame();
    EXPECT_EQ(lobby->frame(0)->state(), MultiplayerCharacterSelectLayer::kReady);
    EXPECT_EQ(lobby->frame(1)->state(), MultiplayerCharacterSelectLayer::kJoined);
    EXPECT_EQ(lobby->frame(2)->state(), MultiplayerCharacterSelectLayer::kEmpty);
    writePicture("lobby-two-players");
    const golden::Image shot = picture();

    // Each frame's panel is drawn in its quarter: a frame's centre shows its player colour over the
    // darkened world, not the world alone.
    const auto colourAt = [&](float x, float y) {
        const int px = static_cast<int>(x / kDesignWidth * kScreenWidth);
        const int row = kScreenHeight - 1 - static_cast<int>(y / kDesignHeight * kScreenHeight);
        const size_t at = (static_cast<size_t>(row) * kScreenWidth + static_cast<size_t>(px)) * 3;
        return std::array<int, 3>{shot.rgb[at], shot.rgb[at + 1], shot.rgb[at + 2]};
    };
    for (int32_t slot = 0; slot < 4; ++slot) {
        const engine::Point at = lobby->frame(slot)->getPosition();
        const auto pixel = colourAt(at.x, at.y + 100.0f);
        EXPECT_GT(pixel[0] + pixel[1] + pixel[2], 60) << slot;
    }
}

// With two players ready the go arrow rises into the lower right corner: it stays clear of the fourth
// player's frame, also at the largest its pulse makes it.
TEST_F(LobbyGlTest, TheGoArrowLeavesTheFourthFrameFree) {
    MultiplayerLobbyLayer* lobby = showLobby();
    ASSERT_NE(lobby, nullptr);
    for (int player : {0, 1}) {
        lobby->onButtonDown(player, engine::PadButton::A);
        lobby->onButtonDown(player, engine::PadButton::A);
    }
    for (int i = 0; i < 60; ++i)
        frame();
    ASSERT_EQ(lobby->frame(1)->state(), MultiplayerCharacterSelectLayer::kReady);
    engine::Menu* go = lobby->goMenu();
    ASSERT_NE(go, nullptr);
    auto* arrow = static_cast<engine::Node*>(go->getChildren()->objectAtIndex(0));
    const engine::Point centre = go->convertToWorldSpace(arrow->getPosition());
    const float pulse = 1.3f; // more than the focus pulse ever grows it
    const float halfWidth = arrow->getContentSize().width * 0.5f * pulse;
    const float halfHeight = arrow->getContentSize().height * 0.5f * pulse;
    ASSERT_GT(halfWidth, 0.0f);
    const engine::Rect arrowBox(centre.x - halfWidth, centre.y - halfHeight, 2 * halfWidth, 2 * halfHeight);
    MultiplayerCharacterSelectLayer* last = lobby->frame(3);
    const engine::Size size = last->getContentSize();
    const engine::Point corner =
        last->convertToWorldSpace(engine::Point(0.0f, 0.0f)); // the frame's lower left corner
    const engine::Rect frameBox(corner.x, corner.y, size.width, size.height);
    EXPECT_FALSE(arrowBox.intersectsRect(frameBox))
        << "the arrow from " << arrowBox.getMinX() << " covers the frame up to " << frameBox.getMaxX();
}

} // namespace
