#pragma once

namespace engine {

// A width and height of single-precision floats. Copied by value.
struct Size {
    float width;
    float height;

    constexpr Size() : width(0.0f), height(0.0f) {}
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr Size(const Size& other) = default;
    constexpr Size& operator=(const Size& other) = default;

    void setSize(float w, float h);

    // True when both fields differ by less than the single-precision epsilon (absolute, strict).
    bool equals(const Size& s) const;
};

inline constexpr Size zeroSize{};

} // namespace engine
