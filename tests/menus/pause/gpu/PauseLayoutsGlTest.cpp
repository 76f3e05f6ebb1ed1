// The layouts of the screens over a running level: each holds the nodes its screen looks up, of the
// class the screen uses them as; and a picture of each screen as it shows.
#include "tests/menus/pause/gpu/PauseSceneFixture.h"
#include "tests/support/LayoutContract.h"

#include "engine/core/containers/Array.h"
#include "engine/core/input/PadFocus.h"
#include "engine/scene/menus/MenuItemSprite.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "menus/pause/MissionBriefLayer.h"
#include "menus/pause/PauseOptionsLayer.h"
#include "menus/pause/SkipCheckpointPopup.h"
#include "save/format/SaveLevelRecord.h"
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
    // Each row is a path of tags, followed from the layout's root down, and the kind of node
    // expected at its end. For tag 400 this gives 400/100/0 as the item and 400/1 as the label.
    return {{{tag, 100, 0}, Kind::MenuItem}, {{tag, 1}, Kind::BMFontLabel}};
}
std::vector<Part> twoForm(int32_t tag) {
    // Both forms lie one level deeper than in a plain button, under child 0 of the tag. Children 1
    // and 2 of that node only have to exist, so their class is left open with Kind::Any.
    return {{{tag, 0, 0}, Kind::BMFontLabel},
            {{tag, 0, 100, 0}, Kind::MenuItem},
            {{tag, 0, 1}, Kind::Any},
            {{tag, 0, 2}, Kind::Any}};
}
std::vector<Part> icon(int32_t tag) {
    return {{{tag, 0, 0}, Kind::MenuItem}, {{tag, 1}, Kind::Sprite}};
}
std::vector<Part> social() {
    // The tag is fixed at 452 because the layouts that have this button use the same one. Its item
    // is three levels below it, where the plain and two-form buttons have theirs at two and three.
    return {{{452, 0, 0, 0}, Kind::MenuItem}, {{452, 0, 1}, Kind::Sprite}, {{452, 0, 2}, Kind::Sprite}};
}
std::vector<Part> community(int32_t tag, int32_t label) {
    // These buttons put their parts under a child tagged 10, and the label's tag differs from
    // button to button, hence the second parameter. community(101, 0) expects the item at
    // 101/10/100/0 and the label at 101/10/0.
    return {{{tag, 10, 100, 0}, Kind::MenuItem}, {{tag, 10, label}, Kind::BMFontLabel}};
}
std::vector<Part> missions() {
    // Three sprites, 0 to 2, and their three labels, 3 to 5, lie directly under the layout's root.
    // A layout that uses these rows therefore cannot have a button of its own on tags 0 to 5.
    return {{{0}, Kind::Sprite},      {{1}, Kind::Sprite},      {{2}, Kind::Sprite},
            {{3}, Kind::BMFontLabel}, {{4}, Kind::BMFontLabel}, {{5}, Kind::BMFontLabel}};
}
std::vector<Part> join(std::initializer_list<std::vector<Part>> lists) {
    // The rows are copied in the order given and duplicates are kept, so a row that two lists
    // share is simply checked twice.
    std::vector<Part> all;
    for (const auto& list : lists)
        all.insert(all.end(), list.begin(), list.end());
    return all;
}

// Serves the two tests that need no level in play: one checks the layout files by themselves, the
// other draws each screen for a world made just for it.
class PauseLayoutsGlTest : public PauseSceneFixture {
public:
    PauseLayoutsGlTest() : PauseSceneFixture(1138, 640) {}
};

