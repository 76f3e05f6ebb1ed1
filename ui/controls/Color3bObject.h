#pragma once

#include "engine/core/base/Object.h"
#include "engine/scene/textures/Color3B.h"

namespace engine::ui {

// One colour as an object, for the per-state colour table of the button.
class Color3bObject : public Object {
public:
    static Color3bObject* create(const Color3B& value);

    Color3B value;

private:
    explicit Color3bObject(const Color3B& value) : value(value) {}
};

} // namespace engine::ui
