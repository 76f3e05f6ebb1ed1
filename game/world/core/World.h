#pragma once

#include "engine/core/math/Point.h"
#include "engine/core/math/Rect.h"
#include "game/objects/core/GameObject.h"
#include "game/objects/core/ObjectHost.h"
#include "game/world/core/Checkpoints.h"
#include "game/world/core/CountedTree.h"
#include "game/world/core/KeyframeCameraPath.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/LinkRegistry.h"
#include "game/world/core/LogicSwitches.h"
#include "game/world/core/MultiplayerMatch.h"
#include "game/world/core/PlayState.h"
#include "game/world/core/ReplayFlags.h"
#include "game/world/core/WorldLineRegistry.h"
#include "game/world/core/WorldLogic.h"
#include "game/world/core/WorldServices.h"
#include "game/world/sound/ImpactSounds.h"
#include "game/world/sound/SoundListener.h"
#include "services/bytes/RandomGenerator.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class ByteBuffer;
class InputRecorder;
class JointRegistry;
class LevelContainer;
class LinkRegistry;
class ObjectGroupRegistry;
class TimeStopOverlay;
class WorldRenderer;

namespace engine {
class Node;
}

namespace q {
class ItemEffects;
struct ConsumableState;
struct PushQuery;
} // namespace q

namespace platform {
class Clock;
}

namespace rapidxml {
template <class Ch> class xml_node;
}

// A camera move of the level logic: the camera travels from startX to targetX along
// x(t) = startX + velocity t + acceleration t^2 / 2 + cubic t^3 / 3, t the elapsed time in seconds,
// and rests at targetX once the elapsed time reaches the duration.
struct CameraMove {
    float startX = 0.0f;
    float targetX = 0.0f;
    float velocity = 0.0f;
    float cubic = 0.0f;
    float acceleration = 0.0f;
    float duration = 0.0f;
    float elapsed = 0.0f;
    bool running = false;

    float positionAt(float t) const {
        return startX + velocity * t + acceleration * t * t / 2.0f + cubic * t * t * t / 3.0f;
    }
    float speedAt(float t) const { return velocity + acceleration * t + cubic * t * t; }
};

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
    // The avatar's display name, shown on the join panel.
    std::string avatarName;
    // The part of the window that belongs to the player on the join screen (window points, GL
    // coordinates); empty when one player has the whole screen.
    engine::Rect screenRect;

    bool hasNoDevice() const { return deviceId == -1; }
};

// A tie of a level object to a player's avatar, kept while the players' avatars are made anew: at
// every reset (the avatars go with the attempt) and when the editor changes the players.
struct AvatarLinkRecord {
    // The joint whose end named the avatar; null for a link of the link registry.
    q::GameObject* linkingObject = nullptr;
    // For a joint: the end (0 or 1). For a registry link: the player index of its follower, or -1
    // when the follower is no player's avatar.
    int32_t slot = 0;
    // For a joint: the player index of the avatar. For a registry link: that of its leader, or -1.
    int32_t playerIndex = 0;
    int32_t propertyId = 415;
    // A registry link as it was (with its avatar ends) and its place in the registry's list.
    LinkRegistry::Link link;
    size_t linkPosition = 0;
};

// The objects of one layer id and, for those without a body, their spatial trees.
// (Box2D's trees cannot be copied or assigned, so they are held by pointer and made anew to empty
// them.)
struct WorldLayer {
    ObjectList objects;
    ObjectList managed;
    // Parallax factor: how far the layer moves per metre of camera motion.
    b2Vec2 factor{1.0f, 1.0f};
    // The layer's place in the drawing order among the world's layers (the render layer's z).
    int32_t index = 0;
    std::unique_ptr<b2DynamicTree> dormantTree = std::make_unique<b2DynamicTree>();
    // Counted, so that the tick's layer window can read its leaves in node order.
    std::unique_ptr<CountedTree> activeTree = std::make_unique<CountedTree>();
};

// The one game world of a running level: the Box2D world, every level object filed by type, the
// players, the registries of joints, groups and links, and the trees that keep sleeping objects
// until the camera reaches them.
//
// Exactly one World is current: the constructor makes the new World current and the destructor
// forgets it, so instance() never points at a destroyed World (it is null once the current
// World is gone). The scene that shows a level owns its World. Drawing goes through the
// WorldRenderer given to the constructor (a NullWorldRenderer for headless runs).
//
// Lists keep insertion order; nothing that reaches the physics walks a container ordered by
// pointer values.
class World : public q::ObjectHost {
public:
    World(engine::Node* scene, WorldRenderer* renderer, LevelInfo* levelInfo);
    // The layer the world's objects draw into (a NullWorldRenderer for headless runs).
    WorldRenderer* renderLayer() const { return m_renderLayer; }
    ~World() override;

    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World* instance() { return s_instance; }
    // Makes this world the current one again (after a scratch world came and went).
    void makeCurrent() {
        s_instance = this;
        q::ObjectHost::setCurrent(this);
    }

    void createPhysicsWorld();
    // all: empties every list for a new level; otherwise keeps the objects listed without bodies.
    void clearObjects(bool all);
    // Empties the physics world's buffer of moved broad-phase proxies without making contacts of
    // their pairs: for when no body of them will step in this physics world. Box2D walks the whole
    // buffer for every proxy it destroys, so a buffer of many bodies makes destroying them cost the
    // square of their number.
    void dropMovedProxies();
    // What a level load starts from: no objects, a new physics world and no mission totals.
    void prepareForLevelLoad();
    // Parses a level to play into the level container, first only checking a copy of the bytes
    // when checkFirst is set. A world that showed a menu backdrop plays a game level from here on,
    // whatever the parse gives: its deaths restart, its end ends it and its play time counts.
    // Returns LevelContainer::load's result (0 when the level is in).
    int32_t parseLevelToPlay(ByteBuffer& bytes, bool checkFirst);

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
    // Whether the reset may park the body of the dormant object until its activation (an obstacle,
    // item or edge with a body that no joint names); its dormant proxy must be made first.
    bool canParkBody(const q::GameObject* object) const;
    // A level being edited: an editor world that the editor is not playing (its test play, mode 2,
    // or its publish validation play, mode 4). The editor's pictures and picking bodies of the
    // objects that play shows none of live only then.
    bool levelBeingEdited() const;
    // Activates, in serial order, every physics object whose dormant proxy overlaps the window.
    void activateDormantIn(const b2AABB& window);
    // The objects whose proxy in the world's dormant or active tree overlaps the box.
    ObjectList queryDormant(const b2AABB& box) const;
    ObjectList queryActive(const b2AABB& box) const;

