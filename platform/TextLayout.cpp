/*
 * Turns UTF-16 into code points and splits them into lines, measuring with an advance function the
 * caller passes. breakLines cuts the text into paragraphs at line feeds and hands each to
 * breakParagraph, which appends at least one line. The lines hold indices into the decoded text,
 * so the caller needs that same text to draw them.
 */
#include "platform/TextLayout.h"

namespace platform {

std::u32string TextLayout::decode(const char16_t* text, int32_t length) {
    std::u32string out;
    if (!text || length <= 0)
        return out;
    out.reserve(size_t(length));
    for (int32_t i = 0; i < length; ++i) {
        char32_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            out.push_back(0x10000 + ((unit - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            out.push_back(0xFFFD);
        } else {
            out.push_back(unit);
        }
    }
    return out;
}

namespace {

int64_t widthOf(const std::u32string& text, int32_t begin, int32_t end, const TextLayout::Advance& advance) {
    int64_t width = 0;
    for (int32_t i = begin; i < end; ++i)
        width += advance(text[size_t(i)]);
    return width;
}

int32_t clampWidth(int64_t width) {
    return width > INT32_MAX ? INT32_MAX : int32_t(width);
}

// Breaks one paragraph [begin, end) into lines at word boundaries.
void breakParagraph(const std::u32string& text, int32_t begin, int32_t end, int32_t widthLimit,
                    const TextLayout::Advance& advance, std::vector<TextLine>& lines) {
    if (widthLimit <= 0) {
        lines.push_back({begin, end, clampWidth(widthOf(text, begin, end, advance))});
        return;
    }
    int32_t lineStart = begin;
    int32_t lineEnd = begin;
    int64_t lineWidth = 0;
    int32_t i = begin;
    while (i < end) {
        const int32_t spaceStart = i;
        while (i < end && TextLayout::isSpace(text[size_t(i)]))
            ++i;
        const int32_t wordStart = i;
        while (i < end && !TextLayout::isSpace(text[size_t(i)]))
            ++i;
        const int32_t wordEnd = i;
        const int64_t spaces = widthOf(text, spaceStart, wordStart, advance);
        const int64_t word = widthOf(text, wordStart, wordEnd, advance);
        const bool fits = lineWidth + spaces + word <= widthLimit;
        // The first word of a line is taken whatever its width, which also keeps the loop from
        // emitting empty lines. With a limit of 7 and advances of 1, "aaa bbb ccc" fills the first
        // line with "aaa bbb" (7); "ccc" would make 11 and starts the next line at index 8.
        if (fits || lineEnd == lineStart) {
            lineEnd = wordEnd;
            lineWidth += spaces + word;
        } else if (wordStart == wordEnd) {
            // Trailing spaces that do not fit are dropped.
        } else {
            lines.push_back({lineStart, lineEnd, clampWidth(lineWidth)});
            lineStart = wordStart;
            lineEnd = wordEnd;
            lineWidth = word;
        }
    }
    lines.push_back({lineStart, lineEnd, clampWidth(lineWidth)});
}

} // namespace

std::vector<TextLine> TextLayout::breakLines(const std::u32string& text, int32_t widthLimit,
                                             const Advance& advance) {
    std::vector<TextLine> lines;
    const auto length = int32_t(text.size());
    if (length == 0)
        return lines;
    int32_t start = 0;
    // Running to i == length ends the last paragraph without a line feed. "a\n" therefore gives
    // two lines, the second empty.
    for (int32_t i = 0; i <= length; ++i) {
        if (i < length && text[size_t(i)] != U'\n')
            continue;
        int32_t end = i;
        if (end > start && text[size_t(end - 1)] == U'\r')
            --end;
        breakParagraph(text, start, end, widthLimit, advance, lines);
        start = i + 1;
    }
    return lines;
}

} // namespace platform
