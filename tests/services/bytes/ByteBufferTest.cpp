/*
 * Fixes the byte layout of a ByteBuffer and what its reads do when the data is short or damaged.
 * Tables of cases append to an empty buffer or read from one built over literal bytes, then look
 * at the content, the cursor and the failed flag. A read that fits moves the cursor by its width;
 * one that does not leaves the cursor alone and sets the flag, which lasts until clear(). Strings
 * carry a 32-bit length in front and have a refusal rule of their own.
 */
#include "services/bytes/ByteBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Copies from the start to size() whatever the cursor says, so it shows the whole content even
// after reads.
Bytes contentOf(const ByteBuffer& buffer) {
    return Bytes(buffer.data(), buffer.data() + buffer.size());
}

// The callers keep bytes alive for as long as they use the buffer.
ByteBuffer bufferOf(const Bytes& bytes) {
    return ByteBuffer(bytes.data(), bytes.size());
}

// Each value written on its own, its bytes, and the read that gives it back.
TEST(ByteBufferTest, ValuesAreLittleEndianInTheirNaturalWidth) {
    struct Case {
        const char* name;
        std::function<void(ByteBuffer&)> append;
        Bytes bytes;
        std::function<void(ByteBuffer&)> readAndCheck;
    };
    // The expected bytes follow from the value: -300 is 0xFED4 in 16 bits, so D4 comes before FE,
    // and 1.5f is 0x3FC00000, so it ends in C0 3F. A point is two floats, x first.
    const Case cases[] = {
        {"int32",
         [](ByteBuffer& b) { b.appendInt(-2); },
         {0xFE, 0xFF, 0xFF, 0xFF},
         [](ByteBuffer& b) { EXPECT_EQ(b.readInt(), -2); }},
        {"int32 order",
         [](ByteBuffer& b) { b.appendInt(0x12345678); },
         {0x78, 0x56, 0x34, 0x12},
         [](ByteBuffer& b) { EXPECT_EQ(b.readInt(), 0x12345678); }},
        {"uint32",
         [](ByteBuffer& b) { b.appendUInt(0xCAFEF00D); },
         {0x0D, 0xF0, 0xFE, 0xCA},
         [](ByteBuffer& b) { EXPECT_EQ(b.readUInt(), 0xCAFEF00Du); }},
        {"int16",
         [](ByteBuffer& b) { b.appendShort(-300); },
         {0xD4, 0xFE},
         [](ByteBuffer& b) { EXPECT_EQ(b.readShort(), -300); }},
        {"byte",
         [](ByteBuffer& b) { b.appendByte(0xA5); },
         {0xA5},
         [](ByteBuffer& b) { EXPECT_EQ(b.readByte(), 0xA5); }},
        {"float",
         [](ByteBuffer& b) { b.appendFloat(1.5f); },
         {0x00, 0x00, 0xC0, 0x3F},
         [](ByteBuffer& b) { EXPECT_EQ(b.readFloat(), 1.5f); }},
        {"point",
         [](ByteBuffer& b) { b.appendPoint(-2.0f, 0.25f); },
         {0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x80, 0x3E},
         [](ByteBuffer& b) {
             ByteBuffer::Point p = b.readPoint();
             EXPECT_EQ(p.x, -2.0f);
             EXPECT_EQ(p.y, 0.25f);
         }},
        {"string",
         [](ByteBuffer& b) { b.appendString("abc"); },
         {0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c'},
         [](ByteBuffer& b) { EXPECT_EQ(b.readStringValue(), "abc"); }},
        {"empty string",
         [](ByteBuffer& b) { b.appendString(""); },
         {0x00, 0x00, 0x00, 0x00},
         [](ByteBuffer& b) { EXPECT_EQ(b.readStringValue(), ""); }},
        {"string up to its NUL",
         [](ByteBuffer& b) { b.appendString(std::string("ab\0cd", 5)); },
         {0x02, 0x00, 0x00, 0x00, 'a', 'b'},
         [](ByteBuffer& b) { EXPECT_EQ(b.readStringValue(), "ab"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteBuffer written;
        c.append(written);
        EXPECT_EQ(contentOf(written), c.bytes);
        // Reads from the literal bytes rather than from written, so a matching mistake in writing
        // and reading cannot cancel out.
        ByteBuffer read = bufferOf(c.bytes);
        c.readAndCheck(read);
        // The cursor at the end proves that the read took the exact width, with no padding and no
        // terminator after a string.
        EXPECT_EQ(read.cursor(), static_cast<int32_t>(c.bytes.size()));
        EXPECT_FALSE(read.failed());
    }
}

// Two kinds of bad length differ. A refused one, 0x40000 or more, moves the cursor past the four
// length bytes and does not fail the record. An accepted one with too few bytes behind it fails
// and puts the cursor back before the length. 0x3FFFF is the largest accepted, so it lands in the
// second kind.
TEST(ByteBufferTest, StringReads) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::string text; // the target starts as "old"
        int32_t cursor;
        bool failed;
    };
    const Case cases[] = {
        {"three bytes", {0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c'}, "abc", 7, false},
        {"empty", {0x00, 0x00, 0x00, 0x00}, "", 4, false},
        // An embedded NUL shortens the text, but all announced bytes are consumed.
        {"embedded NUL", {0x03, 0x00, 0x00, 0x00, 'a', 0x00, 'c'}, "a", 7, false},
        // Lengths of 0x40000 and more (negative ones too) are refused past the length.
        {"0x40000", {0x00, 0x00, 0x04, 0x00, 'a'}, "old", 4, false},
        {"negative", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, "old", 4, false},
        {"0x3FFFF past the end", {0xFF, 0xFF, 0x03, 0x00, 'a'}, "old", 0, true},
        {"one byte short", {0x04, 0x00, 0x00, 0x00, 'a', 'b', 'c'}, "old", 0, true},
        {"length cut off", {0x03, 0x00, 0x00}, "old", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteBuffer buffer = bufferOf(c.bytes);
        // A starting text shows whether the read touched its target: the empty string replaces it,
        // while a refused or failed read leaves "old".
        std::string target = "old";
        buffer.readString(target);
        EXPECT_EQ(target, c.text);
        EXPECT_EQ(buffer.cursor(), c.cursor);
        EXPECT_EQ(buffer.failed(), c.failed);
    }
}

// Every read of more bytes than remain fails the record: nothing is read, the value is 0, the
// cursor stays, and the buffer says so until it is cleared. The bytes live in a heap block of their
// own so that AddressSanitizer catches any read past them.
TEST(ByteBufferTest, ReadsPastTheEndFailAndReadNothing) {
    struct Case {
        const char* name;
        size_t available;
        std::function<bool(ByteBuffer&)> readGivesZero;
    };
    const Case cases[] = {
        {"int32 of 3", 3, [](ByteBuffer& b) { return b.readInt() == 0; }},
        {"uint32 of 0", 0, [](ByteBuffer& b) { return b.readUInt() == 0; }},
        {"int16 of 1", 1, [](ByteBuffer& b) { return b.readShort() == 0; }},
        {"byte of 0", 0, [](ByteBuffer& b) { return b.readByte() == 0; }},
        {"float of 2", 2, [](ByteBuffer& b) { return b.readFloat() == 0.0f; }},
        {"point of 7", 7,
         [](ByteBuffer& b) {
             ByteBuffer::Point p = b.readPoint();
             return p.x == 0.0f && p.y == 0.0f;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The spare byte keeps the block from being empty in the rows with 0 available. Filled
        // with 0x7F, it would give a non-zero value to a read that took it, so the zero check
        // notices an overrun of one byte.
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[c.available + 1]);
        std::memset(bytes.get(), 0x7F, c.available + 1);
        ByteBuffer buffer(bytes.get(), c.available);
        EXPECT_TRUE(c.readGivesZero(buffer));
        EXPECT_TRUE(buffer.failed());
        EXPECT_EQ(buffer.cursor(), 0);
    }
}

// The five bytes hold one int and one byte. The second readInt finds one of its four bytes and
// leaves the cursor at 4, which is why readByte can still fetch the 2.
TEST(ByteBufferTest, AFailedReadStaysVisibleUntilCleared) {
    const Bytes bytes = {0x01, 0x00, 0x00, 0x00, 0x02};
    ByteBuffer buffer = bufferOf(bytes);
    EXPECT_EQ(buffer.readInt(), 1);
    EXPECT_EQ(buffer.readInt(), 0);  // one byte left
    EXPECT_EQ(buffer.readByte(), 2); // later reads that fit still work ...
    EXPECT_TRUE(buffer.failed());    // ... but the record stays failed
    // Drops the content along with the flag, so the buffer can be used for a new record.
    buffer.clear();
    EXPECT_FALSE(buffer.failed());
    EXPECT_EQ(buffer.size(), 0u);
    // A 9 in the buffer makes the 0 read below mean that nothing was read, not that a zero was
    // stored.
    buffer.appendByte(9);
    buffer.setCursor(-1); // a cursor before the start reads nothing
    EXPECT_EQ(buffer.readByte(), 0);
    EXPECT_TRUE(buffer.failed());
}

TEST(ByteBufferTest, InsertingAndAppendingRanges) {
    const uint8_t head[] = {1, 2};
    const uint8_t tail[] = {5, 6};
    const uint8_t middle[] = {3, 4};
    ByteBuffer buffer;
    buffer.appendBytes(std::begin(head), std::end(head));
    buffer.appendBytes(std::begin(tail), std::end(tail));
    // Index 2 lies between head and tail, so {1, 2, 5, 6} becomes {1, 2, 3, 4, 5, 6}.
    buffer.insertBytes(2, std::begin(middle), std::end(middle));
    // The end of a range is exclusive, so this adds the single byte 1. Index 99 is beyond the size
    // of 6 and is taken as 6.
    buffer.insertBytes(99, std::begin(head), std::begin(head) + 1); // past the end: at the end
    EXPECT_EQ(contentOf(buffer), (Bytes{1, 2, 3, 4, 5, 6, 1}));
}

} // namespace
