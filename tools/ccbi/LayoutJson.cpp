#include "tools/ccbi/LayoutJson.h"

#include <json/json.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <span>

namespace tools {

using namespace engine::ui;

namespace {

struct Failure {
    std::string message;
};

[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw Failure{where + ": " + what};
}

const Json::Value& member(const Json::Value& object, const char* name, const std::string& where) {
    if (!object.isObject() || !object.isMember(name))
        fail(where, std::string("missing \"") + name + "\"");
    return object[name];
}

double number(const Json::Value& value, const std::string& where) {
    if (!value.isNumeric())
        fail(where, "not a number");
    return value.asDouble();
}

int64_t integer(const Json::Value& value, const std::string& where) {
    if (!value.isIntegral())
        fail(where, "not an integer");
    return value.isUInt64() ? static_cast<int64_t>(value.asUInt64()) : value.asInt64();
}

std::string text(const Json::Value& value, const std::string& where) {
    if (!value.isString())
        fail(where, "not a text");
    return value.asString();
}

const Json::Value& array(const Json::Value& object, const char* name, const std::string& where) {
    static const Json::Value empty(Json::arrayValue);
    if (!object.isMember(name))
        return empty;
    const Json::Value& value = object[name];
    if (!value.isArray())
        fail(where + "." + name, "not an array");
    return value;
}

float floatOr(const Json::Value& object, const char* name, float fallback, const std::string& where) {
    return object.isMember(name) ? static_cast<float>(number(object[name], where + "." + name)) : fallback;
}

int64_t integerOr(const Json::Value& object, const char* name, int64_t fallback, const std::string& where) {
    return object.isMember(name) ? integer(object[name], where + "." + name) : fallback;
}

uint32_t typeOf(const Json::Value& object, const std::string& where) {
    // A track may carry a type id without a label; it is written as a number.
    if (member(object, "type", where).isIntegral())
        return static_cast<uint32_t>(integer(object["type"], where + ".type"));
    const std::string label = text(member(object, "type", where), where + ".type");
    const int type = layoutPropertyTypeOfLabel(label);
    if (type < 0)
        fail(where + ".type", "unknown property type \"" + label + "\"");
    return static_cast<uint32_t>(type);
}

LayoutValue valueFrom(const Json::Value& items, const char* shape, const std::string& where) {
    if (!items.isArray() || items.size() != std::char_traits<char>::length(shape))
        fail(where, "needs " + std::to_string(std::char_traits<char>::length(shape)) + " items");
    LayoutValue value;
    for (Json::ArrayIndex i = 0; shape[i]; ++i) {
        const std::string at = where + "[" + std::to_string(i) + "]";
        switch (shape[i]) {
        case 'f':
            value.floats.push_back(static_cast<float>(number(items[i], at)));
            break;
        case 's':
            value.strings.push_back(text(items[i], at));
            break;
        default:
            value.integers.push_back(integer(items[i], at));
            break;
        }
    }
    return value;
}

Json::Value valueTo(const LayoutValue& value, const char* shape) {
    Json::Value items(Json::arrayValue);
    size_t f = 0, n = 0, s = 0;
    for (const char* kind = shape; *kind; ++kind) {
        if (*kind == 'f')
            items.append(static_cast<double>(value.floats[f++]));
        else if (*kind == 's')
            items.append(value.strings[s++]);
        else
            items.append(static_cast<Json::Int64>(value.integers[n++]));
    }
    return items;
}

LayoutPropertyRecord propertyFrom(const Json::Value& object, const std::string& where) {
    LayoutPropertyRecord property;
    property.name = text(member(object, "name", where), where + ".name");
    property.type = typeOf(object, where);
    property.platform = static_cast<uint8_t>(integerOr(object, "platform", 0, where));
    property.value =
        valueFrom(member(object, "value", where), layoutValueShape(property.type), where + ".value");
    return property;
}

LayoutNodeRecord nodeFrom(const Json::Value& object, bool script, const std::string& where) {
    LayoutNodeRecord node;
    node.className = text(member(object, "class", where), where + ".class");
    if (script && object.isMember("controller"))
        node.controllerName = text(object["controller"], where + ".controller");
    if (object.isMember("member")) {
        const Json::Value& m = object["member"];
        node.memberType =
            static_cast<uint32_t>(integer(member(m, "type", where + ".member"), where + ".member.type"));
        node.memberName = text(member(m, "name", where + ".member"), where + ".member.name");
    }
    const Json::Value& timelines = array(object, "timelines", where);
    for (Json::ArrayIndex i = 0; i < timelines.size(); ++i) {
        const std::string at = where + ".timelines[" + std::to_string(i) + "]";
        LayoutNodeTimelineRecord& timeline = node.timelines.emplace_back();
        timeline.id = static_cast<uint32_t>(integer(member(timelines[i], "id", at), at + ".id"));
        const Json::Value& tracks = array(timelines[i], "tracks", at);
        for (Json::ArrayIndex j = 0; j < tracks.size(); ++j) {
            const std::string tat = at + ".tracks[" + std::to_string(j) + "]";
            LayoutTrackRecord& track = timeline.tracks.emplace_back();
            track.name = text(member(tracks[j], "name", tat), tat + ".name");
            track.type = typeOf(tracks[j], tat);
            const Json::Value& keyframes = array(tracks[j], "keyframes", tat);
            for (Json::ArrayIndex k = 0; k < keyframes.size(); ++k) {
                const std::string kat = tat + ".keyframes[" + std::to_string(k) + "]";
                LayoutKeyframeRecord& key = track.keyframes.emplace_back();
                key.time = static_cast<float>(number(member(keyframes[k], "time", kat), kat + ".time"));
                key.easing = static_cast<uint32_t>(integerOr(keyframes[k], "easing", 1, kat));
                if (key.easing >= 2 && key.easing <= 7)
                    key.easingOption = floatOr(keyframes[k], "option", 0.0f, kat);
                key.value = valueFrom(keyframes[k].isMember("value") ? keyframes[k]["value"]
                                                                     : Json::Value(Json::arrayValue),
                                      layoutKeyframeShape(track.type), kat + ".value");
            }
        }
    }
    const Json::Value& properties = array(object, "properties", where);
    for (Json::ArrayIndex i = 0; i < properties.size(); ++i)
        node.properties.push_back(
            propertyFrom(properties[i], where + ".properties[" + std::to_string(i) + "]"));
    const Json::Value& extra = array(object, "extraProperties", where);
    for (Json::ArrayIndex i = 0; i < extra.size(); ++i)
        node.extraProperties.push_back(
            propertyFrom(extra[i], where + ".extraProperties[" + std::to_string(i) + "]"));
    const Json::Value& children = array(object, "children", where);
    for (Json::ArrayIndex i = 0; i < children.size(); ++i)
        node.children.push_back(
            nodeFrom(children[i], script, where + ".children[" + std::to_string(i) + "]"));
    return node;
}

Json::Value propertyTo(const LayoutPropertyRecord& property) {
    Json::Value object(Json::objectValue);
    object["name"] = property.name;
    object["type"] = layoutPropertyTypeLabel(property.type);
    if (property.platform != 0)
        object["platform"] = property.platform;
    object["value"] = valueTo(property.value, layoutValueShape(property.type));
    return object;
}

Json::Value nodeTo(const LayoutNodeRecord& node, bool script) {
    Json::Value object(Json::objectValue);
    object["class"] = node.className;
    if (script)
        object["controller"] = node.controllerName;
    if (node.memberType != 0) {
        object["member"]["type"] = node.memberType;
        object["member"]["name"] = node.memberName;
    }
    for (const LayoutNodeTimelineRecord& timeline : node.timelines) {
        Json::Value t(Json::objectValue);
        t["id"] = timeline.id;
        t["tracks"] = Json::Value(Json::arrayValue);
        for (const LayoutTrackRecord& track : timeline.tracks) {
            Json::Value tr(Json::objectValue);
            tr["name"] = track.name;
            if (const char* label = layoutPropertyTypeLabel(track.type))
                tr["type"] = label;
            else
                tr["type"] = track.type;
            tr["keyframes"] = Json::Value(Json::arrayValue);
            for (const LayoutKeyframeRecord& key : track.keyframes) {
                Json::Value k(Json::objectValue);
                k["time"] = static_cast<double>(key.time);
                if (key.easing != 1)
                    k["easing"] = key.easing;
                if (key.easing >= 2 && key.easing <= 7)
                    k["option"] = static_cast<double>(key.easingOption);
                if (*layoutKeyframeShape(track.type))
                    k["value"] = valueTo(key.value, layoutKeyframeShape(track.type));
                tr["keyframes"].append(k);
            }
            t["tracks"].append(tr);
        }
        object["timelines"].append(t);
    }
    for (const LayoutPropertyRecord& property : node.properties)
        object["properties"].append(propertyTo(property));
    for (const LayoutPropertyRecord& property : node.extraProperties)
        object["extraProperties"].append(propertyTo(property));
    for (const LayoutNodeRecord& child : node.children)
        object["children"].append(nodeTo(child, script));
    return object;
}

} // namespace

std::optional<LayoutDocument> layoutFromJson(const std::string& source, std::string& error) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["rejectDupKeys"] = true;
    Json::Value root;
    std::string parseError;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(source.data(), source.data() + source.size(), &root, &parseError)) {
        error = "not JSON: " + parseError;
        return std::nullopt;
    }
    try {
        LayoutDocument document;
        document.version = static_cast<uint32_t>(integerOr(root, "version", kLayoutVersion, "document"));
        document.scriptControlled = root.isMember("scriptControlled") && root["scriptControlled"].asBool();
        const Json::Value& timelines = array(root, "timelines", "document");
        for (Json::ArrayIndex i = 0; i < timelines.size(); ++i) {
            const std::string at = "timelines[" + std::to_string(i) + "]";
            const Json::Value& t = timelines[i];
            LayoutTimelineRecord& timeline = document.timelines.emplace_back();
            timeline.id = static_cast<uint32_t>(integer(member(t, "id", at), at + ".id"));
            timeline.name = text(member(t, "name", at), at + ".name");
            timeline.duration = static_cast<float>(number(member(t, "duration", at), at + ".duration"));
            timeline.chainedId = static_cast<int32_t>(integerOr(t, "chainedId", -1, at));
            const Json::Value& callbacks = array(t, "callbacks", at);
            for (Json::ArrayIndex j = 0; j < callbacks.size(); ++j) {
                const std::string cat = at + ".callbacks[" + std::to_string(j) + "]";
                LayoutCallbackRecord& c = timeline.callbacks.emplace_back();
                c.time = static_cast<float>(number(member(callbacks[j], "time", cat), cat + ".time"));
                c.handler = text(member(callbacks[j], "handler", cat), cat + ".handler");
                c.target =
                    static_cast<uint32_t>(integer(member(callbacks[j], "target", cat), cat + ".target"));
            }
            const Json::Value& sounds = array(t, "sounds", at);
            for (Json::ArrayIndex j = 0; j < sounds.size(); ++j) {
                const std::string sat = at + ".sounds[" + std::to_string(j) + "]";
                LayoutSoundRecord& s = timeline.sounds.emplace_back();
                s.time = static_cast<float>(number(member(sounds[j], "time", sat), sat + ".time"));
                s.file = text(member(sounds[j], "file", sat), sat + ".file");
                s.pitch = floatOr(sounds[j], "pitch", 1.0f, sat);
                s.pan = floatOr(sounds[j], "pan", 0.0f, sat);
                s.gain = floatOr(sounds[j], "gain", 1.0f, sat);
            }
        }
        document.autoPlayId = static_cast<int32_t>(integerOr(root, "autoPlay", -1, "document"));
        document.root = nodeFrom(member(root, "root", "document"), document.scriptControlled, "root");
        return document;
    } catch (const Failure& failure) {
        error = failure.message;
        return std::nullopt;
    }
}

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
        t["name"] = timeline.name;
        t["duration"] = static_cast<double>(timeline.duration);
        if (timeline.chainedId != -1)
            t["chainedId"] = timeline.chainedId;
        for (const LayoutCallbackRecord& c : timeline.callbacks) {
            Json::Value k(Json::objectValue);
            k["time"] = static_cast<double>(c.time);
            k["handler"] = c.handler;
            k["target"] = c.target;
            t["callbacks"].append(k);
        }
        for (const LayoutSoundRecord& s : timeline.sounds) {
            Json::Value k(Json::objectValue);
            k["time"] = static_cast<double>(s.time);
            k["file"] = s.file;
            k["pitch"] = static_cast<double>(s.pitch);
            k["pan"] = static_cast<double>(s.pan);
            k["gain"] = static_cast<double>(s.gain);
            t["sounds"].append(k);
        }
        root["timelines"].append(t);
    }
    root["root"] = nodeTo(document.root, document.scriptControlled);
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    // Nine significant digits give every float back exactly.
    builder["precision"] = 9;
    builder["precisionType"] = "significant";
    return Json::writeString(builder, root) + "\n";
}

