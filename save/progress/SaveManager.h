#pragma once

#include "game/world/core/WorldServices.h"
#include "save/format/SaveFile.h"
#include "services/social/CloudSyncListener.h"
#include "services/start/StartState.h"
#include "services/user/KeepDamagedUserFile.h"
#include "services/util/XmlAttributes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

// The player's progress in memory and its save file "save_<store user id>.bin" in the user's "data/"
// folder: the global, statistics and level records, a dirty flag, loading, saving and the
// questions and small changes of progress that the menus, the start and the world ask for.
//
// Change road: a progress operation reads a record (with a default filled in first), changes its
// copy, stores it back and marks the manager dirty; `save` then writes the file. The record setters
// themselves never mark dirty. A failed data-file check, or a checksum mismatch in a file read by
// readFile (the cloud copy's values), sets saveCorrupted (services/data): the progress stays usable
// in memory, but nothing is written for the rest of the run, and one error box is shown per run.
//
// The file is replaced as a whole (replaceUserFile), and dirty clears only once the new file is in
// place: a save that could not write is tried again by the next one. The first failed write of a
// run is logged with its reason and shown in a box; later ones are only logged.
//
// A save file that is not wholly good (empty, cut short, a wrong magic, a layout this program does
// not know, a level id or best time the writer never writes, a level met twice, a file too large or
// one that cannot be opened) is never written over: the progress read from it is used, the file as
// it was is kept beside the save as "<name>.damaged-<n>" (a new number each time, the newest few
// kept) before anything is written, and the player is told once per run in a box of its own. One
// that holds no progress at all (empty, a wrong magic, not read) or whose checksums fail (its
// progress cannot be trusted) is then treated as a missing file: the cloud copy is restored when it
// reads whole, else a new save starts, and saving goes on as usual.
//
// The level lists are walked afresh on every question: the level database's mode list and, for
// single player only, the downloaded list's "sp_levels" (LevelDatabase.h). A pack's stages are its
// element "dawn" and every element after it; a missing pack, stage or level list gives the empty
// answer.
//
// Main thread only.
class SaveManager : public StartSave, public WorldSave, public CloudSyncListener {
public:
    // A local file above this size (3.7 million level records) is not read: default progress.
    static constexpr size_t saveFileSizeLimit = 64u << 20;

    // The one manager of the program, made and loaded on first use.
    static SaveManager& instance();

    // A manager holding default progress; with loadNow it loads the save file at once and reports
    // the progress read, as the program's one manager does.
    explicit SaveManager(bool loadNow = false);
    ~SaveManager() override = default;
    SaveManager(const SaveManager&) = delete;
    SaveManager& operator=(const SaveManager&) = delete;

    // The store user whose save this is: the running store's (theStorePlatform), 1 without one.
    static uint64_t storeUserId();
    // The names of a store user's save files: the local file "save_<id>.bin" and its copy in the store
    // platform's cloud storage "steamsave_<id>.bin". Every name of the save's files goes through here,
    // the platform's name of the cloud copy too, so that each user's files are his own.
    enum class FileKind { local, cloudCopy };
    static std::string fileName(FileKind kind, uint64_t userId);
    // The files of the store user of this run.
    static std::string localFileName() { return fileName(FileKind::local, storeUserId()); }
    static std::string cloudFileName() { return fileName(FileKind::cloudCopy, storeUserId()); }

    // How many kept copies of damaged save files stay beside the save; older ones are removed.
    static constexpr int keptDamagedCopies = keptDamagedUserFileCopies;

    // Writes the file when dirty, unless saveCorrupted is set (then the change is dropped and dirty
    // clears). After a successful write: dirty clears, the copy goes to the cloud and the progress
    // is reported. A write that fails keeps dirty set and returns false; true otherwise, also when
    // nothing needed writing. A damaged file read earlier is kept aside first; while that fails,
    // nothing is written.
    bool save() override;
    // Reads the local file. Without a usable one (none; or one that is empty, has a wrong magic or
    // cannot be read at all, once it is kept aside), a cloud copy that the store platform holds
    // becomes the local file (byte for byte) and is read; without a platform yet, the restore waits
    // for the first syncFromCloud. Without either file, or when the copy cannot be read whole, the
    // manager keeps default progress and writes no file until something changes. False when no
    // progress was read. A damaged file is kept aside at once (or at the first save when that fails
    // now); one damaged further in is used as far as it could be read.
    bool load();
    // Default progress, all level records removed, marked dirty.
    void reset();
    // Reads a whole save file's bytes: wrong magic resets; a checksum mismatch sets saveCorrupted;
    // upgrades and fix-ups mark dirty; then the progress recount runs and, when saveCorrupted is
    // set, the error box is shown once.
    SaveReadResult readFile(std::span<const unsigned char> bytes);
    // Reads another copy's bytes (the cloud copy) as readFile does, but a checksum mismatch is only
    // reported in the result: the caller keeps that copy aside, and the player's saving goes on.
    SaveReadResult readCopy(std::span<const unsigned char> bytes) { return readBytes(bytes, false); }
    // The file's bytes for the progress held (each record gets its new layout and checksum).
    std::vector<unsigned char> writeFile();

