/*
 * Checks the binary layout format from its smallest pieces up to whole documents, in both
 * directions. Single primitives are compared with the exact bytes they take, then complete
 * documents are written, read back and compared. The fault tests patch bytes of the hand-written
 * minimal document, cut a rich one short, or write records that the reader must turn down. The
 * writer signals a refusal with an empty result, so several tests check for that before they read.
 */
#include "tests/ui/reader/LayoutDocuments.h"

#include "engine/core/files/ByteCursor.h"
#include "engine/core/files/ByteWriter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace engine;
using namespace engine::ui;
using namespace layout_test;

namespace {

using Bytes = std::vector<unsigned char>;

// The smallest whole document: one string "CCNode", no timelines, no auto-play, and a root "CCNode"
// with nothing in it.
const Bytes kMinimalDocument = {
    0x69, 0x62, 0x63, 0x63,             // magic "ibcc"
    0x0C,                               // version: unsigned 5
    0x00,                               // not script-controlled
    0x02,                               // string table: unsigned 1 entry
    0x00, 0x06,                         //   length 6, big-endian
    0x43, 0x43, 0x4E, 0x6F, 0x64, 0x65, //   "CCNode"
    0x01,                               // timelines: unsigned 0
    0x02,                               // auto-play id: signed -1
    0x01,                               // root class name: string 0
    0x01,                               // member assignment: none
    0x01,                               // animated timelines: 0
    0x01,                               // regular properties: 0
    0x01,                               // extra properties: 0
    0x01,                               // children: 0
};

// Each primitive as the bytes it takes, read back from those bytes and written to them. Two
// integers in a row start on their own bytes.
struct PrimitiveCase {
    // Names the case in failure messages, since one loop runs the whole table.
    const char* what;
    Bytes bytes;
    std::function<std::string(LayoutBitReader&)> read;
    std::function<void(LayoutBitWriter&)> write; // null: the reader's side only
    std::string expected;
};

// Six significant digits are enough here: the expected text for a third is made by this same
// function, so both sides are rounded alike.
std::string number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Integers are stored as a run of zero bits followed by the number itself, filled from each byte's
// lowest bit. Unsigned n is stored as n + 1: 5 becomes 6, binary 110, after two zeros, which gives
// 0x0C. Signed numbers are first folded into positive ones: 0 becomes 1, -1 becomes 2, 1 becomes 3
// and -5 becomes 10. The unused bits of the last byte stay zero.
TEST(LayoutPrimitives, EncodeAndDecode) {
    auto u = [](LayoutBitReader& r) { return std::to_string(r.readUnsigned()); };
    auto s = [](LayoutBitReader& r) { return std::to_string(r.readSigned()); };
    auto f = [](LayoutBitReader& r) { return number(r.readFloat()); };
    const float third = 1.0f / 3.0f;
    // Type byte 5 announces a raw float; the loop then appends its four bytes, lowest first,
    // whatever the byte order of the machine running the test.
    Bytes rawThird = {0x05};
    for (int i = 0; i < 4; ++i)
        rawThird.push_back(static_cast<unsigned char>(std::bit_cast<uint32_t>(third) >> (8 * i)));
    const std::vector<PrimitiveCase> cases = {
        {"unsigned 0", {0x01}, u, [](LayoutBitWriter& w) { w.writeUnsigned(0); }, "0"},
        {"unsigned 5", {0x0C}, u, [](LayoutBitWriter& w) { w.writeUnsigned(5); }, "5"},
        {"unsigned 1000 (three bytes)",
         {0x00, 0xBE, 0x04},
         u,
         [](LayoutBitWriter& w) { w.writeUnsigned(1000); },
         "1000"},
        {"signed 0", {0x01}, s, [](LayoutBitWriter& w) { w.writeSigned(0); }, "0"},
        {"signed 1", {0x06}, s, [](LayoutBitWriter& w) { w.writeSigned(1); }, "1"},
        {"signed -1", {0x02}, s, [](LayoutBitWriter& w) { w.writeSigned(-1); }, "-1"},
        {"two integers never share a byte",
         {0x0C, 0x06},
         [](LayoutBitReader& r) {
             // Read into a variable first, because the operands of + may be evaluated in either
             // order and the two reads must follow the bytes.
             const uint32_t first = r.readUnsigned();
             return std::to_string(first) + "," + std::to_string(r.readSigned());
         },
         [](LayoutBitWriter& w) {
             w.writeUnsigned(5);
             w.writeSigned(1);
         },
         "5,1"},
        {"float type 0", {0x00}, f, [](LayoutBitWriter& w) { w.writeFloat(0.0f); }, "0"},
        {"float type 1", {0x01}, f, [](LayoutBitWriter& w) { w.writeFloat(1.0f); }, "1"},
        {"float type 2", {0x02}, f, [](LayoutBitWriter& w) { w.writeFloat(-1.0f); }, "-1"},
        {"float type 3", {0x03}, f, [](LayoutBitWriter& w) { w.writeFloat(0.5f); }, "0.5"},
        {"float type 4: a signed integer",
         {0x04, 0x28},
         f,
         [](LayoutBitWriter& w) { w.writeFloat(-5.0f); },
         "-5"},
        {"float type 5: four bytes", rawThird, f, [&](LayoutBitWriter& w) { w.writeFloat(third); },
         number(third)},
        {"float type 9 reads four bytes too", {0x09, 0x00, 0x00, 0x80, 0x3F}, f, nullptr, "1"},
        {"string entry with a NUL inside",
         {0x00, 0x05, 'a', 'b', 0x00, 'c', 'd', 0x01},
         [](LayoutBitReader& r) {
             // The text ends at the NUL, but the stated length of 5 is consumed in full. The
             // integer after it is then read from the byte behind 'd'; stopping early would make
             // the following data shift.
             std::string text = r.readStringEntry();
             return text + "|" + std::to_string(r.readUnsigned());
         },
         nullptr,
         "ab|0"},
        {"empty string entry",
         {0x00, 0x00},
         [](LayoutBitReader& r) { return "[" + r.readStringEntry() + "]"; },
         [](LayoutBitWriter& w) { w.writeStringEntry(""); },
         "[]"},
    };
    for (const PrimitiveCase& c : cases) {
        ByteCursor cursor(c.bytes.data(), c.bytes.size());
        LayoutBitReader reader(cursor);
        EXPECT_EQ(c.read(reader), c.expected) << c.what;
        EXPECT_FALSE(reader.failed()) << c.what;
        // Nothing may be left over: a reader that stops short gives the right value here but would
        // misread the next field in a document.
        EXPECT_EQ(cursor.remaining(), 0u) << c.what;
        if (c.write) {
            ByteWriter out;
            LayoutBitWriter writer(out);
            c.write(writer);
            EXPECT_EQ(out.data(), c.bytes) << c.what;
        }
    }
}

// The cases aim at different primitives, so the loop tries an integer, then a float, then a
// string, until one fails. For the bytes 05 00 00 the integer reads as 0 without trouble, and the
// float fails because two of its four bytes are absent.
TEST(LayoutPrimitives, ReadsPastTheEndFail) {
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"no one bit before the end", {0x00, 0x00}},
        {"value bits past the end", {0x00}},
        {"raw float cut short", {0x05, 0x00, 0x00}},
        {"string longer than its bytes", {0x00, 0x04, 'a'}},
    };
    for (const auto& [what, bytes] : cases) {
        ByteCursor cursor(bytes.data(), bytes.size());
        LayoutBitReader reader(cursor);
        reader.readUnsigned();
        if (!reader.failed()) {
            // The previous attempt moved the cursor, so the next primitive has to start again from
            // the first byte.
            cursor.seek(0);
            reader.readFloat();
        }
        if (!reader.failed()) {
            cursor.seek(0);
            reader.readStringEntry();
        }
        EXPECT_TRUE(reader.failed()) << what;
    }
}

