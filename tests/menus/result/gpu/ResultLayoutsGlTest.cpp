/*
 * Draws the result screen in its story, community, community multiplayer and editor layouts and
 * compares each picture with a golden one. The fixture supplies fixed records, outcomes and level
 * details through the static hooks of LevelResultLayer, and show() builds a new World and scene
 * for each layout. After each picture the live node tree is walked to see that button labels stay
 * within their buttons. A last test puts the story screen over a drawn world and compares the
 * pictures before, during and after it. Throughout, a World must outlive the scene whose layer was
 * made from it.
 */
#include "tests/game/world/sim/FlowFakes.h"
#include "tests/support/SceneGlTest.h"
#include "tests/support/SheetFrames.h"
#include "tests/support/TempTree.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/core/files/FileUtils.h"
#include "engine/core/math/AffineTransform.h"
#include "engine/scene/actions/ActionManager.h"
#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/particles/ParticleRandom.h"
#include "engine/scene/primitives/RectanglePrimitive.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/textures/TextureCache.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "menus/result/LevelResultLayer.h"
#include "menus/result/ResultLayoutTags.h"
#include "online/content/OnlineContent.h"
#include "play/render/WorldRenderLayer.h"
#include "play/render/WorldRenderState.h"
#include "services/gamedata/GameData.h"
#include "services/localisation/Localisation.h"
#include "services/start/StartState.h"
#include "ui/reader/LayoutFileCache.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

// Each layout of the result screen over a dark backdrop at 1280 × 720, once its slide and reveal
// are over: a picture per layout compared with its golden.
class ResultLayoutsGlTest : public SceneGlTest {
protected:
    ResultLayoutsGlTest() : SceneGlTest(1280, 720) {}

    void SetUp() override {
        SceneGlTest::SetUp();
        // Nothing below makes sense without the base's window, and a fatal assertion there does
        // not end this function by itself.
        if (HasFatalFailure())
            return;
        setenv("XDG_DATA_HOME", userFolder.root.c_str(), 1);
        engine::FileUtils::instance()->setSearchPaths({std::string(QUILLOW_SAMPLE_DATA) + "/"});
        ASSERT_TRUE(GameData::instance()->load());
        loadLocalisation();
        addSheetFrames("UI Assets/UI-Assets.plist");
        // The stored record has the first mission done and a best of 6 clones, whatever level is
        // asked for.
        LevelResultLayer::levelRecord = [](int32_t) {
            ResultLevelRecord record;
            record.missions = {true, false, false};
            record.bestClones = 6;
            record.bestTicks = 4321;
            return record;
        };
        // The run saves 9 clones, which beats the stored 6, and its mask 0b011 has the first two
        // missions done. The first was done before and the second is new, so both kinds of mission
        // icon appear in one picture.
        LevelResultLayer::runOutcome = [](World&) { return RunOutcome{9, 0b011}; };
        LevelResultLayer::playCue = [](int32_t, float) {};
        LevelResultLayer::leave = [](const ResultDestination&) {};
        // The hook keeps the address of a fixture member, so clearHooks has to run in TearDown,
        // before that member is destroyed.
        LevelResultLayer::content = &content;
        // The same level name as show() gives the world's level.
        content.currentLevel().levelName = "Clifftop Run";
        content.currentLevel().authorName = "wren";
        content.currentLevel().serviceLevelId = "4242";
    }

    void TearDown() override {
        // Running actions are dropped while their nodes still exist; the base then takes the scene
        // down, and only after that can the world go.
        if (engine::ActionManager* actions = engine::engineActionManager())
            actions->removeAllActions();
        SceneGlTest::TearDown();
        LevelResultLayer::clearHooks();
        world.reset();
        engine::ui::clearLayoutFileCache();
        engine::SpriteFrameCache::destroyInstance();
        engine::TextureCache::destroyInstance();
        resetGameData();
        resetLocalizations();
        engine::FileUtils::purgeFileUtils();
        unsetenv("XDG_DATA_HOME");
    }

