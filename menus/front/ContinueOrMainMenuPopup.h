#pragma once

#include "engine/core/math/Point.h"
#include "engine/scene/node/Layer.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuPadNavigator.h"

#include <cstdint>
#include <map>
#include <string>

// Stands in the main menu's place at start-up when the save names an unfinished story level as the
// last one played: continue that level at once, or go to the main menu. It slides down from above the
// window over the backdrop world, tinting the world while shown, and on the main-menu choice slides
// back up and puts a new main-menu layer (z 1, tag 6) in its place.
//
// Children: the layout root "continue-or-main-menu-popup.ccbi" (z 0, tag 101): child 0 the main-menu
// button, child 1 the continue button, child 5 the message.
class ContinueOrMainMenuPopup : public engine::Layer,
                                public engine::ui::LayoutSelectorResolver,
                                public engine::ui::MenuPadNavigator {
public:
    static constexpr int32_t kRootTag = 101;
    static constexpr int32_t kMainMenuButtonTag = 0;
    static constexpr int32_t kContinueButtonTag = 1;
    static constexpr int32_t kMessageTag = 5;
    static constexpr float kMessageWidth = 490.0f;
    static constexpr float kButtonTextWidth = 300.0f;
    // A button's text also keeps this far inside each side of its button (the button node's
    // content width), so that it never runs past the button's picture.
    static constexpr float kButtonTextMargin = 16.0f;
    static constexpr float kSlideSeconds = 0.25f;

    static ContinueOrMainMenuPopup* create();

    bool init() override;
    void update(float dt) override;
    void onEnter() override;

    void continuePressed(engine::Object* sender);
    void mainMenuPressed(engine::Object* sender);

    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }
    void onPadItemActivated(int tag, engine::PadButton key) override;
    void onSystemKey(int code) override;
    void onButtonDown(int player, engine::PadButton button) override;

    bool closing() const { return m_closing; }
    float clock() const { return m_clock; }
    int32_t lastPadPlayer() const { return m_lastPadPlayer; }
    engine::Node* root() const { return findChildByTag(kRootTag); }

private:
    // The button's layout label becomes a tappable copy in a menu of its own (tag 1 of the button).
    void makeLabelTappable(engine::Node* button, engine::MenuSelector handler);

    std::map<engine::Node*, engine::Point> m_home;
    std::map<engine::Node*, engine::Point> m_away;
    float m_clock = 0.0f;
    bool m_closing = false;
    int32_t m_lastPadPlayer = -1;
};
