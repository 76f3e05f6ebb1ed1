/*
 * Builds GL textures from raw texels, images, rendered text and PVR containers. Images and text
 * meet in initFromImagePixels, which picks a format, converts the pixels if needed and passes them
 * to initWithData for the upload; a PVR file instead brings a texture name that is adopted as it
 * is. The object owns its GL name and deletes it when destroyed. Two file-wide settings, the
 * default format and the PVR premultiplication flag, are read while a texture is being made, so
 * changing them does not alter existing textures. The upload and filter calls need a current GL
 * context.
 */
#include "engine/scene/textures/Texture2D.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/gl/Configuration.h"
#include "engine/core/gl/GL.h"
#include "engine/core/gl/GLProgram.h"
#include "engine/core/gl/GLStateCache.h"
#include "engine/core/gl/ShaderCache.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/TextureETC.h"
#include "engine/scene/textures/TexturePVR.h"

#include <climits>
#include <memory>
#include <new>

namespace engine {

namespace {

// Consulted only for images with alpha; images without it choose between RGB888 and RGB565 by
// their component depth.
TexturePixelFormat g_defaultTexturePixelFormat = TexturePixelFormat::RGBA8888;
bool g_pvrAlphaPremultiplied = false;

// The three format arguments of texImage2D that vary with the texel format.
struct GLUpload {
    GLint internalFormat;
    GLenum format;
    GLenum type;
};

// The upload of the uncompressed formats 0 to 7 and 16.
bool uploadFor(TexturePixelFormat format, GLUpload* upload) {
    switch (format) {
    case TexturePixelFormat::RGBA8888:
        *upload = {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE};
        return true;
    case TexturePixelFormat::RGB888:
        *upload = {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE};
        return true;
    case TexturePixelFormat::RGB565:
        *upload = {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
        return true;
    case TexturePixelFormat::A8:
        *upload = {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE};
        return true;
    case TexturePixelFormat::I8:
        *upload = {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE};
        return true;
    case TexturePixelFormat::AI88:
        *upload = {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE};
        return true;
    case TexturePixelFormat::RGBA4444:
        *upload = {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4};
        return true;
    case TexturePixelFormat::RGB5A1:
        *upload = {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1};
        return true;
    case TexturePixelFormat::RGBA16F:
        *upload = {GL_RGBA16F, GL_RGBA, GL_FLOAT};
        return true;
    default:
        // Compressed and unknown formats end here. initWithData then still creates and configures
        // the texture name but uploads no level.
        return false;
    }
}

// Picks the largest GL row alignment that tightly packed rows satisfy, since GL would otherwise
// expect padding between them. Bits 3 to 5 of the bit count are the low three bits of the byte
// count: an RGB888 row of 6 pixels has 144 bits, or 18 bytes, which gives 2.
int unpackAlignment(uint32_t rowBits) {
    if ((rowBits & 0x38) == 0)
        return 8;
    if ((rowBits & 0x18) == 0)
        return 4;
    if ((rowBits & 8) == 0)
        return 2;
    return 1;
}

// Converts RGBA or RGB bytes into 16-bit or 8-bit texels; null when no conversion applies.
std::unique_ptr<unsigned char[]> convertPixels(const unsigned char* in, size_t pixels, bool alpha,
                                               TexturePixelFormat format) {
    using F = TexturePixelFormat;
    // Only the RGB565 branch accepts input without alpha, so it is the one that needs a variable
    // step.
    const size_t step = alpha ? 4 : 3;
    auto store16 = [](unsigned char* out, size_t i, uint16_t value) {
        reinterpret_cast<uint16_t*>(out)[i] = value; // machine order, as GL reads packed shorts
    };
    std::unique_ptr<unsigned char[]> out;
    // Each channel keeps its top bits: (255, 128, 8) becomes 31 << 11 | 32 << 5 | 1 = 0xFC01.
    if (format == F::RGB565) {
        out.reset(new (std::nothrow) unsigned char[pixels * 2]);
        if (out)
            for (size_t i = 0; i < pixels; ++i, in += step)
                store16(out.get(), i, uint16_t((in[0] >> 3) << 11 | (in[1] >> 2) << 5 | (in[2] >> 3)));
    } else if (alpha && format == F::RGBA4444) {
        out.reset(new (std::nothrow) unsigned char[pixels * 2]);
        if (out)
            for (size_t i = 0; i < pixels; ++i, in += 4)
                store16(out.get(), i,
                        uint16_t((in[0] >> 4) << 12 | (in[1] >> 4) << 8 | (in[2] >> 4) << 4 | (in[3] >> 4)));
    } else if (alpha && format == F::RGB5A1) {
        out.reset(new (std::nothrow) unsigned char[pixels * 2]);
        if (out)
            for (size_t i = 0; i < pixels; ++i, in += 4)
                store16(out.get(), i,
                        uint16_t((in[0] >> 3) << 11 | (in[1] >> 3) << 6 | (in[2] >> 3) << 1 | (in[3] >> 7)));
    } else if (alpha && format == F::A8) {
        out.reset(new (std::nothrow) unsigned char[pixels]);
        if (out)
            for (size_t i = 0; i < pixels; ++i)
                out[i] = in[i * 4 + 3];
    } else if (alpha && format == F::RGB888) {
        out.reset(new (std::nothrow) unsigned char[pixels * 3]);
        if (out)
            for (size_t i = 0; i < pixels; ++i) {
                out[i * 3] = in[i * 4];
                out[i * 3 + 1] = in[i * 4 + 1];
                out[i * 3 + 2] = in[i * 4 + 2];
            }
    }
    return out;
}

} // namespace

Texture2D::Texture2D() = default;

Texture2D::~Texture2D() {
    if (m_shaderProgram)
        m_shaderProgram->release();
    if (m_name != 0)
        glStateDeleteTexture(m_name);
}

Size Texture2D::getContentSize() const {
    // In points: the pixel size divided by the director's content scale factor.
    const float scale = engineContentScaleFactor();
    // A factor of zero or less is ignored rather than divided by, and the pixel size is returned.
    // With a factor of 2, 256 pixels give 128 points.
    return scale > 0.0f && scale != 1.0f ? Size(m_contentSize.width / scale, m_contentSize.height / scale)
                                         : m_contentSize;
}

GLProgram* Texture2D::getShaderProgram() const {
    if (m_defaultProgramDue) {
        // Cleared before the lookup, so the search happens once and later calls return the stored
        // program. The members are mutable because this happens inside a const getter.
        m_defaultProgramDue = false;
        assignRetained(m_shaderProgram, ShaderCache::instance()->findProgram(ShaderPositionTexture));
    }
    return m_shaderProgram;
}

void Texture2D::setShaderProgram(GLProgram* program) {
    // An explicit choice, null included, cancels the pending default; otherwise the next
    // getShaderProgram would overwrite it.
    m_defaultProgramDue = false;
    assignRetained(m_shaderProgram, program);
}

// RGB888 is listed as 32 bits although its uploaded rows hold 24, so code in this file that
// measures real bytes substitutes 24 itself. The unsigned cast turns negative values into large
// ones, and a single comparison rejects both ends.
int Texture2D::bitsPerPixelForFormat(TexturePixelFormat format) {
    static const int bits[17] = {32, 32, 16, 8, 8, 16, 16, 16, 4, 2, 4, 8, 4, 8, 4, 8, 64};
    auto index = static_cast<uint32_t>(format);
    return index < 17 ? bits[index] : -1;
}

void Texture2D::setDefaultPixelFormat(TexturePixelFormat format) {
    g_defaultTexturePixelFormat = format;
}

TexturePixelFormat Texture2D::getDefaultPixelFormat() {
    return g_defaultTexturePixelFormat;
}

void Texture2D::setPVRAlphaPremultiplied(bool premultiplied) {
    g_pvrAlphaPremultiplied = premultiplied;
}

bool Texture2D::getPVRAlphaPremultiplied() {
    return g_pvrAlphaPremultiplied;
}

bool Texture2D::initWithData(const void* data, TexturePixelFormat format, uint32_t pixelsWide,
                             uint32_t pixelsHigh, const Size& contentSize) {
    int bitsPerPixel = format == TexturePixelFormat::RGB888 ? 24 : bitsPerPixelForFormat(format);
    uint32_t rowBits = uint32_t(bitsPerPixel) * pixelsWide;
    // Must be set before texImage2D, which uses it to find where each row of data starts.
    gl.pixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment(rowBits));

