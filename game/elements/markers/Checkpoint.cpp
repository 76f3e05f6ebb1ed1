#include "game/elements/markers/Checkpoint.h"

#include "game/objects/base/ByteBuffer.h"
#include "game/world/core/World.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace q {

namespace {

bool finite(float value) {
    return std::isfinite(value) && std::fabs(value) <= FLT_MAX;
}

void writeLinks(ByteBuffer& buffer, const std::vector<GameObject*>& links, const SaveMap& saveMap) {
    buffer.appendShort(static_cast<int16_t>(links.size()));
    for (const GameObject* object : links) {
        auto it = saveMap.find(object);
        buffer.appendShort(static_cast<int16_t>(it == saveMap.end() ? -1 : it->second));
    }
}

// Negative indices, indices of no object and repeated links are skipped.
void readLinks(ByteBuffer& buffer, std::vector<GameObject*>& links, const ObjectTable& objects) {
    const uint16_t count = static_cast<uint16_t>(buffer.readShort());
    for (uint16_t i = 0; i < count && !buffer.failed(); ++i) {
        const int16_t index = buffer.readShort();
        if (index < 0 || static_cast<size_t>(index) >= objects.size()) {
            continue;
        }
        GameObject* object = objects[static_cast<size_t>(index)];
        if (object && std::find(links.begin(), links.end(), object) == links.end()) {
            links.push_back(object);
        }
    }
}

void readSpawn(ByteBuffer& buffer, float& x, float& y, float& angle) {
    x = buffer.readFloat();
    y = buffer.readFloat();
    angle = buffer.readFloat();
    if (!finite(x) || !finite(y)) {
        x = y = 0.0f;
    }
    if (!finite(angle)) {
        angle = 0.0f;
    }
}

int32_t readStart(int32_t version, ByteBuffer& buffer, Checkpoint::MultiplayerStart& start, int32_t slot,
                  const Position& owner, const ObjectTable& objects) {
    if (version < 0) {
        return 1;
    }
    if (version <= 2) {
        readSpawn(buffer, start.spawnX, start.spawnY, start.spawnAngle);
        start.position = Position{owner.x - 1.5f * static_cast<float>(slot + 1), owner.y, 0.0f};
    } else if (version == 5) {
        readSpawn(buffer, start.spawnX, start.spawnY, start.spawnAngle);
        start.position = Position{start.spawnX, start.spawnY, 0.0f};
    } else {
        start.position.x = buffer.readFloat();
        start.position.y = buffer.readFloat();
        readSpawn(buffer, start.spawnX, start.spawnY, start.spawnAngle);
        if (version >= 7) {
            readLinks(buffer, start.linkedObjects, objects);
        }
    }
    return 0;
}

bool singlePlayer() {
    World* world = World::instance();
    return !world || world->m_levelInfo->mode == 0;
}

} // namespace

Checkpoint::Checkpoint() {
    if (!singlePlayer()) {
        for (auto& start : multiplayerStarts) {
            start.emplace();
        }
    }
}

int32_t Checkpoint::writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    buffer.appendByte(static_cast<uint8_t>(role));
    if (role != End) {
        buffer.appendFloat(spawnX);
        buffer.appendFloat(spawnY);
        buffer.appendFloat(spawnAngle);
        buffer.appendByte(freeRespawn ? 1 : 0);
        if (multiplayerStarts[0]) {
            for (const auto& start : multiplayerStarts) {
                buffer.appendFloat(start->position.x);
                buffer.appendFloat(start->position.y);
                buffer.appendFloat(start->spawnX);
                buffer.appendFloat(start->spawnY);
                buffer.appendFloat(start->spawnAngle);
                writeLinks(buffer, start->linkedObjects, saveMap);
            }
        }
    }
    writeLinks(buffer, linkedObjects, saveMap);
    return 0;
}

int32_t Checkpoint::readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                               const ObjectSet&) {
    if (version < 3) {
        return 1;
    }
    role = buffer.readByte();
    Position at = m_placementPosition;
    if (version <= 4) {
        at.x = buffer.readFloat();
        at.y = buffer.readFloat();
    }
    if (role != End) {
        if (version == 3) {
            spawnX = buffer.readFloat();
            spawnY = buffer.readFloat();
            spawnAngle = buffer.readFloat();
        } else {
            if (version == 4) {
                spawnX = buffer.readFloat();
                spawnY = buffer.readFloat();
                spawnAngle = buffer.readFloat();
            } else {
                readSpawn(buffer, spawnX, spawnY, spawnAngle);
            }
            freeRespawn = buffer.readByte() != 0;
        }
        if (!singlePlayer()) {
            for (size_t slot = 0; slot < multiplayerStarts.size(); ++slot) {
                if (!multiplayerStarts[slot]) {
                    multiplayerStarts[slot].emplace();
                }
                if (int32_t result = readStart(version, buffer, *multiplayerStarts[slot],
                                               static_cast<int32_t>(slot), at, objects)) {
                    return result;
                }
            }
        }
    } else {
        for (auto& start : multiplayerStarts) {
            start.reset();
        }
    }
    if (version >= 8) {
        readLinks(buffer, linkedObjects, objects);
    }
    setPlacementAll(at, 0.0f, m_placementScale.x, m_placementScale.y);
    createBody(at, 0.0f);
    storePlacementFromBody();
    return buffer.failed() ? 1 : 0;
}

} // namespace q
