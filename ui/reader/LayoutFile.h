#pragma once

#include "engine/scene/node/Node.h"

namespace engine::ui {

// The node made for the class name "CCBFile": it holds the root of its embedded document until
// the reader puts that root in its place.
class LayoutFile : public Node {
public:
    ~LayoutFile() override;
    static LayoutFile* create();
    Node* getEmbeddedRoot() const { return m_embeddedRoot; }
    void setEmbeddedRoot(Node* root);

private:
    Node* m_embeddedRoot = nullptr; // retained
};

} // namespace engine::ui
