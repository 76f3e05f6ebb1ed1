/*
 * Turns a PVR container into a GL texture in three steps: initWithFile() reads or inflates the
 * bytes, unpackV2() or unpackV3() checks the header and records where the mipmap levels lie, and
 * createGLTexture() uploads them. Both parsers look up the file's pixel format in their own key
 * table, which leads to a record in one common format table. The levels are pointers into the file
 * bytes, not copies, so the upload has to happen while those bytes are alive. The version-2 key
 * table is shared by all objects and loses entries when the extension check runs.
 */
#include "engine/scene/textures/TexturePVR.h"

#include "engine/core/files/ByteCursor.h"
#include "engine/core/files/FileUtils.h"
#include "engine/core/files/ZipUtils.h"
#include "engine/core/gl/Configuration.h"
#include "engine/core/gl/GL.h"
#include "engine/core/gl/GLStateCache.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/PVRTCDecoder.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <span>

namespace engine {

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu; // no GL format or type: compressed data
constexpr uint32_t kPVRTC4RGB = 0x8C00;
constexpr uint32_t kPVRTC4RGBA = 0x8C02;

using F = TexturePixelFormat;

// The key tables below refer to these rows by index, so a row must not be moved or inserted
// without renumbering them. Both parsers refuse a row whose internal format is 0. The last column
// is the least number of blocks per side, which only unpackV3() reads.
const PVRPixelFormatInfo pvrPixelFormatInfo[23] = {
    {GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE, 32, false, true, F::RGBA8888, 1},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true, F::RGBA8888, 1},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true, F::RGBA4444, 1},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true, F::RGB5A1, 1},
    {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false, F::RGB565, 1},
    {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false, F::RGB888, 1},
    {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false, F::A8, 1},
    {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false, F::I8, 1},
    {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true, F::AI88, 1},
    {0x8C01, kNone, kNone, 2, true, false, F::PVRTC2, 2},
    {0x8C03, kNone, kNone, 2, true, true, F::PVRTC2, 2},
    {kPVRTC4RGB, kNone, kNone, 4, true, false, F::PVRTC4, 2},
    {kPVRTC4RGBA, kNone, kNone, 4, true, true, F::PVRTC4, 2},
    {0, kNone, kNone, 4, true, false, F::ATCRGB, 1},
    {0, kNone, kNone, 8, true, true, F::ATCRGBA, 1},
    {0, kNone, kNone, 8, true, true, F::ATCRGBA, 1},
    {0x83F0, kNone, kNone, 4, true, false, F::DXT1, 1},
    {0x83F1, kNone, kNone, 4, true, false, F::DXT1, 1},
    {0x83F2, kNone, kNone, 8, true, true, F::DXT3DXT5, 1},
    {0x83F3, kNone, kNone, 8, true, true, F::DXT3DXT5, 1},
    {0x9274, kNone, kNone, 4, true, false, F::ETC2RGB, 1},
    {0x9276, kNone, kNone, 4, true, false, F::ETC2RGB, 1},
    {0x9278, kNone, kNone, 8, true, true, F::ETC2RGBA, 1},
};

struct FormatKey {
    uint64_t key;
    int record;
};

// Maps the low byte of the version-2 pixel type to a row above: 0x18 leads to row 10 and 0x19 to
// row 12. Rows 9 and 11, the PVRTC formats without alpha, have no key here and are reached only
// through version 3.
constexpr FormatKey pvrV2FormatDefaults[21] = {
    {0x1A, 0},  {0x12, 1},  {0x10, 2},  {0x11, 3},  {0x13, 4},  {0x15, 5},  {0x1B, 6},
    {0x16, 7},  {0x17, 8},  {0x1C, 13}, {0x1D, 14}, {0x1E, 15}, {0x1F, 16}, {0x20, 17},
    {0x21, 18}, {0x22, 19}, {0x18, 10}, {0x19, 12}, {0x24, 20}, {0x25, 21}, {0x26, 22},
};
// Writable: disableUnsupportedPVRFormats clears keys.
FormatKey pvrV2FormatTable[21];
// Guards the copy of the defaults: copying again would bring back keys that the extension check
// cleared.
bool g_v2TableReady = false;
// Set once the extension answers have been applied, so that initWithFile() asks for them only on
// the first load.
bool g_formatsChecked = false;

