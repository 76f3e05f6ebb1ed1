// The feed list drawn at 1280 x 720 against a fake level service whose feeds each have a picture of
// their own colour but the last, whose picture is garbage, compared with its golden. The scene runs without a
// backdrop world. The decorations come from the cards' generator, seeded once from the program's clock, which
// stands still at the start of the test: this program holds this one test, so the decorations drawn are the
// same on every run.
#include "community/feeds/CommunityLayoutTags.h"
#include "tests/support/MenuSceneGlTest.h"
#include "tests/support/SheetFrames.h"

#include "community/feeds/CommunityFeedLayer.h"
#include "community/feeds/CommunityFeedMonitor.h"
#include "community/feeds/CommunityServices.h"
#include "community/scene/CommunityScene.h"
#include "engine/core/base/PoolManager.h"
#include "engine/scene/actions/ActionManager.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/textures/Image.h"
#include "game/world/core/World.h"
#include "menus/community/CommunityNewsLayer.h"
#include "online/content/OnlineContent.h"
#include "online/content/OnlineLoader.h"
#include "online/http/HttpClient.h"
#include "online/http/ResponseStore.h"
#include "online/service/WebServiceClient.h"
#include "platform/FakeHttpTransport.h"
#include "save/progress/SaveManager.h"
#include "ui/screens/MenuPadNavigator.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The ending .invalid is reserved and never resolves, so a request that got past the fake
// transport would reach no real server.
constexpr const char* kGlServiceHost = "levels.quillow.invalid";
constexpr const char* kGlStaticHost = "static.quillow.invalid";
constexpr const char* kGlProbeHost = "probe.quillow.invalid";

// The HTTP client owns the response store and the fake transport, and the transport calls back
// into this fixture for its answers. The fixture must therefore outlive every running transfer,
// which is why TearDown waits for the workers first.
class CommunityFeedGlTest : public MenuSceneGlTest {
protected:
    void setUpScreens() override {
        for (const char* sheet : {"menus/multiplayer-1.plist", "menus/multiplayer-2.plist"})
            addSheetFrames(sheet);
        auto owned = std::make_unique<FakeHttpTransport>(
            [this](const HttpTransferRequest& request) { return answerFor(request.url); });
        // The plain pointer is taken before the move, because the unique_ptr is empty afterwards.
        transport = owned.get();
        http.setup(std::make_unique<ResponseStore>(), std::move(owned));
        client.setHttpClient(&http);
        const WebServiceClient::Hosts hosts{kGlServiceHost, kGlStaticHost};
        client.setHosts(hosts, hosts, kGlProbeHost);
        content = std::make_unique<OnlineContent>();
        content->setSaveManager(&SaveManager::instance());
        content->loader().setClient(&client);
        // These static pointers only borrow the fixture's objects. They are set before a scene is
        // created, and tearDownScreens clears them again.
        CommunityServices::client = &client;
        CommunityServices::content = content.get();
        CommunityNewsLayer::onlineContent = content.get();
    }
    void TearDown() override {
        // Workers may still be inside answerFor, which uses the fixture's map and mutex. The wait
        // is limited to two minutes so that a stuck transfer cannot hang the run.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (http.activeWorkers() != 0 && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
        if (engine::ActionManager* actions = engine::engineActionManager())
            actions->removeAllActions();
        director()->setOverlayNode(nullptr);
        engine::PoolManager::purge();
        http.clearResponses();
        MenuSceneGlTest::TearDown();
    }
    void tearDownScreens() override {
        // The borrowed pointers are cleared before the content is destroyed, so none of them is
        // left pointing at freed memory.
        CommunityServices::client = nullptr;
        CommunityServices::content = nullptr;
        CommunityNewsLayer::onlineContent = nullptr;
        CommunityFeedMonitor::clearPictureInFlight();
        content.reset();
    }

