#pragma once

#include <cstdint>

// Seconds since 1970-01-01 00:00 UTC by the system's clock. The response cache keeps the low 32
// bits; the level-service client uses it as well.
uint64_t unixTime();
