/*
 * Shows a text on a background filler that the label owns, and keeps the two together while the
 * label is moved, resized, loaded, copied and saved. The label passes its transform and layer on
 * to the filler, and the text node hangs under the filler's shape node, so its position counts in
 * the filler's coordinates and not in the world's. createBody makes a body only while the editor
 * edits, but it stores the placement in either case. Building goes in the order body, icon, text:
 * the icon is placed from the body, and the text step has the body rebuilt when there is one.
 */
#include "game/elements/scenery/LabelObject.h"

#include "engine/scene/primitives/PrimitiveNode.h"
#include "engine/scene/text/LabelTTF.h"
#include "game/elements/scenery/BlackFiller.h"
#include "game/elements/scenery/SceneryContext.h"
#include "game/objects/core/CheckedRead.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/physics/ShapeCache.h"
#include "services/bytes/ByteBuffer.h"
#include "services/util/TextFilter.h"

#include <algorithm>
#include <cmath>

namespace q {

namespace {

constexpr int32_t kFontSizeProperty = 389;
constexpr int32_t kColourProperty = 390;
constexpr int32_t kOpacityProperty = 391;
constexpr int32_t kOptionProperty = 392;
constexpr uint8_t kBackgroundCommonVersion = 5;
constexpr uint8_t kBackgroundRecordVersion = 9;
// High, so that the text is drawn over the shape node's other children with a lower z.
constexpr int32_t kTextZ = 299999;

} // namespace

// Leaves the label without body, icon and text; readRecord and clone make them once they have set
// the real values.
LabelObject::LabelObject(World* world) : GameObject(world), m_background(new BlackFiller(world)) {
    m_background->setIsLevelObject(false);
    m_zOrder = 0;
    m_definition = scenery::toolDefinition("label");
    loadDefaults();
}

LabelObject::LabelObject(World* world, const Position& position, int32_t layer)
    : GameObject(world), m_background(new BlackFiller(world, position, layer, false, false, false)) {
    m_zOrder = 0;
    m_layer = layer;
    m_definition = scenery::toolDefinition("label");
    loadDefaults();
    setPlacementAll(position, 0.0f, 1.0f, 1.0f);
    // The text is still empty here, so this body gets only the fixtures of the "collision" shape.
    // buildTextLabel asks for a rebuild once the text node exists.
    createBody(position, 0.0f);
    createEditorIcon();
    buildTextLabel(kSampleText);
    storePlacementFromBody();
}

LabelObject::~LabelObject() {
    // The text goes first, because its parent is a node of the filler that the next line deletes.
    removeTextLabel();
    delete m_background;
    destroyBody();
    destroyNode();
}

void LabelObject::loadDefaults() {
    m_fontSize = propertyDefaultValue(kFontSizeProperty);
    m_colorId = static_cast<int32_t>(propertyDefaultValue(kColourProperty));
    m_textOpacity = propertyDefaultValue(kOpacityProperty);
    m_labelOption = static_cast<int32_t>(propertyDefaultValue(kOptionProperty));
}

// The copy gets its own body, icon and text node instead of sharing this label's. Font size,
// colour, opacity and alignment have to be copied before buildTextLabel, which applies them to the
// new node.
GameObject* LabelObject::clone() const {
    auto* copy = new LabelObject(world());
    copy->copyFrom(*this);
    // The constructor has already made a default filler; it is deleted here so that it does not
    // leak when the copied one takes its place.
    delete copy->m_background;
    copy->m_background = new BlackFiller(*m_background);
    copy->m_fontSize = m_fontSize;
    copy->m_colorId = m_colorId;
    copy->m_textOpacity = m_textOpacity;
    copy->m_labelOption = m_labelOption;
    copy->m_definition = m_definition;
    copy->createBody(position(), angle());
    copy->createEditorIcon();
    copy->buildTextLabel(m_text);
    copy->m_background->setPlacement(copy->position(), copy->angle());
    copy->centreText();
    return copy;
}

// Gives back the reference taken in buildTextLabel. The pointer is nulled, so a second call does
// nothing.
void LabelObject::removeTextLabel() {
    if (m_textLabel) {
        m_textLabel->removeFromParent();
        m_textLabel->release();
        m_textLabel = nullptr;
    }
}

// Replaces the text node by a new one made from the current fields, so callers set those first.
// When no node can be created, m_text still holds the text and the remaining steps do without the
// node.
void LabelObject::buildTextLabel(const std::string& text) {
    removeTextLabel();
    m_text = text;
    m_textLabel = engine::LabelTTF::create(text, kFontFile, m_fontSize * kFontScale);
    if (m_textLabel) {
        // The label's own reference keeps m_textLabel valid even if the parent node lets go of it.
        m_textLabel->retain();
        m_textLabel->setFontSize(m_fontSize * kFontScale);
        // Passing the stored id again leaves the field as it was and only colours the new node.
        setColorId(m_colorId);
        m_textLabel->setOpacity(scenery::opacityByte(m_textOpacity));
        // A record's option past the three alignments is kept as read; the text aligns to the nearest.
        m_textLabel->setHorizontalAlignment(std::clamp(m_labelOption, 0, 2));
    }
    m_background->setOwner(this);
    // Without a shape node the text is kept but not attached to anything.
    if (m_textLabel && m_background->shapeNode()) {
        m_background->shapeNode()->addChildWithZ(m_textLabel, kTextZ);
    }
    centreText();
    m_background->updateRenderRegistration();
    // The body's text box is measured from the text node, so a body made before this text no
    // longer fits.
    if (scenery::editing(world()) && m_body) {
        rebuildBody();
    }
    updateEditorIcon();
}

// The filler measures in metres and the node in points: a filler of 4 by 2 metres puts the text at
// 2 and 1 times pointsPerMetre. It has to be called again after each change of the filler's size.
void LabelObject::centreText() {
    if (m_textLabel) {
        m_textLabel->setPositionXY(m_background->width() * 0.5f * pointsPerMetre,
                                   m_background->height() * 0.5f * pointsPerMetre);
    }
}

// Reuses the existing node. Without one only m_text changes, and no node is made. The body is
// rebuilt because its box follows the size of the text.
void LabelObject::setText(const std::string& text) {
    m_text = text;
    if (m_textLabel) {
        m_textLabel->setText(text);
    }
    if (scenery::editing(world()) && m_body) {
        rebuildBody();
    }
    updateEditorIcon();
}

void LabelObject::refreshText() {
    if (m_textLabel) {
        // A copy, since the next line empties the node's text. m_text and the body stay as they
        // are.
        const std::string text = m_textLabel->getText();
        m_textLabel->setText(std::string());
        m_textLabel->setText(text);
    }
}

// The id is stored even without a node, and buildTextLabel applies it later. The first child of
// the definition with this id gives the colour; when none has it, the node keeps the colour it
// had.
void LabelObject::setColorId(int32_t id) {
    m_colorId = id;
    if (!m_textLabel) {
        return;
    }
    for (const XmlNode* child = m_definition ? m_definition->first_node() : nullptr; child;
         child = child->next_sibling()) {
        if (child->type() == rapidxml::node_element && scenery::hasId(child, id, false)) {
            const Color3B c = xmlColorAttributes(child);
            m_textLabel->setColor(engine::Color3B{c.r, c.g, c.b});
            return;
        }
    }
}

// The field holds the unscaled size: 4 is stored as 4 and rendered at 4 × 7.5 = 30.
void LabelObject::setFontSize(float size) {
    m_fontSize = size;
    if (m_textLabel) {
        m_textLabel->setFontSize(size * kFontScale);
    }
}

void LabelObject::setTextOpacity(float opacity) {
    m_textOpacity = opacity;
    if (m_textLabel) {
        m_textLabel->setOpacity(scenery::opacityByte(opacity));
    }
}

void LabelObject::setAlignment(int32_t alignment) {
    // The field itself is clamped here, 5 becoming 2, whereas buildTextLabel clamps only the value
    // it hands to the node.
    m_labelOption = std::clamp(alignment, 0, 2);
    if (m_textLabel) {
        m_textLabel->setHorizontalAlignment(m_labelOption);
    }
}

// Needs the body for its position, so createBody has to run before it; without one no icon is
// made.
void LabelObject::createEditorIcon() {
    if (!scenery::inEditor(world()) || !m_body || !m_definition) {
        return;
    }
    setSprite(scenery::spriteOfFrame(xmlTextAttributeOr(m_definition, "gfx", "")));
    if (!m_sprite) {
        return;
    }
    const b2Vec2 p = m_body->GetPosition();
    m_sprite->setPositionXY(p.x * pointsPerMetre, p.y * pointsPerMetre);
    m_sprite->setAnchorPoint(
        ShapeCache::instance().anchorPoint(xmlTextAttributeOr(m_definition, "collision", ""), false));
    if (WorldRenderer* renderer = scenery::renderLayer(world())) {
        renderer->addSprite(m_sprite, m_layer, m_zOrder, scenery::renderTagOf(this), false);
    }
}

void LabelObject::updateEditorIcon() {
    if (scenery::inEditor(world()) && m_sprite) {
        // The icon stands in for a label with an empty text, which would otherwise show no text to
        // find it by.
        m_sprite->setOpacity(m_text.empty() ? 255 : 0);
    }
}

void LabelObject::createBody(const Position& position, float angle) {
    // Stored before the check below, so that the placement is known outside editing too, where no
    // body is made.
    m_placementPosition = position;
    m_placementAngle = angle;
    if (!scenery::editing(world())) {
        return;
    }
    // Drops the earlier body, so that repeated calls do not pile up bodies for one label.
    destroyBody();
    m_body = scenery::makeStaticBody(this, position, angle);
    if (!m_body) {
        return;
    }
    ShapeCache::instance().attachFixtures(m_body, xmlTextAttributeOr(m_definition, "collision", ""), false,
                                          1.0f);
    if (!m_text.empty() && m_textLabel) {
        const engine::Size& size = m_textLabel->getContentSize();
        b2PolygonShape box;
        // SetAsBox takes half extents in metres, hence the halving and the division. The lower
        // bound of 0.01 keeps the box from collapsing when the text measures nothing.
        box.SetAsBox(std::max(size.width * 0.5f / pointsPerMetre, 0.01f),
                     std::max(size.height * 0.5f / pointsPerMetre, 0.01f));
        b2FixtureDef fixture;
        fixture.shape = &box;
        fixture.density = 1.0f;
        m_body->CreateFixture(&fixture);
    }
    // The base version is named on purpose: this class's own would also move the filler.
    GameObject::storePlacementFromBody();
    computeBoundingRadius();
}

void LabelObject::setPosition(const Position& position) {
    GameObject::setPosition(position);
    // Without a body the position has to be kept in the placement field, the one createBody fills.
    if (!m_body) {
        m_placementPosition = position;
    }
    m_background->setPosition(position);
}

void LabelObject::setAngle(float angle) {
    GameObject::setAngle(angle);
    if (!m_body) {
        m_placementAngle = angle;
    }
    m_background->setAngle(angle);
}

void LabelObject::setNodePosition(const Position& position) {
    GameObject::setNodePosition(position);
    m_background->setNodePosition(position);
}

void LabelObject::setNodeAngle(float angle) {
    GameObject::setNodeAngle(angle);
    m_background->setNodeAngle(angle);
}

void LabelObject::setPlacement(const Position& position, float angle) {
    GameObject::setPlacement(position, angle);
    m_background->setPlacement(position, angle);
}

// The scale belongs to the filler alone, and scale() reads it back from there. The font size does
// not change; the text is only centred again.
void LabelObject::setScale(float scale) {
    m_background->setScale(scale);
    centreText();
}

float LabelObject::scale() const {
    return m_background->scale();
}

void LabelObject::resizeBy(float dx, float dy) {
    m_background->resizeBy(dx, dy);
    centreText();
}

engine::Point LabelObject::scalerHandlePosition() const {
    return m_background ? m_background->sizeHandlePoint()
                        : engine::Point(position().x * pointsPerMetre, position().y * pointsPerMetre);
}

// Outside the editor only hiding has an effect, and it also removes the body. In the editor,
// hiding removes the body during a play but keeps it while editing.
void LabelObject::setVisible(bool visible) {
    if (!scenery::inEditor(world())) {
        if (!visible) {
            GameObject::setVisible(false);
            destroyBody();
        }
        return;
    }
    if (visible) {
        // During a play the label's own part stays hidden while the text below is shown.
        GameObject::setVisible(!scenery::editorPlaying(world()));
        if (m_textLabel) {
            m_textLabel->setVisible(true);
        }
        // A play may have destroyed the body; back in editing, reset is called to restore the
        // label.
        if (scenery::editing(world()) && !m_body) {
            reset();
        }
        return;
    }
    GameObject::setVisible(false);
    if (m_textLabel) {
        m_textLabel->setVisible(false);
    }
    if (scenery::editorPlaying(world())) {
        destroyBody();
    }
}

void LabelObject::setOpacity(float factor) {
    updateEditorIcon();
    m_background->setOpacity(factor);
    if (m_textLabel) {
        // The factor multiplies the text's own opacity without changing it: a factor of 0.5 on a
        // text opacity of 0.5 gives 0.25, which is byte 63.
        m_textLabel->setOpacity(scenery::opacityByte(factor * m_textOpacity));
    }
}

void LabelObject::setEditorOpacity(float value) {
    m_background->setEditorOpacity(value);
}

float LabelObject::opacity() const {
    return m_background->opacity();
}

void LabelObject::reset() {
    GameObject::reset();
    m_background->reset();
    m_background->setPlacement(position(), angle());
}

// Does nothing without a body. The filler has to get the new placement before it stores its own.
void LabelObject::storePlacementFromBody() {
    if (!m_body) {
        return;
    }
    GameObject::storePlacementFromBody();
    m_background->setPlacement(position(), angle());
    m_background->storePlacementFromBody();
}

// Each part of the filler follows a version byte that readRecord hands back to the filler's
// reader, so these constants must match what the filler writes. If the filler fails, 1 is returned
// and the bytes appended so far stay in the buffer.
int32_t LabelObject::writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    buffer.appendByte(kBackgroundCommonVersion);
    m_background->writeCommon(buffer);
    buffer.appendByte(kBackgroundRecordVersion);
    if (m_background->writeRecord(buffer, saveMap) != 0) {
        return 1;
    }
    buffer.appendString(filterBannedWords(m_textLabel ? m_textLabel->getText() : m_text));
    buffer.appendFloat(m_fontSize);
    buffer.appendInt(m_colorId);
    buffer.appendFloat(m_textOpacity);
    buffer.appendByte(static_cast<uint8_t>(m_labelOption));
    return 0;
}

