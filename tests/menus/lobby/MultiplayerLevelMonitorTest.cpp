/*
 * Tests what a single level card shows: its picture, name, author, new badge and selection frame,
 * for the game's own levels and for downloaded ones. Thumbnails go through a real HTTP client over
 * a fake transport, which keeps a request waiting until the test releases it, so the number of
 * requests under way can be checked. Nothing reaches the network. Screen frames and the client are
 * both driven by hand through screenFrame, and runUntil repeats that until a condition holds.
 */
#include "tests/menus/lobby/MultiplayerLevelFixture.h"

#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrame.h"
#include "engine/scene/text/LabelTTF.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/Texture2D.h"
#include "menus/common/RemoteThumbnail.h"
#include "menus/lobby/MultiplayerLevelMonitor.h"
#include "online/http/HttpClient.h"
#include "online/service/WebServiceClient.h"
#include "platform/FakeHttpTransport.h"
#include "services/user/ReplaceUserFile.h"
#include "services/user/UserFolder.h"

#include <filesystem>
#include <span>
#include <thread>

namespace {

using Layer = MultiplayerLevelSelectLayer;

// The name is not escaped, so it must hold no markup characters. Version 2 matters: the tests form
// the cache file names from id and version. The id in the URL lets the fake transport tell the
// levels apart.
std::string listedMpLevel(int32_t id, const std::string& name) {
    return "<level id=\"" + std::to_string(id) + "\" version=\"2\" name=\"" + name +
           "\" author=\"Someone\" thumb_url=\"https://static.quillow.invalid/t/" + std::to_string(id) +
           ".jpg\" data_url=\"https://static.quillow.invalid/d/" + std::to_string(id) + ".dat\"/>";
}

class MultiplayerCardTest : public MultiplayerLevelTest {
protected:
    void SetUp() override {
        MultiplayerLevelTest::SetUp();
        // Answers every request with the same picture, except for level 2000003, which gets a 404
        // without a body. It reads the member picture, which is filled further down, before a test
        // can start a request.
        auto owned = std::make_unique<FakeHttpTransport>(
            [this](const HttpTransferRequest& request) {
                HttpTransferResult result;
                result.completed = true;
                // The slash and the dot make the whole file name match, not a part of a longer
                // number.
                result.status = request.url.find("/2000003.") != std::string::npos ? 404 : 200;
                if (result.status == 200) {
                    result.bytes = picture;
                }
                return result;
            },
            true);
        // Kept before the move, since the client owns the transport from then on.
        transport = owned.get();
        http.setup(nullptr, std::move(owned));
        WebServiceClient::instance().setHttpClient(&http);
        auto* image = new engine::Image();
        // 64 x 48 pixels of four bytes, 12288 in all, each 180.
        std::vector<unsigned char> pixels(64 * 48 * 4, 180);
        image->initWithRawData(pixels.data(), static_cast<int>(pixels.size()), 64, 48, 8, false);
        // Saving and reading back gives the bytes of a real encoded PNG. The URLs end in .jpg, yet
        // the card has to show it.
        image->saveToFile(userTree.path("picture.png"), true);
        image->release();
        const std::string bytes = TempTree::read(userTree.path("picture.png"));
        picture.assign(bytes.begin(), bytes.end());
    }
    void TearDown() override {
        // A worker still held back would keep the loop below waiting for ever.
        transport->releaseAll();
        // The transport's answer uses members of this object, so no worker may be left when they
        // are destroyed.
        while (http.activeWorkers() > 0) {
            std::this_thread::yield();
        }
        // The screen was built from the online list, so it is torn down before that list is
        // cleared.
        MultiplayerLevelTest::TearDown();
        OnlineContent::instance().clearOnlineLevels();
        // The service is a singleton and http a member of this test, so it must not keep the
        // pointer.
        WebServiceClient::instance().setHttpClient(nullptr);
    }
    // The game's own four levels, then the downloaded ones of the online list.
    Layer* openWithDownloads(const std::vector<int32_t>& downloaded) {
        std::string list = "<online><mp_levels><pack id=\"4\"><dawn>";
        for (int32_t id : downloaded) {
            list += listedMpLevel(id, "Arena " + std::to_string(id));
        }
        list += "</dawn></pack></mp_levels></online>";
        // Parsed before open, as the layer gathers its entries from the list when it is made.
        EXPECT_TRUE(OnlineContent::instance().parseOnlineLevels(list));
        // The root is asked for at each call and not held, so it follows a later parse or clear.
        setOnlineLevelsProvider([] { return OnlineContent::instance().onlineLevelsRoot(); });
        return open();
    }
    // A frame of the screen as its scene runs it: the layer and cards, then the HTTP client.
    void screenFrame() {
        frame(1.0f / 60.0f);
        // The client has no loop of its own here: requests start and replies reach the cards
        // through these two calls.
        http.pump();
        http.dispatchResponses();
    }
    template <class Condition> void runUntil(Condition done) {
        // The condition is tested first, so one that already holds runs no frame. The high limit
        // turns a hang into a failure, which leaves just this helper and not the calling test.
        for (long i = 0; !done(); ++i) {
            ASSERT_LT(i, 100000000L);
            screenFrame();
            // Gives the worker threads a turn; the frames themselves take no real time.
            std::this_thread::yield();
        }
    }
    // Counts every request since the start of the test, finished ones included.
    size_t started() { return transport->started().size(); }
    static engine::Sprite* pictureOf(MultiplayerLevelMonitor* card) {
        // Null while the card has no picture yet, for instance while its spinner turns.
        return dynamic_cast<engine::Sprite*>(card->findChildByTag(MultiplayerLevelMonitor::kPictureTag));
    }

