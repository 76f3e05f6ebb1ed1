/*
 * Turns raw buffer numbers into bounded ones: floats go through inRange, whole numbers through
 * checkedInt, and the named readers mostly just choose the limits. A number that fails is still
 * consumed, so the reads after it stay aligned with the record. Failure travels only in the
 * buffer's mark, never in the returned value, so a caller has to ask the buffer once its reads are
 * done.
 */
#include "game/objects/core/CheckedRead.h"

#include <algorithm>
#include <cmath>

namespace q {

bool CheckedRead::check(ByteBuffer& buffer, float value, float minimum, float maximum) {
    if (std::isfinite(value) && value >= minimum && value <= maximum) {
        return true;
    }
    buffer.markFailed();
    return false;
}

float CheckedRead::inRange(ByteBuffer& buffer, float minimum, float maximum) {
    const float value = buffer.readFloat();
    if (check(buffer, value, minimum, maximum)) {
        return value;
    }
    // std::clamp would hand NaN back, since comparisons with it are false. The substitute 0 is
    // clamped too: for a range of 2 to 5 it gives 2. An infinity ends at the limit on its side.
    return std::isnan(value) ? std::clamp(0.0f, minimum, maximum) : std::clamp(value, minimum, maximum);
}

float CheckedRead::coordinate(ByteBuffer& buffer) {
    return inRange(buffer, -largestCoordinate, largestCoordinate);
}

ByteBuffer::Point CheckedRead::point(ByteBuffer& buffer) {
    ByteBuffer::Point point;
    point.x = coordinate(buffer);
    point.y = coordinate(buffer);
    return point;
}

float CheckedRead::value(ByteBuffer& buffer) {
    return inRange(buffer, -largestValue, largestValue);
}

float CheckedRead::nonNegative(ByteBuffer& buffer) {
    return inRange(buffer, 0.0f, largestValue);
}

float CheckedRead::density(ByteBuffer& buffer) {
    const float value = nonNegative(buffer);
    // A raw 0.0005 passes the first check, fails this one and comes back as 0.001. A raw -3 was
    // already marked by nonNegative and arrives here as 0.
    if (value == 0.0f || check(buffer, value, smallestDensity, largestValue)) {
        return value;
    }
    return smallestDensity;
}

namespace {

int32_t checkedInt(ByteBuffer& buffer, int32_t minimum, int32_t maximum) {
    const int32_t value = buffer.readInt();
    if (value >= minimum && value <= maximum) {
        return value;
    }
    buffer.markFailed();
    return std::clamp(value, minimum, maximum);
}

} // namespace

float CheckedRead::scale(ByteBuffer& buffer) {
    return inRange(buffer, 0.0f, largestScale);
}

int32_t CheckedRead::interval(ByteBuffer& buffer) {
    return checkedInt(buffer, 0, longestInterval);
}

int32_t CheckedRead::tickOffset(ByteBuffer& buffer) {
    return checkedInt(buffer, -longestInterval, longestInterval);
}

} // namespace q
