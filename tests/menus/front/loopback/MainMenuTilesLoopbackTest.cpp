// The main menu's featured-level tiles against the local level service: the way through their states
// with downloaded and with cached thumbnails, the tiles without a featured level, a failed connection
// with no list at hand, a changed list, the "new" badge, the pad links and the names from the list.
#include "MainMenuOnlineFixture.h"

#include "engine/core/files/Unicode.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelProtocol.h"
#include "save/format/SaveLevelRecord.h"
#include "save/progress/SaveManager.h"
#include "ui/screens/MenuPadNavigator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

using engine::ui::MenuPadNavigator;

// Both ids lie above 999999, which a test below uses as an id of the game's own levels and which
// leaves its tile empty.
constexpr int32_t kSpLevel = 1000007;
constexpr int32_t kMpLevel = 2000003;

// Child 20 of a tile holds the card. Inside it the tests read 30 as the level's name, 40 as its
// author, 100 as the "new" badge and another 20 as the holder of the thumbnail. The result is null
// if either step finds no child.
engine::Node* tileContent(const MainMenuLayer* layer, int32_t tile, int32_t tag) {
    engine::Node* content = layer->featuredTile(tile)->findChildByTag(20);
    return content ? content->findChildByTag(tag) : nullptr;
}

std::string tileText(const MainMenuLayer* layer, int32_t tile, int32_t tag) {
    auto* label = dynamic_cast<engine::LabelProtocol*>(tileContent(layer, tile, tag));
    return label ? label->getText() : "(no label)";
}

bool tileMenuEnabled(const MainMenuLayer* layer, int32_t tile) {
    // The menu with tag 10 is a child of the tile itself, not of the card. A tile without one
    // counts as disabled.
    auto* menu = dynamic_cast<engine::Menu*>(layer->featuredTile(tile)->findChildByTag(10));
    return menu && menu->isEnabled();
}

bool hasSpinner(const MainMenuLayer* layer, int32_t tile) {
    // The spinner also hangs on the tile and not on the card, so it can turn while the card is
    // hidden.
    return layer->featuredTile(tile)->findChildByTag(MainMenuLayer::kSpinnerTag) != nullptr;
}

engine::Node* thumbnail(const MainMenuLayer* layer, int32_t tile) {
    engine::Node* holder = tileContent(layer, tile, 20);
    return holder ? holder->findChildByTag(MainMenuLayer::kThumbnailTag) : nullptr;
}

// The move target of the item's key, or null.
const engine::Node* moveTarget(const MainMenuLayer* layer, const engine::Node* node, engine::PadButton key) {
    const MenuPadNavigator::Item* item = layer->item(const_cast<engine::Node*>(node));
    // A tile without a level is no pad item, so null can mean that the node is unknown as well as
    // that the key has no link.
    if (!item)
        return nullptr;
    for (const auto& link : item->links)
        if (link.kind == MenuPadNavigator::kLinkMove && link.key == key)
            return link.target;
    return nullptr;
}

class MainMenuTilesTest : public MainMenuOnlineFixture {
protected:
    // The states the tiles pass through until they are idle, each once, sampled after every reply
    // and every frame.
    std::vector<int32_t> statesUntilIdle() {
        // The list starts with the state before the first reply or frame, so the expected
        // sequences below include the state in which makeMenu left the tiles.
        std::vector<int32_t> states{menu->featuredState()};
        const auto note = [&] {
            // Only a repeat of the last state is dropped. A state entered again later would be
            // listed twice and break the comparison with an exact sequence.
            if (states.back() != menu->featuredState())
                states.push_back(menu->featuredState());
        };
        // runUntil would look only after the frame. A state set by a reply and left again in the
        // frame that follows would then be missed, hence the two samples. If the wait runs out,
        // the states so far are still returned and show where the tiles stopped.
        EXPECT_TRUE(LevelServiceProcess::waitFor([&] {
            http->pump();
            http->dispatchResponses();
            note();
            frame(1.0f / 60.0f);
            note();
            return menu->featuredState() == MainMenuLayer::kFeaturedIdle;
        }));
        return states;
    }
};

