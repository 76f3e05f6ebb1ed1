// The online level list against the local level service over TLS on loopback: the waiting
// indicator until the online content's loader has the list, then the cards with their pictures
// downloaded one after the other into the cache; and the error popup of a failed probe.
#include "tests/menus/online/OnlineListFixture.h"

#include "menus/common/RemoteThumbnail.h"
#include "online/content/OnlineLoader.h"
#include "online/http/HttpClient.h"
#include "online/http/ResponseStore.h"
#include "platform/CurlHttpTransport.h"
#include "services/localisation/Localisation.h"
#include "tests/support/LevelServiceProcess.h"
#include "ui/screens/PopupLayer.h"

#include <filesystem>
#include <functional>

namespace {

class OnlineListLoopbackTest : public OnlineListTest {
protected:
    static void SetUpTestSuite() { service = new LevelServiceProcess(); }
    static void TearDownTestSuite() {
        delete service;
        service = nullptr;
    }
    void SetUp() override {
        OnlineListTest::SetUp();
        ASSERT_NE(service->port, 0) << service->problem;
        http = std::make_unique<HttpClient>();
        http->setup(std::make_unique<ResponseStore>(),
                    std::make_unique<CurlHttpTransport>(service->settings()));
        client.setHttpClient(http.get());
        useProbeHost("levels.test");
    }
    void TearDown() override {
        if (scene)
            scene->removeAllChildrenWithCleanup(true);
        // Nothing may be left in flight for the next test.
        EXPECT_TRUE(runUntil([] { return false; }, true));
        OnlineListTest::TearDown();
        client.setHttpClient(nullptr);
        http.reset();
    }
    void useProbeHost(const std::string& host) {
        client.setHosts({"levels.test", "static.test"}, {"localhost", "localhost"}, host);
    }
    // Frames with the replies delivered first, as the list's scene runs them, until the condition
    // holds (or, with idle, until nothing is in flight).
    bool runUntil(const std::function<bool()>& done, bool idle = false) {
        return LevelServiceProcess::waitFor([&] {
            http->pump();
            http->dispatchResponses();
            if (!idle)
                frame(1.0f / 60.0f);
            if (idle)
                return client.listenerCount() == 0 && http->activeWorkers() == 0;
            return done();
        });
    }
    // The thumbnail requests the service began.
    static size_t thumbnailRequests() {
        size_t count = 0;
        for (const Json::Value& line : service->log())
            if (line["event"].asString() == "begin" &&
                line["path"].asString().find("/thumbs/") != std::string::npos)
                ++count;
        return count;
    }
    std::string cacheFile(const std::string& name) const {
        return userTree.path("xdg/Quillow/cache/" + name);
    }

    static LevelServiceProcess* service;
    std::unique_ptr<HttpClient> http;
};

LevelServiceProcess* OnlineListLoopbackTest::service = nullptr;

TEST_F(OnlineListLoopbackTest, TheListWaitsForTheDownloadThenFillsWithCardsAndTheirPictures) {
    const auto levels = onlinetest::numberedLevels(4);
    service->addStaticFile("online/onlinelevels.xml", onlinetest::onlineList(5, levels));
    for (const auto& level : levels)
        service->addStaticFile("thumbs/" + std::to_string(level.id) + ".jpg",
                               onlinetest::sampleThumbnail(level.id));
    OnlineLevelListLayer* layer = OnlineLevelListLayer::create(world.get(), 5, GameSetup());
    ASSERT_NE(layer, nullptr);
    scene->addChild(layer);
    EXPECT_TRUE(layer->waiting());
    ASSERT_NE(layer->loadingIndicator(), nullptr);
    EXPECT_TRUE(layer->cards().empty());

    ASSERT_TRUE(runUntil([&] { return !layer->cards().empty(); }));
    EXPECT_FALSE(layer->waiting());
    EXPECT_EQ(layer->cards().size(), 4u);
    EXPECT_EQ(layer->findChildByTag(OnlineLevelListLayer::kPopupTag), nullptr) << "the probe went through";
    ASSERT_TRUE(runUntil([&] {
        for (OnlineLevelMonitor* card : layer->cards())
            if (card->thumbnail().state() != RemoteThumbnail::State::shown)
                return false;
        return true;
    }));
    for (const auto& level : levels) {
        SCOPED_TRACE(level.id);
        EXPECT_TRUE(std::filesystem::exists(cacheFile(std::to_string(level.id) + "_1.jpg")));
        OnlineLevelMonitor* card = layer->card(level.id - 1000001);
        EXPECT_NE(card->layout()->findChildByTag(OnlineLevelMonitor::kPictureTag), nullptr);
        EXPECT_FALSE(card->spinnerShown());
    }
    EXPECT_EQ(thumbnailRequests(), 4u) << "one request per picture";
    ASSERT_TRUE(runUntil([&] { return layer->loadingOpacity() == 0; }));

    // A second visit takes the pictures from the cache: nothing more is asked.
    scene->removeAllChildrenWithCleanup(true);
    OnlineLevelListLayer* again = OnlineLevelListLayer::create(world.get(), 5, GameSetup());
    scene->addChild(again);
    EXPECT_FALSE(again->waiting());
    frames(10);
    for (OnlineLevelMonitor* card : again->cards())
        EXPECT_EQ(card->thumbnail().state(), RemoteThumbnail::State::shown);
    EXPECT_EQ(thumbnailRequests(), 4u);
}

TEST_F(OnlineListLoopbackTest, AFailedProbeShowsTheErrorPopupWhichLeadsBackToThePacks) {
    useProbeHost("refused.test");
    OnlineLevelListLayer* layer = OnlineLevelListLayer::create(world.get(), 5, GameSetup());
    ASSERT_NE(layer, nullptr);
    scene->addChild(layer);
    engine::ui::PopupLayer* popup = nullptr;
    ASSERT_TRUE(runUntil([&] {
        popup = dynamic_cast<engine::ui::PopupLayer*>(layer->findChildByTag(OnlineLevelListLayer::kPopupTag));
        return popup != nullptr;
    }));
    EXPECT_FALSE(layer->waiting());
    EXPECT_TRUE(layer->cards().empty());
    frames(60);
    popup->onSystemKey(1);
    // The popup slides out, then the screen leaves.
    for (int i = 0; i < 60 && !director()->getNextScene(); ++i)
        frame(1.0f / 60.0f);
    EXPECT_EQ(nextLoadingKind(), 3);
}

} // namespace
