/*
 * Builds an editor marker from a body and an icon, taking the shape and picture from one XML
 * definition. The editor constructor, clone and readRecord all end in build, which needs the
 * m_definition that the plain constructor looks up. Showing and hiding go through a free function
 * that works on any GameObject, with or without a sprite or body.
 */
#include "game/elements/machinery/KeyframeCamera.h"

#include "engine/scene/sprites/Sprite.h"
#include "game/objects/core/CheckedRead.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldServices.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"

namespace q {

namespace {

XmlNode* generalDefinition(const char* name) {
    return firstChildElement(firstChildElement(rootElement(&toolsDocument), "general"), name);
}

} // namespace

void setMarkerVisible(GameObject& marker, bool visible) {
    if (engine::Sprite* icon = marker.sprite()) {
        icon->setVisible(visible);
    }
    b2Body* body = marker.body();
    if (!body) {
        return;
    }
    if (!visible) {
        body->SetEnabled(false);
        return;
    }
    const World* world = marker.world();
    const bool otherLayer = WorldServices::editedLayer && WorldServices::editedLayer() != marker.layer();
    // Returning here leaves the body as it was: in the editor's world, a hidden marker of another
    // layer gets its icon back while its body stays disabled.
    if (world && world->m_editor && (WorldServices::editorPlays() || otherLayer)) {
        return;
    }
    body->SetEnabled(true);
}

KeyframeCamera::KeyframeCamera(World* world) : MarkerObject(world) {
    m_definition = generalDefinition("keyframe_camera");
    m_zOrder = 301;
}

KeyframeCamera::KeyframeCamera(World* world, const Position& position) : KeyframeCamera(world) {
    build(position);
}

void KeyframeCamera::build(const Position& position) {
    createBody(position, 0.0f);
    createIcon(xmlTextAttributeOr(m_definition, "gfx", ""));
    storePlacementFromBody();
}

GameObject* KeyframeCamera::clone() const {
    auto* copy = new KeyframeCamera(world());
    copy->copyFrom(*this);
    // The position is the source's stored placement, not where its body is now.
    copy->build(m_placementPosition);
    return copy;
}

void KeyframeCamera::setVisible(bool visible) {
    setMarkerVisible(*this, visible);
}

std::string KeyframeCamera::markerShape() const {
    return xmlTextAttributeOr(m_definition, "collision", "");
}

int32_t KeyframeCamera::writeRecord(ByteBuffer&, const SaveMap&) const {
    return 0;
}

int32_t KeyframeCamera::readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable&,
                                   const ObjectSet&) {
    // Version 1 rebuilds at this position, the placement already held before the call.
    Position at = m_placementPosition;
    if (version == 0) {
        at.x = CheckedRead::coordinate(buffer);
        at.y = CheckedRead::coordinate(buffer);
        at.z = 0.0f;
        // Checked before anything is destroyed, so a failed read returns 1 with the old body, icon
        // and placement untouched.
        if (buffer.failed()) {
            return 1;
        }
    } else if (version != 1) {
        return 1;
    }
    destroyBody();
    destroyNode();
    setPlacementAll(at, 0.0f, m_placementScale.x, m_placementScale.y);
    build(at);
    return 0;
}

} // namespace q
