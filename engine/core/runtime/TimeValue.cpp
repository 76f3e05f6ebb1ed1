/*
 * Turns the platform's nanosecond counter into seconds and microseconds, or into a single
 * millisecond figure.
 */
#include "engine/core/runtime/TimeValue.h"

#include "platform/Clock.h"

namespace engine {

namespace {
constexpr int64_t kNanosecondsPerSecond = 1000000000; // the clock counts nanoseconds
}

int getTimeOfDay(TimeValue* time) {
    if (!time)
        return 0;
    auto counter = static_cast<int64_t>(platform::nowNanoseconds());
    int64_t seconds = counter / kNanosecondsPerSecond;
    time->seconds = static_cast<int32_t>(seconds);
    // The whole seconds are taken off in microseconds: 2500000000 ns gives 2500000 - 2000000 =
    // 500000. A remaining fraction of a microsecond is cut off.
    time->microseconds =
        static_cast<int32_t>(static_cast<double>(counter) * 1000000.0 / kNanosecondsPerSecond -
                             static_cast<double>(seconds) * 1000000.0);
    return 0;
}

int readTimeOfDay(TimeValue* time) {
    if (time)
        getTimeOfDay(time);
    return 0;
}

double getMilliseconds() {
    TimeValue now;
    getTimeOfDay(&now);
    return now.microseconds / 1000.0 + now.seconds * 1000.0;
}

} // namespace engine
