#pragma once

#include <cstdint>

namespace engine {

// A class that can tell its type as a number.
class TypeInfo {
public:
    virtual ~TypeInfo() = default;
    virtual uint32_t getClassTypeId() = 0;
};

// The type number of a class name: starting from 0, for each byte multiply by 16777619 (wrapping at
// 32 bits) and XOR the byte upper-cased.
uint32_t classNameHash(const char* name);

} // namespace engine
