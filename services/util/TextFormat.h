#pragma once

#include "ui/format/NumberText.h"

#include <cstdint>
#include <ctime>
#include <string>

// Text and number formatting shared by the whole game (formatString and parseDecimal come with
// ui/format/NumberText.h).

// A race time of t hundredths of a second: "%dh:%02dm:%02d.%02ds" with units and hours,
// "%dm:%02d.%02ds" with units, "%d:%02d:%02d.%02d" with hours, else "%d:%02d.%02d". Without hours
// the minutes are taken modulo 60, so whole hours are not shown.
std::string formatTime(uint32_t hundredths, bool withUnits, bool withHours);
// "%d:%02d:%02d.%03d": hours, minutes mod 60, seconds mod 60, milliseconds mod 1000.
std::string formatTimeMs(uint32_t milliseconds);

// Local time as "2014-05-12 / 13:45" (year, month, day, hour, minute).
std::string formatDateTime(int64_t time);
// The fields of a text that formatDateTime wrote, read at their fixed positions, without
// conversion (seconds 0, daylight saving off). False, with `fields` unchanged, when the text is
// shorter than that shape or has no digits where the numbers belong.
bool parseDateTimeFields(const std::string& text, std::tm& fields);
// The time of such a text in local time; `fallback` when the text does not have that shape.
int64_t parseDateTime(const std::string& text, int64_t fallback);

// Wall-clock time: seconds × 1000 + microseconds / 1000.
double nowMilliseconds();

std::string intToString(int value);
// ASCII a to z become A to Z; other bytes are kept.
void toUpperCase(std::string& text);
// Every CR LF becomes LF.
void normalizeLineEnds(std::string& text);
// The number of bytes that are not UTF-8 continuation bytes (0x80 to 0xBF).
int utf8Length(const char* text);

// Fixed facts of this build and platform.
inline std::string deviceModelName() {
    return "Unknown";
}
inline std::string deviceLanguageCode() {
    return "";
}
inline std::string gameVersionString() {
    return "1.2.0";
}
