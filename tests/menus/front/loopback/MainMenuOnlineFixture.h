#pragma once

// The main-menu layer in a director without a window (1138 x 640 points), with an online content of
// the test's own whose loader and thumbnails talk to the local level service over TLS on loopback.
// The user folder is the progress fixture's: the online level list, the news and the thumbnails' copies a
// test puts there are what the menu finds. Each frame pumps the HTTP client first, as the main-menu
// scene does.
#include "../FrontProgress.h"

#include "tests/support/FileText.h"
#include "tests/support/LevelServiceProcess.h"
#include "tests/support/SceneTestSupport.h"
#include "tests/support/SheetFrames.h"
#include "tests/support/TempTree.h"

#include "engine/core/base/PoolManager.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/actions/ActionManager.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/textures/TextureCache.h"
#include "menus/common/MenuLayers.h"
#include "menus/front/FrontServices.h"
#include "menus/front/MainMenuLayer.h"
#include "online/content/OnlineContent.h"
#include "online/content/OnlineLoader.h"
#include "online/http/HttpClient.h"
#include "online/http/ResponseStore.h"
#include "online/service/WebServiceClient.h"
#include "platform/CurlHttpTransport.h"
#include "services/levels/LevelDatabase.h"
#include "services/localisation/Localisation.h"
#include "services/user/UserFolder.h"
#include "ui/reader/LayoutFileCache.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

class MainMenuOnlineFixture : public SceneGraphTest {
public:
    static constexpr int kWidth = 1138;
    static constexpr int kHeight = 640;
    static constexpr const char* kListPath = "online/onlinelevels.xml";

    static void SetUpTestSuite() { service = new LevelServiceProcess(); }
    static void TearDownTestSuite() {
        delete service;
        service = nullptr;
    }

    static std::string readFile(const std::string& path) { return readFileText(path); }
    // A JPEG of our own fixtures.
    static std::string jpegBytes() { return readFile(std::string(QUILLOW_FIXTURES) + "/images/colour.jpg"); }

    // One level of an online level list.
    struct ListLevel {
        int32_t id;
        const char* name = "Level";
        const char* author = "Author";
        bool thumbnail = true;
    };
    // An online level list whose pack 4 holds these levels in the single-player and the multiplayer
    // list (either may be empty) and whose pack 5 holds one more level of each.
    static std::string onlineList(const std::vector<ListLevel>& sp, const std::vector<ListLevel>& mp) {
        const auto levels = [](const std::vector<ListLevel>& list) {
            std::string text;
            for (const ListLevel& level : list) {
                const std::string id = std::to_string(level.id);
                text += "<level id=\"" + id + "\" version=\"2\" name=\"" + level.name + "\" author=\"" +
                        level.author + "\" data_url=\"https://static.test/levels/" + id + ".dat\"";
                if (level.thumbnail)
                    text += " thumb_url=\"https://static.test/thumbs/" + id + ".jpg\"";
                text += "/>";
            }
            return text;
        };
        return "<online><sp_levels><pack id=\"4\"><dawn>" + levels(sp) +
               "</dawn></pack><pack id=\"5\"><dawn>" + levels({{3000001}}) +
               "</dawn></pack></sp_levels><mp_levels><pack id=\"4\"><dawn>" + levels(mp) +
               "</dawn></pack></mp_levels></online>";
    }

