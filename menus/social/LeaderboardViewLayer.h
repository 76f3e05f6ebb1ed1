#pragma once

#include "engine/scene/node/Layer.h"
#include "services/social/LeaderBoardListener.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuAnimator.h"
#include "ui/screens/MenuPadNavigator.h"
#include "ui/scroll/TableViewDataSource.h"

#include <cstdint>
#include <set>
#include <string>
#include <utility>

class World;

namespace engine {
class Sprite;
namespace ui {
class TableView;
}
} // namespace engine

// A full page of one leaderboard around the player: ten rows of rank, name and score, with two
// buttons that switch between the clones-saved and the missions-completed board of one tab. No
// button of the menus opens it; a caller adds it in the main menu's place and it returns there.
//
// The view asks for both boards of its tab when it opens. A download that completes one of its own
// requests for the board on show refreshes the table, whatever number of entries it brought; other
// downloads of a single entry (another screen's own-entry request) are ignored.
//
// Children: the panel "menu-leaderboards.ccbi" (tag 101), the buttons' menus (200 clones, 201
// missions), the table (300) and the spinner.
class LeaderboardViewLayer : public engine::Layer,
                             public engine::ui::MenuAnimator,
                             public engine::ui::MenuPadNavigator,
                             public LeaderBoardListener,
                             public engine::ui::TableViewDataSource,
                             public engine::ui::TableViewDelegate,
                             public engine::ui::LayoutSelectorResolver {
public:
    static constexpr int32_t kPanelTag = 101;
    static constexpr int32_t kClonesTag = 200;
    static constexpr int32_t kMissionsTag = 201;
    static constexpr int32_t kTableTag = 300;
    static constexpr int32_t kRows = 10;
    // Load states.
    static constexpr int32_t kWaiting = 0;
    static constexpr int32_t kReceived = 1;
    static constexpr int32_t kFailed = 2;

    // Tab 0 to 11 (its boards are 2 × tab and 2 × tab + 1); kind 0 clones saved, 1 missions.
    static LeaderboardViewLayer* create(World* world, int32_t tab, int32_t kind);
    ~LeaderboardViewLayer() override;

    // The slide-in started when the view closes, and whether no new main menu is made then.
    engine::ui::MenuAnimator* returnAnimator = nullptr;
    bool keepCaller = false;

    void clonesPressed(engine::Object* sender);
    void missionsPressed(engine::Object* sender);
    void backPressed(engine::Object* sender);

    void onScoresDownloaded(int32_t board, int32_t scope, int32_t count, bool failed) override;
    void onLeaderboardError(int32_t board, int32_t scope) override;

    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }
    engine::Size cellSize(engine::ui::TableView*) override { return engine::Size(370.0f, 40.0f); }
    engine::ui::TableViewCell* cellAtIndex(engine::ui::TableView* table, uint32_t index) override;
    uint32_t numberOfCells(engine::ui::TableView*) override { return kRows; }
    void tableCellTouched(engine::ui::TableView*, engine::ui::TableViewCell*) override {}
    void scrollViewScrolled(engine::ui::ScrollView*) override {}
    void scrollViewZoomed(engine::ui::ScrollView*) override {}
    void onPadItemActivated(int tag, engine::PadButton key) override;
    void onMenuAnimationStarted(int direction) override;
    void onMenuAnimationFinished(int direction) override;

    void onSystemKey(int code) override;
    void onButtonDown(int player, engine::PadButton button) override;
    void update(float dt) override;

    int32_t currentBoard() const { return m_currentBoard; }
    int32_t loadState() const { return m_loadState; }
    bool reloadPending() const { return m_reloadPending; }
    engine::ui::TableView* table() const;
    engine::Sprite* spinner() const { return m_spinner; }

private:
    bool initView(World* world, int32_t tab, int32_t kind);
    void addCellLabel(engine::Node* cell, int32_t tag, const std::string& text, float x, bool rightAligned,
                      float maxWidth);
    void request(int32_t index);

    World* m_world = nullptr;
    int32_t m_tab = 0;
    int32_t m_currentBoard = 0;
    int32_t m_loadState = kWaiting;
    bool m_reloadPending = false;
    engine::Sprite* m_spinner = nullptr;
    float m_spinnerAngle = 0.0f;
    // (board number, scope) of every request this view made.
    std::set<std::pair<int32_t, int32_t>> m_requests;
};
