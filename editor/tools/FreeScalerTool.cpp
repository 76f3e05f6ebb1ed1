/*
 * Turns drags on a small sprite into size changes of one target object. While the sprite is in the
 * scene it is registered with the touch dispatcher; a touch that begins on it is claimed, its
 * moves are handed to the target's own resize method, and its release asks the host for an undo
 * snapshot. A separate static query tells the editing screen's side where such a handle belongs,
 * by carrying the target's handle point from its layer to the screen.
 */
#include "editor/tools/FreeScalerTool.h"

#include "editor/tools/EditorPicking.h"
#include "editor/tools/EditorToolHost.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/director/Director.h"
#include "game/elements/forces/BlowVacuum.h"
#include "game/elements/scenery/BlackFiller.h"
#include "game/elements/scenery/LabelObject.h"
#include "game/logic/TriggerArea.h"
#include "game/objects/core/ObjectTypes.h"

FreeScalerTool* FreeScalerTool::create(const std::string& frameName, q::GameObject* target,
                                       EditorToolHost* host) {
    auto* tool = new FreeScalerTool;
    if (!tool->initWithFrameName(frameName)) {
        delete tool;
        return nullptr;
    }
    // Target and host are kept as plain pointers without a retain, so both have to outlive the
    // tool's use of them.
    tool->m_target = target;
    tool->m_host = host;
    tool->autorelease();
    return tool;
}

void FreeScalerTool::onEnter() {
    engine::Sprite::onEnter();
    engine::Director::instance()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

void FreeScalerTool::onExit() {
    engine::Director::instance()->getTouchDispatcher()->removeDelegate(this);
    engine::Sprite::onExit();
}

// The touch is tested in the sprite's own space, so its position, scale and rotation are already
// accounted for. The edges count as inside.
bool FreeScalerTool::onTouchBegan(engine::Touch* touch, void*) {
    const engine::Point local = convertToNodeSpace(touch->getLocation());
    const engine::Size& size = getContentSize();
    return local.x >= 0.0f && local.y >= 0.0f && local.x <= size.width && local.y <= size.height;
}

void FreeScalerTool::onTouchMoved(engine::Touch* touch, void*) {
    if (!m_target) {
        return;
    }
    const engine::Point now = touch->getLocation();
    const engine::Point before = touch->getPreviousLocation();
    const float dx = now.x - before.x;
    const float dy = now.y - before.y;
    // The type id picks the cast, and each target applies the step since the previous touch event,
    // so the steps add up over a drag. A further resizable type needs a case here and in
    // scalerHandlePosition.
    switch (m_target->typeId()) {
    case q::ObjectType::BlackFiller:
        static_cast<q::BlackFiller*>(m_target)->resizeBy(dx, dy);
        break;
    case q::ObjectType::LabelObject:
        static_cast<q::LabelObject*>(m_target)->resizeBy(dx, dy);
        break;
    case q::ObjectType::Trigger:
        // The Trigger id alone does not prove an area, hence the checked cast; another trigger
        // ignores the drag.
        if (auto* area = dynamic_cast<q::SignalSystem::TriggerArea*>(m_target)) {
            area->resizeByDrag(dx, dy);
        }
        break;
    case q::ObjectType::BlowVacuum:
        static_cast<q::BlowVacuum*>(m_target)->resizeByDrag(dx, dy);
        break;
    default:
        break;
    }
}

void FreeScalerTool::onTouchEnded(engine::Touch*, void*) {
    if (m_host) {
        m_host->pushUndoSnapshot();
    }
}

bool FreeScalerTool::scalerHandlePosition(const q::GameObject* target, engine::Point* position,
                                          EditorToolHost* host) {
    // On a false return the caller's position is left unwritten.
    if (!target) {
        return false;
    }
    engine::Point inLayer;
    switch (target->typeId()) {
    case q::ObjectType::BlackFiller:
        inLayer = static_cast<const q::BlackFiller*>(target)->sizeHandlePoint();
        break;
    case q::ObjectType::LabelObject:
        inLayer = static_cast<const q::LabelObject*>(target)->scalerHandlePosition();
        break;
    case q::ObjectType::Trigger: {
        const auto* area = dynamic_cast<const q::SignalSystem::TriggerArea*>(target);
        // Only an area of kind 0 offers a handle.
        if (!area || target->kind() != 0) {
            return false;
        }
        inLayer = area->scalerHandlePosition();
        break;
    }
    case q::ObjectType::BlowVacuum:
        inLayer = static_cast<const q::BlowVacuum*>(target)->scalerHandlePosition();
        break;
    default:
        return false;
    }
    // From the object's layer through the screen into the editing screen.
    engine::Node* layerNode = host ? host->picking().layerNode(target->layer()) : nullptr;
    engine::Point screen = layerNode ? layerNode->convertToWorldSpace(inLayer) : inLayer;
    engine::Node* editorLayer = host ? host->editingScreen() : nullptr;
    *position = editorLayer ? editorLayer->convertToNodeSpace(screen) : screen;
    return true;
}
