// What the avatar asks of the level elements and the running world.
#include "game/world/sim/AvatarSetup.h"

#include "engine/scene/particles/ParticleSystemQuad.h"
#include "game/elements/effects/ParticleEffect.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/objects/items/ItemEffects.h"
#include "game/player/Avatar.h"
#include "game/world/core/World.h"
#include "game/world/sim/Players.h"
#include "services/gamedata/GameDocuments.h"
#include "services/particles/ParticleEffectRegistry.h"

#include <cstring>

namespace q {

namespace {

// Whether the effect may run its full variant: its live count is below the limit before the light
// one.
bool canSpawnFullEffect(const World& world, const XmlNode* effect) {
    // The effect node itself is the key into the registry's limits, so it must be the node found
    // in the particle document, not a variant or emitter below it. With no registry, or no entry
    // for the node, nothing limits the full variant.
    ParticleEffectRegistry* registry = ParticleEffectRegistry::instance();
    if (!registry) {
        return true;
    }
    auto limit = registry->liveLimitsBeforeLight.find(effect);
    if (limit == registry->liveLimitsBeforeLight.end()) {
        return true;
    }
    // The limit is exclusive: with a limit of 3, the full variant is allowed at 0, 1 or 2 live
    // effects and refused at 3.
    return world.liveEffectCount(effect) < limit->second;
}

// Looks the effect up by name under the document's root and makes one ParticleEffect for each
// child node of the chosen parent. The parent is the effect itself, unless a variant is asked for
// and the effect has a "normal" node. An unknown name, a null world or a refusal from
// canSpawnEffect spawns nothing.
void spawnAvatarEffect(World* world, const char* name, bool chooseVariant, float x, float y, float angle,
                       float scale, int32_t layer, bool reversed, bool tintBlack) {
    const XmlNode* root = particleEffectsDocument.first_node();
    const XmlNode* effect = root ? root->first_node(name) : nullptr;
    if (!world || !effect || !world->canSpawnEffect(effect)) {
        return;
    }
    const XmlNode* parent = effect;
    if (chooseVariant) {
        if (const XmlNode* normal = effect->first_node("normal")) {
            const XmlNode* light = effect->first_node("light");
            // The light node is taken only when the live limit is reached and the effect has one;
            // an effect without a light variant stays on normal however many are live.
            parent = canSpawnFullEffect(*world, effect) || !light ? normal : light;
        }
    }
    for (const XmlNode* emitter = parent->first_node(); emitter; emitter = emitter->next_sibling()) {
        auto* object = new ParticleEffect(world, const_cast<XmlNode*>(emitter), Position{x, y, 0.0f}, angle,
                                          scale, layer);
        // An object may come without a particle system; it is then still enabled and added to the
        // world, just without the direction and tint settings.
        if (engine::ParticleSystemQuad* system = object->particleSystem()) {
            if (reversed) {
                system->setAlternateDirection(true);
            }
            if (tintBlack) {
                system->setTintColor3B(engine::Color3B{0, 0, 0});
            }
        }
        object->enabled = true;
        object->refreshEmission();
        // Registers each emitter under the effect node rather than under its own or the variant's,
        // the same node that canSpawnEffect and liveEffectCount are asked about above.
        world->addSpawnedEffect(object, effect);
    }
}

// The avatars' dead clones go to their world's save, as co-op losses in a co-op level.
class SaveCloneStatistics : public CloneStatistics {
public:
    void countCloneSquashed(World* world) override {
        if (WorldSave* save = saveOf(world)) {
            save->countCloneSquashed(coop(*world));
        }
    }
    void countCloneSawed(World* world) override {
        if (WorldSave* save = saveOf(world)) {
            save->countCloneSawed(coop(*world));
        }
    }
    void countCloneLasered(World* world) override {
        if (WorldSave* save = saveOf(world)) {
            save->countCloneLasered(coop(*world));
        }
    }
    void countCloneKilled(World* world) override {
        if (WorldSave* save = saveOf(world)) {
            save->countCloneKilled(coop(*world));
        }
    }

private:
    // A null world, or a world without a save, gives null, and the count calls above then do
    // nothing.
    static WorldSave* saveOf(const World* world) { return world ? world->m_save : nullptr; }
    // A world without level information counts as not co-op.
    static bool coop(const World& world) {
        return world.levelInfo() && world.levelInfo()->mode() == GameMode::Coop;
    }
};

// A clone award of the avatar that took the power-up: its clones wait in that avatar until the
// tick spawns them beside it.
class AvatarCloneSpawner : public CloneSpawner {
public:
    // Keeps a reference, so the spawner must not outlive the avatar; it is built on the stack for
    // a single distribution.
    explicit AvatarCloneSpawner(Avatar& avatar) : m_avatar(avatar) {}
    Player* spawnerPlayer() override { return m_avatar.player; }
    void addPendingClones(Player* player, int32_t count) override {
        m_avatar.addPendingCopies(player, count);
    }

private:
    Avatar& m_avatar;
};

} // namespace

// Fills the static hooks through which avatars and item effects reach the world. The lambdas
// capture nothing and get the world, player or avatar with each call, so one installation serves
// every world.
void installAvatarServices() {
    // Static because AvatarServices keeps its address after this function returns.
    static SaveCloneStatistics saveStatistics;
    AvatarServices::statistics = &saveStatistics;
    registerAvatarClass();
    AvatarServices::spawnEffect = spawnAvatarEffect;
    AvatarServices::exitPipe = [](const World* world, ExitPipe& pipe) {
        // Without a world, an end point or a body on it, the answer is false and pipe keeps its
        // old values.
        const GameObject* end = world ? world->checkpoints().endPoint() : nullptr;
        if (!end || !end->body()) {
            return false;
        }
        pipe.position = end->body()->GetPosition();
        pipe.angle = end->body()->GetAngle();
        return true;
    };
    AvatarServices::checkpointSpan = [](const World* world, float& first, float& last) {
        // A span needs two checkpoints; with fewer, first and last are left untouched. They are
        // the x of the list's front and back, not sorted here, so first may be the larger one.
        if (!world || world->checkpoints().list().size() < 2) {
            return false;
        }
        first = world->checkpoints().list().front()->position().x;
        last = world->checkpoints().list().back()->position().x;
        return true;
    };
    AvatarServices::spawnPointFor = [](const GameObject* object, int32_t slot, b2Vec2& position,
                                       float& angle) {
        // The cast also gives null for a null object, so that case answers false like any object
        // that is not a checkpoint.
        const auto* checkpoint = dynamic_cast<const Checkpoint*>(object);
        if (!checkpoint) {
            return false;
        }
        const SpawnPoint spawn = checkpoint->spawnPointFor(slot);
        position = b2Vec2(spawn.x, spawn.y);
        angle = spawn.angle;
        return true;
    };
    AvatarServices::arrivedHome = [](Avatar& avatar) {
        // Only a player's avatar counts towards the level's end; a level's own avatar only leaves.
        World* world = avatar.world();
        if (world && world->playerSlotOf(&avatar) >= 0) {
            world->markAvatarHome(&avatar);
        }
    };
    AvatarServices::countsStatistics = [](const World* world) {
        // Nothing counts without a world, while a replay is playing or in the editor.
        return world && !world->replay().playing() && !world->m_editor;
    };
    // The power-ups reach the avatars of the player they were collected for.
    ItemEffectServices::applyForm = [](Player& player, const ItemForm& form) {
        for (GameObject* object : player.avatars) {
            auto* avatar = dynamic_cast<Avatar*>(object);
            if (!avatar) {
                continue;
            }
            // Base and target are set together, so both hold the form's scale and the avatar has
            // no other speed factor left to move towards.
            avatar->motion.targetSpeedFactor = avatar->motion.baseSpeedFactor = form.scale;
            // The cast drops the fraction: a duration of 90.7 becomes 90.
            avatar->stickyTicks() = static_cast<int32_t>(form.stickyDuration);
            // The body is created anew only when the restitution differs, and the new value is
            // stored before createBody runs. Position and angle are read from the current body, so
            // the new one takes its place; an avatar without a body just keeps the value.
            if (avatar->restitution != form.restitution) {
                avatar->restitution = form.restitution;
                if (b2Body* body = avatar->body()) {
                    avatar->createBody(Position{body->GetPosition().x, body->GetPosition().y, 0.0f},
                                       body->GetAngle());
                }
            }
            avatar->rollValue = form.roll;
            // Comes last, after the form's values and any new body are in place.
            avatar->refreshBallState();
        }
    };
    ItemEffectServices::distributeCloneSpawns = [](World* world, Player&, GameObject* taker, int32_t count) {
        if (!world) {
            return;
        }
        // The attempt made a clone, whether or not its copies live to be spawned.
        world->recordCloneMade();
        // The copies go to the avatar that took the item, not to all of the player's avatars; a
        // taker of another class gets none, though the clone is still recorded.
        if (auto* avatar = dynamic_cast<Avatar*>(taker)) {
            AvatarCloneSpawner spawner(*avatar);
            ::distributeCloneSpawns(*world, spawner, count);
        }
    };
    ItemEffectServices::startSpeedEffect = [](const World* world, Player& player, bool faster) {
        // Read once, so all of the player's avatars share the same start tick; it is 0 without a
        // world.
        const int32_t tick = world ? world->m_tick : 0;
        // Faster: the eyes blink wide at once; slower: they squint for 50 ticks.
        for (GameObject* object : player.avatars) {
            if (auto* avatar = dynamic_cast<Avatar*>(object)) {
                avatar->blinkTick = tick;
                if (faster) {
                    avatar->speedUpTick = tick;
                    avatar->eyeOpenTarget = 0.0f;
                    avatar->blinkInterval = 0;
                } else {
                    avatar->slowDownTick = tick;
                    avatar->eyeOpenTarget = 0.4f;
                    avatar->squintTicks = 50;
                }
            }
        }
    };
    AvatarServices::ballStack = [](const World* world, const Player& player) {
        const ItemForm* form = world && world->m_itemEffects ? world->m_itemEffects->form(player) : nullptr;
        if (!form) {
            return 0;
        }
        // Searched with find, so a missing entry reads as 0 and is not added to the form.
        const auto stack = form->stacks.find(4);
        return stack == form->stacks.end() ? 0 : stack->second;
    };
    AvatarFlightControl::tickSource = [](const World* world) { return world ? world->m_tick : 0; };
    AvatarFlightControl::screenWallSource = [](const World* world) {
        // A result of 0 stands for no world or no wall as well as for a wall at x = 0.
        return world && world->m_screenWall ? world->m_screenWall->position().x : 0.0f;
    };
}

} // namespace q
