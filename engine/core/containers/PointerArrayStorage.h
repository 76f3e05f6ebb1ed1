#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace engine {

// What the searches of the arrays return for an entry they do not hold.
constexpr uint32_t kNotFound = 0xFFFFFFFFu;

// The storage the growable pointer arrays (objectArray, valueArray) share: a struct with `count`,
// `capacity` and `items`, both allocated with malloc so that the items can be reallocated, and
// grown by doubling. What the entries mean (owned or not) is the caller's business.

// A new empty array of at least one slot, all null; throws std::bad_alloc when memory runs out.
template <class Array> Array* pointerArrayNew(uint32_t capacity) {
    using Item = std::remove_pointer_t<decltype(Array::items)>;
    if (capacity == 0)
        capacity = 1;
    auto* array = static_cast<Array*>(std::malloc(sizeof(Array)));
    auto* items = static_cast<Item*>(std::calloc(capacity, sizeof(Item)));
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

// Frees the items and the array; the entries are not looked at.
template <class Array> void pointerArrayFree(Array* array) {
    std::free(array->items);
    std::free(array);
}

// Doubles the capacity until it holds `needed` entries.
template <class Array> void pointerArrayReserve(Array* array, uint32_t needed) {
    using Item = std::remove_pointer_t<decltype(Array::items)>;
    uint32_t capacity = array->capacity;
    while (capacity < needed)
        capacity *= 2;
    if (capacity == array->capacity)
        return;
    void* items = std::realloc(array->items, sizeof(Item) * capacity);
    if (!items)
        throw std::bad_alloc();
    array->items = static_cast<Item*>(items);
    array->capacity = capacity;
}

// The index of the first entry equal to `value`, or kNotFound.
template <class Array, class Value> uint32_t pointerArrayFind(const Array* array, const Value* value) {
    for (uint32_t i = 0; i < array->count; ++i)
        if (array->items[i] == value)
            return i;
    return kNotFound;
}

// Removes the entry at `index`, moving the later ones down.
template <class Array> void pointerArrayErase(Array* array, uint32_t index) {
    --array->count;
    const uint32_t tail = array->count - index;
    if (tail > 0)
        std::memmove(array->items + index, array->items + index + 1, sizeof(*array->items) * tail);
}

} // namespace engine
