// The online loader against the local level service over TLS on loopback: its flags through the
// probe and the online level list, what a reply may replace, and the news images it downloads.
#include "online/content/OnlineContent.h"
#include "online/content/OnlineLoader.h"

#include "online/http/HttpClient.h"
#include "online/http/ResponseStore.h"
#include "online/service/WebServiceClient.h"
#include "platform/CurlHttpTransport.h"
#include "save/progress/SaveManager.h"
#include "services/levels/LevelDatabase.h"
#include "tests/support/LevelServiceProcess.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

const char kListPath[] = "online/onlinelevels.xml";

// Builds a well-formed list with one pack, id 5, whose level ids count up from 1000001:
// onlineList(2) lists 1000001 and 1000002.
std::string onlineList(int levels) {
    std::string text = "<online><sp_levels><pack id=\"5\"><dawn>";
    for (int i = 0; i < levels; ++i)
        text += "<level id=\"" + std::to_string(1000001 + i) + "\" version=\"1\"/>";
    return text + "</dawn></pack></sp_levels></online>";
}

// One service process serves the whole suite, while each test gets its own tree, client, save and
// content. The member order matters: tree comes before dataHome, which is built from its path, and
// content comes last so that it is destroyed before the save and the client it was given.
class OnlineLoaderLoopbackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { service = new LevelServiceProcess(); }
    static void TearDownTestSuite() {
        delete service;
        service = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(service->port, 0) << service->problem;
        http = std::make_unique<HttpClient>();
        http->setup(std::make_unique<ResponseStore>(),
                    std::make_unique<CurlHttpTransport>(service->settings()));
        client.setHttpClient(http.get());
        useProbeHost("levels.test");
        OnlineContent::newOnlineLevelsFlag = false;
        makeContent();
        // The save's pack questions read the list of the store under test.
        setOnlineLevelsProvider([this]() -> const XmlNode* { return content->onlineLevelsRoot(); });
    }
    void TearDown() override {
        // Nothing may be left in flight for the next test.
        EXPECT_TRUE(runUntil([] { return false; }, true));
        content.reset();
        setOnlineLevelsProvider(nullptr);
    }

    // Starts over with a loader that has no flags set. The provider from SetUp reads content
    // through the fixture whenever it is called, so it follows the replacement without being set
    // again.
    void makeContent() {
        content = std::make_unique<OnlineContent>();
        content->setSaveManager(&save);
        content->loader().setClient(&client);
    }
    void useProbeHost(const std::string& host) {
        client.setHosts({"levels.test", "static.test"}, {"localhost", "localhost"}, host);
    }
    // Pumps and dispatches, as a screen does each frame, until the condition holds (or, when idle is
    // set, until nothing is in flight any more).
    bool runUntil(const std::function<bool()>& done, bool idle = false) {
        // The condition does the pumping itself, so each check comes after a pump and a dispatch
        // and sees whatever they delivered. With idle set, done is not asked at all, which is why
        // those callers pass a lambda that returns false.
        return LevelServiceProcess::waitFor([&] {
            http->pump();
            http->dispatchResponses();
            if (idle)
                return client.listenerCount() == 0 && http->activeWorkers() == 0;
            return done();
        });
    }
    uint32_t flags() const { return content->loader().flags(); }
    // True when every bit asked for is set, whatever else is set. The tests wait with this and
    // then compare flags() as a whole to catch bits that should not be there.
    bool has(uint32_t bits) const { return (flags() & bits) == bits; }
    std::string dataFile(const std::string& name) const { return tree.path("xdg/Quillow/data/" + name); }
    std::string cacheFile(const std::string& name) const { return tree.path("xdg/Quillow/cache/" + name); }

    static LevelServiceProcess* service;
    TempTree tree;
    ScopedEnv dataHome{"XDG_DATA_HOME", tree.path("xdg").c_str()};
    std::unique_ptr<HttpClient> http;
    WebServiceClient client;
    SaveManager save;
    std::unique_ptr<OnlineContent> content;
};

LevelServiceProcess* OnlineLoaderLoopbackTest::service = nullptr;

