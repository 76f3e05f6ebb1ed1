#pragma once

#include "game/objects/core/GameObject.h"

#include <array>
#include <optional>
#include <vector>

class World;

namespace q {

// Where an avatar appears: a point on the ground in metres and the angle it stands at.
struct SpawnPoint {
    float x = 0.0f;
    float y = 0.0f;
    float angle = 0.0f;
    bool operator==(const SpawnPoint&) const = default;
};

// How far above the ground a spawn point lies.
inline constexpr float spawnHeight = 0.36132875f;

// The spawn point for an object at (x, y): the nearest solid ground straight above or below,
// looked for from y kept within [0.7, 9.3] up to 10 m and down to 0 m; the downward hit unless the
// upward one is strictly nearer or the only one. Without ground the point itself with the angle 0.
SpawnPoint computeSpawnPoint(World* world, float x, float y);

// The start place of one further player (2 to 4) at a checkpoint.
struct CheckpointStart {
    Position position;
    float spawnX = 0.0f;
    float spawnY = 0.0f;
    float spawnAngle = 0.0f;
    std::vector<GameObject*> linkedObjects;

    SpawnPoint spawnPoint() const { return SpawnPoint{spawnX, spawnY, spawnAngle}; }
};

// One checkpoint of the level's row: the first in x order is the start, the last the end. It
// answers where avatars spawn; in levels that are not single-player, every checkpoint but the end
// carries the start places of players 2 to 4 (kept here as their records). Objects linked to the
// checkpoint belong to player 1 in co-op levels, those linked to a start to that start's player;
// they leave play when their player does not take part.
class Checkpoint : public GameObject {
public:
    enum Role : int32_t { Start = 0, Middle = 1, End = 2 };

    using MultiplayerStart = CheckpointStart;

    // Levels that are not single-player get their three start places at once.
    Checkpoint();

    int32_t typeId() const override { return ObjectType::Checkpoint; }
    std::string name() const override { return "Checkpoint"; }
    bool canRotate() const override { return false; }
    bool canScale() const override { return false; }
    bool canChangeLayer() const override { return false; }
    bool canMirror() const override { return false; }
    bool editorCapabilityA() const override { return false; }
    // A level keeps at least two checkpoints.
    bool canDelete() const override;

    // While the editor edits: a static body shaped for picking by the role ("editor-cp-start-2",
    // "editor-cp-checkpoint-2", "editor-cp-end-2") and the role's icon on it. In play the position
    // is kept and nothing is made.
    void createBody(const Position& position, float angle) override;
    // The editor's shape and icon frame of the role, without ".png".
    static std::string editorShapeOfRole(int32_t role);

    // Moves the checkpoint within its role's bounds: the start pushes the left border marker ahead
    // of it, the end the right one, a middle checkpoint stays left of the end point. The start
    // places follow the change of x; the spawn point is found anew. In the editor the end point
    // follows the end checkpoint unless it is selected itself.
    void setPosition(const Position& position) override;
    // Moves the checkpoint and shifts its start places by the change of x, without bounds and
    // without finding the spawn points anew (the end point drags the end checkpoint with it).
    void moveWithStarts(const Position& position);
    // Moves one start place (slot 0 to 2): not left of the left border marker and within 10 m of
    // the leftmost and rightmost start place; its spawn point is found anew.
    void setStartPosition(int32_t slot, const Position& position);
    void computeSpawnPoint();

    // Stores the role. In the editor, in levels that are not single-player, the end loses its
    // start places and the others get the missing ones, 1.5 m apart to the left of the checkpoint.
    void setRole(int32_t newRole, bool forced);
    // Removes the start places, or puts three new ones beside the checkpoint; never for the end.
    void setMultiplayerStarts(bool create);

    // 0 or less: the checkpoint's own spawn point; 1 to 3: that of start place index - 1.
    SpawnPoint spawnPointFor(int32_t index) const;
    // The spawn point of the start place with the smallest spawn x (the lower slot on a tie), or
    // the checkpoint's own without start places.
    SpawnPoint leftmostSpawnPoint() const;
    SpawnPoint spawnPoint() const { return SpawnPoint{spawnX, spawnY, spawnAngle}; }
    // Takes the objects of absent players out of play: hidden, out of the dormant tree and
    // switched off (in the editor they stay shown).
    void applyPlayerPresence();

    // Version 8: role; unless the end: spawn point, spawn angle, free respawn and the start places;
    // then the linked objects.
    int32_t writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                       const ObjectSet& created) override;

    int32_t role = Middle;
    float spawnX = 0.0f;
    float spawnY = 0.0f;
    float spawnAngle = 0.0f;
    bool freeRespawn = false;
    std::array<std::optional<MultiplayerStart>, 3> multiplayerStarts;
    std::vector<GameObject*> linkedObjects;

private:
    void moveTo(const Position& position);
    // Puts the role's icon on the body, in place of the one before.
    void replaceIcon();
    bool hasStarts() const { return multiplayerStarts[0].has_value(); }
};

// True when one of the world's active players has that player index.
bool isPlayerIndexActive(const World& world, int32_t index);

} // namespace q
