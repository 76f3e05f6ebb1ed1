#pragma once

#include "engine/core/Object.h"

namespace engine {

class Array;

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

    Array* objects() const { return m_objects; }

private:
    Array* m_objects;
};

} // namespace engine
