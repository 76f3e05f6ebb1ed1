#include "services/bytes/MurmurHash2.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Expected values from an independent implementation of the published reference algorithm with
// our seed. They are frozen: level files, save records and cache keys depend on them.
TEST(MurmurHash2Test, MatchesTheReferenceAlgorithmWithOurSeed) {
    EXPECT_EQ(murmurHash2Seed, 0x5155494Cu);
    struct Case {
        std::string bytes;
        uint32_t hash;
    };
    const Case cases[] = {
        {"", 0xea268e90},  // only the final mix of (seed ^ 0)
        {"a", 0xee026a4a}, // tails of 1, 2 and 3 bytes
        {"ab", 0x26389c6d},
        {"abc", 0x36075df3},
        {"abcd", 0x5562e6bb},         // one whole block, no tail
        {"abcde", 0x47206615},        // a block and a tail
        {"\xff\xfe\x80", 0x233f3df6}, // tail bytes are taken as unsigned
        {"The quick brown fox jumps over the lazy dog", 0x9de728e3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(murmurHash2(c.bytes.data(), c.bytes.size()), c.hash) << '"' << c.bytes << '"';

    // 1027 bytes, every byte value: 256 blocks and a tail of 3.
    std::string longer(1027, '\0');
    for (size_t i = 0; i < longer.size(); ++i)
        longer[i] = static_cast<char>(i * 31);
    EXPECT_EQ(murmurHash2(longer.data(), longer.size()), 0x12feb485u);
}

} // namespace
