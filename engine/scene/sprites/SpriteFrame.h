#pragma once

#include "engine/core/base/Object.h"
#include "engine/core/math/Point.h"
#include "engine/core/math/Rect.h"
#include "engine/core/math/Size.h"

#include <string>

namespace engine {

class Texture2D;

// One image inside a texture: its region, whether it is stored rotated by 90 degrees, and how it was
// trimmed (offset of the trimmed centre from the untrimmed centre, and the untrimmed size). Every value
// is kept in points and in pixels.
class SpriteFrame : public Object {
public:
    SpriteFrame() = default;
    ~SpriteFrame() override;

    // rect in points.
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    // All values in pixels.
    static SpriteFrame* createWithTexturePixels(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                                const Point& offsetInPixels,
                                                const Size& untrimmedSizeInPixels);

    bool initWithTexture(Texture2D* texture, const Rect& rect);
    // The texture is retained and may be null.
    bool initWithTexturePixels(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                               const Point& offsetInPixels, const Size& untrimmedSizeInPixels);
    // Keeps only the file name; the texture is fetched from the texture cache when asked for.
    bool initWithTextureFilename(const std::string& fileName, const Rect& rectInPixels, bool rotated,
                                 const Point& offsetInPixels, const Size& untrimmedSizeInPixels);

    // The held texture; else the texture cache's texture for the file name (not kept); else null.
    Texture2D* getTexture();
    // Retains the new texture before releasing the old one.
    void setTexture(Texture2D* texture);
    const std::string& getTextureFilename() const { return m_textureFilename; }
    void setTextureFilename(const std::string& fileName) { m_textureFilename = fileName; }

    // A new frame (reference count 1) with the same file name, pixel values and texture.
    Object* makeCopy(CopyTarget* target) override;

    const Point& getOffset() const { return m_offset; }
    void setOffset(const Point& offset);
    const Size& getUntrimmedSize() const { return m_untrimmedSize; }
    void setUntrimmedSize(const Size& size) { m_untrimmedSize = size; }
    const Rect& getRectInPixels() const { return m_rectInPixels; }
    void setRectInPixels(const Rect& rectInPixels);
    bool isRotated() const { return m_rotated; }
    void setRotated(bool rotated) { m_rotated = rotated; }
    const Rect& getRect() const { return m_rect; }
    void setRect(const Rect& rect);
    const Point& getOffsetInPixels() const { return m_offsetInPixels; }
    void setOffsetInPixels(const Point& offsetInPixels);
    const Size& getUntrimmedSizeInPixels() const { return m_untrimmedSizeInPixels; }
    void setUntrimmedSizeInPixels(const Size& size) { m_untrimmedSizeInPixels = size; }

private:
    // The rectangle, offset and untrimmed size in pixels, with their point values.
    void setGeometry(const Rect& rectInPixels, bool rotated, const Point& offsetInPixels,
                     const Size& untrimmedSizeInPixels);
    Point m_offset;
    Size m_untrimmedSize;
    Rect m_rectInPixels;
    bool m_rotated = false;
    Rect m_rect;
    Point m_offsetInPixels;
    Size m_untrimmedSizeInPixels;
    Texture2D* m_texture = nullptr;
    std::string m_textureFilename;
};

} // namespace engine
