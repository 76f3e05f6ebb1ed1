#pragma once

#include "engine/scene/node/LayerColor.h"

namespace engine::ui {

// A colour layer that also outlines its content rectangle in the border colour. The outline's alpha
// is the border alpha scaled by the layer's opacity; the fill is drawn over it.
class LayerColorWithBorder : public LayerColor {
public:
    static LayerColorWithBorder* create(const Color4B& color, float width, float height,
                                        const Color4B& borderColor);

    void draw() override;

    void setBorderColor(const Color4B& color) { m_borderColor = color; }
    const Color4B& getBorderColor() const { return m_borderColor; }

private:
    Color4B m_borderColor;
};

} // namespace engine::ui
