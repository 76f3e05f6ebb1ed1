/*
 * Turns layout documents into JSON and back, and runs the compile and dump commands on top of
 * that. Reading goes from parsed JSON through small checked converters into the records; the first
 * problem is thrown with its path in the document and becomes one error text at the edge. Writing
 * walks the same records and leaves out values that the reader fills in by itself, so the defaults
 * on both sides must stay equal. Property and keyframe values have no fixed layout: a shape string
 * chosen by their type says which items they hold, in both directions.
 */
#include "tools/ccbi/LayoutJson.h"

#include "platform/JsonText.h"

#include <json/json.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <span>

namespace tools {

using namespace engine::ui;

namespace {

// Carries a message from deep inside the converters to layoutFromJson(). It is not a
// std::exception, so it needs a catch clause of its own.
struct Failure {
    std::string message;
};

// Never returns, so converters can end in a call to it without giving back a made-up value.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw Failure{where + ": " + what};
}

// Every record of a description is an object; asking a JSON value of another kind for a member
// would throw.
const Json::Value& object(const Json::Value& value, const std::string& where) {
    if (!value.isObject())
        fail(where, "not an object");
    return value;
}

// The kind is tested first, since isMember() may not be asked of a number or a text. A value that
// is no object simply lacks the member; a member that is null counts as present, and its converter
// decides.
bool has(const Json::Value& value, const char* name) {
    return value.isObject() && value.isMember(name);
}

// Goes through object() first, so a record of the wrong kind is reported as such and not as one
// with a missing member.
const Json::Value& member(const Json::Value& record, const char* name, const std::string& where) {
    if (!has(object(record, where), name))
        fail(where, std::string("missing \"") + name + "\"");
    return record[name];
}

// Floats that JSON numbers cannot carry are texts: "Infinity", "-Infinity", "NaN" (the usual quiet
// NaN) and "NaN 0x<8 hex digits>" (any other NaN, by its bits).
constexpr uint32_t kQuietNaNBits = 0x7fc00000u;

// Ordinary values widen to double without loss; how many digits they get is settled by the writer
// in layoutToJson().
Json::Value floatToJson(float value) {
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    if (std::isnan(value)) {
        // A NaN is unequal even to itself, so the bits are compared. Another NaN comes out as,
        // say, "NaN 0x7fc00001", and floatFrom() restores those very bits.
        const uint32_t bits = std::bit_cast<uint32_t>(value);
        if (bits == kQuietNaNBits)
            return "NaN";
        char text[32];
        std::snprintf(text, sizeof text, "NaN 0x%08x", bits);
        return text;
    }
    return static_cast<double>(value);
}

// The reverse of floatToJson(). Texts other than its special forms are refused, even if they spell
// a number.
float floatFrom(const Json::Value& value, const std::string& where) {
    if (value.isString()) {
        const std::string text = value.asString();
        if (text == "Infinity")
            return std::numeric_limits<float>::infinity();
        if (text == "-Infinity")
            return -std::numeric_limits<float>::infinity();
        if (text == "NaN")
            return std::bit_cast<float>(kQuietNaNBits);
        // The length of 14 demands all eight digits after "NaN 0x", and the extra %c makes the
        // count 2 if a character follows them.
        unsigned bits = 0;
        char rest = 0;
        if (text.size() == 14 && std::sscanf(text.c_str(), "NaN 0x%8x%c", &bits, &rest) == 1) {
            // Bits that are no NaN are refused: "NaN 0x3f800000" would otherwise bring in a plain
            // 1.0.
            const float nan = std::bit_cast<float>(static_cast<uint32_t>(bits));
            if (std::isnan(nan))
                return nan;
        }
        fail(where, "\"" + text + "\" is not a float");
    }
    if (!value.isNumeric())
        fail(where, "not a number");
    const double number = value.asDouble();
    // Compared as doubles, because converting an out-of-range double to float is undefined. The
    // largest float written with nine digits, 3.40282347e+38, lies slightly above its true value,
    // so it must be brought back instead of refused. Neighbouring floats there are 2^104 apart,
    // hence half a step of 2^103.
    const double largest = std::numeric_limits<float>::max();
    if (std::fabs(number) > largest) {
        // Up to half a step past the largest float still rounds to it (nine digits may land there).
        if (std::fabs(number) < largest + std::ldexp(1.0, 103))
            return number > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
        char text[32];
        std::snprintf(text, sizeof text, "%g", number);
        fail(where, std::string(text) + " is out of the range of a float");
    }
    return static_cast<float>(number);
}

// Both bounds are inclusive. A whole number written with a fraction, such as 3.0, counts as an
// integer too.
int64_t integer(const Json::Value& value, const std::string& where, int64_t lowest, int64_t highest) {
    if (!value.isIntegral())
        fail(where, "not an integer");
    // An integral value that does not fit int64 is above its maximum, so it can be read as
    // unsigned for the message. Asking asInt64() for it would throw, which is why huge is tested
    // first in the condition below.
    const bool huge = !value.isInt64();
    const std::string written = huge ? std::to_string(value.asUInt64()) : std::to_string(value.asInt64());
    if (huge || value.asInt64() < lowest || value.asInt64() > highest)
        fail(where, written + " is out of range (" + std::to_string(lowest) + " to " +
                        std::to_string(highest) + ")");
    return value.asInt64();
}

// All limits are int64, so that the unsigned and signed 32-bit ranges can go through the same
// integer().
constexpr int64_t kU8 = 0xff;
constexpr int64_t kU32 = 0xffffffffLL;
constexpr int64_t kI32Low = std::numeric_limits<int32_t>::min();
constexpr int64_t kI32High = std::numeric_limits<int32_t>::max();

uint32_t unsigned32(const Json::Value& value, const std::string& where) {
    return static_cast<uint32_t>(integer(value, where, 0, kU32));
}

int32_t signed32(const Json::Value& value, const std::string& where) {
    return static_cast<int32_t>(integer(value, where, kI32Low, kI32High));
}

// Texts are JSON strings when they are well-formed UTF-8; any other bytes (a document may hold
// them) are written as {"bytes": "<hex digits>"}, so that they come back unchanged.
bool isUtf8(const std::string& text) {
    // Each round takes one character: its first byte gives the length and the top bits, the
    // following bytes add six bits each. The bytes c3 a9 give 3, then 3 * 64 + 0x29 = 0xe9.
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        uint32_t point = 0;
        if (c < 0x80) {
            length = 1;
            point = c;
        } else if ((c & 0xe0) == 0xc0) {
            length = 2;
            point = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            length = 3;
            point = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            length = 4;
            point = c & 0x07;
        } else {
            return false;
        }
        // A character cut off by the end of the text is refused before its missing bytes are read.
        if (i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            point = (point << 6) | (next & 0x3f);
        }
        // The smallest code point that needs each length, indexed by the length. Longer spellings
        // than necessary are refused: c0 80 gives 0, which is below 0x80. Surrogates and values
        // past 0x10ffff are refused as well.
        static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < kSmallest[length] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff))
            return false;
        i += length;
    }
    return true;
}

