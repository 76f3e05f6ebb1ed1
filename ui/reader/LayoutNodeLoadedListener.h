#pragma once

namespace engine {
class Node;
}

namespace engine::ui {

class LayoutNodeLoader;

// Told of every node of a document once its children are read.
class LayoutNodeLoadedListener {
public:
    virtual ~LayoutNodeLoadedListener() = default;
    virtual void nodeLoaded(Node* node, LayoutNodeLoader* loader) = 0;
};

} // namespace engine::ui
