#pragma once

#include "engine/core/base/TimeOfDay.h"
#include "engine/core/math/Point.h"
#include "services/levels/GameMode.h"
#include "services/start/GameSetup.h"
#include "services/start/SceneKind.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class FrameRateMeter;
class TimeStopOverlay;
class World;
class b2Body;

namespace q {
class GameObject;
}

// What the world asks of the screens, the save and the store platform while it runs a level. The
// game scene, the save manager and the social platform implement these; the world holds them by
// pointer (not owned) and does without any that is missing, so headless runs need none.

// The in-game heads-up display (the scene's child with tag 2).
class WorldHud {
public:
    virtual ~WorldHud() = default;
    virtual void setHudShown(bool shown) = 0;
    virtual void setControlButtonsVisible(bool visible) = 0;
    // Entering the level-end state.
    virtual void hidePlayControls() = 0;
    // Whole seconds 3, 2, 1; 0 or less clears the number.
    virtual void showCountdownNumber(int32_t seconds) = 0;
    virtual void showStuckHint() = 0;
    virtual void showRestartHint() = 0;
    // The level-start screen.
    virtual void enterStartScreen() = 0;
    // The replay's thumb: the pause image while it stands still, the play image while it runs.
    virtual void setReplayPlayingIcon(bool paused) = 0;
    virtual void setReplayControlsShown(bool shown) = 0;
    // After a reset has rebuilt the level's objects; resumes: play goes on at a reached checkpoint.
    virtual void onWorldReset(bool /*resumes*/) {}
    // Leaves a running replay (the editor's publish step).
    virtual void exitReplay() {}
    // The level end's road to the next online level, once the online content has put it into its
    // session: true when the HUD took over (its file is read or on its way), false when it cannot.
    virtual bool fetchNextLevelFile() { return false; }
};

// Scene children the world looks for by tag.
enum WorldSceneTag : int32_t {
    TagInputLayer = 1,
    TagHud = 2,
    TagPauseMenu = 4,
    TagResultLayer = 5,
    TagBlockingMenu = 17,
    TagMissionBrief = 18,
    TagSkipCheckpointPopup = 22,
    TagBlockingOverlay = 23,
};

// The overlays the world opens on its scene and the scene changes it starts. Each overlay is a
// child of the scene with its tag (WorldSceneTag).
class WorldScreens {
public:
    virtual ~WorldScreens() = default;
    virtual bool hasChild(int32_t tag) const = 0;
    virtual void removeChild(int32_t tag) = 0;
    // Tag 22 at z 3.
    virtual void showSkipCheckpointPopup() = 0;
    // Tag 4 at z 10.
    virtual void showPauseMenu() = 0;
    // Tag 18 at z 3; autoShown when the world opened it by itself.
    virtual void showMissionBrief(bool autoShown) = 0;
    // Tag 5 at z 3; false when the result screen could not be made (nothing is shown then).
    virtual bool showResultLayer(bool fromLevelEnd) = 0;
    // The result screen's opacity during the end fade (0 to 255).
    virtual void setResultOpacity(int32_t opacity) = 0;
    // Back to the main menu through a loading scene in a 1 s fade.
    virtual void goToMainMenu() = 0;
    // A level list screen (target 4: a pack's level selection) through a loading scene in a 1 s
    // black fade, with its two indices (pack id and time of day) and the setup to start with.
    virtual void goToLevelList(SceneKind target, int32_t packId, TimeOfDay timeOfDay,
                               const GameSetup& setup) = 0;
    // Another loading-scene target (6: the multiplayer level selection) in the same fade.
    virtual void goToLoadingTarget(SceneKind target, const GameSetup& setup) = 0;
    // Reads the level of the next multiplayer round into the world; false when it cannot.
    virtual bool loadRoundLevel(int32_t levelId) = 0;
    // Whether the level file of an online level can be opened.
    virtual bool onlineLevelFileExists(int32_t levelId) const = 0;
};

