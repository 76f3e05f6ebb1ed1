#pragma once

#include "engine/core/base/TimeOfDay.h"
#include "engine/scene/node/Layer.h"
#include "engine/scene/textures/Color3B.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuAnimator.h"
#include "ui/screens/MenuPadNavigator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class LayerColor;
class MenuItemLabel;
class Touch;
} // namespace engine

namespace engine::ui {

// The game's modal popup: a title, a message and up to three buttons from "menu-popup.ccbi",
// sliding in from above over a dimmed screen, keeping every touch from the layers below, driven by
// touch, keys and controllers, and sliding out before it removes itself. Its loading form, from
// "loading-popup.ccbi", turns a spinner until its owner takes it away.
class PopupLayer : public Layer, public MenuAnimator, public MenuPadNavigator, public LayoutSelectorResolver {
public:
    // The event value every callback gets.
    static constexpr uint32_t kCallbackEvent = 256;
    // The navigator's tag of the close button of a popup without a callback.
    static constexpr int kCloseButtonTag = 537;
    // The touch priority of the popup and of its buttons' menus: above every screen's.
    static constexpr int32_t kTouchPriority = -129;
    // The tag of the layout document's root.
    static constexpr int32_t kLayoutRootTag = 0;

    // A message popup. Without a target it has no callback and shows a single close button; with one,
    // the buttons added by addButton call the handler on the target with (the button's item, 256).
    // Null when the layout cannot be read.
    static PopupLayer* create(const std::string& title, const std::string& message, Object* target,
                              LayoutControlSelector handler, bool dim);
    // The loading popup: a spinner, no buttons, always dimmed; back does nothing.
    static PopupLayer* createLoading();

    ~PopupLayer() override;

    // Shows button n (0, 1 or 2) with the text; it calls the callback and closes the popup. False for
    // another n or a button that is already made.
    bool addButton(const std::string& text, int n);
    // Links the visible buttons from left to right for the pad and focuses button n.
    void linkButtons(int n);
    // Closes the popup (once it is fully in); with backCallsBack also calls the callback.
    void backPressed(Object* sender);

    void update(float dt) override;
    bool onTouchBegan(Touch* touch, void* event) override;
    void onTouchMoved(Touch* touch, void* event) override;
    void onTouchEnded(Touch* touch, void* event) override;
    void onTouchCancelled(Touch* touch, void* event) override;
    void onSystemKey(int code) override;
    void onButtonDown(int player, engine::PadButton button) override;
    void onMenuAnimationFinished(int direction) override;
    void onMenuAnimationStarted(int direction) override;
    void onPadItemActivated(int tag, engine::PadButton key) override;
    MenuSelector resolveMenuItemSelector(Object* target, const std::string& name) override;
    LayoutControlSelector resolveControlSelector(Object* target, const std::string& name) override;

    // The root of the layout document, the dimming layer and the spinner (null when absent).
    Node* layoutRoot() const { return findChildByTag(kLayoutRootTag); }
    LayerColor* dimLayer() const { return m_dim; }
    Node* spinner() const { return m_spinner; }
    int pressedIndex() const { return m_pressed; }

    // The back key and back button close the popup.
    bool backCloses = false;
    // Closing through back also calls the callback, with a null sender.
    bool backCallsBack = false;
    // A tap that starts and ends outside every touch button closes the popup as back does.
    bool tapOutsideCloses = false;

    // The dimming colour of a time of day (0 dawn, 1 day, 2 dusk; anything else, including no
    // running level, the night's).
    static Color3B dimColorFor(TimeOfDay timeOfDay);

protected:
    using TouchButtonHandler = void (PopupLayer::*)(Object* sender);
    struct TouchButton {
        Node* node; // a descendant of the popup
        TouchButtonHandler handler;
    };

    PopupLayer() = default;
    bool initMessage(const std::string& title, const std::string& message, Object* target,
                     LayoutControlSelector handler, bool dim);
    bool initLoading();
    // Nodes of subclasses that act as buttons through the popup's own touch handling.
    void addTouchButton(Node* node, TouchButtonHandler handler);

private:
    // The layer's own set-up, shared by both kinds: every touch at the popup's priority, swallowed,
    // and the keys.
    bool initLayerTakingInput();
    Node* loadAndPlace(const std::string& name);
    void addDimLayer();
    // Takes a button's label out of its node into a label item in a new menu at the label's place.
    MenuItemLabel* wrapButtonLabel(Node* button, MenuSelector handler, float maxWidth);
    void onButtonItem(Object* sender);
    void onCloseItem(Object* sender);
    void close();
    int hitTest(const Point& point);

    struct Callback {
        LayoutControlSelector handler = nullptr;
        Object* target = nullptr;
        uint32_t event = kCallbackEvent;
    };
    bool m_hasCallback = false;
    Callback m_callback;
    LayerColor* m_dim = nullptr;
    Node* m_spinner = nullptr;
    std::vector<TouchButton> m_touchButtons;
    Touch* m_trackedTouch = nullptr;
    int m_pressed = -1;
};

} // namespace engine::ui
