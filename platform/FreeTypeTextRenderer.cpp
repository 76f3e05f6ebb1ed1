/*
 * Opens a FreeType face for a face name or font file, breaks text into lines with its advances and
 * writes the glyph coverage into a bitmap. setFont comes first: without an open face measuring and
 * drawing return zero. When the requested font cannot be used, setFont opens the default face
 * instead but still returns false. Measuring and drawing share one layout, so they break lines
 * alike. The cached advances and the line metrics belong to one face at one size and are renewed
 * when either changes.
 */
#include "platform/FreeTypeTextRenderer.h"

#include "platform/TextLayout.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <strings.h>
#include <unordered_map>

namespace platform {

namespace {

// Used when fontconfig finds no sans-serif face.
constexpr const char* kFallbackFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Names of faces that are not free, and the installed faces that stand for them, best first.
constexpr const char* kSansNames[] = {"Helvetica", "Arial"};
constexpr const char* kSansFaces[] = {"Liberation Sans", "DejaVu Sans"};

// An empty path means no face. The index picks one face in a file that holds several.
struct FaceFile {
    std::string path;
    int index = 0;
};

int32_t clampToInt(int64_t value) {
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// FreeType metrics count 1/64 pixel. Adding 63 before the shift rounds up: 64 gives 1 pixel, 65
// gives 2.
int32_t ceilPixels(FT_Pos value) {
    return int32_t((value + 63) >> 6);
}

} // namespace

struct FreeTypeTextRenderer::State {
    FT_Library library = nullptr;
    FcConfig* fontconfig = nullptr;
    bool fontconfigLoaded = false;

    FT_Face face = nullptr;
    FaceFile faceFile;
    int32_t pixelSize = 0; // 0 until a size is set on the open face
    int32_t ascender = 0;
    int32_t descender = 0;
    int32_t faceLoads = 0;
    // Whole-pixel advances by code point, valid only for the open face at pixelSize.
    std::unordered_map<char32_t, int32_t> advances;

    // The last request and the face it names (empty path: none could be found or opened).
    bool requested = false;
    std::string requestKey;
    int32_t requestSize = 0;
    FaceFile requestFace;
    bool lastResult = false;

    FaceFile defaultFace;
    bool defaultFaceKnown = false;

    ~State() {
        // The face goes before its library: FT_Done_FreeType frees the faces still open, and
        // closing one afterwards would touch freed memory.
        closeFace();
        if (library)
            FT_Done_FreeType(library);
        if (fontconfig)
            FcConfigDestroy(fontconfig);
    }

    FcConfig* config() {
        if (!fontconfigLoaded) {
            // Set before the load, so a failed load is not repeated; each later call then returns
            // null at once.
            fontconfigLoaded = true;
            fontconfig = FcInitLoadConfigAndFonts();
        }
        return fontconfig;
    }

    // The best face fontconfig has for family; with exact set only a face of that very family.
    FaceFile match(const char* family, bool exact) {
        FaceFile out;
        FcConfig* cfg = config();
        if (!cfg)
            return out;
        FcPattern* pattern = FcPatternCreate();
        if (!pattern)
            return out;
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        // Applies the configuration's aliases and then the defaults, which fontconfig expects to
        // be done before FcFontMatch.
        FcConfigSubstitute(cfg, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* found = FcFontMatch(cfg, pattern, &result);
        FcPatternDestroy(pattern);
        if (!found)
            return out;
        // FcFontMatch returns the nearest face even when the family is not installed, so an exact
        // search compares the result's own names. A face may list several family names, hence the
        // loop; case is ignored.
        bool familyMatches = !exact;
        FcChar8* value = nullptr;
        for (int n = 0; !familyMatches && FcPatternGetString(found, FC_FAMILY, n, &value) == FcResultMatch;
             ++n)
            familyMatches = strcasecmp(reinterpret_cast<const char*>(value), family) == 0;
        FcChar8* file = nullptr;
        if (familyMatches && FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
            // Copied here because the string belongs to the found pattern, which is destroyed
            // below.
            out.path = reinterpret_cast<const char*>(file);
            int index = 0;
            if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch)
                out.index = index;
        }
        FcPatternDestroy(found);
        return out;
    }

    FaceFile findFace(const std::string& name) {
        if (name.empty())
            return {};
        FaceFile face = match(name.c_str(), true);
        if (!face.path.empty())
            return face;
        for (const char* sans : kSansNames) {
            if (strcasecmp(name.c_str(), sans) != 0)
                continue;
            for (const char* family : kSansFaces) {
                face = match(family, true);
                if (!face.path.empty())
                    return face;
            }
        }
        return {};
    }

