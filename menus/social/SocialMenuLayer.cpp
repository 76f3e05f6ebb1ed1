/*
 * Builds the social menu: a container of pages side by side (one or two leaderboard panels, then
 * the achievements) that drags, the wheel and the pad move through, under a title and link icons.
 * initWithOpener picks the boards from the screen that opened the menu, then refreshLeaderboards
 * sends the requests. A finished download only leaves its scope in m_pendingScope; update() turns
 * it into rows, runs the slide and glides the container to m_currentPage. Closing starts in
 * backPressed, and its slide-out must end before startClose brings back the opener or a main menu.
 */
#include "menus/social/SocialMenuLayer.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/core/input/Touch.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemLabel.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/text/LabelTTF.h"
#include "game/world/core/World.h"
#include "menus/common/MenuColors.h"
#include "menus/common/MenuLayers.h"
#include "menus/common/MenuPopups.h"
#include "menus/social/AchievementTableViewLayer.h"
#include "menus/social/BackdropTint.h"
#include "menus/social/SocialMenuOpener.h"
#include "menus/social/SocialMenuTags.h"
#include "menus/social/SocialTexts.h"
#include "online/http/HttpClient.h"
#include "platform/UrlOpener.h"
#include "services/audio/SoundEvents.h"
#include "services/data/LeaderboardTable.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"
#include "services/levels/LevelDatabase.h"
#include "services/localisation/Localisation.h"
#include "services/social/AchievementBridge.h"
#include "services/social/AchievementCache.h"
#include "services/social/LeaderboardResult.h"
#include "services/social/SocialPlatformI.h"
#include "services/util/LayoutLoading.h"
#include "services/util/TextFormat.h"
#include "ui/format/NumberText.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/BusySpinner.h"
#include "ui/screens/LabelFitting.h"
#include "ui/screens/MenuAnimator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The two steps are the widths reserved for a leaderboard panel and for the achievements page when
// the pages are laid out in a row; they are not read from the layouts.
constexpr float kPanelStep = 910.0f;
constexpr float kAchievementsStep = 630.0f;
constexpr float kSlideOffset = 300.0f;
// A player name is shown with at most this many characters.
constexpr size_t kShownNameCharacters = 32;

// Takes a table index, not a board number. The range covers the single-player boards 22 to 26 and
// the co-op boards 28 to 32 that boardIndex gives for column 2.
bool isBestTimeBoard(int32_t index) {
    return index >= 22 && index <= 32;
}

// The table index of a board number as the platform reports it.
int32_t indexOfBoardNumber(int32_t number) {
    // Index 27 has no number of its own, so numbers from there on lie one below their index: 26
    // stays 26, but 27 becomes 28.
    return number < 27 ? number : number + 1;
}

// These are the indices boardIndex reaches by its co-op offsets: 0 to 9 plus 12, and 22 to 26 plus
// 6.
bool isCoopBoard(int32_t index) {
    return (index >= 12 && index <= 21) || (index >= 28 && index <= 32);
}

// The localised "name" of the pack with the id in the level packs' single-player list, and whether
// its raw name is the two-column one.
std::string packName(int32_t pack, bool& twoColumns) {
    // Set first, so that a missing document or an unknown pack returns an empty name together with
    // false.
    twoColumns = false;
    const XmlNode* root = rootElement(&levelPacksDocument);
    const XmlNode* list = root ? firstChildElement(root, "sp_levels") : nullptr;
    for (const XmlNode* node = list ? firstChildElement(list) : nullptr; node;
         node = nextSiblingElement(node)) {
        if (xmlIntAttribute(node, "id", -1) != pack)
            continue;
        const char* raw = xmlTextAttributeOr(node, "name", "");
        // The raw name is compared before localisation, so the result does not depend on the
        // language.
        twoColumns = std::strcmp(raw, SocialMenuLayer::kTwoColumnPackName) == 0;
        return localizedText(raw);
    }
    return std::string();
}

// Puts a label menu item of the label's text in the label's place, with the handler.
engine::MenuItemLabel* turnIntoLink(engine::Node* label, engine::Object* target, engine::MenuSelector handler,
                                    bool enlarge) {
    auto* old = dynamic_cast<engine::LabelBMFont*>(label);
    engine::Node* parent = label ? label->getParent() : nullptr;
    // Only a bitmap-font label that already has a parent can be replaced; for anything else the
    // result is null and the node stays as it was.
    if (!old || !parent)
        return nullptr;
    engine::LabelBMFont* copy = engine::LabelBMFont::create(old->getText(), localizedFontFile());
    if (!copy)
        return nullptr;
    engine::MenuItemLabel* item = engine::MenuItemLabel::create(copy, target, handler);
    item->setScale(old->getScale());
    item->setColor(old->getColor());
    if (enlarge)
        item->enlargeHitRect(1.0f);
    item->setZoomOnSelect(false);
    engine::Menu* menu = engine::Menu::createWithItem(item);
    // The menu takes the label's position and the item sits at the menu's origin, so the text
    // stays where it was. The label's tag is not carried over, so a later search by that tag does
    // not find the link.
    menu->setPosition(old->getPosition());
    item->setPosition(engine::Point(0.0f, 0.0f));
    parent->addChild(menu);
    // Removed last: text, scale, colour and position are read from the old label above, and losing
    // its parent may destroy it.
    old->removeFromParentWithCleanup(true);
    return item;
}

// Finds the item by its tag, whatever its place among the children. A null menu or a node of
// another type gives null, which the callers test.
engine::MenuItem* firstItemOf(engine::Node* menu) {
    engine::Node* item = menu ? menu->findChildByTag(SocialIconsTags::kItem) : nullptr;
    return dynamic_cast<engine::MenuItem*>(item);
}

// True for a user level and also for a test play from the editor; a world without level info
// counts as neither.
bool worldPlaysUserLevel(World* world) {
    return world && world->levelInfo() && (world->levelInfo()->userLevel() || world->editorTestPlay());
}

void setLabelText(engine::Node* label, const std::string& text) {
    // Going through the label protocol lets one call serve bitmap-font and TTF labels; other nodes
    // are left alone.
    if (auto* text_ = dynamic_cast<engine::LabelProtocol*>(label))
        text_->setText(text);
}

} // namespace

// The opener must still exist when the menu closes, because startClose starts its slide-in.
SocialMenuLayer* SocialMenuLayer::create(World* world, engine::ui::MenuAnimator* opener, bool coop) {
    return engine::initAndAutorelease(new SocialMenuLayer, [&](SocialMenuLayer* layer) {
        return layer->initWithOpener(world, opener, coop);
    });
}

SocialMenuLayer::~SocialMenuLayer() {
    // 3 covers both panels and −1 every slot. The spinners and the dots were retained when stored,
    // so those references have to be given back here.
    removeLoadingSpinners(3, -1);
    for (engine::Sprite* dot : m_dots)
        dot->release();
    // Only this menu's own registration goes; replies that other screens wait for stay queued.
    if (theLeaderBoardListener == this)
        theLeaderBoardListener = nullptr;
}

