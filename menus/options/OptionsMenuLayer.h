#pragma once

#include "menus/options/OptionScreen.h"
#include "ui/reader/LayoutSelectorResolver.h"

#include <cstdint>

namespace engine {
class Menu;
namespace ui {
class ControlSlider;
}
} // namespace engine

// The hub of the option screens in the menu scene (tag 20): the master volume slider and the entries
// that lead to the statistics, the achievements, the developer screen (in developer mode only), the
// language, the credits, the graphics and the keyboard bindings. An entry slides the hub out and, once
// it has left, puts the next screen into the parent in its place; the credits change the scene at
// once. Every screen reached from here comes back through a new hub given its own tag, whose entry
// then has the focus.
class OptionsMenuLayer : public OptionScreen, public engine::ui::LayoutSelectorResolver {
public:
    // What the hub does once its slide-out has ended.
    enum Pending : int32_t {
        None = 0,
        Back = 1,
        Statistics = 2,
        Achievements = 3,
        Language = 4,
        Developer = 5,
        Graphics = 7,
        KeyBindings = 8,
    };
    // Pad tags of the entries.
    static constexpr int32_t kSliderPadTag = 0;
    static constexpr int32_t kMenuTag = 666;

    static OptionsMenuLayer* create(World* world, int32_t returnTag);

    virtual bool init(int32_t returnTag);
    void update(float dt) override;

    void backPressed(engine::Object* sender);
    void statisticsPressed(engine::Object* sender);
    void achievementsPressed(engine::Object* sender);
    void developerPressed(engine::Object* sender);
    void languagePressed(engine::Object* sender);
    void creditsPressed(engine::Object* sender);
    void graphicsPressed(engine::Object* sender);
    void keyBindingsPressed(engine::Object* sender);
    void onVolumeChanged(engine::Object* sender, uint32_t event);

    void onTouchEnded(engine::Touch* touch, void* event) override;
    void onSystemKey(int code) override;
    void onButtonDown(int player, engine::PadButton button) override;
    void onButtonUp(int player, engine::PadButton button) override;
    void onPadItemActivated(int tag, engine::PadButton key) override;

    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }

    int32_t pending() const { return m_pending; }
    engine::ui::ControlSlider* slider() const { return m_slider; }
    engine::Menu* entries() const { return m_menu; }
    float sliderSpeed() const { return m_sliderSpeed; }
    // The entry with this pad tag, or null.
    engine::Node* entry(int32_t padTag) const;

private:
    // Starts the slide-out with the action, unless one is pending already.
    void leaveWith(Pending action);
    void carryOut();

    engine::ui::ControlSlider* m_slider = nullptr;
    engine::Menu* m_menu = nullptr;
    int32_t m_pending = None;
    float m_sliderSpeed = 0.0f;
};
