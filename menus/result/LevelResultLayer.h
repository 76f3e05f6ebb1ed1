#pragma once

#include "engine/core/math/Point.h"
#include "engine/scene/node/Layer.h"
#include "engine/scene/textures/Color3B.h"
#include "menus/common/MenuColors.h"
#include "menus/result/ResultDestination.h"
#include "play/screens/ScreenOverlays.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuAnimator.h"
#include "ui/screens/MenuPadNavigator.h"
#include "ui/screens/MenuParticleList.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class MatchResultPages;
class OnlineContent;
class World;
struct OnlineLevel;

namespace engine {
class LayerColor;
class ParticleBatchNode;
class Sprite;
class Touch;
} // namespace engine

// What the result screen reads of a level's save record when it opens.
struct ResultLevelRecord {
    std::array<bool, 3> missions{false, false, false};
    int32_t bestClones = 0;
    // 5184000 and more: never finished.
    uint32_t bestTicks = 5184000;
};

// What a run produced: the living clones, and the missions achieved (bits 0 to 2; evaluating them
// records them in the save).
struct RunOutcome {
    int32_t clonesSaved = 0;
    int32_t missionBits = 0;
};

// The screen over the running level when a level, a multiplayer round or a replay ends (scene child
// tag 5 at z 3). It loads the layout of the kind of game, fills in what the play produced, reveals
// the clones saved and the eggs of newly completed missions, writes the save once the reveal is
// over, and offers the next steps as buttons, keys and pad navigation. The layout root (tag 0)
// slides in from 800 points above while the world behind it dims (its light tint grows to full in
// the first quarter second and goes again as the screen closes or leaves). Completed missions and
// a new clones record sparkle with highlight particles that follow their nodes.
//
// It leaves through the world (restart, replay, next round, next level) or through a loading scene
// (level selection, main menu, community, editor); the popups it opens (tag 500 over it, or the
// share layer on the running scene) hide its root and lock its pad until they close.
class LevelResultLayer : public engine::Layer,
                         public engine::ui::LayoutSelectorResolver,
                         public engine::ui::MenuPadNavigator,
                         public engine::ui::MenuAnimator,
                         public ResultReveal {
public:
    enum LayoutKind : int32_t {
        EditorLayout,
        CommunityMultiplayerLayout,
        CommunityLayout,
        MultiplayerLayout,
        StoryLayout
    };

    // Colours of the captions and open missions, and of records and completed missions.
    static constexpr engine::Color3B kDim = kMenuMutedColour;
    static constexpr engine::Color3B kBright = kMenuWarmColour;
    static constexpr int32_t kEggLandingCue = 130;
    // The highlights: a mission's icon, a text.
    enum Highlight : int32_t { MissionHighlight, TextHighlight };
    static constexpr const char* kMissionHighlightList = "particles/hilight-mission.plist";
    static constexpr const char* kTextHighlightList = "particles/hilight-text-2.plist";

    // The layout of a game: the editor's test play, a community level in multiplayer or alone, a
    // multiplayer round, any other level; first match wins.
    static LayoutKind layoutKindOf(const World& world);
    static const char* layoutFileOf(LayoutKind kind);

    // levelEnded: the level (or round) ended now, rather than a replay.
    static LevelResultLayer* create(World* world, bool levelEnded);
    ~LevelResultLayer() override;

    // What the program installs and tests replace. Without `leave` the screen replaces the running
    // scene with the destination's loading scene in a 1 s fade; without `playCue` a cue starts in
    // the audio project; without `levelRecord` the program's save is read; without `content` the
    // program's online content is used.
    static inline std::function<void(const ResultDestination&)> leave;
    static inline std::function<void(int32_t event, float parameter)> playCue;
    static inline std::function<ResultLevelRecord(int32_t levelId)> levelRecord;
    // Without it the world counts its living clones and evaluates its missions.
    static inline std::function<RunOutcome(World& world)> runOutcome;
    static inline OnlineContent* content = nullptr;
    // The layer the share and report buttons open over the running scene (tag 500): recommend 0,
    // report 1. It calls showRoot when it closes. Null: nothing opens.
    static inline std::function<engine::Node*(LevelResultLayer& layer, int32_t mode)> makeShareLayer;
    static void clearHooks();

    void update(float dt) override;
    void onEnter() override;
    void onExit() override;
    bool onTouchBegan(engine::Touch* touch, void* event) override;
    void onTouchMoved(engine::Touch* touch, void* event) override;
    void onTouchEnded(engine::Touch* touch, void* event) override;
    void onTouchCancelled(engine::Touch* touch, void* event) override;
    void onSystemKey(int code) override;
    void onButtonDown(int player, engine::PadButton button) override;

    // LayoutSelectorResolver
    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object* target,
                                                             const std::string& name) override;
    // MenuPadNavigator
    void onPadItemActivated(int tag, engine::PadButton key) override;
    // MenuAnimator
    void onMenuAnimationFinished(int direction) override;
    void onMenuAnimationStarted(int direction) override;
    // ResultReveal: the world's end fade.
    void setResultOpacity(int32_t opacity) override;

    // The handlers (layout selectors, keys and pad tags).
    void replayPressed(engine::Object* sender);
    void restart(engine::Object* sender);
    void nextRound(engine::Object* sender);
    void nextLevel(engine::Object* sender);
    void mainMenu(engine::Object* sender);
    // In a multiplayer match after the question whether to end it (onEndMatchConfirmed), asked
    // unless the match is over.
    void levelSelectionPressed(engine::Object* sender);
    void onEndMatchConfirmed(engine::Object* button, uint32_t events);
    // Leaves a multiplayer match for the community or the multiplayer level selection.
    void leaveMatch();
    void leaderboardsPressed(engine::Object* sender);
    void screenshotPressed(engine::Object* sender);
    void editLevelPressed(engine::Object* sender);
    void hudPressed(engine::Object* sender);
    void debugPressed(engine::Object* sender);
    void resume(engine::Object* sender);
    void rateLevelPressed(engine::Object* sender);
    void showStatsPressed(engine::Object* sender);
    void recommendPressed(engine::Object* sender);
    void reportLevelPressed(engine::Object* sender);
    // The open-in-editor road: with a pressed item straight on, from the pad after a warning that
    // the editor takes no pad (which the pad can only cancel).
    void openInEditorPressed(engine::Object* sender);
    void onNoPadSupportChoice(engine::Object* button, uint32_t events);
    void checkOwnLevel();
    void onOwnLevelChoice(engine::Object* button, uint32_t events);
    void openLevelAsCopy();

    // Shows the layout root and unlocks the pad (the share layer calls it when it closes).
    void showRoot();

    // The pages of a multiplayer round (MatchResultPages); null in every other layout.
    MatchResultPages* matchPages() const { return m_pages.get(); }
    // The pad unlocks 900 ms after this time (engine milliseconds).
    double levelEndStamp() const { return m_levelEndStamp; }
    void setLevelEndStamp(double milliseconds) { m_levelEndStamp = milliseconds; }
    // Starts a sound event of the audio project (through playCue where installed).
    void playResultSound(int32_t event);

    // The community rating panel.
    void showRatingPanel();
    void showLevelInfoPanel();
    void setFunRating(float value, bool input, bool redraw, bool stars, bool quiet);
    void setDifficultyRating(float value, bool input, bool redraw, bool stars, bool quiet);

    World* world() const { return m_world; }
    LayoutKind layoutKind() const { return m_kind; }
    engine::Node* root() const { return m_root; }
    float openTime() const { return m_openTime; }
    int32_t clonesSaved() const { return m_clonesSaved; }
    float clonesShown() const { return m_clonesShown; }
    int32_t bestClones() const { return m_bestClones; }
    int32_t missionsDone() const { return m_missionsDone; }
    int32_t missionBits() const { return m_missionBits; }
    float eggRevealTime(int32_t mission) const { return m_eggRevealTime[static_cast<size_t>(mission)]; }
    engine::Sprite* eggSprite(int32_t mission) const { return m_eggSprite[static_cast<size_t>(mission)]; }
    // The heading's key: the cheer's, or empty for the level's title.
    const std::string& cheerKey() const { return m_cheerKey; }
    // The world's dim value the screen sets each frame (0 to 1) as the light tint's strength.
    float dimValue() const { return m_dim; }
    // The highlight particles with the nodes they follow.
    const engine::ui::MenuParticleList& highlights() const { return m_highlights; }
    // The leaderboards button (452/0) while it and its holder show; null otherwise.
    engine::Node* leaderboardsButton() const;
    bool closing() const { return m_closing; }
    int32_t savesWritten() const { return m_savesWritten; }
    engine::LayerColor* fadeLayer() const { return m_fadeLayer; }
    float funRating() const { return m_funRating; }
    float difficultyRating() const { return m_difficultyRating; }
    bool communityLevel() const;

