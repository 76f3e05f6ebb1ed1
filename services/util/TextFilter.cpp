/*
 * Replaces banned words with hearts, one for each byte matched. A first pass splits the text at
 * white space and checks how each word begins, ignoring case; a second pass searches the rebuilt
 * text for words banned at any position. The second pass therefore sees the hearts of the first.
 */
#include "services/util/TextFilter.h"

#include <cctype>

namespace {

// Three bytes long, which the reserve in hearts() counts on.
const char* const heart = "\xE2\x99\xA5";

std::string hearts(size_t count) {
    std::string text;
    text.reserve(count * 3);
    for (size_t i = 0; i < count; ++i)
        text += heart;
    return text;
}

bool isSpace(char c) {
    // The cast matters for bytes above 127: where char is signed they would be negative, which
    // isspace does not accept.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

} // namespace

std::string applyWordFilter(const std::set<std::string>& prefixes, const std::set<std::string>& anywhere,
                            const std::string& text) {
    std::string out;
    size_t position = 0;
    for (;;) {
        size_t start = position;
        while (start < text.size() && isSpace(text[start]))
            ++start;
        if (start == text.size())
            break; // white space after the last word is dropped
        size_t end = start;
        while (end < text.size() && !isSpace(text[end]))
            ++end;
        // Copies the white space before the word unchanged.
        out.append(text, position, start - position);

        std::string word = text.substr(start, end - start);
        std::string lower = word;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        size_t matched = 0;
        // Tries the shortest beginning first and stops at the first match: "Satanic" matches at
        // length 5 and becomes five hearts and "ic". The rest comes from the original word, so its
        // case survives.
        for (size_t length = 1; length <= lower.size() && matched == 0; ++length)
            if (prefixes.count(lower.substr(0, length)))
                matched = length;
        out += hearts(matched);
        out.append(word, matched, std::string::npos);
        position = end;
    }

    for (const std::string& banned : anywhere) {
        // An empty entry would be found at every position without moving on, and the loop below
        // would never end.
        if (banned.empty())
            continue;
        const std::string replacement = hearts(banned.size());
        for (size_t at = out.find(banned); at != std::string::npos; at = out.find(banned, at)) {
            out.replace(at, banned.size(), replacement);
            // Continues after the hearts, which are longer than what they replace: 8 bytes become
            // 24.
            at += replacement.size();
        }
    }
    return out;
}

std::string filterBannedWords(const std::string& text) {
    static const std::set<std::string> prefixes = {"fuck",  "asshole", "satan", "cunt",    "rapist",
                                                   "whore", "bitch",   "shit",  "butthole"};
    static const std::set<std::string> anywhere = {"fucker", "butthole"};
    return applyWordFilter(prefixes, anywhere, text);
}