// One byte outside UTF-8 puts the whole text in hex, not just the odd part of it.
Json::Value textToJson(const std::string& text) {
    if (isUtf8(text))
        return text;
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    // The bytes must be unsigned here: with a signed char, 0xe9 would be negative and its upper
    // half no index into the digits.
    for (unsigned char c : text) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    Json::Value bytes(Json::objectValue);
    bytes["bytes"] = hex;
    return bytes;
}

// Takes both forms that textToJson() writes and holds them to the same limits, so hex is no way
// round the length or NUL check.
std::string text(const Json::Value& value, const std::string& where) {
    std::string result;
    // An object with a second member beside "bytes" is not taken as a text, so a misplaced record
    // is reported.
    if (value.isObject() && value.size() == 1 && value.isMember("bytes") && value["bytes"].isString()) {
        const std::string hex = value["bytes"].asString();
        // Upper-case digits are read too, though textToJson() writes lower-case ones.
        auto digit = [&](char c) -> int {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            if (c >= 'A' && c <= 'F')
                return c - 'A' + 10;
            fail(where + ".bytes", "not hex digits");
        };
        // Checked before the loop, which takes two digits at a time and would read past the last
        // one.
        if (hex.size() % 2)
            fail(where + ".bytes", "an odd number of hex digits");
        for (size_t i = 0; i < hex.size(); i += 2)
            result += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
    } else if (value.isString()) {
        result = value.asString();
    } else {
        fail(where, "not a text");
    }
    // The string table keeps at most 65535 bytes and ends a text at its first NUL.
    if (result.size() > 0xffff)
        fail(where, "a text longer than 65535 bytes");
    // A NUL can arrive as an escape in a JSON string or as 00 in the hex form.
    if (result.find('\0') != std::string::npos)
        fail(where, "a text with a NUL character");
    return result;
}

