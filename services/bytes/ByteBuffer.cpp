/*
 * Builds and parses binary records in one byte vector. The append functions write at the end,
 * while reads move a separate cursor, so appending does not disturb a read in progress. Number
 * reads get their bytes through take, which checks what remains before it moves the cursor.
 */
#include "services/bytes/ByteBuffer.h"

#include <bit>
#include <cstring>
#include <limits>

ByteBuffer::ByteBuffer(const uint8_t* bytes, size_t length) : m_bytes(bytes, bytes + length) {}

// The value's bytes go in at once: one growth of the buffer, not one per byte.
template <typename T> void ByteBuffer::appendLittleEndian(T value) {
    using Unsigned = std::make_unsigned_t<T>;
    // The unsigned copy keeps the bits of a negative value: -2 as an int16 is 0xFFFE and is stored
    // as FE FF.
    const auto bits = static_cast<Unsigned>(value);
    const size_t at = m_bytes.size();
    m_bytes.resize(at + sizeof(T));
    uint8_t* out = m_bytes.data() + at;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &bits, sizeof(T));
    } else {
        for (size_t i = 0; i < sizeof(T); ++i)
            out[i] = static_cast<uint8_t>(bits >> (8 * i));
    }
}

template <typename T> T ByteBuffer::readLittleEndian() {
    const uint8_t* bytes = take(sizeof(T));
    if (!bytes)
        return 0;
    std::make_unsigned_t<T> bits = 0;
    // For a short, the bytes 34 12 give 0x34 | 0x12 << 8 = 0x1234.
    for (size_t i = 0; i < sizeof(T); ++i)
        bits |= static_cast<std::make_unsigned_t<T>>(bytes[i]) << (8 * i);
    return static_cast<T>(bits);
}

void ByteBuffer::appendInt(int32_t value) {
    appendLittleEndian(value);
}

void ByteBuffer::appendUInt(uint32_t value) {
    appendLittleEndian(value);
}

void ByteBuffer::appendShort(int16_t value) {
    appendLittleEndian(value);
}

void ByteBuffer::appendByte(uint8_t value) {
    m_bytes.push_back(value);
}

void ByteBuffer::appendFloat(float value) {
    // The bit pattern is stored, so no rounding takes place.
    appendLittleEndian(std::bit_cast<uint32_t>(value));
}

void ByteBuffer::appendPoint(float x, float y) {
    appendFloat(x);
    appendFloat(y);
}

void ByteBuffer::appendBytes(const uint8_t* first, const uint8_t* last) {
    // The range must not lie inside this buffer, since growing the vector can move the bytes being
    // copied.
    m_bytes.insert(m_bytes.end(), first, last);
}

void ByteBuffer::insertBytes(size_t position, const uint8_t* first, const uint8_t* last) {
    if (position > m_bytes.size())
        position = m_bytes.size();
    m_bytes.insert(m_bytes.begin() + static_cast<std::ptrdiff_t>(position), first, last);
}

void ByteBuffer::appendString(const std::string& text) {
    // Cutting at the first NUL keeps the count equal to what readString returns: "ab", NUL, "cd"
    // becomes the count 2 and two bytes, six in all.
    size_t length = text.find('\0');
    if (length == std::string::npos)
        length = text.size();
    appendInt(static_cast<int32_t>(length));
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
    appendBytes(bytes, bytes + length);
}

const uint8_t* ByteBuffer::take(size_t count) {
    // The count is compared with what remains instead of being added to the cursor, where a huge
    // value could wrap around.
    if (count > remaining()) {
        m_failed = true;
        return nullptr;
    }
    const uint8_t* bytes = m_bytes.data() + m_cursor;
    m_cursor += count;
    return bytes;
}

int32_t ByteBuffer::readInt() {
    return readLittleEndian<int32_t>();
}

uint32_t ByteBuffer::readUInt() {
    return readLittleEndian<uint32_t>();
}

int16_t ByteBuffer::readShort() {
    return readLittleEndian<int16_t>();
}

uint8_t ByteBuffer::readByte() {
    return readLittleEndian<uint8_t>();
}

float ByteBuffer::readFloat() {
    return std::bit_cast<float>(readLittleEndian<uint32_t>());
}

ByteBuffer::Point ByteBuffer::readPoint() {
    // Both coordinates or neither: a point cut off after x reads as nothing.
    if (remaining() < 8) {
        m_failed = true;
        return {};
    }
    Point point;
    point.x = readFloat();
    point.y = readFloat();
    return point;
}

void ByteBuffer::readString(std::string& target) {
    if (remaining() < 4) {
        m_failed = true;
        return;
    }
    size_t start = m_cursor;
    uint32_t length = readUInt();
    if (length >= maxStringLength)
        return;
    const uint8_t* bytes = take(length);
    if (!bytes) {
        // take has marked the failure but left the cursor after the length; going back makes the
        // whole string read as not having happened.
        m_cursor = start;
        return;
    }
    const char* text = reinterpret_cast<const char*>(bytes);
    target.assign(text, strnlen(text, length));
}

std::string ByteBuffer::readStringValue() {
    std::string text;
    readString(text);
    return text;
}

void ByteBuffer::setCursor(int32_t cursor) {
    // The largest size_t makes remaining() 0; cursor() then gives -1 for whichever negative value
    // was set.
    m_cursor = cursor < 0 ? std::numeric_limits<size_t>::max() : static_cast<size_t>(cursor);
}

void ByteBuffer::clear() {
    m_bytes.clear();
    m_cursor = 0;
    m_failed = false;
}
