/*
 * Checks that a recording written to bytes reads back equal, and that damaged bytes are refused
 * with the result left as it was. Both tests start from one small recording whose byte layout is
 * known, and the refusal test damages a single thing in a copy of its bytes for each case.
 */
#include "game/world/sim/InputRecording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Two players, one tick, one respawn, two event ticks.
InputRecording sample() {
    InputRecording r;
    r.players = 2;
    r.seed = 0xA1B2C3D4u;
    r.stream = {1.0f, 0.5f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.75f};
    r.respawnTicks = {0, 30};
    r.events = {{12, {2}}, {40, {2, 2}}};
    return r;
}

// Writes the lowest byte first, as the format does, and keeps the length, so that the patched
// field is the one difference.
void putU32(Bytes& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
    }
}

void putF32(Bytes& bytes, size_t at, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    putU32(bytes, at, bits);
}

TEST(InputRecordingTest, WritesItsFieldsInOrderAndReadsThemBack) {
    const Bytes bytes = writeInputRecording(sample());
    // Signature, version 1, two players, the seed, then the value count.
    const Bytes head = {'Q', 'R', 'E', 'C', 1, 0, 2, 0xD4, 0xC3, 0xB2, 0xA1, 10, 0, 0, 0};
    ASSERT_GE(bytes.size(), head.size());
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(head.size())), head);
    // 15 + 40 values + 4 + 8 respawns + 4 + (4 + 4 + 4) + (4 + 4 + 8) event ticks
    EXPECT_EQ(bytes.size(), 99u);

    InputRecording read;
    ASSERT_TRUE(readInputRecording(bytes, read));
    EXPECT_EQ(read, sample());

    InputRecording empty;
    // The variable read still holds the sample here, so equality also shows that the values left
    // over from it are replaced by empty ones.
    ASSERT_TRUE(readInputRecording(writeInputRecording(InputRecording{}), read));
    EXPECT_EQ(read, empty);
}

TEST(InputRecordingTest, RefusesDamagedFilesAndLeavesTheResultUntouched) {
    // Offsets in the sample's bytes: players 6, value count 11, values 15..54, respawn count 55,
    // respawn ticks 59 and 63, event tick count 67, first event tick 71, its kind count 75.
    struct Case {
        const char* name;
        // Both tick lists must rise strictly: writing 0 at offset 63 gives respawn ticks 0, 0 and
        // writing 40 at 71 gives event ticks 40, 40, and equal neighbours are refused. A value
        // count of 9 fails because a tick of two players takes 2 * 5 = 10 values.
        std::function<void(Bytes&)> damage;
    } cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }},
        {"other signature", [](Bytes& b) { b[0] = 'X'; }},
        {"other version", [](Bytes& b) { b[4] = 2; }},
        {"no players", [](Bytes& b) { b[6] = 0; }},
        {"five players", [](Bytes& b) { b[6] = 5; }},
        {"cut in the values", [](Bytes& b) { b.resize(30); }},
        {"cut before the events", [](Bytes& b) { b.resize(67); }},
        {"one byte more", [](Bytes& b) { b.push_back(0); }},
        {"value count not whole frames", [](Bytes& b) { putU32(b, 11, 9); }},
        {"value count past the bytes", [](Bytes& b) { putU32(b, 11, 1000); }},
        {"value count past the cap", [](Bytes& b) { putU32(b, 11, 1440005); }},
        {"huge respawn count", [](Bytes& b) { putU32(b, 55, 0xFFFFFFFFu); }},
        {"not a number", [](Bytes& b) { putF32(b, 15, std::numeric_limits<float>::quiet_NaN()); }},
        {"infinite", [](Bytes& b) { putF32(b, 19, -std::numeric_limits<float>::infinity()); }},
        {"above one", [](Bytes& b) { putF32(b, 23, 1.5f); }},
        {"below zero", [](Bytes& b) { putF32(b, 27, -3.0e38f); }},
        {"negative respawn tick", [](Bytes& b) { putU32(b, 59, 0xFFFFFFFFu); }},
        {"respawn ticks out of order", [](Bytes& b) { putU32(b, 63, 0); }},
        {"event tick out of order", [](Bytes& b) { putU32(b, 71, 40); }},
        {"event tick without kinds", [](Bytes& b) { putU32(b, 75, 0); }},
    };
    const Bytes good = writeInputRecording(sample());
    for (const Case& c : cases) {
        Bytes bytes = good;
        c.damage(bytes);
        InputRecording out;
        // A seed the sample does not have, together with the empty stream, shows whether anything
        // was written before the refusal.
        out.seed = 99;
        EXPECT_FALSE(readInputRecording(bytes, out)) << c.name;
        EXPECT_EQ(out.seed, 99u) << c.name;
        EXPECT_TRUE(out.stream.empty()) << c.name;
    }
}

} // namespace
