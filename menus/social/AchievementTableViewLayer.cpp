/*
 * Shows the achievements as a table of cards and handles the screen's input, momentum and closing.
 * initForm builds the table and panel, and cellAtIndex makes a card when its row is first asked
 * for, noting in m_shownNew the ones marked new. Input handlers only store speeds or start the
 * slide out; update turns the speeds into scrolling and, once the slide has finished, does the
 * actual teardown and puts the next menu in place. The world and the return target therefore have
 * to be set before that slide ends.
 */
#include "menus/social/AchievementTableViewLayer.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/input/Touch.h"
#include "engine/scene/text/LabelBMFont.h"
#include "game/world/core/World.h"
#include "menus/common/MenuLayers.h"
#include "menus/common/MenuTitleTags.h"
#include "menus/common/MomentumScroll.h"
#include "menus/common/PanelTouch.h"
#include "menus/social/BackdropTint.h"
#include "save/banners/NotificationLayer.h"
#include "services/audio/SoundEvents.h"
#include "services/gamedata/GameDocuments.h"
#include "services/layout/ScreenLayout.h"
#include "services/localisation/Localisation.h"
#include "services/social/AchievementBridge.h"
#include "services/social/AchievementCache.h"
#include "services/social/SocialPlatformI.h"
#include "services/util/LayoutLoading.h"
#include "ui/controls/Scale9Sprite.h"
#include "ui/format/NumberText.h"
#include "ui/screens/LabelFitting.h"
#include "ui/scroll/ScrollBar.h"
#include "ui/scroll/TableView.h"
#include "ui/scroll/TableViewCell.h"

#include <algorithm>
#include <cmath>

AchievementTableViewLayer* AchievementTableViewLayer::create(World* world, bool small) {
    return engine::initAndAutorelease(new AchievementTableViewLayer, [&](AchievementTableViewLayer* layer) {
        return layer->initForm(world, small);
    });
}

// Gives back the reference cellAtIndex took on each card. Entries of rows that never came into
// view are still null.
AchievementTableViewLayer::~AchievementTableViewLayer() {
    for (engine::Node* card : m_cards)
        if (card)
            card->release();
}

// The static belongs to the function and not to a layer, so a table opened later starts with the
// velocity the last one left. update works on a copy and writes it back.
float& AchievementTableViewLayer::scrollVelocity() {
    static MomentumScroll scroll;
    return scroll.velocity;
}

bool AchievementTableViewLayer::initForm(World* world, bool small) {
    if (!Layer::init())
        return false;
    // The sheets are loaded before reloadCells below can build the first cards. The flag lets
    // update unload them once on closing.
    NotificationLayer::preloadAchievementSheets();
    m_sheetsLoaded = true;
    if (theSocialPlatform)
        theSocialPlatform->signIn(0);
    setKeypadEnabled(true);
    setTouchMode(kTouchOneByOne);
    setTouchPriority(-128);
    swallowsTouches = true;
    setTouchEnabled(true);
    m_world = world;
    m_small = small;
    padFocus = true;
    m_ids = achievementDefinitionIds();

    const engine::Size window = engine::engineWindowSize();
    const float w = window.width;
    const float h = window.height;
    const float viewHeight = small ? 380.0f : 440.0f;
    const float margin = small ? 60.0f : 120.0f;
    // The small form is laid out around x = 0 of its parent, the large one around the middle of
    // the window.
    const float centreX = small ? 0.0f : w / 2;

    engine::ui::TableView* table = engine::ui::TableView::create(this, engine::Size(kRowWidth, viewHeight));
    table->setDirection(engine::ui::ScrollView::kDirectionVertical);
    table->setVerticalFillOrder(engine::ui::TableView::kFillTopDown);
    // The margin is taken off before centring, so it ends up as extra room above the table. With a
    // window 640 high the large form sits at (640 - 440 - 120) / 2 = 40 and ends at 480; the small
    // one sits at 100 and ends at 480 too.
    table->setPosition(engine::Point(centreX - kRowWidth / 2, (h - viewHeight - margin) / 2));
    table->setTableDelegate(this);
    table->setTouchPriority(-128);
    table->swallowsTouches = !small;
    addChildWithZAndTag(table, 0, kTableTag);
    table->reloadCells();

    // Opens on the first achievement marked new.
    if (theAchievementCache && theAchievementCache->countCompletedNotified() > 0) {
        // The number of achievements before the first new one is also that one's row index. The
        // lowest offset shows row 0 at the top, and each row adds 96: with three rows before it
        // and a lowest offset of -1000, the target is 288 - 1000 = -712.
        const uint32_t first = theAchievementCache->countLeadingUnnotified();
        const engine::Point offset = table->contentOffset();
        table->scrollToOffset(engine::Point(offset.x, first * kRowHeight + table->minContainerOffset().y),
                              true);
    }

    engine::Node* panel =
        loadLayoutFile(small ? "menu-achievements-small.ccbi" : "menu-achievements.ccbi", nullptr);
    if (panel) {
        panel->setPosition(engine::Point(centreX, h / 2));
        addChildWithZAndTag(panel, -1, kPanelTag);
    }
    if (!small) {
        if (engine::Node* title = loadLayoutFile("menu-title.ccbi", this)) {
            title->setPosition(engine::Point(w / 2, safeAreaTop()));
            if (engine::Node* label = title->findChildByTag(MenuTitleTags::kTitle))
                engine::ui::replaceLabelWithBMFont(label, localizedText("ACHIEVEMENTS"), 0.0f);
            addChildWithZAndTag(title, 0, kTitleTag);
            if (engine::Node* counts = title->findChildByTag(MenuTitleTags::kCounter)) {
                if (engine::Node* label = counts->findChildByTag(MenuTitleTags::kCounterLabel)) {
                    // A negative total is shown as 0, in line with numberOfCells, which then gives
                    // no rows.
                    const int32_t total = std::max(achievementTotal, 0);
                    engine::ui::replaceLabelWithBMFont(
                        label, formatString("%u/%d", completedAchievementCount, total), 0.0f);
                }
            }
        }
    }
    if (panel)
        setContentSize(panel->getContentSize());
    if (engine::ui::Scale9Sprite* thumb = engine::ui::Scale9Sprite::create("UI Assets/scrollbar.png")) {
        thumb->setColor(engine::Color3B{166, 166, 166});
        if (engine::ui::ScrollBar* bar = engine::ui::ScrollBar::create(thumb))
            bar->attachToScrollView(table, 10.0f, 10.0f, 10.0f, 10.0f);
    }
    if (!small) {
        m_slide.prepareIn(this, h);
        playMenuOpenSound();
    }
    scheduleUpdate();
    return true;
}

