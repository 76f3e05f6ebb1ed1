/*
 * Blurs a floating-point image through a chain of smaller textures and mixes the results back over
 * it. create makes the GL objects, but the levels have no storage until resize has run. In each
 * frame bindLevelZero comes first, then the drawing of the scene, then apply, which runs the blur
 * passes and the composite. Both programs share one vertex shader and one quad, and compileProgram
 * fixes the attribute slots that bindQuad fills. The composite adds squared colours and takes the
 * square root at the end.
 */
#include "play/render/BloomPostProcess.h"

#include "engine/core/gl/GL.h"

#include <vector>

using engine::gl;

namespace {

const char* const kQuadVertex = R"(#version 110
attribute vec2 aV;
attribute vec2 aUV;
varying vec2 vUV;
void main() {
    vUV = aUV;
    gl_Position = vec4(aV, 0.0, 1.0);
}
)";

// The nine weights add up to 1, so an evenly coloured area keeps its brightness through a pass.
// The first pass raises colours to u_exponent and caps them before they are weighted; pow is
// undefined for a negative base, hence abs with the sign put back.
const char* const kBlurFragment = R"(#version 110
uniform sampler2D u_tex;
uniform vec2 u_kernelScale;
uniform bool u_firstPass;
uniform float u_exponent;
uniform float u_maxColorValue;
varying vec2 vUV;

vec3 tap(vec2 uv) {
    vec3 v = texture2D(u_tex, uv).rgb;
    if (u_firstPass)
        v = min(pow(abs(v), vec3(u_exponent)) * sign(v), vec3(u_maxColorValue));
    return v;
}

void main() {
    vec2 step = u_kernelScale;
    vec3 colour = tap(vUV) * 0.2270270270
        + (tap(vUV - step) + tap(vUV + step)) * 0.1945945946
        + (tap(vUV - 2.0 * step) + tap(vUV + 2.0 * step)) * 0.1216216216
        + (tap(vUV - 3.0 * step) + tap(vUV + 3.0 * step)) * 0.0540540541
        + (tap(vUV - 4.0 * step) + tap(vUV + 4.0 * step)) * 0.0162162162;
    gl_FragColor = vec4(min(colour, vec3(16.0)), 1.0);
}
)";

// The unblurred colour is squared here because the final square root undoes it: with an original
// amount of 1 and the other amounts 0, a colour from 0 to 1 comes out unchanged. Subtracting the
// contrast can go below zero, so the sum is clamped before the root.
const char* const kCompositeFragment = R"(#version 110
uniform sampler2D u_tex_orig;
uniform sampler2D u_tex_l1;
uniform sampler2D u_tex_l2;
uniform sampler2D u_tex_l3;
uniform float u_originalAmount;
uniform float u_layer1Amount;
uniform float u_layer2Amount;
uniform float u_layer3Amount;
uniform float u_contrast;
varying vec2 vUV;

void main() {
    vec3 o = texture2D(u_tex_orig, vUV).rgb;
    o = o * o * sign(o);
    vec3 colour = o * u_originalAmount
        + texture2D(u_tex_l1, vUV).rgb * u_layer1Amount
        + texture2D(u_tex_l2, vUV).rgb * u_layer2Amount
        + texture2D(u_tex_l3, vUV).rgb * u_layer3Amount
        - vec3(u_contrast);
    gl_FragColor = vec4(sqrt(max(colour, vec3(0.0))), 1.0);
}
)";

// In the order of BlurUniform, because create stores each location under its index here.
const char* const kBlurUniformNames[5] = {"u_tex", "u_kernelScale", "u_firstPass", "u_exponent",
                                          "u_maxColorValue"};
const char* const kCompositeUniformNames[9] = {"u_tex_orig",     "u_tex_l1",         "u_tex_l2",
                                               "u_tex_l3",       "u_originalAmount", "u_layer1Amount",
                                               "u_layer2Amount", "u_layer3Amount",   "u_contrast"};

