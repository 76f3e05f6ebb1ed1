#pragma once

#include "engine/core/math/Rect.h"
#include "engine/scene/node/Node.h"

namespace engine::ui {

// Clips its subtree to a fixed rectangle of the screen with the GL scissor test. The owner sets the
// clip rectangle (screen points, independent of the node's position) and then the scale, which makes
// the effective rectangle: the clip rectangle with x and width scaled by the x scale, y and height by
// the y scale. A scissor box set around this node is not restored after it.
class ScissorClipNode : public Node {
public:
    static ScissorClipNode* create();

    void setScale(float scale) override;
    void visit() override;

    const Rect& getEffectiveRect() const { return m_effectiveRect; }

    Rect clipRect;

private:
    Rect m_effectiveRect;
};

} // namespace engine::ui
