/*
 * Builds the pieces that line a level's floor and ceiling and passes hard hits on them to the
 * world. A piece comes from the row constructor, which draws its definition at random, or from a
 * saved record; both then run createSprite, createBody and placeFromBody in that order. The
 * definition and the mirroring must be settled first, because sprite and fixtures are both chosen
 * by them. The body holds the transform, and placeFromBody copies it to the stored placement and
 * the sprite.
 */
#include "game/elements/markers/Edge.h"

#include "engine/scene/sprites/Sprite.h"
#include "game/objects/core/CheckedRead.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/physics/ContactListener.h"
#include "game/world/physics/ShapeCache.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"

#include <algorithm>
#include <cstring>

namespace q {

namespace {

constexpr float kPi = 3.14159265358979f;

// Gives the first definition rather than the element around them; callers walk on with
// nextSiblingElement.
XmlNode* edgeDefinitions() {
    return firstChildElement(firstChildElement(rootElement(&obstaclesDocument), "edges"));
}

XmlNode* definitionById(int32_t id) {
    for (XmlNode* edge = edgeDefinitions(); edge; edge = nextSiblingElement(edge)) {
        if (xmlIntAttribute(edge, "id", 0) == id) {
            return edge;
        }
    }
    return nullptr;
}

float drawUnit(World* world) {
    return world ? world->m_random.nextUnit() : 0.0f;
}

} // namespace

// Two passes: one sums the weights, the other walks until the running sum reaches the drawn share.
// With weights 1, 3 and 6 a draw of 0.35 gives r = 3.5; the sums are 1, then 4, so the second
// definition is picked.
XmlNode* Edge::pickRandomDefinition(World* world) {
    float total = 0.0f;
    for (XmlNode* edge = edgeDefinitions(); edge; edge = nextSiblingElement(edge)) {
        total += xmlFloatAttribute(edge, "probability", 0.0f);
    }
    XmlNode* first = edgeDefinitions();
    if (!first) {
        return nullptr;
    }
    const float r = drawUnit(world) * total;
    float sum = 0.0f;
    for (XmlNode* edge = first; edge; edge = nextSiblingElement(edge)) {
        sum += xmlFloatAttribute(edge, "probability", 0.0f);
        if (sum >= r) {
            return edge;
        }
    }
    // Weights that are not numbers leave no child reaching r.
    return first;
}

Edge::Edge(World* world, float x, bool ceiling) : GameObject(world) {
    definition = pickRandomDefinition(world);
    definitionId = xmlIntAttribute(definition, "id", 0);
    // The second draw happens only for a definition with a flip chance, so the number of values
    // taken from the world's generator depends on the piece. A chance of 0.25 mirrors on a draw of
    // 0.1 but not on 0.6.
    const float flipChance = xmlFloatAttribute(definition, "flipX", 0.0f);
    if (flipChance > 0.0f) {
        mirrored = flipChance >= drawUnit(world);
    }
    // The sprite has to exist before the body, since the piece is measured by it. The body sits at
    // the middle: a piece 4 m wide and 2 m high starting at x = 10 gets x = 12, with y = 1 on the
    // floor or y = 9 at the ceiling.
    createSprite();
    const float w = m_sprite ? m_sprite->getContentSize().width : 0.0f;
    const float h = m_sprite ? m_sprite->getContentSize().height : 0.0f;
    const float at = x + w * 0.5f / pointsPerMetre;
    if (ceiling) {
        createBody(Position{at, 10.0f - h * 0.5f / pointsPerMetre, 0.0f}, 0.0f);
    } else {
        createBody(Position{at, h * 0.5f / pointsPerMetre, 0.0f}, kPi);
    }
    placeFromBody();
}

Edge::~Edge() = default;

float Edge::width() const {
    return m_sprite ? m_sprite->getContentSize().width / pointsPerMetre : 0.0f;
}

// A "collision" attribute wins; otherwise the image name loses its last four characters, so
// "rock.png" gives "rock".
std::string Edge::shapeName() const {
    if (const char* collision = xmlTextAttribute(definition, "collision")) {
        return collision;
    }
    const std::string gfx = xmlTextAttributeOr(definition, "gfx", "");
    return gfx.size() >= 4 ? gfx.substr(0, gfx.size() - 4) : std::string();
}

void Edge::createSprite() {
    if (!definition) {
        return;
    }
    const std::string folder = xmlTextAttributeOr(rootElement(&obstaclesDocument), "folder", "");
    engine::Sprite* sprite =
        engine::Sprite::createWithFrameName(folder + "/" + xmlTextAttributeOr(definition, "gfx", ""));
    if (!sprite) {
        return;
    }
    sprite->setFlipX(mirrored);
    // The anchor comes from the same shape and mirroring as the fixtures in createBody, which
    // keeps the image on top of its collision outline.
    sprite->setAnchorPoint(ShapeCache::instance().anchorPoint(shapeName(), mirrored));
    setSprite(sprite);
    World* world = this->world();
    if (world && world->m_renderLayer) {
        world->m_renderLayer->addSprite(sprite, layer(), zOrder(), world->renderTagOf(this), false);
    }
}

void Edge::createBody(const Position& position, float angle) {
    World* world = this->world();
    if (!world || !world->m_physicsWorld) {
        setPlacementAll(position, angle, m_placementScale.x, m_placementScale.y);
        return;
    }
    // Drops the earlier body first, so that a repeated call does not leave two bodies for one
    // piece.
    destroyBody();
    m_body = world->createStaticBody(this, position, angle);
    ShapeCache::instance().attachFixtures(m_body, shapeName(), mirrored, 1.0f);
    world->tagBody(this);
    computeBoundingRadius();
}

void Edge::placeFromBody() {
    storePlacementFromBody();
    syncNodeTransform(position(), angle());
}

void Edge::handleContact(GameObject* other, void* data) {
    auto* record = static_cast<ContactRecord*>(data);
    if (!other || !record || !other->body() || other->body()->GetType() != b2_dynamicBody) {
        return;
    }
    const int32_t type = other->typeId();
    if (type != ObjectType::Obstacle && type != ObjectType::Portal && type != ObjectType::Trigger) {
        return;
    }
    World* world = this->world();
    // Written as a negated comparison so that an impulse that is not a number is turned away too;
    // exactly 10 does not count either.
    if (!world || !(record->totalImpulsePerSecond() > 10.0f)) {
        return;
    }
    for (ContactPoint* point : record->points) {
        world->registerImpact(this, other, point->worldManifold.points[0], point->peakImpulsePerSecond());
    }
}

int32_t Edge::writeRecord(ByteBuffer& buffer, const SaveMap&) const {
    buffer.appendInt(definitionId);
    buffer.appendByte(mirrored ? 1 : 0);
    return 0;
}

int32_t Edge::readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable&, const ObjectSet&) {
    if (version != 2 && version != 3) {
        return 1;
    }
    definitionId = buffer.readInt();
    mirrored = buffer.readByte() != 0;
    if (version == 2) {
        const float x = CheckedRead::coordinate(buffer);
        const float y = CheckedRead::coordinate(buffer);
        const float a = CheckedRead::value(buffer);
        setPlacementAll(Position{x, y, 0.0f}, a, m_placementScale.x, m_placementScale.y);
    }
    // One check covers all the reads above and comes before anything is built; the caller gets 1
    // for failure.
    if (buffer.failed()) {
        return 1;
    }
    definition = definitionById(definitionId);
    if (!definition) {
        definition = pickRandomDefinition(world());
        if (definition) {
            // Takes over the replacement's id, so the next writeRecord saves the piece that is
            // really shown. The mirroring read from the record stays.
            definitionId = xmlIntAttribute(definition, "id", 0);
        }
    }
    createSprite();
    createBody(m_placementPosition, m_placementAngle);
    placeFromBody();
    return 0;
}

// Row 1 is the ceiling, other rows are floor. The piece's width goes back through the reference,
// and without definitions no piece is made.
void installEdgePieceMaker() {
    LevelContainer::setEdgePieceMaker([](World& world, float x, int32_t row, float& width) -> GameObject* {
        if (!edgeDefinitions()) {
            return nullptr;
        }
        auto* piece = new Edge(&world, x, row == 1);
        width = piece->width();
        return piece;
    });
}

} // namespace q
