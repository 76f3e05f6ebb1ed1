/*
 * Takes the program from launch to exit code: run launches the application, obtains the view, and
 * then handles events and frames on one thread. The constructor publishes the object in
 * g_application, through which the view reports focus changes. The locale and DPI helpers stand
 * apart from the loop.
 */
#include "engine/core/runtime/Application.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/gl/GL.h"
#include "engine/core/runtime/EGLView.h"
#include "platform/Clock.h"
#include "platform/UserLocale.h"
#include "platform/WindowSystem.h"

#include <cctype>
#include <thread>

namespace engine {

namespace {
Application* g_application = nullptr;
constexpr double kTicksPerSecond = 1e9; // the clock counts nanoseconds

int64_t clockTicks() {
    return static_cast<int64_t>(platform::nowNanoseconds());
}
} // namespace

Application::Application() {
    g_application = this;
}

Application::~Application() {
    // A later Application may have taken the pointer over; it must stay registered.
    if (g_application == this)
        g_application = nullptr;
}

Application* Application::instance() {
    return g_application;
}

void Application::setFrameInterval(double seconds) {
    // An interval of 1.0 / 60 becomes 16666666 ticks.
    m_frameInterval = static_cast<int64_t>(seconds * kTicksPerSecond);
}

int Application::run() {
    hidePVRFrameWindow(false);
    // Read before the launch, so the time spent launching counts towards the first frame's
    // interval.
    int64_t lastFrame = clockTicks();
    if (!onLaunchFinished())
        return 0;

    EGLView* view = EGLView::instance();
    if (!view)
        return 1; // the window could not be made; its creation has reported why
    view->centerWindow();
    view->showWindow();

    platform::EventSource& events = platform::windowSystem().events();
    for (;;) {
        platform::Event event;
        if (events.poll(event)) {
            // Closing the window posts a quit request, so the loop ends here on a later pass, not
            // inside staticWindowProc.
            if (event.type == platform::EventType::Quit)
                return event.code;
            EGLView::staticWindowProc(event);
            continue; // every waiting event is handled, one per pass, before the next frame check
        }
        int64_t now = clockTicks();
        // The comparison is strict: even at the default interval of 0, the clock must have
        // advanced before a frame runs.
        if (now - lastFrame > m_frameInterval) {
            // Lateness is not made up: the next frame is due one interval after this check.
            lastFrame = now;
            if (engineHooks().mainLoop)
                engineHooks().mainLoop();
            if (glFatalErrorOccurred())
                return 1;
        } else {
            std::this_thread::yield();
        }
    }
}

int32_t Application::getCurrentLanguage() {
    return languageForLocale(platform::userLocale());
}

int32_t languageForLocale(const std::string& locale) {
    std::string language;
    for (char c : locale) {
        // "de_DE.UTF-8" stops at the underscore, leaving "de" and code 4; the match is on the
        // whole word, so "deu" gives 0.
        if (!std::isalpha(static_cast<unsigned char>(c)))
            break;
        language += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    static const struct {
        const char* language;
        int32_t code;
    } table[] = {{"ar", 12}, {"zh", 1}, {"de", 4}, {"es", 5},  {"fr", 2}, {"hu", 10},
                 {"it", 3},  {"ja", 9}, {"ko", 8}, {"pt", 11}, {"ru", 7}};
    for (const auto& entry : table)
        if (language == entry.language)
            return entry.code;
    return 0;
}

int getScreenDPI() {
    // The first answer is kept, the fallback 96 included, so a later change of display goes
    // unnoticed.
    static int dpi = -1; // not read yet
    if (dpi < 0) {
        auto read = static_cast<int>(platform::windowSystem().display().horizontalDpi());
        dpi = read > 0 ? read : 96;
    }
    return dpi;
}

void hidePVRFrameWindow(bool) {}

} // namespace engine