    HttpClient http;
    FakeHttpTransport* transport = nullptr;
    std::vector<unsigned char> picture;
};

TEST_F(MultiplayerCardTest, OwnLevelsShowTheirSheetFrameTheFallbackOrGreyWhenLocked) {
    // Dawn gives indices 0 and 1, day index 2. The saved progress is empty, so the day level is
    // still locked.
    useLevels(mplevels::levelList("<pack id=\"2\">" + mplevels::group("dawn", {201, 203}) +
                                  mplevels::group("day", {202}) + "</pack>"));
    SaveManager::instance().setLevelNew(203, true);
    Layer* layer = open();
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->cardPool().size(), 3u);
    struct Case {
        int32_t index;
        const char* frame;
        bool grey;
        bool isNew;
    };
    // Level 203 is expected with the picture of 204, the fallback, and level 202 with its own
    // picture at half opacity.
    const Case cases[] = {{0, "menus/mp-level-thumb-201.png", false, false},
                          {1, "menus/mp-level-thumb-204.png", false, true},
                          {2, "menus/mp-level-thumb-202.png", true, false}};
    for (const Case& c : cases) {
        MultiplayerLevelMonitor* card = layer->cardOfEntry(c.index);
        ASSERT_TRUE(card);
        engine::Sprite* shown = pictureOf(card);
        ASSERT_TRUE(shown) << c.index;
        EXPECT_TRUE(shown->isFrameDisplayed(engine::SpriteFrameCache::instance()->findFrame(c.frame)))
            << c.index;
        EXPECT_EQ(shown->getOpacity(), c.grey ? 127 : 255) << c.index;
        // The badge is a child of every card here and is hidden, not left out, when the level is
        // not new. The same goes for the author.
        EXPECT_EQ(card->findChildByTag(MultiplayerLevelMonitor::kNewBadgeTag)->isVisible(), c.isNew);
        EXPECT_FALSE(card->findChildByTag(MultiplayerLevelMonitor::kAuthorTag)->isVisible());
        auto* name = dynamic_cast<engine::LabelTTF*>(card->findChildByTag(MultiplayerLevelMonitor::kNameTag));
        EXPECT_EQ(name->getText(),
                  localizedText("LEVEL_" + std::to_string(layer->entries()[c.index]->level.levelId)));
        // A long name is held to four fifths of the card's width.
        EXPECT_LE(name->getBoundingBox().size.width, card->getContentSize().width * 0.8f + 0.01f);
    }
    // The selection frame follows the entry's flag.
    layer->toggleLevel(0);
    // The card takes over the flag while a frame runs, so one is needed between the toggle and the
    // check.
    frames(1);
    EXPECT_TRUE(layer->cardOfEntry(0)->selectionFrame()->isVisible());
    layer->toggleLevel(0);
    frames(1);
    EXPECT_FALSE(layer->cardOfEntry(0)->selectionFrame()->isVisible());
}

// The screen before (back from a match, say) goes only after the next one came, and takes the
// sheets' frames with it: the next one's cards still find their pictures.
TEST_F(MultiplayerCardTest, CardsFindTheirPicturesAfterTheScreenBeforeWent) {
    useLevels(mplevels::levelList("<pack id=\"2\">" + mplevels::group("dawn", {201, 203}) + "</pack>"));
    Layer* before = open();
    // Both screens are alive at once here, as they are when one scene replaces another.
    Layer* after = open();
    ASSERT_TRUE(before && after);
    scene->removeChild(before);
    frames(1);
    MultiplayerLevelMonitor* card = after->cardOfEntry(0);
    // Setting the entry again makes the card look its picture up anew. The one it got when it was
    // made would still be there and prove nothing.
    card->setEntry(after->entries()[0].get());
    ASSERT_TRUE(pictureOf(card));
    EXPECT_TRUE(pictureOf(card)->isFrameDisplayed(
        engine::SpriteFrameCache::instance()->findFrame("menus/mp-level-thumb-201.png")));
}

