#pragma once

// The community's screens over the sample data's layouts, sheets and texts (the pack screens'
// fixture: a director with a 1136 x 640 view and no window, the program's save in a temporary user
// folder), with online content and a level-service client of their own. The client's HTTP client
// runs on a fake transport that answers by the path asked: the test sets the status and body of
// each path (the longest part of the address given wins), or cuts the connection; with holding set, a
// transfer waits until the test releases it.
#include "tests/menus/packs/PackScreenFixture.h"
#include "tests/support/SheetFrames.h"

#include "community/feeds/CommunityFeedLayer.h"
#include "community/feeds/CommunityFeedMonitor.h"
#include "community/feeds/CommunityServices.h"
#include "community/scene/CommunityScene.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/textures/Image.h"
#include "menus/community/CommunityNewsLayer.h"
#include "online/content/OnlineContent.h"
#include "online/content/OnlineLoader.h"
#include "online/http/HttpClient.h"
#include "online/http/ResponseStore.h"
#include "online/service/WebServiceClient.h"
#include "platform/FakeHttpTransport.h"
#include "ui/screens/PopupLayer.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace communitytest {

constexpr const char* kServiceHost = "levels.quillow.invalid";
constexpr const char* kStaticHost = "static.quillow.invalid";
constexpr const char* kProbeHost = "probe.quillow.invalid";

// What the fake service answers on a path: a status and a body, or a cut connection.
struct Answer {
    int32_t status = 200;
    std::string body;
    bool cut = false;
};

// A feed of the reply, as the service writes it.
inline std::string feedJson(const std::string& name, const std::string& filter, int32_t count,
                            const std::string& picture = "") {
    return R"({"Name":")" + name + R"(","FilterName":")" + filter + R"(","ThumbnailUrl":")" +
           (picture.empty() ? std::string("https://") + kStaticHost + "/feeds/" + filter + ".jpg" : picture) +
           R"(","CountOfLevels":)" + std::to_string(count) + "}";
}

inline std::string feedList(int32_t count, const std::string& prefix = "newest_") {
    std::string text = "[";
    for (int32_t i = 0; i < count; ++i)
        text += (i ? "," : "") + feedJson("Feed " + std::to_string(i), prefix + std::to_string(i), 10 + i);
    return text + "]";
}

// A picture of the size, as PNG bytes.
inline std::string pngPicture(const TempTree& tree, int width, int height) {
    std::vector<unsigned char> pixels(size_t(width) * height * 4, 180);
    auto* image = new engine::Image();
    EXPECT_TRUE(image->initWithRawData(pixels.data(), int(pixels.size()), width, height, 8, false));
    EXPECT_TRUE(image->saveToFile(tree.path("picture.png"), true));
    image->release();
    return TempTree::read(tree.path("picture.png"));
}

// Every label's text below the node.
inline void collectTexts(engine::Node* node, std::vector<std::string>& out) {
    if (auto* label = dynamic_cast<engine::LabelBMFont*>(node))
        out.push_back(label->getText());
    const uint32_t count = node->getChildCount();
    for (uint32_t i = 0; i < count; ++i)
        collectTexts(static_cast<engine::Node*>(node->getChildren()->objectAtIndex(i)), out);
}

} // namespace communitytest

