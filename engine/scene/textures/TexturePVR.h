#pragma once

#include "engine/core/base/Object.h"
#include "engine/scene/textures/Texture2D.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

// How one container pixel format goes to GL. 0xFFFFFFFF marks a format or type that compressed
// data do not have; an internal format of 0 means GL on this platform has no such format.
struct PVRPixelFormatInfo {
    uint32_t internalFormat;
    uint32_t format;
    uint32_t type;
    uint32_t bitsPerPixel;
    bool compressed;
    bool alpha;
    TexturePixelFormat engineFormat;
    uint32_t minBlocks;
};

struct PVRMipmap {
    const unsigned char* address = nullptr; // into the file bytes
    uint32_t length = 0;
};

inline constexpr int PVRMipmapMax = 16;

// Reads PowerVR texture containers (version 2 and 3 headers), plain or in CCZ or gzip wrappers,
// splits their data into mipmap levels and uploads them as one GL texture. PVRTC 4-bit levels are
// decoded in software, since desktop GL cannot sample them.
//
// Container bytes are untrusted: every header field is read only after a length check, and every
// level lies inside the bytes actually read.
class TexturePVR : public Object {
public:
    TexturePVR();
    ~TexturePVR() override;

    // Reads, parses and uploads; false when any step fails (the creator then releases it).
    bool initWithFile(const std::string& fullPath);
    // Header parsing and level split; the levels point into data, which must outlive them.
    bool unpackV2(const unsigned char* data, size_t length);
    bool unpackV3(const unsigned char* data, size_t length);
    // Uploads the levels; false only when a PVRTC level cannot be decoded.
    bool createGLTexture();

    uint32_t getName() const { return m_name; }
    uint32_t getWidth() const { return m_width; }
    uint32_t getHeight() const { return m_height; }
    uint32_t getNumberOfMipmaps() const { return m_numberOfMipmaps; }
    const PVRMipmap& getMipmap(uint32_t level) const { return m_mipmaps[level]; }
    TexturePixelFormat getFormat() const { return m_format; }
    const PVRPixelFormatInfo* getFormatInfo() const { return m_pixelFormatInfo; }
    bool hasAlpha() const { return m_hasAlpha; }
    bool hasPremultipliedAlpha() const { return m_hasPremultipliedAlpha; }
    bool isForcePremultipliedAlpha() const { return m_forcePremultipliedAlpha; }
    bool isRetainName() const { return m_retainName; }
    // The GL texture then belongs to someone else and is not deleted with this object.
    void setRetainName(bool retain) { m_retainName = retain; }

    // Switches off the version-2 entries whose GL extension the configuration did not find
    // (ATC, S3TC). Runs once, before the first container is read.
    static void disableUnsupportedPVRFormats();
    // The same with the extension answers given; resetPVRFormats puts every entry back.
    static void disableUnsupportedPVRFormats(bool hasATC, bool hasS3TC);
    static void resetPVRFormats();

private:
    void reset();

    PVRMipmap m_mipmaps[PVRMipmapMax];
    uint32_t m_numberOfMipmaps = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_name = 0;
    bool m_hasAlpha = false;
    bool m_hasPremultipliedAlpha = false;
    bool m_forcePremultipliedAlpha = false;
    bool m_retainName = false;
    TexturePixelFormat m_format = TexturePixelFormat::RGBA8888;
    const PVRPixelFormatInfo* m_pixelFormatInfo = nullptr;
};

// Decodes one PVRTC 4-bit level (GL internal format 0x8C00 RGB or 0x8C02 RGBA) into a new
// width × height × 4 RGBA buffer, top row first, and sets outLength to its size. Null when the
// level bytes are fewer than the level needs or the size is not a power of two.
std::unique_ptr<unsigned char[]> transcodePVRTC4(uint32_t internalFormat, uint32_t width, uint32_t height,
                                                 const unsigned char* data, size_t length, size_t* outLength);

} // namespace engine
