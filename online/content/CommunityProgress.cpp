/*
 * Keeps what the player did with each community level in a map keyed by a hash of the level id,
 * and moves that map to and from a versioned binary file. The recent lists and the two totals are
 * derived from the records: playing a level updates them directly, reading a file rebuilds the
 * totals and joins the lists. Changes to a record set a dirty flag, and saving writes the whole
 * file only when that flag or the caller demands it. A file that could not be read properly is put
 * aside, and saving refuses to write over it until that has worked.
 */
#include "online/content/CommunityProgress.h"

#include "engine/core/files/ByteCursor.h"
#include "engine/core/files/ByteWriter.h"
#include "online/http/UnixTime.h"
#include "save/progress/SaveManager.h"
#include "services/bytes/MurmurHash2.h"
#include "services/user/KeepDamagedUserFile.h"
#include "services/user/ReplaceUserFile.h"
#include "services/user/UserFile.h"
#include "services/user/UserFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace {

// Follows the version byte at the start of the file. If it does not match, reading stops before
// any record is touched.
constexpr std::string_view progressFileTag = "DHSC";
// A file above this size (over 85,000 levels in the current layout) is not read: every level of
// it becomes a record in memory, so a damaged file must not make millions of them.
constexpr size_t progressFileSizeLimit = 4u << 20;

bool sameFixedText(std::span<const char> stored, std::string_view text) {
    // Only the stored length is compared, so a longer text matches on its beginning. A caller that
    // needs equality has to check the length itself.
    return text.size() >= stored.size() && std::memcmp(stored.data(), text.data(), stored.size()) == 0;
}

// The stored short id up to its first NUL (at most 5 characters).
std::string storedShortId(const std::array<char, CommunityLevelRecord::shortIdLength>& shortId) {
    // The field has no terminator when all five characters are used, so the search is bounded by
    // the array and not by a NUL.
    const auto end = std::find(shortId.begin(), shortId.end(), '\0');
    return std::string(shortId.begin(), end);
}

template <size_t N> void copyFixedText(std::array<char, N>& to, std::string_view from) {
    // Clearing first leaves no remains of a longer old text: "ab" in a field of five becomes those
    // two characters and three NULs. A text longer than the field is cut.
    to.fill('\0');
    std::memcpy(to.data(), from.data(), std::min(N, from.size()));
}

template <size_t N> void readFixedText(engine::ByteCursor& cursor, std::array<char, N>& to) {
    const std::span<const unsigned char> bytes = cursor.bytes(N);
    // An empty span means the bytes were not there, and the field keeps what it held.
    if (!bytes.empty())
        std::memcpy(to.data(), bytes.data(), N);
}

// One field: assigned only when the cursor could read it, so that a record cut short keeps the
// fresh values of the fields it lacks.
template <typename T, typename Read> void readRecordField(engine::ByteCursor& cursor, T& to, Read read) {
    // The read has to come first, as the cursor's failure state covers it only afterwards.
    const auto value = read(cursor);
    if (!cursor.failed())
        to = static_cast<T>(value);
}

// The fields of a record after its key and layout byte. Layouts 1 to 6 keep the clones in one byte;
// an unknown layout has no fields.
void readRecordFields(engine::ByteCursor& cursor, uint8_t layout, CommunityLevelRecord& record) {
    if (layout < 1 || layout > 7)
        return;
    // The order of these reads is the order of the bytes. Layout 2 adds the short id, 3 the
    // timestamp, 4 the ratings, 5 the mode and the time; 6 reads like 5, and 7 widens the clones
    // to two bytes.
    if (layout == 7)
        readRecordField(cursor, record.clones, [](engine::ByteCursor& c) { return c.u16(); });
    else
        readRecordField(cursor, record.clones, [](engine::ByteCursor& c) { return c.u8(); });
    readRecordField(cursor, record.flags, [](engine::ByteCursor& c) { return c.u8(); });
    if (layout >= 2)
        readFixedText(cursor, record.shortId);
    if (layout >= 3)
        readFixedText(cursor, record.timestamp);
    if (layout >= 4) {
        readRecordField(cursor, record.funRating, [](engine::ByteCursor& c) { return c.f32(); });
        readRecordField(cursor, record.difficultyRating, [](engine::ByteCursor& c) { return c.f32(); });
    }
    if (layout >= 5) {
        readRecordField(cursor, record.gameMode, [](engine::ByteCursor& c) { return c.i8(); });
        readRecordField(cursor, record.lastPlayed, [](engine::ByteCursor& c) { return c.i64(); });
    }
}

