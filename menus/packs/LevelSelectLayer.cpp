/*
 * Runs the level selection of a pack: pages of level cards, one page per time of day that has
 * levels, with a row of thumbnails below. Cards and thumbnails share one index space: slots come
 * first, page by page, and the four thumbnails follow. Touch, wheel and pad input all end in
 * updateGroupPage to turn the page or tryStartLevel to play, and update() eases positions and
 * scales towards the state they set. Groups are numbered without gaps, so a group's number can
 * differ from its time of day.
 */
#include "menus/packs/LevelSelectLayer.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/core/math/AffineTransform.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/textures/TextureCache.h"
#include "engine/scene/transitions/TransitionFade.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "menus/common/ListLayoutTags.h"
#include "menus/common/MenuLayers.h"
#include "menus/common/MenuLock.h"
#include "menus/common/MenuPopups.h"
#include "menus/packs/LevelPackThumbnail.h"
#include "menus/packs/LevelSelectMonitor.h"
#include "menus/packs/LevelSelectScene.h"
#include "menus/packs/PackTitles.h"
#include "play/screens/SceneRouter.h"
#include "save/format/SaveLevelRecord.h"
#include "save/progress/SaveManager.h"
#include "services/gamedata/XmlElements.h"
#include "services/layout/ScreenLayout.h"
#include "services/levels/LevelDatabase.h"
#include "services/localisation/Localisation.h"
#include "services/social/SocialPlatformI.h"
#include "services/util/GameFiles.h"
#include "services/util/LayoutLoading.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/LabelFitting.h"
#include "ui/screens/PopupLayer.h"

#include <algorithm>
#include <cmath>

namespace {

// The menus' focus sound, through the hook the program installs (the toolkit's navigator plays it
// the same way).
void selectFocusSound() {
    if (const auto& sound = engine::engineHooks().playMenuFocusSound) {
        sound();
    }
}

// The heights of the ten cards of a group, in halves of the page's height.
constexpr float kCardHeights[10] = {0.38f,  0.43f,  0.42f,  0.40f,  0.29f,
                                    -0.35f, -0.29f, -0.31f, -0.33f, -0.44f};

engine::Size selectWindowSize() {
    return engine::Director::instance()->getWindowSize();
}

// The height beyond the 640 design: a window 768 high gives 128, and one of 640 or less gives 0.
// The slide distances grow with it so that the nodes still leave a taller screen.
float selectExtraDesignHeight() {
    return std::max(0.0f, selectWindowSize().height - 640.0f);
}

const char* timeOfDayKey(TimeOfDay timeOfDay) {
    switch (timeOfDay) {
    case TimeOfDay::Dawn:
        return "DAWN";
    case TimeOfDay::Day:
        return "NOON";
    case TimeOfDay::Dusk:
        return "DUSK";
    default:
        return "NIGHT";
    }
}

bool nodeContains(engine::Node* node, const engine::Point& point) {
    const engine::Size size = node->getContentSize();
    const engine::Rect rect(-size.width * 0.5f, -size.height * 0.5f, size.width, size.height);
    return engine::rectApplyAffineTransform(rect, node->getNodeToWorldTransform()).containsPoint(point);
}

// The pack's level list element: "sp_levels" or "coop_levels".
const XmlNode* selectPackNode(int32_t packId, bool coop) {
    // The first pack with the id wins. Null means that the mode's list has no such pack.
    for (const XmlNode* pack = firstChildElement(levelModeList(coop ? "coop_levels" : "sp_levels"), "pack");
         pack; pack = nextSiblingElement(pack, "pack")) {
        if (xmlIntAttribute(pack, "id", 0) == packId) {
            return pack;
        }
    }
    return nullptr;
}

} // namespace

LevelSelectLayer* LevelSelectLayer::create(World* world, int32_t packId, TimeOfDay requestedGroup,
                                           const GameSetup& setup) {
    return engine::initAndAutorelease(new LevelSelectLayer(), [&](LevelSelectLayer* layer) {
        // Set before initWith, so that world() already answers while the layer is being built.
        layer->m_world = world;
        return layer->initWith(packId, requestedGroup, setup);
    });
}

LevelSelectLayer::~LevelSelectLayer() {
    // Balances the retain in buildGroups. It is needed for detached groups as well as attached
    // ones, since updateGroupPage takes far groups out of the container.
    for (engine::Node* group : m_groups) {
        group->release();
    }
    // Undoes the loading in initWith, sheet by sheet: the frames go first, then the texture they
    // point into.
    for (const std::string& sheet : m_sheets) {
        engine::SpriteFrameCache::instance()->removeFramesFromFile(sheet);
        const std::string texture = plistTextureFileName(sheet);
        if (!texture.empty()) {
            engine::TextureCache::instance()->removeTextureForKey(texture.c_str());
        }
    }
}

// Needed because times without levels get no group. In a pack with levels for dawn and dusk alone,
// group 1 is dusk. A group out of range reads as dawn.
TimeOfDay LevelSelectLayer::timeOfDayOfGroup(int32_t group) const {
    if (group < 0 || group >= groupCount()) {
        return TimeOfDay::Dawn;
    }
    return m_groupTimes[static_cast<size_t>(group)];
}

// The reverse lookup; -1 means that the pack has no levels at that time of day.
int32_t LevelSelectLayer::groupOfTimeOfDay(TimeOfDay timeOfDay) const {
    const auto found = std::find(m_groupTimes.begin(), m_groupTimes.end(), timeOfDay);
    return found == m_groupTimes.end() ? -1 : static_cast<int32_t>(found - m_groupTimes.begin());
}

