/*
 * Answers questions about a world and builds small pieces such as icons, static bodies and opacity
 * bytes for scenery objects. The world queries accept null and fall back to a neutral answer. For
 * an editor world exactly one of editing and editorPlaying holds, since the first is defined as
 * the negation of the second.
 */
#include "game/elements/scenery/SceneryContext.h"

#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldServices.h"
#include "game/world/physics/ShapeCache.h"
#include "services/gamedata/GameDocuments.h"

#include <algorithm>
#include <cstring>

namespace q::scenery {

bool inEditor(const World* world) {
    return world && world->m_editor;
}

bool editorPlaying(const World* world) {
    return inEditor(world) && WorldServices::editorPlays();
}

bool editing(const World* world) {
    return inEditor(world) && !editorPlaying(world);
}

WorldRenderer* renderLayer(const World* world) {
    return world ? world->m_renderLayer : nullptr;
}

int32_t renderTagOf(const GameObject* object) {
    const World* world = object ? object->world() : nullptr;
    return world ? world->renderTagOf(object) : 0;
}

TimeOfDay timeOfDay(const World* world) {
    return world && world->levelInfo() ? world->levelInfo()->timeOfDay() : TimeOfDay::Dawn;
}

XmlNode* toolDefinition(const char* name) {
    // Each step tolerates null, so a document that is not loaded gives null like a missing element
    // does.
    XmlNode* root = toolsDocument.first_node();
    XmlNode* general = root ? root->first_node("general") : nullptr;
    return general ? general->first_node(name) : nullptr;
}

bool hasId(const XmlNode* child, int32_t id, bool absentIsZero) {
    // Tested apart, because the default 0 of xmlIntAttribute would make a child without an id
    // match id 0.
    if (!xmlTextAttribute(child, "id")) {
        return absentIsZero && id == 0;
    }
    return xmlIntAttribute(child, "id", 0) == id;
}

Color3B colourOfId(const XmlNode* list, int32_t id, bool lastWins, Color3B fallback) {
    Color3B found = fallback;
    for (const XmlNode* child = list ? list->first_node() : nullptr; child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element || !hasId(child, id, false)) {
            continue;
        }
        found = xmlColorAttributes(child);
        // Going on lets a later child with the same id overwrite this colour.
        if (!lastWins) {
            break;
        }
    }
    return found;
}

b2Body* makeStaticBody(GameObject* owner, const Position& position, float angle) {
    World* world = owner ? owner->world() : nullptr;
    return world ? world->createStaticBody(owner, position, angle) : nullptr;
}

engine::Sprite* placedIconSprite(const XmlNode* definition, const b2Body* body) {
    engine::Sprite* sprite = spriteOfFrame(xmlTextAttributeOr(definition, "gfx", ""));
    if (!sprite || !body) {
        return sprite;
    }
    const b2Vec2 p = body->GetPosition();
    sprite->setPositionXY(p.x * pointsPerMetre, p.y * pointsPerMetre);
    // Box2D counts angles in radians and counterclockwise, the sprite in degrees with the opposite
    // sign: a quarter turn of the body gives -90.
    sprite->setRotation(-body->GetAngle() * radiansToDegrees);
    sprite->setAnchorPoint(
        ShapeCache::instance().anchorPoint(xmlTextAttributeOr(definition, "collision", ""), false));
    return sprite;
}

uint8_t opacityByte(float opacity) {
    // Clamped before the cast, since a float outside the byte's range has no defined conversion.
    // The fraction is cut off: 0.5 gives 127.
    return static_cast<uint8_t>(std::clamp(opacity, 0.0f, 1.0f) * 255.0f);
}

std::string shapeBaseName(const XmlNode* definition) {
    if (const char* collision = xmlTextAttribute(definition, "collision")) {
        return collision;
    }
    const std::string file = xmlTextAttributeOr(definition, "filename", "");
    // "rock.png" gives "rock"; a name of four characters or fewer gives an empty string.
    return file.size() > 4 ? file.substr(0, file.size() - 4) : std::string();
}

engine::Sprite* spriteOfFrame(const std::string& frameName) {
    engine::SpriteFrame* frame = engine::SpriteFrameCache::instance()->findFrame(frameName);
    return frame ? engine::Sprite::createWithFrame(frame) : nullptr;
}

} // namespace q::scenery
