#pragma once

#include "tools/fntbake/BakedFont.h"

#include <string>

namespace tools {

// Renders the asked-for characters of a TrueType face at one pixel size with FreeType, packs
// their images on one page and collects the metrics and kerning pairs of a bitmap font.
class FontBaker {
public:
    static constexpr int kMaxPixelSize = 1024;
    static constexpr int kMaxPadding = 255;
    static constexpr int kMaxSpacing = 255;

    // False with a message when the options are out of range, the face cannot be loaded or the
    // glyphs do not fit a page. Codes the face lacks are left out and listed in `missing`.
    static bool bake(const BakeOptions& options, BakedFont& font, std::string& error);
};

} // namespace tools