TEST_F(MainMenuTilesTest, DownloadedThumbnailsTakeEveryStateAndLandInTheCache) {
    // Pack 4 gets two single-player levels so that the choice shows: 1000005 comes first, 1000007
    // last, and the tile must take the last. Level 3000001, which onlineList puts in pack 5, must
    // not be taken.
    serveList(onlineList({{1000005}, {kSpLevel, "Sky Loop", "Maren"}}, {{kMpLevel, "Duel", "Ido"}}));
    serveThumbnail(kSpLevel);
    serveThumbnail(kMpLevel);
    // The service and its log live for the whole suite, so earlier tests may have asked for the
    // same thumbnails. Only the difference counts.
    const size_t spBefore = thumbnailRequests(kSpLevel);
    const size_t mpBefore = thumbnailRequests(kMpLevel);
    ASSERT_NE(makeMenu(), nullptr);
    EXPECT_EQ(menu->featuredState(), MainMenuLayer::kFeaturedWaitingForList) << "no list at hand";
    for (int32_t tile : {0, 1}) {
        EXPECT_TRUE(hasSpinner(menu, tile));
        // Child 10 is used only to reach its parent, the card, which stays hidden while the tile
        // waits.
        EXPECT_FALSE(tileContent(menu, tile, 10)->getParent()->isVisible());
        EXPECT_FALSE(tileMenuEnabled(menu, tile));
    }
    // The way runs from 1, waiting for the list, through 2, built, to 7, idle. The states 3 and 5
    // appear here but not in the test with cached thumbnails, so they are passed only when
    // thumbnails have to be fetched.
    EXPECT_EQ(statesUntilIdle(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(menu->featuredRecord(0).levelId, kSpLevel) << "the last level of pack 4";
    EXPECT_EQ(menu->featuredRecord(1).levelId, kMpLevel);
    for (int32_t tile : {0, 1}) {
        SCOPED_TRACE(tile);
        EXPECT_FALSE(hasSpinner(menu, tile));
        EXPECT_TRUE(tileMenuEnabled(menu, tile));
        ASSERT_NE(thumbnail(menu, tile), nullptr);
        EXPECT_TRUE(tileContent(menu, tile, 100)->isVisible()) << "not played: new";
    }
    EXPECT_EQ(tileText(menu, 0, 30), "Sky Loop");
    EXPECT_EQ(tileText(menu, 0, 40), "Maren");
    EXPECT_EQ(tileText(menu, 1, 30), "Duel");
    EXPECT_EQ(thumbnailRequests(kSpLevel) - spBefore, 1u);
    EXPECT_EQ(thumbnailRequests(kMpLevel) - mpBefore, 1u);
    // The copy is named after the level's id and the 2 that onlineList writes as its version, here
    // 1000007_2.jpg, and holds the served bytes unchanged.
    EXPECT_EQ(readFile(userFile("cache/" + std::to_string(kSpLevel) + "_2.jpg")), jpegBytes());
    EXPECT_EQ(readFile(userFile("cache/" + std::to_string(kMpLevel) + "_2.jpg")), jpegBytes());
}

TEST_F(MainMenuTilesTest, CachedThumbnailsNeedNoRequest) {
    const std::string list = onlineList({{kSpLevel}}, {{kMpLevel}});
    writeUserFile("data/online_levels.xml", list);
    // The service offers the same text as the copy in the user folder, so a fresh download brings
    // no other levels that could ask for thumbnails.
    serveList(list);
    writeUserFile("cache/" + std::to_string(kSpLevel) + "_2.jpg", jpegBytes());
    writeUserFile("cache/" + std::to_string(kMpLevel) + "_2.jpg", jpegBytes());
    const size_t before = thumbnailRequests(kSpLevel) + thumbnailRequests(kMpLevel);
    ASSERT_NE(makeMenu(), nullptr);
    EXPECT_EQ(menu->featuredState(), MainMenuLayer::kFeaturedBuilt) << "the list at hand builds the tiles";
    // State 1 is missing because the list was at hand, 3 and 5 because both thumbnails were on
    // disk.
    EXPECT_EQ(statesUntilIdle(), (std::vector<int32_t>{2, 4, 6, 7}));
    EXPECT_NE(thumbnail(menu, 0), nullptr);
    EXPECT_NE(thumbnail(menu, 1), nullptr);
    // Idle tiles do not mean an idle client. Requests still under way have to end first, or a late
    // one for a thumbnail would escape the count.
    ASSERT_TRUE(runUntil([] { return false; }, true));
    EXPECT_EQ(thumbnailRequests(kSpLevel) + thumbnailRequests(kMpLevel), before);
}

TEST_F(MainMenuTilesTest, TilesWithoutAFeaturedLevelHide) {
    struct Case {
        const char* name;
        bool served; // false: the list download fails
        // The levels of the last case are never served; they only show that the missing download,
        // not an empty list, leaves the tile without a level.
        std::vector<ListLevel> sp;
    } cases[] = {
        {"no pack 4 levels", true, {}},
        {"an id of the game's own levels", true, {{999999}}},
        {"the list download fails", false, {{kSpLevel}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The service keeps its files between cases. Without this the case of the failing download
        // would receive the list of the case before.
        std::filesystem::remove(service->tree.path(std::string("static/") + kListPath));
        if (c.served)
            serveList(onlineList(c.sp, {}));
        content = std::make_unique<OnlineContent>();
        content->loader().setClient(&client);
        ASSERT_NE(makeMenu(), nullptr);
        // Only the last state matters here, since the cases may take different ways to it. A
        // failed download must end in idle too.
        EXPECT_EQ(statesUntilIdle().back(), MainMenuLayer::kFeaturedIdle);
        for (int32_t tile : {0, 1}) {
            EXPECT_FALSE(menu->hasFeaturedLevel(tile));
            EXPECT_FALSE(tileMenuEnabled(menu, tile));
            EXPECT_FALSE(hasSpinner(menu, tile));
            EXPECT_FALSE(menu->featuredTile(tile)->isVisible()) << "no card that says N/A";
        }
        EXPECT_FALSE(menu->featuredPanel()->findChildByTag(10)->findChildByTag(10)->isVisible())
            << "no title over no cards";
        // A hidden tile must also be out of reach for the pad, or the selection could land on a
        // card nobody sees.
        EXPECT_FALSE(menu->isItem(menu->featuredTile(0)));
        menu->removeFromParentWithCleanup(true);
        menu = nullptr;
        // Every request of this case has to end before the next one replaces the content and its
        // loader.
        ASSERT_TRUE(runUntil([] { return false; }, true));
    }
}

TEST_F(MainMenuTilesTest, AFailedConnectionCheckWithNoListEndsTheWait) {
    // The client knows only levels.test and static.test as hosts that lead to the local service. A
    // connection check against wrong.test therefore fails. SetUp restores the right host for the
    // next test.
    useProbeHost("wrong.test");
    ASSERT_NE(makeMenu(), nullptr);
    ASSERT_TRUE(runUntil([&] { return (content->loader().flags() & OnlineLoader::noConnection) != 0; }));
    // The flag belongs to the loader; one more frame makes sure that the menu has had its turn
    // since it was set.
    step();
    EXPECT_NE(menu->featuredState(), MainMenuLayer::kFeaturedWaitingForList)
        << "the spinners would turn for the life of the menu";
    EXPECT_FALSE(menu->featuredTile(0)->isVisible());
    EXPECT_FALSE(hasSpinner(menu, 0));
    EXPECT_FALSE(hasSpinner(menu, 1));
}

TEST_F(MainMenuTilesTest, AChangedListRestartsIdleTiles) {
    serveList(onlineList({{kSpLevel, "First"}}, {}));
    ASSERT_NE(makeMenu(), nullptr);
    statesUntilIdle();
    ASSERT_EQ(tileText(menu, 0, 30), "First");
    EXPECT_FALSE(menu->featuredTile(1)->isVisible()) << "no multiplayer level yet";
    // A later download brought another list, with a multiplayer level.
    ASSERT_TRUE(
        content->parseOnlineLevels(onlineList({{kSpLevel}, {kSpLevel + 1, "Second"}}, {{kMpLevel, "Race"}})));
    // The flag is what tells the menu of another list, and it is set by hand because nothing was
    // downloaded here. It has to follow the parsing, as the menu reads the list once it sees the
    // flag.
    OnlineContent::newOnlineLevelsFlag = true;
    step();
    // The menu takes the flag back, so one new list restarts the tiles once and not in every
    // frame.
    EXPECT_FALSE(OnlineContent::newOnlineLevelsFlag);
    // The tiles start again from built and not from waiting, because the new list is already
    // parsed.
    EXPECT_EQ(menu->featuredState(), MainMenuLayer::kFeaturedBuilt);
    EXPECT_TRUE(hasSpinner(menu, 0)) << "the tile waits for its thumbnail again";
    statesUntilIdle();
    EXPECT_EQ(tileText(menu, 0, 30), "Second");
    // The new level 1000008 now stands last in pack 4 and replaces 1000007 on the tile.
    EXPECT_EQ(menu->featuredRecord(0).levelId, kSpLevel + 1);
    EXPECT_TRUE(menu->featuredTile(1)->isVisible()) << "the hidden tile shows its level";
    EXPECT_EQ(tileText(menu, 1, 30), "Race");
}

TEST_F(MainMenuTilesTest, APlayedLevelLosesItsBadgeAndPadLinksFollowTheTilesThatHoldALevel) {
    serveList(onlineList({}, {{kMpLevel}}));
    SaveLevelRecord played;
    played.flags = levelPlayed;
    // The record is stored before the menu is built, so the tile finds the level as played from
    // the start.
    SaveManager::instance().setLevelRecord(kMpLevel, played);
    ASSERT_NE(makeMenu(), nullptr);
    statesUntilIdle();
    EXPECT_FALSE(tileContent(menu, 1, 100)->isVisible());
    engine::Node* mpTile = menu->featuredTile(1);
    EXPECT_EQ(menu->item(mpTile)->tag, MainMenuLayer::kPadFeaturedMulti);
    EXPECT_EQ(moveTarget(menu, menu->communityButton(), MenuPadNavigator::kKeyDown), mpTile)
        << "no single-player level: the editor panel's lower button leads down to the multiplayer tile";
    EXPECT_EQ(moveTarget(menu, mpTile, MenuPadNavigator::kKeyUp), menu->communityButton());
    // The ways in and out differ: left from the tile leads to mode button 3, while the next check
    // comes in from mode button 2. With a single-player level, left would lead to the other tile.
    EXPECT_EQ(moveTarget(menu, mpTile, MenuPadNavigator::kKeyLeft), menu->modeButton(3));
    EXPECT_EQ(moveTarget(menu, menu->modeButton(2), MenuPadNavigator::kKeyRight), mpTile);
}

TEST_F(MainMenuTilesTest, BothTilesLinkToEachOther) {
    serveList(onlineList({{kSpLevel}}, {{kMpLevel}}));
    ASSERT_NE(makeMenu(), nullptr);
    statesUntilIdle();
    engine::Node* spTile = menu->featuredTile(0);
    engine::Node* mpTile = menu->featuredTile(1);
    // With both levels there, the single-player tile takes the place below the community button
    // that the multiplayer tile had to itself in the test above.
    EXPECT_EQ(moveTarget(menu, menu->communityButton(), MenuPadNavigator::kKeyDown), spTile);
    EXPECT_EQ(moveTarget(menu, spTile, MenuPadNavigator::kKeyRight), mpTile);
    EXPECT_EQ(moveTarget(menu, mpTile, MenuPadNavigator::kKeyLeft), spTile);
    EXPECT_EQ(moveTarget(menu, menu->modeButton(4), MenuPadNavigator::kKeyRight), spTile);
}

TEST_F(MainMenuTilesTest, NamesFromTheListAreDrawnOnlyAsCheckedBoundedText) {
    const std::string longName(400, 'w');
    struct Case {
        const char* name;
        // onlineList inserts this without escaping, so "&#9;" reaches the XML reader as a
        // character reference, a tab, and not as four letters.
        std::string listed; // as the XML attribute holds it
        // In the second case C3 opens a two-byte character, but the bracket after it cannot
        // continue one. So C3 alone becomes the question mark and the bracket stays. The tab and
        // the character 1 vanish without a mark, while the three two-byte letters of the last case
        // are well formed and pass unchanged.
        std::string shown;
    } cases[] = {
        {"a format is shown as it stands", "%s%n%d", "%s%n%d"},
        {"broken UTF-8 becomes a mark", "ab\xC3(", "ab?("},
        {"control characters go", "a&#9;b&#1;c", "abc"},
        {"a long name is cut", longName, std::string(MainMenuLayer::kMaxShownNameCharacters, 'w')},
        {"other scripts stay", "\xD0\x9B\xD0\xB5\xD1\x81", "\xD0\x9B\xD0\xB5\xD1\x81"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        content = std::make_unique<OnlineContent>();
        content->loader().setClient(&client);
        // The list of an earlier run; no fresh one comes.
        writeUserFile("data/online_levels.xml",
                      onlineList({{kSpLevel, c.listed.c_str(), c.listed.c_str()}}, {}));
        ASSERT_NE(makeMenu(), nullptr);
        // Read before any frame or reply, so the text can only come from the list in the user
        // folder. Name and author hold the same input and must go through the same checks.
        EXPECT_EQ(tileText(menu, 0, 30), c.shown);
        EXPECT_EQ(tileText(menu, 0, 40), c.shown);
        menu->removeFromParentWithCleanup(true);
        menu = nullptr;
        ASSERT_TRUE(runUntil([] { return false; }, true));
    }
}

TEST_F(MainMenuTilesTest, OnlyATileWithALevelAsksForTheConnection) {
    serveList(onlineList({}, {{kMpLevel}}));
    int checks = 0;
    // The replacement only counts and never answers its listener, so the menu stays in the middle
    // of the check and its waiting state can be examined.
    FrontServices::checkConnection = [&](ServerCallbackListener*) { ++checks; };
    ASSERT_NE(makeMenu(), nullptr);
    statesUntilIdle();
    menu->spLOWPressed(nullptr);
    EXPECT_EQ(checks, 0) << "no single-player level";
    // A press on the empty tile must leave nothing behind, neither a check nor an action that a
    // later answer could carry out.
    EXPECT_EQ(menu->pendingAction(), 0);
    menu->onPadItemActivated(MainMenuLayer::kPadFeaturedMulti, MenuPadNavigator::kKeyActivate);
    EXPECT_EQ(checks, 1) << "the level file is not on disk";
    // The menu remembers what to do once the check is answered, and stays locked until then so
    // that no second choice comes in between.
    EXPECT_EQ(menu->pendingAction(), MainMenuLayer::kActionFeaturedMulti);
    EXPECT_TRUE(menu->locked);
}

} // namespace
