/*
 * Couples the game's achievements, leaderboards and cloud save to the store layer. Statistics,
 * board finds and score entries come back as callbacks run by update(), and these callbacks start
 * the next step. Achievement progress is compared with theAchievementCache once the statistics
 * have arrived, and the larger value is passed to the other side. Leaderboard work waits in an
 * upload queue and a download list that share one find handle, m_findCall. The cloud save goes
 * through in one call: from the store to the cache folder, from there into m_cloudValues, and then
 * the listener is told.
 */
#include "online/store/SocialPlatformStore.h"

#include "save/format/SaveCloudValues.h"
#include "save/progress/SaveManager.h"
#include "services/data/DataFileCheck.h"
#include "services/social/AchievementBridge.h"
#include "services/social/AchievementCache.h"
#include "services/social/CloudSyncListener.h"
#include "services/social/LeaderBoardListener.h"
#include "services/social/LeaderboardResult.h"
#include "services/user/KeepDamagedUserFile.h"
#include "services/user/ReplaceUserFile.h"
#include "services/user/UserFile.h"
#include "services/user/UserFolder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Names compared as the board and row names are held: over at most 256 characters.
bool sameBoardName(const std::string& a, const std::string& b) {
    return std::strncmp(a.c_str(), b.c_str(), 256) == 0;
}

// A float truncated toward zero into 32 bits; values beyond the range of 64-bit integers (and NaN)
// read as 0, larger ones keep their low 32 bits, as unsigned counters need.
int32_t truncatedInt(float value) {
    // The bound lies just under 2^63, so the cast to 64 bits below is defined. For example
    // 3000000000.0f passes, becomes the unsigned 3000000000 and is returned as -1294967296, which
    // holds the same 32 bits.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18f)
        return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(value)));
}

} // namespace

SocialPlatformStore::SocialPlatformStore(StorePlatform& store, const std::vector<std::string>& achievementIds)
    : m_store(store), m_ownAppId(store.appId()) {
    // The handler is set before the statistics are requested, so that their answer finds it. It
    // captures this, which is why the destructor has to take it back.
    m_store.setStatsReceivedHandler([this](uint32_t appId, bool ok) { onUserStatsReceived(appId, ok); });
    m_personaName = m_store.personaName();
    for (const std::string& id : achievementIds)
        m_stats.push_back(StatEntry{id, "stat_" + id, 0, false});
    // When the store is not ready nothing is requested here, and m_statsReceived stays false until
    // a statistics result arrives by other means.
    if (storeReady())
        m_store.requestCurrentStats();
    m_cloudFileName = SaveManager::fileName(SaveManager::FileKind::cloudCopy, m_store.userId());
}

// The handler and both pending calls hold this. They are withdrawn here because the store outlives
// the platform and would otherwise call into a deleted object.
SocialPlatformStore::~SocialPlatformStore() {
    m_store.setStatsReceivedHandler(nullptr);
    if (m_findCall)
        m_store.cancel(m_findCall);
    if (m_downloadCall)
        m_store.cancel(m_downloadCall);
}

std::string SocialPlatformStore::userIdString() {
    if (m_cachedUserId.empty())
        m_cachedUserId = std::to_string(m_store.userId());
    return m_cachedUserId;
}

void SocialPlatformStore::update() {
    m_store.runCallbacks();
}

// Achievements.