    bool isDirty() const { return m_dirty; }
    void markDirty() override { m_dirty = true; }
    const SaveData& data() const { return m_data; }

    // The cloud copy (see SaveManagerCloud.cpp). Upward the whole file travels after every
    // written save; downward the store platform publishes the cloud copy's fields as cloud values,
    // which mergeCloudValues folds into the local records without ever losing progress.
    //
    // Copies the local file into the cloud storage, when a platform with cloud storage exists.
    void uploadToCloud();
    // Unless force is false and the values were merged in this run: asks a signed-in platform for
    // the cloud values, which it hands to onCloudDataReady before it answers. True when it did. A
    // load that found no usable local file restores the cloud copy first. The store platform's start
    // calls it, before anything can upload, so that the cloud copy is merged before it is replaced.
    bool syncFromCloud(bool force);
    void onCloudDataReady() override { mergeCloudValues(); }
    // Flags and extra flags are ORed, counters and bytes keep the larger value, best times the
    // smaller; every single-player and co-op level among the first ten of its time of day (and
    // every level of the downloaded list) gets a record. Marks dirty only through the fix-ups.
    void mergeCloudValues();
    // The merge again, once the values were merged in this run (a new online list arrived).
    void mergeIfSynced();
    // A full pass: the platform's values merged, the progress recounted, the result saved.
    void onCloudSynced(bool showBanner);
    bool cloudSynced() const { return m_cloudSynced; }
    void startCloudSync(bool force) override { syncFromCloud(force); }
    // Shows the banner of a finished synchronisation (installed by the notification banners; none
    // without them).
    static inline std::function<void()> showCloudSyncedBanner;
    // Asks the running scene to show the merged progress (installed by the program; none in tests).
    static inline std::function<void()> refreshRunningScene;
    // Writes the community progress, forced (installed by the online content; none without it).
    static inline std::function<void()> saveCommunityProgress;
    // The leaderboard scores, then the silent recount of achievements: after every written save and
    // when the program's manager has read the save.
    void reportProgress();

    // Shows a banner of the unlock rules: kind 2 new multiplayer levels, kind 3 a new pack, with the
    // key of its text (installed by the program over the notification banners; none without them).
    static inline std::function<void(int32_t kind, const std::string& textKey)> showBanner;
    // The clones saved over the player's community levels (installed by the online content; 0
    // without it).
    static inline std::function<int32_t()> communityClonesTotal;
    // Where achievement progress goes: reportAchievementProgress (the cache and the store platform)
    // unless a test records it here. Every report goes through, also a percentage of 0, which the
    // bridge ignores; percentages above 100 are reported as 100.
    static inline std::function<void(const std::string& id, int32_t percent, bool notify)> reportAchievement;

    // Level completion and unlocks (SaveManagerRules.cpp). Percentages are count / total x 100 in
    // single precision, truncated; a total of 0 reports nothing and never reaches 100.
    //
    // How a level was finished in play; a completion without one (the recounts, unlockAllLevels)
    // reports silently and sets neither the one-try nor the no-skip bit.
    struct FinishedAttempt {
        int32_t retries = 0;
        bool checkpointSkipUsed = false;
    };
    // Sets the completed bit (and, from play, the one-try and no-skip bits), then reports the
    // level's clear achievement; a first completion that clears a stage or pack opens what follows
    // it (new packs, new multiplayer levels, their banners). Ids below 1 do nothing.
    void completeLevel(int32_t levelId, const FinishedAttempt* attempt = nullptr);
    // Keeps the smaller best time; 0 and ids below 1 change nothing.
    void recordBestTime(int32_t levelId, uint32_t ticks);
    // The highest open stage of a pack: stage n opens once stage n - 1 is completed and n has
    // levels. Pack 4 has none.
    int32_t unlockedStages(int32_t packId, bool coop) const;
    // The first pack with a level to complete; without one, the last pack of the level database.
    int32_t firstIncompletePack(bool coop, bool withDownloaded) const;
    // The pack the level-pack screen opens on.
    int32_t packToShow(bool coop, bool singlePlayer) const;
    // The first level to complete in the last pack, or in the first incomplete one; 0 for none.
    int32_t nextLevelToPlay() const;
    // Completes the levels before the furthest completed level of every built-in pack, with their
    // rules: runs at the end of every read and after every merge of the cloud copy.
    void recountProgress();
    // Completes every single-player and co-op level of the level database, as without skipping.
    void unlockAllLevels();

