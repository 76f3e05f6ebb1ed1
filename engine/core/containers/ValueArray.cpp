#include "engine/core/containers/ValueArray.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace engine {

valueArray* valueArrayNew(uint32_t capacity) {
    if (capacity == 0)
        capacity = 1;
    auto* array = static_cast<valueArray*>(std::malloc(sizeof(valueArray)));
    auto* items = static_cast<void**>(std::malloc(sizeof(void*) * capacity));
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

void valueArrayFree(valueArray* array) {
    if (!array)
        return;
    array->count = 0;
    std::free(array->items);
    std::free(array);
}

void valueArrayAppend(valueArray* array, void* value) {
    array->items[array->count++] = value;
    if (array->count >= array->capacity) {
        void* items = std::realloc(array->items, sizeof(void*) * array->capacity * 2);
        if (!items)
            throw std::bad_alloc();
        array->items = static_cast<void**>(items);
        array->capacity *= 2;
    }
}

bool valueArrayContains(const valueArray* array, const void* value) {
    for (uint32_t i = 0; i < array->count; ++i)
        if (array->items[i] == value)
            return true;
    return false;
}

void valueArrayRemove(valueArray* array, const void* value) {
    for (uint32_t i = 0; i < array->count; ++i) {
        if (array->items[i] == value) {
            --array->count;
            std::memmove(array->items + i, array->items + i + 1, sizeof(void*) * (array->count - i));
            return;
        }
    }
}

void valueArrayRemoveAll(valueArray* array) {
    array->count = 0;
}

} // namespace engine
