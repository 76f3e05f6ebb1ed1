#pragma once

#include <set>
#include <string>

// Texts that players type and others may see pass through here before they are stored or shown:
// banned words become hearts (U+2665, one heart for each byte of the matched text).

// The filtered text. Words are separated by white space; the white space between words is kept,
// white space after the last word is dropped.
std::string filterBannedWords(const std::string& text);

// A word that begins with a word of `prefixes` (compared in lower case; the shortest match wins)
// loses that beginning to hearts and keeps the rest as typed. Then every occurrence of a word of
// `anywhere` in the result (compared with case, in set order) becomes hearts.
std::string applyWordFilter(const std::set<std::string>& prefixes, const std::set<std::string>& anywhere,
                            const std::string& text);