    // Achievement counters (SaveManagerAchievements.cpp); each count changes the statistics record,
    // marks dirty and reports its achievements with the new count.
    void countClonePoisoned(bool coop) override;
    void countMineExploded() override;
    void addPlayTime(int32_t seconds) override;
    void addMultiplayerRound() override;
    void addStatistics(float distance, int32_t inputs) override;
    // The best clones of the level grow to the count (at most 255), then the clones-saved totals are
    // reported. Ids below 1 do nothing.
    void recordLevelClones(int32_t levelId, int32_t clones);
    // Sets the missions of the mask's bits 0 to 2, then reports the eggs totals.
    void recordLevelMissions(int32_t levelId, int32_t missionMask);
    // Reports every achievement of the progress again from the save, without notification.
    void recountAchievements();

    // Offers every leaderboard score of the progress to the achievement cache, and uploads those it
    // accepts (SaveManagerScores.cpp).
    void submitLeaderboardScores();
    // A best time in ticks as the leaderboards' milliseconds.
    static int32_t leaderboardMilliseconds(int64_t ticks);

    // Records. `levelRecord` leaves out untouched when the level has no record: fill it with the
    // default first. Setters ignore ids below 1 and do not mark dirty.
    void levelRecord(int32_t levelId, SaveLevelRecord& out) const;
    void stats(SaveStatsRecord& out) const { out = m_data.stats; }
    void globalRecord(SaveGlobalRecord& out) const { out = m_data.global; }
    void setStats(const SaveStatsRecord& record) { m_data.stats = record; }
    void setGlobalRecord(const SaveGlobalRecord& record) { m_data.global = record; }
    void setLevelRecord(int32_t levelId, const SaveLevelRecord& record);
    // Combines a record of the cloud copy into the level's: a level without a record takes a copy;
    // otherwise flags and extra flags are ORed, best clones, checkpoint and restarts keep the larger
    // byte and the best time the smaller value. Ids below 1 are ignored; nothing marks dirty.
    void mergeLevelRecord(int32_t levelId, const SaveLevelRecord& record);
    std::array<uint32_t, 6>& auxValues() { return m_data.global.auxValues; }

    // Per level (a level without a record reads as never played: best time noBestTime).
    bool isLevelCompleted(int32_t levelId) const override;
    // Missions 1 to 3.
    void missionsCompleted(int32_t levelId, bool out[3]) const;
    int32_t levelClones(int32_t levelId) const;
    uint32_t levelBestTicks(int32_t levelId) const;
    int32_t levelCheckpoint(int32_t levelId) const override;
    int32_t levelRestart(int32_t levelId) const;
    bool isLevelCompletedWithoutSkipping(int32_t levelId) const;
    bool isLevelNew(int32_t levelId) const;
    bool isLevelPlayed(int32_t levelId) const;
    // Each writes and marks dirty only when the value changes.
    void setLevelNew(int32_t levelId, bool isNew) override;
    void markLevelPlayed(int32_t levelId) override;
    void setLevelRestart(int32_t levelId, int32_t restarts);