void writeProgressRecord(engine::ByteWriter& writer, uint32_t key, const CommunityLevelRecord& record) {
    // Has to mirror what readRecordFields expects of layout 7. Four bytes of key, one of layout
    // and 44 of fields make 49 bytes a record.
    writer.u32(key);
    // The constant is written, not the record's own version field, because the fields below are in
    // the current layout.
    writer.u8(CommunityLevelRecord::currentVersion);
    writer.u16(record.clones);
    writer.u8(record.flags);
    // The length is passed explicitly, as the arrays need not hold a terminator; NUL padding is
    // part of the field.
    writer.text(std::string_view(record.shortId.data(), record.shortId.size()));
    writer.text(std::string_view(record.timestamp.data(), record.timestamp.size()));
    writer.f32(record.funRating);
    writer.f32(record.difficultyRating);
    writer.i8(record.gameMode);
    writer.i64(record.lastPlayed);
}

// The recent list of a game mode: single player, co-op, multiplayer.
size_t recentListIndex(GameMode gameMode) {
    // A mode that is neither co-op nor multiplayer lands in list 0, so code that files an entry
    // checks isKnown first.
    return gameMode == GameMode::Coop ? 1 : gameMode == GameMode::Multiplayer ? 2 : 0;
}

uint64_t shortIdKey(const std::array<char, CommunityLevelRecord::shortIdLength>& shortId) {
    uint64_t key = 0;
    // Five bytes fill 40 of the 64 bits, so different ids get different keys: "AB" with three NULs
    // gives 0x4142000000. The cast to unsigned char stops a negative char from setting the upper
    // bits.
    for (char c : shortId)
        key = key << 8 | static_cast<unsigned char>(c);
    return key;
}

// Adds entries read from a file to a recent list as one by one at the front would: an entry whose
// short id is listed already updates that entry's time, any other goes before all the list held,
// the later ones of the file first.
void joinRecentEntries(std::vector<RecentLevelEntry>& list, const std::vector<RecentLevelEntry>& arrived) {
    if (arrived.empty())
        return;
    // The map replaces a search of the list for each arrival, so the cost grows with the two sizes
    // added and not multiplied.
    std::unordered_map<uint64_t, size_t> listed; // short id → index in list, or list.size() + index in front
    for (size_t i = 0; i < list.size(); ++i)
        listed.emplace(shortIdKey(list[i].shortId), i);
    std::vector<RecentLevelEntry> front;
    for (const RecentLevelEntry& entry : arrived) {
        // One number names a place in either vector. With three entries in the list, the first new
        // one is noted as 3 and the second as 4, and a later repeat of that second id leads back
        // to front[1].
        const auto [place, added] = listed.emplace(shortIdKey(entry.shortId), list.size() + front.size());
        if (added)
            front.push_back(entry);
        else if (place->second < list.size())
            list[place->second].lastPlayed = entry.lastPlayed;
        else
            front[place->second - list.size()].lastPlayed = entry.lastPlayed;
    }
    // Inserted backwards and in one go: X then Y arriving before A, B gives Y, X, A, B.
    list.insert(list.begin(), front.rbegin(), front.rend());
}

