/*
 * Tries page widths in powers of two, starting from the first that holds the widest item, and
 * keeps the one whose page has the smallest area. Each trial lays out the shelves anew and
 * overwrites the items' positions, so the chosen width is placed once more at the end.
 */
#include "tools/fntbake/GlyphPacker.h"

#include <algorithm>
#include <cstdint>

namespace tools {

namespace {

// Gives 256 for 256, 512 for 300, and 1 for anything up to 1.
int nextPowerOfTwo(int value) {
    int p = 1;
    while (p < value) {
        p *= 2;
    }
    return p;
}

// Shelf placement at one page width; returns the used height, or -1 when an item is wider than the page.
int placeOnShelves(std::vector<GlyphPacker::Item>& items, const std::vector<size_t>& order, int spacing,
                   int width) {
    int x = 0;
    int y = 0;
    int shelfHeight = 0;
    for (size_t index : order) {
        GlyphPacker::Item& item = items[index];
        if (item.width > width) {
            return -1;
        }
        // The spacing after the last item need not fit: at width 64 and spacing 2, two items of 31
        // share a shelf, as 33 + 31 = 64. Testing x > 0 keeps the first item from opening a second
        // shelf.
        if (x > 0 && x + item.width > width) {
            y += shelfHeight + spacing;
            x = 0;
            shelfHeight = 0;
        }
        item.x = x;
        item.y = y;
        x += item.width + spacing;
        shelfHeight = std::max(shelfHeight, item.height);
    }
    return y + shelfHeight;
}

} // namespace

bool GlyphPacker::pack(std::vector<Item>& items, int spacing, int& pageWidth, int& pageHeight) {
    std::vector<size_t> order;
    int widest = 1;
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].x = 0;
        items[i].y = 0;
        if (items[i].width > 0 && items[i].height > 0) {
            order.push_back(i);
            widest = std::max(widest, items[i].width);
        }
    }
    // Tallest first, then widest; the stable sort keeps the callers' order among equals.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (items[a].height != items[b].height) {
            return items[a].height > items[b].height;
        }
        return items[a].width > items[b].width;
    });

    int64_t bestArea = -1;
    int bestWidth = 0;
    for (int width = nextPowerOfTwo(widest); width <= kMaxPageSide; width *= 2) {
        const int used = placeOnShelves(items, order, spacing, width);
        if (used < 0) {
            continue;
        }
        const int height = nextPowerOfTwo(std::max(used, 1));
        // Keeps the page no taller than wide, which also holds the height to kMaxPageSide.
        if (height > width) {
            continue;
        }
        const int64_t area = int64_t{width} * height;
        // On equal areas the narrower page stays: 512 x 512 is not replaced by 1024 x 256.
        if (bestArea < 0 || area < bestArea) {
            bestArea = area;
            bestWidth = width;
            pageWidth = width;
            pageHeight = height;
        }
    }
    if (bestArea < 0) {
        return false;
    }
    placeOnShelves(items, order, spacing, bestWidth);
    return true;
}

} // namespace tools
