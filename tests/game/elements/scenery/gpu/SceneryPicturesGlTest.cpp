// Pictures of the scenery classes, drawn through a small render layer that adds every node it is
// given to a plain scene (the world's own render layer comes later).
#include "tests/support/RootRenderer.h"
#include "tests/support/SceneGlTest.h"

#include "engine/scene/node/LayerColor.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/textures/Texture2D.h"
#include "game/elements/scenery/Background.h"
#include "game/elements/scenery/BlackFiller.h"
#include "game/elements/scenery/Eyes.h"
#include "game/elements/scenery/LabelObject.h"
#include "game/elements/scenery/SceneryPropertyHandlers.h"
#include "game/elements/scenery/Toner.h"
#include "game/objects/applicable/PropertyHandlers.h"
#include "game/objects/applicable/PropertyValueAppliers.h"
#include "game/world/sim/PropertyBindings.h"
#include "tests/game/elements/scenery/SceneryTestWorld.h"

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using Rgb = std::array<unsigned char, 3>;

// The texture of the fixture's frames for one time of day: a hill (128 × 64 at the top left) in the
// time's colour under a clear sky, a rock (64 × 64 below it) in the time's shade of grey, and an
// eye (16 × 16 beside the rock), white with a black pupil.
std::vector<unsigned char> timeOfDayPixels(Rgb hill, Rgb rock) {
    // Draws the three shapes at the fixed places the frames cut out. The loops use literal bounds
    // inside the 256 by 256 sheet, which put relies on, since it checks no coordinates.
    constexpr int side = 256;
    // Every byte starts at 0, so a pixel that no shape covers stays fully transparent and the sky
    // shows through it.
    std::vector<unsigned char> rgba(side * side * 4, 0);
    auto put = [&](int x, int y, Rgb c) {
        unsigned char* p = &rgba[(y * side + x) * 4];
        p[0] = c[0];
        p[1] = c[1];
        p[2] = c[2];
        p[3] = 255;
    };
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            // The outline is half a sine wave. At x = 63 the sine is almost 1, top is just over 8
            // and the column is filled from y = 9 to 63. At x = 0 top is about 63.3, so that
            // column stays empty.
            const float top = 64.0f - 56.0f * std::sin(3.14159f * (x + 0.5f) / 128.0f);
            if (y >= top) {
                put(x, y, hill);
            }
        }
    }
    for (int y = 64; y < 128; ++y) {
        for (int x = 0; x < 64; ++x) {
            // The centre (31.5, 95.5) lies between pixels, halfway through columns 0 to 63 and
            // rows 64 to 127. The radius of 30 reaches columns 2 to 61, which leaves a clear
            // margin of two pixels on each side.
            if (std::hypot(x - 31.5f, y - 95.5f) < 30.0f) {
                put(x, y, rock);
            }
        }
    }
    for (int y = 64; y < 80; ++y) {
        for (int x = 64; x < 80; ++x) {
            const float r = std::hypot(x - 71.5f, y - 71.5f);
            if (r < 7.5f) {
                // One distance decides both parts: below 3.5 the pixel belongs to the black pupil,
                // from there up to 7.5 to the white. The outermost pixels of the 16 by 16 square
                // stay clear.
                put(x, y, r < 3.5f ? Rgb{0, 0, 0} : Rgb{255, 255, 255});
            }
        }
    }
    return rgba;
}

// Gives each test a 320 by 192 picture, a running scene and frames for every folder prefix. A test
// calls makeWorld before it builds objects, hands the objects over to the objects list, runs
// frames and then looks at picture().
class SceneryPicturesGlTest : public SceneGlTest {
protected:
    SceneryPicturesGlTest() : SceneGlTest(320, 192) {}

    void SetUp() override {
        SceneGlTest::SetUp();
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body. TearDown still
        // runs, with an empty object list and no world.
        ASSERT_TRUE(scenery.loaded);
        // No two rows have the same pair of colours, so a frame taken from the wrong folder shows
        // up in the picture. Rocks differ in every row; the hills of the last two rows are both
        // white.
        const struct {
            const char* prefix;
            Rgb hill;
            Rgb rock;
        } times[] = {
            {"scenery-dawn/", {236, 140, 170}, {170, 150, 160}},
            {"scenery-day/", {70, 170, 70}, {150, 150, 150}},
            {"scenery-dusk/", {210, 110, 40}, {130, 100, 90}},
            {"scenery-night/", {40, 50, 120}, {70, 70, 100}},
            {"scenery-shared/", {255, 255, 255}, {120, 120, 120}},
            {"", {255, 255, 255}, {255, 255, 255}},
        };
        for (const auto& time : times) {
            engine::Texture2D* texture = textureFromPixels(timeOfDayPixels(time.hill, time.rock), 256, 256);
            SceneryData::addFrames(time.prefix, texture);
            // The loop gives up its own reference after addFrames has had the texture, and does
            // not use the pointer again.
            texture->release();
        }
        scene = engine::Scene::create();
        director()->runWithScene(scene);
    }

