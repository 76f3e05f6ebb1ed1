#pragma once

#include "services/bytes/ByteBuffer.h"

#include <cstdint>

namespace q {

// The one way a record reader takes a number from a level file. Each read takes the value from the
// buffer and checks it against its field's range: finite, positions and offsets within
// largestCoordinate of the origin, sizes, damping and density at or above 0, tick intervals short
// enough that a tick count plus one cannot overflow. A value that fails marks the buffer failed, as
// a read past the end does, so the record reads as damaged; the read then returns the nearest value
// in range (0 for one that is not a number), so nothing built before the record's failed() check
// sees a number the physics cannot take.
class CheckedRead {
public:
    // Far beyond any level: the avatar's steering and the camera turn positions into whole pixels.
    static constexpr float largestCoordinate = 1.0e6f;
    // Any other quantity: angles, forces, speeds, factors.
    static constexpr float largestValue = 1.0e9f;
    // A scale: far above the largest any type allows.
    static constexpr float largestScale = 100.0f;
    // A body's density that is not 0: lighter bodies give masses so near zero that contacts with them
    // turn every body they touch into NaN. No level maker's body is lighter.
    static constexpr float smallestDensity = 1.0e-3f;
    // Ticks: about three days of play at 60 ticks a second.
    static constexpr int32_t longestInterval = 1 << 24;

    // A position or an offset: |value| <= largestCoordinate.
    static float coordinate(ByteBuffer& buffer);
    static ByteBuffer::Point point(ByteBuffer& buffer);
    // Any finite value with |value| <= largestValue.
    static float value(ByteBuffer& buffer);
    // 0 <= value <= largestValue: sizes, damping.
    static float nonNegative(ByteBuffer& buffer);
    // A density: 0, or smallestDensity <= value <= largestValue.
    static float density(ByteBuffer& buffer);
    // minimum <= value <= maximum.
    static float inRange(ByteBuffer& buffer, float minimum, float maximum);
    // A scale factor: 0 <= value <= largestScale.
    static float scale(ByteBuffer& buffer);
    // A tick count: 0 <= value <= longestInterval.
    static int32_t interval(ByteBuffer& buffer);
    // A tick offset that may point back: |value| <= longestInterval.
    static int32_t tickOffset(ByteBuffer& buffer);

    // The check alone, for a value read by other means: true when it lies in [minimum, maximum];
    // otherwise the buffer is marked failed.
    static bool check(ByteBuffer& buffer, float value, float minimum, float maximum);
};

} // namespace q
