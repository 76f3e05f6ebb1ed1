/*
 * Answers store requests from memory and, when persistent, keeps the data in user files. A request
 * queues a closure in m_pending and returns its handle; a later runCallbacks moves the queue to
 * m_delivering and runs the closures. init must come first, since requests are refused until it
 * has run, and statistics also need a delivered requestCurrentStats. setStat and setAchievement
 * change memory only; storeStats and uploadScore rewrite the whole store file.
 */
#include "services/store/LocalStore.h"

#include "services/user/KeepDamagedUserFile.h"
#include "services/user/ReplaceUserFile.h"
#include "services/user/UserFile.h"
#include "services/user/UserFolder.h"

#include "platform/JsonText.h"

#include <json/json.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Not owned: setting another store only changes this pointer.
StorePlatform* currentStore = nullptr;

// A store file above this size is not read: it is none that this store wrote.
constexpr int32_t storeFileSizeLimit = 16 << 20;
// The store file nests three levels (board, user, score); one nested deeper than this is damaged.
constexpr int storeFileNestingLimit = 20;

// The caller checks the file's size first, which bounds the allocation. An empty file counts as
// read, and a short read as a failure.
bool readWholeFile(UserFile& file, std::vector<unsigned char>& bytes) {
    bytes.resize(static_cast<size_t>(file.size));
    return bytes.empty() || std::fread(bytes.data(), 1, bytes.size(), file.file) == bytes.size();
}

} // namespace

StorePlatform* theStorePlatform() {
    return currentStore;
}

void setTheStorePlatform(StorePlatform* store) {
    currentStore = store;
}

LocalStore::LocalStore(uint64_t userId, std::string personaName, bool persistent)
    : m_userId(userId), m_personaName(std::move(personaName)), m_persistent(persistent) {}

bool LocalStore::init() {
    // The file is read once per object. Reading it again after a shutdown and a second init would
    // put old values over changes not yet stored.
    if (!m_read) {
        m_read = true;
        readStoreFile();
    }
    m_started = true;
    return true;
}

void LocalStore::shutdown() {
    // Waiting results are dropped without calling their handlers. Statistics, scores and names
    // stay in memory for a later init.
    m_pending.clear();
    m_delivering.clear();
    m_started = false;
}

void LocalStore::runCallbacks() {
    if (!deliversNow() || !m_delivering.empty())
        return; // held, or called from inside a handler
    // A handler may start requests of its own; those wait for the next call. One may also cancel a
    // result of this batch, which is then not delivered.
    m_delivering.swap(m_pending);
    if (deliversNewestFirst())
        std::reverse(m_delivering.begin(), m_delivering.end());
    while (!m_delivering.empty()) {
        // The result leaves the queue before it runs, so a handler that calls cancel or shutdown
        // cannot destroy the closure that is running.
        Pending pending = std::move(m_delivering.front());
        m_delivering.pop_front();
        // fails is asked at delivery, so what counts is its answer now and not when the request
        // was made.
        pending.deliver(fails(pending.kind));
    }
}

// The closure is called with true when the result is to arrive as an I/O failure. The returned
// handle is what cancel takes; the requests return 0 instead when they queue nothing.
LocalStore::CallHandle LocalStore::queue(ResultKind kind, std::function<void(bool)> deliver) {
    Pending pending;
    pending.call = ++m_lastCall;
    pending.kind = kind;
    pending.deliver = std::move(deliver);
    m_pending.push_back(std::move(pending));
    return m_lastCall;
}

void LocalStore::cancel(CallHandle call) {
    auto same = [call](const Pending& pending) { return pending.call == call; };
    // A result can wait in either queue, because a handler may cancel a later one of its own
    // batch. A handle found in neither changes nothing.
    std::erase_if(m_pending, same);
    std::erase_if(m_delivering, same);
}

std::string LocalStore::friendPersonaName(uint64_t userId) const {
    // The user's own name comes from the constructor and takes precedence over an entry in
    // m_names. An unknown player gives an empty name.
    if (userId == m_userId)
        return m_personaName;
    auto found = m_names.find(userId);
    return found == m_names.end() ? std::string() : found->second;
}

// Statistics and achievements.

void LocalStore::setStatsReceivedHandler(StatsReceivedHandler handler) {
    m_statsHandler = std::move(handler);
}

