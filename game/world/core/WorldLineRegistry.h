#pragma once

#include <cstdint>

namespace q {
class GameObject;
}

// What the world tells the registry of the editor's connection lines (objects of type 14) that an
// editor world owns. The editor installs its registry into the world (World::m_lineRegistry); a
// world without one has no lines.
class WorldLineRegistry {
public:
    virtual ~WorldLineRegistry() = default;
    // A line (type 14) was added to the world.
    virtual void registerLine(q::GameObject* line) = 0;
    // The world's add hook ran for the object.
    virtual void onObjectAdded(q::GameObject* object) = 0;
    // The world removes the object with detach, before it is deleted.
    virtual void onObjectRemoved(q::GameObject* object) = 0;
    // The level is cleared for loading: every line leaves the world.
    virtual void clear() = 0;
    // The level is cleared for a restart.
    virtual void destroyLineBodies() = 0;
    // Every world reset, with its flag word.
    virtual void resetLines(uint32_t resetFlags) = 0;
    // The visibility mask's lines bit.
    virtual void setLinesVisible(bool visible) = 0;
};
