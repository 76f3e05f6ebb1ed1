/*
 * Shows one tab's two leaderboards, clones saved and missions, in a single table and switches
 * between them. request sends the downloads, and the listener callbacks only record a state and
 * ask for a reload, which update carries out on the next frame. cellAtIndex then reads the rows
 * from the shared leaderboardResults map, or shows a spinner or message while there are none.
 * backPressed starts the slide out, and the layer leaves its parent when that animation ends.
 */
#include "menus/social/LeaderboardViewLayer.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemLabel.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/text/LabelTTF.h"
#include "menus/common/MenuColors.h"
#include "menus/common/MenuLayers.h"
#include "menus/social/BackdropTint.h"
#include "menus/social/SocialMenuTags.h"
#include "menus/social/SocialTexts.h"
#include "services/data/LeaderboardTable.h"
#include "services/localisation/Localisation.h"
#include "services/social/AchievementBridge.h"
#include "services/social/LeaderboardResult.h"
#include "services/social/SocialPlatformI.h"
#include "services/util/LayoutLoading.h"
#include "ui/format/NumberText.h"
#include "ui/reader/LayoutNodeLoader.h"
#include "ui/screens/BusySpinner.h"
#include "ui/scroll/TableView.h"
#include "ui/scroll/TableViewCell.h"

#include <algorithm>

namespace {

// Passed for every animated node, so the panel, table, buttons and spinner move together.
constexpr float kSlide = 800.0f;

// Returns a localisation key, not the text itself. Keys repeat across tabs: tab 7 gives "DAY I"
// just as tab 1 does. A tab outside 0 to 11 gives "TOTAL".
const char* tabTitleKey(int32_t tab) {
    static const char* const keys[12] = {"TOTAL", "DAY I", "DAY II", "DOOMSDAY", "DAYDREAM", "ETERNAL DAY",
                                         "TOTAL", "DAY I", "DAY II", "DOOMSDAY", "DAYDREAM", "TOTAL"};
    return tab >= 0 && tab < 12 ? keys[tab] : "TOTAL";
}

// Only looks the result up and never creates one, so null means that nothing is stored for this
// board yet. The map keeps ownership, so the pointer should be used at once and not stored. The
// key arguments have to agree with what request asks for, or stored rows would not be found.
LeaderboardResult* viewResult(int32_t index) {
    auto found = leaderboardResults.find(leaderboardRequestKey(leaderboardTable(index).number, 1, 10));
    return found == leaderboardResults.end() ? nullptr : found->second.get();
}

// The item sits at the origin of a menu of its own, so callers place the button by moving the
// menu. Gives null when the label cannot be made.
engine::Menu* kindButton(const char* key, engine::Object* target, engine::MenuSelector handler,
                         bool selected) {
    engine::LabelBMFont* label = engine::LabelBMFont::create(localizedText(key), localizedFontFile());
    if (!label)
        return nullptr;
    engine::MenuItemLabel* item = engine::MenuItemLabel::create(label, target, handler);
    item->setScale(0.39f);
    item->enlargeHitRect(0.5f);
    item->setColor(selected ? kMenuWarmColour : kMenuMutedColour);
    engine::Menu* menu = engine::Menu::createWithItem(item);
    item->setPosition(engine::Point(0.0f, 0.0f));
    return menu;
}

// Gets back the item that kindButton wrapped. A null menu, an empty one or a first child of
// another type all give null, so callers can pass the result of findChildByTag directly.
engine::MenuItem* itemOf(engine::Node* menu) {
    engine::Array* children = menu ? menu->getChildren() : nullptr;
    return children && children->count() > 0 ? dynamic_cast<engine::MenuItem*>(children->objectAtIndex(0))
                                             : nullptr;
}

} // namespace

LeaderboardViewLayer* LeaderboardViewLayer::create(World* world, int32_t tab, int32_t kind) {
    return engine::initAndAutorelease(new LeaderboardViewLayer, [&](LeaderboardViewLayer* layer) {
        return layer->initView(world, tab, kind);
    });
}

// Comparing with this leaves a newer view's registration alone. The release matches the retain in
// initView.
LeaderboardViewLayer::~LeaderboardViewLayer() {
    // The registration never outlives the view, however it goes.
    if (theLeaderBoardListener == this)
        theLeaderBoardListener = nullptr;
    if (m_spinner)
        m_spinner->release();
}

// The board and scope are noted before the request goes out, so that even an answer arriving
// during the call is recognised as this view's own in onScoresDownloaded.
void LeaderboardViewLayer::request(int32_t index) {
    const LeaderboardSlot& board = leaderboardTable(index);
    m_requests.insert({board.number, 1});
    requestLeaderboardEntries(board, 1, kRows);
}