// Maps a panel (pass), a column and a pack to an index of the leaderboard table. Column 0 and 1
// boards lie in pairs per pack and column 2 holds the best times; co-op twins follow 12 places
// later, or 6 for best times. Pack 2 gives 6, 7 and 25 in single player and 18, 19 and 31 in
// co-op. Without an opener the totals 0, 1 and 22 are used.
int32_t SocialMenuLayer::boardIndex(int32_t pass, int32_t column, bool withOpener, int32_t pack,
                                    bool community, bool coop) {
    if (community)
        return 33; // one column, and no co-op twin of that board
    int32_t index = 0;
    const bool coopBoards = pass == 1 || coop;
    if (!withOpener) {
        index = column == 0 ? 0 : column == 1 ? 1 : 22;
    } else if (pack >= 0 && pack <= 3) {
        index = column == 0 ? 2 + 2 * pack : column == 1 ? 3 + 2 * pack : 23 + pack;
    } else if (coopBoards) {
        // Co-op boards exist for packs 0 to 3 only: any other pack shows the co-op totals.
        return column == 0 ? 12 : column == 1 ? 13 : 28;
    } else {
        // Packs without boards of their own share pack 4's; without a best-time board of its own,
        // the column shows the single-player total.
        index = column == 0 ? 10 : column == 1 ? 11 : 22;
    }
    if (coopBoards)
        index += column == 2 ? 6 : 12;
    return index;
}

// The co-op panel is made only without an opener and is then the second page, so looking at that
// one place is enough.
bool SocialMenuLayer::hasCoopPanel() const {
    return m_pages.size() > 1 && m_pages[1].kind == kCoopBoards;
}

// Must agree with the panel layout chosen in initWithOpener, since the columns are looked up by
// consecutive tags. The two-column panel is the one without best times.
int32_t SocialMenuLayer::columnCount() const {
    return m_community ? 1 : m_eternalDay ? 2 : 3;
}

int32_t SocialMenuLayer::boardOf(int32_t pass, int32_t column) const {
    // When both panels exist, the first stays single-player even if the menu was made for co-op;
    // m_coop counts only when one panel has to serve for either mode.
    const bool coop = pass == 1 || (!hasCoopPanel() && m_coop);
    return boardIndex(pass, column, m_opener != nullptr, m_pack, m_community, coop);
}

engine::Node* SocialMenuLayer::container() const {
    return findChildByTag(kContainerTag);
}

AchievementTableViewLayer* SocialMenuLayer::achievementsPage() const {
    engine::Node* box = container();
    return box ? dynamic_cast<AchievementTableViewLayer*>(box->findChildByTag(kAchievementsPageTag))
               : nullptr;
}

