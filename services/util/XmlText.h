#pragma once

#include "services/util/XmlAttributes.h"

#include <cstddef>
#include <string>

// How deep elements may nest in an XML file of the game. The definition files nest a handful of
// levels; the parser descends once per level, so a hostile file must not reach the stack's end.
constexpr size_t kXmlNestingLimit = 256;

// The deepest element nesting of an XML text, counted as the parser would, or a number above
// `limit` as soon as the nesting passes it (the rest is not scanned). Comments, CDATA sections,
// processing instructions, declarations and quoted attribute values are passed over.
size_t xmlNestingDepth(const char* text, size_t limit);

// Parses a NUL-terminated text in place into `document` (which then points into the text). False,
// with the document empty and the reason in `error` when given, for text that is not well-formed
// or whose elements nest deeper than kXmlNestingLimit.
bool parseXmlText(rapidxml::xml_document<char>& document, char* text, std::string* error = nullptr);
