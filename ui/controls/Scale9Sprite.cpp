/*
 * Cuts one texture rectangle into nine sprites and stretches them to fill the node's content size.
 * The initialisers that are given an image, setSpriteFrame and the inset setters all lead to
 * updateWithBatchNode, which throws away the old pieces and builds new ones in the batch node.
 * Placing them is separate: a size change only sets a dirty flag, and visit runs updatePositions
 * before drawing. Colour and opacity are kept in members as well as in the pieces, so that a
 * rebuild can apply them again.
 */
#include "ui/controls/Scale9Sprite.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineLog.h"
#include "engine/core/containers/Array.h"
#include "engine/core/math/AffineTransform.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteBatchNode.h"
#include "engine/scene/sprites/SpriteFrame.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/textures/Texture2D.h"

#include <numbers>

namespace engine::ui {

namespace {

// Each value is at once an index into m_pieces, an index into the z-order table and the tag in the
// batch node. The numbers are also the ones callers pass to piece(), so the order must not change.
enum PieceTag { kCentre, kTop, kLeft, kRight, kBottom, kTopRight, kTopLeft, kBottomRight, kBottomLeft };

// A rectangle of zeros means "not given": as the source it selects the whole texture, as cap
// insets it selects thirds.
bool isZero(const Rect& r) {
    return r.equals(Rect());
}

} // namespace

// Each piece was made with new and is referenced from m_pieces besides being a child of the batch
// node, so that reference is given up here. The batch node is likewise held by m_batchNode as well
// as by the child list.
Scale9Sprite::~Scale9Sprite() {
    for (Sprite*& piece : m_pieces)
        if (piece)
            piece->release();
    if (m_batchNode)
        m_batchNode->release();
}

Scale9Sprite* Scale9Sprite::create(const std::string& spriteFrameName) {
    Scale9Sprite* made = initAndAutorelease(
        new Scale9Sprite(), [&](Scale9Sprite* s) { return s->initWithSpriteFrameName(spriteFrameName); });
    if (!made)
        engineLog("Could not allocate Scale9Sprite()");
    return made;
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    return initAndAutorelease(new Scale9Sprite(),
                              [&](Scale9Sprite* s) { return s->initWithSpriteFrame(frame); });
}

Scale9Sprite* Scale9Sprite::createEmpty() {
    return initAndAutorelease(new Scale9Sprite(), [](Scale9Sprite* s) { return s->init(); });
}

bool Scale9Sprite::init() {
    return NodeRGBA::init() && initWithBatchNode(nullptr, Rect(), Rect());
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets) {
    return initWithBatchNode(batchNode, rect, false, capInsets);
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                     const Rect& capInsets) {
    // A null batch node is accepted and leaves the panel without pieces, which is how init makes
    // an empty one.
    if (batchNode) {
        updateWithBatchNode(batchNode, rect, rotated, capInsets);
        setAnchorPoint(Point(0.5f, 0.5f));
    }
    m_positionsAreDirty = true;
    return true;
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets) {
    SpriteBatchNode* batch = SpriteBatchNode::create(file, 9);
    return batch && NodeRGBA::init() && initWithBatchNode(batch, rect, capInsets);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    // The frame and its texture are checked first because both are used below. The base is
    // initialised here, so initWithSpriteFrameName doesn't do it again.
    if (!frame || !frame->getTexture() || !NodeRGBA::init())
        return false;
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(frame->getTexture(), 9);
    return batch && initWithBatchNode(batch, frame->getRect(), frame->isRotated(), capInsets);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    SpriteFrame* frame = SpriteFrameCache::instance()->findFrame(name);
    return frame && initWithSpriteFrame(frame, capInsets);
}

bool Scale9Sprite::updateWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                       const Rect& capInsets) {
    // The colour set on this panel survives the rebuild.
    const uint8_t opacity = m_opacity;
    const Color3B color = m_color;

    // setCapInsets passes in the batch node already in use. Detaching it here doesn't destroy it,
    // because m_batchNode still holds a reference; it is added again as a child once the new
    // pieces are in it.
    removeAllChildrenWithCleanup(true);
    for (Sprite*& piece : m_pieces)
        if (piece) {
            piece->release();
            piece = nullptr;
        }

    if (batchNode != m_batchNode)
        assignRetained(m_batchNode, batchNode);
    // A reused batch node still contains the previous nine pieces, which would otherwise be drawn
    // along with the new ones.
    m_batchNode->removeAllChildrenWithCleanup(true);
    m_capInsets = capInsets;

    Rect source = rect;
    if (isZero(source)) {
        const Size whole = m_batchNode->getTexture()->getContentSize();
        source = Rect(0, 0, whole.width, whole.height);
    }
    m_spriteRect = source;
    m_spriteFrameRotated = rotated;
    m_sourceSize = source.size;
    m_preferredSize = source.size;
    const float w = source.size.width;
    const float h = source.size.height;
    // The insets rectangle is the centre cell, measured from the image's top left, not four
    // margins. A 90 × 60 image without insets gets (30, 20, 30, 20), so every column is 30 wide
    // and every row 20 high.
    m_capInsetsInternal = isZero(capInsets) ? Rect(w / 3, h / 3, w / 3, h / 3) : capInsets;

    const float left = m_capInsetsInternal.origin.x;
    const float centreW = m_capInsetsInternal.size.width;
    const float right = w - (left + centreW);
    const float top = m_capInsetsInternal.origin.y;
    const float centreH = m_capInsetsInternal.size.height;
    const float bottom = h - (top + centreH);
    const float xs[3] = {0, left, left + centreW};
    const float ws[3] = {left, centreW, right};
    const float ys[3] = {0, top, top + centreH};
    const float hs[3] = {top, centreH, bottom};
    // Tag of each cell, rows from the top of the texture.
    const int tags[3][3] = {
        {kTopLeft, kTop, kTopRight}, {kLeft, kCentre, kRight}, {kBottomLeft, kBottom, kBottomRight}};
    // Indexed by tag: the centre lies lowest, the edges above it and the corners on top.
    const int zOrders[9] = {0, 1, 1, 1, 1, 2, 2, 2, 2};

    // Maps a cell from image coordinates to its place in the texture. A frame stored rotated is
    // turned a quarter, then shifted by its height to bring it back over its rectangle. For a
    // rotated 90 × 60 image at (10, 20), the 30 × 20 top-left cell lands with its origin at x = 10
    // + 60 - 20 = 50 and y = 20.
    AffineTransform transform = affineTransformIdentity();
    if (rotated)
        transform = affineTransformRotate(
            affineTransformTranslate(transform, source.size.height + source.origin.x, source.origin.y),
            std::numbers::pi_v<float> / 2);
    else
        transform = affineTransformTranslate(transform, source.origin.x, source.origin.y);

    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            Rect cell(xs[column], ys[row], ws[column], hs[row]);
            const Rect moved = rectApplyAffineTransform(cell, transform);
            // Only the origin is taken from the mapped rectangle. The size stays unrotated, since
            // the sprite is told about the rotation through its own flag.
            cell.origin = moved.origin;
            auto* piece = new Sprite();
            piece->initWithTextureRectRotated(m_batchNode->getTexture(), cell, rotated);
            m_pieces[tags[row][column]] = piece;
        }
    for (int tag = 0; tag < 9; ++tag)
        m_batchNode->addChildWithZAndTag(m_pieces[tag], zOrders[tag], tag);

    // The panel falls back to the image's own size on each rebuild, and this call also marks the
    // positions dirty. Callers that want another size must set it afterwards.
    setContentSize(source.size);
    addChild(m_batchNode);

    if (m_spritesGenerated) {
        setOpacity(opacity);
        setColor(color);
    }
    m_spritesGenerated = true;
    return true;
}

