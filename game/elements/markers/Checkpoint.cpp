/*
 * Keeps a level checkpoint, its spawn point and, outside single player, the further starts that
 * stand beside it. The role steers most of it: it picks the editor shape, limits movement and
 * decides whether starts exist, so it has to be set before the body is built. Only an editing
 * world gives the checkpoint a body and an icon; elsewhere it lives on its stored placement alone.
 * Moves, resets and visibility changes are passed on to the starts, which are world objects of
 * their own. For each slot a flag records whether the world holds the start, and removal depends
 * on it.
 */
#include "game/elements/markers/Checkpoint.h"

#include "engine/scene/sprites/Sprite.h"
#include "game/elements/markers/EndPoint.h"
#include "game/elements/markers/MarkerObject.h"
#include "game/objects/core/CheckedRead.h"
#include "game/objects/core/ObjectHost.h"
#include "game/world/core/ElementLists.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/core/WorldServices.h"
#include "game/world/physics/ShapeCache.h"
#include "services/bytes/ByteBuffer.h"

#include <algorithm>
#include <cmath>

namespace q {

// A checkpoint without a world counts as single player, so code that gets false here can rely on a
// world being present.
bool Checkpoint::singlePlayer() const {
    const World* world = this->world();
    return !world || world->levelInfo()->mode() == GameMode::SinglePlayer;
}

World* Checkpoint::editingWorld() const {
    World* world = this->world();
    return world && world->m_editor ? world : nullptr;
}

Checkpoint::Checkpoint(World* world)
    : Checkpoint(world, world && world->levelInfo()->mode() != GameMode::SinglePlayer) {}

// Passing false leaves the slots empty for callers that fill them their own way, such as clone().
// m_startInWorld marks the starts handed to the world; an unmarked start is deleted by the
// checkpoint itself.
Checkpoint::Checkpoint(World* world, bool withStarts) : GameObject(world) {
    if (!withStarts) {
        return;
    }
    for (size_t slot = 0; slot < multiplayerStarts.size(); ++slot) {
        multiplayerStarts[slot] = new MultiplayerStart(this, static_cast<int32_t>(slot));
        if (world) {
            world->addObject(multiplayerStarts[slot], false, true);
            m_startInWorld[slot] = true;
        }
    }
}

Checkpoint::Checkpoint(World* world, const Position& placement) : Checkpoint(world, false) {
    // The order matters: createBody() picks the shape from the role, and the forced setRole()
    // creates any starts the mode needs. setPosition() then applies the limits to the finished set
    // and computes the spawn point, and the last call stores the result for checkpoint and starts
    // alike.
    role = Middle;
    setPlacementAll(Position{placement.x, placement.y, 0.0f}, 0.0f, 1.0f, 1.0f);
    createBody(placement, 0.0f);
    setRole(Middle, true);
    setPosition(placement);
    storePlacementFromBody();
}

Checkpoint::~Checkpoint() {
    removeStarts();
}

void Checkpoint::removeStarts() {
    World* world = this->world();
    for (size_t slot = 0; slot < multiplayerStarts.size(); ++slot) {
        MultiplayerStart* start = multiplayerStarts[slot];
        // The slot is emptied before the start goes, so code that walks the slots during the
        // removal skips it instead of meeting a start that is being deleted.
        multiplayerStarts[slot] = nullptr;
        if (!start) {
            continue;
        }
        // The lookup in the world's list compares pointers only and does not read the start, which
        // may already have been deleted.
        if (!m_startInWorld[slot]) {
            delete start;
        } else if (world && std::find(world->m_allObjects.begin(), world->m_allObjects.end(), start) !=
                                world->m_allObjects.end()) {
            world->removeObject(start, true);
        }
        // Otherwise the world that held the start has let go of it already (a clear of all
        // objects deletes them in the order they were added).
        m_startInWorld[slot] = false;
    }
}

// Starts line up to the left, 1.5 apart: for a checkpoint at x = 10, slot 0 stands at 8.5 and slot
// 1 at 7. The slot must be empty, because its old pointer is overwritten without being released.
void Checkpoint::addStart(size_t slot, bool runAddHook) {
    const Position at = position();
    const Position place{at.x - 1.5f * static_cast<float>(slot + 1), at.y, 0.0f};
    auto* start = new MultiplayerStart(place, this, static_cast<int32_t>(slot));
    multiplayerStarts[slot] = start;
    if (World* world = this->world()) {
        world->addObject(start, false, runAddHook);
        m_startInWorld[slot] = true;
    }
}

GameObject* Checkpoint::clone() const {
    // Made without starts, so that each one can be copied from its counterpart below and keep its
    // own settings instead of getting the default place.
    auto* copy = new Checkpoint(world(), false);
    copy->copyFrom(*this);
    copy->spawnX = spawnX;
    copy->spawnY = spawnY;
    copy->spawnAngle = spawnAngle;
    copy->createBody(position(), angle());
    World* world = this->world();
    for (size_t slot = 0; slot < multiplayerStarts.size(); ++slot) {
        if (!multiplayerStarts[slot]) {
            continue;
        }
        copy->multiplayerStarts[slot] = new MultiplayerStart(*multiplayerStarts[slot], copy);
        if (world) {
            world->addObject(copy->multiplayerStarts[slot], false, false);
            copy->m_startInWorld[slot] = true;
        }
    }
    // Comes after the starts are copied, because setRole() fills empty slots with new starts,
    // which the copying loop would then overwrite. It is forced so that it also takes effect when
    // the copy already has this role.
    copy->setRole(role, true);
    copy->storePlacementFromBody();
    return copy;
}

std::string Checkpoint::editorShapeOfRole(int32_t role) {
    switch (role) {
    case Start:
        return "editor-cp-start-2";
    case End:
        return "editor-cp-end-2";
    // Any other value, including an unknown role byte from a record, is shown as a middle
    // checkpoint.
    default:
        return "editor-cp-checkpoint-2";
    }
}

void Checkpoint::createBody(const Position& position, float angle) {
    // The placement is stored before the early return, so a checkpoint without a body still knows
    // where it is. The z of the argument is dropped and the stored one kept.
    m_placementPosition = Position{position.x, position.y, m_placementPosition.z};
    m_placementAngle = angle;
    World* world = this->world();
    if (!isEditing(world) || !world->m_physicsWorld) {
        return;
    }
    // The base version is called by name because the override would also destroy the bodies of the
    // starts.
    GameObject::destroyBody();
    m_body = world->createStaticBody(this, position, angle);
    world->tagBody(this);
    ShapeCache::instance().attachFixtures(m_body, editorShapeOfRole(role), false, 1.0f);
    GameObject::storePlacementFromBody();
    computeBoundingRadius();
    replaceIcon();
}

void Checkpoint::destroyBody() {
    GameObject::destroyBody();
    for (MultiplayerStart* start : multiplayerStarts) {
        if (start) {
            start->destroyBody();
        }
    }
}

void Checkpoint::reset() {
    GameObject::reset();
    for (MultiplayerStart* start : multiplayerStarts) {
        if (start) {
            start->reset();
        }
    }
}

void Checkpoint::storePlacementFromBody() {
    GameObject::storePlacementFromBody();
    for (MultiplayerStart* start : multiplayerStarts) {
        if (start) {
            start->storePlacementFromBody();
        }
    }
}

void Checkpoint::setVisible(bool visible) {
    GameObject::setVisible(visible);
    switchMarkerBody(world(), m_body, visible, layer());
    for (MultiplayerStart* start : multiplayerStarts) {
        if (start) {
            start->setVisible(visible);
        }
    }
    // Done last, so that in a co-op game without the first player the linked objects end up hidden
    // even when the checkpoint is being shown.
    if (firstPlayerAbsent()) {
        checkpointshared::hide(world(), linkedObjects);
    }
}

void Checkpoint::replaceIcon() {
    if (!m_body || !isEditing(world())) {
        return;
    }
    checkpointshared::showEditorIcon(*this, editorShapeOfRole(role));
}

bool Checkpoint::canDelete() const {
    World* world = this->world();
    // With three checkpoints one may go; with two, neither may.
    return !world || world->checkpoints().list().size() > 2;
}

void Checkpoint::moveTo(const Position& position) {
    if (m_body) {
        GameObject::setPosition(position);
    } else {
        // Without a body the stored placement is the position, so it is changed directly and the
        // node has to be told here.
        m_placementPosition = Position{position.x, position.y, m_placementPosition.z};
        notifyNodeMoved();
    }
}

void Checkpoint::setPosition(const Position& requested) {
    World* world = this->world();
    Position at{requested.x, requested.y, 0.0f};
    if (world) {
        // A start or end checkpoint dragged onto or past its border pushes the border along, then
        // takes the x the border really reached, so the border's own limits hold for both. A
        // middle one stops just short of the end point: with the end at 50, a request for 60 gives
        // 49.99.
        if (role == Start && world->checkpoints().borderLeft() &&
            world->checkpoints().borderLeft()->position().x >= requested.x) {
            world->checkpoints().borderLeft()->setPosition(requested);
            at.x = world->checkpoints().borderLeft()->position().x;
        } else if (role == End && world->checkpoints().borderRight() &&
                   requested.x >= world->checkpoints().borderRight()->position().x) {
            world->checkpoints().borderRight()->setPosition(requested);
            at.x = world->checkpoints().borderRight()->position().x;
        } else if (role == Middle && world->checkpoints().endPoint()) {
            at.x = std::min(requested.x, world->checkpoints().endPoint()->position().x - 0.01f);
        }
    }
    // Taken before the move, since position() changes with it, and from the limited x. A
    // checkpoint at 10 asked to go to 14 but held at 12 shifts its starts by 2, not 4.
    const float dx = at.x - position().x;
    moveTo(at);
    // The starts go along by as much, keeping their places beside the checkpoint.
    for (MultiplayerStart* start : multiplayerStarts) {
        if (start) {
            const Position old = start->position();
            start->moveWithCheckpoint(Position{old.x + dx, old.y, old.z});
        }
    }
    computeSpawnPoint();
    // In the editor the end point follows the end checkpoint in x and keeps its own y. The flag is
    // up only during that call, marking the move as one started from here.
    if (role == End && editingWorld() && world->checkpoints().endPoint()) {
        GameObject* end = world->checkpoints().endPoint();
        m_movingEndPoint = true;
        end->setPosition(Position{at.x, end->position().y, 0.0f});
        m_movingEndPoint = false;
        end->storePlacementFromBody();
        world->onObjectAdded(end);
    }
}

// Unlike setPosition(), this applies no border or end point limits, leaves the end point where it
// is and does not recompute the spawn point.
void Checkpoint::moveWithStarts(const Position& position) {
    const float dx = position.x - this->position().x;
    moveTo(position);
    for (MultiplayerStart* start : multiplayerStarts) {
        if (start) {
            const Position old = start->position();
            start->moveWithCheckpoint(Position{old.x + dx, old.y, old.z});
        }
    }
}

void Checkpoint::computeSpawnPoint() {
    const Position at = position();
    // The qualifier is needed: inside the class the member of the same name hides the free
    // function.
    const SpawnPoint spawn = q::computeSpawnPoint(world(), at.x, at.y);
    spawnX = spawn.x;
    spawnY = spawn.y;
    spawnAngle = spawn.angle;
}

// With forced set, the same role is applied again, which refreshes the icon and brings the starts
// in line with the role. Starts that already exist are kept; only empty slots are filled.
void Checkpoint::setRole(int32_t newRole, bool forced) {
    // Roles are given in the editor only: in play a checkpoint keeps the role its level gives it.
    if (!editingWorld() || (newRole == role && !forced)) {
        return;
    }
    role = newRole;
    replaceIcon();
    if (singlePlayer()) {
        return;
    }
    if (role == End) {
        removeStarts();
        return;
    }
    for (size_t slot = 0; slot < multiplayerStarts.size(); ++slot) {
        if (!multiplayerStarts[slot]) {
            addStart(slot, false);
        }
    }
}

// Rebuilds the starts at their default places, losing any earlier placement. The mode is not
// checked here, so the caller decides whether starts are wanted.
void Checkpoint::setMultiplayerStarts(bool create) {
    if (role == End) {
        return;
    }
    removeStarts();
    if (!create) {
        return;
    }
    for (size_t slot = 0; slot < multiplayerStarts.size(); ++slot) {
        addStart(slot, true);
    }
}

// Index 0 is the checkpoint's own spawn point, and 1 to 3 map to slots 0 to 2, so index 2 reads
// slot 1. An index outside that range or an empty slot falls back to the checkpoint's own point.
SpawnPoint Checkpoint::spawnPointFor(int32_t index) const {
    if (index <= 0 || index > 3 || !multiplayerStarts[static_cast<size_t>(index - 1)]) {
        return spawnPoint();
    }
    return multiplayerStarts[static_cast<size_t>(index - 1)]->spawnPoint();
}

// Compares the starts only; the checkpoint's own point counts just when there are none. On equal x
// the lower slot wins.
SpawnPoint Checkpoint::leftmostSpawnPoint() const {
    const MultiplayerStart* best = nullptr;
    for (const MultiplayerStart* start : multiplayerStarts) {
        if (start && (!best || start->spawnX < best->spawnX)) {
            best = start;
        }
    }
    return best ? best->spawnPoint() : spawnPoint();
}

// True in co-op only; in other modes an inactive first player changes nothing here.
bool Checkpoint::firstPlayerAbsent() const {
    const World* world = this->world();
    return world && world->levelInfo() && world->levelInfo()->mode() == GameMode::Coop &&
           !isPlayerIndexActive(*world, 0);
}

void Checkpoint::applyPlayerPresence() {
    if (firstPlayerAbsent()) {
        checkpointshared::takeOutOfPlay(world(), linkedObjects);
    }
    for (MultiplayerStart* start : multiplayerStarts) {
        if (start) {
            start->applyPlayerPresence();
        }
    }
}

void Checkpoint::unlinkObject(GameObject* object) {
    checkpointshared::unlink(this, linkedObjects, object);
}

void installCheckpointHooks() {
    ElementLists::Hooks hooks;
    hooks.order = 100;
    // A link to an object that is gone would be followed at the next reset.
    hooks.objectRemoved = [](World& world, GameObject* removed) {
        for (GameObject* object : world.checkpoints().list()) {
            // Entries of the list that are not of this class are skipped. Starts hold links of
            // their own, so they are cleared separately from the checkpoint's.
            auto* checkpoint = dynamic_cast<Checkpoint*>(object);
            if (!checkpoint) {
                continue;
            }
            checkpoint->unlinkObject(removed);
            for (MultiplayerStart* start : checkpoint->multiplayerStarts) {
                if (start) {
                    start->unlinkObject(removed);
                }
            }
        }
    };
    ElementLists::install(hooks);
}

// The order of the fields must match readRecord(). No position is written: for records above
// version 4 the reader uses the placement the object already has.
int32_t Checkpoint::writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    buffer.appendByte(static_cast<uint8_t>(role));
    if (role != End) {
        buffer.appendFloat(spawnX);
        buffer.appendFloat(spawnY);
        buffer.appendFloat(spawnAngle);
        buffer.appendByte(freeRespawn ? 1 : 0);
        if (hasStarts()) {
            for (const MultiplayerStart* start : multiplayerStarts) {
                if (!start) {
                    // The reader expects one entry for every slot, so a gap makes the write fail
                    // instead of shifting what follows.
                    return 1;
                }
                start->writeRecord(buffer, saveMap);
            }
        }
    }
    checkpointshared::writeLinks(buffer, linkedObjects, saveMap);
    return 0;
}

