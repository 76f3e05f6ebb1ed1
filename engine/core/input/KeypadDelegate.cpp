/*
 * Gives each input callback an empty default body, so a delegate overrides just the kinds of input
 * it handles and ignores the rest.
 */
#include "engine/core/input/KeypadDelegate.h"

namespace engine {

KeypadDelegate::~KeypadDelegate() = default;
void KeypadDelegate::onSystemKey(int) {}
void KeypadDelegate::onKeyDown(int, int) {}
void KeypadDelegate::onKeyUp(int, int) {}
void KeypadDelegate::onButtonDown(int, PadButton) {}
void KeypadDelegate::onButtonUp(int, PadButton) {}
void KeypadDelegate::onAxisMoved(int, int, float, float) {}
void KeypadDelegate::onScroll(float, float, int) {}

} // namespace engine
