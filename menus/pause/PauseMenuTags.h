#pragma once

#include <cstdint>

// The tags the pause menu looks up in its layouts (menu-pause-story.ccbi, menu-pause-rerun.ccbi,
// menu-mp-pause.ccbi, community-pause-menu.ccbi, community-pause-menu-mp.ccbi and
// editor-pause-menu.ccbi), and those of the mission brief, the pause options and the skip popup.

// A plain button (level selection, resume): the menu with the pressable background, and the label.
struct PausePlainButtonTags {
    static constexpr int32_t kMenu = 100;
    static constexpr int32_t kBackground = 0; // in the menu
    static constexpr int32_t kLabel = 1;
};

// A button whose pressable part is a child of its own (restart, restart from the checkpoint, skip
// the checkpoint); in that part the menu with the background, and the label.
struct PauseItemButtonTags {
    static constexpr int32_t kPart = 0;
    static constexpr int32_t kMenu = 100;
    static constexpr int32_t kBackground = 0; // in the menu
    static constexpr int32_t kLabel = 0;
    // In the part: its look while it can be pressed, and while it cannot.
    static constexpr int32_t kPressable = 1;
    static constexpr int32_t kInactive = 2;
};

// An icon button (the options, the social button's part): its controller button image.
struct PauseIconButtonTags {
    static constexpr int32_t kControllerIcon = 1;
};

// The story layout.
struct PauseStoryTags {
    static constexpr int32_t kTitle = 469;
    static constexpr int32_t kLevelSelection = 2;
    static constexpr int32_t kResume = 401;
    static constexpr int32_t kOptions = 400;
    static constexpr int32_t kRestart = 0;
    static constexpr int32_t kRestartCheckpoint = 7;
    static constexpr int32_t kSkipCheckpoint = 3;
    static constexpr int32_t kSpareButton = 427; // always hidden
    static constexpr int32_t kSocial = 452;
    static constexpr int32_t kSocialButton = 0; // in the social group
    static constexpr int32_t kTipAnchor = 20;
};

// The rerun layout; its missions are those of PauseMissionTags.
struct PauseRerunTags {
    static constexpr int32_t kTitle = 536;
    static constexpr int32_t kLevelSelection = 400;
    static constexpr int32_t kResume = 401;
    static constexpr int32_t kOptions = 402;
    static constexpr int32_t kRestart = 6;
    static constexpr int32_t kRestartCheckpoint = 7;
    static constexpr int32_t kSpareButton = PauseStoryTags::kSpareButton;
    static constexpr int32_t kSocial = PauseStoryTags::kSocial;
    static constexpr int32_t kBestTime = 738;
    static constexpr int32_t kBestTimeLabel = 0; // in the best time
};

// The clone counts of the rerun and the single-player community layouts.
struct PauseCloneTags {
    static constexpr int32_t kLiving = 12;
    static constexpr int32_t kBest = 13;
    static constexpr int32_t kBestCaption = 14;
    static constexpr int32_t kLivingCaption = 15;
};

// The missions of the rerun layout and the mission brief: the eggs 0 to 2, the texts 3 to 5.
struct PauseMissionTags {
    static constexpr int32_t kFirstEgg = 0;
    static constexpr int32_t kFirstText = 3;
};

// The multiplayer layout: standing rows 4 to 7, score rows 8 to 11.
struct PauseMultiplayerTags {
    static constexpr int32_t kTitle = PauseStoryTags::kTitle;
    static constexpr int32_t kLeave = 400;
    static constexpr int32_t kResume = 401;
    static constexpr int32_t kRestartRound = 44;
    static constexpr int32_t kSpareButton = PauseStoryTags::kSpareButton;
    static constexpr int32_t kStandingsHeader = 3;
    static constexpr int32_t kFirstStanding = 4;
    static constexpr int32_t kFirstScore = 8;
};

