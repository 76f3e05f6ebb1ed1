#include "engine/core/base/MessageBox.h"

#include "platform/MessageBox.h"

namespace engine {

void showMessageBox(const char* message, const char* title) {
    platform::showMessageBox(title, message);
}

} // namespace engine
