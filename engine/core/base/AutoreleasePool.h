#pragma once

#include "engine/core/base/Object.h"

#include <vector>

namespace engine {

// The objects waiting for the end of the frame; an object autoreleased twice
// stands in it twice.
class AutoreleasePool : public Object {
public:
    AutoreleasePool();
    ~AutoreleasePool() override;

    void addObject(Object* object);
    // Takes every entry of the object out without releasing it.
    void removeObject(Object* object);
    // Releases every pending object.
    void clear();

    const std::vector<Object*>& objects() const { return m_objects; }

private:
    // Each entry holds the reference its caller gave up by autoreleasing.
    std::vector<Object*> m_objects;
};

} // namespace engine
