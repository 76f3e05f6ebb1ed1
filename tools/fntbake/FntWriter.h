#pragma once

#include "tools/fntbake/BakedFont.h"

#include <string>

namespace tools {

// Writes a baked font as a ".fnt" description in the BMFont text format and its page as an RGBA PNG.
class FntWriter {
public:
    // The ".fnt" text; `pageFile` goes, quoted, into the "page" line.
    static std::string toText(const BakedFont& font, const std::string& pageFile);
    // Writes <name>.fnt and <name>.png beside it for `fntPath` = <dir>/<name>.fnt; the page line
    // names the PNG by its file name alone. False with a message on any failure.
    static bool writeFiles(const BakedFont& font, const std::string& fntPath, std::string& error);
};

} // namespace tools
