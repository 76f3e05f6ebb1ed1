/*
 * Shows a rectangle of a texture as one quad, either drawn by the sprite itself or written into
 * the atlas of a SpriteBatchNode. Initialisation and frame changes lead to setTextureRect, which
 * updates the size, texture coordinates and offset that the corner positions are built from. An
 * unbatched sprite keeps its corners in its own space and draws them at once. A batched one only
 * marks itself dirty; updateTransform later moves the corners into the batch's space and stores
 * the quad at its atlas index. Colour changes go through updateColor in both modes.
 */
#include "engine/scene/sprites/Sprite.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/core/gl/GL.h"
#include "engine/core/gl/GLProgram.h"
#include "engine/core/gl/GLStateCache.h"
#include "engine/core/gl/ShaderCache.h"
#include "engine/scene/sprites/Animation.h"
#include "engine/scene/sprites/AnimationCache.h"
#include "engine/scene/sprites/AnimationFrame.h"
#include "engine/scene/sprites/SpriteBatchNode.h"
#include "engine/scene/sprites/SpriteFrame.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/textures/DrawCallCount.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/Texture2D.h"
#include "engine/scene/textures/TextureAtlas.h"
#include "engine/scene/textures/TextureCache.h"

#include <cstddef>
#include <utility>

namespace engine {

namespace {

float spriteScaleFactor() {
    return engineContentScaleFactor();
}

// Every sprite made without a texture asks for this one (each text label does), so it is looked up
// under its key as it is: resolving the key like a file name would search the data folders for a
// file of that name, ignoring case, every time.
Texture2D* whiteTexture() {
    TextureCache* cache = TextureCache::instance();
    if (Texture2D* texture = cache->findTextureUnderKey(whiteTextureKey))
        return texture;
    // Four white pixels of four bytes each, 2 x 2 in all. They are needed only until the texture
    // is cached under its key; later calls find it there.
    static const unsigned char pixels[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    auto* image = new Image();
    Texture2D* texture = nullptr;
    if (image->initWithImageData(pixels, sizeof pixels, ImageType::RawData, 2, 2, 8))
        texture = cache->addImageTexture(image, whiteTextureKey);
    image->release();
    return texture;
}

} // namespace

Sprite::~Sprite() {
    if (m_texture)
        m_texture->release();
}

Sprite* Sprite::create() {
    return initAndAutorelease(new Sprite(), [](Sprite* s) { return s->init(); });
}

Sprite* Sprite::createWithFile(const std::string& fileName) {
    return initAndAutorelease(new Sprite(), [&](Sprite* s) { return s->initWithFile(fileName); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    return initAndAutorelease(new Sprite(), [&](Sprite* s) { return s->initWithTexture(texture); });
}

Sprite* Sprite::createWithTextureRect(Texture2D* texture, const Rect& rect) {
    return initAndAutorelease(new Sprite(), [&](Sprite* s) { return s->initWithTextureRect(texture, rect); });
}

Sprite* Sprite::createWithFrame(SpriteFrame* frame) {
    if (!frame)
        return nullptr;
    return initAndAutorelease(new Sprite(), [&](Sprite* s) { return s->initWithFrame(frame); });
}

Sprite* Sprite::createWithFrameName(const std::string& frameName) {
    SpriteFrame* frame = SpriteFrameCache::instance()->findFrame(frameName);
    // A null frame is turned away by createWithFrame before any sprite is allocated.
    return createWithFrame(frame);
}

bool Sprite::init() {
    return initWithTextureRect(nullptr, Rect());
}

// The other init methods end up here. The batch node is cleared first, because setTexture ignores
// its argument while the sprite is batched. The texture is set before the rectangle, because
// texture coordinates are fractions of the texture's size.
bool Sprite::initWithTextureRectRotated(Texture2D* texture, const Rect& rect, bool rotated) {
    if (!NodeRGBA::init())
        return false;
    m_batchNode = nullptr;
    m_recursiveDirty = false;
    setDirty(false);
    m_opacityModifyRGB = true;
    m_blendFunc = BlendFunc{1, 771};
    m_flipX = false;
    m_flipY = false;
    Node::setAnchorPoint(Point(0.5f, 0.5f));
    m_offsetPosition = Point();
    m_hasChildren = false;
    m_quad = Quad();
    const Color4B white{255, 255, 255, 255};
    m_quad.topLeft.color = white;
    m_quad.bottomLeft.color = white;
    m_quad.topRight.color = white;
    m_quad.bottomRight.color = white;
    setShaderProgram(ShaderCache::instance()->findProgram(ShaderPositionTextureColor));
    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    setBatchNode(nullptr);
    return true;
}

bool Sprite::initWithTextureRect(Texture2D* texture, const Rect& rect) {
    return initWithTextureRectRotated(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture) {
    if (!texture)
        return false;
    const Size size = texture->getContentSize();
    return initWithTextureRect(texture, Rect(0.0f, 0.0f, size.width, size.height));
}

bool Sprite::initWithFrame(SpriteFrame* frame) {
    if (!frame)
        return false;
    const bool result = initWithTextureRect(frame->getTexture(), frame->getRect());
    // The first step sets the sprite up with an unrotated, untrimmed rectangle; this one then adds
    // the frame's rotation, trim offset and full size.
    setDisplayFrame(frame);
    return result;
}

bool Sprite::initWithFrameName(const std::string& frameName) {
    SpriteFrame* frame = SpriteFrameCache::instance()->findFrame(frameName);
    return frame && initWithFrame(frame);
}

bool Sprite::initWithFileRect(const std::string& fileName, const Rect& rect) {
    Texture2D* texture = TextureCache::instance()->loadTexture(fileName);
    return texture && initWithTextureRect(texture, rect);
}

bool Sprite::initWithFile(const std::string& fileName) {
    Texture2D* texture = TextureCache::instance()->loadTexture(fileName);
    if (!texture)
        return false;
    const Size size = texture->getContentSize();
    return initWithTextureRect(texture, Rect(0.0f, 0.0f, size.width, size.height));
}

// Switches between the two drawing modes. The batch node and its atlas are stored without taking a
// reference, so they must outlive the sprite's membership. Leaving a batch drops the atlas index
// and rebuilds the corners in the sprite's own space, since those last written may be in the
// batch's space.
void Sprite::setBatchNode(SpriteBatchNode* batchNode) {
    m_batchNode = batchNode;
    if (batchNode) {
        m_transformToBatch = identityTransform;
        m_textureAtlas = batchNode->getTextureAtlas();
        return;
    }
    m_atlasIndex = noAtlasIndex;
    m_textureAtlas = nullptr;
    m_recursiveDirty = false;
    setDirty(false);
    setQuadPositionsFromOffset();
}

void Sprite::setQuadPositionsFromOffset() {
    const float x1 = m_offsetPosition.x;
    const float y1 = m_offsetPosition.y;
    const float x2 = x1 + m_rect.size.width;
    const float y2 = y1 + m_rect.size.height;
    auto place = [](QuadVertex& v, float x, float y) {
        v.x = x;
        v.y = y;
        v.z = 0.0f;
    };
    place(m_quad.bottomLeft, x1, y1);
    place(m_quad.bottomRight, x2, y1);
    place(m_quad.topLeft, x1, y2);
    place(m_quad.topRight, x2, y2);
}

// The untrimmed size becomes the node's content size, so anchor and layout ignore the trimming,
// while the rectangle gives the size of the visible quad.
void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    m_rectRotated = rotated;
    Node::setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);

    // The stored offset runs from the centre of the full image to the centre of the trimmed part;
    // here it becomes the quad's lower left corner. With content 100 x 80, a rectangle of 60 x 40
    // and offset (5, -3), the corner is (5 + 20, -3 + 20) = (25, 17). Flipped in x it is (15, 17).
    Point relative = m_unflippedOffsetPositionFromCenter;
    if (m_flipX)
        relative.x = -relative.x;
    if (m_flipY)
        relative.y = -relative.y;
    m_offsetPosition.x = relative.x + (m_contentSize.width - m_rect.size.width) / 2.0f;
    m_offsetPosition.y = relative.y + (m_contentSize.height - m_rect.size.height) / 2.0f;

    // In a batch the positions also depend on the transform, so they are left to updateTransform.
    if (m_batchNode)
        setDirty(true);
    else
        setQuadPositionsFromOffset();
}

void Sprite::setTextureRectPlain(const Rect& rect) {
    setTextureRect(rect, false, rect.size);
}

void Sprite::setVertexRect(const Rect& rect) {
    m_rect = rect;
}

void Sprite::setTextureCoords(const Rect& rectInPoints) {
    const float scale = spriteScaleFactor();
    const Rect rect(rectInPoints.origin.x * scale, rectInPoints.origin.y * scale,
                    rectInPoints.size.width * scale, rectInPoints.size.height * scale);
    // A batched sprite samples the atlas's texture, which need not be the one it holds itself.
    Texture2D* texture = m_batchNode && m_textureAtlas ? m_textureAtlas->getTexture() : m_texture;
    if (!texture)
        return;
    const auto wide = static_cast<float>(texture->getPixelsWide());
    const auto high = static_cast<float>(texture->getPixelsHigh());
    if (wide <= 0.0f || high <= 0.0f)
        return;

    // A rotated frame lies on its side in the texture, so its height runs along u and its width
    // along v. At scale 1, a 30 x 40 rectangle at (10, 20) in a 100 x 200 texture spans u from 0.1
    // to 0.5 and v from 0.1 to 0.25.
    if (m_rectRotated) {
        float left = rect.origin.x / wide;
        float right = (rect.origin.x + rect.size.height) / wide;
        float top = rect.origin.y / high;
        float bottom = (rect.origin.y + rect.size.width) / high;
        // The sprite's horizontal axis follows v here, so flipping in x swaps top and bottom, and
        // flipping in y swaps left and right.
        if (m_flipX)
            std::swap(top, bottom);
        if (m_flipY)
            std::swap(left, right);
        m_quad.bottomLeft.u = left;
        m_quad.bottomLeft.v = top;
        m_quad.bottomRight.u = left;
        m_quad.bottomRight.v = bottom;
        m_quad.topLeft.u = right;
        m_quad.topLeft.v = top;
        m_quad.topRight.u = right;
        m_quad.topRight.v = bottom;
    } else {
        // Upright, the same rectangle spans u from 0.1 to 0.4 and v from 0.1 to 0.3. The larger v
        // goes to the bottom corners, because v grows down the image while the node's y grows
        // upwards.
        float left = rect.origin.x / wide;
        float right = (rect.origin.x + rect.size.width) / wide;
        float top = rect.origin.y / high;
        float bottom = (rect.origin.y + rect.size.height) / high;
        if (m_flipX)
            std::swap(left, right);
        if (m_flipY)
            std::swap(top, bottom);
        m_quad.bottomLeft.u = left;
        m_quad.bottomLeft.v = bottom;
        m_quad.bottomRight.u = right;
        m_quad.bottomRight.v = bottom;
        m_quad.topLeft.u = left;
        m_quad.topLeft.v = top;
        m_quad.topRight.u = right;
        m_quad.topRight.v = top;
    }
}

void Sprite::setDisplayFrame(SpriteFrame* frame) {
    if (!frame)
        return;
    // The offset must be stored before setTextureRect, which computes the quad's corner from it.
    m_unflippedOffsetPositionFromCenter = frame->getOffset();
    Texture2D* texture = frame->getTexture();
    if (texture != m_texture)
        setTexture(texture);
    m_rectRotated = frame->isRotated();
    setTextureRect(frame->getRect(), m_rectRotated, frame->getUntrimmedSize());
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) {
    if (!frame)
        return false;
    Texture2D* texture = frame->getTexture();
    const uint32_t frameName = texture ? texture->getName() : 0;
    const uint32_t ownName = m_texture ? m_texture->getName() : 0;
    // Textures are compared by their GL name, with 0 for none. The rotation and the untrimmed size
    // take no part in the comparison.
    return frame->getRect().equals(m_rect) && frameName == ownName &&
           frame->getOffset().equals(m_unflippedOffsetPositionFromCenter);
}

SpriteFrame* Sprite::displayFrame() {
    // The sprite keeps points while the new frame takes pixels, so at a scale factor of 2 a 30 x
    // 40 rectangle is passed as 60 x 80.
    const float scale = spriteScaleFactor();
    const Rect rect(m_rect.origin.x * scale, m_rect.origin.y * scale, m_rect.size.width * scale,
                    m_rect.size.height * scale);
    return SpriteFrame::createWithTexturePixels(
        m_texture, rect, m_rectRotated, m_unflippedOffsetPositionFromCenter * scale,
        Size(m_contentSize.width * scale, m_contentSize.height * scale));
}

void Sprite::setDisplayFrameWithAnimationName(const std::string& animationName, uint32_t index) {
    Animation* animation = AnimationCache::instance()->findAnimation(animationName);
    Array* frames = animation ? animation->getFrames() : nullptr;
    // An unknown animation or an index past the end leaves the current frame showing.
    if (!frames || index >= frames->count())
        return;
    setDisplayFrame(static_cast<AnimationFrame*>(frames->objectAtIndex(index))->getSpriteFrame());
}

// With premultiplied alpha the texture's colours are already scaled by alpha, so the sprite's
// opacity must scale its RGB as well. Otherwise blending applies the alpha, and the RGB stays as
// set.
void Sprite::updateBlendFunc() {
    if (m_texture && m_texture->hasPremultipliedAlpha()) {
        m_blendFunc = BlendFunc{1, 771};
        setOpacityModifyRGB(true);
    } else {
        m_blendFunc = BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
        setOpacityModifyRGB(false);
    }
}

void Sprite::setTexture(Texture2D* texture) {
    if (!texture)
        texture = whiteTexture();
    // A batched sprite keeps its texture, as the whole batch draws with one. Otherwise the blend
    // function and the colour handling follow the new texture.
    if (!m_batchNode && texture != m_texture) {
        assignRetained(m_texture, texture);
        updateBlendFunc();
    }
}

// Marks this sprite and the sprites above it, up to the batch node, so that a sort starting at the
// top reaches the changed level. A flag already set ends the walk, on the rule that the ancestors
// were marked along with it.
void Sprite::setReorderChildDirtyRecursively() {
    if (m_reorderChildDirty)
        return;
    m_reorderChildDirty = true;
    for (Node* node = m_parent; node && node != static_cast<Node*>(m_batchNode); node = node->getParent()) {
        auto* sprite = dynamic_cast<Sprite*>(node);
        if (!sprite)
            break;
        sprite->setReorderChildDirtyRecursively();
    }
}

void Sprite::setDirtyRecursively(bool dirty) {
    m_recursiveDirty = dirty;
    setDirty(dirty);
    // Descendants are marked too, because their position in the batch is built on this sprite's
    // transform.
    if (m_hasChildren && m_children)
        for (Object* child : *m_children)
            if (auto* sprite = dynamic_cast<Sprite*>(child))
                sprite->setDirtyRecursively(true);
}

void Sprite::markDirtyForBatch() {
    // The recursive flag means the subtree is already marked, so several changes before the next
    // updateTransform cost one walk.
    if (!m_batchNode || m_recursiveDirty)
        return;
    m_recursiveDirty = true;
    setDirty(true);
    if (m_hasChildren)
        setDirtyRecursively(true);
}

void Sprite::onTransformDirty() {
    markDirtyForBatch();
}

void Sprite::setVertexZ(float vertexZ) {
    Node::setVertexZ(vertexZ);
    // The depth is written into the batched quad's vertices, so a change must send the quad to the
    // atlas again.
    markDirtyForBatch();
}
void Sprite::setVisible(bool visible) {
    Node::setVisible(visible);
    markDirtyForBatch();
}

void Sprite::addChildWithZAndTag(Node* child, int32_t zOrder, int32_t tag) {
    if (!child)
        return;
    if (m_batchNode) {
        // A batched sprite can only hold sprites: they are drawn through the same atlas.
        auto* sprite = dynamic_cast<Sprite*>(child);
        // The child enters the batch before it joins the node tree; if the batch refuses it, the
        // tree stays as it was.
        if (!sprite || !m_batchNode->appendChild(sprite))
            return;
        if (!m_reorderChildDirty)
            setReorderChildDirtyRecursively();
    }
    NodeRGBA::addChildWithZAndTag(child, zOrder, tag);
    m_hasChildren = true;
}

void Sprite::removeChildWithCleanup(Node* child, bool cleanup) {
    // The atlas slot is given up while the child is still held by this sprite, and only for a real
    // child, so a foreign node passed by mistake keeps its quad.
    if (m_batchNode && child && m_children && m_children->containsObject(child))
        if (auto* sprite = dynamic_cast<Sprite*>(child))
            m_batchNode->removeSpriteFromAtlas(sprite);
    NodeRGBA::removeChildWithCleanup(child, cleanup);
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup) {
    if (m_batchNode && m_children) {
        // Each removal shifts the atlas indices of later descendants, so read children afresh.
        for (uint32_t i = 0; i < m_children->count(); ++i)
            if (auto* sprite = dynamic_cast<Sprite*>(m_children->objectAtIndex(i)))
                m_batchNode->removeSpriteFromAtlas(sprite);
    }
    NodeRGBA::removeAllChildrenWithCleanup(cleanup);
    m_hasChildren = false;
}

void Sprite::reorderChild(Node* child, int32_t zOrder) {
    if (!child || child->getZOrder() == zOrder)
        return;
    // The draw order of a batch is the order of its quads, so the batch node must be told to sort
    // again. A level already marked has no need to repeat this.
    if (m_batchNode && !m_reorderChildDirty) {
        setReorderChildDirtyRecursively();
        m_batchNode->reorderBatch(true);
    }
    NodeRGBA::reorderChild(child, zOrder);
}

void Sprite::sortChildren() {
    if (!m_reorderChildDirty)
        return;
    NodeRGBA::sortChildren();
    // The sort goes on down the tree; a child sprite whose own flag is clear returns at once.
    if (m_batchNode && m_children)
        for (Object* child : *m_children)
            static_cast<Node*>(child)->sortChildren();
    m_reorderChildDirty = false;
}

// Writes a dirty batched quad to the atlas. A parent sprite must be updated before its children,
// because they read its transform and its hidden flag here.
void Sprite::updateTransform() {
    if (m_batchNode && isDirty()) {
        auto* parentSprite = m_parent && m_parent != static_cast<Node*>(m_batchNode)
                                 ? dynamic_cast<Sprite*>(m_parent)
                                 : nullptr;
        if (!m_visible || (parentSprite && parentSprite->m_shouldBeHidden)) {
            // A hidden sprite keeps its place in the atlas, so its corners are collapsed into one
            // point that covers no pixels. The flag passes the hiding on to child sprites, whose
            // own visibility may still be on.
            for (QuadVertex* v : {&m_quad.topLeft, &m_quad.bottomLeft, &m_quad.topRight, &m_quad.bottomRight})
                v->x = v->y = v->z = 0.0f;
            m_shouldBeHidden = true;
        } else {
            m_shouldBeHidden = false;
            // A direct child of the batch node needs only its own transform; a deeper one is
            // joined to its parent's, which already leads to the batch's space.
            if (!parentSprite)
                m_transformToBatch = getNodeToParentTransform();
            else
                m_transformToBatch =
                    affineTransformConcat(getNodeToParentTransform(), parentSprite->m_transformToBatch);
            const AffineTransform& t = m_transformToBatch;
            const float x1 = m_offsetPosition.x;
            const float y1 = m_offsetPosition.y;
            const float x2 = x1 + m_rect.size.width;
            const float y2 = y1 + m_rect.size.height;
            auto place = [&](QuadVertex& v, float px, float py) {
                // With a = d = 2, b = c = 0 and a translation of (10, 0), the corner (5, 3) lands
                // at (20, 6).
                v.x = px * t.a + py * t.c + t.tx;
                v.y = px * t.b + py * t.d + t.ty;
                v.z = m_vertexZ;
            };
            place(m_quad.bottomLeft, x1, y1);
            place(m_quad.bottomRight, x2, y1);
            place(m_quad.topRight, x2, y2);
            place(m_quad.topLeft, x1, y2);
        }
        if (m_textureAtlas)
            m_textureAtlas->updateQuad(m_quad, m_atlasIndex);
        m_recursiveDirty = false;
        setDirty(false);
    }
    Node::updateTransform();
}

void Sprite::draw() {
    // A batched sprite is drawn from the atlas, so drawing it here would show it twice.
    if (m_batchNode || !m_shaderProgram)
        return;
    m_shaderProgram->use();
    m_shaderProgram->applyBuiltinUniforms();
    glStateBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    glStateBindTexture2D(m_texture ? m_texture->getName() : 0);
    glStateEnableVertexAttribs(VertexAttribFlagPosColorTex);
    constexpr GLsizei stride = sizeof(QuadVertex);
    // The vertex pointers lead straight into this sprite's quad in client memory, so no array
    // buffer may be bound at this point; with one bound, GL would read them as offsets into it.
    const auto* base = reinterpret_cast<const unsigned char*>(&m_quad);
    gl.vertexAttribPointer(VertexAttribPosition, 3, GL_FLOAT, GL_FALSE, stride,
                           base + offsetof(QuadVertex, x));
    gl.vertexAttribPointer(VertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                           base + offsetof(QuadVertex, u));
    gl.vertexAttribPointer(VertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                           base + offsetof(QuadVertex, color));
    // The strip takes the four corners in the order in which Quad stores them, so that order must
    // form two adjoining triangles.
    gl.drawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++drawCallCount;
}

void Sprite::setFlipX(bool flipX) {
    if (m_flipX == flipX)
        return;
    m_flipX = flipX;
    // The rectangle is unchanged, but both the texture coordinates and the trim offset depend on
    // the flip and must be computed again.
    setTextureRect(m_rect, m_rectRotated, m_contentSize);
}

void Sprite::setFlipY(bool flipY) {
    if (m_flipY == flipY)
        return;
    m_flipY = flipY;
    setTextureRect(m_rect, m_rectRotated, m_contentSize);
}

// Copies the displayed colour into all four corners, scaled by the opacity when that modifies RGB:
// at opacity 128 a red of 200 becomes 100. The displayed colour itself stays unscaled, so repeated
// calls do not darken the sprite further.
void Sprite::updateColor() {
    Color4B color{m_displayedColor.r, m_displayedColor.g, m_displayedColor.b, m_displayedOpacity};
    if (m_opacityModifyRGB) {
        const float factor = static_cast<float>(m_displayedOpacity) / 255.0f;
        color.r = static_cast<uint8_t>(static_cast<float>(color.r) * factor);
        color.g = static_cast<uint8_t>(static_cast<float>(color.g) * factor);
        color.b = static_cast<uint8_t>(static_cast<float>(color.b) * factor);
    }
    m_quad.topLeft.color = color;
    m_quad.bottomLeft.color = color;
    m_quad.topRight.color = color;
    m_quad.bottomRight.color = color;
    if (m_batchNode) {
        // With an atlas slot the new colour is stored at once, and the corners keep their last
        // positions. Without one the sprite is marked dirty, so that updateTransform sends the
        // quad.
        if (m_atlasIndex != noAtlasIndex && m_textureAtlas)
            m_textureAtlas->updateQuad(m_quad, m_atlasIndex);
        else
            setDirty(true);
    }
}

void Sprite::setColor(const Color3B& color) {
    // The base class must run first here and in the three methods below, because updateColor reads
    // the displayed values.
    NodeRGBA::setColor(color);
    updateColor();
}

void Sprite::setOpacity(uint8_t opacity) {
    NodeRGBA::setOpacity(opacity);
    updateColor();
}

void Sprite::updateDisplayedColor(const Color3B& parentColor) {
    NodeRGBA::updateDisplayedColor(parentColor);
    updateColor();
}

void Sprite::updateDisplayedOpacity(uint8_t parentOpacity) {
    NodeRGBA::updateDisplayedOpacity(parentOpacity);
    updateColor();
}

void Sprite::setOpacityModifyRGB(bool modify) {
    if (m_opacityModifyRGB == modify)
        return;
    m_opacityModifyRGB = modify;
    updateColor();
}

} // namespace engine
