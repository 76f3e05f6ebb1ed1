#pragma once

#include "editor/popups/SlotWriteResult.h"
#include "editor/tools/EditorPicking.h"
#include "editor/tools/EditorToolHost.h"
#include "editor/tools/ObjectGroupSelection.h"
#include "engine/core/math/Point.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/WorldServices.h"
#include "online/content/EditorOpening.h"
#include "services/util/XmlAttributes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

class EditorPropertyLine;
class EditorPublishPreview;
class EditorSceneHost;
class EditorSettingsLayer;
class EditorTutorialState;
class LevelContainer;
class ByteBuffer;
class World;

namespace engine {
class Image;
class Node;
class Scene;
class Sprite;
} // namespace engine

// The two ends of a connection line that is being dragged out: the object that owns the linked
// property and the linked object, each with its property id (415 for none).
struct EditorLinkEnds {
    q::GameObject* source = nullptr;
    int32_t sourceProperty = 415;
    q::GameObject* target = nullptr;
    int32_t targetProperty = 415;
};

// An entry of the object catalogue: the type id of the object it makes and its kind value (the item
// kind; the obstacle, background or particle-effect definition; the logic-object or joint kind; the
// eyes definition; the force or filler variant; the saved group's id).
struct CatalogueEntry {
    int32_t typeId = -1;
    int32_t kind = 0;
};

// The editor camera: every frame each current point moves by the factor of its distance to its
// target (current = target × factor + current × (1 − factor)). Points.
struct EditorCameraRecord {
    float factor = 0.0f;
    engine::Point target;
    engine::Point current;
    int32_t wordA = 0;
    int32_t wordB = 0;
    engine::Point secondTarget;
    engine::Point secondCurrent;
    float floatA = 1024.0f;
    float floatB = 1024.0f;

    void step();
    // Both current points jump to their targets.
    void jump() {
        current = target;
        secondCurrent = secondTarget;
    }
};

// The camera handed to the world render layer while editing; its first point is the camera
// position in points.
struct EditorViewPosition {
    engine::Point position;
    int32_t word = 0;
    engine::Point second;
    float extent = 1024.0f;
};

// The level editor's model and controller, one per editor scene (which owns it): the edited world,
// the mode machine (EditorMode: editing, the editor menu open, a test play, the new-level wizard,
// the publish step's play-through), the selection and the picking state, the editor camera and the automatic
// level thumbnail. The rest of the editor reaches it through `instance`, which the destructor clears; code
// below the editor reads the mode through WorldServices::editorMode, which the controller installs (and
// removes again).
//
// It is the host of its selection's tools (EditorToolHost); it reaches the screens of its scene only
// through the scene's EditorSceneHost, and the play HUD sees it through the editor scene.
class EditorController : public EditorToolHost {
public:
    // The controller of the editor scene that exists, null when there is none.
    static inline EditorController* instance = nullptr;

    // World reset flag words of the editor.
    static constexpr uint32_t kResetRebuild = 0x41;
    static constexpr uint32_t kResetToEdited = 0x40;
    static constexpr uint32_t kResetTestPlay = 0xc1;
    static constexpr uint32_t kResetPublishPlay = 0x81;
    // World visibility masks: everything, and obstacles, items and labels.
    static constexpr uint32_t kMaskAll = 0xffff;
    static constexpr uint32_t kMaskPlay = 131;

    // Without a host (no scene: a headless controller) nothing is shown and no screen changes.
    EditorController(EditorSceneHost* host, World* world);
    ~EditorController();
    EditorController(const EditorController&) = delete;
    EditorController& operator=(const EditorController&) = delete;

    // The level's fresh start once the editor layer exists.
    void startUp();
    // Every frame, from the editor scene.
    void update(float dt);

