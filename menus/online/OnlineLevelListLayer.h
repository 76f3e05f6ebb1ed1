#pragma once

#include "engine/core/math/Point.h"
#include "engine/scene/node/Layer.h"
#include "menus/social/SocialMenuOpener.h"
#include "online/service/ServerCallbackListener.h"
#include "services/start/GameSetup.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuAnimator.h"
#include "ui/screens/MenuPadNavigator.h"
#include "ui/scroll/ScrollViewDelegate.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class OnlineContent;
class OnlineLevelMonitor;
class ThumbnailDownloads;
class WebServiceClient;
class World;
struct OnlineLevel;

namespace engine {
class Touch;
namespace ui {
class BusySpinner;
class ScrollView;
} // namespace ui
} // namespace engine

// The downloadable levels of one online pack (4 and above), as cards in a horizontally scrolling
// grid of two staggered rows; above them the pack's title and the clones saved in the pack, which
// opens the social menu. The first online pack has a help icon and an intro page, shown in place of
// the list until a level of the pack was played, and its list ends with six coming-soon cards.
//
// Without the online level list at hand the screen shows a waiting indicator, has the online
// content's loader fetch the list and probes the level service itself: a failed probe shows the
// error popup, which leads back to the level packs. The cards are a small pool (those within three
// window widths) bound to other levels as the list scrolls; a tap or activate on a card starts its
// level, back returns to the level packs. The social menu opens over the screen slid out, and slides
// it back in when it closes.
class OnlineLevelListLayer : public engine::Layer,
                             public engine::ui::MenuAnimator,
                             public engine::ui::MenuPadNavigator,
                             public engine::ui::ScrollViewDelegate,
                             public engine::ui::LayoutSelectorResolver,
                             public ServerCallbackListener,
                             public SocialMenuOpener {
public:
    static constexpr int32_t kFirstPack = 4;
    static constexpr float kSlotWidth = 180.0f;
    static constexpr int32_t kTouchPriority = -128;
    static constexpr int32_t kScrollViewTag = 0;
    static constexpr int32_t kMonitorTag = 132;
    static constexpr int32_t kIntroTag = 0;
    static constexpr int32_t kPopupTag = 500;
    static constexpr int32_t kMonitorItemTag = -1000;
    static constexpr int32_t kHelpItemTag = -1001;
    static constexpr int32_t kContinueItemTag = -1002;
    static constexpr int32_t kPlaceholderCount = 6;
    // How far a press may drag and still start its card, in points.
    static constexpr float kPressDistance = kSlotWidth * 0.5f;
    // A focused card's centre keeps this far inside the window's edges.
    static constexpr float kFocusMargin = kSlotWidth * 1.5f + 40.0f;

    // What the screen talks to; the program's own while null (tests set their own).
    static inline WebServiceClient* serviceClient = nullptr;
    static inline OnlineContent* onlineContent = nullptr;

    // Null for a pack below the first online pack.
    static OnlineLevelListLayer* create(World* world, int32_t packId, const GameSetup& setup);
    ~OnlineLevelListLayer() override;

    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }

    void update(float dt) override;

    void buildList();
    void setLevels();
    void layoutContainer();
    void createCards();
    engine::Point cardPosition(int32_t index) const;
    bool showIntroPage();
    void linkHeaderItems();
    void linkCards();
    void relinkCard(OnlineLevelMonitor* card, bool movedToBack);
    void focusIntroContinue();
    void scrollToCard(int32_t index);
    void startLevel(int32_t index);

    void backPressed(engine::Object* sender = nullptr);
    void leaderboardsPressed(engine::Object* sender = nullptr);
    void createLevelsPressed(engine::Object* sender = nullptr);
    void continuePressed(engine::Object* sender = nullptr);
    void helpPressed(engine::Object* sender = nullptr);
    void onErrorPopupClosed(engine::Object* sender, uint32_t event);

    bool onTouchBegan(engine::Touch* touch, void* event) override;
    void onTouchMoved(engine::Touch* touch, void* event) override;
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

    void onConnectionAvailable() override;
    void onRequestFailed(int32_t kind, const HttpError& error) override;

    int32_t packId() const { return m_packId; }
    int32_t socialMenuOpenerKind() const override { return kOnlineLevelList; }
    const GameSetup& setup() const { return m_setup; }
    const std::vector<std::unique_ptr<OnlineLevel>>& levels() const { return m_levels; }
    const std::vector<OnlineLevelMonitor*>& cards() const { return m_cards; }
    // The card showing level i, when it is in the pool.
    OnlineLevelMonitor* card(int32_t index) const;
    engine::ui::ScrollView* scrollView() const { return m_scrollView; }
    engine::Node* container() const { return m_container; }
    engine::Node* introPage() const { return m_introPage; }
    engine::Node* loadingIndicator() const;
    engine::Node* helpIcon() const { return m_helpIcon; }
    engine::Node* monitorButton() const { return m_monitorButton; }
    engine::Node* titleNode() const { return m_title; }
    bool waiting() const { return m_waiting; }
    bool built() const { return m_built; }
    bool scrolling() const { return m_scrollAnimation; }
    int32_t pressedIndex() const { return m_pressedIndex; }
    int32_t loadingOpacity() const;
    float listTargetHeight() const { return m_listTargetHeight; }
    float introTargetHeight() const { return m_introTargetHeight; }
    // Cards made since the layer was built (the pool's own, never more than it holds at once).
    int32_t cardsCreated() const { return m_cardsCreated; }

private:
    OnlineLevelListLayer() = default;
    bool initWith(int32_t packId, const GameSetup& setup);
    WebServiceClient& client() const;
    OnlineContent& content() const;
    World* world() const;
    // The world of the scene that made the layer (its backdrop).
    World* m_world = nullptr;
    void fillLevels();
    void buildLoadingIndicator();
    void releaseCards();
    void bindOneThumbnail();
    void linkCardPair(OnlineLevelMonitor* card);
    int32_t cardIndexAt(const engine::Point& point) const;
    void startSocialSlide();
    void slideTowards(engine::Node* node, float target, float dt) const;

    int32_t m_packId = -1;
    GameSetup m_setup;
    engine::ui::ScrollView* m_scrollView = nullptr;
    engine::Node* m_container = nullptr;
    std::vector<std::unique_ptr<OnlineLevel>> m_levels;
    std::vector<OnlineLevelMonitor*> m_cards;
    std::shared_ptr<ThumbnailDownloads> m_downloads;
    engine::Touch* m_touch = nullptr;
    engine::Point m_touchStart;
    float m_windowWidth = 0.0f;
    int32_t m_pressCandidate = -1;
    int32_t m_pressedIndex = -1;
    engine::Node* m_monitorButton = nullptr;
    engine::Node* m_helpIcon = nullptr;
    engine::Node* m_title = nullptr;
    float m_listTargetHeight = 0.0f;
    engine::ui::BusySpinner* m_loading = nullptr;
    bool m_waiting = false;
    engine::Node* m_introPage = nullptr;
    float m_introTargetHeight = 0.0f;
    bool m_built = false;
    bool m_introBuilt = false;
    bool m_scrollAnimation = false;
    int32_t m_lastFocusedCard = -1;
    int32_t m_cardsCreated = 0;
};
