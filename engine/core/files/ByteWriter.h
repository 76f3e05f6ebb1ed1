#pragma once

#include "engine/core/files/ByteCursor.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

// Appends fixed-width fields, byte runs and strings to a byte vector: the writing side of
// ByteCursor, with the same names, so that a format's reader and writer read alike. Fields are
// written one by one, little-endian unless the name ends in "be".
class ByteWriter {
public:
    size_t size() const { return m_bytes.size(); }
    const std::vector<unsigned char>& data() const { return m_bytes; }
    // The bytes written; the writer is empty afterwards.
    std::vector<unsigned char> take();

    void u8(uint8_t value);
    void u16(uint16_t value);
    void u32(uint32_t value);
    void u64(uint64_t value);
    void i8(int8_t value);
    void i16(int16_t value);
    void i32(int32_t value);
    void i64(int64_t value);
    void f32(float value);
    void f64(double value);

    void u16be(uint16_t value);
    void u32be(uint32_t value);
    void u64be(uint64_t value);
    void i16be(int16_t value);
    void i32be(int32_t value);
    void i64be(int64_t value);
    void f32be(float value);
    void f64be(double value);

    void bytes(std::span<const unsigned char> bytes);
    void text(std::string_view text);
    // count bytes: the text, cut to count, padded with NULs.
    void fixedString(std::string_view text, size_t count);
    // The length in prefixWidth bytes (1, 2 or 4), then the text. False, writing nothing, when the
    // width is another or the length does not fit it.
    bool prefixedString(std::string_view text, int prefixWidth, ByteOrder order = ByteOrder::Little);

private:
    void unsignedField(uint64_t value, size_t width, ByteOrder order);

    std::vector<unsigned char> m_bytes;
};

} // namespace engine