class CommunityTest : public PackScreenTest {
protected:
    void SetUp() override {
        PackScreenTest::SetUp();
        for (const char* sheet :
             {"UI Assets/UI-Assets.plist", "menus/multiplayer-1.plist", "menus/multiplayer-2.plist"})
            addSheetFrames(sheet);
        engine::engineHooks().localizedText = [](const std::string& key) { return localizedText(key); };
        engine::engineHooks().localizedFontFile = [] { return std::string(localizedFontFile()); };
        auto owned = std::make_unique<FakeHttpTransport>(
            [this](const HttpTransferRequest& request) {
                {
                    std::lock_guard lock(answersMutex);
                    const auto* body = reinterpret_cast<const char*>(request.body);
                    if (body && request.bodyLength)
                        bodies[request.url].assign(body, request.bodyLength);
                    sentBodies.emplace_back(request.url,
                                            body ? std::string(body, request.bodyLength) : std::string());
                }
                return answerFor(request.url);
            },
            holding);
        transport = owned.get();
        http.setup(std::make_unique<ResponseStore>(), std::move(owned));
        client.setHttpClient(&http);
        const WebServiceClient::Hosts hosts{communitytest::kServiceHost, communitytest::kStaticHost};
        client.setHosts(hosts, hosts, communitytest::kProbeHost);
        content = std::make_unique<OnlineContent>();
        content->setSaveManager(&SaveManager::instance());
        content->loader().setClient(&client);
        CommunityServices::client = &client;
        CommunityServices::content = content.get();
        CommunityNewsLayer::onlineContent = content.get();
    }
    void TearDown() override {
        transport->releaseAll();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (http.activeWorkers() != 0 && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
        if (engine::ActionManager* actions = engine::engineActionManager())
            actions->removeAllActions();
        if (community) {
            community->release();
            community = nullptr;
        }
        // A popup left open stays the director's overlay node.
        director()->setOverlayNode(nullptr);
        engine::PoolManager::purge();
        http.clearResponses();
        PackScreenTest::TearDown();
        CommunityScene::makePageLayer = nullptr;
        CommunityServices::client = nullptr;
        CommunityServices::content = nullptr;
        CommunityNewsLayer::onlineContent = nullptr;
        CommunityFeedMonitor::clearPictureInFlight();
        content.reset();
    }

    HttpTransferResult answerFor(const std::string& url) {
        std::lock_guard lock(answersMutex);
        HttpTransferResult result;
        // The longest part of the address that has an answer.
        communitytest::Answer answer;
        size_t longest = 0;
        for (const auto& [part, given] : answers) {
            if (url.find(part) != std::string::npos && part.size() > longest) {
                answer = given;
                longest = part.size();
            }
        }
        if (answer.cut)
            return result; // not completed: the connection was cut
        result.completed = true;
        result.status = answer.status;
        result.bytes.assign(answer.body.begin(), answer.body.end());
        return result;
    }
    void answer(const std::string& pathPart, communitytest::Answer given) {
        std::lock_guard lock(answersMutex);
        answers[pathPart] = std::move(given);
    }

    // A community scene run by the director (and kept by the test), over sceneWorld.
    CommunityScene* open(int32_t page, int32_t errorKind = 0) {
        community = CommunityScene::create(sceneWorld, page, errorKind);
        EXPECT_NE(community, nullptr);
        if (community) {
            community->retain();
            director()->replaceScene(community);
            frame(0.0f);
        }
        return community;
    }
    CommunityFeedLayer* feedLayer() const {
        return community ? dynamic_cast<CommunityFeedLayer*>(
                               community->findChildByTag(CommunityScene::kFeedListTag))
                         : nullptr;
    }
    // One frame of the director, then the replies.
    void step(float dt = 1.0f / 60.0f) {
        frame(dt);
        http.pump();
        http.dispatchResponses();
        engine::PoolManager::purge();
    }
    // Frames until the condition holds (the transfers run on threads of their own).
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
    // The feed list shown with the reply's feeds, slid in.
    CommunityFeedLayer* openFeedList(const std::string& feeds) {
        answer("/api/feeds", {200, feeds});
        open(1);
        CommunityFeedLayer* layer = feedLayer();
        EXPECT_NE(layer, nullptr);
        if (!layer)
            return nullptr;
        EXPECT_TRUE(runUntil(
            [&] { return layer->listShown() || layer->findChildByTag(CommunityFeedLayer::kPopupTag); }));
        EXPECT_TRUE(
            runUntil([&] { return layer->menuAnimationDirection() == engine::ui::MenuAnimator::kIdle; }));
        return layer;
    }
    std::vector<std::string> startedPaths() {
        std::vector<std::string> paths;
        for (const std::string& url : transport->started()) {
            const size_t host = url.find("://");
            const size_t path = host == std::string::npos ? 0 : url.find('/', host + 3);
            paths.push_back(path == std::string::npos ? url : url.substr(path));
        }
        return paths;
    }

    bool holding = false;
    FakeHttpTransport* transport = nullptr;
    HttpClient http;
    WebServiceClient client;
    std::unique_ptr<OnlineContent> content;
    CommunityScene* community = nullptr;
    // The world the scenes open over; none by default (the pages then show on black).
    World* sceneWorld = nullptr;
    std::mutex answersMutex;
    std::map<std::string, communitytest::Answer> answers;
    // The last body sent to each address.
    std::map<std::string, std::string> bodies;
    // Every transfer's address and body, in the order they were answered.
    std::vector<std::pair<std::string, std::string>> sentBodies;
    std::vector<std::pair<std::string, std::string>> bodiesSent() {
        std::lock_guard lock(answersMutex);
        return sentBodies;
    }
};
