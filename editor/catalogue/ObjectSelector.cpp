// The object catalogue panel and its scrolling list.
#include "editor/catalogue/ObjectSelector.h"

#include "editor/catalogue/ObjectSelectorCategoryMenu.h"
#include "editor/model/EditorController.h"
#include "editor/model/EditorSceneHost.h"
#include "editor/model/EditorStandIns.h"
#include "editor/model/EditorTutorialState.h"
#include "editor/popups/EditorSettings.h"
#include "editor/popups/EditorTabTags.h"
#include "engine/core/base/Create.h"
#include "engine/core/containers/Array.h"
#include "engine/core/input/Touch.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemSprite.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/node/RGBAProtocol.h"
#include "engine/scene/sprites/Sprite.h"
#include "services/audio/SoundEvents.h"
#include "services/layout/ScreenLayout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kBlendSourceAlpha = 0x0302;
constexpr uint32_t kBlendOneMinusSourceAlpha = 0x0303;
constexpr int32_t kTabSoundEvent = 50;

float windowHeight() {
    return engine::Director::instance()->getWindowSize().height;
}

// Every child's opacity where it has one.
template <class Pick> void forOpacityChildren(engine::Node* node, Pick&& pick) {
    // Null-safe for a missing node or child array. It visits direct children and does not recurse,
    // so parts nested deeper, such as the plates inside the tab's images, need a call on their own
    // parent.
    engine::Array* children = node ? node->getChildren() : nullptr;
    if (!children) {
        return;
    }
    for (engine::Object* object : *children) {
        auto* child = static_cast<engine::Node*>(object);
        // RGBAProtocol is an interface apart from Node, so it takes a dynamic_cast to find it.
        // `pick` also gets the node itself, so that a caller can tell children apart by pointer.
        if (auto* rgba = dynamic_cast<engine::RGBAProtocol*>(child)) {
            pick(child, rgba);
        }
    }
}

} // namespace

// Gives 1 when the list's top edge is at `top` and 0 when it has scrolled up to `listHeight`,
// where the list's bottom edge reaches y 0. With top 1000 and height 2500, a listY of 1000 gives
// 1, 1750 gives 0.5 and 2500 gives 0. The result is not clamped, so an overscrolled list yields
// values outside 0 to 1.
float catalogueThumbFraction(float listY, float listHeight, float top) {
    const float span = listHeight - top;
    if (span == 0.0f || !std::isfinite(span)) {
        return 0.0f;
    }
    const float t = 1.0f - (listY - top) / span;
    return std::isfinite(t) ? t : 0.0f;
}

float catalogueThumbHeight(float listHeight, float windowHeight) {
    if (listHeight <= 0.0f) {
        return 0.0f;
    }
    // The thumb takes the same share of the window as the window takes of the list: a window 1000
    // high over a list 2500 long gives 400.
    return windowHeight * windowHeight / listHeight;
}

float catalogueFlingVelocity(const std::vector<double>& times, const std::vector<engine::Point>& points) {
    // The size tests come first because the rest indexes samples 0 to 4 directly. A last interval
    // of 60 ms or more means that the finger rested before it lifted, which counts as no fling.
    if (times.size() != ObjectSelectorMenu::kFlingSamples || points.size() != times.size() ||
        times[4] - times[3] >= 60.0) {
        return 0.0f;
    }
    const double span = times[4] - times[0];
    if (span <= 0.0) {
        return 0.0f;
    }
    // Points per millisecond over the whole gesture. With samples 10 ms apart at y 0, 10, 20, 30
    // and 50 this is 50 / 40 = 1.25; the weighted speed below is 0.1 + 0.15 + 0.25 + 0.5 * 2 =
    // 1.5, so the result is 1250 points per second.
    const double average = (points[4].y - points[0].y) / span;
    static constexpr double kWeights[4] = {0.1, 0.15, 0.25, 0.5};
    double weighted = 0.0;
    for (size_t i = 0; i < 4; ++i) {
        const double interval = times[i + 1] - times[i];
        // Two samples with the same time stamp would divide by zero. Their weight is dropped
        // rather than shared among the other intervals.
        if (interval > 0.0) {
            weighted += kWeights[i] * (points[i + 1].y - points[i].y) / interval;
        }
    }
    return static_cast<float>(std::min(average, weighted) * 1000.0);
}