// Builds the menu in an order that matters: fixed parts, kind of opener, pages, slide paths,
// requests, pad links. The page flags must be set before anything asks columnCount() or boardOf(),
// and each panel must be in the container under its tag before its rows can be hidden.
bool SocialMenuLayer::initWithOpener(World* world, engine::ui::MenuAnimator* opener, bool coop) {
    if (!Layer::init())
        return false;
    m_coop = coop;
    m_opener = opener;
    m_world = world;
    m_currentPage = 0;
    setTouchMode(kTouchOneByOne);
    setTouchPriority(-127);
    swallowsTouches = true;
    setTouchEnabled(true);
    setKeypadEnabled(true);
    const engine::Size window = engine::engineWindowSize();
    const float w = window.width;
    const float h = window.height;

    // All pages hang in this one node, so dragging or gliding between them changes only its x.
    engine::Node* box = engine::Node::create();
    box->setAnchorPoint(engine::Point(0.0f, 0.5f));
    box->setPosition(engine::Point(0.0f, h / 2));
    addChildWithZAndTag(box, 0, kContainerTag);

    engine::Node* icons = loadLayoutFile("menu-social-icons.ccbi", this);
    if (icons) {
        icons->setPosition(engine::Point(w, h));
        addChildWithZAndTag(icons, 0, kIconsTag);
        for (int32_t child :
             {SocialIconsTags::kLeaderboards, SocialIconsTags::kPageA, SocialIconsTags::kPageB})
            if (engine::MenuItem* item = firstItemOf(icons->findChildByTag(child)))
                item->enlargeHitRect(0.7f);
    }
    if (engine::Node* title = loadLayoutFile("menu-social-title.ccbi", this)) {
        title->setPosition(engine::Point(w / 2, h));
        addChildWithZAndTag(title, 0, kTitleTag);
        m_titleLabel = title->findChildByTag(SocialTitleTags::kTitle);
    }
    engine::MenuItemLabel* ratingLink = nullptr;
    engine::Node* rating = loadLayoutFile("menu-social-rate.ccbi", this);
    if (rating) {
        rating->setPosition(engine::Point(w / 2, 0.0f));
        addChildWithZAndTag(rating, 0, kRatingTag);
        if (engine::Node* label = rating->findChildByTag(SocialRateTags::kLabel)) {
            // The bounding box already includes the scale, so the correction multiplies the
            // present scale: a label 500 wide at scale 0.8 ends at 0.4 and 250 wide.
            const float wide = label->getBoundingBox().size.width;
            if (wide > 250.0f)
                label->setScale(label->getScale() * 250.0f / wide);
            ratingLink = turnIntoLink(
                label, this, static_cast<engine::MenuSelector>(&SocialMenuLayer::nothingPressed), true);
        }
    }
    engine::MenuItemLabel* webLink =
        icons ? turnIntoLink(icons->findChildByTag(SocialIconsTags::kWebSite), this,
                             static_cast<engine::MenuSelector>(&SocialMenuLayer::webSitePressed), false)
              : nullptr;
    engine::MenuItem* boardIcon =
        icons ? firstItemOf(icons->findChildByTag(SocialIconsTags::kLeaderboards)) : nullptr;
    engine::MenuItem* pageA = icons ? firstItemOf(icons->findChildByTag(SocialIconsTags::kPageA)) : nullptr;
    engine::MenuItem* pageB = icons ? firstItemOf(icons->findChildByTag(SocialIconsTags::kPageB)) : nullptr;
    if (pageA)
        pageA->setScale(1.0f);
    if (pageB)
        pageB->setScale(1.0f);
    if (boardIcon)
        boardIcon->setVisible(false);
    if (rating)
        rating->setVisible(false);

    // A 16:9 window (about 1.78) gets the gap of 50 and a 4:3 window (about 1.33) the gap of 20;
    // exactly 1.5 still gets 20.
    const float margin = w / h > 1.5f ? 50.0f : 20.0f;

    // The first panel, by the opener.
    auto* source = dynamic_cast<SocialMenuOpener*>(opener);
    // Stays −1 without an opener and also for an opener that does not implement SocialMenuOpener;
    // such an opener goes on to the tests on the world below.
    const int32_t kind = source ? source->socialMenuOpenerKind() : -1;
    const bool packScreen =
        kind == SocialMenuOpener::kLevelPacks || kind == SocialMenuOpener::kLevelSelection;
    // The pack screens are ruled out first, so a user level in the backdrop world cannot turn a
    // pack's boards into the community board.
    m_community =
        opener && !packScreen && (kind == SocialMenuOpener::kCommunityFeed || worldPlaysUserLevel(m_world));
    std::string subtitle;
    bool twoColumns = false;
    if (!opener) {
        subtitle = localizedText("SINGLE_PLAYER");
    } else if (packScreen) {
        m_pack = source->socialMenuPackId();
        subtitle = packName(m_pack, twoColumns);
        // Only the level-pack screen drops the best-time column here; a level selection of the
        // same pack keeps three columns.
        m_eternalDay = kind == SocialMenuOpener::kLevelPacks && twoColumns;
    } else if (m_community) {
        subtitle = localizedText("LEVEL_WORLD");
    } else {
        // The online level list uses pack 4. Any other opener takes the pack of the level in the
        // world, or pack 0 without a world.
        m_pack = kind == SocialMenuOpener::kOnlineLevelList
                     ? 4
                     : (m_world ? packIdOfLevel(m_world->levelId()) : 0);
        subtitle = packName(m_pack, twoColumns);
        m_eternalDay = twoColumns;
    }
    // The layout must hold as many columns as columnCount() reports: one for the community, two
    // for the two-column pack, three otherwise.
    const char* panelFile = m_community    ? "menu-social-gc-1.ccbi"
                            : m_eternalDay ? "menu-social-gc.ccbi"
                                           : "menu-social-gc-3.ccbi";
    float x = w / 2;
    engine::Node* firstPanel = loadLayoutFile(panelFile, this);
    // An empty node stands in for a layout that fails to load, so the page list, its order and the
    // positions after it stay valid.
    if (!firstPanel)
        firstPanel = engine::Node::create();
    firstPanel->setPosition(engine::Point(x, 0.0f));
    box->addChildWithZAndTag(firstPanel, 0, kFirstPanelTag);
    m_pages.push_back(Page{firstPanel, opener ? kOpenerBoards : kSinglePlayerBoards, subtitle});
    // From here x is the left edge of the next page. In a window 1000 × 600 with anchors at 0.5
    // the first panel stands at 500, x becomes 500 + 455 + 50 = 1005, the co-op panel stands at
    // 1460 and the next edge is 1965.
    x += (1.0f - firstPanel->getAnchorPoint().x) * kPanelStep + margin;
    if (engine::Node* column = firstPanel->findChildByTag(SocialBoardTags::kFirstColumn)) {
        // The widest name and score that fillRow leaves unsqueezed: a column 200 wide gives 240
        // and 80.
        m_nameLimit = column->getContentSize().width * 0.6f * 2.0f;
        m_scoreLimit = column->getContentSize().width * 0.2f * 2.0f;
    }
    hideLeaderboardRows(1);

    engine::Node* coopPanel = nullptr;
    // Opened from no other screen, the menu shows the totals of both modes, so a second panel of
    // three columns is added.
    if (!opener) {
        coopPanel = loadLayoutFile("menu-social-gc-3.ccbi", this);
        if (!coopPanel)
            coopPanel = engine::Node::create();
        coopPanel->setPosition(engine::Point(x + coopPanel->getAnchorPoint().x * kPanelStep, 0.0f));
        box->addChildWithZAndTag(coopPanel, 0, kCoopPanelTag);
        m_pages.push_back(Page{coopPanel, kCoopBoards, localizedText("COOP")});
        hideLeaderboardRows(2);
        x = coopPanel->getPositionX() + (1.0f - coopPanel->getAnchorPoint().x) * kPanelStep + margin;
    }

    AchievementTableViewLayer* achievements = AchievementTableViewLayer::create(m_world, true);
    if (achievements) {
        // The container already stands at h / 2, so −h / 2 brings the page's origin back to the
        // height 0 of the layer.
        achievements->setPosition(
            engine::Point(x + achievements->getAnchorPoint().x * kAchievementsStep, -h / 2));
        box->addChildWithZAndTag(achievements, 0, kAchievementsPageTag);
        // A negative total is shown as 0. The text is made once here and does not follow later
        // unlocks.
        const int32_t total = std::max(achievementTotal, 0);
        m_pages.push_back(
            Page{achievements, kAchievements, formatString("%u/%d", completedAchievementCount, total)});
    }
    // A count above 0 opens the menu on the last page, which is the achievements page whenever
    // that layer was created.
    if (theAchievementCache && theAchievementCache->countCompletedNotified() > 0)
        m_currentPage = static_cast<int32_t>(m_pages.size()) - 1;

    // The slide: the icons, the container and the title from 300 above, the rating from 300 below.
    for (engine::Object* object : *getChildren()) {
        // Only the children present now take part in the slide. Each one's layout position becomes
        // its home, and it is moved away at once so that the first frame does not show it in
        // place.
        auto* node = static_cast<engine::Node*>(object);
        const engine::Point home = node->getPosition();
        const float dy = node->getTag() == kRatingTag ? -kSlideOffset : kSlideOffset;
        const engine::Point away(home.x, home.y + dy);
        node->setPosition(away);
        m_slide.push_back(SlidePath{node, home, away});
    }
    m_animClock = 0.0f;
    m_slideFinished = false;
    m_closing = false;

    // Called after the slide paths are collected: the spinners it adds are children of this layer
    // too, and they must not get a path because update() places them by their columns.
    refreshLeaderboards();

    // The rating block is hidden: the pages stand 50 points lower.
    for (const Page& page : m_pages)
        page.node->setPositionY(page.node->getPositionY() - 50.0f);

    // Pad navigation.
    m_highlightScale = 1.06f;
    m_normalScale = 1.0f;
    // Missing icons or links are skipped, so a layout without one of them only loses that pad
    // target.
    auto addButton = [this](engine::Node* node, int tag) {
        if (node)
            addItem(node, tag, node->getContentSize().width, node->getScale());
    };
    addButton(ratingLink, 0);
    addButton(webLink, 1);
    addButton(boardIcon, 2);
    addButton(pageA, 3);
    addButton(pageB, 4);
    // The tags 10, 11 and 12 mark pages, not buttons; onButtonUp turns them into page numbers and
    // update() reads them for the pad focus.
    if (achievements)
        addItem(achievements, 10, 10.0f, 1.0f);
    addItem(firstPanel, 11, 10.0f, 1.0f);
    if (coopPanel)
        addItem(coopPanel, 12, 10.0f, 1.0f);
    for (engine::Node* node : {static_cast<engine::Node*>(ratingLink), static_cast<engine::Node*>(webLink),
                               static_cast<engine::Node*>(boardIcon), static_cast<engine::Node*>(pageA),
                               static_cast<engine::Node*>(pageB), firstPanel, coopPanel})
        if (node && isItem(node))
            addLink(node, kLinkActivate, kKeyActivate, node);
    // Drops a link when either end is null or was not registered, so the table below can name
    // optional nodes freely.
    auto move = [this](engine::Node* from, engine::PadButton key, engine::Node* to) {
        if (from && to && isItem(from) && isItem(to))
            addLink(from, kLinkMove, key, to);
    };
    move(firstPanel, kKeyDown, ratingLink);
    move(ratingLink, kKeyUp, firstPanel);
    if (coopPanel) {
        move(firstPanel, kKeyRight, coopPanel);
        move(coopPanel, kKeyLeft, firstPanel);
        move(achievements, kKeyLeft, coopPanel);
        move(coopPanel, kKeyRight, achievements);
        move(coopPanel, kKeyDown, ratingLink);
        move(ratingLink, kKeyUp, coopPanel);
    } else {
        move(firstPanel, kKeyRight, achievements);
        move(achievements, kKeyLeft, firstPanel);
    }
    if (icons && icons->isVisible()) {
        move(firstPanel, kKeyUp, webLink);
        move(webLink, kKeyDown, firstPanel);
        move(webLink, kKeyUp, pageA);
        move(pageA, kKeyDown, webLink);
        move(pageA, kKeyRight, pageB);
        move(pageB, kKeyLeft, pageA);
        move(pageB, kKeyDown, webLink);
        if (coopPanel) {
            move(coopPanel, kKeyUp, webLink);
            move(webLink, kKeyDown, coopPanel);
        }
    }
    move(webLink, kKeyUp, boardIcon);
    move(boardIcon, kKeyRight, pageA);
    move(pageA, kKeyLeft, boardIcon);
    move(pageA, kKeyRight, pageB);
    move(pageB, kKeyLeft, pageA);
    move(boardIcon, kKeyDown, webLink);
    move(pageA, kKeyDown, webLink);
    move(pageB, kKeyDown, webLink);
    // updatePageIndicator runs after this and sets the focus to the current page, so a menu that
    // opens on the achievements ends with the focus there and not on the first panel.
    focusItem(firstPanel);

    updatePageIndicator();
    locked = true; // until the slide-in has run
    playMenuOpenSound();
    scheduleUpdate();
    return true;
}

