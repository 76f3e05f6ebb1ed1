#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine {

enum class ByteOrder { Little, Big };

// Reads fixed-width fields, byte runs and strings from bytes that may be damaged or hostile.
// Fields are read one by one in the byte order asked for (little-endian unless the name ends in
// "be"); a struct is never copied from the bytes.
//
// A read never goes past the end: one that would sets the failure flag, consumes nothing and
// returns zero (or an empty span or string). The flag sticks, and every later read fails the same
// way, so a reader may read a whole record and check failed() once at the end. The cursor does not
// own the bytes; they must outlive it and every span it returned.
class ByteCursor {
public:
    ByteCursor() = default;
    ByteCursor(const unsigned char* data, size_t length);
    explicit ByteCursor(std::span<const unsigned char> bytes);

    size_t size() const { return m_bytes.size(); }
    size_t position() const { return m_position; }
    size_t remaining() const { return m_bytes.size() - m_position; }
    bool failed() const { return m_failed; }
    // Sets the failure flag, as an overrun does: for a field whose value the reader refuses.
    void fail() { m_failed = true; }

    // Moves forward by count bytes, or to an absolute position (at most size()). Past the end
    // fails and leaves the position where it was.
    bool skip(size_t count);
    bool seek(size_t position);

    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    uint64_t u64();
    int8_t i8();
    int16_t i16();
    int32_t i32();
    int64_t i64();
    float f32();
    double f64();

    uint16_t u16be();
    uint32_t u32be();
    uint64_t u64be();
    int16_t i16be();
    int32_t i32be();
    int64_t i64be();
    float f32be();
    double f64be();

    // The next count bytes, in place.
    std::span<const unsigned char> bytes(size_t count);
    // A cursor over the next count bytes, which this one steps over (a chunk of known length).
    ByteCursor sub(size_t count);
    // Reads text.size() bytes and tells whether they equal it (a signature); a mismatch does not
    // fail the cursor, an overrun does.
    bool expect(std::string_view text);
    // A field of count bytes holding text padded with NULs: the text up to the first NUL.
    std::string fixedString(size_t count);
    // A length of prefixWidth bytes (1, 2 or 4) in the given order, then that many bytes of text.
    // Another width fails.
    std::string prefixedString(int prefixWidth, ByteOrder order = ByteOrder::Little);

private:
    uint64_t unsignedField(size_t width, ByteOrder order);

    std::span<const unsigned char> m_bytes;
    size_t m_position = 0;
    bool m_failed = false;
};

} // namespace engine