    // The longest part found in the address wins, so a specific answer beats a general one
    // whatever their order in the map. Of two matching parts of equal length the later in the
    // map's order is taken. An address that matches nothing still completes with status 200, with
    // an empty body.
    HttpTransferResult answerFor(const std::string& url) {
        // Answers can be set while transfers are being served, so reading and writing the map
        // share one lock.
        std::lock_guard lock(answersMutex);
        HttpTransferResult result;
        std::string body;
        size_t longest = 0;
        for (const auto& [part, given] : answers) {
            if (url.find(part) != std::string::npos && part.size() >= longest) {
                body = given;
                longest = part.size();
            }
        }
        result.completed = true;
        result.status = 200;
        result.bytes.assign(body.begin(), body.end());
        return result;
    }
    void answer(const std::string& part, std::string body) {
        std::lock_guard lock(answersMutex);
        answers[part] = std::move(body);
    }
    // The frame comes first, so what a reply changes is drawn in the next step. The purge comes
    // last and also lets go of objects autoreleased while the replies were handled.
    void step() {
        frame();
        http.pump();
        http.dispatchResponses();
        engine::PoolManager::purge();
    }
    // The condition is tested before the first step, so one that already holds costs no frame. The
    // yield gives the transfer workers a chance to run between frames.
    template <class Condition> bool runUntil(Condition done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            step();
            std::this_thread::yield();
        }
        return true;
    }
    // A JPEG of one colour with a lighter band across its middle.
    std::string jpegPicture(const std::string& name, unsigned char r, unsigned char g, unsigned char b) {
        constexpr int kWidth = 128;
        constexpr int kHeight = 96;
        // Four bytes for each pixel: 128 * 96 * 4 = 49152.
        std::vector<unsigned char> pixels(size_t(kWidth) * kHeight * 4);
        for (int y = 0; y < kHeight; ++y) {
            // With a height of 96 the band covers rows 33 to 63, as both limits are exclusive. It
            // makes a stretched or missing picture visible where a plain colour would not.
            const bool band = y > kHeight / 3 && y < kHeight * 2 / 3;
            for (int x = 0; x < kWidth; ++x) {
                unsigned char* at = &pixels[(size_t(y) * kWidth + x) * 4];
                at[0] = band ? 240 : r;
                at[1] = band ? 240 : g;
                at[2] = band ? 240 : b;
                at[3] = 255;
            }
        }
        auto* image = new engine::Image();
        EXPECT_TRUE(image->initWithRawData(pixels.data(), int(pixels.size()), kWidth, kHeight, 8, false));
        // The picture goes by way of a file in the test's own tree: the image is encoded by saving
        // it, and the bytes read back become the reply's body.
        const std::string path = userTree.path(name + ".jpg");
        EXPECT_TRUE(image->saveToFile(path, true));
        image->release();
        return TempTree::read(path);
    }

    FakeHttpTransport* transport = nullptr;
    // Members are destroyed in reverse order, so the content and the service client go before the
    // HTTP client they use.
    HttpClient http;
    WebServiceClient client;
    std::unique_ptr<OnlineContent> content;
    std::mutex answersMutex;
    std::map<std::string, std::string> answers;
};

