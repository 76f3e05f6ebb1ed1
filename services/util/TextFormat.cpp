/*
 * Builds time and date texts through formatString, reads date texts back and does small byte-wise
 * string work. parseDateTime takes its fields from parseDateTimeFields and leaves the calendar
 * work to mktime; the other functions stand alone and keep no state between calls.
 */
#include "services/util/TextFormat.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <sys/time.h>

// For example, 366512 gives h 1, m 61 % 60 = 1, s 5 and cs 12: "1:01:05.12" with hours, "1:05.12"
// without.
std::string formatTime(uint32_t t, bool withUnits, bool withHours) {
    unsigned h = t / 360000, m = t / 6000 % 60, s = t / 100 % 60, cs = t % 100;
    if (withUnits)
        return withHours ? formatString("%uh:%02um:%02u.%02us", h, m, s, cs)
                         : formatString("%um:%02u.%02us", m, s, cs);
    return withHours ? formatString("%u:%02u:%02u.%02u", h, m, s, cs)
                     : formatString("%u:%02u.%02u", m, s, cs);
}

std::string formatTimeMs(uint32_t ms) {
    return formatString("%u:%02u:%02u.%03u", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
}

std::string formatDateTime(int64_t time) {
    std::time_t seconds = static_cast<std::time_t>(time);
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return {};
    return formatString("%d-%.2d-%.2d / %.2d:%.2d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                        local.tm_hour, local.tm_min);
}

bool parseDateTimeFields(const std::string& text, std::tm& fields) {
    // "YYYY-MM-DD / hh:mm": the numbers stand at 0, 5, 8, 13 and 16.
    static const int digitPositions[] = {0, 1, 2, 3, 5, 6, 8, 9, 13, 14, 16, 17};
    // The last digit stands at 17, so this check keeps every index below in range.
    if (text.size() < 18)
        return false;
    for (int position : digitPositions)
        if (text[position] < '0' || text[position] > '9')
            return false;
    // Only digits reach atoi here, so no sign or space can cut a number short.
    auto number = [&](int at, int count) { return std::atoi(text.substr(at, count).c_str()); };
    std::tm read{};
    // std::tm counts years from 1900 and months from 0: "2014-05" gives 114 and 4.
    read.tm_year = number(0, 4) - 1900;
    read.tm_mon = number(5, 2) - 1;
    read.tm_mday = number(8, 2);
    read.tm_hour = number(13, 2);
    read.tm_min = number(16, 2);
    read.tm_sec = 0;
    read.tm_isdst = 0;
    fields = read;
    return true;
}

int64_t parseDateTime(const std::string& text, int64_t fallback) {
    std::tm fields{};
    if (!parseDateTimeFields(text, fields))
        return fallback;
    // mktime carries excess days over: "2014-02-31" becomes 3 March.
    std::time_t time = std::mktime(&fields);
    return time == static_cast<std::time_t>(-1) ? fallback : static_cast<int64_t>(time);
}

double nowMilliseconds() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_usec) / 1000.0;
}

std::string intToString(int value) {
    return std::to_string(value);
}

void toUpperCase(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
}

void normalizeLineEnds(std::string& text) {
    std::string out;
    out.reserve(text.size());
    // A CR is dropped only right before an LF; a lone one, or one that ends the text, stays.
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    text.swap(out);
}

int utf8Length(const char* text) {
    int count = 0;
    // Read as unsigned: as negative signed chars, continuation bytes would pass the test for below
    // 0x80 and be counted.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c)
        if (*c < 0x80 || *c > 0xBF)
            ++count;
    return count;
}
