/*
 * Turns a class name into a case-insensitive number; null and empty names both give 0.
 */
#include "engine/core/base/TypeInfo.h"

#include <cctype>

namespace engine {

uint32_t classNameHash(const char* name) {
    uint32_t hash = 0;
    if (!name)
        return hash;
    // For "AB" the first step gives 65, then 65 * 16777619 XOR 66 gives 0x41006611; "ab" gives the
    // same.
    for (const char* c = name; *c; ++c)
        hash = (hash * 16777619u) ^ static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(*c)));
    return hash;
}

} // namespace engine