bool LeaderboardViewLayer::initView(World* world, int32_t tab, int32_t kind) {
    if (!Layer::init())
        return false;
    setKeypadEnabled(true);
    m_world = world;
    m_tab = std::clamp(tab, 0, 11);
    // Each tab has two neighbouring boards, the even one for clones and the odd one for missions:
    // tab 3 with kind 1 gives board 7. kind has to be 0 or 1, or the index lands in another tab.
    m_currentBoard = kind + 2 * m_tab;
    m_reloadPending = false;
    const engine::Size window = engine::engineWindowSize();
    const float w = window.width;
    const float h = window.height;

    // An empty node stands in for a layout that fails to load, so the code below can use the panel
    // without testing it.
    engine::Node* panel = loadLayoutFile("menu-leaderboards.ccbi", nullptr);
    if (!panel)
        panel = engine::Node::create();
    panel->setPosition(engine::Point(w / 2, h / 2));
    addChildWithZAndTag(panel, 0, kPanelTag);
    // Leaves 310 of the panel's height to the title and the borders: a panel 600 high gives a
    // table of 290. The floor of 40 keeps the height positive for a very low panel.
    const float tableHeight = std::max(panel->getContentSize().height - 220.0f - 90.0f, 40.0f);

    m_spinner = engine::ui::BusySpinner::createShredder(0.5f);
    if (m_spinner) {
        // cellAtIndex and update use the spinner through this pointer, so the view holds a
        // reference of its own. It stays hidden until a row finds that it is still waiting for
        // data.
        m_spinner->retain();
        m_spinner->setPosition(engine::Point(w / 2, h / 2));
        m_spinner->setVisible(false);
        addChildWithZ(m_spinner, 100);
        addAnimatedNode(m_spinner, 0.0f, kSlide);
    }
    if (auto* title = dynamic_cast<engine::LabelProtocol*>(panel->findChildByTag(LeaderboardsTags::kTitle)))
        title->setText(localizedText(tabTitleKey(m_tab)));

    engine::Menu* clones =
        kindButton("CLONES_SAVED", this,
                   static_cast<engine::MenuSelector>(&LeaderboardViewLayer::clonesPressed), kind == 0);
    engine::Menu* missions =
        kindButton("MISSIONS", this,
                   static_cast<engine::MenuSelector>(&LeaderboardViewLayer::missionsPressed), kind == 1);
    if (clones) {
        // Half the table's width is 185, so the two buttons are centred 80 in from its left and
        // right edges, level with the top of a table centred on the window.
        clones->setPosition(engine::Point(w / 2 - 185.0f + 80.0f, h / 2 + tableHeight / 2));
        addChildWithZAndTag(clones, 1, kClonesTag);
        addAnimatedNode(clones, 0.0f, kSlide);
    }
    if (missions) {
        missions->setPosition(engine::Point(w / 2 + 185.0f - 80.0f, h / 2 + tableHeight / 2));
        addChildWithZAndTag(missions, 1, kMissionsTag);
        addAnimatedNode(missions, 0.0f, kSlide);
    }
    engine::MenuItem* clonesItem = itemOf(clones);
    engine::MenuItem* missionsItem = itemOf(missions);
    if (clonesItem && missionsItem) {
        addItem(clonesItem, 0, 0.0f, 1.0f);
        addItem(missionsItem, 1, 0.0f, 1.0f);
        // Pressing right on the clones item does two things: it activates the item, which
        // onPadItemActivated turns into missionsPressed, and it moves the focus to the missions
        // item. Left on the missions item mirrors this.
        addLink(clonesItem, kLinkActivate, kKeyRight, clonesItem);
        addLink(clonesItem, kLinkMove, kKeyRight, missionsItem);
        addLink(missionsItem, kLinkActivate, kKeyLeft, missionsItem);
        addLink(missionsItem, kLinkMove, kKeyLeft, clonesItem);
        focusItem(kind == 1 ? missionsItem : clonesItem);
    }

    if (theSocialPlatform)
        theSocialPlatform->signIn(1);
    // The listener and the waiting state are set before the requests. The other way round, an
    // answer given at once would be lost or its state overwritten.
    theLeaderBoardListener = this;
    m_loadState = kWaiting;
    // Both boards of the tab are fetched now, so switching kind can often show rows without a
    // wait.
    request(2 * m_tab);
    request(2 * m_tab + 1);

    engine::ui::TableView* table = engine::ui::TableView::create(this, engine::Size(370.0f, tableHeight));
    table->setDirection(engine::ui::ScrollView::kDirectionVertical);
    table->setVerticalFillOrder(engine::ui::TableView::kFillTopDown);
    table->setTableDelegate(this);
    table->setPosition(engine::Point(w / 2 - 185.0f, h / 2 - tableHeight / 2 - 40.0f));
    addChildWithZAndTag(table, 10, kTableTag);
    table->reloadCells();
    addAnimatedNode(table, 0.0f, kSlide);
    addAnimatedNode(panel, 0.0f, kSlide);

    startMenuAnimation(0.0f, kIn);
    scheduleUpdate();
    return true;
}

