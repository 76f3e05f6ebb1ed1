#pragma once

#include "engine/core/math/Point.h"
#include "engine/scene/node/Layer.h"
#include "services/social/LeaderBoardListener.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuPadNavigator.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class AchievementTableViewLayer;
class LeaderboardResult;
class World;

namespace engine {
class Sprite;
class Touch;
namespace ui {
class MenuAnimator;
}
} // namespace engine

// The leaderboard and achievement summary that a screen opens over itself: a strip of pages that
// the player drags, scrolls or steps through (the opener's leaderboards, on the main menu the
// single-player and the co-op ones, and the achievements page), a title with a page indicator, and
// the product's link icons. The leaderboard panels show up to three columns (clones saved, missions
// completed, best time), each with a top list and a friends list from the store platform, which the
// menu asks when it opens and redraws whenever the platform reports new rows; loading spinners stand
// in for rows that have not come.
//
// It never changes the scene. Closing it (back, pad buttons 5 and 7) slides it out, then starts the
// opener's slide-in, or, opened from the main menu, puts a new main menu (mode 21) into its parent.
//
// Children: the link icons (tag 102), the page container (103, holding the first panel 101, the
// co-op panel 107 and the achievements page 109), the rating block (104, hidden), the title (106),
// the spinners (z 100).
class SocialMenuLayer : public engine::Layer,
                        public LeaderBoardListener,
                        public engine::ui::LayoutSelectorResolver,
                        public engine::ui::MenuPadNavigator {
public:
    enum PageKind : int32_t {
        kSinglePlayerBoards = 0,
        kCoopBoards = 1,
        kOpenerBoards = 2,
        kAchievements = 3
    };

    static constexpr int32_t kIconsTag = 102;
    static constexpr int32_t kContainerTag = 103;
    static constexpr int32_t kRatingTag = 104;
    static constexpr int32_t kTitleTag = 106;
    static constexpr int32_t kFirstPanelTag = 101;
    static constexpr int32_t kCoopPanelTag = 107;
    static constexpr int32_t kAchievementsPageTag = 109;
    // The product's pages behind the link icons.
    static constexpr const char* kWebSiteLink = "https://quillow.example/";
    static constexpr const char* kNewsPageLink = "https://quillow.example/news";
    static constexpr const char* kCommunityPageLink = "https://quillow.example/community";
    static constexpr const char* kStorePageLink = "https://quillow.example/store";
    // The raw "name" of the level pack whose panel has no best-time column.
    static constexpr const char* kTwoColumnPackName = "ETERNAL DAY";

    struct Page {
        engine::Node* node; // a child of the container
        int32_t kind;
        std::string subtitle;
    };

    // Over the opener's slide (null from the main menu) and the world behind it, for a co-op game
    // or not.
    static SocialMenuLayer* create(World* world, engine::ui::MenuAnimator* opener, bool coop);
    ~SocialMenuLayer() override;

    // The board table index of a panel's column: pass 0 is the first panel, 1 the main menu's co-op
    // panel; column 0 clones saved, 1 missions completed, 2 best time. With an opener, `pack` is the
    // pack its panel shows. Never an index outside the table.
    static int32_t boardIndex(int32_t pass, int32_t column, bool withOpener, int32_t pack, bool community,
                              bool coop);
    // The board of every shown column of the pass.
    int32_t boardOf(int32_t pass, int32_t column) const;
    int32_t columnCount() const;
    bool hasCoopPanel() const;

    // Asks the platform for the rows of every shown board, then fills what is there.
    void refreshLeaderboards();
    // Fills the headers and rows of every column from the results at hand; -1 for a full refresh.
    void updateLeaderboardRows(int32_t scope);
    void hideLeaderboardRows(int32_t panels);
    void showLoadingSpinners(int32_t panels);
    void removeLoadingSpinners(int32_t panels, int32_t slot);

    void onScoresDownloaded(int32_t board, int32_t scope, int32_t count, bool failed) override;
    void onLeaderboardError(int32_t board, int32_t scope) override;

    // Handlers of the layouts.
    void backPressed(engine::Object* sender);
    void webSitePressed(engine::Object* sender);
    void pageAPressed(engine::Object* sender);
    void pageBPressed(engine::Object* sender);
    void storePagePressed(engine::Object* sender);
    void platformBoardPressed(engine::Object* sender);
    void platformMissionsPressed(engine::Object* sender);
    void favouritePressed(engine::Object* sender);
    void nothingPressed(engine::Object*) {}

    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }
    void onPadItemActivated(int tag, engine::PadButton key) override;

    void onEnter() override;
    void onExit() override;
    bool onTouchBegan(engine::Touch* touch, void* event) override;
    void onTouchMoved(engine::Touch* touch, void* event) override;
    void onTouchEnded(engine::Touch* touch, void* event) override;
    void onTouchCancelled(engine::Touch* touch, void* event) override;
    void onSystemKey(int code) override;
    void onButtonDown(int player, engine::PadButton button) override;
    void onButtonUp(int player, engine::PadButton button) override;
    void onScroll(float x, float y, int kind) override;
    void update(float dt) override;

    void snapToNearestPage();
    void updatePageIndicator();

    const std::vector<Page>& pages() const { return m_pages; }
    int32_t currentPage() const { return m_currentPage; }
    bool eternalDay() const { return m_eternalDay; }
    bool community() const { return m_community; }
    bool closing() const { return m_closing; }
    engine::Node* container() const;
    engine::Sprite* spinner(int32_t slot) const { return m_spinners[static_cast<size_t>(slot)]; }
    AchievementTableViewLayer* achievementsPage() const;
    int32_t pendingScope() const { return m_pendingScope; }

private:
    bool initWithOpener(World* world, engine::ui::MenuAnimator* opener, bool coop);
    void fillRow(engine::Node* column, int32_t nameTag, const LeaderboardResult& holder, uint32_t entry,
                 const std::string& rankText, bool withPercentile, bool bestTime, bool boundingWidth);
    void setPage(int32_t page);
    // The platform's own view of the board, or the not-signed-in popup.
    void showPlatformBoard(int32_t index);
    void startClose();

    World* m_world = nullptr;
    engine::ui::MenuAnimator* m_opener = nullptr;
    bool m_coop = false;
    bool m_community = false;
    bool m_eternalDay = false;
    int32_t m_pack = -1;
    std::vector<Page> m_pages;
    int32_t m_currentPage = 0;
    engine::Node* m_titleLabel = nullptr;
    std::vector<engine::Sprite*> m_dots;
    std::array<engine::Sprite*, 12> m_spinners{};
    engine::Touch* m_trackedTouch = nullptr;
    bool m_wheelScrolled = false;
    int32_t m_pendingScope = -1;
    float m_spinnerAngle = 0.0f;
    float m_nameLimit = 0.0f;
    float m_scoreLimit = 0.0f;

    struct SlidePath {
        engine::Node* node;
        engine::Point home;
        engine::Point away;
    };
    std::vector<SlidePath> m_slide;
    float m_animClock = 0.0f;
    bool m_closing = false;
    bool m_slideFinished = false;
};