// Leaderboards.

void SocialMenuLayer::refreshLeaderboards() {
    if (!theSocialPlatform)
        return;
    // While signed out the method only starts the sign-in: no listener is registered, nothing is
    // requested and no spinners appear.
    if (!theSocialPlatform->isSignedIn()) {
        theSocialPlatform->signIn(1);
        return;
    }
    // Registered before the first request, so that even a reply delivered during the call finds
    // this menu.
    theLeaderBoardListener = this;
    const int32_t passes = hasCoopPanel() ? 2 : 1;
    auto request = [](int32_t index, int32_t scope, int32_t count) {
        const LeaderboardSlot& board = leaderboardTable(index);
        if (!board.name.empty()) // a place without a board asks nothing
            requestLeaderboardEntries(board, scope, count);
    };
    // Per board the own entry (scope 1, one row), the top two (scope 0) and five friends' rows
    // (scope 3) are asked for. That is up to nine requests for a panel and three for the
    // community. The counts matter later, because updateLeaderboardRows finds the results by the
    // same board, scope and count.
    for (int32_t pass = 0; pass < passes; ++pass) {
        request(boardOf(pass, 0), 1, 1);
        if (!m_community) {
            request(boardOf(pass, 1), 1, 1);
            request(boardOf(pass, 2), 1, 1);
        }
        request(boardOf(pass, 0), 0, 2);
        request(boardOf(pass, 0), 3, 5);
        if (!m_community) {
            for (int32_t column : {1, 2}) {
                request(boardOf(pass, column), 0, 2);
                request(boardOf(pass, column), 3, 5);
            }
        }
    }
    // Shows at once what is already held from earlier, and spinners where nothing is.
    updateLeaderboardRows(-1);
}

namespace {

LeaderboardResult* heldResult(int32_t boardNumber, int32_t scope, int32_t count) {
    // The key includes the count, so a list requested with two rows is not found when five are
    // asked for. The map keeps ownership; the pointer is good only while the entry stays there.
    auto found = leaderboardResults.find(leaderboardRequestKey(boardNumber, scope, count));
    return found == leaderboardResults.end() ? nullptr : found->second.get();
}

} // namespace

// Writes one entry into a name label and its score label, whose tag lies kScoreOffset higher. If a
// label is missing or the entry lies beyond the count, the row keeps whatever it showed before.
void SocialMenuLayer::fillRow(engine::Node* column, int32_t nameTag, const LeaderboardResult& holder,
                              uint32_t entry, const std::string& rankText, bool withPercentile, bool bestTime,
                              bool boundingWidth) {
    engine::Node* name = column->findChildByTag(nameTag);
    engine::Node* score = column->findChildByTag(nameTag + SocialBoardTags::kScoreOffset);
    if (!name || !score || entry >= holder.count || !holder.rows)
        return;
    const LeaderboardRow& row = holder.rows[entry];
    // A score of 0 counts as no entry, so the row is hidden and not shown as zero.
    if (row.score == 0) {
        name->setVisible(false);
        score->setVisible(false);
        return;
    }
    name->setVisible(true);
    score->setVisible(true);
    const engine::Color3B colour = row.own ? kMenuWarmColour : kMenuMutedColour;
    if (auto* rgba = dynamic_cast<engine::RGBAProtocol*>(name))
        rgba->setColor(colour);
    if (auto* rgba = dynamic_cast<engine::RGBAProtocol*>(score))
        rgba->setColor(colour);
    std::string text = rankText + leaderboardRowName(row, row.own != 0, kShownNameCharacters);
    if (withPercentile && row.own && holder.total > 0) {
        // The share of players ranked ahead, cut to whole percent and raised to at least 1: rank
        // 26 of 1000 gives 25 / 1000 = 2.5, shown as 2%, and rank 1 gives 0, shown as 1%.
        int32_t q =
            static_cast<int32_t>(std::trunc((row.rank - 1) / static_cast<double>(holder.total) * 100.0));
        if (q == 0)
            q = 1;
        text += formatString(" (Best %d%%)", q);
    }
    setLabelText(name, text);
    // Rows are refilled on later downloads, so the squeeze of the previous text is undone before
    // measuring; otherwise the bounding box would report the already narrowed width. A name 300
    // wide with a limit of 240 then gets 0.8.
    name->setScaleX(1.0f);
    const float nameWidth = boundingWidth ? name->getBoundingBox().size.width : name->getContentSize().width;
    if (nameWidth > m_nameLimit && nameWidth > 0.0f)
        name->setScaleX(m_nameLimit / nameWidth);
    if (auto* ttf = dynamic_cast<engine::LabelTTF*>(score))
        ttf->setHorizontalAlignment(2);
    // Best-time boards carry the time in the score field, so it goes through the time format;
    // other boards print the number itself.
    setLabelText(score,
                 bestTime ? formatTimeMs(static_cast<uint32_t>(row.score)) : formatString("%d", row.score));
    score->setScaleX(1.0f);
    const float scoreWidth = score->getContentSize().width;
    if (scoreWidth > m_scoreLimit && scoreWidth > 0.0f)
        score->setScaleX(m_scoreLimit / scoreWidth);
}