void Scale9Sprite::setContentSize(const Size& size) {
    NodeRGBA::setContentSize(size);
    m_positionsAreDirty = true;
}

void Scale9Sprite::visit() {
    // Several size changes between two draws cost a single layout.
    if (m_positionsAreDirty) {
        updatePositions();
        m_positionsAreDirty = false;
    }
    NodeRGBA::visit();
}

void Scale9Sprite::updatePositions() {
    Sprite* topLeft = m_pieces[kTopLeft];
    Sprite* topRight = m_pieces[kTopRight];
    Sprite* bottomLeft = m_pieces[kBottomLeft];
    Sprite* bottomRight = m_pieces[kBottomRight];
    Sprite* centre = m_pieces[kCentre];
    // An empty panel has no pieces, so there is nothing to place.
    if (!topLeft || !topRight || !bottomLeft || !bottomRight || !centre)
        return;
    const Size size = getContentSize();
    // The corners keep their size and the centre takes what is left. For the 90 × 60 image in
    // thirds at a content size of 200 × 100, the centre must cover 200 - 30 - 30 = 140 by 100 - 20
    // - 20 = 60. Its scales are then 140 / 30 and 3, the right column starts at x = 170 and the
    // top row at y = 80.
    const float sizableWidth =
        size.width - topLeft->getContentSize().width - topRight->getContentSize().width;
    const float sizableHeight =
        size.height - topLeft->getContentSize().height - bottomRight->getContentSize().height;
    const float horizontalScale = sizableWidth / centre->getContentSize().width;
    const float verticalScale = sizableHeight / centre->getContentSize().height;
    centre->setScaleX(horizontalScale);
    centre->setScaleY(verticalScale);
    const float rescaledWidth = centre->getContentSize().width * horizontalScale;
    const float rescaledHeight = centre->getContentSize().height * verticalScale;
    const float leftWidth = bottomLeft->getContentSize().width;
    const float bottomHeight = bottomLeft->getContentSize().height;
    // With the anchor at the lower left, positions are plain offsets and scaling grows a piece
    // only to the right and upwards, away from its neighbours.
    for (Sprite* piece : m_pieces)
        piece->setAnchorPoint(Point(0, 0));

    bottomLeft->setPosition(Point(0, 0));
    bottomRight->setPosition(Point(leftWidth + rescaledWidth, 0));
    topLeft->setPosition(Point(0, bottomHeight + rescaledHeight));
    topRight->setPosition(Point(leftWidth + rescaledWidth, bottomHeight + rescaledHeight));
    m_pieces[kLeft]->setPosition(Point(0, bottomHeight));
    m_pieces[kLeft]->setScaleY(verticalScale);
    m_pieces[kRight]->setPosition(Point(leftWidth + rescaledWidth, bottomHeight));
    m_pieces[kRight]->setScaleY(verticalScale);
    m_pieces[kBottom]->setPosition(Point(leftWidth, 0));
    m_pieces[kBottom]->setScaleX(horizontalScale);
    m_pieces[kTop]->setPosition(Point(leftWidth, bottomHeight + rescaledHeight));
    m_pieces[kTop]->setScaleX(horizontalScale);
    centre->setPosition(Point(leftWidth, bottomHeight));
}

