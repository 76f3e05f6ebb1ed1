/*
 * Keeps the best known value and the send state of each achievement and leaderboard score in two
 * maps, and turns them into the bytes of the user's file and back. A value is recorded with
 * setProgress or setScore, which tell the caller whether to send it; the platform's answer for an
 * achievement then comes back through setSyncState. The definitions must be set before load,
 * because entries whose key matches no definition are dropped. Changes stay in memory until save
 * is called.
 */
#include "services/social/AchievementCache.h"

#include "engine/core/files/ByteCursor.h"
#include "engine/core/files/ByteWriter.h"
#include "services/data/LeaderboardTable.h"
#include "services/social/AchievementKey.h"
#include "services/social/SocialPlatformI.h"
#include "services/user/ReplaceUserFile.h"
#include "services/user/UserFile.h"
#include "services/user/UserFolder.h"

#include <cstdio>

AchievementCache* theAchievementCache = nullptr;
uint32_t completedAchievementCount = 0;

namespace {

// A cache file above this size is none that the game wrote (some thousand entries at most).
constexpr int32_t cacheFileSizeLimit = 1 << 20;

// The map's order gives the ascending keys of the file. A state made of bit 7 and the low four
// bits is at most 0x8F, so it cannot be taken for the end byte 0xFF.
void writeList(engine::ByteWriter& out, const AchievementCache::EntryMap& map) {
    for (const auto& [key, entry] : map) {
        out.u8(entry.state);
        out.u32(key);
        out.i32(entry.value);
        out.fixedString(entry.name, AchievementCache::fileNameBytes);
    }
    out.u8(AchievementCache::listEnd);
}

} // namespace

std::string AchievementCache::fileName(const std::string& userId) {
    return "achlb_" + userId + ".bin";
}

// The file name is set before the file is opened, so save writes to this user's file even when
// nothing could be read. A file above the size limit counts as missing.
void AchievementCache::load(const std::string& userId) {
    m_fileName = fileName(userId);
    m_achievements.clear();
    m_leaderboards.clear();
    m_format = formatNumber;
    UserFile file;
    if (!file.open(m_fileName, userFileRead, userFileInData) || file.size > cacheFileSizeLimit)
        return;
    std::vector<unsigned char> bytes(static_cast<size_t>(file.size));
    const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file.file);
    // After a short read only the bytes that arrived are parsed.
    bytes.resize(got);
    read(bytes);
}

// Only the low byte of the format is compared, so 0x0102 is accepted as 2. A file that ends early
// still returns true: the whole entries before the end are kept and cut is set.
bool AchievementCache::readFile(std::span<const unsigned char> bytes, FileLists& lists) {
    lists = FileLists();
    engine::ByteCursor in(bytes);
    lists.format = in.u16();
    if (in.failed() || (lists.format & 0xFF) != formatNumber)
        return false;
    auto readList = [&in, &lists](std::vector<FileEntry>& list) {
        // The flag is shared by both calls, so when the achievement list is cut, the leaderboard
        // list is not read at all.
        while (!lists.cut) {
            if (in.remaining() == 0) {
                lists.cut = true; // a short file ends the list
                return;
            }
            FileEntry entry;
            entry.state = in.u8();
            if (entry.state == listEnd)
                return;
            entry.key = in.u32();
            entry.value = in.i32();
            entry.name = in.fixedString(fileNameBytes);
            // The entry that ran past the end is dropped, since its fields are incomplete.
            if (in.failed()) {
                lists.cut = true;
                return;
            }
            list.push_back(std::move(entry));
        }
    };
    readList(lists.achievements);
    readList(lists.leaderboards);
    return true;
}

// The format is set to the current number, not to the one read, so the next save writes 2 in full.
void AchievementCache::read(std::span<const unsigned char> bytes) {
    m_achievements.clear();
    m_leaderboards.clear();
    m_format = formatNumber;
    FileLists lists;
    if (!readFile(bytes, lists))
        return; // a file of another format (or none): it is overwritten by the next save
    // A value that was about to be sent when the file was written is offered again.
    auto loadedState = [](uint8_t state) {
        // State 0x81 becomes 0x80, to be sent but already announced; 0x82 stays, as the platform
        // has answered it.
        return (state & 0x0F) == 1 ? static_cast<uint8_t>(state & notifiedBit) : state;
    };
    // Names come from the definitions; an entry without one is dropped.
    for (const FileEntry& entry : lists.achievements) {
        // The file holds just the first 32 bytes of a name, so the full id is found by hashing
        // each definition; the first match wins.
        for (const std::string& id : m_definitions) {
            if (achievementKey(id) == entry.key) {
                m_achievements[entry.key] = Entry{entry.value, id, loadedState(entry.state)};
                break;
            }
        }
    }
    for (const FileEntry& entry : lists.leaderboards) {
        // The limit is tested before the table is asked for the board's name, so a key of 34 or
        // more never reaches it.
        if (entry.key < leaderboardKeyLimit)
            m_leaderboards[entry.key] = Entry{entry.value, leaderboardTable(static_cast<int>(entry.key)).name,
                                              loadedState(entry.state)};
    }
}

