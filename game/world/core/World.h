#pragma once

#include "game/objects/base/RandomGenerator.h"
#include "game/objects/core/GameObject.h"
#include "game/objects/core/ObjectHost.h"
#include "game/world/core/LevelInfo.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class InputRecorder;
class JointRegistry;
class LevelContainer;
class LinkRegistry;
class ObjectGroupRegistry;
class WorldRenderer;

namespace engine {
class Node;
}

namespace platform {
class Clock;
}

using ObjectList = std::vector<q::GameObject*>;

// All objects of one type and the active ones among them.
struct TypedObjectLists {
    ObjectList all;
    ObjectList active;
};

// The kinds of start a World::reset makes, combined as a bit set.
enum WorldResetFlags : uint32_t {
    ResetNewAttempt = 0x0001,
    ResetReplay = 0x0002,
    ResetNextRound = 0x0004,
    ResetRespawn = 0x0008,
    ResetSkipCheckpoint = 0x0010,
    ResetPreviousCheckpoint = 0x0020,
    ResetEditorView = 0x0040,
    ResetEditorTestPlay = 0x0080,
    ResetLevelLoad = 0x0100,
    ResetLastCheckpoint = 0x0200,
    ResetNoRetryCount = 0x0400,
    ResetLevelEntry = 0x0800,
    ResetEndCheckpoint = 0x1000,
    ResetRestartLevel = 0x2000,
};

// One player seat: its index and the avatars it owns (the avatars are filed by their player, not
// in the world's avatar list).
struct Player {
    int32_t index = 0;
    ObjectList avatars;
    // -1 until play starts, 0x7FFFF while in play, then the tick the last avatar was lost.
    int32_t eliminationTick = -1;
    int32_t totalScore = 0;
    int32_t clonesSaved = 0;
    int32_t finishBonus = 0;
    int32_t placementPoints = 0;
    int32_t rank = 0;
    int32_t avatarId = 0;
    bool finished = false;
    bool survived = false;
    int32_t deviceId = -1;
    int32_t secondValue = -1;
};

// The objects of one layer id and, for those without a body, their spatial trees.
// (Box2D's trees cannot be copied or assigned, so they are held by pointer and made anew to empty
// them.)
struct WorldLayer {
    ObjectList objects;
    ObjectList managed;
    // Parallax factor: how far the layer moves per metre of camera motion.
    b2Vec2 factor{1.0f, 1.0f};
    std::unique_ptr<b2DynamicTree> dormantTree = std::make_unique<b2DynamicTree>();
    std::unique_ptr<b2DynamicTree> activeTree = std::make_unique<b2DynamicTree>();
};

// The one game world of a running level: the Box2D world, every level object filed by type, the
// players, the registries of joints, groups and links, and the trees that keep sleeping objects
// until the camera reaches them.
//
// Exactly one World is current: the constructor makes the new World current and the destructor
// forgets it, so World::instance() never points at a destroyed World (it is null once the current
// World is gone). The scene that shows a level owns its World. Drawing goes through the
// WorldRenderer given to the constructor (a NullWorldRenderer for headless runs).
//
// Lists keep insertion order; nothing that reaches the physics walks a container ordered by
// pointer values.
class World : public q::ObjectHost {
public:
    World(engine::Node* scene, WorldRenderer* renderer, LevelInfo* levelInfo);
    ~World() override;

    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World* instance() { return s_instance; }

    void createPhysicsWorld();
    // all: empties every list for a new level; otherwise keeps the objects listed without bodies.
    void clearObjects(bool all);

    // Files the object by its type, appends it to the all-objects list, the level list (with its
    // index) when inLevelList, and its layer record; runs the add hook when asked and no level load
    // or merge is under way.
    void addObject(q::GameObject* object, bool inLevelList, bool runAddHook);
    // With detach, takes the object out of every list, registry and spatial tree; then disconnects
    // and deletes it.
    void removeObject(q::GameObject* object, bool detach);
    void onObjectAdded(q::GameObject* object);
    void moveObjectToLayer(q::GameObject* object, int32_t newLayer) override;

    // Activation in two stages: active but frozen, then running.
    void activateObject(q::GameObject* object, bool withJoints, bool advanceFrontier);
    void wakeObject(q::GameObject* object, bool withJoints);
    void deactivateObject(q::GameObject* object);
    void activateLayerObject(q::GameObject* object);
    void deactivateLayerObject(q::GameObject* object, bool alreadyOutOfActiveTree);
    void dropDormantProxy(q::GameObject* object);
    // Activates, in serial order, every physics object whose dormant proxy overlaps the window.
    void activateDormantIn(const b2AABB& window);
    // The objects whose proxy in the world's dormant or active tree overlaps the box.
    ObjectList queryDormant(const b2AABB& box) const;
    ObjectList queryActive(const b2AABB& box) const;

