/*
 * Keeps a stack of autorelease pools in an Array and sends additions and removals to the top one.
 * The manager appears on first use and its first pool on the first addition, so no set-up call is
 * needed.
 */
#include "engine/core/PoolManager.h"

#include "engine/core/Array.h"
#include "engine/core/AutoreleasePool.h"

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
    for (Object* pool : *manager->m_pools)
        static_cast<AutoreleasePool*>(pool)->clear();
    manager->m_current = nullptr;
    g_poolManager = nullptr;
    delete manager;
}

PoolManager::PoolManager() : m_pools(new Array()) {}

PoolManager::~PoolManager() {
    m_pools->release();
}

unsigned PoolManager::poolCount() const {
    return m_pools->count();
}

void PoolManager::push() {
    auto* pool = new AutoreleasePool();
    m_current = pool;
    m_pools->addObject(pool);
    // The array holds its own reference, so dropping the creation reference leaves the stack as
    // the pool's owner.
    pool->release();
}

void PoolManager::pop() {
    if (!m_current)
        return;
    uint32_t n = m_pools->count();
    m_current->clear();
    // With two pools, index 1 is removed and index 0 becomes current; a lone pool is emptied but
    // stays.
    if (n > 1) {
        m_pools->removeObjectAtIndex(n - 1);
        m_current = static_cast<AutoreleasePool*>(m_pools->objectAtIndex(n - 2));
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
