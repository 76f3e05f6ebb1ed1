/*
 * Translates between object pointers and the 16-bit indices that records use for them: one
 * function checks an index read, the other writes a list.
 */
#include "game/logic/ObjectReference.h"

#include "services/bytes/ByteBuffer.h"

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

void writeObjectList(ByteBuffer& buffer, const SaveMap& saveMap, const std::vector<GameObject*>& objects) {
    // Collected first because the count goes ahead of the indices: three objects with one unsaved
    // write 2, then two indices.
    std::vector<int32_t> indices;
    for (const GameObject* object : objects) {
        auto it = saveMap.find(object);
        if (it != saveMap.end()) {
            indices.push_back(it->second);
        }
    }
    buffer.appendShort(static_cast<int16_t>(indices.size()));
    for (int32_t index : indices) {
        buffer.appendShort(static_cast<int16_t>(index));
    }
}

} // namespace q::SignalSystem
