// The online level list drawn at 1280 x 720 (a design size of 1137.8 x 640 points, as the game lays
// it out) over its backdrop world: the sample's second online pack with every picture in the cache.
#include "tests/support/FileText.h"
#include "tests/support/MenuSceneGlTest.h"
#include "tests/support/SheetFrames.h"

#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "menus/common/RemoteThumbnail.h"
#include "menus/online/OnlineLevelListLayer.h"
#include "menus/online/OnlineLevelListScene.h"
#include "menus/online/OnlineLevelMonitor.h"
#include "menus/online/OnlineScreens.h"
#include "online/content/OnlineContent.h"
#include "online/service/WebServiceClient.h"
#include "play/screens/SceneMakers.h"
#include "save/format/SaveLevelRecord.h"
#include "save/progress/SaveManager.h"
#include "services/start/StartState.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

std::string readFile(const std::string& path) {
    return readFileText(path);
}

// The list reads its levels from a content of the test's own, with a service client of its own; its
// cards draw from the user content sheet too.
class OnlineListGlTest : public MenuSceneGlTest {
protected:
    void setUpScreens() override {
        addSheetFrames("editor/usercontent.plist");
        content = std::make_unique<OnlineContent>();
        content->setSaveManager(&SaveManager::instance());
        OnlineLevelListLayer::serviceClient = &client;
        OnlineLevelListLayer::onlineContent = content.get();
    }
    void tearDownScreens() override {
        OnlineLevelListLayer::serviceClient = nullptr;
        OnlineLevelListLayer::onlineContent = nullptr;
        content.reset();
    }

    WebServiceClient client;
    std::unique_ptr<OnlineContent> content;
};

TEST_F(OnlineListGlTest, TheSecondOnlinePackShowsItsCardsWithTheirPictures) {
    const std::string online = sampleFolder() + "../online/";
    ASSERT_TRUE(content->parseOnlineLevels(readFile(online + "online_levels.xml")));
    const std::string cache = userTree.path("xdg/Quillow/cache/");
    std::filesystem::create_directories(cache);
    for (int32_t id = 1000101; id < 1000125; ++id)
        std::filesystem::copy_file(online + "thumbs/" + std::to_string(id) + ".jpg",
                                   cache + std::to_string(id) + "_1.jpg");
    SaveLevelRecord record;
    record.flags = levelCompleted | 0x80 | 0x02 | 0x04;
    record.bestClones = 12;
    SaveManager::instance().setLevelRecord(1000101, record);
    World* world = makeWorld(0);
    show(OnlineLevelListScene::create(world, 5, GameSetup()));
    EXPECT_EQ(world->m_level->levelNumber, 143);
    installOnlineScreens();
    EXPECT_EQ(SceneMakers::kindOfScene(scene), SceneKind::OnlineLevelList);
    auto* list = static_cast<OnlineLevelListScene*>(scene)->layer();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->levels().size(), 24u);
    for (OnlineLevelMonitor* card : list->cards())
        EXPECT_EQ(card->thumbnail().state(), RemoteThumbnail::State::shown) << card->getTag();
    writePicture("menus-online-level-list");
}

} // namespace
