#pragma once

#include "engine/core/runtime/ApplicationProtocol.h"

#include <cstdint>
#include <string>

namespace engine {

// The process's application object and its run loop. There is one per process; the game derives
// its application delegate from it.
class Application : public ApplicationProtocol {
public:
    Application();
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Stored as whole clock ticks, truncated.
    void setFrameInterval(double seconds) override;
    // The user's language: 0 English and every language without a code of its own, 1 Chinese,
    // 2 French, 3 Italian, 4 German, 5 Spanish, 7 Russian, 8 Korean, 9 Japanese, 10 Hungarian,
    // 11 Portuguese, 12 Arabic.
    int32_t getCurrentLanguage() override;
    // 0: the desktop platform.
    int32_t getTargetPlatform() override { return 0; }

    // Runs the program: launches it, shows the window and then takes one event per pass, running a
    // frame on a pass that finds no event once more than the frame interval has passed since the
    // last frame, and otherwise yielding the processor. Returns the exit code the quit request
    // carries, or 0 at once when the launch fails.
    virtual int run();

    // The application, or null before one is made.
    static Application* instance();

    int64_t getFrameIntervalTicks() const { return m_frameInterval; }

private:
    int64_t m_frameInterval = 0; // clock ticks
};

// The language code for a locale name such as "de_DE.UTF-8" (the table of getCurrentLanguage).
int32_t languageForLocale(const std::string& locale);

// The screen's horizontal dots per inch, read once; 96 when the display does not tell.
int getScreenDPI();

// Kept for the start-up sequence; this platform has no emulator settings to change.
void hidePVRFrameWindow(bool show);

} // namespace engine