// For optional lists: a missing one reads as empty, so callers loop without asking first. The
// empty value is static because a reference to it is returned; otherwise the reference points into
// the record, which must outlive its use.
const Json::Value& array(const Json::Value& record, const char* name, const std::string& where) {
    static const Json::Value empty(Json::arrayValue);
    if (!has(object(record, where), name))
        return empty;
    const Json::Value& value = record[name];
    if (!value.isArray())
        fail(where + "." + name, "not an array");
    return value;
}

// The fallback stands in for an absent member only. One that is present but of the wrong kind
// still fails, as it does in the two functions below.
float floatOr(const Json::Value& record, const char* name, float fallback, const std::string& where) {
    return has(record, name) ? floatFrom(record[name], where + "." + name) : fallback;
}

uint32_t unsignedOr(const Json::Value& record, const char* name, uint32_t fallback,
                    const std::string& where) {
    return has(record, name) ? unsigned32(record[name], where + "." + name) : fallback;
}

int32_t signedOr(const Json::Value& record, const char* name, int32_t fallback, const std::string& where) {
    return has(record, name) ? signed32(record[name], where + "." + name) : fallback;
}

uint32_t typeOf(const Json::Value& record, const std::string& where) {
    // A track may carry a type id without a label; it is written as a number.
    if (member(record, "type", where).isIntegral())
        return unsigned32(record["type"], where + ".type");
    const std::string label = text(member(record, "type", where), where + ".type");
    // A negative result means that no type has this label.
    const int type = layoutPropertyTypeOfLabel(label);
    if (type < 0)
        fail(where + ".type", "unknown property type \"" + label + "\"");
    return static_cast<uint32_t>(type);
}

// Each character of the shape stands for one item and picks both its check and its list. Items of
// one kind keep their order, but the mix is lost: for "fsf" the floats are items 0 and 2 and the
// text is item 1, so the shape is needed again to write them.
LayoutValue valueFrom(const Json::Value& items, const char* shape, const std::string& where) {
    // The count must match exactly; an empty shape accepts just an empty array.
    if (!items.isArray() || items.size() != std::char_traits<char>::length(shape))
        fail(where, "needs " + std::to_string(std::char_traits<char>::length(shape)) + " items");
    LayoutValue value;
    for (Json::ArrayIndex i = 0; shape[i]; ++i) {
        const std::string at = where + "[" + std::to_string(i) + "]";
        switch (shape[i]) {
        case 'f':
            value.floats.push_back(floatFrom(items[i], at));
            break;
        case 's':
            value.strings.push_back(text(items[i], at));
            break;
        case 'u':
            value.integers.push_back(integer(items[i], at, 0, kU32));
            break;
        case 'i':
            value.integers.push_back(integer(items[i], at, kI32Low, kI32High));
            break;
        // Whatever other character a shape holds stands for a byte, 0 to 255.
        default:
            value.integers.push_back(integer(items[i], at, 0, kU8));
            break;
        }
    }
    return value;
}

