#pragma once

#include "engine/core/math/Point.h"
#include "engine/scene/node/Layer.h"
#include "online/service/OnlineLevel.h"
#include "online/service/ServerCallbackListener.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuPadNavigator.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

class OnlineContent;
class RemoteThumbnail;
class ThumbnailDownloads;
class World;

namespace engine {
class MenuItem;
class Texture2D;
class Touch;
} // namespace engine

// The main menu over the backdrop world: the mode buttons on the left (single player, co-op,
// multiplayer, and in some layouts options and exit), the editor panel on the right, the options
// and social icons in the top corners and the statistics monitor at the bottom. It slides in when
// built and out before a pending action replaces it.
//
// Children: main panel (tag 1504154), editor panel (1337), options icon (1), social icon (2),
// statistics monitor (3); popups (tag 500, z 100); the news icon (z 10, tag -1), the promo icon (z 10,
// tag 41547) and the news (z 100000, tag 500) when the main-menu news has them for this platform.
//
// The editor panel's featured panel (its child 30) shows the featured downloadable levels of single
// player and multiplayer as two tiles (children 20 and 30 of the panel). Each tile holds its menu
// (10, whose child 10 is the item), its content (20: decoration 10, thumbnail holder 20, name 30,
// author 40, "new" badge 100) and, while it waits, a spinner (1337).
class MainMenuLayer : public engine::Layer,
                      public engine::ui::LayoutSelectorResolver,
                      public engine::ui::MenuPadNavigator,
                      public ServerCallbackListener {
public:
    // Child tags.
    static constexpr int32_t kMainPanelTag = 1504154;
    static constexpr int32_t kEditorPanelTag = 1337;
    static constexpr int32_t kOptionsIconTag = 1;
    static constexpr int32_t kSocialIconTag = 2;
    static constexpr int32_t kStatsTag = 3;
    static constexpr int32_t kPromoIconTag = 41547;
    static constexpr int32_t kPopupTag = 500;
    static constexpr int32_t kContinuePopupTag = 24;
    static constexpr int32_t kFeaturedPanelTag = 30;
    static constexpr int32_t kSpinnerTag = 1337;
    static constexpr int32_t kThumbnailTag = 1000;
    // The news feed of the main menu.
    static constexpr int kNewsFeed = 2;
    // Pad items.
    static constexpr int32_t kPadSinglePlayer = 0;
    static constexpr int32_t kPadMultiplayer = 1;
    static constexpr int32_t kPadOptions = 2;
    static constexpr int32_t kPadSocial = 3;
    static constexpr int32_t kPadCoop = 8;
    // The editor panel's two buttons: the community's feeds, and the level editor's hub.
    static constexpr int32_t kPadCommunity = 11;
    static constexpr int32_t kPadEditorHub = 12;
    static constexpr int32_t kPadFeaturedSingle = 13;
    static constexpr int32_t kPadFeaturedMulti = 14;
    static constexpr int32_t kPadExit = 15;
    static constexpr int32_t kPadNews = 17;
    static constexpr int32_t kPadPromo = 18;
    // Pending actions.
    static constexpr int32_t kActionOptions = 1;
    static constexpr int32_t kActionSocial = 2;
    static constexpr int32_t kActionAchievements = 3;
    static constexpr int32_t kActionClonesBoard = 4;
    static constexpr int32_t kActionMissionsBoard = 5;
    static constexpr int32_t kActionLevelWorld = 6;
    static constexpr int32_t kActionFeaturedSingle = 7;
    static constexpr int32_t kActionFeaturedMulti = 8;
    // Seconds of the slide-out after which actions 1 to 5 are carried out.
    static constexpr float kActionDelay = 0.2f;
    // The featured tiles' way: restarted, waiting for the online level list, built, waiting for the
    // single-player thumbnail, that one done, waiting for the multiplayer one, both done, idle.
    enum FeaturedState {
        kFeaturedRestarted = 0,
        kFeaturedWaitingForList = 1,
        kFeaturedBuilt = 2,
        kFeaturedWaitingForSp = 3,
        kFeaturedSpDone = 4,
        kFeaturedWaitingForMp = 5,
        kFeaturedBothDone = 6,
        kFeaturedIdle = 7
    };
    // The two tiles: single player, multiplayer.
    enum FeaturedTile { kFeaturedSp = 0, kFeaturedMp = 1 };
    // The longest level name and author name a tile shows, in characters.
    static constexpr size_t kMaxShownNameCharacters = 48;

    // Modes: -1 ordinary, 20 back from the options (focus on the options button, else the options
    // icon), 21 back from the social menu.
    // Over the menu scene's world, whose backdrop level and players the menu changes.
    static MainMenuLayer* create(World* world, int32_t mode);
    ~MainMenuLayer() override;

    bool initWithMode(int32_t mode);

    void refreshStats(bool coop);
    void refresh() { refreshStats(m_coopStats); }
    void setupPadNavigation();
    void startOutAnimation();
    void showExitPopup();

    void update(float dt) override;
    void onEnter() override;
    void onEnterTransitionFinished() override;
    void onExit() override;

    // Handlers of the layout documents.
    void achievementsPressed(engine::Object* sender);
    void noActionPressed(engine::Object* sender);
    void optionsPressed(engine::Object* sender);
    void leaderboardsPressed(engine::Object* sender);
    void spPressed(engine::Object* sender);
    void coopPressed(engine::Object* sender);
    void mpPressed(engine::Object* sender);
    void exitPressed(engine::Object* sender);
    void levelWorldPressed(engine::Object* sender);
    void createLevelsPressed(engine::Object* sender);
    void spLOWPressed(engine::Object* sender);
    void mpLOWPressed(engine::Object* sender);
    void onExitPopupClosed(engine::Object* sender, uint32_t event);
    void clearPendingAction(engine::Object* sender, uint32_t event);
    void newsPressed(engine::Object* sender);
    void promoPressed(engine::Object* sender);

    // The main-menu news and its promotion: the icons appear once the news and its image are at
    // hand; the news opens by itself once per item.
    void showNewsIcon();
    void showPromoIcon();
    void openNews();

    // The featured levels' tiles.
    void restartFeaturedLevels();
    void requestFeaturedLevels();
    void buildFeaturedTiles();
    void loadFeaturedThumbnail(OnlineLevel& record);
    // The thumbnail of the tile the state waits for (null: none came); moves the state on.
    void applyFeaturedThumbnail(engine::Texture2D* texture);

    // LayoutSelectorResolver
    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }

    // MenuPadNavigator
    void onPadItemActivated(int tag, engine::PadButton key) override;

    // Keys and touches.
    void onSystemKey(int code) override;
    void onButtonDown(int player, engine::PadButton button) override;
    bool onTouchBegan(engine::Touch* touch, void* event) override;
    void onTouchMoved(engine::Touch* touch, void* event) override;
    void onTouchEnded(engine::Touch* touch, void* event) override;

    // ServerCallbackListener
    void onConnectionAvailable() override;
    void onRequestFailed(int32_t kind, const HttpError& error) override;

    // The developer access: taps in the window's top-left quarter, then in its bottom-right one.
    void developerTap(const engine::Point& point);

    int32_t pendingAction() const { return m_pendingAction; }
    float slideClock() const { return m_slideClock; }
    bool coopStats() const { return m_coopStats; }
    int32_t developerTapCount() const { return m_developerTaps; }
    int32_t lastPadPlayer() const { return m_lastPadPlayer; }
    // The buttons of the main panel (single player, co-op, multiplayer, options, exit; null when
    // the layout has none), the editor button (the creation hub) and the community button (the feeds).
    engine::Node* modeButton(int32_t index) const { return m_modeButtons[index]; }
    engine::Node* editorButton() const { return m_editorButton; }
    engine::Node* communityButton() const { return m_communityButton; }
    engine::Node* optionsIcon() const { return m_optionsIcon; }
    engine::Node* socialIcon() const { return m_socialIcon; }
    // The statistics texts: clones, eggs, achievements, levels.
    std::string statsText(int32_t index) const;
    // How often the statistics were built (for the rule that rebuilds them only on a change).
    int32_t statsBuildCount() const { return m_statsBuilds; }
    engine::Node* newsIcon() const { return m_newsIcon; }
    engine::Node* promoIcon() const { return m_promoIcon; }
    engine::Node* featuredPanel() const { return m_featuredPanel; }
    engine::Node* featuredTile(int32_t tile) const { return m_featuredTiles[tile]; }
    const OnlineLevel& featuredRecord(int32_t tile) const { return m_featuredRecords[tile]; }
    bool hasFeaturedLevel(int32_t tile) const { return m_featuredFound[tile]; }
    int32_t featuredState() const { return m_featuredState; }

    static constexpr int32_t kTapsInFirstRegion = 3;
    static constexpr int32_t kTapsInSecondRegion = 2;

