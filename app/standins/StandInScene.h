#pragma once

#include "engine/core/base/TimeOfDay.h"
#include "engine/scene/node/Scene.h"

#include <cstdint>
#include <functional>
#include <string>

class World;

// A scene that stands in for a screen the game does not have yet: it shows the screen's name in the
// middle of the window on black. The splash hands over to one named "MainMenuScene" (with the menu's
// time of day) or "MenuScene" (the intro) until the real screens take their place.
//
// The main menu's and the level packs' stand-ins also show "Enter: play": Enter, Space or button 4
// (activate) call playFirstLevel once, when the program installed it.
//
// The community's stand-in ("CommunityScene") keeps the page it was asked for. On page 3, the editor's
// page, it is the way into the editor: "N: new level" (the N key) opens the editor on a new level
// (through the loading scene, after a fade of a second through black) and "L: last level" (the L
// key) opens the editor's quick slot. Either is taken once.
class StandInScene : public engine::Scene {
public:
    static constexpr int32_t kEditorPage = 3;

    static StandInScene* create(const std::string& name, TimeOfDay timeOfDay = TimeOfDay::None);
    // The community's stand-in opens the editor in the world given.
    static StandInScene* createForCommunity(World* world, int32_t page);

    static inline std::function<void()> playFirstLevel;

    const std::string& name() const { return m_name; }
    TimeOfDay timeOfDay() const { return m_timeOfDay; }
    // The community page asked for; -1 for the other stand-ins.
    int32_t page() const { return m_page; }

    void onEnter() override;

private:
    bool initWithName(const std::string& name, TimeOfDay timeOfDay, int32_t page);
    void addHint(const std::string& text, float below);

    std::string m_name;
    World* m_world = nullptr;
    TimeOfDay m_timeOfDay = TimeOfDay::None;
    int32_t m_page = -1;
};

// The screen's name, or "" for a scene that is none of these stand-ins.
std::string standInName(const engine::Node* scene);
