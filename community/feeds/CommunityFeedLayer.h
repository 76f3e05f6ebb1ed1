#pragma once

#include "community/feeds/CommunityCardStrip.h"
#include "engine/core/math/Point.h"
#include "engine/scene/node/Layer.h"
#include "menus/social/SocialMenuOpener.h"
#include "online/service/OnlineFeed.h"
#include "online/service/ServerCallbackListener.h"
#include "services/levels/GameMode.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuAnimator.h"
#include "ui/screens/MenuPadNavigator.h"
#include "ui/scroll/ScrollViewDelegate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CommunityFeedMonitor;
class CommunityPageHost;
class World;

namespace engine {
class Touch;
namespace ui {
class ScrollView;
}
} // namespace engine

// The feed list, the community's first page: the level service's feeds of one mode (single player,
// co-op, multiplayer) as cards in a strip of two staggered rows, the mode tabs above it, the clone
// total with the leaderboards at the top right, the search button and, with unread news, the news
// button at the bottom. It probes the service first (the scene's spinner turns meanwhile), asks
// for the feeds, then loads the cards' pictures one at a time. A card opens its feed on page 2;
// search opens page 5; back leads to the main menu. A failed probe or feed request shows the
// service's error popup, whose OK leads back too.
class CommunityFeedLayer : public engine::Layer,
                           public engine::ui::MenuAnimator,
                           public engine::ui::LayoutSelectorResolver,
                           public engine::ui::ScrollViewDelegate,
                           public ServerCallbackListener,
                           public engine::ui::MenuPadNavigator,
                           public SocialMenuOpener {
public:
    static constexpr int32_t kPopupTag = 500;
    static constexpr int32_t kClonesTag = 762;
    static constexpr int32_t kScrollViewTag = 0;
    static constexpr int32_t kTouchPriority = -128;
    static constexpr int32_t kLeaderboardsItem = -1000;
    static constexpr int32_t kSingleTabItem = -1001;
    static constexpr int32_t kCoopTabItem = -1002;
    static constexpr int32_t kMultiTabItem = -1003;
    static constexpr int32_t kSearchItem = -1004;
    static constexpr int32_t kNewsItem = -1005;
    static constexpr float kHiddenTabsY = 960.0f;

    static CommunityFeedLayer* create();
    ~CommunityFeedLayer() override;

    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }

    void update(float dt) override;

    void backPressed(engine::Object* sender = nullptr);
    void searchPressed(engine::Object* sender = nullptr);
    void showSPPressed(engine::Object* sender = nullptr);
    void showCOOPPressed(engine::Object* sender = nullptr);
    void showMPPressed(engine::Object* sender = nullptr);
    void leaderboardsPressed(engine::Object* sender = nullptr);
    void newsPressed(engine::Object* sender = nullptr);
    void onErrorPopupClosed(engine::Object* sender, uint32_t event);

    // Switches to the mode through the slide out and in;
    // ignored while a switch is pending, before the list is shown, for the mode shown and while
    // the screen slides.
    void switchMode(GameMode mode);
    void openFeed(const OnlineFeed& feed);
    void requestReload() { m_reloadRequested = true; }
    // Lays the feeds out as cards (the reply's feeds after filtering).
    void layoutCards(const std::vector<OnlineFeed>& feeds);

    void onFeedsReceived(const std::vector<OnlineFeed>& feeds) override;
    void onRequestFailed(int32_t kind, const HttpError& error) override;
    void onConnectionAvailable() override;

    bool onTouchBegan(engine::Touch* touch, void* event) override;
    void onTouchEnded(engine::Touch* touch, void* event) override;
    void onTouchCancelled(engine::Touch* touch, void* event) override;
    void onSystemKey(int code) override;
    void onButtonDown(int player, engine::PadButton button) override;
    void onPadItemActivated(int tag, engine::PadButton key) override;

    void scrollViewScrolled(engine::ui::ScrollView* view) override;
    void scrollViewZoomed(engine::ui::ScrollView*) override {}
    void scrollViewAnimationEnded(engine::ui::ScrollView* view) override;

    void onMenuAnimationStarted(int direction) override;
    void onMenuAnimationFinished(int direction) override;

    int32_t socialMenuOpenerKind() const override { return kCommunityFeed; }

    const std::vector<CommunityFeedMonitor*>& cards() const { return m_cards; }
    engine::ui::ScrollView* scrollView() const { return m_scrollView; }
    engine::Node* container() const { return m_container; }
    engine::Node* tabMenu() const { return m_tabMenu; }
    engine::Node* tab(int32_t index) const { return m_tabs[index]; }
    engine::Node* tabHighlight(int32_t index) const { return m_highlights[index]; }
    engine::Node* leaderboardsButton() const { return m_leaderboardsButton; }
    engine::Node* searchNode() const { return m_searchNode; }
    engine::Node* newsNode() const { return m_newsNode; }
    engine::Node* clonesNode() const { return m_clonesNode; }
    GameMode feedMode() const { return m_feedMode; }
    std::optional<GameMode> requestedMode() const { return m_requestedMode; }
    bool switchPending() const { return m_switchPending; }
    bool listShown() const { return m_listShown; }
    bool started() const { return m_started; }
    bool connectionAvailable() const { return m_connectionAvailable; }
    bool feedsRequested() const { return m_feedsRequested; }
    bool leaving() const { return m_leaving; }
    bool leaderboardsPending() const { return m_leaderboardsPending; }
    bool reloadRequested() const { return m_reloadRequested; }
    float scrollTargetX() const { return m_scrollTargetX; }
    float tabTargetY() const { return m_tabTargetY; }
    float cardWidth() const { return m_cardWidth; }
    bool containerMoving() const { return m_glide.moving(); }

