/*
 * Builds the statistics rows as scene nodes up front, lends them to the table's recycled cells,
 * and runs the screen's scrolling and its slide in and out. Input handlers only record a
 * direction, a wheel amount or the start of the slide out; update acts on them once per frame. The
 * layer holds its own reference to each row from buildRows to the destructor, which lets a row
 * leave one cell and enter another. Closing ends in update, where the options menu is added to the
 * parent before this layer is removed.
 */
#include "menus/social/StatisticsMenuLayer.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/input/Touch.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "menus/common/MenuLayers.h"
#include "menus/common/MenuTitleTags.h"
#include "menus/common/PanelTouch.h"
#include "menus/social/BackdropTint.h"
#include "menus/social/SocialMenuTags.h"
#include "menus/social/StatisticsFigures.h"
#include "save/progress/SaveManager.h"
#include "services/audio/SoundEvents.h"
#include "services/layout/ScreenLayout.h"
#include "services/localisation/Localisation.h"
#include "services/util/LayoutLoading.h"
#include "ui/controls/Scale9Sprite.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/LabelFitting.h"
#include "ui/scroll/ScrollBar.h"
#include "ui/scroll/TableView.h"
#include "ui/scroll/TableViewCell.h"

#include <algorithm>
#include <cmath>

namespace {

// buildRows and cellSizeAtIndex both use these heights, so a row node and its cell agree.
constexpr float kHeaderHeight = 60.0f;
constexpr float kRowHeight = 30.0f;
// Names start at x -240 and values end at x 205 in the row. A name of 290 reaches x 50 and leaves
// 155 for the value; the flying time name stops at x 20 and leaves 185.
constexpr float kNameWidth = 290.0f;
constexpr float kFlyingTimeNameWidth = 260.0f;
constexpr int kFlyingTimeRow = 29;

// Scales the label down so that its bounding box is at most `width` wide.
void fitLabelWidth(engine::Node* label, float width) {
    // The measured width already includes the current scale, so the correction multiplies that
    // scale: 0.4 at 580 wide becomes 0.2 for a limit of 290. A label that fits is left alone and
    // is not enlarged.
    const float wide = label->getBoundingBox().size.width;
    if (wide > width)
        label->setScale(label->getScale() * width / wide);
}

} // namespace

StatisticsMenuLayer* StatisticsMenuLayer::create(World* world) {
    return createWithFigures(world, StatisticsFigures::read(SaveManager::instance()));
}

StatisticsMenuLayer* StatisticsMenuLayer::createWithFigures(World* world, const StatisticsFigures& figures) {
    return engine::initAndAutorelease(new StatisticsMenuLayer, [&](StatisticsMenuLayer* layer) {
        return layer->initWithFigures(world, figures);
    });
}

StatisticsMenuLayer::~StatisticsMenuLayer() {
    // Gives back the reference that buildRows took on each row.
    for (engine::Node* row : m_rows)
        row->release();
}

float& StatisticsMenuLayer::scrollVelocity() {
    // A function-local static outlives the layer, so a screen opened later starts from the
    // velocity the last one left.
    static MomentumScroll scroll;
    return scroll.velocity;
}

bool StatisticsMenuLayer::initWithFigures(World* world, const StatisticsFigures& figures) {
    if (!Layer::init())
        return false;
    m_world = world;
    setTouchMode(kTouchOneByOne);
    setTouchPriority(-128);
    swallowsTouches = true;
    setTouchEnabled(true);
    setKeypadEnabled(true);
    const engine::Size window = engine::engineWindowSize();
    const float w = window.width;
    const float h = window.height;

    // Each layout is optional: if one does not load, the screen is built without it.
    if (engine::Node* panel = loadLayoutFile("menu-stats.ccbi", this)) {
        panel->setPosition(engine::Point(w / 2, h / 2));
        if (engine::Node* hidden = panel->findChildByTag(StatisticsPanelTags::kHeading))
            hidden->setVisible(false);
        addChildWithZAndTag(panel, 0, kPanelTag);
    }
    if (engine::Node* title = loadLayoutFile("menu-title.ccbi", this)) {
        title->setPosition(engine::Point(w / 2, safeAreaTop()));
        if (engine::Node* label = title->findChildByTag(MenuTitleTags::kTitle))
            engine::ui::replaceLabelWithBMFont(label, localizedText("STATISTICS"), 0.0f);
        if (engine::Node* counts = title->findChildByTag(MenuTitleTags::kCounter))
            counts->setVisible(false);
        addChildWithZAndTag(title, 0, kTitleTag);
    }

    // The rows must exist before the table loads its cells, because numberOfCells answers with the
    // size of m_rows.
    buildRows(figures);

    engine::ui::TableView* table = engine::ui::TableView::create(this, engine::Size(480.0f, 480.0f));
    table->setDirection(engine::ui::ScrollView::kDirectionVertical);
    // Half of the 480 width to the left centres the table; vertically it runs from 287 below the
    // middle of the window to 193 above it.
    table->setPosition(engine::Point(w / 2 - 240.0f, h / 2 - 287.0f));
    table->setAnchorPoint(engine::Point(0.0f, 0.0f));
    table->setTableDelegate(this);
    table->setVerticalFillOrder(engine::ui::TableView::kFillTopDown);
    table->setTouchPriority(-128);
    table->swallowsTouches = true;
    addChildWithZAndTag(table, 0, kTableTag);
    // Comes after the delegate, direction and fill order are set, so the cells are laid out with
    // them.
    table->reloadCells();
    if (engine::ui::Scale9Sprite* thumb = engine::ui::Scale9Sprite::create("UI Assets/scrollbar.png")) {
        thumb->setColor(engine::Color3B{166, 166, 166});
        if (engine::ui::ScrollBar* bar = engine::ui::ScrollBar::create(thumb))
            bar->attachToScrollView(table, 10.0f, 10.0f, 10.0f, 10.0f);
    }

    m_slide.prepareIn(this, h);
    playMenuOpenSound();
    // update moves the slide, applies the scrolling and finishes the close, so the screen depends
    // on being scheduled.
    scheduleUpdate();
    return true;
}