    // Makes one avatar for a player; installed by the avatar class (none: no avatars are made).
    using AvatarMaker = std::function<q::GameObject*(World& world, Player& player)>;
    using FinishTimeFn = std::function<double(const q::GameObject* avatar)>;
    static void setAvatarMaker(AvatarMaker maker);
    // Gives every active player one more avatar, added to the world; run when the layers are
    // rebuilt after a level's settings were read.
    void spawnPlayerAvatars();

    // Records every joint end and registry link that names a player's avatar, replacing the records
    // kept so far; the joints are taken out of the avatar's attachments, the links stay. Run after
    // a level was read and before the editor remakes the players.
    void detachAvatarLinks();
    // Adds the records of the joint ends and links of the objects (a group file just merged) that
    // name a player's avatar, as detachAvatarLinks does, keeping the records kept so far.
    void recordAvatarLinksOf(const q::ObjectSet& objects);
    // Ties every record to the first avatar the player now has (the first active player's when
    // that player is gone): the joint ends are set again and the links put back in their places.
    void restoreAvatarLinks();
    // Run for every object the world lets go of.
    void forgetAvatarInLinkRecords(q::GameObject* object);

    // Appends the object to the list that the marker completion empties by removing its objects.
    void queueRemoval(q::GameObject* object);
    // Removes every queued object.
    void removeQueuedObjects();
    // The position in m_players (0 to 3, the same as in m_activePlayers) of the player whose avatars
    // include the object; -1 for none. The level file's avatar references count by this position.
    int32_t playerSlotOf(const q::GameObject* object) const;
    // The index (0 to 3) of that player, which differs from its position once a slot is left empty
    // (players 0 and 2: player 2 is at position 1); -1 for none.
    int32_t playerIndexOf(const q::GameObject* object) const;
    // Gives the object's body, when it has one, the next tag of m_bodyCounter. Every class that makes
    // a body takes its tag so, in the order the bodies are made.
    void tagBody(q::GameObject* object);
    // A static body at the placement whose user data is the object (editor picking bodies, markers,
    // edge pieces); its fixtures are the caller's. Null without a physics world.
    b2Body* createStaticBody(q::GameObject* object, const q::Position& position, float angle);
    // Sorts the checkpoints by x, ascending (ties keep their order).
    void sortCheckpoints();

    WorldLayer& layerRecord(int32_t layerId) { return m_layers[layerId]; }
    // The editor's templates: removes every level object of the gameplay layer (0), every avatar of
    // players 0 to 3 and both level border markers; a portal removed meanwhile leaves its partner
    // to the walk. Objects that a removal takes along are never visited twice.
    void clearGameplayLayer();
    // Removes every level object of a layer other than 0.
    void clearBackgroundLayers();
    // Replaces the background layers (and their level objects and scenery) by the layers of the
    // time-of-day theme at that index of background.xml, in the theme's order, each moving by its
    // "speed" and registered with the render layer; the gameplay layer stays.
    void applyBackgroundTheme(int32_t themeIndex);
    // The gameplay layer (id 0) anew, then one new avatar for every active player.
    void rebuildLayers();
    // Shows or hides the editor's visuals by bit (0 obstacles and black fillers, 1 items, 2 joints,
    // 5 particle effects, 6 markers and the level elements' icons, 7 labels and, with bit 0 or 1,
    // sensors and black fillers, 3 the level logic's objects); keeps the mask in m_visibilityMask.
    // The editor's property lines (bit 4) follow with the editor.
    void applyVisibilityMask(int32_t mask);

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
    // Stores the state and runs its entry work; the current state again does nothing.
    void setState(PlayState state);
    // The lead speed that the tick adds to the kill line's: it follows an avatar that runs ahead of
    // the safe position (camX is the camera's x at the start of the tick).
    void updateLeadSpeed(float camX);
    // Activates and wakes the objects around the camera at x0 (the reset's and the tick's windows).
    void activateAround(float x0, bool withLayers);
    float cameraStartX(const q::GameObject* checkpoint) const;

    // Level start (game/world/sim/WorldLevelStart.cpp). Each reads "levels/level<N>.dat" from the
    // data folder. loadLevel shows a level as a menu backdrop: on success it resets for display
    // without the players' avatars and plays (state 3); a level that cannot be read leaves the world
    // empty in its state. startLevel and startLevelFromData start a level to play: the level start
    // screen (state 12) on success; otherwise back to the main menu through the loading scene.
    bool loadLevel(int32_t levelNumber);
    bool startLevel(int32_t levelNumber, int32_t levelIndex, const std::string& name);
    bool startLevelFromData(ByteBuffer& bytes, int32_t levelNumber, int32_t levelIndex,
                            const std::string& name);
    // The multiplayer start screen's go: three seconds of countdown in the ready state.
    void startCountdown();
    // Whether a co-op start waits for the start screen's countdown: at the level's first checkpoint
    // when it is entered, unless the level starts at once; never in state 11.
    bool wantsCoopCountdown() const;
    // Replaces every player: one active player per slot whose avatar id is 0 or more, in slot
    // order, then the neutral player 4 (in m_players only). The players' avatars leave the world.
    void setupPlayers(const int32_t avatarIds[4], const int32_t deviceIds[4], const int32_t secondValues[4]);
    void setupPlayersInOrder(int32_t count);
    // Single play of the pack: level mode 0 and player 0 alone with the pack's avatar (3 in pack 2,
    // 2 in pack 3, else 0), on no device.
    void setupSinglePlayer(int32_t packId);
    // Position of the player in m_players; -1 for none.
    int32_t indexOfPlayer(const Player* player) const;
    // The clock the stall rule reads; null for the platform's.
    void setStepClock(platform::Clock* clock) { m_stepClock = clock; }
    // The recorder every player input passes through on its way to the avatars (game/world/sim),
    // made on first use and kept for the life of the world.
    InputRecorder& inputRecorder();

