// The banners over the sample data set: the queue and the motion with the frame time given, the
// content of each kind (defaults, hidden achievements, locked rows, long descriptions), the launch
// rule, the synchronisation banner, and pictures of a banner and of a locked row.
#include "tests/support/NullSound.h"
#include "tests/support/SceneGlTest.h"

#include "engine/core/containers/Array.h"
#include "engine/core/gl/GLProgram.h"
#include "engine/core/gl/ShaderCache.h"
#include "engine/core/gl/ShaderSources.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/textures/TextureCache.h"
#include "save/banners/NotificationLayer.h"
#include "services/localisation/Localisation.h"
#include "services/start/StartState.h"
#include "services/util/GameFiles.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Borrowed pointers to the children of one banner, sorted by type. Nothing here retains them, so
// they are good for as long as the layer they came from is alive.
struct BannerParts {
    std::vector<engine::LabelBMFont*> labels; // title, subtitle
    std::vector<engine::Sprite*> sprites;     // icon, then the badge
    engine::LayerColor* strip = nullptr;
};

// Sorts the direct children by dynamic type and keeps the order of the child list inside each
// vector, so labels[0] is the title because it comes before the subtitle there. A layer without a
// child list gives empty vectors and a null strip; with several colour layers the last one would
// win.
BannerParts partsOf(engine::Node* layer) {
    BannerParts parts;
    if (!layer->getChildren())
        return parts;
    for (engine::Object* object : *layer->getChildren()) {
        if (auto* label = dynamic_cast<engine::LabelBMFont*>(object))
            parts.labels.push_back(label);
        else if (auto* sprite = dynamic_cast<engine::Sprite*>(object))
            parts.sprites.push_back(sprite);
        else if (auto* strip = dynamic_cast<engine::LayerColor*>(object))
            parts.strip = strip;
    }
    return parts;
}

class NotificationLayerGlTest : public SceneGlTest {
public:
    explicit NotificationLayerGlTest(int width = 480, int height = 160) : SceneGlTest(width, height) {}

    void SetUp() override {
        SceneGlTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // asked for here before more is built on a scene that may not exist.
        if (HasFatalFailure())
            return;
        sound = std::make_unique<NullSound>(std::string(QUILLOW_SAMPLE_DATA) + "/");
        ASSERT_TRUE(sound->data().load());
        sound->data().initSound();
        size_t size = 0;
        // readWholeFile hands over an array that the caller frees with delete[]; the size goes
        // along with the text to the parser.
        char* text = readWholeFile("lang.json", &size);
        ASSERT_NE(text, nullptr);
        ASSERT_TRUE(loadLocalizations(text, size));
        delete[] text;
        engine::SpriteFrameCache::instance()->addFramesFromFile("UI Assets/UI-Assets.plist");
        addGreyProgram();
        // The launch flag and the queue are globals that outlive a test. With the flag false,
        // showUnlockedAchievement drops its request, and a request left in the queue would mix
        // with those of the next test.
        launchFinished = true;
        notificationQueue().clear();
        scene = engine::Scene::create();
        director()->runWithScene(scene);
        frame();
    }
    // Empties the queue and takes the overlay off the director before the base class tears the
    // scene down. The start state and the localised texts are reset as well, because tests change
    // them: one clears launchFinished, another overwrites two texts.
    void TearDown() override {
        notificationQueue().clear();
        director()->setOverlayNode(nullptr);
        SceneGlTest::TearDown();
        resetStartState();
        resetLocalizations();
        sound.reset();
    }

    // The grey program that the game's render state builds from the sample data's fragment file.
    static void addGreyProgram() {
        size_t size = 0;
        char* text = readWholeFile("shaders/death.fsh", &size);
        ASSERT_NE(text, nullptr);
        // The copy is made with the exact size, and c_str() then supplies the terminating zero
        // that the shader source needs.
        const std::string fragment(text, size);
        delete[] text;
        auto* program = new engine::GLProgram();
        ASSERT_TRUE(program->initWithSources(engine::PositionTextureColorVert, fragment.c_str()));
        // Attribute locations take effect at the next link, so they are bound before it: position
        // 0, colour 1, texture coordinate 2. Uniform locations exist only after linking, which is
        // why updateUniforms comes last.
        program->bindAttribute("a_position", 0);
        program->bindAttribute("a_texCoord", 2);
        program->bindAttribute("a_color", 1);
        ASSERT_TRUE(program->link());
        program->updateUniforms();
        // The cache finds the program under this name later, in the locked row test. The release
        // gives up the reference that came with new and leaves the program to the cache.
        engine::ShaderCache::instance()->addProgram(program, "ShaderDeath");
        program->release();
    }

