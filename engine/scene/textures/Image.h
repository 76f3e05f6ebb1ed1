#pragma once

#include "engine/core/base/Object.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

enum class ImageType : int32_t {
    Jpeg = 0,
    Png = 1,
    Tiff = 2,
    WebP = 3,
    RawData = 4,
    Unknown = 5, // the decoder sniffs the signature
};

// A decoded bitmap: 8-bit RGB or RGBA pixels, rows top to bottom. Decodes PNG, JPEG and TIFF
// from memory, takes raw RGBA pixels and writes itself as PNG or JPEG.
//
// Every decoder treats its bytes as untrusted: each side is checked against getMaxSide() and the
// pixel count against the caller's pixel budget before anything is allocated for the pixels, and a
// damaged stream fails the whole decode. A failure is logged with the decoder, the file (or "data")
// and the reason.
class Image : public Object {
public:
    // The most pixels (width × height) an image may have unless the caller passes its own budget:
    // a 4096 × 4096 texture, 64 MiB as RGBA. Images that come from the network pass a smaller one.
    static constexpr uint64_t kDefaultPixelBudget = uint64_t(4096) * 4096;

    Image();
    ~Image() override;

    virtual uint16_t getWidth() const { return m_width; }
    virtual uint16_t getHeight() const { return m_height; }
    virtual int32_t getBitsPerComponent() const { return m_bitsPerComponent; }

    // Reads the whole file (resolved through the file utilities) and decodes it.
    bool initWithImageFile(const std::string& path, ImageType type = ImageType::Unknown,
                           uint64_t pixelBudget = kDefaultPixelBudget);
    // The top `rows` rows of a PNG file (the whole image when it has no more, or is interlaced), for a
    // sheet whose first use needs only its top; any other file whole, as initWithImageFile reads it.
    bool initWithImageFileTop(const std::string& path, uint32_t rows);
    bool initWithImageData(const unsigned char* data, int length, ImageType type, int width = 0,
                           int height = 0, int bitsPerComponent = 8,
                           uint64_t pixelBudget = kDefaultPixelBudget);
    // width × height RGBA pixels; refused when either side is 0, the bytes are too few or the
    // pixels are more than the budget.
    bool initWithRawData(const unsigned char* data, int length, int width, int height, int bitsPerComponent,
                         bool premultiplied, uint64_t pixelBudget = kDefaultPixelBudget);

    // Writes a PNG or a JPEG, chosen by the path's last extension (".png" or ".jpg", any case).
    // quality is the JPEG quality as a fraction (0 to 1).
    bool saveToFile(const std::string& path, bool toRGB, float quality = 1.0f);

    // Renders UTF-8 text as white pixels whose alpha is the glyph coverage (not premultiplied).
    // width/height 0 fit the text; alignCode: low nibble horizontal (1 left, 2 right, 3 centre),
    // next nibble vertical (1 top, 2 bottom, 3 centre). fontName is a face name or a ".ttf" file.
    bool initWithString(const char* text, int width, int height, int alignCode, const char* fontName,
                        int fontSize);

    const unsigned char* getData() const { return m_data.get(); }
    unsigned char* getData() { return m_data.get(); }
    size_t getDataLength() const { return m_dataLength; }
    bool hasAlpha() const { return m_hasAlpha; }
    bool isPremultiplied() const { return m_premultiplied; }

    // The largest width or height any decoder accepts (at most 65535, the range of the size
    // fields). The texture cache lowers it to the GL maximum texture size.
    static uint32_t getMaxSide();
    static void setMaxSide(uint32_t side);

    // The decoder a signature picks: Png, Tiff, Jpeg, or Unknown when none matches.
    static ImageType sniffType(const unsigned char* data, size_t length);
    // The JPEG quality written for a quality fraction: × 100, truncated, clamped to 0..100.
    static int jpegQuality(float fraction);

private:
    // source names the bytes in log lines: a quoted file name, or "data".
    bool decode(const unsigned char* data, int length, ImageType type, int width, int height,
                int bitsPerComponent, uint64_t pixelBudget, const std::string& source);
    bool decodePng(const unsigned char* data, size_t length, uint64_t pixelBudget, const std::string& source,
                   uint32_t rowLimit = 0);
    bool decodeJpeg(const unsigned char* data, size_t length, uint64_t pixelBudget,
                    const std::string& source);
    bool decodeTiff(const unsigned char* data, size_t length, uint64_t pixelBudget,
                    const std::string& source);
    bool takeRawData(const unsigned char* data, int length, int width, int height, int bitsPerComponent,
                     bool premultiplied, uint64_t pixelBudget, const std::string& source);
    bool savePng(const std::string& path, bool toRGB) const;
    bool saveJpeg(const std::string& path, float quality) const;
    // Allocates the pixel buffer for width × height × channels after the size checks.
    bool allocate(uint32_t width, uint32_t height, unsigned channels);
    // RGB rows of the image (alpha dropped when it has alpha), or null when out of memory.
    std::unique_ptr<unsigned char[]> rgbCopy() const;

    uint16_t m_width = 0;
    uint16_t m_height = 0;
    int32_t m_bitsPerComponent = 0;
    std::unique_ptr<unsigned char[]> m_data;
    size_t m_dataLength = 0;
    bool m_hasAlpha = false;
    bool m_premultiplied = false;
};

} // namespace engine
