#pragma once

#include <cstdint>

// The tags the community's pages look up in the layouts they share.

// search-icon.ccbi: a menu with the search item.
struct SearchIconTags {
    static constexpr int32_t kMenu = 0;
    static constexpr int32_t kItem = 0; // in the menu
};

// editor-show-menu.ccbi: the tabs from kFirstTab (single player, co-op, versus), each with the
// holder of its highlight, the menu with its button, and its caption.
struct ShowMenuTabTags {
    static constexpr int32_t kFirstTab = 0;
    static constexpr int32_t kHighlightHolder = 0;
    static constexpr int32_t kHighlight = 0; // in the holder
    static constexpr int32_t kButtonMenu = 1;
    static constexpr int32_t kButton = 0; // in the menu
    static constexpr int32_t kCaption = 42;
};
