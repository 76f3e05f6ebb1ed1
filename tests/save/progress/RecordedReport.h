#pragma once

#include <cstdint>
#include <ostream>
#include <string>

// One achievement report of the save manager, as its report hook received it.
struct RecordedReport {
    std::string id;
    int32_t percent;
    bool notify;
    bool operator==(const RecordedReport&) const = default;
};

inline void PrintTo(const RecordedReport& r, std::ostream* out) {
    *out << "(" << r.id << ", " << r.percent << ", " << (r.notify ? "notify" : "silent") << ")";
}
