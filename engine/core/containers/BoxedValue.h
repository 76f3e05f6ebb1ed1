#pragma once

#include "engine/core/base/Create.h"
#include "engine/core/base/Object.h"

namespace engine {

// Base of the boxed scalars, so that plain values can sit in arrays and dictionaries.
template <class Derived, class T> class BoxedValue : public Object {
public:
    explicit BoxedValue(T v) : value(v) {}

    static Derived* create(T v) { return initAndAutorelease(new Derived(v), alreadyInitialised); }

    T value;
};

} // namespace engine