std::vector<unsigned char> AchievementCache::bytes() const {
    engine::ByteWriter out;
    out.u16(m_format);
    writeList(out, m_achievements);
    writeList(out, m_leaderboards);
    return out.take();
}

void AchievementCache::save() const {
    // Before the first load there is no user to save for, so nothing is written.
    if (m_fileName.empty())
        return;
    replaceUserFile(m_fileName, userFileInData, bytes());
}

// A new key is recorded even with value 0. For a stored 40, a report of 60 gives 1; a report of 40
// gives 2 while the sync state is 0, and otherwise 0. Results 1 and 2 set the sync state to 1, so
// the same value is not offered again while its answer is awaited.
int32_t AchievementCache::setProgressByKey(uint32_t key, EntryMap& map, const std::string& name,
                                           int32_t value) {
    auto found = map.find(key);
    if (found == map.end()) {
        map[key] = Entry{value, name, 1};
        return 1;
    }
    Entry& entry = found->second;
    if (entry.value >= value) {
        if (entry.syncState() != 0)
            return 0;
        entry.state = static_cast<uint8_t>((entry.state & notifiedBit) | 1);
        return 2;
    }
    entry.value = value;
    entry.state = static_cast<uint8_t>((entry.state & notifiedBit) | 1);
    return 1;
}

// The value is compared so that a late answer cannot settle a newer one: if 60 was recorded after
// 40 was sent, the answer for 40 is ignored.
void AchievementCache::setSyncStateByKey(uint32_t key, EntryMap& map, int32_t value, int32_t answer) {
    auto found = map.find(key);
    if (found == map.end() || found->second.value != value)
        return;
    // The answer takes the low four bits; the notified bit stays.
    found->second.state = static_cast<uint8_t>((found->second.state & notifiedBit) | (answer & 0x0F));
}

int32_t AchievementCache::setProgress(const std::string& name, int32_t percent) {
    return setProgressByKey(achievementKey(name), m_achievements, name, percent);
}

void AchievementCache::setSyncState(const std::string& name, int32_t percent, int32_t answer) {
    setSyncStateByKey(achievementKey(name), m_achievements, percent, answer);
}

// Has no effect on an achievement without an entry, so progress must be recorded first.
void AchievementCache::setNotified(const std::string& name, bool notified) {
    auto found = m_achievements.find(achievementKey(name));
    if (found == m_achievements.end())
        return;
    if (notified)
        found->second.state |= notifiedBit;
    else
        found->second.state &= static_cast<uint8_t>(~notifiedBit);
}

bool AchievementCache::isNotified(const std::string& name) const {
    auto found = m_achievements.find(achievementKey(name));
    return found != m_achievements.end() && (found->second.state & notifiedBit) != 0;
}

bool AchievementCache::isCompleted(const std::string& name) const {
    return progress(name) >= 100;
}

// An achievement without an entry has progress 0, so isCompleted is false for it.
int32_t AchievementCache::progress(const std::string& name) const {
    auto found = m_achievements.find(achievementKey(name));
    return found == m_achievements.end() ? 0 : found->second.value;
}

uint32_t AchievementCache::countCompleted() const {
    uint32_t count = 0;
    for (const auto& [key, entry] : m_achievements)
        if (entry.value > 99)
            ++count;
    return count;
}

uint32_t AchievementCache::countCompletedNotified() const {
    uint32_t count = 0;
    for (const auto& [key, entry] : m_achievements)
        if (entry.value > 99 && (entry.state & notifiedBit) != 0)
            ++count;
    return count;
}

// Walks the definitions, not the map, so ids without an entry count too. If only the third
// definition was notified the result is 2; if the first was, 0.
uint32_t AchievementCache::countLeadingUnnotified() const {
    uint32_t count = 0;
    for (const std::string& id : m_definitions) {
        if (isNotified(id))
            break;
        ++count;
    }
    return count;
}

// Entries at sync state 1 are skipped. An answer of 0, also used when there is no platform, leaves
// the entry to be offered by the next call. Only states change here, so the loop over the map
// stays valid.
void AchievementCache::resendAchievements() {
    for (auto& [key, entry] : m_achievements) {
        if (entry.syncState() != 0)
            continue;
        const int32_t answer =
            theSocialPlatform ? theSocialPlatform->setAchievementProgress(entry.name, entry.value, 1) : 0;
        setSyncStateByKey(key, m_achievements, entry.value, answer);
    }
}

// The board number is itself the key, with no hashing. A new entry gets an empty name; loading
// fills it from the board table.
int32_t AchievementCache::setScore(uint32_t boardNumber, int32_t score) {
    return setProgressByKey(boardNumber, m_leaderboards, std::string(), score);
}

// Clears the sync state but keeps the score, so setScore with the same score returns 2 next time
// instead of 0.
void AchievementCache::clearScoreState(uint32_t boardNumber) {
    auto found = m_leaderboards.find(boardNumber);
    if (found != m_leaderboards.end())
        found->second.state &= notifiedBit;
}

void AchievementCache::resetScoreStates() {
    for (auto& [key, entry] : m_leaderboards)
        clearScoreState(key);
}
