#pragma once

namespace engine {

// A modal message box with the title as caption, the message as text and an OK button, owned by no
// window; it returns once dismissed. Without a display the text goes to standard error.
void showMessageBox(const char* title, const char* message);

} // namespace engine
