#include "engine/scene/textures/Image.h"

#include "engine/core/base/EngineLog.h"
#include "engine/core/base/Sanitizers.h"
#include "engine/core/files/ByteWriter.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#ifdef QUILLOW_ADDRESS_SANITIZER
// From the sanitiser runtime (its header ships with clang only): called on every allocation.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

using namespace engine;

namespace {

std::string fixture(const std::string& name) {
    return std::string(QUILLOW_FIXTURES) + "/images/" + name;
}

std::vector<unsigned char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Pixel {
    int r, g, b, a; // a = -1: the image has no alpha
};

Pixel pixelAt(const Image& image, int x, int y) {
    int channels = image.hasAlpha() ? 4 : 3;
    const unsigned char* p = image.getData() + (size_t(y) * image.getWidth() + x) * channels;
    return {p[0], p[1], p[2], image.hasAlpha() ? p[3] : -1};
}

struct DecodeCase {
    const char* file;
    int width, height;
    bool alpha;
    int tolerance;
    std::vector<Pixel> firstRow; // expected pixels from (0, 0) onwards
};

class ImageDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ImageDecode, DecodesToEightBitRowsWithTheRightFlags) {
    const DecodeCase& c = GetParam();
    std::vector<unsigned char> bytes = readFile(fixture(c.file));
    ASSERT_FALSE(bytes.empty()) << c.file;
    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageData(bytes.data(), int(bytes.size()), ImageType::Unknown, 0, 0, 8))
        << c.file;
    EXPECT_EQ(image->getWidth(), c.width);
    EXPECT_EQ(image->getHeight(), c.height);
    EXPECT_EQ(image->getBitsPerComponent(), 8);
    EXPECT_EQ(image->hasAlpha(), c.alpha);
    EXPECT_EQ(image->isPremultiplied(), c.alpha); // PNG and TIFF alpha is premultiplied; RGB never is
    EXPECT_EQ(image->getDataLength(), size_t(c.width) * c.height * (c.alpha ? 4 : 3));
    for (size_t i = 0; i < c.firstRow.size(); ++i) {
        Pixel got = pixelAt(*image, int(i), 0);
        const Pixel& want = c.firstRow[i];
        EXPECT_NEAR(got.r, want.r, c.tolerance) << c.file << " pixel " << i;
        EXPECT_NEAR(got.g, want.g, c.tolerance) << c.file << " pixel " << i;
        EXPECT_NEAR(got.b, want.b, c.tolerance) << c.file << " pixel " << i;
        EXPECT_EQ(got.a, want.a) << c.file << " pixel " << i;
    }
    image->release();
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ImageDecode,
    ::testing::Values(
        // palette + tRNS: (255, 128, 0, 127) premultiplied with (A + 1) >> 8 weights
        DecodeCase{"palette-trns.png", 3, 1, true, 0, {{127, 64, 0, 127}, {0, 0, 255, 255}, {0, 0, 0, 0}}},
        // 16-bit grey keeps the high byte and becomes RGB
        DecodeCase{"grey16.png", 2, 1, false, 0, {{0x12, 0x12, 0x12, -1}, {0xAB, 0xAB, 0xAB, -1}}},
        DecodeCase{"rgb.png", 2, 2, false, 0, {{255, 0, 0, -1}, {0, 255, 0, -1}}},
        // 2-bit grey, interlaced: expanded to 8 bits and de-interlaced
        DecodeCase{"grey2-interlaced.png", 3, 3, false, 0, {{170, 170, 170, -1}, {170, 170, 170, -1}}},
        DecodeCase{"colour.jpg", 8, 8, false, 3, {{200, 100, 50, -1}}},
        DecodeCase{"grey.jpg", 8, 8, false, 2, {{128, 128, 128, -1}}},
        DecodeCase{"rgb-stored.jpg", 8, 8, false, 3, {{40, 160, 220, -1}}},
        // unassociated alpha comes out associated from the RGBA reader
        DecodeCase{"rgba.tif", 2, 1, true, 0, {{127, 64, 0, 127}, {0, 0, 255, 255}}}),
    [](const auto& info) {
        std::string name = info.param.file;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(ImageRefusal, DamagedUnsupportedAndOversizedDataFail) {
    struct Case {
        const char* file;
        ImageType type;
    } cases[] = {
        {"cmyk.jpg", ImageType::Unknown},       // colour space other than grey, YCbCr, RGB
        {"unreadable.tif", ImageType::Unknown}, // opens, but its 32-bit samples cannot be read
        {"too-wide.png", ImageType::Unknown},   // 70000 pixels wide
        {"truncated.png", ImageType::Unknown},  // cut inside the pixel data
        {"rgb.png", ImageType::WebP},           // no WebP decoder
        {"rgb.png", ImageType::Jpeg},           // the named decoder is used, not the signature
        {"colour.jpg", ImageType::Tiff},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = readFile(fixture(c.file));
        ASSERT_FALSE(bytes.empty()) << c.file;
        Image* image = new Image();
        setEngineLogSink([](const char*) {});
        EXPECT_FALSE(image->initWithImageData(bytes.data(), int(bytes.size()), c.type, 0, 0, 8)) << c.file;
        setEngineLogSink(nullptr);
        image->release();
    }
}

TEST(ImageRefusal, CmykJpegIsRefusedWithALogLine) {
    std::vector<unsigned char> bytes = readFile(fixture("cmyk.jpg"));
    Image* image = new Image();
    std::vector<std::string> log;
    setEngineLogSink([&log](const char* line) { log.emplace_back(line); });
    EXPECT_FALSE(image->initWithImageData(bytes.data(), int(bytes.size()), ImageType::Unknown, 0, 0, 8));
    setEngineLogSink(nullptr);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "Image: JPEG colour space YCCK is not supported (only grey, YCbCr and RGB)");
    EXPECT_EQ(image->getData(), nullptr);
    image->release();
}

