#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// Turns the command line's character choices into a sorted list of codes without duplicates.
// Codes stay within U+0000..U+FFFF and outside the surrogates: labels look glyphs up by UTF-16
// unit and kerning pairs keep only 16 bits of the second code.
class CharacterCodes {
public:
    // Every character of a UTF-8 text. False (with a message) on ill-formed UTF-8 or a code past U+FFFF.
    static bool addUtf8(const std::string& text, std::vector<uint32_t>& codes, std::string& error);
    // A list such as "32-126,0xA0-0xFF,8364": single codes or inclusive ranges, decimal or 0x hex.
    // Surrogates inside a range are left out.
    static bool addRanges(const std::string& ranges, std::vector<uint32_t>& codes, std::string& error);
    static void sortUnique(std::vector<uint32_t>& codes);
};

} // namespace tools
