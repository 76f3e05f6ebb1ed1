/*
 * Moves ownership of a world between scenes. takeWorld gets it out of a game scene or a keeper
 * child, and giveWorld hands it to the next scene in the same two ways. Both compare world
 * pointers, so a scene holding a different world is left as it is.
 */
#include "play/screens/WorldKeeper.h"

#include "engine/core/base/Create.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "play/screens/GameScene.h"

WorldKeeper* WorldKeeper::create(std::unique_ptr<World> world) {
    return engine::initAndAutorelease(new WorldKeeper, [&](WorldKeeper* keeper) {
        if (!keeper->init() || !world) {
            return false;
        }
        keeper->m_renderLayer = dynamic_cast<engine::Node*>(world->m_renderLayer);
        if (keeper->m_renderLayer) {
            keeper->m_renderLayer->retain();
        }
        keeper->m_world = std::move(world);
        return true;
    });
}

WorldKeeper::~WorldKeeper() {
    // The world goes first, while the retained render layer is still there for its destructor.
    m_world.reset();
    if (m_renderLayer) {
        m_renderLayer->release();
    }
}

std::unique_ptr<World> WorldKeeper::releaseWorld() {
    return std::move(m_world);
}

std::unique_ptr<World> WorldKeeper::takeWorld(engine::Node* scene, const World* world) {
    if (!scene || !world) {
        return nullptr;
    }
    if (auto* game = dynamic_cast<GameScene*>(scene)) {
        // A game scene with another world ends the search here; its children are not searched for
        // a keeper.
        return game->getWorld() == world ? game->releaseWorld() : nullptr;
    }
    auto* keeper = dynamic_cast<WorldKeeper*>(scene->findChildByTag(kTag));
    if (!keeper || keeper->world() != world) {
        return nullptr;
    }
    return keeper->releaseWorld();
}

void WorldKeeper::giveWorld(engine::Node* scene, std::unique_ptr<World> world) {
    if (!scene || !world) {
        return;
    }
    if (auto* game = dynamic_cast<GameScene*>(scene); game && game->getWorld() == world.get()) {
        game->adoptWorld(std::move(world));
        return;
    }
    // The raw pointer is saved because the move leaves world empty, and m_scene is set through it
    // below.
    World* given = world.get();
    if (WorldKeeper* keeper = create(std::move(world))) {
        scene->addChildWithZAndTag(keeper, -1000, kTag);
        given->m_scene = scene;
    }
}