    // The assertions used here need a function that returns nothing, so a failure is recorded by
    // the test framework and not handed back.
    static void loadLocalisation() {
        std::optional<engine::Data> text = engine::FileUtils::instance()->getFileData("lang.json", "rb");
        ASSERT_TRUE(text);
        ASSERT_TRUE(loadLocalizations(reinterpret_cast<const char*>(text->data()), text->size()));
        engine::engineHooks().localizedText = [](const std::string& key) { return localizedText(key); };
    }

    // Builds the screen for one layout, runs it until it has settled and returns the picture. The
    // layer stays on screen and in shown, so the caller can look at its nodes afterwards.
    golden::Image show(bool editor, bool community, int32_t mode) {
        // The screen before leaves with its scene before its world goes.
        if (director()->getRunningScene()) {
            // An empty scene takes over and two frames run, so the old layer is let go here. The
            // assignment to world further down destroys the previous World, which that layer must
            // not outlive.
            director()->replaceScene(engine::Scene::create());
            frame(1.0f / 60.0f);
            frame(1.0f / 60.0f);
        }
        auto* info = new LevelInfo();
        info->setMode(gameModeFrom(mode));
        info->setUserLevel(community);
        world = std::make_unique<World>(nullptr, &renderer, info);
        world->m_editor = editor;
        world->m_save = &save;
        world->m_level->levelNumber = 3;
        world->m_level->setName("Clifftop Run");
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(engine::LayerColor::create(engine::Color4B{40, 50, 70, 255}));
        LevelResultLayer* layer = LevelResultLayer::create(world.get(), true);
        // The fatal form of the check cannot be used in a function that returns a value.
        EXPECT_NE(layer, nullptr);
        scene->addChildWithZAndTag(layer, 3, 5);
        shown = layer;
        // Only the first call finds no scene running; the later ones replace the empty scene put
        // in above.
        if (director()->getRunningScene())
            director()->replaceScene(scene);
        else
            director()->runWithScene(scene);
        // 90 frames of a sixtieth are 1.5 seconds, enough for the slide and the reveal to end.
        for (int i = 0; i < 90; ++i)
            frame(1.0f / 60.0f);
        return picture();
    }

    TempTree userFolder;
    // Not owned: the scene holds the layer, so this pointer is good only until the next show() or
    // the end of the test.
    LevelResultLayer* shown = nullptr;
    NullWorldRenderer renderer;
    // Holds the addresses of the renderer and the save, and so is reset in TearDown before the
    // members are destroyed.
    std::unique_ptr<World> world;
    FakeSave save;
    OnlineContent content;
};

} // namespace

