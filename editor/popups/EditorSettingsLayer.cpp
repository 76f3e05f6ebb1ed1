/*
 * Shows the editor's settings panel: a scrolling list with sliders for the UI scale and the clone
 * offset and a toggle for the advanced properties. The controls' handlers change the values in
 * memory at once and set sEditorSettingsDirty; close() then writes the file once, before the slide
 * out. update() steps the slide, and its end wakes the parent menu and removes the panel. Touches
 * are shared out between the layer, which claims those outside the list, and the list itself,
 * where a long enough scroll takes the touch away from the controls.
 */
#include "editor/popups/EditorSettingsLayer.h"

#include "editor/popups/EditorControlTouches.h"
#include "editor/popups/EditorPopupFrame.h"
#include "editor/popups/EditorSettings.h"
#include "editor/popups/EditorSubMenuHost.h"
#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/core/input/TargetedTouchHandler.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "services/localisation/Localisation.h"
#include "services/util/LayoutLoading.h"
#include "ui/controls/ControlSlider.h"
#include "ui/controls/ControlToggle.h"
#include "ui/controls/Scale9Sprite.h"
#include "ui/scroll/ScrollBar.h"
#include "ui/scroll/ScrollView.h"

#include <algorithm>
#include <vector>

using engine::Node;
using engine::Point;

namespace {

// Caps the step of the slide, so one slow frame can't carry the panel through the whole animation.
constexpr float kSettingsLongestFrame = 0.05f;
// A scroll of the list takes the touches from the controls once its touch has gone this far from
// where it began (35 points, squared).
constexpr float kDragCancelDistanceSquared = 1225.0f;

// Fits a label to the width (its bounding box, by a uniform scale of its content width).
void fitSettingsLabel(Node* label, float width) {
    // Only shrinks, never enlarges. The bounding box shows the width at the present scale, but the
    // new scale comes from the unscaled content width: a label 400 wide that must fit 200 gets
    // 0.5. The check for zero prevents a division by zero on an empty label.
    const float contentWidth = label->getContentSize().width;
    if (label->getBoundingBox().size.width > width && contentWidth > 0.0f)
        label->setScale(width / contentWidth);
}

// Gives null when a sprite or the slider can't be made; buildRows then leaves that row without its
// control. The value is set after the limits, so it is judged against the slider's real range, and
// before buildRows attaches a handler, so filling in the value does not count as a change by the
// player.
engine::ui::ControlSlider* makeSettingsSlider(float minimum, float maximum, float value) {
    engine::Sprite* track = engine::Sprite::createWithFrameName("editor/scale-slider.png");
    engine::Sprite* progress = engine::Sprite::createWithFrameName("editor/scale-slider.png");
    engine::Sprite* thumb = engine::Sprite::createWithFrameName("editor/scale-button.png");
    if (!track || !progress || !thumb)
        return nullptr;
    engine::ui::ControlSlider* slider = engine::ui::ControlSlider::create(track, progress, thumb);
    if (!slider)
        return nullptr;
    slider->setMinimumValue(minimum);
    slider->setMinimumAllowedValue(minimum);
    slider->setMaximumValue(maximum);
    slider->setMaximumAllowedValue(maximum);
    // Keeps the thumb within the ends of the track.
    slider->setThumbInsideTrack(true);
    // Half a thumb beside the track and three quarters of one around it.
    slider->touchAreaFactor = 0.75f;
    slider->setValue(value);
    return slider;
}

} // namespace

EditorSettingsLayer* EditorSettingsLayer::create(bool& advancedProperties, bool& tutorialCompleted) {
    return engine::initAndAutorelease(new EditorSettingsLayer(advancedProperties, tutorialCompleted),
                                      [](EditorSettingsLayer* layer) { return layer->init(); });
}