    // Time stop (game/world/sim/TimeStop.cpp). Stopping freezes every dynamic object (except those
    // WorldServices::runsDuringTimeStop keeps running) with its velocities remembered, switches the
    // ambience and reverb and fades the tint in; resuming gives the frozen objects their velocities
    // back and fades the tint out. Setting the state it already has does nothing.
    void setTimeStopped(bool on);
    // The tint's fade of one tick; removes the tint 50 ticks after time resumed.
    void stepTimeStopOverlay();

    // Camera moves (game/world/sim/WorldCamera.cpp). startCameraMove eases the camera from where
    // it stands, at its present speed, to targetX (metres), arriving at rest; a target the camera
    // already stands at ends the move at once, and a target that is not a number is ignored.
    void startCameraMove(float targetX);
    // Puts the camera at x at once.
    void jumpCameraTo(float x);
    // One tick of a running camera move: places the screen wall on the move's curve, or at its
    // target once the move is over. False when no move runs.
    bool stepCameraMove();
    // The kill line's target speed becomes the gameplay setting "killLineVelX" times the factor (0 when
    // that is not a number).
    void loadKillLineSpeed(float factor);
    // Adds to the screen shake in its present direction; a shake at rest takes its direction from
    // the world's random generator.
    void addShake(float amount);
    // The editor camera's point (in points) kept inside the level's extent and the height of play.
    engine::Point clampEditorCameraPoint(const engine::Point& point) const;
    // The same for a window frame width of frameWidth points.
    engine::Point clampEditorCameraPoint(const engine::Point& point, float frameWidth) const;
    // The world belongs to the editor, or plays a level as the editor's test play.
    bool isEditorSession() const;
    bool isGameplayActive() const;
    // A level played as the level editor's test play outside the editor's own scene: it keeps the
    // player's save untouched (no checkpoints, tries, missions or completion recorded), counts its
    // tries for the checkpoint skip on its own and samples the frame rate.
    bool editorTestPlay() const { return m_editorTestPlay; }
    void setEditorTestPlay(bool testPlay) { m_editorTestPlay = testPlay; }
    // Whether the world plays a level (not a menu's backdrop, not the editor's view).
    bool playsLevel() const { return isGameplayActive(); }
    // The number of the multiplayer round being played, 0 for the first.
    int32_t roundIndex() const { return m_match.roundIndex(); }
    // A new multiplayer match: its levels, each played this many rounds (at least one), from its
    // first round of its first level.
    void setMatch(std::vector<int32_t> levels, int32_t roundsPerLevel);
    // The record of the running level (mode, time of day, test play, ...); every world has one.
    LevelInfo* levelInfo() const { return m_levelInfo; }
    // The level's checkpoints, the one play stands at, the end point and the border markers.
    const Checkpoints& checkpoints() const { return m_checkpoints; }
    Checkpoints& checkpoints() { return m_checkpoints; }
    // Whether the attempt is a replay, and how the replay runs.
    const ReplayFlags& replay() const { return m_replayFlags; }
    ReplayFlags& replay() { return m_replayFlags; }
    // Where the level's flow stands: its state, the pause and the start screens' countdown.
    const PlayFlow& playState() const { return m_play; }
    PlayFlow& playState() { return m_play; }
    // The multiplayer match and where play stands in it.
    const MultiplayerMatch& match() const { return m_match; }
    MultiplayerMatch& match() { return m_match; }
    // The replay stands paused with its play icon; its control buttons shown or hidden.
    void pauseReplay(bool controlsShown);
    // The rounds of the match played so far, the one being played counted (1 in the first round),
    // and the rounds of the whole match (its levels times the rounds per level).
    int32_t multiplayerRoundNumber() const { return roundIndex() + 1; }
    int32_t multiplayerRoundCount() const { return m_match.roundCount(); }
    // Whether a pause menu, result screen, mission brief or popup covers the scene.
    bool hasAnyOverlay() const;
    bool hasModalOverlay() const;
    // Frame-rate bookkeeping: on a slow machine bloom goes off for good; in test play each measured
    // average joins the statistics.
    void disableBloomIfSlow();
    void recordFrameRateSample();
    // Impact sounds (game/world/sim/WorldSound.cpp). A contact handler hands in a hard impact
    // between two objects; objects that make no impact sound (not ImpactObjects) are ignored. The
    // first step of every tick plays the impacts of the last one.
    void registerImpact(q::GameObject* objectA, q::GameObject* objectB, const b2Vec2& point, float impulse);
    void playImpactSounds();
    // Spawned particle effects (game/world/core/WorldEffects.cpp). An effect element may run while
    // its live count is below the registry's limit for it (no limit without one); a spawned effect
    // belongs to the world and counts under its element until it is removed.
    bool canSpawnEffect(const rapidxml::xml_node<char>* effect) const;
    void addSpawnedEffect(q::GameObject* effect, const rapidxml::xml_node<char>* element);
    void forgetSpawnedEffect(const q::GameObject* effect);
    bool isSpawnedEffect(const q::GameObject* effect) const;
    // The effects' tick, restart warm-up and display (game/world/sim/WorldParticleEffects.cpp):
    // active effects step and spawned ones that have finished leave; effects with tickInReset run
    // 100 steps; the active effects are placed between their last two states.
    void stepParticleEffects();
    void warmUpParticleEffects();
    void syncParticleEffects(float currentWeight, float previousWeight);
    // Puts the event system's listener at the camera (the editor camera's point in the editor
    // outside test play).
    void updateSoundListener(float dt);
    // Level flow (game/world/sim/WorldFlow.cpp): pausing, the overlays and the world fade.
    void setPaused(bool paused);
    void setPausedWithMenu(bool paused);
    void beginPauseTransition(bool pausing);
    bool hasBlockingMenu() const;
    void showMissionBrief(bool flag);
    void showResultLayer(bool flag);
    // Grey level 0 (black) to 255 (no fade).
    void setFadeLevel(int32_t level);
    void clearFade() { setFadeLevel(255); }
    // The death grey-out, 0 (none) to 1 (grey only), on the render layer as well (in its death
    // shading); clearGreyOut ends it and the render layer's death shading.
    void setGreyOut(float level);
    void clearGreyOut();
    bool replayHasDataLeft() const;
    // The per-frame work of the current state; false when the update ends after it.
    bool runStateFrame(float dt);
    // The end of the wait after everyone died: the skip offer, or a respawn at the checkpoint.
    void endDeathWait();
    // The grey-out and the fade of the wait after everyone died (after the frame's steps).
    void runDeathFade();

