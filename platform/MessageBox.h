#pragma once

#include <functional>

namespace platform {

// A modal box owned by no window, with the message as text, the title as caption and one OK
// button; it returns when the user dismisses it. It works before any window exists. Without a
// display it writes "title: message" to standard error instead.
void showMessageBox(const char* title, const char* message);

// Tests take the boxes in place of the screen; an empty recorder shows them again.
using MessageBoxRecorder = std::function<void(const char* title, const char* message)>;
void setMessageBoxRecorder(MessageBoxRecorder recorder);

} // namespace platform
