#pragma once

#include "engine/scene/node/Layer.h"
#include "menus/lobby/LobbyFrameHost.h"
#include "services/start/GameSetup.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuParticleList.h"

#include <array>
#include <cstdint>

class MultiplayerCharacterSelectLayer;
class World;

namespace engine {
class Menu;
class ParticleBatchNode;
class Scene;
} // namespace engine

// The local multiplayer lobby: four player frames in a two-by-two grid over the backdrop world. An
// input player joins the frame of its own number with activate (a controller's button, a key set's
// jump key), picks a character with left and right and confirms with activate; back steps out of
// ready, then out of the frame, and a player without a frame leaves the lobby. Once at least two
// players are in and all of them are ready, activate, Return or Space starts: a versus game goes to
// the multiplayer level selection, a co-op game to the level packs, a level chosen for several
// players from the online or community screens straight into play. The go arrow in the lower
// right corner offers the start by mouse.
//
// Which input player plays in which slot, and whether a slot's player uses a keyboard, stays in
// the process-wide slot binding after the lobby has gone.
class MultiplayerLobbyLayer : public engine::Layer,
                              public engine::ui::LayoutSelectorResolver,
                              public LobbyFrameHost {
public:
    static constexpr int32_t kPopupTag = 500;
    // The go arrow in its menu.
    static constexpr int32_t kGoArrowTag = 0;
    static constexpr float kArrowShown = 60.0f;
    static constexpr float kArrowHidden = -100.0f;

    static MultiplayerLobbyLayer* create(const GameSetup& setup, World* world);
    ~MultiplayerLobbyLayer() override;

    // "findLocalGamesPressed:" and "backPressed:".
    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }

    void update(float dt) override;

    // Starts when at least two frames are in and every one of them is ready; true then.
    bool tryStart();
    // The chosen avatars and join numbers into the start record; the number of players in.
    int32_t fillStartRecord();
    void startMatch();
    void refreshStartArrow();
    // LobbyFrameHost: a frame's state changed.
    void frameStateChanged() override { refreshStartArrow(); }
    // Escape: a keyboard player steps back (ready ones first, from the last slot), else the lobby is left.
    virtual void keyboardBack();
    void goPressed(engine::Object* sender = nullptr);
    void backPressed(engine::Object* sender = nullptr);
    void findLocalGamesPressed(engine::Object* sender = nullptr);

    void onSystemKey(int code) override;
    void onKeyDown(int player, int keyCode) override;
    void onButtonDown(int player, engine::PadButton button) override;
    void onButtonUp(int player, engine::PadButton button) override;

    MultiplayerCharacterSelectLayer* frame(int32_t slot) const;
    engine::Menu* goMenu() const { return m_goMenu; }
    float goTargetHeight() const { return m_goTarget; }
    const GameSetup& setup() const { return m_setup; }

private:
    MultiplayerLobbyLayer() = default;
    bool initWith(const GameSetup& setup, World* world);
    void addGoHighlight();
    void replaceScene(engine::Scene* next, float seconds, bool black);
    World* world() const;

    std::array<MultiplayerCharacterSelectLayer*, 4> m_frames{};
    engine::Menu* m_goMenu = nullptr;
    float m_goTarget = 0.0f;
    GameSetup m_setup;
    World* m_world = nullptr;
    engine::ui::MenuParticleList m_particles;
    engine::ParticleBatchNode* m_particleBatch = nullptr;
};
