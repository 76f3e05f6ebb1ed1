#pragma once

#include "game/objects/core/GameObject.h"
#include "game/world/core/KeepSet.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class ByteBuffer;
class World;

// The level logic as the world sees it. The logic library (above the world) implements it and
// installs the maker; every World made afterwards owns one, made by its constructor. Without a
// maker the world runs without level logic.
class WorldLogic {
public:
    // The objects the world found inside its keep window this tick.
    using KeepSet = ::KeepSet;

    virtual ~WorldLogic() = default;

    // Registration, from World::addObject and World::removeObject (every removed object).
    virtual void objectAdded(q::GameObject* object) = 0;
    virtual void objectRemoved(q::GameObject* object) = 0;
    // From the world's activation of a logic object.
    virtual void activate(q::GameObject* object) = 0;
    // After a level was read, and when test play starts.
    virtual void start() = 0;
    // From World::reset, with the checkpoint-restart flag.
    virtual void restart(bool checkpointRestart) = 0;
    virtual void updateActive() = 0;
    // Once per tick after the world's activation pass.
    virtual void step(const KeepSet& physicsKeep, const KeepSet& layerKeep) = 0;
    // For every pair of objects that touched in the physics step, while hitContactsWanted().
    virtual void processHitContact(q::GameObject* a, q::GameObject* b) = 0;
    // False when processHitContact would do nothing, so that the contact dispatch skips the call:
    // the logic says true whenever a taker of hit contacts may have come, and may say false once it
    // has none.
    bool hitContactsWanted() const { return m_hitContactsWanted; }
    // Before the last tick of a frame: the logic objects with bodies in play keep their transform.
    virtual void snapshotTriggers() = 0;
    // After the frame's ticks: their displays between the kept and the current transform.
    virtual void interpolateTriggers(float fraction) = 0;
    // The editor's visuals of the logic objects (the visibility mask's bit 3).
    virtual void setVisible(bool visible) = 0;
    // From World::clearObjects: the logic objects' bodies; and, when the level goes, forgetting
    // every logic object (the world deletes them).
    virtual void destroyBodies() = 0;
    virtual void clear() = 0;
    // The SIGN chunk's payload (empty: no chunk) and its reading: the records of the objects just
    // read (created) in the network's list order.
    virtual int32_t writeChunk(ByteBuffer& buffer, const q::SaveMap& saveMap) = 0;
    virtual int32_t readChunk(int32_t version, ByteBuffer& buffer, const q::ObjectTable& objects,
                              const q::ObjectSet& created) = 0;

    static inline std::function<std::unique_ptr<WorldLogic>(World& world)> maker;

protected:
    bool m_hitContactsWanted = false;
};

// Whether a World::reset with these flags resumes play at a checkpoint other than the first
// (checkpointIndex is where play resumes): the flag the objects' restart reset is given.
bool isCheckpointRestart(uint32_t resetFlags, int32_t checkpointIndex);