    // Modes.
    void setMode(EditorMode newMode);
    EditorMode mode() const { return m_mode; }
    int32_t hudMode() const { return m_hudMode; }
    void setHudMode(int32_t mode);
    bool playLayersOnly() const { return m_playLayersOnly != 0; }
    void setPlayLayerMask(bool playLayersOnly);
    // The publish flow's preview while the flow is the scene's child 32, else null.
    EditorPublishPreview* publishLayer();
    // The kept thumbnail; without one, the current level record's picture in the data folder, read
    // once and kept.
    engine::Image* thumbnailImage() const;
    // Retains the new image, releases the old one.
    void setThumbnailImage(engine::Image* image);
    std::string levelName() const;
    // Back from the publish flow or the share screen: editing with the editor menu open.
    void returnToEditing();
    // The world's end of a play or of a replay.
    void finishTestPlay();
    // Whether the play HUD may leave play now.
    bool canLeavePlay() const;
    // Whether a test play has been won and its view has come to the level's right end.
    bool testPlayPassedTheEnd() const;
    // The refresh after the world's level was replaced; `loaded`, the uncompressed level file it was
    // loaded from when it is at hand (for the slot's backup).
    void levelReplaced(bool resetView, bool afterLoad, std::span<const uint8_t> loaded = {});

    // Storage and history (EditorStorage.h has the slot operations that need no controller).
    // The level handed on with the change of screen, which loadSlot opens; until then the world's
    // level is not the slot's, and nothing autosaves it over the slot.
    void setOpening(std::optional<EditorOpening> opening) { m_opening = std::move(opening); }
    bool openingPending() const { return m_opening.has_value(); }
    // Reads the pending opening's level (its bytes, or its slot's file) into the world and starts
    // editing it.
    void loadSlot();
    // The opening put aside while the recover popup asks what to do with a slot whose last load never
    // finished; taking it leaves none.
    std::optional<EditorOpening> takeDeferredOpening() {
        return std::exchange(m_deferredOpening, std::nullopt);
    }
    // Writes the world's level (compressed) into its slot: saveSlot's result, or levelWriterFailed
    // (nothing written).
    // A caller that asks the player about a failure itself passes report false: no popup then.
    SlotWriteResult saveCurrentLevel(bool restorePoint, bool mainFile, bool report = true);
    // Every failure but notInSlot and pictureFailed leaves the level unsaved (levelUnsaved) and shows
    // the save failure popup, once until a save succeeds again.
    SlotWriteResult saveSlot(const ByteBuffer& bytes, bool restorePoint, bool mainFile);
    // Writes the level to its slot (the main file), unless an editor load is pending.
    void autosave(const ByteBuffer& level);
    // Whether the last save of the level failed: what the player sees is not in its slot.
    bool levelUnsaved() const { return m_levelUnsaved; }
    void pushUndoSnapshot() override;
    // Replaces the world's level by snapshot size - 1 - position; false when the history is empty.
    bool restoreHistoryEntry(int32_t position);
    // +1 undo, -1 redo.
    void stepHistory(int32_t step);
    // Snapshots pushed since the level was opened (the slot's "create_undo_count").
    int32_t undoSnapshotsPushed() const { return m_snapshotsPushed; }

    // Settings and feedback (EditorSettings.h).
    void loadSettings();
    void saveSettings();
    void flashFeedback(engine::Node* node);
    void showLowPerfWarning();

    // The selection's tools see the edited world and the editing screen (scene child 7).
    World* editedWorld() const override { return m_world; }
    EditorToolScreen* editingScreen() const override;