// How many last-seen news ids follow the records in a file version.
int newsIdsOfFileVersion(uint8_t version) {
    // Versions without a case here have no ids to read. A new file version that stores them needs
    // its own case, or they are left over as unread bytes.
    switch (version) {
    case 3:
        return 2;
    case 4:
        return 3;
    case 5:
        return 4;
    default:
        return 0;
    }
}

} // namespace

// The clock and the upload are replaceable callables given defaults here; the code that uses them
// checks for an empty one.
CommunityProgress::CommunityProgress()
    : clock([] { return static_cast<int64_t>(unixTime()); }),
      uploadSave([] { SaveManager::instance().uploadToCloud(); }) {}

uint32_t CommunityProgress::keyOf(std::string_view levelId) {
    // The id itself is not stored, so two ids with the same hash share a record. Changing the hash
    // would cut existing files off from their levels.
    return murmurHash2(levelId.data(), levelId.size());
}

CommunityLevelRecord CommunityProgress::record(std::string_view levelId) const {
    // Looks up with find so that a question about an unknown level does not create a record, as
    // the [] of the setters would.
    const auto found = m_records.find(keyOf(levelId));
    return found == m_records.end() ? CommunityLevelRecord{} : found->second;
}

bool CommunityProgress::isCommunityLevelCompleted(std::string_view levelId) const {
    return record(levelId).has(CommunityLevelRecord::completedFlag);
}

bool CommunityProgress::isCommunityLevelOneTry(std::string_view levelId) const {
    return record(levelId).has(CommunityLevelRecord::oneTryFlag);
}

bool CommunityProgress::isCommunityLevelRated(std::string_view levelId) const {
    return record(levelId).has(CommunityLevelRecord::ratedFlag);
}

bool CommunityProgress::isCommunityLevelPlayed(std::string_view levelId) const {
    return record(levelId).has(CommunityLevelRecord::playedFlag);
}

uint16_t CommunityProgress::communityLevelClones(std::string_view levelId) const {
    return record(levelId).clones;
}

void CommunityProgress::communityLevelRating(std::string_view levelId, float& fun, float& difficulty) const {
    const CommunityLevelRecord found = record(levelId);
    fun = found.funRating;
    difficulty = found.difficultyRating;
}

bool CommunityProgress::isCommunityLevelVersionPlayed(std::string_view levelId,
                                                      std::string_view timestamp) const {
    // sameFixedText accepts a longer text with the same beginning, so the exact length is demanded
    // first.
    if (timestamp.size() != CommunityLevelRecord::timestampLength)
        return false;
    const CommunityLevelRecord found = record(levelId);
    return found.has(CommunityLevelRecord::playedFlag) && sameFixedText(found.timestamp, timestamp);
}

bool CommunityProgress::isCommunityLevelLiked(std::string_view levelId) const {
    const CommunityLevelRecord found = record(levelId);
    // Only a rating of at least 1.0 counts as a like; the -1 of an unrated level fails the
    // comparison.
    return found.has(CommunityLevelRecord::playedFlag) && found.funRating >= 1.0f;
}

bool CommunityProgress::isPublishedShortId(std::string_view shortId) const {
    // The map is keyed by the hash of the long id, so finding a short id means going through the
    // records.
    return std::any_of(m_records.begin(), m_records.end(), [&](const auto& entry) {
        return entry.second.has(CommunityLevelRecord::publishedFlag) &&
               storedShortId(entry.second.shortId) == shortId;
    });
}

bool CommunityProgress::hasLikedLevels(GameMode gameMode) const {
    return std::any_of(m_records.begin(), m_records.end(), [&](const auto& entry) {
        return gameModeFrom(entry.second.gameMode) == gameMode && entry.second.funRating >= 1.0f;
    });
}

int32_t CommunityProgress::totalCommunityClones() {
    // The total is worked out on demand: a change of clones or completion only marks it invalid,
    // and the next query recounts.
    if (!m_totalClonesValid || m_totalClones < 0)
        recountTotals();
    return m_totalClones;
}

