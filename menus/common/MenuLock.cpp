/*
 * Works out the lock anew each frame; without a popup, an unlocked screen stays unlocked even
 * mid-slide.
 */
#include "menus/common/MenuLock.h"

#include "ui/screens/MenuAnimator.h"

bool menuLockAfterFrame(const engine::ui::MenuAnimator& screen, bool popupShown, bool locked) {
    if (popupShown) {
        return true;
    }
    return screen.menuAnimationDirection() == engine::ui::MenuAnimator::kIdle ? false : locked;
}