TEST_F(PauseLayoutsGlTest, EveryLayoutHoldsTheNodesItsScreenUses) {
    // The rows that both community pause menus share, for one player and for several. A change
    // here changes what is demanded of both files.
    const std::vector<Part> info = {{{10000}, Kind::Any},
                                    {{10000, 100}, Kind::BMFontLabel},
                                    {{10000, 201}, Kind::BMFontLabel},
                                    {{10000, 301}, Kind::BMFontLabel},
                                    {{10000, 401}, Kind::BMFontLabel},
                                    {{10000, 601}, Kind::BMFontLabel},
                                    {{10000, 701}, Kind::BMFontLabel},
                                    {{100}, Kind::Any, {500, 60}},
                                    {{100, 100}, Kind::TTFLabel},
                                    {{100, 101}, Kind::TTFLabel}};
    // Also shared by both community menus. The last row is the label at 10/102, directly below the
    // root's node 10; it has nothing to do with the button tagged 102, which only the first of the
    // two menus adds.
    const std::vector<Part> communityButtons = join({community(101, 0),
                                                     community(103, 1),
                                                     community(104, 1),
                                                     community(106, 1),
                                                     {{{10, 102}, Kind::BMFontLabel}}});
    // A tag has a meaning only within its own file: 400 is an icon button in the story's pause
    // menu but a plain one in the menu of a level played again, and 7 is a two-form button there
    // but a bare label in the multiplayer menu. Rows must not be carried over from one entry to
    // another without looking at the layout.
    const std::vector<std::pair<const char*, std::vector<Part>>> layouts = {
        {"menu-pause-story.ccbi", join({{{{469}, Kind::BMFontLabel}, {{20}, Kind::Any}, {{427}, Kind::Any}},
                                        plain(2),
                                        plain(401),
                                        icon(400),
                                        twoForm(0),
                                        twoForm(7),
                                        twoForm(3),
                                        social()})},
        {"menu-pause-rerun.ccbi", join({{{{536}, Kind::BMFontLabel},
                                         {{738, 0}, Kind::BMFontLabel},
                                         {{12}, Kind::BMFontLabel},
                                         {{13}, Kind::BMFontLabel},
                                         {{14}, Kind::BMFontLabel},
                                         {{15}, Kind::BMFontLabel}},
                                        plain(400),
                                        plain(401),
                                        icon(402),
                                        twoForm(6),
                                        twoForm(7),
                                        social(),
                                        missions()})},
        {"menu-mp-pause.ccbi", join({{{{469}, Kind::BMFontLabel},
                                      {{3}, Kind::BMFontLabel},
                                      {{4}, Kind::BMFontLabel},
                                      {{7}, Kind::BMFontLabel},
                                      {{8}, Kind::BMFontLabel},
                                      {{11}, Kind::BMFontLabel}},
                                     plain(400),
                                     plain(401),
                                     twoForm(44)})},
        {"community-pause-menu.ccbi", join({info,
                                            communityButtons,
                                            community(102, 0),
                                            community(108, 1),
                                            icon(402),
                                            twoForm(105),
                                            social(),
                                            {{{12}, Kind::BMFontLabel}, {{13}, Kind::BMFontLabel}}})},
        {"community-pause-menu-mp.ccbi", join({info,
                                               communityButtons,
                                               {{{20000, 0}, Kind::BMFontLabel},
                                                {{20000, 100}, Kind::BMFontLabel},
                                                {{20000, 401}, Kind::BMFontLabel},
                                                {{107, 100, 0, 0}, Kind::MenuItem},
                                                {{107, 200, 0, 0}, Kind::MenuItem},
                                                {{107, 100, 1}, Kind::BMFontLabel}}})},
        {"editor-pause-menu.ccbi", join({{{{100}, Kind::TTFLabel},
                                          {{205, 305, 0, 0}, Kind::MenuItem},
                                          {{205, 305, 1}, Kind::BMFontLabel},
                                          {{206, 306, 0, 0}, Kind::MenuItem},
                                          {{207}, Kind::Any, {256, 192}},
                                          {{207, 302}, Kind::Any}},
                                         community(200, 0),
                                         community(201, 1),
                                         community(202, 0),
                                         community(203, 0),
                                         community(204, 1)})},
        {"news-icon.ccbi", {{{0, 0}, Kind::MenuItem}}},
        {"menu-options-pause.ccbi", join({{{{}, Kind::Any, {600, 420}},
                                           {{5}, Kind::Any},
                                           {{8}, Kind::BMFontLabel},
                                           {{55}, Kind::BMFontLabel},
                                           {{765}, Kind::Any}},
                                          icon(400)})},
        {"menu-mission-brief.ccbi", join({{{{10}, Kind::BMFontLabel},
                                           {{7}, Kind::BMFontLabel},
                                           {{8}, Kind::BMFontLabel},
                                           {{738, 0}, Kind::BMFontLabel}},
                                          plain(400),
                                          plain(401),
                                          icon(402),
                                          social(),
                                          missions()})},
        {"menu-popup-skip-checkpoint.ccbi",
         {{{545}, Kind::BMFontLabel},
          {{122}, Kind::BMFontLabel},
          {{0, 0, 0}, Kind::MenuItem},
          {{0, 1}, Kind::BMFontLabel},
          {{1, 0, 0}, Kind::MenuItem},
          {{1, 1}, Kind::BMFontLabel},
          {{2}, Kind::Any}}},
    };
    // An EXPECT rather than an ASSERT, so one broken layout does not hide the state of those after
    // it.
    for (const auto& [file, parts] : layouts) {
        EXPECT_TRUE(checkLayoutContract(file, parts));
    }
}

