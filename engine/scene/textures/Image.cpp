/*
 * Turns encoded bytes, raw RGBA pixels or rendered text into the pixel buffer an Image owns, and
 * writes that buffer out as PNG or JPEG. File and memory input meet in decode, which picks a
 * decoder by the given type or the signature. The libpng and libjpeg work runs in free functions
 * that setjmp, while their resources sit in structs owned by the calling method, so a library
 * error unwinds by longjmp and the struct's destructor cleans up. Sides and pixel count are
 * checked before pixel memory exists, against a side limit shared by all images.
 */
#include "engine/scene/textures/Image.h"

#include "engine/core/base/EngineLog.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/textures/BitmapDC.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

namespace engine {

namespace {

// The casts to uint16_t on m_width and m_height rely on this bound: a side of 65536 would be
// stored as 0.
constexpr uint32_t kSideLimit = 65535; // the range of the 16-bit size fields
// Read at the start of each decode and again in allocate; setMaxSide can lower it but not lift it
// over kSideLimit.
uint32_t g_maxSide = kSideLimit;

// The text goes through "%s", so a percent sign in a library message is not read as a format.
void logLine(const char* text) {
    engineLog("%s", text);
}

void logFailure(const char* decoder, const std::string& source, const char* why) {
    engineLog("Image: %s decoding of %s failed: %s", decoder, source.c_str(), why);
}

// Why a decode failed; a plain array, since the decoders that fill it longjmp.
struct FailureReason {
    // Zero-filled, so an untouched reason reads as empty and the caller logs its own general text
    // instead.
    char text[JMSG_LENGTH_MAX] = {};

    bool empty() const { return text[0] == '\0'; }
    // snprintf cuts a longer reason to the array's size and still ends it with a null.
    void set(const char* reason) { std::snprintf(text, sizeof text, "%s", reason); }
};

// Whether an image of these sides may be decoded; when not, says why. Checked before anything is
// allocated for the pixels.
bool sidesFit(uint64_t width, uint64_t height, uint64_t pixelBudget, FailureReason* why) {
    // The 64-bit values are cast to the exact type that %llu expects, since uint64_t may be a
    // different type on some platforms.
    const auto w = static_cast<unsigned long long>(width), h = static_cast<unsigned long long>(height);
    // The order matters: the product is taken only once both sides are within the limit. With a
    // budget of 4096 × 4096 = 16777216, 8192 × 2048 equals it and passes, while 8192 × 2049 is
    // refused.
    if (width == 0 || height == 0)
        std::snprintf(why->text, sizeof why->text, "%llu x %llu pixels: a side is 0", w, h);
    else if (width > g_maxSide || height > g_maxSide)
        std::snprintf(why->text, sizeof why->text, "%llu x %llu pixels: a side is over the limit of %u", w, h,
                      g_maxSide);
    else if (width * height > pixelBudget) // both at most 65535: no overflow
        std::snprintf(why->text, sizeof why->text, "%llu x %llu pixels are over the budget of %llu", w, h,
                      static_cast<unsigned long long>(pixelBudget));
    else
        return true;
    return false;
}

// Returns the last extension with its dot in lower case, so "Shot.PNG" gives ".png". The result is
// empty when the name has no dot.
std::string lowerExtension(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory: "pics.v2/shot" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot);
    // tolower is defined only for unsigned char values and EOF, so a negative char must be
    // converted first.
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// ---- PNG -------------------------------------------------------------------------------------------

struct PngSource {
    // Borrowed from the caller, and must outlive the decode.
    const unsigned char* data;
    size_t length;
    // Stays at or below length, which keeps the subtraction in the read callback from wrapping.
    size_t offset;
};

void pngReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // Compared with the bytes left rather than as offset + length, which could overflow. png_error
    // does not return, so the copy below runs only when enough bytes remain.
    if (length > source->length - source->offset)
        png_error(png, "pngReaderCallback failed");
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

// Warnings are dropped and the decode goes on; errors take pngError instead.
void pngWarning(png_structp, png_const_charp) {}

// The library's message is kept where the decode can log it.
void pngError(png_structp png, png_const_charp message) {
    // The error pointer is the FailureReason given when the read struct was created. The writer
    // passes null there, so its messages are not kept.
    if (auto* why = static_cast<FailureReason*>(png_get_error_ptr(png)))
        why->set(message ? message : "libpng error");
    // libpng requires its error handler not to return. This lands in the setjmp of pngDecodeBody
    // or pngWriteBody, which then returns false.
    png_longjmp(png, 1);
}

// Everything the PNG decoder allocates lives here, outside the frame that calls setjmp, so that a
// library error jumping back skips no destructor and loses nothing.
struct PngDecode {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngSource source{};
    uint32_t width = 0;
    uint32_t height = 0;
    unsigned channels = 0;
    std::unique_ptr<unsigned char[]> pixels;
    std::unique_ptr<png_bytep[]> rows;
    size_t length = 0;
    FailureReason why;

