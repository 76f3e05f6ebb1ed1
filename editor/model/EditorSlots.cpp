// The controller's side of the slots: opening the level handed on with the change of screen to the
// editor under the slot's load flag, and saving the world's level into its slot.
#include "editor/lines/EditorPropertyLineRegistry.h"
#include "editor/model/EditorController.h"
#include "editor/model/EditorSceneHost.h"
#include "editor/model/EditorStorage.h"
#include "engine/scene/textures/Image.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "online/content/OnlineContent.h"
#include "online/service/OnlineLevel.h"
#include "services/bytes/ByteBuffer.h"
#include "services/levels/EditorLevelIndex.h"
#include "services/localisation/Localisation.h"
#include "services/user/ReplaceUserFile.h"
#include "services/user/UserFolder.h"
#include "services/util/TextFormat.h"
#include "ui/screens/PopupLayer.h"

#if __has_include("editor/popups/EditorRecoverLevelLayer.h")
#include "editor/popups/EditorRecoverLevelLayer.h"
#define QUILLOW_EDITOR_RECOVER_POPUP 1
#endif

#include <algorithm>
#include <array>
#include <ctime>
#include <span>
#include <string>

namespace {

constexpr int32_t kPopupTag = 100;
constexpr int32_t kPopupZ = 100;

engine::Node* makeRecoverPopup([[maybe_unused]] World& world) {
    if (editorRecoverPopupMaker) {
        return editorRecoverPopupMaker();
    }
#ifdef QUILLOW_EDITOR_RECOVER_POPUP
    return EditorRecoverLevelLayer::create(&world);
#else
    return nullptr;
#endif
}

// The answer of the load-failure popup: button 2 reverts to the restore point, button 1 to the
// backup, any other leaves the editor (so does a copy that cannot be read).
class LoadFailedAnswer : public engine::Object {
public:
    static constexpr int32_t kRestorePointButton = 2;
    static constexpr int32_t kBackupButton = 1;
    static LoadFailedAnswer& instance() {
        static auto* answer = new LoadFailedAnswer;
        return *answer;
    }
    void answer(engine::Object* sender, uint32_t) {
        auto* node = dynamic_cast<engine::Node*>(sender);
        const int32_t button = node ? node->getTag() : 0;
        const bool revert = button == kRestorePointButton || button == kBackupButton;
        // The revert reads the failed slot's copy; until then the slot stays unwritable.
        EditorController* controller = EditorController::instance;
        if (revert && controller && controller->level()) {
            controller->level()->slotNumber = failedSlot;
        }
        const bool reopened = button == kRestorePointButton ? loadRestorePoint()
                              : button == kBackupButton     ? loadSlotBackup()
                                                            : false;
        if (!reopened) {
            if (controller && controller->level()) {
                controller->level()->slotNumber = -1;
            }
            leaveEditor();
        }
    }
    int32_t failedSlot = -1;
};

std::string intText(int32_t value) {
    return std::to_string(value);
}

std::span<const unsigned char> spanOf(const ByteBuffer& bytes) {
    return {bytes.data(), bytes.size()};
}

} // namespace

