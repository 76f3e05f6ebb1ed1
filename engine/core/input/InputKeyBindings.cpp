/*
 * Holds the process-wide table that routes keyboard codes to players' inputs, which pushInputEvent
 * reads through inputKeyBindings(). The functions taking a key code check it with inTable before
 * indexing.
 */
#include "engine/core/input/InputKeyBindings.h"

namespace engine {

namespace {
std::array<InputKeyBinding, 256> g_bindings{};

bool inTable(int32_t keyCode) {
    return keyCode >= 0 && keyCode < static_cast<int32_t>(g_bindings.size());
}
} // namespace

std::array<InputKeyBinding, 256>& inputKeyBindings() {
    return g_bindings;
}

void bindInputKey(int32_t keyCode, int32_t player, int32_t kind, int32_t code) {
    if (inTable(keyCode))
        g_bindings[keyCode] = InputKeyBinding{player, kind, code};
}

void unbindInputKey(int32_t keyCode) {
    // Restores the default entry, whose kind 5 marks the key as unbound.
    if (inTable(keyCode))
        g_bindings[keyCode] = InputKeyBinding{};
}

int32_t getBoundCode(int32_t keyCode) {
    return inTable(keyCode) ? g_bindings[keyCode].code : 0;
}

int32_t getBoundPlayer(int32_t keyCode) {
    return inTable(keyCode) ? g_bindings[keyCode].player : 0;
}

} // namespace engine
