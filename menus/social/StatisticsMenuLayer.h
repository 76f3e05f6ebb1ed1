#pragma once

#include "engine/scene/node/Layer.h"
#include "menus/common/MenuSlide.h"
#include "menus/common/MomentumScroll.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuPadNavigator.h"
#include "ui/scroll/TableViewDataSource.h"

#include <cstdint>
#include <vector>

class StatisticsFigures;
class World;

namespace engine::ui {
class TableView;
}

// The statistics screen of the options: the player's lifetime figures in one scrolling table of 31
// rows (single player, co-op, general) over the backdrop world. It slides in like every option
// screen, and back (the back key, pad button 5, a "backPressed:" button or a tap that begins and
// ends outside the panel) slides it out and puts a new options menu (focusing the statistics entry)
// in its place. Every row is built once when the screen opens; scrolling only moves the built rows
// between the table's reusable cells. Nothing is written.
//
// Children: the panel "menu-stats.ccbi" (tag 101), the title "menu-title.ccbi" (106), the table
// (200) and its scroll bar.
class StatisticsMenuLayer : public engine::Layer,
                            public engine::ui::MenuPadNavigator,
                            public engine::ui::TableViewDataSource,
                            public engine::ui::TableViewDelegate,
                            public engine::ui::LayoutSelectorResolver {
public:
    static constexpr int32_t kPanelTag = 101;
    static constexpr int32_t kTitleTag = 106;
    static constexpr int32_t kTableTag = 200;
    // The tag the options menu gives this screen, and so the entry it focuses on the way back.
    static constexpr int32_t kOptionsTag = 19;

    static StatisticsMenuLayer* create(World* world);
    // With the figures given (tests) instead of those of the save.
    static StatisticsMenuLayer* createWithFigures(World* world, const StatisticsFigures& figures);
    ~StatisticsMenuLayer() override;

    // The table's momentum, shared by every statistics screen of the run.
    static float& scrollVelocity();

    void backPressed(engine::Object* sender);
    void screenshotPressed(engine::Object*) {}

    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }

    engine::Size cellSizeAtIndex(engine::ui::TableView* table, uint32_t index) override;
    engine::ui::TableViewCell* cellAtIndex(engine::ui::TableView* table, uint32_t index) override;
    uint32_t numberOfCells(engine::ui::TableView*) override { return static_cast<uint32_t>(m_rows.size()); }
    void tableCellTouched(engine::ui::TableView*, engine::ui::TableViewCell*) override {}
    void scrollViewScrolled(engine::ui::ScrollView*) override {}
    void scrollViewZoomed(engine::ui::ScrollView*) override {}
    void onPadItemActivated(int, engine::PadButton) override {}

    void onEnter() override;
    bool onTouchBegan(engine::Touch* touch, void* event) override;
    void onTouchEnded(engine::Touch* touch, void* event) override;
    void onSystemKey(int code) override;
    void onButtonDown(int player, engine::PadButton button) override;
    void onButtonUp(int player, engine::PadButton button) override;
    void onAxisMoved(int player, int axis, float x, float y) override;
    void onScroll(float x, float y, int kind) override;
    void update(float dt) override;

    // The prebuilt row nodes, by table row.
    const std::vector<engine::Node*>& rows() const { return m_rows; }
    engine::ui::TableView* table() const;
    const MenuSlide& slide() const { return m_slide; }

private:
    bool initWithFigures(World* world, const StatisticsFigures& figures);
    void buildRows(const StatisticsFigures& figures);

    World* m_world = nullptr;
    std::vector<engine::Node*> m_rows; // retained
    MenuSlide m_slide;
    float m_wheel = 0.0f;
    float m_keyDirection = 0.0f;
};
