#include "engine/core/input/Accelerometer.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/input/AccelerometerDelegate.h"
#include "engine/core/runtime/EGLView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace engine;

namespace {

constexpr uint32_t kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28, kComma = 0xBC, kPeriod = 0xBE;
constexpr uint32_t kKeyDown = EGLView::KeyHookKeyDown, kKeyUp = EGLView::KeyHookKeyUp;

// Copies each sample, so the recorded values don't change when later ones arrive.
struct SampleLog : AccelerometerDelegate {
    void onAcceleration(Acceleration* sample) override { samples.push_back(*sample); }
    std::vector<Acceleration> samples;
};

EGLView::KeyHook g_installedHook = nullptr;

class AccelerometerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engineHooks().setViewKeyHook = [](EGLView::KeyHook hook) { g_installedHook = hook; };
    }
    void TearDown() override {
        // Comes before the engine hooks are reset, so that removing the key hook still goes
        // through the fake above.
        accelerometer.setDelegate(nullptr);
        resetEngineHooks();
        g_installedHook = nullptr;
    }
    // What the view does with a key message.
    static void key(uint32_t message, uint32_t virtualKey) {
        // With no delegate set there is no hook, and the key goes nowhere.
        if (g_installedHook)
            g_installedHook(message, virtualKey, 0);
    }

    Accelerometer accelerometer;
    SampleLog log;
};

TEST_F(AccelerometerTest, HoldingAKeyTiltsItsAxisUpToTheLimit) {
    struct Case {
        uint32_t key;
        double Acceleration::*axis;
        double sign;
    };
    // 0.2f widened to double is slightly more than 0.2. The values are compared exactly, so the
    // test has to add the same number.
    const double step = static_cast<double>(0.2f);
    for (const Case& c : {Case{kRight, &Acceleration::x, 1}, Case{kLeft, &Acceleration::x, -1},
                          Case{kUp, &Acceleration::y, 1}, Case{kDown, &Acceleration::y, -1},
                          Case{kComma, &Acceleration::z, 1}, Case{kPeriod, &Acceleration::z, -1}}) {
        accelerometer.setDelegate(&log);
        ASSERT_EQ(g_installedHook, &accelerometerKeyHook);
        log.samples.clear();
        // The first press and six auto-repeats of the key.
        for (int i = 0; i < 7; ++i)
            key(kKeyDown, c.key);
        std::vector<double> values;
        for (const Acceleration& sample : log.samples)
            values.push_back(sample.*c.axis);
        std::vector<double> expected;
        // Builds the values 0.2, 0.4, 0.6, 0.8 and 1.0. The fifth sum is slightly above 1 and is
        // cut to it. Seven presses give just these five samples, because a press at the limit
        // changes nothing and sends none.
        for (double value = 0; expected.size() < 5;) {
            value = std::min(value + step, 1.0);
            expected.push_back(c.sign * value);
        }
        EXPECT_EQ(values, expected) << "key " << c.key << ": 0.2 more per press, until 1.0";
        EXPECT_EQ(values.back(), c.sign) << "clamped exactly";

        key(kKeyUp, c.key);
        ASSERT_EQ(log.samples.size(), 6u) << "the release sends one more sample";
        const Acceleration& last = log.samples.back();
        EXPECT_EQ(last.x, 0.0);
        EXPECT_EQ(last.y, 0.0);
        EXPECT_EQ(last.z, 0.0);
        EXPECT_GT(last.timestamp, 0.0);
        // Ends this round, so the next key begins with a new set-up and level axes.
        accelerometer.setDelegate(nullptr);
    }
}

TEST_F(AccelerometerTest, OtherKeysAndCharactersChangeNothing) {
    accelerometer.setDelegate(&log);
    key(kKeyDown, 0x41); // A
    key(kKeyUp, 0x41);
    key(EGLView::KeyHookCharacter, kRight); // a character whose code happens to match
    key(kKeyDown, kRight);
    key(kKeyDown, kUp);
    // One sample each for the right and up presses; the three messages before them sent none.
    ASSERT_EQ(log.samples.size(), 2u);
    EXPECT_EQ(log.samples.back().x, static_cast<double>(0.2f));
    EXPECT_EQ(log.samples.back().y, static_cast<double>(0.2f));
    key(kKeyUp, kRight); // levels x only
    EXPECT_EQ(log.samples.back().x, 0.0);
    EXPECT_EQ(log.samples.back().y, static_cast<double>(0.2f));
}

TEST_F(AccelerometerTest, RemovingTheDelegateLevelsTheAxesWithoutASample) {
    accelerometer.setDelegate(&log);
    key(kKeyDown, kLeft);
    key(kKeyDown, kComma);
    // Drops the two samples of the presses, so that anything logged from here on comes from
    // removing the delegate.
    log.samples.clear();
    accelerometer.setDelegate(nullptr);
    EXPECT_EQ(g_installedHook, nullptr);
    EXPECT_TRUE(log.samples.empty());
    EXPECT_EQ(accelerometerX(), 0.0);
    EXPECT_EQ(accelerometerZ(), 0.0);

    // A hook left behind in the view stays inert.
    accelerometerKeyHook(kKeyDown, kLeft, 0);
    EXPECT_EQ(accelerometerX(), 0.0);
    EXPECT_TRUE(log.samples.empty());
}

} // namespace
