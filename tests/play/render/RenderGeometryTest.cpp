#include "play/render/RenderGeometry.h"
#include "play/render/BloomPostProcess.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace world_render;

namespace {

TEST(WorldRenderBands, SheetCountsGiveOneOrThreeBands) {
    struct Row {
        int32_t sheets;
        int32_t bands;
    };
    for (const Row& row : {Row{0, 1}, Row{1, 1}, Row{2, 3}, Row{7, 3}})
        EXPECT_EQ(bandCountForSheets(row.sheets), row.bands) << row.sheets << " sheets";
}

TEST(WorldRenderBands, DepthPicksTheBand) {
    struct Row {
        int32_t z;
        int32_t bands;
        int32_t band;
    };
    for (const Row& row :
         {Row{-5, 3, 0}, Row{0, 3, 0}, Row{1, 3, 1}, Row{2, 3, 2}, Row{9, 3, 2}, Row{1, 1, 0}, Row{9, 1, 0}})
        EXPECT_EQ(bandForDepth(row.z, row.bands), row.band) << "z " << row.z << " of " << row.bands;
    // The three batches sit at the sheet's z, + 50 and + 100.
    EXPECT_EQ(batchDepth(4, 0), 4);
    EXPECT_EQ(batchDepth(4, 1), 54);
    EXPECT_EQ(batchDepth(4, 2), 104);
}

TEST(WorldRenderBands, OrderOfASprite) {
    struct Row {
        int32_t z;
        int32_t order;
        int32_t bands;
        int32_t result;
    };
    const Row rows[] = {
        {3, 7, 1, 30007},         // single batch: the depth leads the order
        {3, kOrderIsDepth, 1, 3}, // -999: the order is z
        {3, 7, 3, 7},             // banded: the order as given
        {3, kOrderIsDepth, 3, 3},
        {0, 0, 1, 0},
        {-2, 5, 1, -19995}, // a negative depth in a single batch
        {2, -4, 1, -4},     // other negative orders are kept
        // A toner's editor icon in front of and behind everything: held at the ends of the range.
        {299999 - 999, 5, 1, std::numeric_limits<int32_t>::max()},
        {-299999 - 999, 5, 1, std::numeric_limits<int32_t>::min()},
        {299999 - 999, 5, 3, 5},
    };
    for (const Row& row : rows)
        EXPECT_EQ(spriteOrder(row.z, row.order, row.bands), row.result)
            << "z " << row.z << " order " << row.order << " bands " << row.bands;
}

TEST(WorldRenderCulling, ParallaxBounds) {
    struct Row {
        const char* name;
        Bounds in;
        engine::Point ratio;
        float extra;
        Bounds out;
    };
    const Row rows[] = {
        // x 100..200 at ratio 0.5 with a design width of 1000: 400 - 200 - 1000 and 400.
        {"half ratio", {100, 0, 200, 50}, {0.5f, 1.0f}, 0.0f, {-800, 0, 400, 50}},
        // ry 0.5 (k = 1): uy' = 100 + 0 and ly' = 100 - 100 - 640.
        {"both halved", {100, 0, 200, 50}, {0.5f, 0.5f}, 0.0f, {-800, -640, 400, 100}},
        {"extra height", {100, 0, 200, 50}, {0.5f, 0.5f}, 60.0f, {-800, -610, 400, 130}},
        // rx 1 keeps the bounds whatever ry is.
        {"x ratio 1", {100, 0, 200, 50}, {1.0f, 0.5f}, 60.0f, {100, 0, 200, 50}},
    };
    for (const Row& row : rows) {
        const Bounds out = parallaxBounds(row.in, row.ratio, 1000.0f, 640.0f, row.extra);
        EXPECT_FLOAT_EQ(out.minX, row.out.minX) << row.name;
        EXPECT_FLOAT_EQ(out.minY, row.out.minY) << row.name;
        EXPECT_FLOAT_EQ(out.maxX, row.out.maxX) << row.name;
        EXPECT_FLOAT_EQ(out.maxY, row.out.maxY) << row.name;
    }
}

TEST(WorldRenderCulling, ViewBoxFollowsTheNegatedCamera) {
    const Bounds view = viewBox(engine::Point(-300.0f, -20.0f), 960.0f, 640.0f, 40.0f);
    EXPECT_FLOAT_EQ(view.minX, 300.0f);
    EXPECT_FLOAT_EQ(view.minY, -20.0f);
    EXPECT_FLOAT_EQ(view.maxX, 1260.0f);
    EXPECT_FLOAT_EQ(view.maxY, 620.0f);
}

TEST(WorldRenderCulling, LetterboxBars) {
    struct Row {
        float height;
        float extra;
        int32_t resolution;
        float topY;
        float bottomY;
    };
    const Row rows[] = {
        {640, 0, 3, 640, 0},
        {640, 0, 5, 639, 1},  // resolution kind 5 shifts both by one point
        {720, 80, 4, 640, 0}, // 720 - 40 - 40
        {720, 80, 5, 639, 1},
    };
    for (const Row& row : rows) {
        const BarPlaces places = letterboxBarPlaces(250.0f, row.height, row.extra, row.resolution);
        EXPECT_FLOAT_EQ(places.top.x, 250.0f);
        EXPECT_FLOAT_EQ(places.top.y, row.topY) << "kind " << row.resolution;
        EXPECT_FLOAT_EQ(places.bottom.x, 250.0f);
        EXPECT_FLOAT_EQ(places.bottom.y, row.bottomY) << "kind " << row.resolution;
    }
}

TEST(Bloom, CompositeAmounts) {
    struct Row {
        float x, amount, brightness, contrast;
        BloomPostProcess::Amounts expected;
    };
    const Row rows[] = {
        // The defaults: the image as it is, glow of 0.09 in layers 2 and 3.
        {0.0f, 0.3f, 1.0f, 0.0f, {1.0f, 0.0f, 0.09f, 0.09f, 0.0f}},
        // The dream look: only the blur.
        {1.0f, 0.3f, 1.0f, 0.0f, {0.0f, 0.6f, 0.25f, 0.15f, 0.01f}},
        {0.5f, 0.3f, 1.0f, 0.0f, {0.5f, 0.3f, 0.17f, 0.12f, 0.005f}},
        {0.0f, 1.0f, 2.0f, 4.0f, {1.5f, 0.0f, 0.6f, 0.6f, 0.1f}},
    };
    for (const Row& row : rows) {
        const auto a = BloomPostProcess::compositeAmounts(row.x, row.amount, row.brightness, row.contrast);
        EXPECT_NEAR(a.original, row.expected.original, 1e-6) << "x " << row.x;
        EXPECT_NEAR(a.layer1, row.expected.layer1, 1e-6) << "x " << row.x;
        EXPECT_NEAR(a.layer2, row.expected.layer2, 1e-6) << "x " << row.x;
        EXPECT_NEAR(a.layer3, row.expected.layer3, 1e-6) << "x " << row.x;
        EXPECT_NEAR(a.contrast, row.expected.contrast, 1e-6) << "x " << row.x;
    }
}

} // namespace