    // Looked up once and kept. The fixed path is not checked here; a missing file shows up when
    // open fails.
    const FaceFile& fallbackFace() {
        if (!defaultFaceKnown) {
            defaultFaceKnown = true;
            defaultFace = match("sans-serif", false);
            if (defaultFace.path.empty())
                defaultFace = {kFallbackFontFile, 0};
        }
        return defaultFace;
    }

    void closeFace() {
        if (face)
            FT_Done_Face(face);
        face = nullptr;
        faceFile = {};
        // Zero makes the next applySize set the size on the new face, even when the same size is
        // asked for again.
        pixelSize = 0;
        advances.clear();
    }

    // Makes file the open face; reads nothing when it already is.
    bool open(const FaceFile& file) {
        if (face && file.path == faceFile.path && file.index == faceFile.index)
            return true;
        if (!library || file.path.empty())
            return false;
        FT_Face opened = nullptr;
        // Counted before the outcome is known, so a failed read counts too.
        ++faceLoads;
        if (FT_New_Face(library, file.path.c_str(), file.index, &opened) != 0)
            return false;
        // The old face is closed only once the new one is open, so a failed open leaves the
        // current face and its size usable.
        closeFace();
        face = opened;
        faceFile = file;
        return true;
    }

    bool applySize(int32_t size) {
        if (!face)
            return false;
        if (size == pixelSize)
            return true;
        if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(size)) != 0)
            return false;
        pixelSize = size;
        ascender = ceilPixels(face->size->metrics.ascender);
        // FreeType's descender is negative below the baseline. Negated, it adds to the ascender to
        // give the line height: -300 becomes 300 and rounds up to 5 pixels.
        descender = ceilPixels(-face->size->metrics.descender);
        // Advances depend on the size, so those of the old size would give wrong line widths.
        advances.clear();
        return true;
    }

    int32_t advance(char32_t c) {
        if (!face || TextLayout::isControl(c))
            return 0;
        auto known = advances.find(c);
        if (known != advances.end())
            return known->second;
        int32_t width = 0;
        // Adding 32 rounds to the nearest pixel: 400/64 is 6.25 and gives 6, 416/64 is 6.5 and
        // gives 7. A glyph that fails to load is cached with width 0.
        if (FT_Load_Char(face, FT_ULong(c), FT_LOAD_DEFAULT) == 0)
            width = int32_t((face->glyph->advance.x + 32) >> 6);
        advances.emplace(c, width);
        return width;
    }

    std::vector<TextLine> layout(const std::u32string& text, int32_t widthLimit) {
        return TextLayout::breakLines(text, widthLimit, [this](char32_t c) { return advance(c); });
    }

    int32_t textHeight(size_t lines) const { return clampToInt(int64_t(lines) * (ascender + descender)); }
};

namespace {

// Pixel bounds with right and bottom exclusive, in 64 bits so that sums of positions near the
// int32_t limits do not overflow.
struct ClipBox {
    int64_t left, top, right, bottom;
};

void blitGlyph(const FT_Bitmap& glyph, int64_t x, int64_t y, const ClipBox& clip,
               const CoverageBitmap& bitmap) {
    for (unsigned row = 0; row < glyph.rows; ++row) {
        const int64_t py = y + row;
        if (py < clip.top || py >= clip.bottom)
            continue;
        const unsigned char* source = glyph.buffer + int64_t(row) * glyph.pitch;
        uint8_t* target = bitmap.pixels + py * bitmap.width;
        for (unsigned column = 0; column < glyph.width; ++column) {
            const int64_t px = x + column;
            if (px < clip.left || px >= clip.right)
                continue;
            uint8_t value = 0;
            // Gray bitmaps hold one coverage byte per pixel. Mono bitmaps hold eight pixels per
            // byte, leftmost in the highest bit: column 10 is bit 0x20 of byte 1. Other formats
            // count as 0 and leave the target unchanged.
            if (glyph.pixel_mode == FT_PIXEL_MODE_GRAY)
                value = source[column];
            else if (glyph.pixel_mode == FT_PIXEL_MODE_MONO)
                value = (source[column / 8] & (0x80 >> (column % 8))) ? 255 : 0;
            // Keeping the larger value lets neighbouring glyphs overlap without one erasing the
            // other's edge.
            target[px] = std::max(target[px], value);
        }
    }
}

} // namespace

FreeTypeTextRenderer::FreeTypeTextRenderer() : m_state(std::make_unique<State>()) {
    if (FT_Init_FreeType(&m_state->library) != 0)
        m_state->library = nullptr;
}

FreeTypeTextRenderer::~FreeTypeTextRenderer() = default;

