#pragma once

namespace engine {

// An RGBA colour of four floats from 0 to 1.
struct Color4F {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    friend bool operator==(const Color4F&, const Color4F&) = default;
};

} // namespace engine
