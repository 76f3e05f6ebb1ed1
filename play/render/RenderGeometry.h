#pragma once

#include "engine/core/math/Point.h"
#include "services/layout/ScreenLayout.h"

// The plain arithmetic of the world render layer, apart from the scene graph so that it can be
// checked on its own: the band and order rules of the sprite batches, the parallax correction of
// culling bounds, the camera's view box and the letterbox bars' places.
namespace world_render {

// Sprites of a texture go into one batch, or into three depth bands when the world layer holds
// more than one time-of-day sheet.
int32_t bandCountForSheets(int32_t layerSheetCount);
// The band a sprite of depth z goes to: min(max(z, 0), bandCount - 1).
int32_t bandForDepth(int32_t z, int32_t bandCount);
// The z of the batch of a band: the sheet's z plus 50 per band.
int32_t batchDepth(int32_t sheetZ, int32_t band);
// The order a sprite is added with: in a single-batch texture an order >= 0 becomes order + z ×
// 10000, held to the int range; the order -999 means "the order is z".
int32_t spriteOrder(int32_t z, int32_t order, int32_t bandCount);
inline constexpr int32_t kOrderIsDepth = -999;

// The bounds of a node on a parallax layer, carried into the camera's space so that they can be
// tested against the view: (lx, ly, ux, uy) with ratio (rx, ry), design size w × h and the extra
// design height e. A layer with rx = 1 keeps its bounds whatever ry is.
Bounds parallaxBounds(const Bounds& bounds, const engine::Point& ratio, float designWidth, float designHeight,
                      float extraHeight);

// The box of the world the camera sees, from the world node's position (the negated camera).
Bounds viewBox(const engine::Point& worldNodePosition, float designWidth, float designHeight,
               float extraHeight);

// The places of the two letterbox bars for a camera at x; shifted down by 1 at resolution kind 5.
struct BarPlaces {
    engine::Point top;
    engine::Point bottom;
};
BarPlaces letterboxBarPlaces(float cameraX, float designHeight, float extraHeight, int32_t resolution);

} // namespace world_render
