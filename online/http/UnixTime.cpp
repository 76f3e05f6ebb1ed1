/*
 * Reads the system clock in whole seconds, so setting that clock moves the result.
 */
#include "online/http/UnixTime.h"

#include <chrono>

uint64_t unixTime() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch).count());
}