bool LocalStore::requestCurrentStats() {
    if (!m_started)
        return false;
    queue(ResultKind::Stats, [this](bool ioFailure) {
        // Set before the handler runs, so that the handler can already read statistics. A failure
        // leaves the flag as it was: after one success, a failed second request does not take the
        // statistics away.
        if (!ioFailure)
            m_statsReceived = true;
        // The handler is looked up at delivery, so one set after the request still hears the
        // result.
        if (m_statsHandler)
            m_statsHandler(localAppId, !ioFailure);
    });
    return true;
}

bool LocalStore::getAchievement(const std::string& name, bool& achieved) const {
    if (!m_statsReceived)
        return false;
    auto found = m_achievements.find(name);
    // A name never set counts as not achieved and still answers true; false means only that the
    // statistics have not arrived, and achieved is then untouched.
    achieved = found != m_achievements.end() && found->second;
    return true;
}

bool LocalStore::getStat(const std::string& name, int32_t& value) const {
    if (!m_statsReceived)
        return false;
    auto found = m_stats.find(name);
    // As with achievements, an unknown name is no error: its value is 0.
    value = found == m_stats.end() ? 0 : found->second;
    return true;
}

bool LocalStore::setStat(const std::string& name, int32_t value) {
    if (!m_statsReceived)
        return false;
    m_stats[name] = value;
    return true;
}

bool LocalStore::setAchievement(const std::string& name) {
    if (!m_statsReceived)
        return false;
    m_achievements[name] = true;
    return true;
}

bool LocalStore::storeStats() {
    if (!m_statsReceived)
        return false;
    // The answer says that the statistics had arrived, not that the file was written;
    // writeStoreFile reports a failed write itself.
    writeStoreFile();
    return true;
}

// Leaderboards.

LocalStore::BoardHandle LocalStore::handleOf(const std::string& name) {
    // A handle is the board's position plus one, which leaves 0 for "no board". Boards are added
    // at the end, so handles given out earlier stay valid. They follow the order in which boards
    // turn up and mean nothing in another run.
    for (size_t i = 0; i < m_boards.size(); ++i)
        if (m_boards[i].name == name)
            return i + 1;
    Board board;
    board.name = name;
    m_boards.push_back(std::move(board));
    return m_boards.size();
}

LocalStore::Board* LocalStore::boardOf(BoardHandle handle) {
    // With three boards, handles 1 to 3 are valid; 0 and 4 give null.
    return handle >= 1 && handle <= m_boards.size() ? &m_boards[handle - 1] : nullptr;
}

const LocalStore::Board* LocalStore::boardOf(BoardHandle handle) const {
    return handle >= 1 && handle <= m_boards.size() ? &m_boards[handle - 1] : nullptr;
}

LocalStore::CallHandle LocalStore::findLeaderboard(const std::string& name, BoardSort sort,
                                                   FindHandler handler) {
    if (!m_started || name.empty())
        return 0;
    // Finding a board creates it when it is missing, so a new name is not a failure.
    const BoardHandle board = handleOf(name);
    // The store file does not hold the order, so a board read from it gets its order here, before
    // it is ranked for the caller.
    boardOf(board)->sort = sort;
    return queue(ResultKind::Find, [handler = std::move(handler), board](bool ioFailure) {
        if (handler)
            handler(!ioFailure, ioFailure ? 0 : board, ioFailure);
    });
}

std::string LocalStore::leaderboardName(BoardHandle board) const {
    const Board* found = boardOf(board);
    return found ? found->name : std::string();
}

bool LocalStore::isBetter(const Board& board, int32_t score, int32_t than) {
    // An equal score is not better. std::stable_sort in ranked needs this strict comparison, and
    // putScore leaves an equal score alone.
    return board.sort == BoardSort::SmallestFirst ? score < than : score > than;
}

void LocalStore::putScore(const std::string& board, uint64_t userId, int32_t score, bool keepBest) {
    Board& entry = *boardOf(handleOf(board));
    // emplace adds a score only for a user who has none; otherwise slot points to the one held.
    // With keepBest and 50 held, 40 replaces it on a SmallestFirst board and is dropped on one
    // where larger is better.
    auto [slot, added] = entry.scores.emplace(userId, score);
    if (!added && (!keepBest || isBetter(entry, score, slot->second)))
        slot->second = score;
}

