#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A growable byte buffer with a read cursor, in which every binary record of the game is built and
// parsed. Values are little-endian in their natural width without padding: int32, uint32 and float
// in 4 bytes, int16 in 2, a byte in 1; a point is two floats, x then y. A string is an int32 byte
// count followed by the bytes, without terminator.
//
// Reads never go past the end. A read that needs more bytes than remain reads nothing, returns 0
// (a string read leaves its target alone), leaves the cursor where it was and marks the buffer as
// failed. The mark stays until clear(), so a reader checks failed() once after a whole record.
class ByteBuffer {
public:
    struct Point {
        float x = 0.0f;
        float y = 0.0f;
    };

    // Strings announcing this many bytes or more are refused by readString.
    static constexpr uint32_t maxStringLength = 0x40000;

    ByteBuffer() = default;
    ByteBuffer(const uint8_t* bytes, size_t length);

    void appendInt(int32_t value);
    void appendUInt(uint32_t value);
    void appendShort(int16_t value);
    void appendByte(uint8_t value);
    void appendFloat(float value);
    void appendPoint(float x, float y);
    void appendBytes(const uint8_t* first, const uint8_t* last);
    // Inserts before `position` (clamped to the end).
    void insertBytes(size_t position, const uint8_t* first, const uint8_t* last);
    // The int32 length of the text up to its first NUL byte, then those bytes.
    void appendString(const std::string& text);

    int32_t readInt();
    uint32_t readUInt();
    int16_t readShort();
    uint8_t readByte();
    float readFloat();
    Point readPoint();
    // Reads an int32 length n. When n, taken as unsigned, is maxStringLength or more, the cursor
    // stays just past the length and the target is unchanged (the buffer is not marked as failed:
    // the record's own length check finds the damage). Otherwise the n bytes are consumed and the
    // target receives them up to the first NUL byte. Fewer than n remaining bytes is a failed read.
    void readString(std::string& target);
    std::string readStringValue();

    size_t size() const { return m_bytes.size(); }
    size_t remaining() const { return m_cursor < m_bytes.size() ? m_bytes.size() - m_cursor : 0; }
    int32_t cursor() const { return static_cast<int32_t>(m_cursor); }
    // A negative cursor counts as past the end: every following read fails.
    void setCursor(int32_t cursor);
    // Empties the buffer, rewinds the cursor and forgets a failed read.
    void clear();
    bool failed() const { return m_failed; }
    // A reader that finds a value its field cannot hold marks the buffer as an overrun does, so the
    // record's one failed() check sees it.
    void markFailed() { m_failed = true; }

    uint8_t* data() { return m_bytes.data(); }
    const uint8_t* data() const { return m_bytes.data(); }

private:
    // The next `count` bytes, consumed; null (and the buffer marked failed) when fewer remain.
    const uint8_t* take(size_t count);
    template <typename T> T readLittleEndian();
    template <typename T> void appendLittleEndian(T value);

    std::vector<uint8_t> m_bytes;
    size_t m_cursor = 0;
    bool m_failed = false;
};
