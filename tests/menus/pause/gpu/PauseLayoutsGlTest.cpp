// The layouts of the screens over a running level: each holds the nodes its screen looks up, of the
// class the screen uses them as; and a picture of each screen as it shows.
#include "tests/menus/pause/gpu/PauseSceneFixture.h"
#include "tests/support/LayoutContract.h"

#include "engine/scene/node/LayerColor.h"
#include "menus/pause/MissionBriefLayer.h"
#include "menus/pause/PauseOptionsLayer.h"
#include "menus/pause/SkipCheckpointPopup.h"
#include "services/util/LayoutLoading.h"

#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using Kind = LayoutNodeKind;
using Part = LayoutContractRow;

// A plain button (background item 100/0, label 1), a two-form button (item 0 with label 0 and
// background 100/0), an icon button (item 0/0, icon 1) and the social button.
std::vector<Part> plain(int32_t tag) {
    return {{{tag, 100, 0}, Kind::MenuItem}, {{tag, 1}, Kind::BMFontLabel}};
}
std::vector<Part> twoForm(int32_t tag) {
    return {{{tag, 0, 0}, Kind::BMFontLabel}, {{tag, 0, 100, 0}, Kind::MenuItem}, {{tag, 0, 1}, Kind::Any}, {{tag, 0, 2}, Kind::Any}};
}
std::vector<Part> icon(int32_t tag) {
    return {{{tag, 0, 0}, Kind::MenuItem}, {{tag, 1}, Kind::Sprite}};
}
std::vector<Part> social() {
    return {{{452, 0, 0, 0}, Kind::MenuItem}, {{452, 0, 1}, Kind::Sprite}, {{452, 0, 2}, Kind::Sprite}};
}
std::vector<Part> community(int32_t tag, int32_t label) {
    return {{{tag, 10, 100, 0}, Kind::MenuItem}, {{tag, 10, label}, Kind::BMFontLabel}};
}
std::vector<Part> missions() {
    return {{{0}, Kind::Sprite}, {{1}, Kind::Sprite}, {{2}, Kind::Sprite},
            {{3}, Kind::BMFontLabel},  {{4}, Kind::BMFontLabel},  {{5}, Kind::BMFontLabel}};
}
std::vector<Part> join(std::initializer_list<std::vector<Part>> lists) {
    std::vector<Part> all;
    for (const auto& list : lists)
        all.insert(all.end(), list.begin(), list.end());
    return all;
}

class PauseLayoutsGlTest : public PauseSceneFixture {
public:
    PauseLayoutsGlTest() : PauseSceneFixture(1138, 640) {}
};

TEST_F(PauseLayoutsGlTest, EveryLayoutHoldsTheNodesItsScreenUses) {
    const std::vector<Part> info = {{{10000}, Kind::Any},      {{10000, 100}, Kind::BMFontLabel}, {{10000, 201}, Kind::BMFontLabel},
                                    {{10000, 301}, Kind::BMFontLabel}, {{10000, 401}, Kind::BMFontLabel}, {{10000, 601}, Kind::BMFontLabel},
                                    {{10000, 701}, Kind::BMFontLabel}, {{100}, Kind::Any, {500, 60}}, {{100, 100}, Kind::TTFLabel}, {{100, 101}, Kind::TTFLabel}};
    const std::vector<Part> communityButtons =
        join({community(101, 0), community(103, 1), community(104, 1), community(106, 1), {{{10, 102}, Kind::BMFontLabel}}});
    const std::vector<std::pair<const char*, std::vector<Part>>> layouts = {
        {"menu-pause-story.ccbi",
         join({{{{469}, Kind::BMFontLabel}, {{20}, Kind::Any}, {{427}, Kind::Any}}, plain(2), plain(401), icon(400),
               twoForm(0), twoForm(7), twoForm(3), social()})},
        {"menu-pause-rerun.ccbi",
         join({{{{536}, Kind::BMFontLabel}, {{738, 0}, Kind::BMFontLabel}, {{12}, Kind::BMFontLabel}, {{13}, Kind::BMFontLabel},
                {{14}, Kind::BMFontLabel}, {{15}, Kind::BMFontLabel}},
               plain(400), plain(401), icon(402), twoForm(6), twoForm(7), social(), missions()})},
        {"menu-mp-pause.ccbi",
         join({{{{469}, Kind::BMFontLabel}, {{3}, Kind::BMFontLabel}, {{4}, Kind::BMFontLabel}, {{7}, Kind::BMFontLabel}, {{8}, Kind::BMFontLabel},
                {{11}, Kind::BMFontLabel}},
               plain(400), plain(401), twoForm(44)})},
        {"community-pause-menu.ccbi",
         join({info, communityButtons, community(102, 0), icon(402), twoForm(105), social(),
               {{{12}, Kind::BMFontLabel}, {{13}, Kind::BMFontLabel}}})},
        {"community-pause-menu-mp.ccbi",
         join({info, communityButtons,
               {{{20000, 0}, Kind::BMFontLabel}, {{20000, 100}, Kind::BMFontLabel}, {{20000, 401}, Kind::BMFontLabel},
                {{107, 100, 0, 0}, Kind::MenuItem}, {{107, 200, 0, 0}, Kind::MenuItem}, {{107, 100, 1}, Kind::BMFontLabel}}})},
        {"editor-pause-menu.ccbi",
         join({{{{100}, Kind::TTFLabel}, {{205, 305, 0, 0}, Kind::MenuItem}, {{205, 305, 1}, Kind::BMFontLabel},
                {{206, 306, 0, 0}, Kind::MenuItem}, {{207}, Kind::Any, {256, 192}}, {{207, 302}, Kind::Any}},
               community(200, 0), community(201, 1), community(202, 0), community(203, 0), community(204, 1)})},
        {"news-icon.ccbi", {{{0, 0}, Kind::MenuItem}}},
        {"menu-options-pause.ccbi",
         join({{{{}, Kind::Any, {600, 420}}, {{5}, Kind::Any}, {{8}, Kind::BMFontLabel}, {{55}, Kind::BMFontLabel}, {{765}, Kind::Any}}, icon(400)})},
        {"menu-mission-brief.ccbi",
         join({{{{10}, Kind::BMFontLabel}, {{7}, Kind::BMFontLabel}, {{8}, Kind::BMFontLabel}, {{738, 0}, Kind::BMFontLabel}}, plain(400),
               plain(401), icon(402), social(), missions()})},
        {"menu-popup-skip-checkpoint.ccbi",
         {{{545}, Kind::BMFontLabel}, {{122}, Kind::BMFontLabel}, {{0, 0, 0}, Kind::MenuItem}, {{0, 1}, Kind::BMFontLabel},
          {{1, 0, 0}, Kind::MenuItem}, {{1, 1}, Kind::BMFontLabel}, {{2}, Kind::Any}}},
    };
    for (const auto& [file, parts] : layouts) {
        EXPECT_TRUE(checkLayoutContract(file, parts));
    }
}

