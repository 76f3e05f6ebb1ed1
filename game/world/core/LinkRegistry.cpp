/*
 * Holds objects at a fixed placement relative to others. Each link stores an offset and angles
 * taken at one moment; apply turns that offset by however far the leader has rotated since and
 * moves the follower there, while refresh captures the placement anew after an object was moved on
 * its own. The applying flag keeps the two apart, so that a move made by apply is not captured as
 * a new placement. Links hold plain pointers, so removeObject has to run before a linked object is
 * destroyed. The chunk methods save the same records, naming objects by index or player slot.
 */
#include "game/world/core/LinkRegistry.h"

#include "game/objects/core/CheckedRead.h"
#include "game/world/core/World.h"
#include "services/bytes/ByteBuffer.h"

#include <algorithm>
#include <cmath>

using q::GameObject;

namespace {

// The markers every level has. The load completes the markers before the queued objects go, so one
// taken away by a link would leave the level without it (and unable to be saved): a link to an
// absent player never takes one away.
bool isLevelMarker(const GameObject* object) {
    switch (object->typeId()) {
    case q::ObjectType::Checkpoint:
    case q::ObjectType::EndPoint:
    case q::ObjectType::LevelBorderMarker:
    case q::ObjectType::MultiplayerStart:
    case q::ObjectType::Edge:
        return true;
    default:
        return false;
    }
}

} // namespace

// The offset is kept in world axes as seen at this moment, so it means nothing without
// leaderAngle, from which apply works out the turn since then. Both ends must be set.
void LinkRegistry::capture(Link& link) {
    const q::Position f = link.follower->position();
    const q::Position l = link.leader->position();
    link.offsetX = f.x - l.x;
    link.offsetY = f.y - l.y;
    link.depthDelta = f.z - l.z;
    link.angleDelta = link.follower->angle() - link.leader->angle();
    link.leaderAngle = link.leader->angle();
}

void LinkRegistry::link(GameObject* follower, GameObject* leader) {
    if (!leader || !follower) {
        return;
    }
    // Only the exact pair counts as a duplicate, and it keeps its old offsets. An object may
    // follow several leaders; in apply the link latest in the list then decides where it ends up.
    for (const Link& existing : m_links) {
        if (existing.follower == follower && existing.leader == leader) {
            return;
        }
    }
    Link record{follower, leader};
    capture(record);
    m_links.push_back(record);
}

// The offsets go in as stored, without a new capture. The place matters because apply runs in list
// order: when A follows B and B follows C, the link of B must come first for A to reach its final
// place in the same pass.
void LinkRegistry::restore(const Link& link, size_t position) {
    for (const Link& existing : m_links) {
        if (existing.follower == link.follower && existing.leader == link.leader) {
            return;
        }
    }
    m_links.insert(m_links.begin() + static_cast<std::ptrdiff_t>(std::min(position, m_links.size())), link);
}

void LinkRegistry::unlink(GameObject* follower, GameObject* leader) {
    m_links.erase(std::remove_if(m_links.begin(), m_links.end(),
                                 [&](const Link& l) { return l.follower == follower && l.leader == leader; }),
                  m_links.end());
}

void LinkRegistry::removeObject(GameObject* object) {
    m_links.erase(std::remove_if(m_links.begin(), m_links.end(),
                                 [&](const Link& l) { return l.follower == object || l.leader == object; }),
                  m_links.end());
}

void LinkRegistry::refresh(GameObject* object) {
    // A capture during apply would record followers against leaders not yet settled, and the
    // placement would drift. An avatar's own movement never changes the offsets of its links.
    if (applying || suspendCapture || isPlayerAvatar(object)) {
        return;
    }
    for (Link& l : m_links) {
        if (l.follower == object || l.leader == object) {
            capture(l);
        }
    }
}

void LinkRegistry::apply() {
    applying = true;
    World* world = m_world;
    for (const Link& l : m_links) {
        // An avatar can lead, but a link never moves it.
        if (isPlayerAvatar(l.follower)) {
            continue;
        }
        // With an offset of (2, 0) captured at leader angle 0 and the leader now at a quarter
        // turn, d is pi/2 and the rotated offset is (0, 2): the follower has swung round with its
        // leader.
        const float d = l.leader->angle() - l.leaderAngle;
        const float x = std::cos(d) * l.offsetX - std::sin(d) * l.offsetY;
        const float y = std::sin(d) * l.offsetX + std::cos(d) * l.offsetY;
        const q::Position leader = l.leader->position();
        l.follower->setTransform(q::Position{leader.x + x, leader.y + y, leader.z},
                                 l.leader->angle() + l.angleDelta);
        if (world) {
            // The applying flag is still set here, so a refresh reached through this hook captures
            // nothing.
            world->onObjectAdded(l.follower);
        }
    }
    applying = false;
}

