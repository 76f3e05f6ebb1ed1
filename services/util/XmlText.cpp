#include "services/util/XmlText.h"

#include <algorithm>
#include <cstring>

namespace {

// The position after `end` at or after `from`; the end of the text when there is none.
const char* skipPast(const char* from, const char* end) {
    const char* found = std::strstr(from, end);
    return found ? found + std::strlen(end) : from + std::strlen(from);
}

// White space as the parser knows it.
bool isXmlSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

} // namespace

size_t xmlNestingDepth(const char* text, size_t limit) {
    size_t depth = 0;
    size_t deepest = 0;
    const char* at = text;
    while (*at) {
        if (*at != '<') {
            ++at;
            continue;
        }
        if (std::strncmp(at, "<!--", 4) == 0) {
            at = skipPast(at + 4, "-->");
        } else if (std::strncmp(at, "<![CDATA[", 9) == 0) {
            at = skipPast(at + 9, "]]>");
        } else if (at[1] == '?') {
            at = skipPast(at + 2, "?>");
        } else if (std::strncmp(at, "<!DOCTYPE", 9) == 0 && isXmlSpace(at[9])) {
            // A document type: its bracketed internal subset may hold ">" and further markup, none of
            // it elements; the declaration ends at the first ">" outside the brackets.
            int brackets = 0;
            for (at += 10; *at; ++at) {
                if (*at == '[')
                    ++brackets;
                else if (*at == ']' && brackets > 0)
                    --brackets;
                else if (*at == '>' && brackets == 0)
                    break;
            }
            if (*at)
                ++at;
        } else if (at[1] == '!') {
            // Any other declaration ends at its first ">", brackets or not, as the parser reads it.
            at = skipPast(at + 2, ">");
        } else if (at[1] == '/') {
            if (depth > 0)
                --depth;
            at = skipPast(at + 2, ">");
        } else {
            // A start tag: up to its ">" outside quoted values; "/>" closes it at once.
            char quote = 0;
            char previous = 0;
            for (++at; *at; ++at) {
                if (quote) {
                    if (*at == quote)
                        quote = 0;
                } else if (*at == '"' || *at == '\'') {
                    quote = *at;
                } else if (*at == '>') {
                    break;
                }
                previous = *at;
            }
            if (!*at)
                break;
            ++at;
            // An empty element ("/>") is one level deeper for as long as it is read.
            deepest = std::max(deepest, depth + 1);
            if (deepest > limit)
                return deepest;
            if (previous != '/')
                ++depth;
        }
    }
    return deepest;
}

bool parseXmlText(rapidxml::xml_document<char>& document, char* text, std::string* error) {
    document.clear();
    if (!text) {
        if (error)
            *error = "no text";
        return false;
    }
    if (xmlNestingDepth(text, kXmlNestingLimit) > kXmlNestingLimit) {
        if (error)
            *error = "elements nest deeper than " + std::to_string(kXmlNestingLimit) + " levels";
        return false;
    }
    try {
        document.parse<0>(text);
    } catch (const rapidxml::parse_error& parseError) {
        document.clear();
        if (error)
            *error = parseError.what();
        return false;
    }
    return true;
}
