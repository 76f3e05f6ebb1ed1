#pragma once

#include "engine/core/base/EngineHooks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A hidden SDL2 window (64 x 64) with a GL 2.1 compatibility context (double-buffered RGBA8, depth 24,
// stencil 8), current on this thread, with the engine's GL entry points loaded.
//
// All GL tests of a process share one window and context, made for the first and kept until the
// process ends: making a context costs the software renderer more than most GL tests take. Each test
// takes it over with every piece of GL state the engine's GL table can change put back to the value
// a new context starts with, the window's buffers cleared and no GL error pending.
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
    void* m_context = nullptr;
    std::string m_error;
};

// Fixture of the GL tests: the process's context taken over for each test, the engine's log and message boxes
// recorded, and the engine's process-wide GL objects (shader cache, configuration, state cache, matrix
// stacks, autorelease pools) reset after each test.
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
