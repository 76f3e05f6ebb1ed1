#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

// How far each achievement has progressed and which leaderboard score was last reported, per store
// user, with whether the store platform accepted each value. Values only grow. It lives in
// "achlb_<user id>.bin" of the user data folder's "data/":
//
//   u16 format (2); the achievement list; the leaderboard list. A list is entries in ascending key
//   order, then one byte 0xFF. An entry is 41 bytes: the state byte, the u32 key, the i32 value and
//   the first 32 bytes of the name (informational: names come from the definitions on loading).
//   Little-endian.
//
// Achievements are keyed by achievementKey of their id, leaderboard scores by the board's number.
// The state's low four bits are the sync state: 0 to be sent, 1 recorded and sent or about to be,
// any other value the platform's answer to the last send of this value. Bit 7 (achievements only)
// is set once the player was told of the unlock, and survives every change of the sync state.
class AchievementCache {
public:
    static constexpr uint16_t formatNumber = 2;
    static constexpr size_t entrySize = 41;
    static constexpr size_t fileNameBytes = 32;
    static constexpr uint8_t notifiedBit = 0x80;
    static constexpr uint8_t listEnd = 0xFF;
    // Leaderboard keys from this one on have no board and are dropped on loading.
    static constexpr uint32_t leaderboardKeyLimit = 34;

    // The name is kept whole in memory, however long the id.
    struct Entry {
        int32_t value = 0;
        std::string name;
        uint8_t state = 0;
        uint8_t syncState() const { return state & 0x0F; }
    };
    using EntryMap = std::map<uint32_t, Entry>;

    // An entry as the file holds it, and the file's two lists in file order.
    struct FileEntry {
        uint8_t state = 0;
        uint32_t key = 0;
        int32_t value = 0;
        std::string name; // the 32 bytes up to the first NUL
    };
    struct FileLists {
        uint16_t format = 0;
        std::vector<FileEntry> achievements;
        std::vector<FileEntry> leaderboards;
        bool cut = false; // the file ended inside an entry or before a list's end
    };
    // The reader of the file, without loading rules: false for a file of another format (the
    // format's low byte is not 2) or one too short to hold the format.
    static bool readFile(std::span<const unsigned char> bytes, FileLists& lists);

    // The achievement ids of the definitions, in file order: loading names achievements from them,
    // and countLeadingUnnotified walks them.
    void setDefinitions(std::vector<std::string> achievementIds) {
        m_definitions = std::move(achievementIds);
    }
    const std::vector<std::string>& definitions() const { return m_definitions; }

    // "achlb_" + user id + ".bin".
    static std::string fileName(const std::string& userId);
    // Reads the user's file: a missing, foreign or damaged one gives empty maps.
    void load(const std::string& userId);
    // Writes the file of the user last loaded; a failed write is skipped silently.
    void save() const;
    // The file's bytes, and reading them (as load does).
    std::vector<unsigned char> bytes() const;
    void read(std::span<const unsigned char> bytes);

    // Records a value: 1 new or larger (the platform is to be told), 2 not larger but never accepted
    // (to be told again), 0 nothing to do.
    int32_t setProgress(const std::string& name, int32_t percent);
    // Stores the platform's answer when the entry still holds that value.
    void setSyncState(const std::string& name, int32_t percent, int32_t answer);
    void setNotified(const std::string& name, bool notified);
    bool isNotified(const std::string& name) const;
    bool isCompleted(const std::string& name) const;
    int32_t progress(const std::string& name) const;
    uint32_t countCompleted() const;
    uint32_t countCompletedNotified() const;
    // The definitions before the first whose achievement was notified (all when none was).
    uint32_t countLeadingUnnotified() const;
    // Offers every achievement in sync state 0 to the platform again, in key order.
    void resendAchievements();

    int32_t setProgressByKey(uint32_t key, EntryMap& map, const std::string& name, int32_t value);
    void setSyncStateByKey(uint32_t key, EntryMap& map, int32_t value, int32_t answer);
    int32_t setScore(uint32_t boardNumber, int32_t score);
    void clearScoreState(uint32_t boardNumber);
    void resetScoreStates();

    EntryMap& achievements() { return m_achievements; }
    EntryMap& leaderboards() { return m_leaderboards; }
    const EntryMap& achievements() const { return m_achievements; }
    const EntryMap& leaderboards() const { return m_leaderboards; }

private:
    std::string m_fileName;
    std::vector<std::string> m_definitions;
    EntryMap m_leaderboards;
    EntryMap m_achievements;
    uint16_t m_format = formatNumber;
};

// The cache of this run, made by initSocialPlatform; null before.
extern AchievementCache* theAchievementCache;
// Achievements at 100 percent, refreshed at start-up and whenever one completes.
extern uint32_t completedAchievementCount;
