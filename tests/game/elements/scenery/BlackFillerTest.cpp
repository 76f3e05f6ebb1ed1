/*
 * Checks the plain coloured shape used to fill areas: its mixed colour, its size, its blending and
 * the side of the scene it is drawn on. Fillers are either constructed directly or read from
 * records of versions 6 to 9. What they hand to the renderer is then found through their shape
 * node, in a renderer that keeps its entries for inspection. The draw order and blend factors are
 * therefore checked where they take effect and not just in the filler's own fields.
 */
#include "game/elements/scenery/BlackFiller.h"

#include "engine/scene/primitives/EllipsePrimitive.h"
#include "tests/game/elements/scenery/SceneryTestWorld.h"

#include <cmath>

namespace {

constexpr uint32_t kOne = 1;
// The factors have the numeric values OpenGL gives them, which are also what a record stores for a
// custom blend.
constexpr uint32_t kSourceAlpha = 0x0302;
constexpr uint32_t kOneMinusSourceAlpha = 0x0303;

// The fields of a BLAK record from the width on.
void appendFillerFields(ByteBuffer& bytes, int32_t preset, bool custom, int32_t source = 1,
                        int32_t destination = 0) {
    // Versions 6 to 9 share this tail but differ in what comes before it, so the caller must
    // append the head first. The width is 3 and the closing 0.5 is the colour mix; the tests check
    // both.
    bytes.appendFloat(3.0f);
    bytes.appendFloat(2.0f);
    bytes.appendFloat(0.75f);
    bytes.appendInt(1);
    bytes.appendInt(preset);
    bytes.appendByte(custom ? 1 : 0);
    bytes.appendInt(source);
    bytes.appendInt(destination);
    bytes.appendInt(3);
    bytes.appendFloat(0.5f);
}

class BlackFillerTest : public SceneryTestWorld {};

// Each channel is weighted between the two variants and cut down to a whole number. Red 255 mixed
// half way with blue 255 gives 127.5 for both channels, so 127. Mix 0 is purely the first colour
// and mix 1 purely the second.
TEST_F(BlackFillerTest, TheColourMixesTheTwoVariants) {
    struct Case {
        int32_t first;
        int32_t second;
        float mix;
        Color3B expected;
    } cases[] = {
        {1, 3, 0.5f, {127, 0, 127}},
        {1, 3, 0.0f, {255, 0, 0}},
        {1, 3, 1.0f, {0, 0, 255}},
        {1, 99, 0.5f, {127, 0, 0}}, // a colour id without a variant mixes as black
    };
    for (const Case& c : cases) {
        q::BlackFiller filler(World::instance(), q::Position{}, 0, false, true, true);
        filler.setColorId1(c.first);
        filler.setColorId2(c.second);
        filler.setColorMix(c.mix);
        const Color3B mixed = filler.mixedColour();
        EXPECT_EQ(mixed.r, c.expected.r) << c.second << " " << c.mix;
        EXPECT_EQ(mixed.g, c.expected.g);
        EXPECT_EQ(mixed.b, c.expected.b);
        // The shape must already carry the mixed colour; no separate update call is needed after
        // the setters.
        ASSERT_NE(filler.shapeNode(), nullptr);
        EXPECT_EQ(filler.shapeNode()->getColor().r, c.expected.r);
        EXPECT_EQ(filler.shapeNode()->getColor().b, c.expected.b);
    }
}

// The disc is drawn around the box, so its diameter is the box's diagonal. For 2 by 2 m that is
// sqrt(4 + 4) * 64, about 181 points, and for 4 by 4 m sqrt(16 + 16) * 64, about 362.
TEST_F(BlackFillerTest, ANewCircleIsTwoMetresAcrossAtScaleTwoSixths) {
    q::BlackFiller circle(World::instance(), q::Position{1.0f, 2.0f, 0.0f}, 0, true, true, true);
    EXPECT_FLOAT_EQ(circle.width(), 2.0f);
    EXPECT_FLOAT_EQ(circle.height(), 2.0f);
    EXPECT_FLOAT_EQ(circle.scale(), 2.0f / 6.0f);
    auto* disc = dynamic_cast<engine::ui::EllipsePrimitive*>(circle.shapeNode());
    ASSERT_NE(disc, nullptr);
    EXPECT_NEAR(disc->getRadius() * 2.0f, std::sqrt(8.0f) * 64.0f, 0.01f);

    // Scale and size move together: 2/6 becomes 4/6 and the width goes from 2 to 4. The disc
    // pointer is used again afterwards, so the node has to be resized in place and not replaced.
    circle.setScale(circle.scale() * 2.0f);
    EXPECT_FLOAT_EQ(circle.width(), 4.0f);
    EXPECT_FLOAT_EQ(circle.height(), 4.0f);
    EXPECT_NEAR(disc->getRadius() * 2.0f, std::sqrt(32.0f) * 64.0f, 0.01f);

    q::BlackFiller rectangle(World::instance(), q::Position{}, 0, false, true, true);
    // A new rectangle is 4 m on a side, which at 64 points to the metre gives the 256 points
    // below.
    EXPECT_FLOAT_EQ(rectangle.scale(), 4.0f / 12.0f);
    EXPECT_TRUE(rectangle.shapeNode()->getContentSize().equals(engine::Size(256.0f, 256.0f)));
}

// Records before version 9 do not say whether the filler lies in front. In these rows it does when
// the layer is 0, the preset is 0 and no custom blend is set; any other combination puts it
// behind.
TEST_F(BlackFillerTest, OlderRecordsDeriveTheDrawSide) {
    struct Case {
        int32_t version;
        int32_t layer;
        int32_t preset;
        bool custom;
        bool inFront;
    } cases[] = {
        {8, 2, 0, false, false}, {8, 0, 0, false, true},  {8, 0, 1, false, false}, {8, 0, 0, true, false},
        {7, 0, 0, false, true},  {7, 1, 0, false, false}, {6, 0, 0, false, true},  {6, 0, 3, false, false},
    };
    for (const Case& c : cases) {
        ByteBuffer bytes;
        // Version 6 starts with three further floats and version 8 with the shape kind. Version 7
        // has neither, and both 6 and 7 read as rectangles.
        if (c.version == 6) {
            bytes.appendFloat(5.0f);
            bytes.appendFloat(6.0f);
            bytes.appendFloat(0.0f);
        }
        if (c.version == 8) {
            bytes.appendByte(q::BlackFiller::Circle);
        }
        appendFillerFields(bytes, c.preset, c.custom);
        q::BlackFiller filler(World::instance());
        // Must come before the read, which derives the draw side from the layer. That is why the
        // filler is built here by hand.
        filler.setLayer(c.layer, false);
        ASSERT_EQ(filler.readRecord(c.version, bytes, {}, {}), 0) << c.version;
        EXPECT_EQ(filler.inFront(), c.inFront) << "version " << c.version << " layer " << c.layer;
        EXPECT_EQ(filler.zOrder(), c.inFront ? q::BlackFiller::kFrontOrder : q::BlackFiller::kBackOrder);
        EXPECT_EQ(filler.shapeKind(), c.version == 8 ? q::BlackFiller::Circle : q::BlackFiller::Rectangle);
        EXPECT_FLOAT_EQ(filler.width(), 3.0f);
        EXPECT_FLOAT_EQ(filler.colorMix(), 0.5f);
        RecordingRenderer::Entry* entry = renderer.find(filler.shapeNode());
        ASSERT_NE(entry, nullptr);
        // The side must also have reached the renderer, or the filler would report one order and
        // be drawn at another.
        EXPECT_EQ(entry->z, filler.zOrder());
    }
}

// Without the custom flag the preset decides and the stored factors are ignored: the first two
// rows store 1 and 0 but expect others. With the flag the stored pair wins, as in the third row,
// where preset 1 would have given kOne.
TEST_F(BlackFillerTest, PresetAndCustomBlendsReachTheRenderLayer) {
    struct Case {
        int32_t preset;
        bool custom;
        int32_t source;
        int32_t destination;
        uint32_t expectedSource;
        uint32_t expectedDestination;
    } cases[] = {
        {0, false, 1, 0, kSourceAlpha, kOneMinusSourceAlpha},
        {1, false, 1, 0, kOne, kOneMinusSourceAlpha},
        {1, true, 0x0302, 0x0303, kSourceAlpha, kOneMinusSourceAlpha},
        {0, true, 0x0303, 0x0302, kOneMinusSourceAlpha, kSourceAlpha},
    };
    for (const Case& c : cases) {
        ByteBuffer bytes;
        // Version 9 opens with two bytes, the shape kind first, before the shared fields.
        bytes.appendByte(q::BlackFiller::Rectangle);
        bytes.appendByte(1);
        appendFillerFields(bytes, c.preset, c.custom, c.source, c.destination);
        auto filler = readBack<q::BlackFiller>(9, bytes);
        ASSERT_TRUE(filler);
        RecordingRenderer::Entry* entry = renderer.find(filler->shapeNode());
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->grouped) << "a level filler draws in its layer's batch";
        EXPECT_EQ(entry->source, c.expectedSource) << c.preset << " " << c.custom;
        EXPECT_EQ(entry->destination, c.expectedDestination);
        EXPECT_EQ(recordOf(*filler).size(), bytes.size());
    }
}