// The reverse of valueFrom(), with one running index for each list. The lists must hold as many
// items of each kind as the shape names, because the indices are not checked here.
Json::Value valueTo(const LayoutValue& value, const char* shape) {
    Json::Value items(Json::arrayValue);
    size_t f = 0, n = 0, s = 0;
    for (const char* kind = shape; *kind; ++kind) {
        if (*kind == 'f')
            items.append(floatToJson(value.floats[f++]));
        else if (*kind == 's')
            items.append(textToJson(value.strings[s++]));
        else
            items.append(static_cast<Json::Int64>(value.integers[n++]));
    }
    return items;
}

LayoutPropertyRecord propertyFrom(const Json::Value& object, const std::string& where) {
    LayoutPropertyRecord property;
    property.name = text(member(object, "name", where), where + ".name");
    // The type must be known before the value is read, since it chooses the shape.
    property.type = typeOf(object, where);
    // Platform 0 is the default, and propertyTo() leaves it out.
    property.platform = static_cast<uint8_t>(
        has(object, "platform") ? integer(object["platform"], where + ".platform", 0, kU8) : 0);
    property.value =
        valueFrom(member(object, "value", where), layoutValueShape(property.type), where + ".value");
    return property;
}

// Reads a node and, by recursion, its children. The path grows on the way down, so an error names
// its place, as in "root.children[2].timelines[0].tracks[1].name". The root has depth 0, and depth
// kLayoutMaxDepth itself is still accepted.
LayoutNodeRecord nodeFrom(const Json::Value& object, bool script, const std::string& where, int depth) {
    // The reader takes no deeper nesting.
    if (depth > kLayoutMaxDepth)
        fail(where, "nodes nested deeper than " + std::to_string(kLayoutMaxDepth) + " levels");
    LayoutNodeRecord node;
    node.className = text(member(object, "class", where), where + ".class");
    // A controller in a document that is not script-controlled is passed over without an error.
    if (script && has(object, "controller"))
        node.controllerName = text(object["controller"], where + ".controller");
    // Type and name belong together: once the member record is there, both are required.
    if (has(object, "member")) {
        const Json::Value& m = object["member"];
        node.memberType = unsigned32(member(m, "type", where + ".member"), where + ".member.type");
        node.memberName = text(member(m, "name", where + ".member"), where + ".member.name");
    }
    const Json::Value& timelines = array(object, "timelines", where);
    for (Json::ArrayIndex i = 0; i < timelines.size(); ++i) {
        const std::string at = where + ".timelines[" + std::to_string(i) + "]";
        // The record is added first and filled through the reference, which stays valid because
        // this list grows again only in the next round.
        LayoutNodeTimelineRecord& timeline = node.timelines.emplace_back();
        timeline.id = unsigned32(member(timelines[i], "id", at), at + ".id");
        const Json::Value& tracks = array(timelines[i], "tracks", at);
        for (Json::ArrayIndex j = 0; j < tracks.size(); ++j) {
            const std::string tat = at + ".tracks[" + std::to_string(j) + "]";
            LayoutTrackRecord& track = timeline.tracks.emplace_back();
            track.name = text(member(tracks[j], "name", tat), tat + ".name");
            // Read before the keyframes, whose values take their shape from the track's type.
            track.type = typeOf(tracks[j], tat);
            const Json::Value& keyframes = array(tracks[j], "keyframes", tat);
            for (Json::ArrayIndex k = 0; k < keyframes.size(); ++k) {
                const std::string kat = tat + ".keyframes[" + std::to_string(k) + "]";
                LayoutKeyframeRecord& key = track.keyframes.emplace_back();
                key.time = floatFrom(member(keyframes[k], "time", kat), kat + ".time");
                // An easing left out is 1, the value nodeTo() does not write.
                key.easing = unsignedOr(keyframes[k], "easing", 1, kat);
                // Only easings 2 to 7 carry an option. For the others it is not looked at, and
                // nodeTo() uses the same range, so the two must change together.
                if (key.easing >= 2 && key.easing <= 7)
                    key.easingOption = floatOr(keyframes[k], "option", 0.0f, kat);
                // A missing value is treated as an empty array. That suits types with an empty
                // shape; for the others valueFrom() reports how many items are needed.
                key.value = valueFrom(has(keyframes[k], "value") ? keyframes[k]["value"]
                                                                 : Json::Value(Json::arrayValue),
                                      layoutKeyframeShape(track.type), kat + ".value");
            }
        }
    }
    const Json::Value& properties = array(object, "properties", where);
    for (Json::ArrayIndex i = 0; i < properties.size(); ++i)
        node.properties.push_back(
            propertyFrom(properties[i], where + ".properties[" + std::to_string(i) + "]"));
    // Kept in a list of their own and not joined to the properties, so that the split survives a
    // round trip.
    const Json::Value& extra = array(object, "extraProperties", where);
    for (Json::ArrayIndex i = 0; i < extra.size(); ++i)
        node.extraProperties.push_back(
            propertyFrom(extra[i], where + ".extraProperties[" + std::to_string(i) + "]"));
    const Json::Value& children = array(object, "children", where);
    for (Json::ArrayIndex i = 0; i < children.size(); ++i)
        node.children.push_back(
            nodeFrom(children[i], script, where + ".children[" + std::to_string(i) + "]", depth + 1));
    return node;
}

