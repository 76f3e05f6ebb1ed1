/*
 * Counts ticks into the current second and, once at least 1000 ms have passed, moves them into the
 * totals from which the average is computed. A second is closed only inside frameRateTick(), so
 * without ticks the figures stand still.
 */
#include "services/framerate/FrameRateCounter.h"

#include "engine/core/runtime/TimeValue.h"

namespace {

uint32_t engineMilliseconds() {
    // The low 32 bits of the monotonic milliseconds: the counter only takes differences.
    return static_cast<uint32_t>(static_cast<uint64_t>(engine::getMilliseconds()));
}

frame_rate::MillisecondClock frameClock = engineMilliseconds;
uint32_t currentFrames = 0;
uint32_t lastSecondFrames = 0;
uint32_t framesTotal = 0;
uint32_t secondsTotal = 0;
uint32_t secondStart = 0;
float average = -1.0f;

} // namespace

namespace frame_rate {

void setClock(MillisecondClock newClock) {
    // secondStart still holds a reading of the previous clock, so a reset has to follow before the
    // differences mean anything.
    frameClock = newClock ? newClock : engineMilliseconds;
}

uint32_t framesThisSecond() {
    return currentFrames;
}

uint32_t framesLastSecond() {
    return lastSecondFrames;
}

uint32_t totalFrames() {
    return framesTotal;
}

uint32_t wholeSeconds() {
    return secondsTotal;
}

} // namespace frame_rate

void frameRateTick() {
    ++currentFrames;
    const uint32_t now = frameClock();
    // Unsigned subtraction survives the wrap: from 4294967040 to 744 it gives 1000, and the second
    // ends.
    if (now - secondStart < 1000u) {
        return;
    }
    ++secondsTotal;
    lastSecondFrames = currentFrames;
    framesTotal += currentFrames;
    secondStart = now;
    currentFrames = 0;
    if (secondsTotal >= 2) {
        // For example, 90 frames in 2 counted seconds give 45.
        average = static_cast<float>(static_cast<double>(framesTotal) / static_cast<double>(secondsTotal));
    }
}

void resetFrameTimer() {
    secondStart = frameClock();
    currentFrames = 0;
    lastSecondFrames = 0;
    framesTotal = 0;
    secondsTotal = 0;
    average = -1.0f;
}

float averageFrameRate() {
    return average;
}