bool FreeTypeTextRenderer::setFont(const std::string& faceName, const std::string& fontFile,
                                   int32_t pixelSize) {
    State& s = *m_state;
    // The prefix keeps a face name and a file path with the same spelling apart. A font file takes
    // precedence over the face name.
    const std::string key = fontFile.empty() ? "face:" + faceName : "file:" + fontFile;
    const int32_t size = pixelSize > 0 ? pixelSize : kDefaultPixelSize;
    if (s.requested && key == s.requestKey && size == s.requestSize)
        return s.lastResult;
    // A change of size alone keeps the face found before, so fontconfig is not searched again.
    if (!s.requested || key != s.requestKey)
        s.requestFace = fontFile.empty() ? s.findFace(faceName) : FaceFile{fontFile, 0};
    s.requested = true;
    s.requestKey = key;
    s.requestSize = size;

    bool ok = false;
    if (!s.requestFace.path.empty()) {
        if (s.open(s.requestFace))
            ok = s.applySize(size);
        else
            s.requestFace = {}; // unreadable: not tried again for this name
    }
    // Reached when the face cannot be opened or does not take the size. If the default face fails
    // as well, no face stays open and later text measures as empty.
    if (!ok && !(s.open(s.fallbackFace()) && s.applySize(size)))
        s.closeFace();
    s.lastResult = ok;
    return ok;
}

TextSize FreeTypeTextRenderer::measureText(const char16_t* text, int32_t length, int32_t widthLimit) {
    State& s = *m_state;
    if (!text || length <= 0 || !s.face)
        return {};
    const std::vector<TextLine> lines = s.layout(TextLayout::decode(text, length), widthLimit);
    TextSize size;
    for (const TextLine& line : lines)
        size.width = std::max(size.width, line.width);
    size.height = s.textHeight(lines.size());
    return size;
}

int32_t FreeTypeTextRenderer::drawText(const char16_t* text, int32_t length, int32_t widthLimit,
                                       const TextRect& rect, TextAlign align, bool clip,
                                       const CoverageBitmap& bitmap) {
    State& s = *m_state;
    if (!text || length <= 0 || !s.face)
        return 0;
    const std::u32string codes = TextLayout::decode(text, length);
    const std::vector<TextLine> lines = s.layout(codes, widthLimit);
    if (lines.empty())
        return 0;

    // Without pixels the box is empty, so nothing is drawn but the text height is still returned.
    ClipBox box{0, 0, bitmap.pixels ? bitmap.width : 0, bitmap.pixels ? bitmap.height : 0};
    if (clip)
        box = {std::max<int64_t>(box.left, rect.left), std::max<int64_t>(box.top, rect.top),
               std::min<int64_t>(box.right, rect.right), std::min<int64_t>(box.bottom, rect.bottom)};
    const int64_t lineHeight = s.ascender + s.descender;
    const int64_t rectWidth = int64_t(rect.right) - rect.left;
    for (size_t k = 0; k < lines.size() && box.left < box.right && box.top < box.bottom; ++k) {
        const TextLine& line = lines[k];
        const int64_t top = rect.top + int64_t(k) * lineHeight;
        // Tops grow with each line, so once one lies below the box the rest do too.
        if (top >= box.bottom)
            break;
        if (top + lineHeight <= box.top)
            continue;
        int64_t pen = rect.left;
        if (align == TextAlign::Right)
            pen += rectWidth - line.width;
        else if (align == TextAlign::Centre)
            pen += (rectWidth - line.width) / 2;
        const int64_t baseline = top + s.ascender;
        for (int32_t i = line.begin; i < line.end; ++i) {
            const char32_t c = codes[size_t(i)];
            // Looked up before rendering: a first lookup loads the glyph into the face's single
            // slot, which must hold the rendered bitmap until it is blitted.
            const int32_t advance = s.advance(c);
            if (!TextLayout::isControl(c) && !TextLayout::isSpace(c) &&
                FT_Load_Char(s.face, FT_ULong(c), FT_LOAD_RENDER) == 0) {
                const FT_GlyphSlot glyph = s.face->glyph;
                // bitmap_top counts upwards from the baseline while rows count downwards, hence
                // the subtraction.
                blitGlyph(glyph->bitmap, pen + glyph->bitmap_left, baseline - glyph->bitmap_top, box, bitmap);
            }
            pen += advance;
        }
    }
    // Counts all lines, including those clipped away, so it agrees with measureText for the same
    // text and limit.
    return s.textHeight(lines.size());
}

std::string FreeTypeTextRenderer::findFaceFile(const std::string& faceName) {
    return m_state->findFace(faceName).path;
}

int32_t FreeTypeTextRenderer::faceLoads() const {
    return m_state->faceLoads;
}

// After a fallback this is the default face's file, not the requested one.
const std::string& FreeTypeTextRenderer::currentFontFile() const {
    return m_state->faceFile.path;
}

int32_t FreeTypeTextRenderer::currentPixelSize() const {
    return m_state->pixelSize;
}

int32_t FreeTypeTextRenderer::lineHeight() const {
    return m_state->face ? m_state->ascender + m_state->descender : 0;
}

} // namespace platform
