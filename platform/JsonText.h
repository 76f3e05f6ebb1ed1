#pragma once

#include <json/json.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// How deep arrays and objects may nest in a JSON file of the game. The game's files nest a handful
// of levels; the limit keeps a hostile file from exhausting the stack of the reader or of the
// value's destructor.
constexpr int kJsonNestingLimit = 64;

// What a reader asks of a JSON text beyond its being JSON.
struct JsonTextRules {
    // Arrays and objects nested deeper than this refuse the text.
    int nestingLimit = kJsonNestingLimit;
    // An object with a key twice refuses the text.
    bool rejectDuplicateKeys = false;
    // Anything but white space after the value refuses the text.
    bool rejectTrailingText = false;
};

// Parses a whole JSON text into `root` without keeping comments. False, with the reason in `errors`
// when given and `root` null, for text that is not JSON, breaks one of the rules or that the library
// rejects in any other way: no exception of the library leaves this function. Every JSON text the
// game and its tools read goes through here.
bool parseJsonText(const char* begin, const char* end, Json::Value& root, std::string* errors = nullptr,
                   const JsonTextRules& rules = {});

// Whether the text is well-formed UTF-8: no overlong forms, surrogates or code points past
// U+10FFFF. A JSON writer puts names and texts out as UTF-8, so other bytes would not come back as
// they were read.
bool isUtf8Text(std::string_view text);

// Runs `read` (an interpretation of a parsed value) and turns an exception of the JSON library,
// which a value of an unexpected type raises, into false with the library's text in `errors`.
template <typename Read> bool readJsonValues(Read&& read, std::string* errors = nullptr) {
    try {
        return read();
    } catch (const Json::Exception& error) {
        if (errors)
            *errors = error.what();
        return false;
    }
}

} // namespace platform