namespace {

// A bounding box is given in the parent's space, so it is the parent's transform that takes it to
// the world. A node without a parent has no further space to go through, and its box is returned
// as it is.
engine::Rect worldBox(engine::Node* node) {
    engine::Node* parent = node->getParent();
    return parent
               ? engine::rectApplyAffineTransform(node->getBoundingBox(), parent->getNodeToWorldTransform())
               : node->getBoundingBox();
}

// Each visible button whose label stands beside its menu: the label's glyphs, as drawn, lie within the
// item's picture.
void expectLabelsWithinButtons(engine::Node* node) {
    // A hidden node ends the walk for everything below it, since none of that is drawn.
    if (!node || !node->isVisible())
        return;
    // Without a menu, or with a child of another kind under the item's tag, item stays null. The
    // labels of this node are then passed over, but its children are still walked.
    engine::Node* menu = node->findChildByTag(ResultButtonTags::kMenu);
    auto* item =
        dynamic_cast<engine::MenuItem*>(menu ? menu->findChildByTag(ResultButtonTags::kItem) : nullptr);
    engine::Array* children = node->getChildren();
    // A node that never had a child may have no array at all, which the loop condition covers.
    for (uint32_t i = 0; children && i < children->count(); ++i) {
        auto* child = static_cast<engine::Node*>(children->objectAtIndex(i));
        auto* label = dynamic_cast<engine::LabelBMFont*>(child);
        if (!item || !label || !label->isVisible())
            continue;
        const engine::Rect button = worldBox(item);
        // Each glyph is a child of the label and is measured by itself, so a single letter
        // sticking out is found.
        engine::Array* glyphs = label->getChildren();
        for (uint32_t g = 0; glyphs && g < glyphs->count(); ++g) {
            const engine::Rect glyph = worldBox(static_cast<engine::Node*>(glyphs->objectAtIndex(g)));
            // Glyphs without an area draw nothing and have no edge to compare.
            if (glyph.size.width <= 0.0f || glyph.size.height <= 0.0f)
                continue;
            // Half a unit of slack on each side keeps rounding in the transforms from failing the
            // test.
            EXPECT_GE(glyph.getMinY(), button.getMinY() - 0.5f) << label->getText();
            EXPECT_LE(glyph.getMaxY(), button.getMaxY() + 0.5f) << label->getText();
            EXPECT_GE(glyph.getMinX(), button.getMinX() - 0.5f) << label->getText();
            EXPECT_LE(glyph.getMaxX(), button.getMaxX() + 0.5f) << label->getText();
        }
    }
    // The walk goes on through the children whether or not this node was a button, so buttons at
    // any depth are reached.
    for (uint32_t i = 0; children && i < children->count(); ++i)
        expectLabelsWithinButtons(static_cast<engine::Node*>(children->objectAtIndex(i)));
}

} // namespace

TEST_F(ResultLayoutsGlTest, EveryLayoutShowsItsResults) {
    struct Case {
        const char* name;
        bool editor;
        bool community;
        int32_t mode;
    };
    // The two community cases differ only in the mode, which is what selects the multiplayer
    // layout.
    const Case cases[] = {
        {"result-story", false, false, 0},
        {"result-community", false, true, 0},
        {"result-community-mp", false, true, 1},
        {"result-editor", true, false, 0},
    };
    for (const Case& c : cases) {
        // Names the layout in failures reported from inside the shared helpers.
        SCOPED_TRACE(c.name);
        golden::Image image = show(c.editor, c.community, c.mode);
        EXPECT_TRUE(golden::matchesGolden(c.name, image));
        // Stops the test before the null pointer would be used on the next line.
        ASSERT_NE(shown, nullptr);
        expectLabelsWithinButtons(shown->root());
    }
}

namespace {

// The largest difference of one channel over a window-sized box of two pictures.
int largestDifferenceIn(const golden::Image& a, const golden::Image& b, int x0, int y0, int x1, int y1) {
    // The box is half open, so x1 and y1 are not read and a full picture is 0, 0, 1280, 720. Both
    // pictures must have the same width and contain the box, because one index serves both.
    int largest = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < 3; ++c) {
                // Rows follow each other with three bytes per pixel: at a width of 1280, the
                // second channel of x 2, y 1 is (1280 + 2) * 3 + 1 = 3847.
                const size_t i = (static_cast<size_t>(y) * a.width + x) * 3 + c;
                largest =
                    std::max(largest, std::abs(static_cast<int>(a.rgb[i]) - static_cast<int>(b.rgb[i])));
            }
    return largest;
}

} // namespace

