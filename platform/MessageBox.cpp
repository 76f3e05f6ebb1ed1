/*
 * Shows a modal message through SDL unless a recorder is installed to take it. showMessageBox asks
 * the icon recorder first, then the plain one, then SDL, and stops at the first that takes the
 * box. If SDL fails, the text goes to standard error.
 */
#include "platform/MessageBox.h"

#include <SDL.h>

#include <cstdio>

namespace platform {

namespace {
// Built on first use, so a recorder can be installed whatever order the program's static objects
// are built in.
MessageBoxRecorder& recorder() {
    static MessageBoxRecorder installed;
    return installed;
}
MessageBoxIconRecorder& iconRecorder() {
    static MessageBoxIconRecorder installed;
    return installed;
}

Uint32 sdlFlags(MessageBoxIcon icon) {
    switch (icon) {
    case MessageBoxIcon::Warning:
        return SDL_MESSAGEBOX_WARNING;
    case MessageBoxIcon::Error:
        return SDL_MESSAGEBOX_ERROR;
    case MessageBoxIcon::Information:
        break;
    }
    return SDL_MESSAGEBOX_INFORMATION;
}
} // namespace

void setMessageBoxRecorder(MessageBoxRecorder recorder) {
    platform::recorder() = std::move(recorder);
}

void setMessageBoxIconRecorder(MessageBoxIconRecorder recorder) {
    iconRecorder() = std::move(recorder);
}

void showMessageBox(const char* title, const char* message, MessageBoxIcon icon) {
    // Recorders and the %s below thus get a valid string.
    if (!title)
        title = "";
    if (!message)
        message = "";
    if (iconRecorder()) {
        iconRecorder()(title, message, icon);
        return;
    }
    if (recorder()) {
        recorder()(title, message);
        return;
    }
    // SDL shows the box through the windowing system directly, with or without its video running.
    if (SDL_ShowSimpleMessageBox(sdlFlags(icon), title, message, nullptr) == 0)
        return;
    std::fprintf(stderr, "%s: %s\n", title, message);
    std::fflush(stderr);
}

} // namespace platform
