#pragma once

#include <cstdint>

// The tags the creation hub and the editor level loader look up in their layouts.

// editor-community-submenu.ccbi: the help videos' and the forum's buttons, each with its caption.
struct HubSubmenuTags {
    static constexpr int32_t kHelpVideos = 10;
    static constexpr int32_t kForum = 20;
    static constexpr int32_t kCaption = 20; // in a button
};

// editor-community-menu.ccbi: the entries (CommunityEditorLayer's), each with its menu and item and
// its caption inside two holders; the first-time panel with its title, subtitle and two texts on their
// backgrounds; the continue card (CommunityEditorLayer::kContinueCard) with its picture frame, name and date.
struct HubMenuTags {
    static constexpr int32_t kEntryMenu = 1;
    static constexpr int32_t kEntryItem = 0;          // in the entry's menu
    static constexpr int32_t kCaptionHolder = 10;     // in an entry
    static constexpr int32_t kCaptionBox = 20;        // in the caption holder
    static constexpr int32_t kCaption = 10;           // in the caption box
    static constexpr int32_t kFirstTimeTitle = 10;    // in the first-time panel
    static constexpr int32_t kFirstTimeSubtitle = 20; // in the first-time panel
    static constexpr int32_t kHeadingLabel = 1;       // in the title and the subtitle
    static constexpr int32_t kFirstTimeText = 30;     // in the first-time panel
    static constexpr int32_t kSecondText = 40;        // in the first-time panel
    static constexpr int32_t kTextBackground = 10;    // in a text
    static constexpr int32_t kTextLabel = 20;         // in a text
    static constexpr int32_t kCardFrame = 10;
    static constexpr int32_t kCardName = 20;
    static constexpr int32_t kCardDate = 30;
};

// editor-level-monitor.ccbi: the texts with the level's name and its subtitle.
struct EditorLevelMonitorTags {
    static constexpr int32_t kTexts = 1;
    static constexpr int32_t kName = 100;   // in the texts
    static constexpr int32_t kSubtitle = 1; // in the texts
};