Json::Value propertyTo(const LayoutPropertyRecord& property) {
    Json::Value object(Json::objectValue);
    object["name"] = textToJson(property.name);
    object["type"] = layoutPropertyTypeLabel(property.type);
    if (property.platform != 0)
        object["platform"] = property.platform;
    object["value"] = valueTo(property.value, layoutValueShape(property.type));
    return object;
}

// The flag is the document's own, passed down unchanged. With it set, the controller is written
// even when its name is empty.
Json::Value nodeTo(const LayoutNodeRecord& node, bool script) {
    Json::Value object(Json::objectValue);
    object["class"] = textToJson(node.className);
    if (script)
        object["controller"] = textToJson(node.controllerName);
    // Type 0 means no member here, so a name held beside it is not written.
    if (node.memberType != 0) {
        object["member"]["type"] = node.memberType;
        object["member"]["name"] = textToJson(node.memberName);
    }
    for (const LayoutNodeTimelineRecord& timeline : node.timelines) {
        Json::Value t(Json::objectValue);
        t["id"] = timeline.id;
        // Set to an array at once, so a timeline without tracks still shows an empty list. The
        // other lists first come into being with their first append() and are missing when empty;
        // array() reads both the same way.
        t["tracks"] = Json::Value(Json::arrayValue);
        for (const LayoutTrackRecord& track : timeline.tracks) {
            Json::Value tr(Json::objectValue);
            tr["name"] = textToJson(track.name);
            // A type without a label is written as its number, which typeOf() takes back.
            if (const char* label = layoutPropertyTypeLabel(track.type))
                tr["type"] = label;
            else
                tr["type"] = track.type;
            tr["keyframes"] = Json::Value(Json::arrayValue);
            for (const LayoutKeyframeRecord& key : track.keyframes) {
                Json::Value k(Json::objectValue);
                k["time"] = floatToJson(key.time);
                if (key.easing != 1)
                    k["easing"] = key.easing;
                if (key.easing >= 2 && key.easing <= 7)
                    k["option"] = floatToJson(key.easingOption);
                // An empty shape means that there is nothing to write, and nodeFrom() accepts the
                // missing value.
                if (*layoutKeyframeShape(track.type))
                    k["value"] = valueTo(key.value, layoutKeyframeShape(track.type));
                tr["keyframes"].append(k);
            }
            t["tracks"].append(tr);
        }
        object["timelines"].append(t);
    }
    // The first append() to an absent member turns it into an array.
    for (const LayoutPropertyRecord& property : node.properties)
        object["properties"].append(propertyTo(property));
    for (const LayoutPropertyRecord& property : node.extraProperties)
        object["extraProperties"].append(propertyTo(property));
    for (const LayoutNodeRecord& child : node.children)
        object["children"].append(nodeTo(child, script));
    return object;
}