TEST(LayoutDocumentFormat, MinimalDocumentReadsAndIsWrittenTheSame) {
    LayoutReadResult result = readLayoutDocument(kMinimalDocument);
    ASSERT_TRUE(result.document);
    EXPECT_EQ(result.document->root.className, "CCNode");
    EXPECT_EQ(result.document->autoPlayId, -1);
    // Equal bytes also pin down the writer's choices, such as the string table holding the name
    // used here once.
    EXPECT_EQ(writeLayoutDocument(*result.document), kMinimalDocument);
}

TEST(LayoutDocumentFormat, HeaderFaults) {
    Bytes version4 = kMinimalDocument;
    // The version follows the four magic bytes, hence index 4.
    version4[4] = 0x14; // unsigned 4
    LayoutReadResult old = readLayoutDocument(version4);
    EXPECT_FALSE(old.document);
    EXPECT_EQ(old.error, LayoutReadError::BadVersion);
    // The version found is reported along with the error, so a caller can say which one the file
    // has.
    EXPECT_EQ(old.version, 4u);

    Bytes magic = kMinimalDocument;
    // The magic is compared by case: 'I' in place of 'i' is enough to turn the file down.
    magic[0] = 'I';
    EXPECT_EQ(readLayoutDocument(magic).error, LayoutReadError::BadMagic);
    EXPECT_EQ(readLayoutDocument({}).error, LayoutReadError::NoBytes);
}

