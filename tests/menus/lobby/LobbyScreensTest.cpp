#include "menus/lobby/LobbyScreens.h"
#include "menus/lobby/MultiplayerLobbyScene.h"
#include "play/screens/SceneMakers.h"
#include "services/start/GameSetup.h"

#include "engine/scene/node/Scene.h"

#include <gtest/gtest.h>

namespace {

// The loading scene knows the lobby as kind 5 and asks the kinds installed before for every other
// scene; the backdrop follows the time of day.
TEST(LobbyScreensTest, TheLobbyIsTheLoadingScenesTargetFive) {
    engine::Scene* other = engine::Scene::create();
    SceneMakers::kindOfScene = [other](const engine::Scene* scene) -> std::optional<SceneKind> {
        if (scene == other)
            return SceneKind::Credits;
        return std::nullopt;
    };
    installLobbyScreens();
    ASSERT_TRUE(SceneMakers::multiplayerLobby);
    // Without a world with a render layer no lobby is made: the loading scene stays where it is.
    EXPECT_EQ(SceneMakers::multiplayerLobby(nullptr, GameSetup()), nullptr);
    EXPECT_EQ(SceneMakers::kindOfScene(other), SceneKind::Credits);
    engine::Scene* plain = engine::Scene::create();
    EXPECT_EQ(SceneMakers::kindOfScene(plain), std::nullopt);
    const int32_t backdrops[][2] = {{0, 167}, {1, 172}, {2, 175}, {3, 180}, {7, 180}};
    for (const auto& [timeOfDay, level] : backdrops)
        EXPECT_EQ(MultiplayerLobbyScene::backdropLevel(timeOfDayFrom(timeOfDay)), level) << timeOfDay;
    SceneMakers::clear();
}

} // namespace
