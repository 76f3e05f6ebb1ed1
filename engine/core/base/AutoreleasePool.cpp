#include "engine/core/base/AutoreleasePool.h"

#include <algorithm>

namespace engine {

AutoreleasePool::AutoreleasePool() = default;

AutoreleasePool::~AutoreleasePool() {
    clear();
}

void AutoreleasePool::addObject(Object* object) {
    m_objects.push_back(object);
    ++object->m_pendingCount;
}

void AutoreleasePool::removeObject(Object* object) {
    for (uint32_t i = 0; i < object->m_pendingCount; ++i) {
        auto found = std::find(m_objects.begin(), m_objects.end(), object);
        if (found != m_objects.end())
            m_objects.erase(found);
    }
}

void AutoreleasePool::clear() {
    if (m_objects.empty())
        return;
    for (size_t i = m_objects.size(); i-- > 0;)
        if (Object* object = m_objects[i])
            --object->m_pendingCount;
    // Last first; an entry is gone before its release, so a destructor that autoreleases again
    // appends behind the walk and is released in it too.
    while (!m_objects.empty()) {
        Object* object = m_objects.back();
        m_objects.pop_back();
        if (object)
            object->release();
    }
}

} // namespace engine
