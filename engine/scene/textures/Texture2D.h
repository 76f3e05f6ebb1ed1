#pragma once

#include "engine/core/base/Object.h"
#include "engine/core/math/Size.h"

#include <cstdint>
#include <string>

namespace engine {

class GLProgram;
class Image;

// The engine's texel formats. 8 to 15 are compressed and uploaded only from texture containers.
enum class TexturePixelFormat : int32_t {
    RGBA8888 = 0,
    RGB888 = 1,
    RGB565 = 2,
    A8 = 3,
    I8 = 4,
    AI88 = 5,
    RGBA4444 = 6,
    RGB5A1 = 7,
    PVRTC4 = 8,
    PVRTC2 = 9,
    ATCRGB = 10,
    ATCRGBA = 11,
    DXT1 = 12,
    DXT3DXT5 = 13,
    ETC2RGB = 14,
    ETC2RGBA = 15,
    RGBA16F = 16,
};

// One GL 2D texture with its size, format, content area and premultiplication flag.
class Texture2D : public Object {
public:
    Texture2D();
    ~Texture2D() override;

    virtual TexturePixelFormat getPixelFormat() const { return m_pixelFormat; }
    virtual uint32_t getPixelsWide() const { return m_pixelsWide; }
    virtual uint32_t getPixelsHigh() const { return m_pixelsHigh; }
    virtual uint32_t getName() const { return m_name; }
    virtual float getMaxS() const { return m_maxS; }
    virtual void setMaxS(float maxS) { m_maxS = maxS; }
    virtual float getMaxT() const { return m_maxT; }
    virtual void setMaxT(float maxT) { m_maxT = maxT; }
    // In points: pixels divided by the content scale factor, which is 1 in this program.
    virtual Size getContentSize() const;
    // A texture made from pixels draws with the position-and-texture program unless told otherwise;
    // that program is looked up (and so, a built-in, built) at this first call, not as the texture is
    // made: most textures are drawn by their sprites' programs and never ask for it.
    virtual GLProgram* getShaderProgram() const;
    // Retains the new program before releasing the old one.
    virtual void setShaderProgram(GLProgram* program);

    // Creates the GL texture and uploads level 0 for the uncompressed formats. data may be null.
    bool initWithData(const void* data, TexturePixelFormat format, uint32_t pixelsWide, uint32_t pixelsHigh,
                      const Size& contentSize);
    // False for a null image or one larger than the GL maximum texture size.
    bool initWithImage(Image* image);
    bool initFromImagePixels(Image* image, uint32_t width, uint32_t height);
    // Renders the text into an image and uploads it. hAlign 0 left, 1 centre, 2 right;
    // vAlign 0 top, 1 centre, 2 bottom. Zero dimensions fit the text.
    bool initWithText(const char* text, const char* fontName, float fontSize, const Size& dimensions,
                      int hAlign, int vAlign);
    // False when the container cannot be read or holds no mipmap level.
    bool initWithPVRFile(const std::string& fullPath);
    // ETC containers are not supported on this platform: always false.
    bool initWithETCFile(const std::string& fullPath);

    // Bits per pixel of a format; -1 for an unknown value.
    static int bitsPerPixelForFormat(TexturePixelFormat format);

    void setSmoothFiltering();
    const Size& getContentSizeInPixels() const { return m_contentSize; }
    bool hasPremultipliedAlpha() const { return m_hasPremultipliedAlpha; }
    bool hasMipmaps() const { return m_hasMipmaps; }

    // The format of textures made from images with alpha (RGBA8888 at start).
    static void setDefaultPixelFormat(TexturePixelFormat format);
    static TexturePixelFormat getDefaultPixelFormat();
    // Whether textures made from PVR files count as premultiplied (false at start).
    static void setPVRAlphaPremultiplied(bool premultiplied);
    static bool getPVRAlphaPremultiplied();

private:
    bool m_pvrHasPremultipliedAlpha = true;
    TexturePixelFormat m_pixelFormat = TexturePixelFormat::RGBA8888;
    uint32_t m_pixelsWide = 0;
    uint32_t m_pixelsHigh = 0;
    uint32_t m_name = 0;
    float m_maxS = 0.0f;
    float m_maxT = 0.0f;
    Size m_contentSize;
    bool m_hasPremultipliedAlpha = false;
    bool m_hasMipmaps = false;
    mutable GLProgram* m_shaderProgram = nullptr;
    // The default program is still to be looked up at the first getShaderProgram.
    mutable bool m_defaultProgramDue = false;
};

} // namespace engine
