#include "engine/core/base/MessageBox.h"

#include "platform/MessageBox.h"

namespace engine {

void showMessageBox(const char* title, const char* message) {
    platform::showMessageBox(title, message);
}

} // namespace engine
