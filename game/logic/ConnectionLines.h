#pragma once

#include <cstdint>
#include <functional>

namespace q {
class GameObject;
}

namespace q::SignalSystem {

// The editor's connection lines (source object, target object, property id) that show the links
// between logic objects. The level editor installs the two hooks; outside an editor world the
// calls do nothing, as they do while no editor is installed.
struct ConnectionLines {
    using LineHook = std::function<void(GameObject* source, GameObject* target, int32_t propertyId)>;
    static inline LineHook createHook;
    static inline LineHook removeHook;

    // Whether the source's world is an editor world.
    static bool editing(const GameObject* source);
    static void createForProperty(GameObject* source, GameObject* target, int32_t propertyId);
    static void removeLine(GameObject* source, GameObject* target, int32_t propertyId);
};

} // namespace q::SignalSystem