TEST(ImageRefusal, EmptyOrNullBytesFail) {
    unsigned char one = 0xFF;
    Image* image = new Image();
    EXPECT_FALSE(image->initWithImageData(nullptr, 10, ImageType::Png, 0, 0, 8));
    EXPECT_FALSE(image->initWithImageData(&one, 0, ImageType::Png, 0, 0, 8));
    EXPECT_FALSE(image->initWithImageData(&one, -1, ImageType::Unknown, 0, 0, 8));
    image->release();
}

TEST(ImageRefusal, SidesAboveTheLimitAreRefused) {
    std::vector<unsigned char> bytes = readFile(fixture("grey2-interlaced.png")); // 3 × 3
    uint32_t saved = Image::getMaxSide();
    Image::setMaxSide(2);
    Image* image = new Image();
    EXPECT_FALSE(image->initWithImageData(bytes.data(), int(bytes.size()), ImageType::Unknown, 0, 0, 8));
    Image::setMaxSide(3);
    EXPECT_TRUE(image->initWithImageData(bytes.data(), int(bytes.size()), ImageType::Unknown, 0, 0, 8));
    Image::setMaxSide(100000); // never above the 16-bit size fields
    EXPECT_EQ(Image::getMaxSide(), 65535u);
    Image::setMaxSide(saved);
    image->release();
}

// The largest single allocation since the last reset, where the sanitiser runtime reports every
// allocation; without it, always 0.
std::atomic<size_t> g_largestAllocation{0};

void resetLargestAllocation() {
#ifdef QUILLOW_ADDRESS_SANITIZER
    static const bool installed = [] {
        __sanitizer_install_malloc_and_free_hooks(
            [](const volatile void*, size_t size) {
                size_t seen = g_largestAllocation.load();
                while (size > seen && !g_largestAllocation.compare_exchange_weak(seen, size)) {
                }
            },
            [](const volatile void*) {});
        return true;
    }();
    (void)installed;
#endif
    g_largestAllocation = 0;
}

// Headers that claim width × height pixels and stop there, written field by field.
std::vector<unsigned char> pngHeader(uint32_t width, uint32_t height) {
    ByteWriter chunk;
    chunk.text("IHDR");
    chunk.u32be(width);
    chunk.u32be(height);
    chunk.u8(8); // bit depth
    chunk.u8(6); // colour type: RGBA
    chunk.u8(0); // compression
    chunk.u8(0); // filter
    chunk.u8(0); // interlace: none
    const std::vector<unsigned char> ihdr = chunk.take();
    ByteWriter w;
    w.bytes(std::vector<unsigned char>{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}); // signature
    w.u32be(13);                                                                      // IHDR length
    w.bytes(ihdr);                                                                    // type and fields
    w.u32be(uint32_t(crc32(0, ihdr.data(), uInt(ihdr.size()))));                      // CRC
    w.u32be(0);                                                                       // IDAT length
    w.text("IDAT");                                                                   // and type: no data
    return w.take();
}

