#pragma once

#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/nodeactions/ActionInstant.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {
class Node;
}

namespace engine::ui {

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

// One row of a screen's table of menu handlers: the name a layout document uses and the member
// function it calls.
template <class Target> struct MenuHandlerName {
    const char* name;
    void (Target::*handler)(Object* item);
};

// The handler of the name in the screen's table; none when the table does not hold the name.
template <class Target, size_t N>
MenuSelector findMenuSelector(const MenuHandlerName<Target> (&table)[N], const std::string& name) {
    for (const MenuHandlerName<Target>& entry : table) {
        if (name == entry.name)
            return static_cast<MenuSelector>(entry.handler);
    }
    return nullptr;
}

} // namespace engine::ui