    // Picking, layers and masks (EditorPicking).
    EditorPicking& picking() override { return *m_picking; }
    engine::Point screenToLevel(const engine::Point& screen) const {
        return m_picking->screenToLevel(screen);
    }
    q::GameObject* pickAt(const engine::Point& screen, std::set<q::GameObject*>* hitSet,
                          std::vector<q::GameObject*>* hitList) {
        return m_picking->pickAt(screen, hitSet, hitList);
    }
    void pickInRect(const engine::Point& first, const engine::Point& second) {
        m_picking->pickInRect(first, second);
    }
    void applyAreaSelection(bool additive) { m_picking->applyAreaSelection(additive); }
    void setHoveredObject(q::GameObject* object) { m_picking->setHoveredObject(object); }
    void clearHoveredObject() { m_picking->clearHoveredObject(); }
    void toggleObjectInSelection(q::GameObject* object, bool wholeGroup) {
        m_picking->toggleObjectInSelection(object, wholeGroup);
    }
    bool isNearGizmo(const engine::Point& point) const { return m_picking->isNearGizmo(point); }
    int32_t pickMode() const { return m_picking->pickMode(); }
    void setPickMode(int32_t mode) { m_picking->setPickMode(mode); }
    int32_t snapState() const { return m_picking->snapState(); }
    void setSnapState(int32_t state) { m_picking->setSnapState(state); }
    int32_t activeLayer() const { return m_picking->activeLayer(); }
    void setActiveLayer(int32_t index) { m_picking->setActiveLayer(index); }
    int32_t activeLayerKey() const { return m_picking->activeLayerKey(); }
    uint32_t visibilityMask() const { return m_picking->visibilityMask(); }
    void setVisibilityMask(uint32_t mask) { m_picking->setVisibilityMask(mask); }
    uint32_t selectableMask() const { return m_picking->selectableMask(); }
    void setSelectableMask(uint32_t mask) { m_picking->setSelectableMask(mask); }
    uint32_t playVisibilityMask() const { return m_picking->playVisibilityMask(); }
    bool isLayerVisible(int32_t index) const { return m_picking->isLayerVisible(index); }
    void setLayerVisible(int32_t index, bool visible) { m_picking->setLayerVisible(index, visible); }
    void setSeeThrough(bool on, bool remember) { m_picking->setSeeThrough(on, remember); }
    void clearTouchState() { m_picking->clearTouchState(); }
    bool isMultiSelect() const { return m_multiSelect != 0; }

    // Link rules (EditorLinkRules.cpp). Whether the group's members may be linked to the target
    // through the property, as inputs and/or as outputs of the members.
    static bool canLink(const q::ObjectGroup& group, q::GameObject* target, int32_t propertyId, bool inputs,
                        bool outputs);
    // The object under the screen point that the dragged line may link to, or null; `out` receives
    // the property to use, 415 when none or when more than one fits.
    q::GameObject* findLinkTarget(const engine::Point& point, const EditorLinkEnds& line, int32_t* out);
    // The same for a connection line being dragged out: its ends and their properties.
    q::GameObject* findLinkTarget(const engine::Point& point, const EditorPropertyLine& line, int32_t* out);
    // The same among objects already picked (nearest first), with the selection and scratch group
    // given.
    static q::GameObject* findLinkTargetAmong(const std::vector<q::GameObject*>& picked,
                                              const EditorLinkEnds& line, const q::ObjectGroup& selection,
                                              q::ObjectGroup& scratch, int32_t* out);
    void setScratchGroupMembers(const std::vector<q::GameObject*>& objects);

    // Limits (EditorLimits.cpp). Each answers true when it refuses.
    static constexpr int32_t kObjectLimit = 10000;
    static constexpr int32_t kObjectSoftLimit = 9900;
    static constexpr int32_t kCheckpointLimit = 35;
    static constexpr int32_t kCheckpointSoftLimit = 30;
    static constexpr int32_t kObjectLimitWarning = 37;
    static constexpr int32_t kCheckpointLimitWarning = 7;
    bool checkObjectLimit(const std::vector<q::GameObject*>& objects, bool warn);
    // One object of the catalogue's type; warnings always on. A saved group (type 33, the entry's
    // index in the favourites) counts its contents, and is refused while the editor keeps no
    // favourites.
    bool checkCatalogueLimit(int32_t typeId, int32_t entryIndex = -1);
    bool checkCheckpointLimit(int32_t typeId, int32_t count, bool warn);
    // The soft texts while count < limit, else the hard ones; one notice at a time.
    void showLimitWarning(int32_t kind, int32_t count, int32_t limit);
    // The objects of the world's level list.
    int32_t levelObjectCount() const;

