#include "save/progress/SaveManager.h"

#include "engine/core/base/MessageBox.h"
#include "services/data/DataFileCheck.h"
#include "services/levels/LevelDatabase.h"
#include "services/store/StorePlatform.h"
#include "services/user/KeepDamagedUserFile.h"
#include "services/user/ReplaceUserFile.h"
#include "services/user/UserFile.h"
#include "services/user/UserFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

bool saveDamageNoticeShown = false;
bool saveWriteFailureShown = false;

SaveManager& SaveManager::instance() {
    static SaveManager manager(true);
    return manager;
}

SaveManager::SaveManager(bool loadNow) {
    if (loadNow) {
        load();
        reportProgress();
    }
}

uint64_t SaveManager::storeUserId() {
    const StorePlatform* store = theStorePlatform();
    return store ? store->userId() : 1;
}

std::string SaveManager::fileName(FileKind kind, uint64_t userId) {
    return (kind == FileKind::local ? "save_" : "steamsave_") + std::to_string(userId) + ".bin";
}

bool SaveManager::load() {
    const LocalFile found = readLocalFile();
    if (found == LocalFile::read)
        return true;
    // Without a usable local file (none, or one that is kept aside now) the cloud copy becomes it,
    // byte for byte, and is read; while no platform holds a copy, its first sync tries again. A file
    // that could not be kept aside is never written over. Without either file the progress stays
    // default and clean, so that nothing is written until it changes.
    m_cloudRestorePending = !m_keepPending;
    if (!m_cloudRestorePending || !restoreFromCloud())
        return false;
    m_cloudRestorePending = false;
    // A damaged copy is kept aside as any other file would be; the cloud is not asked twice.
    return readLocalFile() == LocalFile::read;
}

SaveManager::LocalFile SaveManager::readLocalFile() {
    const std::string path = userFilePath(localFileName(), userFileInData);
    struct stat info {};
    if (path.empty())
        return LocalFile::missing;
    if (::stat(path.c_str(), &info) != 0) {
        const int error = errno;
        if (error == ENOENT)
            return LocalFile::missing;
        m_damagedUnusable = true;
        setAsideDamagedFile(std::strerror(error));
        return LocalFile::unusable;
    }
    if (!S_ISREG(info.st_mode)) {
        m_damagedUnusable = true;
        setAsideDamagedFile("not a file");
        return LocalFile::unusable;
    }
    if (static_cast<uint64_t>(info.st_size) > saveFileSizeLimit) {
        // Far beyond any progress the game writes: a damaged file, not read into memory.
        m_damagedUnusable = true;
        setAsideDamagedFile("too large to be a save file");
        return LocalFile::unusable;
    }
    UserFile file;
    errno = 0;
    if (!file.open(localFileName(), userFileRead, userFileInData)) {
        m_damagedUnusable = true;
        setAsideDamagedFile(errno != 0 ? std::strerror(errno) : "it cannot be opened");
        return LocalFile::unusable;
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(file.size));
    const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file.file);
    const bool readError = std::ferror(file.file) != 0;
    file.close();
    bytes.resize(got);
    if (bytes.empty() && !readError) {
        // The writer never leaves an empty file: no progress can be read from it.
        m_damagedUnusable = true;
        setAsideDamagedFile("it is empty");
        return LocalFile::unusable;
    }
    SaveReadResult result = readBytes(bytes, false);
    if (result.checksumFailed && !result.wrongMagic) {
        // Progress whose checksums fail is not taken: the player starts from the cloud copy, else anew,
        // and the file as it was stays beside the new one.
        reset();
        m_damagedUnusable = true;
        setAsideDamagedFile("its checksums do not match");
        return LocalFile::unusable;
    }
    m_damagedUnusable = result.wrongMagic;
    if (readError)
        setAsideDamagedFile("it cannot be read whole");
    else if (result.damaged())
        setAsideDamagedFile("it is damaged");
    // Behind a wrong magic nothing is progress; any other damage leaves the progress read before it.
    return result.wrongMagic ? LocalFile::unusable : LocalFile::read;
}

SaveReadResult SaveManager::readFile(std::span<const unsigned char> bytes) {
    return readBytes(bytes, true);
}

SaveReadResult SaveManager::readBytes(std::span<const unsigned char> bytes, bool checksumStopsSaving) {
    SaveData read;
    SaveReadResult result = readSaveFile(bytes, read);
    if (result.wrongMagic) {
        reset();
        return result;
    }
    m_data = read;
    if (result.checksumFailed && checksumStopsSaving)
        saveCorrupted = true;
    if (result.changed)
        m_dirty = true;
    recountProgress();
    if (saveCorrupted)
        showDataErrorBoxOnce();
    return result;
}

std::vector<unsigned char> SaveManager::writeFile() {
    return writeSaveFile(m_data);
}