TEST_F(OnlineLoaderLoopbackTest, FlagsFollowTheProbeAndTheList) {
    service->addStaticFile(kListPath, onlineList(1));
    // The service and its request log outlive a single test, so only the growth from here on is
    // counted.
    const size_t probesBefore = service->begun("").size();
    OnlineLoader& loader = content->loader();
    loader.start();
    EXPECT_EQ(flags(), OnlineLoader::started);
    loader.start(); // during the probe: nothing
    ASSERT_TRUE(runUntil([&] { return has(OnlineLoader::connectionAvailable); }));
    EXPECT_EQ(flags(),
              OnlineLoader::started | OnlineLoader::connectionAvailable | OnlineLoader::levelListRequested);
    ASSERT_TRUE(runUntil([&] { return has(OnlineLoader::levelListSettled); }));
    // Written as numbers so that the bit values themselves are pinned: 0x1 + 0x2 + 0x8 + 0x10 =
    // 0x1b.
    EXPECT_EQ(flags(), 0x1u | 0x2u | 0x8u | 0x10u);
    loader.start(); // after the list settled: nothing
    EXPECT_EQ(flags(), 0x1bu);
    ASSERT_TRUE(runUntil([] { return false; }, true));
    EXPECT_EQ(service->begun("").size() - probesBefore, 2u) << "one probe and one list";
}

// A start after a failed probe is not ignored the way a start during a probe or after a settled
// list is. It drops noConnection and probes again, here against a host that answers, and ends with
// the same 0x1b as a first run that succeeds.
TEST_F(OnlineLoaderLoopbackTest, AFailedProbeLetsTheNextStartBeginAgain) {
    useProbeHost("refused.test");
    content->loader().start();
    ASSERT_TRUE(runUntil([&] { return has(OnlineLoader::noConnection); }));
    EXPECT_EQ(flags(), OnlineLoader::started | OnlineLoader::noConnection);

    useProbeHost("levels.test");
    service->addStaticFile(kListPath, onlineList(1));
    content->loader().start();
    EXPECT_EQ(flags(), OnlineLoader::started) << "every other bit cleared";
    ASSERT_TRUE(runUntil([&] { return has(OnlineLoader::levelListSettled); }));
    EXPECT_EQ(flags(), 0x1bu);
}