void Scale9Sprite::setPreferredSize(const Size& size) {
    setContentSize(size);
    m_preferredSize = size;
}

void Scale9Sprite::setCapInsets(const Rect& insets) {
    if (!m_batchNode)
        return;
    // Saved first because the rebuild resets the content size to that of the image.
    const Size size = getContentSize();
    updateWithBatchNode(m_batchNode, m_spriteRect, m_spriteFrameRotated, insets);
    setContentSize(size);
}

void Scale9Sprite::updateCapInsetsFromMargins() {
    Rect insets;
    // Margins that are all zero leave the rectangle zero, which brings back the cut in thirds.
    // Otherwise the margins become a centre cell: unrotated, 90 wide with left 10 and right 20
    // gives x = 10 and width 60.
    if (m_insetLeft != 0 || m_insetTop != 0 || m_insetRight != 0 || m_insetBottom != 0) {
        const Size s = m_spriteRect.size;
        if (m_spriteFrameRotated)
            insets = Rect(m_insetBottom, m_insetLeft, s.width - m_insetRight - m_insetLeft,
                          s.height - m_insetTop - m_insetBottom);
        else
            insets = Rect(m_insetLeft, m_insetTop, s.width - m_insetLeft - m_insetRight,
                          s.height - m_insetTop - m_insetBottom);
    }
    setCapInsets(insets);
}

void Scale9Sprite::setInsetLeft(float inset) {
    m_insetLeft = inset;
    updateCapInsetsFromMargins();
}
void Scale9Sprite::setInsetTop(float inset) {
    m_insetTop = inset;
    updateCapInsetsFromMargins();
}
void Scale9Sprite::setInsetRight(float inset) {
    m_insetRight = inset;
    updateCapInsetsFromMargins();
}
void Scale9Sprite::setInsetBottom(float inset) {
    m_insetBottom = inset;
    updateCapInsetsFromMargins();
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame || !frame->getTexture())
        return;
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(frame->getTexture(), 9);
    updateWithBatchNode(batch, frame->getRect(), frame->isRotated(), Rect());
    // The new pieces were cut without insets, so the margins are cleared directly; going through
    // the setters would rebuild the pieces four more times.
    m_insetLeft = m_insetTop = m_insetRight = m_insetBottom = 0;
}

void Scale9Sprite::setColor(const Color3B& color) {
    m_color = color;
    // The member alone changes nothing on screen: the colour has to reach each piece in the batch
    // node. An empty panel only stores it.
    if (m_batchNode && m_batchNode->getChildren())
        for (Object* child : *m_batchNode->getChildren())
            if (auto* rgba = dynamic_cast<RGBAProtocol*>(child))
                rgba->setColor(color);
}

void Scale9Sprite::setOpacity(uint8_t opacity) {
    m_opacity = opacity;
    if (m_batchNode && m_batchNode->getChildren())
        for (Object* child : *m_batchNode->getChildren())
            if (auto* rgba = dynamic_cast<RGBAProtocol*>(child))
                rgba->setOpacity(opacity);
}

void Scale9Sprite::setOpacityModifyRGB(bool modify) {
    m_opacityModifyRGB = modify;
    if (m_batchNode && m_batchNode->getChildren())
        for (Object* child : *m_batchNode->getChildren())
            if (auto* rgba = dynamic_cast<RGBAProtocol*>(child))
                rgba->setOpacityModifyRGB(modify);
}

Sprite* Scale9Sprite::piece(int tag) const {
    // Null both for a tag out of range and for a panel that has no pieces yet.
    return tag >= 0 && tag < 9 ? m_pieces[tag] : nullptr;
}

} // namespace engine::ui