    void SetUp() override {
        SceneGraphTest::SetUp();
        ASSERT_NE(service->port, 0) << service->problem;
        // The service lives for the suite: no list of an earlier test.
        std::filesystem::remove(service->tree.path(std::string("static/") + kListPath));
        engine::FileUtils::instance()->setSearchPaths({std::string(QUILLOW_SAMPLE_DATA) + "/"});
        const std::string texts = readFile(std::string(QUILLOW_SAMPLE_DATA) + "/lang.json");
        ASSERT_TRUE(loadLocalizations(texts.data(), texts.size()));
        addSheetFrames("UI Assets/UI-Assets.plist");
        progress = std::make_unique<FrontProgress>();
        http = std::make_unique<HttpClient>();
        http->setup(std::make_unique<ResponseStore>(),
                    std::make_unique<CurlHttpTransport>(service->settings()));
        client.setHttpClient(http.get());
        useProbeHost("levels.test");
        content = std::make_unique<OnlineContent>();
        content->loader().setClient(&client);
        OnlineContent::newOnlineLevelsFlag = false;
        setOnlineLevelsProvider([this]() -> const XmlNode* { return content->onlineLevelsRoot(); });
        FrontServices::clear();
        FrontServices::onlineContent = [this] { return content.get(); };
        FrontServices::webServiceClient = &client;
        engine::ui::clearLayoutFileCache();
        director()->setView(new RecordingView(&log, kWidth, kHeight));
        director()->setProjection(engine::Director::kProjection2D);
        scene = engine::Scene::create();
        director()->runWithScene(scene);
        frame(0.0f);
    }
    void TearDown() override {
        if (menu) {
            menu->removeFromParentWithCleanup(true);
            menu = nullptr;
        }
        // Nothing may be left in flight for the next test.
        if (http) {
            EXPECT_TRUE(runUntil([] { return false; }, true));
        }
        if (engine::ActionManager* actions = engine::engineActionManager())
            actions->removeAllActions();
        SceneGraphTest::TearDown();
        content.reset();
        setOnlineLevelsProvider(nullptr);
        FrontServices::clear();
        MenuLayers::clear();
        OnlineContent::newOnlineLevelsFlag = false;
        progress.reset();
        resetLocalizations();
        engine::ui::clearLayoutFileCache();
        engine::SpriteFrameCache::destroyInstance();
        engine::TextureCache::destroyInstance();
        engine::FileUtils::purgeFileUtils();
        engine::PoolManager::purge();
    }

    void useProbeHost(const std::string& host) {
        client.setHosts({"levels.test", "static.test"}, {"localhost", "localhost"}, host);
    }
    void serveList(const std::string& text) const { service->addStaticFile(kListPath, text); }
    void serveThumbnail(int32_t id) const {
        service->addStaticFile("thumbs/" + std::to_string(id) + ".jpg", jpegBytes());
    }
    // A file of the user folder (the progress fixture's): "data/..." or "cache/...".
    static std::string userFile(const std::string& name) { return userDataFolder() + name; }
    static void writeUserFile(const std::string& name, const std::string& bytes) {
        const std::filesystem::path file = userFile(name);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    // The requests begun for the level's thumbnail.
    static size_t thumbnailRequests(int32_t id) {
        size_t count = 0;
        for (const Json::Value& line : service->log())
            if (line["event"].asString() == "begin" &&
                line["path"].asString().find("thumbs/" + std::to_string(id)) != std::string::npos)
                ++count;
        return count;
    }

    // The menu, built and added to the running scene.
    MainMenuLayer* makeMenu() {
        menu = MainMenuLayer::create(nullptr, -1);
        EXPECT_NE(menu, nullptr);
        if (menu)
            scene->addChildWithZAndTag(menu, 0, 5);
        return menu;
    }
    // One frame of the scene after the HTTP client's step.
    void step() {
        http->pump();
        http->dispatchResponses();
        frame(1.0f / 60.0f);
    }
    // Steps until the condition holds (or, when idle is set, until nothing is in flight any more).
    bool runUntil(const std::function<bool()>& done, bool idle = false) {
        return LevelServiceProcess::waitFor([&] {
            http->pump();
            http->dispatchResponses();
            if (idle)
                return client.listenerCount() == 0 && http->activeWorkers() == 0;
            if (director()->getRunningScene())
                frame(1.0f / 60.0f);
            return done();
        });
    }

    static LevelServiceProcess* service;
    std::unique_ptr<FrontProgress> progress;
    std::unique_ptr<HttpClient> http;
    WebServiceClient client;
    std::unique_ptr<OnlineContent> content;
    engine::Scene* scene = nullptr;
    MainMenuLayer* menu = nullptr;
};

inline LevelServiceProcess* MainMenuOnlineFixture::service = nullptr;
