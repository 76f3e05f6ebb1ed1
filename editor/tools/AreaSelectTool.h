#pragma once

#include "engine/scene/node/Node.h"

// The rubber band of an area selection: the rectangle from the node's position (one corner) over
// its content size (to the opposite corner, either component possibly negative), outlined in the
// current primitive colour.
class AreaSelectTool : public engine::Node {
public:
    static AreaSelectTool* create();
    void draw() override;
};
