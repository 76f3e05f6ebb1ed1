// One picture of each screen of the social family at 1280 × 720 (640 points high), drawn by the
// director over a plain backdrop with the sample data's layouts, fonts and sheets. Each is written
// beside the build (golden-actual/) and checked for the panel it must show.
#include "tests/support/SceneGlTest.h"
#include "tests/support/SheetFrames.h"

#include "engine/core/files/FileUtils.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/textures/TextureCache.h"
#include "menus/social/AchievementTableViewLayer.h"
#include "menus/social/LeaderboardViewLayer.h"
#include "menus/social/SocialMenuLayer.h"
#include "menus/social/StatisticsFigures.h"
#include "menus/social/StatisticsMenuLayer.h"
#include "services/data/LeaderboardTable.h"
#include "services/gamedata/GameDocuments.h"
#include "services/localisation/Localisation.h"
#include "services/social/AchievementBridge.h"
#include "services/social/AchievementCache.h"
#include "services/social/LeaderboardResult.h"
#include "tests/services/social/SocialTestPlatform.h"
#include "ui/reader/LayoutFileCache.h"
#include "ui/reader/LayoutReader.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Reads in binary mode, so the bytes come back unchanged. A file that can't be opened gives an
// empty string rather than an error.
std::string readSampleFile(const std::string& name) {
    std::ifstream in(std::string(QUILLOW_SAMPLE_DATA) + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The recording platform, answering completions from the achievement cache as the store platform does.
class CachePlatform : public RecordingSocialPlatform {
public:
    // The cache pointer is a global that may be null, so it is tested first. Without a cache no
    // achievement counts as completed.
    bool isAchievementCompleted(const std::string& id) override {
        return theAchievementCache && theAchievementCache->isCompleted(id);
    }
};

// Sets up the shared state the social screens read: texts, achievement definitions, sheet frames,
// cache, platform and totals. Each test then only adds its own figures or results, puts a layer
// into the scene and calls shoot.
class SocialScreensGlTest : public SceneGlTest {
protected:
    SocialScreensGlTest() : SceneGlTest(1280, 720) {}

    void SetUp() override {
        SceneGlTest::SetUp();
        if (HasFatalFailure())
            return;
        // Keeps the view's 16:9 shape at 640 points high: 1280 × 640 / 720 gives about 1137.8
        // points of width, so a point is equally long both ways.
        director()->getView()->setDesignSize(engine::Size(1280.0f * 640.0f / 720.0f, 640.0f));
        director()->setProjection(engine::Director::kProjection2D);
        engine::FileUtils::instance()->setSearchPaths({QUILLOW_SAMPLE_DATA});
        engine::ui::LayoutReader::resolutionScale = 1.0f;
        m_lang = readSampleFile("lang.json");
        loadLocalizations(m_lang.data(), m_lang.size());
        m_achievements = readSampleFile("achievements.xml");
        // The parser works inside this buffer and its nodes point into it, so the text is a member
        // that outlives the test body, and TearDown clears the document before the member goes.
        achievementDefinitionsDocument.parse<0>(m_achievements.data());
        addSheetFrames("UI Assets/UI-Assets.plist");
        // Comes before the table, the pointers and the totals are set, because a reset after them
        // could undo them.
        resetSocialState();
        buildLeaderboardTable();
        cache.setDefinitions(achievementDefinitionIds());
        theAchievementCache = &cache;
        theSocialPlatform = &platform;
        achievementTotal = static_cast<int32_t>(achievementDefinitionIds().size());
        for (const std::string& id : {std::string("day_1_dawn_cleared"), std::string("day_1_noon_cleared")})
            cache.setProgress(id, 100);
        // Counted after the two achievements reach 100, so that the global agrees with the cache.
        completedAchievementCount = cache.countCompleted();
        scene = engine::Scene::create();
        engine::LayerColor* backdrop = engine::LayerColor::create(engine::Color4B{46, 70, 96, 255});
        scene->addChild(backdrop);
        director()->runWithScene(scene);
    }
    // The base class is torn down first, while the frames, textures and file utilities its scene
    // may use still exist. The caches go afterwards, so that the next test loads its own.
    void TearDown() override {
        SceneGlTest::TearDown();
        resetSocialState();
        achievementDefinitionsDocument.clear();
        localizedTexts.clear();
        engine::ui::clearLayoutFileCache();
        engine::SpriteFrameCache::destroyInstance();
        engine::TextureCache::destroyInstance();
        engine::FileUtils::purgeFileUtils();
    }

    // Runs the slide-in, then writes the picture and checks that the window's centre is not the
    // backdrop's colour.
    void shoot(const std::string& name) {
        for (int i = 0; i < 40; ++i)
            frame();
        const golden::Image image = picture();
        // The folder is relative to the working directory, and one that already exists is no
        // error. The picture is written before the colour check, so a failing screen can still be
        // looked at.
        std::filesystem::create_directories("golden-actual");
        EXPECT_TRUE(golden::writePng("golden-actual/" + name + ".png", image));
        // Three bytes per pixel, rows one after another. At 1280 × 720 this is (360 × 1280 + 640)
        // × 3 = 1384320, the red byte of the middle pixel.
        const size_t centre = (static_cast<size_t>(image.height / 2) * image.width + image.width / 2) * 3;
        EXPECT_FALSE(image.rgb[centre] == 46 && image.rgb[centre + 1] == 70 && image.rgb[centre + 2] == 96)
            << name << ": the panel covers the middle";
    }

    engine::Scene* scene = nullptr;
    AchievementCache cache;
    CachePlatform platform;

private:
    std::string m_lang;
    std::string m_achievements;
};

TEST_F(SocialScreensGlTest, Statistics) {
    StatisticsFigures figures;
    figures.single = {.levels = 8,
                      .completed = 3,
                      .eggs = 5,
                      .clonesSaved = 41,
                      .skipped = 1,
                      .oneTry = 2,
                      .bestTicks = 5 * 5184000LL};
    figures.coop = {.levels = 4,
                    .completed = 1,
                    .eggs = 2,
                    .clonesSaved = 7,
                    .skipped = 0,
                    .oneTry = 1,
                    .bestTicks = 9000};
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds, so no unit of the play time is zero.
    figures.stats.counters[SaveStatsRecord::playSeconds] = 3725;
    figures.stats.counters[SaveStatsRecord::clonesSquashed] = 12;
    figures.achievementsCompleted = 2;
    figures.achievementsTotal = 10;
    figures.achievementDefinitions = 10;
    scene->addChildWithZAndTag(StatisticsMenuLayer::createWithFigures(nullptr, figures), 1, 19);
    shoot("social-statistics");
}

TEST_F(SocialScreensGlTest, AchievementsTable) {
    // Both achievements are completed but just this one is marked as notified, so the table has a
    // row in each state.
    cache.setNotified("day_1_noon_cleared", true);
    AchievementTableViewLayer* table = AchievementTableViewLayer::create(nullptr, false);
    table->setWorld(nullptr, false);
    scene->addChildWithZAndTag(table, 0, 1000);
    shoot("social-achievements");
}

TEST_F(SocialScreensGlTest, SocialMenuWithBothUsersOnTheBoard) {
    SocialMenuLayer* menu = SocialMenuLayer::create(nullptr, nullptr, false);
    scene->addChildWithZAndTag(menu, 0, 21);
    // Stores a finished download under the key made from table number, scope and count. Taking the
    // map entry by reference creates it when missing, and a result already there is replaced.
    auto fill = [](int32_t index, int32_t scope, int32_t count,
                   std::vector<std::pair<const char*, uint64_t>> rows) {
        std::unique_ptr<LeaderboardResult>& result =
            leaderboardResults[leaderboardRequestKey(leaderboardTable(index).number, scope, count)];
        result = std::make_unique<LeaderboardResult>();
        result->resize(static_cast<uint32_t>(rows.size()));
        result->count = static_cast<uint32_t>(rows.size());
        // The total stays 2 even where a single row is returned: it is set apart from the number
        // of rows in this answer.
        result->total = 2;
        for (size_t i = 0; i < rows.size(); ++i) {
            result->rows[i].rank = static_cast<int32_t>(i + 1);
            // Table 22 rises with the rank, 83456 then 84456, while the others fall, 120 then 90.
            result->rows[i].score =
                index == 22 ? 83456 + 1000 * static_cast<int32_t>(i) : 120 - 30 * static_cast<int32_t>(i);
            // The copy fills the rest of the 256 bytes with zeros, so these short names end
            // properly.
            std::strncpy(result->rows[i].name.data(), rows[i].first, 256);
            result->rows[i].userId = rows[i].second;
        }
    };
    // Three answers per table, each under its own scope and count. A lookup with another pair
    // would not find them.
    for (int32_t index : {0, 1, 22}) {
        fill(index, 0, 2, {{"Wren", 2}, {"Me", 7}});
        fill(index, 1, 1, {{"Me", 7}});
        fill(index, 3, 5, {{"Me", 7}});
    }
    // Called after the results are in place, as the menu is told here that scores have arrived.
    menu->onScoresDownloaded(0, 0, 2, false);
    shoot("social-menu");
}

TEST_F(SocialScreensGlTest, LeaderboardView) {
    // The key must be the one the view looks up for table 0, or the prepared rows would not be
    // found.
    std::unique_ptr<LeaderboardResult>& result = leaderboardResults[leaderboardRequestKey(0, 1, 10)];
    result = std::make_unique<LeaderboardResult>();
    result->resize(4);
    result->count = 4;
    result->total = 4;
    const char* names[] = {"Wren", "Me", "Ash", "Rowan"};
    for (int i = 0; i < 4; ++i) {
        // Ranks start at 1 and the scores fall by 40: 300, 260, 220, 180.
        result->rows[i].rank = i + 1;
        result->rows[i].score = 300 - 40 * i;
        std::strncpy(result->rows[i].name.data(), names[i], 256);
    }
    scene->addChild(LeaderboardViewLayer::create(nullptr, 0, 0));
    shoot("social-leaderboard-view");
}

} // namespace