    // Creation (EditorCreate.cpp): the entry's object at the spawn point (the view's left edge in the
    // active layer plus 7.5 m, 5 m up), added to the level, drawn above its layer's objects and
    // selected. Nothing when the limits refuse it or the entry names no object the catalogue makes;
    // no undo snapshot of its own (the next committed edit records the object).
    void createObjectFromCatalogue(const CatalogueEntry& entry);
    // A saved group's objects at the spawn point, grouped, shown by their categories and selected.
    void placeSavedGroup(int32_t index, const q::Position& spawn);

    // Editing operations (EditorOperations.cpp). Duplicating, grouping, deleting and cutting
    // lines each push an undo snapshot; duplication copies the selection's links among the copies.
    void duplicateSelection();
    // Ungroups a selection that is exactly a registered group, groups it otherwise.
    void toggleSelectionGroup();
    // A checkpoint goes only while the world holds at least three.
    void deleteSelection();
    // Remove the selection's incoming or outgoing connection lines (and their links); true when
    // one went.
    bool disconnectSelectionInputs();
    bool disconnectSelectionOutputs();
    void lowerSelectionToFive();
    void jumpToFirstCheckpoint();
    void jumpToPreviousCheckpoint();
    void jumpToNextCheckpoint();
    // The last checkpoint before the end.
    void jumpToLastCheckpoint();
    // The nearest checkpoint beyond a metre left or right of the view's centre, centred.
    void jumpToCheckpointLeftOfView();
    void jumpToCheckpointRightOfView();

    // Templates and the time of day (EditorTemplates.cpp). Template numbers count from 1 in the list
    // of "editor_templates.xml" (backgrounds: those of the level's time of day).
    void applyBackgroundTemplate(int32_t number);
    void applyForegroundTemplate(int32_t number);
    // The template entry of that number, or null (foregrounds ignore the time of day).
    static XmlNode* findTemplate(bool background, TimeOfDay timeOfDay, int32_t number);
    static constexpr int32_t kTimeOfDayChangerZ = 6000;
    // -1 keeps the time of day or a layer's content.
    void showTimeOfDayChanger(TimeOfDay timeOfDay, int32_t backgroundTemplate, int32_t foregroundTemplate);
    // The object groups (the favourites), kept by the groups library above the core through these
    // hooks, which installEditorGroups sets; while unset the editor keeps no favourites and each
    // operation does nothing (saving answers 0, deleting false).
    struct GroupHooks {
        std::function<void(EditorController&)> startUp;
        std::function<void(EditorController&)> update;
        // The content of the group at a catalogue index (object type id → count), null when none.
        std::function<const std::map<int32_t, int32_t>*(EditorController&, int32_t index)> typeCounts;
        std::function<int32_t(EditorController&, const std::string& baseName)> saveUserGroup;
        std::function<void(EditorController&)> reloadObjectGroups;
        std::function<void(EditorController&)> reloadFavouriteGroups;
        std::function<bool(EditorController&, int32_t index)> deleteUserGroupAt;
        // Loads the objects of the group at a catalogue index into the world, centred on the point
        // (metres), and into `into`; false when nothing was loaded.
        std::function<bool(EditorController&, int32_t index, float x, float y, q::ObjectGroup* into)>
            instantiate;
    };
    static GroupHooks& groupHooks();
    // The favourites' state (the groups library's), owned here so that it goes with the controller;
    // null until the library keeps one.
    void* favourites() const { return m_favourites.get(); }
    void keepFavourites(std::shared_ptr<void> state) { m_favourites = std::move(state); }
    // Saves the selection as a user group; the result codes of the groups library.
    int32_t saveUserGroup(const std::string& baseName);
    void reloadObjectGroups();
    void reloadFavouriteGroups();
    bool deleteUserGroupAt(int32_t index);
    // The editor layer's catalogue list is made again (when the layer exists).
    void rebuildObjectCatalogue();

