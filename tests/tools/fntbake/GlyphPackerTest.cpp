/*
 * Checks the packer by the properties of its result, not by exact positions, so another packing
 * strategy could pass as well. Items go in with a size and come back with a position, and the page
 * size is returned beside them. A shared helper compares the placed items pair by pair, and a
 * second test makes sure that packing fails when the items cannot fit.
 */
#include "tools/fntbake/GlyphPacker.h"

#include <gtest/gtest.h>

using tools::GlyphPacker;

namespace {

bool isEmpty(const GlyphPacker::Item& item) {
    return item.width <= 0 || item.height <= 0;
}

// Every item inside the page, and no two items closer than `spacing` pixels.
void expectPlacedApart(const std::vector<GlyphPacker::Item>& items, int spacing, int pageWidth,
                       int pageHeight) {
    // Starting the inner loop at i + 1 compares each pair once. Empty items take no room and are
    // left out.
    for (size_t i = 0; i < items.size(); ++i) {
        const GlyphPacker::Item& a = items[i];
        if (isEmpty(a)) {
            continue;
        }
        EXPECT_GE(a.x, 0);
        EXPECT_GE(a.y, 0);
        EXPECT_LE(a.x + a.width, pageWidth) << "item " << i;
        EXPECT_LE(a.y + a.height, pageHeight) << "item " << i;
        for (size_t j = i + 1; j < items.size(); ++j) {
            const GlyphPacker::Item& b = items[j];
            if (isEmpty(b)) {
                continue;
            }
            // Two items are apart when the gap on at least one side is `spacing` or more. With
            // spacing 1, an item 10 wide at x 0 allows its right neighbour from x 11 on.
            const bool apart = a.x + a.width + spacing <= b.x || b.x + b.width + spacing <= a.x ||
                               a.y + a.height + spacing <= b.y || b.y + b.height + spacing <= a.y;
            EXPECT_TRUE(apart) << "items " << i << " and " << j;
        }
    }
}

TEST(GlyphPackerTest, PlacesMixedSizesApartOnASquareishPowerOfTwoPage) {
    for (int spacing : {0, 1, 3}) {
        std::vector<GlyphPacker::Item> items;
        uint32_t seed = 12345;
        for (int i = 0; i < 300; ++i) {
            // A fixed seed and unsigned arithmetic, which wraps by definition, give the same sizes
            // on every run. The remainders run from 0 to 39, so empty items can occur among the
            // others.
            seed = seed * 1103515245u + 12345u;
            const int width = static_cast<int>((seed >> 8) % 40);
            const int height = static_cast<int>((seed >> 20) % 40);
            items.push_back({width, height});
        }
        int pageWidth = 0;
        int pageHeight = 0;
        ASSERT_TRUE(GlyphPacker::pack(items, spacing, pageWidth, pageHeight));
        // A power of two shares no bit with the number below it: 256 & 255 is 0, while 384 & 383
        // is 256.
        EXPECT_EQ(pageWidth & (pageWidth - 1), 0);
        EXPECT_EQ(pageHeight & (pageHeight - 1), 0);
        EXPECT_LE(pageHeight, pageWidth);
        expectPlacedApart(items, spacing, pageWidth, pageHeight);
        for (const GlyphPacker::Item& item : items) {
            if (isEmpty(item)) {
                EXPECT_EQ(item.x, 0);
                EXPECT_EQ(item.y, 0);
            }
        }
    }
}

TEST(GlyphPackerTest, FailsWhenItemsDoNotFitTheLargestPage) {
    int pageWidth = 0;
    int pageHeight = 0;
    std::vector<GlyphPacker::Item> tooWide{{GlyphPacker::kMaxPageSide + 1, 1}};
    EXPECT_FALSE(GlyphPacker::pack(tooWide, 1, pageWidth, pageHeight));
    // Each square covers a quarter of the largest page, so four could fill it without spacing and
    // the fifth has no room left.
    std::vector<GlyphPacker::Item> tooMany(5, {GlyphPacker::kMaxPageSide / 2, GlyphPacker::kMaxPageSide / 2});
    EXPECT_FALSE(GlyphPacker::pack(tooMany, 0, pageWidth, pageHeight));
}

} // namespace
