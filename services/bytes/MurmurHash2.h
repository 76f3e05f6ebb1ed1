#pragma once

#include <cstddef>
#include <cstdint>

// The seed of every checksum and cache key of the game. Level files, save records and cached
// replies written with one seed only read back with the same one: never change it.
inline constexpr uint32_t murmurHash2Seed = 0x5155494C;

// The published 32-bit MurmurHash2 (multiplier 0x5bd1e995, shift 24) with murmurHash2Seed. Keeps
// no state; safe from any thread.
uint32_t murmurHash2(const void* bytes, size_t length);
