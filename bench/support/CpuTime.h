#pragma once
// Timing for the frame benchmarks: this thread's CPU clock, so that the time a loaded machine keeps
// the benchmark waiting for a core is not counted, and the percentiles of a set of samples.
#include "platform/Clock.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

using platform::threadCpuNanoseconds;

// A stopwatch on this thread's CPU clock.
class CpuStopwatch {
public:
    CpuStopwatch() : m_start(threadCpuNanoseconds()) {}
    double milliseconds() const { return static_cast<double>(threadCpuNanoseconds() - m_start) / 1.0e6; }
    double microseconds() const { return static_cast<double>(threadCpuNanoseconds() - m_start) / 1.0e3; }

private:
    uint64_t m_start;
};

// The sample below which the share p (0 to 1) of the samples lies; 0 without samples.
inline double percentile(std::vector<double> samples, double p) {
    if (samples.empty()) {
        return 0.0;
    }
    const size_t at =
        std::min(samples.size() - 1, static_cast<size_t>(p * static_cast<double>(samples.size())));
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(at), samples.end());
    return samples[at];
}

} // namespace bench
