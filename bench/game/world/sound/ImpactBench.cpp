// 128 impacts a tick through the impact sounds and the event layer over the null mixer: new
// impacts of 128 pairs (every one sounds, voices are stolen at each event's limit), the same
// pairs resting (every impact merges into a played one and only refreshes it), and, for scale,
// 128 starts of the same events straight through the event layer without the bookkeeping.

#include "game/world/sound/ImpactSounds.h"

#include "engine/core/files/FileUtils.h"
#include "platform/NullAudioBackend.h"
#include "services/gamedata/GameData.h"
#include "tests/support/SoundFixtureFolder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

struct Body : ImpactObject {
    Kind kind = Kind::Obstacle;
    uint32_t serial = 0;
    int32_t material = 0;
    Kind impactKind() const override { return kind; }
    uint32_t serialNumber() const override { return serial; }
    int32_t soundMaterial() const override { return material; }
    float boundingRadius() const override { return 1.0f; }
};

// The sound set up over the null mixer and 128 pairs of bodies of every kind and material.
struct Scene {
    Scene() {
        engine::FileUtils::instance()->setSearchPaths({folder.tree.root});
        GameData::setAudioBackendFactory([this](const platform::LowLevelSettings&) {
            auto mixer = std::make_unique<platform::NullAudioBackend>();
            backend = mixer.get();
            return mixer;
        });
        GameData::instance()->initSound();
        GameData::instance()->eventProject->getGroup("Objects", true, &group);
        impacts.setEventGroup(group);
        bodies.resize(256);
        for (size_t i = 0; i < bodies.size(); ++i) {
            bodies[i].serial = static_cast<uint32_t>(i + 1);
            bodies[i].material = static_cast<int32_t>(i % 5);
            bodies[i].kind = i % 7 == 0 ? ImpactObject::Kind::Avatar : ImpactObject::Kind::Obstacle;
        }
    }
    ~Scene() {
        impacts.reset();
        GameData::destroyInstance();
        GameData::setAudioBackendFactory(nullptr);
        engine::FileUtils::purgeFileUtils();
    }
    // Ends the voices the tick started, as sounds of a few ticks would have ended.
    void endVoices() {
        for (auto& [id, voice] : backend->voices)
            voice.finished = true;
        GameData::instance()->eventSystem->update(0.0);
    }

    SoundFixtureFolder folder;
    platform::NullAudioBackend* backend = nullptr;
    platform::GroupHandle group;
    ImpactSounds impacts;
    std::vector<Body> bodies;
};

void newImpacts(benchmark::State& state) {
    Scene scene;
    int32_t tick = 0;
    for (auto _ : state) {
        // Spots far apart every tick, so nothing merges.
        float x = static_cast<float>(tick % 1000);
        for (size_t i = 0; i < 128; ++i)
            scene.impacts.registerImpact(&scene.bodies[2 * i], &scene.bodies[2 * i + 1], x, 1.0f, 300.0f,
                                         tick);
        scene.impacts.playImpactSounds(tick);
        state.PauseTiming();
        scene.endVoices();
        scene.backend->starts.clear();
        state.ResumeTiming();
        ++tick;
    }
    state.SetItemsProcessed(state.iterations() * 128);
}

void restingImpacts(benchmark::State& state) {
    Scene scene;
    int32_t tick = 0;
    for (size_t i = 0; i < 128; ++i)
        scene.impacts.registerImpact(&scene.bodies[2 * i], &scene.bodies[2 * i + 1], 1.0f, 1.0f, 300.0f,
                                     tick);
    scene.impacts.playImpactSounds(tick);
    for (auto _ : state) {
        ++tick;
        for (size_t i = 0; i < 128; ++i)
            scene.impacts.registerImpact(&scene.bodies[2 * i], &scene.bodies[2 * i + 1], 1.01f, 1.0f, 300.0f,
                                         tick);
        scene.impacts.playImpactSounds(tick);
    }
    state.SetItemsProcessed(state.iterations() * 128);
}

void directStarts(benchmark::State& state) {
    Scene scene;
    platform::EventSystem& system = *GameData::instance()->eventSystem;
    const int32_t indices[] = {18, 33, 34, 35, 71, 72, 73, 75};
    platform::AudioVector at{1.0f, 1.0f, 0.0f};
    for (auto _ : state) {
        for (size_t i = 0; i < 128; ++i) {
            platform::EventHandle event;
            system.getEventByIndex(scene.group, indices[i % 8], platform::EventMode::Default, &event);
            system.set3DAttributes(event, &at, nullptr);
            system.start(event);
        }
        state.PauseTiming();
        scene.endVoices();
        scene.backend->starts.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 128);
}

BENCHMARK(newImpacts)->Unit(benchmark::kMicrosecond);
BENCHMARK(restingImpacts)->Unit(benchmark::kMicrosecond);
BENCHMARK(directStarts)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
