#pragma once

#include <cstdint>
#include <string>

// Bytes of the older level format, written field by field: a format byte, then chunks of a
// three-letter tag, a version character, an int32 length and the payload, up to "END0".
class LegacyBytes {
public:
    LegacyBytes& u8(int32_t value) {
        bytes.push_back(static_cast<char>(value & 0xFF));
        return *this;
    }
    LegacyBytes& i16(int32_t value) { return u8(value).u8(value >> 8); }
    LegacyBytes& i32(int32_t value) { return i16(value).i16(value >> 16); }
    LegacyBytes& text(const std::string& value) {
        bytes += value;
        return *this;
    }
    // A string as the level records store it: int32 length and bytes.
    LegacyBytes& str(const std::string& value) { return i32(static_cast<int32_t>(value.size())).text(value); }

    std::string bytes;
};

class LegacyLevelBuilder {
public:
    explicit LegacyLevelBuilder(int32_t format = 1) { file.u8(format); }

    // A chunk whose length is its payload's.
    LegacyLevelBuilder& chunk(const std::string& tag, char version, const LegacyBytes& payload) {
        return chunkWithLength(tag, version, static_cast<int32_t>(payload.bytes.size()), payload);
    }
    LegacyLevelBuilder& chunkWithLength(const std::string& tag, char version, int32_t length,
                                        const LegacyBytes& payload) {
        file.text(tag).u8(version).i32(length).text(payload.bytes);
        return *this;
    }
    LegacyLevelBuilder& end() {
        file.text("END0").i32(0);
        return *this;
    }
    std::string bytes() const { return file.bytes; }

private:
    LegacyBytes file;
};
