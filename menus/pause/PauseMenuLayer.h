#pragma once

#include "engine/scene/node/Layer.h"
#include "menus/pause/PauseTips.h"
#include "play/screens/ScreenOverlays.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuAnimator.h"
#include "ui/screens/MenuPadNavigator.h"

#include <cstdint>
#include <memory>
#include <string>

class World;

namespace engine {
class Image;
class Sprite;
} // namespace engine

// The pause menu over a running level (game scene child 4, z 10). The world opens it when play is
// paused, the in-game options when they close. It picks one of six layouts from the kind of game,
// fills it in, hands the world's play counters to the save, and slides in while the world's light
// tint fades in. Its buttons, keys and pad items resume, restart, skip a checkpoint, open the
// in-game options or the social menu, and leave the level.
class PauseMenuLayer : public engine::Layer,
                       public engine::ui::LayoutSelectorResolver,
                       public engine::ui::MenuPadNavigator,
                       public engine::ui::MenuAnimator,
                       public PauseResume {
public:
    enum class Layout { Editor, CommunityMultiplayer, Community, Multiplayer, Story, Rerun };
    static constexpr int32_t TagLayout = 1000;
    static constexpr int32_t TagMultiplayerLayout = 543;
    static constexpr int32_t TagTipPicture = 1000;
    static constexpr int32_t TagPopup = 500;
    static constexpr int32_t TagPauseOptions = 17;

    // The layout for the world's game, in the order the cases are tested.
    static Layout chooseLayout(const World& world);
    static const char* layoutFile(Layout layout);
    static int32_t layoutTag(Layout layout);

    static PauseMenuLayer* create(World* world);
    ~PauseMenuLayer() override;

    // Rebuilt after the in-game options: the tint is at full strength at once, without its fade and
    // without the save.
    void showWithFullTint();
    void activateSkipCheckpointButton();
    void activateRestartCheckpointButton();
    // Editor test play: the image becomes the level's picture and is shown in the frame.
    void setThumbnail(engine::Image* image);
    void showNewsIcon();
    void openNews();
    // The report and share layers call it when they close.
    void reshowAfterPopup();
    void showTip(bool forwards);

    // Handlers.
    void resume(engine::Object* sender) override;
    void restartCPPressed(engine::Object* sender);
    void restartLevelPressed(engine::Object* sender);
    void mainMenu(engine::Object* sender);
    void levelSelectionPressed(engine::Object* sender);
    void optionsPressed(engine::Object* sender);
    void nextRound(engine::Object* sender);
    void skipCheckpointPressed(engine::Object* sender);
    void screenshotPressed(engine::Object* sender);
    void leaderboardsPressed(engine::Object* sender);
    void replayPressed(engine::Object* sender);
    void editLevelPressed(engine::Object* sender);
    void hudPressed(engine::Object* sender);
    void debugPressed(engine::Object* sender);
    void takeLevelThumbnailPressed(engine::Object* sender);
    void reportLevelPressed(engine::Object* sender);
    void showStatsPressed(engine::Object* sender);
    void showStandingsPressed(engine::Object* sender);
    // Shows the standings (or the statistics) page of the multiplayer layout and links it to the
    // restart and resume buttons.
    void showMultiplayerPage(bool standingsShown);
    void recommendPressed(engine::Object* sender);
    void newsPressed(engine::Object* sender);
    void tipArrowPressed(engine::Object* sender);
    void onMpEndConfirm(engine::Object* sender, uint32_t event);

    // Layer
    void update(float dt) override;
    void onEnter() override;
    void onExit() override;
    void onSystemKey(int code) override;
    void onButtonDown(int player, engine::PadButton button) override;
    // LayoutSelectorResolver
    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }
    // MenuPadNavigator
    void onPadItemActivated(int tag, engine::PadButton key) override;
    // MenuAnimator
    void onMenuAnimationFinished(int direction) override;
    void onMenuAnimationStarted(int direction) override;

    Layout layout() const { return m_layout; }
    // The layout's root (tag 1000 or 543); null when the menu closed before building one.
    engine::Node* layoutRoot() const { return m_root; }
    const PauseTips* tips() const { return m_tips.get(); }
    const std::string& tipSheet() const { return m_tipSheet; }
    engine::Node* tipPicture() const;
    engine::Node* tipArrow(int32_t tag) const;
    bool isClosing() const { return m_closing; }
    bool savedOnce() const { return m_savedOnce; }
    int32_t activatingPlayer() const { return m_activatingPlayer; }

private:
    bool initWithWorld(World* world);
    void buildStory();
    void buildRerun();
    void buildMultiplayer();
    void buildCommunity(bool multiplayer);
    void buildEditor();
    void buildTips();
    void loadTipPicture();
    void unloadTipSheet();
    void addTipArrows();
    void addHoldLabels(engine::Node* picture);
    void showStandings(engine::Node* panel, int32_t nameTag, int32_t nameStep, int32_t scoreTag,
                       int32_t scoreStep);
    void refreshEyeIcons();
    // Adds the node as a pad item of the tag when it exists and is shown.
    engine::Node* padItem(engine::Node* node, int32_t tag);
    void link(engine::Node* from, engine::PadButton key, engine::Node* to);
    // The root of the layout shown: tag 543, else 1000.
    engine::Node* shownLayout() const;
    void startClosing();
    void showHud(bool shown);
    void leaveForCommunity();

    World* m_world = nullptr;
    Layout m_layout = Layout::Story;
    engine::Node* m_root = nullptr;
    bool m_closing = false;
    bool m_openOptionsWhenClosed = false;
    bool m_fullTintShown = false;
    float m_animationTime = 0.0f;
    bool m_openSocialWhenClosed = false;
    std::unique_ptr<PauseTips> m_tips;
    std::string m_tipSheet;
    engine::Node* m_defaultFocus = nullptr;
    engine::Sprite* m_layersIconOpen = nullptr;
    engine::Sprite* m_layersIconClosed = nullptr;
    engine::Sprite* m_hudIconOpen = nullptr;
    engine::Sprite* m_hudIconClosed = nullptr;
    engine::Node* m_thumbnailFrame = nullptr;
    engine::Sprite* m_thumbnailSprite = nullptr;
    int32_t m_activatingPlayer = -1;
    bool m_savedOnce = false;
    engine::Node* m_newsIcon = nullptr;
    // No community level to show: the menu resumed at once and only waits to leave.
    bool m_resumedAtOnce = false;
};