// A slot is group * kSlotsPerGroup + place in the group. Null covers both a slot out of range and
// a place without a card, so callers can probe neighbours freely.
LevelSelectMonitor* LevelSelectLayer::card(int32_t slot) const {
    if (slot < 0 || slot >= static_cast<int32_t>(m_cards.size())) {
        return nullptr;
    }
    return m_cards[static_cast<size_t>(slot)];
}

// The node returned may have no parent, when its page is far from the current one.
engine::Node* LevelSelectLayer::groupNode(int32_t group) const {
    if (group < 0 || group >= groupCount()) {
        return nullptr;
    }
    return m_groups[static_cast<size_t>(group)];
}

bool LevelSelectLayer::initWith(int32_t packId, TimeOfDay requestedGroup, const GameSetup& setup) {
    if (!Layer::init()) {
        return false;
    }
    // A level index handed over by the caller replaces the remembered slot, and a negative one
    // leaves it as it was. linkCards later drops it if it lies outside the shown group.
    if (setup.levelIndex >= 0) {
        rememberedLevelSlot = setup.levelIndex;
    }
    setKeypadEnabled(true);
    setTouchMode(kTouchOneByOne);
    setTouchPriority(kTouchPriority);
    swallowsTouches = false;
    setTouchEnabled(true);
    m_setup = setup;
    m_setup.packId = packId;
    m_packId = packId;
    SaveManager::instance().clearPackNew(packId, setup.coop);

    // The pack's picture sheets: one per time of day, only the first for packs 2 and 3.
    const int32_t sheetCount = isStoryExtraPack(packId) ? 1 : 4;
    // For pack 5 this loads menus/level-pack-5-0.plist to menus/level-pack-5-3.plist. It runs
    // before buildGroups creates the cards, and m_sheets records what the destructor has to
    // remove.
    for (int32_t group = 0; group < sheetCount; ++group) {
        const std::string sheet =
            "menus/level-pack-" + std::to_string(packId) + "-" + std::to_string(group) + ".plist";
        engine::SpriteFrameCache::instance()->addFramesFromFile(sheet);
        const std::string texture = plistTextureFileName(sheet);
        if (!texture.empty()) {
            engine::TextureCache::instance()->loadTexture(texture);
        }
        m_sheets.push_back(sheet);
    }

    const engine::Size window = selectWindowSize();
    const float extra = selectExtraDesignHeight();
    // Two nested nodes keep two movements apart: the menu animation moves m_slide vertically,
    // while paging and dragging move m_container horizontally.
    m_slide = engine::Node::create();
    addChild(m_slide);
    m_container = engine::Node::create();
    m_container->setAnchorPoint(engine::Point(0.0f, 0.0f));
    m_container->setPosition(engine::Point(0.0f, window.height * 0.5f));
    m_slide->addChild(m_container);
    buildGroups();
    // Later code indexes m_groups with m_currentGroup without a check, so a pack without levels
    // must stop here.
    if (m_groups.empty()) {
        return false;
    }
    m_currentGroup = initialGroup(requestedGroup);
    // Starts with the chosen group already in the middle, at the same target that update() eases
    // to, so the screen doesn't scroll from the first page.
    m_container->setPositionX(window.width * 0.5f -
                              m_groups[static_cast<size_t>(m_currentGroup)]->getPositionX());
    // A window 768 high has 128 extra, which makes this offset -600 - 64 = -664.
    addAnimatedNode(m_slide, 0.0f, -600.0f - 0.5f * extra);

    // If the layout can't be loaded the screen goes on without the monitor. m_leaderboardButton
    // then isn't set here, and its users test it first.
    if (engine::Node* monitor = loadLayoutFile("total-clones-monitor.ccbi", this)) {
        m_leaderboardButton = monitor->findChildByTag(TotalClonesMonitorTags::kLeaderboardsButton);
        if (m_leaderboardButton) {
            refreshAchievementBadge(m_leaderboardButton);
            setControllerButtonIcon(dynamic_cast<engine::Sprite*>(m_leaderboardButton->findChildByTag(
                                        TotalClonesMonitorTags::kControllerIcon)),
                                    4);
        }
        monitor->setPosition(engine::Point(window.width - 115.0f, window.height - 60.0f));
        addChildWithZAndTag(monitor, 10, kMonitorTag);
        addAnimatedNode(monitor, 250.0f, 0.0f);
    }
    m_title = loadLayoutFile("levellist-title.ccbi", this);
    if (m_title) {
        m_title->setPosition(engine::Point(window.width * 0.5f, window.height * 0.5f + 332.8f));
        addChild(m_title);
        addAnimatedNode(m_title, 0.0f, 0.5f * extra + 150.0f);
    }
    // Comes after the monitor and title exist, because it writes their labels, and after
    // buildGroups, because it detaches the groups that are not next to the current one.
    updateGroupPage(m_currentGroup);
    m_pressedIndex = -1;
    buildThumbnails();
    // Needs the cards and the leaderboard button, which become the items of the pad navigation.
    linkCards();
    scheduleUpdate();
    // Started last, when the moving nodes have been registered through addAnimatedNode.
    startMenuAnimation(1.0f, kIn);
    return true;
}