SocialPlatformStore::StatEntry* SocialPlatformStore::findStat(const std::string& id) {
    // The returned pointer stays valid for the platform's life, since m_stats grows in the
    // constructor alone. An unknown id gives null.
    for (StatEntry& entry : m_stats)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

void SocialPlatformStore::onUserStatsReceived(uint32_t appId, bool ok) {
    if (appId != m_ownAppId || !ok)
        return;
    // Set before the loop, because reconcile() sends through setAchievementProgress(), which holds
    // values back while this is false.
    m_statsReceived = true;
    for (StatEntry& entry : m_stats) {
        m_store.getAchievement(entry.id, entry.achieved);
        m_store.getStat(entry.statName, entry.progress);
        reconcile(entry);
    }
}

// Brings cache and store to the larger of their two values. With 30 in the cache and 60 in the
// store, the cache takes 60; with 60 and 30, the store is sent 60; equal values do nothing.
// entry.progress keeps the value last received, also after a send.
void SocialPlatformStore::reconcile(StatEntry& entry) {
    const int32_t local = achievementProgress(entry.id);
    const int32_t remote = entry.progress;
    if (local < remote) {
        // The store knows more (another machine): taken silently.
        const int32_t value = std::min(remote, 100);
        // Without a cache the local value reads as 0, so a positive store value gets this far and
        // has to stop here.
        if (value <= 0 || !theAchievementCache)
            return;
        const int32_t recorded = theAchievementCache->setProgress(entry.id, value);
        if (recorded == 0)
            return;
        // The value goes back through the normal report, so a store statistic of 100 whose
        // achievement is not yet set gets it set as well. The answer is recorded as the sync state
        // of that value.
        const int32_t answer = setAchievementProgress(entry.id, value, 0);
        theAchievementCache->setSyncState(entry.id, value, answer);
        if (recorded == 1 && value == 100)
            completedAchievementCount = theAchievementCache->countCompleted();
    } else if (remote < local) {
        setAchievementProgress(entry.id, local, 0);
    }
}

void SocialPlatformStore::syncAchievements() {
    // Until the statistics arrive every entry.progress is still its initial 0, which says nothing
    // about what the store holds.
    if (!m_statsReceived)
        return;
    for (StatEntry& entry : m_stats)
        reconcile(entry);
}

// Returns 0 when the report is refused: the save is corrupted, the id is unknown or the store is
// not ready. Otherwise returns 1, even when the value is held back for the statistics. The last
// parameter is not used.
int32_t SocialPlatformStore::setAchievementProgress(const std::string& id, int32_t percent, int32_t) {
    if (saveCorrupted)
        return 0;
    StatEntry* entry = findStat(id);
    if (!entry || !storeReady())
        return 0;
    // Once the store has the achievement its statistic is left alone, so a later report of 40
    // cannot lower a finished 100.
    if (!entry->achieved && m_statsReceived) {
        m_store.setStat(entry->statName, percent);
        m_store.storeStats();
    }
    if (percent > 99 && m_statsReceived) {
        m_store.setAchievement(id);
        m_store.storeStats();
    }
    // Before the statistics arrive nothing is sent; their reconciliation sends the local value.
    return 1;
}

bool SocialPlatformStore::isAchievementCompleted(const std::string& id) {
    return theAchievementCache && theAchievementCache->isCompleted(id);
}

// Answers from the cache, not from the store's statistics, so it works without a logged-on user.
// reconcile() relies on this for its local side.
int32_t SocialPlatformStore::achievementProgress(const std::string& id) {
    return theAchievementCache ? theAchievementCache->progress(id) : 0;
}

// Leaderboards.

void SocialPlatformStore::findBoard(const std::string& name, StorePlatform::BoardSort sort, bool forUpload) {
    // Uploads and downloads share this one handle. A cancelled find does not lose its request,
    // which was queued before the find began.
    if (m_findCall)
        m_store.cancel(m_findCall);
    m_findCall = m_store.findLeaderboard(
        name, sort, [this, forUpload](bool found, StorePlatform::BoardHandle board, bool ioFailure) {
            // Cleared before the handlers run: they may start another find, which would otherwise
            // cancel this finished call, and clearing afterwards would wipe the new handle.
            m_findCall = 0;
            if (forUpload)
                onUploadBoardFound(found, board, ioFailure);
            else
                onDownloadBoardFound(found, board, ioFailure);
        });
}

// Returns 0 when refused and 2 when queued; the score itself leaves later, when the board is
// found.
int32_t SocialPlatformStore::uploadScore(const LeaderboardSlot& board, int32_t score) {
    if (saveCorrupted || !storeReady())
        return 0;
    m_uploads.push_back(Upload{board.name, board.sort, score});
    findBoard(board.name, board.sort, true);
    return 2;
}

void SocialPlatformStore::onUploadBoardFound(bool found, StorePlatform::BoardHandle board, bool ioFailure) {
    // The queue is kept on a failed find. A later upload's successful find works through what is
    // left.
    if (!found || ioFailure)
        return;
    m_board = board;
    const std::string name = m_store.leaderboardName(board);
    // One find serves all queued scores of its board. With A 10, B 20, A 15 queued, finding A
    // sends 10 and 15 and leaves B, for which the next find is started below.
    for (auto upload = m_uploads.begin(); upload != m_uploads.end();) {
        if (sameBoardName(upload->board, name)) {
            m_store.uploadScore(board, true, upload->score);
            upload = m_uploads.erase(upload);
        } else {
            ++upload;
        }
    }
    if (!m_uploads.empty()) {
        m_board = 0;
        findBoard(m_uploads.front().board, m_uploads.front().sort, true);
    }
}

// True means queued, not answered. The address of result is kept until the entries arrive, so the
// caller must keep the object alive until then.
bool SocialPlatformStore::downloadScores(const LeaderboardSlot& board, int32_t scope, int32_t range,
                                         LeaderboardResult& result) {
    if (board.name.empty())
        return false;
    DownloadRequest request{board.number, board.name, board.sort, scope, range, &result};
    m_downloads.push_back(request);
    // The newest request becomes the current one and is looked up ahead of older ones, which wait
    // in m_downloads for startNextDownload().
    m_current = request;
    findBoard(board.name, board.sort, false);
    return true;
}

void SocialPlatformStore::startNextDownload() {
    if (m_downloads.empty())
        return;
    m_current = m_downloads.front();
    findBoard(m_current.board, m_current.sort, false);
}

void SocialPlatformStore::onDownloadBoardFound(bool found, StorePlatform::BoardHandle board, bool ioFailure) {
    if (!found || ioFailure)
        return;
    m_board = board;
    // The board found must be the one the current request names, or its rows would be stored under
    // the wrong request; if not, the list is started again from its front.
    if (!sameBoardName(m_store.leaderboardName(board), m_current.board)) {
        startNextDownload();
        return;
    }
    StorePlatform::DownloadType type = StorePlatform::DownloadType::Global;
    int32_t start = 0;
    int32_t end = 0;
    // Scope 0 asks for global ranks 1 to 2 whatever the range. Scope 1 halves the range around the
    // user: 10 gives -5 to 5, 5 gives -2 to 2, and 1 or less leaves 0 to 0. Scopes 2 and 3 take
    // friends with both limits 0.
    switch (m_current.scope) {
    case 0:
        start = 1;
        end = 2;
        break;
    case 1:
        type = StorePlatform::DownloadType::AroundUser;
        if (m_current.range > 1) {
            start = -(m_current.range / 2);
            end = m_current.range / 2;
        }
        break;
    case 2:
    case 3:
        type = StorePlatform::DownloadType::Friends;
        break;
    default:
        break;
    }
    if (m_downloadCall)
        m_store.cancel(m_downloadCall);
    m_downloadCall = m_store.downloadEntries(
        board, type, start, end, [this](StorePlatform::EntriesHandle entries, int32_t count, bool failure) {
            m_downloadCall = 0;
            onScoresDownloaded(entries, count, failure);
        });
    const DownloadRequest& current = m_current;
    // The request leaves the list once its download is under way. m_current is a copy, so it still
    // names the result when the entries arrive.
    auto done = std::find_if(m_downloads.begin(), m_downloads.end(), [&current](const DownloadRequest& r) {
        return r.boardIndex == current.boardIndex && r.board == current.board && r.scope == current.scope;
    });
    if (done != m_downloads.end())
        m_downloads.erase(done);
}

// On failure the rows stay as they were and the listener hears nothing, but the next waiting
// download is started all the same.
void SocialPlatformStore::onScoresDownloaded(StorePlatform::EntriesHandle entries, int32_t count,
                                             bool ioFailure) {
    if (!ioFailure && m_current.result) {
        // The buffer holds ten entries: a longer answer fills ten rows.
        const int32_t n = std::clamp(count, 0, entryBufferSize);
        LeaderboardResult& result = *m_current.result;
        result.resize(static_cast<uint32_t>(n));
        m_entriesRead = 0;
        for (int32_t i = 0; i < n; ++i) {
            StorePlatform::LeaderboardEntry& entry = m_entries[static_cast<size_t>(i)];
            entry = {};
            m_store.downloadedEntry(entries, i, entry);
            ++m_entriesRead;
            LeaderboardRow& row = result.rows[i];
            row.rank = entry.globalRank;
            row.score = entry.score;
            row.userId = entry.userId;
            const std::string name = m_store.friendPersonaName(entry.userId);
            // One byte of the row's buffer is kept for the terminator, so a longer name is cut.
            const size_t length = std::min<size_t>(name.size(), row.name.size() - 1);
            std::memcpy(row.name.data(), name.data(), length);
            row.name[length] = '\0';
        }
        // count is the number of rows filled here, while total is the size of the whole board.
        result.count = static_cast<uint32_t>(n);
        result.total = m_store.entryCount(m_board);
        if (theLeaderBoardListener)
            theLeaderBoardListener->onScoresDownloaded(m_current.boardIndex, m_current.scope, n, false);
    }
    startNextDownload();
}

// Cloud files.

bool SocialPlatformStore::isCloudAvailable() {
    return storeReady();
}

void SocialPlatformStore::writeCloudFile(const std::string& name, const unsigned char* bytes, int32_t size) {
    // Null bytes are accepted with size 0, which writes an empty file. The limit is the one
    // readCloudFile() applies, so what is written here can be read back.
    if (size < 0 || size > cloudFileSizeLimit || (size > 0 && !bytes))
        return;
    m_store.fileWrite(name, std::span(bytes, static_cast<size_t>(size)));
}

bool SocialPlatformStore::readCloudFile(const std::string& name, std::vector<unsigned char>& bytes) {
    if (!m_store.fileExists(name))
        return false;
    const int32_t size = m_store.fileSize(name);
    // The size is the store's word: refused above the writer's limit before anything is allocated.
    if (size < 0 || size > cloudFileSizeLimit)
        return false;
    bytes.assign(static_cast<size_t>(size), 0);
    // A short read counts as a failure and empties bytes, so the caller is not given part of a
    // file.
    if (size > 0 && m_store.fileRead(name, bytes.data(), size) != size) {
        bytes.clear();
        return false;
    }
    return true;
}

bool SocialPlatformStore::cloudFloat(const std::string& key, float& value) {
    auto found = m_cloudValues.find(key);
    if (found == m_cloudValues.end())
        return false;
    value = found->second;
    return true;
}

bool SocialPlatformStore::cloudInt(const std::string& key, int32_t& value) {
    // The save file's own name is a special key: it answers with the file's size in the store
    // instead of a value from the copy.
    if (key == m_cloudFileName) {
        if (!m_store.fileExists(key))
            return false;
        value = m_store.fileSize(key);
        return true;
    }
    float read = 0.0f;
    if (!cloudFloat(key, read))
        return false;
    value = truncatedInt(read);
    return true;
}

bool SocialPlatformStore::downloadCloudFile() {
    std::vector<unsigned char> bytes;
    // The cached copy is replaced only after the whole file is in memory, so a failed read leaves
    // the earlier copy in place.
    if (!readCloudFile(m_cloudFileName, bytes))
        return false;
    return replaceUserFile(m_cloudFileName, userFileInCache, bytes);
}

void SocialPlatformStore::buildCloudValues() {
    UserFile file;
    if (!file.open(m_cloudFileName, userFileRead, userFileInCache) || file.size > cloudFileSizeLimit)
        return;
    std::vector<unsigned char> bytes(static_cast<size_t>(file.size));
    const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file.file);
    // Shortened to what was really read, so that the save reader's checks see no filler zeros at
    // the end.
    bytes.resize(got);
    file.close();
    // A manager of its own reads the copy: whatever its reading recounts acts on it, never on the
    // player's progress, which only the merge changes.
    SaveManager copy;
    const SaveReadResult result = copy.readCopy(bytes);
    if (result.checksumFailed || result.wrongMagic) {
        // A copy that fails its checks gives nothing to merge: it is kept aside as any damaged user
        // file is, and the player's own progress goes on being saved (and uploaded over it).
        m_cloudValues.clear();
        keepDamagedUserFile(m_cloudFileName, userFileInCache, cloudFileSizeLimit,
                            result.wrongMagic ? "it is no save file" : "its checksums do not match");
        return;
    }
    addSaveCloudValues(copy.data(), m_cloudValues);
}

// The values have to be built before the listener is called, as it can read them through
// cloudFloat() and cloudInt(). It is also called after a damaged copy, with no values; it is not
// called when the download fails.
bool SocialPlatformStore::syncCloud(CloudSyncListener& listener) {
    if (!downloadCloudFile())
        return false;
    buildCloudValues();
    listener.onCloudDataReady();
    return true;
}