// A document that uses every property type, a timeline with callback and sound keyframes, and
// tracks of every kind of keyframe value.
LayoutDocument richDocument() {
    LayoutDocument d;
    // The first timeline chains to id 1 and the second to itself, so both a reference forward and
    // one to the own id are stored.
    LayoutTimelineRecord t = timeline(0, "intro", 2.0f, 1);
    t.callbacks.push_back({0.5f, "onBeat:", 2});
    t.sounds.push_back({1.0f, "click.wav", 1.0f, 0.0f, 0.75f});
    d.timelines.push_back(t);
    d.timelines.push_back(timeline(1, "loop", 1.5f, 1));
    d.autoPlayId = 0;
    std::vector<LayoutPropertyRecord> all;
    for (uint32_t type = 0; type < kLayoutPropertyTypeCount; ++type) {
        LayoutValue v;
        // The shape string has one letter per component: 'f' adds a float, 's' a string and the
        // others an integer. The value built this way has the parts that the writer expects for
        // its type.
        for (const char* kind = layoutValueShape(type); *kind; ++kind) {
            if (*kind == 'f')
                v.floats.push_back(static_cast<float>(v.floats.size()) * 1.25f - 0.1f);
            else if (*kind == 's')
                v.strings.push_back("text" + std::to_string(type));
            else if (*kind == 'i')
                v.integers.push_back(-7);
            else
                v.integers.push_back(3);
        }
        // Type 4 alone gets platform 2, so a platform byte other than 0 is covered as well.
        all.push_back(property(type, std::string("p") + layoutPropertyTypeLabel(type), v, type == 4 ? 2 : 0));
    }
    d.root = node("CCNode", all, {node("CCSprite")});
    d.root.memberType = 2;
    d.root.memberName = "root";
    d.root.extraProperties.push_back(property(kLayoutFloat, "extra", value({2.5f})));
    LayoutNodeTimelineRecord tracks;
    tracks.id = 0;
    // The entries cover keyframes with floats, integers and strings, and a texture keyframe with
    // no value at all. The second position keyframe and the opacity one use an easing other than
    // the builder's default.
    tracks.tracks = {
        track("position", kLayoutPosition,
              {keyframe(0.0f, value({1, 2})), keyframe(1.0f, value({3, 4}), 2, 2.0f)}),
        track("rotation", kLayoutDegrees, {keyframe(0.0f, value({350}))}),
        track("visible", kLayoutCheck, {keyframe(0.0f, value({}, {1}))}),
        track("displayFrame", kLayoutSpriteFrame, {keyframe(0.0f, value({}, {}, {"a/s.plist", "f.png"}))}),
        track("opacity", kLayoutByte, {keyframe(0.0f, value({}, {128}), 0)}),
        track("color", kLayoutColor3, {keyframe(0.0f, value({}, {1, 2, 3}))}),
        track("other", kLayoutTexture, {keyframe(0.25f, value({}))}),
    };
    // The tracks hang on the child, so reading them back also shows that nested nodes keep their
    // own timelines.
    d.root.children[0].timelines.push_back(tracks);
    return d;
}

TEST(LayoutDocumentFormat, EveryRecordSurvivesWritingAndReading) {
    const LayoutDocument d = richDocument();
    const Bytes bytes = writeLayoutDocument(d);
    ASSERT_FALSE(bytes.empty());
    LayoutReadResult back = readLayoutDocument(bytes);
    ASSERT_TRUE(back.document);
    EXPECT_EQ(*back.document, d);
    // Writing the copy must give the same bytes, which shows that the output depends on the
    // content alone.
    EXPECT_EQ(writeLayoutDocument(*back.document), bytes);
}

TEST(LayoutDocumentFormat, EveryPrefixOfADocumentIsDamaged) {
    const Bytes bytes = writeLayoutDocument(richDocument());
    // The loop stops before the full size, as the whole document is valid. Only the absence of a
    // document is checked, because the error differs with the length: no bytes at all is NoBytes,
    // not Damaged.
    for (size_t length = 0; length < bytes.size(); ++length) {
        LayoutReadResult result = readLayoutDocument(std::span(bytes.data(), length));
        EXPECT_FALSE(result.document) << length;
    }
}

