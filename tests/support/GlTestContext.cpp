#include "tests/support/GlTestContext.h"

#include "engine/core/base/PoolManager.h"
#include "engine/core/gl/Configuration.h"
#include "engine/core/gl/GL.h"
#include "engine/core/gl/GLProgram.h"
#include "engine/core/gl/GLStateCache.h"
#include "engine/core/gl/ShaderCache.h"
#include "platform/SdlWindowSystem.h"

#include <SDL.h>

#include <cstdio>

namespace {

// SDL's video stays up until the process ends: closing the display would unload the GL driver before
// the leak check runs, and the driver's own leaks could then no longer be matched to its library.
// On a heavily loaded machine a test process now and then fails to connect to the run's X server
// while the server itself answers (the test environment checks); the connection alone is tried a few
// more times, each retry noted on stderr, before the test fails with SDL's error.
bool connectVideo(std::string& error) {
    constexpr int kAttempts = 5;
    for (int attempt = 1;; ++attempt) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
            return true;
        error = std::string("SDL video: ") + SDL_GetError();
        if (attempt == kAttempts)
            return false;
        std::fprintf(stderr, "GlTestContext: %s; connecting again (%d of %d)\n", error.c_str(), attempt + 1,
                     kAttempts);
        SDL_Delay(200 * attempt);
    }
}

bool startVideo(std::string& error) {
    static std::string firstError;
    static const bool started = connectVideo(firstError);
    if (!started)
        error = firstError;
    return started;
}

bool openWindowAndContext(SDL_Window*& window, void*& context, std::string& error) {
    if (!startVideo(error))
        return false;
    platform::SdlWindowSystem::requestGlContextAttributes();
    window = SDL_CreateWindow("gl test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 64, 64,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        error = std::string("SDL window: ") + SDL_GetError();
        return false;
    }
    context = SDL_GL_CreateContext(window);
    if (!context) {
        error = std::string("GL context: ") + SDL_GetError();
        return false;
    }
    return true;
}

// The process's kept window and context: made once, never closed (like SDL's video, they go with the
// process).
struct KeptGlContext {
    SDL_Window* window = nullptr;
    void* context = nullptr;
    std::string error;
    bool opened = false;
};

KeptGlContext g_kept;

KeptGlContext& keptGlContext() {
    if (!g_kept.opened) {
        g_kept.opened = true;
        if (!openWindowAndContext(g_kept.window, g_kept.context, g_kept.error))
            g_kept.context = nullptr;
    }
    return g_kept;
}

// Every piece of state the engine's GL table can change, back to what a new context starts with; the
// window's own buffers cleared, and no error left pending.
void restoreNewContextState(SDL_Window* window) {
    using engine::gl;
    gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.bindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.useProgram(0);
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    gl.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    GLint attributes = 0;
    gl.getIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
    for (GLint index = 0; index < attributes && index < 64; ++index)
        gl.disableVertexAttribArray(static_cast<GLuint>(index));
    GLint units = 0;
    gl.getIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    for (GLint unit = 0; unit < units && unit < 64; ++unit) {
        gl.activeTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        gl.bindTexture(GL_TEXTURE_2D, 0);
    }
    gl.activeTexture(GL_TEXTURE0);
    for (GLenum capability : {GL_BLEND, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_CULL_FACE,
                              GL_POLYGON_OFFSET_FILL, GL_VERTEX_PROGRAM_POINT_SIZE})
        gl.disable(capability);
    gl.enable(GL_DITHER);
    gl.blendFunc(GL_ONE, GL_ZERO);
    gl.depthFunc(GL_LESS);
    gl.pixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.pixelStorei(GL_UNPACK_ALIGNMENT, 4);
    int wide = 0;
    int high = 0;
    SDL_GL_GetDrawableSize(window, &wide, &high);
    gl.viewport(0, 0, wide, high);
    gl.scissor(0, 0, wide, high);
    gl.clearColor(0, 0, 0, 0);
    gl.clearDepth(1);
    gl.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    for (int drained = 0; drained < 64 && gl.getError() != GL_NO_ERROR; ++drained) {
    }
}

} // namespace

GlTestContext::GlTestContext() {
    KeptGlContext& shared = keptGlContext();
    if (!shared.context) {
        m_error = shared.error;
        return;
    }
    if (SDL_GL_MakeCurrent(shared.window, shared.context) != 0) {
        m_error = std::string("GL context: ") + SDL_GetError();
        return;
    }
    std::string failure;
    if (!engine::initGLFunctions(&failure)) {
        m_error = "the engine's GL set-up failed at " + failure;
        return;
    }
    m_context = shared.context;
    restoreNewContextState(shared.window);
}

GlTestContext::~GlTestContext() {
    // The kept context stays for the next test, which puts its state back as it takes it over.
    engine::resetGLFunctions();
}

std::vector<std::string> GlTest::logLines;
std::vector<std::string> GlTest::messageBoxes;

void GlTest::SetUp() {
    logLines.clear();
    messageBoxes.clear();
    m_savedHooks = engine::engineHooks();
    engine::engineHooks().glLog = [](const char* text) { logLines.emplace_back(text); };
    engine::engineHooks().glMessageBox = [](const char* title, const char* message) {
        messageBoxes.push_back(std::string(title) + ": " + message);
    };
    context = std::make_unique<GlTestContext>();
    ASSERT_TRUE(context->isOpen()) << context->error();
    logLines.clear(); // the set-up's own lines ("Ready for GLSL", ...)
}

void GlTest::TearDown() {
    engine::ShaderCache::purge();
    engine::Configuration::purge();
    engine::PoolManager::purge();
    engine::glStateInvalidate();
    engine::setGLFatalError(false);
    context.reset();
    engine::engineHooks() = m_savedHooks;
}
