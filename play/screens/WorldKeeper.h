#pragma once

#include "engine/scene/node/Node.h"

#include <memory>

class World;

// Keeps a world alive between screens: a loading scene takes the world from the screen it leaves
// and gives it to the screen it builds. A game scene adopts it; any other screen gets a keeper as a
// child (tag kTag), which owns the world and holds its render layer, and destroys the world first.
class WorldKeeper : public engine::Node {
public:
    static constexpr int32_t kTag = 0x574B;

    // A keeper of the world and its render layer (held while the keeper lives).
    static WorldKeeper* create(std::unique_ptr<World> world);
    ~WorldKeeper() override;

    World* world() const { return m_world.get(); }
    std::unique_ptr<World> releaseWorld();

    // The world that the scene owns (a game scene's adopted one, or its keeper's), taken out of it;
    // null when the scene owns none or another world.
    static std::unique_ptr<World> takeWorld(engine::Node* scene, const World* world);
    // Gives the world to the scene: a game scene adopts it, another gets a keeper child.
    static void giveWorld(engine::Node* scene, std::unique_ptr<World> world);

private:
    std::unique_ptr<World> m_world;
    engine::Node* m_renderLayer = nullptr;
};