LocalStore::CallHandle LocalStore::uploadScore(BoardHandle board, bool keepBest, int32_t score) {
    Board* found = boardOf(board);
    if (!m_started || !found)
        return 0;
    // The score counts from here on, before the result is delivered: a download asked for next
    // already includes it, and cancelling the upload does not take it back.
    putScore(found->name, m_userId, score, keepBest);
    writeStoreFile();
    // The result tells nobody anything, but it waits in the queue like the others and gives the
    // caller a handle.
    return queue(ResultKind::Upload, [](bool) {});
}

std::vector<StorePlatform::LeaderboardEntry> LocalStore::ranked(const Board& board) const {
    std::vector<LeaderboardEntry> entries;
    for (const auto& [user, score] : board.scores)
        entries.push_back({user, 0, score});
    // The sort is stable, so equal scores keep the order in which board.scores lists them.
    std::stable_sort(entries.begin(), entries.end(),
                     [&board](const LeaderboardEntry& a, const LeaderboardEntry& b) {
                         return isBetter(board, a.score, b.score);
                     });
    // Ranks count from 1 and are not shared: scores 90, 70 and 70 get ranks 1, 2 and 3.
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i].globalRank = static_cast<int32_t>(i + 1);
    return entries;
}

// Ranks the whole board anew on each call. 0 means that the board is unknown or the user has no
// score on it.
int32_t LocalStore::rankOf(BoardHandle board, uint64_t userId) const {
    const Board* found = boardOf(board);
    if (!found)
        return 0;
    for (const LeaderboardEntry& entry : ranked(*found))
        if (entry.userId == userId)
            return entry.globalRank;
    return 0;
}

LocalStore::CallHandle LocalStore::downloadEntries(BoardHandle board, DownloadType type, int32_t start,
                                                   int32_t end, DownloadHandler handler) {
    const Board* found = boardOf(board);
    if (!m_started || !found)
        return 0;
    // The rows are chosen when asked, as a server answers for the moment of the request.
    std::vector<LeaderboardEntry> all = ranked(*found);
    std::vector<LeaderboardEntry> rows;
    // In 64 bits, so that adding the user's rank to start or end cannot overflow.
    int64_t first = start;
    int64_t last = end;
    if (type == DownloadType::AroundUser) {
        const int32_t own = rankOf(board, m_userId);
        if (own == 0) {
            last = first - 1; // no score of the user: nothing around it
        } else {
            // start and end are offsets from the user's rank: with rank 5, -2..2 becomes 3..7.
            // With rank 1 it becomes -1..3, which selects ranks 1 to 3.
            first += own;
            last += own;
        }
    }
    for (const LeaderboardEntry& entry : all) {
        // For Friends, start and end are ignored and only the local user's own row is returned,
        // with its global rank.
        if (type == DownloadType::Friends ? entry.userId == m_userId
                                          : entry.globalRank >= first && entry.globalRank <= last)
            rows.push_back(entry);
    }
    // The closure carries this number and not the rows. They stay in m_downloads, so
    // downloadedEntry can read them during the handler and afterwards.
    const EntriesHandle entries = ++m_lastEntries;
    m_downloads[entries] = std::move(rows);
    return queue(ResultKind::Download, [this, handler = std::move(handler), entries](bool ioFailure) {
        if (handler)
            handler(ioFailure ? 0 : entries,
                    ioFailure ? 0 : static_cast<int32_t>(m_downloads[entries].size()), ioFailure);
    });
}

bool LocalStore::downloadedEntry(EntriesHandle entries, int32_t index, LeaderboardEntry& entry) const {
    auto found = m_downloads.find(entries);
    // The index counts from 0 within the downloaded rows and is not a rank. On false, entry is
    // left untouched.
    if (found == m_downloads.end() || index < 0 || static_cast<size_t>(index) >= found->second.size())
        return false;
    entry = found->second[static_cast<size_t>(index)];
    return true;
}

int32_t LocalStore::entryCount(BoardHandle board) const {
    const Board* found = boardOf(board);
    return found ? static_cast<int32_t>(found->scores.size()) : 0;
}

// Cloud files.