bool SaveManager::save() {
    if (!m_dirty)
        return true;
    if (saveCorrupted) {
        // Nothing reaches the disk in a run that met damaged files.
        m_dirty = false;
        return true;
    }
    const std::string path = userFilePath(localFileName(), userFileInData);
    if (m_keepPending && !keepDamagedFile()) {
        reportWriteFailure(path, errno);
        return false; // the damaged file stays as it is, and the change stays for the next save
    }
    std::vector<unsigned char> bytes = writeFile();
    if (!replaceUserFile(localFileName(), userFileInData, bytes)) {
        reportWriteFailure(path, errno);
        return false; // still dirty: the next save tries again
    }
    m_dirty = false;
    // The local file holds the progress now: the cloud copy is merged into it, never restored over it.
    m_cloudRestorePending = false;
    uploadToCloud();
    reportProgress();
    return true;
}

void SaveManager::reportWriteFailure(const std::string& path, int error) {
    const std::string reason = error != 0 ? std::strerror(error) : "unknown error";
    std::fprintf(stderr, "Quillow: the progress could not be saved to %s: %s\n", path.c_str(),
                 reason.c_str());
    if (saveWriteFailureShown)
        return;
    saveWriteFailureShown = true;
    const std::string message = "Progress could not be saved (" + reason +
                                "). It is kept while the game runs and saved again at the next chance.";
    engine::showMessageBox("Quillow", message.c_str(), engine::MessageBoxIcon::Error);
}

void SaveManager::setAsideDamagedFile(const std::string& reason) {
    m_keepPending = true;
    m_keepReason = reason;
    keepDamagedFile();
}

bool SaveManager::keepDamagedFile() {
    std::string copy;
    if (!keepDamagedUserFile(localFileName(), userFileInData, saveFileSizeLimit, m_keepReason, &copy))
        return false;
    m_keepPending = false;
    if (copy.empty())
        return true; // no file any more, or kept by an earlier run
    m_keptCopy = copy;
    if (!saveDamageNoticeShown) {
        saveDamageNoticeShown = true;
        const std::string message = damagedSaveMessage(m_damagedUnusable, m_keptCopy);
        engine::showMessageBox("Quillow", message.c_str(), engine::MessageBoxIcon::Warning);
    }
    return true;
}

std::string damagedSaveMessage(bool unusable, const std::string& keptCopy) {
    // Short lines, the kept file's name on one of its own: a message box is as wide as its longest
    // line, and must fit a small screen whole.
    return std::string("The save file was damaged.\n") +
           (unusable ? "Its progress cannot be used: the game goes on\n"
                       "from the cloud copy when there is one,\n"
                       "else from a new save.\n"
                     : "The progress that could be read is used.\n") +
           "\nThe file as it was is kept as\n" + keptCopy + "\nin the game's data folder.";
}

void SaveManager::reset() {
    m_data.reset();
    m_dirty = true;
}

void SaveManager::levelRecord(int32_t levelId, SaveLevelRecord& out) const {
    if (auto found = m_data.levels.find(levelId); found != m_data.levels.end())
        out = found->second;
}

void SaveManager::setLevelRecord(int32_t levelId, const SaveLevelRecord& record) {
    if (levelId < 1)
        return;
    m_data.levels[levelId] = record;
}

SaveLevelRecord SaveManager::recordOf(int32_t levelId) const {
    SaveLevelRecord record;
    levelRecord(levelId, record);
    return record;
}

// Per level.

bool SaveManager::isLevelCompleted(int32_t levelId) const {
    return (recordOf(levelId).flags & levelCompleted) != 0;
}

void SaveManager::missionsCompleted(int32_t levelId, bool out[3]) const {
    const uint8_t flags = recordOf(levelId).flags;
    out[0] = (flags & levelMission1) != 0;
    out[1] = (flags & levelMission2) != 0;
    out[2] = (flags & levelMission3) != 0;
}

int32_t SaveManager::levelClones(int32_t levelId) const {
    return recordOf(levelId).bestClones;
}

uint32_t SaveManager::levelBestTicks(int32_t levelId) const {
    return recordOf(levelId).bestTime;
}

int32_t SaveManager::levelCheckpoint(int32_t levelId) const {
    return recordOf(levelId).checkpoint;
}

int32_t SaveManager::levelRestart(int32_t levelId) const {
    return recordOf(levelId).restarts;
}

bool SaveManager::isLevelCompletedWithoutSkipping(int32_t levelId) const {
    return (recordOf(levelId).flags & levelWithoutSkip) != 0;
}

bool SaveManager::isLevelNew(int32_t levelId) const {
    return (recordOf(levelId).flags & levelNew) != 0;
}

bool SaveManager::isLevelPlayed(int32_t levelId) const {
    return (recordOf(levelId).flags & levelPlayed) != 0;
}

void SaveManager::setLevelNew(int32_t levelId, bool isNew) {
    SaveLevelRecord record = recordOf(levelId);
    const uint8_t flags = isNew ? (record.flags | levelNew) : (record.flags & ~levelNew);
    if (flags == record.flags || levelId < 1)
        return;
    record.flags = flags;
    setLevelRecord(levelId, record);
    m_dirty = true;
}

