#pragma once

// The fuzz targets that the corpus runner holds. Each target's source is compiled for the runner with
// its libFuzzer entry points renamed after the target, and the build lists every target here
// (fuzz/CMakeLists.txt writes the table).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

struct FuzzTarget {
    const char* name;
    int (*testOneInput)(const uint8_t* data, size_t size);
    // Null when the target has no initialiser.
    int (*initialize)(int* argc, char*** argv);
};

std::span<const FuzzTarget> fuzzTargets();

// The target of that name, or null.
inline const FuzzTarget* findFuzzTarget(std::string_view name) {
    for (const FuzzTarget& target : fuzzTargets())
        if (name == target.name)
            return &target;
    return nullptr;
}
