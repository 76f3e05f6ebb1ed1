#pragma once

#include <cstdint>

// The open leaderboard screen, which hears when a download has filled its rows.
class LeaderBoardListener {
public:
    virtual ~LeaderBoardListener() = default;
    // A download of the board that could not be made (our store platform reports none).
    virtual void onLeaderboardError(int32_t /*boardIndex*/, int32_t /*scope*/) {}
    virtual void onScoresDownloaded(int32_t boardIndex, int32_t scope, int32_t rowCount, bool failed) = 0;
};

// The screen listening, registered while it is open; null otherwise.
extern LeaderBoardListener* theLeaderBoardListener;
