/*
 * Adds reference counting to the shared pointer storage: an object is retained as it goes in and
 * released as it goes out, unless the caller of a removal asks to keep the reference. Null entries
 * are allowed and skip the counting. Indexes are used as given, so callers must keep them in
 * range.
 */
#include "engine/core/containers/ObjectArray.h"

#include "engine/core/base/Object.h"

#include <cstring>

namespace engine {

objectArray* objectArrayNew(uint32_t capacity) {
    return pointerArrayNew<objectArray>(capacity);
}

// Also clears the caller's pointer, so a second call does nothing.
void objectArrayFree(objectArray*& array) {
    if (!array)
        return;
    objectArrayRemoveAll(array);
    pointerArrayFree(array);
    array = nullptr;
}

void objectArrayDoubleCapacity(objectArray* array) {
    pointerArrayReserve(array, array->capacity * 2);
}

// With count 4 and capacity 4, one extra entry needs 5 and the capacity becomes 8.
void objectArrayEnsureExtraCapacity(objectArray* array, uint32_t extra) {
    pointerArrayReserve(array, array->count + extra);
}

void objectArrayAppend(objectArray* array, Object* object) {
    objectArrayEnsureExtraCapacity(array, 1);
    objectArrayAppendNoGrow(array, object);
}

// The caller must have reserved the slot, as the capacity is not checked here.
void objectArrayAppendNoGrow(objectArray* array, Object* object) {
    if (object)
        object->retain();
    array->items[array->count++] = object;
}

void objectArrayInsertAt(objectArray* array, Object* object, uint32_t index) {
    objectArrayEnsureExtraCapacity(array, 1);
    // With 5 entries and index 2, the last 3 move up one slot; an index equal to the count moves
    // none and appends.
    uint32_t tail = array->count - index;
    if (tail > 0)
        std::memmove(array->items + index + 1, array->items + index, sizeof(Object*) * tail);
    if (object)
        object->retain();
    array->items[index] = object;
    ++array->count;
}

uint32_t objectArrayIndexOf(const objectArray* array, const Object* object) {
    return pointerArrayFind(array, object);
}

bool objectArrayContains(const objectArray* array, const Object* object) {
    // From the back: what was added last is most often what is asked about and taken out next.
    for (uint32_t i = array->count; i > 0; --i)
        if (array->items[i - 1] == object)
            return true;
    return false;
}

void objectArrayRemoveAt(objectArray* array, uint32_t index, bool releaseObject) {
    Object* object = array->items[index];
    pointerArrayErase(array, index);
    // Released after the entry is gone, so a destructor that looks at the array
    // no longer finds it.
    if (releaseObject && object)
        object->release();
}

void objectArrayRemoveObject(objectArray* array, const Object* object, bool releaseObject) {
    uint32_t index = objectArrayIndexOf(array, object);
    if (index != kNotFound)
        objectArrayRemoveAt(array, index, releaseObject);
}

void objectArrayRemoveAll(objectArray* array) {
    // The count drops before each release, so a destructor that looks at the array sees only
    // entries still held.
    while (array->count > 0) {
        --array->count;
        if (Object* object = array->items[array->count])
            object->release();
    }
}

} // namespace engine
