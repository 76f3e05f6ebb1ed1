#pragma once

#include "engine/scene/node/Layer.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuPadNavigator.h"

#include <cstdint>
#include <map>
#include <string>

class World;

namespace engine::ui {
class ControlSlider;
class ControlToggle;
} // namespace engine::ui

// The in-game options over a paused level (game scene child 17, z 10), opened from the pause menu or
// the mission brief: the master volume (for the running game only; the options menu is where it is
// kept) and one switch that depends on the level: for a story level completed before, whether the
// full story pause menu shows; otherwise whether the checkpoint skip is offered after all clones
// are lost. Closing it brings back the screen it came from, with the tint at full strength.
class PauseOptionsLayer : public engine::Layer,
                          public engine::ui::LayoutSelectorResolver,
                          public engine::ui::MenuPadNavigator {
public:
    static constexpr int32_t TagPanel = 101;

    static PauseOptionsLayer* create(World* world, bool fromPauseMenu);

    // Starts the slide out; ignored while it runs.
    void backPressed(engine::Object* sender);
    void onVolumeChanged(engine::Object* sender, uint32_t event);
    void onShowStoryMenuChanged(engine::Object* sender, uint32_t event);
    void onSkipCheckpointChanged(engine::Object* sender, uint32_t event);

    void update(float dt) override;
    void onEnter() override;
    void onExit() override;
    bool onTouchBegan(engine::Touch* touch, void* event) override;
    void onTouchEnded(engine::Touch* touch, void* event) override;
    void onSystemKey(int code) override;
    void onButtonDown(int player, engine::PadButton button) override;
    void onButtonUp(int player, engine::PadButton button) override;
    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }
    void onPadItemActivated(int tag, engine::PadButton key) override;

    engine::ui::ControlSlider* volumeSlider() const { return m_volumeSlider; }
    engine::ui::ControlToggle* storyMenuToggle() const { return m_storyMenuToggle; }
    engine::ui::ControlToggle* skipCheckpointToggle() const { return m_skipCheckpointToggle; }
    bool isClosing() const { return m_closing; }

private:
    bool initWithWorld(World* world, bool fromPauseMenu);
    engine::ui::ControlToggle* makeToggle(bool on, engine::ui::LayoutControlSelector handler);

    engine::ui::ControlSlider* m_volumeSlider = nullptr;
    engine::ui::ControlToggle* m_storyMenuToggle = nullptr;
    engine::ui::ControlToggle* m_skipCheckpointToggle = nullptr;
    std::map<engine::Node*, engine::Point> m_targetPositions;
    std::map<engine::Node*, engine::Point> m_startPositions;
    float m_animationTime = 0.0f;
    bool m_closing = false;
    World* m_world = nullptr;
    bool m_fromPauseMenu = true;
    float m_sliderSpeed = 0.0f;
    bool m_touchBeganOutside = false;
};