// Replacing the list and announcing new levels are separate results. Going from one level to one
// other level (1000001 to 1000009) replaces the file but leaves newOnlineLevelsFlag false, while
// going from 1 to 2, or from no list to 2, sets it. A reply that is cut short or missing leaves
// the local file as it was.
TEST_F(OnlineLoaderLoopbackTest, ListRepliesReplaceTheLocalListOnlyWhenWellFormed) {
    struct Case {
        const char* name;
        std::string local;  // empty: no local file
        std::string served; // empty: nothing served (404)
        bool replaced;
        int levels; // listed afterwards
        bool newLevels;
    } cases[] = {
        {"not well formed", onlineList(1), "<online><sp_levels>", false, 1, false},
        {"not there", onlineList(1), "", false, 1, false},
        {"as many levels", onlineList(1),
         R"(<online><sp_levels><pack id="5"><dawn><level id="1000009"/></dawn></pack></sp_levels></online>)",
         true, 1, false},
        {"more levels", onlineList(1), onlineList(2), true, 2, true},
        {"a first list", "", onlineList(2), true, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(tree.path("xdg/Quillow/data/online_levels.xml"));
        if (!c.local.empty())
            tree.write("xdg/Quillow/data/online_levels.xml", c.local);
        std::filesystem::remove(service->tree.path(std::string("static/") + kListPath));
        if (!c.served.empty())
            service->addStaticFile(kListPath, c.served);
        OnlineContent::newOnlineLevelsFlag = false;
        // The previous row may have marked pack 5 as new, and its loader has already settled.
        // Without a fresh save and content the wait below would end at once and the checks would
        // read old state.
        save.reset();
        makeContent();
        content->load();
        ASSERT_TRUE(runUntil([&] { return has(OnlineLoader::levelListSettled); }));
        const std::string expected = c.replaced ? c.served : c.local;
        EXPECT_EQ(TempTree::read(dataFile("online_levels.xml")), expected);
        EXPECT_EQ(content->onlineLevelCount(), c.levels);
        EXPECT_EQ(OnlineContent::newOnlineLevelsFlag, c.newLevels);
        // The mark follows replaced, not newLevels: a list with as many levels as before marks the
        // pack although it does not set the flag.
        EXPECT_EQ(save.isPackNew(5, false), c.replaced)
            << "an accepted list marks its packs with unplayed levels";
        ASSERT_TRUE(runUntil([] { return false; }, true));
    }
}

// The lists differ in length so that the count tells which one is in use: 3 from the local file, 1
// from the server, and 4 written to disk afterwards, which the second load() must not pick up.
TEST_F(OnlineLoaderLoopbackTest, LoadingTwiceReadsNothingTheSecondTime) {
    service->addStaticFile(kListPath, onlineList(1));
    tree.write("xdg/Quillow/data/online_levels.xml", onlineList(3));
    content->load();
    EXPECT_TRUE(content->isLoaded());
    EXPECT_EQ(content->onlineLevelCount(), 3);
    ASSERT_TRUE(runUntil([&] { return has(OnlineLoader::levelListSettled); }));
    EXPECT_EQ(content->onlineLevelCount(), 1);
    tree.write("xdg/Quillow/data/online_levels.xml", onlineList(4));
    const size_t requests = service->begun("").size();
    content->load();
    EXPECT_EQ(content->onlineLevelCount(), 1);
    ASSERT_TRUE(runUntil([] { return false; }, true));
    EXPECT_EQ(service->begun("").size(), requests) << "no second probe";
}

TEST_F(OnlineLoaderLoopbackTest, EachFeedsImageReplyReachesItsOwnFeed) {
    // The level world's image is held back until the main menu's has arrived.
    const std::string worldNews =
        R"(<news><item id="3" img_url="https://levels.test/hook/hold?name=world&amp;size=7"/></news>)";
    const std::string menuNews =
        R"(<news><item id="1" img_url="https://levels.test/hook/bytes?size=5"/></news>)";
    tree.write("xdg/Quillow/cache/lw_news_item_1.jpg", "old");
    OnlineLoader& loader = content->loader();
    loader.onLevelWorldNewsReceived(reinterpret_cast<const unsigned char*>(worldNews.data()),
                                    static_cast<uint32_t>(worldNews.size()));
    loader.onMainMenuNewsReceived(reinterpret_cast<const unsigned char*>(menuNews.data()),
                                  static_cast<uint32_t>(menuNews.size()));
    EXPECT_EQ(TempTree::read(dataFile("lw_news.xml")), worldNews);
    EXPECT_FALSE(std::filesystem::exists(cacheFile("lw_news_item_1.jpg"))) << "an older item's image";
    // Feed 0 is the level world and feed 2 the main menu. Both images are already requested when
    // the two calls return, and no probe or list bit is set because start() was not called.
    const uint32_t requested = OnlineLoader::newsSettled(0) | OnlineLoader::imageRequested(0) |
                               OnlineLoader::newsSettled(2) | OnlineLoader::imageRequested(2);
    EXPECT_EQ(flags(), requested);

    // The menu's image was requested second and arrives first, so matching replies to feeds by the
    // order of the requests would set imageReady(0) here. The sizes, 5 and 7 bytes, tell the two
    // files apart.
    ASSERT_TRUE(runUntil([&] { return has(OnlineLoader::imageReady(2)); }));
    EXPECT_EQ(flags(), requested | OnlineLoader::imageReady(2));
    EXPECT_EQ(TempTree::read(cacheFile("menu_news_item_1.jpg")).size(), 5u);
    EXPECT_FALSE(content->isNewsImageReady(0));
    EXPECT_TRUE(content->isNewsImageReady(2));

    service->release("world");
    ASSERT_TRUE(runUntil([&] { return has(OnlineLoader::imageReady(0)); }));
    EXPECT_EQ(TempTree::read(cacheFile("lw_news_item_3.jpg")).size(), 7u);
    EXPECT_EQ(flags(), requested | OnlineLoader::imageReady(0) | OnlineLoader::imageReady(2));
}

// The 404 carries three bytes of body, so it is the status that must keep the file from being
// written.
TEST_F(OnlineLoaderLoopbackTest, AFailedImageDownloadClearsOnlyItsRequest) {
    const std::string news =
        R"(<news><item id="2" img_url="https://levels.test/hook/bytes?size=3&amp;status=404"/></news>)";
    OnlineLoader& loader = content->loader();
    loader.onPauseNewsReceived(reinterpret_cast<const unsigned char*>(news.data()),
                               static_cast<uint32_t>(news.size()));
    EXPECT_TRUE(has(OnlineLoader::imageRequested(3)));
    // Waiting for a bit to go away would succeed at once if it had not been set, hence the check
    // just before.
    ASSERT_TRUE(runUntil([&] { return !has(OnlineLoader::imageRequested(3)); }));
    EXPECT_EQ(flags(), OnlineLoader::newsSettled(3));
    EXPECT_FALSE(std::filesystem::exists(cacheFile("pause_news_item_2.jpg")));
}

} // namespace