    // The cast is unchecked, so it holds as long as the overlay is a notification layer. Without
    // an overlay it gives null, which the tests read as "no banner shows".
    static NotificationLayer* overlay() {
        return static_cast<NotificationLayer*>(director()->getOverlayNode());
    }
    // Counts the recorded voice starts with project id 132. Every test builds its own NullSound in
    // SetUp, so the count covers one test: three banners shown in turn give 3.
    int32_t appearSounds() const {
        int32_t n = 0;
        for (const platform::VoiceStart& start : sound->backend->starts)
            n += start.projectId == 132 ? 1 : 0;
        return n;
    }

    std::unique_ptr<NullSound> sound;
    engine::Scene* scene = nullptr;
};

// The first call gets a layer back; the two made while it shows get null and wait in the queue.
// The frames are then stepped by hand, and a change of the overlay's text marks the moment the
// next banner takes over, so the three texts have to differ.
TEST_F(NotificationLayerGlTest, RequestsWhileABannerShowsFollowInOrderAboutSixAndAQuarterSecondsApart) {
    const float dt = 1.0f / 60.0f;
    ASSERT_NE(NotificationLayer::show(0, "100_clones_saved", 480.0f), nullptr);
    for (int i = 0; i < 20; ++i)
        frame(dt);
    EXPECT_EQ(NotificationLayer::show(0, "30_eggs_collected", 480.0f), nullptr);
    for (int i = 0; i < 20; ++i)
        frame(dt);
    EXPECT_EQ(NotificationLayer::show(3, "A new pack", 480.0f), nullptr);
    EXPECT_EQ(notificationQueue().size(), 2u);

    struct Shown {
        std::string text;
        int frame;
    };
    std::vector<Shown> shown{{overlay()->text(), 0}};
    // The bound is 1200 frames, or 20 s. Three banners of 6.25 s less the 40 frames already run
    // need about 18.1 s, so the loop normally ends because the overlay is gone.
    for (int i = 1; i <= 60 * 20 && overlay(); ++i) {
        frame(dt);
        // The overlay is asked for again because the frame just run may have removed the last
        // banner.
        if (overlay() && overlay()->text() != shown.back().text)
            shown.push_back({overlay()->text(), i});
    }
    EXPECT_EQ(overlay(), nullptr) << "the last one leaves too";
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1].text, "30_eggs_collected");
    EXPECT_EQ(shown[2].text, "A new pack");
    EXPECT_TRUE(notificationQueue().empty());
    // The first banner had shown for 40 frames when the counting began; each shows 6.25 s.
    EXPECT_NEAR((shown[1].frame + 40) * dt, 6.25f, 2.5f * dt);
    // 6.25 s are 375 frames at 1/60 s, so the second banner is expected near i = 335 and the third
    // 375 frames later, each within two and a half frames.
    EXPECT_NEAR((shown[2].frame - shown[1].frame) * dt, 6.25f, 2.5f * dt);
    EXPECT_EQ(appearSounds(), 3);
}

TEST_F(NotificationLayerGlTest, SlidesInOverHalfASecondHoldsUntilSixAndLeavesBelowHalfWayBack) {
    NotificationLayer* banner = NotificationLayer::show(0, "100_clones_saved", 480.0f);
    ASSERT_NE(banner, nullptr);
    // The test reads the banner after it has left the overlay, so it holds a reference of its own
    // until the table is done.
    banner->retain();
    EXPECT_FLOAT_EQ(banner->startPosition().y, 160.0f);
    // The view is 160 points high and the strip 96, so the resting place is 160 - 96 = 64.
    EXPECT_FLOAT_EQ(banner->targetPosition().y, 64.0f);
    // Steps of 1/16 s: the position after the update that starts at t, or gone.
    struct Row {
        float t;
        float progress; // < 0: gone
    } rows[] = {{0.0f, 0.0f}, {0.25f, 0.5f},   {0.5f, 1.0f},  {3.0f, 1.0f},
                {6.0f, 1.0f}, {6.125f, 0.75f}, {6.25f, 0.5f}, {6.3125f, -1.0f}};
    size_t row = 0;
    for (int step = 0; row < std::size(rows); ++step) {
        const float t = static_cast<float>(step) / 16.0f;
        banner->update(1.0f / 16.0f);
        // Multiples of 1/16 are exact in a float, so comparing for equality is sound here. A row
        // time that is not such a multiple would never match, and the loop would not end.
        if (t != rows[row].t)
            continue;
        const Row& r = rows[row++];
        if (r.progress < 0.0f) {
            EXPECT_EQ(overlay(), nullptr) << t;
            EXPECT_FALSE(banner->isRunning()) << t;
        } else {
            EXPECT_EQ(overlay(), banner) << t;
            EXPECT_NEAR(banner->getPosition().y, 160.0f - std::pow(r.progress, 4.0f) * 96.0f, 1e-3f) << t;
            EXPECT_FLOAT_EQ(banner->getPosition().x, 0.0f);
        }
    }
    banner->release();

    NotificationLayer* next = NotificationLayer::show(0, "100_clones_saved", 480.0f);
    ASSERT_NE(next, nullptr);
    next->update(5.0f);
    EXPECT_FLOAT_EQ(next->elapsed(), 0.1f) << "a long frame counts as a tenth of a second";
}