// A filler with an owner leaves the layer's batch, so its blend factors must sit on its own node.
// Taking the owner away puts it back into the batch.
TEST_F(BlackFillerTest, AnOwnedFillerDrawsOnItsOwnWithItsFactors) {
    q::BlackFiller owner(World::instance(), q::Position{}, 0, false, true, true);
    q::BlackFiller background(World::instance(), q::Position{}, 0, false, false, false);
    background.setCustomBlend(true, 0x0302, 0x0303);
    background.setOwner(&owner);
    RecordingRenderer::Entry* entry = renderer.find(background.shapeNode());
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->grouped);
    EXPECT_TRUE(background.isStandalone());
    EXPECT_EQ(background.shapeNode()->getBlendSource(), kSourceAlpha);
    EXPECT_EQ(background.shapeNode()->getBlendDestination(), kOneMinusSourceAlpha);
    EXPECT_EQ(entry->z, q::BlackFiller::kBackOrder);
    background.setOwner(nullptr);
    // Looked up afresh, since the earlier pointer need not hold after the owner has changed.
    entry = renderer.find(background.shapeNode());
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->grouped);
}

TEST_F(BlackFillerTest, DamagedRecordsBuildNothing) {
    ByteBuffer nine;
    nine.appendByte(0);
    nine.appendByte(1);
    appendFillerFields(nine, 0, false);
    // The numbers just outside the readable range of 6 to 9.
    for (int32_t version : {5, 10}) {
        EXPECT_FALSE(readBack<q::BlackFiller>(version, nine)) << version;
    }
    // The cut falls inside the last float, the colour mix.
    EXPECT_FALSE(readBack<q::BlackFiller>(9, ByteBuffer(nine.data(), nine.size() - 2)));
    // Taken before the last refused read, to show that a filler given up half way leaves no entry
    // behind in the renderer.
    const size_t before = renderer.entries.size();
    ByteBuffer infinite;
    infinite.appendByte(0);
    infinite.appendByte(1);
    // Comes right after the two opening bytes, so it is read as the width.
    infinite.appendFloat(INFINITY);
    appendFillerFields(infinite, 0, false);
    EXPECT_FALSE(readBack<q::BlackFiller>(9, infinite));
    EXPECT_EQ(renderer.entries.size(), before);
}

} // namespace
