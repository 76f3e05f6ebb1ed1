#pragma once

#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/nodeactions/ActionInstant.h"

#include <cstdint>
#include <string>

namespace engine {
class Node;
}

namespace engine::ui {

class LayoutNodeLoader;

// A control-event handler: (sender, event bits).
using LayoutControlSelector = void (Object::*)(Object* sender, uint32_t events);

// What a layout document's handler names are resolved on: the document's owner (every screen mixes
// this in) or its root node. A handler is a member function of the target; none means the name is
// not the target's.
class LayoutSelectorResolver {
public:
    virtual ~LayoutSelectorResolver() = default;
    virtual MenuSelector resolveMenuItemSelector(Object* target, const std::string& name) = 0;
    virtual CallFuncNSelector resolveCallFuncSelector(Object*, const std::string&) { return nullptr; }
    virtual LayoutControlSelector resolveControlSelector(Object* target, const std::string& name) = 0;
};

// Takes named nodes of a document (true when it took the node).
class LayoutMemberAssigner {
public:
    virtual ~LayoutMemberAssigner() = default;
    virtual bool assignMember(Object* target, const std::string& name, Node* node) = 0;
};

// Told of every node of a document once its children are read.
class LayoutNodeLoadedListener {
public:
    virtual ~LayoutNodeLoadedListener() = default;
    virtual void nodeLoaded(Node* node, LayoutNodeLoader* loader) = 0;
};

} // namespace engine::ui