int runLayoutCommand(int argc, char** argv, std::ostream& out, std::ostream& err) {
    const std::string usage = "usage: ccbi compile <in.json> <out.ccbi>\n       ccbi dump <in.ccbi>\n";
    auto readAll = [](const std::string& path, std::string& bytes) {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        return true;
    };
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "compile" && argc == 4) {
        std::string source;
        if (!readAll(argv[2], source)) {
            err << argv[2] << ": cannot be read\n";
            return 1;
        }
        std::string error;
        std::optional<LayoutDocument> document = layoutFromJson(source, error);
        if (!document) {
            err << argv[2] << ": " << error << "\n";
            return 1;
        }
        const std::vector<unsigned char> bytes = writeLayoutDocument(*document);
        if (bytes.empty()) {
            err << argv[2] << ": a value does not fit its property type, or a text is too long\n";
            return 1;
        }
        std::ofstream file(argv[3], std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            err << argv[3] << ": cannot be written\n";
            return 1;
        }
        return 0;
    }
    if (command == "dump" && argc == 3) {
        std::string bytes;
        if (!readAll(argv[2], bytes)) {
            err << argv[2] << ": cannot be read\n";
            return 1;
        }
        LayoutReadResult result =
            readLayoutDocument(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
        if (!result.document) {
            err << argv[2] << ": not a layout document of version 5, or damaged\n";
            return 1;
        }
        out << layoutToJson(*result.document);
        return 0;
    }
    err << usage;
    return 2;
}

} // namespace tools
