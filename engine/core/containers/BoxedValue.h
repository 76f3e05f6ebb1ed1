#pragma once

#include "engine/core/base/Object.h"

namespace engine {

// Base of the boxed scalars, so that plain values can sit in arrays and dictionaries.
template <class Derived, class T> class BoxedValue : public Object {
public:
    explicit BoxedValue(T v) : value(v) {}

    static Derived* create(T v) {
        auto* boxed = new Derived(v);
        boxed->autorelease();
        return boxed;
    }

    T value;
};

} // namespace engine