std::vector<unsigned char> tiffHeader(uint32_t width, uint32_t height) {
    ByteWriter w;
    w.text("II");
    w.u16(42);
    w.u32(8); // the first directory follows
    struct Entry {
        uint16_t tag, type;
        uint32_t value; // one SHORT (type 3) or LONG (type 4)
    } entries[] = {
        {256, 4, width},               // image width
        {257, 4, height},              // image length
        {258, 3, 8},                   // bits per sample
        {259, 3, 1},                   // compression: none
        {262, 3, 2},                   // photometric: RGB
        {273, 4, 8 + 2 + 10 * 12 + 4}, // strip offset: just after the directory
        {277, 3, 3},                   // samples per pixel
        {278, 4, height},              // rows per strip: one strip
        {279, 4, width * 3},           // strip byte count: one row
        {284, 3, 1},                   // planar configuration: contiguous
    };
    w.u16(uint16_t(std::size(entries)));
    for (const Entry& e : entries) {
        w.u16(e.tag);
        w.u16(e.type);
        w.u32(1); // count
        if (e.type == 3) {
            w.u16(uint16_t(e.value));
            w.u16(0);
        } else {
            w.u32(e.value);
        }
    }
    w.u32(0);       // no next directory
    w.u32(0x12345); // four bytes of pixels
    return w.take();
}

std::vector<unsigned char> jpegHeader(uint16_t width, uint16_t height) {
    ByteWriter w;
    w.u16be(0xFFD8); // start of image
    w.u16be(0xFFC0); // baseline frame
    w.u16be(11);     // segment length
    w.u8(8);         // sample precision
    w.u16be(height);
    w.u16be(width);
    w.u8(1);         // one component:
    w.u8(1);         //   id
    w.u8(0x11);      //   sampling 1 × 1
    w.u8(0);         //   quantisation table 0
    w.u16be(0xFFDA); // start of scan
    w.u16be(8);      // segment length
    w.u8(1);         // one component:
    w.u8(1);         //   id
    w.u8(0);         //   Huffman tables 0 / 0
    w.u8(0);         // spectral start
    w.u8(63);        // spectral end
    w.u8(0);         // approximation
    w.u16be(0xFFD9); // end of image
    return w.take();
}

// A header of a few dozen bytes may claim 16384 × 16384 pixels (1 GiB as RGBA): within the side
// limit, but over the pixel budget, so the decode fails on the header alone.
TEST(ImageRefusal, HeadersClaimingMorePixelsThanTheBudgetFailBeforeAllocating) {
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        uint64_t budget;
        const char* decoder;
    } cases[] = {
        {"PNG 16384 x 16384", pngHeader(16384, 16384), Image::kDefaultPixelBudget, "PNG"},
        {"TIFF 16384 x 16384", tiffHeader(16384, 16384), Image::kDefaultPixelBudget, "TIFF"},
        {"JPEG 16384 x 16384", jpegHeader(16384, 16384), Image::kDefaultPixelBudget, "JPEG"},
        // a thumbnail's budget: 64 × 64 pixels, and one row more is too many
        {"PNG 64 x 65 for a thumbnail", pngHeader(64, 65), 64 * 64, "PNG"},
        {"TIFF 65 x 64 for a thumbnail", tiffHeader(65, 64), 64 * 64, "TIFF"},
    };
    const uint32_t savedMaxSide = Image::getMaxSide();
    Image::setMaxSide(65535);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> log;
        setEngineLogSink([&log](const char* line) { log.emplace_back(line); });
        Image* image = new Image();
        resetLargestAllocation();
        EXPECT_FALSE(image->initWithImageData(c.bytes.data(), int(c.bytes.size()), ImageType::Unknown, 0, 0,
                                              8, c.budget));
        EXPECT_LT(g_largestAllocation.load(), size_t(1) << 20);
        setEngineLogSink(nullptr);
        EXPECT_EQ(image->getData(), nullptr);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].rfind(std::string("Image: ") + c.decoder + " decoding of data failed: ", 0), 0u)
            << log[0];
        EXPECT_NE(log[0].find("over the budget of " + std::to_string(c.budget)), std::string::npos) << log[0];
        image->release();
    }

    // Raw pixels: the same budget, exactly reached and passed.
    const std::vector<unsigned char> pixels(3 * 3 * 4, 0x80);
    Image* image = new Image();
    setEngineLogSink([](const char*) {});
    EXPECT_FALSE(image->initWithRawData(pixels.data(), int(pixels.size()), 3, 3, 8, false, 8));
    setEngineLogSink(nullptr);
    EXPECT_TRUE(image->initWithRawData(pixels.data(), int(pixels.size()), 3, 3, 8, false, 9));
    // A real file at exactly its pixel count decodes.
    std::vector<unsigned char> bytes = readFile(fixture("grey2-interlaced.png")); // 3 × 3
    EXPECT_TRUE(image->initWithImageData(bytes.data(), int(bytes.size()), ImageType::Unknown, 0, 0, 8, 9));
    image->release();
    Image::setMaxSide(savedMaxSide);
}

