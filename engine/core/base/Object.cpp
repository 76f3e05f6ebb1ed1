#include "engine/core/base/Object.h"

#include "engine/core/base/DataVisitor.h"
#include "engine/core/base/PoolManager.h"

namespace engine {

namespace {
uint32_t g_lastObjectId = 0;
}

Object::Object() : m_objectId(++g_lastObjectId) {}

Object::~Object() {
    // Deleted while still waiting in a pool: take every entry out so the pool's
    // clear does not touch this object any more.
    if (m_pendingCount != 0)
        PoolManager::instance()->removeObject(this);
}

void Object::release() {
    if (m_referenceCount-- == 1)
        delete this;
}

Object* Object::autorelease() {
    PoolManager::instance()->addObject(this);
    return this;
}

Object* Object::copy() {
    return makeCopy(nullptr);
}

bool Object::isSameObject(const Object* other) const {
    return other == this;
}

void Object::acceptVisitor(DataVisitor& visitor) {
    visitor.visitObject(this);
}

void Object::update(float) {}

} // namespace engine
