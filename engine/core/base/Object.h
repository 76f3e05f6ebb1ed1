#pragma once

#include "engine/core/base/Copying.h"

#include <cstdint>

namespace engine {

class DataVisitor;

// Reference-counted base of the engine's objects. A new object has a count of 1;
// autorelease hands that reference to the current pool, which drops it at the end
// of the frame.
class Object : public Copying {
public:
    Object();
    ~Object() override;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    virtual bool isSameObject(const Object* other) const;
    virtual void acceptVisitor(DataVisitor& visitor);
    virtual void update(float dt);

    void retain() { ++m_referenceCount; }
    void release();
    Object* autorelease();
    Object* copy();

    uint32_t objectId() const { return m_objectId; }
    int32_t scriptObjectId() const { return m_scriptObjectId; }
    uint32_t retainCount() const { return m_referenceCount; }
    uint32_t pendingCount() const { return m_pendingCount; }

private:
    friend class PoolManager;
    friend class AutoreleasePool;

    uint32_t m_objectId;
    int32_t m_scriptObjectId = 0; // stays 0: no script engine is ever installed
    uint32_t m_referenceCount = 1;
    uint32_t m_pendingCount = 0;
};

// Retains the new value before releasing the old one.
template <class T> void assignRetained(T*& slot, T* value) {
    if (value)
        value->retain();
    if (slot)
        slot->release();
    slot = value;
}

// Releases what the slot holds, if anything, and empties it.
template <class T> void releaseSlot(T*& slot) {
    if (slot) {
        slot->release();
        slot = nullptr;
    }
}

} // namespace engine
