#include "tools/ccbi/LayoutJson.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine::ui;

namespace {

// A description with every property type, a timeline with callback and sound keyframes and a
// chain, and tracks of every kind of keyframe value.
std::string everyType() {
    std::string properties;
    for (uint32_t type = 0; type < kLayoutPropertyTypeCount; ++type) {
        std::string items;
        int n = 0;
        for (const char* kind = layoutValueShape(type); *kind; ++kind, ++n) {
            if (!items.empty())
                items += ", ";
            if (*kind == 'f')
                items += std::to_string(n) + ".3";
            else if (*kind == 's')
                items += "\"t" + std::to_string(type) + "\"";
            else
                items += *kind == 'i' ? "-2" : "4";
        }
        properties += std::string(type ? ",\n" : "") + "{\"name\": \"p" + std::to_string(type) +
                      "\", \"type\": \"" + layoutPropertyTypeLabel(type) + "\", \"value\": [" + items + "]" +
                      (type == 9 ? ", \"platform\": 2" : "") + "}";
    }
    return R"({
  "autoPlay": 0,
  "timelines": [
    {"id": 0, "name": "intro", "duration": 2.5, "chainedId": 1,
     "callbacks": [{"time": 0.5, "handler": "onBeat:", "target": 2}],
     "sounds": [{"time": 1, "file": "tick.wav", "pitch": 1, "pan": -0.25, "gain": 0.8}]},
    {"id": 1, "name": "loop", "duration": 1, "chainedId": 1}
  ],
  "root": {
    "class": "CCNode",
    "member": {"type": 2, "name": "screen"},
    "properties": [)" +
           properties +
           R"(],
    "extraProperties": [{"name": "opacity", "type": "byte", "value": [200]}],
    "timelines": [{"id": 0, "tracks": [
      {"name": "position", "type": "position", "keyframes": [{"time": 0, "value": [1, 2]}, {"time": 1.5, "easing": 4, "option": 2, "value": [3, 4]}]},
      {"name": "rotation", "type": "degrees", "keyframes": [{"time": 0, "easing": 0, "value": [350]}]},
      {"name": "visible", "type": "check", "keyframes": [{"time": 0.1, "value": [1]}]},
      {"name": "displayFrame", "type": "spriteFrame", "keyframes": [{"time": 0, "value": ["ui/demo.plist", "star.png"]}]},
      {"name": "color", "type": "color3", "keyframes": [{"time": 0, "value": [1, 2, 3]}]},
      {"name": "odd", "type": 40, "keyframes": [{"time": 0}]}
    ]}],
    "children": [{"class": "CCSprite"}]
  }
})";
}

std::vector<unsigned char> compile(const std::string& json) {
    std::string error;
    std::optional<LayoutDocument> document = tools::layoutFromJson(json, error);
    EXPECT_TRUE(document) << error;
    return document ? writeLayoutDocument(*document) : std::vector<unsigned char>{};
}

TEST(LayoutJson, CompileDumpCompileGivesTheSameBytes) {
    const std::vector<unsigned char> bytes = compile(everyType());
    ASSERT_FALSE(bytes.empty());
    LayoutReadResult read = readLayoutDocument(bytes);
    ASSERT_TRUE(read.document);
    EXPECT_EQ(read.document->root.properties.size(), kLayoutPropertyTypeCount);
    const std::string dumped = tools::layoutToJson(*read.document);
    EXPECT_EQ(compile(dumped), bytes) << dumped;
}

TEST(LayoutJson, MistakesSayWhere) {
    struct Case {
        std::string json;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"{", "not JSON"},
        {R"({"root": {}})", "root: missing \"class\""},
        {R"({"root": {"class": "CCNode", "properties": [{"name": "p", "type": "nope", "value": []}]}})",
         "root.properties[0].type: unknown property type \"nope\""},
        {R"({"root": {"class": "CCNode", "properties": [{"name": "p", "type": "position", "value": [1, 2]}]}})",
         "root.properties[0].value: needs 3 items"},
        {R"({"root": {"class": "CCNode", "children": [{"class": "CCNode", "properties": [{"name": "p", "type": "text", "value": [3]}]}]}})",
         "root.children[0].properties[0].value[0]: not a text"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(tools::layoutFromJson(c.json, error)) << c.json;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

} // namespace
