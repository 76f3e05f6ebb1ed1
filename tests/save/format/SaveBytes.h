#pragma once

#include "services/bytes/MurmurHash2.h"

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <vector>

// Hand-written save bytes for the tests: each call appends one little-endian field, so a fixture
// reads as a list of commented fields. Independent of the save file's own writer.
struct SaveBytes {
    std::vector<unsigned char> bytes;

    SaveBytes& u8(uint32_t value) {
        bytes.push_back(static_cast<unsigned char>(value));
        return *this;
    }
    SaveBytes& u16(uint32_t value) { return u8(value).u8(value >> 8); }
    SaveBytes& u32(uint32_t value) { return u16(value).u16(value >> 16); }
    SaveBytes& i32(int32_t value) { return u32(static_cast<uint32_t>(value)); }
    SaveBytes& u64(uint64_t value) {
        return u32(static_cast<uint32_t>(value)).u32(static_cast<uint32_t>(value >> 32));
    }
    SaveBytes& f32(float value) { return u32(std::bit_cast<uint32_t>(value)); }
    SaveBytes& zeros(size_t count) {
        bytes.insert(bytes.end(), count, 0);
        return *this;
    }
    SaveBytes& append(const SaveBytes& other) {
        bytes.insert(bytes.end(), other.bytes.begin(), other.bytes.end());
        return *this;
    }
    // The checksum of other's bytes.
    SaveBytes& hashOf(const SaveBytes& other) {
        return u32(murmurHash2(other.bytes.data(), other.bytes.size()));
    }
    size_t size() const { return bytes.size(); }
};

// The values of a global record that the fixtures vary; the rest are the defaults.
struct GlobalFixture {
    int32_t lastPack = 2;
    uint8_t lastLevelIndex = 1;
    int32_t lastLevel = 57;
    float volume = 0.5f;
    uint8_t singleMask = 0x04;
    uint8_t coopMask = 0x02;
    uint8_t introShown = 1;
    uint8_t version = 24;
    uint8_t signedByte = 0xFF; // -1
    uint32_t sixth = 60;
    uint8_t language = 3;
    uint8_t inGameOption = 1;
};

// The 65 bytes the checksum of a layout-27 global record covers.
inline SaveBytes global27Hashed(const GlobalFixture& g) {
    SaveBytes b;
    b.u8(27)                                    // layout
        .i32(g.lastPack)                        // last pack
        .i32(g.lastLevel)                       // last level
        .f32(g.volume)                          // master volume
        .u8(g.singleMask)                       // single-player new-pack mask
        .u8(g.coopMask)                         // co-op new-pack mask
        .u8(0)                                  // new multiplayer levels
        .u8(g.introShown)                       // intro shown
        .u8(g.version)                          // version
        .u8(g.lastLevelIndex)                   // last level index
        .u8(0)                                  // front-end flag
        .u8(0)                                  // badge counter
        .u8(0)                                  // checkpoint skip
        .i32(static_cast<int8_t>(g.signedByte)) // the signed byte widened
        .u8(g.signedByte)                       // the signed byte
        .u32(0)                                 // the carried u32
        .u8(0)                                  // first carried byte
        .u8(g.language)                         // language
        .u8(0)                                  // first upgrade flag
        .u8(0)                                  // second upgrade flag
        .f32(14400.0f)                          // first float
        .u64(0)                                 // first 8-byte value
        .u8(0)                                  // transient byte
        .u8(0)                                  // second carried byte
        .u64(0)                                 // second 8-byte value
        .f32(0.0f)                              // second float
        .u8(0)                                  // first reward flag
        .u8(0)                                  // second reward flag
        .u8(0)                                  // third carried byte
        .u8(g.inGameOption);                    // in-game option flag
    return b;
}

// A layout-27 global record, 125 bytes, with its checksum (or a wrong one).
inline SaveBytes global27(const GlobalFixture& g, bool rightChecksum = true) {
    SaveBytes b;
    b.u8(27)                  // 0 layout
        .i32(g.lastPack)      // 1 last pack
        .u8(g.lastLevelIndex) // 5 last level index
        .i32(g.lastLevel)     // 6 last level
        .f32(g.volume)        // 10 master volume
        .u8(g.singleMask)     // 14 single-player mask
        .u8(g.coopMask)       // 15 co-op mask
        .u8(0)                // 16 new multiplayer levels
        .u8(g.introShown)     // 17 intro shown
        .u8(g.version)        // 18 version
        .u8(0)                // 19 front-end flag
        .u8(0)                // 20 checkpoint skip
        .zeros(32)            // 21 the 32-byte block
        .u8(g.signedByte)     // 53 the signed byte
        .u32(0)               // 54 the carried u32
        .u8(0)                // 58 first carried byte
        .u8(0)                // 59 badge counter
        .u32(0)               // 60 reserved
        .u32(0)
        .u32(0)
        .u32(0)
        .u32(0)
        .u32(0)              // 64 six values 1 to 5
        .u32(g.sixth)        // 84 sixth value
        .u8(g.language)      // 88 language
        .u8(0)               // 89 first upgrade flag
        .u8(0)               // 90 second upgrade flag
        .f32(14400.0f)       // 91 first float
        .u64(0)              // 95 first 8-byte value
        .u8(0)               // 103 transient byte
        .u8(0)               // 104 second carried byte
        .u64(0)              // 105 second 8-byte value
        .f32(0.0f)           // 113 second float
        .u8(0)               // 117 first reward flag
        .u8(0)               // 118 second reward flag
        .u8(0)               // 119 third carried byte
        .u8(g.inGameOption); // 120 in-game option flag
    if (rightChecksum)
        b.hashOf(global27Hashed(g)); // 121 checksum
    else
        b.u32(0x12345678); // 121 a checksum that does not match
    return b;
}

// A layout-11 statistics record, 53 bytes: counter i holds i + 1 (counter 2, a float, holds 2.5).
inline SaveBytes stats11() {
    SaveBytes counters;
    for (uint32_t i = 0; i < 12; ++i) {
        if (i == 2)
            counters.f32(2.5f); // distance travelled
        else
            counters.u32(i + 1);
    }
    SaveBytes hashed;
    hashed.u8(11).append(counters);
    SaveBytes b;
    b.u8(11).append(counters).hashOf(hashed);
    return b;
}

// A layout-7 level entry, 18 bytes.
inline SaveBytes level7(int32_t id, uint8_t flags, uint8_t clones, uint8_t checkpoint = 0,
                        uint8_t restarts = 0, uint32_t bestTime = 5184000) {
    SaveBytes hashed;
    hashed.u8(flags).u8(0).u8(clones).u8(checkpoint).u8(restarts).u32(bestTime);
    SaveBytes b;
    b.i32(id)            // level id
        .u8(7)           // layout
        .u8(flags)       // flags
        .u8(0)           // extra flags
        .u8(clones)      // best clones
        .u8(checkpoint)  // checkpoint
        .u8(restarts)    // restarts
        .u32(bestTime)   // best time
        .hashOf(hashed); // checksum of the 9 bytes above after the layout
    return b;
}

// The header: magic and format number.
inline SaveBytes header(uint16_t magic = 0xF865) {
    SaveBytes b;
    b.u16(magic).u16(24);
    return b;
}