    void TearDown() override {
        // The order matters: the objects were built with the world, so they go first, and the
        // world goes before the base class ends the scene and its drawing.
        objects.clear();
        world.reset();
        SceneGlTest::TearDown();
    }

    // A new world at the time of day drawing into a fresh root over the sky's colour.
    void makeWorld(int32_t timeOfDay, engine::Color4B sky) {
        // A test may call this repeatedly, as the four times of day do. The objects of the last
        // world have to be destroyed before that world, so pointers a test kept to them end here.
        objects.clear();
        world.reset();
        if (root) {
            root->removeFromParent();
        }
        root = engine::Node::create();
        scene->addChild(root);
        // The sky lies at the very bottom. Tests put their stripes one step above it, at -999999,
        // or at 0 when they stand for the level itself.
        root->addChildWithZ(engine::LayerColor::create(sky), -1000000);
        // This assignment destroys the previous renderer, which the previous world was given as a
        // raw pointer. That is why the world is reset further up.
        renderer = std::make_unique<RootRenderer>(root);
        world = std::make_unique<World>(nullptr, renderer.get(), new LevelInfo(timeOfDayFrom(timeOfDay)));
    }

    SceneryData scenery;
    engine::Scene* scene = nullptr;
    engine::Node* root = nullptr;
    std::unique_ptr<RootRenderer> renderer;
    std::unique_ptr<World> world;
    // Declared last, so that it is also destroyed first if TearDown did not empty it: members go
    // in reverse order, objects before world and world before renderer.
    std::vector<std::unique_ptr<q::GameObject>> objects;
};

TEST_F(SceneryPicturesGlTest, TheSceneryLevelAtTheFourTimesOfDay) {
    // The level's scenery as records written at dawn: the ground (layer 10) along the bottom, two
    // hills of layer 2 (the second in its red colour variant, mirrored), a rock of the shared folder
    // and a pair of eyes.
    makeWorld(0, engine::Color4B{0, 0, 0, 255});
    // The records are filled once, in the dawn world, and read again in each of the four worlds
    // below. They must not depend on the dawn objects, which live for one pass of the loop.
    std::vector<ByteBuffer> records;
    const struct {
        int32_t id;
        float x;
        float y;
        float scale;
        bool mirrored;
        int32_t colour;
    } graphics[] = {{110, 0.0f, 0.0f, 1.0f, false, 0}, {110, 2.0f, 0.0f, 1.0f, true, 0},
                    {110, 4.0f, 0.0f, 1.0f, false, 0}, {102, 1.2f, 1.1f, 1.0f, false, 0},
                    {1, 3.4f, 1.5f, 1.5f, true, 1},    {50, 2.3f, 0.9f, 0.8f, false, 0}};
    for (const auto& g : graphics) {
        q::Background graphic(World::instance(), GameData::instance()->findBackground(0, g.id),
                              q::Position{g.x, g.y, 0.0f}, 0.0f);
        graphic.setScale(g.scale);
        graphic.setColorId(g.colour);
        if (g.mirrored) {
            graphic.toggleMirror();
        }
        graphic.setZOrder(1);
        ByteBuffer record;
        // A return value of 0 means success. The assertion also keeps the indices of records and
        // graphics in step, because a skipped record would shift all later ones.
        ASSERT_EQ(graphic.writeRecord(record, {}), 0);
        records.push_back(record);
    }
    const Rgb skies[] = {{250, 200, 170}, {150, 200, 250}, {120, 70, 90}, {10, 10, 30}};
    const char* names[] = {"scenery_dawn", "scenery_day", "scenery_dusk", "scenery_night"};
    for (int32_t time = 0; time < 4; ++time) {
        makeWorld(time, engine::Color4B{skies[time][0], skies[time][1], skies[time][2], 255});
        for (size_t i = 0; i < records.size(); ++i) {
            auto graphic = std::make_unique<q::Background>(World::instance());
            // Position and scale come from the table row with the same index, since the object
            // that wrote the record is gone. They are set before the record is read.
            graphic->setPlacementAll(q::Position{graphics[i].x, graphics[i].y, 0.0f}, 0.0f, graphics[i].scale,
                                     graphics[i].scale);
            graphic->setPlacementScale(graphics[i].scale, graphics[i].scale);
            // Each reading gets a buffer of its own, so it starts at the first byte and the stored
            // record can be read again for the next time of day.
            ByteBuffer record(records[i].data(), records[i].size());
            ASSERT_EQ(graphic->readRecord(9, record, {}, {}), 0);
            objects.push_back(std::move(graphic));
        }
        // The eyes do not pass through a record; they are built anew in every world.
        auto eyes = std::make_unique<q::Eyes>(World::instance(), q::Position{1.1f, 2.4f, 0.0f}, 0, 3);
        eyes->setScale(1.5f);
        objects.push_back(std::move(eyes));
        frame();
        frame();
        // An expectation instead of an assertion, so that one wrong picture does not keep the
        // remaining times of day from being compared.
        EXPECT_TRUE(golden::matchesGolden(names[time], picture())) << names[time];
    }
}