// Refills the columns from the held results. Only −1 changes the work, by first putting the panels
// back to spinners and hidden rows; with any other scope the same columns are refilled over what
// they show.
void SocialMenuLayer::updateLeaderboardRows(int32_t scope) {
    const bool full = scope == -1;
    const int32_t passes = hasCoopPanel() ? 2 : 1;
    engine::Node* box = container();
    for (int32_t pass = 0; pass < passes && box; ++pass) {
        engine::Node* panel = box->findChildByTag(pass == 0 ? kFirstPanelTag : kCoopPanelTag);
        const int32_t panelFlag = pass == 0 ? 1 : 2;
        // A full refresh starts from a waiting panel; each column with rows then fills itself.
        if (full && panel) {
            showLoadingSpinners(panelFlag);
            hideLeaderboardRows(panelFlag);
        }
        for (int32_t j = 0; j < columnCount() && panel; ++j) {
            engine::Node* column = panel->findChildByTag(SocialBoardTags::kFirstColumn + j);
            const int32_t index = boardOf(pass, j);
            const LeaderboardSlot& board = leaderboardTable(index);
            if (!column || board.name.empty())
                continue;
            // A list that is not held is requested again. The own entry is merged before any row
            // is drawn, so both top rows come from the merged list.
            LeaderboardResult* top = heldResult(board.number, 0, 2);
            if (!top) {
                requestLeaderboardEntries(board, 0, 2);
            } else if (LeaderboardResult* own = heldResult(board.number, 1, 1)) {
                mergeOwnLeaderboardEntry(*top, *own);
            }
            if (!top || top->count == 0)
                continue; // the column waits with its spinners
            // Column j owns the spinner slots 2 × j for the top rows and 2 × j + 1 for the
            // friends, so the best-time column has 4 and 5. The two halves lose their spinners
            // separately.
            removeLoadingSpinners(panelFlag, 2 * j);
            const bool bestTime = isBestTimeBoard(index);
            if (engine::Node* header = column->findChildByTag(SocialBoardTags::kHeader)) {
                header->setVisible(true);
                if (auto* rgba = dynamic_cast<engine::RGBAProtocol*>(header))
                    rgba->setColor(kMenuMutedColour);
                const std::string text =
                    top->total == 0 ? localizedText("TOP_SCORE")
                                    : formatOneNumber(localizedText("NUM_PLAYERS"), 'd', top->total, "%d");
                engine::ui::replaceLabelWithBMFont(header, text, 0.0f);
            }
            // The first row is numbered 1 outright. The second takes the rank stored in its row
            // and, if that row is the player's own, adds the percentile.
            fillRow(column, SocialBoardTags::kFirstTopRow, *top, 0, "1. ", false, bestTime, true);
            if (top->count >= 2)
                fillRow(column, SocialBoardTags::kSecondTopRow, *top, 1,
                        formatString("%d. ", top->rows[1].rank), true, bestTime, false);

            LeaderboardResult* friends = heldResult(board.number, 3, 5);
            if (!friends) {
                // The top rows drawn above stay; the friends' half waits for its own reply.
                requestLeaderboardEntries(board, 3, 5);
                continue;
            }
            // Marked before drawing, because fillRow picks the colour and the name by the row's
            // own flag.
            markOwnLeaderboardEntry(*friends);
            if (friends->count > 0)
                removeLoadingSpinners(panelFlag, 2 * j + 1);
            for (uint32_t k = 0; k < std::min<uint32_t>(friends->count, 5); ++k)
                fillRow(column,
                        SocialBoardTags::kFirstFriendRow +
                            SocialBoardTags::kRowStep * static_cast<int32_t>(k),
                        *friends, k, formatString("%d. ", friends->rows[k].rank), false, bestTime, false);
        }
    }
}

// Here the argument names one panel and is no mask: 2 means the co-op panel, and any other value
// the first.
void SocialMenuLayer::hideLeaderboardRows(int32_t panels) {
    engine::Node* box = container();
    engine::Node* panel = box ? box->findChildByTag(panels == 2 ? kCoopPanelTag : kFirstPanelTag) : nullptr;
    for (int32_t j = 0; j < columnCount() && panel; ++j)
        if (engine::Node* column = panel->findChildByTag(SocialBoardTags::kFirstColumn + j))
            for (int32_t child = SocialBoardTags::kHeader; child <= SocialBoardTags::kLastRowScore; ++child)
                if (engine::Node* node = column->findChildByTag(child))
                    node->setVisible(false);
}

// Takes a mask, 1 for the first panel and 2 for the co-op panel. The old spinners go first, since
// storing a new one over a retained one would lose that reference.
void SocialMenuLayer::showLoadingSpinners(int32_t panels) {
    removeLoadingSpinners(panels, -1);
    engine::Node* box = container();
    for (int32_t pass = 0; pass < 2 && box; ++pass) {
        if (!(panels & (pass == 0 ? 1 : 2)))
            continue;
        engine::Node* panel = box->findChildByTag(pass == 0 ? kFirstPanelTag : kCoopPanelTag);
        if (!panel)
            continue;
        // Two spinners per shown column, in step with columnCount().
        const int32_t n = pass == 0 ? (m_community ? 2 : m_eternalDay ? 4 : 6) : (m_eternalDay ? 4 : 6);
        for (int32_t s = 0; s < n; ++s) {
            const int32_t column = s < 2 ? 0 : s < 4 ? 1 : 2;
            engine::Node* columnNode = panel->findChildByTag(SocialBoardTags::kFirstColumn + column);
            engine::Node* anchor =
                columnNode ? columnNode->findChildByTag(SocialBoardTags::kTopSpinnerPlace + s % 2) : nullptr;
            engine::Sprite* spinner = engine::ui::BusySpinner::createShredder(0.5f);
            if (!anchor || !spinner)
                continue;
            spinner->retain();
            // The spinner is a child of this layer while its place belongs to a column, so the
            // position goes through world space.
            spinner->setPosition(convertToNodeSpace(anchor->convertToWorldSpace(engine::Point(0.0f, 0.0f))));
            addChildWithZ(spinner, 100);
            // The co-op panel uses the second half of the array: its column 1 friends' spinner is
            // slot 3 and lies at 9.
            m_spinners[static_cast<size_t>(s + (pass == 0 ? 0 : 6))] = spinner;
        }
    }
}

