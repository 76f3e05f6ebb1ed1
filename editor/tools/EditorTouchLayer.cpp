/*
 * Keeps the help bubbles of the editor in step with one group mode, which is either 0 or 1. A
 * bubble that registers takes its first state from that mode, and a help toggle then changes the
 * mode, shows or hides the registered bubbles and has the help button refreshed. The layer is a
 * touch delegate from onEnter to onExit but claims no touch.
 */
#include "editor/tools/EditorTouchLayer.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/director/Director.h"

#include <algorithm>

namespace {

constexpr int32_t kTouchLayerEditorLayerTag = 7;

// The group mode of the scene's touch layer, 0 when the scene has none.
int32_t sceneGroupMode(const engine::Node* layer) {
    // The lookup goes through the parent, so a layer not yet added to a scene reads 0 whatever its
    // own mode is.
    const engine::Node* scene = layer->getParent();
    auto* touchLayer =
        scene ? dynamic_cast<EditorTouchLayer*>(scene->findChildByTag(EditorTouchLayer::kTag)) : nullptr;
    return touchLayer ? touchLayer->groupMode() : 0;
}

} // namespace

EditorTouchLayer* EditorTouchLayer::create() {
    return engine::initAndAutorelease(new EditorTouchLayer,
                                      [](EditorTouchLayer* layer) { return layer->init(); });
}

bool EditorTouchLayer::init() {
    if (!Layer::init())
        return false;
    const engine::Size window = engine::engineWindowSize();
    setContentSize(window);
    setPosition(engine::Point(window.width / 2, window.height / 2));
    return true;
}

void EditorTouchLayer::onEnter() {
    engine::Director::instance()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, false);
    Layer::onEnter();
}

void EditorTouchLayer::onExit() {
    engine::Director::instance()->getTouchDispatcher()->removeDelegate(this);
    Layer::onExit();
}

bool EditorTouchLayer::onTouchBegan(engine::Touch*, void*) {
    return false;
}

void EditorTouchLayer::registerHelpBubble(HelpBubble* bubble) {
    // A second registration is ignored, so one unregister call is enough to remove a bubble.
    if (!bubble || std::find(m_bubbles.begin(), m_bubbles.end(), bubble) != m_bubbles.end())
        return;
    // With mode 1 a bubble of type 1 appears at once, while types 2 and 3 start hidden because the
    // mode never takes those values.
    bubble->setHelpShown(sceneGroupMode(this) == bubble->helpType());
    m_bubbles.push_back(bubble);
}

void EditorTouchLayer::unregisterHelpBubble(HelpBubble* bubble) {
    auto found = std::find(m_bubbles.begin(), m_bubbles.end(), bubble);
    if (found != m_bubbles.end())
        m_bubbles.erase(found);
}

void EditorTouchLayer::onHelpToggled(int32_t type, HelpBubble* bubble) {
    if (type == 3 && !bubble)
        return;
    if (type == 1)
        m_groupMode = m_groupMode == 1 ? 0 : 1;
    const bool groupShown = m_groupMode == 1;
    // A bubble may unregister itself while it is shown or hidden: walk a copy.
    const std::vector<HelpBubble*> bubbles = m_bubbles;
    for (HelpBubble* registered : bubbles) {
        const int32_t kind = registered->helpType();
        // Bubbles of type 2 keep their state through every toggle.
        if (kind == 2)
            continue;
        if (type == 1) {
            registered->setHelpShown(kind == 1 && groupShown);
        } else if (type == 3) {
            // Only the pressed bubble flips; the others close, so at most one of type 3 stays
            // open.
            if (kind == 3 && registered == bubble)
                registered->setHelpShown(!registered->isHelpShown());
            else
                registered->setHelpShown(false);
            m_groupMode = 0;
        } else {
            m_groupMode = 0;
        }
    }
    engine::Node* scene = getParent();
    // Runs after the loop so that the callback finds the mode and the bubbles already updated.
    if (engine::Node* editorLayer = scene ? scene->findChildByTag(kTouchLayerEditorLayerTag) : nullptr)
        if (refreshHelpButton)
            refreshHelpButton(editorLayer);
}
