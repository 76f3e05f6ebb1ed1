/*
 * Converts UTF-8 to UTF-16 and handles the resulting units. utf8ToUtf16 allocates the buffer and
 * runs convertUtf8ToUtf16 in strict mode, which takes each sequence's length from its first byte,
 * checks it with isLegalUtf8Sequence and only then decodes it. The remaining helpers measure,
 * copy, search and trim UTF-16 texts.
 */
#include "engine/core/files/Unicode.h"

#include <cstring>
#include <new>

namespace engine {

namespace {

// Bytes that follow the first byte of a sequence, by its first byte.
int trailingBytes(unsigned char first) {
    // A continuation byte (0x80 to 0xBF) also gives 0 here; isLegalUtf8Sequence refuses it later
    // as a first byte.
    if (first < 0xC0)
        return 0;
    if (first < 0xE0)
        return 1;
    if (first < 0xF0)
        return 2;
    if (first < 0xF8)
        return 3;
    if (first < 0xFC)
        return 4;
    return 5;
}

constexpr char32_t kReplacement = 0xFFFD;

} // namespace

bool isLegalUtf8Sequence(const unsigned char* source, int length) {
    if (length < 1 || length > 4)
        return false;
    // Starts at the third byte, because the range of the second depends on the first and is
    // checked below.
    for (int i = 2; i < length; ++i)
        if (source[i] < 0x80 || source[i] > 0xBF)
            return false;
    const unsigned char first = source[0];
    if (length >= 2) {
        const unsigned char second = source[1];
        if (second < 0x80 || second > 0xBF)
            return false;
        switch (first) {
        // A smaller second byte would be an overlong form of a code point below 0x800.
        case 0xE0:
            if (second < 0xA0)
                return false;
            break;
        // A larger second byte would encode a surrogate, 0xD800 to 0xDFFF.
        case 0xED:
            if (second > 0x9F)
                return false;
            break;
        // A smaller second byte would be an overlong form of a code point below 0x10000.
        case 0xF0:
            if (second < 0x90)
                return false;
            break;
        // A larger second byte would go past U+10FFFF.
        case 0xF4:
            if (second > 0x8F)
                return false;
            break;
        default:
            break;
        }
    }
    // 0x80 to 0xBF cannot start a sequence, 0xC0 and 0xC1 could only start overlong forms, and
    // bytes above 0xF4 lie beyond Unicode.
    return !(first >= 0x80 && first < 0xC2) && first <= 0xF4;
}

Utf8ConversionResult convertUtf8ToUtf16(const unsigned char** sourceStart, const unsigned char* sourceEnd,
                                        char16_t** targetStart, char16_t* targetEnd, bool lenient) {
    const unsigned char* source = *sourceStart;
    char16_t* target = *targetStart;
    Utf8ConversionResult result = Utf8ConversionResult::Done;
    while (source < sourceEnd) {
        const int extra = trailingBytes(*source);
        // Must come before the legality check, which reads all extra + 1 bytes. With E2 82 left,
        // extra is 2 and so is the remainder: the last byte is missing.
        if (extra >= sourceEnd - source) {
            result = Utf8ConversionResult::SourceExhausted;
            break;
        }
        if (!isLegalUtf8Sequence(source, extra + 1)) {
            result = Utf8ConversionResult::SourceIllegal;
            break;
        }
        // Legal sequences have at most four bytes.
        static constexpr unsigned char kFirstByteMask[] = {0x7F, 0x1F, 0x0F, 0x07};
        // E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        char32_t value = source[0] & kFirstByteMask[extra];
        for (int i = 1; i <= extra; ++i)
            value = (value << 6) | (source[i] & 0x3F);

        const bool invalid = (value >= 0xD800 && value <= 0xDFFF) || value >= 0x110000;
        if (invalid && !lenient) {
            result = Utf8ConversionResult::SourceIllegal;
            break;
        }
        if (invalid)
            value = kReplacement;
        const int units = value > 0xFFFF ? 2 : 1;
        // The source has not moved yet, so a caller can go on from the same sequence with a new
        // target.
        if (targetEnd - target < units) {
            result = Utf8ConversionResult::TargetFull;
            break;
        }
        if (units == 2) {
            // U+1F600 leaves 0xF600, which splits into 0xD83D and 0xDE00.
            value -= 0x10000;
            *target++ = static_cast<char16_t>(0xD800 + (value >> 10));
            *target++ = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
        } else {
            *target++ = static_cast<char16_t>(value);
        }
        source += extra + 1;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

char16_t* utf8ToUtf16(const char* text, int* length) {
    if (length)
        *length = 0;
    if (!text)
        return nullptr;
    const size_t byteCount = std::strlen(text);
    // No sequence gives more units than it has bytes.
    auto* buffer = new (std::nothrow) char16_t[byteCount + 1]();
    if (!buffer)
        return nullptr;
    const auto* source = reinterpret_cast<const unsigned char*>(text);
    char16_t* target = buffer;
    // The target ends one unit before the buffer does, which keeps room for the terminator.
    if (convertUtf8ToUtf16(&source, source + byteCount, &target, buffer + byteCount, false) !=
        Utf8ConversionResult::Done) {
        delete[] buffer;
        return nullptr;
    }
    *target = 0;
    if (length)
        *length = utf16Length(buffer);
    return buffer;
}

int utf16Length(const char16_t* text) {
    int length = 0;
    while (text[length])
        ++length;
    return length;
}

std::vector<char16_t> utf16VectorFromString(const char16_t* text) {
    return std::vector<char16_t>(text, text + utf16Length(text));
}

int utf16FindLastNotChar(const std::vector<char16_t>& text, char16_t unit) {
    // The size is cast before the subtraction, so an empty vector starts at -1 and skips the loop.
    for (int i = static_cast<int>(text.size()) - 1; i >= 0; --i)
        if (text[i] != unit)
            return i;
    return -1;
}

void utf16TrimTrailingSpace(std::vector<char16_t>& text) {
    size_t end = text.size();
    // Testing end first keeps the index valid when the whole text is white space; the text then
    // becomes empty.
    while (end > 0 && isUnicodeSpace(text[end - 1]))
        --end;
    text.resize(end);
}

bool isUnicodeSpace(char16_t unit) {
    return (unit >= 0x0009 && unit <= 0x000D) || unit == 0x0020 || unit == 0x0085 || unit == 0x00A0 ||
           unit == 0x1680 || (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028 || unit == 0x2029 ||
           unit == 0x202F || unit == 0x205F || unit == 0x3000;
}

} // namespace engine
