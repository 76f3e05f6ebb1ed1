#pragma once

#include "engine/scene/node/Layer.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuPadNavigator.h"

#include <cstdint>
#include <string>

class World;

namespace engine::ui {
class ControlToggle;
}

// The question after all clones are lost (game scene child 22, z 3): skip ahead to the next
// checkpoint, or try again here. Its switch stops the offer for the future. Both answers restart at
// the checkpoint; there is no way out without one (back answers no).
class SkipCheckpointPopup : public engine::Layer,
                            public engine::ui::LayoutSelectorResolver,
                            public engine::ui::MenuPadNavigator {
public:
    static SkipCheckpointPopup* create(World* world);

    void skipPressedYes(engine::Object* sender);
    void skipPressedNo(engine::Object* sender);
    void onDontAskChanged(engine::Object* sender, uint32_t event);

    void update(float dt) override;
    void onEnter() override;
    void onExit() override;
    bool onTouchBegan(engine::Touch* touch, void* event) override;
    void onSystemKey(int code) override;
    void onButtonDown(int player, engine::PadButton button) override;
    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }
    void onPadItemActivated(int tag, engine::PadButton key) override;

    engine::ui::ControlToggle* dontAskToggle() const { return m_dontAskToggle; }

private:
    bool initWithWorld(World* world);
    // Both answers: the world restarts at its checkpoint (from the start without one) and fades in.
    void restartAtCheckpoint();

    World* m_world = nullptr;
    engine::ui::ControlToggle* m_dontAskToggle = nullptr;
};
