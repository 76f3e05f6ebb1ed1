/*
 * Objects wait in an array, and each counts its own pending entries; clear() lowers those counts
 * before emptying the array, while the objects are still there.
 */
#include "engine/core/AutoreleasePool.h"

#include "engine/core/Array.h"

namespace engine {

AutoreleasePool::AutoreleasePool() : m_objects(new Array()) {}

AutoreleasePool::~AutoreleasePool() {
    m_objects->release();
}

void AutoreleasePool::addObject(Object* object) {
    m_objects->addObject(object);
    ++object->m_pendingCount;
    object->release();
}

// An object added twice has a count of 2, so removal runs twice.
void AutoreleasePool::removeObject(Object* object) {
    for (uint32_t i = 0; i < object->m_pendingCount; ++i)
        m_objects->removeObject(object, false);
}

void AutoreleasePool::clear() {
    if (m_objects->count() == 0)
        return;
    for (uint32_t i = m_objects->count(); i-- > 0;)
        if (Object* object = m_objects->objectAtIndex(i))
            --object->m_pendingCount;
    m_objects->removeAllObjects();
}

} // namespace engine
