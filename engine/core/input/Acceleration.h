#pragma once

namespace engine {

// One accelerometer sample: the three axes from -1 to 1 and when it was taken.
struct Acceleration {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;
};

} // namespace engine
