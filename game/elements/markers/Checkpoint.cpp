#include "game/elements/markers/Checkpoint.h"

#include "engine/scene/sprites/Sprite.h"
#include "game/elements/markers/EndPoint.h"
#include "game/elements/markers/MarkerObject.h"
#include "game/world/core/WorldRenderer.h"
#include "game/objects/base/ByteBuffer.h"
#include "game/objects/core/ObjectHost.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldServices.h"
#include "game/world/physics/PhysicsQueries.h"
#include "game/world/physics/ShapeCache.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace q {

namespace {

constexpr float kHalfPi = 1.57079632679489662f;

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

World* editingWorld() {
    World* world = World::instance();
    return world && world->m_editor ? world : nullptr;
}

// Hides the objects of an absent player; in play they also leave the dormant tree and stop.
void takeOutOfPlay(const std::vector<GameObject*>& objects) {
    World* world = World::instance();
    const bool editing = world && world->m_editor;
    for (GameObject* object : objects) {
        object->setVisible(editing);
        if (!editing) {
            if (world) {
                world->dropDormantProxy(object);
            }
            object->setActive(false);
        }
    }
}

} // namespace

SpawnPoint computeSpawnPoint(World* world, float x, float y) {
    const b2Vec2 from(x, y > 0.7f ? std::min(y, 9.3f) : 0.7f);
    struct Result {
        b2Vec2 point;
        b2Vec2 normal;
        bool hit = false;
    };
    auto cast = [&](float toY) {
        Result result{from, b2Vec2(0.0f, 1.0f)};
        if (!world || !world->m_physicsWorld || from.y == toY) {
            return result;
        }
        SolidGroundRayCast ray(world);
        world->m_physicsWorld->RayCast(&ray, from, b2Vec2(x, toY));
        if (ray.fixture) {
            result = Result{ray.point, ray.normal, true};
        }
        return result;
    };
    const Result up = cast(10.0f);
    const Result down = cast(0.0f);
    // A ray that found nothing is no candidate: with ground on one side only, that side's hit.
    const bool upNearer =
        up.hit && (!down.hit || (down.point - from).Length() > (up.point - from).Length());
    const Result& pick = upNearer ? up : down;
    const b2Vec2 at = pick.point + spawnHeight * pick.normal;
    return SpawnPoint{at.x, at.y, std::atan2(pick.normal.y, pick.normal.x) - kHalfPi};
}

bool isPlayerIndexActive(const World& world, int32_t index) {
    return std::any_of(world.m_activePlayers.begin(), world.m_activePlayers.end(),
                       [index](const Player* player) { return player->index == index; });
}

Checkpoint::Checkpoint() {
    if (!singlePlayer()) {
        for (auto& start : multiplayerStarts) {
            start.emplace();
        }
    }
}

std::string Checkpoint::editorShapeOfRole(int32_t role) {
    switch (role) {
    case Start:
        return "editor-cp-start-2";
    case End:
        return "editor-cp-end-2";
    default:
        return "editor-cp-checkpoint-2";
    }
}

void Checkpoint::createBody(const Position& position, float angle) {
    m_placementPosition = Position{position.x, position.y, m_placementPosition.z};
    m_placementAngle = angle;
    World* world = World::instance();
    if (!isEditing() || !world->m_physicsWorld) {
        return;
    }
    destroyBody();
    m_body = world->createStaticBody(this, position, angle);
    world->tagBody(this);
    ShapeCache::instance().attachFixtures(m_body, editorShapeOfRole(role), false, 1.0f);
    storePlacementFromBody();
    computeBoundingRadius();
    replaceIcon();
}

void Checkpoint::replaceIcon() {
    World* world = World::instance();
    if (!m_body || !isEditing()) {
        return;
    }
    const std::string shape = editorShapeOfRole(role);
    engine::Sprite* icon = engine::Sprite::createWithFrameName("editor/" + shape + ".png");
    setSprite(icon);
    if (!icon) {
        return;
    }
    icon->setAnchorPoint(ShapeCache::instance().anchorPoint(shape, false));
    syncNodeTransform(position(), angle());
    if (world->m_renderLayer) {
        world->m_renderLayer->addSprite(icon, layer(), zOrder(), -999, false);
    }
}

bool Checkpoint::canDelete() const {
    World* world = World::instance();
    return !world || world->m_checkpoints.size() > 2;
}

void Checkpoint::moveTo(const Position& position) {
    if (m_body) {
        GameObject::setPosition(position);
    } else {
        m_placementPosition = Position{position.x, position.y, m_placementPosition.z};
        notifyNodeMoved();
    }
}

void Checkpoint::setPosition(const Position& requested) {
    World* world = World::instance();
    Position at{requested.x, requested.y, 0.0f};
    if (world) {
        if (role == Start && world->m_borderLeft && world->m_borderLeft->position().x >= requested.x) {
            world->m_borderLeft->setPosition(requested);
            at.x = world->m_borderLeft->position().x;
        } else if (role == End && world->m_borderRight && requested.x >= world->m_borderRight->position().x) {
            world->m_borderRight->setPosition(requested);
            at.x = world->m_borderRight->position().x;
        } else if (role == Middle && world->m_endPoint) {
            at.x = std::min(requested.x, world->m_endPoint->position().x - 0.01f);
        }
    }
    const float dx = at.x - position().x;
    moveTo(at);
    for (size_t slot = 0; slot < multiplayerStarts.size(); ++slot) {
        if (multiplayerStarts[slot]) {
            const Position& old = multiplayerStarts[slot]->position;
            setStartPosition(static_cast<int32_t>(slot), Position{old.x + dx, old.y, old.z});
        }
    }
    computeSpawnPoint();
    if (role == End && editingWorld() && world->m_endPoint) {
        GameObject* end = world->m_endPoint;
        end->setPosition(Position{at.x, end->position().y, 0.0f});
        end->storePlacementFromBody();
        world->onObjectAdded(end);
    }
}

