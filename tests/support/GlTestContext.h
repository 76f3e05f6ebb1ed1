#pragma once

#include "engine/core/base/EngineHooks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

// A hidden SDL2 window with a GL 2.1 compatibility context (double-buffered RGBA8, depth 24,
// stencil 8), current on this thread, with the engine's GL entry points loaded.
class GlTestContext {
public:
    GlTestContext();
    ~GlTestContext();
    GlTestContext(const GlTestContext&) = delete;
    GlTestContext& operator=(const GlTestContext&) = delete;

    bool isOpen() const { return m_context != nullptr; }
    // Why opening failed.
    const std::string& error() const { return m_error; }

private:
    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    std::string m_error;
};

// Fixture of the GL tests: a fresh context per test, the engine's log and message boxes recorded,
// and the engine's process-wide GL objects (shader cache, configuration, state cache, matrix stacks,
// autorelease pools) reset after each test.
class GlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // What went to the engine log and to message boxes ("title: message") during the test.
    static std::vector<std::string> logLines;
    static std::vector<std::string> messageBoxes;

    std::unique_ptr<GlTestContext> context;

private:
    engine::EngineHooks m_savedHooks;
};