    // Restarts and checkpoint progress (game/world/sim/WorldRestart.cpp).
    void countStuckAndHint(bool zoneOnly);
    int32_t countLivingClones() const;
    int32_t msSinceAttemptStart() const;
    bool canRestartFromCheckpoint() const;
    // Moves the checkpoint index on when a living avatar has passed the next checkpoint.
    void advanceCheckpoints();
    // The end checks of a tick: everyone arrived ends the level; no avatar left begins state 4.
    void checkAttemptEnd();
    // Sets the avatar's kill flag; the next tick removes it from its player and the world.
    void killAvatar(q::GameObject* avatar);
    // The players' avatars' own step and the deaths the world rules on: left behind by the camera
    // (camX) for more than two ticks, out of the band of play, or dead of itself.
    void stepPlayerAvatars(float camX);
    // Spawns one pending copy of each living avatar of the player that is not home, for every
    // active player the copy is for.
    void spawnPendingCopies(const ObjectList& avatars);
    // A new avatar of the player, a copy of the source beside it; added to the player and the world.
    void spawnAvatarCopy(Player& player, q::GameObject& source);
    // A level's avatar that died leaves play until the next reset puts it back.
    void retireDeadAvatar(q::GameObject* avatar);
    // Kills every avatar of the player in the slot (0 to 3); false for a slot without a player.
    bool killPlayer(int32_t slot);
    // Counts the avatar as arrived at the end.
    void markAvatarHome(q::GameObject* avatar);
    // The attempt bookkeeping of a reset (retries, the record sets, the skip and attempt values).
    void resetAttemptRecords(uint32_t flags);
    // The record sets of a reset: emptied for a new attempt; a respawn drops what was recorded since
    // the last checkpoint. Runs before the objects are reset, which read the collected items.
    void resetRecordSets(uint32_t flags);
    // The level id the save keys its records by; 0 without a level.
    int32_t levelId() const;
    // Milliseconds of the installed platform clock.
    static uint64_t nowMs();

    // Checkpoint markers and the checkpoint skip (game/world/sim/WorldCheckpoints.cpp).
    // Sorts the checkpoints, gives them their roles and puts the end point on the last one.
    int32_t arrangeCheckpoints();
    void addMissingMarkers();
    void activateCheckpoint(q::GameObject* object, bool moveAvatars);
    void moveAvatarsToPreviousCheckpoint();
    bool shouldOfferCheckpointSkip(bool automatic) const;
    void beginCheckpointSkip();
    void completeCheckpointSkip();
    void runCheckpointSkipFlight(float dt);

    // End of level, missions and achievements (game/world/sim/WorldLevelEnd.cpp).
    void completeLevel();
    void recordLevelEnd();
    void recordTestPlayEnd();
    // Hands the play counters to the save: the distance and the action presses whole, the play time
    // in whole seconds, keeping its fraction for the next flush. A pause, the level end and the end
    // of a test play flush.
    void flushPlayCounters();
    int32_t evaluateMissions();
    // Leaves for the level's pack in the level selection.
    void exitToLevelSelect();
    // Leaves the match for the multiplayer level selection, which gets the match's levels and
    // rounds per level (the setup's playerCount) and every player's avatar in its slot, so that the
    // players can start another match with the same playlist.
    void exitMultiplayer();
    // The three record sets of an attempt (mines exploded, buttons pressed, items collected). The
    // recording itself is defined in the world core (World.cpp): objects below the simulation, such
    // as the button trigger, add to the sets.
    enum AttemptSet : int32_t { MinesExploded = 0, ButtonsPressed = 1, ItemsCollected = 2 };
    void recordAttemptObject(AttemptSet set, const q::GameObject* object);
    // A sea mine went off in play (not in a replay): recorded for the missions, counted in the save
    // (not in a menu's level), and in the mine-and-button levels it earns their achievement.
    void registerMineExploded(const q::GameObject* mine);

    // ObjectHost
    b2World* physicsWorld() override { return m_physicsWorld; }
    void removeSprite(engine::Sprite* sprite) override;
    void spriteMoved(engine::Sprite* sprite) override;
    void reorderSprite(engine::Sprite* sprite, int32_t z, int32_t layer, int32_t renderTag) override;
    int32_t renderTagOf(const q::GameObject* object) const override;

    // The level logic's camera and rule switches, set back by every reset.
    const LogicSwitches& logicSwitches() const { return m_switches; }
    LogicSwitches& logicSwitches() { return m_switches; }