private:
    CommunityFeedLayer() = default;
    bool init() override;
    // The scene that holds this page, through its host face; null outside one.
    CommunityPageHost* scene() const;
    // The world of the scene that holds the page; null outside one.
    World* world() const;
    void buildClones();
    void buildSearch();
    void buildScrollView();
    void buildTabs();
    void updateNews();
    void showHighlights(GameMode mode);
    void raiseTab(engine::Node* tab);
    void linkItems();
    void focusNearestCard(float x, float y);
    void scrollToCard(CommunityFeedMonitor* card);
    void stepModeSwitch();
    void stepSlides(float dt);
    void leaveToMainMenu();
    void leaveTo(int32_t page);
    int32_t cardIndexAt(const engine::Point& point) const;
    bool padLocked() const;

    std::vector<CommunityFeedMonitor*> m_cards;
    engine::ui::ScrollView* m_scrollView = nullptr;
    engine::Node* m_container = nullptr;
    float m_scrollTargetX = 0.0f;
    bool m_leaving = false;
    bool m_feedsRequested = false;
    bool m_listShown = false;
    bool m_started = false;
    bool m_connectionAvailable = false;
    GameMode m_feedMode = GameMode::SinglePlayer;
    std::optional<GameMode> m_requestedMode;
    bool m_switchPending = false;
    engine::Node* m_tabMenu = nullptr;
    float m_tabTargetY = kHiddenTabsY;
    engine::Node* m_highlights[3] = {};
    engine::Node* m_tabs[3] = {};
    bool m_reloadRequested = false;
    engine::Node* m_clonesNode = nullptr;
    bool m_leaderboardsPending = false;
    bool m_sheetsLoaded = false;
    float m_cardWidth = 0.0f;
    CommunityCardGlide m_glide;
    engine::Node* m_leaderboardsButton = nullptr;
    engine::Node* m_searchNode = nullptr;
    engine::Node* m_newsNode = nullptr;
    engine::Touch* m_touch = nullptr;
    int32_t m_pressedCard = -1;
    float m_shredderAngle = 0.0f;
};