// A node's bounding box in world space.
engine::Rect worldBox(engine::Node* node) {
    // The bounding box is in the parent's coordinates, so the parent, not the node itself,
    // converts it, and the node must have one. Converting two opposite corners takes the scale of
    // the ancestors into the size. With a rotated ancestor, the two corners would no longer span
    // the whole node.
    const engine::Rect box = node->getBoundingBox();
    const engine::Point low = node->getParent()->convertToWorldSpace(box.origin);
    const engine::Point high =
        node->getParent()->convertToWorldSpace(engine::Point(box.getMaxX(), box.getMaxY()));
    return engine::Rect(low.x, low.y, high.x - low.x, high.y - low.y);
}

// The picture items of the subtree that show (with every parent shown).
void shownItems(engine::Node* node, std::vector<engine::MenuItemSprite*>& items) {
    // Returning here drops the whole subtree, which is how a visible item under a hidden form of a
    // button stays out of the list. The walk looks at nothing above the node it starts from, and
    // it appends, so the caller passes an empty list.
    if (!node->isVisible())
        return;
    if (auto* item = dynamic_cast<engine::MenuItemSprite*>(node))
        items.push_back(item);
    // A node without children may have no array at all, so the pointer is tested before the count.
    if (engine::Array* children = node->getChildren())
        for (uint32_t i = 0; i < children->count(); ++i)
            shownItems(static_cast<engine::Node*>(children->objectAtIndex(i)), items);
}

// The pause menu of a story level (with the skip button, which a completed level offers), of a level
// played again, and the mission brief, over level 77 at the design size: every button lies inside
// the panel, shows a picture of its own (no blank icon square) and holds its text; and the story's
// pause menu looks as its golden.
class PauseButtonsGlTest : public PauseSceneFixture {
public:
    PauseButtonsGlTest() : PauseSceneFixture(1138, 640) {}

protected:
    // A game scene of its own for level 77 in play, in place of the one running.
    void restart() {
        // One world and render layer at a time: the last scene goes first.
        const bool running = scene != nullptr;
        // Two frames pass after the empty scene is put in, so the director has let go of the old
        // scene before the reference taken by retain() below is given back. On the first call
        // there is no scene yet and this is skipped.
        if (scene) {
            director()->replaceScene(engine::Scene::create());
            frame();
            frame();
            scene->release();
            scene = nullptr;
        }
        WorldRenderLayer* layer = WorldRenderLayer::create();
        ASSERT_NE(layer, nullptr);
        auto made = std::make_unique<World>(nullptr, layer, new LevelInfo());
        made->setupSinglePlayer(0);
        made->levelInfo()->setTipId(1);
        // The plain pointer is taken before the world moves into the scene. It stays good
        // afterwards, because the move hands over ownership and leaves the object where it is.
        world = made.get();
        GameScene* next = GameScene::create(world);
        ASSERT_NE(next, nullptr);
        // The test's own reference, which keeps the scene alive when the director drops it; the
        // next restart() releases it.
        next->retain();
        next->adoptWorld(std::move(made));
        ASSERT_TRUE(world->startLevel(77, 0, "TEST"));
        world->m_save = &save;
        // The order matters: the world's own screens are stored as the inner ones before the
        // pointer is overwritten. The other way round, the wrapper would have itself as its inner
        // object.
        screens.inner = world->m_screens;
        world->m_screens = &screens;
        // The director is started with a scene once and is given replacements after that. The flag
        // was read at the top because the scene pointer has been cleared by now.
        if (running)
            director()->replaceScene(next);
        else
            director()->runWithScene(next);
        scene = next;
        frame();
        frame();
        world->setState(PlayState::Ready);
        world->setState(PlayState::Playing);
        world->clearFade();
    }
};

