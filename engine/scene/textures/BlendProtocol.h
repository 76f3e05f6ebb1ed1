#pragma once

#include "engine/scene/textures/BlendFunc.h"

namespace engine {

// A node drawn with a blend function of its own.
class BlendProtocol {
public:
    virtual ~BlendProtocol() = default;
    virtual void setBlendFunc(const BlendFunc& blendFunc) = 0;
    virtual BlendFunc getBlendFunc() const = 0;
};

} // namespace engine
