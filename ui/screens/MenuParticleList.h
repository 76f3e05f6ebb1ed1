#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace engine {
class Node;
class ParticleSystemQuad;
} // namespace engine

namespace engine::ui {

// Particle effects glued to nodes of a menu while those nodes move (the menu animator slides
// them). Neither the systems nor the anchors are retained.
class MenuParticleList {
public:
    void add(ParticleSystemQuad* particles, Node* anchor) { m_pairs.emplace_back(particles, anchor); }
    void clear();
    // Every system moves to its anchor's position and rebuilds its quads.
    void followAnchors();
    bool containsAnchor(const Node* node) const;
    size_t size() const { return m_pairs.size(); }

private:
    std::vector<std::pair<ParticleSystemQuad*, Node*>> m_pairs;
};

} // namespace engine::ui