TEST_F(CommunityFeedGlTest, TheFeedPageShowsTheTabsAndTheCardsWithTheirPictures) {
    struct Feed {
        const char* name;
        const char* filter;
        int32_t count;
        unsigned char r, g, b;
    };
    // The last row's colour is never used, since that feed gets bytes that are no picture.
    const Feed feeds[] = {
        {"Newest", "newest_sp", 57, 200, 60, 50},      {"Top rated", "top_sp", 48, 50, 140, 210},
        {"Most played", "played_sp", 45, 60, 170, 80}, {"Puzzles", "puzzle_sp", 12, 220, 180, 40},
        {"Short ones", "short_sp", 9, 150, 70, 190},   {"Broken picture", "broken_sp", 4, 0, 0, 0},
    };
    std::string list = "[";
    for (const Feed& feed : feeds) {
        // The text is longer than one character once a feed has been added, so the first feed gets
        // no comma before it.
        list += std::string(list.size() > 1 ? "," : "") + R"({"Name":")" + feed.name + R"(","FilterName":")" +
                feed.filter + R"(","ThumbnailUrl":"https://)" + kGlStaticHost + "/feeds/" + feed.filter +
                R"(.jpg","CountOfLevels":)" + std::to_string(feed.count) + "}";
        // The last feed's picture is no picture: its card shows a decoration.
        answer(std::string("/feeds/") + feed.filter, &feed == &feeds[std::size(feeds) - 1]
                                                         ? std::string(300, 'x')
                                                         : jpegPicture(feed.filter, feed.r, feed.g, feed.b));
    }
    answer("/api/feeds", list + "]");

    // The scene is created after the answers are in place, because from here on its requests may
    // be served.
    show(CommunityScene::create(nullptr, 1, 0), 1);
    auto* layer = dynamic_cast<CommunityFeedLayer*>(scene->findChildByTag(CommunityScene::kFeedListTag));
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(runUntil([&] { return layer->listShown(); }));
    ASSERT_EQ(layer->cards().size(), std::size(feeds));
    // A picture that cannot be read must count as settled too, or the last card would keep this
    // wait from ending.
    ASSERT_TRUE(runUntil([&] {
        return std::all_of(layer->cards().begin(), layer->cards().end(),
                           [](CommunityFeedMonitor* card) { return card->pictureSettled(); });
    }));
    // With six feeds only index 5 may show a decoration. A picture that failed to load on another
    // card is named here, before the golden is compared.
    for (size_t i = 0; i < std::size(feeds); ++i)
        EXPECT_EQ(layer->cards()[i]->showsDecorationPicture(), i + 1 == std::size(feeds)) << feeds[i].name;
    // The slides and the tabs' highlights come to rest.
    ASSERT_TRUE(runUntil([&] { return layer->menuAnimationDirection() == engine::ui::MenuAnimator::kIdle; }));
    // The sixty steps are for the highlights, as the animation direction tells only of the slides.
    for (int i = 0; i < 60; ++i)
        step();
    // The focused card's pulse starts over, so that the frames the replies took do not show.
    engine::ui::padPulseClock() = 0.0f;
    // A fixed number of frames after the reset brings the pulse to the same point on each run,
    // however long the replies took.
    for (int i = 0; i < 30; ++i)
        step();
    // Each tab's name stands inside its button.
    ASSERT_NE(layer->tabMenu(), nullptr);
    // Two opposite corners are converted to world space, so scaling by the parents is included in
    // the size. The box is exact only for nodes that are not rotated.
    auto screenBox = [](engine::Node* node) {
        const engine::Size size = node->getContentSize();
        const engine::Point low = node->convertToWorldSpace(engine::Point(0.0f, 0.0f));
        const engine::Point high = node->convertToWorldSpace(engine::Point(size.width, size.height));
        return engine::Rect(low.x, low.y, high.x - low.x, high.y - low.y);
    };
    for (int32_t tag = 0; tag < 3; ++tag) {
        engine::Node* tab = layer->tabMenu()->findChildByTag(tag);
        ASSERT_NE(tab, nullptr);
        engine::Node* menu = tab->findChildByTag(ShowMenuTabTags::kButtonMenu);
        ASSERT_NE(menu, nullptr);
        const engine::Rect button = screenBox(menu->findChildByTag(ShowMenuTabTags::kButton));
        const engine::Rect name = screenBox(tab->findChildByTag(ShowMenuTabTags::kCaption));
        // Only the left and right edges are compared; the caption's height is left to the golden.
        EXPECT_GE(name.origin.x, button.origin.x) << tag;
        EXPECT_LE(name.origin.x + name.size.width, button.origin.x + button.size.width) << tag;
    }
    const golden::Image image = picture();
    // The picture is written before the comparison, so it is there to look at when the golden does
    // not match.
    writePicture("community-feed-page");
    EXPECT_TRUE(golden::matchesGolden("community-feed-page", image, 8, 0.01));
}

} // namespace
