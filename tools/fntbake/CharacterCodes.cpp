/*
 * Collects the character codes to bake, either from UTF-8 text or from a list of numeric ranges.
 * Both ways append to the caller's vector, refuse codes past U+FFFF and keep surrogates out, so
 * their results can be mixed freely. On failure they set the error and return false, but codes
 * appended before the bad part stay in the vector. The order and duplicates of the input are kept
 * until sortUnique() is called.
 */
#include "tools/fntbake/CharacterCodes.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace tools {

namespace {

constexpr uint32_t kLastCode = 0xFFFF;

bool isSurrogate(uint32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// Pads to at least four digits: 0x41 becomes "U+0041", and 0x1F600 becomes "U+1F600".
std::string hexCode(uint32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return buffer;
}

// Reads one decimal or 0x-prefixed code, and the whole text must be used up. "0xA0" gives 160; a
// bare "0x" is too short for the prefix test, is read as decimal and fails at the 'x'. Values up
// to 0x10FFFF pass here, so that addRanges() can name the U+FFFF limit instead of calling the
// range malformed.
bool parseCode(const std::string& text, uint32_t& code) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        first += 2;
        base = 16;
    }
    if (first == last) {
        return false;
    }
    unsigned long value = 0;
    auto [end, ec] = std::from_chars(first, last, value, base);
    if (ec != std::errc() || end != last || value > 0x10FFFF) {
        return false;
    }
    code = static_cast<uint32_t>(value);
    return true;
}

} // namespace

bool CharacterCodes::addUtf8(const std::string& text, std::vector<uint32_t>& codes, std::string& error) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char lead = bytes[i];
        uint32_t code = 0;
        size_t length = 0;
        uint32_t minimum = 0;
        if (lead < 0x80) {
            code = lead;
            // The lead byte gives the sequence length, its payload bits and the smallest code that
            // length may carry. 0x80 to 0xC1 cannot start a valid sequence and fall through to the
            // error, as do bytes above 0xF4.
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            code = lead & 0x1Fu;
            length = 2;
            minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            code = lead & 0x0Fu;
            length = 3;
            minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            code = lead & 0x07u;
            length = 4;
            minimum = 0x10000;
        } else {
            error = "the characters are not well-formed UTF-8";
            return false;
        }
        // Checked before the following bytes are read, so a sequence cut off at the end of the
        // text is not read past its end.
        if (length > n - i) {
            error = "the characters are not well-formed UTF-8";
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            const unsigned char next = bytes[i + k];
            if ((next & 0xC0u) != 0x80u) {
                error = "the characters are not well-formed UTF-8";
                return false;
            }
            // Each following byte adds six bits. For E2 82 AC the lead gives 0x2, then 0x82, then
            // 0x20AC, the euro sign.
            code = (code << 6) | (next & 0x3Fu);
        }
        // The lead byte alone does not rule out every bad sequence: E0 80 80 decodes to 0, below
        // the minimum of 0x800, and F4 90 80 80 to 0x110000.
        if (code < minimum || isSurrogate(code) || code > 0x10FFFF) {
            error = "the characters are not well-formed UTF-8";
            return false;
        }
        if (code > kLastCode) {
            error = hexCode(code) + " lies past U+FFFF, which labels cannot show";
            return false;
        }
        codes.push_back(code);
        i += length;
    }
    return true;
}

bool CharacterCodes::addRanges(const std::string& ranges, std::vector<uint32_t>& codes, std::string& error) {
    if (ranges.empty()) {
        error = "the character range is empty";
        return false;
    }
    size_t start = 0;
    // Running up to and including the size makes a trailing comma an error: "32," leaves an empty
    // last item, which parseCode() refuses. Without one, start ends at size + 1 and the loop
    // stops.
    while (start <= ranges.size()) {
        size_t comma = ranges.find(',', start);
        if (comma == std::string::npos) {
            comma = ranges.size();
        }
        const std::string item = ranges.substr(start, comma - start);
        const size_t dash = item.find('-');
        uint32_t low = 0;
        uint32_t high = 0;
        bool ok = false;
        if (dash == std::string::npos) {
            ok = parseCode(item, low);
            high = low;
        } else {
            ok =
                parseCode(item.substr(0, dash), low) && parseCode(item.substr(dash + 1), high) && low <= high;
        }
        if (!ok) {
            error =
                "bad character range \"" + item + "\" (expected codes or ranges such as 32-126,0xA0-0xFF)";
            return false;
        }
        if (high > kLastCode) {
            error = hexCode(high) + " lies past U+FFFF, which labels cannot show";
            return false;
        }
        // A surrogate asked for by itself is an error, but a range may span them: 0xD7FF-0xE000
        // adds just its two end codes.
        if (dash == std::string::npos && isSurrogate(low)) {
            error = hexCode(low) + " is a surrogate, not a character";
            return false;
        }
        for (uint32_t c = low; c <= high; ++c) {
            if (!isSurrogate(c)) {
                codes.push_back(c);
            }
        }
        start = comma + 1;
    }
    return true;
}

void CharacterCodes::sortUnique(std::vector<uint32_t>& codes) {
    // std::unique drops only neighbouring duplicates, so the sort has to come first.
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
}

} // namespace tools
