#pragma once

#include "engine/scene/node/Scene.h"
#include "online/service/ServerCallbackListener.h"
#include "play/screens/SceneMakers.h"
#include "play/screens/SceneRouter.h"
#include "services/start/GameSetup.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class ByteBuffer;
class GameScene;
class LoadingLayer;
class World;

// The scene of every change of screen, which carries out what screens ask of the SceneRouter. A
// screen that leaves makes one with the kind of the next screen (its target) and that screen's
// arguments and replaces itself with it. The loading scene may show a LoadingLayer (the ambience
// stops and the sound fades while it is up); one frame after its entering transition ended it builds
// the target, waits until the layer was shown long enough and fades to the target. The kinds
// SceneKind::Game (play a level) and SceneKind::PendingDownloads (pending community downloads, then
// the menu) read or download the level first. The intro and the splash are no targets: the factories
// refuse them (null).
class LoadingScene : public engine::Scene, public ServerCallbackListener {
public:
    static LoadingScene* create(World* world, SceneKind kind, bool showLayer);
    // The index is the setup's pack, at least 0.
    static LoadingScene* createForLevel(World* world, SceneKind kind, GameSetup setup, bool showLayer);
    // The editor, handed the level it opens (a new level without one).
    static LoadingScene* createForEditor(World* world, std::optional<EditorOpening> opening, bool showLayer);
    // A plain scene shows its layer without content.
    static LoadingScene* createForLevelList(World* world, SceneKind kind, int32_t index, TimeOfDay timeOfDay,
                                            const GameSetup& setup, bool showLayer, bool plain);
    static LoadingScene* createWithIndex(World* world, SceneKind kind, int32_t index, const GameSetup& setup,
                                         bool showLayer);
    static LoadingScene* createForLevelPacks(World* world, int32_t index, bool showLayer);
    static LoadingScene* createForCredits(World* world);
    static LoadingScene* createForMainMenuPage(World* world);
    // Always with the layer; the slow reveal shows it without content.
    static LoadingScene* createWithReveal(World* world, SceneKind kind, bool slow);
    // Plays the level of the world's level record.
    static LoadingScene* createForCurrentLevel(World* world);
    // The pending downloads on the running world (made when there is none), the layer saying
    // "DOWNLOADING".
    static LoadingScene* createForMainMenu(SceneKind returnTarget);
    static LoadingScene* createForCommunity(World* world, int32_t page, bool showLayer, bool layerContent);

    // The kind of the director's running scene; SceneKind::Game for any other scene.
    static SceneKind currentSceneKind();
    // The save's leaderboard scores go to the store after every save; a test may put an observer in
    // place of the save's own submission.
    static inline std::function<void()> submitLeaderboardScores;

    ~LoadingScene() override;

    SceneKind targetKind() const { return m_targetKind; }
    SceneKind sourceKind() const { return m_sourceKind; }
    bool leftFromResult() const { return m_leftFromResult; }
    bool started() const { return m_started; }
    World* world() const { return m_world; }
    int32_t index() const { return m_index; }
    TimeOfDay listTimeOfDay() const { return m_listTimeOfDay; }
    bool showLoadingLayer() const { return m_showLoadingLayer; }
    const GameSetup& setup() const { return m_setup; }
    bool slowReveal() const { return m_slowReveal; }
    bool replaced() const { return m_replaced; }
    bool targetBuilt() const { return m_targetBuilt; }
    int32_t menuPage() const { return m_menuPage; }
    double replaceTime() const { return m_replaceTime; }
    engine::Scene* targetScene() const { return m_targetScene; }
    SceneKind returnTarget() const { return m_returnTarget; }
    bool downloadPending() const { return m_downloadPending; }
    // The level the editor target opens, until the target is built.
    const std::optional<EditorOpening>& editorOpening() const { return m_editorOpening; }
    bool ratingPending() const { return m_ratingPending; }
    int32_t communityPage() const { return m_communityPage; }
    // The layer (child tag 0), or null.
    LoadingLayer* loadingLayer() const;

    void update(float dt) override;
    void onEnter() override;
    void onExit() override;
    void onEnterTransitionFinished() override;
    void onEnterTransitionDidFinish();

    // The fallback of the level paths: the community screen when the return target is it, else the
    // main menu, told of the error (SceneMakers::menuErrorNone for none).
    void leaveToMenu(int32_t error = SceneMakers::menuErrorDownload);
    // Back (Escape, pad B) on the loading layer: a running download is given up, so that its reply
    // calls nothing, and the scene leaves for the menu as soon as the layer lets it. False when no
    // download runs.
    bool giveUpDownload();
    // Takes over when the session level is a complete online-pack level: its local copy at once,
    // else its download.
    bool fetchOnlineLevelFile();
    // Plays the session's level from the bytes given.
    void playUserLevel(const ByteBuffer& bytes);
    void playOnlinePackLevel(const ByteBuffer& bytes);

    // ServerCallbackListener
    void onLevelDataReceived(OnlineLevel& level) override;
    void onLevelRated(OnlineLevel& level) override;
    void onLevelFileReceived(OnlineLevel& level) override;
    void onRequestFailed(int32_t kind, const HttpError& error) override;

private:
    LoadingScene() = default;
    bool initCommon(World* world, SceneKind kind, bool showLayer, bool layerContent, bool downloading);
    void buildTarget();
    void replaceWithTarget();
    // Retains the scene as the target (null: none built).
    void setTarget(engine::Scene* scene);
    engine::Scene* makeMainMenu(int32_t flag);
    void startLevel();
    void playStoryLevel();
    void finishLevelStart(GameScene* scene, bool multiplayer);
    void dropGameScene(GameScene* scene);
    void processPendingDownloads();
    // Sends the rating a finished community level owes; false when it owes none.
    bool sendOwedRating();
    // The downloaded or local bytes of a level when they are one (kept in the session too, for the
    // level's later plays); none, after the fall back to the menu, when they are no level.
    std::optional<ByteBuffer> takeLevelBytes(const OnlineLevel& level);
    void startOnlineLevel(const OnlineLevel& level, const ByteBuffer& bytes, bool community);
    void releaseSourceScene();

    SceneKind m_targetKind = SceneKind::Game;
    bool m_leftFromResult = false;
    bool m_started = false;
    World* m_world = nullptr;
    int32_t m_index = 0;
    // The group of the level selection opened.
    TimeOfDay m_listTimeOfDay = TimeOfDay::None;
    bool m_showLoadingLayer = false;
    GameSetup m_setup;
    bool m_slowReveal = false;
    bool m_replaced = false;
    bool m_targetBuilt = false;
    int32_t m_menuPage = -1;
    SceneKind m_sourceKind = SceneKind::Game;
    double m_replaceTime = 0.0;
    engine::Scene* m_targetScene = nullptr;
    SceneKind m_returnTarget = SceneKind::MainMenu;
    bool m_downloadPending = false;
    bool m_ratingPending = false;
    int32_t m_communityPage = 0;
    std::optional<EditorOpening> m_editorOpening;
    // The bytes of a local copy read for the session level.
    std::string m_localBytes;
    // The world between the screen left and the target, with its render layer held.
    std::unique_ptr<World> m_ownedWorld;
    engine::Node* m_heldRenderLayer = nullptr;
    // The screen that owns the world, held from creation until this scene entered.
    engine::Node* m_sourceScene = nullptr;
};
