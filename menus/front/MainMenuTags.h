#pragma once

#include <cstdint>

// The tags the main menu looks up in its layouts.

// A button of the two panels: the menu with the pressable item, and the label.
struct MainMenuButtonTags {
    static constexpr int32_t kMenu = 101;
    static constexpr int32_t kItem = 101; // in the menu
    static constexpr int32_t kLabel = 102;
};

// main-menu-main.ccbi: the mode buttons from kFirstMode (single player, co-op, multiplayer, options,
// exit) in the button group, beside the other group, which stays hidden.
struct MainMenuPanelTags {
    static constexpr int32_t kHolder = 200;
    static constexpr int32_t kOtherButtons = 100; // in the holder
    static constexpr int32_t kButtons = 200;      // in the holder
    static constexpr int32_t kFirstMode = 101;    // in the buttons
};

// main-menu-editor.ccbi: the editor's and the community's buttons in the button group of the holder,
// and a node that stays hidden (the featured levels are MainMenuLayer::kFeaturedPanelTag).
struct MainMenuEditorPanelTags {
    static constexpr int32_t kHolder = 200;
    static constexpr int32_t kButtons = 200;   // in the holder
    static constexpr int32_t kEditor = 101;    // in the buttons
    static constexpr int32_t kCommunity = 102; // in the buttons
    static constexpr int32_t kHidden = 10;
};

// options-icon.ccbi and social-icon.ccbi: a menu with the icon's item, and its controller button image.
struct MainMenuIconTags {
    static constexpr int32_t kMenu = 0;
    static constexpr int32_t kItem = 0; // in the menu
    static constexpr int32_t kControllerIcon = 1;
};

// menu-main-stats.ccbi: the clones, eggs, achievements and levels, each a menu with its item, a
// value and a caption.
struct MainMenuStatsTags {
    static constexpr int32_t kClonesMenu = 10;
    static constexpr int32_t kEggsMenu = 11;
    static constexpr int32_t kAchievementsMenu = 12;
    static constexpr int32_t kItem = 0; // in a menu
    static constexpr int32_t kClones = 3;
    static constexpr int32_t kEggs = 2;
    static constexpr int32_t kAchievements = 1;
    static constexpr int32_t kLevels = 4;
    static constexpr int32_t kFirstCaption = 700;
    static constexpr int32_t kLastCaption = 703;
};