TEST_F(SceneryPicturesGlTest, FillersWithEveryBlendPreset) {
    // Over stripes of dark blue, mid grey and yellow: the eleven presets in two rows, each a filler
    // of red and green mixed half and half at opacity 0.8.
    makeWorld(0, engine::Color4B{20, 30, 90, 255});
    // The grey stripe covers y from 64 to 128 and the yellow one 128 to 192, which leaves the blue
    // sky visible from 0 to 64. They do not overlap, so they can share one draw order.
    auto* grey = engine::LayerColor::createWithSize(engine::Color4B{128, 128, 128, 255}, 320, 64);
    grey->setPosition(engine::Point(0, 64));
    root->addChildWithZ(grey, -999999);
    auto* yellow = engine::LayerColor::createWithSize(engine::Color4B{240, 220, 60, 255}, 320, 64);
    yellow->setPosition(engine::Point(0, 128));
    root->addChildWithZ(yellow, -999999);
    for (int32_t preset = 0; preset <= 10; ++preset) {
        // Presets 0 to 5 stand at y = 2 with x from 0.5 to 4.5. Presets 6 to 10 start again at x =
        // 0.5, at y = 1, and end at x = 3.7.
        const float x = 0.5f + (preset % 6) * 0.8f;
        const float y = preset < 6 ? 2.0f : 1.0f;
        // The flag is false for even presets and true for odd ones, so the picture covers both of
        // its values.
        auto filler = std::make_unique<q::BlackFiller>(World::instance(), q::Position{x, y, 0.0f}, 0,
                                                       preset % 2 == 1, true, true);
        // The factor applies to the scale the constructor chose, so the filler ends up at 15
        // percent of its starting size, whatever that is.
        filler->setScale(filler->scale() * 0.15f);
        filler->setColorId1(1);
        filler->setColorId2(2);
        filler->setColorMix(0.5f);
        filler->setEditorOpacity(0.8f);
        filler->setBlendMode(preset);
        objects.push_back(std::move(filler));
    }
    frame();
    frame();
    EXPECT_TRUE(golden::matchesGolden("scenery_filler_presets", picture()));
}

TEST_F(SceneryPicturesGlTest, ALabelOnItsBackground) {
    makeWorld(0, engine::Color4B{60, 60, 60, 255});
    auto label = std::make_unique<q::LabelObject>(World::instance(), q::Position{2.5f, 1.5f, 0.0f}, 0);
    // The arguments are changes, not a new size: the label becomes 48 narrower and 96 lower than
    // it was built.
    label->resizeBy(-48.0f, -96.0f);
    // Text and background keep separate colours. This id goes to the background object, while
    // setColorId on the label itself colours the text.
    label->background()->setColorId1(3);
    label->setFontSize(4.0f);
    label->setColorId(0);
    label->setTextOpacity(1.0f);
    label->setText("HELLO");
    objects.push_back(std::move(label));
    frame();
    frame();
    EXPECT_TRUE(golden::matchesGolden("scenery_label", picture()));
}

