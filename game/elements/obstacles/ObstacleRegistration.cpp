/*
 * Connects obstacles to the rest of the game: one call fills in the object creator, the world's
 * step for obstacles and the function slots through which obstacles and components reach sound,
 * particles and the renderer. The sound slots share eventSystem() and do nothing, or report
 * failure, when it gives null. A loop sound is created with a callback that points at its
 * obstacle, is then started, placed and given a speed, and loses the callback again before it is
 * stopped. The slots hold these functions only once the registration has run.
 */
#include "game/elements/effects/ParticleEffect.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/core/WorldServices.h"
#include "services/gamedata/GameData.h"

namespace q {

namespace {

// Null while no event project is loaded, so a non-null result also proves that eventProject can be
// used; objectEvent relies on that.
platform::EventSystem* eventSystem() {
    GameData* data = GameData::instance();
    return data->eventProject ? data->eventSystem : nullptr;
}

// An event of the game's "Objects" group by index, placed at the object's body.
platform::EventHandle objectEvent(GameObject* object, int32_t index) {
    platform::EventHandle event;
    platform::EventSystem* system = eventSystem();
    platform::GroupHandle group;
    // The order of the tests matters: the system proves the project, the project fills the group,
    // and the group is needed to find the event. A failure at any stage gives the empty handle.
    if (!system ||
        GameData::instance()->eventProject->getGroup("Objects", true, &group) != platform::AudioResult::Ok ||
        system->getEventByIndex(group, index, platform::EventMode::Default, &event) !=
            platform::AudioResult::Ok) {
        return platform::EventHandle{};
    }
    // Without a body the event is returned unplaced and can still be played. The world is flat, so
    // z is 0.
    if (b2Body* body = object ? object->body() : nullptr) {
        const platform::AudioVector position{body->GetPosition().x, body->GetPosition().y, 0.0f};
        const platform::AudioVector velocity{body->GetLinearVelocity().x, body->GetLinearVelocity().y, 0.0f};
        system->set3DAttributes(event, &position, &velocity);
    }
    return event;
}

} // namespace

void registerObstacleClasses() {
    registerObjectCreator(ObjectType::Obstacle, [](World* world, int32_t) { return new Obstacle(world); });
    World::setObstacleStep([](GameObject* object) {
        auto* obstacle = objectAs<Obstacle>(object);
        if (!obstacle) {
            // Another class filed as an obstacle (a tool's stand-in) only falls.
            b2Body* body = object->body();
            const World* world = object->world();
            if (body && world && body->GetType() == b2_dynamicBody) {
                // Force is mass times gravity, so the acceleration does not depend on the mass: a
                // mass of 2 under a gravity of 10 gets a force of 20, which accelerates it by 10
                // again. The last argument wakes a sleeping body.
                body->ApplyForceToCenter(body->GetMass() * world->m_gravity, true);
            }
            return;
        }
        // A broken obstacle is hidden and switched off (its body and its loop sound); it runs no
        // more until a reset.
        if (obstacle->broken) {
            obstacle->setVisible(false);
            // The test for an enabled body keeps setActive from being repeated at each step while
            // the obstacle stays broken.
            if (b2Body* body = obstacle->body(); body && body->IsEnabled()) {
                obstacle->setActive(false);
            }
            return;
        }
        obstacle->tick();
    });
    ObstacleHooks::addRuntimeObstacle = [](Obstacle* launched) {
        World* world = launched->world();
        // The launched obstacle is deleted when it has no world, so the caller must not rely on
        // the pointer after this call.
        if (!world) {
            delete launched;
            return;
        }
        world->addRuntimeObstacle(launched);
    };
    ObstacleHooks::editing = [](const World* world) {
        return world && world->m_editor && !WorldServices::editorPlays();
    };
    ObstacleHooks::playSound = [](GameObject* object, int32_t index, float semitones, int32_t parameter,
                                  float value) {
        platform::EventHandle event = objectEvent(object, index);
        if (!event) {
            return false;
        }
        // The system needs no second null test, since objectEvent gives a valid handle only when
        // there is one. Pitch and parameter are set before the start so that the sound begins with
        // them; a negative parameter index means none.
        platform::EventSystem* system = eventSystem();
        system->setPitch(event, semitones, platform::PitchUnits::Semitones);
        if (parameter >= 0) {
            system->setParameterByIndex(event, parameter, value);
        }
        return system->start(event) == platform::AudioResult::Ok;
    };
    ComponentServices::playSound = [](GameObject* object, int32_t index, float semitones) {
        ObstacleHooks::playSound(object, index, semitones, -1, 0.0f);
    };
    ComponentServices::spawnParticleEffect = [](World& world, const std::string& name, const b2Vec2& position,
                                                float, int32_t) {
        spawnNamedEffect(world, name, position.x, position.y);
    };
    ComponentServices::addLayerSprite = [](const GameObject* owner, engine::Sprite* sprite, int32_t layer,
                                           int32_t z) {
        const World* world = owner->world();
        if (world && world->m_renderLayer) {
            world->m_renderLayer->addSprite(sprite, layer, z, -999, false);
        }
    };
    ObstacleHooks::createLoopSound = [](Obstacle& obstacle, const std::string& name) {
        platform::EventHandle event;
        platform::EventSystem* system = eventSystem();
        if (!system ||
            system->getEvent(name, platform::EventMode::Default, &event) != platform::AudioResult::Ok) {
            return platform::EventHandle{};
        }
        // A stolen instance is forgotten by its obstacle.
        system->setCallback(
            event,
            [](platform::EventHandle stolen, int32_t, void* owner) {
                static_cast<Obstacle*>(owner)->releaseSoundEvent(&stolen);
            },
            &obstacle);
        return event;
    };
    ObstacleHooks::loopSoundsPossible = [] { return eventSystem() != nullptr; };
    ObstacleHooks::startLoopSound = [](platform::EventHandle event) {
        if (platform::EventSystem* system = eventSystem()) {
            system->start(event);
        }
    };
    ObstacleHooks::stopLoopSound = [](platform::EventHandle event, bool immediate) {
        if (platform::EventSystem* system = eventSystem()) {
            // Removed before the stop, so that stopping does not report back to the obstacle.
            system->setCallback(event, nullptr, nullptr);
            system->stop(event, immediate);
        }
    };
    ObstacleHooks::setLoopSpeed = [](platform::EventHandle event, float speed) {
        if (platform::EventSystem* system = eventSystem()) {
            system->setParameter(event, "speed", speed);
        }
    };
    ObstacleHooks::placeLoopSound = [](platform::EventHandle event, const b2Vec2& position,
                                       const b2Vec2& velocity) {
        if (platform::EventSystem* system = eventSystem()) {
            const platform::AudioVector p{position.x, position.y, 0.0f};
            const platform::AudioVector v{velocity.x, velocity.y, 0.0f};
            system->set3DAttributes(event, &p, &v);
        }
    };
}

} // namespace q