int32_t CommunityProgress::playedCommunityLevelCount() {
    if (!m_playedCountValid || m_playedCount < 0)
        recountTotals();
    return m_playedCount;
}

void CommunityProgress::recentLevelShortIds(GameMode gameMode, std::vector<std::string>& out) const {
    const std::vector<RecentLevelEntry>& list = recentLevels(gameMode);
    // The list may be longer than what is shown; only its front is handed out. The ids are
    // appended, so out keeps what it held before.
    const size_t count = std::min(list.size(), recentLevelsShown);
    for (size_t i = 0; i < count; ++i)
        out.push_back(storedShortId(list[i].shortId));
}

void CommunityProgress::likedLevelShortIds(GameMode gameMode, std::vector<std::string>& out, int32_t maximum,
                                           std::string_view startId) const {
    auto from = m_records.begin();
    // The start level itself is included if it qualifies. A start id without a record yields
    // nothing, not the list from its beginning.
    if (!startId.empty()) {
        from = m_records.find(keyOf(startId));
        if (from == m_records.end())
            return;
    }
    int32_t added = 0;
    // Goes in the order of the record map. A maximum of zero or less adds nothing.
    for (auto it = from; it != m_records.end() && added < maximum; ++it) {
        if (gameModeFrom(it->second.gameMode) == gameMode && it->second.funRating >= 1.0f) {
            out.push_back(storedShortId(it->second.shortId));
            ++added;
        }
    }
}

void CommunityProgress::markCommunityLevelCompleted(std::string_view levelId) {
    // Creates the record if the level has none yet.
    CommunityLevelRecord& stored = m_records[keyOf(levelId)];
    // Asked apart from the completed flag, so a level completed earlier can still gain the one-try
    // mark. The callback may be unset, which counts as no.
    if (!stored.has(CommunityLevelRecord::oneTryFlag) && completedOnFirstTry && completedOnFirstTry()) {
        stored.flags |= CommunityLevelRecord::oneTryFlag;
        m_dirty = true;
    }
    if (!stored.has(CommunityLevelRecord::completedFlag)) {
        stored.flags |= CommunityLevelRecord::completedFlag;
        // The total counts clones of completed levels only, so completing a level can change it
        // without any change of its clones.
        m_totalClonesValid = false;
        m_dirty = true;
    }
}

void CommunityProgress::setCommunityLevelClones(std::string_view levelId, int32_t clones) {
    // Leaves before the record is looked up with [], so a value that is no improvement, zero and
    // negative ones included, neither creates a record nor makes the progress dirty.
    if (clones <= static_cast<int32_t>(communityLevelClones(levelId)))
        return;
    CommunityLevelRecord& stored = m_records[keyOf(levelId)];
    // The field has 16 bits: 70,000 is stored as 65,535 and does not wrap to 4,464.
    stored.clones = static_cast<uint16_t>(std::min(clones, int32_t{UINT16_MAX}));
    m_totalClonesValid = false;
    m_dirty = true;
}

void CommunityProgress::setCommunityLevelRating(std::string_view levelId, float fun, float difficulty) {
    CommunityLevelRecord& stored = m_records[keyOf(levelId)];
    stored.funRating = fun;
    stored.difficultyRating = difficulty;
    // The flag is what tells a rated level apart; the rating values are stored as given, without a
    // range check.
    stored.flags |= CommunityLevelRecord::ratedFlag;
    m_dirty = true;
}

void CommunityProgress::markLevelPublished(std::string_view levelId, std::string_view shortId) {
    if (shortId.size() < CommunityLevelRecord::shortIdLength)
        return;
    CommunityLevelRecord& stored = m_records[keyOf(levelId)];
    // The first publication stands: a later call does not replace the short id.
    if (stored.has(CommunityLevelRecord::publishedFlag))
        return;
    copyFixedText(stored.shortId, shortId);
    stored.flags |= CommunityLevelRecord::publishedFlag;
    m_dirty = true;
}