void StatisticsMenuLayer::buildRows(const StatisticsFigures& figures) {
    const char* font = localizedFontFile();
    for (int i = 0; i < StatisticsFigures::kRowCount; ++i) {
        const bool header = StatisticsFigures::isHeader(i);
        engine::Node* row = engine::Node::create();
        row->setContentSize(engine::Size(480.0f, header ? kHeaderHeight : kRowHeight));
        // A label that cannot be created is skipped, but its row is still added below, which keeps
        // the index in m_rows equal to the table row.
        engine::LabelBMFont* name = engine::LabelBMFont::create(localizedText(figures.rowKey(i)), font);
        if (name) {
            name->setPosition(engine::Point(-240.0f, 0.0f));
            name->setAnchorPoint(engine::Point(0.0f, header ? 0.4f : 0.5f));
            name->setScale(header ? 0.55f : 0.4f);
            name->setColor(header ? engine::Color3B{255, 255, 255} : engine::Color3B{166, 166, 166});
            row->addChild(name);
            if (i == kFlyingTimeRow)
                fitLabelWidth(name, kFlyingTimeNameWidth);
            // For the flying time row this second fit changes nothing, as 260 is already under the
            // limit.
            fitLabelWidth(name, kNameWidth);
        }
        if (!header) {
            if (engine::LabelBMFont* value = engine::LabelBMFont::create(figures.rowValue(i), font)) {
                value->setAnchorPoint(engine::Point(1.0f, 0.5f));
                value->setPosition(engine::Point(205.0f, 0.0f));
                value->setScale(0.4f);
                row->addChild(value);
            }
        }
        // The one-try mark beside the names of rows 6 and 15; nothing when the frame is missing.
        if ((i == 6 || i == 15) && name) {
            if (engine::Sprite* mark = engine::Sprite::createWithFrameName("UI Assets/first-try.png")) {
                mark->setAnchorPoint(engine::Point(0.0f, 0.5f));
                // Read after the name was fitted, so the mark follows the width as drawn: a name
                // 200 wide puts it at x -240 + 200 + 5 = -35.
                const engine::Point at = name->getPosition();
                mark->setPosition(
                    engine::Point(at.x + name->getBoundingBox().size.width + 5.0f, at.y + 2.0f));
                row->addChild(mark);
            }
        }
        // Without this reference a row would be destroyed once a cell drops it, and m_rows would
        // point at a dead node.
        row->retain();
        m_rows.push_back(row);
    }
}

engine::ui::TableView* StatisticsMenuLayer::table() const {
    // Null when the tag is not found or belongs to another type; update checks for that.
    return dynamic_cast<engine::ui::TableView*>(findChildByTag(kTableTag));
}

engine::MenuSelector StatisticsMenuLayer::resolveMenuItemSelector(engine::Object*, const std::string& name) {
    static const engine::ui::MenuHandlerName<StatisticsMenuLayer> handlers[] = {
        {"backPressed:", &StatisticsMenuLayer::backPressed},
        {"screenshotPressed:", &StatisticsMenuLayer::screenshotPressed},
    };
    return engine::ui::findMenuSelector(handlers, name);
}

engine::Size StatisticsMenuLayer::cellSizeAtIndex(engine::ui::TableView*, uint32_t index) {
    // The height depends on the row kind alone, so it can be answered without touching the row
    // node.
    return engine::Size(500.0f,
                        StatisticsFigures::isHeader(static_cast<int>(index)) ? kHeaderHeight : kRowHeight);
}