// The community layouts. Each button's pressable part is kButtonPart, whose label is
// PauseItemButtonTags::kLabel (restart, restart from the checkpoint) or kButtonLabel (the others).
struct PauseCommunityTags {
    static constexpr int32_t kNames = 100;
    static constexpr int32_t kLevelName = 100; // in the names
    static constexpr int32_t kAuthor = 101;    // in the names
    // The level information panel: the header, then pairs of caption and value.
    static constexpr int32_t kInfo = 10000;
    static constexpr int32_t kInfoHeader = 100;
    static constexpr int32_t kDateCaption = 200;
    static constexpr int32_t kDate = 201;
    static constexpr int32_t kPlayedCaption = 300;
    static constexpr int32_t kPlayed = 301;
    static constexpr int32_t kLengthCaption = 400;
    static constexpr int32_t kLength = 401;
    static constexpr int32_t kFunCaption = 600;
    static constexpr int32_t kFun = 601;
    static constexpr int32_t kDifficultyCaption = 700;
    static constexpr int32_t kDifficulty = 701;
    static constexpr int32_t kRestart = 101;
    static constexpr int32_t kRestartCheckpoint = 102;
    static constexpr int32_t kBack = 103;
    static constexpr int32_t kResume = 104;
    static constexpr int32_t kSkipCheckpoint = 105; // a button like PauseItemButtonTags'
    static constexpr int32_t kReport = 106;
    static constexpr int32_t kRecommend = 108;
    static constexpr int32_t kButtonPart = 10;
    static constexpr int32_t kButtonLabel = 1;
    // Hidden: a group with a label, and two spare nodes.
    static constexpr int32_t kSpareGroup = 10;
    static constexpr int32_t kSpareGroupLabel = 102;
    static constexpr int32_t kSpareA = 3001;
    static constexpr int32_t kSpareB = 3002;
    static constexpr int32_t kOptions = 402;
    static constexpr int32_t kSocial = PauseStoryTags::kSocial;
    // The multiplayer layout's standings panel: its header, and row i's name and score at
    // kFirstStandingName and kFirstStandingScore plus kStandingStep · i.
    static constexpr int32_t kStandings = 20000;
    static constexpr int32_t kStandingsHeader = 0;
    static constexpr int32_t kFirstStandingName = 100;
    static constexpr int32_t kFirstStandingScore = 101;
    static constexpr int32_t kStandingStep = 100;
    // The multiplayer layout's page button: its two halves, each a menu and a label.
    static constexpr int32_t kPage = 107;
    static constexpr int32_t kShowStandings = 100;
    static constexpr int32_t kShowStatistics = 200;
    static constexpr int32_t kPageLabel = 1;
};

// The editor layout. Each button's pressable part is kButtonPart, labelled kItemLabel (edit,
// restart, restart from the checkpoint) or kLabel (the others).
struct PauseEditorTags {
    static constexpr int32_t kLevelName = 100;
    static constexpr int32_t kEditLevel = 200;
    static constexpr int32_t kResume = 201;
    static constexpr int32_t kRestart = 202;
    static constexpr int32_t kRestartCheckpoint = 203;
    static constexpr int32_t kTakePicture = 204;
    static constexpr int32_t kButtonPart = 10;
    static constexpr int32_t kItemLabel = 0;
    static constexpr int32_t kLabel = 1;
    // The eye buttons: the HUD's and the play layers', each with its part.
    static constexpr int32_t kHud = 205;
    static constexpr int32_t kHudPart = 305;
    static constexpr int32_t kLayers = 206;
    static constexpr int32_t kLayersPart = 306;
    static constexpr int32_t kThumbnailFrame = 207;
    static constexpr int32_t kThumbnailCover = 302; // in the frame
};

// menu-mission-brief.ccbi; its missions are those of PauseMissionTags.
struct MissionBriefTags {
    static constexpr int32_t kTitle = 10;
    static constexpr int32_t kLevelSelection = 400;
    static constexpr int32_t kResume = 401;
    static constexpr int32_t kOptions = 402;
    static constexpr int32_t kSocial = PauseStoryTags::kSocial;
    static constexpr int32_t kBestClones = 7;
    static constexpr int32_t kBestClonesCaption = 8;
    static constexpr int32_t kBestTime = PauseRerunTags::kBestTime;
};

// menu-options-pause.ccbi
struct PauseOptionsTags {
    static constexpr int32_t kVolumePlace = 5;
    static constexpr int32_t kStoryMenuCaption = 8;
    static constexpr int32_t kStoryMenuExplanation = 55;
    static constexpr int32_t kSpare = 765; // hidden
    static constexpr int32_t kBack = 400;  // an icon button, hidden
};

// menu-popup-skip-checkpoint.ccbi: two buttons, each a menu with its item, and a label.
struct SkipCheckpointTags {
    static constexpr int32_t kTitle = 545;
    static constexpr int32_t kText = 122;
    static constexpr int32_t kNo = 0;
    static constexpr int32_t kYes = 1;
    static constexpr int32_t kButtonMenu = 0;
    static constexpr int32_t kButtonItem = 0; // in the menu
    static constexpr int32_t kButtonLabel = 1;
    static constexpr int32_t kDontAskPlace = 2;
};