TEST_F(NotificationLayerGlTest, ContentByKindAndAchievement) {
    const std::string secret = "achievements/secret_achievement.png";
    // One row per kind of content. An unknown achievement id and kind 1 fall back to the general
    // texts without an icon, and the hidden achievement shows its real title and description only
    // when unlocked. The order matters: kind 3 comes before kind 4, so that the check of
    // lastNotificationSheet after the loop sees the name cleared again.
    struct Case {
        int32_t kind;
        std::string text;
        bool unlocked;
        std::string title, subtitle;
        std::string iconFrame; // empty: no icon
    } cases[] = {
        {0, "no_such_achievement", true, "CONGRATULATIONS!", "ACHIEVEMENT UNLOCKED", ""},
        {0, "100_clones_saved", true, "100 Saved", "Bring 100 clones to the exit",
         "achievements/achievement_18.png"},
        {0, "flaw_original_clony", true, "Flawless Original", "Finish a level without losing the first clone",
         secret},
        {0, "flaw_original_clony", false, "HIDDEN ACHIEVEMENT", "Keep the first one safe", secret},
        {2, "New multiplayer levels unlocked", true, "CONGRATULATIONS!", "New multiplayer levels unlocked",
         "notify/notify_mplevel.png"},
        {3, "DAY_2_UNLOCKED", true, "CONGRATULATIONS!", "A new level pack is open: the second day",
         "notify/notify_pack-dayii.png"},
        {4, "All in step", true, "PROGRESS SYNCHRONISED", "All in step", ""},
        {1, "whatever", true, "CONGRATULATIONS!", "ACHIEVEMENT UNLOCKED", ""},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.kind) + " " + c.text;
        NotificationLayer* row = NotificationLayer::create(c.kind, c.text, false, c.unlocked, false, 560.0f);
        ASSERT_NE(row, nullptr) << what;
        const BannerParts parts = partsOf(row);
        ASSERT_EQ(parts.labels.size(), 2u) << what;
        EXPECT_EQ(parts.labels[0]->getText(), c.title) << what;
        EXPECT_EQ(parts.labels[1]->getText(), c.subtitle) << what;
        if (c.iconFrame.empty()) {
            EXPECT_TRUE(parts.sprites.empty()) << what;
        } else {
            ASSERT_EQ(parts.sprites.size(), 1u) << what;
            // Looked up after the row is made, so that a sheet loaded by the row itself is in the
            // cache by now.
            engine::SpriteFrame* frame = engine::SpriteFrameCache::instance()->findFrame(c.iconFrame);
            ASSERT_NE(frame, nullptr) << what;
            EXPECT_TRUE(parts.sprites[0]->isFrameDisplayed(frame)) << what;
        }
        EXPECT_EQ(director()->getOverlayNode(), nullptr) << "a row is left to its screen";
    }
    EXPECT_EQ(lastNotificationSheet, "") << "the synchronisation banner forgets the pack's sheet";
    NotificationLayer::create(2, "x", false, true, false, 560.0f);
    EXPECT_EQ(lastNotificationSheet, "notify/notify_mplevel.plist");
}

