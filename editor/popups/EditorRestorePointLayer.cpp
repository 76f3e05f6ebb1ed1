/*
 * Slides the restore-point popup in over the editor menu and carries out its two actions. init
 * builds the layout and fills in the restore point's age through the functions held in
 * editorPopupStorage(), each of which is tested before it is called. The back button, the back key
 * and both actions end in close(), which starts the slide out. A revert is only noted in
 * revertRequested when its button is pressed; the loading waits for onMenuAnimationFinished, which
 * update() reaches by stepping the animation.
 */
#include "editor/popups/EditorRestorePointLayer.h"

#include "editor/lines/EditorPropertyLineRegistry.h"
#include "editor/popups/EditorPopupFrame.h"
#include "editor/popups/EditorPopupStorage.h"
#include "editor/popups/EditorPopupText.h"
#include "editor/popups/EditorSubMenuHost.h"
#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/text/LabelBMFont.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/World.h"
#include "services/bytes/ByteBuffer.h"
#include "services/localisation/Localisation.h"
#include "services/util/LayoutLoading.h"
#include "ui/screens/PopupLayer.h"

#include <algorithm>

using engine::Node;
using engine::Point;

namespace {

// Caps the time one frame may add to the slide: after a 0.3 s hitch the popup moves on by 0.05 s
// and does not jump to its end.
constexpr float kRestoreLongestFrame = 0.05f;

// Walks down one tag at a time and gives null as soon as a step finds no child. From m_root, {40,
// 10} goes to child 40 and then to that node's child 10. An empty list returns the node itself.
Node* restoreChildPath(Node* node, std::initializer_list<int32_t> tags) {
    for (int32_t tag : tags) {
        if (!node)
            return nullptr;
        node = node->findChildByTag(tag);
    }
    return node;
}

} // namespace

EditorRestorePointLayer* EditorRestorePointLayer::create(World* world) {
    return engine::initAndAutorelease(new EditorRestorePointLayer,
                                      [world](EditorRestorePointLayer* layer) { return layer->init(world); });
}

bool EditorRestorePointLayer::init(World* world) {
    if (!Layer::init())
        return false;
    m_world = world;
    setTouchEnabled(true);
    setKeypadEnabled(true);
    // The layer passes itself as the resolver, so the layout's button names are looked up in
    // resolveMenuItemSelector.
    m_root = addEditorPopupLayout(this, *this, "editor-restore-point.ccbi", 0);
    if (!m_root)
        return false;
    addEditorPopupBackIcon(this, m_root, kBackMenuTouchPriority);

    EditorPopupStorage& storage = editorPopupStorage();
    if (Node* box = restorePointBox()) {
        // With no restorePointExists function set, the restore point counts as missing and the
        // whole box is hidden.
        const bool exists = storage.restorePointExists && storage.restorePointExists();
        box->setVisible(exists);
        if (exists) {
            if (Node* text = box->findChildByTag(kBoxTextTag))
                layOutEditorMessage(text, text->findChildByTag(kLabelTag));
            if (auto* age = dynamic_cast<engine::LabelBMFont*>(box->findChildByTag(kAgeTag))) {
                // An age of -1 stands for "no age function set", so restorePointAgeText has to
                // accept a negative number.
                age->setText(
                    restorePointAgeText(storage.restorePointAgeHours ? storage.restorePointAgeHours() : -1));
                fitEditorLabelWidth(age, box->getContentSize().width);
            }
        }
    }
    if (Node* create = m_root->findChildByTag(kCreateTag))
        fitEditorLabelWidth(create->findChildByTag(kButtonLabelTag), create->getContentSize().width);
    if (Node* info = restoreChildPath(m_root, {kInfoTag, kLabelTag}))
        layOutEditorMessage(info, info->findChildByTag(kInfoLabelTag));

    startMenuAnimation(0.0f, kIn);
    // The slide advances only in update(). Without this call the popup would neither come in nor
    // reach the end of its slide out, where it is removed.
    scheduleUpdate();
    return true;
}

Node* EditorRestorePointLayer::restorePointBox() const {
    return restoreChildPath(m_root, {kBoxTag, kLabelTag});
}