void CommunityProgress::recordCommunityLevelPlayed(std::string_view levelId, std::string_view shortId,
                                                   std::string_view timestamp, GameMode gameMode) {
    // Both texts are checked before the record is created, so a refused call leaves no trace.
    if (timestamp.size() < CommunityLevelRecord::timestampLength ||
        shortId.size() < CommunityLevelRecord::shortIdLength)
        return;
    CommunityLevelRecord& stored = m_records[keyOf(levelId)];
    // Must be read before the flag is set below, or no level would ever count as newly played.
    const bool playedBefore = stored.has(CommunityLevelRecord::playedFlag);
    stored.flags |= CommunityLevelRecord::playedFlag;
    copyFixedText(stored.timestamp, timestamp);
    copyFixedText(stored.shortId, shortId);
    stored.gameMode = static_cast<int8_t>(numberOf(gameMode) & 0xFF);
    // The time, short id and mode have to be in the record before addToRecentList, which takes its
    // entry from them.
    stored.lastPlayed = clock ? clock() : 0;
    addToRecentList(stored);
    // Only a count that is valid is carried on. An invalid one is left for the recount, which will
    // find this level's flag by itself.
    if (!playedBefore && m_playedCountValid && m_playedCount >= 0)
        ++m_playedCount;
    m_dirty = true;
}

int32_t CommunityProgress::lastSeenNewsId(int feed) const {
    // -1 answers for a feed number out of range.
    return feed >= 0 && feed < newsFeedCount ? m_lastSeenNewsIds[static_cast<size_t>(feed)] : -1;
}

void CommunityProgress::setLastSeenNewsId(int feed, int32_t itemId) {
    if (feed >= 0 && feed < newsFeedCount)
        m_lastSeenNewsIds[static_cast<size_t>(feed)] = itemId;
}

bool CommunityProgress::loadCommunityProgress() {
    UserFile file;
    // Cleared so that an error left by an earlier call is not taken for the reason of this one.
    errno = 0;
    if (!file.open(fileName, userFileRead, userFileInData)) {
        // A file that does not exist is the normal case of no progress yet; any other failure may
        // hide a file worth keeping.
        if (errno != ENOENT)
            setAsideProgressFile(errno != 0 ? std::strerror(errno) : "it cannot be opened");
        return false;
    }
    // Checked before the buffer is allocated, so the size on disk cannot ask for more memory than
    // the limit.
    if (file.size < 0 || static_cast<size_t>(file.size) > progressFileSizeLimit) {
        setAsideProgressFile("too large to be community progress");
        return false;
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(file.size));
    const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file.file);
    const bool readError = got != bytes.size();
    bytes.resize(got);
    // What was read is used even after a read error, since the records at the front can still be
    // good. The file is then put aside as well.
    const CommunityReadResult result = readCommunityProgress(bytes, false);
    // Tested first because a short read also looks like a damaged file, and the reason kept should
    // name the cause.
    if (readError)
        setAsideProgressFile("it cannot be read whole");
    else if (result.damaged())
        setAsideProgressFile("it is damaged");
    // True means that a file was read, even a damaged one.
    return true;
}

void CommunityProgress::setAsideProgressFile(const std::string& reason) {
    // Set before the attempt and cleared only on success, so that a failed copy is tried again by
    // the next save.
    m_keepPending = true;
    m_keepReason = reason;
    if (keepDamagedUserFile(fileName, userFileInData, progressFileSizeLimit, m_keepReason))
        m_keepPending = false;
}