// ---- The list ----

ObjectSelectorMenu* ObjectSelectorMenu::create(EditorController* controller) {
    return engine::initAndAutorelease(new ObjectSelectorMenu, [&](ObjectSelectorMenu* list) {
        return list->initWithController(controller);
    });
}

ObjectSelectorMenu::~ObjectSelectorMenu() {
    // Balances the retain that setItems takes on a block when it adds it to m_blocks.
    for (ObjectSelectorCategoryMenu* block : m_blocks) {
        block->release();
    }
}

bool ObjectSelectorMenu::initWithController(EditorController* controller) {
    if (!engine::Layer::init()) {
        return false;
    }
    m_controller = controller;
    // Position has to refer to the anchor point: the panel anchors the list at (0.5, 1), which
    // makes the list's y its top edge, and all the scroll arithmetic counts on that.
    setIgnoreAnchorForPosition(false);
    setTouchMode(kTouchOneByOne);
    setTouchPriority(kTouchPriority);
    swallowsTouches = true;
    setTouchEnabled(true);
    setContentSize(engine::Size(sEditorPanelWidth, windowHeight()));
    m_locked = false;
    return true;
}

// Falls back to the global controller when the list was created without one, and to layer 0 when
// there is neither. The result is the key under which the scroll position is remembered.
int32_t ObjectSelectorMenu::activeLayer() const {
    EditorController* controller = m_controller ? m_controller : EditorController::instance;
    return controller ? controller->activeLayer() : 0;
}

// Clearing the vector along with the releases keeps the destructor, or the next rebuild, from
// releasing the same blocks again.
void ObjectSelectorMenu::releaseBlocks() {
    for (ObjectSelectorCategoryMenu* block : m_blocks) {
        block->release();
    }
    m_blocks.clear();
}

void ObjectSelectorMenu::setItems(const std::vector<CatalogueItem>& items) {
    // The children go first, while m_blocks still retains the blocks, so that each block outlives
    // its removal from the tree.
    removeAllChildrenWithCleanup(true);
    releaseBlocks();
    const float width = getContentSize().width;
    for (const CatalogueItem& item : items) {
        // Items need not arrive grouped. Categories 3, 1, 3 make two blocks, and the third item
        // joins the first block behind its earlier entry.
        auto found = std::find_if(m_blocks.begin(), m_blocks.end(), [&](ObjectSelectorCategoryMenu* block) {
            return block->category() == item.category;
        });
        if (found != m_blocks.end()) {
            (*found)->appendEntry(item);
            continue;
        }
        ObjectSelectorCategoryMenu* block = ObjectSelectorCategoryMenu::create(item.category);
        // A block that cannot be created loses this entry; a later item of the same category tries
        // again.
        if (!block) {
            continue;
        }
        block->appendEntry(item);
        block->setAnchorPoint(engine::Point(0.5f, 1.0f));
        block->setPositionX(width * 0.5f);
        // m_blocks holds raw pointers, so the list takes its own reference besides the one it has
        // through addChild.
        block->retain();
        m_blocks.push_back(block);
        addChild(block);
    }
    for (ObjectSelectorCategoryMenu* block : m_blocks) {
        block->loadSortOrder();
    }
    // The sort orders must be loaded before this point. The sort is stable, so blocks that compare
    // equal stay in the order in which their categories first appeared.
    std::stable_sort(m_blocks.begin(), m_blocks.end(), categorySortLess);

    const float spacing = std::min(10.0f * sEditorUiScale, 15.0f);
    float total = 0.0f;
    for (ObjectSelectorCategoryMenu* block : m_blocks) {
        // A block is built before its height is read, here and in the placing loop further down.
        block->build();
        total += block->height() + spacing;
    }
    // Spacing goes between blocks, so the one after the last is taken off. Three blocks of 100
    // with a spacing of 10 sum to 330 and give a content height of 320; their top edges then land
    // at 315, 205 and 95.
    const float contentHeight = m_blocks.empty() ? 0.0f : total - spacing;
    setContentSize(engine::Size(sEditorPanelWidth, contentHeight));
    float y = contentHeight - 5.0f;
    for (ObjectSelectorCategoryMenu* block : m_blocks) {
        block->setPosition(engine::Point(width * 0.5f, y));
        y -= block->height() + spacing;
    }
    // The remembered y is restored as it is, even if the list has become shorter since; update()
    // then pulls it back into range. update() stores y under whichever layer is active at that
    // moment, so after a layer change the new items must be set before the next update, or the old
    // layer's y is saved under the new one.
    auto remembered = sCatalogueScrollByLayer.find(activeLayer());
    setPositionY(remembered != sCatalogueScrollByLayer.end() ? remembered->second : windowHeight() - 0.001f);
}

