#pragma once

// The online level list over an online level list of the test's making: the pack screens' fixture
// (sample layouts, sheets, texts, the program's save in a temporary user folder, a 1136 x 640 view)
// with an online content store and a level-service client of the test's own, which no request
// leaves: the client knows no host, so a card's download is refused and it shows the static picture.
#include "tests/menus/packs/PackScreenFixture.h"
#include "tests/support/SheetFrames.h"

#include "engine/scene/sprites/Sprite.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "menus/online/OnlineLevelListLayer.h"
#include "menus/online/OnlineLevelMonitor.h"
#include "online/content/OnlineContent.h"
#include "online/content/OnlineLoader.h"
#include "online/service/WebServiceClient.h"

#include <memory>
#include <string>
#include <vector>

namespace onlinetest {

struct Level {
    int32_t id;
    std::string name;
    std::string author;
};

// Levels 1000001 and on, named "Level <n>" by "Author <n>".
inline std::vector<Level> numberedLevels(int32_t count, int32_t firstId = 1000001) {
    std::vector<Level> levels;
    for (int32_t i = 0; i < count; ++i)
        levels.push_back({firstId + i, "Level " + std::to_string(i), "Author " + std::to_string(i)});
    return levels;
}

inline std::string escapeXml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The online level list with the levels in the pack's "dawn" of the single-player list, their
// thumbnails and data on the host.
inline std::string onlineList(int32_t pack, const std::vector<Level>& levels,
                              const std::string& host = "static.test") {
    std::string text = "<online_levels><sp_levels><pack id=\"" + std::to_string(pack) + "\"><dawn>";
    for (const Level& level : levels) {
        const std::string id = std::to_string(level.id);
        text += "<level id=\"" + id + "\" version=\"1\" name=\"" + escapeXml(level.name) + "\" author=\"" +
                escapeXml(level.author) + "\" thumb_url=\"https://" + host + "/thumbs/" + id +
                ".jpg\" data_url=\"https://" + host + "/levels/" + id + ".dat\"/>";
    }
    return text + "</dawn></pack></sp_levels></online_levels>";
}

inline std::string sampleThumbnail(int32_t levelId) {
    return packtest::readText(std::string(QUILLOW_SAMPLE_DATA) + "/../online/thumbs/" +
                              std::to_string(levelId) + ".jpg");
}

} // namespace onlinetest

class OnlineListTest : public PackScreenTest {
protected:
    void SetUp() override {
        PackScreenTest::SetUp();
        addSheets();
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        content = std::make_unique<OnlineContent>();
        content->setSaveManager(&SaveManager::instance());
        content->loader().setClient(&client);
        OnlineLevelListLayer::serviceClient = &client;
        OnlineLevelListLayer::onlineContent = content.get();
        setOnlineLevelsProvider([this]() -> const XmlNode* { return content->onlineLevelsRoot(); });
    }
    void TearDown() override {
        PackScreenTest::TearDown();
        OnlineLevelListLayer::serviceClient = nullptr;
        OnlineLevelListLayer::onlineContent = nullptr;
        content.reset();
        world.reset();
    }

    // The director's end takes the sheets with it.
    static void addSheets() {
        for (const char* sheet : {"UI Assets/UI-Assets.plist", "editor/usercontent.plist"})
            addSheetFrames(sheet);
    }
    void restart() {
        restartDirector();
        addSheets();
    }
    void useList(int32_t pack, const std::vector<onlinetest::Level>& levels) {
        ASSERT_TRUE(content->parseOnlineLevels(onlinetest::onlineList(pack, levels)));
    }
    // The list screen of the pack in the test's scene, slid in.
    OnlineLevelListLayer* open(int32_t pack, GameSetup setup = GameSetup()) {
        OnlineLevelListLayer* layer = OnlineLevelListLayer::create(world.get(), pack, setup);
        EXPECT_NE(layer, nullptr);
        if (layer) {
            scene->addChildWithZAndTag(layer, 1, 42);
            frames(60);
        }
        return layer;
    }
    // The opacity the card's layout tree was given, as its new badge holds it.
    static int opacityOf(OnlineLevelMonitor* card) {
        auto* badge =
            dynamic_cast<engine::Sprite*>(card->layout()->findChildByTag(OnlineLevelMonitor::kNewBadgeTag));
        return badge ? badge->getOpacity() : -1;
    }
    // The centre of a card on the screen.
    static engine::Point centreOf(engine::Node* node) {
        const engine::Size size = node->getContentSize();
        return node->convertToWorldSpace(engine::Point(size.width * 0.5f, size.height * 0.5f));
    }
    void tap(OnlineLevelListLayer* layer, const engine::Point& from, const engine::Point& to) {
        engine::Touch* touch = touchAt(from);
        ASSERT_TRUE(layer->onTouchBegan(touch, nullptr));
        moveTouch(touch, to);
        layer->onTouchMoved(touch, nullptr);
        layer->onTouchEnded(touch, nullptr);
    }

    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
    WebServiceClient client;
    std::unique_ptr<OnlineContent> content;
};
