#pragma once

#include "game/objects/core/GameObject.h"

#include <cstdint>
#include <string>
#include <vector>

class World;

namespace q {

class Checkpoint;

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

// The start place of one further player at a checkpoint: slot 0, 1 and 2 serve players 2, 3 and 4.
// Only its checkpoint makes, copies, reads and destroys it; the world holds it without listing it
// in the level's object list. In play it only answers where its player spawns; in the editor it has
// a static body for picking and an icon. Objects linked to it belong to its player and leave play
// when that player does not take part.
class MultiplayerStart : public GameObject {
public:
    // An empty start of the slot, as its checkpoint makes it before its record is read. A start
    // belongs to its checkpoint's world.
    MultiplayerStart(Checkpoint* owner, int32_t slot);
    // A start placed at the position: body and icon (in the editor), then setPosition.
    MultiplayerStart(const Position& position, Checkpoint* owner, int32_t slot);
    // A copy for another checkpoint: slot and spawn point, a body at the source's transform and the
    // icon; no links.
    MultiplayerStart(const MultiplayerStart& other, Checkpoint* owner);
    MultiplayerStart(const MultiplayerStart&) = delete;
    MultiplayerStart& operator=(const MultiplayerStart&) = delete;

    GameObject* clone() const override;
    int32_t typeId() const override { return ObjectType::MultiplayerStart; }
    std::string name() const override { return "MP start"; }
    bool canRotate() const override { return false; }
    bool canClone() const override { return false; }
    bool canDelete() const override { return false; }
    bool canScale() const override { return false; }
    bool canChangeLayer() const override { return false; }
    bool canMirror() const override { return false; }
    // A start goes with its checkpoint: never into a group of its own.
    bool canGroup() const override { return false; }

    // While the editor edits: a static body shaped "start-2", "start-3" or "start-4" by the slot.
    // In play the position is kept and nothing is made.
    void createBody(const Position& position, float angle) override;
    // The editor's shape and icon frame of the slot, without ".png".
    static std::string editorShapeOfSlot(int32_t slot);
    // Not left of the left border marker and within 10 m of the leftmost and the rightmost start
    // of its checkpoint (as they stand before the move); the spawn point is found anew.
    void setPosition(const Position& position) override;
    // Moves the start as its checkpoint carries it: no clamp to the other starts, which move by
    // as much; the spawn point is found anew.
    void moveWithCheckpoint(const Position& position);
    void setVisible(bool visible) override;
    void computeSpawnPoint();
    // Takes the linked objects out of play when the start's player does not take part.
    void applyPlayerPresence();
    // Takes the object out of the links when it is there.
    void unlinkObject(GameObject* object);

    // Version 7 and later: position, spawn point, spawn angle and the links. The version is the
    // checkpoint's chunk version.
    int32_t writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                       const ObjectSet& created) override;
    // Reads past a record whose start the level does not keep; damage shows in the buffer.
    static void skipRecord(int32_t version, ByteBuffer& buffer);

    SpawnPoint spawnPoint() const { return SpawnPoint{spawnX, spawnY, spawnAngle}; }
    // True when the start's player does not take part: in co-op levels when no active player has
    // the index slot + 1; in the others for slot 1 with fewer than three active players and slot 2
    // with fewer than four.
    bool playerAbsent() const;

    Checkpoint* owner = nullptr;
    float spawnX = 0.0f;
    float spawnY = 0.0f;
    float spawnAngle = 0.0f;
    int32_t slot = 0;
    std::vector<GameObject*> linkedObjects;

private:
    void replaceIcon();
};

// True when one of the world's active players has that player index.
bool isPlayerIndexActive(const World& world, int32_t index);

// What the starts share with their checkpoint: the links and spawn fields of the records, and the
// taking out of play of an absent player's objects.
namespace checkpointshared {
// A count (uint16) and the level-list index (int16) of each object; -1 for objects not listed.
void writeLinks(ByteBuffer& buffer, const std::vector<GameObject*>& links, const SaveMap& saveMap);
// The editor's connection lines of the links of a checkpoint or start.
inline constexpr int32_t kLinkProperty = 407;
// Negative indices, indices of no object and repeated links are skipped; in the editor each link
// taken gets its connection line from the owner.
void readLinks(ByteBuffer& buffer, GameObject* owner, std::vector<GameObject*>& links,
               const ObjectTable& objects);
// Takes the object out of the links and, in the editor, its connection line with it.
void unlink(GameObject* owner, std::vector<GameObject*>& links, GameObject* object);
// Spawn x, y and angle; x and y become 0 when either is not finite, the angle when it is not.
void readSpawn(ByteBuffer& buffer, float& x, float& y, float& angle);
// Hides the objects of an absent player (the editor keeps showing them); in play they also leave
// the dormant tree and stop.
void takeOutOfPlay(World* world, const std::vector<GameObject*>& objects);
// Only the hiding of takeOutOfPlay.
void hide(const World* world, const std::vector<GameObject*>& objects);
// The editor's icon of a checkpoint or start: the shape's frame under "editor/", anchored as the
// shape, in the object's layer of its world.
void showEditorIcon(GameObject& object, const std::string& shape);
} // namespace checkpointshared

} // namespace q