// Writes the picture when QUILLOW_PICTURES names a folder (to look at them).
void keep(const golden::Image& image, const std::string& name) {
    if (const char* folder = std::getenv("QUILLOW_PICTURES")) {
        golden::writePng(std::string(folder) + "/" + name + ".png", image);
    }
}

TEST_F(PauseLayoutsGlTest, EachScreenDraws) {
    // Each screen alone on a scene of its own over a plain backdrop, for a world that draws nothing.
    struct Case {
        const char* name;
        std::function<void(World&)> set;
        std::function<engine::Node*(World&)> make;
    };
    const auto pauseMenu = [](World& w) -> engine::Node* { return PauseMenuLayer::create(&w); };
    const Case cases[] = {
        {"pause-story", [](World&) {}, pauseMenu},
        {"pause-rerun", [](World& w) { w.m_levelInfo->rerun = true; }, pauseMenu},
        {"pause-multiplayer", [](World& w) { w.m_levelInfo->mode = 1; }, pauseMenu},
        {"pause-community",
         [](World& w) {
             OnlineContent::instance().currentLevel().serviceLevelId = "community-1";
             OnlineContent::instance().currentLevel().levelName = "Windy Hills";
             OnlineContent::instance().currentLevel().authorName = "Wren";
             w.m_levelInfo->userLevel = true;
         },
         pauseMenu},
        {"pause-editor", [](World& w) { w.m_levelInfo->testPlay = true; }, pauseMenu},
        {"pause-options", [](World&) {},
         [](World& w) -> engine::Node* { return PauseOptionsLayer::create(&w, true); }},
        {"mission-brief", [](World&) {},
         [](World& w) -> engine::Node* { return MissionBriefLayer::create(&w, false); }},
        {"skip-checkpoint", [](World&) {},
         [](World& w) -> engine::Node* { return SkipCheckpointPopup::create(&w); }},
    };
    // The worlds outlive the scenes that show their screens.
    NullWorldRenderer renderer;
    std::vector<std::unique_ptr<World>> worlds;
    for (const Case& c : cases) {
        worlds.push_back(std::make_unique<World>(nullptr, &renderer, new LevelInfo(0)));
        World& alone = *worlds.back();
        alone.setupSinglePlayer(0);
        alone.m_level->levelNumber = 1;
        alone.m_save = &save;
        c.set(alone);
        engine::Scene* backdrop = engine::Scene::create();
        backdrop->addChild(engine::LayerColor::create(engine::Color4B{70, 110, 160, 255}));
        engine::Node* screen = c.make(alone);
        ASSERT_NE(screen, nullptr) << c.name;
        backdrop->addChildWithZAndTag(screen, 10, 4);
        if (engine::Director::instance()->getRunningScene())
            director()->replaceScene(backdrop);
        else
            director()->runWithScene(backdrop);
        run(0.5f);
        const golden::Image image = picture();
        keep(image, c.name);
        // Something of the screen is drawn over the backdrop's one colour.
        bool varied = false;
        for (size_t i = 3; i < image.rgb.size() && !varied; i += 3)
            varied = image.rgb[i] != image.rgb[0] || image.rgb[i + 1] != image.rgb[1];
        EXPECT_TRUE(varied) << c.name;
        OnlineContent::instance().currentLevel().clear();
    }
    director()->replaceScene(engine::Scene::create());
    frame();
    frame();
}

} // namespace
