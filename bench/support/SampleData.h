#pragma once
// The screens' benchmarks start from the engine's hooks, an empty GL table and the sample data's
// game definitions.
#include "engine/core/files/FileUtils.h"
#include "engine/core/gl/GL.h"
#include "engine/scene/director/Director.h"
#include "services/gamedata/GameData.h"

#include <benchmark/benchmark.h>

#include <string>

namespace bench {

// False, with the benchmark told why, when the sample data cannot be loaded.
inline bool loadSampleData(benchmark::State& state) {
    engine::installEngineHooks();
    engine::resetGLFunctions();
    engine::FileUtils::instance()->setSearchPaths({std::string(QUILLOW_SAMPLE_RESOURCES) + "/"});
    if (!GameData::instance()->load()) {
        state.SkipWithError("the sample data could not be loaded");
        return false;
    }
    return true;
}

} // namespace bench
