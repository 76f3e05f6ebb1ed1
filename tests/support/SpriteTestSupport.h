#pragma once

#include "tests/support/SceneTestSupport.h"

#include "engine/core/math/Size.h"
#include "engine/scene/textures/Quad.h"
#include "engine/scene/textures/Texture2D.h"
#include "engine/scene/textures/TextureAtlas.h"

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

// A scene-graph test with a 64 × 64 FakeTexture; after every test it puts the atlas allocator back
// and clears allocationFailures.
class FakeTextureTest : public SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        texture = new FakeTexture(64, 64);
    }
    void TearDown() override {
        engine::TextureAtlas::allocator = savedAllocator;
        allocationFailures = 0;
        texture->release();
        SceneGraphTest::TearDown();
    }

    engine::TextureAtlas::Allocator savedAllocator = engine::TextureAtlas::allocator;
    FakeTexture* texture = nullptr;
};