// The mask selects panels as in showLoadingSpinners; slot is 0 to 5 within a panel, or −1 for the
// whole panel.
void SocialMenuLayer::removeLoadingSpinners(int32_t panels, int32_t slot) {
    for (int32_t pass = 0; pass < 2; ++pass) {
        if (!(panels & (pass == 0 ? 1 : 2)))
            continue;
        for (int32_t s = 0; s < 6; ++s) {
            if (slot != -1 && s != slot)
                continue;
            // A reference to the array place, so that clearing it below empties the array itself.
            // A second call for the same slot then finds null and does nothing.
            engine::Sprite*& spinner = m_spinners[static_cast<size_t>(s + (pass == 0 ? 0 : 6))];
            if (!spinner)
                continue;
            if (spinner->getParent())
                spinner->removeFromParentWithCleanup(true);
            spinner->release();
            spinner = nullptr;
        }
    }
}

void SocialMenuLayer::onScoresDownloaded(int32_t, int32_t scope, int32_t count, bool failed) {
    // A player's own entry alone changes no row until the lists come.
    if (scope == 1 && count == 1 && !failed)
        return;
    // The rows are rebuilt in the next update() and not inside the callback. Several downloads
    // before that frame lead to one refill, which covers them together because it reads the held
    // results.
    m_pendingScope = scope;
}

void SocialMenuLayer::onLeaderboardError(int32_t board, int32_t scope) {
    // The platform reports a board number, while the column tests need the table index. Number 28
    // becomes index 29, a co-op best-time board; with scope 3 that is slot 4 + 1 = 5 of the co-op
    // panel. Without a separate co-op panel the first panel shows that board, so its spinner is
    // removed there.
    const int32_t index = indexOfBoardNumber(board);
    const int32_t slot = (scope == 2 || scope == 3 ? 1 : 0) + (isBestTimeBoard(index) ? 4
                                                               : index % 2 == 1       ? 2
                                                                                      : 0);
    removeLoadingSpinners(hasCoopPanel() && isCoopBoard(index) ? 2 : 1, slot);
}

// Pages.

void SocialMenuLayer::setPage(int32_t page) {
    // Without pages the upper bound is held at 0, which keeps the clamp valid. The early return
    // spares rebuilding the dots when the page stays the same.
    const int32_t clamped = std::clamp(page, 0, std::max(0, static_cast<int32_t>(m_pages.size()) - 1));
    if (clamped == m_currentPage)
        return;
    m_currentPage = clamped;
    updatePageIndicator();
}

// Rebuilds the dots and texts for m_currentPage and moves the pad focus to that page. It only
// updates the display around the pages; the container itself follows in update(). The old dots are
// released and the list emptied before the early return, so no released dot remains in it.
void SocialMenuLayer::updatePageIndicator() {
    for (engine::Sprite* dot : m_dots) {
        if (dot->getParent())
            dot->removeFromParentWithCleanup(true);
        dot->release();
    }
    m_dots.clear();
    engine::Node* title = findChildByTag(kTitleTag);
    if (!title || m_pages.empty())
        return;
    const size_t n = m_pages.size();
    if (n >= 2) {
        engine::Node* anchor = title->findChildByTag(SocialTitleTags::kPageDots);
        const engine::Point origin = anchor ? anchor->getPosition() : engine::Point();
        for (size_t i = 0; i < n; ++i) {
            engine::Sprite* dot = engine::Sprite::createWithFrameName(static_cast<int32_t>(i) == m_currentPage
                                                                          ? "UI Assets/apple-ball-on.png"
                                                                          : "UI Assets/apple-ball-off.png");
            if (!dot)
                continue;
            const float d = dot->getContentSize().width;
            // Centres the row on the anchor: three dots 20 wide stand 30 apart, and the shift of
            // (1 − 3) × 0.5 × 30 puts them at −30, 0 and 30.
            dot->setPosition(engine::Point((d + 10.0f) * static_cast<float>(i) + origin.x +
                                               (1.0f - static_cast<float>(n)) * 0.5f * (d + 10.0f),
                                           origin.y));
            title->addChild(dot);
            // This reference is the one the next rebuild or the destructor releases.
            dot->retain();
            m_dots.push_back(dot);
        }
    }
    const Page& page = m_pages[static_cast<size_t>(m_currentPage)];
    if (m_titleLabel) {
        engine::ui::replaceLabelWithBMFont(
            m_titleLabel, localizedText(page.kind == kAchievements ? "ACHIEVEMENTS" : "LEADERBOARDS"), 0.0f);
        m_titleLabel->setScale(0.8f);
        const float width = m_titleLabel->getContentSize().width;
        // The content width does not include the label's scale: with a room of 400 a text 500 wide
        // gets 0.8 × 400 / 500 = 0.64 and is drawn 320 wide.
        const float room = 0.9f * title->getContentSize().width;
        if (width > room && width > 0.0f)
            m_titleLabel->setScale(0.8f * room / width);
    }
    if (engine::Node* holder = title->findChildByTag(SocialTitleTags::kSubtitleHolder)) {
        holder->setVisible(true);
        if (engine::Node* subtitle = holder->findChildByTag(SocialTitleTags::kSubtitle)) {
            engine::ui::replaceLabelWithBMFont(subtitle, page.subtitle, 0.0f);
            subtitle->setScale(0.55f);
            // Measured after scaling: a text 500 wide is 275 at scale 0.55 and ends at 0.45, which
            // is 225 wide.
            const float wide = subtitle->getBoundingBox().size.width;
            if (wide > 225.0f)
                subtitle->setScale(subtitle->getScale() * 225.0f / wide);
        }
    }
    // The pad focus follows the page, without a highlight tween.
    if (isItem(page.node))
        m_focused = page.node;
}

// Changes the page by at most one step per gesture, and only the number; the glide in update()
// does the moving, or brings the container back if the page stays.
void SocialMenuLayer::snapToNearestPage() {
    engine::Node* box = container();
    if (!box || m_pages.empty())
        return;
    const engine::Node* node = m_pages[static_cast<size_t>(m_currentPage)].node;
    // How far the current page stands from the middle of the window. With a page 900 wide the
    // threshold is 225: dragged 300 to the left the offset is −300 and the next page follows,
    // while 200 is not enough.
    const float offset = node->getPositionX() + box->getPositionX() - engine::engineWindowSize().width / 2;
    if (std::abs(offset) <= 0.25f * node->getContentSize().width)
        return;
    // The first page has nothing to its left and the last nothing to its right, so a drag past
    // either end falls back.
    if (m_currentPage == 0 && offset > 0.0f)
        return;
    if (m_currentPage == static_cast<int32_t>(m_pages.size()) - 1 && offset < 0.0f)
        return;
    m_currentPage += offset > 0.0f ? -1 : 1;
    updatePageIndicator();
}

