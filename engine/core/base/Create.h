#pragma once

#include <utility>

namespace engine {

// The one way a `create` function finishes a new object: it runs `init` on the object (a callable
// taking the object and returning whether it initialised), deletes the object when that fails and
// returns null, and otherwise returns it autoreleased. The object comes from the caller's `new`, so
// classes with protected constructors use it from their own static functions:
//
//     return initAndAutorelease(new Sprite(), [&](Sprite* s) { return s->initWithFile(name); });
template <class T, class Init> T* initAndAutorelease(T* object, Init&& init) {
    if (!std::forward<Init>(init)(object)) {
        delete object;
        return nullptr;
    }
    object->autorelease();
    return object;
}

// The `init` for an object that its constructor (or copy) leaves complete.
inline constexpr auto alreadyInitialised = [](auto*) { return true; };

} // namespace engine
