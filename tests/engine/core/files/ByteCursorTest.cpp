/*
 * Checks reading fixed-width numbers, strings and spans from a bounded byte buffer, and the writer
 * that produces such bytes. One table of fields drives the first two tests: each row is read and
 * written in both byte orders, then read again from a buffer one byte too short. Reads and writes
 * are compared with literal bytes and values, not with each other, so the same mistake on both
 * sides would still show. A cursor that has overrun stays failed, so separate failure cases each
 * start with a new cursor.
 */
#include "engine/core/files/ByteCursor.h"
#include "engine/core/files/ByteWriter.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

using namespace engine;

namespace {

using Bytes = std::vector<unsigned char>;

// One fixed-width field: its bytes, how each byte order reads and writes it, and the value each
// order gives, as the bits of the value widened to 64 (signed values sign-extended).
struct Field {
    const char* name;
    Bytes bytes;
    // Plain function pointers, so only lambdas without captures fit. Each widens its own type to
    // 64 bits, which lets one comparison serve all widths.
    uint64_t (*readLe)(ByteCursor&);
    uint64_t (*readBe)(ByteCursor&);
    // The writers narrow the value to their own width again, which drops the sign-extended upper
    // bits.
    void (*writeLe)(ByteWriter&, uint64_t);
    void (*writeBe)(ByteWriter&, uint64_t);
    uint64_t little;
    uint64_t big;
};

// Keeps the sign when widening: an int8_t of -2 becomes 0xFFFFFFFFFFFFFFFE, the form in which the
// table holds signed values.
uint64_t bitsOf(int64_t value) {
    return static_cast<uint64_t>(value);
}

// The byte patterns give a different value in each order wherever a field has more than one byte.
// For i16, FF FE is 0xFEFF or -257 with the low byte first, and 0xFFFE or -2 with the high byte
// first. Floats are held as their bits, so they are compared exactly. The one-byte rows use the
// same call for both orders.
const Field kFields[] = {
    {"u8",
     {0xAB},
     [](ByteCursor& c) -> uint64_t { return c.u8(); },
     [](ByteCursor& c) -> uint64_t { return c.u8(); },
     [](ByteWriter& w, uint64_t v) { w.u8(uint8_t(v)); },
     [](ByteWriter& w, uint64_t v) { w.u8(uint8_t(v)); },
     0xAB,
     0xAB},
    {"u16",
     {0x01, 0x02},
     [](ByteCursor& c) -> uint64_t { return c.u16(); },
     [](ByteCursor& c) -> uint64_t { return c.u16be(); },
     [](ByteWriter& w, uint64_t v) { w.u16(uint16_t(v)); },
     [](ByteWriter& w, uint64_t v) { w.u16be(uint16_t(v)); },
     0x0201,
     0x0102},
    {"u32",
     {0x01, 0x02, 0x03, 0x04},
     [](ByteCursor& c) -> uint64_t { return c.u32(); },
     [](ByteCursor& c) -> uint64_t { return c.u32be(); },
     [](ByteWriter& w, uint64_t v) { w.u32(uint32_t(v)); },
     [](ByteWriter& w, uint64_t v) { w.u32be(uint32_t(v)); },
     0x04030201,
     0x01020304},
    {"u64",
     {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88},
     [](ByteCursor& c) -> uint64_t { return c.u64(); },
     [](ByteCursor& c) -> uint64_t { return c.u64be(); },
     [](ByteWriter& w, uint64_t v) { w.u64(v); },
     [](ByteWriter& w, uint64_t v) { w.u64be(v); },
     0x8807060504030201,
     0x0102030405060788},
    {"i8",
     {0xFE},
     [](ByteCursor& c) { return bitsOf(c.i8()); },
     [](ByteCursor& c) { return bitsOf(c.i8()); },
     [](ByteWriter& w, uint64_t v) { w.i8(int8_t(v)); },
     [](ByteWriter& w, uint64_t v) { w.i8(int8_t(v)); },
     bitsOf(-2),
     bitsOf(-2)},
    {"i16",
     {0xFF, 0xFE},
     [](ByteCursor& c) { return bitsOf(c.i16()); },
     [](ByteCursor& c) { return bitsOf(c.i16be()); },
     [](ByteWriter& w, uint64_t v) { w.i16(int16_t(v)); },
     [](ByteWriter& w, uint64_t v) { w.i16be(int16_t(v)); },
     bitsOf(-257),
     bitsOf(-2)},
    {"i32",
     {0xFF, 0xFF, 0xFF, 0xFE},
     [](ByteCursor& c) { return bitsOf(c.i32()); },
     [](ByteCursor& c) { return bitsOf(c.i32be()); },
     [](ByteWriter& w, uint64_t v) { w.i32(int32_t(v)); },
     [](ByteWriter& w, uint64_t v) { w.i32be(int32_t(v)); },
     bitsOf(-16777217),
     bitsOf(-2)},
    {"i64",
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE},
     [](ByteCursor& c) { return bitsOf(c.i64()); },
     [](ByteCursor& c) { return bitsOf(c.i64be()); },
     [](ByteWriter& w, uint64_t v) { w.i64(int64_t(v)); },
     [](ByteWriter& w, uint64_t v) { w.i64be(int64_t(v)); },
     0xFEFFFFFFFFFFFFFF,
     bitsOf(-2)},
    // 0x3FC00000 is 1.5f; read the other way round the same bytes are a denormal.
    {"f32",
     {0x3F, 0xC0, 0x00, 0x00},
     [](ByteCursor& c) -> uint64_t { return std::bit_cast<uint32_t>(c.f32()); },
     [](ByteCursor& c) -> uint64_t { return std::bit_cast<uint32_t>(c.f32be()); },
     [](ByteWriter& w, uint64_t v) { w.f32(std::bit_cast<float>(uint32_t(v))); },
     [](ByteWriter& w, uint64_t v) { w.f32be(std::bit_cast<float>(uint32_t(v))); },
     0x0000C03F,
     std::bit_cast<uint32_t>(1.5f)},
    {"f64",
     {0x3F, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
     [](ByteCursor& c) { return std::bit_cast<uint64_t>(c.f64()); },
     [](ByteCursor& c) { return std::bit_cast<uint64_t>(c.f64be()); },
     [](ByteWriter& w, uint64_t v) { w.f64(std::bit_cast<double>(v)); },
     [](ByteWriter& w, uint64_t v) { w.f64be(std::bit_cast<double>(v)); },
     0xF83F,
     std::bit_cast<uint64_t>(1.5)},
};

TEST(ByteCursor, EveryWidthReadsAndWritesInBothByteOrders) {
    for (const Field& f : kFields) {
        SCOPED_TRACE(f.name);
        ByteCursor little(f.bytes.data(), f.bytes.size());
        EXPECT_EQ(f.readLe(little), f.little);
        // The read must consume exactly the width of the field.
        EXPECT_EQ(little.position(), f.bytes.size());
        EXPECT_FALSE(little.failed());
        ByteCursor big(f.bytes.data(), f.bytes.size());
        EXPECT_EQ(f.readBe(big), f.big);
        EXPECT_FALSE(big.failed());

        // Writers append, so each order needs its own to be compared with the bare field.
        ByteWriter littleOut, bigOut;
        f.writeLe(littleOut, f.little);
        f.writeBe(bigOut, f.big);
        EXPECT_EQ(littleOut.data(), f.bytes);
        EXPECT_EQ(bigOut.data(), f.bytes);
    }
}

// One byte short of every width: the read gives zero, consumes nothing and fails the cursor, and
// the failure sticks although a byte is left for a one-byte read.
TEST(ByteCursor, AnOverrunAtAnyWidthFailsAndTheFailureSticks) {
    for (const Field& f : kFields) {
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE(std::string(f.name) + (bigEndian ? " be" : " le"));
            Bytes bytes(f.bytes.begin(), f.bytes.end() - 1);
            bytes.push_back(0x7F); // a trailing byte that makes the field fit again after one u8
            // The cursor is told of one byte less than the vector holds. A read that ignored this
            // length would pick up the 0x7F and give a value other than zero.
            ByteCursor c(bytes.data(), f.bytes.size() - 1);
            EXPECT_EQ(bigEndian ? f.readBe(c) : f.readLe(c), 0u);
            EXPECT_TRUE(c.failed());
            EXPECT_EQ(c.position(), 0u);
            EXPECT_EQ(c.u8(), 0u) << "a later read that would fit";
            // Once the cursor has failed, even requests for zero bytes are refused, and seeking
            // back to the start does not clear the failure.
            EXPECT_TRUE(c.bytes(0).empty());
            EXPECT_FALSE(c.skip(0));
            EXPECT_FALSE(c.seek(0));
            EXPECT_TRUE(c.failed());
        }
    }
}