// The parser's first message, "* Line 3, Column 5\n  Missing ..." as "line 3, column 5: Missing ...".
std::string oneLine(const std::string& messages) {
    // %n stores how many characters were read but does not add to the result, so two numbers found
    // give 2.
    int line = 0, column = 0, used = 0;
    std::string text = messages;
    if (std::sscanf(messages.c_str(), "* Line %d, Column %d%n", &line, &column, &used) == 2) {
        text = messages.substr(static_cast<size_t>(used));
        // If nothing but spaces and line ends follow, the search finds no position; taking the
        // smaller of it and the size then gives an empty rest, where substr() would throw.
        text = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
               text.substr(std::min(text.find_first_not_of(" \n"), text.size()));
    }
    // Without a line end the whole text is kept. A message of another form also comes through
    // here, cut to its first line.
    const size_t end = text.find('\n');
    return text.substr(0, end);
}

} // namespace

// Parses first, then builds the records from the tree. The result is either a full document or
// nothing with the error set; a half-filled document is dropped when a converter throws.
std::optional<LayoutDocument> layoutFromJson(const std::string& source, std::string& error) {
    Json::Value root;
    std::string parseError;
    // One document per file: text after it is an error, not a second document left unread. A node
    // tree may nest kLayoutMaxDepth deep, at two JSON levels a node and a few more for its properties.
    const bool parsed =
        platform::parseJsonText(source.data(), source.data() + source.size(), root, &parseError,
                                {.nestingLimit = 4 * engine::ui::kLayoutMaxDepth,
                                 .rejectDuplicateKeys = true,
                                 .rejectTrailingText = true});
    if (!parsed) {
        error = "not JSON: " + oneLine(parseError);
        return std::nullopt;
    }
    try {
        LayoutDocument document;
        // A well-formed file may still hold a list or a number at the top, which is refused here
        // before members are asked for.
        object(root, "document");
        document.version = unsignedOr(root, "version", kLayoutVersion, "document");
        if (has(root, "scriptControlled")) {
            if (!root["scriptControlled"].isBool())
                fail("document.scriptControlled", "not true or false");
            document.scriptControlled = root["scriptControlled"].asBool();
        }
        const Json::Value& timelines = array(root, "timelines", "document");
        for (Json::ArrayIndex i = 0; i < timelines.size(); ++i) {
            const std::string at = "timelines[" + std::to_string(i) + "]";
            const Json::Value& t = timelines[i];
            LayoutTimelineRecord& timeline = document.timelines.emplace_back();
            timeline.id = unsigned32(member(t, "id", at), at + ".id");
            timeline.name = text(member(t, "name", at), at + ".name");
            timeline.duration = floatFrom(member(t, "duration", at), at + ".duration");
            // -1 stands for no chained timeline, and is left out when written.
            timeline.chainedId = signedOr(t, "chainedId", -1, at);
            const Json::Value& callbacks = array(t, "callbacks", at);
            for (Json::ArrayIndex j = 0; j < callbacks.size(); ++j) {
                const std::string cat = at + ".callbacks[" + std::to_string(j) + "]";
                LayoutCallbackRecord& c = timeline.callbacks.emplace_back();
                c.time = floatFrom(member(callbacks[j], "time", cat), cat + ".time");
                c.handler = text(member(callbacks[j], "handler", cat), cat + ".handler");
                c.target = unsigned32(member(callbacks[j], "target", cat), cat + ".target");
            }
            const Json::Value& sounds = array(t, "sounds", at);
            for (Json::ArrayIndex j = 0; j < sounds.size(); ++j) {
                const std::string sat = at + ".sounds[" + std::to_string(j) + "]";
                LayoutSoundRecord& s = timeline.sounds.emplace_back();
                s.time = floatFrom(member(sounds[j], "time", sat), sat + ".time");
                s.file = text(member(sounds[j], "file", sat), sat + ".file");
                // These three have defaults for hand-written input; layoutToJson() always writes
                // them.
                s.pitch = floatOr(sounds[j], "pitch", 1.0f, sat);
                s.pan = floatOr(sounds[j], "pan", 0.0f, sat);
                s.gain = floatOr(sounds[j], "gain", 1.0f, sat);
            }
        }
        document.autoPlayId = signedOr(root, "autoPlay", -1, "document");
        // Read after scriptControlled, which decides whether controllers are taken from the nodes.
        // Unlike the timelines, the root node is required.
        document.root = nodeFrom(member(root, "root", "document"), document.scriptControlled, "root", 0);
        return document;
    } catch (const Failure& failure) {
        error = failure.message;
        return std::nullopt;
    } catch (const std::exception& unexpected) {
        // A JSON value asked for something it is not; every such case should be caught above.
        error = std::string("document: ") + unexpected.what();
        return std::nullopt;
    }
}

