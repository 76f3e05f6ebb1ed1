#pragma once

#include <vector>

namespace engine {

class AutoreleasePool;
class Object;

// The process-wide stack of autorelease pools. The director drains the current
// pool once per frame; the last pool is never removed.
class PoolManager {
public:
    static PoolManager* instance();
    // Clears every pool and destroys the manager; the next use makes a new one.
    static void purge();

    void push();
    void pop();
    void addObject(Object* object);
    void removeObject(Object* object);

    AutoreleasePool* currentPool() const { return m_current; }
    unsigned poolCount() const;

private:
    PoolManager();
    ~PoolManager();

    std::vector<AutoreleasePool*> m_pools; // each holds one reference
    AutoreleasePool* m_current = nullptr;
};

} // namespace engine