void EditorController::loadSlot() {
    World& world = *m_world;
    LevelInfo* info = world.levelInfo();
    if (!info || !m_opening) {
        m_opening.reset();
        return;
    }
    // The opening stays pending (its contents taken) until the load ended: nothing autosaves the
    // world over the slot while it is read.
    EditorOpening opening = std::move(*m_opening);
    const OnlineLevel& record = opening.record;
    const int32_t slot = record.mappedDeviceLevelId;
    // No bytes for a level without a slot: the editor keeps its empty level.
    if ((!opening.bytes || opening.bytes->size() == 0) && slot <= 0) {
        m_opening.reset();
        return;
    }
    const bool hasEditorLayer = m_scene && m_scene->findChildByTag(EditorSceneHost::kEditorLayerTag);
    if (slot > 0) {
        if (!slotLastLoadSucceeded(slot)) {
            // The last load of this slot never finished: its bytes are not read again blindly. The
            // popup's choices work on this slot; opening it anyway takes the opening put aside.
            if (m_level) {
                m_level->slotNumber = slot;
                m_level->onlineLevelId = record.levelId;
            }
            engine::Node* popup = hasEditorLayer ? makeRecoverPopup(world) : nullptr;
            m_opening.reset();
            if (!popup) {
                leaveEditor();
                return;
            }
            m_deferredOpening = std::move(opening);
            m_scene->addChildWithZAndTag(popup, kPopupZ, kPopupTag);
            return;
        }
        markSlotLoadStarted(slot);
    }

    // A slot opens from its own file. One that cannot be read gives no bytes: its load fails below.
    ByteBuffer bytes;
    if (opening.bytes) {
        bytes = std::move(*opening.bytes);
    } else if (!readSlotLevelFile(slot, record.localLevelFile, bytes)) {
        bytes = ByteBuffer();
    }
    clearTouchState();
    bytes.setCursor(0);
    // A slot's file is the editor's own: one that runs out before its end was cut short.
    const int32_t result =
        m_level && bytes.size() > 0
            ? m_level->load(bytes, false, slot > 0 ? LevelFile::End::required : LevelFile::End::mayBeMissing)
            : 1;
    if (m_level) {
        m_level->slotNumber = slot;
        m_level->onlineLevelId = record.levelId;
    }
    if (result == 0) {
        m_level->setName(record.levelName);
        m_level->shortId = record.shortId;
        m_level->autoThumbnails = record.autoThumbnails;
        info->setLevelIndex(record.count);
        info->setPackId(record.packId);
        world.setupPlayersInOrder(info->mode() == GameMode::SinglePlayer ? 1 : 4);
        // A cleared record counts -1 test plays: none were counted.
        m_testPlays = std::max(0, record.testPlayCount);
        m_backgroundEdits = std::max(0, record.backgroundLayerChangeCount);
        m_snapshotsPushed = std::max(0, record.undoCount);
        // The input slots drive players 1 to 3 of a multiplayer level; a single player's level takes
        // its player from the editor's own start.
        m_host->mapInputSlots(info->mode() == GameMode::Multiplayer || info->mode() == GameMode::Coop);
        resetWorld(kResetRebuild);
        levelReplaced(true, true);
        // A level file from outside the slots comes without a picture: it takes the one a new level's
        // opening would, for its card once it is saved.
        if (record.pictureWanted && !m_thumbnail) {
            if (engine::Image* image = captureThumbnail()) {
                setThumbnailImage(image);
                image->release();
            }
        }
        setActiveLayer(0);
        setMode(EditorMode::Editing);
        m_copyFlag = (record.temporaryCopy || record.temporaryDownloadCopy) ? 1 : 0;
        m_republish = record.published ? 1 : 0;
        m_opening.reset();
        return;
    }

    // A level that does not read: nothing may autosave the partly read world over the slot. The load
    // ended (it did not crash): the next opening reads the file again rather than asking as after a
    // crash.
    if (m_level) {
        m_level->slotNumber = -1;
    }
    if (slot > 0) {
        markSlotLoadFinished(slot);
    }
    m_opening.reset();
    if (!hasEditorLayer) {
        leaveEditor();
        return;
    }
    // Asked with the slot's number: the restore point and the backup belong to the slot that failed.
    // No backup is written from this load, so the one on disk is the level as it last loaded whole.
    if (m_level) {
        m_level->slotNumber = slot;
    }
    const bool restore = slot > 0 && restorePointExists();
    const bool backup = slot > 0 && slotBackupExists();
    if (m_level) {
        m_level->slotNumber = -1;
    }
    LoadFailedAnswer::instance().failedSlot = slot;
    const bool copies = restore || backup;
    engine::ui::PopupLayer* popup = engine::ui::PopupLayer::create(
        localizedText("EDITOR_LEVEL_DAMAGED_HEADER"),
        localizedText(copies ? "EDITOR_LEVEL_DAMAGED_TEXT" : "EDITOR_LOAD_FAILED"),
        &LoadFailedAnswer::instance(),
        static_cast<engine::ui::LayoutControlSelector>(&LoadFailedAnswer::answer), true);
    if (!popup) {
        leaveEditor();
        return;
    }
    if (restore) {
        popup->addButton(localizedText("EDITOR_OPEN_RESTORE_POINT"), LoadFailedAnswer::kRestorePointButton);
    }
    if (backup) {
        popup->addButton(localizedText("EDITOR_OPEN_BACKUP"), LoadFailedAnswer::kBackupButton);
    }
    popup->addButton(localizedText("EXIT"), 0);
    popup->setPosition(engine::Point(0.0f, 0.0f));
    m_scene->addChildWithZAndTag(popup, kPopupZ, kPopupTag);
}

SlotWriteResult EditorController::saveCurrentLevel(bool restorePoint, bool mainFile, bool report) {
    ByteBuffer bytes;
    if (LevelFile::save(*m_world, levelObjectsToSave(*m_world), bytes, true) != 0) {
        return noteSaveResult(SlotWriteResult::levelWriterFailed, report);
    }
    return noteSaveResult(writeSlot(bytes, restorePoint, mainFile), report);
}

SlotWriteResult EditorController::noteSaveResult(SlotWriteResult result, bool report) {
    if (slotWriteKeptLevel(result)) {
        m_levelUnsaved = false;
        m_saveFailureShown = false;
    } else if (result != SlotWriteResult::notInSlot) {
        m_levelUnsaved = true;
        // Once per run of failures, not once per edit: every edit autosaves.
        if (!m_saveFailureShown) {
            m_saveFailureShown = true;
            if (report) {
                showAutosaveFailed();
            }
        }
    }
    return result;
}

