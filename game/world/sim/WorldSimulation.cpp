// The running simulation of a World: its reset, the per-frame update and the fixed tick.
#include "game/elements/markers/Checkpoint.h"
#include "game/world/core/JointRegistry.h"
#include "game/world/core/World.h"
#include "game/world/physics/ContactListener.h"
#include "game/world/sim/InputRecorder.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>

using q::GameObject;

namespace {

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
    float x = cp->spawnX;
    if (m_levelInfo && m_levelInfo->mode != 0) {
        for (const auto& start : cp->multiplayerStarts) {
            if (start) {
                x = std::min(x, start->spawnX);
            }
        }
    }
    return x - (m_levelInfo && m_levelInfo->mode == 0 ? 5.5f : 2.5f);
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
    // Made here, before any tick, so that no tick allocates it.
    InputRecorder& recorder = inputRecorder();
    if (!m_replay) {
        m_savedTick = m_tick;
    }
    // The wall's body goes while the Box2D world is still there.
    delete m_screenWall;
    m_screenWall = nullptr;
    clearObjects(false);
    delete m_contactListener;
    m_contactListener = nullptr;
    delete m_destructionListener;
    m_destructionListener = nullptr;

    createPhysicsWorld();
    m_contactListener = new ContactListener(this);
    m_destructionListener = new WorldDestructionListener(this);
    m_physicsWorld->SetContactListener(m_contactListener);
    m_physicsWorld->SetDestructionListener(m_destructionListener);

    const int32_t n = static_cast<int32_t>(m_checkpoints.size());
    auto clampIndex = [&](int32_t index) { return std::clamp(index, 0, std::max(n - 2, 0)); };
    if (flags & ResetSkipCheckpoint) {
        m_checkpointIndex = clampIndex(m_checkpointIndex + (m_skipInProgress ? m_skipCount : 1));
    }
    if (flags & ResetPreviousCheckpoint) {
        m_checkpointIndex = clampIndex(m_checkpointIndex - 1);
    }
    if (flags & ResetLastCheckpoint) {
        m_checkpointIndex = std::max(n - 2, 0);
    }
    if (flags & ResetEndCheckpoint) {
        m_checkpointIndex = std::max(n - 1, 0);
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
        m_paused = false;
        m_countdown = 0.0f;
        if ((flags & ResetReplay) && !m_replay) {
            m_replayReturnCheckpoint = m_checkpointIndex;
        }
        m_replay = (flags & ResetReplay) != 0;
        m_timeScaleTarget = 1.0f;
        if ((flags & ResetNewAttempt) && !(flags & ResetEditorView)) {
            m_checkpointIndex = 0;
        }
        if (flags & ResetReplay) {
            m_checkpointIndex = m_attemptCheckpoint;
        }
        m_checkpointIndex = clampIndex(m_checkpointIndex);
        if (flags & ResetNewAttempt) {
            m_attemptCheckpoint = m_checkpointIndex;
        }
    }
    if (flags & ResetRespawn) {
        m_paused = false;
        if (!(flags & ResetNewAttempt)) {
            ++m_checkpointRestarts;
        }
        // A respawn asked for while the replay waits in the ready state abandons the replay: play
        // goes on recording where it stood when the replay began.
        if (m_replay && m_state == 2) {
            recorder.switchMode(InputRecorder::Recording);
            m_replay = false;
            if (m_hud) {
                m_hud->setReplayControlsShown(false);
            }
            m_checkpointIndex = clampIndex(m_replayReturnCheckpoint);
        }
    }
    m_restartTick = m_tick;
    m_stepAccumulator = 0.0f;
    m_timeScale = 1.0f;
    m_speedFactor = 1.0f;
    m_killLineSpeed = 0.0f;
    m_leadSpeed = 0.0f;
    m_activationFrontier = -10000.0f;
    m_gravity = b2Vec2(0.0f, -9.81f);
    m_timeStopped = false;
    m_stoppedTicks = 0;
    m_cameraMove = CameraMove{};
    m_playerInputEnabled = true;
    if (flags & ResetLevelEntry) {
        m_playTicks = 0;
    }

