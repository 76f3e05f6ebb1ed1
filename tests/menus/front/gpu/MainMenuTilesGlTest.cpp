// The main menu drawn at 1280 x 720 with its news and promo icons and both featured-level tiles
// filled from the user folder (the list and thumbnails of an earlier run, the news already seen),
// with no connection: the picture is written beside the build for a person to look at.
#include "FrontSceneFixture.h"

#include "tests/support/FileText.h"
#include "tests/support/GoldenImage.h"

#include "engine/core/base/EngineHooks.h"
#include "online/content/OnlineContent.h"
#include "online/content/OnlineLoader.h"
#include "online/http/HttpClient.h"
#include "online/http/ResponseStore.h"
#include "online/service/WebServiceClient.h"
#include "platform/FakeHttpTransport.h"
#include "services/localisation/Localisation.h"
#include "services/user/UserFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

std::string tilesFixtureText(const std::string& path) {
    return readFileText(path);
}

std::string tilesFixtureBytes(const std::string& name) {
    return tilesFixtureText(std::string(QUILLOW_FIXTURES) + "/" + name);
}

// A file of the user folder (the progress fixture's): "data/..." or "cache/...".
void writeTilesUserFile(const std::string& name, const std::string& bytes) {
    const std::filesystem::path file = userDataFolder() + name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

class MainMenuTilesGlTest : public FrontSceneFixture {
protected:
    MainMenuTilesGlTest() : FrontSceneFixture(1280, 720) {}

    void SetUp() override {
        FrontSceneFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The layouts' labels show their texts, as the program's hooks have them.
        const std::string texts = tilesFixtureText(std::string(QUILLOW_SAMPLE_DATA) + "/lang.json");
        ASSERT_TRUE(loadLocalizations(texts.data(), texts.size()));
        engine::engineHooks().localizedText = [](const std::string& key) { return localizedText(key); };
        engine::engineHooks().localizedFontFile = [] { return std::string(localizedFontFile()); };
        // Every request fails at once: the program without a network.
        http.setup(std::make_unique<ResponseStore>(), std::make_unique<FakeHttpTransport>([](const auto&) {
                       HttpTransferResult result;
                       result.completed = true;
                       result.status = 503;
                       return result;
                   }));
        client.setHttpClient(&http);
        content.loader().setClient(&client);
        FrontServices::onlineContent = [this] { return &content; };
        FrontServices::webServiceClient = &client;
    }
    void TearDown() override {
        FrontSceneFixture::TearDown();
        resetLocalizations();
        // The requests the menu left (the loader's probe) end before their client goes.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while ((client.listenerCount() != 0 || http.activeWorkers() != 0) &&
               std::chrono::steady_clock::now() < limit) {
            http.pump();
            http.dispatchResponses();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    HttpClient http;
    WebServiceClient client;
    OnlineContent content;
};

TEST_F(MainMenuTilesGlTest, TheMenuShowsItsNewsPromoAndFeaturedLevels) {
    const std::string level =
        R"(version="1" data_url="https://static.test/l.dat" thumb_url="https://static.test/t.jpg")";
    writeTilesUserFile(
        "data/online_levels.xml",
        std::string(R"(<online><sp_levels><pack id="4"><dawn><level id="1000001" name="Sky Loop" )") +
            R"(author="Maren" )" + level +
            R"(/></dawn></pack></sp_levels><mp_levels><pack id="4"><dawn><level id="2000001" )" +
            R"(name="Twin Peaks Duel" author="Ido" )" + level + "/></dawn></pack></mp_levels></online>");
    writeTilesUserFile("cache/1000001_1.jpg", tilesFixtureBytes("images/colour.jpg"));
    writeTilesUserFile("cache/2000001_1.jpg", tilesFixtureBytes("images/grey.jpg"));
    writeTilesUserFile("data/menu_news.xml",
                       tilesFixtureText(std::string(QUILLOW_SAMPLE_ONLINE) + "/menu_news.xml"));
    writeTilesUserFile("cache/menu_news_item_1.jpg", tilesFixtureBytes("images/colour.jpg"));
    // Seen in an earlier run: the news stays closed.
    content.markNewsSeen(MainMenuLayer::kNewsFeed, 1);

    ASSERT_NE(runMenu(1), nullptr);
    MainMenuLayer* layer = menu();
    ASSERT_NE(layer, nullptr);
    for (int i = 0; i < 40; ++i)
        advance(16);
    EXPECT_EQ(layer->featuredState(), MainMenuLayer::kFeaturedIdle);
    EXPECT_NE(layer->newsIcon(), nullptr);
    EXPECT_NE(layer->promoIcon(), nullptr);
    EXPECT_TRUE(layer->hasFeaturedLevel(0));
    EXPECT_TRUE(layer->hasFeaturedLevel(1));
    // Each tile's name and author lie inside the tile, clear of its frame's edge.
    for (int32_t tile = 0; tile < 2; ++tile) {
        SCOPED_TRACE(tile);
        engine::Node* node = layer->featuredTile(tile);
        ASSERT_NE(node, nullptr);
        const engine::Point low = node->convertToWorldSpace(engine::Point(0.0f, 0.0f));
        const engine::Size size = node->getContentSize();
        constexpr float kEdge = 4.0f;
        for (int32_t label : {30, 40}) {
            SCOPED_TRACE(label);
            engine::Node* text = node->findChildByTag(20)->findChildByTag(label);
            ASSERT_NE(text, nullptr);
            ASSERT_TRUE(text->isVisible());
            const engine::Rect box = text->getBoundingBox();
            const engine::Point bottomLeft = text->getParent()->convertToWorldSpace(box.origin);
            const engine::Point topRight =
                text->getParent()->convertToWorldSpace(engine::Point(box.getMaxX(), box.getMaxY()));
            EXPECT_GE(bottomLeft.y, low.y + kEdge) << "cut by the tile's bottom edge";
            EXPECT_GE(bottomLeft.x, low.x + kEdge);
            EXPECT_LE(topRight.x, low.x + size.width - kEdge);
            EXPECT_LE(topRight.y, low.y + size.height - kEdge);
        }
    }
    std::filesystem::create_directories("golden-actual");
    EXPECT_TRUE(golden::writePng("golden-actual/main-menu-featured.png", picture()));
}

} // namespace