bool EditorSettingsLayer::init() {
    if (!Layer::init())
        return false;
    // One-by-one mode lets onTouchBegan decide touch by touch whether the layer claims it, and
    // swallowsTouches keeps a claimed touch from handlers that come later in the order.
    setTouchMode(kTouchOneByOne);
    setTouchPriority(kTouchPriority);
    swallowsTouches = true;
    setTouchEnabled(true);
    setKeypadEnabled(true);

    m_root = addEditorPopupLayout(this, *this, "editor-menu-settings.ccbi", 0);
    if (!m_root)
        return false;
    addEditorPopupBackIcon(this, m_root, kBackMenuTouchPriority);

    Node* frame = m_root->findChildByTag(kFrameTag);
    Node* inner = innerArea();
    // Without an inner area the size is 0 by 0, and the panel is still built, only with no room
    // for its list.
    const engine::Size innerSize = inner ? inner->getContentSize() : engine::Size(0.0f, 0.0f);
    if (Node* title = frame ? frame->findChildByTag(kTitleTag) : nullptr)
        fitSettingsLabel(title, 0.65f * innerSize.width);

    m_rows = engine::Layer::create();
    m_rows->setContentSize(innerSize);
    // m_rows is the container that the scroll view moves, so it has to exist first. Its final
    // height is known only after buildRows.
    m_scrollView = engine::ui::ScrollView::create(innerSize, m_rows);
    if (m_scrollView) {
        m_scrollView->setDirection(engine::ui::ScrollView::kDirectionVertical);
        m_scrollView->setClippingToBounds(true);
        m_scrollView->setPosition(Point(0.0f, 0.0f));
        m_scrollView->setDelegate(this);
        m_scrollView->setTouchPriority(kScrollTouchPriority);
        if (frame)
            frame->addChildWithZAndTag(m_scrollView, 1, 0);
    }
    buildRows();
    if (m_scrollView) {
        // Compared after buildRows has set the real height. A list that fits gets no scroll bar,
        // and its scroll view takes no touches, so it can't be dragged about.
        if (m_rows->getContentSize().height > innerSize.height) {
            if (engine::ui::Scale9Sprite* thumb =
                    engine::ui::Scale9Sprite::create("UI Assets/scrollbar.png")) {
                thumb->setColor(engine::Color3B{166, 166, 166});
                if (engine::ui::ScrollBar* bar = engine::ui::ScrollBar::create(thumb))
                    bar->attachToScrollView(m_scrollView, 10.0f, 10.0f, 10.0f, 10.0f);
            }
        } else {
            m_scrollView->setTouchEnabled(false);
        }
    }

    startMenuAnimation(0.0f, kIn);
    // Without it update() is not called, and neither the slide in nor the slide out would move.
    scheduleUpdate();
    return true;
}

// Looks the area up anew on each call and gives null when the layout lacks the frame or the area;
// callers must check.
Node* EditorSettingsLayer::innerArea() const {
    Node* frame = m_root ? m_root->findChildByTag(kFrameTag) : nullptr;
    return frame ? frame->findChildByTag(kInnerAreaTag) : nullptr;
}

