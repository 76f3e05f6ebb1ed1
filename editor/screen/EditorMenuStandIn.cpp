/*
 * Shows a line of key hints in the middle of the window and acts on the keys it names while the
 * editor's menu is open: saving the level, going back to editing or leaving the editor. Key events
 * are switched on when the layer enters the scene.
 */
#include "editor/screen/EditorMenuStandIn.h"

#include "editor/model/EditorController.h"
#include "editor/model/EditorStandIns.h"
#include "editor/model/EditorStorage.h"
#include "editor/screen/EditorScene.h"
#include "engine/core/base/Create.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/text/LabelBMFont.h"
#include "services/localisation/Localisation.h"

namespace {

constexpr int kKeyQ = 20;
constexpr int kKeyS = 22;
constexpr int kKeyEscape = 41;

} // namespace

EditorMenuStandIn* EditorMenuStandIn::create(EditorController* controller) {
    return engine::initAndAutorelease(new EditorMenuStandIn, [&](EditorMenuStandIn* layer) {
        // The label is optional: create fails only when init does, and the keys work without the
        // hint.
        layer->m_controller = controller;
        if (!layer->init()) {
            return false;
        }
        if (engine::LabelBMFont* label =
                engine::LabelBMFont::create("S: save   Esc: back   Q: leave", localizedFontFile())) {
            const engine::Size& window = engine::Director::instance()->getWindowSize();
            label->setPosition(engine::Point(window.width / 2, window.height / 2));
            layer->addChild(label);
        }
        return true;
    });
}

void EditorMenuStandIn::onEnter() {
    engine::Layer::onEnter();
    setKeypadEnabled(true);
}

void EditorMenuStandIn::onKeyUp(int, int keyCode) {
    // Releases that arrive in another editor mode are dropped, so these keys act only while the
    // menu is open.
    if (!m_controller || m_controller->mode() != EditorMode::MenuOpen) {
        return;
    }
    if (keyCode == kKeyS) {
        m_lastSaveResult = m_controller->saveCurrentLevel(false, true);
    } else if (keyCode == kKeyEscape) {
        // Closing removes this layer: it lives on until the frame ends.
        retain();
        autorelease();
        // Going back is left to the editor layer's own menu handler; if the scene has no such
        // child, the key does nothing.
        if (auto* screen = dynamic_cast<EditorLayer*>(
                m_controller->scene()->findChildByTag(EditorScene::kEditorLayerTag))) {
            screen->menuPressed();
        }
    } else if (keyCode == kKeyQ) {
        leaveEditor();
    }
}