// Leaves out the version, flag and ids that equal what layoutFromJson() assumes when they are
// absent. A default changed on one side alone would alter documents on their way through.
std::string layoutToJson(const LayoutDocument& document) {
    Json::Value root(Json::objectValue);
    if (document.version != kLayoutVersion)
        root["version"] = document.version;
    if (document.scriptControlled)
        root["scriptControlled"] = true;
    if (document.autoPlayId != -1)
        root["autoPlay"] = document.autoPlayId;
    for (const LayoutTimelineRecord& timeline : document.timelines) {
        Json::Value t(Json::objectValue);
        t["id"] = timeline.id;
        t["name"] = textToJson(timeline.name);
        t["duration"] = floatToJson(timeline.duration);
        if (timeline.chainedId != -1)
            t["chainedId"] = timeline.chainedId;
        for (const LayoutCallbackRecord& c : timeline.callbacks) {
            Json::Value k(Json::objectValue);
            k["time"] = floatToJson(c.time);
            k["handler"] = textToJson(c.handler);
            k["target"] = c.target;
            t["callbacks"].append(k);
        }
        for (const LayoutSoundRecord& s : timeline.sounds) {
            Json::Value k(Json::objectValue);
            k["time"] = floatToJson(s.time);
            k["file"] = textToJson(s.file);
            k["pitch"] = floatToJson(s.pitch);
            k["pan"] = floatToJson(s.pan);
            k["gain"] = floatToJson(s.gain);
            t["sounds"].append(k);
        }
        root["timelines"].append(t);
    }
    root["root"] = nodeTo(document.root, document.scriptControlled);
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    // Nine significant digits give every float back exactly.
    builder["precision"] = 9;
    // Counted from the first non-zero digit, not from the decimal point; nine places after the
    // point would turn 1.5e-12 into zero. As an example, the float nearest 0.1 is written as
    // 0.100000001 and reads back the same.
    builder["precisionType"] = "significant";
    return Json::writeString(builder, root) + "\n";
}

// An empty file is read successfully and gives no bytes; judging the contents is left to the
// caller. On failure the error starts with the path, so callers print it as it is.
bool readLayoutInput(const std::string& path, std::string& bytes, std::string& error) {
    std::error_code code;
    const std::filesystem::file_status status = std::filesystem::status(path, code);
    if (!std::filesystem::exists(status)) {
        error = path + ": no such file";
        return false;
    }
    // Asked separately because some systems open a folder for reading and fail only at the first
    // read, with a less helpful message.
    if (std::filesystem::is_directory(status)) {
        error = path + ": a folder, not a file";
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = path + ": cannot be read (" + std::strerror(errno) + ")";
        return false;
    }
    bytes.clear();
    char buffer[65536];
    size_t got = 0;
    // Zero comes back both at the end of the file and on an error, so ferror() has to tell them
    // apart afterwards.
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, got);
    const bool failed = std::ferror(file);
    // Kept before fclose(), which may change errno.
    const int cause = errno;
    std::fclose(file);
    if (failed) {
        error = path + ": cannot be read (" + std::strerror(cause) + ")";
        return false;
    }
    return true;
}

