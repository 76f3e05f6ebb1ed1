// The undo history: every committed edit keeps the whole level as uncompressed level-file bytes
// (at most 21 of them) and autosaves them into the level's slot; undo and redo reload a kept level.
#include "editor/lines/EditorPropertyLineRegistry.h"
#include "editor/model/EditorController.h"
#include "editor/model/EditorSceneHost.h"
#include "editor/model/EditorStandIns.h"
#include "editor/model/EditorStorage.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Scene.h"
#include "game/elements/machinery/LinkerObject.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "services/bytes/ByteBuffer.h"
#include "ui/screens/PopupLayer.h"

#include <vector>

namespace {

// A push keeps this many older snapshots besides the new one.
constexpr size_t kOlderSnapshotsKept = 20;
constexpr double kStepDebounceMs = 100.0;
constexpr int32_t kAutosavePopupTag = 100;
constexpr int32_t kAutosavePopupZ = 100;

} // namespace

void EditorController::showAutosaveFailed() {
    engine::Scene* running = engine::Director::instance()->getRunningScene();
    if (!running) {
        return;
    }
    // Closed by its one button: the player keeps the editor, whose exit card offers to save again.
    engine::ui::PopupLayer* popup = engine::ui::PopupLayer::create(
        "AUTOSAVE FAILED", "SOMETHING WENT WRONG WITH SAVING THE LEVEL\nPLEASE, RESTART THE EDITOR", nullptr,
        nullptr, false);
    if (!popup) {
        return;
    }
    popup->setPosition(engine::Point(0.0f, 0.0f));
    running->addChildWithZAndTag(popup, kAutosavePopupZ, kAutosavePopupTag);
}

void EditorController::autosave(const ByteBuffer& level) {
    // Not while an editor load is pending: the slot still holds the level about to be opened.
    if (!openingPending()) {
        saveSlot(level, false, true);
    }
}

bool EditorController::canUndo() const {
    const int32_t size = static_cast<int32_t>(m_undoHistory.size());
    return size >= 2 && m_historyPosition < size - 1;
}

bool EditorController::canRedo() const {
    return m_undoHistory.size() >= 2 && m_historyPosition > 0;
}

void EditorController::pushUndoSnapshot() {
    ++m_snapshotsPushed;
    if (m_picking->activeLayer() != 0) {
        ++m_backgroundEdits;
    }

    // The level is written first: a failed write leaves the history (and the slot) as they were,
    // so that neither an undo nor the next autosave can reach a half-written level.
    ByteBuffer written;
    if (LevelFile::save(*m_world, levelObjectsToSave(*m_world), written, false) != 0) {
        noteSaveResult(SlotWriteResult::levelWriterFailed);
    } else {
        while (m_historyPosition > 0 && !m_undoHistory.empty()) {
            m_undoHistory.pop_back();
            --m_historyPosition;
        }
        m_historyPosition = 0;
        while (m_undoHistory.size() > kOlderSnapshotsKept) {
            m_undoHistory.erase(m_undoHistory.begin());
        }
        m_undoHistory.emplace_back(written.data(), written.data() + written.size());
        autosave(written);
    }

    if (auto* editorLayer =
            dynamic_cast<EditorLayer*>(m_scene->findChildByTag(EditorSceneHost::kEditorLayerTag))) {
        editorLayer->refreshUndoRedoButtons();
    }
}

bool EditorController::loadHistorySnapshot(int32_t position) {
    const std::vector<uint8_t>& snapshot = m_undoHistory[m_undoHistory.size() - 1 - position];
    ByteBuffer bytes(snapshot.data(), snapshot.size());
    LevelInfo* info = m_world->levelInfo();
    const int32_t levelIndex = info ? info->levelIndex() : 100;
    const int32_t packId = info ? info->packId() : 0;

    // The old objects go with the load: nothing may keep pointing at them.
    m_picking->setPickMode(0);
    m_selection.deselectAll();
    const int32_t slot = m_level ? m_level->slotNumber : -1;
    if (slot > 0) {
        markSlotLoadStarted(slot);
    }
    clearTouchState();
    if (!m_level || m_level->load(bytes, false, LevelFile::End::required) != 0) {
        return false;
    }

    m_world->setupPlayersInOrder(info && info->mode() != GameMode::SinglePlayer ? m_multiplayerPlayerCount
                                                                                : 1);
    if (info) {
        info->setLevelIndex(levelIndex);
        info->setPackId(packId);
    }
    resetWorld(kResetRebuild);
    for (q::GameObject* object : m_world->m_linkers.all) {
        if (auto* linker = dynamic_cast<q::LinkerObject*>(object)) {
            linker->captureOffsets();
            linker->applyLink();
        }
    }
    levelReplaced(false, true, snapshot);
    return true;
}

bool EditorController::restoreHistoryEntry(int32_t position) {
    const auto size = static_cast<int32_t>(m_undoHistory.size());
    if (size == 0 || position < 0 || position >= size) {
        return false;
    }
    const int32_t shown = m_historyPosition;
    if (loadHistorySnapshot(position)) {
        m_historyPosition = position;
        return true;
    }
    // The broken world is neither backed up nor marked as loaded: the level shown before comes back
    // (which writes the backup and marks the load finished as every good load does).
    showAutosaveFailed();
    if (shown != position && shown >= 0 && shown < size && loadHistorySnapshot(shown)) {
        return false;
    }
    // Nothing good to show: the slot is let go, so that no autosave overwrites it with this world.
    if (m_level) {
        m_level->slotNumber = -1;
    }
    return false;
}

void EditorController::stepHistory(int32_t step) {
    const auto size = static_cast<int32_t>(m_undoHistory.size());
    if (size < 2 || !(m_historyPosition < size - 1 || m_historyPosition > 0)) {
        return;
    }
    const double now = nowMs();
    if (!(now > m_lastHistoryStepMs + kStepDebounceMs)) {
        return;
    }
    const int32_t target = m_historyPosition + step;
    if (target < 0 || target >= size) {
        return;
    }
    const bool seeThrough = m_picking->seeThroughFlag();
    if (seeThrough) {
        m_picking->setSeeThrough(false, true);
    }
    // The slot keeps what the screen shows: an undone edit closed with the window stays undone.
    if (restoreHistoryEntry(target)) {
        const std::vector<uint8_t>& shown = m_undoHistory[m_undoHistory.size() - 1 - target];
        autosave(ByteBuffer(shown.data(), shown.size()));
    }
    m_lastHistoryStepMs = now;
    if (seeThrough) {
        m_picking->setSeeThrough(true, true);
    }
}
