/*
 * Checks one card of the online level list by binding it to records and reading back the parts it
 * shows. A card is made on the fixture's thumbnail downloads, given a record with setLevel, and
 * then asked for its picture with bindThumbnail. The state of the save and the files in the cache
 * folder are put in place before the call that reads them. Parts are looked up by tag in the
 * card's layout, so a test can tell a hidden part from one that was never built.
 */
#include "tests/menus/online/OnlineListFixture.h"

#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "menus/common/RemoteThumbnail.h"
#include "menus/common/ThumbnailDownloads.h"
#include "services/user/UserFolder.h"

#include <filesystem>
#include <fstream>

namespace {

class OnlineLevelMonitorTest : public OnlineListTest {
protected:
    // The base fixture goes first, as it builds the scene and the save that the cards need. Every
    // test gets a fixture object of its own, so a test may change the record freely.
    void SetUp() override {
        OnlineListTest::SetUp();
        downloads = std::make_shared<ThumbnailDownloads>(&client);
        record.levelId = 1000001;
        record.version = 3;
        record.levelName = "Cloud Harbour";
        record.authorName = "Marta";
        record.thumbnailUrl = "https://static.test/thumbs/1000001.jpg";
        record.localThumbnailFile = "1000001_3.jpg";
    }
    OnlineLevelMonitor* makeCard() {
        OnlineLevelMonitor* card = OnlineLevelMonitor::create(downloads);
        // An expectation and not an assertion, because gtest's fatal assertions can only stand in
        // functions that return void.
        EXPECT_NE(card, nullptr);
        if (card)
            scene->addChild(card);
        return card;
    }
    static engine::Node* child(OnlineLevelMonitor* card, int32_t tag) {
        return card->layout()->findChildByTag(tag);
    }
    static size_t childCount(engine::Node* node) {
        // A node without children may have no array at all; that counts as zero.
        return node->getChildren() ? node->getChildren()->count() : 0u;
    }
    static bool shown(OnlineLevelMonitor* card, int32_t tag) {
        // A missing part counts as not shown, so a false result does not prove that the part
        // exists.
        engine::Node* node = child(card, tag);
        return node && node->isVisible();
    }
    void putInCache(const std::string& name, const std::string& bytes) {
        // The folder's name is joined without a separator, so userDataFolder() has to end in one.
        const std::string folder = userDataFolder() + "cache/";
        std::filesystem::create_directories(folder);
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete before a card reads it. Binary mode keeps the picture's bytes
        // unchanged.
        std::ofstream(folder + name, std::ios::binary) << bytes;
    }

