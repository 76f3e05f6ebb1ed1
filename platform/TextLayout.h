#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// One laid-out line: code points [begin, end) of the text and their width in pixels.
struct TextLine {
    int32_t begin = 0;
    int32_t end = 0;
    int32_t width = 0;
};

// Line breaking shared by the text renderers.
class TextLayout {
public:
    using Advance = std::function<int32_t(char32_t)>;

    // UTF-16 to code points; an unpaired surrogate becomes U+FFFD.
    static std::u32string decode(const char16_t* text, int32_t length);

    // Lines break at "\n" and "\r\n" (the break characters belong to no line). With widthLimit > 0 a
    // line also breaks before a word that would take it past the limit; the spaces at that break
    // are dropped, and a word wider than the limit gets a line of its own without being split.
    // An empty text gives no line.
    static std::vector<TextLine> breakLines(const std::u32string& text, int32_t widthLimit,
                                            const Advance& advance);

    // Code points that break words (space and tab).
    static bool isSpace(char32_t c) { return c == U' ' || c == U'\t'; }
    // Characters that are never drawn (C0 controls and DEL).
    static bool isControl(char32_t c) { return c < 0x20 || c == 0x7F; }
};

} // namespace platform
