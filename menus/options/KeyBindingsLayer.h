#pragma once

#include "menus/common/MomentumScroll.h"
#include "menus/options/OptionScreen.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/scroll/TableViewDataSource.h"

#include <array>
#include <cstdint>
#include <string>

namespace engine {
class LabelBMFont;
namespace ui {
class TableView;
}
} // namespace engine

// The keyboard keys of the four players and of the restart action (tag 39 in the menu scene), in a
// scrolling table of 23 rows: the back key (row 0, tag 998), five keys per player (rows 5(p-1)+1 to
// 5(p-1)+5: fly, left, right, down, up; the row index is the configuration's action number), the
// restart key (21) and the reset row (22, tag 999). Return or Space on a row, or a tap, waits for the
// next key, which becomes the row's key and is taken from the first other row that had it; Escape
// cancels. Every change is written to "config.ini" at once. The back key asks before leaving while
// some key has no name (left "unmapped" after it was taken); a tap outside or the title's back button
// leave without asking.
class KeyBindingsLayer : public OptionScreen,
                         public engine::ui::TableViewDataSource,
                         public engine::ui::TableViewDelegate,
                         public engine::ui::LayoutSelectorResolver {
public:
    static constexpr int32_t kRowCount = 23;
    static constexpr int32_t kBackRowTag = 998;
    static constexpr int32_t kResetRowTag = 999;
    static constexpr int32_t kTableTag = 200;
    static constexpr int32_t kActionLabelTag = 0;
    static constexpr int32_t kKeyLabelTag = 1;
    static constexpr engine::Color3B kNormalColour{255, 255, 255};
    static constexpr engine::Color3B kUnboundColour{180, 180, 180};
    static constexpr engine::Color3B kWaitingColour{0, 204, 0};
    static constexpr engine::Color3B kBackKeyColour{117, 55, 40};

    static KeyBindingsLayer* create(World* world);
    ~KeyBindingsLayer() override;

    bool init() override;
    void update(float dt) override;
    void onExit() override;

    void backPressed(engine::Object* sender);
    void onResetConfirmed(engine::Object* sender, uint32_t event);
    void onBindingsMissingConfirmed(engine::Object* sender, uint32_t event);

    void onTouchEnded(engine::Touch* touch, void* event) override;
    void onSystemKey(int code) override;
    void onKeyDown(int player, int keyCode) override;
    void onButtonDown(int player, engine::PadButton button) override;
    void onScroll(float x, float y, int kind) override;
    // Pad activation does nothing here: a controller cannot start a capture.
    void onPadItemActivated(int, engine::PadButton) override {}

    engine::Size cellSize(engine::ui::TableView*) override { return engine::Size(500.0f, 50.0f); }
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
    engine::LabelBMFont* actionLabel(int32_t index) const;
    engine::LabelBMFont* keyLabel(int32_t index) const;
    bool capturing() const { return m_capturing; }
    int32_t captureIndex() const { return m_captureIndex; }
    bool resetPopupShown() const { return m_resetPopup; }
    bool missingPopupShown() const { return m_missingPopup; }
    engine::ui::TableView* table() const { return m_table; }
    // The wheel's velocity, kept from one opening of the menu to the next.
    static inline MomentumScroll wheelScroll;

private:
    engine::Node* createRow(int32_t index);
    engine::Node* createResetRow();
    void startCapture(int32_t index, bool fromKeyboard);
    void cancelCapture();
    void showResetPopup();
    void showBindingsMissingPopup();
    void showPopup(const char* title, const char* message, engine::ui::LayoutControlSelector handler);

    std::array<engine::Node*, kRowCount> m_rows{};
    // The key names at opening: back, restart, then per player up, down, left, right, fly.
    std::string m_backKey;
    std::string m_restartKey;
    std::array<std::array<std::string, 5>, 4> m_playerKeys;
    engine::ui::TableView* m_table = nullptr;
    bool m_capturing = false;
    int32_t m_captureIndex = 0;
    std::string m_keyBeforeCapture;
    bool m_resetPopup = false;
    bool m_missingPopup = false;
    float m_wheel = 0.0f;
};
