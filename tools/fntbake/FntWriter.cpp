/*
 * Checks the output name and the two strings that go between quotes, then writes the page image
 * and, after it, the description that names it. writeFiles drives the rest: it derives the PNG's
 * name from the .fnt path, has writePng store the pixels and saves what toText returns. In this
 * order a failed image write leaves an existing .fnt untouched, while a failed .fnt write leaves
 * the new PNG behind.
 */
#include "tools/fntbake/FntWriter.h"

#include <png.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tools {

namespace {

// A name that goes between double quotes must not end the quotes or the line, and "=" would let a
// reader that looks for "key=" find it inside the name.
bool isQuotable(const std::string& text) {
    // Read as unsigned, because the bytes of a multi-byte UTF-8 character are 0x80 and up and
    // would compare as below 0x20 where char is signed.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F || c == '"' || c == '=') {
            return false;
        }
    }
    return true;
}

bool writePng(const BakedFont& font, const std::string& path, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(font.pageWidth);
    image.height = static_cast<png_uint_32>(font.pageHeight);
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 tells libpng that rows follow each other without gaps, so pixels must hold
    // pageWidth * pageHeight * 4 bytes. On failure libpng leaves the reason in image.message.
    if (!png_image_write_to_file(&image, path.c_str(), 0, font.pixels.data(), 0, nullptr)) {
        error = "cannot write \"" + path + "\": " + image.message;
        return false;
    }
    return true;
}

} // namespace

// Both names go in unescaped, so a caller must check them first, as writeFiles does with
// isQuotable.
std::string FntWriter::toText(const BakedFont& font, const std::string& pageFile) {
    const FontPadding& p = font.padding;
    std::ostringstream out;
    out << "info face=\"" << font.face << "\" size=" << font.size
        << " bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=" << p.top << ','
        << p.right << ',' << p.bottom << ',' << p.left << " spacing=" << font.spacing << ',' << font.spacing
        << '\n';
    out << "common lineHeight=" << font.lineHeight << " base=" << font.base << " scaleW=" << font.pageWidth
        << " scaleH=" << font.pageHeight << " pages=1 packed=0\n";
    out << "page id=0 file=\"" << pageFile << "\"\n";
    out << "chars count=" << font.glyphs.size() << '\n';
    for (const BakedGlyph& g : font.glyphs) {
        out << "char id=" << g.code << " x=" << g.x << " y=" << g.y << " width=" << g.width
            << " height=" << g.height << " xoffset=" << g.xoffset << " yoffset=" << g.yoffset
            << " xadvance=" << g.xadvance << " page=0 chnl=15\n";
    }
    // Without pairs the whole block is left out, its count line included.
    if (!font.kernings.empty()) {
        out << "kernings count=" << font.kernings.size() << '\n';
        for (const BakedKerning& k : font.kernings) {
            out << "kerning first=" << k.first << " second=" << k.second << " amount=" << k.amount << '\n';
        }
    }
    return out.str();
}

bool FntWriter::writeFiles(const BakedFont& font, const std::string& fntPath, std::string& error) {
    const std::filesystem::path path(fntPath);
    // The comparison is case-sensitive, so "a.FNT" is refused. A bare ".fnt" is refused too, as
    // std::filesystem takes that for a stem without an extension.
    if (path.extension() != ".fnt" || path.stem().empty()) {
        error = "the output \"" + fntPath + "\" must be a file name ending in .fnt";
        return false;
    }
    std::filesystem::path pngPath = path;
    pngPath.replace_extension(".png");
    const std::string pageFile = pngPath.filename().string();
    if (!isQuotable(pageFile)) {
        error = "the page file name \"" + pageFile + "\" cannot be written between quotes";
        return false;
    }
    if (!isQuotable(font.face)) {
        error = "the face name \"" + font.face + "\" cannot be written between quotes";
        return false;
    }
    if (!writePng(font, pngPath.string(), error)) {
        return false;
    }
    const std::string text = toText(font, pageFile);
    // Binary mode keeps each line end a single "\n" on every platform.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        error = "cannot write \"" + fntPath + "\"";
        return false;
    }
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffer, so the check after it also catches errors that show up only
    // then, such as a full disk.
    file.close();
    if (!file) {
        error = "cannot write \"" + fntPath + "\"";
        return false;
    }
    return true;
}

} // namespace tools
