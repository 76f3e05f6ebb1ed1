#include "engine/core/containers/ObjectArray.h"

#include "engine/core/base/Object.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace engine {

namespace {
void growTo(objectArray* array, uint32_t capacity) {
    void* items = std::realloc(array->items, sizeof(Object*) * capacity);
    if (!items)
        throw std::bad_alloc();
    array->items = static_cast<Object**>(items);
    array->capacity = capacity;
}
} // namespace

objectArray* objectArrayNew(uint32_t capacity) {
    if (capacity == 0)
        capacity = 1;
    auto* array = static_cast<objectArray*>(std::malloc(sizeof(objectArray)));
    auto* items = static_cast<Object**>(std::calloc(capacity, sizeof(Object*)));
    if (!array || !items) {
        std::free(array);
        std::free(items);
        throw std::bad_alloc();
    }
    array->count = 0;
    array->capacity = capacity;
    array->items = items;
    return array;
}

void objectArrayFree(objectArray*& array) {
    if (!array)
        return;
    objectArrayRemoveAll(array);
    std::free(array->items);
    std::free(array);
    array = nullptr;
}

void objectArrayDoubleCapacity(objectArray* array) {
    growTo(array, array->capacity * 2);
}

void objectArrayEnsureExtraCapacity(objectArray* array, uint32_t extra) {
    while (array->capacity < array->count + extra)
        objectArrayDoubleCapacity(array);
}

void objectArrayAppend(objectArray* array, Object* object) {
    objectArrayEnsureExtraCapacity(array, 1);
    objectArrayAppendNoGrow(array, object);
}

void objectArrayAppendNoGrow(objectArray* array, Object* object) {
    if (object)
        object->retain();
    array->items[array->count++] = object;
}

void objectArrayInsertAt(objectArray* array, Object* object, uint32_t index) {
    objectArrayEnsureExtraCapacity(array, 1);
    uint32_t tail = array->count - index;
    if (tail > 0)
        std::memmove(array->items + index + 1, array->items + index, sizeof(Object*) * tail);
    if (object)
        object->retain();
    array->items[index] = object;
    ++array->count;
}

uint32_t objectArrayIndexOf(const objectArray* array, const Object* object) {
    for (uint32_t i = 0; i < array->count; ++i)
        if (array->items[i] == object)
            return i;
    return kNotFound;
}

bool objectArrayContains(const objectArray* array, const Object* object) {
    return objectArrayIndexOf(array, object) != kNotFound;
}

void objectArrayRemoveAt(objectArray* array, uint32_t index, bool releaseObject) {
    Object* object = array->items[index];
    --array->count;
    uint32_t tail = array->count - index;
    if (tail > 0)
        std::memmove(array->items + index, array->items + index + 1, sizeof(Object*) * tail);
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
    while (array->count > 0) {
        --array->count;
        if (Object* object = array->items[array->count])
            object->release();
    }
}

} // namespace engine
