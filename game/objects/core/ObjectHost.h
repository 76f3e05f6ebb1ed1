#pragma once

#include <cstdint>

class b2World;

namespace engine {
class Sprite;
}

namespace q {

class GameObject;

// What a level object needs of the world that holds it: the Box2D world its body lives in, the
// render layer its sprite is registered with, the layer records and the joint registry. The world
// installs itself as the current host; level objects built without a world (tests, tools) find
// none and keep to their own fields. Rendering goes only through here, so objects run headless.
class ObjectHost {
public:
    virtual ~ObjectHost() = default;

    static ObjectHost* current() { return s_current; }
    static void setCurrent(ObjectHost* host) { s_current = host; }

    virtual b2World* physicsWorld() = 0;
    // Takes the sprite out of the render layer (the object releases it afterwards).
    virtual void removeSprite(engine::Sprite* sprite) = 0;
    // The sprite moved: the render layer re-files it.
    virtual void spriteMoved(engine::Sprite* sprite) = 0;
    virtual void reorderSprite(engine::Sprite* sprite, int32_t z, int32_t layer, int32_t renderTag) = 0;
    virtual int32_t renderTagOf(const GameObject* object) const = 0;
    virtual void moveObjectToLayer(GameObject* object, int32_t newLayer) = 0;

private:
    static inline ObjectHost* s_current = nullptr;
};

} // namespace q