// Downloaded levels: the cached picture at once, the others one request at a time for the whole
// grid, a failure shows the static picture and is never asked again.
TEST_F(MultiplayerCardTest, DownloadedThumbnailsComeOneAtATime) {
    // Put in the cache before the screen opens, under the id and version of the list, so this
    // level needs no request.
    ASSERT_TRUE(
        replaceUserFile(RemoteThumbnail::cacheFileName(2000001, 2), userFileInCache, std::span(picture)));
    Layer* layer = openWithDownloads({2000001, 2000002, 2000003, 2000004});
    ASSERT_TRUE(layer);
    // The eight are 301 to 303, 311, 312, 321, 322 and 331; the dawn level without an id makes no
    // entry.
    ASSERT_EQ(layer->entries().size(), 12u); // eight own levels, then the four downloaded ones
    // Looks the card up anew at each call, and gives null for an id that is not in the list.
    const auto card = [&](int32_t id) {
        for (size_t i = 0; i < layer->entries().size(); ++i) {
            if (layer->entries()[i]->level.levelId == id) {
                return layer->cardOfEntry(static_cast<int32_t>(i));
            }
        }
        return static_cast<MultiplayerLevelMonitor*>(nullptr);
    };
    // The last entry has a card, so the pool reaches over all four downloaded levels.
    ASSERT_TRUE(card(2000004));
    // No frame has run yet: the cached picture is there from the start, while its neighbour shows
    // a spinner.
    EXPECT_TRUE(pictureOf(card(2000001)));
    EXPECT_TRUE(card(2000002)->findChildByTag(MultiplayerLevelMonitor::kSpinnerTag));
    auto* author =
        dynamic_cast<engine::LabelTTF*>(card(2000002)->findChildByTag(MultiplayerLevelMonitor::kAuthorTag));
    EXPECT_TRUE(author->isVisible());
    EXPECT_EQ(author->getText(), "Someone");

    runUntil([&] { return started() == 1; });
    // The first request is still held, so further frames must not start a second one.
    for (int i = 0; i < 5; ++i) {
        screenFrame();
    }
    EXPECT_EQ(started(), 1u);
    for (size_t done = 1; done <= 3; ++done) {
        transport->release(done);
        // After the first release the second request starts, after the second the third. None
        // follows the third, so there is nothing to wait for. The second is the 404, which must
        // not stop the queue.
        if (done < 3) {
            runUntil([&] { return started() == done + 1; });
        }
    }
    runUntil([&] { return pictureOf(card(2000004)) != nullptr; });
    // The highest number at one time over the whole run, which would also catch an overlap between
    // two checks.
    EXPECT_EQ(transport->mostRunning(), 1u);
    const std::vector<std::string> urls = transport->started();
    // In the order of the grid, and without 2000001, which came from the cache.
    EXPECT_EQ(urls, (std::vector<std::string>{"https://static.quillow.invalid/t/2000002.jpg",
                                              "https://static.quillow.invalid/t/2000003.jpg",
                                              "https://static.quillow.invalid/t/2000004.jpg"}));
    EXPECT_FALSE(card(2000002)->findChildByTag(MultiplayerLevelMonitor::kSpinnerTag));
    // 64 is the width of the picture the transport sent, so this is the download and not the
    // static picture.
    EXPECT_EQ(pictureOf(card(2000002))->getTexture()->getPixelsWide(), 64u);
    // The failed one shows the static picture and stays so.
    engine::Sprite* placeholder = pictureOf(card(2000003));
    ASSERT_TRUE(placeholder);
    EXPECT_TRUE(placeholder->isFrameDisplayed(
        engine::SpriteFrameCache::instance()->findFrame(RemoteThumbnail::placeholderFrame)));
    EXPECT_LE(placeholder->getBoundingBox().size.width, card(2000003)->getContentSize().width * 0.8f + 0.01f);
    // Further frames give the failed card the chance to ask again; the count has to stay at three.
    for (int i = 0; i < 10; ++i) {
        screenFrame();
    }
    EXPECT_EQ(started(), 3u);
    // A picture that came is written to the cache for the next visit. A failed one leaves no file
    // behind.
    EXPECT_TRUE(
        std::filesystem::exists(userFilePath(RemoteThumbnail::cacheFileName(2000002, 2), userFileInCache)));
    EXPECT_FALSE(
        std::filesystem::exists(userFilePath(RemoteThumbnail::cacheFileName(2000003, 2), userFileInCache)));
}

