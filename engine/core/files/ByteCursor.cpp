/*
 * Decodes numbers, strings and smaller cursors from a run of bytes. Reads go through bytes() to
 * skip(), which tests the bounds before it moves the position, so the typed readers need no checks
 * of their own. unsignedField() assembles every number; the typed readers choose a width and an
 * order and then cast or reinterpret the bits.
 */
#include "engine/core/files/ByteCursor.h"

#include <bit>

namespace engine {

ByteCursor::ByteCursor(const unsigned char* data, size_t length)
    : m_bytes(data ? std::span<const unsigned char>(data, length) : std::span<const unsigned char>()) {}

ByteCursor::ByteCursor(std::span<const unsigned char> bytes) : m_bytes(bytes) {}

bool ByteCursor::skip(size_t count) {
    // Comparing with remaining() instead of adding to the position keeps a huge count from
    // wrapping round: at position 6 of 8, SIZE_MAX is more than 2 and fails.
    if (m_failed || count > remaining()) {
        m_failed = true;
        return false;
    }
    m_position += count;
    return true;
}

bool ByteCursor::seek(size_t position) {
    if (m_failed || position > m_bytes.size()) {
        m_failed = true;
        return false;
    }
    m_position = position;
    return true;
}

uint64_t ByteCursor::unsignedField(size_t width, ByteOrder order) {
    std::span<const unsigned char> field = bytes(width);
    // The callers pass a width of 1, 2, 4 or 8, so an empty field can only mean a failed read.
    if (field.empty())
        return 0;
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) {
        // Bytes 12 34 with width 2: little-endian shifts by 0 and 8 and gives 0x3412, big-endian
        // by 8 and 0 and gives 0x1234. The host's own byte order plays no part.
        const size_t shift = order == ByteOrder::Little ? 8 * i : 8 * (width - 1 - i);
        value |= uint64_t(field[i]) << shift;
    }
    return value;
}

uint8_t ByteCursor::u8() {
    return static_cast<uint8_t>(unsignedField(1, ByteOrder::Little));
}
uint16_t ByteCursor::u16() {
    return static_cast<uint16_t>(unsignedField(2, ByteOrder::Little));
}
uint32_t ByteCursor::u32() {
    return static_cast<uint32_t>(unsignedField(4, ByteOrder::Little));
}
uint64_t ByteCursor::u64() {
    return unsignedField(8, ByteOrder::Little);
}
int8_t ByteCursor::i8() {
    return static_cast<int8_t>(u8());
}
int16_t ByteCursor::i16() {
    return static_cast<int16_t>(u16());
}
int32_t ByteCursor::i32() {
    return static_cast<int32_t>(u32());
}
int64_t ByteCursor::i64() {
    return static_cast<int64_t>(u64());
}
float ByteCursor::f32() {
    return std::bit_cast<float>(u32());
}
double ByteCursor::f64() {
    return std::bit_cast<double>(u64());
}

uint16_t ByteCursor::u16be() {
    return static_cast<uint16_t>(unsignedField(2, ByteOrder::Big));
}
uint32_t ByteCursor::u32be() {
    return static_cast<uint32_t>(unsignedField(4, ByteOrder::Big));
}
uint64_t ByteCursor::u64be() {
    return unsignedField(8, ByteOrder::Big);
}
int16_t ByteCursor::i16be() {
    return static_cast<int16_t>(u16be());
}
int32_t ByteCursor::i32be() {
    return static_cast<int32_t>(u32be());
}
int64_t ByteCursor::i64be() {
    return static_cast<int64_t>(u64be());
}
float ByteCursor::f32be() {
    return std::bit_cast<float>(u32be());
}
double ByteCursor::f64be() {
    return std::bit_cast<double>(u64be());
}

std::span<const unsigned char> ByteCursor::bytes(size_t count) {
    const size_t start = m_position;
    if (!skip(count))
        return {};
    return m_bytes.subspan(start, count);
}

ByteCursor ByteCursor::sub(size_t count) {
    if (m_failed || count > remaining()) {
        m_failed = true;
        // The returned cursor carries the flag too; an empty cursor without it would look like a
        // valid sub(0).
        ByteCursor failed;
        failed.m_failed = true;
        return failed;
    }
    return ByteCursor(bytes(count));
}

bool ByteCursor::expect(std::string_view text) {
    std::span<const unsigned char> field = bytes(text.size());
    // Tests the flag and not the field, because an empty text gives an empty field without
    // failing. After a mismatch the bytes stay consumed.
    if (m_failed)
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (field[i] != static_cast<unsigned char>(text[i]))
            return false;
    return true;
}

std::string ByteCursor::fixedString(size_t count) {
    std::span<const unsigned char> field = bytes(count);
    std::string text(field.begin(), field.end());
    // Bytes after the first NUL are dropped but still consumed. A field without a NUL is kept
    // whole.
    const size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    return text;
}

std::string ByteCursor::prefixedString(int prefixWidth, ByteOrder order) {
    if (prefixWidth != 1 && prefixWidth != 2 && prefixWidth != 4) {
        m_failed = true;
        return {};
    }
    const size_t start = m_position;
    const uint64_t length = unsignedField(size_t(prefixWidth), order);
    if (m_failed)
        return {};
    // Checked before bytes(), which would leave the position behind the prefix: for 05 41 42 and a
    // width of 1, the length 5 exceeds the 2 bytes left, so the position returns to 0.
    if (length > remaining()) {
        m_position = start; // an overrun consumes nothing, the prefix included
        m_failed = true;
        return {};
    }
    std::span<const unsigned char> text = bytes(size_t(length));
    return std::string(text.begin(), text.end());
}

} // namespace engine
