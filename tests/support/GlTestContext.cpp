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

} // namespace

GlTestContext::GlTestContext() {
    if (!startVideo(m_error))
        return;
    platform::SdlWindowSystem::requestGlContextAttributes();
    m_window = SDL_CreateWindow("gl test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 64, 64,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!m_window) {
        m_error = std::string("SDL window: ") + SDL_GetError();
        return;
    }
    m_context = SDL_GL_CreateContext(m_window);
    if (!m_context) {
        m_error = std::string("GL context: ") + SDL_GetError();
        return;
    }
    std::string failure;
    if (!engine::initGLFunctions(&failure)) {
        m_error = "the engine's GL set-up failed at " + failure;
        SDL_GL_DeleteContext(m_context);
        m_context = nullptr;
    }
}

GlTestContext::~GlTestContext() {
    engine::resetGLFunctions();
    if (m_context)
        SDL_GL_DeleteContext(m_context);
    if (m_window)
        SDL_DestroyWindow(m_window);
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
