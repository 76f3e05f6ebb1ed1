/*
 * Lets a test run a World without real screens or storage and then read back what the world asked
 * for, from public lists, counters, sets and maps. Some fields work the other way round: a test
 * sets fetchTakesOver, resultFails, onlineFiles or skipSetting beforehand to steer the answer the
 * world gets. The fakes share no state, so the order of calls across two of them cannot be read
 * back.
 */
#pragma once

// Recording stand-ins for the HUD, the scene's overlays, the save and the achievement sink that a
// World reaches while it runs a level.
#include "game/world/core/WorldServices.h"

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

// The on/off calls and screen changes go into one list in call order. Countdown numbers, stuck
// hints and fetches are kept apart, so their place among those calls is not recorded.
class FakeHud : public WorldHud {
public:
    void setHudShown(bool shown) override { calls.push_back(shown ? "hud on" : "hud off"); }
    void setControlButtonsVisible(bool visible) override {
        calls.push_back(visible ? "controls on" : "controls off");
    }
    void hidePlayControls() override { calls.push_back("hide play controls"); }
    void showCountdownNumber(int32_t seconds) override { countdown.push_back(seconds); }
    void showStuckHint() override { ++stuckHints; }
    void showRestartHint() override { calls.push_back("restart hint"); }
    void enterStartScreen() override { calls.push_back("start screen"); }
    // The text names the state passed in: paused gives "icon pause", running gives "icon play".
    void setReplayPlayingIcon(bool paused) override { calls.push_back(paused ? "icon pause" : "icon play"); }
    void setReplayControlsShown(bool shown) override {
        calls.push_back(shown ? "replay controls on" : "replay controls off");
    }

    // Counts the request even when it answers false, which is the default.
    bool fetchNextLevelFile() override {
        ++fetches;
        return fetchTakesOver;
    }

    std::vector<std::string> calls;
    std::vector<int32_t> countdown;
    int32_t stuckHints = 0;
    int32_t fetches = 0;
    bool fetchTakesOver = false;
};

// The scene's children as a set of tags.
class FakeScreens : public WorldScreens {
public:
    // Answers from the tags the show methods insert. Showing a layer twice still leaves one tag,
    // so a repeated show cannot be seen here; the briefs list does keep repeats.
    bool hasChild(int32_t tag) const override { return tags.count(tag) != 0; }
    void removeChild(int32_t tag) override { tags.erase(tag); }
    void showSkipCheckpointPopup() override { tags.insert(TagSkipCheckpointPopup); }
    void showPauseMenu() override { tags.insert(TagPauseMenu); }
    void showMissionBrief(bool autoShown) override {
        tags.insert(TagMissionBrief);
        briefs.push_back(autoShown);
    }
    bool showResultLayer(bool) override {
        // A failed result leaves the tags untouched, so hasChild does not report a layer that was
        // not shown.
        if (resultFails) {
            return false;
        }
        tags.insert(TagResultLayer);
        return true;
    }
    void setResultOpacity(int32_t opacity) override { lastResultOpacity = opacity; }
    void goToMainMenu() override { ++mainMenu; }
    void goToLevelList(SceneKind target, int32_t packId, TimeOfDay timeOfDay,
                       const GameSetup& setup) override {
        sceneChanges.push_back({target, packId, numberOf(timeOfDay), setup});
    }
    void goToLoadingTarget(SceneKind target, const GameSetup& setup) override {
        // This route carries no pack or time of day, so both are written as -1.
        sceneChanges.push_back({target, -1, -1, setup});
    }
    bool loadRoundLevel(int32_t levelId) override {
        roundLevels.push_back(levelId);
        return true;
    }
    bool onlineLevelFileExists(int32_t levelId) const override { return onlineFiles.count(levelId) != 0; }

    struct SceneChange {
        SceneKind target;
        int32_t packId;
        int32_t timeOfDay;
        // Held by value, so an entry stays valid after the caller's setup is gone.
        GameSetup setup;
    };
    std::vector<SceneChange> sceneChanges;
    std::set<int32_t> tags;
    std::vector<bool> briefs;
    std::vector<int32_t> roundLevels;
    std::set<int32_t> onlineFiles;
    bool resultFails = false;
    int32_t lastResultOpacity = -1;
    int32_t mainMenu = 0;
};

