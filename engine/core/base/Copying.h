#pragma once

namespace engine {

class Object;

// Holder of an already allocated object that a copy is made into (null: allocate one).
struct CopyTarget {
    Object* object = nullptr;
};

// Implemented by the classes whose objects can be copied.
class Copying {
public:
    virtual ~Copying() = default;
    // Returns the copy, owned by the caller; the base class cannot copy and returns null.
    virtual Object* makeCopy(CopyTarget* target);
};

} // namespace engine