// Channel names in the low 32 bits (first name in the lowest byte), bits per channel in the high.
constexpr uint64_t channels(char c0, char c1, char c2, char c3, int b0, int b1, int b2, int b3) {
    // For r, g, b, a with 8 bits each the result is 0x0808080861626772: 'r' (0x72) in the lowest
    // byte and the four bit counts in the upper half. The casts to uint8_t keep a negative char
    // from spreading ones into the higher bytes.
    return uint64_t(uint8_t(c0)) | uint64_t(uint8_t(c1)) << 8 | uint64_t(uint8_t(c2)) << 16 |
           uint64_t(uint8_t(c3)) << 24 | uint64_t(b0) << 32 | uint64_t(b1) << 40 | uint64_t(b2) << 48 |
           uint64_t(b3) << 56;
}

// Two kinds of key share this table. Channel keys have a non-zero upper half, while compressed
// formats are plain numbers up to 14, and unpackV3() tells them apart by that. Here 0 is a real
// format, not a disabled entry as in the version-2 table.
constexpr FormatKey pvrV3FormatTable[23] = {
    {channels('b', 'g', 'r', 'a', 8, 8, 8, 8), 0},
    {channels('r', 'g', 'b', 'a', 8, 8, 8, 8), 1},
    {channels('r', 'g', 'b', 'a', 4, 4, 4, 4), 2},
    {channels('r', 'g', 'b', 'a', 5, 5, 5, 1), 3},
    {channels('r', 'g', 'b', 0, 5, 6, 5, 0), 4},
    {channels('r', 'g', 'b', 0, 8, 8, 8, 0), 5},
    {channels('a', 0, 0, 0, 8, 0, 0, 0), 6},
    {channels('l', 0, 0, 0, 8, 0, 0, 0), 7},
    {channels('l', 'a', 0, 0, 8, 8, 0, 0), 8},
    {0, 9},
    {1, 10},
    {2, 11},
    {3, 12},
    {4, 13},
    {5, 14},
    {6, 15},
    {7, 16},
    {8, 17},
    {9, 18},
    {10, 19},
    {12, 20},
    {13, 21},
    {14, 22},
};

void prepareV2Table() {
    if (!g_v2TableReady) {
        std::copy(std::begin(pvrV2FormatDefaults), std::end(pvrV2FormatDefaults), pvrV2FormatTable);
        g_v2TableReady = true;
    }
}

bool isPowerOfTwoSize(uint32_t v) {
    // Subtracting 1 flips the lowest set bit and all below it, so only a single-bit value gives
    // zero: 64 & 63 is 0, but 96 & 95 is 64. Zero would pass that test and is excluded first.
    return v != 0 && (v & (v - 1)) == 0;
}

bool supportsNPOT() {
    return Configuration::instance()->getBool("gl.supports_NPOT", true);
}

bool supportsBGRA8888() {
    return Configuration::instance()->supportsBGRA8888();
}

// Bytes the upload of a level reads: whole pixels for uncompressed data, every block for PVRTC 4-bit
// (decoded here), nothing for other compressed data (GL checks their size itself).
uint64_t bytesTheUploadReads(const PVRPixelFormatInfo& info, uint32_t width, uint32_t height) {
    // Widening the width first keeps the product in 64 bits. A 3 × 5 level at 16 bits per pixel
    // needs 240 bits, or 30 bytes.
    if (!info.compressed)
        return (uint64_t(width) * height * info.bitsPerPixel + 7) / 8;
    if (info.internalFormat == kPVRTC4RGB || info.internalFormat == kPVRTC4RGBA)
        return PVRTCDecoder::levelSize(width, height);
    return 0;
}

