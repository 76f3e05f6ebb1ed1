#pragma once

namespace engine {

// The process-wide pad-focus state shared by the input road and the menus' pad
// navigation. The pad-in-use flag is set at start; menus only move their
// highlights while it is set.
bool isPadInUse();

// A controller was used: menus show their pad highlight again.
void setPadInUse();

// The mouse, a touch or the wheel was used: the node that has the pad focus gets
// its base scale back and is forgotten, and the pad-in-use flag is cleared.
void resetPadFocus();

// The focused node and its base scale belong to the menu toolkit, which installs
// the operation that restores and forgets that node as the engine hook padFocusRelease.

} // namespace engine
