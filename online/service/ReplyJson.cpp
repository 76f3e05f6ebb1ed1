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
