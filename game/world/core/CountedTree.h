#pragma once

#include "game/world/core/BoxOverlap.h"

#include <box2d/box2d.h>

// A Box2D dynamic tree that counts its proxies, so that a reader of its node array knows when it
// has met the last leaf. Proxies are made and destroyed through this type only: the base's own
// CreateProxy and DestroyProxy, reached through a b2DynamicTree pointer, would leave the count
// wrong.
class CountedTree : public b2DynamicTree {
public:
    int32 CreateProxy(const b2AABB& aabb, void* userData) {
        ++m_proxies;
        return b2DynamicTree::CreateProxy(aabb, userData);
    }
    void DestroyProxy(int32 proxyId) {
        --m_proxies;
        b2DynamicTree::DestroyProxy(proxyId);
    }
    int32 proxyCount() const { return m_proxies; }

    // Hands the user data of every proxy whose box overlaps `box` to `found`, in the order of the
    // node array (not the tree's). A query walks down from the root and learns where each node
    // lies only from its parent; when most proxies lie in the box, reading the array from its
    // first node (a node begins with its box) costs less. Free nodes have height -1 and leaves 0.
    template <typename Found> void forEachOverlapping(const b2AABB& box, Found&& found) const {
        const auto* nodes = reinterpret_cast<const b2TreeNode*>(&GetFatAABB(0));
        const BoxOverlap overlap(box);
        for (int32 node = 0, leaves = m_proxies; leaves > 0; ++node) {
            if (nodes[node].height != 0) {
                continue;
            }
            --leaves;
            if (overlap.test(nodes[node].aabb)) {
                found(nodes[node].userData);
            }
        }
    }

private:
    int32 m_proxies = 0;
};
