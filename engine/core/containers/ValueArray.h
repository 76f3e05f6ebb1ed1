#pragma once

#include <cstdint>

namespace engine {

// Growable array of plain pointers that it does not own. It grows after an
// append, so there is always room for one more entry.
struct valueArray {
    uint32_t count;
    uint32_t capacity;
    void** items;
};

valueArray* valueArrayNew(uint32_t capacity);
void valueArrayFree(valueArray* array);
void valueArrayAppend(valueArray* array, void* value);
bool valueArrayContains(const valueArray* array, const void* value);
void valueArrayRemove(valueArray* array, const void* value);
void valueArrayRemoveAll(valueArray* array);

} // namespace engine