void ObjectSelectorMenu::setLocked(bool on) {
    // The lock is tested when a touch begins. A drag already under way and a running fling carry
    // on.
    m_locked = on;
    for (ObjectSelectorCategoryMenu* block : m_blocks) {
        block->setHelpLocked(on);
    }
}

// A finger still down loses its samples, so its release makes no fling unless further quick moves
// collect new ones. With no samples left, update() also treats the list as not held.
void ObjectSelectorMenu::clearTracking() {
    m_velocities.clear();
    m_sampleTimes.clear();
    m_samplePoints.clear();
}

bool ObjectSelectorMenu::containsTouch(engine::Touch* touch) {
    // Leaves the left 15 points to the panel's thumb strip, which tests the same width in its own
    // onTouchBegan.
    const float left = ObjectSelector::kThumbWidth + 10.0f;
    // A list shorter than the window still takes touches over the full window height.
    const float height = std::max(getContentSize().height, windowHeight());
    return engine::Rect(left, 0.0f, sEditorPanelWidth - left, height).containsPoint(touch->getLocation());
}

void ObjectSelectorMenu::setOpacity(uint8_t opacity) {
    forOpacityChildren(this, [&](engine::Node*, engine::RGBAProtocol* rgba) { rgba->setOpacity(opacity); });
    // Sets the blocks directly as well, which reaches them whether or not they offer RGBAProtocol.
    for (ObjectSelectorCategoryMenu* block : m_blocks) {
        block->setOpacity(opacity);
    }
}

float ObjectSelectorMenu::flingVelocity() const {
    float sum = 0.0f;
    for (const auto& [touch, fling] : m_velocities) {
        // A touch still held has an entry with released false, and the finger moves the list
        // itself in that case.
        if (fling.released) {
            sum += fling.velocity;
        }
    }
    return sum;
}

size_t ObjectSelectorMenu::sampleCount(engine::Touch* touch) const {
    auto found = m_sampleTimes.find(touch);
    return found == m_sampleTimes.end() ? 0 : found->second.size();
}

void ObjectSelectorMenu::update(float dt) {
    // Summed before the decay below, so this step moves at the speed left by the previous one.
    const float sum = flingVelocity();
    const float top = safeAreaTop();
    const float height = windowHeight();
    const float length = getBoundingBox().size.height;
    float y = getPositionY();
    const bool outOfRange = height > y || y > length;
    for (auto it = m_velocities.begin(); it != m_velocities.end();) {
        // The decay is per call and does not scale with dt. A velocity of 1000 drops to 975 in
        // range, and to 900 past an end so that an overshoot dies quickly.
        it->second.velocity *= outOfRange ? 0.9f : 0.975f;
        // Erasing here ends the fling. It also drops the zero entry of a touch that is still held,
        // which does no harm because onTouchEnded writes a fresh one.
        if (std::fabs(it->second.velocity) < 0.001f) {
            it = m_velocities.erase(it);
        } else {
            ++it;
        }
    }
    float delta = sum * dt;
    // A sample entry means that a finger is down. The list then follows onTouchMoved alone, and
    // fling and spring have to stay out of its way.
    if (m_sampleTimes.empty()) {
        if (top > y) {
            delta += (top - y) * 0.2f;
        } else if (y > length) {
            // Covers a fifth of the remaining gap per call: 100 points too far moves back 20, then
            // 16. The max matters for a list shorter than the window, which would otherwise be
            // pulled down to its own length instead of resting at the window's top.
            delta += (std::max(length, height) - y) * 0.2f;
        }
    } else {
        delta = 0.0f;
    }
    y += delta;
    setPositionY(y);
    sCatalogueScrollByLayer[activeLayer()] = y;
}

