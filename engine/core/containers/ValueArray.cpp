/*
 * Stores plain pointers without touching what they point to, on the shared growable storage.
 */
#include "engine/core/containers/ValueArray.h"

#include "engine/core/containers/PointerArrayStorage.h"

namespace engine {

valueArray* valueArrayNew(uint32_t capacity) {
    return pointerArrayNew<valueArray>(capacity);
}

void valueArrayFree(valueArray* array) {
    if (array)
        pointerArrayFree(array);
}

// Writes before it grows, relying on the free slot the previous call left. From capacity 1, the
// first append fills slot 0 and then doubles to 2.
void valueArrayAppend(valueArray* array, void* value) {
    array->items[array->count++] = value;
    pointerArrayReserve(array, array->count + 1);
}

bool valueArrayContains(const valueArray* array, const void* value) {
    return pointerArrayFind(array, value) != kNotFound;
}

void valueArrayRemove(valueArray* array, const void* value) {
    const uint32_t index = pointerArrayFind(array, value);
    if (index != kNotFound)
        pointerArrayErase(array, index);
}

void valueArrayRemoveAll(valueArray* array) {
    array->count = 0;
}

} // namespace engine
