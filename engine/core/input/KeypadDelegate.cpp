#include "engine/core/input/KeypadDelegate.h"

namespace engine {

KeypadDelegate::~KeypadDelegate() = default;
void KeypadDelegate::onSystemKey(int) {}
void KeypadDelegate::onKeyDown(int, int) {}
void KeypadDelegate::onKeyUp(int, int) {}
void KeypadDelegate::onButtonDown(int, int) {}
void KeypadDelegate::onButtonUp(int, int) {}
void KeypadDelegate::onAxisMoved(int, int, float, float) {}
void KeypadDelegate::onScroll(float, float, int) {}

} // namespace engine
