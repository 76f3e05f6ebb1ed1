/*
 * Searches a node tree by recursion, testing each node before its children, so the earliest match
 * in child order wins; the two overloads differ only in constness.
 */
#pragma once

#include "engine/core/containers/Array.h"
#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/node/Node.h"

#include <cstdint>

// The first menu item with the tag under the node (the node itself included), depth first.
inline engine::MenuItem* findMenuItem(engine::Node* node, int32_t tag) {
    if (!node)
        return nullptr;
    // A node that has the tag but is no MenuItem does not match, though its children are still
    // searched.
    if (auto* item = dynamic_cast<engine::MenuItem*>(node); item && item->getTag() == tag)
        return item;
    if (engine::Array* children = node->getChildren())
        for (uint32_t i = 0; i < children->count(); ++i)
            if (engine::MenuItem* found =
                    findMenuItem(static_cast<engine::Node*>(children->objectAtIndex(i)), tag))
                return found;
    // Null ends only this subtree's search: the calling loop goes on to the next sibling.
    return nullptr;
}

// The same search under a node seen read-only.
inline const engine::MenuItem* findMenuItem(const engine::Node* node, int32_t tag) {
    if (!node)
        return nullptr;
    if (const auto* item = dynamic_cast<const engine::MenuItem*>(node); item && item->getTag() == tag)
        return item;
    // A match deep under child 0 is returned before child 1 is tested, even if child 1 matches
    // too.
    if (const engine::Array* children = node->getChildren())
        for (uint32_t i = 0; i < children->count(); ++i)
            if (const engine::MenuItem* found =
                    findMenuItem(static_cast<const engine::Node*>(children->objectAtIndex(i)), tag))
                return found;
    return nullptr;
}