private:
    World* m_world = nullptr;
    enum ModeButton {
        kSingle = 0,
        kCoop = 1,
        kMulti = 2,
        kOptionsButton = 3,
        kExitButton = 4,
        kModeButtons = 5
    };

    bool loadMainPanel();
    void loadEditorPanel();
    void addBadges();
    void loadIcons();
    void loadStatsMonitor();
    void prepareSlideIn();
    void applyFocusFromSource();
    // Starts the slide-out and sets the action (the last one set wins).
    void leaveFor(int32_t action);
    void carryOutPendingAction();
    void followHoveredMode();
    // The scene change of the mode buttons, through the loading scene in a 0.2 s fade.
    void startModeRoad(GameMode mode);
    void openLevelWorld();
    void pressFeaturedTile(int32_t tile);
    void startFeaturedLevel(int32_t action);
    void showConnectionFailedPopup(const HttpError& error);
    void moveBackdropAvatar(engine::Touch* touch);
    World* world() const;
    bool sceneChangePending() const;
    // The online content the menu shows, or null when the program runs without the level service's
    // client (no news, no featured levels).
    OnlineContent* onlineContent() const;
    void loadFeaturedPanel();
    void showLoadingTile(int32_t tile);
    void fillFeaturedTile(int32_t tile);
    void stepFeaturedLevels();
    void linkFeaturedSpTile();
    void linkFeaturedMpTile();
    void linkPromoIcon();
    void linkNewsIcon();
    // The state's tile and record for a thumbnail, or -1.
    int32_t thumbnailTile() const;

    std::map<engine::Node*, engine::Point> m_slideTargets;
    std::map<engine::Node*, engine::Point> m_slideStarts;
    float m_slideClock = 0.0f;
    int32_t m_pendingAction = 0;
    engine::Node* m_socialIcon = nullptr;
    engine::Node* m_optionsIcon = nullptr;
    std::array<engine::Node*, 3> m_badgeLabels{};
    std::array<engine::Node*, 4> m_statsLabels{};
    engine::Node* m_editorPanel = nullptr;
    engine::Node* m_editorButton = nullptr;
    engine::MenuItem* m_editorItem = nullptr;
    engine::Node* m_communityButton = nullptr;
    engine::Node* m_mainPanel = nullptr;
    std::array<engine::Node*, kModeButtons> m_modeButtons{};
    std::array<engine::MenuItem*, kModeButtons> m_modeItems{};
    std::map<engine::MenuItem*, engine::Node*> m_pressZoom;
    int32_t m_developerTaps = 0;
    int32_t m_lastPadPlayer = -1;
    bool m_coopStats = false;
    int32_t m_statsBuilds = 0;
    int32_t m_mode = -1;
    bool m_outSlide = false;
    engine::Node* m_newsIcon = nullptr;
    engine::Node* m_promoIcon = nullptr;
    engine::Node* m_featuredPanel = nullptr;
    std::array<engine::Node*, 2> m_featuredTiles{};
    std::array<engine::MenuItem*, 2> m_featuredItems{};
    std::array<OnlineLevel, 2> m_featuredRecords{};
    std::array<bool, 2> m_featuredFound{};
    int32_t m_featuredState = kFeaturedRestarted;
    std::shared_ptr<ThumbnailDownloads> m_thumbnailDownloads;
    std::array<std::unique_ptr<RemoteThumbnail>, 2> m_thumbnails;
};
