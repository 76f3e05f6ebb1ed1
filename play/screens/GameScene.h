#pragma once

#include "engine/scene/node/Scene.h"
#include "game/world/core/WorldServices.h"
#include "play/render/WorldRenderState.h"

#include <cstdint>
#include <functional>
#include <memory>

class World;
class WorldRenderLayer;

// The scenes the game scene leaves for and the overlays it opens over the world, made by the floors
// above (the menus, the editor, the community screens) and installed by the program at start; the
// program installs stand-ins for the ones not built yet. Without a scene maker the game scene stays
// where it is; without an overlay maker nothing opens. A pause overlay that implements PauseResume
// can be resumed by the HUD, a result overlay that implements ResultReveal is faded in.
struct GameSceneServices {
    static inline std::function<engine::Scene*(World*)> mainMenuScene;
    static inline std::function<engine::Scene*(World*)> creditsScene;
    static inline std::function<engine::Node*(World*)> pauseMenu;
    static inline std::function<engine::Node*(World*, bool autoShown)> missionBrief;
    static inline std::function<engine::Node*(World*)> skipCheckpointPopup;
    static inline std::function<engine::Node*(World*, bool fromLevelEnd)> resultLayer;

    static void clear() {
        mainMenuScene = nullptr;
        creditsScene = nullptr;
        pauseMenu = nullptr;
        missionBrief = nullptr;
        skipCheckpointPopup = nullptr;
        resultLayer = nullptr;
    }
};

// The world's overlays on a scene that shows a world (the game scene, the editor scene): each is
// made by its GameSceneServices maker and added once with its tag (WorldSceneTag).
void showWorldPauseMenu(engine::Node* scene, World* world);
// True when the result screen is there or was added.
bool showWorldResultLayer(engine::Node* scene, World* world, bool fromLevelEnd);
void setWorldResultOpacity(engine::Node* scene, int32_t opacity);

// The notifications some front-end screens listen for; nothing raises them yet.
class SceneEventListener {
public:
    virtual ~SceneEventListener() = default;
    virtual void onSceneEvent0(int32_t) {}
    virtual void onSceneEvent1(int32_t) {}
    virtual void onSceneEvent2(int32_t) {}
    virtual void onSceneEvent3(int32_t) {}
    virtual void onSceneEvent4(int32_t) {}
    virtual void onSceneEvent5(int32_t) {}
};

// The scene a level is played in. It shows one World through its render layer (z 0, tag 8), the
// GameInputLayer (z 1, tag 1) and the GameHudLayer (z 2, tag 2), and opens the world's overlays as
// its children by their tags. Once a frame it applies the play or menu key bindings when the mode
// changed (a menu overlay or a replay means menu mode), runs the world's update, makes the render
// layer follow the camera and updates the sound.
//
// The world is created and loaded before the scene. The scene may own it (adoptWorld): it is then
// destroyed with the scene, before the render layer it draws into.
class GameScene : public engine::Scene, public SceneEventListener, public WorldScreens {
public:
    // The world's render layer must be a WorldRenderLayer.
    static GameScene* create(World* world);
    ~GameScene() override;

    void adoptWorld(std::unique_ptr<World> world);
    // Gives up the owned world (null when the scene owns none); the scene still shows it.
    std::unique_ptr<World> releaseWorld() { return std::move(m_ownedWorld); }
    World* getWorld() const { return m_world; }
    // 0 play bindings, 1 menu bindings, 2 none applied since the scene was entered.
    int32_t bindingMode() const { return m_bindingMode; }

    void onEnter() override;
    // A scene left in a transition restores the menu keys only when the transition ends, after this
    // scene came in: the bindings are applied again on the next update.
    void onEnterTransitionFinished() override;
    void onExit() override;
    void update(float dt) override;

    // The steps of a frame, for measuring them one by one.
    void applyBindings();
    void updateWorld(float dt);
    void syncCamera();

    // WorldScreens
    bool hasChild(int32_t tag) const override;
    void removeChild(int32_t tag) override;
    void showSkipCheckpointPopup() override;
    void showPauseMenu() override;
    void showMissionBrief(bool autoShown) override;
    bool showResultLayer(bool fromLevelEnd) override;
    void setResultOpacity(int32_t opacity) override;
    void goToMainMenu() override;
    void goToLevelList(SceneKind target, int32_t packId, TimeOfDay timeOfDay,
                       const GameSetup& setup) override;
    void goToLoadingTarget(SceneKind target, const GameSetup& setup) override;
    bool loadRoundLevel(int32_t levelId) override;
    bool onlineLevelFileExists(int32_t levelId) const override;

private:
    bool initWithWorld(World* world);
    // Fades for a second through black to the next scene, once.
    void leaveFor(engine::Scene* next);

    World* m_world = nullptr;
    std::unique_ptr<World> m_ownedWorld;
    WorldRenderLayer* m_renderLayer = nullptr;
    int32_t m_bindingMode = 2;
    // The render layer keeps a pointer to the camera record it was given.
    WorldCamera m_camera;
    bool m_leaving = false;
};