    // Makes one avatar for a player; installed by the avatar class (none: no avatars are made).
    using AvatarMaker = std::function<q::GameObject*(Player& player)>;
    static void setAvatarMaker(AvatarMaker maker);
    // Gives every active player one more avatar, added to the world; run when the layers are
    // rebuilt after a level's settings were read.
    void spawnPlayerAvatars();

    // Appends the object to the list that the marker completion empties by removing its objects.
    void queueRemoval(q::GameObject* object);
    // Removes every queued object.
    void removeQueuedObjects();
    // The player slot (0 to 3) whose avatars include the object; -1 for none.
    int32_t playerSlotOf(const q::GameObject* object) const;
    // Sorts the checkpoints by x, ascending (ties keep their order).
    void sortCheckpoints();

    WorldLayer& layerRecord(int32_t layerId) { return m_layers[layerId]; }

    // The running simulation (game/world/sim). One start of an attempt: a new Box2D world, every
    // object back on its placement, the avatars at the chosen checkpoint, the objects around the
    // camera activated; leaves state 2 (ready) or, for a level that starts at once, 3.
    void reset(uint32_t flags);
    // Once per rendered frame with the frame time in seconds: runs at most 5 fixed ticks (30 in the
    // replay) and places the displays between the last two tick states.
    void update(float dt);
    // One fixed step of 1/60 s.
    void tick();
    void snapshotForInterpolation();
    void interpolateForRender(float alpha, float oneMinusAlpha);
    void restartLevel();
    void restartFromCheckpoint();
    void setState(int32_t state) { m_state = state; }
    // Activates and wakes the objects around the camera at x0 (the reset's and the tick's windows).
    void activateAround(float x0, bool withLayers);
    float cameraStartX(const q::GameObject* checkpoint) const;
    // Replaces every player: one active player per slot whose avatar id is 0 or more, in slot
    // order, then the neutral player 4 (in m_players only). The players' avatars leave the world.
    void setupPlayers(const int32_t avatarIds[4], const int32_t deviceIds[4], const int32_t secondValues[4]);
    void setupPlayersInOrder(int32_t count);
    // Position of the player in m_players; -1 for none.
    int32_t indexOfPlayer(const Player* player) const;
    // The clock the stall rule reads; null for the platform's.
    void setStepClock(platform::Clock* clock) { m_stepClock = clock; }
    // The recorder every player input passes through on its way to the avatars (game/world/sim),
    // made on first use and kept for the life of the world.
    InputRecorder& inputRecorder();

    // ObjectHost
    b2World* physicsWorld() override { return m_physicsWorld; }
    void removeSprite(engine::Sprite* sprite) override;
    void spriteMoved(engine::Sprite* sprite) override;
    void reorderSprite(engine::Sprite* sprite, int32_t z, int32_t layer, int32_t renderTag) override;
    int32_t renderTagOf(const q::GameObject* object) const override;

    engine::Node* m_scene = nullptr;
    WorldRenderer* m_renderLayer = nullptr;
    b2World* m_physicsWorld = nullptr;
    bool m_editor = false;
    LevelContainer* m_level = nullptr;
    int32_t m_missionTotals[3] = {};
    ObjectList m_allObjects;
    ObjectList m_levelObjects;
    std::unordered_map<const q::GameObject*, int32_t> m_levelObjectIndex;
    std::vector<Player> m_players;
    std::vector<Player*> m_activePlayers;
    ObjectList m_obstacles;
    ObjectList m_activeObstacles;
    ObjectList m_items;
    ObjectList m_activeItems;
    LevelInfo* m_levelInfo = nullptr;
    std::unique_ptr<b2DynamicTree> m_dormantTree = std::make_unique<b2DynamicTree>();
    std::unique_ptr<b2DynamicTree> m_activeTree = std::make_unique<b2DynamicTree>();
    b2Vec2 m_gravity{0.0f, -9.81f};
    ObjectList m_edges;
    ObjectList m_activeEdges;
    ObjectList m_backgrounds;
    ObjectList m_activeBackgrounds;
    ObjectList m_particleEffects;
    ObjectList m_activeParticleEffects;
    ObjectList m_blackFillers;
    ObjectList m_eyes;
    ObjectList m_activeEyes;
    int32_t m_checkpointIndex = 0;
    ObjectList m_checkpoints;
    q::GameObject* m_endPoint = nullptr;
    q::GameObject* m_borderLeft = nullptr;
    q::GameObject* m_borderRight = nullptr;
    ObjectList m_markers;
    bool m_runLogicInEditor = false;
    int32_t m_bodyCounter = 0;
    RandomGenerator m_random;
    float m_activationFrontier = -10000.0f;
    std::map<int32_t, WorldLayer> m_layers;
    ObjectList m_avatars;
    ObjectList m_activeAvatars;
    JointRegistry* m_joints = nullptr;
    ObjectGroupRegistry* m_groups = nullptr;
    TypedObjectLists m_keyframeCameras;
    TypedObjectLists m_portals;
    ObjectList m_toners;
    TypedObjectLists m_magnets;
    TypedObjectLists m_blowVacuums;
    TypedObjectLists m_forces;
    TypedObjectLists m_lasers;
    ObjectList m_labels;
    TypedObjectLists m_linkers;
    TypedObjectLists m_objectEmitters;
    TypedObjectLists m_gravityChangers;
    TypedObjectLists m_timeScapes;
    // The file index of the current gravity changer's object (GRAV chunk); null for none.
    q::GameObject* m_currentGravityChanger = nullptr;
    LinkRegistry* m_links = nullptr;
    int32_t m_visibilityMask = 131;

