#include "tests/menus/packs/PackScreenFixture.h"

#include "menus/packs/LevelPackScene.h"
#include "menus/packs/LevelSelectScene.h"
#include "menus/packs/PackScreens.h"
#include "play/screens/SceneMakers.h"

namespace {

class PackScreensTest : public PackScreenTest {
protected:
    void TearDown() override {
        SceneMakers::clear();
        PackScreenTest::TearDown();
    }
};

// The loading scene knows the two screens by kind 3 and 4, and asks the kinds installed before for
// every other scene.
TEST_F(PackScreensTest, TheScreensAreTheLoadingScenesTargetsThreeAndFour) {
    engine::Scene* other = engine::Scene::create();
    SceneMakers::kindOfScene = [other](const engine::Scene* scene) -> std::optional<SceneKind> {
        if (scene == other)
            return SceneKind::Credits;
        return std::nullopt;
    };
    installPackScreens();
    ASSERT_TRUE(SceneMakers::levelPacks);
    ASSERT_TRUE(SceneMakers::levelSelect);
    // Without a world with a render layer no screen is made: the loading scene stays where it is.
    EXPECT_EQ(SceneMakers::levelPacks(nullptr, 0, GameSetup()), nullptr);
    EXPECT_EQ(SceneMakers::levelSelect(nullptr, 0, TimeOfDay::None, GameSetup()), nullptr);

    struct Case {
        int32_t timeOfDay;
        int32_t packs;
        int32_t levels;
        int32_t extraLevels;
    };
    const Case backdrops[] = {{0, 143, 142, 483}, {1, 169, 170, 485}, {2, 173, 174, 484}, {3, 177, 178, 486}};
    for (const Case& c : backdrops) {
        EXPECT_EQ(LevelPackScene::backdropLevel(timeOfDayFrom(c.timeOfDay)), c.packs);
        EXPECT_EQ(LevelSelectScene::backdropLevel(0, timeOfDayFrom(c.timeOfDay)), c.levels);
        EXPECT_EQ(LevelSelectScene::backdropLevel(1, timeOfDayFrom(c.timeOfDay)), c.levels);
        EXPECT_EQ(LevelSelectScene::backdropLevel(2, timeOfDayFrom(c.timeOfDay)), c.extraLevels);
        EXPECT_EQ(LevelSelectScene::backdropLevel(3, timeOfDayFrom(c.timeOfDay)), c.extraLevels);
    }
    EXPECT_EQ(SceneMakers::kindOfScene(other), SceneKind::Credits);
    EXPECT_EQ(SceneMakers::kindOfScene(engine::Scene::create()), std::nullopt);
}

} // namespace
