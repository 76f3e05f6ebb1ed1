/*
 * Provides two plain layers that show a name in the middle of the window, one in place of a level
 * list and one in place of the publish screen. Both close on the same key-up code or on system key
 * 1. The level list wakes its parent and removes itself, while the publish layer leaves both to
 * the controller's return to editing.
 */
#include "editor/menus/EditorMenuStandIns.h"

#include "editor/model/EditorController.h"
#include "editor/popups/EditorSubMenuHost.h"
#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/input/KeyCodes.h"
#include "engine/scene/text/LabelBMFont.h"
#include "services/localisation/Localisation.h"

#include <string>

namespace {

constexpr int kStandInEscape = 41;

void addStandInName(engine::Layer* layer, const std::string& text) {
    if (engine::LabelBMFont* label = engine::LabelBMFont::create(text, localizedFontFile())) {
        const engine::Size window = engine::engineWindowSize();
        label->setPosition(engine::Point(window.width / 2, window.height / 2));
        layer->addChild(label);
    }
}

} // namespace

EditorLevelListStandIn* EditorLevelListStandIn::create(int32_t kind, int32_t tag) {
    return engine::initAndAutorelease(new EditorLevelListStandIn, [&](EditorLevelListStandIn* layer) {
        if (!layer->init())
            return false;
        layer->m_kind = kind;
        layer->setTag(tag);
        addStandInName(layer, "CommunityEditorLoadLayer " + std::to_string(kind));
        return true;
    });
}

void EditorLevelListStandIn::onEnter() {
    engine::Layer::onEnter();
    setKeypadEnabled(true);
}

void EditorLevelListStandIn::onKeyUp(int, int keyCode) {
    if (keyCode == kStandInEscape)
        close();
}

void EditorLevelListStandIn::onSystemKey(int code) {
    if (code == 1)
        close();
}

// The retain and autorelease pair keeps the layer alive until the pool drains, as removal may drop
// the last other reference while this still runs. The host is told before the removal, since the
// parent link is gone afterwards; a parent that is no host is passed over.
void EditorLevelListStandIn::close() {
    retain();
    autorelease();
    if (auto* host = dynamic_cast<EditorSubMenuHost*>(getParent()))
        host->resumeFromSubMenu();
    removeFromParentWithCleanup(true);
}

EditorPublishStandIn* EditorPublishStandIn::create(EditorController* controller) {
    return engine::initAndAutorelease(new EditorPublishStandIn, [&](EditorPublishStandIn* layer) {
        if (!layer->init())
            return false;
        layer->m_controller = controller;
        addStandInName(layer, "EditorPublishLayer");
        return true;
    });
}

void EditorPublishStandIn::onEnter() {
    engine::Layer::onEnter();
    setKeypadEnabled(true);
}

void EditorPublishStandIn::onKeyUp(int, int keyCode) {
    if (keyCode == kStandInEscape)
        close();
}

void EditorPublishStandIn::onSystemKey(int code) {
    if (code == 1)
        close();
}

void EditorPublishStandIn::close() {
    // Returning to editing removes this layer.
    retain();
    // The pool's reference lets this call finish even though the controller takes the layer out of
    // the scene meanwhile.
    autorelease();
    if (m_controller)
        m_controller->returnToEditing();
}