// A node's own flag says nothing about its parents, so the walk goes up to the root; a hidden
// panel would otherwise leave its list touchable.
bool ObjectSelectorMenu::isShown() const {
    for (const engine::Node* node = this; node; node = node->getParent()) {
        if (!node->isVisible()) {
            return false;
        }
    }
    return true;
}

bool ObjectSelectorMenu::onTouchBegan(engine::Touch* touch, void*) {
    if (!isShown() || m_locked || !containsTouch(touch)) {
        return false;
    }
    // A new touch catches the list: fling velocities from earlier touches are dropped before this
    // one is recorded.
    clearTracking();
    m_sampleTimes[touch].push_back(EditorController::nowMs());
    m_samplePoints[touch].push_back(touch->getLocation());
    m_velocities[touch] = Fling{};
    return true;
}

void ObjectSelectorMenu::onTouchMoved(engine::Touch* touch, void*) {
    const engine::Point current = touch->getLocation();
    const engine::Point previous = touch->getPreviousLocation();
    // Slow movement is not sampled, so a gentle drag ends with too few samples for a fling. The
    // list itself still follows it below.
    if (std::fabs(current.y - previous.y) > 5.0f) {
        std::vector<double>& times = m_sampleTimes[touch];
        std::vector<engine::Point>& points = m_samplePoints[touch];
        times.push_back(EditorController::nowMs());
        points.push_back(current);
        // Keeps four samples at most, leaving room for the one that onTouchEnded adds to reach the
        // exact five a fling needs. Times and points are trimmed together because they are matched
        // by index.
        while (times.size() > kFlingSamples - 1) {
            times.erase(times.begin());
            points.erase(points.begin());
        }
    }
    float delta = current.y - previous.y;
    const float top = safeAreaTop();
    const float length = getBoundingBox().size.height;
    float y = getPositionY();
    float over = 0.0f;
    if (y < top) {
        over = top - y;
    } else if (y > length) {
        over = y - length;
    }
    if (over != 0.0f) {
        // Past an end the drag meets resistance that grows with the distance: 100 points over in a
        // window 1000 high moves the list at 0.9 of the finger's speed. A list shorter than the
        // window feels this at its resting place too, since its y there already exceeds its
        // length.
        delta *= 1.0f - over / windowHeight();
    }
    y += delta;
    setPositionY(y);
}

void ObjectSelectorMenu::onTouchEnded(engine::Touch* touch, void*) {
    auto times = m_sampleTimes.find(touch);
    // No samples means that clearTracking ran during the touch, for instance through the thumb
    // strip; there is nothing to turn into a fling.
    if (times == m_sampleTimes.end()) {
        return;
    }
    std::vector<engine::Point>& points = m_samplePoints[touch];
    times->second.push_back(EditorController::nowMs());
    points.push_back(touch->getLocation());
    m_velocities[touch] = Fling{catalogueFlingVelocity(times->second, points), true};
    // The velocity must be worked out before the samples go. Once the entry is erased, update()
    // takes over and applies fling and spring.
    m_sampleTimes.erase(times);
    m_samplePoints.erase(touch);
}

// Like a release but without a fling; the spring may then act again.
void ObjectSelectorMenu::onTouchCancelled(engine::Touch* touch, void*) {
    m_velocities.erase(touch);
    m_sampleTimes.erase(touch);
    m_samplePoints.erase(touch);
}

// ---- The panel ----

ObjectSelector* ObjectSelector::create(EditorController* controller) {
    return engine::initAndAutorelease(
        new ObjectSelector, [&](ObjectSelector* panel) { return panel->initWithController(controller); });
}

ObjectSelector::~ObjectSelector() {
    // These three are retained in initWithController, and any of them may be null if its creation
    // failed. m_tabItem is held without a retain, so it is not released here.
    for (engine::Node* node : std::initializer_list<engine::Node*>{m_list, m_background, m_scrollThumb}) {
        if (node) {
            node->release();
        }
    }
}