engine::ui::TableViewCell* StatisticsMenuLayer::cellAtIndex(engine::ui::TableView* table, uint32_t index) {
    engine::ui::TableViewCell* cell = table->dequeueCell();
    // A recycled cell still holds the row it showed before. Removing that row does not destroy it,
    // because m_rows keeps a reference.
    if (cell)
        cell->removeAllChildrenWithCleanup(true);
    else
        cell = engine::ui::TableViewCell::create();
    if (index < m_rows.size()) {
        engine::Node* row = m_rows[index];
        // The row's origin lies in the middle of the 500 wide cell, which puts names at x 10 and
        // the right edge of values at x 455. The height of 15 is half a normal row and is used for
        // headers too.
        row->setPosition(engine::Point(250.0f, 15.0f));
        // The row may still hang in another cell, and a node can have only one parent, so it is
        // detached first.
        if (row->getParent())
            row->removeFromParentWithCleanup(true);
        cell->addChild(row);
    }
    return cell;
}

void StatisticsMenuLayer::onEnter() {
    Layer::onEnter();
    BackdropTint::setPreset(m_world);
}

bool StatisticsMenuLayer::onTouchBegan(engine::Touch* touch, void*) {
    // A touch on the panel is not claimed here; only one that starts outside can lead to a close.
    return !isTouchOnPanel(this, touch);
}

void StatisticsMenuLayer::onTouchEnded(engine::Touch* touch, void*) {
    // Tested again at the end, so a finger that slides onto the panel before lifting does not
    // close the screen.
    if (!isTouchOnPanel(this, touch))
        backPressed(this);
}

void StatisticsMenuLayer::backPressed(engine::Object*) {
    // A second press during the slide out would restart it and play the sound again.
    if (m_slide.out())
        return;
    m_slide.startOut(engine::engineWindowSize().height);
    playMenuCloseSound();
}

void StatisticsMenuLayer::onSystemKey(int code) {
    if (code == 1)
        backPressed(this);
}

void StatisticsMenuLayer::onButtonDown(int, engine::PadButton button) {
    // The direction is kept until the key is released, so update goes on scrolling while it is
    // held.
    if (button == kKeyUp)
        m_keyDirection = -1.0f;
    else if (button == kKeyDown)
        m_keyDirection = 1.0f;
    else if (button == kKeyBack)
        onSystemKey(1);
}

void StatisticsMenuLayer::onButtonUp(int, engine::PadButton button) {
    if (button == kKeyUp || button == kKeyDown)
        m_keyDirection = 0.0f;
}

void StatisticsMenuLayer::onAxisMoved(int, int axis, float, float y) {
    // An axis reports a position, so it replaces the amount, whereas scroll events below add up
    // until update clears them.
    if (axis == 10)
        m_wheel = y;
}

void StatisticsMenuLayer::onScroll(float, float y, int) {
    m_wheel += y;
}

void StatisticsMenuLayer::update(float dt) {
    m_slide.place(BackdropTint::layerOf(m_world));
    // Checked before any scrolling, and the branch returns at once, so nothing more is done with a
    // layer that has left its parent.
    if (m_slide.outFinished()) {
        engine::Node* parent = getParent();
        retain(); // leaving the parent may release this layer; it goes at the end of this frame
        autorelease();
        if (parent) {
            // The options menu is reached through a hook that may be unset. In that case the
            // screen is removed with nothing put in its place.
            engine::Layer* next =
                MenuLayers::optionsMenu ? MenuLayers::optionsMenu(m_world, kOptionsTag) : nullptr;
            if (next)
                parent->addChildWithZAndTag(next, 1, 20);
            removeFromParentWithCleanup(true);
        }
        return;
    }
    if (engine::ui::TableView* view = table()) {
        const engine::Point offset = view->contentOffset();
        const engine::Point lowest = view->minContainerOffset();
        const engine::Point highest = view->maxContainerOffset();
        // While a finger drags the table, or it lies beyond its limits, momentum keeps out and
        // leaves the offset to the view.
        if (!view->isDragging() && offset.y >= lowest.y && offset.y <= highest.y) {
            // The step works on a local copy of the shared velocity, which is why the result is
            // written back two lines on.
            MomentumScroll scroll{scrollVelocity()};
            float y = offset.y + scroll.step(MomentumScroll::frameInput(m_keyDirection, m_wheel), dt);
            scrollVelocity() = scroll.velocity;
            // With limits of -600 and 0, a step to 12 is held at 0.
            y = std::max(std::min(y, highest.y), lowest.y);
            view->scrollToOffset(engine::Point(offset.x, y), false);
        }
    }
    updateHighlights(dt);
    m_slide.advance(dt);
    // Wheel input counts for one frame only; left in place, it would push the table again on the
    // next.
    m_wheel = 0.0f;
}
