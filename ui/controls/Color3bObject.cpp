/*
 * Wraps a colour in an autoreleased object that a Dictionary can hold.
 */
#include "ui/controls/Color3bObject.h"

#include "engine/core/base/Create.h"

namespace engine::ui {

Color3bObject* Color3bObject::create(const Color3B& value) {
    return initAndAutorelease(new Color3bObject(value), alreadyInitialised);
}

} // namespace engine::ui