    // The tutorial (EditorTutorialState.h); runs after every change of its step.
    void tutorialStepReached();
    EditorTutorialState* tutorial() const { return m_tutorial.get(); }

    // The scene and the level being edited (the world: editedWorld).
    engine::Scene* scene() const { return m_scene; }
    EditorSceneHost* sceneHost() const { return m_host; }
    LevelContainer* level() const { return m_level; }
    // The selection and the scratch group that a connection drag collects its link targets in.
    ObjectGroupSelection& selection() { return m_selection; }
    const ObjectGroupSelection& selection() const { return m_selection; }
    q::ObjectGroup& scratchGroup() { return m_scratchGroup; }

    // The undo history: its snapshots, newest last, and the position of the one shown, counted back
    // from the newest. An undo or a redo needs two snapshots at least.
    const std::vector<std::vector<uint8_t>>& undoHistory() const { return m_undoHistory; }
    int32_t historyPosition() const { return m_historyPosition; }
    bool canUndo() const;
    bool canRedo() const;

    // Ctrl (or the multi-select button) adds taps to the selection.
    void setMultiSelect(bool on) { m_multiSelect = on ? 1 : 0; }
    // The editor camera follows drags up and down as well as sideways (else sideways only).
    bool freeVertical() const { return m_freeVertical != 0; }
    void setFreeVertical(bool on) { m_freeVertical = on ? 1 : 0; }
    // The players a multiplayer level is tried with.
    int32_t multiplayerPlayerCount() const { return m_multiplayerPlayerCount; }

    // What the level's slot records of its making (the publish statistics): test plays and
    // background-layer edits; undoSnapshotsPushed above. A new level starts them at 0.
    int32_t testPlayCount() const { return m_testPlays; }
    int32_t backgroundEdits() const { return m_backgroundEdits; }
    void resetLevelStatistics();
    // The level is a temporary copy (of a downloaded level, or of one opened as a copy).
    bool levelIsCopy() const { return m_copyFlag != 0; }
    // The level was published: publishing it again asks for changes first, until the mark goes.
    bool levelWasPublished() const { return m_republish != 0; }
    void clearPublishedMark() { m_republish = 0; }
    // How far from the first checkpoint to the end point (0.02 to 0.98, drawn at each test play)
    // the leading avatar goes before the automatic thumbnail is taken.
    float thumbnailFraction() const { return m_thumbnailFraction; }

    // The editor settings the player changes (EditorSettings.h): the property panel's advanced
    // rows and whether the tutorial was completed.
    bool advancedProperties() const { return m_advancedProperties; }
    bool tutorialCompleted() const { return m_tutorialCompleted; }
    // The settings panel, editing the controller's two flags.
    EditorSettingsLayer* createSettingsPanel();
    // The tutorial from its first step, the completed flag cleared and saved.
    void restartTutorial();

    // What tests and the later screens observe.
    uint32_t lastResetFlags() const { return m_lastResetFlags; }
    int32_t keyBindingsInForce() const { return m_keyBindingsInForce; }
    int32_t keyBindingSwitches() const { return m_keyBindingSwitches; }
    const EditorCameraRecord& camera() const { return *m_camera; }
    EditorCameraRecord& camera() { return *m_camera; }
    const EditorViewPosition& viewPosition() const { return *m_view; }
    // The current time in milliseconds by the platform clock.
    static double nowMs();

private:
    // The undo tests' way to a snapshot that no longer reads, which no edit can make.
    friend struct EditorUndoHistoryAccess;