// Keeps the save in memory, so reads see earlier writes: after setLevelTries(7, 3), levelTries(7)
// gives 3.
class FakeSave : public WorldSave {
public:
    int32_t levelCheckpoint(int32_t levelId) const override { return value(checkpoints, levelId); }
    void setLevelCheckpoint(int32_t levelId, int32_t index) override { checkpoints[levelId] = index; }
    int32_t levelTries(int32_t levelId) const override { return value(tries, levelId); }
    void setLevelTries(int32_t levelId, int32_t count) override { tries[levelId] = count; }
    bool isLevelCompleted(int32_t levelId) const override { return completed.count(levelId) != 0; }
    void setLevelNew(int32_t levelId, bool isNew) override { newFlags[levelId] = isNew; }
    bool checkpointSkip() const override { return skipSetting; }
    // Set by the test alone; recording a completed level does not raise it, and the mode is
    // ignored.
    int32_t totalCompletedLevels(GameMode) const override { return completedTotal; }
    void recordLevelCompleted(int32_t levelId, bool checkpointSkipUsed) override {
        completed.insert(levelId);
        // A level stays in this set even if it is completed again later without a skip.
        if (checkpointSkipUsed) {
            completedBySkip.insert(levelId);
        }
    }
    void recordClonesSaved(int32_t levelId, int32_t clones) override { clonesSaved[levelId] = clones; }
    void recordMissions(int32_t levelId, int32_t bits) override { missions[levelId] = bits; }
    void recordBestTime(int32_t levelId, int32_t ticks) override {
        // Zero ticks means no time and is dropped; otherwise the lowest wins, so 500, 620, 480
        // leaves 480. The count test must come first: operator[] would insert 0 for an unknown
        // level, and no positive time would beat it.
        if (ticks != 0 && (bestTimes.count(levelId) == 0 || ticks < bestTimes[levelId])) {
            bestTimes[levelId] = ticks;
        }
    }
    void addPlayTime(int32_t seconds) override { playTime += seconds; }
    void addStatistics(float addedDistance, int32_t inputs) override {
        distance += addedDistance;
        inputCount += inputs;
    }
    void addMultiplayerRound() override { ++multiplayerRounds; }
    void countMineExploded() override { ++minesExploded; }
    void markDirty() override { dirty = true; }
    // Leaves dirty as it is, so that field tells whether markDirty was called, not whether changes
    // are still waiting.
    bool save() override {
        ++saves;
        return true;
    }
    void setLastPack(int32_t packId) override { lastPack = packId; }
    void setLastLevelIndex(int32_t timeOfDay) override { lastTimeOfDay = timeOfDay; }
    void setLastLevel(int32_t levelId) override { lastLevel = levelId; }

    std::map<int32_t, int32_t> checkpoints;
    std::map<int32_t, int32_t> tries;
    std::set<int32_t> completed;
    std::set<int32_t> completedBySkip;
    std::map<int32_t, bool> newFlags;
    std::map<int32_t, int32_t> clonesSaved;
    std::map<int32_t, int32_t> missions;
    std::map<int32_t, int32_t> bestTimes;
    bool skipSetting = false;
    int32_t completedTotal = 0;
    int32_t playTime = 0;
    float distance = 0.0f;
    int32_t inputCount = 0;
    int32_t multiplayerRounds = 0;
    int32_t minesExploded = 0;
    bool dirty = false;
    int32_t saves = 0;
    int32_t lastPack = -1;
    int32_t lastTimeOfDay = -1;
    int32_t lastLevel = -1;

private:
    // Uses find because operator[] would add an entry on a read and is not available on a const
    // map. An unknown level reads as 0.
    static int32_t value(const std::map<int32_t, int32_t>& map, int32_t key) {
        auto it = map.find(key);
        return it == map.end() ? 0 : it->second;
    }
};

class FakeAchievements : public AchievementSink {
public:
    void reportAchievementProgress(const std::string& name, int32_t percent, bool keyedByHash,
                                   bool notify) override {
        reports.emplace_back(name, percent, keyedByHash, notify);
    }
    std::vector<std::tuple<std::string, int32_t, bool, bool>> reports;
};
