#pragma once

#include <cstdint>

// The tags the social menu looks up in its layouts.

// menu-social-icons.ccbi: the leaderboards button and the two page links, each a menu with its item,
// and the web site's label.
struct SocialIconsTags {
    static constexpr int32_t kLeaderboards = 0;
    static constexpr int32_t kWebSite = 1;
    static constexpr int32_t kPageA = 2;
    static constexpr int32_t kPageB = 3;
    static constexpr int32_t kItem = 0; // in a menu
};

// menu-social-title.ccbi
struct SocialTitleTags {
    static constexpr int32_t kTitle = 22;
    static constexpr int32_t kSubtitleHolder = 521;
    static constexpr int32_t kSubtitle = 22; // in the holder
    static constexpr int32_t kPageDots = 56; // where the page dots stand
};

// menu-social-rate.ccbi
struct SocialRateTags {
    static constexpr int32_t kLabel = 0;
};

// The leaderboard panels (menu-social-gc.ccbi, menu-social-gc-1.ccbi, menu-social-gc-3.ccbi): the
// columns from kFirstColumn, each with its header and rows of a name and its score (the name's tag
// plus kScoreOffset): two top rows, then five friends' rows kRowStep apart, up to kLastRowScore; and
// the places of the top rows' and the friends' waiting spinners.
struct SocialBoardTags {
    static constexpr int32_t kFirstColumn = 0;
    static constexpr int32_t kHeader = 0;
    static constexpr int32_t kFirstTopRow = 1;
    static constexpr int32_t kSecondTopRow = 3;
    static constexpr int32_t kFirstFriendRow = 5;
    static constexpr int32_t kRowStep = 2;
    static constexpr int32_t kScoreOffset = 1;
    static constexpr int32_t kLastRowScore = 14;
    static constexpr int32_t kTopSpinnerPlace = 70;
    static constexpr int32_t kFriendsSpinnerPlace = 71;
};

// menu-stats.ccbi: the panel's own heading, hidden under the title.
struct StatisticsPanelTags {
    static constexpr int32_t kHeading = 845;
};

// menu-leaderboards.ccbi: the board's title.
struct LeaderboardsTags {
    static constexpr int32_t kTitle = 155;
};
