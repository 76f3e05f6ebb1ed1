/*
 * False for NaN and both infinities, true for other floats.
 */
#include "game/world/core/World.h"

#include <cmath>

bool isFiniteFloat(float value) {
    return std::isfinite(value);
}
