#pragma once

#include "engine/core/containers/PointerArrayStorage.h"

#include <cstdint>

namespace engine {

class Object;

// Growable array of object pointers that holds one reference to each entry.
// It grows by doubling and never shrinks.
struct objectArray {
    uint32_t count;
    uint32_t capacity; // never below 1
    Object** items;
};

objectArray* objectArrayNew(uint32_t capacity);
void objectArrayFree(objectArray*& array);
void objectArrayDoubleCapacity(objectArray* array);
void objectArrayEnsureExtraCapacity(objectArray* array, uint32_t extra);
void objectArrayAppend(objectArray* array, Object* object);
void objectArrayAppendNoGrow(objectArray* array, Object* object);
void objectArrayInsertAt(objectArray* array, Object* object, uint32_t index);
uint32_t objectArrayIndexOf(const objectArray* array, const Object* object);
bool objectArrayContains(const objectArray* array, const Object* object);
void objectArrayRemoveAt(objectArray* array, uint32_t index, bool releaseObject);
void objectArrayRemoveObject(objectArray* array, const Object* object, bool releaseObject);
void objectArrayRemoveAll(objectArray* array);

} // namespace engine