engine::Node* ObjectSelector::tabImage(bool selected) {
    engine::Sprite* tab = engine::Sprite::createWithFrameName("editor/tab.png");
    if (!tab) {
        return nullptr;
    }
    tab->setColor(engine::Color3B{217, 217, 217});
    tab->setOpacity(200);
    const engine::Size size = tab->getContentSize();
    const engine::Point centre(size.width * 0.5f, size.height * 0.5f);
    const char* frames[3] = {"editor/9g-button-off.png", "editor/9g-button-on.png", "editor/hud-add.png"};
    // The tag serves as frame index, child tag and z order at once, so the EditorTabTags values
    // must stay within 0 to 2 and in the order of `frames`. The icon, being last, lies above both
    // plates.
    for (int32_t tag = EditorTabTags::kClosedPlate; tag <= EditorTabTags::kIcon; ++tag) {
        if (engine::Sprite* part = engine::Sprite::createWithFrameName(frames[tag])) {
            part->setPosition(centre);
            if (tag == EditorTabTags::kIcon) {
                part->setColor(engine::Color3B{0, 0, 0});
            }
            tab->addChildWithZAndTag(part, tag, tag);
        }
    }
    // The pressed look is 10% smaller, and the shift makes up half of the lost height: 5 points
    // for an image 100 high.
    if (selected) {
        tab->setScale(0.9f);
        tab->setPosition(engine::Point(0.0f, size.height * 0.05f));
    }
    return tab;
}

bool ObjectSelector::initWithController(EditorController* controller) {
    if (!engine::Layer::init()) {
        return false;
    }
    m_controller = controller;
    setTouchMode(kTouchOneByOne);
    setTouchPriority(kTouchPriority);
    swallowsTouches = true;
    setTouchEnabled(true);
    const float height = windowHeight();
    const float width = sEditorPanelWidth;
    setContentSize(engine::Size(width, height));
    setIgnoreAnchorForPosition(false);
    setAnchorPoint(engine::Point(0.0f, 0.5f));
    setPosition(engine::Point(0.0f, height * 0.5f));

    const engine::BlendFunc blend{kBlendSourceAlpha, kBlendOneMinusSourceAlpha};
    // Starts 100 points left of the panel and is 100 wider, so its right edge still falls on the
    // panel's edge.
    m_background =
        engine::LayerColor::createWithSize(engine::Color4B{217, 217, 217, 200}, width + 100.0f, height);
    if (m_background) {
        m_background->setBlendFunc(blend);
        m_background->setPosition(engine::Point(-100.0f, 0.0f));
        m_background->retain();
        addChildWithZ(m_background, 0);
    }

    // The two states need separate nodes, and refreshTabLook keeps both in step. If either is
    // missing there is no tab item, which the other methods allow for.
    engine::Node* normal = tabImage(false);
    engine::Node* selected = tabImage(true);
    if (normal && selected) {
        m_tabItem = engine::MenuItemSprite::create(
            normal, selected, this, static_cast<engine::MenuSelector>(&ObjectSelector::tabPressed));
    }
    if (m_tabItem) {
        m_tabItem->setScale(sEditorControlScale);
        // Anchored by its top left corner at the panel's right edge, so the tab hangs outside the
        // panel, 10 points below the top.
        m_tabItem->setAnchorPoint(engine::Point(0.0f, 1.0f));
        engine::Menu* menu = engine::Menu::createWithItem(m_tabItem);
        menu->setPosition(engine::Point(width, height - 10.0f));
        // The tag lets showContent and setPanelOpacity pick out the tab's menu among the children.
        addChildWithZAndTag(menu, 0, kTabMenuTag);
    }

    m_list = ObjectSelectorMenu::create(controller);
    if (m_list) {
        m_list->retain();
        m_list->setAnchorPoint(engine::Point(0.5f, 1.0f));
        m_list->setPosition(engine::Point(width * 0.5f + 4.0f, height));
        addChildWithZ(m_list, 1);
    }

    // Has no height until setItems knows the list's length. It is anchored at its bottom left, so
    // update() places its lower edge.
    m_scrollThumb =
        engine::LayerColor::createWithSize(engine::Color4B{100, 100, 100, 255}, kThumbWidth, 0.0f);
    if (m_scrollThumb) {
        m_scrollThumb->setBlendFunc(blend);
        m_scrollThumb->setAnchorPoint(engine::Point(0.0f, 0.0f));
        m_scrollThumb->setPosition(engine::Point(3.0f, 0.0f));
        m_scrollThumb->retain();
        addChildWithZ(m_scrollThumb, 1);
    }

    m_opacity = 255;
    if (controller && !controller->tutorialCompleted()) {
        sCatalogueCategoryExpanded[22] = true;
    }
    // The panel counts as closed already, so it takes the silent flag to get past setOpen's
    // no-change test, hide the content, lock the list and set the tab's look.
    setOpen(false, true);
    return true;
}

