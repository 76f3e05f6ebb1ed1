/*
 * Parses JSON text with jsoncpp under the caller's rules, and separately tests bytes for
 * well-formed UTF-8. A failed parse leaves a null root and a reason. Parsing does not call the
 * UTF-8 test, so a caller that needs both must make both calls.
 */
#include "platform/JsonText.h"

#include <cstdint>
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
        // The reader may have filled part of the value before it failed.
        root = Json::Value();
        if (errors)
            *errors = parseErrors.empty() ? std::string("not JSON") : parseErrors;
    }
    return parsed;
}

bool isUtf8Text(std::string_view text) {
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = at + text.size();
    while (at < end) {
        const unsigned char lead = *at++;
        if (lead < 0x80)
            continue;
        int32_t more = 0;
        uint32_t point = 0;
        // The smallest code point that needs this many bytes; anything below it is an overlong
        // form.
        uint32_t least = 0;
        // 0xC0 and 0xC1 could only begin overlong forms, and 0x80 to 0xBF only continue a
        // sequence.
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
            point = lead & 0x1Fu;
            least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            point = lead & 0x0Fu;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            point = lead & 0x07u;
            least = 0x10000;
        } else {
            return false;
        }
        // Refuses a sequence cut off by the end before reading past it.
        if (end - at < more)
            return false;
        for (int32_t i = 0; i < more; ++i, ++at) {
            if ((*at & 0xC0u) != 0x80u)
                return false;
            point = (point << 6) | (*at & 0x3Fu);
        }
        // E0 80 AF decodes to 0x2F, below 0x800, and ED A0 80 to the surrogate 0xD800; both are
        // refused.
        if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
    }
    return true;
}

} // namespace platform
