/*
 * Checks the layout tools in both directions between JSON and the binary layout document. The
 * round-trip tests go from bytes to a document, to JSON and back to bytes, and compare the bytes,
 * so anything lost on the way shows, also where two values would compare equal or a NaN would not
 * equal itself. The other tests feed in faulty input and check the text of the error, first from
 * the JSON reader alone and then from the whole command run on real files in a temporary folder.
 */
#include "tools/ccbi/LayoutJson.h"
#include "tests/support/NestedText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using namespace engine::ui;

namespace {

// A description with every property type, a timeline with callback and sound keyframes and a
// chain, and tracks of every kind of keyframe value.
std::string everyType() {
    // Each property type gets one property, p0, p1 and so on, so a type added to the count is
    // covered without a change here.
    std::string properties;
    for (uint32_t type = 0; type < kLayoutPropertyTypeCount; ++type) {
        std::string items;
        int n = 0;
        // The shape has one letter for each item of the value, and n is the item's position. A
        // shape "ffi" would give [0.3, 1.3, -2]: the fractions differ by position, so floats that
        // change places are noticed, and the negative number shows whether an 'i' item keeps its
        // sign.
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
        // The comma goes before every property but the first. One property also names a platform,
        // so that this field makes the trip with a value of its own.
        properties += std::string(type ? ",\n" : "") + "{\"name\": \"p" + std::to_string(type) +
                      "\", \"type\": \"" + layoutPropertyTypeLabel(type) + "\", \"value\": [" + items + "]" +
                      (type == 9 ? ", \"platform\": 2" : "") + "}";
    }
    // The timeline "loop" chains to itself, while "intro" chains to it. The track "odd" gives its
    // type as a number and its keyframe has no value, which has to pass through the dump as well.
    // Some keyframes leave out easing and option, others give them.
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

// A mistake in the JSON is recorded as a failure with its message, and the empty result lets the
// test go on; callers that need the bytes assert that they are not empty.
std::vector<unsigned char> compile(const std::string& json) {
    std::string error;
    std::optional<LayoutDocument> document = tools::layoutFromJson(json, error);
    EXPECT_TRUE(document) << error;
    return document ? writeLayoutDocument(*document) : std::vector<unsigned char>{};
}

TEST(LayoutJson, CompileDumpCompileGivesTheSameBytes) {
    const std::vector<unsigned char> bytes = compile(everyType());
    ASSERT_FALSE(bytes.empty());
    // The first JSON is not compared with the dumped one, since the same document can be written
    // as JSON in more than one way; the bytes have to agree instead.
    LayoutReadResult read = readLayoutDocument(bytes);
    ASSERT_TRUE(read.document);
    // Comparing the bytes alone would not notice properties missing from both compilations.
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
        {"[1, 2]", "document: not an object"},
        {"{\n  \"root\": }", "not JSON: line 2, column 11: "},
        {R"({"scriptControlled": "yes", "root": {"class": "CCNode"}})",
         "document.scriptControlled: not true or false"},
        {R"({"root": {"class": "CCNode", "children": [3]}})", "root.children[0]: not an object"},
        {R"({"root": {"class": "CCNode", "properties": [7]}})", "root.properties[0]: not an object"},
        {R"({"timelines": [{"id": -1, "name": "t", "duration": 1}], "root": {"class": "CCNode"}})",
         "timelines[0].id: -1 is out of range (0 to 4294967295)"},
        {R"({"timelines": [{"id": 0, "name": "t", "duration": 1, "chainedId": 2147483648}], "root": {"class": "CCNode"}})",
         "timelines[0].chainedId: 2147483648 is out of range (-2147483648 to 2147483647)"},
        {R"({"root": {"class": "CCNode", "member": {"type": -1, "name": "m"}}})",
         "root.member.type: -1 is out of range (0 to 4294967295)"},
        {R"({"root": {"class": "CCNode", "properties": [{"name": "p", "type": "check", "platform": 300, "value": [1]}]}})",
         "root.properties[0].platform: 300 is out of range (0 to 255)"},
        {R"({"root": {"class": "CCNode", "properties": [{"name": "p", "type": "color3", "value": [1, 256, 3]}]}})",
         "root.properties[0].value[1]: 256 is out of range (0 to 255)"},
        {R"({"root": {"class": "CCNode", "properties": [{"name": "p", "type": "blendFunc", "value": [1, 18446744073709551615]}]}})",
         "root.properties[0].value[1]: 18446744073709551615 is out of range (0 to 4294967295)"},
        {R"({"root": {"class": "CCNode", "properties": [{"name": "p", "type": "float", "value": [1e39]}]}})",
         "root.properties[0].value[0]: 1e+39 is out of the range of a float"},
        {R"({"root": {"class": "CCNode", "properties": [{"name": "p", "type": "float", "value": ["NaN 0x00000001"]}]}})",
         "root.properties[0].value[0]: \"NaN 0x00000001\" is not a float"},
        {R"({"root": {"class": "CCNode", "properties": [{"name": "p", "type": "text", "value": ["a\u0000b"]}]}})",
         "root.properties[0].value[0]: a text with a NUL character"},
        // A second document after the first is not left unread.
        {R"({"root": {"class": "CCNode"}} {"root": {"class": "CCSprite"}})", "not JSON: line 1, column 31: "},
        // Nesting past the JSON reader's depth limit is a mistake in the file, not the end of the program.
        {nestedText("[", "]", 100000), "not JSON"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(tools::layoutFromJson(c.json, error)) << c.json;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.json << " gave " << error;
        // The command prints the error as a single line, so it must hold no line break, even where
        // the faulty file has several lines.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// Floats that JSON numbers cannot hold, wherever a float stands, come back with their bits.
TEST(LayoutJson, EveryFloatSurvivesADumpAndACompile) {
    // The bit patterns are NaNs that differ in sign, in the quiet bit and in payload: 0x7f800001
    // is a signalling one and 0xffffffff has every bit set. Negative zero would be lost by a
    // comparison of values, as it equals 0. The last ones try the ends of the range and a number
    // with no exact binary form.
    const float specials[] = {
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        std::bit_cast<float>(uint32_t{0x7fc00000}),
        std::bit_cast<float>(uint32_t{0xffc00000}),
        std::bit_cast<float>(uint32_t{0x7f800001}),
        std::bit_cast<float>(uint32_t{0xffffffff}),
        -0.0f,
        std::numeric_limits<float>::max(),
        -std::numeric_limits<float>::max(),
        std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::min(),
        0.1f,
    };
    for (float special : specials) {
        // The bits are shown and not the value, since the NaNs would look alike in a failure's
        // message.
        SCOPED_TRACE(std::bit_cast<uint32_t>(special));
        LayoutDocument document;
        document.root.className = "CCNode";
        // The reference stays good only while no further timeline is added to the vector.
        LayoutTimelineRecord& timeline = document.timelines.emplace_back();
        timeline.name = "t";
        timeline.duration = special;
        timeline.callbacks.push_back(LayoutCallbackRecord{special, "onBeat:", 2});
        timeline.sounds.push_back(LayoutSoundRecord{special, "tick.wav", special, special, special});
        // The first list of a LayoutValue holds its floats and the third its texts, as the test of
        // texts below uses it.
        document.root.properties.push_back(
            LayoutPropertyRecord{kLayoutFloat, "f", 0, LayoutValue{{special}, {}, {}}});
        LayoutTrackRecord track{"rotation", kLayoutDegrees, {}};
        // The special value stands in two of the keyframe's own fields as well as in its value, as
        // these are written apart from each other.
        track.keyframes.push_back(LayoutKeyframeRecord{special, 2, special, LayoutValue{{special}, {}, {}}});
        document.root.timelines.push_back(LayoutNodeTimelineRecord{0, {track}});

        const std::vector<unsigned char> bytes = writeLayoutDocument(document);
        ASSERT_FALSE(bytes.empty());
        LayoutReadResult read = readLayoutDocument(bytes);
        ASSERT_TRUE(read.document);
        const std::string dumped = tools::layoutToJson(*read.document);
        EXPECT_EQ(compile(dumped), bytes) << dumped;
    }
}

// Texts come back byte for byte, also when they are not UTF-8 (a document may hold any bytes).
TEST(LayoutJson, EveryTextSurvivesADumpAndACompile) {
    // After plain ASCII and valid UTF-8 come a lone Latin-1 byte, two bytes that UTF-8 never uses,
    // an overlong form of NUL and an encoded surrogate. The last text has control characters, a
    // quote and a backslash, which JSON must escape. None holds a NUL byte, which the JSON reader
    // refuses in a text.
    const std::string texts[] = {"plain",
                                 "caf\xc3\xa9",
                                 "Lay\xe5rGradient",
                                 "\xff\xfe",
                                 "\xc0\x80",
                                 "\xed\xa0\x80",
                                 std::string("\x01\x1f\"\\", 4)};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        LayoutDocument document;
        document.root.className = text;
        document.root.memberType = 2;
        document.root.memberName = text;
        LayoutTimelineRecord& timeline = document.timelines.emplace_back();
        timeline.name = text;
        timeline.callbacks.push_back(LayoutCallbackRecord{0, text, 2});
        timeline.sounds.push_back(LayoutSoundRecord{0, text, 1, 0, 1});
        document.root.properties.push_back(
            LayoutPropertyRecord{kLayoutText, text, 0, LayoutValue{{}, {}, {text}}});
        // The track has no keyframes: only its name is under test here.
        document.root.timelines.push_back(
            LayoutNodeTimelineRecord{0, {LayoutTrackRecord{text, kLayoutDegrees, {}}}});
        const std::vector<unsigned char> bytes = writeLayoutDocument(document);
        ASSERT_FALSE(bytes.empty());
        LayoutReadResult read = readLayoutDocument(bytes);
        ASSERT_TRUE(read.document);
        const std::string dumped = tools::layoutToJson(*read.document);
        EXPECT_EQ(compile(dumped), bytes) << dumped;
    }
}

// The command as a user meets it: whatever the file, one line that names it and says what is wrong.
TEST(LayoutJson, TheCommandSaysInOneLineWhatIsWrongWithAFile) {
    char pattern[] = "/tmp/ccbi-command-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    // Returns the path, so the table of cases below can make a file in the very place where it
    // names it as an argument.
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return (folder / name).string();
    };
    // The zero bytes are added as single characters, because a zero inside a plain literal would
    // end the text there. The length byte stands apart from "CCNode" as its escape would otherwise
    // take in the two letters C, which are hex digits.
    const std::string good = std::string("ibcc") + '\x0c' + '\x00' + '\x02' + '\x00' + '\x06' + "CCNode" +
                             std::string("\x01\x02\x01\x01\x01\x01\x01\x01", 8);
    std::string version4 = good;
    version4[4] = '\x14'; // the gamma code of 4
    const std::string missing = (folder / "missing.ccbi").string();
    const std::string json = write("doc.json", R"({"root": {"class": "CCNode"}})");
    const std::string badJson = write("bad.json", R"({"root": {"class": 5}})");
    // The cases run in order and share out.ccbi: the good compile writes it, and the failing ones
    // after it name it as their output too. The dump after the loop therefore also shows that a
    // failed compile left the earlier result readable. The last case names a folder that does not
    // exist; compile does not make it, and the message carries the system's reason.
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string message; // "" for none
    } cases[] = {
        {{"dump", write("good.ccbi", good)}, 0, ""},
        {{"dump", missing}, 1, missing + ": no such file"},
        {{"dump", folder.string()}, 1, folder.string() + ": a folder, not a file"},
        {{"dump", write("empty.ccbi", "")},
         1,
         (folder / "empty.ccbi").string() + ": empty, not a layout document"},
        {{"dump", write("text.ccbi", "hello")},
         1,
         (folder / "text.ccbi").string() + ": not a layout document (it does not start with \"ibcc\")"},
        {{"dump", write("v4.ccbi", version4)},
         1,
         (folder / "v4.ccbi").string() + ": a layout document of version 4; only version 5 is read"},
        {{"dump", write("cut.ccbi", good.substr(0, good.size() - 3))},
         1,
         (folder / "cut.ccbi").string() + ": a damaged layout document"},
        {{"compile", json, (folder / "out.ccbi").string()}, 0, ""},
        {{"compile", missing, (folder / "out.ccbi").string()}, 1, missing + ": no such file"},
        {{"compile", folder.string(), (folder / "out.ccbi").string()},
         1,
         folder.string() + ": a folder, not a file"},
        {{"compile", badJson, (folder / "out.ccbi").string()}, 1, badJson + ": root.class: not a text"},
        {{"compile", json, folder.string()}, 1, folder.string() + ": a folder, not a file"},
        {{"compile", json, (folder / "no" / "out.ccbi").string()},
         1,
         (folder / "no" / "out.ccbi").string() + ": cannot be written (No such file or directory)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        std::vector<std::string> arguments = {"ccbi"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        // The pointers lead into the strings of arguments, so that vector must not change from
        // here until the command has run.
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        std::ostringstream out, err;
        EXPECT_EQ(tools::runLayoutCommand(static_cast<int>(argv.size()), argv.data(), out, err), c.status);
        // Compared whole and not in part: a second line, or any output on the error stream after a
        // success, fails the case.
        EXPECT_EQ(err.str(), c.message.empty() ? "" : c.message + "\n");
    }
    // What compile wrote dumps again.
    std::ostringstream out, err;
    std::string dump = "dump", written = (folder / "out.ccbi").string();
    // The first entry stands where a program's name goes, and the command's own words start at the
    // second.
    char* argv[] = {dump.data(), dump.data(), written.data()};
    EXPECT_EQ(tools::runLayoutCommand(3, argv, out, err), 0) << err.str();
    // Failed EXPECTs do not end the test, so the folder goes after those too.
    std::filesystem::remove_all(folder);
}

} // namespace
