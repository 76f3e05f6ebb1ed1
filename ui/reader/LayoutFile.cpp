/*
 * Holds a reference to the root of an embedded document until another root replaces it or the node
 * is destroyed.
 */
#include "ui/reader/LayoutFile.h"

#include "engine/core/base/Create.h"

namespace engine::ui {

LayoutFile::~LayoutFile() {
    if (m_embeddedRoot)
        m_embeddedRoot->release();
}

LayoutFile* LayoutFile::create() {
    return initAndAutorelease(new LayoutFile(), [](LayoutFile* node) { return node->init(); });
}

void LayoutFile::setEmbeddedRoot(Node* root) {
    assignRetained(m_embeddedRoot, root);
}

} // namespace engine::ui