namespace {

// An index, or for an avatar of player slot 0 to 3 the slot as -2 to -5, else -1.
int16_t reference(const GameObject* object, const q::SaveMap& saveMap) {
    auto it = saveMap.find(object);
    if (it != saveMap.end()) {
        return static_cast<int16_t>(it->second);
    }
    if (isPlayerAvatar(object)) {
        // Slot 0 gives -2 and slot 3 gives -5, which leaves -1 free to mean no reference.
        return static_cast<int16_t>(-object->world()->playerSlotOf(object) - 2);
    }
    return -1;
}

} // namespace

int32_t LinkRegistry::writeChunk(ByteBuffer& buffer, const q::SaveMap& saveMap) const {
    if (m_links.empty()) {
        return 0;
    }
    // The count is taken in a pass of its own because it precedes the records; both loops must
    // skip the same links or the reader loses its place.
    int16_t count = 0;
    for (const Link& l : m_links) {
        if (l.follower && l.leader) {
            ++count;
        }
    }
    buffer.appendShort(count);
    for (const Link& l : m_links) {
        if (!l.follower || !l.leader) {
            continue;
        }
        buffer.appendShort(reference(l.follower, saveMap));
        buffer.appendShort(reference(l.leader, saveMap));
        buffer.appendFloat(l.offsetX);
        buffer.appendFloat(l.offsetY);
        buffer.appendFloat(l.depthDelta);
        buffer.appendFloat(l.angleDelta);
        buffer.appendFloat(l.leaderAngle);
    }
    return 0;
}

int32_t LinkRegistry::readChunk(ByteBuffer& buffer, const q::ObjectTable& objects) {
    World* world = m_world;
    const uint16_t count = static_cast<uint16_t>(buffer.readShort());
    for (uint16_t i = 0; i < count && !buffer.failed(); ++i) {
        // Braces evaluate their elements from left to right, so the follower's reference is read
        // first, as it was written.
        const int16_t refs[2] = {buffer.readShort(), buffer.readShort()};
        GameObject* resolved[2] = {nullptr, nullptr};
        bool absentPlayer[2] = {false, false};
        for (int side = 0; side < 2; ++side) {
            const int16_t r = refs[side];
            if (r >= 0) {
                // An index beyond the objects read names no object.
                if (static_cast<size_t>(r) < objects.size()) {
                    resolved[side] = objects[static_cast<size_t>(r)];
                }
            } else if (r >= -5 && r <= -2 && world) {
                const auto position = static_cast<size_t>(-r - 2);
                // A player counts as present by position alone: one whose avatar is not there yet
                // keeps the other object (the link itself cannot be made).
                if (world->m_activePlayers.size() <= position) {
                    absentPlayer[side] = true;
                } else if (!world->m_activePlayers[position]->avatars.empty()) {
                    resolved[side] = world->m_activePlayers[position]->avatars.front();
                }
            }
        }
        // The floats are read even when a reference did not resolve, so that the next record
        // starts at the right byte.
        Link record;
        record.follower = resolved[0];
        record.leader = resolved[1];
        record.offsetX = q::CheckedRead::coordinate(buffer);
        record.offsetY = q::CheckedRead::coordinate(buffer);
        record.depthDelta = q::CheckedRead::value(buffer);
        record.angleDelta = q::CheckedRead::value(buffer);
        record.leaderAngle = q::CheckedRead::value(buffer);
        for (int side = 0; side < 2; ++side) {
            // For a leader reference of -3 with one active player, position 1 is absent, and the
            // follower is the object queued for removal.
            GameObject* other = resolved[1 - side];
            if (absentPlayer[side] && other && !isPlayerAvatar(other) && !isLevelMarker(other) && world) {
                world->queueRemoval(other);
            }
        }
        // The saved offsets are used as they are, so the placement does not depend on where the
        // objects stand during the load. A record cut short by the end of the buffer is dropped.
        if (record.follower && record.leader && !buffer.failed()) {
            m_links.push_back(record);
        }
    }
    return 0;
}
