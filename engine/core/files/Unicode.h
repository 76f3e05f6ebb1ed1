#pragma once

#include <vector>

namespace engine {

// UTF-8 to UTF-16 conversion and the white-space helpers of the text labels.
// UTF-16 texts are char16_t units: zero-terminated in a buffer, without a
// terminator in a vector.

enum class Utf8ConversionResult {
    Done = 0,
    SourceExhausted = 1, // the source ends inside a sequence
    TargetFull = 2,      // no room for the next sequence's units
    SourceIllegal = 3,   // an ill-formed sequence
};

// Converts sequence by sequence, advancing both starts past what was converted.
// In lenient mode surrogate and out-of-range code points become U+FFFD instead
// of failing.
Utf8ConversionResult convertUtf8ToUtf16(const unsigned char** sourceStart, const unsigned char* sourceEnd,
                                        char16_t** targetStart, char16_t* targetEnd, bool lenient);

// Well-formedness of one sequence of `length` bytes (1 to 4) as the Unicode
// Standard defines it.
bool isLegalUtf8Sequence(const unsigned char* source, int length);

// A new zero-terminated UTF-16 text (delete[] by the caller) and its length in
// units; null for a null or ill-formed text.
char16_t* utf8ToUtf16(const char* text, int* length = nullptr);

int utf16Length(const char16_t* text);
std::vector<char16_t> utf16VectorFromString(const char16_t* text);
// The index of the last unit that differs from `unit`; -1 when there is none.
int utf16FindLastNotChar(const std::vector<char16_t>& text, char16_t unit);
// Removes the trailing run of white space (isUnicodeSpace).
void utf16TrimTrailingSpace(std::vector<char16_t>& text);
bool isUnicodeSpace(char16_t unit);

} // namespace engine