    // Camera start and screen wall.
    float startX = 0.0f;
    if (n > 0) {
        startX = cameraStartX(m_checkpoints[static_cast<size_t>(std::clamp(m_checkpointIndex, 0, n - 1))]);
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
    const bool checkpointRestart = isCheckpointRestart(flags, m_checkpointIndex);
    for (GameObject* checkpoint : m_checkpoints) {
        checkpoint->reset();
    }
    if (!(flags & ResetLevelLoad)) {
        spawnPlayerAvatars();
        if (n > 0) {
            const auto* cp = dynamic_cast<const q::Checkpoint*>(
                m_checkpoints[static_cast<size_t>(std::clamp(m_checkpointIndex, 0, n - 1))]);
            for (Player* player : m_activePlayers) {
                for (GameObject* avatar : player->avatars) {
                    if (cp) {
                        avatar->setPlacement(q::Position{cp->spawnX, cp->spawnY, 0.0f}, cp->spawnAngle);
                    }
                    avatar->reset();
                    activateObject(avatar, false, false);
                    wakeObject(avatar, false);
                }
            }
        }
    }
    // Every physics object back on its placement, asleep in the dormant tree; a body's tag is the
    // order it was made in.
    for (ObjectList* list : {&m_items, &m_edges, &m_avatars, &m_obstacles}) {
        for (GameObject* object : *list) {
            object->resetAtRestart(checkpointRestart);
            if (object->body()) {
                object->setTag(object->body(), m_bodyCounter++);
            }
            deactivateObject(object);
        }
    }
    // The joints' Box2D joints, made anew between the bodies the reset just made.
    m_joints->resetAll(flags);
    for (ObjectList* list : {&m_eyes, &m_particleEffects, &m_backgrounds, &m_blackFillers}) {
        for (GameObject* object : *list) {
            object->resetAtRestart(checkpointRestart);
            deactivateLayerObject(object, true);
        }
    }
    if (m_logic) {
        m_logic->restart(checkpointRestart);
    }
    if (m_endPoint) {
        m_endPoint->reset();
        deactivateObject(m_endPoint);
    }
    m_safeX = m_screenWall->position().x + 7.5f;
    m_cameraHeight = 0.0f;
    activateAround(m_screenWall->position().x, true);
    resetAttemptRecords(flags);
    if (!(flags & (ResetNewAttempt | ResetLevelEntry)) && (flags & ResetReplay)) {
        recorder.startPlayback();
    }
    if (!m_skipInProgress) {
        setState(2);
    }
    if (m_levelInfo && m_levelInfo->startFlag && m_checkpointIndex == 0 && !(flags & ResetEditorView)) {
        m_physicsWorld->Step(stepLength, static_cast<int32>(m_velocityIterations),
                             static_cast<int32>(m_positionIterations));
        m_physicsWorld->ClearForces();
        static_cast<ContactListener*>(m_contactListener)->dispatch();
        if (!m_levelInfo->testPlay && !m_editor && m_levelInfo->mode != 1) {
            m_countdown = 0.0f;
            m_state = 3;
        }
    }
    m_cameraXMemo = m_screenWall->position().x;
    m_previousWallX = m_cameraXMemo;
    snapshotForInterpolation();
    interpolateForRender(1.0f, 0.0f);
}

void World::update(float dt) {
    if (m_pauseRequested) {
        m_pauseRequested = false;
        m_paused = true;
        return;
    }
    switch (m_state) {
    case 0:
    case 5:
    case 10:
    case 11:
    case 12:
        return;
    default:
        break;
    }
    if (!runStateFrame(dt)) {
        return;
    }
    if (m_state == 2 || m_state == 6 || m_state == 8 || m_state == 15 || m_skipInProgress || m_paused ||
        m_countdown > 0.0f) {
        return;
    }
    const float tf = m_timeScaleTarget * m_timeScale;
    if (m_speedFactor != m_timeScale) {
        m_timeScale += (m_speedFactor - m_timeScale) * 0.08f;
        if (std::fabs(m_speedFactor - m_timeScale) < 0.001f) {
            m_timeScale = m_speedFactor;
        }
    }
    const float unit = m_fastForward ? 1.0f / 30.0f : stepLength;
    if (worldExtraStepPending) {
        worldExtraStepPending = false;
        m_stepAccumulator += unit;
    }
    m_stepAccumulator += std::min(tf * dt, (m_replay ? 30.0f : 5.0f) * unit);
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
        if (m_replay && (inputRecorder().replayRespawnIfDue() || inputRecorder().replayEventsIfDue())) {
            return;
        }
        if (m_state == 4 &&
            static_cast<float>(m_tick) > static_cast<float>(m_deathTick) + 120.0f * m_speedFactor) {
            endDeathWait();
            return;
        }
        if (m_paused) {
            break;
        }
    }
    inputRecorder().clearPulses();
    if (m_state == 4) {
        runDeathFade();
    }
    interpolateForRender(m_stepFraction, 1.0f - m_stepFraction);
}

