/*
 * Makes the fake windows and counts their creation and end; the caller owns each one, and `window`
 * merely points at it.
 */
#include "platform/FakeWindowSystem.h"

namespace platform {

std::unique_ptr<Window> FakeWindowSystem::createWindow(const char* title, int32_t width, int32_t height,
                                                       std::string& error) {
    if (failWindows) {
        error = "no windows in this test";
        return nullptr;
    }
    auto made = std::make_unique<FakeWindow>(*this, title, width, height);
    if (prepareWindow)
        prepareWindow(*made);
    window = made.get();
    ++windowsCreated;
    return made;
}

void FakeWindowSystem::windowGone(FakeWindow* gone) {
    ++windowsDestroyed;
    // The end of an older window must not clear the pointer to a newer one.
    if (window == gone)
        window = nullptr;
}

} // namespace platform
