// The main menu's news and promotion from the news document in the user folder: the news icon, the
// news that opens by itself once per item and never over another popup, and the promo icon whose
// link opens only as an https address.
#include "MainMenuOnlineFixture.h"

#include "engine/scene/node/Layer.h"
#include "menus/community/CommunityNewsLayer.h"
#include "platform/RecordingUrlOpener.h"
#include "ui/screens/MenuPadNavigator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::ui::MenuPadNavigator;

// The sample data's main-menu news: item 1 for this platform, item 2 for another, a promotion.
std::string sampleNews() {
    return MainMenuOnlineFixture::readFile(std::string(QUILLOW_SAMPLE_ONLINE) + "/menu_news.xml");
}

// The menu settles its icons and whether the news opens while it is created and added to the
// scene, so each test has to call keepNews before makeMenu and can check the result without
// running a frame.
class MainMenuNewsTest : public MainMenuOnlineFixture {
protected:
    // The news document and its item's image in the user folder, as an earlier run left them.
    void keepNews(const std::string& document, int32_t imageItem = 1) {
        // The number in the image's name has to be the id of the item in the document: an item
        // with id 4 needs imageItem 4, which gives cache/menu_news_item_4.jpg.
        writeUserFile("data/menu_news.xml", document);
        writeUserFile("cache/menu_news_item_" + std::to_string(imageItem) + ".jpg", jpegBytes());
    }
    bool newsShown() const {
        // The cast tells the news from any other popup under the same tag, such as the plain layer
        // of the test below. With no popup at all it is null as well.
        return dynamic_cast<CommunityNewsLayer*>(menu->findChildByTag(MainMenuLayer::kPopupTag)) != nullptr;
    }
    const engine::Node* moveTarget(const engine::Node* node, engine::PadButton key) const {
        const MenuPadNavigator::Item* item = menu->item(const_cast<engine::Node*>(node));
        // Null stands both for a node that is no pad item and for a key without a move link, so a
        // comparison with a null node would pass for the wrong reason. The tests therefore make
        // sure first that an icon that may be missing is there.
        if (!item)
            return nullptr;
        for (const auto& link : item->links)
            if (link.kind == MenuPadNavigator::kLinkMove && link.key == key)
                return link.target;
        return nullptr;
    }
};

TEST_F(MainMenuNewsTest, TheNewsOpensByItselfOncePerItem) {
    keepNews(sampleNews());
    ASSERT_NE(makeMenu(), nullptr);
    ASSERT_NE(menu->newsIcon(), nullptr);
    EXPECT_EQ(menu->newsIcon()->getZOrder(), 10);
    EXPECT_EQ(menu->item(menu->newsIcon())->tag, MainMenuLayer::kPadNews);
    EXPECT_EQ(moveTarget(menu->modeButton(2), MenuPadNavigator::kKeyDown), menu->newsIcon());
    EXPECT_TRUE(newsShown());
    EXPECT_EQ(menu->findChildByTag(MainMenuLayer::kPopupTag)->getZOrder(), 100000);
    // The item counts as seen as soon as its news opens, not when it is closed. The second menu
    // below uses the same content and so finds this mark.
    EXPECT_TRUE(content->isNewsSeen(1, MainMenuLayer::kNewsFeed));
    step();
    EXPECT_TRUE(menu->locked) << "locked while the news is shown";

    // The next main menu shows the icon but leaves the news closed.
    menu->removeFromParentWithCleanup(true);
    // The scene owned the menu, so the pointer must not be used after the removal; TearDown would
    // remove whatever is still set here.
    menu = nullptr;
    ASSERT_NE(makeMenu(), nullptr);
    EXPECT_NE(menu->newsIcon(), nullptr);
    EXPECT_FALSE(newsShown());
    // The icon still opens it.
    menu->onPadItemActivated(MainMenuLayer::kPadNews, MenuPadNavigator::kKeyActivate);
    // The seen mark holds back only the opening by itself, not the one asked for through the icon.
    EXPECT_TRUE(newsShown());
}

