#include "online/service/ReplyJson.h"

#include "platform/JsonText.h"

#include <limits>

namespace {

const Json::Value* member(const Json::Value& root, const char* name) {
    if (!root.isObject())
        return nullptr;
    return root.find(name, name + std::char_traits<char>::length(name));
}

} // namespace

bool parseReply(const unsigned char* bytes, size_t length, Json::Value& root) {
    const char* text = bytes ? reinterpret_cast<const char*>(bytes) : "";
    return platform::parseJsonText(text, text + (bytes ? length : 0), root);
}

bool replyListWithin(const unsigned char* bytes, size_t length, uint32_t limit) {
    if (!bytes)
        return true;
    const unsigned char* at = bytes;
    const unsigned char* end = bytes + length;
    auto space = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    // A comment the parser skips, from its slash on: "//" to the end of the line, "/*" to "*/" (or
    // to the end of an unfinished one). Moves past it and answers true, else leaves `at` alone.
    auto skipComment = [&] {
        if (end - at < 2 || at[0] != '/' || (at[1] != '/' && at[1] != '*'))
            return false;
        const bool line = at[1] == '/';
        at += 2;
        if (line) {
            while (at < end && *at != '\n' && *at != '\r')
                ++at;
            return true;
        }
        while (end - at >= 2 && !(at[0] == '*' && at[1] == '/'))
            ++at;
        at = end - at >= 2 ? at + 2 : end;
        return true;
    };
    // The parser skips one byte-order mark at the very start, and then white space and comments.
    if (length >= 3 && at[0] == 0xEF && at[1] == 0xBB && at[2] == 0xBF)
        at += 3;
    for (;;) {
        if (at < end && space(*at))
            ++at;
        else if (!skipComment())
            break;
    }
    if (at == end)
        return true;
    // No list reply is an object, and an object's members could hold any number of values.
    if (*at == '{')
        return false;
    if (*at != '[')
        return true;
    ++at;
    uint64_t elements = 0;
    bool element = false; // something of the current top-level element has been seen
    size_t depth = 1;
    bool inText = false;
    while (at < end && depth > 0) {
        const unsigned char c = *at;
        if (inText) {
            if (c == '"')
                inText = false;
            // A backslash takes the escaped character along, whatever it is.
            at += c == '\\' && end - at >= 2 ? 2 : 1;
            continue;
        }
        if (space(c)) {
            ++at;
            continue;
        }
        if (skipComment())
            continue;
        ++at;
        if (depth == 1 && c == ',') {
            element = false;
            continue;
        }
        if (depth == 1 && c == ']')
            break;
        if (depth == 1 && !element) {
            element = true;
            if (++elements > limit)
                return false;
        }
        if (c == '"')
            inText = true;
        else if (c == '[' || c == '{')
            ++depth;
        else if (c == ']' || c == '}')
            --depth;
    }
    return true;
}

std::string memberText(const Json::Value& root, const char* name, const std::string& absent) {
    const Json::Value* value = member(root, name);
    return value && value->isString() ? value->asString() : absent;
}

int32_t memberInt(const Json::Value& root, const char* name, int32_t absent) {
    const Json::Value* value = member(root, name);
    if (!value || !value->isNumeric() || value->isBool())
        return absent;
    if (value->isInt())
        return value->asInt();
    // A double in range is cut toward zero; anything beyond an i32 counts as absent.
    if (value->isDouble()) {
        const double number = value->asDouble();
        if (number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max())
            return static_cast<int32_t>(number);
    }
    return absent;
}

double memberDouble(const Json::Value& root, const char* name, double absent) {
    const Json::Value* value = member(root, name);
    return value && value->isNumeric() && !value->isBool() ? value->asDouble() : absent;
}

bool memberBool(const Json::Value& root, const char* name, bool absent) {
    const Json::Value* value = member(root, name);
    return value && value->isBool() ? value->asBool() : absent;
}

std::string jsonQuoted(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        case '\b':
            quoted += "\\b";
            break;
        case '\f':
            quoted += "\\f";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case '\t':
            quoted += "\\t";
            break;
        default:
            if (byte < 0x20) {
                const char* digits = "0123456789abcdef";
                quoted += "\\u00";
                quoted += digits[byte >> 4];
                quoted += digits[byte & 15];
            } else {
                quoted += c; // other bytes, UTF-8 included, travel as they are
            }
        }
    }
    quoted += '"';
    return quoted;
}