CommunityReadResult CommunityProgress::readCommunityProgress(std::span<const unsigned char> bytes,
                                                             bool merge) {
    CommunityReadResult result;
    engine::ByteCursor cursor(bytes);
    // The version byte comes before the tag, and the reads must keep that order.
    result.fileVersion = cursor.u8();
    result.tagMatched = cursor.expect(progressFileTag) && !cursor.failed();
    if (!result.tagMatched)
        return result;
    result.versionKnown = result.fileVersion >= 1 && result.fileVersion <= fileVersion;

    // The recent entries of the records taken, per list in the file's order; they join the lists
    // once all are read (a list of a thousand levels must not be searched a thousand times).
    std::array<std::vector<RecentLevelEntry>, 3> arrived;
    // Without merge a record from the file replaces the one held under its key, and a key repeated
    // in the file ends with its last record. Records the file does not mention stay in either
    // case.
    auto take = [&](uint32_t key, const CommunityLevelRecord& incoming) {
        const auto found = m_records.find(key);
        if (found == m_records.end() || !merge) {
            m_records[key] = incoming;
            // Only records with a known mode enter a recent list; recentListIndex would file the
            // others under single player.
            if (isKnown(gameModeFrom(incoming.gameMode)))
                arrived[recentListIndex(gameModeFrom(incoming.gameMode))].push_back(
                    {incoming.lastPlayed, incoming.shortId});
            return;
        }
        // A level held already: what was reached anywhere is kept, the texts and ratings are ours.
        CommunityLevelRecord& stored = found->second;
        // 12 clones here and 9 in the file leave 12. The flags are united, so a level completed on
        // either side counts as completed.
        stored.clones = std::max(stored.clones, incoming.clones);
        stored.flags |= incoming.flags;
        if (static_cast<uint64_t>(incoming.lastPlayed) >= static_cast<uint64_t>(stored.lastPlayed))
            stored.lastPlayed = incoming.lastPlayed;
    };
    // One record: its key, its layout byte and that layout's fields. A key of 0 is no level.
    auto readRecord = [&](uint32_t key) {
        CommunityReadResult::Record note;
        note.key = key;
        note.layout = cursor.u8();
        note.known = note.layout >= 1 && note.layout <= CommunityLevelRecord::currentVersion;
        // Starts from fresh values, which is what an older layout or a record cut short leaves in
        // the fields it does not fill.
        CommunityLevelRecord incoming;
        readRecordFields(cursor, note.layout, incoming);
        // The fields now have their current form in memory, whatever layout they came from.
        incoming.version = CommunityLevelRecord::currentVersion;
        note.cut = cursor.failed();
        result.cut = result.cut || note.cut;
        // A record cut short is still taken with the fields it had. For a key of 0 the fields have
        // been read, which moves the cursor on, but nothing is stored.
        if (note.key != 0)
            take(note.key, incoming);
        result.records.push_back(note);
    };

    if (result.fileVersion == 1) {
        // No count: a key of 0, or too few bytes for a key, ends the records.
        while (cursor.remaining() >= 4 && !cursor.failed()) {
            const uint32_t key = cursor.u32();
            if (key == 0)
                break;
            readRecord(key);
        }
    } else if (result.versionKnown) {
        // The count is not trusted for reserving memory; the loop also ends when the cursor fails,
        // so a count far too large stops at the end of the bytes.
        result.declaredCount = cursor.u32();
        result.cut = cursor.failed();
        for (uint32_t i = 0; i < result.declaredCount && !cursor.failed(); ++i)
            readRecord(cursor.u32());
        for (int feed = 0; feed < newsIdsOfFileVersion(result.fileVersion) && !cursor.failed(); ++feed) {
            const int32_t id = cursor.i32();
            if (cursor.failed())
                result.cut = true;
            else
                m_lastSeenNewsIds[static_cast<size_t>(feed)] = id;
            result.newsIdsRead += cursor.failed() ? 0 : 1;
        }
    }
    result.unreadBytes = cursor.failed() ? 0 : cursor.remaining();

    // Both totals are taken afresh, as replaced or merged records may have changed either.
    recountTotals();
    for (size_t i = 0; i < m_recent.size(); ++i) {
        joinRecentEntries(m_recent[i], arrived[i]);
        // Newest first; a stable sort leaves entries of equal time in the order the join gave
        // them.
        if (m_recent[i].size() > 1)
            std::stable_sort(m_recent[i].begin(), m_recent[i].end(), RecentLevelEntry::newerFirst);
    }
    return result;
}

