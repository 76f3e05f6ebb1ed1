#pragma once

#include "engine/scene/node/LayerColor.h"
#include "play/screens/ScreenOverlays.h"

#include <string>

class World;

// An overlay of the game scene that does not exist yet: a dimmed layer that shows the overlay's name
// in the middle of the window (the result screen, the mission brief, the skip-checkpoint popup).
class StandInOverlay : public engine::LayerColor, public ResultReveal {
public:
    static StandInOverlay* create(const std::string& name);
    const std::string& name() const { return m_name; }

    // Fades in towards its dim opacity.
    void setResultOpacity(int32_t opacity) override;

protected:
    bool initWithName(const std::string& name);

private:
    std::string m_name;
};

// The pause menu's stand-in (scene child tag 4): the back key (Escape) or button 5 resumes play.
class PauseMenuStandIn : public StandInOverlay, public PauseResume {
public:
    static PauseMenuStandIn* create(World* world);

    // Unpauses the world and leaves the scene.
    void resume(engine::Object* sender) override;

    void onSystemKey(int code) override;
    void onButtonDown(int player, engine::PadButton button) override;

private:
    World* m_world = nullptr;
};

// The result screen's stand-in (scene child tag 5): Enter, Space or button A (button 4) watches the
// attempt again: the stand-in leaves and the world starts the replay of the attempt.
class LevelResultStandIn : public StandInOverlay {
public:
    static LevelResultStandIn* create(World* world);

    void onButtonDown(int player, engine::PadButton button) override;

private:
    World* m_world = nullptr;
};

// Installs the stand-ins as the game scene's overlay makers (the pause menu, the mission brief, the
// skip-checkpoint popup, the result screen).
void installStandInOverlays();