    // Read by the tests and the screens: the simulation's values.
    // The active avatars and particle effects of the tick.
    const ObjectList& activeAvatars() const { return m_activeAvatars; }
    const ObjectList& activeParticleEffects() const { return m_activeParticleEffects; }
    // Whether clearGameplayLayer runs.
    bool clearingGameplay() const { return m_clearingGameplay; }
    // The farthest x of an object activated with the frontier advanced since the reset.
    float activationFrontier() const { return m_activationFrontier; }
    // The part of a fixed step left in the accumulator after the last update, 0 to 1.
    float stepFraction() const { return m_stepFraction; }
    // The tick kept by the last reset outside a replay or by the level's completion.
    int32_t savedTick() const { return m_savedTick; }
    // The ticks played since the level was entered.
    int32_t playTicks() const { return m_playTicks; }
    // The attempt's random seed.
    uint32_t seed() const { return m_seed; }
    // The physics keep set of the running tick.
    const KeepSet& physicsKeep() const { return m_physicsKeep; }
    // The players' ranks in the order of their slots, as the players were set up.
    const std::vector<int32_t>& playerOrder() const { return m_playerOrder; }
    // Time stop: the frozen objects in the order they froze, whether their motions are kept, the
    // tick of the last change and the tint (listed among the toners while it exists).
    const ObjectList& timeStoppedObjects() const { return m_timeStoppedObjects; }
    bool holdsFrozenMotion() const { return !m_frozenMotion.empty(); }
    int32_t timeStopTick() const { return m_timeStopTick; }
    TimeStopOverlay* timeStopOverlay() const { return m_timeStopOverlay; }
    // The flow's timers and fades: the intro's seconds left, the fade clock (platform milliseconds, the
    // pauses left out), the end of the pause or resume speed ramp (-1 while none runs), the length
    // of the restart fade, the grey level (0 black to 255) and the death grey-out (0 to 1).
    float introTimer() const { return m_introTimer; }
    uint64_t fadeClock() const { return m_fadeClock; }
    int64_t pauseRampEndMs() const { return m_pauseRampEndMs; }
    float restartFadeLength() const { return m_restartFadeLength; }
    int32_t fadeLevel() const { return m_fadeLevel; }
    float greyOut() const { return m_greyOut; }
    // The checkpoint skip: whether one runs, the skips of the attempt, and whether the player
    // declined the offer (the skip popup's "no").
    bool skipInProgress() const { return m_skipInProgress; }
    int32_t skipCount() const { return m_skipCount; }
    bool skipDeclined() const { return m_skipDeclined; }
    void declineCheckpointSkip() { m_skipDeclined = true; }
    // The objects recorded in the set since the last checkpoint.
    const std::vector<const q::GameObject*>& sinceCheckpointSet(AttemptSet set) const {
        return m_sinceCheckpointSets[set];
    }
    // The reset flags the result screen chose for the next round (ResetNextRound asks for one).
    uint32_t nextRoundFlags() const { return m_nextRoundFlags; }
    void chooseNextRound(uint32_t flags) { m_nextRoundFlags = flags; }
    // What the result screen showed at the real end of the level, shown again at a replay's end:
    // the clones saved and the missions achieved (bits 0 to 2).
    int32_t shownClones() const { return m_resultClones; }
    int32_t shownMissionBits() const { return m_resultMissionBits; }
    void keepShownResult(int32_t clones, int32_t missionBits) {
        m_resultClones = clones;
        m_resultMissionBits = missionBits;
    }
    // The attempt's avatars arrived at the end, and the tick at which the level was finished (-1
    // before).
    const std::vector<const q::GameObject*>& arrived() const { return m_arrived; }
    int32_t finishingTick() const { return m_finishingTick; }
    // No avatar has touched anything but avatars this attempt (a mission reads it), until one does.
    void recordTouch() { m_noTouch = false; }
    // The clone power-up made a clone in this attempt.
    void recordCloneMade() { m_cloneMade = true; }
    // The consumables' slots; null before the first reset.
    q::ConsumableState* consumables() const { return m_consumables.get(); }
    // The physics world's listeners (owned), made by every reset; a fixture that steps a physics
    // world of its own without a reset installs the destruction listener.
    b2ContactListener* contactListener() const { return m_contactListener; }
    b2DestructionListener* destructionListener() const { return m_destructionListener; }
    void installDestructionListener(b2DestructionListener* listener);
    // The ticks at which avatars finished in a multiplayer round.
    const std::vector<int32_t>& avatarFinishTicks() const { return m_avatarFinishTicks; }
    void recordAvatarFinish(int32_t tick) { m_avatarFinishTicks.push_back(tick); }
    // The editor's connection lines, installed by the editor in an editor world; null otherwise.
    WorldLineRegistry* lineRegistry() const { return m_lineRegistry.get(); }
    void installLineRegistry(std::unique_ptr<WorldLineRegistry> registry) {
        m_lineRegistry = std::move(registry);
    }
    // An obstacle launched during play: added to the world and active at once; every clearing of the
    // objects drops it.
    void addRuntimeObstacle(q::GameObject* launched);
    // Takes the object's proxies out of the trees that hold them.
    void removeProxies(q::GameObject* object);
    // How many spawned effects of the effect element live.
    int32_t liveEffectCount(const rapidxml::xml_node<char>* element) const;
    // Level machinery: the keyframe cameras' height path, rebuilt by every reset, and the
    // duplication state an emitter raises while it makes its copies.
    KeyframeCameraPath& keyframeCameraPath() { return m_keyframeCameraPath; }
    bool duplicating() const { return m_duplicating; }
    void setDuplicating(bool on) { m_duplicating = on; }

    // Hooks of the families above the world, installed at start-up (none: nothing is done). The
    // step of a running obstacle (without it the tick only pulls dynamic obstacles down); what the
    // machinery does first thing when the world clears its objects (all: the level goes); and an
    // avatar's eye mood (0 normal, 4 angry) and fly effort (0 to 1), without which the start
    // screens' ready gesture shows nothing.
    // A plain function: it runs for every running obstacle on every tick.
    using ObstacleStep = void (*)(q::GameObject*);
    static void setObstacleStep(ObstacleStep step) { obstacleStep = step; }
    static void setMachineryClearing(std::function<void(World&, bool all)> clearing) {
        machineryClearing = std::move(clearing);
    }
    using AvatarMoodSetter = std::function<void(q::GameObject* avatar, int32_t mood, float effort)>;
    static void setAvatarMoodSetter(AvatarMoodSetter setter) { setAvatarMood = std::move(setter); }
    // Sets the avatar's mood through the installed setter; false when none is installed.
    static bool showAvatarMood(q::GameObject* avatar, int32_t mood, float effort) {
        if (!setAvatarMood) {
            return false;
        }
        setAvatarMood(avatar, mood, effort);
        return true;
    }
    static bool canShowAvatarMood() { return static_cast<bool>(setAvatarMood); }
    // The counters of this run of the program: ticks in a row whose Box2D step was slow, and the
    // restart-from-checkpoint hints shown (a manual restart stops them for the run).
    static int32_t slowPhysicsSteps() { return slowPhysicsStepCount; }
    static int32_t restartHintsShown() { return restartHintCount; }
    static void stopRestartHints() { restartHintCount = 100; }
    // Every counter of the run as at the program's start (tests).
    static void resetRunCounters() {
        slowPhysicsStepCount = 0;
        worldExtraStepPending = false;
        restartHintCount = 0;
    }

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
    // The avatars that pull the power-up items, read once for all the items of a tick's item step
    // (stepWorldItems) rather than by every item: each one's place and reach. They hold only while
    // that step runs and no pickup has changed the avatars since.
    struct ItemPull {
        float x;
        float y;
        float radius;
    };
    std::vector<ItemPull> m_itemPulls;
    bool m_itemPullsHold = false;
    b2Vec2 m_gravity{0.0f, -9.81f};
    ObjectList m_edges;
    ObjectList m_backgrounds;
    ObjectList m_particleEffects;
    ObjectList m_blackFillers;
    ObjectList m_eyes;
    ObjectList m_markers;
    bool m_runLogicInEditor = false;
    int32_t m_bodyCounter = 0;
    RandomGenerator m_random;
    std::map<int32_t, WorldLayer> m_layers;
    ObjectList m_avatars;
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
    // Forces, gravity and time (the level elements' lists, ElementLists.h): the gravity changer
    // current in play (m_currentGravityChanger is the one current at level start); and the run of
    // the lists' hooks after the editor duplicated objects (parallel lists of sources and copies).
    q::GameObject* m_gravityChangerInPlay = nullptr;
    void remapObjectReferences(const ObjectList& sources, const ObjectList& copies);
    LinkRegistry* m_links = nullptr;
    int32_t m_visibilityMask = 131;
    // The level logic (its signal network), made by the constructor when the logic library is
    // installed; null otherwise.
    std::unique_ptr<WorldLogic> m_logic;

