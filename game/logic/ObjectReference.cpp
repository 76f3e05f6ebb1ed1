#include "game/logic/ObjectReference.h"

namespace q::SignalSystem {

ObjectReference lookUpObject(const ObjectTable& objects, int32_t index) {
    if (index == -1) {
        return {};
    }
    if (index < 0 || static_cast<size_t>(index) >= objects.size()) {
        return {nullptr, true};
    }
    return {objects[static_cast<size_t>(index)], false};
}

} // namespace q::SignalSystem