TEST_F(SceneryPicturesGlTest, ATonerAtHalfOpacity) {
    // Red, green and blue columns; a blue toner at opacity 0.5 blended over them, in front.
    makeWorld(0, engine::Color4B{255, 255, 255, 255});
    const engine::Color4B columns[] = {{220, 40, 40, 255}, {40, 180, 60, 255}, {40, 80, 220, 255}};
    for (int i = 0; i < 3; ++i) {
        auto* column = engine::LayerColor::createWithSize(columns[i], 80, 192);
        // The columns cover x from 20 to 100, 120 to 200 and 220 to 300. The gaps leave the white
        // sky bare, so the picture also shows the toner over white.
        column->setPosition(engine::Point(20.0f + 100.0f * i, 0.0f));
        root->addChildWithZ(column, -999999);
    }
    auto toner = std::make_unique<q::Toner>(World::instance(), q::Position{}, 0);
    toner->setColorA(3);
    toner->setBlendMode(0);
    toner->setEditorOpacity(0.5f);
    toner->setInFront(true);
    // These two calls come after colour, blend mode, opacity and draw side are set, so the
    // appearance they apply is made from this test's values.
    toner->storePreviousTransform();
    toner->applyAppearance(1.0f, 0.0f);
    objects.push_back(std::move(toner));
    frame();
    frame();
    EXPECT_TRUE(golden::matchesGolden("scenery_toner_half", picture()));
}

// The property tables as the start fills them, for one test; emptied again after it.
class PropertyTables {
public:
    // The tables are filled by free functions and shared by the whole program, not owned by this
    // object. The destructor empties them even when an assertion leaves the test early.
    PropertyTables() {
        q::registerObjectPropertyHandlers();
        q::installSceneryPropertyHandlers();
    }
    ~PropertyTables() { q::clearPropertyHandlers(); }
    // A copy would empty the shared tables at its own end, while the first object still counts on
    // them.
    PropertyTables(const PropertyTables&) = delete;
    PropertyTables& operator=(const PropertyTables&) = delete;
};

TEST_F(SceneryPicturesGlTest, AFillerOfRedAndBlueMixedHalfThroughItsPropertiesDrawsPurple) {
    PropertyTables tables;
    makeWorld(0, engine::Color4B{255, 255, 255, 255});
    auto filler = std::make_unique<q::BlackFiller>(World::instance(), q::Position{2.5f, 1.5f, 0.0f}, 0, false,
                                                   true, true);
    // Property 147 sets the first colour, 158 the second and 159 the mix between them, the same
    // three values the preset test sets directly.
    q::applyPropertyValue({filler.get()}, 147, 1.0f);
    q::applyPropertyValue({filler.get()}, 158, 3.0f);
    q::applyPropertyValue({filler.get()}, 159, 0.5f);
    objects.push_back(std::move(filler));
    frame();
    frame();
    const golden::Image image = picture();
    // The pixels are stored row by row with three bytes each. For 320 by 192 the centre is (96 *
    // 320 + 160) * 3 = 92640.
    const size_t centre = (static_cast<size_t>(image.height / 2) * image.width + image.width / 2) * 3;
    ASSERT_LT(centre + 2, image.rgb.size());
    // Half of (255, 0, 0) and half of (0, 0, 255) make (127.5, 0, 127.5), so the tolerance accepts
    // either rounding. White showing through from the sky would raise the green channel above 0.
    EXPECT_NEAR(image.rgb[centre], 127, 2);
    EXPECT_NEAR(image.rgb[centre + 1], 0, 2);
    EXPECT_NEAR(image.rgb[centre + 2], 127, 2);
}

TEST_F(SceneryPicturesGlTest, ATonerSwitchedInFrontTintsTheLevelAndBehindItOnlyTheSky) {
    // Three columns of the level (draw order 0) over a white sky; a blue toner at opacity 0.5.
    PropertyTables tables;
    makeWorld(0, engine::Color4B{255, 255, 255, 255});
    const engine::Color4B columns[] = {{220, 40, 40, 255}, {40, 180, 60, 255}, {240, 220, 60, 255}};
    for (int i = 0; i < 3; ++i) {
        auto* column = engine::LayerColor::createWithSize(columns[i], 80, 192);
        column->setPosition(engine::Point(20.0f + 100.0f * i, 0.0f));
        // Draw order 0 makes the columns part of the level. The toner can then lie behind them and
        // still cover the sky at -1000000.
        root->addChildWithZ(column, 0);
    }
    auto toner = std::make_unique<q::Toner>(World::instance(), q::Position{}, 0);
    toner->setColorA(3);
    toner->setBlendMode(0);
    toner->setEditorOpacity(0.5f);
    toner->storePreviousTransform();
    toner->applyAppearance(1.0f, 0.0f);
    // The list takes over the toner, but the object keeps its address, so this pointer stays valid
    // until objects is cleared.
    q::Toner* tint = toner.get();
    objects.push_back(std::move(toner));
    // 1 puts the toner in front and 0 behind. No second applyAppearance follows either switch, so
    // the pictures show what the property and the frames do by themselves.
    q::applyPropertyValue({tint}, 219, 1.0f);
    frame();
    frame();
    EXPECT_TRUE(golden::matchesGolden("scenery_toner_in_front", picture()));
    q::applyPropertyValue({tint}, 219, 0.0f);
    frame();
    frame();
    EXPECT_TRUE(golden::matchesGolden("scenery_toner_behind", picture()));
}

