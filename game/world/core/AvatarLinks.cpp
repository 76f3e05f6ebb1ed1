// The ties of level objects to the players' avatars, kept across a new set of avatars: the avatars
// go with every attempt (and with the editor's player changes), the joints and links that named
// them are tied to the new ones.
#include "game/world/core/Joint.h"
#include "game/world/core/JointRegistry.h"
#include "game/world/core/LinkRegistry.h"
#include "game/world/core/World.h"

#include <algorithm>

using q::GameObject;

namespace {

// A player's avatar: the index of its player (0 to 3), else -1.
int32_t avatarPlayer(const World& world, const GameObject* object) {
    if (!object || object->typeId() != q::ObjectType::Avatar) {
        return -1;
    }
    return world.playerIndexOf(object);
}

} // namespace

void World::detachAvatarLinks() {
    m_avatarLinks.clear();
    recordAvatarLinks(nullptr);
}

void World::recordAvatarLinksOf(const q::ObjectSet& objects) {
    recordAvatarLinks(&objects);
}

void World::recordAvatarLinks(const q::ObjectSet* only) {
    for (q::Joint* joint : m_joints->joints()) {
        if (only && only->count(joint) == 0) {
            continue;
        }
        for (int32_t end = 0; end < 2; ++end) {
            GameObject* object = end == 0 ? joint->objectA() : joint->objectB();
            const int32_t player = avatarPlayer(*this, object);
            if (player < 0) {
                continue;
            }
            AvatarLinkRecord record;
            record.linkingObject = joint;
            record.slot = end;
            record.playerIndex = player;
            m_avatarLinks.push_back(record);
            m_joints->detachJoint(joint, object);
        }
    }
    // The linker objects, force objects, value sources and editor property lines add their ties to
    // avatars here once their classes exist.
    const std::vector<LinkRegistry::Link>& links = m_links->links();
    for (size_t i = 0; i < links.size(); ++i) {
        if (only && only->count(links[i].follower) == 0 && only->count(links[i].leader) == 0) {
            continue;
        }
        const int32_t follower = avatarPlayer(*this, links[i].follower);
        const int32_t leader = avatarPlayer(*this, links[i].leader);
        if (follower < 0 && leader < 0) {
            continue;
        }
        AvatarLinkRecord record;
        record.slot = follower;
        record.playerIndex = leader;
        record.link = links[i];
        record.linkPosition = i;
        m_avatarLinks.push_back(record);
    }
}

void World::restoreAvatarLinks() {
    // The first avatar of the active player with that index; of the first active player when none
    // has it; null when that player has no avatar (a reset that makes none).
    auto avatarOf = [this](int32_t index) -> GameObject* {
        if (m_activePlayers.empty()) {
            return nullptr;
        }
        Player* player = m_activePlayers.front();
        for (Player* candidate : m_activePlayers) {
            if (candidate->index == index) {
                player = candidate;
                break;
            }
        }
        return player->avatars.empty() ? nullptr : player->avatars.front();
    };
    for (const AvatarLinkRecord& record : m_avatarLinks) {
        if (record.linkingObject) {
            auto* joint = dynamic_cast<q::Joint*>(record.linkingObject);
            GameObject* avatar = avatarOf(record.playerIndex);
            if (joint && avatar) {
                joint->storeConnection(record.slot, avatar);
            }
            continue;
        }
        LinkRegistry::Link link = record.link;
        if (record.slot >= 0) {
            link.follower = avatarOf(record.slot);
        }
        if (record.playerIndex >= 0) {
            link.leader = avatarOf(record.playerIndex);
        }
        if (link.follower && link.leader) {
            m_links->restore(link, record.linkPosition);
        }
    }
}

void World::forgetAvatarInLinkRecords(GameObject* object) {
    if (m_avatarLinks.empty()) {
        return;
    }
    // A joint that goes takes its records along; an avatar that goes leaves its joint ends empty
    // until the records are tied to the next avatars.
    m_avatarLinks.erase(
        std::remove_if(m_avatarLinks.begin(), m_avatarLinks.end(),
                       [object](const AvatarLinkRecord& r) { return r.linkingObject == object; }),
        m_avatarLinks.end());
    if (object->typeId() != q::ObjectType::Avatar) {
        return;
    }
    for (const AvatarLinkRecord& record : m_avatarLinks) {
        auto* joint = dynamic_cast<q::Joint*>(record.linkingObject);
        if (joint && (record.slot == 0 ? joint->objectA() : joint->objectB()) == object) {
            joint->storeConnection(record.slot, nullptr);
        }
    }
}