// A failed decode says which decoder failed, on which file, and why.
TEST(ImageRefusal, AFailedDecodeLogsTheDecoderTheFileAndTheReason) {
    struct Case {
        const char* file;
        ImageType type;
        const char* line;
    } cases[] = {
        {"truncated.png", ImageType::Unknown, "Image: PNG decoding of data failed: "},
        {"unreadable.tif", ImageType::Unknown,
         "Image: TIFF decoding of data failed: the pixels do not decode"},
        {"rgb.png", ImageType::Jpeg, "Image: JPEG decoding of data failed: Not a JPEG file"},
        {"colour.jpg", ImageType::Png, "Image: PNG decoding of data failed: no PNG signature"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<unsigned char> bytes = readFile(fixture(c.file));
        std::vector<std::string> log;
        setEngineLogSink([&log](const char* line) { log.emplace_back(line); });
        Image* image = new Image();
        EXPECT_FALSE(image->initWithImageData(bytes.data(), int(bytes.size()), c.type, 0, 0, 8));
        setEngineLogSink(nullptr);
        image->release();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back().rfind(c.line, 0), 0u) << log.back();
        const size_t reason = log.back().find("failed: ");
        ASSERT_NE(reason, std::string::npos);
        EXPECT_GT(log.back().size(), reason + 8) << "a reason follows";
    }

    // From a file: its name as it was asked for.
    std::vector<std::string> log;
    setEngineLogSink([&log](const char* line) { log.emplace_back(line); });
    Image* image = new Image();
    const std::string path = fixture("truncated.png");
    EXPECT_FALSE(image->initWithImageFile(path));
    setEngineLogSink(nullptr);
    image->release();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("Image: PNG decoding of \"" + path + "\" failed: ", 0), 0u) << log[0];
}

TEST(ImageSniff, SignaturesPickTheDecoder) {
    const unsigned char png9[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0};
    struct Case {
        std::vector<unsigned char> bytes;
        ImageType type;
    } cases[] = {
        {{png9, png9 + 9}, ImageType::Png},
        {{png9, png9 + 8}, ImageType::Unknown}, // the bare 8-byte signature is not enough
        {{'I', 'I', 42}, ImageType::Tiff},
        {{'M', 'M', 0}, ImageType::Tiff},
        {{'I', 'I'}, ImageType::Unknown}, // TIFF and JPEG need at least 3 bytes
        {{0xFF, 0xD8, 0xFF}, ImageType::Jpeg},
        {{0xFF, 0xD8}, ImageType::Unknown},
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}, ImageType::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Image::sniffType(c.bytes.data(), c.bytes.size()), c.type) << c.bytes.size() << " bytes";

    Image* image = new Image();
    EXPECT_FALSE(image->initWithImageData(png9, 8, ImageType::Unknown, 0, 0, 8));
    image->release();
}

