/*
 * Keeps each particle system at its anchor node's position, with followAnchors rebuilding the
 * quads in the same pass.
 */
#include "ui/screens/MenuParticleList.h"

#include "engine/scene/particles/ParticleSystemQuad.h"

namespace engine::ui {

void MenuParticleList::clear() {
    // Swapping with an empty temporary also frees the storage, which a plain clear would keep.
    std::vector<std::pair<ParticleSystemQuad*, Node*>>().swap(m_pairs);
}

void MenuParticleList::followAnchors() {
    for (auto& [particles, anchor] : m_pairs) {
        particles->setPosition(anchor->getPosition());
        particles->updateQuads(1.0f, 0.0f);
    }
}

bool MenuParticleList::containsAnchor(const Node* node) const {
    for (const auto& pair : m_pairs)
        if (pair.second == node)
            return true;
    return false;
}

} // namespace engine::ui
