#pragma once

#include "engine/core/input/InputEvent.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace engine {
class KeypadDelegate;
class Node;
} // namespace engine

namespace engine::ui {

// Drives a screen with a game controller or the keyboard: the owner registers its buttons as items,
// links them (on this key go to that item, or activate this item) and forwards its keys. One item
// has the focus and pulses; items losing it ease back to their base scale; each focus move plays
// the focus sound. Screens inherit it beside their layer.
class MenuPadNavigator {
public:
    // The pad buttons the owners link and forward.
    static constexpr PadButton kKeyUp = PadButton::Up;
    static constexpr PadButton kKeyDown = PadButton::Down;
    static constexpr PadButton kKeyLeft = PadButton::Left;
    static constexpr PadButton kKeyRight = PadButton::Right;
    static constexpr PadButton kKeyActivate = PadButton::A;
    static constexpr PadButton kKeyBack = PadButton::B;
    // Link kinds.
    static constexpr int kLinkMove = 0;
    static constexpr int kLinkActivate = 1;

    struct Link {
        int kind;
        PadButton key;
        Node* target; // not retained
    };
    struct Item {
        int tag;
        float baseScale;
        float size;
        std::vector<Link> links;
    };
    struct ScaleTween {
        Node* node;
        float elapsed;
        float from;
        float to;
    };

    MenuPadNavigator() = default;
    MenuPadNavigator(const MenuPadNavigator&) = delete;
    MenuPadNavigator& operator=(const MenuPadNavigator&) = delete;
    virtual ~MenuPadNavigator();

    // The owner's reaction to an activate link of the item with this tag.
    virtual void onPadItemActivated(int tag, PadButton key) = 0;

    // False when the node is already an item. A size of 0 is the node's content height.
    bool addItem(Node* node, int tag, float size, float baseScale);
    void removeItem(Node* node);
    // The record (tag, scales, links) moves to the new node; the focus stays as it is.
    void replaceItemNode(Node* oldNode, Node* newNode);
    bool isItem(Node* node) const;
    // The item stands for another entry now: its tag changes, its record and links stay.
    void setItemTag(Node* node, int tag);
    void addLink(Node* node, int kind, PadButton key, Node* target);
    // Every link of the item with the key becomes a move to the target; with none, one is added.
    void setLink(Node* node, int unused, PadButton key, Node* target);
    void removeLinks(Node* node, Node* target);
    void clearLinks(Node* node);
    void clearItems();
    void focusItem(Node* node);
    // A device of 0 or more is a controller (it marks the pad as in use); negative is the keyboard.
    void handlePadKey(int device, PadButton key);
    // Per frame: the tweens and the pulse of the focused item, while the pad is in use.
    void updateHighlights(float dt);
    void restoreItemScale(Node* node);

    Node* focusedItem() const { return m_focused; }
    const Item* item(Node* node) const;
    size_t tweenCount() const { return m_tweens.size(); }

    // While set, keys, links and highlights do nothing (owners lock during their animations).
    bool locked = false;

protected:
    std::map<Node*, Item> m_items;
    std::vector<ScaleTween> m_tweens;
    Node* m_focused = nullptr;
    float m_highlightScale = 1.06f;
    float m_normalScale = 1.0f;

private:
    bool followLink(int tag, const Link& link);
};

// The process-wide pad focus of every menu: the focused node (null for none), the base scale it
// gets back, the time since the focus last changed, and whether the focused item pulses.
Node* padFocusedNode();
float padFocusedBaseScale();
float& padPulseClock();
bool& padPulseEnabled();
// Gives the focused node its base scale back and forgets it (the engine's padFocusRelease).
void releasePadFocus();

// The pulse of a focused item: advances the shared pulse clock by dt and scales the node by it
// around its base scale (a size of 0 counts as 100). Other pulsing nodes (a go arrow, the join
// screen's texts) call it too, so that they pulse in step.
void pulseFocusedNode(Node* node, float dt, float size, float baseScale);

// An axis value as the pseudo buttons up and down of a keypad delegate.
void padAxisToButtons(KeypadDelegate* delegate, int device, float value);

} // namespace engine::ui