void Checkpoint::moveWithStarts(const Position& position) {
    const float dx = position.x - this->position().x;
    moveTo(position);
    for (auto& start : multiplayerStarts) {
        if (start) {
            start->position.x += dx;
        }
    }
}

void Checkpoint::setStartPosition(int32_t slot, const Position& requested) {
    if (slot < 0 || slot >= static_cast<int32_t>(multiplayerStarts.size()) || !multiplayerStarts[slot]) {
        return;
    }
    float x = requested.x;
    World* world = World::instance();
    if (world && world->m_borderLeft && world->m_borderLeft->position().x >= requested.x) {
        x = world->m_borderLeft->position().x;
    }
    float low = multiplayerStarts[slot]->position.x;
    float high = low;
    for (const auto& start : multiplayerStarts) {
        if (start) {
            low = std::min(low, start->position.x);
            high = std::max(high, start->position.x);
        }
    }
    if (requested.x >= low + 10.0f) {
        x = low + 10.0f;
    }
    if (high - 10.0f >= requested.x) {
        x = high - 10.0f;
    }
    MultiplayerStart& start = *multiplayerStarts[slot];
    start.position = Position{x, requested.y, requested.z};
    const SpawnPoint spawn = q::computeSpawnPoint(world, x, requested.y);
    start.spawnX = spawn.x;
    start.spawnY = spawn.y;
    start.spawnAngle = spawn.angle;
}

void Checkpoint::computeSpawnPoint() {
    const Position at = position();
    const SpawnPoint spawn = q::computeSpawnPoint(World::instance(), at.x, at.y);
    spawnX = spawn.x;
    spawnY = spawn.y;
    spawnAngle = spawn.angle;
}

void Checkpoint::setRole(int32_t newRole, bool forced) {
    if (newRole == role && !forced) {
        return;
    }
    role = newRole;
    if (!editingWorld()) {
        return;
    }
    replaceIcon();
    if (singlePlayer()) {
        return;
    }
    if (role == End) {
        for (auto& start : multiplayerStarts) {
            start.reset();
        }
        return;
    }
    const Position at = position();
    for (size_t slot = 0; slot < multiplayerStarts.size(); ++slot) {
        if (!multiplayerStarts[slot]) {
            multiplayerStarts[slot].emplace();
            const Position place{at.x - 1.5f * static_cast<float>(slot + 1), at.y, 0.0f};
            multiplayerStarts[slot]->position = place;
            setStartPosition(static_cast<int32_t>(slot), place);
        }
    }
}

void Checkpoint::setMultiplayerStarts(bool create) {
    if (role == End) {
        return;
    }
    for (auto& start : multiplayerStarts) {
        start.reset();
    }
    if (!create) {
        return;
    }
    const Position at = position();
    for (size_t slot = 0; slot < multiplayerStarts.size(); ++slot) {
        multiplayerStarts[slot].emplace();
        const Position place{at.x - 1.5f * static_cast<float>(slot + 1), at.y, 0.0f};
        multiplayerStarts[slot]->position = place;
        setStartPosition(static_cast<int32_t>(slot), place);
    }
}

SpawnPoint Checkpoint::spawnPointFor(int32_t index) const {
    if (index <= 0 || index > 3 || !multiplayerStarts[static_cast<size_t>(index - 1)]) {
        return spawnPoint();
    }
    return multiplayerStarts[static_cast<size_t>(index - 1)]->spawnPoint();
}

SpawnPoint Checkpoint::leftmostSpawnPoint() const {
    const MultiplayerStart* best = nullptr;
    for (const auto& start : multiplayerStarts) {
        if (start && (!best || start->spawnX < best->spawnX)) {
            best = &*start;
        }
    }
    return best ? best->spawnPoint() : spawnPoint();
}

void Checkpoint::applyPlayerPresence() {
    World* world = World::instance();
    if (!world) {
        return;
    }
    const int32_t mode = world->m_levelInfo ? world->m_levelInfo->mode : 0;
    const auto playerCount = world->m_activePlayers.size();
    if (mode == 2 && !isPlayerIndexActive(*world, 0)) {
        takeOutOfPlay(linkedObjects);
    }
    for (size_t slot = 0; slot < multiplayerStarts.size(); ++slot) {
        if (!multiplayerStarts[slot]) {
            continue;
        }
        const bool absent = mode == 2 ? !isPlayerIndexActive(*world, static_cast<int32_t>(slot) + 1)
                                      : (slot == 1 && playerCount < 3) || (slot == 2 && playerCount < 4);
        if (absent) {
            takeOutOfPlay(multiplayerStarts[slot]->linkedObjects);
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