enum BlurUniform { Tex, KernelScale, FirstPass, Exponent, MaxColorValue };
// Indexes kCompositeUniformNames. apply adds a texture unit (0 to 3) to Original and a value index
// (0 to 4) to OriginalAmount, so both runs must stay contiguous.
enum CompositeUniform { Original = 0, Layer1 = 1, Layer2 = 2, Layer3 = 3, OriginalAmount = 4, Contrast = 8 };

constexpr float kLevelFactors[BloomPostProcess::kLevels] = {1.0f, 0.25f, 0.25f, 0.25f, 0.25f, 0.125f, 0.125f};
// Pass i reads level i and writes level i + 1; odd passes run vertically (their step times the
// aspect).
constexpr float kPassSteps[6] = {0.002f, 0.002f, 0.008f, 0.008f, 0.024f, 0.024f};

// x, y, u, v of the four corners of the screen, as a triangle strip.
const GLfloat kQuad[16] = {-1.0f, -1.0f, 0.0f, 0.0f, 1.0f, -1.0f, 1.0f, 0.0f,
                           -1.0f, 1.0f,  0.0f, 1.0f, 1.0f, 1.0f,  1.0f, 1.0f};

#ifndef NDEBUG
void logShaderFailure(GLuint shader) {
    GLint status = GL_FALSE;
    gl.getShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
        return;
    char log[1024] = {};
    gl.getShaderInfoLog(shader, sizeof log, nullptr, log);
    engine::glLog("bloom: a shader did not compile: %s", log);
}
#endif

} // namespace

BloomPostProcess::Amounts BloomPostProcess::compositeAmounts(float x, float bloomAmount,
                                                             float bloomBrightness, float bloomContrast) {
    const float g = 1.0f - x;
    const float glow = bloomAmount * 0.3f * bloomBrightness * g;
    return Amounts{(bloomBrightness * 0.5f + 0.5f) * g, 0.6f * x, 0.25f * x + glow, 0.15f * x + glow,
                   bloomContrast * 0.025f * g + 0.01f * x};
}

// The level must be 0 to 6; it is not checked.
float BloomPostProcess::levelFactor(int level) {
    return kLevelFactors[level];
}

// Needs a current GL context, and the caller owns the result. A program that fails to link does
// not give null; it shows in programsLinked.
BloomPostProcess* BloomPostProcess::create() {
    if (!engine::glHasFramebuffers())
        return nullptr;
    auto* bloom = new BloomPostProcess();
    gl.genFramebuffers(kLevels, bloom->m_framebuffers.data());
    gl.genTextures(kLevels, bloom->m_textures.data());
    for (uint32_t texture : bloom->m_textures) {
        gl.bindTexture(GL_TEXTURE_2D, texture);
        // The default minifying filter expects mipmaps, which these textures do not have. Clamping
        // keeps blur taps past one edge from picking up colour from the opposite edge.
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    gl.bindTexture(GL_TEXTURE_2D, 0);
    bloom->m_blurProgram = bloom->compileProgram(kBlurFragment);
    bloom->m_compositeProgram = bloom->compileProgram(kCompositeFragment);
    for (int i = 0; i < 5; ++i)
        bloom->m_blurUniforms[i] = gl.getUniformLocation(bloom->m_blurProgram, kBlurUniformNames[i]);
    for (int i = 0; i < 9; ++i)
        bloom->m_compositeUniforms[i] =
            gl.getUniformLocation(bloom->m_compositeProgram, kCompositeUniformNames[i]);
    return bloom;
}

// The GL context that holds these objects must be current.
BloomPostProcess::~BloomPostProcess() {
    gl.deleteFramebuffers(kLevels, m_framebuffers.data());
    gl.deleteTextures(kLevels, m_textures.data());
    if (m_blurProgram)
        gl.deleteProgram(m_blurProgram);
    if (m_compositeProgram)
        gl.deleteProgram(m_compositeProgram);
}

uint32_t BloomPostProcess::compileProgram(const char* fragmentSource) {
    const GLuint vertex = gl.createShader(GL_VERTEX_SHADER);
    gl.shaderSource(vertex, 1, &kQuadVertex, nullptr);
    gl.compileShader(vertex);
    const GLuint fragment = gl.createShader(GL_FRAGMENT_SHADER);
    gl.shaderSource(fragment, 1, &fragmentSource, nullptr);
    gl.compileShader(fragment);
#ifndef NDEBUG
    logShaderFailure(vertex);
    logShaderFailure(fragment);
#endif
    const GLuint program = gl.createProgram();
    gl.attachShader(program, vertex);
    gl.attachShader(program, fragment);
    // Attribute locations take effect at link time, so they are bound before linkProgram. Both
    // programs then accept the same bindQuad setup.
    gl.bindAttribLocation(program, 0, "aV");
    gl.bindAttribLocation(program, 1, "aUV");
    gl.linkProgram(program);
    GLint linked = GL_FALSE;
    gl.getProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        // Nothing sets this back to true, so one failed program marks the whole object.
        m_linked = false;
#ifndef NDEBUG
        char log[1024] = {};
        gl.getProgramInfoLog(program, sizeof log, nullptr, log);
        engine::glLog("bloom: a program did not link: %s", log);
#endif
    }
    // GL keeps an attached shader until its program is deleted, so the program stays usable.
    gl.deleteShader(vertex);
    gl.deleteShader(fragment);
    return program;
}