    // Global values.
    void setLastPack(int32_t packId) override;
    int32_t lastPack() const override { return m_data.global.lastPack; }
    void setLastLevel(int32_t levelId) override;
    int32_t lastLevel() const { return m_data.global.lastLevel; }
    void clearLastLevel();
    void setLastLevelIndex(int32_t index) override;
    int32_t lastLevelIndex() const { return m_data.global.lastLevelIndex; }
    // A last level that is listed for single player and not completed.
    bool canResumeLastLevel() const;
    void setCheckpointSkip(bool on);
    bool checkpointSkip() const override { return m_data.global.checkpointSkip != 0; }
    void setInGameOptionFlag(uint8_t value);
    bool frontEndFlag() const { return m_data.global.frontEndFlag != 0; }
    void setMasterVolume(float volume);
    float masterVolume() const { return m_data.global.masterVolume; }
    void setLanguage(uint8_t language);
    void setIntroShown();
    bool introShown() const { return m_data.global.introShown != 0; }
    void setNewMultiplayerLevels();
    void clearNewMultiplayerLevels();
    bool hasNewMultiplayerLevels() const { return m_data.global.newMultiplayerLevels != 0; }
    // Adds 1 to the badge counter, wrapping at 256; its lowest bit is the pending badge.
    void advanceStoreBadge();
    bool isStoreBadgePending() const { return (m_data.global.badgeCounter & 1) != 0; }
    // Bit (pack modulo 32) of the mode's mask byte: packs 8 and above have no bit. markPackNew marks
    // dirty even then; clearPackNew writes only when the mask is not 0.
    void markPackNew(int32_t packId, bool coop);
    void clearPackNew(int32_t packId, bool coop);
    bool isPackNew(int32_t packId, bool coop) const;
    int32_t newPackCount() const;
    int32_t newCoopPackCount() const;
    bool hasNewPack() const { return m_data.global.singlePackMask != 0; }
    bool hasNewCoopPack() const { return m_data.global.coopPackMask != 0; }

    // Progress over the level lists.
    int32_t completedLevelsInPack(int32_t packId, bool coop) const;
    // Single player; the stage becomes 3 for pack 2 and 0 for packs 3 and 4.
    int32_t completedLevelsInStage(int32_t packId, int32_t stage) const override;
    int32_t clonesSavedInPack(int32_t packId, bool coop) const;
    int32_t clonesSavedInStage(int32_t packId, int32_t stage, bool coop) const;
    int32_t missionsCompletedInPack(int32_t packId, bool coop) const;
    int32_t oneTryLevelsInPack(int32_t packId) const;
    int64_t bestTicksOfPack(int32_t packId, bool coop) const;
    bool isStageCompleted(int32_t packId, int32_t stage, bool coop) const;
    bool isStageStarted(int32_t packId, int32_t stage, bool coop) const;
    // The stage's levels open in order once the stage before it is completed; times of day without
    // levels are passed over, so that is the last time of day before it that holds levels (false
    // when none does).
    bool followsCompletedStage(int32_t packId, int32_t stage, bool coop) const;
    bool isPackCompleted(int32_t packId, bool coop) const;
    bool hasPackBestTimes(int32_t packId, bool coop) const;
    int32_t completedRunInStage(int32_t packId, int32_t stage, bool coop) const;
    int32_t completedRunInPack(int32_t packId, bool coop) const;
    int32_t levelsReachedInPack(int32_t packId, bool coop) const;
    int32_t firstIncompleteLevelInPack(int32_t packId) const;
    bool hasPlayedLevelInPack(int32_t packId, bool coop) const;
    bool hasUnplayedLevelInPack(int32_t packId, bool coop) const;
    int32_t newMultiplayerLevelCount() const;

    // Totals over a mode: the packs of the level database's list and, for single player, the pack
    // ids of the downloaded list.
    int32_t totalCompletedLevels(bool coop) const;
    int32_t totalClonesSaved(bool coop) const;
    int32_t totalEggsCollected(bool coop) const;
    int64_t totalBestTicks(bool coop) const;
    int32_t completedPackCount(bool coop) const;
    int32_t oneTryLevels(bool coop) const;
    int32_t levelsCompletedWithSkipping(bool coop) const;
    bool areAllPacksCompleted(bool coop) const;
    bool haveAllPacksBestTimes(bool coop) const;

    // StartSave.
    bool introSeen() const override { return introShown(); }
    int32_t language() const override { return m_data.global.language; }
    TimeOfDay lastTimeOfDay() const override { return timeOfDayFrom(lastLevelIndex()); }
    bool isPackNew(int32_t packId) const override { return isPackNew(packId, false); }
    int32_t completedLevelsInPack(int32_t packId) const override {
        return completedLevelsInPack(packId, false);
    }
    int32_t unlockedStages(int32_t packId) const override { return unlockedStages(packId, false); }

