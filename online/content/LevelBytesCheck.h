#pragma once

#include <cstddef>
#include <cstdint>

// Whether the bytes read as a whole level: they are read into a scratch world, every record
// included; nothing of the running world changes. A level fetched, kept or opened is checked so
// before its bytes are kept or played.
bool levelReadsWhole(const uint8_t* bytes, size_t length);