engine::ui::TableView* LeaderboardViewLayer::table() const {
    return dynamic_cast<engine::ui::TableView*>(findChildByTag(kTableTag));
}

// A text wider than maxWidth is squeezed horizontally only: 300 wide with a limit of 230 is scaled
// to about 0.77. For right-aligned text x is an offset from the table's right edge, so a score 60
// wide with x = 0 starts at 310. The label is centred vertically on y = 20.
void LeaderboardViewLayer::addCellLabel(engine::Node* cell, int32_t tag, const std::string& text, float x,
                                        bool rightAligned, float maxWidth) {
    engine::LabelTTF* label = engine::LabelTTF::create(text, engine::ui::kLayoutTrueTypeFont, 24.0f);
    if (!label)
        return;
    const float width = label->getContentSize().width;
    if (width > maxWidth && width > 0.0f)
        label->setScaleX(maxWidth / width);
    if (rightAligned)
        x = 370.0f - width + x;
    label->setAnchorPoint(engine::Point(0.0f, 0.0f));
    label->setPosition(engine::Point(x, 20.0f - label->getContentSize().height / 2));
    label->setColor(kMenuWarmColour);
    cell->addChildWithZAndTag(label, 0, tag);
}

// Stored rows are tried first, then the failure message, then the waiting state. A board with rows
// from an earlier download therefore still shows them after a failed request.
engine::ui::TableViewCell* LeaderboardViewLayer::cellAtIndex(engine::ui::TableView* table, uint32_t index) {
    engine::ui::TableViewCell* cell = table->dequeueCell();
    // Labels are made afresh for each row, so the old ones can be dropped with full cleanup.
    if (cell)
        cell->removeAllChildrenWithCleanup(true);
    else
        cell = engine::ui::TableViewCell::create();
    const int32_t i = static_cast<int32_t>(index);
    LeaderboardResult* holder = viewResult(m_currentBoard);
    // Nothing is stored for this board, so it is asked for here; the answer reaches the listener
    // and brings a reload.
    if (!holder)
        request(m_currentBoard);
    const uint32_t entries = holder ? holder->count : 0;
    if (index < entries && holder->rows) {
        const LeaderboardRow& row = holder->rows[index];
        if (m_spinner)
            m_spinner->setVisible(false);
        addCellLabel(cell, 1000 + i, formatString("%u.", static_cast<uint32_t>(row.rank)), 0.0f, false,
                     75.0f);
        // A user id of 0 means that no user is known. Without the test for 0, rows whose own id is
        // 0 would be taken for the player's.
        const uint64_t user = theSocialPlatform ? theSocialPlatform->userId() : 0;
        const bool own = row.own != 0 || (user != 0 && row.userId == user);
        addCellLabel(cell, 2000 + i, leaderboardRowName(row, own, 32), 80.0f, false, 230.0f);
        addCellLabel(cell, 3000 + i, formatString("%u", static_cast<uint32_t>(row.score)), 0.0f, true,
                     100.0f);
        return cell;
    }
    // The message needs two lines, so rows 0 and 1 carry one each and the other rows stay empty.
    if (m_loadState == kFailed) {
        if (entries == 0 && index == 0)
            addCellLabel(cell, 1000, "Cannot load leaderboards", 0.0f, false, 600.0f);
        else if (entries == 0 && index == 1)
            addCellLabel(cell, 1001, "Check your connection", 0.0f, false, 600.0f);
        return cell;
    }
    // Row 0 speaks for the whole table while it waits: the spinner when signed in, otherwise a
    // text.
    if (index == 0) {
        if (theSocialPlatform && theSocialPlatform->isSignedIn()) {
            if (m_spinner)
                m_spinner->setVisible(true);
        } else {
            addCellLabel(cell, 1000, "Not Authenticated...", 50.0f, false, 600.0f);
        }
    }
    return cell;
}

void LeaderboardViewLayer::onScoresDownloaded(int32_t board, int32_t scope, int32_t count, bool failed) {
    // Answers carry the board's number from the table and not its index, so the current index is
    // translated before comparing. An answer for the other board changes nothing here.
    const int32_t number = leaderboardTable(m_currentBoard).number;
    if (board != number)
        return;
    // Answers to other screens' requests arrive here too. A single entry that this view did not
    // ask for is skipped, while a longer list is accepted whoever asked for it.
    const bool ours = m_requests.count({board, scope}) != 0;
    if (!ours && count == 1 && !failed)
        return; // another screen's own entry
    m_loadState = kReceived;
    // Only a flag is set, because an answer may arrive while cellAtIndex is still building a row,
    // and reloading inside that would disturb the table.
    m_reloadPending = true;
}

