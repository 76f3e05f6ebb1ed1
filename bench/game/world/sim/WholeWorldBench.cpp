// World::tick on a generated level that holds every element family (obstacles with motors, an
// explosive and an emitter, the player's avatar, items, a laser and a pair of portals, magnets,
// fans, force objects and a gravity changer, area triggers driving events and value sources),
// against the Box2D step inside the same tick, and the heap allocations per tick. The families are also timed
// one at a time (the same level with only that family placed), to tell which kinds weigh most on a tick. The
// sample data set is read from the build's data folder.
#include "bench/game/world/sim/TickMeasures.h"
#include "engine/core/files/FileUtils.h"
#include "game/elements/forces/BlowVacuum.h"
#include "game/elements/forces/ForceObject.h"
#include "game/elements/forces/GravityChanger.h"
#include "game/elements/forces/Magnet.h"
#include "game/elements/lasers/Laser.h"
#include "game/elements/lasers/Portal.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/logic/EventTransforms.h"
#include "game/logic/TriggerArea.h"
#include "game/logic/ValueSourceCurve.h"
#include "game/player/ItemKinds.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/physics/ShapeCache.h"
#include "game/world/sim/GameRegistration.h"
#include "platform/Clock.h"
#include "services/gamedata/GameData.h"
#include "tools/common/ObstacleData.h"
#include "tools/common/StandInWorld.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Which families a level holds.
enum Family : int64_t { All = 0, Obstacles, Items, LasersAndPortals, Forces, Logic, Bare };
const char* const kFamilyNames[] = {"all", "obstacles", "items", "lasers+portals", "forces", "logic", "none"};

// Obstacle ids of the sample data: crate, ember keg (explosive), windmill arm (motor), pebble
// cannon (emitter), saw (motor).
constexpr int32_t kObstacleIds[] = {2, 3, 5, 8, 3144};