// Empties the list and builds it from the settings in force. y is the place of the next row and
// moves down from the inner area's height, while total adds up the same steps and becomes the
// list's height at the end.
void EditorSettingsLayer::buildRows() {
    if (!m_rows)
        return;
    m_rows->removeAllChildrenWithCleanup(true);
    // Only the height is reset; the width stays, since the rows are centred and fitted by it.
    m_rows->setContentSize(engine::Size(m_rows->getContentSize().width, 0.0f));
    const float width = m_rows->getContentSize().width;
    Node* inner = innerArea();
    float y = inner ? inner->getContentSize().height : 0.0f;
    float total = 0.0f;

    auto addTitle = [&](const char* key) {
        engine::LabelBMFont* label = engine::LabelBMFont::create(localizedText(key), localizedFontFile());
        if (!label)
            return;
        label->setColor(engine::Color3B{99, 92, 41});
        label->setAnchorPoint(Point(0.5f, 1.0f));
        // The base scale is set before the fitting, which replaces it only if the title is still
        // wider than 80% of the list.
        label->setScale(0.65f);
        fitSettingsLabel(label, 0.8f * width);
        label->setPosition(Point(width / 2, y));
        m_rows->addChild(label);
        // Measured after the fitting, so a shrunken title takes less room. One that is 20 points
        // high moves the next row down by 35.
        const float step = label->getBoundingBox().size.height + 15.0f;
        y -= step;
        total += step;
    };
    // A null control is skipped and uses no height, so the rows below it move up.
    auto addControl = [&](engine::Layer* control, int32_t zOrder) {
        if (!control)
            return;
        control->setPosition(Point(width / 2, y));
        control->setAnchorPoint(Point(0.5f, 0.5f));
        control->setTouchPriority(kControlTouchPriority);
        m_rows->addChildWithZ(control, zOrder);
        // Each control uses its own height and 25 points more.
        const float step = control->getBoundingBox().size.height + 25.0f;
        y -= step;
        total += step;
    };

    addTitle("EDITOR_UI_SCALE");
    m_uiScaleSlider = makeSettingsSlider(0.5f, 3.0f, sEditorUiScale);
    if (m_uiScaleSlider)
        m_uiScaleSlider->addTargetWithActionForControlEvents(
            this, static_cast<engine::ui::ControlHandler>(&EditorSettingsLayer::onUiScaleChanged),
            engine::ui::ControlEventValueChanged);
    addControl(m_uiScaleSlider, 10);

    addTitle("EDITOR_CLONE_OFFSET");
    m_cloneOffsetSlider = makeSettingsSlider(0.0f, 1.0f, sEditorCloneOffset);
    if (m_cloneOffsetSlider)
        m_cloneOffsetSlider->addTargetWithActionForControlEvents(
            this, static_cast<engine::ui::ControlHandler>(&EditorSettingsLayer::onCloneOffsetChanged),
            engine::ui::ControlEventValueChanged);
    addControl(m_cloneOffsetSlider, 10);

    addTitle("EDITOR_ADVANCED_PROPERTIES");
    engine::Sprite* off = engine::Sprite::createWithFrameName("UI Assets/properties-off.png");
    engine::Sprite* on = engine::Sprite::createWithFrameName("UI Assets/properties-on.png");
    // Needs both sprites; without them m_advancedToggle is null and the row has only its title.
    // The toggle starts in the state of m_advancedProperties.
    m_advancedToggle = off && on ? engine::ui::ControlToggle::create(off, on, m_advancedProperties) : nullptr;
    if (m_advancedToggle)
        m_advancedToggle->addTargetWithActionForControlEvents(
            this, static_cast<engine::ui::ControlHandler>(&EditorSettingsLayer::onAdvancedPropertiesToggled),
            engine::ui::ControlEventValueChanged);
    addControl(m_advancedToggle, 0);

    // The scroll view is told the same size as the container, so that its scrolling range matches
    // the rows just built.
    m_rows->setContentSize(engine::Size(width, total));
    if (m_scrollView)
        m_scrollView->setContentSize(m_rows->getContentSize());
}

// An event that brings the value already in force is ignored, so it neither marks the file for
// writing nor asks for a rebuild. The panel width and the control scale are not recomputed here;
// sEditorUiScaleChanged announces the change.
void EditorSettingsLayer::onUiScaleChanged(engine::Object*, uint32_t) {
    if (!m_uiScaleSlider || m_uiScaleSlider->getValue() == sEditorUiScale)
        return;
    sEditorUiScale = m_uiScaleSlider->getValue();
    sEditorUiScaleChanged = true;
    sEditorSettingsDirty = true;
}

// Needs no rebuild of the panels, so only the dirty flag is set.
void EditorSettingsLayer::onCloneOffsetChanged(engine::Object*, uint32_t) {
    if (!m_cloneOffsetSlider || m_cloneOffsetSlider->getValue() == sEditorCloneOffset)
        return;
    sEditorCloneOffset = m_cloneOffsetSlider->getValue();
    sEditorSettingsDirty = true;
}

void EditorSettingsLayer::onAdvancedPropertiesToggled(engine::Object*, uint32_t) {
    sEditorSettingsDirty = true;
    // Copied from the toggle because close() saves m_advancedProperties and does not ask the
    // control.
    if (m_advancedToggle)
        m_advancedProperties = m_advancedToggle->isOn;
}