    std::shared_ptr<ThumbnailDownloads> downloads;
    OnlineLevel record;
};

// The save's record of the level decides the badges, the eggs and the clones count.
TEST_F(OnlineLevelMonitorTest, TheSaveDecidesBadgesEggsAndClones) {
    // Read down the rows, 0x80 alone takes the new badge away, levelCompleted brings the egg and
    // clones panels, and 0x10 on top of these brings the first-try badge.
    const struct {
        const char* name;
        uint8_t flags;
        bool newBadge;
        bool eggs;
        bool firstTry;
        int32_t achieved; // eggs drawn full
    } cases[] = {
        {"never played", 0, true, false, false, 0},
        {"played, not completed", 0x80, false, false, false, 0},
        {"completed with two missions", 0x80 | levelCompleted | levelMission1 | levelMission3, false, true,
         false, 2},
        {"completed at the first try", 0x80 | 0x10 | levelCompleted, false, true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the reset, the record written for the case before would still decide what this
        // card shows.
        SaveManager::instance().reset();
        // With no flags nothing is written, so the first case tests a level that has no record.
        // The 7 is the clones count which the label has to show further down.
        if (c.flags)
            complete(record.levelId, c.flags, 7);
        OnlineLevelMonitor* card = makeCard();
        card->setLevel(&record);
        EXPECT_EQ(shown(card, OnlineLevelMonitor::kNewBadgeTag), c.newBadge);
        EXPECT_EQ(shown(card, OnlineLevelMonitor::kFirstTryBadgeTag), c.firstTry);
        EXPECT_EQ(shown(card, OnlineLevelMonitor::kEggPanelTag), c.eggs);
        EXPECT_EQ(shown(card, OnlineLevelMonitor::kClonesPanelTag), c.eggs);
        engine::Node* eggs = child(card, OnlineLevelMonitor::kEggPanelTag);
        if (c.eggs) {
            // Three eggs are there for any completed level, even with no mission flag set, as in
            // the last case.
            ASSERT_EQ(childCount(eggs), 3u);
            auto* count =
                dynamic_cast<engine::LabelBMFont*>(child(card, OnlineLevelMonitor::kClonesPanelTag)
                                                       ->findChildByTag(OnlineLevelMonitor::kCloneCountTag));
            ASSERT_NE(count, nullptr);
            EXPECT_EQ(count->getText(), "7");
        } else {
            // The panel node stays in the layout for the other cases, but no eggs are built into
            // it.
            EXPECT_EQ(childCount(eggs), 0u);
        }
        card->removeFromParentWithCleanup(true);
    }
}

// A card re-bound from a coming-soon record to a level shows the level at full opacity.
TEST_F(OnlineLevelMonitorTest, AComingSoonCardReboundToALevelReturnsToFullOpacity) {
    OnlineLevel placeholder;
    placeholder.comingSoon = true;
    placeholder.levelId = -1;
    placeholder.displayOpacity = 70;
    OnlineLevelMonitor* card = makeCard();
    card->setLevel(&placeholder);
    EXPECT_EQ(card->state(), OnlineLevelMonitor::kStateComingSoon);
    // On the scale up to 255. The helper gives -1 when the badge is no sprite, so a changed layout
    // fails here too.
    EXPECT_EQ(opacityOf(card), 70);
    EXPECT_FALSE(shown(card, OnlineLevelMonitor::kDecorationTag));
    EXPECT_NE(child(card, OnlineLevelMonitor::kPictureTag), nullptr) << "the coming-soon picture";
    EXPECT_FALSE(card->wantsThumbnail());

    // The same card takes the second record, so all that the first one left has to be undone:
    // opacity from 70 back to 255, the decoration visible again and the coming-soon picture
    // removed. No thumbnail is bound yet, hence the spinner.
    card->setLevel(&record);
    EXPECT_EQ(card->state(), OnlineLevelMonitor::kStateNormal);
    EXPECT_EQ(opacityOf(card), 255);
    EXPECT_TRUE(shown(card, OnlineLevelMonitor::kDecorationTag));
    EXPECT_EQ(child(card, OnlineLevelMonitor::kPictureTag), nullptr);
    EXPECT_TRUE(card->spinnerShown());
}

// The cached copy, named from the level's id and version only, shows without a request and is
// scaled into 0.85 of the card by the ratio that limits it; bytes that are no JPEG or PNG are not
// decoded, whatever file name the record carries.
TEST_F(OnlineLevelMonitorTest, TheCachedPictureShowsWithoutARequestScaledIntoTheCard) {
    putInCache("1000001_3.jpg", onlinetest::sampleThumbnail(1000001));
    OnlineLevelMonitor* card = makeCard();
    // This name does not match the file written above. The picture can only be found by joining id
    // 1000001 and version 3 into 1000001_3.jpg.
    record.localThumbnailFile = "../elsewhere.jpg";
    card->setLevel(&record);
    EXPECT_TRUE(card->spinnerShown());
    // The counter is static and runs on from test to test, so only its growth says anything.
    const uint64_t before = OnlineLevelMonitor::decodedPictures;
    card->bindThumbnail();
    EXPECT_EQ(OnlineLevelMonitor::decodedPictures, before + 1);
    EXPECT_FALSE(card->spinnerShown());
    auto* picture = dynamic_cast<engine::Sprite*>(child(card, OnlineLevelMonitor::kPictureTag));
    ASSERT_NE(picture, nullptr);
    // No listener and no busy download together show that the picture came from the cache alone.
    EXPECT_EQ(client.listenerCount(), 0u);
    EXPECT_FALSE(downloads->busy());
    // 128 × 96 into 180 × 240: the width limits.
    const engine::Size card2 = card->getContentSize();
    // For a card of 180 × 240 the width gives 0.85 × 180 / 128 = 1.195 and the height 0.85 × 240 /
    // 96 = 2.125; the smaller ratio is used, so the picture keeps its proportions and fits both
    // ways.
    EXPECT_NEAR(picture->getScale(), 0.85f * card2.width / 128.0f, 1e-4f);
    EXPECT_FLOAT_EQ(picture->getPositionX(), card2.width * 0.5f);
    EXPECT_FLOAT_EQ(picture->getPositionY(), card2.height * 0.75f);

    // A TIFF header in the cache is no picture: the card waits for a download instead.
    putInCache("1000002_1.jpg", std::string("II*\0", 4) + std::string(200, '\0'));
    // Id and version of the copy lead to the file just written, 1000002_1.jpg.
    OnlineLevel other = record;
    other.levelId = 1000002;
    other.version = 1;
    // The card still holds the first level's picture here, so the null check below also proves
    // that binding another level removes it.
    card->setLevel(&other);
    card->bindThumbnail();
    EXPECT_EQ(child(card, OnlineLevelMonitor::kPictureTag), nullptr);
    EXPECT_EQ(card->thumbnail().state(), RemoteThumbnail::State::waiting);
}

// An address that is not the level service's is never asked for: the static picture shows at once
// and the card does not try again while it shows that level.
TEST_F(OnlineLevelMonitorTest, AnAddressOffTheServicesHostsIsNeverRequested) {
    // One address with plain http, one on another host and one that names a local file.
    for (const char* url :
         {"http://static.test/thumbs/1.jpg", "https://elsewhere.example/1.jpg", "file:///etc/passwd"}) {
        SCOPED_TRACE(url);
        record.thumbnailUrl = url;
        OnlineLevelMonitor* card = makeCard();
        card->setLevel(&record);
        card->bindThumbnail();
        // A few frames give a retry the chance to show itself: the state must still be failed and
        // no listener may have been added.
        frames(3);
        EXPECT_EQ(card->thumbnail().state(), RemoteThumbnail::State::failed);
        EXPECT_EQ(client.listenerCount(), 0u);
        EXPECT_FALSE(card->spinnerShown());
        // The static picture comes from a sprite sheet, so it is only demanded when its frame is
        // loaded.
        if (engine::SpriteFrameCache::instance()->findFrame(RemoteThumbnail::placeholderFrame)) {
            EXPECT_NE(child(card, OnlineLevelMonitor::kPictureTag), nullptr) << "the static picture";
        }
        card->removeFromParentWithCleanup(true);
    }
}

} // namespace