    EditorSceneHost* m_host = nullptr;
    engine::Scene* m_scene = nullptr;
    World* m_world = nullptr;
    std::shared_ptr<void> m_favourites;
    std::unique_ptr<EditorViewPosition> m_view;
    std::unique_ptr<EditorCameraRecord> m_camera;
    LevelContainer* m_level = nullptr;
    EditorMode m_mode = EditorMode::Editing;
    ObjectGroupSelection m_selection;
    q::ObjectGroup m_scratchGroup;
    std::vector<std::vector<uint8_t>> m_undoHistory;
    int32_t m_historyPosition = 0;
    double m_lastHistoryStepMs = 0.0;
    int32_t m_hudMode = 2;
    int32_t m_playLayersOnly = 1;
    uint8_t m_multiSelect = 0;
    uint8_t m_freeVertical = 0;
    uint8_t m_deleting = 0;
    uint8_t m_duplicating = 0;
    int32_t m_multiplayerPlayerCount = 4;
    mutable engine::Image* m_thumbnail = nullptr;
    int32_t m_frameCounter = 0;
    int32_t m_testPlays = 0;
    int32_t m_snapshotsPushed = 0;
    int32_t m_backgroundEdits = 0;
    uint32_t m_limitWarningsShown = 0;
    // The settings panel's advanced-property flag (the property panel reads it).
    bool m_advancedProperties = false;
    bool m_tutorialCompleted = false;
    uint8_t m_copyFlag = 0;
    std::optional<EditorOpening> m_opening;
    std::optional<EditorOpening> m_deferredOpening;
    uint8_t m_autoThumbnailTaken = 0;
    float m_thumbnailFraction = 0.0f;
    uint8_t m_republish = 0;
    int32_t m_keyBindingsInForce = 0;
    bool m_levelUnsaved = false;
    bool m_saveFailureShown = false;
    // Whether the avatars move along with a checkpoint the editor moves or makes current.
    bool m_moveAvatarsWithCheckpoint = false;

    bool disconnectSelectionLines(bool inputs);
    void jumpToCheckpoint(int32_t index);
    void jumpToCheckpointBeside(bool left);
    // World::reset with the flag word, kept for lastResetFlags.
    void resetWorld(uint32_t flags);
    void applyWorldMask(uint32_t mask);
    // Removes the scene child with the tag; it lives on until the frame ends, so that a caller
    // among its handlers may finish.
    void removeSceneChild(int32_t tag);
    void leavePlay();
    void enterPlay(bool publish);
    void setCheckpointsShown(bool shown);
    // The first checkpoint's leftmost spawn point less the player margin, in points.
    void aimCameraAtStart();
    void reloadStaleShaders();
    // Shaders reloaded when stale, no world fade.
    void refreshRenderState();
    void startAutoThumbnail();
    void stepAutoThumbnail();
    void watchFrameRate();
    engine::Image* captureThumbnail();
    void installWorldHooks();
    // The tutorial state and the selection's tutorial and limit hooks (EditorTutorialState.h,
    // EditorLimits.cpp), made with the controller and taken away with it.
    void installRules();
    void removeRules();
    // The "AUTOSAVE FAILED" popup on the running scene, with a button that closes it.
    void showAutosaveFailed();
    // Records the outcome of a save (saveSlot's result): a failure shows the popup unless it shows
    // since the last save that succeeded. The result is returned.
    SlotWriteResult noteSaveResult(SlotWriteResult result, bool report = true);
    SlotWriteResult writeSlot(const ByteBuffer& bytes, bool restorePoint, bool mainFile);
    // Reads history entry `position` into the world and refreshes the editor as after a load; false
    // when the level reader refused the bytes (the world then holds what it read).
    bool loadHistorySnapshot(int32_t position);

    std::unique_ptr<EditorPicking> m_picking;
    std::unique_ptr<EditorTutorialState> m_tutorial;
    engine::Sprite* m_feedbackFlash = nullptr;
    uint32_t m_lastResetFlags = 0;
    int32_t m_keyBindingSwitches = 0;
};
