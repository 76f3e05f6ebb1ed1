/*
 * Turns the text form of a bitmap font description into lookup tables and keeps the parsed results
 * in one cache for the process. fontConfigurationForFile looks in the cache and on a miss has
 * create read the file; readFontFile cuts the contents into lines, and parseLine splits each into
 * words and fetches its fields by key. A missing or malformed number reads as 0, so a damaged line
 * gives odd metrics but does not fail the load; only an unreadable file does.
 */
#include "engine/scene/text/BMFontConfiguration.h"

#include "engine/core/base/Create.h"

#include "engine/core/containers/Dictionary.h"
#include "engine/core/containers/String.h"
#include "engine/core/files/FileUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>
#include <vector>

namespace engine {

namespace {

// Holds one reference to the dictionary, made by the first lookup and given back by
// purgeFontConfigurations.
Dictionary* fontConfigurationCache = nullptr;

bool isSeparator(char c) {
    // '\r' counts as a separator so that the last value of a line ending in "\r\n" does not keep a
    // stray '\r'; '\n' cannot occur, since readFontFile cuts there.
    return c == ' ' || c == '\t' || c == '\r';
}

// Both views point into the line given to splitWords, so that line must outlive them.
struct KeyValue {
    std::string_view key;
    std::string_view value; // as written, quotes included
};

// The "key=value" words of a line. A double-quoted part of a value may hold separators.
std::vector<KeyValue> splitWords(std::string_view line, std::string_view* first) {
    // The line "char id=65 x=10" gives "char" as the first word and the pairs id/65 and x/10.
    std::vector<KeyValue> words;
    *first = {};
    size_t i = 0;
    bool firstWord = true;
    while (i < line.size()) {
        while (i < line.size() && isSeparator(line[i]))
            ++i;
        const size_t start = i;
        bool quoted = false;
        // A quote only toggles the state, so file="my font.png" stays one word; an unclosed quote
        // takes in the rest of the line.
        while (i < line.size() && (quoted || !isSeparator(line[i]))) {
            if (line[i] == '"')
                quoted = !quoted;
            ++i;
        }
        // Nothing was taken, which happens only when trailing separators led to the end of the
        // line.
        if (i == start)
            break;
        std::string_view word = line.substr(start, i - start);
        if (firstWord) {
            *first = word;
            firstWord = false;
            continue;
        }
        // Cut at the first "=", so a value may itself contain more of them; words without one are
        // dropped.
        const size_t equals = word.find('=');
        if (equals != std::string_view::npos)
            words.push_back({word.substr(0, equals), word.substr(equals + 1)});
    }
    return words;
}

// The value of the first occurrence of the key; false when the line has none.
bool findValue(const std::vector<KeyValue>& words, std::string_view key, std::string_view* value) {
    for (const KeyValue& word : words)
        if (word.key == key) {
            *value = word.value;
            return true;
        }
    return false;
}

// Reads a leading integer the way a "%d" scan does: optional sign, then digits, stopping at anything
// else ("10.5" reads 10). Values beyond the type are clamped. False (value unchanged) when no digit
// starts the text.
template <class Int> bool scanInteger(std::string_view text, Int* value) {
    bool negative = false;
    // The sign is taken off here because from_chars on an unsigned type accepts neither "+" nor
    // "-".
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    (void)end;
    // from_chars leaves its output untouched on overflow, so without this a huge number would read
    // as 0 and not be clamped.
    if (error == std::errc::result_out_of_range)
        magnitude = std::numeric_limits<uint64_t>::max();
    using Limits = std::numeric_limits<Int>;
    if (negative) {
        // The size of the lowest value, computed by adding 1 before negating so that even the
        // 64-bit minimum does not overflow. For int16_t it is 32768, so "-40000" becomes -32768;
        // for unsigned types it is 0, so negative input reads as 0.
        const uint64_t lowest =
            Limits::is_signed ? static_cast<uint64_t>(-(static_cast<int64_t>(Limits::min()) + 1)) + 1 : 0;
        *value = magnitude >= lowest ? Limits::min() : static_cast<Int>(-static_cast<int64_t>(magnitude));
    } else {
        *value =
            magnitude >= static_cast<uint64_t>(Limits::max()) ? Limits::max() : static_cast<Int>(magnitude);
    }
    return true;
}

template <class Int> Int integerFor(const std::vector<KeyValue>& words, std::string_view key) {
    Int value = 0;
    std::string_view text;
    if (findValue(words, key, &text))
        scanInteger(text, &value);
    return value;
}

// A leading decimal number as a "%f" scan reads it; 0 when there is none or it is not finite.
float floatFor(const std::vector<KeyValue>& words, std::string_view key) {
    std::string_view text;
    if (!findValue(words, key, &text))
        return 0.0f;
    // from_chars understands "-" but not a leading "+".
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    float value = 0.0f;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    // The finite check is needed besides the error code because from_chars accepts "inf" and "nan"
    // as valid numbers.
    if (error != std::errc() || !std::isfinite(value))
        return 0.0f;
    return value;
}

} // namespace

BMFontConfiguration::~BMFontConfiguration() {
    delete m_characterSet;
}

BMFontConfiguration* BMFontConfiguration::create(const std::string& fntFile) {
    // Success means the file was readable, not that it held glyphs: a text without one "char" line
    // still gives a configuration.
    return initAndAutorelease(new BMFontConfiguration(),
                              [&](BMFontConfiguration* c) { return c->readFontFile(fntFile) != nullptr; });
}

std::set<uint32_t>* BMFontConfiguration::readFontFile(const std::string& fntFile) {
    const std::string fullPath = FileUtils::instance()->fullPathForFilename(fntFile);
    String* contents = String::createWithContentsOfFile(fullPath);
    if (!contents)
        return nullptr;
    // Reading a second file into the same object adds to the tables; entries with the same key are
    // overwritten.
    if (!m_characterSet)
        m_characterSet = new std::set<uint32_t>();
    const std::string& text = contents->str();
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        parseLine(text.substr(start, end - start), fullPath);
        // Steps over the newline; after a last line without one, start passes the size and the
        // loop ends.
        start = end + 1;
    }
    return m_characterSet;
}

