/*
 * Gives markers their editor body and icon, both of which are made only while the world is being
 * edited. A derived class calls createBody and then createIcon, because the icon needs the body
 * for its transform; in play the first merely stores the placement and the second does nothing.
 */
#include "game/elements/markers/MarkerObject.h"

#include "engine/scene/sprites/Sprite.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/core/WorldServices.h"
#include "game/world/physics/ShapeCache.h"

namespace q {

bool isEditing(const World* world) {
    return world && world->levelBeingEdited();
}

void switchMarkerBody(const World* world, b2Body* body, bool visible, int32_t layer) {
    if (!body) {
        return;
    }
    if (!visible) {
        body->SetEnabled(false);
    } else if (!isEditing(world) || !WorldServices::editedLayer || WorldServices::editedLayer() == layer) {
        body->SetEnabled(true);
    }
}

void MarkerObject::createBody(const Position& position, float angle) {
    // Stored before the editing check, so a marker in play still has its position and angle.
    m_placementPosition = Position{position.x, position.y, 0.0f};
    m_placementAngle = angle;
    World* world = this->world();
    if (!isEditing(world) || !world->m_physicsWorld) {
        return;
    }
    // A repeated call replaces the body instead of adding a second one.
    destroyBody();
    m_body = world->createStaticBody(this, position, angle);
    world->tagBody(this);
    ShapeCache::instance().attachFixtures(m_body, markerShape(), false, 1.0f);
    storePlacementFromBody();
    computeBoundingRadius();
}

void MarkerObject::createIcon(const std::string& frame) {
    World* world = this->world();
    if (!m_body || !isEditing(world)) {
        return;
    }
    engine::Sprite* icon = engine::Sprite::createWithFrameName(frame);
    if (!icon) {
        return;
    }
    icon->setAnchorPoint(ShapeCache::instance().anchorPoint(markerShape(), false));
    setSprite(icon);
    syncNodeTransform(position(), angle());
    if (world->m_renderLayer) {
        world->m_renderLayer->addSprite(icon, layer(), zOrder(), -999, false);
    }
}

} // namespace q
