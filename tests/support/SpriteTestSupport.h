#pragma once

#include "engine/core/math/Size.h"
#include "engine/scene/textures/Quad.h"
#include "engine/scene/textures/Texture2D.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

// An atlas allocator that fails the next `allocationFailures` allocations.
inline int allocationFailures = 0;
inline void* failingAllocator(size_t count, size_t size) {
    if (allocationFailures > 0) {
        --allocationFailures;
        return nullptr;
    }
    return std::calloc(count, size);
}

// A texture of the given size in pixels that has no GL texture behind it.
class FakeTexture : public engine::Texture2D {
public:
    FakeTexture(uint32_t wide, uint32_t high) : m_wide(wide), m_high(high) {}
    uint32_t getPixelsWide() const override { return m_wide; }
    uint32_t getPixelsHigh() const override { return m_high; }
    engine::Size getContentSize() const override {
        return engine::Size(static_cast<float>(m_wide), static_cast<float>(m_high));
    }

private:
    uint32_t m_wide;
    uint32_t m_high;
};

// A quad recognisable by one number.
inline engine::Quad markedQuad(float mark) {
    engine::Quad quad;
    quad.topLeft.x = mark;
    return quad;
}
