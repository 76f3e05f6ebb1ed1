#pragma once

#include "engine/scene/textures/BlendProtocol.h"

namespace engine {

class Texture2D;

// A node drawn from one texture.
class TextureProtocol : public BlendProtocol {
public:
    virtual Texture2D* getTexture() const = 0;
    virtual void setTexture(Texture2D* texture) = 0;
};

} // namespace engine