bool loadData() {
    static bool loaded = false;
    static bool ok = false;
    if (loaded) {
        return ok;
    }
    loaded = true;
    q::registerGameLibraries();
    const std::string resources = QUILLOW_DATA_RESOURCES;
    engine::FileUtils::instance()->setSearchPaths({resources});
    if (!GameData::instance()->load()) {
        std::fprintf(stderr, "cannot load the game data of %s\n", resources.c_str());
        return false;
    }
    std::string error;
    if (!tools::loadObstacleData(resources, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    ShapeCache::instance().loadBodies(resources + "/tools.plist", "");
    LevelContainer::setEdgePieceMaker(nullptr);
    ok = true;
    return true;
}

struct WholeWorld {
    WholeWorld(Family family, int copies) {
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo(0));
        world->setStepClock(&still);
        world->m_random.seed(1);
        tools::addCheckpoints(*world, {5.5f, 2000.0f});
        place(new tools::BoxBlock(false, 200.0f), 150.0f, -0.5f);
        for (int i = 0; i < copies; ++i) {
            const float x = 6.0f + 3.5f * static_cast<float>(i);
            if (family == All || family == Obstacles) {
                addObstacles(x);
            }
            if (family == All || family == Items) {
                addItems(x);
            }
            if (family == All || family == LasersAndPortals) {
                addLasersAndPortals(x);
            }
            if (family == All || family == Forces) {
                addForces(x);
            }
            if (family == All || family == Logic) {
                addLogic(x);
            }
        }
        world->reset(ResetNewAttempt);
        world->setState(3);
        // The camera stands still and nothing dies off screen, so that the attempt runs on.
        world->m_scrollSpeedTarget = world->m_scrollSpeed = 0.0f;
        world->m_offscreenDeath = false;
    }

    template <typename T> T* place(T* object, float x, float y, float angle = 0.0f) {
        object->setPlacementAll(q::Position{x, y, 0.0f}, angle, 1.0f, 1.0f);
        world->addObject(object, true, true);
        return object;
    }

    void addObstacles(float x) {
        float dx = 0.0f;
        for (int32_t id : kObstacleIds) {
            q::Obstacle* obstacle = place(new q::Obstacle(id, q::Position{x + dx, 2.0f, 0.0f}), x + dx, 2.0f);
            obstacle->setFrozen(false);
            dx += 1.8f;
        }
    }
    void addItems(float x) {
        for (int32_t kind = 0; kind < 4; ++kind) {
            q::Item* item =
                q::placeItemOfKind(kind, q::Position{x + 1.5f * static_cast<float>(kind), 4.0f, 0.0f});
            if (item) {
                world->addObject(item, true, true);
            }
        }
    }
    void addLasersAndPortals(float x) {
        auto* laser = place(new q::Laser(q::Position{x, 6.0f, 0.0f}), x, 6.0f);
        laser->enabled = true;
        laser->range = 8.0f;
        place(new q::Portal(q::Position{x + 3.0f, 1.0f, 0.0f}), x + 3.0f, 1.0f);
        place(new q::Portal(q::Position{x + 6.0f, 5.0f, 0.0f}), x + 6.0f, 5.0f);
    }
    void addForces(float x) {
        auto* crate = place(new q::Obstacle(2, q::Position{x + 2.0f, 3.0f, 0.0f}), x + 2.0f, 3.0f);
        crate->setFrozen(false);
        place(new q::Magnet(q::Position{x, 3.0f, 0.0f}), x, 3.0f);
        place(new q::BlowVacuum(q::Position{x + 4.0f, 1.0f, 0.0f}), x + 4.0f, 1.0f);
        auto* force =
            place(new q::ForceObject(q::Position{x + 2.0f, 3.0f, 0.0f}, 0.0f, q::ForceObject::Linear),
                  x + 2.0f, 3.0f);
        force->setTargetObject(crate);
        force->forceStrength = 2.0f;
        place(new q::GravityChanger(q::Position{x + 6.0f, 8.0f, 0.0f}), x + 6.0f, 8.0f);
    }
    void addLogic(float x) {
        auto* crate = place(new q::Obstacle(2, q::Position{x + 2.0f, 3.0f, 0.0f}), x + 2.0f, 3.0f);
        crate->setFrozen(false);
        auto* trigger = place(new q::SignalSystem::TriggerArea(), x + 2.0f, 1.5f);
        auto* rotator = place(new q::SignalSystem::EventRotator(), x + 3.0f, 7.0f);
        rotator->addTarget(crate);
        trigger->connect(0, rotator);
        auto* mover = place(new q::SignalSystem::EventMover(), x + 4.0f, 7.0f);
        mover->addTarget(crate);
        auto* curve = place(new q::SignalSystem::ValueSourceCurve(), x + 5.0f, 7.0f);
        curve->from = 0.0f;
        curve->to = 1.0f;
        curve->duration = 120;
        curve->loop = true;
        curve->addTarget(mover, 130, true, false);
    }

    NullWorldRenderer renderer;
    platform::FakeClock still;
    std::unique_ptr<World> world;
};

void settle(World& world) {
    for (int i = 0; i < 60; ++i) {
        world.tick();
    }
}

void familyTick(benchmark::State& state) {
    if (!loadData()) {
        state.SkipWithError("no game data");
        return;
    }
    const auto family = static_cast<Family>(state.range(0));
    WholeWorld bench(family, static_cast<int>(state.range(1)));
    settle(*bench.world);
    bench::StepTimingClock stepClock;
    bench.world->setStepClock(&stepClock);
    bench::runTicks(
        state, [&] { bench.world->tick(); }, &stepClock);
    bench.world->setStepClock(&bench.still);
    state.counters["bodies"] = static_cast<double>(bench.world->m_physicsWorld->GetBodyCount());
    state.SetLabel(kFamilyNames[family]);
}

} // namespace

// Eight copies of each family fill the camera's reach (x 6 to 35 m); the level goes on dormant
// beyond it. Each case runs five times on a fresh world and shows the mean, median and spread of
// its figures: on a loaded machine one run's ratio wanders by a few hundredths, the median much
// less.
BENCHMARK(familyTick)
    ->ArgsProduct({{All}, {4, 8}})
    ->ArgsProduct({{Obstacles, Items, LasersAndPortals, Forces, Logic, Bare}, {8}})
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
