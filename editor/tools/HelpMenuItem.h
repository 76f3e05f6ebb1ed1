#pragma once

#include "editor/tools/EditorTouchLayer.h"
#include "engine/scene/menus/MenuItem.h"
#include "ui/scroll/ScrollViewDelegate.h"

#include <cstdint>
#include <string>

class World;

namespace engine {
class LabelBMFont;
class Layer;
class Sprite;
namespace ui {
class Scale9Sprite;
class ScrollBar;
class ScrollView;
} // namespace ui
} // namespace engine

// The editor's help bubble: a pointer arrow and a panel of help text beside a control, the text
// scrolling when it is taller than the panel may be, and optionally a help icon that opens and
// closes it. Bubbles join the editor scene's touch layer (tag 38) while they are in the scene, which
// shows and hides them by group. It is made for an editor world only: create gives null for another
// world or none.
class HelpMenuItem : public engine::MenuItem, public engine::ui::ScrollViewDelegate, public HelpBubble {
public:
    static HelpMenuItem* create(World* world, engine::Sprite* pointer, engine::ui::Scale9Sprite* background,
                                const std::string& text, const std::string& fontFile);
    static HelpMenuItem* createWithTarget(World* world, engine::Sprite* pointer,
                                          engine::ui::Scale9Sprite* background, const std::string& text,
                                          const std::string& fontFile, engine::Object* target,
                                          engine::MenuSelector selector, engine::Sprite* icon);
    ~HelpMenuItem() override;

    void setHelpShown(bool show) override;
    bool isHelpShown() const override { return m_shown; }
    int32_t helpType() const override { return m_helpGroup; }

    // Lowers the text's scale to the limit when it is larger.
    void limitTextScale();
    // side: 0 above, 1 right, 2 below, 3 left of the item's origin; alignment: 0..3 shift along
    // that side, 4 centred.
    void setPlacement(int32_t side, int32_t alignment) {
        m_side = side;
        m_alignment = alignment;
    }
    void setPanelSize(float width, float maxHeight) {
        m_panelWidth = width;
        m_maxPanelHeight = maxHeight;
    }
    // 1 shown and hidden with the group, 2 on its own, 3 one at a time.
    void setHelpGroup(int32_t group) { m_helpGroup = group; }
    void setIconOffset(float distance) { m_iconOffset = distance; }
    void setTextScaleLimit(float limit) { m_textScaleLimit = limit; }
    void layoutPanel();
    void setSuppressed(bool on);
    void pinOpen();
    // Once per item: a slow swell and back, forever.
    void startPulse();

    void onEnter() override;
    void onExit() override;
    void scrollViewScrolled(engine::ui::ScrollView*) override {}
    void scrollViewZoomed(engine::ui::ScrollView*) override {}

    int32_t side() const { return m_side; }
    int32_t alignment() const { return m_alignment; }
    bool isSuppressed() const { return m_suppressed; }
    bool isPinned() const { return m_pinned; }
    bool isPulsing() const { return m_pulsing; }
    engine::Sprite* pointer() const { return m_pointer; }
    engine::ui::Scale9Sprite* background() const { return m_background; }
    engine::LabelBMFont* textLabel() const { return m_textLabel; }
    engine::ui::ScrollView* scrollView() const { return m_scrollView; }
    engine::ui::ScrollBar* scrollBar() const { return m_scrollBar; }
    engine::Sprite* icon() const { return m_icon; }

    // The pointer's and the panel's colour.
    static constexpr uint8_t kPanelGrey[3] = {130, 129, 129};

private:
    bool initWithParts(World* world, engine::Sprite* pointer, engine::ui::Scale9Sprite* background,
                       const std::string& text, const std::string& fontFile, engine::Object* target,
                       engine::MenuSelector selector, engine::Sprite* icon);
    // The editor scene's touch layer, null when there is none.
    EditorTouchLayer* editorTouchLayer() const;

    World* m_world = nullptr;

    engine::Sprite* m_pointer = nullptr;
    engine::ui::Scale9Sprite* m_background = nullptr;
    engine::LabelBMFont* m_textLabel = nullptr;
    engine::ui::ScrollView* m_scrollView = nullptr;
    engine::Layer* m_container = nullptr;
    engine::ui::ScrollBar* m_scrollBar = nullptr;
    engine::Sprite* m_icon = nullptr;
    bool m_shown = true;
    float m_textScaleLimit = 0.39f;
    int32_t m_side = 1;
    int32_t m_alignment = 4;
    float m_panelWidth = 100.0f;
    float m_maxPanelHeight = 50.0f;
    bool m_suppressed = false;
    bool m_pinned = false;
    bool m_pulsing = false;
    float m_iconOffset = 0.0f;
    int32_t m_helpGroup = 1;
    // The touch layer the item registered with on entering the scene, retained until it leaves.
    EditorTouchLayer* m_touchLayer = nullptr;
};
