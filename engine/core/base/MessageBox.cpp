/*
 * Forwards the title, message and icon unchanged to the platform layer's message box.
 */
#include "engine/core/base/MessageBox.h"

namespace engine {

void showMessageBox(const char* title, const char* message, MessageBoxIcon icon) {
    platform::showMessageBox(title, message, icon);
}

} // namespace engine
