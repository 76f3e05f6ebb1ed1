#pragma once

#include "game/objects/core/GameObject.h"

#include <array>
#include <optional>
#include <vector>

namespace q {

// The start place of one further player (2 to 4) at a checkpoint.
struct CheckpointStart {
    Position position;
    float spawnX = 0.0f;
    float spawnY = 0.0f;
    float spawnAngle = 0.0f;
    std::vector<GameObject*> linkedObjects;
};

// One checkpoint of the level's row: the first in x order is the start, the last the end. It
// answers where avatars spawn; in levels that are not single-player, every checkpoint but the end
// carries the start places of players 2 to 4 (kept here as their records).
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
};

} // namespace q
