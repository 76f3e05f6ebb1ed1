#pragma once

#include "game/objects/core/GameObject.h"

#include <cstdint>
#include <vector>

class ByteBuffer;

namespace q::SignalSystem {

// The object a record's 16-bit object index names, looked up in the table of the objects read.
// -1 is no object; 0 up to the table's size names that entry. Anything else (an index beyond the
// objects read, or another negative value) marks the record as damaged.
struct ObjectReference {
    GameObject* object = nullptr;
    bool damaged = false;
};
ObjectReference lookUpObject(const ObjectTable& objects, int32_t index);

// Appends a 16-bit count and the save indices of the listed objects that the save holds; objects
// outside it (a group saved without them) are left out.
void writeObjectList(ByteBuffer& buffer, const SaveMap& saveMap, const std::vector<GameObject*>& objects);

} // namespace q::SignalSystem