    GLuint name = 0;
    gl.genTextures(1, &name);
    m_name = name;
    // The parameters and the upload below act on the currently bound texture, so the bind has to
    // come first.
    glStateBindTexture2D(m_name);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    GLUpload upload{};
    if (uploadFor(format, &upload))
        gl.texImage2D(GL_TEXTURE_2D, 0, upload.internalFormat, GLsizei(pixelsWide), GLsizei(pixelsHigh), 0,
                      upload.format, upload.type, data);

    m_contentSize = contentSize;
    m_pixelsWide = pixelsWide;
    m_pixelsHigh = pixelsHigh;
    m_pixelFormat = format;
    // The share of the texture covered by content: 100 content pixels in a 128-pixel width give
    // 0.78125.
    m_maxS = contentSize.width / float(pixelsWide);
    m_maxT = contentSize.height / float(pixelsHigh);
    m_hasPremultipliedAlpha = false;
    m_hasMipmaps = false;
    // The order matters: setShaderProgram clears m_defaultProgramDue, so the flag has to be raised
    // after it.
    setShaderProgram(nullptr);
    m_defaultProgramDue = true;
    return true;
}

bool Texture2D::initWithImage(Image* image) {
    if (!image || !image->getData())
        return false;
    int maxSize = Configuration::instance()->getMaxTextureSize();
    // A reported maximum of zero or less switches the size check off.
    if (maxSize > 0 && (image->getWidth() > maxSize || image->getHeight() > maxSize))
        return false;
    return initFromImagePixels(image, image->getWidth(), image->getHeight());
}

bool Texture2D::initFromImagePixels(Image* image, uint32_t width, uint32_t height) {
    using F = TexturePixelFormat;
    const bool alpha = image->hasAlpha();
    F format =
        alpha ? g_defaultTexturePixelFormat : (image->getBitsPerComponent() >= 8 ? F::RGB888 : F::RGB565);
    const size_t pixels = size_t(width) * height;
    if (width > image->getWidth() || height > image->getHeight())
        return false;

    std::unique_ptr<unsigned char[]> converted = convertPixels(image->getData(), pixels, alpha, format);
    // GL copies the texels during the upload, so the converted buffer need only live until this
    // method returns, when the unique_ptr frees it.
    const void* data = converted ? converted.get() : image->getData();
    if (!converted) {
        // The bytes go up as they are: refuse a format that would read past them (RGBA16F reads
        // 8 bytes a pixel from an image that holds 4).
        int bits = format == F::RGB888 ? 24 : bitsPerPixelForFormat(format);
        // Worked out in 64 bits and rounded up to whole bytes, so large sizes cannot overflow. A
        // negative count marks an unknown format.
        if (bits < 0 || (uint64_t(pixels) * uint64_t(bits) + 7) / 8 > image->getDataLength())
            return false;
    }
    if (!initWithData(data, format, width, height, Size(float(width), float(height))))
        return false;
    // Set after the upload because initWithData resets the flag to false.
    m_hasPremultipliedAlpha = image->isPremultiplied();
    return true;
}

// Takes over the texture name made by the container loader. On failure the members keep their
// values. No default program is scheduled here, so getShaderProgram on a fresh texture returns
// null until one is set.
bool Texture2D::initWithPVRFile(const std::string& fullPath) {
    auto* pvr = new TexturePVR();
    if (!pvr->initWithFile(fullPath) || pvr->getNumberOfMipmaps() == 0 || pvr->getName() == 0) {
        pvr->release();
        return false;
    }
    // Requested before the release below, because the name must outlive the loader: this texture
    // draws with it and deletes it in its own destructor.
    pvr->setRetainName(true);
    m_name = pvr->getName();
    m_maxS = 1.0f;
    m_maxT = 1.0f;
    m_pixelsWide = pvr->getWidth();
    m_pixelsHigh = pvr->getHeight();
    m_contentSize = Size(float(m_pixelsWide), float(m_pixelsHigh));
    m_hasPremultipliedAlpha = g_pvrAlphaPremultiplied;
    m_pixelFormat = pvr->getFormat();
    // setSmoothFiltering reads this to choose the minification filter.
    m_hasMipmaps = pvr->getNumberOfMipmaps() > 1;
    pvr->release();
    return true;
}

bool Texture2D::initWithETCFile(const std::string& fullPath) {
    auto* etc = new TextureETC();
    bool loaded = etc->initWithFile(fullPath);
    etc->release();
    return loaded;
}

void Texture2D::setSmoothFiltering() {
    // A mipmap filter is used only when there are further levels; GL treats a texture that lacks
    // the levels its filter needs as incomplete.
    glStateBindTexture2D(m_name);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                     m_hasMipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

} // namespace engine

namespace engine {

namespace {

// Truncates towards zero; NaN and values beyond the int range give 0 and the nearest bound.
int truncateToInt(float value) {
    // NaN is the only value that differs from itself. The range tests come before the cast because
    // converting an out-of-range float to int is undefined; 2147483647.0f is itself rounded to
    // 2^31, so the >= also catches that first value beyond the range.
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace

bool Texture2D::initWithText(const char* text, const char* fontName, float fontSize, const Size& dimensions,
                             int hAlign, int vAlign) {
    // The vertical choice fills the high digit and the horizontal one the low digit, so centre and
    // centre give 0x33. An unknown vAlign fails before anything is allocated, while any hAlign
    // other than 0 or 1 counts as right.
    int alignCode = 0;
    switch (vAlign) {
    case 0:
        alignCode = 0x10;
        break;
    case 1:
        alignCode = 0x30;
        break;
    case 2:
        alignCode = 0x20;
        break;
    default:
        return false;
    }
    alignCode |= hAlign == 0 ? 0x1 : hAlign == 1 ? 0x3 : 0x2;

    auto* image = new Image();
    if (!image->initWithString(text, truncateToInt(dimensions.width), truncateToInt(dimensions.height),
                               alignCode, fontName, truncateToInt(fontSize))) {
        image->release();
        return false;
    }
    const int maxSize = Configuration::instance()->getMaxTextureSize();
    bool uploaded = false;
    // The same limit as in initWithImage, repeated because this path goes straight to
    // initFromImagePixels.
    if (maxSize <= 0 || (image->getWidth() <= maxSize && image->getHeight() <= maxSize))
        uploaded = initFromImagePixels(image, image->getWidth(), image->getHeight());
    // Released only after the upload, which reads the image's pixels.
    image->release();
    return uploaded;
}

} // namespace engine
