#pragma once

#include "platform/MessageBox.h"

namespace engine {

using MessageBoxIcon = platform::MessageBoxIcon;

// A modal message box with the title as caption, the message as text, the icon and an OK button,
// owned by no window; it returns once dismissed. Without a display the text goes to standard error.
void showMessageBox(const char* title, const char* message,
                    MessageBoxIcon icon = MessageBoxIcon::Information);

} // namespace engine