// Frames and textures live in separate caches, so both are probed: dropping the frames alone would
// leave the texture of the secret sheet in memory.
TEST_F(NotificationLayerGlTest, AchievementSheetsComeAndGoWithTheirTextures) {
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::instance();
    const char* const probes[] = {"achievements/achievement_00.png", "achievements/achievement_18.png",
                                  "achievements/achievement_73.png", "achievements/secret_achievement.png"};
    NotificationLayer::preloadAchievementSheets();
    for (const char* probe : probes)
        EXPECT_NE(frames->findFrame(probe), nullptr) << probe;
    EXPECT_NE(engine::TextureCache::instance()->findTexture("achievements/secret.png"), nullptr);
    NotificationLayer::unloadAchievementSheets();
    for (const char* probe : probes)
        EXPECT_EQ(frames->findFrame(probe), nullptr) << probe;
    EXPECT_EQ(engine::TextureCache::instance()->findTexture("achievements/secret.png"), nullptr);
}

// The same achievement is built locked and unlocked. Locked means half brightness (128 of 255) for
// the labels and the icon plus the grey program for the icon; the badge has the same look in both.
TEST_F(NotificationLayerGlTest, LockedRowIsGreyWithTheDeathProgramAndCarriesTheBadge) {
    engine::GLProgram* grey = engine::ShaderCache::instance()->findProgram("ShaderDeath");
    for (bool unlocked : {false, true}) {
        NotificationLayer* row =
            NotificationLayer::create(0, "100_clones_saved", false, unlocked, true, 560.0f);
        ASSERT_NE(row, nullptr);
        const BannerParts parts = partsOf(row);
        const uint8_t shade = unlocked ? 255 : 128;
        for (engine::LabelBMFont* label : parts.labels)
            EXPECT_EQ(label->getColor().r, shade) << unlocked;
        ASSERT_EQ(parts.sprites.size(), 2u);
        engine::Sprite* icon = parts.sprites[1]; // the badge went in first, at z 2
        engine::Sprite* badge = parts.sprites[0];
        // The badge is known by its z order and not by its place among the children, so the test
        // holds whether or not the list has been sorted by z.
        if (badge->getZOrder() != 2)
            std::swap(icon, badge);
        EXPECT_EQ(icon->getColor().g, shade);
        // Checks both directions at once: the locked icon must use the grey program and the
        // unlocked one must not.
        EXPECT_EQ(icon->getShaderProgram() == grey, !unlocked);
        EXPECT_EQ(badge->getZOrder(), 2);
        EXPECT_TRUE(
            badge->isFrameDisplayed(engine::SpriteFrameCache::instance()->findFrame("UI Assets/new.png")));
        EXPECT_FLOAT_EQ(badge->getScale(), 0.4f);
        EXPECT_FLOAT_EQ(badge->getAnchorPoint().x, 1.0f);
        // With the anchor at x = 1 the position is the badge's right edge. For an icon centred on
        // its own position, the badge ends half a point beyond the icon's right edge: an icon 60
        // wide at x = 40 puts it at 70.5.
        EXPECT_FLOAT_EQ(badge->getPosition().x,
                        icon->getPosition().x + icon->getContentSize().width * 0.5f + 0.5f);
    }
}

TEST_F(NotificationLayerGlTest, LongDescriptionIsScaledTo450PointsAndTheTitleNever) {
    // At the usual scale of 0.38 the limit of 450 is passed once the unscaled text is wider than
    // about 1184 points, which eighty letters reach at 14.8 points each. The title gets the same
    // text to show that it keeps 0.65 and runs past 450.
    const std::string longText(80, 'W');
    localizedTexts[localizationKeyHash("ACH_NOT_ALONE")][0] = longText;
    localizedTexts[localizationKeyHash("ACH_NOT_ALONE_DESC")][0] = longText;
    NotificationLayer* row = NotificationLayer::create(0, "not_alone", false, true, false, 560.0f);
    ASSERT_NE(row, nullptr);
    const BannerParts parts = partsOf(row);
    ASSERT_EQ(parts.labels.size(), 2u);
    EXPECT_NEAR(parts.labels[1]->getBoundingBox().size.width, 450.0f, 0.01f);
    EXPECT_LT(parts.labels[1]->getScale(), 0.38f);
    EXPECT_FLOAT_EQ(parts.labels[0]->getScale(), 0.65f);
    EXPECT_GT(parts.labels[0]->getBoundingBox().size.width, 450.0f);

    // A short one keeps its scale.
    NotificationLayer* shortRow =
        NotificationLayer::create(0, "100_clones_saved", false, true, false, 560.0f);
    EXPECT_FLOAT_EQ(partsOf(shortRow).labels[1]->getScale(), 0.38f);
}