TEST(ImageRaw, TakesRgbaPixelsAndRefusesEmptyOrShortData) {
    const unsigned char pixels[2 * 2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    Image* image = new Image();
    EXPECT_FALSE(image->initWithImageData(pixels, 16, ImageType::RawData, 0, 2, 8));
    EXPECT_FALSE(image->initWithImageData(pixels, 16, ImageType::RawData, 2, 0, 8));
    EXPECT_FALSE(image->initWithImageData(pixels, 16, ImageType::RawData, 2, 3, 8)); // needs 24 bytes
    EXPECT_FALSE(image->initWithImageData(pixels, 16, ImageType::RawData, -2, -2, 8));
    ASSERT_TRUE(image->initWithImageData(pixels, 16, ImageType::RawData, 2, 2, 8));
    EXPECT_EQ(image->getWidth(), 2);
    EXPECT_EQ(image->getHeight(), 2);
    EXPECT_TRUE(image->hasAlpha());
    EXPECT_FALSE(image->isPremultiplied());
    EXPECT_EQ(std::vector<unsigned char>(image->getData(), image->getData() + 16),
              std::vector<unsigned char>(pixels, pixels + 16));
    image->release();
}

// Saving writes into a fresh temporary folder that is also the working directory, so that the
// short relative names the rules talk about ("a.png") can be used as they are.
class ImageSave : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quillow-image-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
    }
    void TearDown() override {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }

    static Image* rawImage(int width, int height, unsigned char alpha) {
        std::vector<unsigned char> pixels(size_t(width) * height * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = static_cast<unsigned char>(i * 7);
            pixels[i + 1] = static_cast<unsigned char>(i * 3 + 1);
            pixels[i + 2] = static_cast<unsigned char>(255 - i);
            pixels[i + 3] = alpha;
        }
        Image* image = new Image();
        EXPECT_TRUE(image->initWithRawData(pixels.data(), int(pixels.size()), width, height, 8, false));
        return image;
    }

    static Image* load(const std::string& path) {
        std::vector<unsigned char> bytes = readFile(path);
        Image* image = new Image();
        if (bytes.empty() ||
            !image->initWithImageData(bytes.data(), int(bytes.size()), ImageType::Unknown, 0, 0, 8)) {
            image->release();
            return nullptr;
        }
        return image;
    }

    // Chunk types of a PNG file in order.
    static std::vector<std::string> pngChunks(const std::string& path) {
        std::vector<unsigned char> bytes = readFile(path);
        std::vector<std::string> chunks;
        for (size_t at = 8; at + 8 <= bytes.size();) {
            uint32_t length = uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
                              uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
            chunks.emplace_back(bytes.begin() + at + 4, bytes.begin() + at + 8);
            at += 12 + size_t(length);
        }
        return chunks;
    }

    // The first entry of the first quantisation table of a JPEG file (the luminance table).
    static int firstQuantValue(const std::string& path) {
        std::vector<unsigned char> bytes = readFile(path);
        for (size_t at = 2; at + 4 < bytes.size();) {
            if (bytes[at] != 0xFF)
                return -1;
            unsigned marker = bytes[at + 1];
            size_t length = size_t(bytes[at + 2]) << 8 | bytes[at + 3];
            if (marker == 0xDB) {
                bool sixteenBit = (bytes[at + 4] >> 4) != 0;
                return sixteenBit ? (bytes[at + 5] << 8 | bytes[at + 6]) : bytes[at + 5];
            }
            at += 2 + length;
        }
        return -1;
    }

    std::filesystem::path folder;
    std::filesystem::path previous;
};

TEST_F(ImageSave, PngRoundTripIsExactAndCarriesNoPalette) {
    Image* image = rawImage(5, 3, 255); // opaque: premultiplying on the way back changes nothing
    ASSERT_TRUE(image->saveToFile("a.png", false, 1.0f));
    Image* back = load("a.png");
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->hasAlpha());
    ASSERT_EQ(back->getDataLength(), image->getDataLength());
    EXPECT_EQ(std::vector<unsigned char>(back->getData(), back->getData() + back->getDataLength()),
              std::vector<unsigned char>(image->getData(), image->getData() + image->getDataLength()));
    EXPECT_EQ(pngChunks("a.png"), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    back->release();

    // The RGB flag drops the alpha channel.
    ASSERT_TRUE(image->saveToFile("b.png", true, 1.0f));
    back = load("b.png");
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->hasAlpha());
    for (int x = 0; x < 5; ++x) {
        Pixel a = pixelAt(*image, x, 2), b = pixelAt(*back, x, 2);
        EXPECT_EQ(std::make_tuple(a.r, a.g, a.b), std::make_tuple(b.r, b.g, b.b));
    }
    EXPECT_EQ(pngChunks("b.png"), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    back->release();
    image->release();
}