int32_t LevelSelectLayer::initialGroup(TimeOfDay requestedGroup) const {
    const bool coop = m_setup.coop;
    if (isStoryExtraPack(m_packId)) {
        return 0;
    }
    const SaveManager& save = SaveManager::instance();
    // Times of day, as the save and the callers count them. A pack not completed opens on its last
    // group whose first card is open: the first group, or one whose group before it is completed.
    TimeOfDay timeOfDay = TimeOfDay::Dawn;
    // A pack with all its levels completed takes the time of day from the save's last level index,
    // and an unfinished one from the stages unlocked so far.
    if (save.completedLevelsInPack(m_packId, coop) == levelCountInPack(m_packId, coop)) {
        timeOfDay = timeOfDayFrom(save.lastLevelIndex());
    } else {
        timeOfDay = timeOfDayFrom(save.unlockedStages(m_packId, coop));
    }
    // A requested time from dawn on wins over the save, and a lower value means no request. The
    // step back to the pack's last time with levels applies to the save's choice alone.
    if (requestedGroup >= TimeOfDay::Dawn) {
        timeOfDay = requestedGroup;
    } else if (levelCountInGroup(m_packId, timeOfDay, coop) < 1) {
        timeOfDay = lastTimeOfDayOfPack(m_packId, coop);
    }
    // A requested time without levels has no group and gives -1, which becomes the first group.
    return std::max(0, groupOfTimeOfDay(timeOfDay));
}

void LevelSelectLayer::buildGroups() {
    const bool coop = m_setup.coop;
    const SaveManager& save = SaveManager::instance();
    const XmlNode* pack = selectPackNode(m_packId, coop);
    int32_t timeOfDay = 0;
    // The walk starts at the "dawn" element and takes its siblings whatever their names, so their
    // order in the file sets the time of day. The counter also advances past a time without
    // levels.
    for (const XmlNode* time = firstChildElement(pack, "dawn"); time;
         time = nextSiblingElement(time), ++timeOfDay) {
        if (!firstChildElement(time, "level")) {
            continue;
        }
        // The group number counts the times that hold levels. With an empty day, dusk is time 2
        // but group 1, and stands one kGroupSpacing from dawn.
        const auto k = static_cast<int32_t>(m_groups.size());
        engine::Node* group = engine::Node::create();
        group->setPosition(engine::Point(static_cast<float>(k) * kGroupSpacing, 0.0f));
        group->setContentSize(engine::Size(kGroupWidth, 640.0f));
        // This reference keeps the group and its cards alive while updateGroupPage has it out of
        // the container. Without it the pointers in m_cards would dangle.
        group->retain();
        m_groups.push_back(group);
        m_groupTimes.push_back(timeOfDayFrom(timeOfDay));
        m_container->addChildWithZAndTag(group, 0, k);
        // Reserves a full block of slots, null where no card follows, so that slot /
        // kSlotsPerGroup gives the group even after a short one.
        m_cards.resize(m_groups.size() * kSlotsPerGroup, nullptr);

        // chain tells whether the next uncompleted level may be played. For the group's first
        // level this depends on the stage before it.
        bool chain = k == 0 || save.followsCompletedStage(m_packId, timeOfDay, coop);
        int32_t j = 0;
        // Levels beyond kSlotsPerGroup get no card.
        for (const XmlNode* level = firstChildElement(time, "level"); level && j < kSlotsPerGroup;
             level = nextSiblingElement(level, "level"), ++j) {
            const int32_t levelId = xmlIntAttribute(level, "id", 0);
            SaveLevelRecord record;
            save.levelRecord(levelId, record);
            // A completed level stays completed whatever comes before it. Of the others, the one
            // right after a completed level is open and the rest are locked: completed, completed,
            // new, new gives completed, completed, open, locked.
            const int32_t state = (record.flags & levelCompleted) ? LevelSelectMonitor::kCompleted
                                  : chain                         ? LevelSelectMonitor::kOpen
                                                                  : LevelSelectMonitor::kLocked;
            chain = state == LevelSelectMonitor::kCompleted;
            // The three missions sit in the bits above the lowest one: flags of 0x06 give true,
            // true, false.
            const std::array<bool, 3> missions = {(record.flags & 0x02) != 0, (record.flags & 0x04) != 0,
                                                  (record.flags & 0x08) != 0};
            const char* idText = xmlTextAttributeOr(level, "id", "0");
            // The card's fallback picture is its time of day's: the groups pass over the empty ones.
            LevelSelectMonitor* monitor = LevelSelectMonitor::create(
                levelId, timeOfDay, localizedText(std::string("LEVEL_") + idText), missions, state);
            // The place stays null, but chain and j have moved on, so the later cards keep their
            // state and position.
            if (!monitor) {
                continue;
            }
            // Five columns round the group's middle, in two rows. Place 7 is column 2 of the lower
            // row, at x 0 and y 320 * -0.31 = -99.2, and place 0 stands two card steps to the
            // left.
            const int32_t col = j < 5 ? j : j - 5;
            const float width = monitor->getBoundingBox().size.width;
            monitor->setPosition(
                engine::Point((width + 16.0f) * static_cast<float>(col - 2), 320.0f * kCardHeights[j]));
            group->addChild(monitor);
            m_cards[static_cast<size_t>(k * kSlotsPerGroup + j)] = monitor;
        }
    }
}

bool LevelSelectLayer::isTimeOfDayOpen(TimeOfDay timeOfDay) const {
    // The time is turned into a group to find out whether it has levels and whether it is the
    // first; the save is asked by time of day.
    const int32_t group = groupOfTimeOfDay(timeOfDay);
    if (group < 0) {
        return false;
    }
    // The cards' rule: the first group is open, a later one once the group before it (the last time
    // of day before it that holds levels) is completed; and a group one of whose levels is completed.
    const SaveManager& save = SaveManager::instance();
    return group == 0 || save.followsCompletedStage(m_packId, numberOf(timeOfDay), m_setup.coop) ||
           save.isStageStarted(m_packId, numberOf(timeOfDay), m_setup.coop);
}