void EditorSettingsLayer::close() {
    // Ignores a press while the panel slides, so the settings are saved and the slide out started
    // only once.
    if (menuAnimationDirection() != kIdle)
        return;
    // Dragging a slider can change its value many times; the file is written once here, and not at
    // all if nothing changed.
    if (sEditorSettingsDirty) {
        saveEditorSettings(m_advancedProperties, m_tutorialCompleted);
        sEditorSettingsDirty = false;
    }
    startMenuAnimation(0.0f, kOut);
}

void EditorSettingsLayer::backPressed(engine::Object*) {
    close();
}

void EditorSettingsLayer::onButtonUp(int, engine::PadButton button) {
    if (button == engine::PadButton::Back)
        close();
}

// Sends the system's back key (code 1) the same way as the pad's Back button.
void EditorSettingsLayer::onSystemKey(int code) {
    if (code == 1)
        onButtonUp(0, engine::PadButton::Back);
}

void EditorSettingsLayer::update(float dt) {
    // The end of the slide out removes the panel: it stays alive to the end of this step.
    retain();
    stepMenuAnimation(std::min(dt, kSettingsLongestFrame));
    release();
}

void EditorSettingsLayer::onMenuAnimationFinished(int direction) {
    // The slide in also ends here, and the panel must stay then.
    if (direction != kOut)
        return;
    // The parent is asked before the removal, after which getParent() would no longer lead to the
    // menu.
    if (auto* host = dynamic_cast<EditorSubMenuHost*>(getParent()))
        host->resumeFromSubMenu();
    removeFromParentWithCleanup(true);
}

// True claims the touch for the layer, which keeps it from what lies under the panel. A touch
// inside the list returns false and is left to the other handlers. A hidden root claims nothing; a
// layout without an inner area claims every touch.
bool EditorSettingsLayer::onTouchBegan(engine::Touch* touch, void*) {
    // A new touch starts with a clean flag, so an earlier scroll can't stop this one from
    // cancelling the controls.
    m_dragged = false;
    if (!m_root || !m_root->isVisible())
        return false;
    Node* inner = innerArea();
    if (!inner)
        return true;
    const engine::Size size = inner->getContentSize();
    const Point low = inner->convertToWorldSpace(Point(0.0f, 0.0f));
    const Point high = inner->convertToWorldSpace(Point(size.width, size.height));
    // The minimum and the absolute difference give a proper rectangle even if the conversion swaps
    // the corners: (400, 50) and (100, 250) give the origin (100, 50) and the size 300 by 200.
    const engine::Rect area(std::min(low.x, high.x), std::min(low.y, high.y), std::abs(high.x - low.x),
                            std::abs(high.y - low.y));
    return !area.containsPoint(touch->getLocation());
}

void EditorSettingsLayer::onTouchEnded(engine::Touch*, void*) {
    m_dragged = false;
}

void EditorSettingsLayer::scrollViewScrolled(engine::ui::ScrollView* view) {
    // Once the controls have lost their touch there is nothing more to cancel until the flag is
    // cleared.
    if (m_dragged || !view)
        return;
    // The list can also move with no touch held by the scroll view; then there is no distance to
    // measure.
    engine::Touch* touch = claimedTouchOf(view);
    if (!touch)
        return;
    const Point now = touch->getLocation();
    const Point start = touch->getStartLocation();
    const float dx = now.x - start.x;
    const float dy = now.y - start.y;
    // The squares are compared, which saves a root. A move of (21, 28) gives 441 + 784 = 1225,
    // exactly the limit, and does not cancel yet; anything further does.
    if (dx * dx + dy * dy > kDragCancelDistanceSquared)
        cancelMenuTouches();
}

// Makes the controls in the list drop their touches, so a finger that scrolls past a slider or the
// toggle does not change it. The flag keeps scrollViewScrolled from repeating this at every
// movement.
void EditorSettingsLayer::cancelMenuTouches() {
    cancelControlTouches(m_rows);
    m_dragged = true;
}

// The back button is the only menu item handled here; the sliders and the toggle get their
// handlers in buildRows.
engine::MenuSelector EditorSettingsLayer::resolveMenuItemSelector(engine::Object*, const std::string& name) {
    return name == "backPressed:" ? static_cast<engine::MenuSelector>(&EditorSettingsLayer::backPressed)
                                  : nullptr;
}
