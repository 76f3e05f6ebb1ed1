#pragma once

#include "menus/common/MomentumScroll.h"
#include "menus/options/OptionScreen.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/scroll/TableViewDataSource.h"

#include <array>
#include <cstdint>

namespace engine::ui {
class TableView;
}

// The twelve languages the player can choose (tag 34 in the menu scene), one row of two pictures of
// the sheet "language.plist" each, in a scrolling table. A choice becomes the current language at
// once, goes into the save and slides the menu out; the options hub that follows is built in the new
// language and its font.
class LanguageMenuLayer : public OptionScreen,
                          public engine::ui::TableViewDataSource,
                          public engine::ui::TableViewDelegate,
                          public engine::ui::LayoutSelectorResolver {
public:
    static constexpr int32_t kRowCount = 12;
    static constexpr int32_t kTableTag = 200;
    static constexpr engine::Color3B kCurrentColour{254, 217, 175};
    static constexpr const char* kSheet = "language.plist";

    static LanguageMenuLayer* create(World* world);
    ~LanguageMenuLayer() override;

    bool init() override;
    void update(float dt) override;
    void onExit() override;

    void backPressed(engine::Object* sender);
    // Makes the language current and stores it (any index from 12 on is English), then leaves.
    void choose(int32_t index);

    void onTouchEnded(engine::Touch* touch, void* event) override;
    void onSystemKey(int code) override;
    void onButtonDown(int player, engine::PadButton button) override;
    void onScroll(float x, float y, int kind) override;
    void onPadItemActivated(int tag, engine::PadButton key) override;

    engine::Size cellSize(engine::ui::TableView*) override { return engine::Size(500.0f, 52.0f); }
    engine::ui::TableViewCell* cellAtIndex(engine::ui::TableView* table, uint32_t index) override;
    uint32_t numberOfCells(engine::ui::TableView*) override { return kRowCount; }
    void tableCellTouched(engine::ui::TableView* table, engine::ui::TableViewCell* cell) override;
    void scrollViewScrolled(engine::ui::ScrollView*) override {}
    void scrollViewZoomed(engine::ui::ScrollView*) override {}

    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }

    engine::Node* row(int32_t index) const { return m_rows[static_cast<size_t>(index)]; }
    engine::ui::TableView* table() const { return m_table; }
    // The wheel's velocity, kept from one opening of the menu to the next.
    static inline MomentumScroll wheelScroll;

private:
    engine::Node* createRow(int32_t index, bool selected);

    std::array<engine::Node*, kRowCount> m_rows{};
    engine::ui::TableView* m_table = nullptr;
    float m_wheel = 0.0f;
};
