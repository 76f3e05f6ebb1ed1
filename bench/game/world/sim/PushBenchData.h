#pragma once

// What the property push benchmarks share: the sample data loaded once (the game's classes, the
// definitions and, when asked, the obstacle definitions) and the percentiles of the timed pushes.
#include "engine/core/files/FileUtils.h"
#include "game/world/sim/GameRegistration.h"
#include "services/gamedata/GameData.h"
#include "tools/common/ObstacleData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// The sample data of QUILLOW_DATA_RESOURCES, loaded by the first call; false when it cannot be.
inline bool loadPushBenchData(bool withObstacles) {
    static bool loaded = false;
    static bool ok = false;
    if (loaded) {
        return ok;
    }
    loaded = true;
    q::registerGameLibraries();
    const std::string resources = QUILLOW_DATA_RESOURCES;
    engine::FileUtils::instance()->setSearchPaths({resources + "/"});
    if (!GameData::instance()->load()) {
        std::fprintf(stderr, "cannot load the game data of %s\n", resources.c_str());
        return false;
    }
    std::string error;
    if (withObstacles && !tools::loadObstacleData(resources, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    ok = true;
    return ok;
}

// p50_ms and p99_ms of the pushes' times in nanoseconds (sorted in place).
inline void reportPushPercentiles(benchmark::State& state, std::vector<uint64_t>& nanos) {
    if (nanos.empty()) {
        return;
    }
    std::sort(nanos.begin(), nanos.end());
    auto at = [&nanos](double q) {
        return static_cast<double>(nanos[static_cast<size_t>(q * static_cast<double>(nanos.size() - 1))]);
    };
    state.counters["p50_ms"] = at(0.50) / 1.0e6;
    state.counters["p99_ms"] = at(0.99) / 1.0e6;
}

} // namespace bench
