/*
 * Moves a highlight between menu items with the pad and makes the focused item pulse. Screens
 * register items and link them by key; handlePadKey follows the focused item's links, which either
 * move the focus or activate the item, and updateHighlights animates the scales each frame. Every
 * navigator holds a reference to each of its items, while the focused node, its base scale and the
 * pulse clock are shared by the whole process and hold no reference.
 */
#include "ui/screens/MenuPadNavigator.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/input/KeypadDelegate.h"
#include "engine/core/input/PadFocus.h"
#include "engine/scene/node/Node.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine::ui {

namespace {

Node* g_focusedNode = nullptr;
float g_focusedBaseScale = 1.0f;
float g_pulseClock = 0.0f;
bool g_pulseEnabled = true;

void setPadFocusedNode(Node* node, float baseScale) {
    g_focusedNode = node;
    g_focusedBaseScale = baseScale;
    // The input road restores this node when the mouse or a touch is used.
    engineHooks().padFocusRelease = releasePadFocus;
}

// A hidden ancestor hides the item too, so the whole chain of parents has to be checked.
bool visibleUpTheTree(const Node* node) {
    for (; node; node = node->getParent())
        if (!node->isVisible())
            return false;
    return true;
}

} // namespace

Node* padFocusedNode() {
    return g_focusedNode;
}

float padFocusedBaseScale() {
    return g_focusedBaseScale;
}

float& padPulseClock() {
    return g_pulseClock;
}

bool& padPulseEnabled() {
    return g_pulseEnabled;
}

void releasePadFocus() {
    if (!g_focusedNode)
        return;
    // Goes back to the base scale at once, without the shrinking tween that a move of the focus
    // uses.
    g_focusedNode->setScale(g_focusedBaseScale);
    g_focusedNode = nullptr;
}

void padAxisToButtons(KeypadDelegate* delegate, int device, float value) {
    // Negative values mean up. Any value from -0.99 to 0.99 releases both buttons, whether or not
    // one was down.
    if (value < -0.99f) {
        delegate->onButtonDown(device, PadButton::Up);
    } else if (value > 0.99f) {
        delegate->onButtonDown(device, PadButton::Down);
    } else {
        delegate->onButtonUp(device, PadButton::Up);
        delegate->onButtonUp(device, PadButton::Down);
    }
}

MenuPadNavigator::~MenuPadNavigator() {
    clearItems();
}

bool MenuPadNavigator::addItem(Node* node, int tag, float size, float baseScale) {
    if (!node || m_items.count(node))
        return false;
    // The size only sets how strongly the item pulses; 0 stands for the height of its content.
    if (size == 0.0f)
        size = node->getContentSize().height;
    node->retain();
    m_items[node] = Item{tag, baseScale, size, {}};
    return true;
}

void MenuPadNavigator::removeItem(Node* node) {
    auto found = m_items.find(node);
    if (found == m_items.end())
        return;
    m_items.erase(found);
    m_tweens.erase(std::remove_if(m_tweens.begin(), m_tweens.end(),
                                  [&](const ScaleTween& tween) { return tween.node == node; }),
                   m_tweens.end());
    if (m_focused == node)
        m_focused = nullptr;
    // The process-wide focus must not outlive the reference given up here.
    if (g_focusedNode == node)
        g_focusedNode = nullptr;
    // Comes last, since this may be the final reference. Links from other items may still name the
    // node, but followLink looks a target up among the items before using it.
    node->release();
}

void MenuPadNavigator::replaceItemNode(Node* oldNode, Node* newNode) {
    auto found = m_items.find(oldNode);
    if (found == m_items.end() || !newNode || oldNode == newNode)
        return;
    Item record = std::move(found->second);
    m_items.erase(found);
    newNode->retain();
    // A new node that was an item already keeps one reference only.
    auto previous = m_items.find(newNode);
    // The lookup has to come before the assignment below, which creates the entry if it is not
    // there. An existing record of the new node is overwritten by the old node's tag, scale, size
    // and links.
    if (previous != m_items.end())
        newNode->release();
    m_items[newNode] = std::move(record);
    oldNode->release();
}

void MenuPadNavigator::setItemTag(Node* node, int tag) {
    auto found = m_items.find(node);
    if (found != m_items.end())
        found->second.tag = tag;
}

bool MenuPadNavigator::isItem(Node* node) const {
    return m_items.count(node) != 0;
}

const MenuPadNavigator::Item* MenuPadNavigator::item(Node* node) const {
    auto found = m_items.find(node);
    return found == m_items.end() ? nullptr : &found->second;
}

// Links are kept in the order added, and one key may have several; handlePadKey tries them in that
// order.
void MenuPadNavigator::addLink(Node* node, int kind, PadButton key, Node* target) {
    auto found = m_items.find(node);
    if (found != m_items.end())
        found->second.links.push_back(Link{kind, key, target});
}

void MenuPadNavigator::setLink(Node* node, int, PadButton key, Node* target) {
    auto found = m_items.find(node);
    if (found == m_items.end())
        return;
    bool any = false;
    for (Link& link : found->second.links) {
        // Every link on this key becomes a move, activation links included.
        if (link.key == key) {
            link = Link{kLinkMove, key, target};
            any = true;
        }
    }
    if (!any)
        found->second.links.push_back(Link{kLinkMove, key, target});
}

void MenuPadNavigator::removeLinks(Node* node, Node* target) {
    auto found = m_items.find(node);
    if (found == m_items.end())
        return;
    auto& links = found->second.links;
    links.erase(
        std::remove_if(links.begin(), links.end(), [&](const Link& link) { return link.target == target; }),
        links.end());
}

