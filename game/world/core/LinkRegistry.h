#pragma once

#include "game/objects/core/GameObject.h"

#include <vector>

class ByteBuffer;
class World;

// Pairs of objects that keep a fixed relative placement: a follower moves with its leader.
class LinkRegistry {
public:
    struct Link {
        q::GameObject* follower = nullptr;
        q::GameObject* leader = nullptr;
        float offsetX = 0.0f;
        float offsetY = 0.0f;
        float depthDelta = 0.0f;
        float angleDelta = 0.0f;
        float leaderAngle = 0.0f;
    };

    // The world whose objects the links tie (null for a registry on its own).
    explicit LinkRegistry(World* world = nullptr) : m_world(world) {}

    void link(q::GameObject* follower, q::GameObject* leader);
    void unlink(q::GameObject* follower, q::GameObject* leader);
    void removeObject(q::GameObject* object);
    void refresh(q::GameObject* object);
    // Moves every follower to its leader.
    void apply();
    void clear() { m_links.clear(); }
    // Puts a link back at its former place in the list (at the end when the list is shorter now);
    // nothing when the pair is linked already.
    void restore(const Link& link, size_t position);

    // RELA: nothing without links; else a count and 24 bytes per link whose two objects exist.
    // Avatars of player slots 0 to 3 are written as -2 to -5.
    int32_t writeChunk(ByteBuffer& buffer, const q::SaveMap& saveMap) const;
    // Never fails: unresolved references drop their link; a link to the avatar of an absent
    // player queues its other object for removal.
    int32_t readChunk(ByteBuffer& buffer, const q::ObjectTable& objects);

    const std::vector<Link>& links() const { return m_links; }
    bool applying = false;
    bool moveSelectedFollowers = false;
    // While set, refresh keeps the offsets it would capture (the editor re-runs the add hook of
    // objects that did not move).
    bool suspendCapture = false;

private:
    static void capture(Link& link);
    World* m_world = nullptr;
    std::vector<Link> m_links;
};
