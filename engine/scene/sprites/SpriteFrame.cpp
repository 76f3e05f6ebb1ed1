/*
 * Describes one image within a texture and keeps its geometry in both points and pixels. The
 * initialisers all end in setGeometry, which takes pixels and derives the points; a rectangle
 * given in points is first turned into pixels. The texture is either held directly or named by a
 * file and looked up on demand, with the held one taking precedence.
 */
#include "engine/scene/sprites/SpriteFrame.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/scene/textures/Texture2D.h"
#include "engine/scene/textures/TextureCache.h"

namespace engine {

namespace {

// Points are pixels divided by the director's content scale factor, the same factor by which
// sprites turn their rectangles back into texture pixels.
float contentScaleFactor() {
    // Read anew for each conversion, so values already stored in a frame keep the factor that
    // applied when they were set. It must not be zero, since toPoints divides by it.
    return engineContentScaleFactor();
}

// With a factor of 2, a region 64 pixels wide is 32 points wide; toPixels reverses this.
Rect toPoints(const Rect& r) {
    return Rect(r.origin.x / contentScaleFactor(), r.origin.y / contentScaleFactor(),
                r.size.width / contentScaleFactor(), r.size.height / contentScaleFactor());
}

Rect toPixels(const Rect& r) {
    return Rect(r.origin.x * contentScaleFactor(), r.origin.y * contentScaleFactor(),
                r.size.width * contentScaleFactor(), r.size.height * contentScaleFactor());
}

Point toPoints(const Point& p) {
    return Point(p.x / contentScaleFactor(), p.y / contentScaleFactor());
}

Point toPixels(const Point& p) {
    return Point(p.x * contentScaleFactor(), p.y * contentScaleFactor());
}

Size toPoints(const Size& s) {
    return Size(s.width / contentScaleFactor(), s.height / contentScaleFactor());
}

} // namespace

SpriteFrame::~SpriteFrame() {
    if (m_texture)
        m_texture->release();
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    return initAndAutorelease(new SpriteFrame(),
                              [&](SpriteFrame* frame) { return frame->initWithTexture(texture, rect); });
}

SpriteFrame* SpriteFrame::createWithTexturePixels(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                                  const Point& offsetInPixels,
                                                  const Size& untrimmedSizeInPixels) {
    return initAndAutorelease(new SpriteFrame(), [&](SpriteFrame* frame) {
        return frame->initWithTexturePixels(texture, rectInPixels, rotated, offsetInPixels,
                                            untrimmedSizeInPixels);
    });
}

// A plain rectangle counts as untrimmed: its offset is zero and its untrimmed size is its own
// size. At a factor of 2, 10 by 20 points is passed on as 20 by 40 pixels.
bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect) {
    const Rect rectInPixels = toPixels(rect);
    return initWithTexturePixels(texture, rectInPixels, false, Point(), rectInPixels.size);
}

void SpriteFrame::setGeometry(const Rect& rectInPixels, bool rotated, const Point& offsetInPixels,
                              const Size& untrimmedSizeInPixels) {
    m_rectInPixels = rectInPixels;
    m_rect = toPoints(rectInPixels);
    m_offsetInPixels = offsetInPixels;
    m_offset = toPoints(offsetInPixels);
    m_untrimmedSizeInPixels = untrimmedSizeInPixels;
    m_untrimmedSize = toPoints(untrimmedSizeInPixels);
    m_rotated = rotated;
}

bool SpriteFrame::initWithTexturePixels(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                        const Point& offsetInPixels, const Size& untrimmedSizeInPixels) {
    setTexture(texture);
    setGeometry(rectInPixels, rotated, offsetInPixels, untrimmedSizeInPixels);
    return true;
}

bool SpriteFrame::initWithTextureFilename(const std::string& fileName, const Rect& rectInPixels, bool rotated,
                                          const Point& offsetInPixels, const Size& untrimmedSizeInPixels) {
    // getTexture prefers a held texture to the file name, so an old one has to go or the new name
    // would be ignored.
    setTexture(nullptr);
    m_textureFilename = fileName;
    setGeometry(rectInPixels, rotated, offsetInPixels, untrimmedSizeInPixels);
    return true;
}

Texture2D* SpriteFrame::getTexture() {
    if (m_texture)
        return m_texture;
    // The result is not stored in m_texture, so the frame holds no reference to it and each call
    // asks the cache again.
    if (!m_textureFilename.empty())
        return TextureCache::instance()->loadTexture(m_textureFilename);
    return nullptr;
}

void SpriteFrame::setTexture(Texture2D* texture) {
    assignRetained(m_texture, texture);
}

Object* SpriteFrame::makeCopy(CopyTarget* /*target*/) {
    auto* copy = new SpriteFrame();
    // The copy's point values are derived again from the pixel values, with the scale factor in
    // force now.
    copy->initWithTextureFilename(m_textureFilename, m_rectInPixels, m_rotated, m_offsetInPixels,
                                  m_untrimmedSizeInPixels);
    // Has to follow the initialiser, which clears the held texture.
    copy->setTexture(m_texture);
    return copy;
}

// The points are stored as given and the pixels derived from them; setOffsetInPixels works the
// other way round.
void SpriteFrame::setOffset(const Point& offset) {
    m_offset = offset;
    m_offsetInPixels = toPixels(offset);
}

void SpriteFrame::setRectInPixels(const Rect& rectInPixels) {
    m_rectInPixels = rectInPixels;
    m_rect = toPoints(rectInPixels);
}

void SpriteFrame::setRect(const Rect& rect) {
    m_rect = rect;
    m_rectInPixels = toPixels(rect);
}

void SpriteFrame::setOffsetInPixels(const Point& offsetInPixels) {
    m_offsetInPixels = offsetInPixels;
    m_offset = toPoints(offsetInPixels);
}

} // namespace engine