// Input.

void SocialMenuLayer::onEnter() {
    Layer::onEnter();
    // The preset of the backdrop's light is set on entering; its strength is left to the slide in
    // update().
    BackdropTint::setPreset(m_world);
}

void SocialMenuLayer::onExit() {
    Layer::onExit();
}

bool SocialMenuLayer::onTouchBegan(engine::Touch* touch, void*) {
    // Only one touch is followed at a time. Further touches are claimed as well, but the other
    // handlers ignore them because they compare with m_trackedTouch.
    if (m_trackedTouch)
        return true;
    const engine::Point at = touch->getLocation();
    const engine::Size size = getContentSize();
    // With a single page nothing is tracked, so the container cannot be dragged.
    if (at.x >= 0.0f && at.y >= 0.0f && at.x <= size.width && at.y <= size.height && m_pages.size() >= 2)
        m_trackedTouch = touch;
    return true;
}

void SocialMenuLayer::onTouchMoved(engine::Touch* touch, void*) {
    engine::Node* box = container();
    if (touch != m_trackedTouch || !box)
        return;
    // Moves by the step since the last event, so the page keeps its offset to the finger; update()
    // does not glide while a touch is tracked.
    box->setPositionX(box->getPositionX() + touch->getLocation().x - touch->getPreviousLocation().x);
}

void SocialMenuLayer::onTouchEnded(engine::Touch* touch, void*) {
    if (touch != m_trackedTouch)
        return;
    snapToNearestPage();
    // Letting go of the touch lets the glide in update() start again.
    m_trackedTouch = nullptr;
}

void SocialMenuLayer::onTouchCancelled(engine::Touch* touch, void*) {
    // A cancelled touch does not change the page; the container glides back to the current one.
    if (touch == m_trackedTouch)
        m_trackedTouch = nullptr;
}

void SocialMenuLayer::onScroll(float x, float, int kind) {
    if (kind == 3)
        return;
    if (engine::Node* box = container())
        box->setPositionX(box->getPositionX() + 10.0f * x);
    // Holds the glide back for the coming frame, which would otherwise pull against the scroll;
    // update() clears the flag at its end.
    m_wheelScrolled = true;
    if (kind == 1)
        snapToNearestPage();
}

void SocialMenuLayer::onSystemKey(int code) {
    // Ignored while locked, which covers the slides and an open popup.
    if (code == 1 && !locked)
        backPressed(this);
}

void SocialMenuLayer::onButtonDown(int player, engine::PadButton button) {
    if (locked)
        return;
    if (button == engine::PadButton::B || button == engine::PadButton::Y) {
        onSystemKey(1);
        return;
    }
    if (button == engine::PadButton::LeftShoulder || button == engine::PadButton::RightShoulder) {
        const int32_t before = m_currentPage;
        // The shoulder buttons stop at the first and last page and do not wrap round. The number
        // is set here and not through setPage, so that the indicator is rebuilt even if the page
        // stays: that brings the focus back from a link to the page.
        m_currentPage = std::clamp(m_currentPage + (button == engine::PadButton::LeftShoulder ? -1 : 1), 0,
                                   std::max(0, static_cast<int32_t>(m_pages.size()) - 1));
        if (m_currentPage != before)
            playMenuFocusSound();
        updatePageIndicator();
        return;
    }
    // Kept before handlePadKey runs, since that can move the focus.
    engine::Node* from = focusedItem();
    if (!from)
        return;
    handlePadKey(player, button);
    // Up onto the web-site link: its way down leads back where the focus came from.
    const Item* web = item(focusedItem());
    // The test against the old focus matters: without it, pressing up while already on the link
    // would point its way down at itself.
    if (button == kKeyUp && web && web->tag == 1 && focusedItem() != from)
        setLink(focusedItem(), 0, kKeyDown, from);
}

// The focus moved when the button went down; on release the page follows it. The achievements are
// page 2 behind a co-op panel and page 1 otherwise, and focus on a link leaves the page as it is.
void SocialMenuLayer::onButtonUp(int, engine::PadButton) {
    const Item* focused = item(focusedItem());
    if (!focused)
        return;
    int32_t page = m_currentPage;
    if (focused->tag == 10)
        page = hasCoopPanel() ? 2 : m_pages.size() >= 2 ? 1 : 0;
    else if (focused->tag == 11)
        page = 0;
    else if (focused->tag == 12)
        page = 1;
    setPage(page);
}

void SocialMenuLayer::onPadItemActivated(int tag, engine::PadButton) {
    // The tags are those given in initWithOpener. Activating the rating link or one of the pages
    // does nothing.
    switch (tag) {
    case 1:
        webSitePressed(this);
        break;
    case 2:
        platformBoardPressed(this);
        break;
    case 3:
        pageAPressed(this);
        break;
    case 4:
        pageBPressed(this);
        break;
    default:
        break;
    }
}

// Handlers.

engine::MenuSelector SocialMenuLayer::resolveMenuItemSelector(engine::Object*, const std::string& name) {
    // The avatar upload of the original layouts ("addAsAvatar:") read a picture from the working
    // folder; it is not offered, and that name binds nothing.
    static const engine::ui::MenuHandlerName<SocialMenuLayer> handlers[] = {
        {"addAsFavorite:", &SocialMenuLayer::favouritePressed},
        {"fbPressed:", &SocialMenuLayer::pageBPressed},
        {"twitterPressed:", &SocialMenuLayer::pageAPressed},
        {"gameCenterPressed:", &SocialMenuLayer::platformBoardPressed},
        {"gameCenterClonesPressed:", &SocialMenuLayer::nothingPressed},
        {"gameCenterMissionsPressed:", &SocialMenuLayer::platformMissionsPressed},
        {"guidePressed:", &SocialMenuLayer::storePagePressed},
        {"backPressed:", &SocialMenuLayer::backPressed},
    };
    return engine::ui::findMenuSelector(handlers, name);
}

void SocialMenuLayer::webSitePressed(engine::Object*) {
    platform::UrlOpener::open(kWebSiteLink);
}

void SocialMenuLayer::pageAPressed(engine::Object*) {
    platform::UrlOpener::open(kNewsPageLink);
}

void SocialMenuLayer::pageBPressed(engine::Object*) {
    platform::UrlOpener::open(kCommunityPageLink);
}

void SocialMenuLayer::storePagePressed(engine::Object*) {
    platform::UrlOpener::open(kStorePageLink);
}

// Takes a table index and hands the platform the name stored there.
void SocialMenuLayer::showPlatformBoard(int32_t index) {
    if (theSocialPlatform && theSocialPlatform->isSignedIn()) {
        theSocialPlatform->showLeaderboard(leaderboardTable(index).name);
        return;
    }
    // The navigator stays locked until the popup has gone.
    locked = true;
    showNotSignedInPopup(this);
}