bool BloomPostProcess::resize(int32_t width, int32_t height, uint32_t previousFramebuffer, float scale) {
    // Stored before the size check, so a new scale takes effect even when no texture has to be
    // reallocated.
    m_scale = scale;
    if (width == m_width && height == m_height)
        return true;
    m_width = width;
    m_height = height;
    bool complete = true;
    for (int level = 0; level < kLevels; ++level) {
        // Rounds to the nearest pixel: a width of 1366 gives 342 at a quarter (341.5) and 171 at
        // an eighth (170.75).
        m_levelWidths[level] = static_cast<int32_t>(static_cast<float>(width) * kLevelFactors[level] + 0.5f);
        m_levelHeights[level] =
            static_cast<int32_t>(static_cast<float>(height) * kLevelFactors[level] + 0.5f);
        gl.bindTexture(GL_TEXTURE_2D, m_textures[level]);
        gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, m_levelWidths[level], m_levelHeights[level], 0, GL_RGBA,
                      GL_FLOAT, nullptr);
        gl.bindFramebuffer(GL_FRAMEBUFFER, m_framebuffers[level]);
        gl.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_textures[level], 0);
        if (gl.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            complete = false;
    }
    gl.bindTexture(GL_TEXTURE_2D, 0);
    gl.bindFramebuffer(GL_FRAMEBUFFER, previousFramebuffer);
    return complete && m_linked;
}

// Clears with whatever clear colour is current, and leaves level 0 bound for the caller's drawing.
void BloomPostProcess::bindLevelZero() {
    gl.bindFramebuffer(GL_FRAMEBUFFER, m_framebuffers[0]);
    gl.viewport(0, 0, m_levelWidths[0], m_levelHeights[0]);
    gl.clear(GL_COLOR_BUFFER_BIT);
}

void BloomPostProcess::bindQuad() {
    // With no buffer bound, the pointers below refer to kQuad in program memory. One corner is 16
    // bytes, four floats, and its texture coordinates start two floats in.
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, kQuad);
    gl.enableVertexAttribArray(1);
    gl.vertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, kQuad + 2);
}

