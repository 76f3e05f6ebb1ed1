#include "editor/tools/AreaSelectTool.h"

#include "engine/core/base/Create.h"
#include "engine/scene/primitives/DrawingPrimitives.h"

AreaSelectTool* AreaSelectTool::create() {
    return engine::initAndAutorelease(new AreaSelectTool, [](AreaSelectTool* tool) { return tool->init(); });
}

void AreaSelectTool::draw() {
    // The corners in order round the rectangle whatever the signs of the size: a drag up or to the
    // left outlines the same rectangle from the other side.
    const float w = m_contentSize.width;
    const float h = m_contentSize.height;
    const engine::Point outline[4] = {engine::Point(0.0f, 0.0f), engine::Point(0.0f, h), engine::Point(w, h),
                                      engine::Point(w, 0.0f)};
    engine::drawPoly(outline, 4, true);
}