TEST_F(PauseButtonsGlTest, TheButtonsShowWhatTheyDoAndHoldTheirTexts) {
    // The layout tag finds the layout among the screen's children: 1000 in the pause menu, 0 in
    // the mission brief.
    struct Case {
        const char* name;
        bool rerun;
        bool brief;
        int32_t layoutTag;
        bool golden; // the others show the missions' texts, which are the texts' own matter
    };
    const Case cases[] = {{"pause-menu-story", false, false, 1000, true},
                          {"pause menu of a level played again", true, false, 1000, false},
                          {"mission brief", true, true, 0, false}};
    // The record is set once, before the loop. Each restart() gives its new world the same save,
    // so all three cases see a completed level with its first mission done.
    SaveLevelRecord completed;
    completed.flags = levelCompleted | levelPlayed | levelMission1;
    completed.bestClones = 7;
    completed.bestTime = 3000;
    save.setLevelRecord(77, completed);
    // The blank picture must be found for the comparison below to mean anything, hence the ASSERT
    // that follows.
    engine::SpriteFrame* blank = engine::SpriteFrameCache::instance()->findFrame("UI Assets/icon-button.png");
    ASSERT_NE(blank, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::setPadInUse(); // the keys move the focus: the focused button pulses
        restart();
        // This has to come after restart(), which makes a new LevelInfo, and before the screen is
        // built from it.
        world->levelInfo()->setRerun(c.rerun);
        engine::Node* screen = nullptr;
        if (c.brief) {
            // The brief is put into the scene and the world paused by hand here, while the other
            // cases get their screen from pause().
            screen = MissionBriefLayer::create(world, false);
            ASSERT_NE(screen, nullptr);
            scene->addChildWithZAndTag(screen, 10, 18);
            world->setPaused(true);
            run(0.5f);
        } else {
            screen = pause();
            ASSERT_NE(screen, nullptr);
            run(0.5f);
        }
        engine::Node* layout = screen->findChildByTag(c.layoutTag);
        ASSERT_NE(layout, nullptr);
        const engine::Rect panel = worldBox(layout);
        std::vector<engine::MenuItemSprite*> items;
        shownItems(layout, items);
        // Without a minimum, an empty list would pass, since the loop below would have nothing to
        // check.
        ASSERT_GE(items.size(), 4u);
        for (engine::MenuItemSprite* item : items) {
            // Items sit at different depths of the layout, so both boxes are taken in world space
            // to be comparable. A button that just touches the panel's edge still counts as
            // inside.
            const engine::Rect box = worldBox(item);
            SCOPED_TRACE(testing::Message() << "the button at " << box.getMinX() << ", " << box.getMinY());
            EXPECT_TRUE(box.getMinX() >= panel.getMinX() && box.getMaxX() <= panel.getMaxX() &&
                        box.getMinY() >= panel.getMinY() && box.getMaxY() <= panel.getMaxY())
                << "outside the panel";
            auto* image = dynamic_cast<engine::Sprite*>(item->getNormalImage());
            ASSERT_NE(image, nullptr);
            EXPECT_FALSE(image->isFrameDisplayed(blank)) << "a blank square";
            // An item two levels below its button leads back to it: from 400/100/0 the second
            // parent is 400, and from 0/0/100/0 it is 0/0, which is also where that two-form
            // button has its label. If the second parent is the layout itself, the item belongs to
            // no button and has no text to measure.
            engine::Node* button = item->getParent()->getParent();
            if (button == layout)
                continue; // an arrow of its own
            // Only direct children are searched, and hidden labels are passed over since they do
            // not show.
            engine::Array* children = button->getChildren();
            for (uint32_t i = 0; children && i < children->count(); ++i) {
                auto* label = dynamic_cast<engine::LabelBMFont*>(children->objectAtIndex(i));
                if (!label || !label->isVisible())
                    continue;
                const engine::Rect text = worldBox(label);
                // Four points must stay free on either side: in a button from 100 to 300 the text
                // has to lie between 104 and 296. Only the width is checked, not the height.
                EXPECT_TRUE(text.getMinX() >= box.getMinX() + 4.0f && text.getMaxX() <= box.getMaxX() - 4.0f)
                    << "the text runs past its button";
            }
        }
        if (c.golden) {
            // The case's name is also the golden's name here, so renaming this case means renaming
            // its golden; the other names serve only as trace text.
            EXPECT_TRUE(golden::matchesGolden(c.name, picture()));
        }
    }
}

