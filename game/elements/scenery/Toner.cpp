/*
 * Keeps a tint as stored settings plus one engine layer that shows them. The two colour ids and
 * the blend are mixed into m_color; buildColorLayer makes the layer from that and gives it to the
 * world's renderer, and removeColorLayer takes it back. Setters change the stored state, which
 * applyAppearance blends with the previous tick's for display; in the editor showChangeInEditor
 * does so at once. The picking body and icon exist only while editing, and the body must come
 * first because the icon is placed on it.
 */
#include "game/elements/scenery/Toner.h"

#include "engine/scene/director/Director.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/sprites/Sprite.h"
#include "game/elements/scenery/SceneryContext.h"
#include "game/objects/core/CheckedRead.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/physics/ShapeCache.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameData.h"
#include "services/util/GameTables.h"

#include <algorithm>
#include <cmath>

namespace q {

namespace {

// The inner clamp brings the float into a range an int32 can hold, since converting an
// out-of-range float to an integer is undefined; the outer one then limits -1 and 256 to 0 and
// 255. Fractions are dropped: 25.5 gives 25.
uint8_t byteOf(float value) {
    return static_cast<uint8_t>(std::clamp(static_cast<int32_t>(std::clamp(value, -1.0f, 256.0f)), 0, 255));
}

} // namespace

Toner::Toner(World* world) {
    setWorld(world);
    GameData::instance();
    m_zOrder = kBackOrder;
    m_definition = scenery::toolDefinition("toner");
    // With the default blend of 0 this is exactly the colour of id A. Copying it to the previous
    // colour keeps the first displayed frames from fading in from another colour.
    mixColour();
    m_previousColor = m_color;
}

Toner::Toner(World* world, const Position& position, int32_t layer) : Toner(world) {
    m_layer = layer;
    // The placement is set before the body because outside the editor createBody makes none, and
    // this placement then stands; only a real body is read back at the end.
    setPlacementAll(position, 0.0f, 1.0f, 1.0f);
    createBody(position, 0.0f);
    createEditorVisuals();
    buildColorLayer();
    if (m_body) {
        storePlacementFromBody();
    }
}

// The toner holds its own reference to the colour layer, so without this call the node would
// outlive it and stay registered with the renderer and the camera.
Toner::~Toner() {
    removeColorLayer();
    destroyBody();
    destroyNode();
}

GameObject* Toner::clone() const {
    auto* copy = new Toner(world());
    copy->copyFrom(*this);
    copy->m_colorIdA = m_colorIdA;
    copy->m_colorIdB = m_colorIdB;
    copy->m_blend = m_blend;
    // The previous opacity is set too, so the copy does not fade from the default 0.1. All these
    // fields must be in place before buildColorLayer, which reads the ids, blend, opacity and
    // order from them.
    copy->m_opacity = copy->m_previousOpacity = m_opacity;
    copy->m_blendMode = m_blendMode;
    copy->m_blendSource = m_blendSource;
    copy->m_blendDestination = m_blendDestination;
    copy->m_customBlend = m_customBlend;
    copy->m_inFront = m_inFront;
    copy->m_zOrder = m_inFront ? kFrontOrder : kBackOrder;
    copy->createBody(position(), 0.0f);
    copy->createEditorVisuals();
    copy->buildColorLayer();
    return copy;
}

TimeStopOverlay* Toner::makeTimeStopOverlay(World& world) {
    auto* tint = new Toner(&world);
    tint->m_layer = 0;
    // Both opacities are 0, so the layer is built invisible and blending with the previous tick
    // cannot show it before an opacity is set.
    tint->m_opacity = tint->m_previousOpacity = 0.0f;
    tint->m_color = tint->m_previousColor = Color3B{255, 255, 255};
    tint->buildColorLayer();
    return tint;
}

// Mixes each channel linearly from A (blend 0) to B (blend 1). With A at 200, B at 100 and blend
// 0.25 the channel is 100 × 0.25 + 200 × 0.75 = 175. A blend outside 0 to 1 goes past the two
// colours, and the clamp keeps the result in a byte: blend 3 gives 300 - 400 = -100, stored as 0.
void Toner::mixColour() {
    const Color3B a = scenery::colourOfId(m_definition, m_colorIdA, true, Color3B{});
    const Color3B b = scenery::colourOfId(m_definition, m_colorIdB, true, Color3B{});
    auto mix = [this](uint8_t x, uint8_t y) {
        const float value = static_cast<float>(y) * m_blend + static_cast<float>(x) * (1.0f - m_blend);
        return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f));
    };
    m_color = Color3B{mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

// The custom flag chooses between the stored numbers, converted to GL factors, and the preset's
// pair. The destination factor follows the same flag, so the two come from the same source.
uint32_t Toner::blendSourceFactor() const {
    return m_customBlend ? glBlendFactorFromValue(m_blendSource) : blendFuncForMode(m_blendMode).source;
}

uint32_t Toner::blendDestinationFactor() const {
    return m_customBlend ? glBlendFactorFromValue(m_blendDestination)
                         : blendFuncForMode(m_blendMode).destination;
}

void Toner::buildColorLayer() {
    // An earlier layer goes first, so a repeated call leaves one layer in the renderer. Mixing
    // again picks up ids and a blend that clone and readRecord write straight to the fields.
    removeColorLayer();
    mixColour();
    m_previousColor = m_color;
    const engine::Size& window = engine::Director::instance()->getWindowSize();
    m_colorLayer = engine::LayerColor::createWithSize(engine::Color4B{m_color.r, m_color.g, m_color.b, 255},
                                                      window.width, window.height * 2.0f);
    if (!m_colorLayer) {
        return;
    }
    // This reference is paired with the release in removeColorLayer and keeps m_colorLayer valid
    // whatever the renderer does with its own.
    m_colorLayer->retain();
    // A quarter of the doubled height is half a window, so the layer reaches half a window beyond
    // the view at both ends. For a window 640 high it is 1280 high and spans -320 to 960. The
    // anchor counts only because ignoring it is switched off on the next line.
    m_colorLayer->setAnchorPoint(engine::Point(0.0f, 0.25f));
    m_colorLayer->setIgnoreAnchorForPosition(false);
    m_colorLayer->setPosition(engine::Point(0.0f, 0.0f));
    m_colorLayer->setRotation(0.0f);
    m_colorLayer->setOpacity(byteOf(m_opacity * 255.0f));
    applyBlend();
    if (WorldRenderer* renderer = scenery::renderLayer(world())) {
        renderer->addNode(m_colorLayer, m_layer, m_zOrder, scenery::renderTagOf(this));
        renderer->anchorToCamera(m_colorLayer);
    }
}

void Toner::removeColorLayer() {
    if (!m_colorLayer) {
        return;
    }
    // The renderer and the camera let go while the pointer is still valid; release comes last, and
    // clearing the pointer makes a second call harmless.
    if (WorldRenderer* renderer = scenery::renderLayer(world())) {
        renderer->removeNode(m_colorLayer);
        renderer->releaseFromCamera(m_colorLayer);
    }
    m_colorLayer->removeFromParent();
    m_colorLayer->release();
    m_colorLayer = nullptr;
}

void Toner::applyBlend() {
    if (m_colorLayer) {
        m_colorLayer->setBlendFunc(engine::BlendFunc{blendSourceFactor(), blendDestinationFactor()});
    }
}

// Without a body, as in play, there is no icon. The icon's order is 999 below the colour layer's,
// for example -300998 against -299999.
void Toner::createEditorVisuals() {
    if (!m_body || !m_definition) {
        return;
    }
    setSprite(scenery::placedIconSprite(m_definition, m_body));
    if (!m_sprite) {
        return;
    }
    if (WorldRenderer* renderer = scenery::renderLayer(world())) {
        renderer->addSprite(m_sprite, m_layer, m_zOrder - 999, scenery::renderTagOf(this), false);
    }
}

void Toner::createBody(const Position& position, float angle) {
    if (!scenery::editing(world())) {
        return;
    }
    // Dropping the old body first lets readRecord and other callers call this again without
    // leaving two bodies.
    destroyBody();
    m_body = scenery::makeStaticBody(this, position, angle);
    if (!m_body) {
        return;
    }
    ShapeCache::instance().attachFixtures(m_body, xmlTextAttributeOr(m_definition, "collision", ""), false,
                                          1.0f);
    storePlacementFromBody();
    computeBoundingRadius();
}

void Toner::setVisible(bool visible) {
    GameObject::setVisible(visible);
    // Showing brings back a missing body through the restart path, except while the editor plays
    // the level. Hiding destroys the body only outside editing, so a hidden toner in the editor
    // keeps its own.
    if (visible) {
        if (!scenery::editorPlaying(world()) && !m_body) {
            resetAtRestart(false);
        }
    } else if (!scenery::editing(world())) {
        destroyBody();
    }
}

void Toner::showChangeInEditor() {
    if (scenery::inEditor(world())) {
        // Making the previous state equal to the current one before drawing with weights 1 and 0
        // shows the new values in full and leaves nothing for a later blend to fade from.
        storePreviousTransform();
        applyAppearance(1.0f, 0.0f);
    }
}

void Toner::setEditorOpacity(float opacity) {
    m_opacity = opacity;
    showChangeInEditor();
}

void Toner::setOpacity(float opacity) {
    setEditorOpacity(opacity);
}

// Replaces the mixed colour directly and leaves the ids alone, so the next change of id or blend
// mixes over it.
void Toner::setColor(Color3B colour) {
    m_color = colour;
    showChangeInEditor();
}

void Toner::setColorA(int32_t colourId) {
    m_colorIdA = colourId;
    mixColour();
    showChangeInEditor();
}

void Toner::setColorB(int32_t colourId) {
    m_colorIdB = colourId;
    mixColour();
    showChangeInEditor();
}

void Toner::setBlend(float t) {
    m_blend = t;
    mixColour();
    showChangeInEditor();
}

void Toner::setBlendMode(int32_t mode) {
    m_blendMode = mode;
    m_customBlend = false;
    applyBlend();
}

void Toner::setBlendPreset(int32_t mode) {
    m_blendMode = mode;
    if (!m_customBlend) {
        applyBlend();
    }
}

void Toner::setBlendFunctions(uint32_t source, uint32_t destination) {
    // Both factors are stored before the custom flag is set, so the layer takes them as one pair.
    m_blendSource = static_cast<int32_t>(source);
    m_blendDestination = static_cast<int32_t>(destination);
    setCustomBlend(true);
}

void Toner::setCustomBlend(bool custom) {
    m_customBlend = custom;
    applyBlend();
}

// The factor is kept even while the preset is in use and takes effect once setCustomBlend turns
// the custom pair on.
void Toner::setBlendSource(int32_t factor) {
    m_blendSource = factor;
    if (m_customBlend) {
        applyBlend();
    }
}

void Toner::setBlendDestination(int32_t factor) {
    m_blendDestination = factor;
    if (m_customBlend) {
        applyBlend();
    }
}

void Toner::setInFront(bool inFront) {
    if (inFront == m_inFront) {
        return;
    }
    m_inFront = inFront;
    m_zOrder = inFront ? kFrontOrder : kBackOrder;
    // Before a layer exists only the order is stored, and buildColorLayer uses it later.
    if (m_colorLayer) {
        if (WorldRenderer* renderer = scenery::renderLayer(world())) {
            renderer->moveNode(m_colorLayer, m_zOrder, m_layer, scenery::renderTagOf(this));
        }
    }
}

// Must run before a tick changes colour or opacity; run afterwards, both states would be equal and
// the display would jump instead of blending.
void Toner::storePreviousTransform() {
    GameObject::storePreviousTransform();
    m_previousColor = m_color;
    m_previousOpacity = m_opacity;
}

void Toner::applyAppearance(float w, float v) {
    if (!m_colorLayer) {
        return;
    }
    // With opacity 1, previous opacity 0 and both weights 0.5 this is 127.5, set as 127. A channel
    // now at 200 and before at 100, with weights 0.25 and 0.75, becomes 125.
    m_colorLayer->setOpacity(byteOf((m_opacity * w + m_previousOpacity * v) * 255.0f));
    auto channel = [w, v](uint8_t now, uint8_t before) { return byteOf(now * w + before * v); };
    m_colorLayer->setColor(engine::Color3B{channel(m_color.r, m_previousColor.r),
                                           channel(m_color.g, m_previousColor.g),
                                           channel(m_color.b, m_previousColor.b)});
}

std::optional<bool> Toner::logicSwitch() const {
    return !m_colorLayer || m_colorLayer->isVisible();
}

void Toner::setLogicSwitch(bool on, bool) {
    if (m_colorLayer) {
        m_colorLayer->setVisible(on);
    }
}

// The order must match the reads in readRecord. No position is written here, and a toner without a
// layer is saved as visible, in line with logicSwitch.
int32_t Toner::writeRecord(ByteBuffer& buffer, const SaveMap&) const {
    buffer.appendFloat(m_opacity);
    buffer.appendInt(m_colorIdA);
    buffer.appendInt(m_blendMode);
    buffer.appendByte(m_customBlend ? 1 : 0);
    buffer.appendInt(m_blendSource);
    buffer.appendInt(m_blendDestination);
    buffer.appendInt(m_colorIdB);
    buffer.appendFloat(m_blend);
    buffer.appendByte(m_inFront ? 1 : 0);
    buffer.appendByte(!m_colorLayer || m_colorLayer->isVisible() ? 1 : 0);
    return 0;
}

int32_t Toner::readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable&, const ObjectSet&) {
    if (version != 1 && version != 2) {
        return 1;
    }
    // Version 2 carries no position, so the toner stays where its placement already is; version 1
    // overrides it.
    Position at = m_placementPosition;
    if (version == 1) {
        const ByteBuffer::Point point = CheckedRead::point(buffer);
        at = Position{point.x, point.y, 0.0f};
    }
    const float opacity = CheckedRead::value(buffer);
    const int32_t colourA = buffer.readInt();
    const int32_t mode = buffer.readInt();
    const bool custom = buffer.readByte() != 0;
    const int32_t source = buffer.readInt();
    const int32_t destination = buffer.readInt();
    const int32_t colourB = buffer.readInt();
    const float blend = CheckedRead::value(buffer);
    const bool inFront = buffer.readByte() != 0;
    const bool layerVisible = buffer.readByte() != 0;
    // Everything is read into locals first, so a short or bad record returns here with the toner's
    // fields untouched.
    if (buffer.failed()) {
        return 1;
    }
    setPlacementAll(at, 0.0f, m_currentScale.x, m_currentScale.x);
    m_opacity = m_previousOpacity = opacity;
    m_colorIdA = colourA;
    m_blendMode = mode;
    m_customBlend = custom;
    m_blendSource = source;
    m_blendDestination = destination;
    m_colorIdB = colourB;
    m_blend = blend;
    // Comes before the icon and the layer are built, because both take their order from m_zOrder.
    setInFront(inFront);
    createBody(m_placementPosition, 0.0f);
    createEditorVisuals();
    buildColorLayer();
    if (m_colorLayer) {
        // Visibility belongs to the layer itself, so it can be applied only after the rebuild.
        m_colorLayer->setVisible(layerVisible);
    }
    storePlacementFromBody();
    return 0;
}

} // namespace q
