/*
 * Drives held-input repeats on a fake clock and checks when each release and press reaches a
 * delegate. The frame helper queues events, flushes them into the dispatcher, and copies what the
 * recorder logged into a second list stamped with the current millisecond. Tests compare those
 * times, or read the raw log where order within one frame matters. A repeat that falls due is seen
 * at the next flush, so the frame step decides how finely its time is measured.
 */
#include "tests/support/InputTestSupport.h"

#include <algorithm>

using namespace engine;

namespace {

// Runs frames on the fake clock and notes at which millisecond each delegate call arrived.
class InputRepeatTest : public InputStateFixture {
protected:
    void SetUp() override {
        InputStateFixture::SetUp();
        recorder = new RecordingDelegate("a", &log);
        dispatcher->addDelegate(recorder);
        // The registration holds its own reference, so after this release the dispatcher keeps the
        // recorder alive. The pointer stays usable until TearDown releases the dispatcher.
        recorder->release();
    }
    void TearDown() override {
        dispatcher->release();
        InputStateFixture::TearDown();
    }

    uint64_t nowMs() const { return clock.now / 1000000u; }

    // One frame: the events of the frame are queued, then flushed.
    void frame(const std::function<void()>& queue = {}) {
        if (queue)
            queue();
        // Taking the size anew each frame stamps just this frame's calls, and lets a test clear
        // log between frames without upsetting timed.
        const size_t before = log.size();
        flushInputEvents(dispatcher);
        for (size_t i = before; i < log.size(); ++i)
            timed.push_back(std::to_string(nowMs()) + ": " + log[i]);
    }

    // Calls matching `call`, each with its time.
    std::vector<uint64_t> timesOf(const std::string& call) const {
        std::vector<uint64_t> times;
        for (const std::string& entry : timed) {
            const auto colon = entry.find(": ");
            if (entry.substr(colon + 2) == call)
                times.push_back(std::stoull(entry.substr(0, colon)));
        }
        return times;
    }