    // Simulation state (game/world/sim).
    bool m_menuLevel = false;
    bool m_timeStopped = false;
    float m_speedFactor = 1.0f;
    float m_timeScale = 1.0f;
    float m_timeScaleTarget = 1.0f;
    float m_stepAccumulator = 0.0f;
    int32_t m_tick = 0;
    int32_t m_restartTick = 0;
    int32_t m_stoppedTicks = 0;
    // The last reset entered the level (from the loading scene).
    bool m_levelEntry = false;
    int32_t m_checkpointRestarts = 0;
    float m_safePosFactor = 1.0f;
    float m_killLineTarget = 0.0f;
    float m_killLineSpeed = 0.0f;
    float m_leadSpeed = 0.0f;
    float m_cameraHeight = 0.0f;
    float m_cameraXMemo = 0.0f;
    float m_distance = 0.0f;
    float m_playTime = 0.0f;
    q::GameObject* m_screenWall = nullptr;
    float m_cameraPointX = 0.0f;
    float m_cameraPointY = 0.0f;
    // The layer keep set of the running tick, kept between ticks so that a tick does not allocate
    // it anew.
    KeepSet m_layerKeep{KeepSet::Layer};
    // Boxes asked about during a tick's play, for the next tick: does the box of any fixture proxy
    // in the broad phase touch them? The next tick's physics window answers them as it reads the
    // tree's leaves, and from then until that tick's step an answer of "none" holds as long as no
    // proxy moved or made since touches the box (the broad phase keeps those in its move buffer,
    // which only the step empties). A fixture never leaves its proxy's box, so nothing the physics
    // holds lies in a box no proxy touches: a ray inside it hits nothing.
    // askAboutBox returns the question's number, for boxUntouched in the next tick (-1 outside a
    // tick's window and step, when nothing is asked).
    int32_t askAboutBox(const b2AABB& box);
    bool boxUntouched(int32_t question, const b2AABB& box) const;
    // The window's side: openBoxAnswers takes the questions of the last tick and says whether there
    // are any (all of them lie inside boxesAnsweredBounds); markTouchedBoxes marks those a leaf's box
    // touches, until all are. closeBoxAnswers before anything that may empty the move buffer.
    bool openBoxAnswers();
    void markTouchedBoxes(const b2AABB& leaf);
    void closeBoxAnswers() { m_boxAnswersHold = false; }
    const b2AABB& boxesAnsweredBounds() const { return m_boxesAnsweredBounds; }
    // The number of the tick's stretch between the window's read and the step (each tick has a new
    // one), 0 outside it. Within one stretch no proxy of the broad phase moves except where the
    // game moves, makes or destroys one, and each such change shows in proxyChanges.
    uint64_t stillStretch() const { return m_boxAnswersHold ? m_stretch : 0; }
    CameraMove m_cameraMove;
    float m_shake = 0.0f;
    // Level flow: the services (not owned; each may be null) and the values of the states.
    WorldHud* m_hud = nullptr;
    WorldScreens* m_screens = nullptr;
    WorldSave* m_save = nullptr;
    AchievementSink* m_achievements = nullptr;
    float m_soundFactorTarget = 1.0f;
    bool m_checkpointSkipUsed = false;
    int32_t m_editorTries = 0;
    uint64_t m_attemptStartMs = 0;
    int32_t m_stuckCounter = 0;
    q::GameObject* m_firstAvatarOfPlayer0 = nullptr;
    bool m_noAvatarLost = true;
    // Whole-attempt record sets, by AttemptSet.
    std::vector<const q::GameObject*> m_attemptSets[3];
    std::vector<Player*> m_roundRanking;
    // Action presses given in the attempt (the replay's are not counted).
    int32_t m_inputCounter = 0;
    // The avatar the menus show (0 the first); the ambience's variant (0 the level's own).
    int32_t m_menuAvatar = 0;
    int32_t m_ambienceVariant = 0;
    // Owned: the effects of the power-ups collected in the attempt, made anew by every reset and
    // deleted when the objects are cleared. The reset gives the deleter, as for the input recorder.
    std::unique_ptr<q::ItemEffects, void (*)(q::ItemEffects*)> m_itemEffects{nullptr, nullptr};
    // The query of the magnets and fans, made by the first push and kept (its deleter given with it, as
    // for the input recorder), so that pushing allocates nothing from one tick to the next.
    std::unique_ptr<q::PushQuery, void (*)(q::PushQuery*)> m_pushQuery{nullptr, nullptr};
    // The impacts of the tick waiting for their sounds.
    ImpactSounds m_impacts;

