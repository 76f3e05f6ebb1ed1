// The running simulation of a World: its reset, the per-frame update and the fixed tick.
#include "game/elements/effects/ParticleEffect.h"
#include "game/elements/machinery/MachineryWorld.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/elements/obstacles/ConsumableState.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/logic/SignalDispatcher.h"
#include "game/objects/components/ObjectComponents.h"
#include "game/objects/items/ItemEffects.h"
#include "game/world/core/BoxOverlap.h"
#include "game/world/core/ElementLists.h"
#include "game/world/core/JointRegistry.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LinkRegistry.h"
#include "game/world/core/SteppedAvatar.h"
#include "game/world/core/World.h"
#include "game/world/physics/ContactListener.h"
#include "game/world/sim/InputRecorder.h"
#include "game/world/sim/WorldItems.h"
#include "platform/Clock.h"
#include "services/audio/SoundEvents.h"
#include "services/config/DesktopConfig.h"
#include "services/gamedata/GameData.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"
#include "services/social/SocialPlatformI.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <type_traits>
#include <utility>
#include <vector>

using q::GameObject;

namespace {

// Spare effect blocks at every reset: more than the live limits let an attempt keep at once.
constexpr size_t kSpareEffectsAtReset = 96;

// The screen wall's speed while the level logic has the camera follow the players: it closes the
// stiffness's share of the gap to the rightmost avatar, less the follow offset, every tick; it
// backs up only with the backwards flag. Without an avatar it stands.
float cameraFollowSpeed(const World& world, float camX) {
    bool found = false;
    float leadX = 0.0f;
    for (const Player* player : world.m_activePlayers) {
        for (const q::GameObject* avatar : player->avatars) {
            const float x = avatar->position().x;
            if (!found || x > leadX) {
                found = true;
                leadX = x;
            }
        }
    }
    if (!found) {
        return 0.0f;
    }
    float v = (leadX - world.logicSwitches().followOffset() - camX) *
              world.logicSwitches().followStiffness() * 60.0f;
    if (!world.logicSwitches().followsBackwards()) {
        v = std::max(v, 0.0f);
    }
    return isFiniteFloat(v) ? v : 0.0f;
}

constexpr float stepLength = 1.0f / 60.0f;
// The float just below 31.5: an object whose box starts at camX + 31.5 stays dormant.
constexpr float activationReach = 31.499998f;
constexpr uint64_t stallNanoseconds = 500u * 1000000u;

b2AABB box(float x0, float y0, float x1, float y1) {
    b2AABB b;
    b.lowerBound = b2Vec2(x0, y0);
    b.upperBound = b2Vec2(x1, y1);
    return b;
}

// Serial order: the same on every run, whatever the tree's shape or the objects' addresses.
void sortBySerial(ObjectList& list) {
    std::sort(list.begin(), list.end(),
              [](const GameObject* a, const GameObject* b) { return a->serial() < b->serial(); });
}

// The objects of the tree's proxies overlapping the window, each once, in serial order, into found.
ObjectList& queryTreeSorted(const b2DynamicTree& tree, const b2AABB& window, ObjectList& found) {
    struct Collector {
        const b2DynamicTree* tree;
        ObjectList* out;
        bool QueryCallback(int32 proxy) {
            out->push_back(static_cast<GameObject*>(tree->GetUserData(proxy)));
            return true;
        }
    };
    found.clear();
    Collector collector{&tree, &found};
    tree.Query(&collector, window);
    sortBySerial(found);
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

uint64_t nowNs(platform::Clock* clock) {
    return clock ? clock->nowNanoseconds() : platform::nowNanoseconds();
}

// What the obstacles' components and the power-up effects ask of the world they belong to.
void installWorldHooks() {
    ElementLists::setTimeStopped = [](World& world, bool on) { world.setTimeStopped(on); };
    q::ComponentServices::tick = [](const World* world) { return world ? world->m_tick : 0; };
    q::ComponentServices::gameTime = [](const World* world) {
        return world ? world->m_tick - world->m_stoppedTicks : 0;
    };
    q::ComponentServices::timeStopped = [](const World* world) { return world && world->m_timeStopped; };
    q::ComponentServices::replaying = [](const World* world) { return world && world->replay().playing(); };
    q::ComponentServices::screenWallX = [](const World* world) {
        // Without a camera everything counts as ahead of it.
        return world && world->m_screenWall ? world->m_screenWall->position().x : -FLT_MAX;
    };
    q::ComponentServices::addShake = [](World* world, float amount) {
        if (world) {
            world->addShake(amount);
        }
    };
    // A sea mine that went off (outside a replay) counts for the missions and in the save's
    // statistics, as the clones' deaths do.
    q::ComponentServices::registerMineExploded = [](World* world, const q::GameObject* mine) {
        if (world) {
            world->registerMineExploded(mine);
        }
    };
    q::ItemEffectServices::loadKillLineSpeed = [](World* world, float factor) {
        if (world) {
            world->loadKillLineSpeed(factor);
        }
    };
    q::ItemEffectServices::setSpeedFactor = [](World* world, float factor) {
        if (world && isFiniteFloat(factor)) {
            world->m_speedFactor = factor;
        }
    };
}

// The event group of the game's sounds; none while the sound is not set up.
platform::GroupHandle gameEventGroup() {
    platform::GroupHandle group;
    if (platform::EventProject* project = GameData::instance()->eventProject) {
        project->getGroup("Objects", true, &group);
    }
    return group;
}

// A gameplay setting of the "general" node; a value that is not a number counts as absent.
float generalSetting(const char* name, float fallback) {
    const XmlNode* general = firstChildElement(rootElement(&gameplayDocument), "general");
    const float value = xmlFloatAttribute(general, name, fallback);
    return isFiniteFloat(value) ? value : fallback;
}

// A plain level object around the screen wall's body.
class ScreenWallObject : public GameObject {
public:
    explicit ScreenWallObject(b2Body* body) : GameObject(body) {
        body->GetUserData().pointer = reinterpret_cast<uintptr_t>(static_cast<GameObject*>(this));
    }
};

} // namespace

float World::cameraStartX(const GameObject* checkpoint) const {
    const auto* cp = dynamic_cast<const q::Checkpoint*>(checkpoint);
    if (!cp) {
        return 0.0f;
    }
    if (cp->role == q::Checkpoint::End) {
        return cp->position().x - 9.375f;
    }
    const float x = cp->leftmostSpawnPoint().x;
    return x - (m_levelInfo && m_levelInfo->mode() == GameMode::SinglePlayer ? 5.5f : 2.5f);
}

void World::activateAround(float x0, bool withLayers) {
    for (GameObject* object : queryTreeSorted(
             *m_dormantTree, box(x0 - 7.5f, -10.0f, x0 + activationReach, 20.0f), m_queryScratch)) {
        activateObject(object, true, true);
    }
    if (m_activationFrontier > x0 + activationReach) {
        for (GameObject* object :
             queryTreeSorted(*m_dormantTree, box(x0 + activationReach, -10.0f, m_activationFrontier, 20.0f),
                             m_queryScratch)) {
            activateObject(object, false, false);
        }
    }
    for (GameObject* object :
         queryTreeSorted(*m_activeTree, box(x0 - 7.5f, -10.0f, x0 + 24.0f, 20.0f), m_queryScratch)) {
        wakeObject(object, true);
    }
    if (!withLayers) {
        return;
    }
    // m_layers is ordered by layer id, so the layers are scanned in the same order on every run.
    for (auto& [id, layer] : m_layers) {
        const float fx = layer.factor.x;
        const float fy = layer.factor.y;
        m_currentLayer = id;
        for (GameObject* object : queryTreeSorted(
                 *layer.dormantTree, box(fx * x0 - 11.25f, -20.0f * fy, fx * x0 + 30.0f, -20.0f * fy + 50.0f),
                 m_queryScratch)) {
            activateLayerObject(object);
        }
    }
    m_currentLayer = -1;
}

void World::reset(uint32_t flags) {
    // The bodies go and come back, and the level may settle with a step: no answer about a box
    // holds across a reset.
    closeBoxAnswers();
    m_boxesAsked.clear();
    // Made here, before any tick, so that no tick allocates it.
    InputRecorder& recorder = inputRecorder();
    if (!m_replayFlags.playing()) {
        m_savedTick = m_tick;
    }
    // The wall's body goes while the Box2D world is still there.
    delete m_screenWall;
    m_screenWall = nullptr;
    clearObjects(false);
    // A result screen still shown (a multiplayer round's, after the end fade) goes with its
    // attempt: it would hold the new attempt's input and its join screen.
    if (m_screens && m_screens->hasChild(TagResultLayer)) {
        if (!m_replayFlags.playing() && m_hud) {
            m_hud->setHudShown(true);
        }
        m_screens->removeChild(TagResultLayer);
    }
    // The consumables live from the first reset on; a checkpoint skip keeps the first three slots.
    if (!m_consumables) {
        m_consumables = {new q::ConsumableState(), [](q::ConsumableState* state) { delete state; }};
    }
    if (!(flags & ResetSkipCheckpoint)) {
        for (size_t i = 0; i < 3; ++i) {
            m_consumables->slots[i] = q::ConsumableState::Slot{};
        }
    }
    delete m_contactListener;
    m_contactListener = nullptr;
    delete m_destructionListener;
    m_destructionListener = nullptr;

    createPhysicsWorld();
    m_contactListener = new ContactListener(this);
    m_destructionListener = new WorldDestructionListener(this);
    m_physicsWorld->SetContactListener(m_contactListener);
    m_physicsWorld->SetDestructionListener(m_destructionListener);
    installWorldHooks();
    m_impacts.setEventGroup(gameEventGroup());
    m_impacts.setHitEffect([](float x, float y) {
        if (WorldServices::spawnHitEffect) {
            WorldServices::spawnHitEffect(x, y);
        }
    });
    m_itemEffects = {new q::ItemEffects(this), [](q::ItemEffects* effects) { delete effects; }};
    m_replayFlags.newAttempt();
    // The effects an attempt spawns (breaks, hits, explosions) take blocks laid aside now.
    q::ParticleEffect::reserveSpareBlocks(kSpareEffectsAtReset);

    const int32_t n = static_cast<int32_t>(m_checkpoints.m_list.size());
    auto clampIndex = [&](int32_t index) { return std::clamp(index, 0, std::max(n - 2, 0)); };
    if (flags & ResetSkipCheckpoint) {
        m_checkpoints.m_index = clampIndex(m_checkpoints.m_index + (m_skipInProgress ? m_skipCount : 1));
    }
    if (flags & ResetPreviousCheckpoint) {
        m_checkpoints.m_index = clampIndex(m_checkpoints.m_index - 1);
    }
    if (flags & ResetLastCheckpoint) {
        m_checkpoints.m_index = std::max(n - 2, 0);
    }
    if (flags & ResetEndCheckpoint) {
        m_checkpoints.m_index = std::max(n - 1, 0);
    }
    if (flags & (ResetNewAttempt | ResetReplay | ResetEditorView)) {
        if (!(flags & ResetReplay)) {
            // Kept to 32 bits: the seed is the millisecond counter.
            m_seed = static_cast<uint32_t>(nowNs(m_stepClock) / 1000000u);
        } else {
            // The replay draws the random numbers of the recorded attempt.
            m_seed = recorder.seed();
        }
        m_random.seed(m_seed);
        if (flags & ResetNewAttempt) {
            recorder.reset(m_seed);
        }
        m_tick = 0;
        m_checkpointRestarts = 0;
        m_play.m_paused = false;
        m_play.m_countdown = 0.0f;
        if ((flags & ResetReplay) && !m_replayFlags.playing()) {
            m_replayReturnCheckpoint = m_checkpoints.m_index;
        }
        m_replayFlags.setPlaying((flags & ResetReplay) != 0);
        m_timeScaleTarget = 1.0f;
        // A new attempt starts at the first checkpoint, unless the flags moved it to another (the
        // editor's test play restarts one checkpoint on, one back or at the last).
        const uint32_t moved =
            ResetSkipCheckpoint | ResetPreviousCheckpoint | ResetLastCheckpoint | ResetEndCheckpoint;
        if ((flags & ResetNewAttempt) && !(flags & (ResetEditorView | moved))) {
            m_checkpoints.m_index = 0;
        }
        if (flags & ResetReplay) {
            m_checkpoints.m_index = m_attemptCheckpoint;
        }
        m_checkpoints.m_index = clampIndex(m_checkpoints.m_index);
        if (flags & ResetNewAttempt) {
            m_attemptCheckpoint = m_checkpoints.m_index;
        }
    }
    if (flags & ResetRespawn) {
        m_play.m_paused = false;
        if (!(flags & ResetNewAttempt)) {
            ++m_checkpointRestarts;
        }
        // A respawn asked for while the replay waits in the ready state abandons the replay: play
        // goes on recording where it stood when the replay began.
        if (m_replayFlags.playing() && m_play.m_state == PlayState::Ready) {
            recorder.switchMode(InputRecorder::Recording);
            m_replayFlags.setPlaying(false);
            if (m_hud) {
                m_hud->setReplayControlsShown(false);
            }
            m_checkpoints.m_index = clampIndex(m_replayReturnCheckpoint);
        }
    }
    resetRecordSets(flags);
    m_restartTick = m_tick;
    m_stepAccumulator = 0.0f;
    // Without gameplay settings the kill line stands still and the safe position is 15 m ahead of
    // the camera.
    m_safePosFactor = generalSetting("safePosFactor", 1.0f);
    m_killLineTarget = generalSetting("killLineVelX", 0.0f);
    m_timeScale = 1.0f;
    m_speedFactor = 1.0f;
    m_killLineSpeed = 0.0f;
    m_leadSpeed = 0.0f;
    m_activationFrontier = -10000.0f;
    m_gravity = b2Vec2(0.0f, -9.81f);
    m_timeStopped = false;
    m_stoppedTicks = 0;
    m_cameraMove = CameraMove{};
    m_switches.reset();
    m_levelEntry = (flags & ResetLevelEntry) != 0;
    if (m_levelEntry) {
        m_playTicks = 0;
    }

    // Camera start and screen wall.
    float startX = 0.0f;
    if (n > 0) {
        startX = cameraStartX(
            m_checkpoints.m_list[static_cast<size_t>(std::clamp(m_checkpoints.m_index, 0, n - 1))]);
    }
    b2BodyDef wallDef;
    wallDef.type = b2_dynamicBody;
    wallDef.position = b2Vec2(startX, 0.0f);
    wallDef.linearDamping = 3.0f;
    wallDef.allowSleep = false;
    wallDef.fixedRotation = true;
    b2Body* wallBody = m_physicsWorld->CreateBody(&wallDef);
    b2EdgeShape edge;
    edge.SetTwoSided(b2Vec2(0.0f, 0.0f), b2Vec2(0.0f, 10.0f));
    b2FixtureDef wallFixture;
    wallFixture.shape = &edge;
    wallFixture.friction = 0.2f;
    wallFixture.density = 1.0f;
    wallFixture.isSensor = true;
    wallBody->CreateFixture(&wallFixture);
    // An edge has no area, and this Box2D leaves a dynamic body without area at mass 0, which no
    // force moves: the wall gets the unit mass a body without area is meant to have.
    b2MassData unitMass;
    unitMass.mass = 1.0f;
    unitMass.center = b2Vec2_zero;
    unitMass.I = 0.0f;
    wallBody->SetMassData(&unitMass);
    m_screenWall = new ScreenWallObject(wallBody);
    m_screenWall->setTag(wallBody, m_bodyCounter++);

    // Objects that keep their state across a restart at a later checkpoint are told of one.
    const bool checkpointRestart = isCheckpointRestart(flags, m_checkpoints.m_index);
    for (GameObject* checkpoint : m_checkpoints.m_list) {
        checkpoint->reset();
        tagBody(checkpoint);
    }
    if (!(flags & ResetLevelLoad)) {
        spawnPlayerAvatars();
        if (n > 0) {
            const auto* cp = dynamic_cast<const q::Checkpoint*>(
                m_checkpoints.m_list[static_cast<size_t>(std::clamp(m_checkpoints.m_index, 0, n - 1))]);
            // Every player starts at his own place: player 1 at the checkpoint's spawn point, the
            // others at their starts (two avatars on one spot would crush one another on landing).
            for (Player* player : m_activePlayers) {
                const q::SpawnPoint spawn = cp ? cp->spawnPointFor(player->index) : q::SpawnPoint{};
                for (GameObject* avatar : player->avatars) {
                    if (cp) {
                        avatar->setPlacement(q::Position{spawn.x, spawn.y, 0.0f}, spawn.angle);
                    }
                    avatar->reset();
                    tagBody(avatar);
                    activateObject(avatar, false, false);
                    wakeObject(avatar, false);
                }
            }
        }
    }
    // The joints and links that named the previous avatars take the new ones.
    restoreAvatarLinks();
    m_links->apply();
    // Every physics object back on its placement, asleep in the dormant tree; a body's tag is the
    // order it was made in. The bodies of the plain dormant objects are then parked until the
    // camera reaches them: a disabled body costs every physics step a visit, and most of a level
    // lies ahead of the camera.
    // The editor's view is never stepped in this physics world (play starts with a reset of its own,
    // in a new one), so the pairs its bodies would make are not wanted: the buffer of moved proxies
    // each body here fills and its parking walks is emptied as it goes.
    const bool viewOnly = m_editor && (flags & ResetEditorView) && !(flags & ResetEditorTestPlay);
    int32_t sinceDropped = 0;
    for (ObjectList* list : {&m_items, &m_edges, &m_avatars, &m_obstacles}) {
        for (GameObject* object : *list) {
            object->resetAtRestart(checkpointRestart);
            tagBody(object);
            deactivateObject(object);
            if (canParkBody(object)) {
                object->parkBody();
            }
            if (viewOnly && ++sinceDropped == 64) {
                dropMovedProxies();
                sinceDropped = 0;
            }
        }
    }
    // The items still recorded as collected in the attempt stay out of play; the others are back.
    keepCollectedItemsOutOfPlay(*this);
    // The joints' Box2D joints, made anew between the bodies the reset just made.
    m_joints->resetAll(flags);
    // Items placed on other objects are welded to them.
    weldRestingItems(*this);
    for (ObjectList* list : {&m_eyes, &m_particleEffects, &m_backgrounds, &m_blackFillers}) {
        for (GameObject* object : *list) {
            object->resetAtRestart(checkpointRestart);
            deactivateLayerObject(object, true);
        }
    }
    ElementLists::runReset(*this, flags, checkpointRestart);
    if (m_lineRegistry) {
        m_lineRegistry->resetLines(flags);
    }
    if (m_checkpoints.m_endPoint) {
        m_checkpoints.m_endPoint->reset();
        tagBody(m_checkpoints.m_endPoint);
        deactivateObject(m_checkpoints.m_endPoint);
    }
    // The level logic last: what it keeps across a checkpoint restart (a mover's targets where it
    // put them) stands over every object's own reset.
    if (m_logic) {
        m_logic->restart(checkpointRestart);
    }
    // The objects of players who do not take part leave play.
    for (GameObject* checkpoint : m_checkpoints.m_list) {
        if (auto* cp = dynamic_cast<q::Checkpoint*>(checkpoint)) {
            cp->applyPlayerPresence();
        }
    }
    m_safeX = m_screenWall->position().x + 7.5f;
    // The keyframe cameras' height path (and the camera height by it).
    q::restartMachinery(*this);
    activateAround(m_screenWall->position().x, true);
    warmUpParticleEffects();
    // The effects start from nothing: the kill line's target and the speed factor as they were.
    m_itemEffects->reset();
    // A time consumable used before the skip eases the time scale again at the new checkpoint.
    if ((flags & ResetSkipCheckpoint) && m_consumables->slots[1].used) {
        q::rampTimeScale(*this);
        m_timeScale = m_speedFactor;
    }
    // Room for the contacts of the attempt's steps, made now so that the ticks need not grow it:
    // a resting body touches a few others, each touch recorded with a sample or two per step.
    // The parked bodies count: each is made once the camera reaches it.
    auto bodies = static_cast<size_t>(m_physicsWorld->GetBodyCount());
    for (const ObjectList* list : {&m_items, &m_edges, &m_obstacles}) {
        bodies += static_cast<size_t>(
            std::count_if(list->begin(), list->end(), [](const GameObject* o) { return o->bodyParked(); }));
    }
    static_cast<ContactListener*>(m_contactListener)->reserve(4 * bodies, 8 * bodies);
    // The physics window's hits take one place per fixture proxy; a parked body adds its own once the
    // camera reaches it. The active lists of the layers' kinds never hold more than the kind's objects.
    const auto proxies = static_cast<size_t>(std::max(m_physicsWorld->GetProxyCount(), 0));
    m_windowHits.reserve(2 * (proxies + bodies));
    m_activeEyes.reserve(m_eyes.size());
    m_activeBackgrounds.reserve(m_backgrounds.size());
    m_activeParticleEffects.reserve(m_particleEffects.size());
    for (TypedObjectLists* kind : {&m_magnets, &m_forces, &m_blowVacuums, &m_lasers, &m_objectEmitters}) {
        kind->active.reserve(kind->all.size());
    }
    resetAttemptRecords(flags);
    // The level shows at full brightness, whatever a menu backdrop or an end fade left: the fades
    // that follow a reset (a restart's, a new round's) start from black themselves.
    clearFade();
    // The HUD starts the attempt afresh (countdown, replay controls' fade, join screen).
    if (m_hud) {
        m_hud->onWorldReset(m_checkpoints.m_index > 0);
    }
    // A co-op start that wants it and every multiplayer start wait for the start screen's
    // countdown (4 s stands for "not started yet" until the screen sets 3).
    const GameMode mode = m_levelInfo ? m_levelInfo->mode() : GameMode::SinglePlayer;
    if (flags & (ResetNewAttempt | ResetLevelEntry)) {
        if (m_hud) {
            m_hud->setReplayControlsShown(false);
        }
        if (!m_editor &&
            (mode == GameMode::Multiplayer || (mode == GameMode::Coop && wantsCoopCountdown()))) {
            m_play.m_countdown = 4.0f;
        }
    } else if (flags & ResetReplay) {
        recorder.startPlayback();
        if (m_hud) {
            m_hud->setReplayControlsShown(true);
        }
        if (!m_editor && mode != GameMode::SinglePlayer) {
            m_play.m_countdown = 4.0f;
        }
    }
    if (!m_skipInProgress) {
        setState(PlayState::Ready);
    }
    // A level that starts at once (its auto-start setting) settles for one step and, in story play,
    // goes straight into play. Not when play resumes at a checkpoint, nor in the editor's view
    // outside test play.
    const bool resume = m_checkpoints.m_index != 0 && !(flags & ResetEditorView);
    if (m_levelInfo && m_levelInfo->settingsFlag() && !resume &&
        (!(flags & ResetEditorView) || (flags & ResetEditorTestPlay))) {
        // The logic's first update pass, before the settling step's contacts.
        if (m_logic) {
            m_logic->updateActive();
        }
        m_physicsWorld->Step(stepLength, static_cast<int32>(m_velocityIterations),
                             static_cast<int32>(m_positionIterations));
        m_physicsWorld->ClearForces();
        // The step emptied the broad phase's move buffer: what was read of it before no longer holds.
        ++m_stretch;
        static_cast<ContactListener*>(m_contactListener)->dispatch();
        const int32_t level = levelId();
        if (!m_editorTestPlay && !m_editor && m_levelInfo->mode() != GameMode::Multiplayer && level != 1740 &&
            level != 1756 && m_levelInfo->packId() != 4) {
            m_play.m_countdown = 0.0f;
            setState(PlayState::Playing);
            if (m_replayFlags.playing()) {
                // The replay waits paused for the player to start it.
                pauseReplay(true);
            }
        }
    }
    m_cameraXMemo = m_screenWall->position().x;
    m_previousWallX = m_cameraXMemo;
    snapshotForInterpolation();
    interpolateForRender(1.0f, 0.0f);
}

void World::pauseReplay(bool controlsShown) {
    if (!m_play.m_paused) {
        m_play.m_paused = true;
        GameData::instance()->playPaused = true;
        if (m_hud) {
            m_hud->setReplayPlayingIcon(true);
        }
    }
    if (m_hud) {
        m_hud->setControlButtonsVisible(controlsShown);
    }
}

void World::update(float dt) {
    // The store platform's results arrive once per world update, also while play is paused.
    if (theSocialPlatform)
        theSocialPlatform->update();
    if (m_play.m_pauseRequested) {
        // A pause asked for while the window was away (it lost the focus or was minimised). A replay
        // stops where it is; play opens the pause menu, whose resume is the player's way back (a
        // pause without its menu would leave the picture standing and no key to leave it with).
        m_play.m_pauseRequested = false;
        if (m_replayFlags.playing()) {
            if (!m_play.m_paused) {
                pauseReplay(false);
            }
        } else if (!(m_editor && WorldServices::currentEditorMode() == EditorMode::ValidationPlay) &&
                   !m_play.m_paused) {
            setPausedWithMenu(true);
            if (m_play.m_paused) {
                GameData::instance()->playPaused = true;
            }
        }
        return;
    }
    // The pause ramp: play slows to a stop over 200 ms before the pause menu opens, and speeds up
    // again over 500 ms after a resume.
    float ramp = 1.0f;
    if (m_pauseRampEndMs > 0) {
        const auto now = static_cast<int64_t>(nowMs());
        if (now > m_pauseRampEndMs) {
            if (m_pauseRampPausing) {
                setPausedWithMenu(true);
            }
            m_pauseRampEndMs = -1;
            ramp = m_play.m_paused ? 0.0f : 1.0f;
        } else {
            const auto left = static_cast<float>(m_pauseRampEndMs - now);
            ramp = std::clamp(m_pauseRampPausing ? left / 200.0f : 1.0f - left / 500.0f, 0.0f, 1.0f);
        }
    }
    switch (m_play.m_state) {
    case PlayState::None:
    case PlayState::SkipOffer:
    case PlayState::Finished:
    case PlayState::NextLevel:
    case PlayState::StartScreen:
        return;
    default:
        break;
    }
    updateSoundListener(dt);
    // The keyframe cameras' height where the camera stands.
    m_cameraHeight = m_keyframeCameraPath.heightAt(m_cameraPointX / q::pointsPerMetre);
    if (!runStateFrame(dt)) {
        return;
    }
    if (m_play.m_state == PlayState::Ready || m_play.m_state == PlayState::RestartFade ||
        m_play.m_state == PlayState::RoundFade || m_play.m_state == PlayState::CheckpointFlight ||
        m_skipInProgress || m_play.m_paused || m_play.m_countdown > 0.0f) {
        return;
    }
    // A replay runs at the speed its slider sets.
    const float tf =
        m_timeScaleTarget * m_timeScale * ramp * (m_replayFlags.playing() ? m_replayFlags.speed() : 1.0f);
    if (m_speedFactor != m_timeScale) {
        m_timeScale += (m_speedFactor - m_timeScale) * 0.08f;
        if (std::fabs(m_speedFactor - m_timeScale) < 0.001f) {
            m_timeScale = m_speedFactor;
        }
    }
    const float unit = m_replayFlags.fastForward() ? 1.0f / 30.0f : stepLength;
    if (worldExtraStepPending) {
        worldExtraStepPending = false;
        m_stepAccumulator += unit;
    }
    m_stepAccumulator += std::min(tf * dt, (m_replayFlags.playing() ? 30.0f : 5.0f) * unit);
    // A ten-thousandth of a step of slack: thirty float step units must make thirty steps, not 29
    // and a remainder of almost a whole step.
    int32_t steps = std::max(static_cast<int32_t>(std::floor(m_stepAccumulator / stepLength + 1e-4f)), 0);
    m_stepAccumulator = std::max(m_stepAccumulator - static_cast<float>(steps) * stepLength, 0.0f);
    m_stepFraction = m_stepAccumulator / stepLength;
    for (int32_t i = 0; i < steps; ++i) {
        if (i == steps - 1) {
            snapshotForInterpolation();
        }
        tick();
        if (m_replayFlags.playing() &&
            (inputRecorder().replayRespawnIfDue() || inputRecorder().replayEventsIfDue())) {
            return;
        }
        if (m_play.m_state == PlayState::Dying &&
            static_cast<float>(m_tick) > static_cast<float>(m_deathTick) + 120.0f * m_speedFactor) {
            endDeathWait();
            return;
        }
        if (m_play.m_paused) {
            break;
        }
    }
    inputRecorder().clearPulses();
    if (m_play.m_state == PlayState::Dying) {
        runDeathFade();
    }
    // On the first run of the program a machine too slow for bloom loses it, judged once play has
    // run for six seconds.
    if (DesktopConfig::firstRun && m_play.m_state == PlayState::Playing && m_playTime > 6.0f) {
        disableBloomIfSlow();
    }
    // The frame rate of a level played to judge it: the editor's test play, and a community level,
    // whose figures a report of the level carries.
    if ((m_editorTestPlay || (m_levelInfo && m_levelInfo->userLevel())) && !m_editor &&
        m_play.m_state == PlayState::Playing) {
        recordFrameRateSample();
    }
    interpolateForRender(m_stepFraction, 1.0f - m_stepFraction);
}

void World::tick() {
    if (!m_physicsWorld || !m_screenWall) {
        return;
    }
    // Every signal of the tick counts against one bound on the tick's signal work.
    const q::SignalSystem::SignalWork::Tick signalWork;
    playImpactSounds();
    inputRecorder().step();
    const float camX = m_screenWall->position().x;
    m_safeX = camX + 15.0f * m_safePosFactor;
    if (m_play.m_state != PlayState::Done) {
        ++m_playTicks;
    }
    activateAround(camX, true);

    // The keep sets: what lies near enough to the camera to go on running.
    m_physicsKeep.clear();
    m_layerKeep.clear();
    {
        // The physics window: every fixture proxy whose box in the broad phase's tree overlaps it,
        // found by reading the tree's leaves one after the other in its node array rather than
        // walking down from the root (what b2World::QueryAABB does): a walk learns where each
        // node lies only from its parent and so waits on every node in turn, and nearly every
        // proxy lies in the window anyway. The same proxies come out, in another order, which
        // marking does not mind. The tree hands out its first node's box, where the array begins
        // (a node begins with its box); free nodes have height -1 and leaves 0, and the proxy
        // count tells when the last leaf has been read, before the array's end.
        // Each hit is then two pointer hops from its object (proxy, then fixture, which keeps its
        // body's object after the first read). The hits do not depend on each other, so the hops of
        // several overlap in one loop; an object with many fixtures is marked once for each, which
        // costs less than telling the repeats apart.
        const b2BroadPhase& broadPhase = m_physicsWorld->GetContactManager().m_broadPhase;
        const b2AABB window =
            box(camX - 8.25f, -11.0f, std::max(camX + 34.649998f, m_activationFrontier), 21.0f);
        // The same read answers the boxes the last tick asked about (askAboutBox); a tick without
        // questions reads the leaves in a loop of its own, which does not look at them.
        // The hits go by index into room for every proxy, cut to their number after the read: a
        // push would store the list's end back to the world on every hit.
        const bool answering = openBoxAnswers();
        const b2AABB asked = boxesAnsweredBounds();
        const auto* nodes = reinterpret_cast<const b2TreeNode*>(&broadPhase.GetFatAABB(0));
        // Grown in large steps: bodies made as the camera reaches them add proxies tick by tick.
        const auto proxies = static_cast<size_t>(std::max(broadPhase.GetProxyCount(), 0));
        if (m_windowHits.capacity() < proxies) {
            m_windowHits.reserve(std::max(proxies, 2 * m_windowHits.capacity()));
        }
        m_windowHits.resize(proxies);
        const BoxOverlap inWindow(window);
        const BoxOverlap inAsked(asked);
        auto readLeaves = [&](auto answering) {
            const void** hits = m_windowHits.data();
            size_t found = 0;
            // The count of boxes still untouched changes only in markTouchedBoxes: a copy of it
            // is kept here, where the loop need not load it from the world for every leaf.
            size_t untouched = m_boxesUntouched;
            for (int32 node = 0, leaves = broadPhase.GetProxyCount(); leaves > 0; ++node) {
                if (nodes[node].height != 0) {
                    continue;
                }
                --leaves;
                if constexpr (decltype(answering)::value) {
                    if (untouched > 0 && inAsked.test(nodes[node].aabb)) {
                        markTouchedBoxes(nodes[node].aabb);
                        untouched = m_boxesUntouched;
                    }
                }
                if (inWindow.test(nodes[node].aabb)) {
                    hits[found++] = nodes[node].userData;
                }
            }
            return found;
        };
        m_windowHits.resize(answering ? readLeaves(std::true_type{}) : readLeaves(std::false_type{}));
        {
            const KeepSet keep = m_physicsKeep;
            for (const void* hit : m_windowHits) {
                if (GameObject* object =
                        q::objectOfFixture(static_cast<const b2FixtureProxy*>(hit)->fixture)) {
                    keep.add(object);
                }
            }
        }
        // The layer windows read their trees' leaves in node order as well.
        for (auto& [id, layer] : m_layers) {
            const float fx = layer.factor.x;
            const float fy = layer.factor.y;
            layer.activeTree->forEachOverlapping(
                box(fx * camX - 12.375f, -21.0f * fy, fx * camX + 33.0f, -21.0f * fy + 52.0f),
                [&](void* data) {
                    if (auto* object = static_cast<GameObject*>(data)) {
                        m_layerKeep.add(object);
                    }
                });
        }
    }
    // In place, keeping the order of the list. On most ticks every object is still inside: the
    // list is only read up to its first object outside, and written from there on.
    // The set is copied: its mark and kind stay in registers, where the stores into the list
    // would otherwise make every test load them again.
    auto deactivateOutside = [&](ObjectList& active, const KeepSet& keepSet, bool layerObjects) {
        const KeepSet keep = keepSet;
        const auto outside = std::find_if_not(
            active.begin(), active.end(), [&](const GameObject* object) { return keep.contains(object); });
        if (outside == active.end()) {
            return;
        }
        auto count = static_cast<size_t>(outside - active.begin());
        for (size_t i = count; i < active.size(); ++i) {
            GameObject* object = active[i];
            if (keep.contains(object)) {
                active[count++] = object;
            } else if (layerObjects) {
                deactivateLayerObject(object, false);
            } else {
                deactivateObject(object);
            }
        }
        active.resize(count);
    };
    deactivateOutside(m_activeEyes, m_layerKeep, true);
    deactivateOutside(m_activeBackgrounds, m_layerKeep, true);
    deactivateOutside(m_activeEdges, m_physicsKeep, false);
    deactivateOutside(m_activeAvatars, m_physicsKeep, false);
    deactivateOutside(m_activeObstacles, m_physicsKeep, false);
    countMissedClonePowerUps(*this, m_physicsKeep);
    deactivateOutside(m_activeItems, m_physicsKeep, false);
    stopTrailsBehindCamera(*this, camX);
    deactivateOutside(m_activeParticleEffects, m_layerKeep, true);
    stepParticleEffects();
    for (GameObject* object : m_activeEyes) {
        object->stepDuringActivation();
    }
    q::applyLinkers(*this);
    if (m_checkpoints.m_endPoint && m_checkpoints.m_endPoint->body() &&
        m_checkpoints.m_endPoint->isActive() && !m_physicsKeep.contains(m_checkpoints.m_endPoint)) {
        deactivateObject(m_checkpoints.m_endPoint);
    }

    // The level's own avatars fly on the spot; the players' avatars fly with the camera's push and
    // die when the camera leaves them behind or they leave the band of play. An avatar without its
    // own step only falls under the game's gravity.
    // A level's avatar that died leaves play until the next reset: out of the list, both trees and
    // the physics, and hidden, so that its death happens once.
    size_t living = 0;
    for (size_t i = 0; i < m_activeAvatars.size(); ++i) {
        GameObject* avatar = m_activeAvatars[i];
        if (auto* stepped = q::objectAs<SteppedAvatar>(avatar)) {
            stepped->stepAvatar(avatar->position().x, 0.0f);
            if (stepped->isDead() && playerSlotOf(avatar) < 0) {
                retireDeadAvatar(avatar);
                continue;
            }
        }
        m_activeAvatars[living++] = avatar;
    }
    m_activeAvatars.resize(living);
    stepPlayerAvatars(camX);
    // By index: a step may launch obstacles, which join the list and run from the next tick. An
    // obstacle whose step switched its body off (a broken one, hidden until the next reset) leaves
    // the list and stays out of both trees, so that the activation does not wake it again on every
    // tick; the reset puts it back to sleep with the others.
    size_t running = 0;
    const size_t stepped = m_activeObstacles.size();
    const ObstacleStep step = obstacleStep;
    for (size_t i = 0; i < stepped && i < m_activeObstacles.size(); ++i) {
        GameObject* object = m_activeObstacles[i];
        if (step) {
            if (!object->frozen() && !m_timeStopped) {
                const bool wasOn = object->body() && object->body()->IsEnabled();
                step(object);
                if (wasOn && !(object->body() && object->body()->IsEnabled())) {
                    if (object->activeProxy() >= 0) {
                        m_activeTree->DestroyProxy(object->activeProxy());
                        object->setActiveProxy(-1);
                    }
                    continue;
                }
            }
        } else if (b2Body* body = object->body();
                   body && !object->frozen() && body->GetType() == b2_dynamicBody) {
            body->ApplyForceToCenter(body->GetMass() * m_gravity, true);
        }
        m_activeObstacles[running++] = object;
    }
    m_activeObstacles.erase(m_activeObstacles.begin() + static_cast<std::ptrdiff_t>(running),
                            m_activeObstacles.begin() +
                                static_cast<std::ptrdiff_t>(std::min(stepped, m_activeObstacles.size())));

    // The power-up items.
    stepWorldItems(*this);

    if (m_logic) {
        m_logic->step(m_physicsKeep, m_layerKeep);
    }
    // The level elements' lists: portals, gravity changers, time scapes, magnets, force objects,
    // fans, lasers and emitters.
    ElementLists::runTick(*this, m_physicsKeep, m_layerKeep);

    // The kill line eases towards its target speed, gently at first after a restart.
    const float k = std::min(std::sqrt(static_cast<float>(m_tick - m_restartTick) / 150.0f), 1.0f) * 0.03f;
    m_killLineSpeed = (1.0f - k) * m_killLineSpeed + k * m_killLineTarget;

    advanceCheckpoints();
    checkAttemptEnd();
    updateLeadSpeed(camX);

    // The screen wall: past the right border the level is over. The editor holds the wall there, and
    // so does a result screen that is up: the player leaves it by its buttons, never the camera.
    // Otherwise a camera move of the level logic places it, or it is driven at the kill line's speed
    // plus the lead.
    const bool wallStates = m_play.m_state == PlayState::Playing || m_play.m_state == PlayState::Dying ||
                            m_play.m_state == PlayState::Done;
    const bool multiplayer = m_levelInfo && m_levelInfo->mode() == GameMode::Multiplayer;
    const bool briefPending = m_levelInfo && m_levelInfo->briefPending();
    if (wallStates && !m_menuLevel && !multiplayer && !briefPending && m_checkpoints.m_borderRight &&
        camX > m_checkpoints.m_borderRight->position().x + 1.0f) {
        if (m_editor || (m_screens && m_screens->hasChild(TagResultLayer))) {
            b2Body* wall = m_screenWall->body();
            wall->SetTransform(
                b2Vec2(m_checkpoints.m_borderRight->position().x + 1.0f, wall->GetPosition().y),
                wall->GetAngle());
            wall->SetLinearVelocity(b2Vec2_zero);
        } else {
            setState(PlayState::Finished);
        }
    }
    m_switches.easeScrollSpeed();
    const bool cameraMoved = (m_play.m_state == PlayState::Playing || m_play.m_state == PlayState::Dying ||
                              m_play.m_state == PlayState::Done) &&
                             !m_menuLevel && stepCameraMove();
    if (!cameraMoved && (m_play.m_state == PlayState::Playing || m_play.m_state == PlayState::Done)) {
        b2Body* wall = m_screenWall->body();
        float v = (m_killLineSpeed + m_leadSpeed) * m_switches.scrollSpeed();
        if (m_switches.following()) {
            v = cameraFollowSpeed(*this, camX) * m_switches.scrollSpeed();
        }
        const float force = wall->GetMass() *
                            ((v / (1.0f - wall->GetLinearDamping() / 60.0f)) - wall->GetLinearVelocity().x) /
                            stepLength;
        wall->ApplyForce(b2Vec2(force, 0.0f), wall->GetPosition(), true);
    }

    stepTimeStopOverlay();

    // The step empties the broad phase's move buffer: the window's answers end here.
    closeBoxAnswers();
    // Physics, timed on the injected clock: three slow steps in a row are a stall.
    const uint64_t before = nowNs(m_stepClock);
    m_physicsWorld->Step(stepLength, static_cast<int32>(m_velocityIterations),
                         static_cast<int32>(m_positionIterations));
    m_physicsWorld->ClearForces();
    const uint64_t after = nowNs(m_stepClock);
    bool restarted = false;
    if (after - before > stallNanoseconds) {
        if (++slowPhysicsStepCount >= 3) {
            slowPhysicsStepCount = 0;
            if (m_replayFlags.playing()) {
                m_play.m_paused = true;
            } else if (m_checkpoints.m_index > 0 && m_play.m_state != PlayState::Done &&
                       m_play.m_state != PlayState::Ready) {
                restartFromCheckpoint();
                restarted = true;
            } else {
                restartLevel();
                restarted = true;
            }
        }
    } else {
        slowPhysicsStepCount = 0;
    }
    if (restarted) {
        return;
    }
    static_cast<ContactListener*>(m_contactListener)->dispatch();

    if (m_play.m_state != PlayState::Done) {
        m_distance += m_screenWall->position().x - m_cameraXMemo;
        m_playTime += stepLength;
        totalPlayTimeSeconds += stepLength;
    }
    m_cameraXMemo = m_screenWall->position().x;
    // A new action press past the first 20 ticks of the death wait cuts it short: from then on the
    // death tick moves back by 2 on every tick, so that the wait and its fade run three times as
    // fast.
    if (m_play.m_state == PlayState::Dying &&
        (m_deathWaitCutShort || (m_tick - m_deathTick > 20 && inputRecorder().hasNewActionPress()))) {
        m_deathWaitCutShort = true;
        m_deathTick -= 2;
    }
    ++m_tick;
    if (m_timeStopped) {
        ++m_stoppedTicks;
    }
    // A replay whose recording has run out stops on the result layer, paused for good.
    if (m_replayFlags.playing() && !replayHasDataLeft() && m_play.m_state != PlayState::Done) {
        if (m_editor && WorldServices::finishTestPlay) {
            // In the editor the end of a replay ends the test play.
            WorldServices::finishTestPlay();
            return;
        }
        showResultLayer(false);
        setPaused(true);
        if (m_hud) {
            m_hud->setReplayControlsShown(false);
        }
    }
}

void World::retireDeadAvatar(q::GameObject* avatar) {
    if (avatar->activeProxy() >= 0) {
        m_activeTree->DestroyProxy(avatar->activeProxy());
        avatar->setActiveProxy(-1);
    }
    if (avatar->dormantProxy() >= 0) {
        m_dormantTree->DestroyProxy(avatar->dormantProxy());
        avatar->setDormantProxy(-1);
    }
    if (b2Body* body = avatar->body()) {
        body->SetEnabled(false);
    }
    avatar->setActive(false);
    avatar->setVisible(false);
}

void World::stepPlayerAvatars(float camX) {
    const int32_t level = m_level ? m_level->levelNumber : 0;
    const bool screenRules = level != 488 && level != 1775;
    for (Player* player : m_activePlayers) {
        // A death takes the avatar out of its player's list at the end checks; walk a copy. The
        // copy's storage is kept from tick to tick (taken out while in use), so that a tick
        // allocates nothing.
        static thread_local ObjectList spare;
        ObjectList avatars;
        avatars.swap(spare);
        avatars.assign(player->avatars.begin(), player->avatars.end());
        for (GameObject* avatar : avatars) {
            auto* stepped = q::objectAs<SteppedAvatar>(avatar);
            if (!stepped) {
                if (b2Body* body = avatar->body();
                    body && body->GetType() == b2_dynamicBody && body->IsEnabled()) {
                    body->ApplyForceToCenter(body->GetMass() * m_gravity, true);
                }
                continue;
            }
            const float x = avatar->position().x;
            const float span = m_safeX - camX;
            const float push = span != 0.0f ? std::clamp(1.0f - (x - camX) / span, 0.0f, 1.0f) : 0.0f;
            stepped->stepAvatar(m_safeX, push * m_leadSpeed + m_killLineSpeed);
            const bool flagged =
                std::find(m_killFlagged.begin(), m_killFlagged.end(), avatar) != m_killFlagged.end();
            if (flagged) {
                continue;
            }
            if (stepped->isDead()) {
                // Died of itself: its death made its own sound and count.
                killAvatar(avatar);
                continue;
            }
            if (!screenRules || stepped->isLeaving()) {
                continue;
            }
            const q::Position p = avatar->position();
            const bool behind = camX > p.x + stepped->frontExtent();
            if (!behind) {
                stepped->setBehindSinceTick(-1);
            } else if (stepped->behindSinceTick() < 0) {
                stepped->setBehindSinceTick(m_tick);
            }
            const bool lateBand = level == 222 || level == 366 || level == 412 || level == 534 ||
                                  (level >= 1699 && level <= 1702);
            const bool bandApplies =
                !lateBand || m_switches.offscreenDeath() ||
                m_checkpoints.m_index < static_cast<int32_t>(m_checkpoints.m_list.size()) - 3;
            const bool outOfBand = bandApplies && (p.y < 0.0f || p.y > 10.0f);
            const bool leftBehind = behind && m_tick - stepped->behindSinceTick() > 2 &&
                                    m_switches.offscreenDeath() && !m_cameraMove.running;
            if (!outOfBand && !leftBehind) {
                continue;
            }
            playSoundEventAt(66, p.x, p.y, 1.0f, 0.0f);
            if (leftBehind && !outOfBand) {
                stepped->countFallenBehind();
            }
            killAvatar(avatar);
        }
        spawnPendingCopies(avatars);
        avatars.clear();
        spare.swap(avatars);
    }
}

void World::spawnPendingCopies(const ObjectList& avatars) {
    // Collected first: a copy joins its player's list, which may be the one walked here. The
    // storage is kept from tick to tick, so that a tick allocates nothing.
    static thread_local std::vector<std::pair<GameObject*, Player*>> due;
    due.clear();
    for (GameObject* avatar : avatars) {
        const auto* stepped = q::objectAs<SteppedAvatar>(avatar);
        const auto listed = [avatar](const std::vector<const GameObject*>& list) {
            return std::find(list.begin(), list.end(), avatar) != list.end();
        };
        if (!stepped || listed(m_killFlagged) || listed(m_arrived)) {
            continue;
        }
        for (Player* player : m_activePlayers) {
            if (stepped->pendingCopies(player) > 0) {
                due.emplace_back(avatar, player);
            }
        }
    }
    for (const auto& [source, player] : due) {
        spawnAvatarCopy(*player, *source);
    }
    due.clear();
}

void World::spawnAvatarCopy(Player& player, GameObject& source) {
    auto* stepped = q::objectAs<SteppedAvatar>(&source);
    GameObject* copy = stepped ? stepped->makeCopyFor(&player) : nullptr;
    if (!copy) {
        return;
    }
    player.avatars.push_back(copy);
    addObject(copy, false, true);
}

void World::updateLeadSpeed(float camX) {
    // The lead: the rightmost avatar (in multiplayer the player furthest ahead on average) and how
    // fast it moves.
    bool found = false;
    float leadX = 0.0f;
    float leadVelocity = 0.0f;
    if (m_levelInfo && m_levelInfo->mode() == GameMode::Multiplayer) {
        for (const Player* player : m_activePlayers) {
            if (player->avatars.empty()) {
                continue;
            }
            float sumX = 0.0f;
            float sumVelocity = 0.0f;
            for (const GameObject* avatar : player->avatars) {
                sumX += std::max(avatar->position().x, m_safeX);
                sumVelocity += avatar->body() ? avatar->body()->GetLinearVelocity().x : 0.0f;
            }
            const auto count = static_cast<float>(player->avatars.size());
            if (!found || sumX / count > leadX) {
                found = true;
                leadX = sumX / count;
                leadVelocity = sumVelocity / count;
            }
        }
    } else {
        for (const Player* player : m_activePlayers) {
            for (const GameObject* avatar : player->avatars) {
                if (!found || avatar->position().x > leadX) {
                    found = true;
                    leadX = avatar->position().x;
                    leadVelocity = avatar->body() ? avatar->body()->GetLinearVelocity().x : 0.0f;
                }
            }
        }
    }
    float target = 0.0f;
    if (found) {
        const float lead = std::max(leadX - m_safeX, 0.0f);
        target = 0.5f * lead * 0.5f * lead * m_killLineSpeed;
        // An avatar outrunning the camera pulls it along in proportion to how far ahead of the
        // safe position it is. The room between the safe position and 12 m ahead of the camera is
        // set by the gameplay settings and may be none: then the pull is left out.
        const float gain = m_leadSpeed + m_killLineSpeed;
        const float room = camX + 12.0f - m_safeX;
        if (leadVelocity - gain > 0.0f && room > 0.0f) {
            target += (leadVelocity - gain) * lead / room;
        }
        if (!isFiniteFloat(target)) {
            target = 0.0f;
        }
    }
    m_leadSpeed += (target - m_leadSpeed) * (target > m_leadSpeed ? 0.05f : 0.2f);
}

void World::snapshotForInterpolation() {
    for (Player* player : m_activePlayers) {
        for (GameObject* avatar : player->avatars) {
            avatar->storePreviousTransform();
        }
    }
    for (ObjectList* list : {&m_activeObstacles, &m_activeItems, &m_avatars, &m_activeBackgrounds,
                             &m_particleEffects, &m_activeEyes, &m_toners}) {
        for (GameObject* object : *list) {
            object->storePreviousTransform();
        }
    }
    if (m_logic) {
        m_logic->snapshotTriggers();
    }
    ElementLists::runSnapshot(*this);
    if (m_screenWall) {
        m_screenWall->storePreviousTransform();
        m_previousWallX = m_screenWall->previousPosition().x;
    }
}

void World::interpolateForRender(float alpha, float oneMinusAlpha) {
    auto place = [&](GameObject* object) {
        if (!object->body()) {
            return;
        }
        const q::Position now = object->position();
        const q::Position& before = object->previousPosition();
        object->syncNodeTransform(q::Position{before.x * oneMinusAlpha + now.x * alpha,
                                              before.y * oneMinusAlpha + now.y * alpha, now.z},
                                  object->previousAngle() * oneMinusAlpha + object->angle() * alpha);
    };
    // An obstacle places its own sprite: its pulse scales it (and its warning light follows).
    for (GameObject* object : m_activeObstacles) {
        auto* obstacle = dynamic_cast<q::Obstacle*>(object);
        if (obstacle && obstacle->body() && obstacle->sprite()) {
            obstacle->interpolateDisplay(alpha, oneMinusAlpha);
        } else {
            place(object);
        }
    }
    for (ObjectList* list : {&m_activeEyes, &m_activeBackgrounds, &m_activeParticleEffects}) {
        for (GameObject* object : *list) {
            place(object);
        }
    }
    // A creature places its own display: its body's sprite with its stretch and shake, and its
    // wings, eyes and skin with it.
    auto placeAvatar = [&](GameObject* avatar) {
        place(avatar);
        avatar->blendDisplay(alpha, oneMinusAlpha);
    };
    for (GameObject* avatar : m_avatars) {
        placeAvatar(avatar);
    }
    // The items place their own displays (along the pickup flight while it runs).
    for (GameObject* object : m_activeItems) {
        if (!syncItemDisplay(object, alpha, oneMinusAlpha)) {
            place(object);
        }
    }
    syncParticleEffects(alpha, oneMinusAlpha);
    for (Player* player : m_activePlayers) {
        for (GameObject* avatar : player->avatars) {
            placeAvatar(avatar);
        }
    }
    if (m_logic) {
        m_logic->interpolateTriggers(alpha);
    }
    ElementLists::runInterpolate(*this, alpha, oneMinusAlpha);
    // The displays that place themselves: scenery graphics, eyes and the toners' tints.
    for (ObjectList* list : {&m_activeBackgrounds, &m_activeEyes, &m_toners}) {
        for (GameObject* object : *list) {
            object->blendDisplay(alpha, oneMinusAlpha);
        }
    }
    // The linked objects' displays follow their leaders' placed ones.
    q::applyLinkersToNodes(*this);
    if (m_screenWall) {
        const float wallX = m_previousWallX * oneMinusAlpha + m_screenWall->position().x * alpha;
        m_cameraPointX = wallX * q::pointsPerMetre;
        m_cameraPointY = m_cameraHeight * q::pointsPerMetre;
    }
}
