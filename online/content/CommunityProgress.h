#pragma once

#include "online/content/CommunityLevelRecord.h"
#include "online/content/CommunityReadResult.h"
#include "online/content/RecentLevelEntry.h"
#include "services/levels/GameMode.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The player's record of community levels and the file "commsave.bin" in the user's "data/" folder
// that keeps it: one CommunityLevelRecord per level, keyed by murmurHash2 of the level's id text and
// ordered by that key, a recent-levels list per game mode (newest first, each short id once), the
// last-seen id of each of the four news feeds, two totals kept as caches and a dirty flag.
//
// Every operation takes the level id text and hashes it itself. A level without a record reads as a
// fresh record; every update makes the record when missing and marks the progress dirty (unless it
// says otherwise). Nothing here writes the file but saveCommunityProgress, and records are never
// removed. The online content owns the one instance of the program.
//
// File, little-endian: a version byte (5), the tag "DHSC", a u32 record count, the records in key
// order (49 bytes each in record layout 7) and the four last-seen news ids (i32 each); 25 + 49 N
// bytes in all. The reader also takes file versions 1 to 4 and record layouts 1 to 7, and can merge
// a file into the records held.
//
// Main thread only.
class CommunityProgress {
public:
    static constexpr const char* fileName = "commsave.bin";
    static constexpr uint8_t fileVersion = 5;
    static constexpr size_t recordSize = 49;
    // The most short ids recentLevelShortIds hands out.
    static constexpr size_t recentLevelsShown = 30;
    static constexpr int newsFeedCount = 4;

    CommunityProgress();

    // The key of a level: murmurHash2 of the id text's bytes.
    static uint32_t keyOf(std::string_view levelId);

    // Queries.
    bool isCommunityLevelCompleted(std::string_view levelId) const;
    bool isCommunityLevelOneTry(std::string_view levelId) const;
    bool isCommunityLevelRated(std::string_view levelId) const;
    bool isCommunityLevelPlayed(std::string_view levelId) const;
    uint16_t communityLevelClones(std::string_view levelId) const;
    // Both -1 when the level was never rated.
    void communityLevelRating(std::string_view levelId, float& fun, float& difficulty) const;
    // The played version's timestamp is exactly this one (only a text of 19 characters can be).
    bool isCommunityLevelVersionPlayed(std::string_view levelId, std::string_view timestamp) const;
    // Played and rated fun at 1 or more.
    bool isCommunityLevelLiked(std::string_view levelId) const;
    // Some published level has exactly this short id.
    bool isPublishedShortId(std::string_view shortId) const;
    // Some level of the game mode rated fun at 1 or more.
    bool hasLikedLevels(GameMode gameMode) const;
    // The clones of all completed levels.
    int32_t totalCommunityClones();
    // How many levels were played.
    int32_t playedCommunityLevelCount();
    // Appends the first recentLevelsShown short ids of the mode's recent list, newest first (mode 1
    // multiplayer, 2 co-op, any other single player).
    void recentLevelShortIds(GameMode gameMode, std::vector<std::string>& out) const;
    // Appends, in key order, the short ids of the levels of the game mode rated fun at 1 or more,
    // until out received maximum of them. An empty start id begins with the first record; another
    // begins with that level's own record, and lists nothing when the level has none.
    void likedLevelShortIds(GameMode gameMode, std::vector<std::string>& out, int32_t maximum,
                            std::string_view startId) const;

    // Updates.
    // Sets the completed bit and, when completedOnFirstTry answers true, the one-try bit.
    void markCommunityLevelCompleted(std::string_view levelId);
    // Keeps the value only when it is larger than the stored one; anything else changes nothing.
    void setCommunityLevelClones(std::string_view levelId, int32_t clones);
    void setCommunityLevelRating(std::string_view levelId, float fun, float difficulty);
    // Nothing when the short id has fewer than 5 characters or the level is already published.
    void markLevelPublished(std::string_view levelId, std::string_view shortId);
    // A start of a downloaded level: nothing unless the timestamp has 19 characters and the short id
    // 5. Stores them with the mode and the time now, and moves the level to the front of its mode's
    // recent list.
    void recordCommunityLevelPlayed(std::string_view levelId, std::string_view shortId,
                                    std::string_view timestamp, GameMode gameMode);

