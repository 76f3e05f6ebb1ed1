#pragma once

// The object catalogue panel: a full-height strip on the left of the editing screen with a tab that
// sticks out of its right edge, a background, a thin scroll thumb and one scrolling list of category
// blocks. The editing screen slides it in and out and fades it; the panel opens and closes, scrolls
// with flings and springs, and keeps its scroll position per editor layer.

#include "editor/catalogue/CatalogueItems.h"
#include "engine/core/math/Point.h"
#include "engine/scene/node/Layer.h"

#include <cstdint>
#include <map>
#include <vector>

class EditorController;
class ObjectSelectorCategoryMenu;

namespace engine {
class LayerColor;
class MenuItemSprite;
class Touch;
} // namespace engine

// The list's y (its top edge) per active layer, kept for the whole run.
inline std::map<int32_t, float> sCatalogueScrollByLayer;

// The scrolling list of category blocks.
class ObjectSelectorMenu : public engine::Layer {
public:
    static constexpr int32_t kTouchPriority = -127;
    // A touch keeps its last samples; a fling needs exactly this many at its release.
    static constexpr size_t kFlingSamples = 5;

    static ObjectSelectorMenu* create(EditorController* controller);
    ~ObjectSelectorMenu() override;

    // Rebuilds the blocks: one per category, sorted by the categories' sort order, stacked from the
    // top; the list's y comes back from the layer's remembered scroll position.
    void setItems(const std::vector<CatalogueItem>& items);
    // A locked list takes no touches and its help icons stay closed.
    void setLocked(bool on);
    bool isLocked() const { return m_locked; }
    // The list and every node above it are visible.
    bool isShown() const;
    // Forgets every touch's samples and velocity: every fling stops.
    void clearTracking();
    bool containsTouch(engine::Touch* touch);
    void setOpacity(uint8_t opacity);
    // Flings, their decay and the spring back into range; remembers the scroll position.
    void update(float dt) override;

    bool onTouchBegan(engine::Touch* touch, void* event) override;
    void onTouchMoved(engine::Touch* touch, void* event) override;
    void onTouchEnded(engine::Touch* touch, void* event) override;
    void onTouchCancelled(engine::Touch* touch, void* event) override;

    const std::vector<ObjectSelectorCategoryMenu*>& blocks() const { return m_blocks; }
    // The summed velocity of the released touches, points per second.
    float flingVelocity() const;
    size_t sampleCount(engine::Touch* touch) const;
    EditorController* controller() const { return m_controller; }

private:
    bool initWithController(EditorController* controller);
    void releaseBlocks();
    int32_t activeLayer() const;

    struct Fling {
        float velocity = 0.0f;
        bool released = false;
    };
    std::map<engine::Touch*, Fling> m_velocities;
    std::map<engine::Touch*, std::vector<double>> m_sampleTimes;
    std::map<engine::Touch*, std::vector<engine::Point>> m_samplePoints;
    std::vector<ObjectSelectorCategoryMenu*> m_blocks;
    bool m_locked = false;
    EditorController* m_controller = nullptr;
};

// The panel (the editing screen's child 601).
class ObjectSelector : public engine::Layer {
public:
    static constexpr int32_t kTouchPriority = -128;
    static constexpr int32_t kTabMenuTag = -500;
    static constexpr float kThumbWidth = 5.0f;

    static ObjectSelector* create(EditorController* controller);
    ~ObjectSelector() override;

    // Shows a new entry list; the copy is what a fold or unfold rebuilds from.
    void setItems(const std::vector<CatalogueItem>& items);
    // A silent change leaves the editing screen's bookkeeping alone and, when closing, hides the
    // content at once.
    void setOpen(bool open, bool silent);
    bool isOpen() const { return m_isOpen; }
    // Every child but the tab's menu.
    void showContent(bool shown);
    void tabPressed(engine::Object* sender);
    void setPanelOpacity(uint8_t opacity);
    uint8_t panelOpacity() const { return m_opacity; }
    void update(float dt) override;

    bool onTouchBegan(engine::Touch* touch, void* event) override;
    void onTouchMoved(engine::Touch* touch, void* event) override;

    ObjectSelectorMenu* list() const { return m_list; }
    engine::LayerColor* scrollThumb() const { return m_scrollThumb; }
    engine::LayerColor* background() const { return m_background; }
    engine::MenuItemSprite* tabItem() const { return m_tabItem; }
    const std::vector<CatalogueItem>& items() const { return m_items; }

private:
    bool initWithController(EditorController* controller);
    engine::Node* tabImage(bool selected);
    void refreshTabLook();
    // The list under the finger on the thumb strip.
    void scrollToStrip(engine::Touch* touch);

    ObjectSelectorMenu* m_list = nullptr;
    engine::MenuItemSprite* m_tabItem = nullptr;
    engine::LayerColor* m_background = nullptr;
    engine::LayerColor* m_scrollThumb = nullptr;
    uint8_t m_opacity = 255;
    EditorController* m_controller = nullptr;
    std::vector<CatalogueItem> m_items;
    bool m_isOpen = false;
};

// The thumb's place along the strip, 0 at the top; 0 as well when the list has no length past the
// top (an empty list).
float catalogueThumbFraction(float listY, float listHeight, float top);
// The thumb's height for a list `listHeight` long in a window `windowHeight` high; 0 for an empty
// list.
float catalogueThumbHeight(float listHeight, float windowHeight);
// The release velocity (points per second) of a touch's samples: the smaller of the mean and the
// weighted speed over exactly five samples whose last interval is under 60 ms, else 0.
float catalogueFlingVelocity(const std::vector<double>& times, const std::vector<engine::Point>& points);