namespace {

// Fills one "level" element: each attribute replaced where it is, or appended in this order.
void writeLevelElement(EditorController& controller, XmlNode* element, int32_t slot, const std::string& file,
                       const std::string& image, bool restorePoint) {
    EditorLevelIndex& index = EditorLevelIndex::instance();
    const LevelContainer& level = *controller.level();
    const LevelInfo* info = controller.editedWorld()->levelInfo();
    const std::string now = formatDateTime(static_cast<int64_t>(std::time(nullptr)));
    const std::string name = level.name().empty() ? std::string("NONAME") : level.name();
    index.setAttribute(element, "level_id", intText(level.onlineLevelId));
    index.setAttribute(element, "mapped_device_level_id", intText(level.slotNumber));
    index.setAttribute(element, "device_level_id", intText(slot));
    index.setAttribute(element, "time_of_day", intText(numberOf(info ? info->timeOfDay() : TimeOfDay::Dawn)));
    index.setAttribute(element, "game_mode", intText(numberOf(info ? info->mode() : GameMode::SinglePlayer)));
    index.setAttribute(element, "level_name", name);
    index.setAttribute(element, "time_stamp", now);
    index.setAttribute(element, "create_undo_count", intText(controller.undoSnapshotsPushed()));
    index.setAttribute(element, "test_level_count", intText(controller.testPlayCount()));
    index.setAttribute(element, "background_layer_change_count", intText(controller.backgroundEdits()));
    index.setAttribute(element, "auto_thumbnails", level.autoThumbnails ? "1" : "0");
    index.setAttribute(element, "pub_rc", intText(controller.levelWasPublished() ? 1 : 0));
    if (slot != 0 && restorePoint) {
        index.setAttribute(element, "restore_point_ts", now);
    }
    index.setAttribute(element, "file", file);
    if (image.empty()) {
        index.removeAttribute(element, "image");
    } else {
        index.setAttribute(element, "image", image);
    }
    index.setAttribute(element, "short_id", level.shortId);
}

} // namespace

SlotWriteResult EditorController::saveSlot(const ByteBuffer& bytes, bool restorePoint, bool mainFile) {
    return noteSaveResult(writeSlot(bytes, restorePoint, mainFile));
}

SlotWriteResult EditorController::writeSlot(const ByteBuffer& bytes, bool restorePoint, bool mainFile) {
    if (!m_level || m_level->slotNumber == 0) {
        return SlotWriteResult::notInSlot;
    }
    EditorLevelIndex& index = editorLevelsDocument();
    XmlNode* levels = index.levels();
    if (!levels) {
        return SlotWriteResult::noIndex;
    }
    int32_t slot = m_level->slotNumber;
    XmlNode* element = nullptr;
    bool isNew = false;
    if (slot < 0) {
        slot = index.freeSlotNumber();
        element = index.makeLevelElement();
        isNew = true;
        // A level without a slot gets its data file with its first element, whatever the flags, so
        // that no element names a file never written.
        mainFile = true;
    } else {
        element = index.findSlot(slot);
        if (!element) {
            return SlotWriteResult::levelFileFailed;
        }
    }
    const std::string file = editorSlotFileName(slot, EditorSlotFile::level);
    // The edit's frame does not wait for the disk: the writer thread flushes the slot file.
    if (mainFile && !replaceUserFileFlushingLater(file, userFileInData, spanOf(bytes))) {
        return SlotWriteResult::levelFileFailed;
    }
    if (restorePoint && !replaceUserFile(editorSlotFileName(slot, EditorSlotFile::restorePoint),
                                         userFileInData, spanOf(bytes))) {
        return SlotWriteResult::restorePointFailed;
    }
    // A picture that cannot be written costs the level its picture, never its place in the index.
    std::string image;
    bool pictureFailed = false;
    if (engine::Image* thumbnail = thumbnailImage()) {
        image = editorSlotFileName(slot, EditorSlotFile::thumbnail);
        if (!thumbnail->saveToFile(userFilePath(image, userFileInData), true, 1.0f)) {
            image.clear();
            pictureFailed = true;
        }
    }
    writeLevelElement(*this, element, slot, file, image, restorePoint);
    if (isNew) {
        levels->append_node(element);
    }
    if (m_level->slotNumber < 0) {
        m_level->slotNumber = slot;
    }
    XmlNode* continued = index.continueElement();
    const bool newContinue = continued == nullptr;
    if (newContinue) {
        continued = index.makeLevelElement();
    }
    writeLevelElement(*this, continued, 0, file, image, false);
    if (newContinue) {
        levels->append_node(continued);
    }
    if (!index.writeFlushingLater()) {
        return SlotWriteResult::indexFailed;
    }
    OnlineContent::instance().currentLevel().localThumbnailFile = image;
    return pictureFailed ? SlotWriteResult::pictureFailed : SlotWriteResult::saved;
}

engine::Image* EditorController::thumbnailImage() const {
    if (m_thumbnail) {
        return m_thumbnail;
    }
    // The record's name comes from the index: only a plain name in the data folder is read.
    const std::string name = OnlineContent::instance().currentLevel().localThumbnailFile;
    if (name.empty() || !isPlainUserFileName(name)) {
        return nullptr;
    }
    auto* image = new engine::Image;
    if (!image->initWithImageFile(userFilePath(name, userFileInData), engine::ImageType::Jpeg)) {
        image->release();
        return nullptr;
    }
    m_thumbnail = image;
    return m_thumbnail;
}