int32_t LabelObject::readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                                const ObjectSet& created) {
    if (version != 0 && version != 1) {
        return 1;
    }
    m_background->setIsLevelObject(false);
    if (version == 1) {
        const uint8_t commonVersion = buffer.readByte();
        if (buffer.failed() || m_background->readCommon(commonVersion, buffer) != 0) {
            return 1;
        }
    } else {
        // The background's transform comes only from the label's own common record.
        m_background->setPlacementAll(m_placementPosition, m_placementAngle, m_currentScale.x,
                                      m_currentScale.x);
        m_background->setLayer(m_layer, false);
    }
    const uint8_t recordVersion = buffer.readByte();
    if (buffer.failed() || m_background->readRecord(recordVersion, buffer, objects, created) != 0) {
        return 1;
    }
    // The filler's data may name another layer; the label's own layer wins.
    if (m_background->layer() != m_layer) {
        m_background->setLayer(m_layer, false);
        m_background->updateRenderRegistration();
    }
    // The text's length is checked against what the chunk holds before anything is read for it.
    const int32_t start = buffer.cursor();
    // Only a look ahead: the cursor goes back, because readString reads the length itself. A
    // length of 20 with 12 bytes left is refused. The sign is tested before the cast, which would
    // turn -1 into a huge size.
    const int32_t length = buffer.readInt();
    if (buffer.failed() || length < 0 || static_cast<size_t>(length) > buffer.remaining()) {
        return 1;
    }
    buffer.setCursor(start);
    std::string text;
    buffer.readString(text);
    const float fontSize = CheckedRead::nonNegative(buffer);
    const int32_t colourId = buffer.readInt();
    const float textOpacity = CheckedRead::value(buffer);
    const uint8_t option = buffer.readByte();
    // The label's own text fields change only after the whole record has been read. The filler has
    // already taken its part by then, so a failure here leaves it changed.
    if (buffer.failed()) {
        return 1;
    }
    m_fontSize = fontSize;
    m_colorId = colourId;
    m_textOpacity = textOpacity;
    m_labelOption = option;
    createBody(m_placementPosition, m_placementAngle);
    createEditorIcon();
    buildTextLabel(text);
    storePlacementFromBody();
    // storePlacementFromBody returns early without a body, so outside editing it is this line that
    // places the filler.
    m_background->setPlacement(position(), angle());
    setPosition(position());
    setAngle(angle());
    // The background keeps the size and scale it was read with; only the text is centred on it.
    centreText();
    return 0;
}

} // namespace q