// A sheet's top: a PNG gives its first rows, byte for byte those of the whole decode, and all of them
// when asked for as many or more; an interlaced PNG (whose top needs every pass) and a JPEG come whole.
TEST_F(ImageSave, TopRowsOfAFileAreTheWholeDecodesFirstRows) {
    Image* written = rawImage(5, 3, 200);
    ASSERT_TRUE(written->saveToFile("sheet.png", false, 1.0f));
    written->release();
    struct TopCase {
        std::string path;
        uint32_t rows;
        int height; // expected
    };
    const TopCase cases[] = {
        {"sheet.png", 1, 1},
        {"sheet.png", 2, 2},
        {"sheet.png", 3, 3},
        {"sheet.png", 40, 3},
        {fixture("grey2-interlaced.png"), 1, 3},
        {fixture("colour.jpg"), 1, 0},
    };
    for (const TopCase& c : cases) {
        SCOPED_TRACE(c.path + " top " + std::to_string(c.rows));
        Image* whole = load(c.path);
        ASSERT_NE(whole, nullptr);
        auto* top = new Image();
        ASSERT_TRUE(top->initWithImageFileTop(c.path, c.rows));
        const int height = c.height > 0 ? c.height : whole->getHeight();
        EXPECT_EQ(top->getWidth(), whole->getWidth());
        EXPECT_EQ(top->getHeight(), height);
        EXPECT_EQ(top->hasAlpha(), whole->hasAlpha());
        const size_t rowBytes = whole->getDataLength() / whole->getHeight();
        ASSERT_EQ(top->getDataLength(), rowBytes * size_t(height));
        EXPECT_EQ(std::vector<unsigned char>(top->getData(), top->getData() + top->getDataLength()),
                  std::vector<unsigned char>(whole->getData(), whole->getData() + top->getDataLength()));
        top->release();
        whole->release();
    }
}

TEST_F(ImageSave, PathRulesPickTheWriter) {
    Image* image = rawImage(4, 4, 200);
    struct Case {
        const char* path;
        bool written;
        ImageType type; // what the written file sniffs as
    } cases[] = {
        {"a.png", true, ImageType::Png},
        {".png", false, ImageType::Unknown}, // four characters or fewer
        {"a.pn", false, ImageType::Unknown},
        {"shot.JPG", true, ImageType::Jpeg}, // upper case counts
        {"x.Png", true, ImageType::Png},
        {"pic.jpg.png", true, ImageType::Png}, // the last extension decides
        {"pic.png.jpg", true, ImageType::Jpeg},
        {"a.png.txt", false, ImageType::Unknown},
        {"a.jpeg", false, ImageType::Unknown},
        {"dir.png/x", false, ImageType::Unknown},
        {"missing-folder/a.png", false, ImageType::Unknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(image->saveToFile(c.path, false, 0.8f), c.written) << c.path;
        if (c.written) {
            std::vector<unsigned char> bytes = readFile(c.path);
            EXPECT_EQ(Image::sniffType(bytes.data(), bytes.size()), c.type) << c.path;
        } else {
            EXPECT_FALSE(std::filesystem::exists(c.path)) << c.path;
        }
    }
    // The JPEG drops alpha and decodes again at the same size.
    Image* back = load("shot.JPG");
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->hasAlpha());
    EXPECT_EQ(back->getWidth(), 4);
    back->release();
    image->release();
}

TEST_F(ImageSave, JpegQualityIsTheFractionTimesHundredClamped) {
    struct Case {
        float fraction;
        int quality;
    } table[] = {{0.5f, 50}, {1.0f, 100}, {1.7f, 100}, {0.299f, 29}, {0.0f, 0}, {-0.3f, 0}, {NAN, 0}};
    for (const Case& c : table)
        EXPECT_EQ(Image::jpegQuality(c.fraction), c.quality) << c.fraction;

    // The written tables show the quality: the library scales its base luminance table (first
    // entry 16) by 100% at quality 50, to all ones at 100, and by 5000% at quality 0 (taken as 1).
    Image* image = rawImage(8, 8, 255);
    struct FileCase {
        const char* path;
        float fraction;
        int firstEntry;
    } files[] = {{"q50.jpg", 0.5f, 16}, {"q100.jpg", 1.7f, 1}, {"q0.jpg", -0.3f, 800}};
    for (const FileCase& c : files) {
        ASSERT_TRUE(image->saveToFile(c.path, false, c.fraction)) << c.path;
        EXPECT_EQ(firstQuantValue(c.path), c.firstEntry) << c.path;
    }
    image->release();
}

TEST_F(ImageSave, EmptyImageIsNotWritten) {
    Image* image = new Image();
    EXPECT_FALSE(image->saveToFile("a.png", false, 1.0f));
    EXPECT_FALSE(std::filesystem::exists("a.png"));
    image->release();
}

} // namespace