    // WorldSave.
    void setLevelCheckpoint(int32_t levelId, int32_t index) override;
    int32_t levelTries(int32_t levelId) const override { return levelRestart(levelId); }
    void setLevelTries(int32_t levelId, int32_t tries) override { setLevelRestart(levelId, tries); }
    // Mode 0 single player, 2 co-op.
    int32_t totalCompletedLevels(GameMode mode) const override {
        return totalCompletedLevels(mode == GameMode::Coop);
    }
    void recordLevelCompleted(int32_t levelId, bool checkpointSkipUsed) override;
    void recordClonesSaved(int32_t levelId, int32_t clones) override { recordLevelClones(levelId, clones); }
    void recordMissions(int32_t levelId, int32_t missionBits) override {
        recordLevelMissions(levelId, missionBits);
    }
    void recordBestTime(int32_t levelId, int32_t ticks) override {
        recordBestTime(levelId, static_cast<uint32_t>(ticks));
    }
    // The dead clones in the statistics record: squashed, sawed, lost to a laser, or left behind
    // (killed); a co-op loss also counts among the clones lost in co-op. Each marks dirty and
    // reports its own achievements, if any, and the co-op losses' (whatever the level's mode).
    void countCloneSquashed(bool coop) override;
    void countCloneSawed(bool coop) override;
    void countCloneLasered(bool coop) override;
    void countCloneKilled(bool coop) override;
    void countClonePowerupMissed() override;

    // The name of the copy a damaged save file was kept as in this manager's load; empty when none.
    const std::string& keptDamagedCopy() const { return m_keptCopy; }

private:
    // What readLocalFile found: no file, one whose progress cannot be used at all, or progress read.
    enum class LocalFile { missing, unusable, read };
    LocalFile readLocalFile();
    // readFile's work; a checksum mismatch stops saving for the run only with checksumStopsSaving.
    SaveReadResult readBytes(std::span<const unsigned char> bytes, bool checksumStopsSaving);
    // Writes the platform's cloud copy as the local file; false when there is none to read whole.
    bool restoreFromCloud();
    // Merges the level's record from the cloud values over a default record.
    void mergeCloudLevel(int32_t levelId);

    SaveLevelRecord recordOf(int32_t levelId) const;
    // The file on disk must not be written over: keep it aside now, or before the next write.
    void setAsideDamagedFile(const std::string& reason);
    // Keeps the save file as it is beside it under a new number (keepDamagedUserFile); true when it
    // is kept (or when there is no file any more).
    bool keepDamagedFile();
    void reportWriteFailure(const std::string& path, int error);
    // Adds to a counter of the statistics record, stopping at the most it holds, and marks dirty; the
    // new value.
    uint32_t count(SaveStatsRecord::Counter counter, uint32_t amount = 1);
    // A clone lost: its cause's counter, and the co-op losses for a loss in co-op.
    void countCloneLoss(SaveStatsRecord::Counter counter, bool coop);
    void report(const std::string& id, int32_t percent, bool notify) const;
    // count / total x 100 in single precision (0 for a total of 0), and that value truncated and
    // capped at 100.
    static float share(int64_t count, int64_t total);
    static int32_t percent(int64_t count, int64_t total);
    // Rules of completeLevel.
    void openMultiplayerStage(int32_t stage);
    void openPacks(bool coop, std::initializer_list<int32_t> packs,
                   std::initializer_list<const char*> banners);
    void reportOneTryLevels(bool notify) const;
    void reportClonesSaved(bool notify) const;
    void reportEggs(bool notify) const;
    void reportCoopLosses(bool notify) const;
    void submitScore(int32_t position, int32_t score) const;
    void submitScoresOfList(const XmlNode* list, bool coop) const;

    bool m_dirty = false;
    // A damaged file is still to be kept aside before the next write.
    bool m_keepPending = false;
    std::string m_keepReason;
    std::string m_keptCopy;
    // The damaged file held no progress to go on with: the game goes on from the cloud copy or anew.
    bool m_damagedUnusable = false;
    bool m_cloudSynced = false;
    // The load found no usable local file and no cloud copy yet: the first sync restores it.
    bool m_cloudRestorePending = false;
    SaveData m_data;
};

// Process-wide, false at start: the box about a damaged save file, and the one about a save that
// could not be written, have been shown (each at most once per run, apart from the data-error box).
extern bool saveDamageNoticeShown;
// The text of the box that tells the player his save file was damaged (once a run): whether its
// progress is unusable, and the name of the copy kept aside.
std::string damagedSaveMessage(bool unusable, const std::string& keptCopy);
extern bool saveWriteFailureShown;
