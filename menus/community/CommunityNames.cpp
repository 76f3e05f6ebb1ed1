/*
 * Turns strings from the network into forms the screens can use: a file stem is accepted or
 * refused whole, while a title is repaired and cut. The title path walks the text one UTF-8
 * sequence at a time, and the filter path maps mode words to a bit.
 */
#include "menus/community/CommunityNames.h"

#include <algorithm>
#include <cstdint>

namespace communitynames {

bool isSafeFileStem(const std::string& name) {
    if (name.empty() || name.size() > 64) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    });
}

std::string cachedPictureName(const std::string& filterName) {
    return isSafeFileStem(filterName) ? filterName + "_0.jpg" : std::string();
}

namespace {

// The length of the valid UTF-8 sequence starting at i, or 0 when none starts there.
size_t utf8SequenceLength(const std::string& text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    size_t length = 0;
    uint32_t min = 0;
    uint32_t code = 0;
    if (c < 0x80) {
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        length = 2;
        min = 0x80;
        code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3;
        min = 0x800;
        code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4;
        min = 0x10000;
        code = c & 0x07;
    } else {
        return 0;
    }
    // Checked before the loop, so a character cut off by the end of the text is never read past
    // it.
    if (i + length > text.size()) {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // The smallest code for the length refuses overlong forms: C0 80 decodes to 0, below 0x80. E2
    // 82 AC gives 0x20AC, above 0x800, and passes.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

} // namespace

std::string boundedTitle(const std::string& text, size_t maxBytes) {
    std::string out;
    boundedTitle(text, maxBytes, out);
    return out;
}

void boundedTitle(const std::string& text, size_t maxBytes, std::string& out) {
    out.clear();
    size_t i = 0;
    while (i < text.size()) {
        const size_t length = utf8SequenceLength(text, i);
        const size_t take = length == 0 ? 1 : length;
        if (out.size() + (length == 0 ? 1 : length) > maxBytes) {
            break;
        }
        if (length == 0) {
            out += '?';
        } else {
            out.append(text, i, length);
        }
        i += take;
    }
}

int newsFilterBits(const std::string& filter) {
    const auto has = [&](const char* token) { return filter.find(token) != std::string::npos; };
    // The search is case-sensitive and matches anywhere in the filter, and the first hit wins:
    // "SP_MP" gives 4, not 20.
    if (has("SP") || has("singleplayer")) {
        return 4;
    }
    if (has("COOP") || has("coop")) {
        return 8;
    }
    if (has("MP") || has("multiplayer")) {
        return 16;
    }
    return 0;
}

} // namespace communitynames
