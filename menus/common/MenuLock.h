#pragma once

namespace engine::ui {
class MenuAnimator;
}

// The end of a menu screen's frame: the screen stays locked while a popup of its own is shown; once
// the social menu it opened has gone it slides back in (unless it started that itself already), and
// it unlocks when its slide rests. Returns the screen's lock after the frame.
bool menuLockAfterFrame(engine::ui::MenuAnimator& screen, bool popupShown, bool& socialOpen, bool locked);