void MenuPadNavigator::clearLinks(Node* node) {
    auto found = m_items.find(node);
    if (found != m_items.end())
        found->second.links.clear();
}

void MenuPadNavigator::clearItems() {
    std::map<Node*, Item> items;
    // Emptying the map first means that code run by a node's destruction finds no items left in
    // it.
    items.swap(m_items);
    for (auto& [node, record] : items)
        node->release();
    m_tweens.clear();
    m_focused = nullptr;
    g_focusedNode = nullptr;
}

void MenuPadNavigator::focusItem(Node* node) {
    if (!node) {
        if (m_focused) {
            restoreItemScale(m_focused);
            m_focused = nullptr;
        }
        return;
    }
    auto found = m_items.find(node);
    if (found == m_items.end())
        return;
    // Restarting the clock makes the highlight grow from the base scale again.
    g_pulseClock = 0.0f;
    setPadFocusedNode(node, found->second.baseScale);
    m_focused = node;
}

void MenuPadNavigator::handlePadKey(int device, PadButton key) {
    if (device >= 0)
        setPadInUse();
    if (locked || !m_focused)
        return;
    auto found = m_items.find(m_focused);
    if (found == m_items.end())
        return;
    // A followed link may change the focus or the items: walk a copy of this item's links, on the
    // stack when there are few (a key press then allocates nothing).
    const int tag = found->second.tag;
    const std::vector<Link>& own = found->second.links;
    constexpr size_t kStackLinks = 16;
    std::array<Link, kStackLinks> few;
    std::vector<Link> many;
    const Link* links = few.data();
    const size_t count = own.size();
    if (count <= kStackLinks) {
        std::copy(own.begin(), own.end(), few.begin());
    } else {
        many = own;
        links = many.data();
    }
    for (size_t i = 0; i < count; ++i) {
        const Link& link = links[i];
        if (link.key != key)
            continue;
        // Two move links on one key are both followed, so the focus ends on the last reachable
        // target. An activation, a lock or a lost focus ends the walk.
        if (!followLink(tag, link) || !m_focused)
            return;
    }
}

// Returns whether the remaining links of the key may still be tried; a target that is hidden or no
// longer an item is passed over with true.
bool MenuPadNavigator::followLink(int tag, const Link& link) {
    if (locked)
        return false;
    if (link.kind == kLinkActivate) {
        onPadItemActivated(tag, link.key);
        return false;
    }
    if (link.kind != kLinkMove)
        return true;
    auto target = m_items.find(link.target);
    if (target == m_items.end() || !visibleUpTheTree(link.target))
        return true;
    // Has to come before the new focus is set: it needs the old node and clears the process-wide
    // focus.
    if (m_focused)
        restoreItemScale(m_focused);
    m_focused = link.target;
    g_pulseClock = 0.0f;
    setPadFocusedNode(link.target, target->second.baseScale);
    if (engineHooks().playMenuFocusSound)
        engineHooks().playMenuFocusSound();
    return true;
}

void MenuPadNavigator::restoreItemScale(Node* node) {
    auto found = m_items.find(node);
    // Starts from the current scale, wherever the pulse has left it, so the shrinking shows no
    // jump.
    if (found != m_items.end())
        m_tweens.push_back(ScaleTween{node, 0.0f, node->getScale(), found->second.baseScale});
    g_focusedNode = nullptr;
}

void MenuPadNavigator::updateHighlights(float dt) {
    if (!isPadInUse() || locked)
        return;
    for (size_t i = 0; i < m_tweens.size();) {
        ScaleTween& tween = m_tweens[i];
        // Checked before the time is added, so a tween that ran a little past its end is set to
        // the exact scale on the next frame.
        if (tween.elapsed > 0.1f) {
            tween.node->setScale(tween.to);
            m_tweens.erase(m_tweens.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        tween.elapsed += dt;
        const float x = 10.0f * tween.elapsed - 1.0f;
        // A cubic that slows towards the end: after 0.05 s x is -0.5 and 0.875 of the way is done.
        tween.node->setScale(tween.from + (tween.to - tween.from) * (x * x * x + 1.0f));
        ++i;
    }
    // Runs after the tweens, so the pulse wins when the focus has come back to an item that is
    // still shrinking.
    if (m_focused && g_pulseEnabled) {
        auto found = m_items.find(m_focused);
        if (found != m_items.end())
            pulseFocusedNode(m_focused, dt, found->second.size, found->second.baseScale);
    }
}

void pulseFocusedNode(Node* node, float dt, float size, float baseScale) {
    // The clock is shared, so a second call in the same frame would double the speed.
    g_pulseClock += dt;
    const float k = g_pulseClock;
    const float p = k - std::floor(k);
    // Rises from 0 to 1 and falls back once a second: k = 1.25 gives 0.5, k = 1.5 gives 1.
    const float t = p < 0.5f ? 2.0f * p : 2.0f - 2.0f * p;
    if (size == 0.0f)
        size = 100.0f;
    float growth = 16.0f;
    // The growth eases in over the first 0.15 s; at 0.075 s it has reached 14 of its 16 points.
    if (k < 0.15f) {
        const float e = k / 0.15f - 1.0f;
        growth = 16.0f * (e * e * e + 1.0f);
    }
    // With size 100 and base scale 1, k = 1 gives 1.16 and k = 1.5 gives 1.16 - 0.105 = 1.055.
    // Dividing by the size keeps the growth at 16 points for large and small items alike, so the
    // size must not be 0 here.
    node->setScale(baseScale * (size + growth) / size -
                   0.07f * (150.0f / size) * t * t * (2.70158f * t - 1.70158f));
}

} // namespace engine::ui
