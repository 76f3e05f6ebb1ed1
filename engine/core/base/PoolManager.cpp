/*
 * Runs the stack of autorelease pools in which deferred releases wait. Additions and removals go
 * to the current pool, the top of the vector, and the first addition pushes a pool if there is
 * none. Each vector entry carries the reference from its pool's creation, which pop or the
 * destructor gives up.
 */
#include "engine/core/base/PoolManager.h"

#include "engine/core/base/AutoreleasePool.h"

#include <cstddef>

namespace engine {

namespace {
PoolManager* g_poolManager = nullptr;
}

PoolManager* PoolManager::instance() {
    if (!g_poolManager)
        g_poolManager = new PoolManager();
    return g_poolManager;
}

void PoolManager::purge() {
    PoolManager* manager = g_poolManager;
    if (!manager)
        return;
    // Objects are released while the manager is still registered, so destructors that reach
    // instance() find this one instead of creating another.
    for (AutoreleasePool* pool : manager->m_pools)
        pool->clear();
    manager->m_current = nullptr;
    g_poolManager = nullptr;
    delete manager;
}

PoolManager::PoolManager() = default;

PoolManager::~PoolManager() {
    while (!m_pools.empty()) {
        AutoreleasePool* pool = m_pools.back();
        m_pools.pop_back();
        pool->release();
    }
}

unsigned PoolManager::poolCount() const {
    return static_cast<unsigned>(m_pools.size());
}

void PoolManager::push() {
    auto* pool = new AutoreleasePool();
    m_current = pool;
    m_pools.push_back(pool);
}

void PoolManager::pop() {
    if (!m_current)
        return;
    const size_t n = m_pools.size();
    m_current->clear();
    if (n > 1) {
        AutoreleasePool* popped = m_pools.back();
        m_pools.pop_back();
        popped->release();
        // With n = 2, the pool that was at index 1 is gone and index 0 becomes current.
        m_current = m_pools[n - 2];
    }
}

void PoolManager::addObject(Object* object) {
    if (!m_current)
        push();
    m_current->addObject(object);
}

void PoolManager::removeObject(Object* object) {
    if (m_current)
        m_current->removeObject(object);
}

} // namespace engine