    // The body runs before the members are destroyed, so libpng lets go of its state while the
    // pixels and row pointers still exist. info is null when creating it failed.
    ~PngDecode() {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

// Runs the library calls; only trivially destructible locals, since a library error longjmps here.
// Decodes the image, or only its top `rowLimit` rows when it has more and is not interlaced (an
// interlaced image's top needs every pass, so it is decoded whole).
bool pngDecodeBody(PngDecode* d, uint32_t maxSide, uint64_t pixelBudget, uint32_t rowLimit) {
    // Must come before the library calls below, since an error in them jumps here. What was
    // allocated by then is held by d and freed by its owner.
    if (setjmp(png_jmpbuf(d->png)))
        return false;
    png_set_read_fn(d->png, &d->source, pngReadFromMemory);
    // Makes png_read_info itself reject a larger header; sidesFit then adds the pixel budget.
    png_set_user_limits(d->png, maxSide, maxSide);
    png_read_info(d->png, d->info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(d->png, d->info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    // Tests the full height from the header, even when rowLimit will cut it, so a sheet over the
    // budget is refused although only its top is wanted.
    if (!sidesFit(width, height, pixelBudget, &d->why))
        return false;

    // From here to the interlace call, the transforms bring each colour type to 8-bit RGB or RGBA:
    // palette entries and greys are expanded, a tRNS chunk becomes an alpha channel and 16-bit
    // samples lose their low byte.
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(d->png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(d->png);
    if (png_get_valid(d->png, d->info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(d->png);
    if (bitDepth == 16)
        png_set_strip_16(d->png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(d->png);
    // Returns 1 for a plain image and 7 for an interlaced one.
    const int passes = png_set_interlace_handling(d->png);
    // Applies the transforms to the info struct. The channel count and row size read below would
    // otherwise describe the file's layout instead of the output's.
    png_read_update_info(d->png, d->info);
    // A 1024 × 2048 sheet with rowLimit 256 gets height 256 here, so the buffer, the row table and
    // the reported height all shrink together. A limit of 0 means no limit.
    if (passes == 1 && rowLimit > 0 && rowLimit < height)
        height = rowLimit;

    unsigned channels = png_get_channels(d->png, d->info);
    size_t rowBytes = png_get_rowbytes(d->png, d->info);
    // decodePng steps through the buffer four bytes at a time for RGBA, so rows must be tightly
    // packed with one byte per channel.
    if ((channels != 3 && channels != 4) || rowBytes != size_t(width) * channels) {
        d->why.set("unexpected row layout after conversion");
        return false;
    }
    if (rowBytes > SIZE_MAX / height)
        return false;
    d->length = rowBytes * height;
    // nothrow turns a failed allocation into a null pointer, so it can be reported as an ordinary
    // failure rather than an exception.
    d->pixels.reset(new (std::nothrow) unsigned char[d->length]);
    d->rows.reset(new (std::nothrow) png_bytep[height]);
    if (!d->pixels || !d->rows) {
        d->why.set("out of memory");
        return false;
    }
    for (uint32_t y = 0; y < height; ++y)
        d->rows[y] = d->pixels.get() + size_t(y) * rowBytes;
    if (passes == 1) {
        // Row by row, so that a decode of the top stops there.
        for (uint32_t y = 0; y < height; ++y)
            png_read_row(d->png, d->rows[y], nullptr);
    } else {
        // Runs all passes over the whole image; each pass fills in only some of the pixels, so the
        // rows must persist between them.
        png_read_image(d->png, d->rows.get());
    }
    // Set only after the last row has been read, so these describe a complete result.
    d->width = width;
    d->height = height;
    d->channels = channels;
    return true;
}

// ---- JPEG ------------------------------------------------------------------------------------------

struct JpegError {
    // Must stay the first member: jpegErrorExit casts the library's jpeg_error_mgr pointer back to
    // the whole JpegError.
    jpeg_error_mgr manager;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Decoding keeps the library's message for the failure's log line; encoding logs it at once.
void jpegErrorExit(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    if (!info->is_decompressor)
        (*info->err->output_message)(info);
    // libjpeg expects error_exit not to return. The jump ends in the setjmp of jpegDecodeBody or
    // jpegWriteBody, whichever set up this error struct.
    std::longjmp(error->jump, 1);
}

// Replaces libjpeg's default output, which prints to stderr, so its messages reach the engine log.
void jpegLogMessage(j_common_ptr info) {
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    logLine(message);
}

// A progressive stream can hold any number of scans, each a full pass over the image; real
// files need a handful, so a stream asking for more is refused.
constexpr int kMaxJpegScans = 1000;

// libjpeg calls this repeatedly while it works, so a long run of scans is stopped midway. Scan
// 1000 is still accepted and scan 1001 raises an error, which leaves through jpegErrorExit like
// any other.
void jpegProgress(j_common_ptr info) {
    if (info->is_decompressor) {
        auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
        if (decompress->input_scan_number > kMaxJpegScans)
            ERREXIT(info, JERR_NOTIMPL);
    }
}

struct JpegDecode {
    jpeg_decompress_struct info{};
    JpegError error{};
    jpeg_progress_mgr progress{};
    // True once info has been set up by the library; before that there is nothing to destroy.
    bool created = false;
    std::unique_ptr<unsigned char[]> pixels;
    size_t length = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    // The stream's J_COLOR_SPACE value, filled in only for a ColourSpace result so that decodeJpeg
    // can name it.
    int colorSpace = 0;
    FailureReason why;

    // Destroying is valid at any stage, so the early returns and the error jump need no separate
    // clean-up of the library's state.
    ~JpegDecode() {
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

// ColourSpace is kept apart from Failed because the stream may be sound and gets a log line of its
// own.
enum class JpegResult { Decoded, Failed, ColourSpace };

JpegResult jpegDecodeBody(JpegDecode* d, const unsigned char* data, size_t length, uint32_t maxSide,
                          uint64_t pixelBudget) {
    // The error manager is installed before jpeg_create_decompress, since creation can already
    // report an error. jpeg_std_error fills in all the defaults, so the two overrides must follow
    // it.
    d->info.err = jpeg_std_error(&d->error.manager);
    d->error.manager.error_exit = jpegErrorExit;
    d->error.manager.output_message = jpegLogMessage;
    // Set before the first call that can fail. The message was formatted by jpegErrorExit just
    // before the jump.
    if (setjmp(d->error.jump)) {
        d->why.set(d->error.message);
        return JpegResult::Failed;
    }
    jpeg_create_decompress(&d->info);
    d->created = true;
    // Attached after creation, because jpeg_create_decompress clears the struct apart from a few
    // fields such as err.
    d->progress.progress_monitor = jpegProgress;
    d->info.progress = &d->progress;
    jpeg_mem_src(&d->info, data, static_cast<unsigned long>(length));
    jpeg_read_header(&d->info, TRUE);

    // Only these three spaces can be turned into RGB by the library here; grey is spread over
    // three equal channels, so each decoded JPEG has 3 bytes per pixel.
    switch (d->info.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
        d->info.out_color_space = JCS_RGB;
        break;
    default:
        d->colorSpace = d->info.jpeg_color_space;
        return JpegResult::ColourSpace;
    }
    // Before the decompression starts: a progressive stream allocates for the whole image there.
    if (!sidesFit(d->info.image_width, d->info.image_height, pixelBudget, &d->why))
        return JpegResult::Failed;

    jpeg_start_decompress(&d->info);
    // Checks what the library will really write, because the buffer below is sized for 3 bytes per
    // pixel and the output sides.
    if (d->info.output_components != 3 || d->info.output_width > maxSide || d->info.output_height > maxSide) {
        d->why.set("unexpected output layout");
        return JpegResult::Failed;
    }
    size_t rowBytes = size_t(d->info.output_width) * 3;
    d->length = rowBytes * d->info.output_height;
    d->pixels.reset(new (std::nothrow) unsigned char[d->length]);
    if (!d->pixels) {
        d->why.set("out of memory");
        return JpegResult::Failed;
    }
    // The library advances output_scanline after each row, so it serves both as loop counter and
    // as row index into the buffer.
    while (d->info.output_scanline < d->info.output_height) {
        JSAMPROW row = d->pixels.get() + size_t(d->info.output_scanline) * rowBytes;
        if (jpeg_read_scanlines(&d->info, &row, 1) != 1) {
            d->why.set("the scan lines end early");
            return JpegResult::Failed;
        }
    }
    d->width = d->info.output_width;
    d->height = d->info.output_height;
    return JpegResult::Decoded;
}

// ---- TIFF ------------------------------------------------------------------------------------------

struct TiffSource {
    const unsigned char* data;
    toff_t length;
    // Kept at or below length by the read and seek callbacks, so length - offset does not wrap.
    toff_t offset;
};

// A request beyond the end reads nothing and returns 0 instead of a partial count, which libtiff
// sees as a short read.
tsize_t tiffReadFromMemory(thandle_t handle, tdata_t out, tsize_t size) {
    auto* source = static_cast<TiffSource*>(handle);
    if (size < 0 || toff_t(size) > source->length - source->offset)
        return 0;
    std::memcpy(out, source->data + source->offset, size_t(size));
    source->offset += toff_t(size);
    return size;
}

// TIFFClientOpen needs a write callback even for reading; 0 bytes written signals failure.
tsize_t tiffWriteToMemory(thandle_t, tdata_t, tsize_t) {
    return 0;
}

// Moves the offset only when the target is valid; a refused seek leaves it unchanged and returns
// all ones.
toff_t tiffSeekInMemory(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<TiffSource*>(handle);
    const auto fail = static_cast<toff_t>(-1);
    toff_t target = offset;
    if (whence == SEEK_CUR || whence == SEEK_END) {
        // Relative seeks arrive as a signed distance in an unsigned field.
        toff_t base = whence == SEEK_CUR ? source->offset : source->length;
        auto distance = static_cast<int64_t>(offset);
        if (distance < 0) {
            // Negates without overflow, even for the lowest int64_t. For SEEK_END with -8 on 100
            // bytes, -(-8 + 1) + 1 gives back = 8 and target = 92.
            toff_t back = static_cast<toff_t>(-(distance + 1)) + 1;
            if (back > base)
                return fail;
            target = base - back;
        } else {
            target = base + static_cast<toff_t>(distance);
            // A sum smaller than its base has wrapped around.
            if (target < base)
                return fail;
        }
    } else if (whence != SEEK_SET) {
        return fail;
    }
    if (target >= source->length)
        return fail;
    source->offset = target;
    return target;
}

toff_t tiffMemorySize(thandle_t handle) {
    return static_cast<TiffSource*>(handle)->length;
}

int tiffClose(thandle_t) {
    return 0;
}

// Returning 0 says that the data cannot be mapped, so libtiff falls back to the read and seek
// callbacks.
int tiffMap(thandle_t, tdata_t*, toff_t*) {
    return 0;
}

void tiffUnmap(thandle_t, tdata_t, toff_t) {}

void tiffQuiet(const char*, const char*, va_list) {}

// The constructor replaces libtiff's process-wide handlers, so this silences every use of libtiff
// in the program, not just the current image. decodeTiff logs its own reason.
struct TiffQuietHandlers {
    TiffQuietHandlers() {
        TIFFSetWarningHandler(tiffQuiet);
        TIFFSetErrorHandler(tiffQuiet);
    }
};

// ---- Saving ----------------------------------------------------------------------------------------

struct PngWrite {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::unique_ptr<png_bytep[]> rows;

    // Releases libpng's state before closing the file that state points to.
    ~PngWrite() {
        if (png)
            png_destroy_write_struct(&png, info ? &info : nullptr);
        if (file)
            std::fclose(file);
    }
};

// Expects png, info, file and one row pointer per line to be ready; rgb must match the rows'
// layout, 3 bytes per pixel or 4.
bool pngWriteBody(PngWrite* w, uint32_t width, uint32_t height, bool rgb) {
    if (setjmp(png_jmpbuf(w->png)))
        return false;
    png_init_io(w->png, w->file);
    png_set_IHDR(w->png, w->info, width, height, 8, rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w->png, w->info);
    // Packing affects only depths below 8 bits, so these 8-bit rows are written as they are.
    png_set_packing(w->png);
    png_write_image(w->png, w->rows.get());
    png_write_end(w->png, w->info);
    return true;
}

struct JpegWrite {
    FILE* file = nullptr;
    jpeg_compress_struct info{};
    JpegError error{};
    bool created = false;

    ~JpegWrite() {
        if (created)
            jpeg_destroy_compress(&info);
        if (file)
            std::fclose(file);
    }
};

// Takes tightly packed RGB rows. The order is fixed by libjpeg: error manager, creation,
// destination, image description, defaults, quality, then the rows.
bool jpegWriteBody(JpegWrite* w, const unsigned char* rgb, uint32_t width, uint32_t height, int quality) {
    w->info.err = jpeg_std_error(&w->error.manager);
    w->error.manager.error_exit = jpegErrorExit;
    w->error.manager.output_message = jpegLogMessage;
    if (setjmp(w->error.jump))
        return false;
    jpeg_create_compress(&w->info);
    w->created = true;
    jpeg_stdio_dest(&w->info, w->file);
    w->info.image_width = width;
    w->info.image_height = height;
    w->info.input_components = 3;
    w->info.in_color_space = JCS_RGB;
    // Derives its settings from in_color_space, so that must be set first, and it would overwrite
    // a quality set earlier.
    jpeg_set_defaults(&w->info);
    jpeg_set_quality(&w->info, quality, FALSE);
    jpeg_start_compress(&w->info, TRUE);
    size_t rowBytes = size_t(width) * 3;
    while (w->info.next_scanline < w->info.image_height) {
        // libjpeg's row type is not const, though the compressor only reads the pixels.
        JSAMPROW row = const_cast<unsigned char*>(rgb) + size_t(w->info.next_scanline) * rowBytes;
        jpeg_write_scanlines(&w->info, &row, 1);
    }
    jpeg_finish_compress(&w->info);
    return true;
}

} // namespace

Image::Image() = default;
Image::~Image() = default;

uint32_t Image::getMaxSide() {
    return g_maxSide;
}

// A larger value is clamped to 65535. A value of 0 makes every later decode fail, since no side
// fits.
void Image::setMaxSide(uint32_t side) {
    g_maxSide = std::min(side, kSideLimit);
}

// Only the leading bytes are compared, so a match picks a decoder without proving that the stream
// is valid. Null or short data gives Unknown.
ImageType Image::sniffType(const unsigned char* data, size_t length) {
    static const unsigned char pngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (!data)
        return ImageType::Unknown;
    if (length > 8 && std::memcmp(data, pngSignature, 8) == 0)
        return ImageType::Png;
    if (length >= 3) {
        if ((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M'))
            return ImageType::Tiff;
        if (data[0] == 0xFF && data[1] == 0xD8)
            return ImageType::Jpeg;
    }
    return ImageType::Unknown;
}

// The product is truncated, not rounded: 0.857 becomes 85.
int Image::jpegQuality(float fraction) {
    float q = fraction * 100.0f;
    // Written as a negated comparison because each comparison with NaN is false; q <= 0 would let
    // NaN through to the integer cast.
    if (!(q > 0.0f)) // negative, zero or not a number
        return 0;
    if (q >= 100.0f)
        return 100;
    return static_cast<int>(q);
}

// Replaces the buffer and records its size, but leaves the alpha, premultiplied and bit depth
// fields to the caller. Sides out of range are refused before the old pixels are touched.
bool Image::allocate(uint32_t width, uint32_t height, unsigned channels) {
    if (width == 0 || height == 0 || width > g_maxSide || height > g_maxSide)
        return false;
    size_t length = size_t(width) * height * channels; // at most 65535² × 4: no overflow in 64 bits
    m_data.reset(new (std::nothrow) unsigned char[length]);
    if (!m_data)
        return false;
    m_dataLength = length;
    m_width = static_cast<uint16_t>(width);
    m_height = static_cast<uint16_t>(height);
    return true;
}

bool Image::initWithImageData(const unsigned char* data, int length, ImageType type, int width, int height,
                              int bitsPerComponent, uint64_t pixelBudget) {
    return decode(data, length, type, width, height, bitsPerComponent, pixelBudget, "data");
}

// A type other than Unknown is taken as given, without sniffing, and a mismatch fails in that
// decoder. width, height and bitsPerComponent matter only for RawData; the encoded formats carry
// their own.
bool Image::decode(const unsigned char* data, int length, ImageType type, int width, int height,
                   int bitsPerComponent, uint64_t pixelBudget, const std::string& source) {
    if (!data || length <= 0)
        return false;
    size_t size = static_cast<size_t>(length);
    if (type == ImageType::Unknown)
        type = sniffType(data, size);
    switch (type) {
    case ImageType::Png:
        return decodePng(data, size, pixelBudget, source);
    case ImageType::Jpeg:
        return decodeJpeg(data, size, pixelBudget, source);
    case ImageType::Tiff:
        return decodeTiff(data, size, pixelBudget, source);
    case ImageType::RawData:
        return takeRawData(data, length, width, height, bitsPerComponent, false, pixelBudget, source);
    default: // WebP has no decoder; an unrecognised signature decodes nothing
        return false;
    }
}

bool Image::initWithRawData(const unsigned char* data, int length, int width, int height,
                            int bitsPerComponent, bool premultiplied, uint64_t pixelBudget) {
    return takeRawData(data, length, width, height, bitsPerComponent, premultiplied, pixelBudget, "data");
}

// Copies the pixels, so the caller keeps its buffer.
bool Image::takeRawData(const unsigned char* data, int length, int width, int height, int bitsPerComponent,
                        bool premultiplied, uint64_t pixelBudget, const std::string& source) {
    // Negative sides must be refused here, because the casts to uint64_t below would turn them
    // into huge values.
    if (!data || width <= 0 || height <= 0 || length <= 0)
        return false;
    FailureReason why;
    if (!sidesFit(uint64_t(width), uint64_t(height), pixelBudget, &why)) {
        logFailure("raw", source, why.text);
        return false;
    }
    // Computed in 64 bits, as the product can exceed int. 100 × 50 pixels need 20000 bytes; extra
    // bytes are accepted and ignored.
    if (uint64_t(length) < uint64_t(width) * uint64_t(height) * 4) {
        std::snprintf(why.text, sizeof why.text, "%d bytes are too few for %d x %d RGBA pixels", length,
                      width, height);
        logFailure("raw", source, why.text);
        return false;
    }
    if (!allocate(uint32_t(width), uint32_t(height), 4))
        return false;
    std::memcpy(m_data.get(), data, m_dataLength);
    m_bitsPerComponent = bitsPerComponent;
    m_hasAlpha = true;
    m_premultiplied = premultiplied;
    return true;
}

// Nothing in the Image changes until the decode has succeeded, so a failure keeps the previous
// picture.
bool Image::decodePng(const unsigned char* data, size_t length, uint64_t pixelBudget,
                      const std::string& source, uint32_t rowLimit) {
    if (length < 8 || png_sig_cmp(data, 0, 8) != 0) {
        logFailure("PNG", source, "no PNG signature");
        return false;
    }
    PngDecode d;
    d.source = {data, length, 0};
    // Registers d.why as the error pointer, which is how pngError finds the place for its message.
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d.why, pngError, pngWarning);
    if (!d.png)
        return false;
    d.info = png_create_info_struct(d.png);
    if (!d.info || !pngDecodeBody(&d, g_maxSide, pixelBudget, rowLimit)) {
        logFailure("PNG", source, d.why.empty() ? "the stream is damaged" : d.why.text);
        return false;
    }

    // Multiplies colour by alpha in place. Using a + 1 with a shift by 8 avoids a division and is
    // exact at both ends: alpha 255 keeps the colour, alpha 0 gives 0, and 200 at alpha 128
    // becomes 200 * 129 >> 8 = 100.
    if (d.channels == 4) {
        unsigned char* p = d.pixels.get();
        for (size_t i = 0; i < d.length; i += 4) {
            unsigned a = p[i + 3] + 1u;
            p[i] = static_cast<unsigned char>((p[i] * a) >> 8);
            p[i + 1] = static_cast<unsigned char>((p[i + 1] * a) >> 8);
            p[i + 2] = static_cast<unsigned char>((p[i + 2] * a) >> 8);
        }
    }
    m_width = static_cast<uint16_t>(d.width);
    m_height = static_cast<uint16_t>(d.height);
    m_bitsPerComponent = 8;
    // Hands the buffer over without a copy; d's destructor then frees only the row table and
    // libpng's state.
    m_data = std::move(d.pixels);
    m_dataLength = d.length;
    m_hasAlpha = d.channels == 4;
    m_premultiplied = m_hasAlpha;
    return true;
}

bool Image::decodeJpeg(const unsigned char* data, size_t length, uint64_t pixelBudget,
                       const std::string& source) {
    // jpeg_mem_src takes an unsigned long, which is 32 bits on some 64-bit platforms, so a longer
    // buffer would be cut by the cast.
    if (length > ULONG_MAX)
        return false;
    JpegDecode d;
    JpegResult result = jpegDecodeBody(&d, data, length, g_maxSide, pixelBudget);
    if (result == JpegResult::ColourSpace) {
        const char* name = d.colorSpace == JCS_CMYK ? "CMYK" : d.colorSpace == JCS_YCCK ? "YCCK" : nullptr;
        if (name)
            engineLog("Image: JPEG colour space %s is not supported (only grey, YCbCr and RGB)", name);
        else
            engineLog("Image: JPEG colour space %d is not supported (only grey, YCbCr and RGB)",
                      d.colorSpace);
        return false;
    }
    if (result != JpegResult::Decoded) {
        logFailure("JPEG", source, d.why.empty() ? "the stream is damaged" : d.why.text);
        return false;
    }
    m_width = static_cast<uint16_t>(d.width);
    m_height = static_cast<uint16_t>(d.height);
    m_bitsPerComponent = 8;
    m_data = std::move(d.pixels);
    m_dataLength = d.length;
    m_hasAlpha = false;
    m_premultiplied = false;
    return true;
}

bool Image::decodeTiff(const unsigned char* data, size_t length, uint64_t pixelBudget,
                       const std::string& source) {
    // Constructed once, on the first TIFF decode, before libtiff can print anything.
    static TiffQuietHandlers quiet;
    // Lives on the stack and is used by the callbacks through its address, so it must outlast the
    // TIFFClose below.
    TiffSource memory{data, toff_t(length), 0};
    TIFF* tiff = TIFFClientOpen("file.tif", "r", &memory, tiffReadFromMemory, tiffWriteToMemory,
                                tiffSeekInMemory, tiffClose, tiffMemorySize, tiffMap, tiffUnmap);
    if (!tiff) {
        logFailure("TIFF", source, "the header or first directory is damaged");
        return false;
    }
    // Starting at 0 means a missing size tag is refused by sidesFit as a zero side.
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    bool ok = false;
    // The raster below is filled with zeros first, so the sides are checked before it exists.
    FailureReason why;
    if (sidesFit(width, height, pixelBudget, &why)) {
        std::vector<uint32_t> raster;
        try {
            raster.assign(size_t(width) * height, 0);
        } catch (const std::bad_alloc&) {
            raster.clear();
        }
        // Both sides are above 0 here, so an empty raster can only mean that the allocation
        // failed.
        if (raster.empty())
            why.set("out of memory");
        else if (TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 0) != 1)
            why.set("the pixels do not decode");
        else if (allocate(width, height, 4)) {
            unsigned char* out = m_data.get();
            // libtiff packs each pixel into a 32-bit integer with red in the low byte; the macros
            // make the copy independent of byte order. 0xFF332211 is stored as 11 22 33 FF.
            for (uint32_t pixel : raster) {
                *out++ = static_cast<unsigned char>(TIFFGetR(pixel));
                *out++ = static_cast<unsigned char>(TIFFGetG(pixel));
                *out++ = static_cast<unsigned char>(TIFFGetB(pixel));
                *out++ = static_cast<unsigned char>(TIFFGetA(pixel));
            }
            m_bitsPerComponent = 8;
            m_hasAlpha = true;
            m_premultiplied = true;
            ok = true;
        }
    }
    // Reached on success and failure alike, so the handle is closed before the result is reported.
    TIFFClose(tiff);
    // Within the branches above, only a failed allocate leaves no reason, hence the fallback text.
    if (!ok)
        logFailure("TIFF", source, why.empty() ? "out of memory" : why.text);
    return ok;
}

bool Image::saveToFile(const std::string& path, bool toRGB, float quality) {
    // Five characters are the shortest useful name, such as "a.png"; a bare ".png" is refused.
    if (path.size() < 5 || !m_data)
        return false;
    std::string ext = lowerExtension(path);
    if (ext == ".png")
        return savePng(path, toRGB);
    if (ext == ".jpg")
        return saveJpeg(path, quality);
    return false;
}

// Steps 4 bytes in and 3 out, so it may be called only on an image with alpha; both savers check
// m_hasAlpha first. Colours are copied as stored.
std::unique_ptr<unsigned char[]> Image::rgbCopy() const {
    size_t pixels = size_t(m_width) * m_height;
    std::unique_ptr<unsigned char[]> rgb(new (std::nothrow) unsigned char[pixels * 3]);
    if (!rgb)
        return rgb;
    const unsigned char* in = m_data.get();
    unsigned char* out = rgb.get();
    for (size_t i = 0; i < pixels; ++i, in += 4, out += 3) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
    }
    return rgb;
}

bool Image::savePng(const std::string& path, bool toRGB) const {
    // An image without alpha holds 3 bytes per pixel already, so it is written as RGB whatever
    // toRGB says, and needs no conversion.
    bool rgb = toRGB || !m_hasAlpha;
    std::unique_ptr<unsigned char[]> converted;
    const unsigned char* pixels = m_data.get();
    if (rgb && m_hasAlpha) {
        converted = rgbCopy();
        if (!converted)
            return false;
        pixels = converted.get();
    }
    size_t rowBytes = size_t(m_width) * (rgb ? 3 : 4);

    PngWrite w;
    w.rows.reset(new (std::nothrow) png_bytep[m_height]);
    if (!w.rows)
        return false;
    // The row pointers refer to the image's own buffer or to converted, which is declared outside
    // PngWrite and so outlives the writing.
    for (uint32_t y = 0; y < m_height; ++y)
        w.rows[y] = const_cast<unsigned char*>(pixels) + size_t(y) * rowBytes;
    w.file = std::fopen(path.c_str(), "wb");
    if (!w.file)
        return false;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!w.png)
        return false;
    w.info = png_create_info_struct(w.png);
    if (!w.info)
        return false;
    return pngWriteBody(&w, m_width, m_height, rgb);
}

bool Image::saveJpeg(const std::string& path, float quality) const {
    std::unique_ptr<unsigned char[]> converted;
    const unsigned char* pixels = m_data.get();
    // JPEG has no alpha channel, so RGBA pixels are reduced to RGB first, while an RGB image is
    // passed on directly.
    if (m_hasAlpha) {
        converted = rgbCopy();
        if (!converted)
            return false;
        pixels = converted.get();
    }
    JpegWrite w;
    w.file = std::fopen(path.c_str(), "wb");
    if (!w.file)
        return false;
    return jpegWriteBody(&w, pixels, m_width, m_height, jpegQuality(quality));
}

bool Image::initWithImageFile(const std::string& path, ImageType type, uint64_t pixelBudget) {
    FileUtils* files = FileUtils::instance();
    const std::optional<Data> bytes = files->getFileData(files->fullPathForFilename(path), "rb");
    // decode takes the length as an int, so a larger file must be refused before the cast. A
    // missing or empty file also ends here.
    if (!bytes || bytes->empty() || bytes->size() > INT32_MAX)
        return false;
    return decode(bytes->data(), int(bytes->size()), type, 0, 0, 8, pixelBudget, "\"" + path + "\"");
}

// Only the PNG decoder can stop early, so the signature decides the path, not the file's
// extension. rows = 0 reads the whole image, and the default budget applies to the full size
// either way.
bool Image::initWithImageFileTop(const std::string& path, uint32_t rows) {
    FileUtils* files = FileUtils::instance();
    const std::optional<Data> bytes = files->getFileData(files->fullPathForFilename(path), "rb");
    if (!bytes || bytes->empty() || bytes->size() > INT32_MAX)
        return false;
    const std::string source = "\"" + path + "\"";
    if (sniffType(bytes->data(), bytes->size()) == ImageType::Png)
        return decodePng(bytes->data(), bytes->size(), kDefaultPixelBudget, source, rows);
    return decode(bytes->data(), int(bytes->size()), ImageType::Unknown, 0, 0, 8, kDefaultPixelBudget,
                  source);
}

} // namespace engine

namespace engine {

bool Image::initWithString(const char* text, int width, int height, int alignCode, const char* fontName,
                           int fontSize) {
    BitmapDC* dc = BitmapDC::sharedBitmapDC();
    // A font that cannot be set is only logged; drawing goes on with what the device context has.
    if (!dc->setFont(fontName, fontSize))
        engineLog("Can't found font(%s), use system default", fontName ? fontName : "");
    if (dc->drawText(text, width, height, alignCode) == 0)
        return false;
    // Runs after drawText and before copyRGBA, which needs the buffer to write into. allocate
    // refuses a side of 0, and a negative one becomes a huge unsigned value that is over the
    // limit.
    if (!allocate(uint32_t(width), uint32_t(height), 4))
        return false;
    m_hasAlpha = true;
    m_bitsPerComponent = 8;
    m_premultiplied = false;
    dc->copyRGBA(m_data.get());
    return true;
}

} // namespace engine
