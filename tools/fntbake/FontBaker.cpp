/*
 * Bakes a font in stages: check the options, load the face, render each code into a RenderedGlyph,
 * pack the padded sizes, copy the coverage into the page's alpha and collect kerning. Rendered
 * glyphs and packer items share their index, which is how positions find their way back, and the
 * glyphs keep the order of the requested codes. After a failure the output font may be partly
 * filled.
 */
#include "tools/fntbake/FontBaker.h"

#include "tools/fntbake/GlyphPacker.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

namespace tools {

namespace {

struct LibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using LibraryHandle = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryDeleter>;
using FaceHandle = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDeleter>;

// 26.6 fixed point to whole pixels, rounded half up.
int roundPixels(FT_Pos value) {
    // For example 96 (1.5 pixels) gives 128 >> 6 = 2, and -96 gives -64 >> 6 = -1.
    return static_cast<int>((value + 32) >> 6);
}

// The image size here is that of the bare bitmap, while glyph.width and glyph.height include the
// padding. The glyph index is kept for the kerning lookups after rendering.
struct RenderedGlyph {
    BakedGlyph glyph;
    FT_UInt index = 0;
    int imageWidth = 0;
    int imageHeight = 0;
    std::vector<uint8_t> coverage; // imageWidth × imageHeight
};

// Unpacks a FreeType bitmap to one byte per pixel, 0 to 255, without gaps between rows. The copy
// is needed because the next FT_Load_Glyph reuses the face's glyph slot.
bool copyCoverage(const FT_Bitmap& bitmap, RenderedGlyph& out) {
    out.imageWidth = static_cast<int>(bitmap.width);
    out.imageHeight = static_cast<int>(bitmap.rows);
    out.coverage.assign(static_cast<size_t>(out.imageWidth) * out.imageHeight, 0);
    for (int row = 0; row < out.imageHeight; ++row) {
        // pitch is the distance between rows in bytes, which can differ from the width through row
        // padding or, in mono bitmaps, eight pixels to a byte.
        const unsigned char* source = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
        uint8_t* target = out.coverage.data() + static_cast<size_t>(row) * out.imageWidth;
        for (int column = 0; column < out.imageWidth; ++column) {
            if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                // Stretches the bitmap's own gray range to 0..255: with 256 grays the value is
                // unchanged, with 5 grays a 2 becomes 2 * 255 / 4 = 127.
                const unsigned levels = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255;
                target[column] = static_cast<uint8_t>(source[column] * 255u / levels);
            } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                // The leftmost pixel is the highest bit: column 10 is tested in byte 1 with 0x80
                // >> 2 = 0x20.
                target[column] = (source[column / 8] & (0x80 >> (column % 8))) ? 255 : 0;
            } else {
                // Reached only when there is a pixel to read, so a blank glyph passes whatever its
                // pixel mode.
                return false;
            }
        }
    }
    return true;
}

bool checkOptions(const BakeOptions& options, std::string& error) {
    if (options.pixelSize < 1 || options.pixelSize > FontBaker::kMaxPixelSize) {
        error = "the size must be 1 to " + std::to_string(FontBaker::kMaxPixelSize) + " pixels";
        return false;
    }
    const FontPadding& p = options.padding;
    for (int value : {p.top, p.right, p.bottom, p.left}) {
        if (value < 0 || value > FontBaker::kMaxPadding) {
            error = "each padding must be 0 to " + std::to_string(FontBaker::kMaxPadding) + " pixels";
            return false;
        }
    }
    if (options.spacing < 0 || options.spacing > FontBaker::kMaxSpacing) {
        error = "the spacing must be 0 to " + std::to_string(FontBaker::kMaxSpacing) + " pixels";
        return false;
    }
    // The codes are taken as they come; a repeated one is baked twice.
    if (options.codes.empty()) {
        error = "no characters to bake";
        return false;
    }
    return true;
}

} // namespace

