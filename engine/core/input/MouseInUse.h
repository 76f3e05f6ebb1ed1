#pragma once

namespace engine {

// The process-wide flag that tells whether the mouse is being used (false at start): mouse moves and
// left-button presses in the window set it, key presses and typed characters clear it. Game code reads
// it every frame and passes it to EGLView::setCursorVisible.
bool* mouseInUseFlag();

} // namespace engine