    // What the game scene's input layer and HUD read and change (play/screens).
    // The input player whose event reached the world last.
    int32_t m_lastInputPlayer = 0;
    // Values the world files per object under small ids (the power-ups' counts); a missing value
    // reads as 0.
    std::map<const q::GameObject*, std::map<int32_t, int32_t>> m_objectValues;
    int32_t objectValue(const q::GameObject* object, int32_t id) const;
    // The player with that index (0 to 4), or null.
    Player* playerByIndex(int32_t index);
    // Eye mood 0 and fly effort 0 for every avatar of every active player.
    void resetAvatarMoods();
    // Whether a multiplayer or co-op reset keeps the join screen up (no checkpoint reached since a
    // level load, the co-op level rule); false in state 11.
    bool keepsJoinScreen() const;
    // The level that follows the running one in its mode's list: the next of its time-of-day
    // section, else the first of the next section. False when the level's pack is not listed, the
    // section is empty or the night's last level is done (the pack is over).
    bool findNextStoryLevel(int32_t& levelId, int32_t& levelIndex, TimeOfDay& timeOfDay) const;
    // The next level after one of an online pack (pack 4 or above, which the mode's list does not
    // hold): the online content's next level loaded by the HUD's level-end overlay, else the online
    // level list of the pack (loading target 13). False, doing nothing, for any other pack.
    bool goToNextOnlineLevel();
    // After the respawn at the end of the death wait: the restart-from-checkpoint hint on the
    // levels that teach it, while the player keeps failing there (at most 3 times a run).
    void offerRestartHint();

private:
    // Lists and trees: the active avatars, edges, backgrounds, eyes and particle effects of the
    // tick; the world's dormant and active trees; the x up to which physics objects are active;
    // the avatar link records; set while clearGameplayLayer runs.
    ObjectList m_activeAvatars;
    ObjectList m_activeEdges;
    ObjectList m_activeBackgrounds;
    ObjectList m_activeEyes;
    ObjectList m_activeParticleEffects;
    std::unique_ptr<b2DynamicTree> m_dormantTree = std::make_unique<b2DynamicTree>();
    std::unique_ptr<b2DynamicTree> m_activeTree = std::make_unique<b2DynamicTree>();
    float m_activationFrontier = -10000.0f;
    std::vector<AvatarLinkRecord> m_avatarLinks;
    bool m_clearingGameplay = false;
    bool m_editorTestPlay = false;
    // The editor's connection lines (lineRegistry).
    std::unique_ptr<WorldLineRegistry> m_lineRegistry;

    // Simulation state (game/world/sim).
    LogicSwitches m_switches;
    float m_stepFraction = 0.0f;
    float m_velocityIterations = 8.0f;
    float m_positionIterations = 1.0f;
    int32_t m_savedTick = 0;
    int32_t m_playTicks = 0;
    int32_t m_deathTick = 0;
    float m_safeX = 0.0f;
    uint32_t m_seed = 0;
    float m_previousWallX = 0.0f;
    // The physics keep set of the running tick and the tree queries' result buffer, kept between
    // ticks so that a tick does not allocate them anew.
    KeepSet m_physicsKeep{KeepSet::Physics};
    ObjectList m_queryScratch;
    // The physics window's hits of the running tick: fixture proxies, then fixtures, then objects.
    std::vector<const void*> m_windowHits;
    int32_t m_currentLayer = -1;
    std::vector<int32_t> m_playerValues;
    std::vector<int32_t> m_playerOrder;
    // Time stop (timeStoppedObjects and the rest): what the frozen objects had when they froze.
    struct FrozenMotion {
        b2Vec2 linearVelocity{0.0f, 0.0f};
        float angularVelocity = 0.0f;
        bool awake = false;
    };
    ObjectList m_timeStoppedObjects;
    std::unordered_map<const q::GameObject*, FrozenMotion> m_frozenMotion;
    int32_t m_timeStopTick = 0;
    TimeStopOverlay* m_timeStopOverlay = nullptr;
    // Level flow: the values of the states.
    float m_introTimer = 0.0f;
    bool m_briefShownThisAttempt = false;
    uint64_t m_fadeClock = 0;
    uint64_t m_endFadeStart = 0;
    uint64_t m_roundFadeStart = 0;
    uint64_t m_pauseStartMs = 0;
    int64_t m_pauseRampEndMs = -1;
    bool m_pauseRampPausing = false;
    bool m_deathWaitCutShort = false;
    float m_restartFadeLength = 600.0f;
    int32_t m_fadeLevel = 255;
    float m_greyOut = 0.0f;
    float m_flightTime = 0.0f;
    float m_flightLength = 0.0f;
    float m_flightStartX = 0.0f;
    float m_flightTargetX = 0.0f;
    bool m_flightThenPlay = false;
    // The checkpoint skip.
    bool m_skipInProgress = false;
    int32_t m_skipCount = 0;
    int32_t m_skipPhase = 0;
    int32_t m_skipSubPhase = 0;
    int32_t m_skipFadeZeroFrames = 0;
    float m_skipTime = 0.0f;
    float m_skipCameraTimer = 0.0f;
    uint32_t m_skipSeed = 0;
    float m_skipPointX = 0.0f;
    b2Vec2 m_skipPoint{0.0f, 0.0f};
    int32_t m_skipTarget = 0;
    struct SkipStart {
        b2Vec2 position;
        float angle;
        float scale;
    };
    std::vector<SkipStart> m_skipStarts;
    bool m_skipDeclined = false;
    // The checkpoint index at the start of the attempt, where its replay starts too; and where play
    // stood when the replay began, to which it returns when a respawn abandons the replay.
    int32_t m_attemptCheckpoint = 0;
    int32_t m_replayReturnCheckpoint = 0;
    // The attempt's avatars: kill flags set and avatars arrived at the end.
    std::vector<const q::GameObject*> m_killFlagged;
    std::vector<const q::GameObject*> m_arrived;
    bool m_cloneMade = false;
    bool m_noTouch = true;
    int32_t m_finishingTick = -1;
    // Since-the-last-checkpoint record sets, by AttemptSet.
    std::vector<const q::GameObject*> m_sinceCheckpointSets[3];
    int32_t m_finishingTickCopy = -1;
    std::vector<int32_t> m_keyMomentTicks;
    uint32_t m_nextRoundFlags = 0;
    int32_t m_resultClones = 0;
    int32_t m_resultMissionBits = 0;
    // The setup the game was started with (players and their values).
    GameSetup m_startSetup;
    // Finishing times of the avatars for the multiplayer ranking (seconds; 0 or less for none).
    FinishTimeFn m_finishTimeOf;
    std::vector<int32_t> m_avatarFinishTicks;
    // Avatars left behind by the camera die while this is on.
    bool m_screenEdgeDeath = true;
    // Owned; made by reset (a ContactListener and a WorldDestructionListener).
    b2ContactListener* m_contactListener = nullptr;
    b2DestructionListener* m_destructionListener = nullptr;
    // Consumables: owned, the slots of the consumables used; made by the first reset and kept from
    // one attempt to the next (the reset gives the deleter, as for the input recorder).
    std::unique_ptr<q::ConsumableState, void (*)(q::ConsumableState*)> m_consumables{nullptr, nullptr};