void SocialMenuLayer::platformBoardPressed(engine::Object*) {
    // 12 and 0 are the totals that boardIndex gives for column 0 without an opener; the pack of
    // the opener plays no part here.
    showPlatformBoard(m_coop ? 12 : 0);
}

void SocialMenuLayer::platformMissionsPressed(engine::Object*) {
    showPlatformBoard(m_coop ? 13 : 1);
}

void SocialMenuLayer::favouritePressed(engine::Object*) {
    // Signed out, this does nothing and shows no popup, unlike showPlatformBoard.
    if (theSocialPlatform && theSocialPlatform->isSignedIn())
        theSocialPlatform->addAsFavorite();
}

// Starts the slide-out and nothing more; the layer leaves its parent only in startClose, a quarter
// of a second later. A second press in the meantime is ignored, as it would start the slide again.
void SocialMenuLayer::backPressed(engine::Object*) {
    if (m_closing)
        return;
    // Without items the pad can no longer focus or activate a link while the menu leaves.
    clearItems();
    for (SlidePath& path : m_slide) {
        // The path is reversed by its ends: away becomes the present place and home the place off
        // the screen, so the movement in update() works unchanged for both directions.
        path.away = path.node->getPosition();
        const float dy = path.node->getTag() == kRatingTag ? -kSlideOffset : kSlideOffset;
        path.home = engine::Point(path.away.x, path.away.y + dy);
    }
    m_animClock = 0.0f;
    m_slideFinished = false;
    m_closing = true;
    playMenuCloseSound();
}

void SocialMenuLayer::startClose() {
    // The new marks have been seen once the menu closes, so they are cleared before the cache is
    // saved.
    if (AchievementTableViewLayer* page = achievementsPage())
        page->clearNewMarks();
    if (theAchievementCache)
        theAchievementCache->save();
    engine::Node* parent = getParent();
    retain(); // leaving the parent may release this layer; it goes at the end of this frame
    autorelease();
    // An opener is still there and only slides back in. Without one a new main menu is added to
    // the same parent, which is why the parent was fetched before this layer leaves it.
    if (m_opener) {
        m_opener->startMenuAnimation(0.0f, engine::ui::MenuAnimator::kIn);
    } else if (parent && MenuLayers::mainMenu) {
        if (engine::Layer* menu = MenuLayers::mainMenu(m_world, 21))
            parent->addChildWithZAndTag(menu, 1, 6);
    }
    if (theLeaderBoardListener == this)
        theLeaderBoardListener = nullptr;
    if (parent)
        removeFromParentWithCleanup(true);
}

// Runs the frame in a fixed order: pending rows, network replies, slide, closing, glide, spinners,
// pad state. The closing test comes early because nothing after it may run once the layer has left
// its parent.
void SocialMenuLayer::update(float dt) {
    if (m_pendingScope >= 0) {
        const int32_t scope = m_pendingScope;
        // Cleared before the refill, which may send requests: a download reported during it is
        // then kept for the next frame and not wiped out.
        m_pendingScope = -1;
        updateLeaderboardRows(scope);
    }
    // The HTTP client is driven from here while the menu is up.
    if (theHttpClient) {
        theHttpClient->pump();
        theHttpClient->dispatchResponses();
    }
    if (!m_slideFinished) {
        // At 0.125 s u is 0.5. Coming in, v is 0.75 and the title still stands 75 of its 300
        // points above home; going out, v is 0.25 and it has moved 75.
        const float u = std::clamp(4.0f * m_animClock, 0.0f, 1.0f);
        const float v = m_closing ? u * u : (2.0f - u) * u;
        for (const SlidePath& path : m_slide)
            path.node->setPosition(engine::Point(path.home.x * v + path.away.x * (1.0f - v),
                                                 path.home.y * v + path.away.y * (1.0f - v)));
        BackdropTint::setStrength(m_world, m_closing ? 1.0f - v : v);
        // The nodes were just placed with the same clock, so when 0.25 is reached v was 1 and they
        // stand exactly at their goal before the slide is marked finished.
        if (m_animClock < 0.25f) {
            locked = true;
        } else {
            locked = false;
            m_slideFinished = true;
        }
    }
    if (m_closing && m_animClock >= 0.25f) {
        startClose();
        return;
    }
    engine::Node* box = container();
    if (box && !m_trackedTouch && !m_wheelScrolled && !m_pages.empty()) {
        // The container's x that puts the current page's position in the middle of the window. A
        // fifth of the remaining way is covered per frame, whatever its length in time: 100 points
        // become 80, then 64.
        const float target = engine::engineWindowSize().width / 2 -
                             m_pages[static_cast<size_t>(m_currentPage)].node->getPositionX();
        box->setPositionX(box->getPositionX() + (target - box->getPositionX()) * 0.2f);
    }
    // Advanced after the placing, so the first frame of a slide is drawn at time 0.
    m_animClock += dt;
    m_spinnerAngle += 100.0f * dt;
    for (int32_t pass = 0; pass < 2 && box; ++pass) {
        engine::Node* panel = box->findChildByTag(pass == 0 ? kFirstPanelTag : kCoopPanelTag);
        for (int32_t s = 0; s < 6 && panel; ++s) {
            engine::Sprite* spinner = m_spinners[static_cast<size_t>(s + 6 * pass)];
            engine::Node* column = panel->findChildByTag(SocialBoardTags::kFirstColumn + (s < 2   ? 0
                                                                                          : s < 4 ? 1
                                                                                                  : 2));
            engine::Node* anchor =
                column ? column->findChildByTag(SocialBoardTags::kTopSpinnerPlace + s % 2) : nullptr;
            if (!spinner || !anchor)
                continue;
            // Placed anew in this pass because the panels move with the slide, the drag and the
            // glide, while the spinners hang in this layer.
            spinner->setPosition(convertToNodeSpace(anchor->convertToWorldSpace(engine::Point(0.0f, 0.0f))));
            spinner->setRotation(m_spinnerAngle);
        }
    }
    // Ends the lock that showPlatformBoard set, as soon as the popup is no longer a child. During
    // a slide the lock stays.
    if (!findChildByTag(kMenuPopupTag) && m_slideFinished)
        locked = false;
    AchievementTableViewLayer* page = achievementsPage();
    // Cleared first and set again only if the achievements hold the focus, so the page loses the
    // pad in the same frame in which the focus leaves it.
    if (page)
        page->padFocus = false;
    const Item* focused = item(focusedItem());
    if (focused && focused->tag >= 10 && focused->tag <= 12) {
        // The pulse is a shared setting reached by reference: it is off while a whole page has the
        // focus and on for the links, or without any focus.
        engine::ui::padPulseEnabled() = false;
        if (focused->tag == 10 && page)
            page->padFocus = true;
    } else {
        engine::ui::padPulseEnabled() = true;
    }
    // Cleared after the glide has tested it, so one scroll event holds the container for one
    // frame.
    m_wheelScrolled = false;
    updateHighlights(dt);
}
