/*
 * Nothing is stored here: every result depends on the arguments alone. A sprite's depth first
 * picks its band; the band then sets the batch's depth, and depth and order together give the
 * place inside the batch. The other functions produce the boxes that visibility culling compares,
 * and the positions of the bars.
 */
#include "play/render/RenderGeometry.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace world_render {

int32_t bandCountForSheets(int32_t layerSheetCount) {
    return layerSheetCount > 1 ? 3 : 1;
}

int32_t bandForDepth(int32_t z, int32_t bandCount) {
    return std::min(std::max(z, 0), bandCount - 1);
}

int32_t batchDepth(int32_t sheetZ, int32_t band) {
    return sheetZ + 50 * band;
}

int32_t spriteOrder(int32_t z, int32_t order, int32_t bandCount) {
    // With one batch, depth and order share a single number: z 3 and order 5 give 30005. With
    // several bands the order is used alone.
    if (order >= 0 && bandCount == 1) {
        // In 64 bits and held to the int range: an editor icon far in front or behind (a toner's,
        // near ±300000) stays at the front or the back instead of wrapping round.
        const int64_t combined = int64_t{order} + int64_t{z} * 10000;
        return static_cast<int32_t>(std::clamp<int64_t>(combined, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
    }
    return order == kOrderIsDepth ? z : order;
}

Bounds parallaxBounds(const Bounds& bounds, const engine::Point& ratio, float designWidth, float designHeight,
                      float extraHeight) {
    if (ratio.x == 1.0f)
        return bounds;
    const float rx = ratio.x;
    const float ry = ratio.y;
    const float k = 1.0f / ry - 1.0f;
    Bounds result;
    // The box also grows leftwards by a share of the screen: 100 to 200 at ratio 0.5 and design
    // width 480 becomes -280 to 400.
    result.minX = bounds.maxX / rx - (bounds.maxX - bounds.minX) / rx - (1.0f / rx - 1.0f) * designWidth;
    result.maxX = bounds.maxX / rx;
    result.maxY = bounds.maxY / ry + extraHeight * 0.5f * k;
    result.minY = result.maxY - (bounds.maxY - bounds.minY) / ry - k * designHeight;
    return result;
}

Bounds viewBox(const engine::Point& worldNodePosition, float designWidth, float designHeight,
               float extraHeight) {
    const float left = -worldNodePosition.x;
    const float bottom = -worldNodePosition.y - extraHeight;
    return Bounds{left, bottom, left + designWidth, bottom + designHeight};
}

BarPlaces letterboxBarPlaces(float cameraX, float designHeight, float extraHeight, int32_t resolution) {
    // For a height of 768 and no extra height the bars lie at 704 and 0, or at 703 and 1 with the
    // shift.
    const float shift = resolution == 5 ? 1.0f : 0.0f;
    BarPlaces places;
    places.top =
        engine::Point(cameraX, designHeight - (designHeight - 640.0f) * 0.5f - shift - extraHeight * 0.5f);
    places.bottom = engine::Point(cameraX, shift);
    return places;
}

} // namespace world_render
