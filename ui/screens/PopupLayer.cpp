/*
 * Builds a modal popup from a layout document and runs it from slide-in to removal. Both init
 * forms set up input, load the layout, start the inward animation and schedule update, which steps
 * the slide and fades the dimming layer along with it. Buttons, keys, the pad and outside taps
 * lead to close, which only starts the outward animation; the animator's finished callback then
 * takes the popup out of its parent or the director's overlay. Buttons have to be added before
 * linkButtons runs, since it passes over hidden ones.
 */
#include "ui/screens/PopupLayer.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/input/Touch.h"
#include "engine/core/math/AffineTransform.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemLabel.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/text/LabelProtocol.h"
#include "ui/screens/LabelFitting.h"
#include "ui/screens/ToolkitLayouts.h"

namespace engine::ui {

namespace {

constexpr float kSlideOffset = 800.0f;
constexpr float kTextWidth = 600.0f;
constexpr float kButtonWidth = 250.0f;
constexpr float kCloseButtonWidth = 200.0f;
// Layout tags: the root's title, message and first button; a button's label and background.
constexpr int32_t kTitleTag = 0;
constexpr int32_t kMessageTag = 1;
constexpr int32_t kFirstButtonTag = 2;
constexpr int32_t kSpinnerTag = 0;
constexpr int32_t kButtonLabelTag = 0;
constexpr int32_t kButtonBackgroundTag = 1;

// A label of the document replaced by the text in the current language's font, shrunk whole (both
// scales, so that its letters keep their shape) to the popup's text width, centred.
void showText(Node* root, int32_t tag, const std::string& text) {
    Node* label = root->findChildByTag(tag);
    if (!label)
        return;
    replaceLabelWithBMFont(label, text, 0.0f);
    const float width = label->getBoundingBox().size.width;
    if (width > kTextWidth) {
        // The measured width already includes the label's scale, so the factor multiplies that
        // scale: a label 800 wide at scale 0.5 gets 600 / 800 = 0.75 and ends at 0.375.
        const float factor = kTextWidth / width;
        label->setScaleX(label->getScaleX() * factor);
        label->setScaleY(label->getScaleY() * factor);
    }
    if (auto* font = dynamic_cast<LabelBMFont*>(label))
        font->setAlignment(LabelBMFont::alignmentCenter);
}

} // namespace

PopupLayer* PopupLayer::create(const std::string& title, const std::string& message, Object* target,
                               LayoutControlSelector handler, bool dim) {
    return initAndAutorelease(new PopupLayer(), [&](PopupLayer* popup) {
        return popup->initMessage(title, message, target, handler, dim);
    });
}

PopupLayer* PopupLayer::createLoading() {
    return initAndAutorelease(new PopupLayer(), [](PopupLayer* popup) { return popup->initLoading(); });
}

PopupLayer::~PopupLayer() = default;

Color3B PopupLayer::dimColorFor(TimeOfDay timeOfDay) {
    switch (timeOfDay) {
    case TimeOfDay::Dawn:
        return Color3B{240, 218, 113};
    case TimeOfDay::Day:
        return Color3B{175, 215, 91};
    case TimeOfDay::Dusk:
        return Color3B{255, 121, 112};
    default:
        return Color3B{159, 192, 251};
    }
}

Node* PopupLayer::loadAndPlace(const std::string& name) {
    // Read as the game reads every layout, whatever was read before.
    Node* root = loadToolkitLayout(name, this);
    const Size window = engineWindowSize();
    if (!root)
        return nullptr;
    root->setPosition(Point(window.width * 0.5f, window.height * 0.5f));
    // layoutRoot finds the document by this tag, so addButton and linkButtons depend on it.
    addChildWithZAndTag(root, 0, kLayoutRootTag);
    addAnimatedNode(root, 0.0f, kSlideOffset);
    setContentSize(root->getContentSize());
    return root;
}

void PopupLayer::addDimLayer() {
    // The running level's time of day; without a level the night's colour.
    const TimeOfDay timeOfDay = engineHooks().timeOfDay ? engineHooks().timeOfDay() : TimeOfDay::None;
    const Color3B colour = dimColorFor(timeOfDay);
    const Size window = engineWindowSize();
    m_dim =
        LayerColor::createWithSize(Color4B{colour.r, colour.g, colour.b, 255}, window.width, window.height);
    m_dim->setAnchorPoint(Point(0.0f, 0.0f));
    // Starts invisible; update raises the opacity with the progress of the slide.
    m_dim->setOpacity(0);
    m_dim->setIgnoreAnchorForPosition(false);
    m_dim->setPosition(Point(0.0f, 0.0f));
    // Below the layout root, which sits at 0, so the dimming never covers the popup's own content.
    addChildWithZ(m_dim, -1);
}

bool PopupLayer::initLayerTakingInput() {
    if (!Layer::init())
        return false;
    setTouchMode(kTouchOneByOne);
    setTouchPriority(kTouchPriority);
    swallowsTouches = true;
    setTouchEnabled(true);
    setKeypadEnabled(true);
    return true;
}

bool PopupLayer::initMessage(const std::string& title, const std::string& message, Object* target,
                             LayoutControlSelector handler, bool dim) {
    if (!initLayerTakingInput())
        return false;
    // Only message popups set this; the loading form keeps the default false and so ignores back.
    backCloses = true;
    if (target) {
        m_hasCallback = true;
        // The target is kept as a plain pointer without a retain, so it must stay alive for as
        // long as the popup can still call it.
        m_callback = Callback{handler, target, kCallbackEvent};
    }
    setIgnoreAnchorForPosition(true);
    Node* root = loadAndPlace("menu-popup.ccbi");
    if (!root)
        return false;
    showText(root, kTitleTag, title);
    showText(root, kMessageTag, message);
    // Every button starts hidden and addButton reveals the ones in use. A layout with fewer than
    // three is accepted.
    for (int n = 0; n < 3; ++n)
        if (Node* button = root->findChildByTag(kFirstButtonTag + n))
            button->setVisible(false);

    // Without a target the second button, tag 2 + 1 = 3, becomes the close button and keeps the
    // text the layout gave it.
    if (!target) {
        Node* button = root->findChildByTag(kFirstButtonTag + 1);
        if (button) {
            button->setVisible(true);
            if (wrapButtonLabel(button, static_cast<MenuSelector>(&PopupLayer::onCloseItem),
                                kCloseButtonWidth)) {
                addItem(button, kCloseButtonTag, 0.0f, 1.0f);
                // The null target makes onPadItemActivated skip the callback path and decide by
                // the tag, which closes the popup.
                addLink(button, kLinkActivate, kKeyActivate, nullptr);
            }
        }
    }
    if (dim)
        addDimLayer();
    startMenuAnimation(0.0f, kIn);
    scheduleUpdate();
    return true;
}

bool PopupLayer::initLoading() {
    if (!initLayerTakingInput())
        return false;
    setIgnoreAnchorForPosition(true);
    Node* root = loadAndPlace("loading-popup.ccbi");
    if (!root)
        return false;
    // May be null when the document has no such child; update then leaves out the rotation.
    m_spinner = root->findChildByTag(kSpinnerTag);
    addDimLayer();
    startMenuAnimation(0.0f, kIn);
    scheduleUpdate();
    return true;
}

MenuItemLabel* PopupLayer::wrapButtonLabel(Node* button, MenuSelector handler, float maxWidth) {
    Node* label = button->findChildByTag(kButtonLabelTag);
    if (!label)
        return nullptr;
    const Point place = label->getPosition();
    // The button may hold the last reference to the label, so this one keeps it alive between its
    // removal and the creation of the item around it.
    label->retain();
    button->removeChildWithCleanup(label, false);
    MenuItemLabel* item = MenuItemLabel::create(label, this, handler);
    label->release();
    if (!item)
        return nullptr;
    item->setAnchorPoint(Point(0.5f, 0.5f));
    item->setZoomOnSelect(false);
    fitButtonToLabel(button->findChildByTag(kButtonBackgroundTag), item, maxWidth);
    Menu* menu = Menu::createWithItem(item);
    menu->setAnchorPoint(Point(0.5f, 0.5f));
    // The menu takes over the label's old place in the button, and the label itself goes to the
    // origin so that the offset is not applied twice.
    menu->setPosition(place);
    label->setPosition(Point(0.0f, 0.0f));
    // The popup claims and swallows every touch at this priority, so a menu with a later one would
    // not get its taps.
    menu->setTouchPriority(kTouchPriority);
    button->addChild(menu);
    item->enlargeHitRect(1.0f);
    return item;
}

bool PopupLayer::addButton(const std::string& text, int n) {
    Node* root = layoutRoot();
    if (n < 0 || n > 2 || !root)
        return false;
    Node* button = root->findChildByTag(kFirstButtonTag + n);
    if (!button)
        return false;
    // Wrapping moves the label out of the button and into a menu item, so a second call for the
    // same n finds no label here and returns false.
    auto* label = dynamic_cast<LabelProtocol*>(button->findChildByTag(kButtonLabelTag));
    if (!label)
        return false;
    button->setVisible(true);
    // The text has to be in place before the wrapping, which fits the button to the label.
    label->setText(text);
    MenuItemLabel* item =
        wrapButtonLabel(button, static_cast<MenuSelector>(&PopupLayer::onButtonItem), kButtonWidth);
    if (!item)
        return false;
    // All buttons report the same event value, so this tag is what lets the handler tell the
    // senders apart.
    item->setTag(n);
    addItem(button, n, 0.0f, 1.0f);
    // With the item as target, activation by pad hands the callback the same sender as a tap.
    addLink(button, kLinkActivate, kKeyActivate, item);
    return true;
}

// Hidden buttons are passed over and the ends do not wrap: with 0 and 2 visible, right on 0 goes
// to 2 and left on 2 goes back to 0. An n that is out of range or hidden still links the others
// but moves no focus.
void PopupLayer::linkButtons(int n) {
    Node* root = layoutRoot();
    if (!root)
        return;
    Node* previous = nullptr;
    for (int i = 0; i < 3; ++i) {
        Node* button = root->findChildByTag(kFirstButtonTag + i);
        if (!button || !button->isVisible())
            continue;
        if (i == n) {
            if (!isItem(button)) {
                addItem(button, i, 0.0f, 1.0f);
                addLink(button, kLinkActivate, kKeyActivate, nullptr);
            }
            focusItem(button);
        }
        if (previous) {
            addLink(button, kLinkMove, kKeyLeft, previous);
            addLink(previous, kLinkMove, kKeyRight, button);
        }
        previous = button;
    }
}

// Only starts the slide-out; the popup stays in the scene until onMenuAnimationFinished gets kOut.
void PopupLayer::close() {
    startMenuAnimation(0.0f, kOut);
}

void PopupLayer::onButtonItem(Object* sender) {
    // Dropping the pad items first keeps the pad from activating a button again while the handler
    // runs or the popup slides out.
    clearItems();
    if (sender && m_hasCallback && m_callback.target && m_callback.handler)
        (m_callback.target->*m_callback.handler)(sender, m_callback.event);
    close();
}

void PopupLayer::onCloseItem(Object*) {
    close();
}

void PopupLayer::backPressed(Object*) {
    // Only a resting popup reacts, so repeated back presses during the slide-out cannot call the
    // callback again.
    if (menuAnimationDirection() != kIdle)
        return;
    clearItems();
    if (backCallsBack && m_hasCallback && m_callback.target && m_callback.handler)
        (m_callback.target->*m_callback.handler)(nullptr, m_callback.event);
    close();
}

void PopupLayer::onPadItemActivated(int tag, engine::PadButton) {
    // Takes the item's first link for the activate link, so that one has to be added before the
    // move links of linkButtons. The record must not be used after onButtonItem, which clears the
    // items.
    const Item* focused = item(focusedItem());
    if (focused && !focused->links.empty() && focused->links.front().target) {
        onButtonItem(focused->links.front().target);
        return;
    }
    if (tag == kCloseButtonTag)
        close();
}

void PopupLayer::onSystemKey(int code) {
    if (code == 1 && backCloses && !locked)
        backPressed(nullptr);
}

void PopupLayer::onButtonDown(int player, engine::PadButton button) {
    // The back button is used up here even when it may not close the popup, so the navigator does
    // not receive it.
    if (button == kKeyBack) {
        if (backCloses && !locked)
            backPressed(nullptr);
        return;
    }
    handlePadKey(player, button);
}

void PopupLayer::onMenuAnimationStarted(int) {
    // Holds for both directions. Only the end of the slide-in unlocks, so a closing popup stays
    // deaf to keys until it is gone.
    locked = true;
}

void PopupLayer::onMenuAnimationFinished(int direction) {
    if (direction == kIn) {
        locked = false;
        return;
    }
    if (direction != kOut)
        return;
    Director* director = Director::instance();
    // The popup lives either as a child of some node or as the director's overlay, and each needs
    // its own way out.
    if (director->getOverlayNode() != this) {
        removeFromParentWithCleanup(true);
    } else {
        // The overlay may hold the last reference.
        retain();
        director->setOverlayNode(nullptr);
        // No parent removes the popup with cleanup on this path, so it stops its own update and
        // leaves the scene by hand.
        unscheduleUpdate();
        onExit();
        release();
    }
}

void PopupLayer::update(float dt) {
    // The end of the slide-out may take the popup from its parent, and with it the last reference.
    retain();
    const float progress = stepMenuAnimation(dt);
    if (m_dim) {
        // Full progress gives 0.3 * 255 = 76.5, cut to 76, and half progress gives 38. The setter
        // is called only when the whole number changes.
        const auto opacity = static_cast<uint8_t>(static_cast<int>(progress * 0.3f * 255.0f));
        if (opacity != m_dim->getOpacity())
            m_dim->setOpacity(opacity);
    }
    updateHighlights(dt);
    for (size_t i = 0; i < m_touchButtons.size(); ++i) {
        Node* node = m_touchButtons[i].node;
        // Each update covers a fifth of the remaining distance, whatever dt is: a button pressed
        // at 1.0 goes to 1.02, then 1.036, towards 1.1.
        const float target = static_cast<int>(i) == m_pressed ? 1.1f : 1.0f;
        node->setScale(node->getScale() + (target - node->getScale()) * 0.2f);
    }
    if (m_spinner)
        m_spinner->setRotation(m_spinner->getRotation() + 5.0f / 3.0f);
    release();
}

void PopupLayer::addTouchButton(Node* node, TouchButtonHandler handler) {
    // The position in this list is the index that hitTest returns and m_pressed holds.
    if (node)
        m_touchButtons.push_back(TouchButton{node, handler});
}

// Expects a world position. The transform brings in the scale and place of the node and its
// parents, so the enlarged pressed button is also hit as enlarged. Where buttons overlap the one
// added first wins; -1 means none.
int PopupLayer::hitTest(const Point& point) {
    for (size_t i = 0; i < m_touchButtons.size(); ++i) {
        Node* node = m_touchButtons[i].node;
        if (!node->isVisible())
            continue;
        const Size& size = node->getContentSize();
        const Rect box = rectApplyAffineTransform(Rect(0.0f, 0.0f, size.width, size.height),
                                                  node->getNodeToWorldTransform());
        if (box.containsPoint(point))
            return static_cast<int>(i);
    }
    return -1;
}

bool PopupLayer::onTouchBegan(Touch* touch, void*) {
    // Further fingers are claimed as well, which keeps them from the layers below, but only the
    // first one is tracked.
    if (m_trackedTouch)
        return true;
    m_trackedTouch = touch;
    m_pressed = hitTest(touch->getLocation());
    return true;
}

void PopupLayer::onTouchMoved(Touch* touch, void*) {
    if (touch == m_trackedTouch)
        m_pressed = hitTest(touch->getLocation());
}

void PopupLayer::onTouchEnded(Touch* touch, void*) {
    if (touch != m_trackedTouch)
        return;
    m_trackedTouch = nullptr;
    // The release counts only when it hits the same index as the last begin or move, with -1
    // standing for outside every touch button. The tracked state is reset before any handler runs.
    const int hit = hitTest(touch->getLocation());
    const int pressed = m_pressed;
    m_pressed = -1;
    if (hit != pressed)
        return;
    if (hit >= 0)
        (this->*m_touchButtons[static_cast<size_t>(hit)].handler)(nullptr);
    else if (tapOutsideCloses && backCloses)
        backPressed(nullptr);
}

void PopupLayer::onTouchCancelled(Touch* touch, void*) {
    if (touch == m_trackedTouch)
        m_trackedTouch = nullptr;
}

MenuSelector PopupLayer::resolveMenuItemSelector(Object*, const std::string& name) {
    // The name must match exactly, including the colon; any other gives null.
    return name == "backPressed:" ? static_cast<MenuSelector>(&PopupLayer::backPressed) : nullptr;
}

LayoutControlSelector PopupLayer::resolveControlSelector(Object*, const std::string&) {
    return nullptr;
}

} // namespace engine::ui