int32_t Checkpoint::readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                               const ObjectSet& created) {
    // Older layouts differ by version: 3 and 4 carry the position, the respawn flag starts at 4
    // and the links at 8.
    if (version < 3) {
        return 1;
    }
    role = buffer.readByte();
    bool startsBesideIt = false;
    Position at = m_placementPosition;
    if (version <= 4) {
        at.x = CheckedRead::coordinate(buffer);
        at.y = CheckedRead::coordinate(buffer);
    }
    if (role != End) {
        if (version <= 4) {
            checkpointshared::readSpawn(buffer, spawnX, spawnY, spawnAngle);
        } else {
            checkpointshared::readSpawn(buffer, spawnX, spawnY, spawnAngle);
        }
        if (version >= 4) {
            freeRespawn = buffer.readByte() != 0;
        }
        // The record carries the starts when its file's mode has them (a template's mode may not be
        // the level's): the level keeps them when its mode has them, and drops them otherwise; a
        // level whose mode has them where the record has none gives the checkpoint starts beside it.
        const bool wanted = !singlePlayer();
        // A negative setting means the file's mode is not given, and the level's own mode is
        // assumed. With 0 in a level that has starts, nothing is read and the starts are added
        // further down.
        const bool recorded = LevelFile::sRecordStarts < 0 ? wanted : LevelFile::sRecordStarts != 0;
        if (recorded && wanted) {
            World* world = this->world();
            for (size_t slot = 0; slot < multiplayerStarts.size(); ++slot) {
                if (!multiplayerStarts[slot]) {
                    multiplayerStarts[slot] = new MultiplayerStart(this, static_cast<int32_t>(slot));
                    world->addObject(multiplayerStarts[slot], false, true);
                    m_startInWorld[slot] = true;
                }
                if (int32_t result = multiplayerStarts[slot]->readRecord(version, buffer, objects, created)) {
                    return result;
                }
            }
        } else if (recorded) {
            // The unwanted entries still have to be consumed, or the links after them would be
            // read from the wrong place.
            for (size_t slot = 0; slot < multiplayerStarts.size(); ++slot) {
                MultiplayerStart::skipRecord(version, buffer);
            }
        }
        startsBesideIt = wanted && !recorded;
    } else {
        removeStarts();
    }
    if (version >= 8) {
        checkpointshared::readLinks(buffer, this, linkedObjects, objects);
    }
    // Checked before anything is built, so a short record creates no body and no default starts.
    if (buffer.failed()) {
        return 1;
    }
    setPlacementAll(at, 0.0f, m_placementScale.x, m_placementScale.y);
    createBody(at, 0.0f);
    // Left until now because addStart() places the starts relative to the position set just above.
    // Those made by the constructor are removed first, since addStart() overwrites the slots.
    if (startsBesideIt) {
        removeStarts();
        for (size_t slot = 0; slot < multiplayerStarts.size(); ++slot) {
            addStart(slot, true);
        }
    }
    // Forced because the role was assigned directly while reading, so a plain call would see no
    // change and return.
    setRole(role, true);
    GameObject::storePlacementFromBody();
    return buffer.failed() ? 1 : 0;
}

} // namespace q
