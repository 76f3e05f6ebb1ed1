/*
 * Finds an object's definition node and, while a level is being edited, gives the object a static
 * picking body and an icon. Both visuals read their shape and frame from definition, so that has
 * to be set first. createEditorBody must run before createEditorIcon, which does nothing without a
 * body.
 */
#include "game/logic/LogicObject.h"

#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/physics/ShapeCache.h"
#include "services/gamedata/GameData.h"
#include "services/gamedata/XmlElements.h"

namespace q::SignalSystem {

const XmlNode* LogicObject::lookUpDefinition(const char* group, const char* key) {
    // The definition files are read by GameData; make sure it exists.
    GameData::instance();
    const XmlNode* kinds = firstChildElement(rootElement(&toolsDocument), group);
    return kinds ? firstChildElement(kinds, key) : nullptr;
}

bool LogicObject::editorPlaying() {
    return WorldServices::editorPlays();
}

bool LogicObject::editorVisualsWanted() const {
    const World* world = this->world();
    return world && world->levelBeingEdited();
}

void LogicObject::createEditorBody(const Position& position, float angle) {
    // The placement is stored before the editor check, so it is kept in play as well, where no
    // body is made.
    setPlacement(position, angle);
    setTransform(position, angle);
    World* world = this->world();
    if (!editorVisualsWanted() || !world->m_physicsWorld) {
        return;
    }
    // A repeated call replaces the earlier body instead of leaving a second one in the physics
    // world.
    destroyBody();
    m_body = world->createStaticBody(this, position, angle);
    world->tagBody(this);
    ShapeCache::instance().attachFixtures(m_body, xmlTextAttributeOr(definition, "collision", ""), false,
                                          1.0f);
    // Follows the attaching of the fixtures, because the bounding radius is taken from the
    // finished body.
    storePlacementFromBody();
    computeBoundingRadius();
}

void LogicObject::createEditorIcon() {
    World* world = this->world();
    if (!world || !world->m_editor || !m_body) {
        return;
    }
    // The frame of the definition's "gfx" (kinds may name themselves otherwise).
    engine::Sprite* sprite = makeBodyIcon(
        xmlTextAttributeOr(definition, "gfx", ""),
        ShapeCache::instance().anchorPoint(xmlTextAttributeOr(definition, "collision", ""), false));
    if (sprite && world->m_renderLayer) {
        // -999: the sprite's order within its band is its draw order.
        world->m_renderLayer->addSprite(sprite, layer(), zOrder(), -999, false);
    }
}

} // namespace q::SignalSystem