// The per-level records and counters of the save that the world reads and writes.
class WorldSave {
public:
    virtual ~WorldSave() = default;
    virtual int32_t levelCheckpoint(int32_t levelId) const = 0;
    virtual void setLevelCheckpoint(int32_t levelId, int32_t index) = 0;
    // Tries since the stored checkpoint (a byte).
    virtual int32_t levelTries(int32_t levelId) const = 0;
    virtual void setLevelTries(int32_t levelId, int32_t tries) = 0;
    virtual bool isLevelCompleted(int32_t levelId) const = 0;
    virtual void setLevelNew(int32_t levelId, bool isNew) = 0;
    // The player's checkpoint-skip setting.
    virtual bool checkpointSkip() const = 0;
    // Completed levels over the single-player (mode 0) or co-op (mode 2) packs.
    virtual int32_t totalCompletedLevels(GameMode mode) const = 0;
    // The level was finished in play; checkpointSkipUsed: a checkpoint skip brought the avatars
    // there (the save's retry counter tells a first try).
    virtual void recordLevelCompleted(int32_t levelId, bool checkpointSkipUsed) = 0;
    virtual void recordClonesSaved(int32_t levelId, int32_t clones) = 0;
    virtual void recordMissions(int32_t levelId, int32_t missionBits) = 0;
    // Keeps the smaller of the stored and the new time; ignores 0.
    virtual void recordBestTime(int32_t levelId, int32_t ticks) = 0;
    virtual void addPlayTime(int32_t seconds) = 0;
    // Adds to the statistics record's distance and input counters.
    virtual void addStatistics(float distance, int32_t inputs) = 0;
    virtual void addMultiplayerRound() = 0;
    virtual void markDirty() = 0;
    // Writes the save now. False only when the file could not be written (the change is kept for
    // the next save); true when it was written or nothing needed writing.
    virtual bool save() = 0;
    // What the level roads record of the level they start; a save without them ignores them.
    virtual void setLastPack(int32_t /*packId*/) {}
    // The time of day (stage) of the level started.
    virtual void setLastLevelIndex(int32_t /*index*/) {}
    virtual void setLastLevel(int32_t /*levelId*/) {}
    virtual void markLevelPlayed(int32_t /*levelId*/) {}
    // A player's clone died, by cause; coop: the running level is a co-op level, and the loss counts
    // among the clones lost in co-op as well. A save without statistics ignores them.
    virtual void countCloneSquashed(bool /*coop*/) {}
    virtual void countCloneSawed(bool /*coop*/) {}
    virtual void countCloneLasered(bool /*coop*/) {}
    virtual void countCloneKilled(bool /*coop*/) {}
    virtual void countClonePoisoned(bool /*coop*/) {}
    // A sea mine of the level exploded.
    virtual void countMineExploded() {}
    // A clone power-up left play in co-op while some player had no avatars.
    virtual void countClonePowerupMissed() {}
    // Completed single-player levels of one time of day of a pack.
    virtual int32_t completedLevelsInStage(int32_t /*packId*/, int32_t /*stage*/) const { return 0; }
};

// Where the world reports achievement progress (the achievement cache and the store platform,
// BridgeAchievementSink).
class AchievementSink {
public:
    virtual ~AchievementSink() = default;
    // percent 1 to 100. keyedByHash tells the achievements that the world's rules store under a
    // numeric key; the cache keys every achievement by achievementKey of its id, so both are one.
    // notify: the report that first completes the achievement announces the unlock; without it the
    // achievement completes silently.
    virtual void reportAchievementProgress(const std::string& name, int32_t percent, bool keyedByHash,
                                           bool notify) = 0;
};

// The level editor's modes.
enum class EditorMode : int32_t {
    Editing = 0,
    MenuOpen = 1,
    TestPlay = 2,
    Wizard = 3,
    ValidationPlay = 4, // the publish step's play-through
};

// Whether the editor plays its level in the mode: a test play or the publish step's play-through.
constexpr bool editorModePlays(EditorMode mode) {
    return mode == EditorMode::TestPlay || mode == EditorMode::ValidationPlay;
}