    // Simulation state (game/world/sim).
    int32_t m_state = 0;
    bool m_paused = false;
    bool m_pauseRequested = false;
    bool m_replay = false;
    bool m_fastForward = false;
    bool m_menuLevel = false;
    bool m_timeStopped = false;
    float m_countdown = 0.0f;
    float m_speedFactor = 1.0f;
    float m_timeScale = 1.0f;
    float m_timeScaleTarget = 1.0f;
    float m_stepAccumulator = 0.0f;
    float m_stepFraction = 0.0f;
    float m_velocityIterations = 8.0f;
    float m_positionIterations = 1.0f;
    int32_t m_tick = 0;
    int32_t m_savedTick = 0;
    int32_t m_restartTick = 0;
    int32_t m_stoppedTicks = 0;
    int32_t m_playTicks = 0;
    int32_t m_checkpointRestarts = 0;
    int32_t m_deathTick = 0;
    float m_safeX = 0.0f;
    float m_safePosFactor = 1.0f;
    float m_killLineTarget = 0.0f;
    float m_killLineSpeed = 0.0f;
    float m_leadSpeed = 0.0f;
    float m_cameraHeight = 0.0f;
    float m_cameraXMemo = 0.0f;
    float m_distance = 0.0f;
    float m_playTime = 0.0f;
    uint32_t m_seed = 0;
    q::GameObject* m_screenWall = nullptr;
    float m_previousWallX = 0.0f;
    float m_cameraPointX = 0.0f;
    float m_cameraPointY = 0.0f;
    // Owned; made by reset (a ContactListener and a WorldDestructionListener).
    b2ContactListener* m_contactListener = nullptr;
    b2DestructionListener* m_destructionListener = nullptr;
    // The physics and layer keep sets of the running tick, sorted for look-up (only asked, never
    // walked, so their address order reaches nothing), and the tree queries' result buffer; all
    // kept between ticks so that a tick does not allocate them anew.
    std::vector<const q::GameObject*> m_physicsKeep;
    std::vector<const q::GameObject*> m_layerKeep;
    ObjectList m_queryScratch;
    int32_t m_currentLayer = -1;
    std::vector<int32_t> m_playerValues;
    std::vector<int32_t> m_playerOrder;
    // One-shot: the next update adds one step unit to the accumulator.
    static inline bool worldExtraStepPending = false;
    // Consecutive ticks whose Box2D step took longer than 500 ms.
    static inline int32_t slowPhysicsStepCount = 0;
    static inline float totalPlayTimeSeconds = 0.0f;
    // Owned. The deleter is given with the recorder by inputRecorder(), so that the world's
    // destructor need not know the class.
    std::unique_ptr<InputRecorder, void (*)(InputRecorder*)> m_inputRecorder{nullptr, nullptr};
    // Action presses given in the attempt (the replay's are not counted).
    int32_t m_inputCounter = 0;
    // While false the avatars get no action input; the level logic switches it, every reset sets it.
    bool m_playerInputEnabled = true;
    // The checkpoint index at the start of the attempt, where its replay starts too.
    int32_t m_attemptCheckpoint = 0;

private:
    b2AABB bodyBounds(const q::GameObject* object) const;
    b2AABB layerBox(const q::GameObject* object) const;
    void fileByType(q::GameObject* object);
    void unfileByType(q::GameObject* object);
    void removeProxies(q::GameObject* object);
    void moveProxiesToWorldTrees(q::GameObject* object);
    void moveProxiesToLayerTrees(q::GameObject* object);

    // The tree that holds an object's proxies: its layer's (those here) or the world's.
    bool inLayerTrees(const q::GameObject* object) const { return m_layerIndexed.count(object) != 0; }
    std::unordered_set<const q::GameObject*> m_layerIndexed;
    std::unique_ptr<LevelInfo> m_ownedLevelInfo;
    platform::Clock* m_stepClock = nullptr;
    static inline World* s_instance = nullptr;
};

// Whether the object's tree entry is made from its body bounds (in the world's trees) rather than
// kept in its layer's trees.
bool isIndexedByBodyBounds(const q::GameObject* object);
// An avatar (type 0) of player slot 0 to 3.
bool isPlayerAvatar(const q::GameObject* object);