TEST(ByteCursor, PositionSkipSeekAndSpansStayInBounds) {
    const Bytes bytes = {'P', 'V', 'R', '!', 1, 2, 3, 4, 5, 6};
    ByteCursor c(bytes.data(), bytes.size());
    EXPECT_EQ(c.size(), 10u);
    EXPECT_TRUE(c.expect("PVR!"));
    EXPECT_EQ(c.remaining(), 6u);
    EXPECT_TRUE(c.skip(2));
    std::span<const unsigned char> run = c.bytes(3);
    ASSERT_EQ(run.size(), 3u);
    // The signature took 4 bytes and the skip 2, so the span starts at offset 6 of the caller's
    // buffer. It is valid only as long as that buffer.
    EXPECT_EQ(run.data(), bytes.data() + 6); // in place, not a copy
    // The position just past the last byte is allowed, and an empty span there is not an overrun.
    EXPECT_TRUE(c.seek(10));
    EXPECT_EQ(c.remaining(), 0u);
    EXPECT_TRUE(c.bytes(0).empty());
    EXPECT_FALSE(c.failed());
    EXPECT_TRUE(c.seek(1));
    EXPECT_FALSE(c.expect("PVR")) << "a mismatch";
    EXPECT_FALSE(c.failed()) << "a mismatch is not an overrun";

    // Each step returns true if the overrun went unnoticed, so the loop below expects false from
    // all of them. The span of 7 bytes would fit the whole buffer of 10 but not the 6 left after
    // the skip, so the check has to use what remains. The signature matches the last two bytes and
    // fails for want of a third.
    struct Case {
        const char* what;
        bool (*step)(ByteCursor&);
    } overruns[] = {
        {"skip past the end", [](ByteCursor& c) { return c.skip(11); }},
        {"seek past the end", [](ByteCursor& c) { return c.seek(11); }},
        {"a span past the end", [](ByteCursor& c) { return !c.bytes(11).empty(); }},
        {"a span of every byte but more than remain",
         [](ByteCursor& c) { return c.skip(4) && !c.bytes(7).empty(); }},
        {"a signature past the end", [](ByteCursor& c) { return c.skip(8) && c.expect("\x05\x06\x07"); }},
        {"a sub-cursor past the end", [](ByteCursor& c) { return !c.sub(11).failed(); }},
        {"a width that is none", [](ByteCursor& c) { return !c.prefixedString(3).empty() || !c.failed(); }},
    };
    for (const Case& o : overruns) {
        SCOPED_TRACE(o.what);
        ByteCursor cursor(bytes.data(), bytes.size());
        EXPECT_FALSE(o.step(cursor));
        EXPECT_TRUE(cursor.failed());
        // A refused step must not leave the position beyond the end.
        EXPECT_LE(cursor.position(), cursor.size());
    }

    ByteCursor empty(nullptr, 5); // no bytes at all, whatever the length says
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.u8(), 0u);
    EXPECT_TRUE(empty.failed());
}