// Gives the reason without the file's name, which dumpCommand() puts in front. The text is empty
// when there was no error.
std::string layoutReadProblem(const LayoutReadResult& result) {
    switch (result.error) {
    case LayoutReadError::None:
        return "";
    case LayoutReadError::NoBytes:
        return "empty, not a layout document";
    case LayoutReadError::BadMagic:
        return "not a layout document (it does not start with \"ibcc\")";
    case LayoutReadError::BadVersion:
        return "a layout document of version " + std::to_string(result.version) + "; only version " +
               std::to_string(kLayoutVersion) + " is read";
    case LayoutReadError::Damaged:
        // A negative number means that an unknown property type was not what stopped the reader.
        if (result.unknownPropertyType >= 0)
            return "a damaged layout document (unknown property type " +
                   std::to_string(result.unknownPropertyType) + ")";
        return "a damaged layout document";
    }
    // Reached only when the error holds none of the listed values.
    return "a damaged layout document";
}

namespace {

// Everything is read, checked and converted before the output is opened, since opening it empties
// a file already there. Bad input therefore leaves the earlier output as it was.
int compileCommand(const std::string& input, const std::string& output, std::ostream& err) {
    std::string source, error;
    if (!readLayoutInput(input, source, error)) {
        err << error << "\n";
        return 1;
    }
    std::optional<LayoutDocument> document = layoutFromJson(source, error);
    if (!document) {
        err << input << ": " << error << "\n";
        return 1;
    }
    const std::vector<unsigned char> bytes = writeLayoutDocument(*document);
    // No bytes is how the writer reports a value it cannot store.
    if (bytes.empty()) {
        err << input << ": a value does not fit its property type\n";
        return 1;
    }
    // With the error code, an output that does not exist yet gives false and not an exception.
    std::error_code code;
    if (std::filesystem::is_directory(output, code)) {
        err << output << ": a folder, not a file\n";
        return 1;
    }
    FILE* file = std::fopen(output.c_str(), "wb");
    if (!file) {
        err << output << ": cannot be written (" << std::strerror(errno) << ")\n";
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Saved for a failed write, as fclose() below may replace errno.
    const int cause = errno;
    // The close comes first in the condition, so it happens even after a failed write. It can fail
    // by itself, because buffered bytes may reach the disk only then.
    if (std::fclose(file) != 0 || !written) {
        // If the write went well, the close is what failed and errno is its own; otherwise the
        // saved cause is reported.
        err << output << ": cannot be written (" << std::strerror(written ? errno : cause) << ")\n";
        return 1;
    }
    return 0;
}

int dumpCommand(const std::string& input, std::ostream& out, std::ostream& err) {
    std::string bytes, error;
    if (!readLayoutInput(input, bytes, error)) {
        err << error << "\n";
        return 1;
    }
    // The span does not own the bytes; they stay alive in this function while the document is
    // read.
    LayoutReadResult result =
        readLayoutDocument(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    if (!result.document) {
        err << input << ": " << layoutReadProblem(result) << "\n";
        return 1;
    }
    // The JSON goes to out and messages to err, so redirected output holds the document alone.
    out << layoutToJson(*result.document);
    return 0;
}

} // namespace

// Returns 0 on success, 1 when the work failed and 2 for a wrong call.
int runLayoutCommand(int argc, char** argv, std::ostream& out, std::ostream& err) {
    const std::string command = argc > 1 ? argv[1] : "";
    try {
        // The number of arguments is part of the match, so a known command with too few or too
        // many falls through to the usage text.
        if (command == "compile" && argc == 4)
            return compileCommand(argv[2], argv[3], err);
        if (command == "dump" && argc == 3)
            return dumpCommand(argv[2], out, err);
    } catch (const std::exception& unexpected) {
        // Nothing above should throw; if something does, the user still gets one line.
        err << (argc > 2 ? argv[2] : "ccbi") << ": " << unexpected.what() << "\n";
        return 1;
    }
    err << "usage: ccbi compile <in.json> <out.ccbi> | ccbi dump <in.ccbi>\n";
    return 2;
}

} // namespace tools