std::string LocalStore::cloudFileName(const std::string& name) const {
    // The user id keeps the files of several users apart: user 7's "save" becomes "cloud_7_save".
    // Callers check the plain name with isPlainUserFileName before a file is opened.
    return "cloud_" + std::to_string(m_userId) + "_" + name;
}

bool LocalStore::fileExists(const std::string& name) const {
    // The map needs no check of the name here, since fileWrite lets only plain names into it.
    if (!m_persistent)
        return m_cloud.contains(name);
    if (!isPlainUserFileName(name))
        return false;
    UserFile file;
    return file.open(cloudFileName(name), userFileRead, userFileInData);
}

int32_t LocalStore::fileSize(const std::string& name) const {
    if (!m_persistent) {
        auto found = m_cloud.find(name);
        // The cast cannot overflow, because fileWrite refuses contents above the int32_t range. 0
        // stands for a missing file as well as an empty one; fileExists tells them apart.
        return found == m_cloud.end() ? 0 : static_cast<int32_t>(found->second.size());
    }
    UserFile file;
    if (!isPlainUserFileName(name) || !file.open(cloudFileName(name), userFileRead, userFileInData))
        return 0;
    return file.size;
}

int32_t LocalStore::fileRead(const std::string& name, unsigned char* buffer, int32_t size) const {
    if (size <= 0 || !buffer)
        return 0;
    if (!m_persistent) {
        auto found = m_cloud.find(name);
        if (found == m_cloud.end())
            return 0;
        // At most size bytes are copied: a 10-byte file read into a buffer of 4 gives 4, and into
        // one of 100 gives 10. The caller has to use the returned count.
        const size_t count = std::min(found->second.size(), static_cast<size_t>(size));
        std::copy_n(found->second.begin(), count, buffer);
        return static_cast<int32_t>(count);
    }
    UserFile file;
    if (!isPlainUserFileName(name) || !file.open(cloudFileName(name), userFileRead, userFileInData))
        return 0;
    return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(size), file.file));
}

bool LocalStore::fileWrite(const std::string& name, std::span<const unsigned char> bytes) {
    // Both checks come before the choice of storage, so a store in memory refuses the same names
    // and sizes as a persistent one.
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()) || !isPlainUserFileName(name))
        return false;
    if (!m_persistent) {
        m_cloud[name].assign(bytes.begin(), bytes.end());
        return true;
    }
    return replaceUserFile(cloudFileName(name), userFileInData, bytes);
}

// The store file.

std::string LocalStore::storeFileName() const {
    return "store_" + std::to_string(m_userId) + ".json";
}