TEST(LayoutDocumentFormat, DamageInsideTheDocument) {
    // The minimal document's root given one property of type 28, named "CCNode", platform 0.
    Bytes unknownType = kMinimalDocument;
    // Index 20 holds the count of regular properties and 21 that of the extra ones. The records
    // follow both counts, so the new one goes in at 22, just before the count of children.
    unknownType[20] = 0x02;                                                 // regular properties: 1
    unknownType.insert(unknownType.begin() + 22, {0x70, 0x01, 0x01, 0x00}); // unsigned 28, string 0, byte 0
    LayoutReadResult result = readLayoutDocument(unknownType);
    EXPECT_EQ(result.error, LayoutReadError::Damaged);
    // The type that stopped the reading is handed back, so a message can name it.
    EXPECT_EQ(result.unknownPropertyType, 28);

    Bytes badReference = kMinimalDocument;
    // The table has one entry, index 0, so index 1 is the first that points outside it.
    badReference[17] = 0x02; // class name: string 1 of a table of 1
    EXPECT_EQ(readLayoutDocument(badReference).error, LayoutReadError::Damaged);

    LayoutNodeRecord deep = node("CCNode");
    // Wraps the first node kLayoutMaxDepth + 1 times, which makes a chain of kLayoutMaxDepth + 2
    // nodes.
    for (int i = 0; i <= kLayoutMaxDepth; ++i)
        deep = node("CCNode", {}, {deep});
    // Expecting Damaged also shows that the writer did write the deep tree: a refusal would give
    // empty bytes and the error NoBytes.
    EXPECT_EQ(readLayoutDocument(writeLayoutDocument(documentWith(deep))).error, LayoutReadError::Damaged);
}

// A place or a size is a finite number: a node placed at no number, or sized past every float, would
// reach the clipping and the touch areas. Other floats keep what the file says.
TEST(LayoutDocumentFormat, APlaceOrSizeThatIsNoFiniteNumberIsDamage) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        LayoutNodeRecord root;
        bool damaged;
    } cases[] = {
        {"position NaN", node("CCNode", {property(kLayoutPosition, "position", value({nan, 2}, {0}))}), true},
        {"size infinite", node("CCNode", {property(kLayoutSize, "contentSize", value({10, inf}, {0}))}),
         true},
        {"point NaN", node("CCNode", {property(kLayoutPoint, "anchorPoint", value({nan, 0}))}), true},
        {"point lock infinite", node("CCNode", {property(kLayoutPointLock, "anchorPoint", value({-inf, 0}))}),
         true},
        {"position far away but finite",
         node("CCNode", {property(kLayoutPosition, "position", value({0, 2.5e30f}, {0}))}), false},
        {"plain float NaN", node("CCNode", {property(kLayoutFloat, "other", value({nan}))}), false},
    };
    for (const Case& c : cases) {
        const Bytes bytes = writeLayoutDocument(documentWith(c.root));
        // Without this check, empty bytes would read as NoBytes, and the cases that expect no
        // damage would pass for the wrong reason.
        ASSERT_FALSE(bytes.empty()) << c.name;
        EXPECT_EQ(readLayoutDocument(bytes).error == LayoutReadError::Damaged, c.damaged) << c.name;
    }

    // Keyframe values are stored in tracks, apart from a node's properties, so the rule has to
    // hold on that path too.
    LayoutNodeRecord keyed = node("CCNode");
    LayoutNodeTimelineRecord timeline;
    timeline.tracks = {track("position", kLayoutPosition, {keyframe(0.0f, value({nan, 1}))})};
    keyed.timelines.push_back(timeline);
    const Bytes bytes = writeLayoutDocument(documentWith(keyed));
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(readLayoutDocument(bytes).error, LayoutReadError::Damaged) << "a keyframe's position";
}

TEST(LayoutDocumentFormat, WriterRefusesValuesThatDoNotFitTheirType) {
    // One float is too few for a position, which the cases above give as two floats and an
    // integer.
    EXPECT_TRUE(
        writeLayoutDocument(documentWith(node("CCNode", {property(kLayoutPosition, "position", value({1}))})))
            .empty());
    // 256 is one more than a byte can hold; writing it cut down to 0 would change the document
    // without notice.
    EXPECT_TRUE(writeLayoutDocument(
                    documentWith(node("CCNode", {property(kLayoutByte, "opacity", value({}, {256}))})))
                    .empty());
    // 28 is the type the reader reports as unknown, so the writer must not produce it either.
    EXPECT_TRUE(writeLayoutDocument(documentWith(node("CCNode", {property(28, "x", value({}))}))).empty());
}

} // namespace