    // The last-seen id of news feed 0 to 3 (-1 until one was seen); another feed reads -1. Setting
    // does not mark dirty.
    int32_t lastSeenNewsId(int feed) const;
    void setLastSeenNewsId(int feed, int32_t itemId);

    // Files.
    // Reads "commsave.bin" from the data folder, replacing records of the same key; false when there
    // is none to read or it is larger than any progress (4 MiB), which is then left unread. A file
    // that cannot be read whole (CommunityReadResult::damaged, or larger than that) is kept beside it
    // as it was (keepDamagedUserFile); the records that could be read are used.
    bool loadCommunityProgress();
    // Reads a file's bytes in any version the reader takes. Without merge a record replaces the one
    // held; with merge a level held already keeps its texts, ratings and game mode and takes the
    // larger clones, both flags and the later last played. A merge leaves dirty as it was. The
    // totals are recounted and the recent lists sorted afterwards. Bytes with another tag change
    // nothing. The result tells what the file held.
    CommunityReadResult readCommunityProgress(std::span<const unsigned char> bytes, bool merge);
    // The file's bytes for the records held.
    std::vector<unsigned char> writeCommunityProgress() const;
    // Unless force is set, only when dirty: replaces "commsave.bin" as a whole (replaceUserFile),
    // clears dirty once the new file is in place, then hands the save to the cloud (uploadSave). A
    // write that fails keeps dirty and returns false, as does a damaged file read earlier that still
    // cannot be kept aside.
    bool saveCommunityProgress(bool force);

    bool isDirty() const { return m_dirty; }
    void markDirty() { m_dirty = true; }
    const std::map<uint32_t, CommunityLevelRecord>& records() const { return m_records; }
    // The record of the level, a fresh one when it has none.
    CommunityLevelRecord record(std::string_view levelId) const;
    // The recent list of the mode (1 multiplayer, 2 co-op, any other single player).
    const std::vector<RecentLevelEntry>& recentLevels(GameMode gameMode) const;

    // Whether the level that was just completed was completed on its first try without checkpoint
    // skipping (the running world's question); none answers false.
    std::function<bool()> completedOnFirstTry;
    // Seconds since 1970 now; the system's clock unless replaced.
    std::function<int64_t()> clock;
    // Run after every written file: the save manager's upload of the save to the cloud unless
    // replaced.
    std::function<void()> uploadSave;

private:
    std::vector<RecentLevelEntry>& recentList(GameMode gameMode);
    // Moves the record's entry to its place in the list of its mode (none for a mode outside 0 to 2).
    void addToRecentList(const CommunityLevelRecord& record);
    void recountTotals();
    // The file on disk must not be written over: keep it aside now, or before the next write.
    void setAsideProgressFile(const std::string& reason);

    std::map<uint32_t, CommunityLevelRecord> m_records;
    std::array<std::vector<RecentLevelEntry>, 3> m_recent; // single player, co-op, multiplayer
    std::array<int32_t, newsFeedCount> m_lastSeenNewsIds{-1, -1, -1, -1};
    bool m_totalClonesValid = false;
    int32_t m_totalClones = -1;
    bool m_playedCountValid = false;
    int32_t m_playedCount = -1;
    bool m_dirty = false;
    // A damaged file is still to be kept aside before the next write.
    bool m_keepPending = false;
    std::string m_keepReason;
};

// The stars a fun rating shows as: -1 below 0, 5 at 1 or more, otherwise rating × 4 + 1.
float ratingStars(float rating);