bool FontBaker::bake(const BakeOptions& options, BakedFont& font, std::string& error) {
    // Cleared before the checks, so nothing of an earlier bake remains even when the options are
    // refused.
    font = BakedFont{};
    if (!checkOptions(options, error)) {
        return false;
    }

    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0) {
        error = "FreeType could not be initialised";
        return false;
    }
    LibraryHandle library(rawLibrary);
    FT_Face rawFace = nullptr;
    if (FT_New_Face(library.get(), options.fontPath.c_str(), 0, &rawFace) != 0) {
        error = "cannot load the font \"" + options.fontPath + "\"";
        return false;
    }
    // Declared after the library handle so that it is destroyed first: FT_Done_FreeType also frees
    // the faces still open, and the face must not be released again after that.
    FaceHandle face(rawFace);
    if (!FT_IS_SCALABLE(face.get())) {
        error = "the font \"" + options.fontPath + "\" has no outlines to scale";
        return false;
    }
    // A width of 0 means the same as the height.
    if (FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(options.pixelSize)) != 0) {
        error = "the font cannot be set to " + std::to_string(options.pixelSize) + " pixels";
        return false;
    }

    const FT_Size_Metrics& metrics = face->size->metrics;
    // A given name wins over the face's own family name, and a face without one yields an empty
    // name.
    font.face = options.faceName ? *options.faceName
                                 : (face->family_name ? std::string(face->family_name) : std::string());
    font.size = options.pixelSize;
    font.base = roundPixels(metrics.ascender);
    // The descender is normally negative, so subtracting it adds the part below the baseline: 1216
    // - (-320) = 1536, which is 24 pixels.
    font.lineHeight = roundPixels(metrics.ascender - metrics.descender);
    font.padding = options.padding;
    font.spacing = options.spacing;

    const FontPadding& pad = options.padding;
    std::vector<RenderedGlyph> rendered;
    for (uint32_t code : options.codes) {
        const FT_UInt index = FT_Get_Char_Index(face.get(), code);
        // Index 0 is FreeType's answer for a code the face does not map.
        if (index == 0) {
            font.missing.push_back(code);
            continue;
        }
        // Embedded bitmaps are ignored, so the images come from the outlines.
        if (FT_Load_Glyph(face.get(), index, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP) != 0) {
            error = "FreeType cannot render character " + std::to_string(code);
            return false;
        }
        const FT_GlyphSlot slot = face->glyph;
        RenderedGlyph out;
        out.index = index;
        if (!copyCoverage(slot->bitmap, out)) {
            error = "FreeType rendered character " + std::to_string(code) + " in an unknown pixel format";
            return false;
        }
        BakedGlyph& glyph = out.glyph;
        glyph.code = code;
        glyph.xadvance = roundPixels(slot->advance.x);
        // A blank glyph such as a space gets no padding and no offsets, only its advance, and so
        // takes no room on the page.
        if (out.imageWidth > 0 && out.imageHeight > 0) {
            glyph.width = out.imageWidth + pad.left + pad.right;
            glyph.height = out.imageHeight + pad.top + pad.bottom;
            glyph.xoffset = slot->bitmap_left - pad.left;
            // Distance from the top of the line down to the top of the padded image; bitmap_top
            // counts upwards from the baseline. With base 19, bitmap_top 14 and padding 2 it is 3.
            glyph.yoffset = font.base - slot->bitmap_top - pad.top;
        }
        rendered.push_back(std::move(out));
    }

    if (rendered.empty()) {
        error = "the font \"" + options.fontPath + "\" has none of the characters";
        return false;
    }

    std::vector<GlyphPacker::Item> items(rendered.size());
    for (size_t i = 0; i < rendered.size(); ++i) {
        items[i].width = rendered[i].glyph.width;
        items[i].height = rendered[i].glyph.height;
    }
    if (!GlyphPacker::pack(items, options.spacing, font.pageWidth, font.pageHeight)) {
        error = "the glyphs do not fit a " + std::to_string(GlyphPacker::kMaxPageSide) + " pixel page";
        return false;
    }

    // White everywhere, so that filtering at glyph edges never pulls in a dark fringe.
    font.pixels.assign(static_cast<size_t>(font.pageWidth) * font.pageHeight * 4, 255);
    // Alpha is every fourth byte from the fourth on; it starts at 0, so padding and spacing stay
    // transparent.
    for (size_t i = 3; i < font.pixels.size(); i += 4) {
        font.pixels[i] = 0;
    }
    for (size_t i = 0; i < rendered.size(); ++i) {
        RenderedGlyph& r = rendered[i];
        r.glyph.x = items[i].x;
        r.glyph.y = items[i].y;
        if (r.glyph.width == 0) {
            continue;
        }
        for (int row = 0; row < r.imageHeight; ++row) {
            // The packed position is the corner of the padded box, so the image itself starts
            // further in by the top and left padding.
            const size_t pageRow = static_cast<size_t>(r.glyph.y + pad.top + row);
            for (int column = 0; column < r.imageWidth; ++column) {
                const size_t pageColumn = static_cast<size_t>(r.glyph.x + pad.left + column);
                // Only alpha is written; the colour stays white.
                font.pixels[(pageRow * font.pageWidth + pageColumn) * 4 + 3] =
                    r.coverage[static_cast<size_t>(row) * r.imageWidth + column];
            }
        }
    }
    for (const RenderedGlyph& r : rendered) {
        font.glyphs.push_back(r.glyph);
    }

    if (FT_HAS_KERNING(face.get())) {
        // Tries every ordered pair, a glyph with itself included, so the work grows with the
        // square of the glyph count.
        for (const RenderedGlyph& left : rendered) {
            for (const RenderedGlyph& right : rendered) {
                FT_Vector delta{};
                if (FT_Get_Kerning(face.get(), left.index, right.index, FT_KERNING_DEFAULT, &delta) != 0) {
                    continue;
                }
                // Pairs that come to zero pixels are dropped; a delta of -128 is kept as -2.
                const int amount = roundPixels(delta.x);
                if (amount != 0) {
                    font.kernings.push_back({left.glyph.code, right.glyph.code, amount});
                }
            }
        }
    }
    return true;
}

} // namespace tools
