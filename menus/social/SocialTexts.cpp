#include "menus/social/SocialTexts.h"

#include "services/localisation/Localisation.h"
#include "services/social/LeaderboardResult.h"
#include "ui/format/NumberText.h"

#include <cstdint>
#include <cstring>

namespace {

// The conversion at format[i] (just after a '%'): its end and its letter, or false when it is none
// that formatOneNumber takes.
bool readConversion(const std::string& format, size_t& i, char& letter) {
    while (i < format.size() && std::strchr("-+ #0", format[i]))
        ++i;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9')
        ++i;
    if (i < format.size() && format[i] == '.') {
        ++i;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9')
            ++i;
    }
    if (i >= format.size())
        return false;
    // Whatever follows flags, width and precision counts as the letter, so "%ld" yields 'l' and
    // "%*d" yields '*', which the caller refuses.
    letter = format[i++];
    return true;
}

} // namespace

// The fallback is not checked, so it must itself hold one conversion matching the kind.
std::string formatOneNumber(const std::string& format, char kind, double value, const char* fallback) {
    int conversions = 0;
    bool usable = true;
    for (size_t i = 0; i < format.size() && usable;) {
        if (format[i++] != '%')
            continue;
        // "%%" prints a percent sign and takes no argument, so "%d%%" still counts one conversion.
        if (i < format.size() && format[i] == '%') {
            ++i;
            continue;
        }
        char letter = 0;
        if (!readConversion(format, i, letter))
            usable = false;
        else if (kind == 'd' ? (letter == 'd' || letter == 'i') : (letter == 'f' || letter == 'F'))
            ++conversions;
        else
            usable = false;
    }
    const std::string& used = usable && conversions == 1 ? format : std::string(fallback);
    // The argument's type must match the conversion, hence the cast for 'd', which drops the
    // fraction.
    if (kind == 'd')
        return formatString(used.c_str(), static_cast<int>(value));
    return formatString(used.c_str(), value);
}

std::string displayablePlayerName(const char* name, size_t maxBytes, size_t maxCharacters) {
    std::string out;
    if (!name)
        return out;
    const size_t length = strnlen(name, maxBytes);
    const auto* bytes = reinterpret_cast<const unsigned char*>(name);
    size_t characters = 0;
    for (size_t i = 0; i < length && characters < maxCharacters;) {
        const unsigned char lead = bytes[i];
        size_t size = lead < 0x80           ? 1
                      : (lead >> 5) == 0x6  ? 2
                      : (lead >> 4) == 0xE  ? 3
                      : (lead >> 3) == 0x1E ? 4
                                            : 0;
        // A sequence cut off by the end of the name is invalid, which also keeps the loop below
        // within length.
        bool valid = size != 0 && i + size <= length;
        uint32_t code = size == 1 ? lead : size == 2 ? lead & 0x1F : size == 3 ? lead & 0x0F : lead & 0x07;
        for (size_t k = 1; valid && k < size; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point are no characters.
        static const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid && (code < least[size] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF))
            valid = false;
        // Only one byte is skipped, so decoding resumes at the next possible lead; the overlong
        // pair C0 80 becomes two question marks.
        if (!valid) {
            out.push_back('?');
            ++characters;
            i += 1;
            continue;
        }
        // A control character is dropped and takes no place.
        if (code >= 0x20 && code != 0x7F) {
            out.append(name + i, size);
            ++characters;
        }
        i += size;
    }
    return out;
}

std::string leaderboardRowName(const LeaderboardRow& row, bool own, size_t maxCharacters) {
    std::string name = displayablePlayerName(row.name.data(), row.name.size() - 1, maxCharacters);
    // Broken bytes leave question marks, so a name of only such bytes is not empty; another
    // player's empty name stays empty.
    if (name.empty() && own)
        name = localizedText("LEADERBOARD_YOU");
    return name;
}
