/*
 * Checks how a toner mixes its tint, where its colour layer is filed and what its records keep.
 * The toner owns the settings and passes them on to one LayerColor; the tests look at both sides,
 * and at the RecordingRenderer for the layer's depth and its tie to the camera. A changed tint
 * reaches the layer through applyAppearance, while a move to the front acts on the renderer's
 * entry at once.
 */
#include "game/elements/scenery/Toner.h"

#include "engine/scene/node/LayerColor.h"
#include "tests/game/elements/scenery/SceneryTestWorld.h"

namespace {

constexpr uint32_t kDestinationColor = 0x0306;
constexpr uint32_t kGlSourceAlpha = 0x0302;

class TonerTest : public SceneryTestWorld {};

TEST_F(TonerTest, AFreshTonerTintsFaintlyWithColourSevenBehindEverything) {
    q::Toner toner(World::instance(), q::Position{3.0f, 4.0f, 0.0f}, 0);
    EXPECT_EQ(toner.colorIdA(), 7);
    EXPECT_EQ(toner.colorIdB(), 0);
    EXPECT_EQ(toner.blendMode(), 6);
    EXPECT_FALSE(toner.inFront());
    EXPECT_EQ(toner.zOrder(), q::Toner::kBackOrder);
    engine::LayerColor* layer = toner.colorLayer();
    ASSERT_NE(layer, nullptr);
    // Pure red is colour 7 alone, so a fresh toner mixes in nothing of its second colour, the
    // white of id 0.
    EXPECT_EQ(layer->getColor(), (engine::Color3B{255, 0, 0}));
    // About a tenth of 255.
    EXPECT_EQ(layer->getOpacity(), 25);
    EXPECT_EQ(layer->getBlendFunc(), (engine::BlendFunc{kDestinationColor, kGlSourceAlpha}));
    EXPECT_TRUE(layer->getAnchorPoint().equals(engine::Point(0.0f, 0.25f)));
    RecordingRenderer::Entry* entry = renderer.find(layer);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->z, -299999);
    EXPECT_EQ(renderer.overlays, std::vector<engine::Node*>{layer}) << "kept over the view";
}

TEST_F(TonerTest, TheTintMixesTwoColoursOfTheList) {
    // t is the share of the second colour. Red and blue at 0.5 give 127.5 a channel, cut to 127;
    // at 0 the first colour comes out unchanged.
    struct Case {
        int32_t a;
        int32_t b;
        float t;
        Color3B expected;
    } cases[] = {
        {7, 3, 0.5f, {127, 0, 127}},
        {7, 99, 0.5f, {127, 0, 0}},  // an id without an entry is black
        {4, 3, 0.0f, {255, 255, 0}}, // of two entries with one id, the last counts
    };
    for (const Case& c : cases) {
        q::Toner toner(World::instance(), q::Position{}, 0);
        toner.setColorA(c.a);
        toner.setColorB(c.b);
        toner.setBlend(c.t);
        EXPECT_EQ(toner.color().r, c.expected.r) << c.a << " " << c.b;
        EXPECT_EQ(toner.color().g, c.expected.g) << c.a << " " << c.b;
        EXPECT_EQ(toner.color().b, c.expected.b) << c.a << " " << c.b;
        // In play the change shows from the next displayed frame.
        toner.applyAppearance(1.0f, 0.0f);
        EXPECT_EQ(toner.colorLayer()->getColor(),
                  (engine::Color3B{c.expected.r, c.expected.g, c.expected.b}));
    }
}

TEST_F(TonerTest, InFrontMovesTheSameLayerToTheFront) {
    q::Toner toner(World::instance(), q::Position{}, 0);
    engine::LayerColor* layer = toner.colorLayer();
    // The recorder raises adds whenever something is filed and not when an entry is moved, so an
    // equal count rules out that the layer was taken out and filed again.
    const int32_t adds = renderer.adds;
    toner.setInFront(true);
    EXPECT_EQ(toner.colorLayer(), layer);
    EXPECT_EQ(renderer.adds, adds) << "not made anew";
    EXPECT_EQ(renderer.find(layer)->z, 299999);
    EXPECT_EQ(toner.zOrder(), q::Toner::kFrontOrder);
}

TEST_F(TonerTest, RecordsKeepTheSettingsAndTheHiddenLayer) {
    q::Toner toner(World::instance(), q::Position{}, 0);
    toner.setColorA(3);
    toner.setBlend(0.25f);
    toner.setBlendFunctions(kGlSourceAlpha, kDestinationColor);
    toner.setInFront(true);
    toner.setEditorOpacity(0.5f);
    // Visibility is set on the layer, not the toner, so the record has to read it from there.
    toner.colorLayer()->setVisible(false);
    ByteBuffer two = recordOf(toner);
    auto copy = readBack<q::Toner>(2, two);
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->colorLayer()->isVisible());
    EXPECT_TRUE(copy->inFront());
    EXPECT_EQ(copy->colorIdA(), 3);
    EXPECT_FLOAT_EQ(copy->blend(), 0.25f);
    EXPECT_FLOAT_EQ(copy->opacity(), 0.5f);
    EXPECT_EQ(copy->colorLayer()->getBlendFunc(), (engine::BlendFunc{kGlSourceAlpha, kDestinationColor}));
    // The editor opacity reaches the new layer too: 0.5 * 255, cut to 127.
    EXPECT_EQ(copy->colorLayer()->getOpacity(), 127);

    ByteBuffer one;
    // Version 1 is x and y followed by the bytes of a version 2 record.
    one.appendFloat(6.0f);
    one.appendFloat(7.0f);
    one.appendBytes(two.data(), two.data() + two.size());
    auto old = readBack<q::Toner>(1, one);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->placementPosition(), (q::Position{6.0f, 7.0f, 0.0f}));

    // Sound bytes under a version past either end are refused, and so is a record one byte short.
    EXPECT_FALSE(readBack<q::Toner>(3, two));
    EXPECT_FALSE(readBack<q::Toner>(0, two));
    EXPECT_FALSE(readBack<q::Toner>(2, ByteBuffer(two.data(), two.size() - 1)));
}

} // namespace