    KeypadDispatcher* dispatcher = new KeypadDispatcher();
    RecordingDelegate* recorder = nullptr;
    std::vector<std::string> log;
    std::vector<std::string> timed;
};

TEST_F(InputRepeatTest, HeldDirectionButtonRepeats61TimesThenStops) {
    frame([] { pushInputEvent(1, 1, 0, 2, 0, 0, false); });
    // Steps of 1 ms show the strict threshold: nothing at 500, the first repeat at 501. Running on
    // to 8000 ms leaves room for a 62nd repeat at 6601, which would make the lists differ.
    for (int ms = 0; ms < 8000; ++ms) {
        clock.advanceMilliseconds(1);
        frame();
    }
    std::vector<uint64_t> expected;
    for (uint64_t t = 501; t <= 6501; t += 100)
        expected.push_back(t); // strictly after 500 ms, then after every further 100 ms
    ASSERT_EQ(expected.size(), 61u);
    EXPECT_EQ(timesOf("a up 1 2"), expected);
    std::vector<uint64_t> presses = {0};
    presses.insert(presses.end(), expected.begin(), expected.end());
    EXPECT_EQ(timesOf("a down 1 2"), presses);

    // Each repeat is a release followed by a press, nothing else.
    ASSERT_EQ(log.size(), 1u + 2u * 61u);
    // Entry 0 is the original press. The size check above makes the rest pair up: the last i is
    // 121 and its press is entry 122.
    for (size_t i = 1; i < log.size(); i += 2) {
        EXPECT_EQ(log[i], "a up 1 2");
        EXPECT_EQ(log[i + 1], "a down 1 2");
    }
    EXPECT_TRUE(heldButtonsByPlayer().empty()) << "the record goes after the 61st repeat";
}

// The number of releases depends on whether a repeat record is still live. With one, the delegate
// hears two; a second-kind pad has none, and after 7000 ms the 61 repeats, which end near 6500 ms,
// have used it up, so one release arrives.
TEST_F(InputRepeatTest, ReleasingAHeldButtonReachesTheDelegatesTwice) {
    struct Case {
        const char* name;
        int kind;
        uint64_t holdMs;
        std::vector<std::string> atRelease;
    };
    const std::vector<Case> cases = {
        {"released before any repeat", 1, 300, {"a up 0 3", "a up 0 3"}},
        {"released after repeats", 1, 1000, {"a up 0 3", "a up 0 3"}},
        {"released after the repeats ended", 1, 7000, {"a up 0 3"}},
        {"second-kind pads do not repeat", 4, 1000, {"a up 0 3"}},
    };
    for (const Case& c : cases) {
        resetInputState();
        frame([&] { pushInputEvent(0, c.kind, 0, 3, 0, 0, false); });
        for (uint64_t ms = 0; ms < c.holdMs; ms += 10) {
            clock.advanceMilliseconds(10);
            frame();
        }
        log.clear();
        frame([&] { pushInputEvent(0, c.kind, 1, 3, 0, 0, false); });
        EXPECT_EQ(log, c.atRelease) << c.name;
        EXPECT_TRUE(heldButtonsByPlayer().empty()) << c.name;
        log.clear();
        // One jump of 1000 ms is well past the 500 ms delay, so a record left behind by the
        // release would repeat in this frame.
        clock.advanceMilliseconds(1000);
        frame();
        EXPECT_TRUE(log.empty()) << c.name << ": nothing after the release";
    }
}

// The stick is read every 10 ms frame, as the controller manager sends it.
TEST_F(InputRepeatTest, HeldStickRepeatsAndSwingingItStartsAnew) {
    // Directions are 0 up, 1 down, 2 left and 3 right, and negative y is up. A value of 0.6
    // already counts as held while 0.59 does not, which the last two rows use to end the repeat.
    struct Case {
        const char* name;
        float firstX, firstY;
        int firstDirection;
        float thenX, thenY;
        int thenDirection; // -1: the stick came back and nothing repeats
    };
    const std::vector<Case> cases = {
        {"right, then left", 0.9f, 0.0f, 3, -0.9f, 0.0f, 2},
        {"left, then right", -0.6f, 0.0f, 2, 0.6f, 0.0f, 3},
        {"up, then down", 0.0f, -0.9f, 0, 0.0f, 0.7f, 1},
        {"down, then up", 0.0f, 0.6f, 1, 0.0f, -0.6f, 0},
        {"right, then back inside 0.6", 0.6f, 0.0f, 3, 0.59f, 0.0f, -1},
        {"up, then back inside 0.6", 0.0f, -0.9f, 0, 0.0f, -0.59f, -1},
    };
    for (const Case& c : cases) {
        resetInputState();
        log.clear();
        timed.clear();
        const uint64_t start = nowMs();
        // Held out for 8 s: unlike buttons, the stick repeats without limit.
        for (int i = 0; i < 800; ++i) {
            frame([&] { pushInputEvent(0, 1, 2, 10, c.firstX, c.firstY, false); });
            clock.advanceMilliseconds(10);
        }
        std::vector<uint64_t> repeats;
        // With 10 ms frames the first moment past 500 ms is 510. The list ends at start + 7910,
        // giving 75 repeats, more than the 61 a button gets.
        for (uint64_t t = start + 510; t < start + 8000; t += 100)
            repeats.push_back(t);
        std::vector<uint64_t> presses = timesOf("a down 0 " + std::to_string(c.firstDirection));
        // A deflection beyond the stick-button threshold also presses once at the start.
        if (!presses.empty() && presses.front() == start)
            presses.erase(presses.begin());
        EXPECT_EQ(presses, repeats) << c.name;

        const uint64_t swing = nowMs();
        const size_t before = log.size();
        frame([&] { pushInputEvent(0, 1, 2, 10, c.thenX, c.thenY, false); });
        const std::vector<std::string> atSwing(log.begin() + before, log.end());
        // No value in the table comes near enough to the centre to let go of the stick-button
        // latch, so the single release belongs to the held direction and not to the latch.
        EXPECT_EQ(std::count(atSwing.begin(), atSwing.end(), "a up 0 " + std::to_string(c.firstDirection)), 1)
            << c.name << ": the held direction is released";
        for (int i = 0; i < 100; ++i) {
            clock.advanceMilliseconds(10);
            frame([&] { pushInputEvent(0, 1, 2, 10, c.thenX, c.thenY, false); });
        }
        const std::vector<uint64_t> firstPresses = timesOf("a down 0 " + std::to_string(c.firstDirection));
        ASSERT_FALSE(firstPresses.empty()) << c.name;
        // The swing falls 8000 ms after the start and the last repeat came at 7910. The next was
        // due 10 ms after the swing, so a surviving record would show here.
        EXPECT_EQ(firstPresses.back(), swing - 90) << c.name << ": the first direction stops repeating";
        if (c.thenDirection >= 0) {
            std::vector<uint64_t> newRepeats;
            for (uint64_t t = swing + 510; t <= swing + 1000; t += 100)
                newRepeats.push_back(t);
            std::vector<uint64_t> got = timesOf("a down 0 " + std::to_string(c.thenDirection));
            std::erase_if(got, [&](uint64_t t) { return t < swing + 10; }); // a stick-button press, if any
            EXPECT_EQ(got, newRepeats) << c.name << ": a new record, first repeat 500 ms after the swing";
            EXPECT_EQ(heldDirectionsByPlayer().size(), 1u) << c.name;
        } else {
            EXPECT_TRUE(heldDirectionsByPlayer().empty()) << c.name;
        }
    }
}

// A player who holds a pad button and then types keeps the keyboard prompts while the button repeats.
TEST_F(InputRepeatTest, RepeatsLeaveTheDeviceFlagsAlone) {
    frame([] {
        pushInputEvent(0, 1, 0, 1, 0, 0, false);
        pushInputEvent(0, 1, 2, 10, 0.9f, 0, false);
    });
    frame([] { pushInputEvent(0, 2, 0, 4, 0, 0, false); });
    for (int i = 0; i < 100; ++i) {
        clock.advanceMilliseconds(10);
        frame();
    }
    frame([] { pushInputEvent(0, 1, 1, 1, 0, 0, true); }); // a synthesised release, then the stick back
    frame([] { pushInputEvent(0, 1, 2, 10, 0, 0, false); });
    ASSERT_FALSE(timesOf("a up 0 1").empty()) << "the button repeated";
    // One release comes from the stick-button latch, which 0.9 had set and the centre clears, and
    // the other from the held direction's record. Neither this nor the button release may hand the
    // player back to the controller.
    EXPECT_EQ(std::count(log.begin(), log.end(), "a up 0 3"), 2) << "the stick's released direction";
    EXPECT_TRUE(keyboardInUseByPlayer()[0]);
    EXPECT_FALSE(controllerInUseByPlayer()[0]);
}

TEST_F(InputRepeatTest, EventsWithoutAPlayerOrOfTheSecondKindTakeNoPartInRepeats) {
    // Each event would start a record but for one thing: the player is -1 or the kind is 4. The
    // 0.9 deflections are well beyond the 0.6 limit.
    frame([] {
        pushInputEvent(-1, 1, 0, 0, 0, 0, false);
        pushInputEvent(0, 4, 0, 1, 0, 0, false);
        pushInputEvent(-1, 1, 2, 10, 0.9f, 0.9f, false);
        pushInputEvent(2, 4, 2, 10, 0.9f, 0.9f, false);
    });
    EXPECT_TRUE(heldButtonsByPlayer().empty());
    EXPECT_TRUE(heldDirectionsByPlayer().empty());
}

} // namespace