// What the world asks of the subsystems above it. They install these at start-up; without them
// the time stop has no tint and freezes every dynamic object, the editor is in no mode, no
// frame rate has been measured and the sound listener follows the world's camera.
struct WorldServices {
    // Makes the time stop's tint, not yet in the world (the level elements' toner).
    static inline std::function<TimeStopOverlay*(World& world)> makeTimeStopOverlay;
    // True for an object that keeps running while time stands still (the level logic's triggers
    // made with mode 1).
    static inline std::function<bool(const q::GameObject*)> runsDuringTimeStop;
    // The level editor's mode (EditorMode).
    static inline std::function<EditorMode()> editorMode;
    // The level editor's mode now; Editing without an editor.
    static EditorMode currentEditorMode() { return editorMode ? editorMode() : EditorMode::Editing; }
    // Whether the level editor plays its level: a test play or the publish step's play-through.
    static bool editorPlays() { return editorModePlays(currentEditorMode()); }
    // The number of objects the level editor has selected; without it nothing counts as selected.
    static inline std::function<int32_t()> editorSelectionSize;
    // The object layer the level editor edits; without it every layer counts as the edited one.
    static inline std::function<int32_t()> editedLayer;
    static inline FrameRateMeter* frameRateMeter = nullptr;
    // The level editor's camera point in points, where the sound listener stands while the editor
    // edits (without it: the world's camera point).
    static inline std::function<engine::Point()> editorCameraPoint;
    // Spawns the particle effect of a hard avatar hit at a point in metres (the level elements'
    // particle effects); without it a hit shows nothing.
    static inline std::function<void(float x, float y)> spawnHitEffect;
    // Loads the spritesheets of a time of day (0 dawn to 3 night) for the render layer; a level's
    // settings and a new level call it. Without it nothing is loaded.
    static inline std::function<void(TimeOfDay timeOfDay)> loadTimeOfDayGraphics;
    // Makes the checkpoint (or the checkpoint of the multiplayer start) that was added or moved the
    // current one (the world's checkpoints, above the world's core). Without it nothing changes.
    static inline std::function<void(World& world, q::GameObject* checkpoint)> checkpointAdded;
    // The level editor's setting to move the avatars along with a checkpoint it moves; without it
    // they stay.
    static inline std::function<bool()> moveAvatarsWithCheckpoint;
    // The online content's next level after a finished level of an online pack: the first one after
    // it that is not completed, else the next by id, put into the online session as the level to
    // play. False when there is none; without it there is never one.
    static inline std::function<bool(int32_t levelId, int32_t packId, bool coop)> prepareNextOnlineLevel;
    // The level editor's end of a play: a publish validation play reached the level's end, or a
    // replay in the editor ran out or was stopped. Without it the world shows its result screen.
    static inline std::function<void()> finishTestPlay;
    // The shape lists' collision shape of a name, for objects below the physics that keeps them (the
    // joints' editor handles): its fixtures given to a body, and the anchor point of a picture laid
    // over it. Without them a body gets no fixtures and a picture is anchored in its middle.
    static inline std::function<void(b2Body* body, const std::string& shape)> attachShape;
    static inline std::function<engine::Point(const std::string& shape)> shapeAnchor;

    static void clear() {
        makeTimeStopOverlay = nullptr;
        runsDuringTimeStop = nullptr;
        editorMode = nullptr;
        editorSelectionSize = nullptr;
        editedLayer = nullptr;
        frameRateMeter = nullptr;
        editorCameraPoint = nullptr;
        spawnHitEffect = nullptr;
        loadTimeOfDayGraphics = nullptr;
        checkpointAdded = nullptr;
        moveAvatarsWithCheckpoint = nullptr;
        prepareNextOnlineLevel = nullptr;
        finishTestPlay = nullptr;
        attachShape = nullptr;
        shapeAnchor = nullptr;
    }
};
