#pragma once

namespace engine {

// A modal message box with the message as text, the title as caption and an OK button, owned by no
// window; it returns once dismissed. Without a display the text goes to standard error.
void showMessageBox(const char* message, const char* title);

} // namespace engine