std::string lowerCase(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool endsWith(const std::string& text, const char* suffix) {
    size_t n = std::char_traits<char>::length(suffix);
    // The length test comes first because text.size() - n would wrap around for a shorter text.
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

} // namespace

TexturePVR::TexturePVR() {
    // Lets unpackV2() be called directly on a new object, without initWithFile() having run.
    prepareV2Table();
}

TexturePVR::~TexturePVR() {
    if (m_name != 0 && !m_retainName)
        glStateDeleteTexture(m_name);
}

void TexturePVR::disableUnsupportedPVRFormats(bool hasATC, bool hasS3TC) {
    prepareV2Table();
    for (FormatKey& entry : pvrV2FormatTable) {
        F format = pvrPixelFormatInfo[entry.record].engineFormat;
        bool atc = format == F::ATCRGB || format == F::ATCRGBA;
        bool s3tc = format == F::DXT1 || format == F::DXT3DXT5;
        // Key 0 is the mark that unpackV2() skips. Clearing goes one way: a later call with true
        // does not restore a key, only resetPVRFormats() does. The ATC rows have internal format
        // 0, so they are refused even when hasATC is true.
        if ((atc && !hasATC) || (s3tc && !hasS3TC))
            entry.key = 0;
    }
    g_formatsChecked = true;
}

void TexturePVR::disableUnsupportedPVRFormats() {
    Configuration* configuration = Configuration::instance();
    disableUnsupportedPVRFormats(configuration->checkForGLExtension("GL_AMD_compressed_ATC_texture"),
                                 configuration->checkForGLExtension("GL_EXT_texture_compression_s3tc"));
}

void TexturePVR::resetPVRFormats() {
    // With the flag down, prepareV2Table() copies the defaults over the cleared keys. The next
    // initWithFile() then checks the extensions again.
    g_v2TableReady = false;
    g_formatsChecked = false;
    prepareV2Table();
}

void TexturePVR::reset() {
    m_numberOfMipmaps = 0;
    m_name = 0;
    m_width = 0;
    m_height = 0;
    m_pixelFormatInfo = nullptr;
    m_hasAlpha = false;
    m_hasPremultipliedAlpha = false;
    m_forcePremultipliedAlpha = false;
    m_retainName = false;
}

// The header is thirteen 4-byte fields, 52 bytes, with height before width. On false some members
// may already be set, so the caller has to reset() before trying another parser.
bool TexturePVR::unpackV2(const unsigned char* data, size_t length) {
    ByteCursor file(data, length);
    file.u32(); // header length: always 52
    const uint32_t height = file.u32();
    const uint32_t width = file.u32();
    file.u32(); // mipmap count: the levels are counted from the data length instead
    // Only the low byte holds the format; the rest of the field is dropped.
    const uint32_t pixelType = file.u32() & 0xFF;
    const uint32_t dataLength = file.u32();
    file.u32(); // bits per pixel
    file.u32(); // red mask
    file.u32(); // green mask
    file.u32(); // blue mask
    const uint32_t alphaMask = file.u32();
    const bool tagged = file.expect("PVR!");
    file.u32(); // surface count
    // One check after the last read covers all fields, so none of them may be used above this
    // line.
    if (file.failed() || !tagged)
        return false;

    if (!supportsNPOT() && (!isPowerOfTwoSize(width) || !isPowerOfTwoSize(height)))
        return false;
    if (width == 0 || height == 0 || width > Image::getMaxSide() || height > Image::getMaxSide())
        return false;

    const PVRPixelFormatInfo* info = nullptr;
    for (const FormatKey& entry : pvrV2FormatTable) {
        // Disabled entries have key 0, and without the first test a file with pixel type 0 would
        // match one of them.
        if (entry.key != 0 && entry.key == pixelType) {
            info = &pvrPixelFormatInfo[entry.record];
            break;
        }
    }
    if (!info || info->internalFormat == 0)
        return false;

    // A 1 × 1 block means that sizes are counted in single pixels.
    uint32_t blockWidth = 1, blockHeight = 1;
    switch (pixelType) {
    case 0x18: // PVRTC 2-bit
        blockWidth = 8;
        blockHeight = 4;
        break;
    case 0x19:
    case 0x1C:
    case 0x1F:
    case 0x20:
    case 0x23:
    case 0x24:
    case 0x25:
        blockWidth = blockHeight = 4;
        break;
    case 0x1A: // BGRA8888
        if (!supportsBGRA8888())
            return false;
        break;
    default:
        break;
    }

    m_pixelFormatInfo = info;
    m_numberOfMipmaps = 0;
    m_width = width;
    m_height = height;
    m_hasAlpha = alphaMask != 0;
    m_format = info->engineFormat;

    // The header's data length, but never past the bytes that were read.
    ByteCursor levels = file.sub(std::min<uint64_t>(dataLength, file.remaining()));
    // Gives 8 bytes for PVRTC in both depths (8 × 4 × 2 / 8 and 4 × 4 × 4 / 8) and 4 bytes for a
    // 32-bit pixel.
    const uint64_t blockBytes = uint64_t(blockWidth) * blockHeight * info->bitsPerPixel / 8;
    // Compressed levels are at least 2 × 2 blocks; uncompressed ones have their real sides.
    const uint64_t minBlocks = info->compressed ? 2 : 1;
    uint32_t levelWidth = width, levelHeight = height;
    // Levels are cut off until the data runs out. A 16 × 16 PVRTC 4-bit image takes 4 × 4 blocks
    // or 128 bytes, then 2 × 2 blocks or 32 bytes for the 8, 4, 2 and 1 pixel levels, 256 bytes in
    // all. With no data the loop does not run and the result is true with zero levels.
    while (levels.remaining() > 0) {
        // Tested before the write below, so a 17th level fails the load instead of running past
        // m_mipmaps.
        if (m_numberOfMipmaps == PVRMipmapMax)
            return false;
        uint64_t blocksX = std::max<uint64_t>(levelWidth / blockWidth, minBlocks);
        uint64_t blocksY = std::max<uint64_t>(levelHeight / blockHeight, minBlocks);
        uint64_t size = blocksX * blocksY * blockBytes;
        uint64_t levelLength = std::min<uint64_t>(size, levels.remaining());
        // The last level may be cut short by the end of the data. It is refused if the upload or
        // the software decoder would read beyond it; for other compressed formats the required
        // size is 0, and the shorter length is passed on to GL.
        if (levelLength < bytesTheUploadReads(*info, levelWidth, levelHeight))
            return false;
        std::span<const unsigned char> level = levels.bytes(levelLength);
        m_mipmaps[m_numberOfMipmaps].address = level.data();
        m_mipmaps[m_numberOfMipmaps].length = static_cast<uint32_t>(level.size());
        ++m_numberOfMipmaps;
        // Each side stops at 1 on its own, so 8 × 2 is followed by 4 × 1, 2 × 1 and 1 × 1.
        levelWidth = std::max<uint32_t>(levelWidth / 2, 1);
        levelHeight = std::max<uint32_t>(levelHeight / 2, 1);
    }
    return true;
}

// This header is also 52 bytes, but the signature comes first and the format is a 64-bit key. As
// in unpackV2(), members may be partly filled when it returns false.
bool TexturePVR::unpackV3(const unsigned char* data, size_t length) {
    ByteCursor file(data, length);
    const uint32_t version = file.u32be(); // the bytes "PVR" 3
    const uint32_t flags = file.u32();
    const uint64_t pixelFormat = file.u64();
    file.u32(); // colour space
    file.u32(); // channel type
    const uint32_t height = file.u32();
    const uint32_t width = file.u32();
    file.u32(); // depth
    file.u32(); // surface count
    file.u32(); // face count
    const uint32_t mipmaps = file.u32();
    const uint32_t metadataLength = file.u32();
    if (file.failed() || version != 0x50565203)
        return false;
    const PVRPixelFormatInfo* info = nullptr;
    for (const FormatKey& entry : pvrV3FormatTable) {
        if (entry.key == pixelFormat) {
            info = &pvrPixelFormatInfo[entry.record];
            break;
        }
    }
    if (!info || info->internalFormat == 0)
        return false;

    if (width == 0 || height == 0 || width > Image::getMaxSide() || height > Image::getMaxSide())
        return false;
    // The level loop below indexes m_mipmaps with this count, so it must not exceed the array.
    if (mipmaps > PVRMipmapMax)
        return false;

    m_pixelFormatInfo = info;
    m_hasAlpha = info->alpha;
    // Only version 3 sets the two premultiplied flags; after a version-2 load both stay false, as
    // reset() left them. Bit 1 of the header flags says whether the colours are premultiplied.
    m_forcePremultipliedAlpha = true;
    if (flags & 2)
        m_hasPremultipliedAlpha = true;
    m_width = width;
    m_height = height;
    m_numberOfMipmaps = 0;
    // A container without levels counts as parsed: the sizes are set, but createGLTexture() then
    // makes no texture and the name stays 0.
    if (mipmaps == 0)
        return true;

    // The level data start right after the metadata, whose content is not used.
    if (!file.skip(metadataLength))
        return false;
    const bool uncompressed = (pixelFormat >> 32) != 0 || pixelFormat > 14;
    if (uncompressed && pixelFormat == pvrV3FormatTable[0].key && !supportsBGRA8888())
        return false;

    uint32_t levelWidth = width, levelHeight = height;
    for (uint32_t i = 0; i < mipmaps; ++i) {
        uint64_t blocksX = levelWidth, blocksY = levelHeight, blockPixels = 1;
        if (!uncompressed) {
            blocksY = levelHeight / 4;
            // Keys 0 and 1 are the 2-bit PVRTC formats with blocks of 8 × 4 pixels; the other
            // compressed formats here use 4 × 4.
            if (pixelFormat == 0 || pixelFormat == 1) {
                blocksX = levelWidth / 8;
                blockPixels = 32;
            } else {
                blocksX = levelWidth / 4;
                blockPixels = 16;
            }
        }
        // Small levels still occupy the minimum number of blocks. A 16 × 8 level in 2-bit PVRTC
        // has 2 × 2 blocks of 8 bytes, 32 in all; the next one, 8 × 4, would be a single block but
        // is raised to 2 × 2 and takes 32 bytes again.
        blocksX = std::max<uint64_t>(blocksX, info->minBlocks);
        blocksY = std::max<uint64_t>(blocksY, info->minBlocks);
        uint64_t size = blocksX * blocksY * (blockPixels * info->bitsPerPixel / 8);
        uint64_t levelLength = std::min<uint64_t>(size, file.remaining());
        // The header promised this level, so running out of data is a failure here, whereas
        // unpackV2() simply stops at the end.
        if (levelLength == 0 || levelLength < bytesTheUploadReads(*info, levelWidth, levelHeight))
            return false;
        std::span<const unsigned char> level = file.bytes(levelLength);
        m_mipmaps[i].address = level.data();
        m_mipmaps[i].length = static_cast<uint32_t>(level.size());
        ++m_numberOfMipmaps;
        levelWidth = std::max<uint32_t>(levelWidth / 2, 1);
        levelHeight = std::max<uint32_t>(levelHeight / 2, 1);
    }
    return true;
}

bool TexturePVR::createGLTexture() {
    // Must come first: with no levels there is nothing to upload, and the call still counts as a
    // success.
    if (m_numberOfMipmaps == 0)
        return true;
    if (m_name != 0)
        glStateDeleteTexture(m_name);
    // Rows in the file are packed without padding. With GL's default alignment of 4, a row of two
    // 24-bit pixels would be read as 8 bytes instead of 6, which skews the image and runs past the
    // end of the level.
    gl.pixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLuint name = 0;
    gl.genTextures(1, &name);
    // Stored before any upload, so that a failure below leaves the name with the object and the
    // destructor deletes it.
    m_name = name;
    glStateBindTexture2D(m_name);
    // A mipmap filter on a texture with a single level larger than 1 × 1 would leave it
    // incomplete, and it would not sample.
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                     m_numberOfMipmaps == 1 ? GL_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    const PVRPixelFormatInfo& info = *m_pixelFormatInfo;
    uint32_t width = m_width, height = m_height;
    for (uint32_t i = 0; i < m_numberOfMipmaps; ++i) {
        const PVRMipmap& level = m_mipmaps[i];
        // These levels reach GL as plain RGBA bytes, since their table rows have no usable format
        // or type for glTexImage2D.
        if (info.internalFormat == kPVRTC4RGB || info.internalFormat == kPVRTC4RGBA) {
            size_t decodedLength = 0;
            std::unique_ptr<unsigned char[]> rgba = transcodePVRTC4(
                info.internalFormat, width, height, level.address, level.length, &decodedLength);
            if (!rgba)
                return false;
            gl.texImage2D(GL_TEXTURE_2D, GLint(i), GL_RGBA, GLsizei(width), GLsizei(height), 0, GL_RGBA,
                          GL_UNSIGNED_BYTE, rgba.get());
        } else if (info.compressed) {
            // GL gets the recorded length and compares it with the size it works out from the
            // format and sides.
            gl.compressedTexImage2D(GL_TEXTURE_2D, GLint(i), info.internalFormat, GLsizei(width),
                                    GLsizei(height), 0, GLsizei(level.length), level.address);
        } else {
            gl.texImage2D(GL_TEXTURE_2D, GLint(i), GLint(info.internalFormat), GLsizei(width),
                          GLsizei(height), 0, info.format, info.type, level.address);
        }
        // The halving must match the one in the parsers, or the sides would no longer fit the
        // recorded level lengths.
        width = std::max<uint32_t>(width / 2, 1);
        height = std::max<uint32_t>(height / 2, 1);
    }
    return true;
}

bool TexturePVR::initWithFile(const std::string& fullPath) {
    if (!g_formatsChecked)
        disableUnsupportedPVRFormats();

    // Only the suffix test uses the lower-cased copy; the file is opened under its original path,
    // which may be case-sensitive.
    std::string lower = lowerCase(fullPath);
    std::optional<Data> file;
    if (endsWith(lower, ".ccz")) {
        file = ZipUtils::inflateCCZFile(fullPath);
    } else if (endsWith(lower, ".gz")) {
        file = ZipUtils::inflateGZipFile(fullPath);
    } else {
        file = FileUtils::instance()->getFileData(fullPath, "rb");
    }
    if (!file || file->empty())
        return false;
    const unsigned char* bytes = file->data();

    reset();
    size_t size = file->size();
    // Version 2 is tried first. Its tag lies at byte 44, while version 3 starts with its
    // signature, so each parser identifies its own header.
    bool parsed = unpackV2(bytes, size);
    if (!parsed) {
        // Clears the sizes, format and levels that a failed version-2 attempt may have left
        // behind.
        reset();
        parsed = unpackV3(bytes, size);
    }
    // The upload must finish before this method returns, because file owns the bytes the levels
    // point into and is destroyed here. Level addresses must not be read afterwards.
    return parsed && createGLTexture();
}

std::unique_ptr<unsigned char[]> transcodePVRTC4(uint32_t internalFormat, uint32_t width, uint32_t height,
                                                 const unsigned char* data, size_t length,
                                                 size_t* outLength) {
    *outLength = 0;
    // The cap keeps the buffer size at 65535 × 65535 × 4 = 17,179,344,900 bytes or less, which
    // fits a 64-bit size_t.
    if (width == 0 || height == 0 || width > 65535 || height > 65535)
        return nullptr;
    size_t size = size_t(width) * height * 4;
    // A failed allocation gives null instead of an exception, so the load fails like any other bad
    // level.
    std::unique_ptr<unsigned char[]> out(new (std::nothrow) unsigned char[size]);
    if (!out ||
        !PVRTCDecoder::decode4bpp(data, length, width, height, internalFormat == kPVRTC4RGBA, out.get()))
        return nullptr;
    *outLength = size;
    // Reached only after a complete decode; on the earlier returns outLength stays 0 and the
    // buffer frees itself.
    return out;
}

} // namespace engine