std::vector<unsigned char> CommunityProgress::writeCommunityProgress() const {
    engine::ByteWriter writer;
    // Version, tag, count, records and news ids must come in the order in which
    // readCommunityProgress takes them.
    writer.u8(fileVersion);
    writer.text(progressFileTag);
    writer.u32(static_cast<uint32_t>(m_records.size()));
    for (const auto& [key, stored] : m_records)
        writeProgressRecord(writer, key, stored);
    for (int32_t id : m_lastSeenNewsIds)
        writer.i32(id);
    return writer.take();
}

bool CommunityProgress::saveCommunityProgress(bool force) {
    // Nothing to write counts as success.
    if (!m_dirty && !force)
        return true;
    if (m_keepPending) {
        // The damaged file as it was is not written over: the progress stays dirty until it is kept.
        if (!keepDamagedUserFile(fileName, userFileInData, progressFileSizeLimit, m_keepReason))
            return false;
        m_keepPending = false;
    }
    // The dirty flag is cleared only once the file has been replaced, so a failed save is repeated
    // by the next call.
    if (!replaceUserFile(fileName, userFileInData, writeCommunityProgress()))
        return false;
    m_dirty = false;
    // The upload follows a successful write and does not affect the result.
    if (uploadSave)
        uploadSave();
    return true;
}

const std::vector<RecentLevelEntry>& CommunityProgress::recentLevels(GameMode gameMode) const {
    return m_recent[recentListIndex(gameMode)];
}

std::vector<RecentLevelEntry>& CommunityProgress::recentList(GameMode gameMode) {
    return m_recent[recentListIndex(gameMode)];
}

void CommunityProgress::addToRecentList(const CommunityLevelRecord& record) {
    // A record without a known mode belongs to no list.
    if (!isKnown(gameModeFrom(record.gameMode)))
        return;
    std::vector<RecentLevelEntry>& list = recentList(gameModeFrom(record.gameMode));
    // Compares all five bytes, so the NUL padding has to match too; copyFixedText sees to that.
    const auto found = std::find_if(list.begin(), list.end(), [&](const RecentLevelEntry& entry) {
        return entry.shortId == record.shortId;
    });
    if (found == list.end()) {
        // A new entry goes to the front without a sort, being the level played just now.
        list.insert(list.begin(), RecentLevelEntry{record.lastPlayed, record.shortId});
        return;
    }
    found->lastPlayed = record.lastPlayed;
    // The entry's time has changed where it stands, so the order has to be restored.
    if (list.size() > 1)
        std::stable_sort(list.begin(), list.end(), RecentLevelEntry::newerFirst);
}

void CommunityProgress::recountTotals() {
    // Summed in 64 bits and capped at the end: 40,000 completed levels of 65,535 clones make
    // 2,621,400,000, which is reported as 2,147,483,647.
    int64_t clones = 0;
    int32_t played = 0;
    for (const auto& [key, stored] : m_records) {
        if (stored.has(CommunityLevelRecord::completedFlag))
            clones += stored.clones;
        if (stored.has(CommunityLevelRecord::playedFlag))
            ++played;
    }
    m_totalClones = static_cast<int32_t>(std::min<int64_t>(clones, INT32_MAX));
    m_totalClonesValid = true;
    m_playedCount = played;
    m_playedCountValid = true;
}

float ratingStars(float rating) {
    // Negative means unrated and stays -1. From 0 to 1 the scale runs evenly from one star to
    // five: 0 gives 1, 0.5 gives 3, and 1 or more gives 5.
    if (rating < 0.0f)
        return -1.0f;
    if (rating >= 1.0f)
        return 5.0f;
    return rating * 4.0f + 1.0f;
}
