// The multiplayer level selection drawn at 1280 x 720 (a design size of 1137.8 x 640 points, as the
// game lays it out), with two levels chosen.
#include "tests/support/MenuSceneGlTest.h"

#include "engine/scene/menus/Menu.h"
#include "engine/scene/node/Scene.h"
#include "menus/lobby/MultiplayerLevelMonitor.h"
#include "menus/lobby/MultiplayerLevelSelectLayer.h"
#include "menus/lobby/MultiplayerLevelSelectScene.h"
#include "save/format/SaveLevelRecord.h"
#include "save/progress/SaveManager.h"
#include "services/gamedata/GameDocuments.h"
#include "services/start/StartState.h"
#include "services/util/XmlText.h"

#include <string>
#include <vector>

namespace {

class MultiplayerLevelGlTest : public MenuSceneGlTest {};

TEST_F(MultiplayerLevelGlTest, TheStripShowsTheCardsAndTheControls) {
    // The sample's story pack and a multiplayer pack of four times of day, one level each (the
    // sample itself ships only the dawn one).
    static std::string list = "<levels><sp_levels><pack id=\"0\"><dawn><level id=\"1\"/><level id=\"2\"/>"
                              "<level id=\"3\"/><level id=\"4\"/></dawn><day><level id=\"5\"/></day></pack>"
                              "</sp_levels><mp_levels><pack id=\"2\"><dawn><level id=\"201\"/></dawn>"
                              "<day><level id=\"202\"/></day><dusk><level id=\"203\"/></dusk>"
                              "<night><level id=\"204\"/></night></pack></mp_levels></levels>";
    static std::vector<char> text;
    text.assign(list.begin(), list.end());
    text.push_back('\0');
    ASSERT_TRUE(parseXmlText(levelsDocument, text.data()));
    // Day unlocked: dusk and night stay locked.
    for (int32_t level : {1, 2, 3, 4}) {
        SaveLevelRecord record;
        record.flags = levelCompleted;
        SaveManager::instance().setLevelRecord(level, record);
    }
    GameSetup setup;
    setup.values = {202, 201};
    setup.playerCount = 3;
    // The picture shows the screen's layer alone: with a world's render layer made in a test's GL
    // context, every draw of that context comes out black.
    engine::Scene* shown = engine::Scene::create();
    MultiplayerLevelSelectLayer* levels = MultiplayerLevelSelectLayer::create(nullptr, setup);
    ASSERT_NE(levels, nullptr);
    shown->addChildWithZAndTag(levels, 1, MultiplayerLevelSelectScene::kLayerTag);
    show(shown, 60);
    ASSERT_EQ(levels->entries().size(), 4u);
    EXPECT_FALSE(levels->entries()[1]->locked);
    EXPECT_TRUE(levels->entries()[2]->locked);
    EXPECT_TRUE(levels->cardOfEntry(0)->selectionFrame()->isVisible());
    EXPECT_NEAR(levels->goMenu()->getPositionY(), levels->goTargetHeight(), 1.0f);
    writePicture("menus-multiplayer-levels");
}

} // namespace
