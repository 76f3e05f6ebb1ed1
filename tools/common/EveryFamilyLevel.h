#pragma once
// A generated level that holds every element family, each switched on (obstacles with motors, an
// explosive and an emitter, the player's avatar, items, a laser and a pair of portals, magnets,
// fans, force objects and a gravity changer, area triggers driving events and value sources), built
// on the sample data set's definitions: the world of the tick's benchmarks and of the test that holds
// a tick's allocations at none. The same level can be built with one family only, to tell which
// kinds weigh most on a tick.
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

#include <cstdint>
#include <memory>
#include <string>

namespace tools {

// Which families a level holds.
enum class Families : int64_t { All = 0, Obstacles, Items, LasersAndPortals, Forces, Logic, None };

// The game's libraries and the sample data set of `resources` (its "Resources" folder), loaded once
// for the program; false (with the reason) when the data cannot be read.
inline bool loadEveryFamilyData(const std::string& resources, std::string& error) {
    static bool loaded = false;
    static bool ok = false;
    static std::string failure;
    if (loaded) {
        error = failure;
        return ok;
    }
    loaded = true;
    q::registerGameLibraries();
    engine::FileUtils::instance()->setSearchPaths({resources});
    if (!GameData::instance()->load()) {
        failure = "cannot load the game data of " + resources;
    } else if (loadObstacleData(resources, failure)) {
        ShapeCache::instance().loadBodies(resources + "/tools.plist", "");
        LevelContainer::setEdgePieceMaker(nullptr);
        ok = true;
    }
    error = failure;
    return ok;
}

// The level in a world of its own, in play: `copies` copies of the families side by side from x = 6 m,
// 3.5 m apart, on a 400 m floor. The camera stands still and nothing dies off screen, so that the
// attempt runs on.
struct EveryFamilyWorld {
    EveryFamilyWorld(Families families, int copies) {
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->setStepClock(&still);
        world->m_random.seed(1);
        addCheckpoints(*world, {5.5f, 2000.0f});
        place(new BoxBlock(false, 200.0f), 150.0f, -0.5f);
        auto holds = [families](Families family) { return families == Families::All || families == family; };
        for (int i = 0; i < copies; ++i) {
            const float x = 6.0f + 3.5f * static_cast<float>(i);
            if (holds(Families::Obstacles)) {
                addObstacles(x);
            }
            if (holds(Families::Items)) {
                addItems(x);
            }
            if (holds(Families::LasersAndPortals)) {
                addLasersAndPortals(x);
            }
            if (holds(Families::Forces)) {
                addForces(x);
            }
            if (holds(Families::Logic)) {
                addLogic(x);
            }
        }
        world->reset(ResetNewAttempt);
        world->setState(PlayState::Playing);
        world->logicSwitches().scrollAt(0.0f, false);
        world->logicSwitches().setOffscreenDeath(false);
    }

    template <typename T> T* place(T* object, float x, float y, float angle = 0.0f) {
        object->setPlacementAll(q::Position{x, y, 0.0f}, angle, 1.0f, 1.0f);
        world->addObject(object, true, true);
        return object;
    }

    // The sample data's crate, ember keg (explosive), windmill arm (motor), pebble cannon (emitter)
    // and saw (motor).
    void addObstacles(float x) {
        float dx = 0.0f;
        for (int32_t id : {2, 3, 5, 8, 3144}) {
            q::Obstacle* obstacle =
                place(new q::Obstacle(world.get(), id, q::Position{x + dx, 2.0f, 0.0f}), x + dx, 2.0f);
            obstacle->setFrozen(false);
            dx += 1.8f;
        }
    }
    void addItems(float x) {
        for (int32_t kind = 0; kind < 4; ++kind) {
            q::Item* item = q::placeItemOfKind(world.get(), kind,
                                               q::Position{x + 1.5f * static_cast<float>(kind), 4.0f, 0.0f});
            if (item) {
                world->addObject(item, true, true);
            }
        }
    }
    void addLasersAndPortals(float x) {
        auto* laser = place(new q::Laser(world.get(), q::Position{x, 6.0f, 0.0f}), x, 6.0f);
        laser->enabled = true;
        laser->range = 8.0f;
        place(new q::Portal(world.get(), q::Position{x + 3.0f, 1.0f, 0.0f}), x + 3.0f, 1.0f);
        place(new q::Portal(world.get(), q::Position{x + 6.0f, 5.0f, 0.0f}), x + 6.0f, 5.0f);
    }
    // A crate that a magnet pulls, a fan blows and a force object drives, and a gravity changer.
    void addForces(float x) {
        auto* crate =
            place(new q::Obstacle(world.get(), 2, q::Position{x + 2.0f, 3.0f, 0.0f}), x + 2.0f, 3.0f);
        crate->setFrozen(false);
        place(new q::Magnet(world.get(), q::Position{x, 3.0f, 0.0f}), x, 3.0f)->setEnabled(true);
        place(new q::BlowVacuum(world.get(), q::Position{x + 4.0f, 1.0f, 0.0f}), x + 4.0f, 1.0f)
            ->setEnabled(true);
        auto* force = place(
            new q::ForceObject(world.get(), q::Position{x + 2.0f, 3.0f, 0.0f}, 0.0f, q::ForceObject::Linear),
            x + 2.0f, 3.0f);
        force->setTargetObject(crate);
        force->enabled = true;
        force->forceStrength = 2.0f;
        place(new q::GravityChanger(world.get(), q::Position{x + 6.0f, 8.0f, 0.0f}), x + 6.0f, 8.0f);
    }
    void addLogic(float x) {
        auto* crate =
            place(new q::Obstacle(world.get(), 2, q::Position{x + 2.0f, 3.0f, 0.0f}), x + 2.0f, 3.0f);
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

} // namespace tools
