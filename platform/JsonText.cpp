#include "platform/JsonText.h"

#include <exception>
#include <memory>

namespace platform {

bool parseJsonText(const char* begin, const char* end, Json::Value& root, std::string* errors,
                   const JsonTextRules& rules) {
    root = Json::Value();
    if (!begin || !end || end < begin) {
        if (errors)
            *errors = "no text";
        return false;
    }
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["stackLimit"] = rules.nestingLimit;
    builder["rejectDupKeys"] = rules.rejectDuplicateKeys;
    builder["failIfExtra"] = rules.rejectTrailingText;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string parseErrors;
    bool parsed = false;
    try {
        parsed = reader->parse(begin, end, &root, &parseErrors);
    } catch (const std::exception& error) {
        // The reader throws when the nesting passes its stack limit.
        parseErrors = error.what();
        parsed = false;
    }
    if (!parsed) {
        root = Json::Value();
        if (errors)
            *errors = parseErrors.empty() ? std::string("not JSON") : parseErrors;
    }
    return parsed;
}

} // namespace platform
