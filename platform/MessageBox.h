#pragma once

#include <functional>

namespace platform {

// The icon a box shows beside its text.
enum class MessageBoxIcon { Information, Warning, Error };

// A modal box owned by no window, with the message as text, the title as caption, the icon and one
// OK button; it returns when the user dismisses it. It works before any window exists. Without a
// display it writes "title: message" to standard error instead.
void showMessageBox(const char* title, const char* message,
                    MessageBoxIcon icon = MessageBoxIcon::Information);

// Tests take the boxes in place of the screen; an empty recorder shows them again. The second kind
// also hears the icon; while one of it is installed, the first kind is not called.
using MessageBoxRecorder = std::function<void(const char* title, const char* message)>;
void setMessageBoxRecorder(MessageBoxRecorder recorder);
using MessageBoxIconRecorder =
    std::function<void(const char* title, const char* message, MessageBoxIcon icon)>;
void setMessageBoxIconRecorder(MessageBoxIconRecorder recorder);

} // namespace platform
