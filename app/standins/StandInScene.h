#pragma once

#include "engine/scene/node/Scene.h"

#include <cstdint>
#include <functional>
#include <string>

// A scene that stands in for a screen the game does not have yet: it shows the screen's name in the
// middle of the window on black. The splash hands over to one named "MainMenuScene" (with the menu's
// time of day) or "MenuScene" (the intro) until the real screens take their place.
//
// The main menu's and the level packs' stand-ins also show "Enter: play": Enter, Space or button 4
// (activate) call playFirstLevel once, when the program installed it.
class StandInScene : public engine::Scene {
public:
    static StandInScene* create(const std::string& name, int32_t timeOfDay = -1);

    static inline std::function<void()> playFirstLevel;

    const std::string& name() const { return m_name; }
    int32_t timeOfDay() const { return m_timeOfDay; }

    void onEnter() override;

private:
    bool initWithName(const std::string& name, int32_t timeOfDay);

    std::string m_name;
    int32_t m_timeOfDay = -1;
};

// The screen's name, or "" for a scene that is none of these stand-ins.
std::string standInName(const engine::Node* scene);
