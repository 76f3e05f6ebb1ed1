#pragma once

#include <array>
#include <cstdint>

// The glow of the world. While bloom is on the world is drawn into level 0, a floating-point
// framebuffer of the screen texture's size; six separable nine-tap blur passes carry its bright
// parts down to a quarter (levels 1 to 4) and an eighth (levels 5 and 6) of the size, and the
// composite combines the unblurred image with levels 2, 4 and 6 into the framebuffer that was bound
// before. As the render layer's tint strength x rises from 0 to 1 the unblurred image fades out and
// the blur takes over: the dreamy look of menus and effects.
class BloomPostProcess {
public:
    static constexpr int kLevels = 7;

    // The composite's amounts for a tint strength x and the level's bloom settings.
    struct Amounts {
        float original;
        float layer1;
        float layer2;
        float layer3;
        float contrast;
    };
    static Amounts compositeAmounts(float x, float bloomAmount, float bloomBrightness, float bloomContrast);
    // The size factor of each level and the kernel step of each blur pass (before the aspect).
    static float levelFactor(int level);

    // The framebuffers, textures and both programs; null when the GL has no framebuffers.
    static BloomPostProcess* create();
    ~BloomPostProcess();
    BloomPostProcess(const BloomPostProcess&) = delete;
    BloomPostProcess& operator=(const BloomPostProcess&) = delete;

    // Keeps the output scale; when the size changed, (re)allocates every level and binds the previous
    // framebuffer again. False when a level's framebuffer is not complete (no float colour buffers
    // on this GL): the caller then draws without bloom.
    bool resize(int32_t width, int32_t height, uint32_t previousFramebuffer, float scale);
    // Binds level 0 with its viewport and clears it: the world is drawn into it next.
    void bindLevelZero();
    // The six blur passes and the composite into the previous framebuffer.
    void apply(uint32_t previousFramebuffer, float x, float bloomAmount, float bloomBrightness,
               float bloomContrast, float bloomExponent, float bloomMaxColor);

    int32_t levelWidth(int level) const { return m_levelWidths[level]; }
    int32_t levelHeight(int level) const { return m_levelHeights[level]; }
    uint32_t texture(int level) const { return m_textures[level]; }
    uint32_t framebuffer(int level) const { return m_framebuffers[level]; }
    float scale() const { return m_scale; }
    uint32_t blurProgram() const { return m_blurProgram; }
    uint32_t compositeProgram() const { return m_compositeProgram; }
    // Whether both programs compiled and linked.
    bool programsLinked() const { return m_linked; }

private:
    BloomPostProcess() = default;

    uint32_t compileProgram(const char* fragmentSource);
    void blurPass(int pass);
    void bindQuad();

    int32_t m_width = 0;
    int32_t m_height = 0;
    float m_scale = 1.0f;
    std::array<int32_t, kLevels> m_levelWidths{};
    std::array<int32_t, kLevels> m_levelHeights{};
    std::array<uint32_t, kLevels> m_framebuffers{};
    std::array<uint32_t, kLevels> m_textures{};
    uint32_t m_blurProgram = 0;
    uint32_t m_compositeProgram = 0;
    std::array<int32_t, 5> m_blurUniforms{-1, -1, -1, -1, -1};
    std::array<int32_t, 9> m_compositeUniforms{-1, -1, -1, -1, -1, -1, -1, -1, -1};
    bool m_linked = true;
};