// A downloaded level's picture keeps inside the card's frame and clear of its name, whatever its
// shape; its name and author are drawn as the online cards draw them.
TEST_F(MultiplayerCardTest, ADownloadedLevelKeepsItsPictureAndTextsInsideTheCard) {
    struct Case {
        const char* name;
        int width, height;
    };
    // Width to height runs from about 2.7 down to a third, so both the limit on the width and the
    // one on the height come into play.
    const Case cases[] = {{"wide", 160, 60}, {"four by three", 64, 48}, {"square", 48, 48}, {"tall", 30, 90}};
    for (const Case& c : cases) {
        // Adds the shape's name to each failure message of this round.
        SCOPED_TRACE(c.name);
        auto* image = new engine::Image();
        std::vector<unsigned char> pixels(static_cast<size_t>(c.width * c.height * 4), 180);
        image->initWithRawData(pixels.data(), static_cast<int>(pixels.size()), c.width, c.height, 8, false);
        image->saveToFile(userTree.path("shape.png"), true);
        image->release();
        const std::string bytes = TempTree::read(userTree.path("shape.png"));
        const std::vector<unsigned char> shape(bytes.begin(), bytes.end());
        // Cached under the same name in each round, replacing the shape before, so the card has
        // its picture at once and no request is needed.
        ASSERT_TRUE(
            replaceUserFile(RemoteThumbnail::cacheFileName(2000001, 2), userFileInCache, std::span(shape)));
        // A name with a byte that is no UTF-8 and an author longer than a card shows.
        const std::string list =
            "<online><mp_levels><pack id=\"4\"><dawn><level id=\"2000001\" version=\"2\" name=\"Arena\xff"
            "Dust\" author=\"" +
            std::string(50, 'a') +
            "\" thumb_url=\"https://static.quillow.invalid/t/1.jpg\" "
            "data_url=\"https://static.quillow.invalid/d/1.dat\"/></dawn></pack></mp_levels></online>";
        // The name in the list is split after the odd byte because D is a hex digit and would be
        // read as part of the escape.
        ASSERT_TRUE(OnlineContent::instance().parseOnlineLevels(list));
        setOnlineLevelsProvider([] { return OnlineContent::instance().onlineLevelsRoot(); });
        Layer* layer = open();
        ASSERT_TRUE(layer);
        MultiplayerLevelMonitor* card = nullptr;
        for (size_t i = 0; i < layer->entries().size(); ++i) {
            // The downloaded level comes after the game's own, so it is found by its id and not by
            // a fixed index.
            if (layer->entries()[i]->level.levelId == 2000001)
                card = layer->cardOfEntry(static_cast<int32_t>(i));
        }
        ASSERT_TRUE(card);
        engine::Sprite* shown = pictureOf(card);
        ASSERT_TRUE(shown);
        auto* name = dynamic_cast<engine::LabelTTF*>(card->findChildByTag(MultiplayerLevelMonitor::kNameTag));
        auto* author =
            dynamic_cast<engine::LabelTTF*>(card->findChildByTag(MultiplayerLevelMonitor::kAuthorTag));
        ASSERT_TRUE(name && author);
        const engine::Size card_ = card->getContentSize();
        const engine::Rect box = shown->getBoundingBox();
        const engine::Rect nameBox = name->getBoundingBox();
        // The card's origin is its centre, so its edges lie half a size away on either side.
        EXPECT_LE(box.getMaxY(), card_.height * 0.5f) << "over the frame's top";
        EXPECT_GE(box.getMinX(), -card_.width * 0.5f);
        EXPECT_LE(box.getMaxX(), card_.width * 0.5f);
        // Heights grow upwards: the picture's lower edge has to stay above the top of the name.
        EXPECT_GT(box.getMinY(), nameBox.getMaxY()) << "over the name";
        // The byte that is no UTF-8 turns into one question mark, and the text after it is kept.
        EXPECT_EQ(name->getText(), "Arena?Dust");
        // Of the 50 letters the first 40 are shown, with nothing added to mark the cut.
        EXPECT_EQ(author->getText(), std::string(40, 'a'));
        // The layer goes before the list it was built from is cleared, and the next round starts
        // with neither.
        scene->removeChild(layer);
        frames(1);
        OnlineContent::instance().clearOnlineLevels();
    }
}

} // namespace