void ObjectSelector::setItems(const std::vector<CatalogueItem>& items) {
    // A caller may pass items() back in to rebuild after a fold; copying the list onto itself is
    // skipped then.
    if (&items != &m_items) {
        m_items = items;
    }
    if (!m_list) {
        return;
    }
    // The list's blocks go with the rebuild: work from the panel's own copy.
    const std::vector<CatalogueItem> entries = m_items;
    m_list->setItems(entries);
    // Has to follow the list's rebuild, which is what sets the length that the thumb's height is
    // derived from.
    if (m_scrollThumb) {
        m_scrollThumb->setContentSize(engine::Size(
            kThumbWidth, catalogueThumbHeight(m_list->getBoundingBox().size.height, windowHeight())));
    }
}

void ObjectSelector::setOpen(bool open, bool silent) {
    // A silent call applies the state even when it is unchanged; an ordinary call without a change
    // just refreshes the tab.
    if (silent || open != m_isOpen) {
        m_isOpen = open;
        // Null while the panel has no parent, as during its own init, or when the parent is
        // another kind of node. The screen is then not told.
        auto* screen = dynamic_cast<EditorLayer*>(getParent());
        if (open) {
            if (m_list) {
                m_list->setLocked(false);
            }
            showContent(true);
            if (!silent) {
                if (screen) {
                    screen->onSidePanelToggled(this);
                }
                EditorTutorialState* tutorial = m_controller ? m_controller->tutorial() : nullptr;
                if (tutorial && tutorial->step() == 1) {
                    tutorial->actionDone(1);
                }
            }
            if (getParent()) {
                getParent()->reorderChild(this, 15);
            } else {
                setZOrder(15);
            }
        } else {
            // Locked at once, although an ordinary close leaves the content visible and hands the
            // rest to the editing screen.
            if (m_list) {
                m_list->setLocked(true);
            }
            if (silent) {
                showContent(false);
            } else if (screen) {
                screen->onSidePanelToggled(this);
            }
            if (getParent()) {
                getParent()->reorderChild(this, 14);
            } else {
                setZOrder(14);
            }
        }
    }
    refreshTabLook();
}

void ObjectSelector::refreshTabLook() {
    if (!m_tabItem) {
        return;
    }
    for (engine::Node* image : {m_tabItem->getNormalImage(), m_tabItem->getSelectedImage()}) {
        engine::Node* off = image ? image->findChildByTag(EditorTabTags::kClosedPlate) : nullptr;
        engine::Node* on = image ? image->findChildByTag(EditorTabTags::kOpenPlate) : nullptr;
        auto* glyph = dynamic_cast<engine::RGBAProtocol*>(image ? image->findChildByTag(EditorTabTags::kIcon)
                                                                : nullptr);
        auto* look = dynamic_cast<engine::RGBAProtocol*>(image);
        // An image that lacks any of its parts is left as it is; the other image is still updated.
        if (!off || !on || !glyph || !look) {
            continue;
        }
        look->setOpacity(m_isOpen ? 200 : 140);
        off->setVisible(!m_isOpen);
        on->setVisible(m_isOpen);
        glyph->setColor(m_isOpen ? engine::Color3B{255, 255, 255} : engine::Color3B{0, 0, 0});
    }
}

void ObjectSelector::showContent(bool shown) {
    engine::Array* children = getChildren();
    if (!children) {
        return;
    }
    for (engine::Object* object : *children) {
        auto* child = static_cast<engine::Node*>(object);
        // The tab must stay visible on a closed panel, as it is the control that opens it again.
        if (child->getTag() != kTabMenuTag) {
            child->setVisible(shown);
        }
    }
}

void ObjectSelector::tabPressed(engine::Object*) {
    if (!m_controller || m_controller->mode() != EditorMode::Editing) {
        return;
    }
    const engine::Point view = m_controller->viewPosition().position;
    playSoundEventAt(kTabSoundEvent, view.x / 64.0f, view.y / 64.0f, 0.4f, 35.0f);
    setOpen(!m_isOpen, false);
}

