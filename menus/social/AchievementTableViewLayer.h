#pragma once

#include "engine/scene/node/Layer.h"
#include "menus/common/MenuSlide.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuPadNavigator.h"
#include "ui/scroll/TableViewDataSource.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class World;

namespace engine::ui {
class TableView;
}

// Every achievement of the game as a scrolling column of achievement cards, completed ones marked,
// those completed since the player last looked marked new. The large form is a screen of its own
// over the backdrop world (from the main menu or the options menu): it slides in, and back (the back
// key, pad button 5, a tap outside the panel) slides it out and puts a new main menu or options menu
// in its place. The small form is the social menu's achievements page: no title, no slide, no close
// of its own, no touches; its keys and stick scroll only while the social menu gives it the focus.
//
// Each card is made when its row first comes into view and moved between the table's cells from
// then on. The table opens scrolled so that the first achievement marked new is its top row. The new marks of
// the achievements whose cards were built are cleared when the table leaves the scene.
//
// Children: the table (tag 200), the panel (101, z -1), the title (106, large form) and the scroll
// bar. Cards carry the tag 1000 + row in their cells.
class AchievementTableViewLayer : public engine::Layer,
                                  public engine::ui::TableViewDataSource,
                                  public engine::ui::TableViewDelegate,
                                  public engine::ui::MenuPadNavigator,
                                  public engine::ui::LayoutSelectorResolver {
public:
    static constexpr int32_t kPanelTag = 101;
    static constexpr int32_t kTitleTag = 106;
    static constexpr int32_t kTableTag = 200;
    static constexpr float kRowHeight = 96.0f;
    static constexpr float kRowWidth = 560.0f;
    // The tag the options menu gives the large form, and so the entry it focuses on the way back.
    static constexpr int32_t kOptionsTag = 35;

    // Over the menu scene's world (null without one).
    static AchievementTableViewLayer* create(World* world, bool small);
    ~AchievementTableViewLayer() override;

    // The table's momentum, shared by every achievements table of the run.
    static float& scrollVelocity();

    // The backdrop world and where the large form returns to; the world's time of day tints it.
    void setWorld(World* world, bool openedFromOptions);
    // Clears the new marks of the achievements whose cards were built.
    void clearNewMarks();
    // Builds the cards again from the cache and the platform as they are now (after a merge of the
    // cloud copy, say) and applies the backdrop's tint preset again.
    void reloadCards();
    void backPressed(engine::Object* sender);

    bool isSmall() const { return m_small; }
    // Set each frame by the social menu for the small form: whether its keys scroll the table.
    bool padFocus = true;

    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }

    engine::Size cellSize(engine::ui::TableView*) override { return engine::Size(kRowWidth, kRowHeight); }
    engine::ui::TableViewCell* cellAtIndex(engine::ui::TableView* table, uint32_t index) override;
    uint32_t numberOfCells(engine::ui::TableView* table) override;
    void tableCellTouched(engine::ui::TableView*, engine::ui::TableViewCell*) override {}
    void scrollViewScrolled(engine::ui::ScrollView*) override {}
    void scrollViewZoomed(engine::ui::ScrollView*) override {}
    void onPadItemActivated(int, engine::PadButton) override {}

    void onEnter() override;
    void onExit() override;
    bool onTouchBegan(engine::Touch* touch, void* event) override;
    void onTouchEnded(engine::Touch* touch, void* event) override;
    void onSystemKey(int code) override;
    void onButtonDown(int player, engine::PadButton button) override;
    void onButtonUp(int player, engine::PadButton button) override;
    void onAxisMoved(int player, int axis, float x, float y) override;
    void onScroll(float x, float y, int kind) override;
    void update(float dt) override;

    engine::ui::TableView* table() const;
    const std::set<std::string>& shownNewAchievements() const { return m_shownNew; }
    bool closing() const { return m_slide.out(); }

private:
    bool initForm(World* world, bool small);

    bool m_small = false;
    bool m_openedFromOptions = false;
    World* m_world = nullptr;
    std::vector<std::string> m_ids; // the achievement definitions, in list order
    std::set<std::string> m_shownNew;
    // The card of each row, made when the row first shows and kept (retained) while the table
    // lives: scrolling moves the cards between the table's cells and makes none again.
    std::vector<engine::Node*> m_cards;
    MenuSlide m_slide;
    bool m_sheetsLoaded = false;
    float m_keySpeed = 0.0f;
    float m_stickSpeed = 0.0f;
};
