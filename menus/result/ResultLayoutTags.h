#pragma once

#include <cstdint>

// The tags the level result screen looks up in its layouts (menu-sp-result.ccbi,
// menu-mp-result.ccbi, community-results-menu.ccbi, community-results-menu-mp.ccbi and
// editor-results-menu.ccbi).

// A button: the menu with its item, and the label (kItemLabel for restart, replay and edit in the
// community and editor layouts, where the button is a part of its group).
struct ResultButtonTags {
    static constexpr int32_t kMenu = 100;
    static constexpr int32_t kItem = 0; // in the menu
    static constexpr int32_t kLabel = 1;
    static constexpr int32_t kItemLabel = 0;
};

// The single-player layout: the heading, the clone counts, the best time, the missions (the eggs 0
// to 2, the texts 3 to 5) and the buttons. The other layouts have some of its nodes: the
// multiplayer one its level selection, replay and share, the community ones its clone counts and
// leaderboards.
struct ResultStoryTags {
    static constexpr int32_t kHeading = 10;
    static constexpr int32_t kClones = 7;
    static constexpr int32_t kBest = 8;
    static constexpr int32_t kBestCaption = 9;
    static constexpr int32_t kClonesCaption = 354;
    static constexpr int32_t kBestTime = 738;
    static constexpr int32_t kBestTimeLabel = 0; // in the best time
    static constexpr int32_t kFirstMissionEgg = 0;
    static constexpr int32_t kFirstMissionText = 3;
    static constexpr int32_t kLevelSelection = 400;
    static constexpr int32_t kRestart = 6;
    static constexpr int32_t kReplay = 432;
    static constexpr int32_t kNext = 402;
    static constexpr int32_t kShare = 845; // hidden
    static constexpr int32_t kLeaderboards = 452;
    static constexpr int32_t kLeaderboardsButton = 0; // in the leaderboards
    static constexpr int32_t kControllerIcon = 1;     // in the leaderboards button
};

// The community layouts. Each button is the part kButtonPart of its group.
struct ResultCommunityTags {
    static constexpr int32_t kNames = 100;
    static constexpr int32_t kLevelName = 100; // in the names
    static constexpr int32_t kAuthor = 101;    // in the names
    // The open-in-editor group, hidden, with its button.
    static constexpr int32_t kEditorGroup = 600;
    static constexpr int32_t kOpenInEditor = 400; // in the editor group
    static constexpr int32_t kNext = 201;
    static constexpr int32_t kCommunity = 400;
    static constexpr int32_t kSpareA = 3001; // hidden
    static constexpr int32_t kSpareB = 3002; // hidden
    static constexpr int32_t kRestart = 101;
    static constexpr int32_t kReplay = 102;
    static constexpr int32_t kBack = 103;
    static constexpr int32_t kReport = 106;
    static constexpr int32_t kButtonPart = 10;
    // The panel buttons: rate, and the statistics.
    static constexpr int32_t kPanelButtons = 300;
    static constexpr int32_t kRate = 400;       // in the panel buttons
    static constexpr int32_t kStatistics = 300; // in the panel buttons
    // The level information panel, its values beside their captions.
    static constexpr int32_t kInfo = 10000;
    static constexpr int32_t kDate = 201;
    static constexpr int32_t kPlayed = 301;
    static constexpr int32_t kLength = 401;
    static constexpr int32_t kFun = 601;
    static constexpr int32_t kDifficulty = 701;
    // The rating panel with its fun and difficulty rows.
    static constexpr int32_t kRating = 20000;
    static constexpr int32_t kFunRow = 10;
    static constexpr int32_t kDifficultyRow = 20;
};

// The editor layout.
struct ResultEditorTags {
    static constexpr int32_t kLevelName = 100;
    static constexpr int32_t kEdit = 200;
    static constexpr int32_t kReplay = 201;
    static constexpr int32_t kRestart = 202;
    static constexpr int32_t kButtonPart = 10;
    // The eye buttons: the HUD's and the play layers', each with its part.
    static constexpr int32_t kHud = 205;
    static constexpr int32_t kHudPart = 305;
    static constexpr int32_t kLayers = 206;
    static constexpr int32_t kLayersPart = 306;
};