// The enabled switch (7) of a toner hides and shows its colour layer: switched off, the level under it
// shows its own colour; switched on again, the tint is back.
TEST_F(SceneryPicturesGlTest, ATonersEnabledSwitchTakesItsTintOffTheLevelAndPutsItBack) {
    PropertyTables tables;
    makeWorld(0, engine::Color4B{255, 255, 255, 255});
    const engine::Color4B red{220, 40, 40, 255};
    auto* column = engine::LayerColor::createWithSize(red, 80, 192);
    column->setPosition(engine::Point(120.0f, 0.0f));
    root->addChildWithZ(column, 0);
    auto toner = std::make_unique<q::Toner>(World::instance(), q::Position{}, 0);
    toner->setColorA(3);
    toner->setBlendMode(0);
    toner->setEditorOpacity(0.5f);
    toner->setInFront(true);
    toner->storePreviousTransform();
    toner->applyAppearance(1.0f, 0.0f);
    q::Toner* tint = toner.get();
    objects.push_back(std::move(toner));
    // Draws afresh before it samples, so each call sees the latest switch. x = 160 is the middle
    // of the column, which covers 120 to 200. A picture that is too small gives black, which the
    // comparison with the plain red below rejects.
    auto columnPixel = [this] {
        frame();
        frame();
        const golden::Image image = picture();
        const size_t at = (static_cast<size_t>(image.height / 2) * image.width + 160) * 3;
        return at + 2 < image.rgb.size() ? Rgb{image.rgb[at], image.rgb[at + 1], image.rgb[at + 2]} : Rgb{};
    };
    const Rgb tinted = columnPixel();
    // An even blend of (220, 40, 40) with pure blue would give about (110, 20, 147), a sum of some
    // 217. The limit of 60 merely asks for a clear change, not for an exact formula.
    EXPECT_GT(std::abs(tinted[0] - red.r) + std::abs(tinted[2] - red.b), 60) << "the toner tints the column";

    const q::ValuePropertyRow* enabled = q::valuePropertyRow(7);
    ASSERT_NE(enabled, nullptr);
    q::applyPropertyValue({tint}, 7, 0.0f);
    // The stored value and the drawn pixel are checked separately, as a switch could change one
    // without the other.
    EXPECT_EQ(enabled->read(*tint), 0.0f);
    const Rgb plain = columnPixel();
    EXPECT_NEAR(plain[0], red.r, 2);
    EXPECT_NEAR(plain[1], red.g, 2);
    EXPECT_NEAR(plain[2], red.b, 2);

    q::applyPropertyValue({tint}, 7, 1.0f);
    EXPECT_EQ(enabled->read(*tint), 1.0f);
    const Rgb again = columnPixel();
    for (size_t c = 0; c < 3; ++c) {
        // The reference is the first tinted pixel instead of a computed colour, so this holds for
        // whatever blending the toner uses.
        EXPECT_NEAR(again[c], tinted[c], 2) << c;
    }
}

TEST_F(SceneryPicturesGlTest, ALabelsSizeAndAlignmentThroughItsProperties) {
    PropertyTables tables;
    makeWorld(0, engine::Color4B{60, 60, 60, 255});
    auto label = std::make_unique<q::LabelObject>(World::instance(), q::Position{2.5f, 1.5f, 0.0f}, 0);
    label->background()->setColorId1(3);
    label->setColorId(0);
    label->resizeBy(-48.0f, -64.0f);
    // Two lines of unequal length, because the alignment of a line shows only against a longer
    // one.
    label->setText("HELLO\nHI");
    // The properties are applied after the text, so they act on a label that already has its two
    // lines.
    q::applyPropertyValue({label.get()}, 391, 1.0f);
    q::applyPropertyValue({label.get()}, 389, 3.0f);
    q::applyPropertyValue({label.get()}, 392, 0.0f);
    objects.push_back(std::move(label));
    frame();
    frame();
    EXPECT_TRUE(golden::matchesGolden("scenery_label_left", picture()));
}

} // namespace
