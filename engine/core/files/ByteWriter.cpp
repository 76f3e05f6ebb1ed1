/*
 * Encodes numbers and strings at the end of one growing byte vector. The typed writers cast signed
 * values and reinterpret floating-point ones as unsigned integers of the same width, and
 * unsignedField() splits those into bytes in the chosen order. The bytes collect until take()
 * moves them out, after which the writer can be used again.
 */
#include "engine/core/files/ByteWriter.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace engine {

std::vector<unsigned char> ByteWriter::take() {
    std::vector<unsigned char> bytes = std::move(m_bytes);
    m_bytes.clear();
    return bytes;
}

void ByteWriter::unsignedField(uint64_t value, size_t width, ByteOrder order) {
    for (size_t i = 0; i < width; ++i) {
        const size_t shift = order == ByteOrder::Little ? 8 * i : 8 * (width - 1 - i);
        // The cast keeps the low byte of the shifted value: 0x1234 with width 2 in big-endian
        // order shifts by 8 and then 0, and appends 12 34.
        m_bytes.push_back(static_cast<unsigned char>(value >> shift));
    }
}

void ByteWriter::u8(uint8_t value) {
    unsignedField(value, 1, ByteOrder::Little);
}
void ByteWriter::u16(uint16_t value) {
    unsignedField(value, 2, ByteOrder::Little);
}
void ByteWriter::u32(uint32_t value) {
    unsignedField(value, 4, ByteOrder::Little);
}
void ByteWriter::u64(uint64_t value) {
    unsignedField(value, 8, ByteOrder::Little);
}
void ByteWriter::i8(int8_t value) {
    u8(static_cast<uint8_t>(value));
}
void ByteWriter::i16(int16_t value) {
    u16(static_cast<uint16_t>(value));
}
void ByteWriter::i32(int32_t value) {
    u32(static_cast<uint32_t>(value));
}
void ByteWriter::i64(int64_t value) {
    u64(static_cast<uint64_t>(value));
}
void ByteWriter::f32(float value) {
    u32(std::bit_cast<uint32_t>(value));
}
void ByteWriter::f64(double value) {
    u64(std::bit_cast<uint64_t>(value));
}

void ByteWriter::u16be(uint16_t value) {
    unsignedField(value, 2, ByteOrder::Big);
}
void ByteWriter::u32be(uint32_t value) {
    unsignedField(value, 4, ByteOrder::Big);
}
void ByteWriter::u64be(uint64_t value) {
    unsignedField(value, 8, ByteOrder::Big);
}
void ByteWriter::i16be(int16_t value) {
    u16be(static_cast<uint16_t>(value));
}
void ByteWriter::i32be(int32_t value) {
    u32be(static_cast<uint32_t>(value));
}
void ByteWriter::i64be(int64_t value) {
    u64be(static_cast<uint64_t>(value));
}
void ByteWriter::f32be(float value) {
    u32be(std::bit_cast<uint32_t>(value));
}
void ByteWriter::f64be(double value) {
    u64be(std::bit_cast<uint64_t>(value));
}

void ByteWriter::bytes(std::span<const unsigned char> bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

void ByteWriter::text(std::string_view text) {
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
}

void ByteWriter::fixedString(std::string_view text, size_t count) {
    // Cutting first keeps count - text.size() below from going under zero. With count 4, "ab"
    // becomes 61 62 00 00, while "abcdef" becomes "abcd" with no NUL after it.
    text = text.substr(0, std::min(text.size(), count));
    this->text(text);
    m_bytes.insert(m_bytes.end(), count - text.size(), 0);
}

bool ByteWriter::prefixedString(std::string_view text, int prefixWidth, ByteOrder order) {
    if (prefixWidth != 1 && prefixWidth != 2 && prefixWidth != 4)
        return false;
    // What is left after the shift is the part that does not fit: with width 1, 255 >> 8 is 0 and
    // passes, 256 >> 8 is 1 and is refused. Width 4 is tested apart, since a shift by 32 is
    // undefined where size_t has 32 bits.
    if (prefixWidth < 4 && text.size() >> (8 * prefixWidth) != 0)
        return false;
    if (prefixWidth == 4 && uint64_t(text.size()) > UINT32_MAX)
        return false;
    unsignedField(text.size(), size_t(prefixWidth), order);
    this->text(text);
    return true;
}

} // namespace engine