void LocalStore::readStoreFile() {
    if (!m_persistent)
        return;
    UserFile file;
    // Cleared first, so that an error left by an earlier call is not taken for the reason of this
    // failure.
    errno = 0;
    if (!file.open(storeFileName(), userFileRead, userFileInData)) {
        // A missing file is the normal first run and leaves the store empty. Other failures may
        // mean that a file exists, so it is set aside before anything is written over it.
        if (errno != ENOENT)
            setAsideStoreFile(errno != 0 ? std::strerror(errno) : "it cannot be opened");
        return;
    }
    // Checked before readWholeFile allocates. The limit is 16 × 1048576 = 16777216 bytes, and a
    // file of exactly that size is still read.
    if (file.size > storeFileSizeLimit) {
        setAsideStoreFile("too large to be a store file");
        return;
    }
    std::vector<unsigned char> bytes;
    if (!readWholeFile(file, bytes)) {
        setAsideStoreFile("it cannot be read whole");
        return;
    }
    Json::Value root;
    // data() of an empty vector may be null, so the parser gets a valid pointer to no text
    // instead.
    const char* text = bytes.empty() ? "" : reinterpret_cast<const char*>(bytes.data());
    if (!platform::parseJsonText(text, text + bytes.size(), root, nullptr,
                                 {.nestingLimit = storeFileNestingLimit}) ||
        !root.isObject()) {
        setAsideStoreFile("it is not a store's JSON object; the store starts empty");
        return;
    }
    // Each value is taken only when it has the expected type and its name (and a player's name) is
    // UTF-8; others are left out, and the file that held them is kept.
    bool leftOut = false;
    // Hands its argument back, so it can stand inside a condition, and remembers whether any check
    // failed.
    auto take = [&leftOut](bool expected) {
        leftOut |= !expected;
        return expected;
    };
    const Json::Value& stats = root["stats"];
    // A file without the section gives null here, which counts as an empty section and not as
    // damage.
    if (take(stats.isNull() || stats.isObject()))
        for (const std::string& name : stats.getMemberNames())
            if (take(platform::isUtf8Text(name) && stats[name].isInt()))
                m_stats[name] = stats[name].asInt();
    const Json::Value& achievements = root["achievements"];
    if (take(achievements.isNull() || achievements.isObject()))
        for (const std::string& name : achievements.getMemberNames())
            if (take(platform::isUtf8Text(name) && achievements[name].isBool()))
                m_achievements[name] = achievements[name].asBool();
    const Json::Value& names = root["names"];
    if (take(names.isNull() || names.isObject()))
        for (const std::string& user : names.getMemberNames())
            if (take(platform::isUtf8Text(user) && names[user].isString() &&
                     platform::isUtf8Text(names[user].asString())))
                m_names[std::strtoull(user.c_str(), nullptr, 10)] = names[user].asString();
    const Json::Value& boards = root["boards"];
    if (take(boards.isNull() || boards.isObject())) {
        for (const std::string& board : boards.getMemberNames()) {
            const Json::Value& scores = boards[board];
            // A board that fails is skipped whole and the others are still read. An empty name is
            // refused here as in findLeaderboard.
            if (!take(!board.empty() && platform::isUtf8Text(board) && scores.isObject()))
                continue;
            for (const std::string& user : scores.getMemberNames())
                if (take(platform::isUtf8Text(user) && scores[user].isInt()))
                    putScore(board, std::strtoull(user.c_str(), nullptr, 10), scores[user].asInt(), false);
        }
    }
    // Done once after all sections, so the file is set aside a single time however many values
    // were left out. The good values are already in memory.
    if (leftOut)
        setAsideStoreFile("values of an unexpected type are left out");
}

void LocalStore::setAsideStoreFile(const std::string& reason) {
    // Set before the attempt and cleared only when it succeeds. After a failure, writeStoreFile
    // tries again with the same reason before it writes anything.
    m_keepPending = true;
    m_keepReason = reason;
    if (keepDamagedUserFile(storeFileName(), userFileInData, storeFileSizeLimit, m_keepReason))
        m_keepPending = false;
}

void LocalStore::writeStoreFile() {
    if (!m_persistent)
        return;
    if (m_keepPending) {
        // The damaged file as it was is not written over: the store's changes stay in memory until
        // it is kept.
        if (!keepDamagedUserFile(storeFileName(), userFileInData, storeFileSizeLimit, m_keepReason))
            return;
        m_keepPending = false;
    }
    Json::Value root(Json::objectValue);
    // The assignment makes an empty object and gives a reference to it, so a section without
    // values is written as {} and not as null.
    Json::Value& stats = root["stats"] = Json::Value(Json::objectValue);
    for (const auto& [name, value] : m_stats)
        stats[name] = value;
    Json::Value& achievements = root["achievements"] = Json::Value(Json::objectValue);
    for (const auto& [name, achieved] : m_achievements)
        achievements[name] = achieved;
    Json::Value& names = root["names"] = Json::Value(Json::objectValue);
    for (const auto& [user, name] : m_names)
        names[std::to_string(user)] = name;
    Json::Value& boards = root["boards"] = Json::Value(Json::objectValue);
    // Only names and scores are written. A board without scores is written as an empty object, and
    // reading that back creates no board.
    for (const Board& board : m_boards) {
        Json::Value& scores = boards[board.name] = Json::Value(Json::objectValue);
        for (const auto& [user, score] : board.scores)
            scores[std::to_string(user)] = score;
    }
    Json::StreamWriterBuilder writer;
    writer["indentation"] = " ";
    const std::string text = Json::writeString(writer, root);
    // A failed write is only reported. Memory keeps the full state and each write stores all of
    // it, so the next successful one catches up.
    if (!replaceUserFile(storeFileName(), userFileInData,
                         std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size())))
        std::fprintf(stderr, "Quillow: %s could not be written.\n", storeFileName().c_str());
}