// Expects apply to have the blur program in use, the quad bound and texture unit 0 active.
void BloomPostProcess::blurPass(int pass) {
    const int target = pass + 1;
    gl.bindFramebuffer(GL_FRAMEBUFFER, m_framebuffers[target]);
    gl.viewport(0, 0, m_levelWidths[target], m_levelHeights[target]);
    gl.clear(GL_COLOR_BUFFER_BIT);
    gl.bindTexture(GL_TEXTURE_2D, m_textures[pass]);
    // Steps are fractions of the texture, so the aspect makes both directions cover equal
    // distances on screen. At 1280 by 720 a step of 0.002 is 2.56 pixels across; down, 0.002 *
    // 1280 / 720 of 720 is 2.56 too.
    const float aspect = m_height > 0 ? static_cast<float>(m_width) / static_cast<float>(m_height) : 1.0f;
    const bool vertical = pass % 2 == 1;
    gl.uniform2f(m_blurUniforms[KernelScale], vertical ? 0.0f : kPassSteps[pass],
                 vertical ? kPassSteps[pass] * aspect : 0.0f);
    gl.drawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void BloomPostProcess::apply(uint32_t previousFramebuffer, float x, float bloomAmount, float bloomBrightness,
                             float bloomContrast, float bloomExponent, float bloomMaxColor) {
    const float g = 1.0f - x;
    const Amounts amounts = compositeAmounts(x, bloomAmount, bloomBrightness, bloomContrast);

    bindQuad();
    gl.useProgram(m_blurProgram);
    gl.activeTexture(GL_TEXTURE0);
    gl.uniform1i(m_blurUniforms[Tex], 0);
    // Moves from the bloom exponent at x = 0 to 2 at x = 1, where the blurred colours are squared
    // just as the composite squares the original.
    gl.uniform1f(m_blurUniforms[Exponent], g * bloomExponent + 2.0f * x);
    gl.uniform1f(m_blurUniforms[MaxColorValue], bloomMaxColor);
    gl.uniform1i(m_blurUniforms[FirstPass], 1);
    blurPass(0);
    // The exponent and the cap apply once; repeating them in later passes would distort colours
    // already converted.
    gl.uniform1i(m_blurUniforms[FirstPass], 0);
    for (int pass = 1; pass < 6; ++pass)
        blurPass(pass);

    gl.bindFramebuffer(GL_FRAMEBUFFER, previousFramebuffer);
    // A render scale of 0 (a resolution class the layout does not know) makes this scale infinite: no
    // size to draw to, and the viewport stays as it is.
    const float shownWidth = static_cast<float>(m_width) * m_scale + 0.5f;
    const float shownHeight = static_cast<float>(m_height) * m_scale + 0.5f;
    // Converting a float outside the integer range is undefined. The bound is the largest float
    // below 2^31, and a NaN fails both comparisons.
    const auto isSize = [](float side) { return side >= 0.0f && side < 2147483520.0f; };
    if (isSize(shownWidth) && isSize(shownHeight))
        gl.viewport(0, 0, static_cast<GLsizei>(shownWidth), static_cast<GLsizei>(shownHeight));
    // Levels 2, 4 and 6 have been blurred in both directions; 1, 3 and 5 hold the horizontal half
    // of a pair.
    const int sources[4] = {0, 2, 4, 6};
    for (int unit = 0; unit < 4; ++unit) {
        gl.activeTexture(GL_TEXTURE0 + unit);
        gl.bindTexture(GL_TEXTURE_2D, m_textures[sources[unit]]);
    }
    gl.useProgram(m_compositeProgram);
    for (int unit = 0; unit < 4; ++unit)
        if (m_compositeUniforms[Original + unit] != -1)
            gl.uniform1i(m_compositeUniforms[Original + unit], unit);
    // In the order of the uniforms from OriginalAmount on, since the loop below pairs them by
    // position.
    const float values[5] = {amounts.original, amounts.layer1, amounts.layer2, amounts.layer3,
                             amounts.contrast};
    for (int i = 0; i < 5; ++i)
        if (m_compositeUniforms[OriginalAmount + i] != -1)
            gl.uniform1f(m_compositeUniforms[OriginalAmount + i], values[i]);
    gl.drawArrays(GL_TRIANGLE_STRIP, 0, 4);

    gl.disableVertexAttribArray(1);
    gl.disableVertexAttribArray(0);
    gl.useProgram(0);
    // Counts down so that texture unit 0 is the active one when apply returns.
    for (int unit = 3; unit >= 0; --unit) {
        gl.activeTexture(GL_TEXTURE0 + unit);
        gl.bindTexture(GL_TEXTURE_2D, 0);
    }
}