void LeaderboardViewLayer::onLeaderboardError(int32_t board, int32_t) {
    if (board != leaderboardTable(m_currentBoard).number)
        return;
    m_loadState = kFailed;
    m_reloadPending = true;
}

// Only the colours and the board index change at once; the rows follow with the next update.
// Pressing the kind already shown simply reloads it.
void LeaderboardViewLayer::clonesPressed(engine::Object*) {
    if (engine::MenuItem* item = itemOf(findChildByTag(kClonesTag)))
        item->setColor(kMenuWarmColour);
    if (engine::MenuItem* item = itemOf(findChildByTag(kMissionsTag)))
        item->setColor(kMenuMutedColour);
    m_currentBoard = 2 * m_tab;
    m_reloadPending = true;
}

void LeaderboardViewLayer::missionsPressed(engine::Object*) {
    if (engine::MenuItem* item = itemOf(findChildByTag(kClonesTag)))
        item->setColor(kMenuMutedColour);
    if (engine::MenuItem* item = itemOf(findChildByTag(kMissionsTag)))
        item->setColor(kMenuWarmColour);
    m_currentBoard = 2 * m_tab + 1;
    m_reloadPending = true;
}

// The tags are those given to addItem in initView: 0 for clones, 1 for missions.
void LeaderboardViewLayer::onPadItemActivated(int tag, engine::PadButton key) {
    if (tag == 0 && key == kKeyRight)
        missionsPressed(this);
    else if (tag == 1 && key == kKeyLeft)
        clonesPressed(this);
}

engine::MenuSelector LeaderboardViewLayer::resolveMenuItemSelector(engine::Object*, const std::string& name) {
    if (name == "backPressed:")
        return static_cast<engine::MenuSelector>(&LeaderboardViewLayer::backPressed);
    return nullptr;
}

// Unregistering at once keeps late answers from reaching a view that is sliding out. The lock
// stops further keys, so the closing animation is not started twice.
void LeaderboardViewLayer::backPressed(engine::Object*) {
    clearItems();
    locked = true;
    if (theLeaderBoardListener == this)
        theLeaderBoardListener = nullptr;
    startMenuAnimation(0.0f, kOut);
}

void LeaderboardViewLayer::onSystemKey(int code) {
    if (code == 1 && !locked)
        backPressed(this);
}

// The back button takes the same path as the system's back key; other buttons go to the item
// links.
void LeaderboardViewLayer::onButtonDown(int player, engine::PadButton button) {
    if (locked)
        return;
    if (button == kKeyBack)
        onSystemKey(1);
    else
        handlePadKey(player, button);
}

void LeaderboardViewLayer::onMenuAnimationStarted(int direction) {
    if (direction == kIn)
        BackdropTint::setPreset(m_world);
}

void LeaderboardViewLayer::onMenuAnimationFinished(int direction) {
    // Input opens up only once the view has fully arrived. All that follows is for the way out.
    if (direction == kIn) {
        locked = false;
        return;
    }
    BackdropTint::setStrength(m_world, 1.0f);
    BackdropTint::end(m_world);
    engine::Node* parent = getParent();
    retain(); // leaving the parent may release this layer; it goes at the end of this frame
    autorelease();
    // With keepCaller set, the screen that opened this one is still there, so no new main menu is
    // made. returnAnimator, when set, brings its nodes back in and has to be alive at this point.
    if (!keepCaller && parent && MenuLayers::mainMenu)
        if (engine::Layer* menu = MenuLayers::mainMenu(m_world, -1))
            parent->addChildWithZAndTag(menu, 1, 6);
    if (returnAnimator)
        returnAnimator->startMenuAnimation(0.0f, kIn);
    if (parent)
        removeFromParentWithCleanup(true);
}

void LeaderboardViewLayer::update(float dt) {
    const float blend = stepMenuAnimation(dt);
    // A blend of 0 leaves the tint strength as it was.
    if (blend != 0.0f)
        BackdropTint::setStrength(m_world, blend);
    m_spinnerAngle += 100.0f * dt;
    if (m_spinner)
        m_spinner->setRotation(m_spinnerAngle);
    // Several answers or presses within one frame lead to a single reload.
    if (m_reloadPending) {
        if (engine::ui::TableView* view = table())
            view->reloadCells();
        m_reloadPending = false;
    }
    updateHighlights(dt);
}