TEST_F(NotificationLayerGlTest, UnlockedAchievementsShowOnlyOnceTheLaunchHasFinished) {
    // A request made before the end of the launch is dropped, not kept for later: the queue stays
    // empty and no sound starts. The same call after the launch shows at once, as wide as the
    // view.
    launchFinished = false;
    NotificationLayer::showUnlockedAchievement("100_clones_saved");
    EXPECT_EQ(overlay(), nullptr);
    EXPECT_TRUE(notificationQueue().empty());
    EXPECT_EQ(appearSounds(), 0);

    launchFinished = true;
    NotificationLayer::showUnlockedAchievement("100_clones_saved");
    ASSERT_NE(overlay(), nullptr);
    EXPECT_EQ(overlay()->text(), "100_clones_saved");
    EXPECT_FLOAT_EQ(overlay()->width(), 480.0f);
    EXPECT_EQ(appearSounds(), 1);
}

// The factor 0.65 applies to the whole banner: the strip is 96 * 0.65 = 62.4 high, it rests at 160
// - 62.4 = 97.6, and the title's own scale of 0.65 becomes 0.4225.
TEST_F(NotificationLayerGlTest, SynchronisationBannerIsLowerAndSilent) {
    NotificationLayer::showCloudSynced();
    NotificationLayer* banner = overlay();
    ASSERT_NE(banner, nullptr);
    EXPECT_FLOAT_EQ(banner->heightScale(), 0.65f);
    EXPECT_FALSE(banner->hasSound());
    EXPECT_EQ(appearSounds(), 0);
    const BannerParts parts = partsOf(banner);
    ASSERT_NE(parts.strip, nullptr);
    EXPECT_FLOAT_EQ(parts.strip->getContentSize().height, 96.0f * 0.65f);
    EXPECT_FLOAT_EQ(parts.strip->getContentSize().width, 480.0f);
    EXPECT_FLOAT_EQ(banner->targetPosition().y, 160.0f - 96.0f * 0.65f);
    ASSERT_EQ(parts.labels.size(), 2u);
    EXPECT_EQ(parts.labels[0]->getText(), "PROGRESS SYNCHRONISED");
    EXPECT_EQ(parts.labels[1]->getText(), "Your progress now matches the cloud copy");
    EXPECT_FLOAT_EQ(parts.labels[0]->getScale(), 0.65f * 0.65f);
}

TEST_F(NotificationLayerGlTest, PictureOfAnAchievementBannerOverTheScene) {
    scene->addChild(engine::LayerColor::create(engine::Color4B{60, 110, 170, 255}));
    ASSERT_NE(NotificationLayer::show(0, "100_clones_saved", 480.0f), nullptr);
    // Sixty frames make one second, which is past the half second of sliding in and well before
    // the leaving at six, so the picture shows the banner at rest.
    for (int i = 0; i < 60; ++i)
        frame(1.0f / 60.0f);
    EXPECT_TRUE(golden::matchesGolden("notification_banner_achievement", picture()));
}

// Rows as the achievements screen lays them out, one under the other.
class NotificationRowGlTest : public NotificationLayerGlTest {
public:
    // Rows 560 wide placed at x = 20 leave 20 points free on both sides of a view of 600.
    NotificationRowGlTest() : NotificationLayerGlTest(600, 200) {}
};

TEST_F(NotificationRowGlTest, PictureOfALockedRowAboveAnUnlockedOneBothWithTheBadge) {
    scene->addChild(engine::LayerColor::create(engine::Color4B{30, 30, 40, 255}));
    // The first element names the tuple type, so the second can be a plain braced list. With
    // strips 96 high, the rows at y = 4 and y = 100 touch without overlapping and leave 4 points
    // at the top and at the bottom.
    for (auto [id, unlocked, y] :
         {std::tuple{"100_clones_saved", false, 100.0f}, {"30_eggs_collected", true, 4.0f}}) {
        NotificationLayer* row = NotificationLayer::create(0, id, false, unlocked, true, 560.0f);
        ASSERT_NE(row, nullptr);
        // With the anchor at zero the position given is the row's lower left corner.
        row->setAnchorPoint(engine::Point(0.0f, 0.0f));
        row->setPosition(engine::Point(20.0f, y));
        scene->addChild(row);
    }
    frame();
    EXPECT_TRUE(golden::matchesGolden("notification_rows_locked_and_unlocked", picture()));
}

} // namespace
