/*
 * Moves pictures between PNG files, the framebuffer and memory, and compares them with stored
 * goldens. All of it relies on one layout: three bytes a pixel, rows from the top without padding,
 * so pixel (x, y) starts at byte (y * width + x) * 3. The comparison checks that a golden exists,
 * then the size, then the pixels, and saves the picture only when one of these fails.
 */
#include "tests/support/GoldenImage.h"

#include "engine/core/gl/GL.h"

#include <png.h>

#include <cstdlib>
#include <filesystem>

namespace golden {

// A file that cannot be opened as a PNG leaves the image untouched, but a failure while decoding
// leaves it resized, so the contents count only when this returns true.
bool readPng(const std::string& path, Image& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return false;
    // Has libpng convert grey, palette or alpha files to RGB. It must be set before
    // PNG_IMAGE_SIZE, which works out the buffer size from the format.
    png.format = PNG_FORMAT_RGB;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgb.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
        png_image_free(&png);
        return false;
    }
    return true;
}

bool writePng(const std::string& path, const Image& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    // The row stride of 0 tells libpng that rows follow each other without padding, so rgb must
    // hold width * height * 3 bytes.
    return png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(), 0, nullptr) != 0;
}

Image readFramebuffer(int width, int height) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    // Makes each row exactly width * 4 bytes, as the buffer and the copy below assume. The setting
    // stays changed after the return.
    engine::gl.pixelStorei(GL_PACK_ALIGNMENT, 1);
    engine::gl.readPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    Image image;
    image.width = width;
    image.height = height;
    image.rgb.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        // GL returns the bottom row first, so rows are flipped: with a height of 4, row 0 of the
        // image comes from row 3 of the buffer.
        const uint8_t* from = &rgba[static_cast<size_t>(height - 1 - y) * width * 4];
        uint8_t* to = &image.rgb[static_cast<size_t>(y) * width * 3];
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                to[x * 3 + c] = from[x * 4 + c];
    }
    return image;
}

::testing::AssertionResult matchesGolden(const std::string& name, const Image& image, int channelTolerance,
                                         double maxDifferingShare) {
    const std::string goldenPath = std::string(QUILLOW_GOLDEN) + "/" + name + ".png";
    const char* update = std::getenv("QUILLOW_UPDATE_GOLDEN");
    // Only the exact value "1" rewrites the golden; the comparison is then skipped.
    if (update && std::string(update) == "1") {
        if (!writePng(goldenPath, image))
            return ::testing::AssertionFailure() << "could not write " << goldenPath;
        return ::testing::AssertionSuccess() << "wrote " << goldenPath;
    }

    auto writeActual = [&]() {
        std::filesystem::create_directories("golden-actual");
        std::string path = std::filesystem::absolute("golden-actual/" + name + ".png").string();
        return writePng(path, image) ? path : std::string("(could not be written)");
    };

    Image expected;
    if (!readPng(goldenPath, expected))
        return ::testing::AssertionFailure()
               << "no golden " << goldenPath << "; the picture is at " << writeActual();
    // Must come before the pixel loop, which uses the same index into both buffers.
    if (expected.width != image.width || expected.height != image.height)
        return ::testing::AssertionFailure()
               << "golden is " << expected.width << "x" << expected.height << ", picture " << image.width
               << "x" << image.height << "; the picture is at " << writeActual();
    size_t differing = 0;
    int largest = 0;
    const size_t pixels = static_cast<size_t>(image.width) * image.height;
    for (size_t i = 0; i < pixels; ++i) {
        // A pixel counts once, by its worst channel: differences of 2, 5 and 1 give 5, which is
        // over a tolerance of 3, while exactly 3 would pass.
        int worst = 0;
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int(image.rgb[i * 3 + c]) - int(expected.rgb[i * 3 + c])));
        largest = std::max(largest, worst);
        if (worst > channelTolerance)
            ++differing;
    }
    // With the default share, a 64 x 64 picture may have 4096 * 0.002 = 8.192 differing pixels, so
    // 8 pass and 9 fail.
    if (static_cast<double>(differing) > maxDifferingShare * static_cast<double>(pixels))
        return ::testing::AssertionFailure()
               << differing << " of " << pixels << " pixels differ (largest channel "
               << "difference " << largest << "); the picture is at " << writeActual();
    return ::testing::AssertionSuccess();
}

Image crop(const Image& whole, int x, int y, int width, int height) {
    Image part;
    // A part may touch the far edge: in an image 10 wide, x = 6 with width 4 is accepted, and x =
    // 7 gives an empty image.
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > whole.width || y + height > whole.height)
        return part;
    part.width = width;
    part.height = height;
    for (int row = y; row < y + height; ++row) {
        const auto from = whole.rgb.begin() + (static_cast<ptrdiff_t>(row) * whole.width + x) * 3;
        part.rgb.insert(part.rgb.end(), from, from + static_cast<ptrdiff_t>(width) * 3);
    }
    return part;
}

} // namespace golden
