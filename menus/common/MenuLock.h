#pragma once

namespace engine::ui {
class MenuAnimator;
}

// The end of a menu screen's frame: the screen stays locked while a popup of its own (or the social
// menu over it) is shown, and unlocks when its slide rests. Returns the screen's lock after the frame.
bool menuLockAfterFrame(const engine::ui::MenuAnimator& screen, bool popupShown, bool locked);
