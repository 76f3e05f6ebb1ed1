#pragma once

#include "engine/core/math/Point.h"
#include "engine/core/math/Rect.h"
#include "engine/core/math/Size.h"

#include <string>
#include <vector>

namespace engine {

// Cuts text at every occurrence of separator, from the start; the last piece runs to the end, so a
// trailing separator gives an empty last piece and an empty text gives one empty piece. An empty
// separator gives the whole text as one piece.
std::vector<std::string> splitText(const std::string& text, const std::string& separator);

// Reads the two elements of a "{a,b}" text (text before the first "{" and after the first "}" is
// ignored). Returns false and leaves elements empty when the text is null, empty or malformed.
bool parseBracedPair(const char* text, std::vector<std::string>& elements);

// Readers of the forms "{x,y}", "{w,h}" and "{{x,y},{w,h}}". Each element is read as a number the way
// atof does (a piece without a number gives 0). A null or malformed text gives the zero value.
Point pointFromString(const char* text);
Size sizeFromString(const char* text);
Rect rectFromString(const char* text);

} // namespace engine
