/*
 * Implements the two end markers of a level, each with a black rectangle reaching outwards from
 * it. The placing constructor and readRecord both make the body, then the icon, then the black
 * area, and store the placement last. Unlike the icon, the black area needs no body, so it exists
 * in play too. Later moves go through setPosition, which checks them against the checkpoints and
 * takes the black area along.
 */
#include "game/elements/markers/EndPoint.h"

#include "engine/scene/primitives/RectanglePrimitive.h"
#include "game/objects/core/CheckedRead.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "services/bytes/ByteBuffer.h"

namespace q {

namespace {

constexpr uint32_t kBorderSourceAlpha = 0x0302;
constexpr uint32_t kBorderOneMinusSourceAlpha = 0x0303;

WorldRenderer* renderLayerOf(const World* world) {
    return world ? world->m_renderLayer : nullptr;
}

} // namespace

LevelBorderMarker::LevelBorderMarker(World* world) : MarkerObject(world) {
    // The side follows from the order of construction: a marker made while the world has no left
    // border becomes the left one.
    side = world && world->checkpoints().borderLeft() ? 1 : 0;
    m_zOrder = 100;
}

LevelBorderMarker::LevelBorderMarker(World* world, float x, int32_t side) : MarkerObject(world), side(side) {
    m_zOrder = 100;
    createBody(Position{x, 5.0f, 0.0f}, 0.0f);
    createIcon("editor/editor-blackpoint.png");
    createBlackArea();
    storePlacementFromBody();
}

LevelBorderMarker::~LevelBorderMarker() {
    if (m_blackArea) {
        if (WorldRenderer* renderer = renderLayerOf(world())) {
            renderer->removeGroupedNode(m_blackArea);
        }
        m_blackArea->release();
    }
}

void LevelBorderMarker::createBlackArea() {
    if (m_blackArea) {
        return;
    }
    // 15000 m outwards and the 10 m of the level's height.
    auto* area = engine::ui::RectanglePrimitive::create(engine::Color4B{0, 0, 0, 255}, 960000.0f, 640.0f);
    if (!area) {
        return;
    }
    // The marker's own reference, given back in the destructor.
    area->retain();
    // The anchored edge sits on the marker: x 1 lays the left area to its left, x 0 the right one
    // to its right.
    area->setAnchorPoint(engine::Point(side == 0 ? 1.0f : 0.0f, 0.5f));
    const Position at = position();
    area->setPosition(engine::Point(at.x * pointsPerMetre, at.y * pointsPerMetre));
    m_blackArea = area;
    if (WorldRenderer* renderer = renderLayerOf(world())) {
        renderer->addGroupedNode(area, layer(), 99999, -1, kBorderSourceAlpha, kBorderOneMinusSourceAlpha);
    }
}

void LevelBorderMarker::setPosition(const Position& requested) {
    World* world = this->world();
    if (world && !world->checkpoints().list().empty()) {
        const float first = world->checkpoints().list().front()->position().x;
        const float last = world->checkpoints().list().back()->position().x;
        // The negated comparisons refuse a NaN x as well. With checkpoints from x 10 to 50, the
        // left marker accepts 9.9 but not 10, and the right one accepts 50.1 but not 50.
        if ((side == 0 && !(requested.x < first - 0.01f)) || (side == 1 && !(requested.x > last + 0.01f))) {
            return;
        }
    }
    const Position at{requested.x, 5.0f, 0.0f};
    if (m_body) {
        GameObject::setPosition(at);
    } else {
        m_placementPosition = at;
        notifyNodeMoved();
    }
    if (m_blackArea) {
        m_blackArea->setPosition(engine::Point(at.x * pointsPerMetre, at.y * pointsPerMetre));
        if (WorldRenderer* renderer = renderLayerOf(world)) {
            renderer->unregisterNode(m_blackArea);
        }
    }
}

int32_t LevelBorderMarker::writeRecord(ByteBuffer&, const SaveMap&) const {
    return 0;
}

int32_t LevelBorderMarker::readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable&,
                                      const ObjectSet&) {
    float x = m_placementPosition.x;
    if (version == 1) {
        x = CheckedRead::coordinate(buffer);
        CheckedRead::coordinate(buffer); // y: a marker always stands at y 5
    } else if (version != 2) {
        return 1;
    }
    // Checked before anything is built, so a failed read makes no body, icon or black area.
    if (buffer.failed()) {
        return 1;
    }
    setPlacementAll(Position{x, 5.0f, 0.0f}, 0.0f, m_placementScale.x, m_placementScale.y);
    createBody(m_placementPosition, 0.0f);
    createIcon("editor/editor-blackpoint.png");
    createBlackArea();
    storePlacementFromBody();
    return 0;
}

} // namespace q
