#pragma once

#include "menus/options/OptionScreen.h"
#include "ui/reader/LayoutSelectorResolver.h"

#include <array>
#include <cstdint>

namespace engine::ui {
class ControlToggle;
}

// The display settings (tag 31 in the menu scene): switches for full screen, bloom, vertical sync and
// high-definition art. The first three take effect at once and are written to "config.ini" at once;
// the high-definition switch changes the stored setting only after the player has acknowledged that a
// restart is needed. After a change of display mode the full-screen switch shows the mode the window
// really has, also when the change was refused.
class GraphicsMenuLayer : public OptionScreen, public engine::ui::LayoutSelectorResolver {
public:
    enum Switch : int32_t { Fullscreen = 0, Bloom = 1, Vsync = 2, Hd = 3 };

    static GraphicsMenuLayer* create(World* world);

    bool init() override;
    void update(float dt) override;

    void onFullscreenToggled(engine::Object* sender, uint32_t event);
    void onBloomToggled(engine::Object* sender, uint32_t event);
    void onVsyncToggled(engine::Object* sender, uint32_t event);
    void onHdToggled(engine::Object* sender, uint32_t event);
    // The restart popup's answer: the stored hd setting flips and is written.
    void onRestartConfirmed(engine::Object* sender, uint32_t event);
    void backPressed(engine::Object* sender);

    void onTouchEnded(engine::Touch* touch, void* event) override;
    void onSystemKey(int code) override;
    void onButtonDown(int player, engine::PadButton button) override;
    void onPadItemActivated(int tag, engine::PadButton key) override;

    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }

    engine::ui::ControlToggle* toggle(Switch which) const { return m_toggles[static_cast<size_t>(which)]; }
    bool popupShown() const { return m_popupShown; }

private:
    void showRestartPopup();

    std::array<engine::ui::ControlToggle*, 4> m_toggles{};
    bool m_popupShown = false;
};
