#pragma once

#include <cstdint>

// The tags the menus look up in menu-title.ccbi: the title, and the counter with its label.
struct MenuTitleTags {
    static constexpr int32_t kTitle = 22;
    static constexpr int32_t kCounter = 521;
    static constexpr int32_t kCounterLabel = 22; // in the counter
};