void BMFontConfiguration::parseLine(const std::string& line, const std::string& fntFullPath) {
    std::string_view kind;
    const std::vector<KeyValue> words = splitWords(line, &kind);
    if (kind == "info") {
        // padding=top,right,bottom,left; the values missing at the end stay 0
        std::string_view text;
        if (!findValue(words, "padding", &text))
            return;
        // Listed in the order of the file, which differs from the order of the struct's fields:
        // "1,2,3,4" sets top 1, right 2, bottom 3 and left 4.
        int32_t* targets[] = {&m_padding.top, &m_padding.right, &m_padding.bottom, &m_padding.left};
        for (int32_t* target : targets) {
            // The scan stops at the comma by itself; a part that does not start with a number ends
            // the reading and keeps the sides already set.
            if (!scanInteger(text, target))
                break;
            const size_t comma = text.find(',');
            if (comma == std::string_view::npos)
                break;
            text.remove_prefix(comma + 1);
        }
    } else if (kind == "common") {
        m_commonHeight = integerFor<int32_t>(words, "lineHeight");
    } else if (kind == "page") {
        std::string_view file;
        if (!findValue(words, "file", &file))
            return;
        // Keeps what lies between the quotes, or everything after the opening one when it is not
        // closed. With several "page" lines the last one wins.
        if (file.size() >= 2 && file.front() == '"') {
            const size_t close = file.find('"', 1);
            file = file.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
        }
        // A font file may come from outside: its page name must not lead out of the data.
        m_pageFile = FileUtils::instance()->resolveDataName(std::string(file), fntFullPath);
    } else if (kind == "char") {
        BMFontGlyph glyph;
        glyph.charId = integerFor<uint32_t>(words, "id");
        glyph.rect = Rect(floatFor(words, "x"), floatFor(words, "y"), floatFor(words, "width"),
                          floatFor(words, "height"));
        // The 16-bit fields clamp, so an xoffset of 40000 is stored as 32767.
        glyph.xOffset = integerFor<int16_t>(words, "xoffset");
        glyph.yOffset = integerFor<int16_t>(words, "yoffset");
        glyph.xAdvance = integerFor<int16_t>(words, "xadvance");
        // A repeated id replaces the earlier glyph. The map and the character set are filled
        // together, so a code in one is also in the other.
        m_glyphs[glyph.charId] = glyph;
        m_characterSet->insert(glyph.charId);
    } else if (kind == "kerning") {
        // The first character goes to the upper 16 bits and the second to the lower: the pair 65,
        // 86 gives 65 * 65536 + 86 = 4259926. Lookups must build the key with the same function.
        const uint32_t key =
            kerningKey(integerFor<int32_t>(words, "first"), integerFor<int32_t>(words, "second"));
        m_kerning[key] = integerFor<int32_t>(words, "amount");
    }
    // "chars", "kernings" (the counts) and anything else: nothing to read.
}

const BMFontGlyph* BMFontConfiguration::glyph(uint32_t charId) const {
    // The pointer handed out refers to the map's own entry, so it must not be used after the
    // configuration is gone.
    auto found = m_glyphs.find(charId);
    return found == m_glyphs.end() ? nullptr : &found->second;
}

int32_t BMFontConfiguration::kerningAmount(uint32_t key) const {
    auto found = m_kerning.find(key);
    return found == m_kerning.end() ? 0 : found->second;
}

BMFontConfiguration* fontConfigurationForFile(const std::string& fntFile) {
    if (!fontConfigurationCache) {
        fontConfigurationCache = new Dictionary();
    }
    // The name is compared as spelled, so two spellings of one path are parsed and stored
    // separately.
    if (auto* cached = dynamic_cast<BMFontConfiguration*>(fontConfigurationCache->objectForKey(fntFile)))
        return cached;
    BMFontConfiguration* configuration = BMFontConfiguration::create(fntFile);
    // Only successes are stored; a file that failed is tried again on the next call. The caller
    // gets no reference of its own and must retain the result to keep it past a purge.
    if (configuration)
        fontConfigurationCache->setObject(configuration, fntFile);
    return configuration;
}

void purgeFontConfigurations() {
    if (!fontConfigurationCache)
        return;
    fontConfigurationCache->removeAllObjects();
    fontConfigurationCache->release();
    // Back to null so that the next lookup builds a new dictionary instead of using the released
    // one.
    fontConfigurationCache = nullptr;
}

} // namespace engine