// Acts only when no slide is running, so a second press can't restart the slide out, and a press
// during the slide in is ignored.
void EditorRestorePointLayer::close() {
    if (menuAnimationDirection() == kIdle)
        startMenuAnimation(0.0f, kOut);
}

void EditorRestorePointLayer::backPressed(engine::Object*) {
    close();
}

void EditorRestorePointLayer::createRestorePressed(engine::Object*) {
    // Checked before the work and not left to close(): otherwise a press during a slide would
    // still write a restore point.
    if (menuAnimationDirection() != kIdle)
        return;
    World* const world = m_world;
    // LevelFile::save fills this buffer, and it is handed on only when the result is 0. A null
    // world or any other result skips the storing, and the popup closes all the same.
    ByteBuffer bytes;
    // The save's result is not shown: the editor menu's button tells the restore point's age.
    if (world && LevelFile::save(*world, levelObjectsToSave(*world), bytes, true) == 0 &&
        editorPopupStorage().saveRestorePoint)
        editorPopupStorage().saveRestorePoint(bytes);
    close();
}

void EditorRestorePointLayer::revertRestorePressed(engine::Object*) {
    if (menuAnimationDirection() != kIdle)
        return;
    // Only a note for onMenuAnimationFinished, so the level is not replaced while the popup is
    // still sliding.
    revertRequested = true;
    close();
}

void EditorRestorePointLayer::onButtonUp(int, engine::PadButton button) {
    if (button == engine::PadButton::Back)
        close();
}

void EditorRestorePointLayer::onSystemKey(int code) {
    if (code == 1)
        onButtonUp(0, engine::PadButton::Back);
}

void EditorRestorePointLayer::update(float dt) {
    // The end of the slide out removes the popup: it stays alive to the end of this step.
    retain();
    stepMenuAnimation(std::min(dt, kRestoreLongestFrame));
    release();
}

void EditorRestorePointLayer::onMenuAnimationFinished(int direction) {
    // The end of the slide in needs no work; everything below belongs to the slide out.
    if (direction != kOut)
        return;
    if (revertRequested) {
        // Cleared before the load, so one press gives one attempt whatever its outcome.
        revertRequested = false;
        EditorPopupStorage& storage = editorPopupStorage();
        // On success the method stops here: the host is not resumed and the popup is not removed
        // by this code. A missing function counts as a failed load and takes the ordinary way out
        // below, after the notice.
        if (storage.loadRestorePoint && storage.loadRestorePoint())
            return;
        showFailure();
    }
    // Has to come before the removal, after which getParent() no longer gives the host. A parent
    // that is no EditorSubMenuHost is skipped.
    if (auto* host = dynamic_cast<EditorSubMenuHost*>(getParent())) {
        host->refreshRestorePointButton();
        host->resumeFromSubMenu();
    }
    removeFromParentWithCleanup(true);
}

// The notice is added to the running scene and not to this layer, because the popup is removed
// right after this call and would take the notice with it. With no director or no running scene,
// nothing is shown.
void EditorRestorePointLayer::showFailure() {
    engine::Scene* scene =
        engine::Director::instance() ? engine::Director::instance()->getRunningScene() : nullptr;
    if (!scene)
        return;
    // No answer to give: the editor keeps its level, and the notice only closes.
    if (engine::ui::PopupLayer* popup =
            engine::ui::PopupLayer::create(localizedText("EDITOR_LEVEL_DAMAGED_HEADER"),
                                           localizedText("EDITOR_LOAD_FAILED"), nullptr, nullptr, true))
        scene->addChildWithZAndTag(popup, 100, kFailureTag);
}

// The names must match those in the layout, colon included; an unknown name gives null.
engine::MenuSelector EditorRestorePointLayer::resolveMenuItemSelector(engine::Object*,
                                                                      const std::string& name) {
    if (name == "backPressed:")
        return static_cast<engine::MenuSelector>(&EditorRestorePointLayer::backPressed);
    if (name == "createRestorePressed:")
        return static_cast<engine::MenuSelector>(&EditorRestorePointLayer::createRestorePressed);
    if (name == "revertRestorePressed:")
        return static_cast<engine::MenuSelector>(&EditorRestorePointLayer::revertRestorePressed);
    return nullptr;
}
