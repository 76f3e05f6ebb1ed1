#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace q::SignalSystem {

// A float truncated toward zero to an int32; NaN gives 0, numbers beyond the range its nearest end.
int32_t truncatedInt(float value);
// The logic kinds' field defaults from the property definitions: an integer field takes its
// property's default truncated, a flag is set by a default other than 0. A damaged definition file
// gives 0 or the nearest integer, never an undefined conversion.
int32_t defaultInt(int32_t propertyId);
bool defaultFlag(int32_t propertyId);

template <typename T, typename U> bool listContains(const std::vector<T*>& list, const U* object) {
    return std::find(list.begin(), list.end(), object) != list.end();
}

} // namespace q::SignalSystem