private:
    LevelResultLayer() = default;
    bool init(World* world, bool levelEnded);

    void buildStory();
    void buildCommunity();
    void buildEditor();
    void buildMultiplayer();
    void fillLevelInfo(const OnlineLevel& level);
    void fitButton(engine::Node* button, float maxWidth);
    void addPadButton(engine::Node* node, int32_t padTag);
    void fillMissionTexts();
    void setHeading(bool storyLevel);
    void fillBestTime(uint32_t ticks);
    void readRunResults();

    void stepDimming();
    void addHighlight(Highlight kind, engine::Node* anchor);
    void refreshLeaderboardsButton();
    // The pad links of the community buttons around the rating panel (shown) or the information
    // panel; returns the rate or statistics button that the links lead to (null when hidden).
    engine::Node* linkPanelButton(bool ratingShown);
    void animateFunFace(engine::Node* row, engine::Node* face, engine::Node* copy, int32_t starIndex,
                        bool quiet);
    void stepPadLock();
    void revealClones(float dt);
    void revealEggs();
    void saveOnce();

    void go(const ResultDestination& destination);
    // To the editor with the online content's level waiting for it.
    void leaveForEditor(EditorOpening opening);
    GameSetup setupOfPlayers() const;
    void startEndFade(uint32_t flags);
    void leaveThroughWorld(uint32_t resetFlags);
    void showPopup(engine::Node* popup, int32_t tag);
    engine::Node* findPath(std::initializer_list<int32_t> tags) const;
    void refreshRatingPanel(bool rated);
    void setRatingRow(int32_t row, float value, bool input, bool redraw, bool stars, bool quiet);
    void setHudEye(bool hudEye, bool open);

    World* m_world = nullptr;
    LayoutKind m_kind = StoryLayout;
    engine::Node* m_root = nullptr;
    float m_openTime = 0.0f;
    float m_pageTime = 0.0f;
    int32_t m_clonesSaved = 0;
    float m_clonesShown = 0.0f;
    int32_t m_bestClones = 0;
    int32_t m_pendingAction = 0;
    engine::LayerColor* m_fadeLayer = nullptr;
    bool m_closing = false;
    float m_closeStarted = 0.0f;
    int32_t m_missionsDone = 0;
    int32_t m_missionBits = 0;
    double m_levelEndStamp = 0.0;
    std::array<float, 3> m_eggRevealTime{-1.0f, -1.0f, -1.0f};
    std::array<engine::Sprite*, 3> m_eggSprite{nullptr, nullptr, nullptr};
    std::array<engine::Point, 3> m_eggStart{};
    std::array<engine::Point, 3> m_missionIconPos{};
    std::string m_cheerKey;
    float m_dim = 0.0f;
    bool m_inAnimationDone = false;
    bool m_counterDone = false;
    bool m_saved = false;
    int32_t m_savesWritten = 0;
    int32_t m_shownCount = -1;
    int32_t m_recordShown = -1;
    float m_funRating = -1.0f;
    float m_difficultyRating = -1.0f;
    bool m_rated = false;
    int32_t m_draggedRow = 0;
    engine::Touch* m_dragTouch = nullptr;
    bool m_touchRegistered = false;
    std::unique_ptr<MatchResultPages> m_pages;
    engine::ui::MenuParticleList m_highlights;
    engine::ParticleBatchNode* m_highlightBatch = nullptr;
};