void LevelSelectLayer::buildThumbnails() {
    // These packs have one picture sheet and open on group 0, so there is nothing to choose. The
    // thumbnail pointers stay unset.
    if (isStoryExtraPack(m_packId)) {
        return;
    }
    const engine::Size window = selectWindowSize();
    float spacing = 0.0f;
    float x0 = 0.0f;
    // Indexed by time of day and not by group, so a time without levels still shows its place in
    // the row.
    for (int32_t g = 0; g < 4; ++g) {
        const bool hasLevels = g == 0 || groupOfTimeOfDay(timeOfDayFrom(g)) >= 0;
        LevelPackThumbnail* thumbnail =
            LevelPackThumbnail::create(g, !isTimeOfDayOpen(timeOfDayFrom(g)), hasLevels);
        if (!thumbnail) {
            continue;
        }
        // The first thumbnail is measured before it is scaled and sets the spacing for the row. A
        // width of 200 gives 180, and the four stand at -270, -90, 90 and 270 from the middle.
        if (g == 0) {
            spacing = 0.9f * thumbnail->getBoundingBox().size.width;
            x0 = window.width * 0.5f - 1.5f * spacing;
        }
        thumbnail->setPosition(
            engine::Point(x0 + static_cast<float>(g) * spacing, window.height * 0.5f - 265.6f));
        // Starts at the scale that update() aims for, so nothing grows or shrinks on opening.
        thumbnail->setScale(g == numberOf(timeOfDayOfGroup(m_currentGroup)) ? 1.0f : 0.7f);
        addChild(thumbnail);
        addAnimatedNode(thumbnail, 0.0f, -700.0f);
        m_thumbnails[static_cast<size_t>(g)] = thumbnail;
    }
}

