// The editor tutorial's hint bubbles: each step that asks for a control pins a pulsing bubble to it.
#include "editor/model/EditorController.h"
#include "editor/model/EditorTutorialState.h"
#include "editor/popups/EditorSettings.h"
#include "editor/screen/EditorScreenLayer.h"
#include "editor/tools/HelpMenuItem.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemSprite.h"

namespace {

// Where a step's bubble goes on its target of content size (w, h).
struct TutorialBubblePlace {
    // Passed to makeBubble; when that returns no bubble, the step shows nothing.
    const char* key;
    bool scaledByControls; // 1 / the control scale, else 1
    engine::Point anchor;
    // With x 15 and xOfWidth 1, a target 80 wide puts the bubble at x 95, 15 past its right edge.
    float x, xOfWidth;  // x = x + xOfWidth × w
    // A yOfHeight of -1.5 on a target 60 high gives y -90, below the target's origin.
    float y, yOfHeight; // y = y + yOfHeight × h
    int32_t side;
    int32_t alignment;
    int32_t z;
};

constexpr int32_t kTutorialBubbleTag = -1000;
constexpr int32_t kTutorialHelpGroup = 2;

} // namespace

// Looks up the target and place for the current step, then builds the bubble as a child of that
// target. A step without a bubble, or one whose target is absent, leaves everything as it was.
void EditorScreenLayer::showTutorialStep() {
    EditorTutorialState* tutorial = m_controller ? m_controller->tutorial() : nullptr;
    if (!tutorial) {
        return;
    }
    const int32_t step = tutorial->step();
    const bool panelsOut = m_leftPanelTargetX > 0.0f;
    // A bar that exists but has no parent counts as no target, so the step adds no bubble to it.
    auto onScreen = [](engine::Node* node) { return node && node->getParent() ? node : nullptr; };
    engine::Node* target = nullptr;
    TutorialBubblePlace place{};
    switch (step) {
    case 1:
        // The panel that the step asks for is open already, so the action is reported as done and
        // no bubble is made.
        if (panelsOut && m_catalogue && m_catalogue->isOpen()) {
            tutorial->actionDone(1);
            return;
        }
        target = m_catalogue ? m_catalogue->tabItem() : nullptr;
        place = {"EDITOR_TUTORIAL_OPEN_SELECTOR", true, {1.0f, 1.0f}, 15.0f, 1.0f, 0.0f, 0.5f, 1, 0, 0};
        break;
    case 2:
        target = m_catalogue;
        place = {"EDITOR_TUTORIAL_ADD_OBJECT", false, {1.0f, 0.5f}, 15.0f, 1.0f, 0.0f, 0.5f, 1, 0, 0};
        break;
    case 7:
        if (panelsOut && m_propertyPanel && m_propertyPanel->isOpen()) {
            tutorial->actionDone(7);
            return;
        }
        target = m_propertyPanel ? m_propertyPanel->tabItem() : nullptr;
        place = {"EDITOR_TUTORIAL_PROPERTIES", true, {1.0f, 1.0f}, 15.0f, 1.0f, 0.0f, 0.5f, 1, 0, 100};
        break;
    case 9:
        target = onScreen(m_playBar);
        place = {"EDITOR_TUTORIAL_TEST_LEVEL", false, {1.0f, 0.5f}, 0.0f, 0.0f, 0.0f, -1.5f, 2, 4, 0};
        break;
    case 11:
        target = onScreen(m_stopBar);
        place = {"EDITOR_TUTORIAL_END_TEST_LEVEL", false, {1.0f, 0.5f}, 0.0f, 0.0f, 0.0f, -1.5f, 2, 4, 0};
        break;
    case 12:
        target = onScreen(m_helpBar);
        place = {"EDITOR_TUTORIAL_HELP", false, {0.5f, 1.0f}, 0.0f, 0.0f, 0.0f, -1.0f, 2, 3, 0};
        break;
    default:
        return;
    }
    if (!target) {
        return;
    }
    HelpMenuItem* bubble = makeBubble(place.key);
    if (!bubble) {
        return;
    }
    const engine::Size size = target->getContentSize();
    bubble->setHelpGroup(kTutorialHelpGroup);
    // Cancels the control scale: at a control scale of 2 the bubble gets 0.5. The check for a
    // positive scale keeps the division away from zero.
    bubble->setScale(place.scaledByControls && sEditorControlScale > 0.0f ? 1.0f / sEditorControlScale
                                                                          : 1.0f);
    bubble->setAnchorPoint(place.anchor);
    bubble->setPosition(
        engine::Point(place.x + place.xOfWidth * size.width, place.y + place.yOfHeight * size.height));
    bubble->setPlacement(place.side, place.alignment);
    bubble->setPanelSize(200.0f, 200.0f);
    bubble->layoutPanel();
    bubble->pinOpen();
    bubble->startPulse();
    // As a child the bubble follows its target, and its position above is in the target's own
    // coordinates.
    target->addChildWithZAndTag(bubble, place.z, kTutorialBubbleTag);
    tutorial->addHintNode(step, bubble);
}