void World::tick() {
    if (!m_physicsWorld || !m_screenWall) {
        return;
    }
    inputRecorder().step();
    const float camX = m_screenWall->position().x;
    m_safeX = camX + 15.0f * m_safePosFactor;
    if (m_state != 9) {
        ++m_playTicks;
    }
    activateAround(camX, true);

    // The keep sets: what lies near enough to the camera to go on running.
    m_physicsKeep.clear();
    m_layerKeep.clear();
    {
        struct Collector : b2QueryCallback {
            std::vector<const GameObject*>* keep;
            bool ReportFixture(b2Fixture* fixture) override {
                if (const GameObject* object = q::objectOfBody(fixture->GetBody())) {
                    keep->push_back(object);
                }
                return true;
            }
        } collector;
        collector.keep = &m_physicsKeep;
        m_physicsWorld->QueryAABB(
            &collector, box(camX - 8.25f, -11.0f, std::max(camX + 34.649998f, m_activationFrontier), 21.0f));
        for (auto& [id, layer] : m_layers) {
            const float fx = layer.factor.x;
            const float fy = layer.factor.y;
            for (GameObject* object : queryTreeSorted(
                     *layer.activeTree,
                     box(fx * camX - 12.375f, -21.0f * fy, fx * camX + 33.0f, -21.0f * fy + 52.0f),
                     m_queryScratch)) {
                m_layerKeep.push_back(object);
            }
        }
        std::sort(m_physicsKeep.begin(), m_physicsKeep.end());
        std::sort(m_layerKeep.begin(), m_layerKeep.end());
    }
    auto kept = [](const std::vector<const GameObject*>& keep, const GameObject* object) {
        return std::binary_search(keep.begin(), keep.end(), object);
    };
    // In place, keeping the order of the list.
    auto deactivateOutside = [&](ObjectList& active, const std::vector<const GameObject*>& keep,
                                 bool layerObjects) {
        size_t count = 0;
        for (GameObject* object : active) {
            if (kept(keep, object)) {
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
    deactivateOutside(m_activeItems, m_physicsKeep, false);
    deactivateOutside(m_activeParticleEffects, m_layerKeep, true);
    if (m_endPoint && m_endPoint->body() && m_endPoint->isActive() && !kept(m_physicsKeep, m_endPoint)) {
        deactivateObject(m_endPoint);
    }

    // The game's own gravity on the running dynamic bodies.
    for (Player* player : m_activePlayers) {
        for (GameObject* avatar : player->avatars) {
            if (b2Body* body = avatar->body();
                body && body->GetType() == b2_dynamicBody && body->IsEnabled()) {
                body->ApplyForceToCenter(body->GetMass() * m_gravity, true);
            }
        }
    }
    for (GameObject* object : m_activeObstacles) {
        if (b2Body* body = object->body(); body && !object->frozen() && body->GetType() == b2_dynamicBody) {
            body->ApplyForceToCenter(body->GetMass() * m_gravity, true);
        }
    }

    if (m_logic) {
        m_logic->step(m_physicsKeep, m_layerKeep);
    }

    advanceCheckpoints();
    checkAttemptEnd();

    // Kill line and the screen wall's drive.
    const float k = std::min(std::sqrt(static_cast<float>(m_tick - m_restartTick) / 150.0f), 1.0f) * 0.03f;
    m_killLineSpeed = (1.0f - k) * m_killLineSpeed + k * m_killLineTarget;
    const bool cameraMoved =
        (m_state == 3 || m_state == 4 || m_state == 9) && !m_menuLevel && stepCameraMove();
    if (!cameraMoved && (m_state == 3 || m_state == 9)) {
        b2Body* wall = m_screenWall->body();
        const float v = m_killLineSpeed + m_leadSpeed;
        const float force = wall->GetMass() *
                            ((v / (1.0f - wall->GetLinearDamping() / 60.0f)) - wall->GetLinearVelocity().x) /
                            stepLength;
        wall->ApplyForce(b2Vec2(force, 0.0f), wall->GetPosition(), true);
    }

    stepTimeStopOverlay();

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
            if (m_replay) {
                m_paused = true;
            } else if (m_checkpointIndex > 0 && m_state != 9 && m_state != 2) {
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

    if (m_state != 9) {
        m_distance += m_screenWall->position().x - m_cameraXMemo;
        m_playTime += stepLength;
        totalPlayTimeSeconds += stepLength;
    }
    m_cameraXMemo = m_screenWall->position().x;
    // A new action press past the first 20 ticks of the death wait cuts it short: from then on the
    // death tick moves back by 2 on every tick, so that the wait and its fade run three times as
    // fast.
    if (m_state == 4 &&
        (m_deathWaitCutShort || (m_tick - m_deathTick > 20 && inputRecorder().hasNewActionPress()))) {
        m_deathWaitCutShort = true;
        m_deathTick -= 2;
    }
    ++m_tick;
    if (m_timeStopped) {
        ++m_stoppedTicks;
    }
    // A replay whose recording has run out stops on the result layer, paused for good.
    if (m_replay && !replayHasDataLeft() && m_state != 9) {
        showResultLayer(false);
        setPaused(true);
        if (m_hud) {
            m_hud->setReplayControlsShown(false);
        }
    }
}

void World::snapshotForInterpolation() {
    for (Player* player : m_activePlayers) {
        for (GameObject* avatar : player->avatars) {
            avatar->storePreviousTransform();
        }
    }
    for (ObjectList* list : {&m_activeObstacles, &m_activeItems, &m_avatars, &m_activeBackgrounds,
                             &m_activeParticleEffects, &m_activeEyes}) {
        for (GameObject* object : *list) {
            object->storePreviousTransform();
        }
    }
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
    for (ObjectList* list : {&m_activeObstacles, &m_activeEyes, &m_avatars, &m_activeItems,
                             &m_activeBackgrounds, &m_activeParticleEffects}) {
        for (GameObject* object : *list) {
            place(object);
        }
    }
    for (Player* player : m_activePlayers) {
        for (GameObject* avatar : player->avatars) {
            place(avatar);
        }
    }
    if (m_screenWall) {
        const float wallX = m_previousWallX * oneMinusAlpha + m_screenWall->position().x * alpha;
        m_cameraPointX = wallX * q::pointsPerMetre;
        m_cameraPointY = m_cameraHeight * q::pointsPerMetre;
    }
}
