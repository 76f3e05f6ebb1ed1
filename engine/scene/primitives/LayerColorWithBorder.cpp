/*
 * Draws a closed line around the content rectangle through the shared drawing primitives, then
 * lets the base class draw its fill.
 */
#include "engine/scene/primitives/LayerColorWithBorder.h"

#include "engine/core/base/Create.h"
#include "engine/scene/primitives/DrawingPrimitives.h"

namespace engine::ui {

LayerColorWithBorder* LayerColorWithBorder::create(const Color4B& color, float width, float height,
                                                   const Color4B& borderColor) {
    return initAndAutorelease(new LayerColorWithBorder(), [&](LayerColorWithBorder* layer) {
        layer->m_borderColor = borderColor;
        return layer->initWithColorAndSize(color, width, height);
    });
}

void LayerColorWithBorder::draw() {
    const float opacity = static_cast<float>(getDisplayedOpacity()) / 255.0f;
    // The draw colour is shared by all drawPoly callers, so it is set again on each draw. A
    // displayed opacity of 128 and a border alpha of 128 give about 0.25.
    setDrawColor(m_borderColor.r / 255.0f, m_borderColor.g / 255.0f, m_borderColor.b / 255.0f,
                 opacity * m_borderColor.a / 255.0f);
    const float w = m_contentSize.width;
    const float h = m_contentSize.height;
    const Point outline[4] = {Point(0, 0), Point(0, h), Point(w, h), Point(w, 0)};
    drawPoly(outline, 4, true);
    LayerColor::draw();
}

} // namespace engine::ui
