/*
 * Implements the start places that belong to a checkpoint, along with helpers for object links and
 * hiding in checkpointshared. Moves end in moveWithCheckpoint, which recomputes the spawn point by
 * casting rays up and down for solid ground. When the player of a start is absent, its linked
 * objects are hidden, and applyPlayerPresence also deactivates them outside editing. Hiding can
 * run on through links of links, so one pass is tracked in variables shared by the whole file, and
 * hide must not run on two threads at once.
 */
#include "game/elements/markers/MultiplayerStart.h"

#include "engine/scene/sprites/Sprite.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/elements/markers/MarkerObject.h"
#include "game/logic/ConnectionLines.h"
#include "game/objects/core/CheckedRead.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/core/WorldServices.h"
#include "game/world/physics/PhysicsQueries.h"
#include "game/world/physics/ShapeCache.h"
#include "services/bytes/ByteBuffer.h"

#include <algorithm>
#include <cmath>

namespace q {

namespace {

constexpr float kHalfPi = 1.57079632679489662f;

// The objects a hide of the object hides in its turn: a checkpoint's starts and linked objects, a
// start's linked objects.
void hiddenAlong(const GameObject* object, std::vector<GameObject*>& next) {
    if (object->typeId() == ObjectType::Checkpoint) {
        if (const auto* checkpoint = dynamic_cast<const Checkpoint*>(object)) {
            for (MultiplayerStart* start : checkpoint->multiplayerStarts) {
                if (start) {
                    next.push_back(start);
                }
            }
            next.insert(next.end(), checkpoint->linkedObjects.begin(), checkpoint->linkedObjects.end());
        }
    } else if (object->typeId() == ObjectType::MultiplayerStart) {
        if (const auto* start = dynamic_cast<const MultiplayerStart*>(object)) {
            next.insert(next.end(), start->linkedObjects.begin(), start->linkedObjects.end());
        }
    }
}

// Whether hiding `from` comes round to `to`.
bool hidingReaches(const GameObject* from, const GameObject* to) {
    // A depth-first walk with its own stack; the seen list ends it when links already form a ring.
    // The target is tested only on objects the walk reaches, not on the starting one.
    std::vector<GameObject*> open;
    std::vector<const GameObject*> seen{from};
    hiddenAlong(from, open);
    while (!open.empty()) {
        GameObject* object = open.back();
        open.pop_back();
        if (object == to) {
            return true;
        }
        if (std::find(seen.begin(), seen.end(), object) == seen.end()) {
            seen.push_back(object);
            hiddenAlong(object, open);
        }
    }
    return false;
}

// The objects the running hide has reached: one pass hides each once, so that links which come
// round (a start linked to its own checkpoint) end.
std::vector<const GameObject*> hidePass;
// True while the outermost hide runs, so that nested calls through setVisible know the pass record
// is not theirs to clear.
bool hiding = false;

} // namespace

namespace checkpointshared {

// Writes the count and then one save index per link. An object missing from the save map still
// takes its place as -1, which keeps the count right and which readLinks skips.
void writeLinks(ByteBuffer& buffer, const std::vector<GameObject*>& links, const SaveMap& saveMap) {
    buffer.appendShort(static_cast<int16_t>(links.size()));
    for (const GameObject* object : links) {
        auto it = saveMap.find(object);
        buffer.appendShort(static_cast<int16_t>(it == saveMap.end() ? -1 : it->second));
    }
}

// Every index is consumed even when its link is dropped, so the buffer stays in step; negative,
// out-of-range, null, duplicate and self links are dropped. The ring check sees only links read so
// far: if two starts name each other, the first link is kept and the second refused.
void readLinks(ByteBuffer& buffer, GameObject* owner, std::vector<GameObject*>& links,
               const ObjectTable& objects) {
    // Taken as unsigned, so a stored -1 means 65535 links; the loop then relies on the buffer's
    // failure to end early.
    const uint16_t count = static_cast<uint16_t>(buffer.readShort());
    for (uint16_t i = 0; i < count && !buffer.failed(); ++i) {
        const int16_t index = buffer.readShort();
        if (index < 0 || static_cast<size_t>(index) >= objects.size()) {
            continue;
        }
        GameObject* object = objects[static_cast<size_t>(index)];
        // A link whose hiding would come back to its owner is refused.
        if (object && object != owner && std::find(links.begin(), links.end(), object) == links.end() &&
            !hidingReaches(object, owner)) {
            links.push_back(object);
            SignalSystem::ConnectionLines::createForProperty(owner, object, kLinkProperty);
        }
    }
}

// Removes the link together with its drawn line, undoing what readLinks adds; an object that is
// not linked changes nothing.
void unlink(GameObject* owner, std::vector<GameObject*>& links, GameObject* object) {
    auto it = std::find(links.begin(), links.end(), object);
    if (it == links.end()) {
        return;
    }
    links.erase(it);
    SignalSystem::ConnectionLines::removeLine(owner, object, kLinkProperty);
}

void readSpawn(ByteBuffer& buffer, float& x, float& y, float& angle) {
    x = CheckedRead::coordinate(buffer);
    y = CheckedRead::coordinate(buffer);
    angle = CheckedRead::value(buffer);
}

void hide(const World* world, const std::vector<GameObject*>& objects) {
    // The editor's test play and publish validation are play: there they are hidden too.
    const bool editing = isEditing(world);
    const bool outermost = !hiding;
    hiding = true;
    for (GameObject* object : objects) {
        if (std::find(hidePass.begin(), hidePass.end(), object) != hidePass.end()) {
            continue;
        }
        // Recorded before the call, because setVisible on a start with an absent player enters
        // hide again for that start's links and may come back to this object.
        hidePass.push_back(object);
        object->setVisible(editing);
    }
    // Only the call that opened the pass clears it. Clearing in a nested call would forget the
    // objects already reached and let a ring of links recurse without end.
    if (outermost) {
        hidePass.clear();
        hiding = false;
    }
}

// Goes further than hide by deactivating the objects as well, but not while editing, where hide
// leaves them visible.
void takeOutOfPlay(World* world, const std::vector<GameObject*>& objects) {
    hide(world, objects);
    if (isEditing(world)) {
        return;
    }
    for (GameObject* object : objects) {
        if (world) {
            world->dropDormantProxy(object);
        }
        object->setActive(false);
    }
}

void showEditorIcon(GameObject& object, const std::string& shape) {
    engine::Sprite* icon = engine::Sprite::createWithFrameName("editor/" + shape + ".png");
    object.setSprite(icon);
    if (!icon) {
        return;
    }
    icon->setAnchorPoint(ShapeCache::instance().anchorPoint(shape, false));
    object.syncNodeTransform(object.position(), object.angle());
    World* world = object.world();
    if (world && world->m_renderLayer) {
        world->m_renderLayer->addSprite(icon, object.layer(), object.zOrder(), -999, false);
    }
}

} // namespace checkpointshared

SpawnPoint computeSpawnPoint(World* world, float x, float y) {
    // Keeps the origin between 0.7 and 9.3, so each ray has at least 0.7 m to run: y 12 casts from
    // 9.3 and y -1 from 0.7. A NaN y fails the comparison and also gives 0.7.
    const b2Vec2 from(x, y > 0.7f ? std::min(y, 9.3f) : 0.7f);
    struct Result {
        b2Vec2 point;
        b2Vec2 normal;
        bool hit = false;
    };
    auto cast = [&](float toY) {
        // Without a hit the result is the origin itself with a normal pointing up, which makes the
        // avatar stand upright there.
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
    // The ceiling is taken only when it is nearer than the ground below: with nothing below, the
    // point itself stands upright (a ceiling alone would hang the avatar upside down under it),
    // and with ground below only, the ground is taken.
    const bool upNearer = up.hit && down.hit && (down.point - from).Length() > (up.point - from).Length();
    const Result& pick = upNearer ? up : down;
    // Offset along the normal rather than straight up, so the distance to the surface is the same
    // on a slope.
    const b2Vec2 at = pick.point + spawnHeight * pick.normal;
    // A quarter turn is taken off so that level ground gives 0: the normal (0, 1) has the angle
    // pi/2. A ceiling's normal (0, -1) gives -pi, upside down.
    return SpawnPoint{at.x, at.y, std::atan2(pick.normal.y, pick.normal.x) - kHalfPi};
}

bool isPlayerIndexActive(const World& world, int32_t index) {
    return std::any_of(world.m_activePlayers.begin(), world.m_activePlayers.end(),
                       [index](const Player* player) { return player->index == index; });
}

MultiplayerStart::MultiplayerStart(Checkpoint* owner, int32_t slot)
    : GameObject(owner ? owner->world() : nullptr), owner(owner), slot(slot) {
    m_zOrder = 301;
}

MultiplayerStart::MultiplayerStart(const Position& position, Checkpoint* owner, int32_t slot)
    : MultiplayerStart(owner, slot) {
    // createBody puts the start at the raw position; setPosition then applies the limits and
    // computes the spawn point.
    createBody(position, 0.0f);
    setPosition(position);
    storePlacementFromBody();
}

MultiplayerStart::MultiplayerStart(const MultiplayerStart& other, Checkpoint* owner)
    : GameObject(owner ? owner->world() : other.world()), owner(owner), spawnX(other.spawnX),
      spawnY(other.spawnY), spawnAngle(other.spawnAngle), slot(other.slot) {
    copyFrom(other);
    createBody(other.position(), other.angle());
}

GameObject* MultiplayerStart::clone() const {
    return new MultiplayerStart(*this, owner);
}

std::string MultiplayerStart::editorShapeOfSlot(int32_t slot) {
    // Slots 0, 1 and 2 give start-2, start-3 and start-4; the clamp keeps other values within
    // these names.
    return "start-" + std::to_string(std::clamp(slot, 0, 2) + 2);
}

void MultiplayerStart::createBody(const Position& position, float angle) {
    m_placementPosition = Position{position.x, position.y, m_placementPosition.z};
    m_placementAngle = angle;
    World* world = this->world();
    if (!isEditing(world) || !world->m_physicsWorld) {
        return;
    }
    destroyBody();
    m_body = world->createStaticBody(this, position, angle);
    world->tagBody(this);
    ShapeCache::instance().attachFixtures(m_body, editorShapeOfSlot(slot), false, 1.0f);
    storePlacementFromBody();
    computeBoundingRadius();
    // Comes last, since replaceIcon does nothing without a body and places the icon by the body's
    // transform.
    replaceIcon();
}

void MultiplayerStart::replaceIcon() {
    if (!m_body || !isEditing(world())) {
        return;
    }
    checkpointshared::showEditorIcon(*this, editorShapeOfSlot(slot));
}

void MultiplayerStart::setPosition(const Position& requested) {
    float x = requested.x;
    World* world = this->world();
    if (world && world->checkpoints().borderLeft() &&
        world->checkpoints().borderLeft()->position().x >= requested.x) {
        x = world->checkpoints().borderLeft()->position().x;
    }
    // The starts of one checkpoint are held within 10 m of each other in x. With starts from 20 to
    // 26, a request for 35 becomes 30 and one for 12 becomes 16. This start's current x counts
    // too, so a lone start at 20 asked to go to 50 stops at 30.
    float low = position().x;
    float high = low;
    if (owner) {
        for (const MultiplayerStart* start : owner->multiplayerStarts) {
            if (start) {
                low = std::min(low, start->position().x);
                high = std::max(high, start->position().x);
            }
        }
    }
    if (requested.x >= low + 10.0f) {
        x = low + 10.0f;
    }
    if (high - 10.0f >= requested.x) {
        x = high - 10.0f;
    }
    moveWithCheckpoint(Position{x, requested.y, 0.0f});
}

// Moves without the limits of setPosition. With or without a body, the spawn point is computed
// last, because its rays start from the new position.
void MultiplayerStart::moveWithCheckpoint(const Position& position) {
    const Position at{position.x, position.y, 0.0f};
    if (m_body) {
        GameObject::setPosition(at);
    } else {
        m_placementPosition = Position{at.x, at.y, m_placementPosition.z};
        notifyNodeMoved();
    }
    computeSpawnPoint();
}

void MultiplayerStart::computeSpawnPoint() {
    const Position at = position();
    // The q:: is needed: the plain name would find this member function, which takes no arguments.
    const SpawnPoint spawn = q::computeSpawnPoint(world(), at.x, at.y);
    spawnX = spawn.x;
    spawnY = spawn.y;
    spawnAngle = spawn.angle;
}

void MultiplayerStart::setVisible(bool visible) {
    GameObject::setVisible(visible);
    switchMarkerBody(world(), m_body, visible, layer());
    // Depends on the player and not on the visible argument, so showing the start of an absent
    // player still keeps its linked objects hidden in play.
    if (playerAbsent()) {
        checkpointshared::hide(world(), linkedObjects);
    }
}

// Coop looks for the player whose index is slot + 1: with the indices 0 and 2 active, slot 0 is
// absent and slot 1 present. Other modes go by the number of players alone: slot 1 needs three,
// slot 2 needs four, and slot 0 is never absent. Without a world nobody counts as absent.
bool MultiplayerStart::playerAbsent() const {
    const World* world = this->world();
    if (!world) {
        return false;
    }
    const GameMode mode = world->levelInfo() ? world->levelInfo()->mode() : GameMode::SinglePlayer;
    if (mode == GameMode::Coop) {
        return !isPlayerIndexActive(*world, slot + 1);
    }
    const auto players = world->m_activePlayers.size();
    return (slot == 1 && players < 3) || (slot == 2 && players < 4);
}

// Works in one direction only: when the player is present it does nothing, so it does not bring
// back objects that an earlier call took out.
void MultiplayerStart::applyPlayerPresence() {
    if (playerAbsent()) {
        checkpointshared::takeOutOfPlay(world(), linkedObjects);
    }
}

void MultiplayerStart::unlinkObject(GameObject* object) {
    checkpointshared::unlink(this, linkedObjects, object);
}

// The field order must match the last branch of readRecord and the steps of skipRecord; a change
// here needs a new version in both.
int32_t MultiplayerStart::writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    const Position at = position();
    buffer.appendFloat(at.x);
    buffer.appendFloat(at.y);
    buffer.appendFloat(spawnX);
    buffer.appendFloat(spawnY);
    buffer.appendFloat(spawnAngle);
    checkpointshared::writeLinks(buffer, linkedObjects, saveMap);
    return 0;
}

// Consumes the same bytes as readRecord without making a start. Versions up to 2 and version 5
// hold no separate position, and links begin with version 7, so both methods must branch alike or
// whatever follows in the buffer is misread.
void MultiplayerStart::skipRecord(int32_t version, ByteBuffer& buffer) {
    float x = 0.0f, y = 0.0f, angle = 0.0f;
    if (version > 2 && version != 5) {
        CheckedRead::coordinate(buffer);
        CheckedRead::coordinate(buffer);
    }
    checkpointshared::readSpawn(buffer, x, y, angle);
    if (version >= 7) {
        const uint16_t count = static_cast<uint16_t>(buffer.readShort());
        for (uint16_t i = 0; i < count && !buffer.failed(); ++i) {
            buffer.readShort();
        }
    }
}

int32_t MultiplayerStart::readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                                     const ObjectSet&) {
    if (version < 0) {
        return 1;
    }
    Position at;
    if (version <= 2) {
        checkpointshared::readSpawn(buffer, spawnX, spawnY, spawnAngle);
        const Position from = owner ? owner->position() : Position{};
        // These versions store only the spawn point, so the starts are lined up to the left of the
        // checkpoint, 1.5 m apart: with the checkpoint at x 20, slot 0 stands at 18.5 and slot 2
        // at 15.5.
        at = Position{from.x - 1.5f * static_cast<float>(slot + 1), from.y, 0.0f};
    } else if (version == 5) {
        checkpointshared::readSpawn(buffer, spawnX, spawnY, spawnAngle);
        // With no position of its own in the record, the start is placed on its spawn point.
        at = Position{spawnX, spawnY, 0.0f};
    } else {
        at.x = CheckedRead::coordinate(buffer);
        at.y = CheckedRead::coordinate(buffer);
        checkpointshared::readSpawn(buffer, spawnX, spawnY, spawnAngle);
        if (version >= 7) {
            checkpointshared::readLinks(buffer, this, linkedObjects, objects);
        }
    }
    if (buffer.failed()) {
        return 1;
    }
    // Goes round setPosition, so the limits are not applied to the place and the spawn point from
    // the record is kept instead of being cast anew.
    setPlacementAll(at, 0.0f, m_placementScale.x, m_placementScale.y);
    createBody(at, 0.0f);
    storePlacementFromBody();
    return buffer.failed() ? 1 : 0;
}

} // namespace q
