/*
 * Labels the recovery options by what the slot has to go back to and runs the chosen one through
 * the editorPopupStorage table. init loads the layout, sets the labels and starts the slide in,
 * which update steps. A press or the back key counts only while no slide runs; it carries out its
 * operation and then starts the slide out. If a revert failed, the end of that slide opens a
 * notice whose answer leaves the editor.
 */
#include "editor/popups/EditorRecoverLevelLayer.h"

#include "editor/popups/EditorPopupFrame.h"
#include "editor/popups/EditorPopupStorage.h"
#include "editor/popups/EditorPopupText.h"
#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/text/LabelBMFont.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "services/localisation/Localisation.h"
#include "services/util/LayoutLoading.h"
#include "ui/screens/PopupLayer.h"

#include <functional>

using engine::Node;
using engine::Point;

namespace {

// The slot of the level the editor holds (the level container's), -1 without one.
int32_t recoverCurrentSlot(const World* world) {
    return world && world->m_level ? world->m_level->slotNumber : -1;
}

} // namespace

EditorRecoverLevelLayer* EditorRecoverLevelLayer::create(World* world) {
    return engine::initAndAutorelease(new EditorRecoverLevelLayer,
                                      [world](EditorRecoverLevelLayer* layer) { return layer->init(world); });
}

bool EditorRecoverLevelLayer::init(World* world) {
    if (!Layer::init() || !world || !world->m_editor)
        return false;
    // Kept as a plain pointer and read again on a press, so the world must outlive the popup.
    m_world = world;
    setTouchEnabled(true);
    setKeypadEnabled(true);
    // The popup passes itself twice: as the layer that receives the layout and as the animator
    // that slides it.
    m_root = addEditorPopupLayout(this, *this, "editor-recover-popup.ccbi", 0);
    if (!m_root)
        return false;

    if (Node* title = m_root->findChildByTag(kTitleTag))
        fitEditorLabelWidth(title->findChildByTag(kLabelTag), title->getContentSize().width);
    if (Node* message = m_root->findChildByTag(kMessageTag))
        layOutEditorMessage(message, message->findChildByTag(kLabelTag));

    EditorPopupStorage& storage = editorPopupStorage();
    // An operation may be missing from the table, so each is tested before its call; a missing
    // test counts as no file.
    const bool restorePoint = storage.restorePointExists && storage.restorePointExists();
    const bool backup = storage.slotBackupExists && storage.slotBackupExists();
    showOption(0, "EDITOR_LOAD_ANYWAY");
    // The exit moves up when there is less to revert to. With both files the options read load,
    // restore point, backup, exit; with a backup alone load, backup, exit; with neither load,
    // exit. optionPressed decides by the same cases, so a change here needs the same change there.
    if (restorePoint) {
        showOption(1, "EDITOR_REVERT_TO_RESTORE_POINT");
        showOption(2, backup ? "EDITOR_REVERT_BACKUP" : "EXIT");
        showOption(3, "EXIT");
    } else {
        showOption(1, backup ? "EDITOR_REVERT_BACKUP" : "EXIT");
        showOption(2, backup ? "EXIT" : "");
        showOption(3, "");
    }

    startMenuAnimation(0.0f, kIn);
    scheduleUpdate();
    return true;
}

void EditorRecoverLevelLayer::showOption(int32_t n, const std::string& key) {
    // n indexes two arrays of four and must be 0 to 3. The key is stored before the container is
    // looked up, so optionKey answers even if the layout lacks that container.
    m_optionKeys[n] = key;
    Node* option = m_root->findChildByTag(kOptionTags[n]);
    if (!option)
        return;
    // Options 2 and 3 may go; 0 and 1 are always there.
    if (key.empty()) {
        option->setVisible(false);
        return;
    }
    option->setVisible(true);
    if (auto* label = dynamic_cast<engine::LabelBMFont*>(option->findChildByTag(kOptionLabelTag))) {
        label->setText(localizedText(key));
        fitEditorLabelWidth(label, option->getContentSize().width);
    }
}

