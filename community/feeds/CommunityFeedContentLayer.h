#pragma once

#include "community/feeds/CommunityCardStrip.h"
#include "engine/core/math/Point.h"
#include "engine/scene/node/Layer.h"
#include "menus/social/SocialMenuOpener.h"
#include "online/service/ServerCallbackListener.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuAnimator.h"
#include "ui/screens/MenuPadNavigator.h"
#include "ui/scroll/ScrollViewDelegate.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CommunityFeedPages;
class CommunityLevelMonitor;
class CommunityPageHost;
class World;

namespace engine {
class Touch;
namespace ui {
class ScrollView;
}
} // namespace engine

// A feed's levels, the community's second page: the current feed's levels (or a search's hits of
// one mode) as level cards in a horizontal strip of two staggered rows under the feed's title. The
// levels come page by page (CommunityFeedPages) as the strip's end comes near; a small pool of cards
// (those within three window widths, never more than the levels) is given other levels while the
// strip scrolls. The cards' pictures load one at a time once the strip has been still for 0.2 s. A
// card pressed or activated starts its level; back and button 5 lead to the feed list. An empty
// search, last-played or favourites feed shows a banner whose plate saves the search. A failed
// page shows the service's error popup (tag 500), whose OK leads to the main menu. The clone total
// at the top right holds the leaderboards button (and button 7): the page slides out and the social
// menu opens over it (tag 500); no level starts meanwhile.
class CommunityFeedContentLayer : public engine::Layer,
                                  public engine::ui::MenuAnimator,
                                  public engine::ui::LayoutSelectorResolver,
                                  public engine::ui::ScrollViewDelegate,
                                  public engine::ui::MenuPadNavigator,
                                  public SocialMenuOpener {
public:
    static constexpr int32_t kPopupTag = 500;
    static constexpr int32_t kClonesTag = 762;
    static constexpr int32_t kLeaderboardsItem = -1000;
    static constexpr int32_t kScrollViewTag = 0;
    static constexpr int32_t kTouchPriority = -128;
    static constexpr float kRequestDelay = 0.2f;
    static constexpr float kHiddenBannerY = 960.0f;
    // The marker of an online level in a multiplayer match's level list.
    static constexpr int32_t kOnlineLevelMarker = -1337;

    static CommunityFeedContentLayer* create();
    ~CommunityFeedContentLayer() override;

    void update(float dt) override;

    void backPressed();
    void searchPressed();
    void savePressed();
    void leaderboardsPressed(engine::Object* sender = nullptr);
    // Starts level i of the list by the feed's mode (nothing for another index).
    void playLevel(int32_t index);
    // Asks the next page when the strip's end is near.
    void loadMore();
    void onErrorPopupClosed(engine::Object* sender, uint32_t event);

    bool onTouchBegan(engine::Touch* touch, void* event) override;
    void onTouchEnded(engine::Touch* touch, void* event) override;
    void onTouchCancelled(engine::Touch* touch, void* event) override;
    void onSystemKey(int code) override;
    void onButtonDown(int player, engine::PadButton button) override;
    void onPadItemActivated(int tag, engine::PadButton key) override;

    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }
    void onMenuAnimationStarted(int direction) override;
    void onMenuAnimationFinished(int direction) override;
    int32_t socialMenuOpenerKind() const override { return kCommunityFeed; }

    void scrollViewScrolled(engine::ui::ScrollView* view) override;
    void scrollViewZoomed(engine::ui::ScrollView*) override {}
    void scrollViewAnimationEnded(engine::ui::ScrollView* view) override;

    const CommunityFeedPages& pages() const { return *m_pages; }
    const std::vector<CommunityLevelMonitor*>& cards() const { return m_cards; }
    // The card showing level i, when it is in the pool.
    CommunityLevelMonitor* card(int32_t index) const;
    engine::ui::ScrollView* scrollView() const { return m_scrollView; }
    engine::Node* container() const { return m_container; }
    engine::Node* banner() const { return m_banner; }
    float bannerTargetY() const { return m_bannerTargetY; }
    bool delayPassed() const { return m_delayPassed; }
    bool leaving() const { return m_leaving; }
    bool containerMoving() const { return m_glide.moving(); }
    // Cards made since the page was built.
    int32_t cardsCreated() const { return m_cardsCreated; }
    bool padLocked() const;
    bool leaderboardsPending() const { return m_leaderboardsPending; }
    engine::Node* clonesNode() const { return m_clonesNode; }
    engine::Node* leaderboardsButton() const { return m_leaderboardsButton; }

private:
    CommunityFeedContentLayer() = default;
    bool init() override;
    // The scene that holds this page, through its host face; null outside one.
    CommunityPageHost* scene() const;
    // The world of the scene that holds the page; null outside one.
    World* world() const;
    void buildTitle();
    void buildClones();
    void focusNearestCard(float x, float y);
    void buildScrollView();
    void onPage(size_t added, bool first);
    void onPageFailed(int32_t kind, const HttpError& error);
    void buildPool();
    void rebindCards();
    void layoutContainer();
    void showBanner();
    void linkCard(CommunityLevelMonitor* card);
    void relinkCard(CommunityLevelMonitor* card);
    void scrollToCard(CommunityLevelMonitor* card);
    void stepCards(float dt);
    void stepSlides(float dt);
    void leaveTo(int32_t page);
    void leaveToMainMenu();
    engine::Point cardPosition(int32_t index) const;

    std::unique_ptr<CommunityFeedPages> m_pages;
    std::vector<CommunityLevelMonitor*> m_cards;
    engine::ui::ScrollView* m_scrollView = nullptr;
    engine::Node* m_container = nullptr;
    engine::Node* m_banner = nullptr;
    float m_bannerTargetY = kHiddenBannerY;
    float m_scrollTargetX = 0.0f;
    float m_windowWidth = 0.0f;
    float m_centring = 0.0f;
    float m_delay = kRequestDelay;
    bool m_delayPassed = false;
    bool m_leaving = false;
    bool m_started = false;
    CommunityCardGlide m_glide;
    engine::Touch* m_touch = nullptr;
    int32_t m_pressedCard = -1;
    int32_t m_cardsCreated = 0;
    float m_placeholderAngle = 0.0f;
    bool m_leaderboardsPending = false;
    engine::Node* m_clonesNode = nullptr;
    engine::Node* m_leaderboardsButton = nullptr;
};