TEST_F(MainMenuNewsTest, TheNewsNeverOpensOverAnotherPopup) {
    keepNews(sampleNews());
    struct Case {
        const char* name;
        int32_t sceneTag; // a child of the scene with this tag (0: none)
        bool ownPopup;    // a popup of the menu itself
    } cases[] = {
        {"the continue popup", MainMenuLayer::kContinuePopupTag, false},
        {"a popup of the scene", MainMenuLayer::kPopupTag, false},
        {"a popup of the menu", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Layer* other = engine::Layer::create();
        if (c.sceneTag != 0)
            scene->addChildWithZAndTag(other, 1, c.sceneTag);
        // makeMenu would create and add the menu in one go. Here the menu's own popup has to go in
        // between, because the news is decided by the time the menu has joined the scene.
        menu = MainMenuLayer::create(nullptr, -1);
        ASSERT_NE(menu, nullptr);
        engine::Layer* popup = engine::Layer::create();
        if (c.ownPopup)
            menu->addChildWithZAndTag(popup, 100, MainMenuLayer::kPopupTag);
        scene->addChildWithZAndTag(menu, 0, 5);
        EXPECT_NE(menu->newsIcon(), nullptr);
        EXPECT_FALSE(newsShown());
        // The three cases share one content. An item marked as seen here would keep the news
        // closed in the later cases whatever their popup did.
        EXPECT_FALSE(content->isNewsSeen(1, MainMenuLayer::kNewsFeed));
        // The scene outlives the case, so its popup has to go before the next one puts up its own.
        if (c.sceneTag != 0)
            other->removeFromParentWithCleanup(true);
        menu->removeFromParentWithCleanup(true);
        menu = nullptr;
    }
}

TEST_F(MainMenuNewsTest, IconsNeedAnItemForThePlatform) {
    struct Case {
        const char* name;
        const char* document;
        bool newsIcon;
        // Told apart from the icon: with required_levels at 30 the icon is there, yet the news
        // does not open by itself.
        bool opens;
        bool promoIcon;
    } cases[] = {
        {"another platform's item and promotion",
         R"(<news><item id="4" platforms="ios" img_url="https://static.test/4.jpg"/>)"
         R"(<promo><item platforms="ios" link="https://a.test/"/></promo></news>)",
         false, false, false},
        {"not unlocked yet",
         R"(<news><item id="4" platforms="windows" required_levels="30" img_url="https://static.test/4.jpg"/></news>)",
         true, false, false},
        {"a promotion must name the platform",
         R"(<news><item id="4" platforms="windows" img_url="https://static.test/4.jpg"/>)"
         R"(<promo><item link="https://a.test/"/></promo></news>)",
         true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new content carries over nothing that was read for the case before. The menu finds it
        // without further setup, because the function in FrontServices looks up the fixture's
        // current content at each call. Its loader is new too and needs the client again.
        content = std::make_unique<OnlineContent>();
        content->loader().setClient(&client);
        keepNews(c.document, 4);
        ASSERT_NE(makeMenu(), nullptr);
        EXPECT_EQ(menu->newsIcon() != nullptr, c.newsIcon);
        EXPECT_EQ(newsShown(), c.opens);
        EXPECT_EQ(menu->promoIcon() != nullptr, c.promoIcon);
        menu->removeFromParentWithCleanup(true);
        menu = nullptr;
        // With idle set, runUntil never asks the condition; it waits until the client has no
        // listeners and no worker is active. This way no reply of this case is left when the next
        // one replaces the content.
        ASSERT_TRUE(runUntil([] { return false; }, true));
    }
}

TEST_F(MainMenuNewsTest, ThePromoIconSlidesOutAndLinksToItsNeighbours) {
    keepNews(sampleNews());
    ASSERT_NE(makeMenu(), nullptr);
    engine::Node* promo = menu->promoIcon();
    ASSERT_NE(promo, nullptr);
    EXPECT_EQ(promo->getTag(), MainMenuLayer::kPromoIconTag);
    EXPECT_EQ(menu->item(promo)->tag, MainMenuLayer::kPadPromo);
    EXPECT_EQ(moveTarget(promo, MenuPadNavigator::kKeyDown), menu->modeButton(0));
    // Left and right are checked from both ends: the options icon and the social icon must lead
    // back to the promotion as well.
    EXPECT_EQ(moveTarget(promo, MenuPadNavigator::kKeyLeft), menu->optionsIcon());
    EXPECT_EQ(moveTarget(menu->optionsIcon(), MenuPadNavigator::kKeyRight), promo);
    EXPECT_EQ(moveTarget(promo, MenuPadNavigator::kKeyRight), menu->socialIcon());
    EXPECT_EQ(moveTarget(menu->socialIcon(), MenuPadNavigator::kKeyLeft), promo);
    const engine::Point placed = promo->getPosition();
    // Ten frames are a sixth of a second, time enough for an icon that slid in with the others to
    // have left its first position.
    for (int i = 0; i < 10; ++i)
        step();
    EXPECT_EQ(promo->getPosition().x, placed.x) << "it takes no part in the slide-in";
    menu->optionsPressed(nullptr);
    // Two frames cover only a thirtieth of a second, so the check below asks for a start to the
    // left and not for a final place.
    step();
    step();
    EXPECT_LT(promo->getPosition().x, placed.x);
}

TEST_F(MainMenuNewsTest, ThePromoLinkOpensOnlyAsAnHttpsAddress) {
    struct Case {
        std::string link;
        // Only the first link has both the https scheme and no space. The fifth has the right
        // scheme but a space in its path, and the last has no scheme at all.
        bool opened;
    } cases[] = {
        {"https://quillow.invalid/store/eternal-day", true},
        {"http://quillow.invalid/store", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"https://quillow.invalid/a b", false},
        {"--help", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        content = std::make_unique<OnlineContent>();
        content->loader().setClient(&client);
        // The link goes into the attribute without escaping, so a link in the table must not hold
        // a quote, an ampersand or a less-than sign.
        keepNews(R"(<news><item id="1" platforms="windows" img_url="https://static.test/1.jpg"/>)"
                 R"(<promo><item platforms="windows" link=")" +
                 c.link + R"("/></promo></news>)");
        ASSERT_NE(makeMenu(), nullptr);
        // The icon shows for refused links too; the address matters only once the icon is
        // activated.
        ASSERT_NE(menu->promoIcon(), nullptr);
        // Made anew for each case, so its list holds nothing from an earlier activation.
        platform::RecordingUrlOpener opener;
        menu->onPadItemActivated(MainMenuLayer::kPadPromo, MenuPadNavigator::kKeyActivate);
        // Comparing whole lists also checks that an accepted link is opened once and unchanged.
        EXPECT_EQ(opener.opened, c.opened ? std::vector<std::string>{c.link} : std::vector<std::string>{});
        menu->removeFromParentWithCleanup(true);
        menu = nullptr;
        ASSERT_TRUE(runUntil([] { return false; }, true));
    }
}

} // namespace