// openedFromOptions is read only when the slide out has finished, to choose the menu that update
// creates.
void AchievementTableViewLayer::setWorld(World* world, bool openedFromOptions) {
    m_world = world;
    m_openedFromOptions = openedFromOptions;
    BackdropTint::setPreset(world);
}

// Rows that were never built are not in m_shownNew and keep their mark for the next visit. On
// closing this runs from update and again from onExit; the second pass just sets the same flags to
// false again.
void AchievementTableViewLayer::clearNewMarks() {
    if (!theAchievementCache)
        return;
    for (const std::string& id : m_shownNew)
        theAchievementCache->setNotified(id, false);
}

// The loop takes each entry by reference so that the null is written back to m_cards. That has to
// happen before reloadCells, because cellAtIndex reuses any card that is not null. m_shownNew is
// kept, so marks already shown are still cleared later.
void AchievementTableViewLayer::reloadCards() {
    for (engine::Node*& card : m_cards) {
        if (card) {
            card->removeFromParentWithCleanup(true);
            card->release();
            card = nullptr;
        }
    }
    if (engine::ui::TableView* view = table())
        view->reloadCells();
    BackdropTint::setPreset(m_world);
}

// Found by tag on each call and null when there is no such child, so callers test the result.
engine::ui::TableView* AchievementTableViewLayer::table() const {
    return dynamic_cast<engine::ui::TableView*>(findChildByTag(kTableTag));
}

engine::MenuSelector AchievementTableViewLayer::resolveMenuItemSelector(engine::Object*,
                                                                        const std::string& name) {
    if (name == "backPressed:")
        return static_cast<engine::MenuSelector>(&AchievementTableViewLayer::backPressed);
    return nullptr;
}

uint32_t AchievementTableViewLayer::numberOfCells(engine::ui::TableView*) {
    // The count the store platform was given at start-up, whatever the list holds.
    return achievementTotal > 0 ? static_cast<uint32_t>(achievementTotal) : 0;
}

engine::ui::TableViewCell* AchievementTableViewLayer::cellAtIndex(engine::ui::TableView* table,
                                                                  uint32_t index) {
    engine::ui::TableViewCell* cell = table->dequeueCell();
    // The old row's card is detached without cleanup because m_cards still owns it and it will be
    // put into a cell again.
    if (cell)
        cell->removeAllChildrenWithCleanup(false);
    else
        cell = engine::ui::TableViewCell::create();
    if (index >= m_ids.size() || m_ids[index].empty())
        return cell; // no achievement, or one without an id: an empty row
    // The list grows to the full row count at the first card, so later rows find their entry
    // already there.
    if (m_cards.size() <= index)
        m_cards.resize(numberOfCells(table), nullptr);
    engine::Node*& card = m_cards[index];
    if (!card) {
        const std::string& id = m_ids[index];
        // Both states are read once, when the card is made. A later change in the cache or the
        // platform shows only after reloadCards.
        const bool isNew = theAchievementCache && theAchievementCache->isNotified(id);
        const bool completed = theSocialPlatform && theSocialPlatform->isAchievementCompleted(id);
        card = NotificationLayer::create(NotificationLayer::kAchievement, id, false, completed, isNew,
                                         kRowWidth);
        if (!card)
            return cell;
        // This reference keeps the card alive while no cell holds it. The destructor or
        // reloadCards releases it.
        card->retain();
        card->setAnchorPoint(engine::Point(0.0f, 0.0f));
        card->setPosition(engine::Point(0.0f, 0.0f));
        if (isNew)
            m_shownNew.insert(id);
    }
    // The card may still hang in the cell that showed it last, and a node can have only one
    // parent.
    if (card->getParent())
        card->removeFromParentWithCleanup(false);
    cell->addChildWithZAndTag(card, 0, 1000 + static_cast<int32_t>(index));
    return cell;
}

