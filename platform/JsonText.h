#pragma once

#include <json/json.h>

#include <cstddef>
#include <string>

namespace platform {

// How deep arrays and objects may nest in a JSON file of the game. The game's files nest a handful
// of levels; the limit keeps a hostile file from exhausting the stack of the reader or of the
// value's destructor.
constexpr int kJsonNestingLimit = 64;

// Parses a whole JSON text into `root` without keeping comments, refusing nesting deeper than
// kJsonNestingLimit. False, with the reason in `errors` when given and `root` null, for text that
// is not JSON, nests too deep or that the library rejects in any other way: no exception of the
// library leaves this function. `rejectDuplicateKeys` also refuses an object with a key twice.
bool parseJsonText(const char* begin, const char* end, Json::Value& root, std::string* errors = nullptr,
                   bool rejectDuplicateKeys = false);

// Runs `read` (an interpretation of a parsed value) and turns an exception of the JSON library,
// which a value of an unexpected type raises, into false with the library's text in `errors`.
template <typename Read>
bool readJsonValues(Read&& read, std::string* errors = nullptr) {
    try {
        return read();
    } catch (const Json::Exception& error) {
        if (errors)
            *errors = error.what();
        return false;
    }
}

} // namespace platform
