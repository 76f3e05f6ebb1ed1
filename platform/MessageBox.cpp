#include "platform/MessageBox.h"

#include <SDL.h>

#include <cstdio>

namespace platform {

namespace {
MessageBoxRecorder& recorder() {
    static MessageBoxRecorder installed;
    return installed;
}
} // namespace

void setMessageBoxRecorder(MessageBoxRecorder recorder) {
    platform::recorder() = std::move(recorder);
}

void showMessageBox(const char* title, const char* message) {
    if (!title)
        title = "";
    if (!message)
        message = "";
    if (recorder()) {
        recorder()(title, message);
        return;
    }
    // SDL shows the box through the windowing system directly, with or without its video running.
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title, message, nullptr) == 0)
        return;
    std::fprintf(stderr, "%s: %s\n", title, message);
    std::fflush(stderr);
}

} // namespace platform