void AchievementTableViewLayer::onEnter() {
    Layer::onEnter();
}

// Covers the ways out that do not pass through update's closing branch, such as the parent
// removing the small form.
void AchievementTableViewLayer::onExit() {
    clearNewMarks();
    Layer::onExit();
}

// Claims only touches that start outside the panel of the large form. onTouchEnded tests the
// position again, so a finger that slides onto the panel before lifting does not close the screen.
bool AchievementTableViewLayer::onTouchBegan(engine::Touch* touch, void*) {
    return !m_small && !isTouchOnPanel(this, touch);
}

void AchievementTableViewLayer::onTouchEnded(engine::Touch* touch, void*) {
    if (!isTouchOnPanel(this, touch))
        backPressed(this);
}

void AchievementTableViewLayer::onSystemKey(int code) {
    if (code == 1 && !m_small)
        backPressed(this);
}

// A held key sets a steady speed that lasts until onButtonUp. Focus is tested on the press only,
// so a release stops the scrolling even if the focus has gone elsewhere meanwhile.
void AchievementTableViewLayer::onButtonDown(int, engine::PadButton button) {
    if (button == kKeyUp && padFocus)
        m_keySpeed = -1.0f;
    else if (button == kKeyDown && padFocus)
        m_keySpeed = 1.0f;
    else if (button == kKeyBack)
        onSystemKey(1);
}

void AchievementTableViewLayer::onButtonUp(int, engine::PadButton button) {
    if (button == kKeyUp || button == kKeyDown)
        m_keySpeed = 0.0f;
}

void AchievementTableViewLayer::onAxisMoved(int, int axis, float, float y) {
    if (axis == 10 && padFocus)
        m_stickSpeed = y;
}

void AchievementTableViewLayer::onScroll(float, float y, int) {
    m_stickSpeed += y;
}

// The test ignores a second press while the slide is already running. Clearing the items first
// leaves the pad nothing to activate on the way out.
void AchievementTableViewLayer::backPressed(engine::Object*) {
    if (m_slide.out())
        return;
    clearItems();
    m_slide.startOut(engine::engineWindowSize().height);
    playMenuCloseSound();
}

void AchievementTableViewLayer::update(float dt) {
    // After a stall of half a second the scroll and the slide move on by 0.1 s only, instead of
    // jumping.
    dt = std::min(dt, 0.1f);
    if (!m_small)
        m_slide.place(BackdropTint::layerOf(m_world));
    if (m_slide.outFinished()) {
        // The marks are cleared before the save so that the stored cache no longer has them.
        clearNewMarks();
        if (theAchievementCache)
            theAchievementCache->save();
        BackdropTint::end(m_world);
        engine::Node* parent = getParent();
        retain(); // leaving the parent may release this layer; it goes at the end of this frame
        autorelease();
        if (parent) {
            engine::Layer* next = nullptr;
            // If the options menu was the opener but has no factory, no menu is added; the main
            // menu does not step in for it.
            if (m_openedFromOptions) {
                if (MenuLayers::optionsMenu && (next = MenuLayers::optionsMenu(m_world, kOptionsTag)))
                    parent->addChildWithZAndTag(next, 1, 20);
            } else if (MenuLayers::mainMenu && (next = MenuLayers::mainMenu(m_world, -1))) {
                parent->addChildWithZAndTag(next, 1, 6);
            }
        }
        if (m_sheetsLoaded) {
            NotificationLayer::unloadAchievementSheets();
            m_sheetsLoaded = false;
        }
        if (parent)
            removeFromParentWithCleanup(true);
        return;
    }
    if (engine::ui::TableView* view = table()) {
        const engine::Point offset = view->contentOffset();
        const engine::Point lowest = view->minContainerOffset();
        const engine::Point highest = view->maxContainerOffset();
        // Momentum rests during a drag and while the table is pulled past an end. Passing this
        // test also proves that the lowest offset is not above the highest, which std::clamp
        // requires.
        if (!view->isDragging() && offset.y >= lowest.y && offset.y <= highest.y) {
            MomentumScroll scroll{scrollVelocity()};
            const float moved = scroll.step(MomentumScroll::frameInput(m_keySpeed, m_stickSpeed), dt);
            scrollVelocity() = scroll.velocity;
            // Stops exactly at the ends: with a highest offset of 0, an offset of -5 and a move of
            // 12 give 7, which becomes 0.
            const float y = std::clamp(offset.y + moved, lowest.y, highest.y);
            view->scrollToOffset(engine::Point(offset.x, y), false);
        }
    }
    updateHighlights(dt);
    // Stick and wheel input counts for one frame, unlike m_keySpeed, which stays until the key is
    // released.
    m_stickSpeed = 0.0f;
    m_slide.advance(dt);
}
