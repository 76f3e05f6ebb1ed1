#pragma once

#include "game/elements/markers/MultiplayerStart.h"
#include "game/objects/core/GameObject.h"

#include <array>
#include <vector>

class World;

namespace q {

// One checkpoint of the level's row: the first in x order is the start, the last the end. It
// answers where avatars spawn; in levels that are not single-player, every checkpoint but the end
// owns the starts of players 2 to 4 (MultiplayerStart, held by the world but not listed in the
// level's object list). Objects linked to the checkpoint belong to player 1 in co-op levels, those
// linked to a start to that start's player; they leave play when their player does not take part.
class Checkpoint : public GameObject {
public:
    enum Role : int32_t { Start = 0, Middle = 1, End = 2 };

    // For the level reader of the world (null: made on its own). Levels that are not single-player
    // get their three starts at once, added to the world.
    explicit Checkpoint(World* world);
    // A checkpoint placed by the editor or added to a level that lacks them: a middle checkpoint
    // with its body at the placement, moved there within its bounds and its spawn point found (the
    // editor gives it its starts with the role).
    Checkpoint(World* world, const Position& placement);
    // Removes and destroys the starts.
    ~Checkpoint() override;
    Checkpoint(const Checkpoint&) = delete;
    Checkpoint& operator=(const Checkpoint&) = delete;

    // Spawn point and angle, a body at the same transform, copies of the starts and the role; not
    // the free respawn nor the links.
    GameObject* clone() const override;
    // The checkpoint's body and those of its starts.
    void destroyBody() override;
    // The placement of the checkpoint and of each start, and the bodies anew.
    void reset() override;
    void storePlacementFromBody() override;
    void setVisible(bool visible) override;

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
    // of it, the end the right one, a middle checkpoint stays left of the end point. The starts
    // follow the change of x; the spawn point is found anew. In the editor the end point follows
    // the end checkpoint unless it is selected itself.
    void setPosition(const Position& position) override;
    // Moves the checkpoint without bounds and without finding its spawn point anew, and shifts its
    // starts by the change of x (the end point drags the end checkpoint with it).
    void moveWithStarts(const Position& position);
    // True while the end checkpoint moves the end point after itself (the end point then leaves it
    // where it is).
    bool movingEndPoint() const { return m_movingEndPoint; }
    void computeSpawnPoint();

    // In the editor only (elsewhere nothing changes): stores the role and, in levels that are not
    // single-player, the end loses its starts and the others get the missing ones, 1.5 m apart to
    // the left of the checkpoint.
    void setRole(int32_t newRole, bool forced);
    // Removes the starts, or puts three new ones beside the checkpoint; never for the end.
    void setMultiplayerStarts(bool create);

    // 0 or less: the checkpoint's own spawn point; 1 to 3: that of start index - 1.
    SpawnPoint spawnPointFor(int32_t index) const;
    // The spawn point of the start with the smallest spawn x (the lower slot on a tie), or
    // the checkpoint's own without starts.
    SpawnPoint leftmostSpawnPoint() const;
    SpawnPoint spawnPoint() const { return SpawnPoint{spawnX, spawnY, spawnAngle}; }
    // Takes the objects of absent players out of play: hidden, out of the dormant tree and
    // switched off (in the editor they stay shown).
    void applyPlayerPresence();
    // Takes the object out of the links when it is there.
    void unlinkObject(GameObject* object);

    // Version 8: role; unless the end: spawn point, spawn angle, free respawn and the starts;
    // then the linked objects.
    int32_t writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                       const ObjectSet& created) override;

    int32_t role = Middle;
    float spawnX = 0.0f;
    float spawnY = 0.0f;
    float spawnAngle = 0.0f;
    bool freeRespawn = false;
    // Owned; null in single-player levels and for the end.
    std::array<MultiplayerStart*, 3> multiplayerStarts{};
    std::vector<GameObject*> linkedObjects;

private:
    Checkpoint(World* world, bool withStarts);
    void moveTo(const Position& position);
    // Puts the role's icon on the body, in place of the one before.
    void replaceIcon();
    bool hasStarts() const { return multiplayerStarts[0] != nullptr; }
    // A new start of the slot at (x - 1.5 * (slot + 1), y) of the checkpoint, added to the world.
    void addStart(size_t slot, bool runAddHook);
    // Takes the starts out of the world and destroys them.
    void removeStarts();
    // In co-op levels: true when no active player is player 1.
    bool firstPlayerAbsent() const;
    // Single-player levels and a checkpoint without a world have no starts.
    bool singlePlayer() const;
    // The world when it is an editor's (whatever it does), else null.
    World* editingWorld() const;
    // Which starts were handed to the world, which lets go of them itself when it is cleared first.
    std::array<bool, 3> m_startInWorld{};
    bool m_movingEndPoint = false;
};

// Has the world's removal of an object take it out of the links of every checkpoint and start.
void installCheckpointHooks();

} // namespace q