TEST(ByteCursor, ASubCursorCoversItsChunkOnly) {
    const Bytes bytes = {3, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD};
    ByteCursor c(bytes.data(), bytes.size());
    // The inner call runs first: it reads the length 3 and moves to offset 4. The sub-cursor then
    // covers offsets 4 to 6, and the parent moves on to 7.
    ByteCursor chunk = c.sub(c.u32());
    EXPECT_EQ(chunk.size(), 3u);
    EXPECT_EQ(c.position(), 7u);
    EXPECT_EQ(chunk.u16be(), 0xAABBu);
    // One byte of the chunk is left, and the 0xDD behind it belongs to the parent, so a two-byte
    // read fails.
    EXPECT_EQ(chunk.u16(), 0u) << "the chunk ends before the parent's last byte";
    EXPECT_TRUE(chunk.failed());
    // A failure in the sub-cursor does not spread to its parent, which can go on after a bad
    // chunk.
    EXPECT_FALSE(c.failed());
    EXPECT_EQ(c.u8(), 0xDDu);
}

TEST(ByteCursor, StringsFixedAndPrefixed) {
    ByteWriter w;
    // A fixed field is filled up with zeros when the text is shorter and cut without a terminator
    // when it is longer.
    w.fixedString("abc", 6);
    w.fixedString("truncated", 4);
    EXPECT_TRUE(w.prefixedString("one", 1));
    // The byte order applies to the length prefix only. Without it the prefix is written low byte
    // first, as in the 4, 0, 0, 0 expected below.
    EXPECT_TRUE(w.prefixedString("two", 2, ByteOrder::Big));
    EXPECT_TRUE(w.prefixedString("", 4));
    EXPECT_TRUE(w.prefixedString("four", 4));
    EXPECT_FALSE(w.prefixedString(std::string(256, 'x'), 1)) << "the length does not fit one byte";
    EXPECT_FALSE(w.prefixedString("x", 3));
    // The two refused strings leave no trace here: nothing is written, not even a prefix.
    const Bytes expected = {'a', 'b', 'c', 0, 0, 0, 't', 'r', 'u', 'n', 3, 'o', 'n', 'e', 0,  3,
                            't', 'w', 'o', 0, 0, 0, 0,   4,   0,   0,   0, 'f', 'o', 'u', 'r'};
    ASSERT_EQ(w.data(), expected);

    ByteCursor c(expected.data(), expected.size());
    // Reading drops the padding, so the result has 3 characters although 6 bytes are consumed.
    EXPECT_EQ(c.fixedString(6), "abc");
    EXPECT_EQ(c.fixedString(4), "trun");
    EXPECT_EQ(c.prefixedString(1), "one");
    EXPECT_EQ(c.prefixedString(2, ByteOrder::Big), "two");
    EXPECT_EQ(c.prefixedString(4), "");
    EXPECT_EQ(c.prefixedString(4), "four");
    EXPECT_FALSE(c.failed());
    EXPECT_EQ(c.remaining(), 0u);

    // A prefix that claims more than remains: nothing is consumed, the prefix included.
    const Bytes cut = {5, 'a', 'b'};
    ByteCursor shortText(cut.data(), cut.size());
    EXPECT_EQ(shortText.prefixedString(1), "");
    EXPECT_TRUE(shortText.failed());
    EXPECT_EQ(shortText.position(), 0u);
    // Needs a new cursor, as the first has failed. The field asks for 4 bytes and only 3 are
    // there.
    ByteCursor shortField(cut.data(), cut.size());
    EXPECT_EQ(shortField.fixedString(4), "");
    EXPECT_TRUE(shortField.failed());
}

TEST(ByteWriter, TakeEmptiesTheWriter) {
    ByteWriter w;
    // Written high byte first, the number comes out as the bytes 50 56 52 03, which are "PVR" and
    // 3.
    w.u32be(0x50565203);
    // Adds the bare characters, with neither a length nor a terminating zero.
    w.text("ab");
    const unsigned char tail[] = {9, 8};
    w.bytes(tail);
    EXPECT_EQ(w.take(), (Bytes{'P', 'V', 'R', 3, 'a', 'b', 9, 8}));
    EXPECT_EQ(w.size(), 0u);
}

} // namespace