    // One-shot: the next update adds one step unit to the accumulator.
    static inline bool worldExtraStepPending = false;
    // Consecutive ticks whose Box2D step took longer than 500 ms.
    static inline int32_t slowPhysicsStepCount = 0;
    static inline float totalPlayTimeSeconds = 0.0f;
    // The restart-from-checkpoint hints shown in this run of the program; a manual restart sets
    // it to 100, so that the hint is not offered again.
    static inline int32_t restartHintCount = 0;
    // The installed hooks (setObstacleStep, setMachineryClearing, setAvatarMoodSetter).
    static inline ObstacleStep obstacleStep = nullptr;
    static inline std::function<void(World&, bool all)> machineryClearing;
    static inline AvatarMoodSetter setAvatarMood;
    // Owned. The deleter is given with the recorder by inputRecorder(), so that the world's
    // destructor need not know the class.
    std::unique_ptr<InputRecorder, void (*)(InputRecorder*)> m_inputRecorder{nullptr, nullptr};
    // The spawned effects with their effect elements, sorted by effect, and per effect element how
    // many of them live. An element keeps its count at 0 once its effects are gone, so that
    // spawning again allocates nothing.
    using SpawnedEffects = std::vector<std::pair<const q::GameObject*, const rapidxml::xml_node<char>*>>;
    SpawnedEffects m_spawnedEffects;
    SpawnedEffects::iterator spawnedEffectAt(const q::GameObject* effect);
    // Sorted by element in one block with room for many elements from the start, so that the first
    // effect of an element takes nothing from the heap either.
    class LiveEffectCounts {
    public:
        using Element = const rapidxml::xml_node<char>*;
        using Entry = std::pair<Element, int32_t>;
        using Iterator = std::vector<Entry>::iterator;
        using ConstIterator = std::vector<Entry>::const_iterator;

        LiveEffectCounts() { m_counts.reserve(64); }
        ConstIterator end() const { return m_counts.end(); }
        Iterator end() { return m_counts.end(); }
        ConstIterator find(Element element) const { return m_counts.begin() + place(element, true); }
        Iterator find(Element element) { return m_counts.begin() + place(element, true); }
        int32_t& operator[](Element element) {
            const auto at = place(element, false);
            if (at == m_counts.size() || m_counts[at].first != element) {
                m_counts.insert(m_counts.begin() + static_cast<std::ptrdiff_t>(at), Entry{element, 0});
            }
            return m_counts[at].second;
        }
        void clear() { m_counts.clear(); }

    private:
        // Where the element's entry is or would go; with `exact`, the end when it is not there.
        size_t place(Element element, bool exact) const {
            const auto it =
                std::lower_bound(m_counts.begin(), m_counts.end(), element,
                                 [](const Entry& entry, Element key) { return entry.first < key; });
            if (exact && (it == m_counts.end() || it->first != element)) {
                return m_counts.size();
            }
            return static_cast<size_t>(it - m_counts.begin());
        }
        std::vector<Entry> m_counts;
    };
    LiveEffectCounts m_liveEffectCounts;
    // Spawned effects that finished in this tick (kept from tick to tick for its room).
    ObjectList m_finishedEffects;
    // The active particle effects, asked of every placed effect on each tick.
    KeepSet m_listedEffects{KeepSet::Listed};
    // The listener kept at the camera.
    SoundListener m_soundListener;
    // The obstacles launched during play (addRuntimeObstacle).
    ObjectList m_runtimeObstacles;
    KeyframeCameraPath m_keyframeCameraPath;
    bool m_duplicating = false;
    // The background layer ids the render layer has a node for (the theme and rebuildLayers add them).
    std::vector<int32_t> m_renderedLayers;

    // Removes, newest first, every object of the level list that the rule chooses.
    void removeLevelObjectsWhere(const std::function<bool(const q::GameObject*)>& chosen);
    b2AABB bodyBounds(const q::GameObject* object) const;
    b2AABB layerBox(const q::GameObject* object) const;
    void fileByType(q::GameObject* object);
    void unfileByType(q::GameObject* object);
    void moveProxiesToWorldTrees(q::GameObject* object);
    void moveProxiesToLayerTrees(q::GameObject* object);
    // The avatar records of every joint and link, or of those of the objects given.
    void recordAvatarLinks(const q::ObjectSet* only);

    // The tree that holds an object's proxies: its layer's (those here) or the world's.
    bool inLayerTrees(const q::GameObject* object) const { return m_layerIndexed.count(object) != 0; }
    std::unordered_set<const q::GameObject*> m_layerIndexed;
    LevelInfo* m_levelInfo = nullptr;
    std::unique_ptr<LevelInfo> m_ownedLevelInfo;
    Checkpoints m_checkpoints;
    MultiplayerMatch m_match;
    PlayFlow m_play;
    ReplayFlags m_replayFlags;
    platform::Clock* m_stepClock = nullptr;
    static inline World* s_instance = nullptr;
    // The questions about boxes (askAboutBox): those asked in this tick, those the window answered
    // and its answers, the box around all of these, and whether the answers still hold.
    std::vector<b2AABB> m_boxesAsked;
    std::vector<b2AABB> m_boxesAnswered;
    std::vector<uint8_t> m_boxesTouched;
    size_t m_boxesUntouched = 0;
    b2AABB m_boxesAnsweredBounds{b2Vec2(0.0f, 0.0f), b2Vec2(0.0f, 0.0f)};
    bool m_boxAnswersHold = false;
    uint64_t m_stretch = 0;
};

// The proxies a physics world's broad phase holds and those it moved or made since its last pair
// update (its move buffer, which only grows until a step empties it): between two steps both stay the
// same only while no proxy is made, destroyed or moved out of its box in the tree.
std::pair<int32_t, int32_t> proxyChanges(const b2World& physics);

// Whether the object's tree entry is made from its body bounds (in the world's trees) rather than
// kept in its layer's trees.
bool isIndexedByBodyBounds(const q::GameObject* object);
// An avatar (type 0) of player slot 0 to 3.
bool isPlayerAvatar(const q::GameObject* object);
// Neither NaN nor infinite.
bool isFiniteFloat(float value);