void SaveManager::markLevelPlayed(int32_t levelId) {
    if (levelId < 1)
        return;
    SaveLevelRecord record = recordOf(levelId);
    if ((record.flags & levelPlayed) != 0)
        return;
    record.flags |= levelPlayed;
    setLevelRecord(levelId, record);
    m_dirty = true;
}

void SaveManager::setLevelRestart(int32_t levelId, int32_t restarts) {
    if (levelId < 1)
        return;
    SaveLevelRecord record = recordOf(levelId);
    const auto value = static_cast<uint8_t>(restarts);
    if (record.restarts == value)
        return;
    record.restarts = value;
    setLevelRecord(levelId, record);
    m_dirty = true;
}

void SaveManager::setLevelCheckpoint(int32_t levelId, int32_t index) {
    if (levelId < 1)
        return;
    SaveLevelRecord record = recordOf(levelId);
    record.checkpoint = static_cast<uint8_t>(index);
    setLevelRecord(levelId, record);
}

// Global values.

void SaveManager::setLastPack(int32_t packId) {
    if (m_data.global.lastPack == packId)
        return;
    m_data.global.lastPack = packId;
    m_dirty = true;
}

void SaveManager::setLastLevel(int32_t levelId) {
    m_data.global.lastLevel = levelId;
    m_dirty = true;
}

void SaveManager::clearLastLevel() {
    if (m_data.global.lastLevel == 0)
        return;
    m_data.global.lastLevel = 0;
    m_dirty = true;
}

void SaveManager::setLastLevelIndex(int32_t index) {
    const auto value = static_cast<uint8_t>(index);
    if (m_data.global.lastLevelIndex == value)
        return;
    m_data.global.lastLevelIndex = value;
    m_dirty = true;
}

bool SaveManager::canResumeLastLevel() const {
    const int32_t level = lastLevel();
    return level != 0 && isSinglePlayerLevel(level) && !isLevelCompleted(level);
}

void SaveManager::setCheckpointSkip(bool on) {
    m_data.global.checkpointSkip = on ? 1 : 0;
    m_dirty = true;
}

void SaveManager::setInGameOptionFlag(uint8_t value) {
    m_data.global.inGameOption = value;
    m_dirty = true;
}

void SaveManager::setMasterVolume(float volume) {
    m_data.global.masterVolume = volume;
    m_dirty = true;
}

void SaveManager::setLanguage(uint8_t language) {
    m_data.global.language = language;
    m_dirty = true;
}

void SaveManager::setIntroShown() {
    if (m_data.global.introShown == 1)
        return;
    m_data.global.introShown = 1;
    m_dirty = true;
}

void SaveManager::setNewMultiplayerLevels() {
    if (m_data.global.newMultiplayerLevels == 1)
        return;
    m_data.global.newMultiplayerLevels = 1;
    m_dirty = true;
}

void SaveManager::clearNewMultiplayerLevels() {
    if (m_data.global.newMultiplayerLevels == 0)
        return;
    m_data.global.newMultiplayerLevels = 0;
    m_dirty = true;
}

void SaveManager::advanceStoreBadge() {
    m_data.global.badgeCounter = static_cast<uint8_t>(m_data.global.badgeCounter + 1);
    m_dirty = true;
}

namespace {

// The bit of a pack in a mask byte; 0 for packs whose bit number (pack modulo 32) is 8 or more.
uint8_t packBit(int32_t packId) {
    const uint32_t bit = static_cast<uint32_t>(packId) % 32u;
    return bit < 8 ? static_cast<uint8_t>(1u << bit) : 0;
}

int32_t bitCount(uint8_t mask) {
    int32_t count = 0;
    for (; mask != 0; mask &= static_cast<uint8_t>(mask - 1))
        ++count;
    return count;
}

} // namespace

void SaveManager::markPackNew(int32_t packId, bool coop) {
    uint8_t& mask = coop ? m_data.global.coopPackMask : m_data.global.singlePackMask;
    mask |= packBit(packId);
    m_dirty = true;
}

void SaveManager::clearPackNew(int32_t packId, bool coop) {
    uint8_t& mask = coop ? m_data.global.coopPackMask : m_data.global.singlePackMask;
    if (mask == 0)
        return;
    mask &= static_cast<uint8_t>(~packBit(packId));
    m_dirty = true;
}

bool SaveManager::isPackNew(int32_t packId, bool coop) const {
    const uint8_t mask = coop ? m_data.global.coopPackMask : m_data.global.singlePackMask;
    return (mask & packBit(packId)) != 0;
}

int32_t SaveManager::newPackCount() const {
    return bitCount(m_data.global.singlePackMask);
}

int32_t SaveManager::newCoopPackCount() const {
    return bitCount(m_data.global.coopPackMask);
}