void LevelSelectLayer::linkCards() {
    m_highlightScale = 1.06f;
    m_normalScale = 0.0f;
    if (m_leaderboardButton) {
        addItem(m_leaderboardButton, kLeaderboardItemTag, 0.0f, 1.0f);
        // Down has no target yet. It must stay the button's first link, because onButtonDown fills
        // link 0 with the card the focus came from.
        addLink(m_leaderboardButton, kLinkMove, kKeyDown, nullptr);
        addLink(m_leaderboardButton, kLinkActivate, kKeyActivate, nullptr);
    }
    for (size_t i = 0; i < m_cards.size(); ++i) {
        if (LevelSelectMonitor* monitor = m_cards[i]) {
            // The slot serves as the item's tag, which onButtonDown and onPadItemActivated use to
            // find the card and its group again.
            addItem(monitor, static_cast<int32_t>(i), monitor->getContentSize().width, 1.0f);
        }
    }
    // Slot 23 is kept if group 2 is shown and forgotten otherwise. A slot of -1 divides to 0 and
    // may pass in group 0, which does no harm since card(-1) is null.
    if (rememberedLevelSlot / kSlotsPerGroup != m_currentGroup) {
        rememberedLevelSlot = -1;
    }
    const auto count = static_cast<int32_t>(m_cards.size());
    // Links two cards both ways, and does nothing if either place is empty, so the loops below
    // needn't know how many levels a group has.
    const auto link = [this](int32_t from, int32_t to, engine::PadButton forward,
                             engine::PadButton backward) {
        LevelSelectMonitor* a = card(from);
        LevelSelectMonitor* b = card(to);
        if (a && b) {
            addLink(a, kLinkMove, forward, b);
            addLink(b, kLinkMove, backward, a);
        }
    };
    // The focus: the remembered card; else the first uncompleted card of the pack when it lies in
    // the shown group, otherwise that group's first card.
    int32_t focus = card(rememberedLevelSlot) ? rememberedLevelSlot : -1;
    // The search stops at the first uncompleted card wherever it is. If that is slot 23 while
    // group 1 is shown, the focus falls through to the first card from slot 10 on.
    if (focus < 0) {
        for (int32_t i = 0; i < count; ++i) {
            if (LevelSelectMonitor* monitor = card(i);
                monitor && monitor->state() != LevelSelectMonitor::kCompleted) {
                focus = i / kSlotsPerGroup == m_currentGroup ? i : -1;
                break;
            }
        }
    }
    if (focus < 0) {
        for (int32_t i = m_currentGroup * kSlotsPerGroup; i < (m_currentGroup + 1) * kSlotsPerGroup; ++i) {
            if (card(i)) {
                focus = i;
                break;
            }
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        LevelSelectMonitor* monitor = card(i);
        if (!monitor) {
            continue;
        }
        addLink(monitor, kLinkActivate, kKeyActivate, nullptr);
        if (i == focus) {
            focusItem(monitor);
        }
        // The place within the group: 0 to 4 are the top row, 5 to 9 the bottom one.
        const int32_t col = i % kSlotsPerGroup;
        if (col < 5) {
            link(i, i + 5, kKeyDown, kKeyUp);
        }
        // The bottom row is linked along with the top one. Slot 12 joins 12 to 13 and 17 to 18,
        // besides 12 to 17 above. Place 4 has no right neighbour in its group.
        if (col < 4) {
            link(i, i + 1, kKeyRight, kKeyLeft);
            link(i + 5, i + 6, kKeyRight, kKeyLeft);
        }
    }
    // Between groups: the last card of each row of a group to the first of the same row of the next
    // one (with a short row, its last card; without a bottom row, the top row's last card).
    for (int32_t k = 1; k < groupCount(); ++k) {
        const int32_t base = k * kSlotsPerGroup;
        const int32_t previous = base - kSlotsPerGroup;
        // Searches a row backwards for its last card and gives -1 for an empty row, which link()
        // then ignores.
        const auto lastIn = [this](int32_t from, int32_t to) {
            for (int32_t s = to; s >= from; --s) {
                if (card(s)) {
                    return s;
                }
            }
            return -1;
        };
        // A first group of seven levels ends at slots 4 and 6. Before a full second group these
        // link to slots 10 and 15.
        const int32_t topEnd = lastIn(previous, previous + 4);
        const int32_t bottomEnd = lastIn(previous + 5, previous + 9);
        if (card(base)) {
            link(topEnd, base, kKeyRight, kKeyLeft);
            link(bottomEnd >= 0 ? bottomEnd : topEnd, card(base + 5) ? base + 5 : base, kKeyRight, kKeyLeft);
        }
    }
}

// Makes a group current and brings everything that depends on it into line: setup, title, clone
// count, focus and the attached pages. It doesn't move the container, which update() eases to the
// new group.
void LevelSelectLayer::updateGroupPage(int32_t group) {
    if (m_groups.empty()) {
        return;
    }
    // Callers may pass one step past either end, as the shoulder buttons do; the clamp keeps the
    // first or last group current.
    const int32_t g = std::clamp(group, 0, groupCount() - 1);
    m_currentGroup = g;
    const TimeOfDay timeOfDay = timeOfDayOfGroup(g);
    // The setup carries the time of day's number, not the group's.
    m_setup.extraValue = numberOf(timeOfDay);
    if (m_title) {
        if (engine::Node* label = m_title->findChildByTag(LevelListTitleTags::kTitle)) {
            const std::string pack = localizedText(packTitleKey(m_packId));
            // These packs show the pack's name alone, while others add the time, in the form "pack
            // - time".
            if (isStoryExtraPack(m_packId)) {
                engine::ui::replaceLabelWithBMFont(label, pack, 0.0f);
            } else {
                engine::ui::replaceLabelWithBMFont(
                    label, pack + " - " + localizedText(timeOfDayKey(timeOfDay)), 390.0f);
            }
        }
    }
    if (engine::Node* monitor = findChildByTag(kMonitorTag)) {
        if (engine::Node* value = monitor->findChildByTag(TotalClonesMonitorTags::kCount)) {
            engine::ui::replaceLabelWithBMFont(value,
                                               std::to_string(SaveManager::instance().clonesSavedInStage(
                                                   m_packId, numberOf(timeOfDay), m_setup.coop)),
                                               0.0f);
        }
    }
    engine::Node* node = m_groups[static_cast<size_t>(g)];
    engine::Node* focused = focusedItem();
    // A focus already in this group stays, so moving there by pad doesn't jump back to the first
    // card. A focus elsewhere, the leaderboard button included, moves to the group's first card.
    if (!focused || focused->getParent() != node) {
        for (int32_t s = g * kSlotsPerGroup; s < (g + 1) * kSlotsPerGroup; ++s) {
            if (LevelSelectMonitor* first = card(s)) {
                focusItem(first);
                break;
            }
        }
    }
    // Keeps the current group and its direct neighbours in the container. With four groups and
    // group 0 current, 0 and 1 are attached while 2 and 3 are not. hitTest relies on this to pass
    // over cards that are out of view.
    if (groupCount() >= 2) {
        for (int32_t k = 0; k < groupCount(); ++k) {
            engine::Node* each = m_groups[static_cast<size_t>(k)];
            const bool keep = k >= g - 1 && k <= g + 1;
            if (keep && !each->getParent()) {
                m_container->addChildWithZAndTag(each, 0, k);
            } else if (!keep && each->getParent()) {
                // Removed without cleanup because the same node is added back when its page comes
                // near again.
                each->removeFromParentWithCleanup(false);
            }
        }
    }
}

void LevelSelectLayer::update(float dt) {
    const engine::Size window = selectWindowSize();
    // Eases the current group to the middle unless a finger or the wheel is moving the container.
    // A fifth of the remaining way is covered per frame, whatever dt is: 100 away becomes 80, then
    // 64.
    if (!m_activeTouch && !m_wheel && !m_groups.empty()) {
        const float target =
            window.width * 0.5f - m_groups[static_cast<size_t>(m_currentGroup)]->getPositionX();
        const float x = m_container->getPositionX();
        m_container->setPositionX(x + (target - x) * 0.2f);
    }
    for (size_t i = 0; i < m_cards.size(); ++i) {
        LevelSelectMonitor* monitor = m_cards[i];
        if (!monitor) {
            continue;
        }
        // Grows the pressed card slightly. A locked card doesn't react, since its state isn't
        // below kLocked.
        const bool pressed =
            static_cast<int32_t>(i) == m_pressedIndex && monitor->state() < LevelSelectMonitor::kLocked;
        const float target = pressed ? 1.1f : 1.0f;
        monitor->setScale(monitor->getScale() + (target - monitor->getScale()) * 0.2f);
    }
    if (hasThumbnails()) {
        const int32_t currentTime = numberOf(timeOfDayOfGroup(m_currentGroup));
        const auto slots = static_cast<int32_t>(m_cards.size());
        for (int32_t t = 0; t < 4; ++t) {
            LevelPackThumbnail* thumbnail = m_thumbnails[static_cast<size_t>(t)];
            if (!thumbnail) {
                continue;
            }
            float target = t == currentTime ? 1.0f : 0.7f;
            // Thumbnail indices follow the slots: with two groups there are 20 slots, and 22 is
            // the dusk thumbnail.
            if (m_pressedIndex == slots + t && !thumbnail->locked()) {
                target += 0.1f;
            }
            thumbnail->setScale(thumbnail->getScale() + (target - thumbnail->getScale()) * 0.2f);
            // Locked pictures are left out of the fade and keep their grey look.
            if (!thumbnail->locked() && thumbnail->picture()) {
                const float opacityTarget = t == currentTime ? 255.0f : 125.0f;
                const float opacity = thumbnail->picture()->getOpacity();
                thumbnail->picture()->setOpacity(
                    static_cast<uint8_t>(opacity + (opacityTarget - opacity) * 0.2f));
            }
        }
    }
    stepMenuAnimation(dt);
    // The locked-level popup and the social menu are both added under kPopupTag, so this one
    // lookup covers either of them.
    locked = menuLockAfterFrame(*this, findChildByTag(kPopupTag) != nullptr, locked);
    updateHighlights(dt);
    // Cleared at the end of the frame, so a wheel event holds back the easing for one update and
    // the page then glides to its place.
    m_wheel = false;
}

// Gives the slot of a card, or the slot count plus the time of day for a thumbnail, or -1 for
// neither. m_pressedIndex holds values of this kind.
int32_t LevelSelectLayer::hitTest(const engine::Point& point) {
    for (size_t i = 0; i < m_cards.size(); ++i) {
        LevelSelectMonitor* monitor = m_cards[i];
        // A card's parent is its group and the next parent is the container. The second is null
        // while the group is detached, and such a card must not take touches.
        if (monitor && monitor->getParent() && monitor->getParent()->getParent() &&
            nodeContains(monitor, point)) {
            return static_cast<int32_t>(i);
        }
    }
    for (int32_t t = 0; t < 4; ++t) {
        if (LevelPackThumbnail* thumbnail = m_thumbnails[static_cast<size_t>(t)];
            thumbnail && nodeContains(thumbnail, point)) {
            return static_cast<int32_t>(m_cards.size()) + t;
        }
    }
    return -1;
}

// Decides after a drag or scroll whether to turn the page. It moves one group at most, and where
// it returns early update() eases the current group back.
void LevelSelectLayer::settleGroups() {
    if (m_groups.empty()) {
        return;
    }
    const float middle = selectWindowSize().width * 0.5f;
    // How far the current group is from the middle: positive when pulled to the right, towards the
    // previous group.
    const float o =
        m_container->getPositionX() + m_groups[static_cast<size_t>(m_currentGroup)]->getPositionX() - middle;
    // The pull must exceed 15 percent of the group's width, so small movements don't turn the
    // page.
    if (std::fabs(o) <= 0.15f * kGroupWidth) {
        return;
    }
    const float firstOffset = m_container->getPositionX() + m_groups.front()->getPositionX() - middle;
    // There is no group before the first or after the last to turn to.
    if ((m_currentGroup == 0 && firstOffset > 0.0f) || (m_currentGroup == groupCount() - 1 && o < 0.0f)) {
        return;
    }
    int32_t next = m_currentGroup;
    if (o > 0.0f) {
        next = m_currentGroup - 1;
    } else if (m_currentGroup + 1 < groupCount()) {
        // Going forward needs an unlocked thumbnail for the next group's time of day, whereas
        // going back needs no check. The test against 4 keeps the index inside the thumbnail
        // array.
        const int32_t time = numberOf(timeOfDayOfGroup(m_currentGroup + 1));
        LevelPackThumbnail* thumbnail = time < 4 ? m_thumbnails[static_cast<size_t>(time)] : nullptr;
        if (thumbnail && !thumbnail->locked()) {
            next = m_currentGroup + 1;
        }
    }
    updateGroupPage(next);
}

void LevelSelectLayer::tryStartLevel(int32_t slot) {
    LevelSelectMonitor* monitor = card(slot);
    if (!monitor) {
        return;
    }
    // A locked card explains itself with a popup and starts nothing.
    if (monitor->state() == LevelSelectMonitor::kLocked) {
        if (engine::ui::PopupLayer* popup = engine::ui::PopupLayer::create(
                localizedText("LEVEL_LOCKED"), localizedText("COMPLETE_PREVIOUS"), nullptr, nullptr, true)) {
            popup->setPosition(engine::Point(0.0f, 0.0f));
            popup->linkButtons(1);
            locked = true;
            addChildWithZAndTag(popup, 100, kPopupTag);
        }
        return;
    }
    World* target = world();
    // A next scene means that a change is already under way, so a second press can't start another
    // level.
    if (!target || !target->levelInfo() || engine::Director::instance()->getNextScene()) {
        return;
    }
    // Sets up the world for one player first; the co-op branch below then replaces the mode and
    // the players.
    target->setupSinglePlayer(m_packId);
    LevelInfo& info = *target->levelInfo();
    // The card's own group and place, also for a card of a neighbouring group still in view.
    info.setTimeOfDay(timeOfDayOfGroup(slot / kSlotsPerGroup));
    info.setPackId(m_packId);
    info.setLevelIndex(slot % kSlotsPerGroup);
    // Locked cards have returned above, so a card that isn't open is completed. It counts as a
    // rerun if it was completed without skipping.
    info.setRerun(monitor->state() != LevelSelectMonitor::kOpen &&
                  SaveManager::instance().isLevelCompletedWithoutSkipping(monitor->levelId()));
    info.setRerunOff(false);
    info.setUserLevel(false);
    // The parent scene's setup takes precedence, and the layer's own copy serves when the parent
    // is another kind of scene.
    GameSetup setup = m_setup;
    if (auto* scene = dynamic_cast<LevelSelectScene*>(getParent())) {
        setup = scene->setup();
    }
    setup.packId = m_packId;
    if (setup.coop) {
        info.setMode(GameMode::Coop);
        target->setupPlayers(setup.avatarIds, setup.inputDevices, setup.secondDeviceValues);
    }
    // Pad input is shut off and the items dropped before the fade, which lasts a second with this
    // layer still on screen.
    locked = true;
    clearItems();
    if (engine::Scene* next = SceneRouter::installed().goWithSetup(target, SceneKind::Game, setup, true)) {
        engine::Director::instance()->replaceScene(
            engine::TransitionFade::createWithColor(1.0f, next, engine::Color3B{0, 0, 0}));
    }
}

void LevelSelectLayer::backPressed(engine::Object*) {
    if (engine::Director::instance()->getNextScene()) {
        return;
    }
    // The navigation items go before the scene is replaced, as when a level starts.
    clearItems();
    GameSetup setup = m_setup;
    if (auto* scene = dynamic_cast<LevelSelectScene*>(getParent())) {
        setup = scene->setup();
    }
    if (engine::Scene* next =
            SceneRouter::installed().goWithIndex(world(), SceneKind::LevelPacks, m_packId, setup, false)) {
        engine::Director::instance()->replaceScene(
            engine::TransitionFade::createWithColor(0.2f, next, engine::Color3B{0, 0, 0}));
    }
}

void LevelSelectLayer::leaderboardsPressed(engine::Object*) {
    startSocialSlide();
}

void LevelSelectLayer::gameCenterPressed(engine::Object*) {
    // The board is named after the pack: pack 3 opens "clones_saved_level_pack_3". Without a
    // platform or a signed-in player a popup appears instead.
    if (theSocialPlatform && theSocialPlatform->isSignedIn()) {
        theSocialPlatform->showLeaderboard("clones_saved_level_pack_" + std::to_string(m_packId));
    } else {
        showNotSignedInPopup(this);
    }
}

void LevelSelectLayer::screenshotPressed(engine::Object*) {}

// The first half of opening the social menu. The menu itself is created in
// onMenuAnimationFinished, once the cards have slid out, and the lock keeps pad input away until
// then.
void LevelSelectLayer::startSocialSlide() {
    locked = true;
    startMenuAnimation(0.0f, kOut);
}

World* LevelSelectLayer::world() const {
    return m_world;
}

engine::MenuSelector LevelSelectLayer::resolveMenuItemSelector(engine::Object*, const std::string& name) {
    // The names must match those in the layout files exactly, with the colon at the end.
    static const engine::ui::MenuHandlerName<LevelSelectLayer> handlers[] = {
        {"gameCenterPressed:", &LevelSelectLayer::gameCenterPressed},
        {"screenshotPressed:", &LevelSelectLayer::screenshotPressed},
        {"leaderboardsPressed:", &LevelSelectLayer::leaderboardsPressed},
        {"backPressed:", &LevelSelectLayer::backPressed},
    };
    return engine::ui::findMenuSelector(handlers, name);
}

bool LevelSelectLayer::onTouchBegan(engine::Touch* touch, void*) {
    const engine::Point location = touch->getLocation();
    // One touch is followed at a time; further fingers are refused until it ends or is cancelled.
    if (m_activeTouch || !getBoundingBox().containsPoint(location)) {
        return false;
    }
    if (LevelPackThumbnail* first = m_thumbnails[0]) {
        // A drag may begin above the top edge of the thumbnail row, taken as the thumbnail's
        // centre plus half its height. Touches lower down can press but don't scroll. Without
        // thumbnails the whole layer scrolls.
        m_drag = location.y > first->getPositionY() + first->getContentSize().height * 0.5f;
    } else {
        m_drag = true;
    }
    m_activeTouch = touch;
    m_pressedIndex = hitTest(location);
    m_pressStart = location;
    m_setup.levelIndex = -1;
    return true;
}

void LevelSelectLayer::onTouchMoved(engine::Touch* touch, void*) {
    if (touch != m_activeTouch) {
        return;
    }
    const engine::Point location = touch->getLocation();
    if (m_drag) {
        m_container->setPositionX(m_container->getPositionX() + location.x - touch->getPreviousLocation().x);
    }
    const float dx = location.x - m_pressStart.x;
    const float dy = location.y - m_pressStart.y;
    // Leaving the pressed item or moving more than 15 units from the start turns the press into a
    // drag. The squares are compared, so a move of 9 by 12 gives exactly 225 and still counts as a
    // press. Once dropped, a press isn't taken up again, even if the finger returns.
    if (hitTest(location) != m_pressedIndex || dx * dx + dy * dy > 225.0f) {
        m_pressedIndex = -1;
    }
    m_setup.levelIndex = m_pressedIndex;
}

void LevelSelectLayer::onTouchEnded(engine::Touch* touch, void*) {
    if (touch != m_activeTouch) {
        return;
    }
    // Cleared first, so that update() may ease the container again.
    m_activeTouch = nullptr;
    settleGroups();
    const engine::Point location = touch->getLocation();
    const int32_t pressed = m_pressedIndex;
    // Tested again after settleGroups, so the release must still be over the item first pressed.
    if (pressed >= 0 && getBoundingBox().containsPoint(location) && hitTest(location) == pressed) {
        const auto slots = static_cast<int32_t>(m_cards.size());
        if (pressed < slots) {
            tryStartLevel(pressed);
        } else if (LevelPackThumbnail* thumbnail = m_thumbnails[static_cast<size_t>(pressed - slots)];
                   thumbnail && !thumbnail->locked()) {
            // The thumbnail stands for a time of day and has to be turned into a group, as the two
            // numbers differ when a time has no levels.
            const int32_t group = groupOfTimeOfDay(timeOfDayFrom(pressed - slots));
            if (group >= 0) {
                updateGroupPage(group);
            }
        }
    }
    m_pressedIndex = -1;
    m_setup.levelIndex = -1;
}

void LevelSelectLayer::onTouchCancelled(engine::Touch* touch, void*) {
    if (touch != m_activeTouch) {
        return;
    }
    // The press is dropped without turning the page, and the container eases back to the current
    // group.
    m_pressedIndex = -1;
    m_activeTouch = nullptr;
    m_setup.levelIndex = -1;
}

void LevelSelectLayer::onScroll(float x, float, int kind) {
    // With a single group there is nothing to scroll to.
    if (groupCount() < 2 || kind == 3) {
        return;
    }
    m_wheel = true;
    // A scroll step of 3 moves the page by 30 units. Kind 1 then picks the page in the same way as
    // the end of a drag.
    m_container->setPositionX(m_container->getPositionX() + x * 10.0f);
    if (kind == 1) {
        settleGroups();
    }
}

void LevelSelectLayer::onButtonDown(int player, engine::PadButton button) {
    if (locked) {
        return;
    }
    switch (button) {
    case engine::PadButton::B:
        // Takes the same way out as the system key, including its check of the lock.
        onSystemKey(1);
        return;
    case engine::PadButton::Y:
        startSocialSlide();
        return;
    case engine::PadButton::LeftShoulder:
        // The sound is tied to a real page change. At the first group updateGroupPage clamps the
        // request and nothing moves.
        if (m_currentGroup > 0) {
            selectFocusSound();
        }
        updateGroupPage(m_currentGroup - 1);
        return;
    case engine::PadButton::RightShoulder:
        if (m_currentGroup < groupCount() - 1) {
            selectFocusSound();
        }
        updateGroupPage(m_currentGroup + 1);
        return;
    default:
        break;
    }
    // Remembered before handlePadKey moves the focus, because the way up to the leaderboard button
    // below depends on where it was.
    engine::Node* before = focusedItem();
    if (!before) {
        return;
    }
    handlePadKey(player, button);
    // After an activation the items may already be cleared for the next scene, and the button
    // belongs to no group, so the paging below must not run.
    if (button == kKeyActivate || (m_leaderboardButton && focusedItem() == m_leaderboardButton)) {
        return;
    }
    // Brings back the cards' highlight scales, which the step up to the leaderboard button
    // changes.
    m_highlightScale = 1.06f;
    m_normalScale = 0.0f;
    const Item* previous = item(before);
    // Up from a card in the top row goes to the leaderboard button, and the button's Down link is
    // pointed back at that card. Tags below kLeaderboardItemTag are card slots.
    if (previous && previous->tag < kLeaderboardItemTag && previous->tag % kSlotsPerGroup < 5 &&
        button == kKeyUp && m_leaderboardButton) {
        m_highlightScale = 1.3f;
        m_normalScale = 1.0f;
        focusItem(m_leaderboardButton);
        setLink(m_leaderboardButton, 0, kKeyDown, before);
        return;
    }
    // The page follows the focus across a group's edge: moving from slot 4 to slot 10 shows group
    // 1.
    if (const Item* focused = item(focusedItem()); focused && focused->tag < kLeaderboardItemTag) {
        updateGroupPage(focused->tag / kSlotsPerGroup);
    }
}

void LevelSelectLayer::onSystemKey(int code) {
    if (code == 1 && !locked) {
        backPressed();
    }
}

void LevelSelectLayer::onPadItemActivated(int tag, engine::PadButton) {
    if (locked) {
        return;
    }
    if (tag == kLeaderboardItemTag) {
        startSocialSlide();
        return;
    }
    LevelSelectMonitor* monitor = card(tag);
    // A completed card is remembered so that the focus can return to it. For another card -1 is
    // stored, which lets linkCards choose the first uncompleted level next time.
    rememberedLevelSlot = monitor && monitor->state() == LevelSelectMonitor::kCompleted ? tag : -1;
    tryStartLevel(tag);
}

void LevelSelectLayer::onMenuAnimationStarted(int direction) {
    if (direction != kIn) {
        return;
    }
    // Undoes the hiding at the end of the slide out, before the cards come back into view.
    m_container->setVisible(true);
    if (engine::Node* monitor = findChildByTag(kMonitorTag)) {
        refreshAchievementBadge(monitor->findChildByTag(TotalClonesMonitorTags::kLeaderboardsButton));
    }
}

void LevelSelectLayer::onMenuAnimationFinished(int direction) {
    engine::TouchDispatcher* touches = engine::Director::instance()->getTouchDispatcher();
    if (direction != kOut) {
        // Takes touches again after sliding in, provided the layer is still on the running scene.
        // This is the counterpart of removeDelegate below.
        if (touches && isRunning()) {
            touches->addTargetedDelegate(this, kTouchPriority, false);
        }
        return;
    }
    // Once out of view the cards are hidden and the layer stops taking touches, which leaves them
    // to the social menu.
    m_container->setVisible(false);
    if (touches) {
        touches->removeDelegate(this);
    }
    // The social menu over this screen, which slides it back in when it closes.
    engine::Layer* social =
        MenuLayers::socialMenu ? MenuLayers::socialMenu(world(), this, m_setup.coop) : nullptr;
    if (social) {
        // The popup tag makes update() treat the menu like a popup when it works out the lock.
        addChildWithZAndTag(social, 0, kPopupTag);
    } else {
        // With no menu to close later, the screen has to slide itself back in or it would stay
        // empty.
        startMenuAnimation(0.0f, kIn);
    }
}