void EditorRecoverLevelLayer::optionPressed(engine::Object* sender) {
    // Ignores presses during a slide, so that a second press cannot start another operation while
    // the popup is on its way out.
    if (menuAnimationDirection() != kIdle)
        return;
    auto* node = dynamic_cast<Node*>(sender);
    const int32_t option = node ? node->getTag() : 3;
    EditorPopupStorage& storage = editorPopupStorage();
    const bool restorePoint = storage.restorePointExists && storage.restorePointExists();
    const bool backup = storage.slotBackupExists && storage.slotBackupExists();
    const int32_t slot = recoverCurrentSlot(m_world);
    // A revert that cannot read its file leaves the editor with the empty start level: it must not
    // keep the slot's number, or the next save would write it over the slot's level.
    auto revert = [&](const std::function<bool()>& load) {
        // Done ahead of the read, so the mark is cleared whether or not the read succeeds.
        if (storage.markSlotLoadFinished)
            storage.markSlotLoadFinished(slot);
        // A missing load operation is treated like a file that cannot be read.
        if (load && load())
            return;
        if (m_world && m_world->m_level)
            m_world->m_level->slotNumber = -1;
        // Only noted here; the notice waits until the popup has slid out.
        m_revertFailed = true;
    };
    auto leave = [&] {
        if (storage.leaveEditor)
            storage.leaveEditor();
    };
    switch (option) {
    case 0:
        // The mark is cleared before the editor reopens, since a load still marked as unfinished
        // is what brings this popup up.
        if (storage.markSlotLoadFinished)
            storage.markSlotLoadFinished(slot);
        if (storage.reopenEditor)
            storage.reopenEditor();
        break;
    case 1:
        // The restore point goes before the backup, and with neither file this option is the exit.
        if (restorePoint)
            revert(storage.loadRestorePoint);
        else if (backup)
            revert(storage.loadSlotBackup);
        else
            leave();
        break;
    case 2:
        // The backup is option 2 only beside a restore point; alone it has moved up to option 1,
        // and this one leaves.
        if (restorePoint && backup)
            revert(storage.loadSlotBackup);
        else
            leave();
        break;
    default:
        leave();
        break;
    }
    // Reached after every option. m_revertFailed is already set by now, and
    // onMenuAnimationFinished reads it when the slide ends.
    startMenuAnimation(0.0f, kOut);
}

void EditorRecoverLevelLayer::onButtonUp(int, engine::PadButton button) {
    // The same idle test as for a press, so a back key during a slide does nothing.
    if (button != engine::PadButton::Back || menuAnimationDirection() != kIdle)
        return;
    if (editorPopupStorage().leaveEditor)
        editorPopupStorage().leaveEditor();
    startMenuAnimation(0.0f, kOut);
}

void EditorRecoverLevelLayer::onSystemKey(int code) {
    // The system key takes the controller's path, so both leave the editor in the same way.
    if (code == 1)
        onButtonUp(0, engine::PadButton::Back);
}

void EditorRecoverLevelLayer::update(float dt) {
    stepMenuAnimation(dt);
}

void EditorRecoverLevelLayer::onMenuAnimationFinished(int direction) {
    // The end of the slide in arrives here too and is passed over by the direction test.
    if (direction == kOut && m_revertFailed)
        showFailure();
}

void EditorRecoverLevelLayer::showFailure() {
    // Cleared first, so that one failed revert opens at most one notice.
    m_revertFailed = false;
    engine::Scene* scene =
        engine::Director::instance() ? engine::Director::instance()->getRunningScene() : nullptr;
    if (!scene)
        return;
    // The answer is delivered to this layer, so it must stay alive after sliding out, until the
    // notice is answered.
    engine::ui::PopupLayer* popup = engine::ui::PopupLayer::create(
        localizedText("EDITOR_LEVEL_DAMAGED_HEADER"), localizedText("EDITOR_LOAD_FAILED"), this,
        static_cast<engine::ui::LayoutControlSelector>(&EditorRecoverLevelLayer::failureAnswered), true);
    if (!popup) {
        // Without a notice there would be no button left to press, so the editor is left at once.
        if (editorPopupStorage().leaveEditor)
            editorPopupStorage().leaveEditor();
        return;
    }
    popup->addButton(localizedText("EXIT"), 1);
    popup->linkButtons(1);
    popup->setPosition(Point(0.0f, 0.0f));
    scene->addChildWithZAndTag(popup, 100, kFailureTag);
}

void EditorRecoverLevelLayer::failureAnswered(engine::Object*, uint32_t) {
    if (editorPopupStorage().leaveEditor)
        editorPopupStorage().leaveEditor();
}

engine::MenuSelector EditorRecoverLevelLayer::resolveMenuItemSelector(engine::Object*,
                                                                      const std::string& name) {
    // The layout names its handlers by text, and this must match the name in the layout document;
    // other names get no handler.
    return name == "optionPressed:"
               ? static_cast<engine::MenuSelector>(&EditorRecoverLevelLayer::optionPressed)
               : nullptr;
}