// The story result over a world drawn by the render layer (a sky, hills and the ground of our own at
// day): the world takes its light tint while the screen shows, the mission done before sparkles on
// its icon, the one done now twice, and the new clones record on its count; once the screen has
// left, the world is drawn as before it came.
TEST_F(ResultLayoutsGlTest, TheStoryResultTintsTheWorldAndSparkles) {
    extraDesignHeight = 0.0f;
    resolutionKind = 3;
    // Bloom is a global setting, kept here so that it can be put back at the end for the tests
    // that follow.
    const int32_t savedBloom = bloomEnabled;
    bloomEnabled = 0;
    addSheetFrames("particles/particle-sheet.plist");
    WorldRenderLayer* render = WorldRenderLayer::create();
    ASSERT_NE(render, nullptr);
    // The hills and the ground go into layer 0 and the sky into layer 2.
    render->addLayer(0, 10, engine::Point(1.0f, 1.0f));
    render->addLayer(2, 0, engine::Point(1.0f, 1.0f));
    using engine::ui::RectanglePrimitive;
    // GL_ONE with GL_ZERO writes the colour over whatever was there, so the shapes are opaque and
    // the picture does not depend on what lies behind them.
    render->addGroupedNode(RectanglePrimitive::create(engine::Color4B{120, 170, 220, 255}, 4000.0f, 1000.0f),
                           2, 0, 0, GL_ONE, GL_ZERO);
    // The hills start at x 40 and stand 220 apart, with heights of 140, 190 and 240 repeating.
    for (int i = 0; i < 6; ++i) {
        auto* hill =
            RectanglePrimitive::create(engine::Color4B{70, 130, 80, 255}, 160.0f, 140.0f + 50.0f * (i % 3));
        hill->setPosition(engine::Point(40.0f + 220.0f * i, 100.0f));
        render->addGroupedNode(hill, 0, 1, 0, GL_ONE, GL_ZERO);
    }
    render->addGroupedNode(RectanglePrimitive::create(engine::Color4B{90, 70, 50, 255}, 1400.0f, 110.0f), 0,
                           2, 0, GL_ONE, GL_ZERO);
    // Here the render layer itself is the world's renderer, not the fixture's NullWorldRenderer,
    // so the result screen has a drawn world to tint.
    world = std::make_unique<World>(nullptr, render, new LevelInfo(TimeOfDay::Day));
    world->m_save = &save;
    world->m_level->levelNumber = 3;
    engine::Scene* scene = engine::Scene::create();
    scene->addChildWithZAndTag(render, 0, 8);
    director()->runWithScene(scene);
    WorldCamera camera;
    render->syncWithCamera(camera);
    frame(1.0f / 60.0f);
    // The picture both later comparisons start from: it must differ while the screen shows and
    // match again once it has left.
    const golden::Image before = picture();

    // The particles are random, so a fixed seed is set before the layer exists; otherwise the
    // sparkles would differ from the golden on each run.
    engine::ParticleRandom::seed(11);
    LevelResultLayer* layer = LevelResultLayer::create(world.get(), true);
    ASSERT_NE(layer, nullptr);
    scene->addChildWithZAndTag(layer, 3, 5);
    for (int i = 0; i < 90; ++i)
        frame(1.0f / 60.0f);
    const golden::Image shown = picture();
    EXPECT_TRUE(golden::matchesGolden("result-story-over-world", shown, 4, 0.01));
    // The top left corner shows the world beside the screen's panel.
    EXPECT_GT(largestDifferenceIn(before, shown, 0, 0, 60, 40), 12) << "the world is tinted";
    // After 1.5 seconds the dimming has run its full course, so the picture was not taken halfway
    // through it.
    EXPECT_FLOAT_EQ(layer->dimValue(), 1.0f);

    // As the world's reset takes the screen away.
    scene->removeChildByTagWithCleanup(5, true);
    // The picture is read from what was last drawn, so a frame without the screen has to be drawn
    // first.
    frame(1.0f / 60.0f);
    const golden::Image after = picture();
    // A difference of up to 2 is allowed for rounding, well below the more than 12 that the tint
    // had to reach.
    EXPECT_LE(largestDifferenceIn(before, after, 0, 0, 1280, 720), 2) << "the world as it was";
    EXPECT_FALSE(render->lightTintActive());
    bloomEnabled = savedBloom;
}