void ObjectSelector::setPanelOpacity(uint8_t opacity) {
    m_opacity = opacity;
    engine::Node* tabMenu = findChildByTag(kTabMenuTag);
    forOpacityChildren(this, [&](engine::Node* child, engine::RGBAProtocol* rgba) {
        if (child == m_background) {
            // Capped at the alpha the background was created with, so a fully shown panel keeps
            // its translucent backing: 255 becomes 200, while 100 stays 100.
            rgba->setOpacity(std::min<uint8_t>(opacity, 200));
        } else if (child == tabMenu) {
            rgba->setOpacity(opacity);
            // The plates and the icon sit inside the item's images, deeper than the one level that
            // forOpacityChildren visits, so both images are walked separately.
            if (m_tabItem) {
                forOpacityChildren(
                    m_tabItem->getNormalImage(),
                    [&](engine::Node*, engine::RGBAProtocol* part) { part->setOpacity(opacity); });
                forOpacityChildren(
                    m_tabItem->getSelectedImage(),
                    [&](engine::Node*, engine::RGBAProtocol* part) { part->setOpacity(opacity); });
            }
        } else {
            rgba->setOpacity(opacity);
        }
    });
    if (m_list) {
        // A closed panel keeps its list locked whatever its fade, so that touches pass to the level.
        m_list->setLocked(opacity == 0 || !m_isOpen);
        m_list->setOpacity(opacity);
    }
}

void ObjectSelector::update(float dt) {
    if (!m_list || !m_scrollThumb) {
        return;
    }
    // The panel drives the list's update itself, so the thumb below is placed from the y of this
    // very step.
    m_list->update(dt);
    const float top = safeAreaTop();
    const float length = m_list->getBoundingBox().size.height;
    const float t = catalogueThumbFraction(m_list->getPositionY(), length, top);
    // The thumb's lower edge travels from 0 up to top minus its height. With top 1000 and a thumb
    // of 400, a fraction of 1 puts it at 600, against the top, and 0.5 at 300.
    m_scrollThumb->setPositionY((top - m_scrollThumb->getContentSize().height) * t);
}

// Reverses the placing in update(). The half window added centres the thumb on the finger: with
// window and top 1000, length 2500 and thumb 400, a touch at 700 gives -300 * 1500 / -600 + 500 =
// 1250, for which update() puts the thumb from 500 to 900. Near the strip's ends y can leave the
// range, and the list's spring brings it back.
void ObjectSelector::scrollToStrip(engine::Touch* touch) {
    const engine::Point p = convertTouchToNodeSpace(touch);
    const float top = safeAreaTop();
    const float length = m_list->getBoundingBox().size.height;
    const float thumb = m_scrollThumb->getContentSize().height;
    const float span = thumb - top;
    // The span is zero when the thumb is exactly as tall as the usable height; the list then goes
    // to the window's top instead of dividing by zero.
    const float y =
        span == 0.0f ? windowHeight() : (p.y - top) * (length - top) / span + windowHeight() * 0.5f;
    m_list->setPositionY(std::isfinite(y) ? y : windowHeight());
    // Stops a running fling, which would otherwise carry the list away from the place just chosen.
    m_list->clearTracking();
}

bool ObjectSelector::onTouchBegan(engine::Touch* touch, void*) {
    if (!m_controller || m_controller->mode() != EditorMode::Editing || !m_isOpen || !m_list ||
        !m_scrollThumb) {
        return false;
    }
    const engine::Point p = convertTouchToNodeSpace(touch);
    // Takes touches on the strip alone, 15 points wide in the panel's own coordinates; refusing
    // the others leaves them to the list.
    if (!engine::Rect(0.0f, 0.0f, kThumbWidth + 10.0f, getContentSize().height).containsPoint(p)) {
        return false;
    }
    scrollToStrip(touch);
    return true;
}

void ObjectSelector::onTouchMoved(engine::Touch* touch, void*) {
    if (!m_list || !m_scrollThumb) {
        return;
    }
    const engine::Point p = convertTouchToNodeSpace(touch);
    // A finger that strays off the strip pauses the scrolling without ending the touch; it resumes
    // when the finger returns.
    if (engine::Rect(0.0f, 0.0f, kThumbWidth + 10.0f, getContentSize().height).containsPoint(p)) {
        scrollToStrip(touch);
    }
}
