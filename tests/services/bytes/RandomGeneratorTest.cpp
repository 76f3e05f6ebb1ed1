#include "services/bytes/RandomGenerator.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint32_t> firstValues(uint32_t seed) {
    RandomGenerator generator(seed);
    std::vector<uint32_t> values;
    for (int i = 0; i < 8; ++i)
        values.push_back(generator.nextInt(0xFFFFFFFF));
    return values;
}

// The raw steps, from an independent implementation of the generator. nextInt(0xFFFFFFFF) gives
// the step itself except for the step 0xFFFFFFFF, which none of these is.
TEST(RandomGeneratorTest, FirstValuesOfASeed) {
    struct Case {
        uint32_t seed;
        std::vector<uint32_t> values;
    };
    const std::vector<uint32_t> ofZero = {0x63006407, 0x0c73955b, 0xbc4cadb3, 0x4c90ca42,
                                          0x9e4aaaab, 0xab4d469c, 0xaa4d69f3, 0xdbea42bf};
    const Case cases[] = {
        {0, ofZero},
        {0xFFFFFFFF, ofZero}, // 0 seeds as 0xFFFFFFFF
        {1, {0xa88191b6, 0xd8da22a4, 0x51190fcb, 0x161e2447, 0x582abb84, 0x18f45010, 0x4a15641f, 0xb144b07f}},
        {12345,
         {0xcb0c8986, 0x7013cbc6, 0x53c8e0d3, 0x3b4ec78a, 0xfdbc1cfa, 0xa1631b19, 0x628ab622, 0x73ce0526}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firstValues(c.seed), c.values) << "seed " << c.seed;
}

TEST(RandomGeneratorTest, ReseedingRepeatsTheSequenceInAnyMixOfDraws) {
    RandomGenerator a(77), b(5);
    for (int i = 0; i < 50; ++i)
        b.nextUnit();
    b.seed(77);
    for (int i = 0; i < 100; ++i) {
        switch (i % 3) {
        case 0:
            EXPECT_EQ(a.nextInt(1000), b.nextInt(1000));
            break;
        case 1:
            EXPECT_EQ(a.nextUnit(), b.nextUnit());
            break;
        default:
            EXPECT_EQ(a.nextFloat(3.5f), b.nextFloat(3.5f));
        }
    }
}

TEST(RandomGeneratorTest, RangesOfTheDraws) {
    RandomGenerator generator(2024);
    for (int i = 0; i < 10000; ++i) {
        float unit = generator.nextUnit();
        EXPECT_GE(unit, 0.0f);
        EXPECT_LE(unit, 1.0f);
        EXPECT_EQ(generator.nextInt(1), 0u);
        EXPECT_LT(generator.nextInt(7), 7u);
        // A range of 0 read from a level must not divide by zero.
        EXPECT_EQ(generator.nextInt(0), 0u);
    }
    // nextUnit is the step times 2^-32: the first step of seed 1 is 0xa88191b6.
    RandomGenerator one(1);
    EXPECT_EQ(one.nextUnit(), static_cast<float>(0xa88191b6u) * 0x1p-32f);
}

} // namespace