// Writes the picture when QUILLOW_PICTURES names a folder (to look at them).
void keep(const golden::Image& image, const std::string& name) {
    // With the variable unset, getenv returns null and nothing is written, so an ordinary run
    // leaves no files behind.
    if (const char* folder = std::getenv("QUILLOW_PICTURES")) {
        golden::writePng(std::string(folder) + "/" + name + ".png", image);
    }
}

TEST_F(PauseLayoutsGlTest, EachScreenDraws) {
    // Each screen alone on a scene of its own over a plain backdrop, for a world that draws nothing.
    struct Case {
        const char* name;
        // Runs on the new world before the screen is made, because the screen chooses what to show
        // from the world's state.
        std::function<void(World&)> set;
        std::function<engine::Node*(World&)> make;
    };
    // One maker serves five cases; what tells them apart is only what their set functions change.
    const auto pauseMenu = [](World& w) -> engine::Node* { return PauseMenuLayer::create(&w); };
    const Case cases[] = {
        {"pause-story", [](World&) {}, pauseMenu},
        {"pause-rerun", [](World& w) { w.levelInfo()->setRerun(true); }, pauseMenu},
        {"pause-multiplayer", [](World& w) { w.levelInfo()->setMode(GameMode::Multiplayer); }, pauseMenu},
        {"pause-community",
         [](World& w) {
             // The level's id, name and author are kept in a shared instance, not in the world, so
             // they would outlast this case if the end of the loop did not clear them.
             OnlineContent::instance().currentLevel().serviceLevelId = "community-1";
             OnlineContent::instance().currentLevel().levelName = "Windy Hills";
             OnlineContent::instance().currentLevel().authorName = "Wren";
             w.levelInfo()->setUserLevel(true);
         },
         pauseMenu},
        {"pause-editor", [](World& w) { w.setEditorTestPlay(true); }, pauseMenu},
        {"pause-options", [](World&) {},
         [](World& w) -> engine::Node* { return PauseOptionsLayer::create(&w, true); }},
        {"mission-brief", [](World&) {},
         [](World& w) -> engine::Node* { return MissionBriefLayer::create(&w, false); }},
        {"skip-checkpoint", [](World&) {},
         [](World& w) -> engine::Node* { return SkipCheckpointPopup::create(&w); }},
    };
    // The worlds outlive the scenes that show their screens.
    NullWorldRenderer renderer;
    // Held by pointer so that a world keeps its address when the vector grows, as screens made
    // earlier were given that address. The renderer is declared first and is therefore destroyed
    // after the worlds that use it.
    std::vector<std::unique_ptr<World>> worlds;
    for (const Case& c : cases) {
        worlds.push_back(std::make_unique<World>(nullptr, &renderer, new LevelInfo()));
        World& alone = *worlds.back();
        alone.setupSinglePlayer(0);
        alone.m_level->levelNumber = 1;
        alone.m_save = &save;
        // Applied after the single-player setup, so that a case such as the multiplayer one has
        // the last word on the mode.
        c.set(alone);
        engine::Scene* backdrop = engine::Scene::create();
        // One opaque colour over the whole scene, so that any difference between pixels must come
        // from the screen drawn above it.
        backdrop->addChild(engine::LayerColor::create(engine::Color4B{70, 110, 160, 255}));
        engine::Node* screen = c.make(alone);
        ASSERT_NE(screen, nullptr) << c.name;
        backdrop->addChildWithZAndTag(screen, 10, 4);
        // The first case may find no scene running, and the director then has to be started rather
        // than given a replacement.
        if (engine::Director::instance()->getRunningScene())
            director()->replaceScene(backdrop);
        else
            director()->runWithScene(backdrop);
        run(0.5f);
        const golden::Image image = picture();
        // Kept before the check, so the picture is there to look at even when the check fails.
        keep(image, c.name);
        // Something of the screen is drawn over the backdrop's one colour.
        bool varied = false;
        // The picture has three bytes a pixel. The walk starts at index 3, the second pixel,
        // compares red and green with those of the first, and ends at the first difference.
        for (size_t i = 3; i < image.rgb.size() && !varied; i += 3)
            varied = image.rgb[i] != image.rgb[0] || image.rgb[i + 1] != image.rgb[1];
        EXPECT_TRUE(varied) << c.name;
        OnlineContent::instance().currentLevel().clear();
    }
    // The worlds and the renderer are locals that go when the test returns, while the last screen
    // still refers to its world. An empty scene and two frames see that screen off first.
    director()->replaceScene(engine::Scene::create());
    frame();
    frame();
}

} // namespace
