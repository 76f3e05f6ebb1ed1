#pragma once

#include <string>

// Formatting and reading of plain numbers and texts, shared by the toolkit's value fields and the
// game. They need nothing of ours, so every library may use them.

// printf-style formatting into a string of whatever length the result has.
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A plain decimal number from `length` characters: an optional "-", digits, one optional "." and
// more digits. `consumed` counts the characters accepted; the scan stops, without counting it, at
// any other character or at a second ".".
float parseDecimal(int length, const char* characters, int* consumed);
