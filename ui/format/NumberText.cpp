/*
 * Formats text in two passes, measuring before writing, and reads decimals with a bounded scan
 * that needs no terminator.
 */
#include "ui/format/NumberText.h"

#include <cstdarg>
#include <cstdio>

std::string formatString(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    // The measuring call uses up its argument list, so the writing call needs a copy.
    va_copy(again, arguments);
    int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string text;
    // A negative length reports a formatting error and, like zero, gives an empty string.
    if (length > 0) {
        text.resize(static_cast<size_t>(length));
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

float parseDecimal(int length, const char* characters, int* consumed) {
    *consumed = 0;
    float sign = 1.0f;
    int i = 0;
    if (length > 0 && characters[0] == '-') {
        sign = -1.0f;
        ++*consumed;
        ++i;
    }
    float integerPart = 0.0f, fractionPart = 0.0f, divisor = 1.0f;
    bool inFraction = false;
    for (; i < length; ++i) {
        char c = characters[i];
        if (c == '.') {
            if (inFraction)
                break;
            inFraction = true;
            // The divisor has grown with the integer digits too, so it starts again here: "-12.5"
            // gives 12 and 5 / 10, then the sign, with 5 characters consumed.
            divisor = 1.0f;
        } else if (c >= '0' && c <= '9') {
            float& part = inFraction ? fractionPart : integerPart;
            part = part * 10.0f + static_cast<float>(c - '0');
            divisor *= 10.0f;
        } else {
            break;
        }
        ++*consumed;
    }
    return (integerPart + (inFraction ? fractionPart / divisor : 0.0f)) * sign;
}
