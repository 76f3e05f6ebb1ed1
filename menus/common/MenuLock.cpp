#include "menus/common/MenuLock.h"

#include "ui/screens/MenuAnimator.h"

bool menuLockAfterFrame(engine::ui::MenuAnimator& screen, bool popupShown, bool& socialOpen, bool locked) {
    using engine::ui::MenuAnimator;
    if (popupShown) {
        return true;
    }
    if (socialOpen) {
        socialOpen = false;
        if (screen.menuAnimationDirection() != MenuAnimator::kIn) {
            screen.startMenuAnimation(0.0f, MenuAnimator::kIn);
        }
    }
    return screen.menuAnimationDirection() == MenuAnimator::kIdle ? false : locked;
}
