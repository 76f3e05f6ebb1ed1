// Linked into the test programs of the game's floors: every test starts with the installed clock
// standing still at one hour, so that whatever reads it (the World's first seed and a new attempt's,
// the stall rule of a world without a step clock, the seeds of the eyes and the random value
// sources) reads the same on every run and on every machine. A test that wants the clock to move
// installs a clock of its own in its fixture, which comes after this.
#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace {

class StillClockListener : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override {
        m_clock.now = 3600ull * 1000000000ull;
        platform::setClock(&m_clock);
    }
    void OnTestEnd(const testing::TestInfo&) override { platform::setClock(nullptr); }

private:
    platform::FakeClock m_clock;
};

// Before main: the listeners run from the first test on, whatever main the program has.
const bool stillClockInstalled = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new StillClockListener);
    return true;
}();

} // namespace
