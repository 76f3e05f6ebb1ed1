/*
 * Reads points, sizes and rectangles from text made of braces and commas. The rectangle reader
 * strips the outer braces, cuts the rest between its two pairs and hands each half to
 * parseBracedPair, which the point and size readers call directly. Numbers are converted only
 * after the whole shape has been accepted, so a malformed text gives the zero value and never a
 * half-filled one.
 */
#include "engine/core/math/GeometryText.h"

#include <cstdlib>
#include <utility>

namespace engine {

namespace {

float toFloat(const std::string& element) {
    // strtod skips leading spaces and stops at the first character that does not fit, so " 2"
    // gives 2 and "12px" gives 12.
    return static_cast<float>(std::strtod(element.c_str(), nullptr));
}

} // namespace

std::vector<std::string> splitText(const std::string& text, const std::string& separator) {
    std::vector<std::string> pieces;
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type cut = text.find(separator, start);
        if (cut == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, cut - start));
        // The search resumes after the separator, so matches do not overlap and neighbours give an
        // empty piece: "a,,b" cut at "," becomes "a", "" and "b".
        start = cut + separator.size();
    }
}

bool parseBracedPair(const char* text, std::vector<std::string>& elements) {
    elements.clear();
    if (text == nullptr || text[0] == '\0') {
        return false;
    }
    const std::string content(text);
    const std::string::size_type open = content.find('{');
    const std::string::size_type close = content.find('}');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return false;
    }
    const std::string inner = content.substr(open + 1, close - open - 1);
    // Since close is the first "}", this catches a nested "{": "{{1,2}" leaves "{1,2" and is
    // refused.
    if (inner.empty() || inner.find_first_of("{}") != std::string::npos) {
        return false;
    }
    std::vector<std::string> pieces = splitText(inner, ",");
    // Refuses "{1,2,3}" and "{1,}", but looks only at the shape: "{a,b}" passes here and is later
    // read as 0 and 0.
    if (pieces.size() != 2 || pieces[0].empty() || pieces[1].empty()) {
        return false;
    }
    elements = std::move(pieces);
    return true;
}

Point pointFromString(const char* text) {
    std::vector<std::string> elements;
    if (!parseBracedPair(text, elements)) {
        return zeroPoint;
    }
    return Point(toFloat(elements[0]), toFloat(elements[1]));
}

Size sizeFromString(const char* text) {
    std::vector<std::string> elements;
    if (!parseBracedPair(text, elements)) {
        return zeroSize;
    }
    return Size(toFloat(elements[0]), toFloat(elements[1]));
}

Rect rectFromString(const char* text) {
    // A std::string must not be built from a null pointer. Empty text needs no test here, as the
    // brace search below finds nothing in it.
    if (text == nullptr) {
        return zeroRect;
    }
    const std::string content(text);

    // The outer braces run from the first "{" to the third "}".
    const std::string::size_type open = content.find('{');
    std::string::size_type close = content.find('}');
    // In "{{1,2},{3,4}}" the closing braces are at 5, 11 and 12, so close ends at 12 and inner
    // becomes "{1,2},{3,4}".
    for (int i = 0; i < 2 && close != std::string::npos; ++i) {
        close = content.find('}', close + 1);
    }
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return zeroRect;
    }
    const std::string inner = content.substr(open + 1, close - open - 1);

    const std::string::size_type pointEnd = inner.find('}');
    if (pointEnd == std::string::npos) {
        return zeroRect;
    }
    // Starting from the point's "}" skips the comma inside the point, so the cut falls between the
    // two pairs.
    const std::string::size_type comma = inner.find(',', pointEnd);
    if (comma == std::string::npos) {
        return zeroRect;
    }
    const std::string pointText = inner.substr(0, comma);
    const std::string sizeText = inner.substr(comma + 1);

    std::vector<std::string> pointElements;
    std::vector<std::string> sizeElements;
    if (!parseBracedPair(pointText.c_str(), pointElements) ||
        !parseBracedPair(sizeText.c_str(), sizeElements)) {
        return zeroRect;
    }
    return Rect(toFloat(pointElements[0]), toFloat(pointElements[1]), toFloat(sizeElements[0]),
                toFloat(sizeElements[1]));
}

} // namespace engine
