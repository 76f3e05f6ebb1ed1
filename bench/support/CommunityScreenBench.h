#pragma once
// What the community screens' benchmarks stand on: the sample data and a scene that runs whole
// director frames on a view without a window, and the community's services.
#include "bench/support/BenchGL.h"
#include "bench/support/SampleData.h"
#include "bench/support/StandingClock.h"

#include "community/feeds/CommunityServices.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "online/content/OnlineContent.h"
#include "online/http/HttpClient.h"
#include "online/service/WebServiceClient.h"
#include "platform/Clock.h"
#include "save/progress/SaveManager.h"
#include "services/gamedata/GameData.h"
#include "services/localisation/Localisation.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <unistd.h>

namespace bench {

// The standing clock installed; a user folder of the name's own in the temporary folder
// (XDG_DATA_HOME), removed again at the end; the sample data with its texts and the sprite sheets
// named; and a scene running, after one frame, on a view without a window at the design size of
// 1136 × 640. When the sample data cannot be loaded the benchmark is told so and ready() is false.
class CommunityScreenBench {
public:
    CommunityScreenBench(benchmark::State& state, const std::string& name,
                         std::initializer_list<const char*> sheets)
        : clock(standingClock()), home(std::filesystem::temp_directory_path() /
                                       ("quillow-" + name + "-" + std::to_string(getpid()))) {
        platform::setClock(&clock);
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home);
        setenv("XDG_DATA_HOME", home.c_str(), 1);

        if (!loadSampleData(state))
            return;
        std::ifstream textsFile(std::filesystem::path(QUILLOW_SAMPLE_RESOURCES) / "lang.json",
                                std::ios::binary);
        const std::string texts{std::istreambuf_iterator<char>(textsFile), std::istreambuf_iterator<char>()};
        loadLocalizations(texts.data(), texts.size());
        for (const char* sheet : sheets)
            engine::SpriteFrameCache::instance()->addFramesFromFile(sheet);
        useOffscreenView();
        director = engine::Director::instance();
        director->getView()->setDesignSize(engine::Size(1136.0f, 640.0f));
        scene = engine::Scene::create();
        director->runWithScene(scene);
        director->mainLoop(&dt);
        m_ready = true;
    }
    ~CommunityScreenBench() { std::filesystem::remove_all(home); }
    CommunityScreenBench(const CommunityScreenBench&) = delete;
    CommunityScreenBench& operator=(const CommunityScreenBench&) = delete;

    bool ready() const { return m_ready; }

    platform::FakeClock& clock;
    const std::filesystem::path home;
    engine::Director* director = nullptr;
    engine::Scene* scene = nullptr;
    float dt = 0.0f;

private:
    bool m_ready = false;
};

// The community's services for as long as it lives, over a fresh save: a web service client on an
// HTTP client that is not set up (its requests are never pumped unless the benchmark sets it up) and
// the online content.
struct CommunityBenchServices {
    CommunityBenchServices() {
        SaveManager::instance().reset();
        client.setHttpClient(&http);
        content.setSaveManager(&SaveManager::instance());
        CommunityServices::client = &client;
        CommunityServices::content = &content;
    }
    ~CommunityBenchServices() {
        CommunityServices::client = nullptr;
        CommunityServices::content = nullptr;
    }
    CommunityBenchServices(const CommunityBenchServices&) = delete;
    CommunityBenchServices& operator=(const CommunityBenchServices&) = delete;

    WebServiceClient client;
    HttpClient http;
    OnlineContent content;
};

} // namespace bench
