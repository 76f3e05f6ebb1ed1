// The level-end overlay's progress map: the rings of the packs with their order, radii, dot angles
// and opacities over small level lists of our own, the finished level's pulse, glow, cue and trail
// driven by an injected frame time, and how long the map stays.
#include "GameSceneFixture.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/scene/sprites/Sprite.h"
#include "play/screens/LevelEndOverlay.h"
#include "save/progress/SaveManager.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"
#include "services/levels/LevelDatabase.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Four single-player packs: pack 0 of five levels (1 to 5), pack 1 of three (11 to 13), pack 2 of
// forty (201 to 240, ten per time of day) and pack 3 of four (31 to 34); four co-op packs and one
// multiplayer pack.
std::string fourPackList() {
    // The ids run on over the times of day: t = 2 and i = 9 give level 230, the last of dusk. No
    // id occurs twice in the lists, so a level number points to a single pack.
    std::string forty;
    const char* times[] = {"dawn", "day", "dusk", "night"};
    for (int t = 0; t < 4; ++t) {
        forty += std::string("<") + times[t] + ">";
        for (int i = 0; i < 10; ++i)
            forty += "<level id=\"" + std::to_string(201 + t * 10 + i) + "\"/>";
        forty += std::string("</") + times[t] + ">";
    }
    return R"(<levels><sp_levels>
      <pack id="0"><dawn><level id="1"/><level id="2"/><level id="3"/></dawn><day><level id="4"/><level id="5"/></day></pack>
      <pack id="1"><dawn><level id="11"/><level id="12"/><level id="13"/></dawn></pack>
      <pack id="2">)" +
           forty + R"(</pack>
      <pack id="3"><dawn><level id="31"/><level id="32"/><level id="33"/><level id="34"/></dawn></pack>
    </sp_levels><coop_levels>
      <pack id="0"><dawn><level id="101"/><level id="102"/></dawn></pack>
      <pack id="1"><dawn><level id="111"/><level id="112"/><level id="113"/></dawn></pack>
      <pack id="2"><dawn><level id="121"/></dawn></pack>
      <pack id="3"><dawn><level id="131"/><level id="132"/></dawn></pack>
    </coop_levels><mp_levels>
      <pack id="0"><dawn><level id="301"/></dawn></pack>
    </mp_levels></levels>)";
}

// The downloaded list: one online pack (6) of six levels.
const char* const kOnlineList = R"(<online_levels><sp_levels>
  <pack id="6"><dawn><level id="1000001"/><level id="1000002"/><level id="1000003"/><level id="1000004"/>
  <level id="1000005"/><level id="1000006"/></dawn></pack>
</sp_levels></online_levels>)";

constexpr float kPi = std::numbers::pi_v<float>;

// Holds the level lists and the saved progress that the overlay reads. Both are reached through
// pointers set outside the fixture, so SetUp connects them and TearDown must disconnect them
// before the members go.
class LevelEndMapGlTest : public GameSceneFixture {
public:
    // The size is a parameter so that a derived fixture can ask for a larger window.
    explicit LevelEndMapGlTest(int width = kWidth, int height = kHeight) : GameSceneFixture(width, height) {}

    void SetUp() override {
        GameSceneFixture::SetUp();
        // A fatal failure in the base set-up only leaves that function, so it has to be checked
        // here before anything it should have made is used.
        if (HasFatalFailure())
            return;
        useLevelList(fourPackList());
        LevelEndOverlay::progress = &progress;
        // Pack 0: the first two done; pack 1 all done; pack 3 the first two; pack 2 none.
        for (int32_t id : {1, 2, 11, 12, 13, 31, 32})
            complete(id);
    }
    void TearDown() override {
        // The pointer is static and would outlive the save manager, which is a member of this
        // fixture.
        LevelEndOverlay::progress = nullptr;
        // The provider captures this fixture and returns a node of its document, so it must not
        // stay registered after the test.
        setOnlineLevelsProvider(nullptr);
        // The nodes point into levelsText, so they are dropped while that text still exists.
        levelsDocument.clear();
        GameSceneFixture::TearDown();
    }

    void useLevelList(const std::string& text) {
        // The parser works inside the text it is given and its nodes keep pointing there. The text
        // is therefore copied into a member, which has to stay unchanged until the next parse.
        levelsText = text;
        levelsDocument.clear();
        levelsDocument.parse<0>(levelsText.data());
    }
    void useOnlineList() {
        // The literal is constant and the parser writes into its input, so it needs this copy.
        onlineText = kOnlineList;
        online.parse<0>(onlineText.data());
        setOnlineLevelsProvider([this] { return rootElement(&online); });
    }
    void complete(int32_t id) {
        progress.setLevelRecord(id, SaveLevelRecord{.flags = levelCompleted | levelPlayed});
    }

    // An overlay for the level just finished in the mode, on the HUD's place.
    LevelEndOverlay* finish(int32_t levelId, int32_t mode = 0, bool showMap = true) {
        // The overlay gets the level and mode only through the world, so both are set before it is
        // created.
        world->m_level->levelNumber = levelId;
        world->levelInfo()->setMode(gameModeFrom(mode));
        LevelEndOverlay* overlay = LevelEndOverlay::create(world, showMap);
        if (overlay)
            scene->addChildWithZ(overlay, 50);
        return overlay;
    }
    // Moves the overlay to t seconds and lets it draw that moment.
    static void runTo(LevelEndOverlay* overlay, float t) {
        // update() takes a step, not a time, so the difference to the elapsed time is passed: from
        // 2.25 to 2.4 this is 0.15. Times must rise within one overlay. The second call adds no
        // time and only lets the state of that moment show.
        overlay->update(t - overlay->elapsed());
        overlay->update(0.0f);
    }
    // The order is that of the rings from the innermost outwards.
    static std::vector<int32_t> packsOf(const LevelEndOverlay* overlay) {
        std::vector<int32_t> ids;
        for (const LevelMapRing& ring : overlay->rings())
            ids.push_back(ring.packId);
        return ids;
    }
    static std::vector<int32_t> opacities(const LevelMapRing& ring) {
        std::vector<int32_t> values;
        for (const LevelMapDot& dot : ring.dots)
            values.push_back(dot.opacity);
        return values;
    }
    int32_t soundsOf(int32_t id) {
        int32_t n = 0;
        for (const platform::VoiceStart& start : sound->backend->starts)
            n += start.projectId == id ? 1 : 0;
        return n;
    }

    SaveManager progress;
    std::string levelsText;
    std::string onlineText;
    rapidxml::xml_document<char> online;
};

// Each ring lies 50 outside the one before. Single player starts at 75, so its five rings have
// radii from 75 to 275; co-op starts at 125. The multiplayer case shows four rings although the
// list has a single multiplayer pack.
TEST_F(LevelEndMapGlTest, RingsFollowThePackOrderWithTheirRadii) {
    start();
    struct Case {
        const char* name;
        int32_t level;
        int32_t mode;
        bool onlineLevels;
        std::vector<int32_t> packs;
        float firstRadius;
    } cases[] = {
        {"single player: the placeholder as pack 4", 3, 0, false, {2, 3, 0, 1, 4}, 75.0f},
        {"single player with downloaded levels: the online pack", 3, 0, true, {2, 3, 0, 1, 6}, 75.0f},
        {"co-op: its own packs, nothing after them", 112, 2, true, {2, 3, 0, 1}, 125.0f},
        {"multiplayer: no placeholder", 301, 1, false, {2, 3, 0, 1}, 75.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the online list of the case before, so that only cases asking for it see pack 6.
        setOnlineLevelsProvider(nullptr);
        if (c.onlineLevels)
            useOnlineList();
        LevelEndOverlay* overlay = finish(c.level, c.mode);
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(packsOf(overlay), c.packs);
        for (size_t i = 0; i < overlay->rings().size(); ++i)
            EXPECT_FLOAT_EQ(overlay->rings()[i].radius, c.firstRadius + 50.0f * static_cast<float>(i)) << i;
        // Takes the overlay down so that the next case has the scene to itself.
        overlay->removeFromParentWithCleanup(true);
    }
}

// The full order is 2, 3, 0, 1. Packs that are missing are skipped without moving the others, and
// the placeholder still comes last: packs 0 to 2 give 2, 0, 1, 4. Even an empty list, in which the
// finished level cannot be found, must give an overlay with the placeholder's ring.
TEST_F(LevelEndMapGlTest, FewerThanFourPacksKeepTheOrderOfThosePresent) {
    start();
    struct Case {
        const char* list;
        std::vector<int32_t> packs;
    } cases[] = {
        {R"(<levels><sp_levels><pack id="0"><dawn><level id="1"/><level id="2"/></dawn></pack></sp_levels></levels>)",
         {0, 4}},
        {R"(<levels><sp_levels><pack id="0"><dawn><level id="1"/></dawn></pack>
            <pack id="1"><dawn><level id="11"/></dawn></pack><pack id="2"><dawn><level id="21"/></dawn></pack>
            </sp_levels></levels>)",
         {2, 0, 1, 4}},
        {R"(<levels><sp_levels></sp_levels></levels>)", {4}},
    };
    for (const Case& c : cases) {
        useLevelList(c.list);
        LevelEndOverlay* overlay = finish(1);
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(packsOf(overlay), c.packs) << c.list;
        overlay->removeFromParentWithCleanup(true);
    }
}

TEST_F(LevelEndMapGlTest, DotsSitOnTheirAnglesWithThePortalAtTheTop) {
    start();
    LevelEndOverlay* overlay = finish(3);
    ASSERT_NE(overlay, nullptr);
    const engine::Size view = engine::engineWindowSize();
    // Third from the inside, so its radius is 75 + 2 * 50 = 175, the number used in the positions
    // below.
    const LevelMapRing& ring = overlay->rings()[2]; // pack 0, five levels
    ASSERT_EQ(ring.dots.size(), 5u);
    // A total of 0.1 radians is kept free around the top, half on each side, and the rest is
    // shared by the five levels.
    const float step = (2.0f * kPi - 0.1f) / 5.0f;
    for (int32_t j = 0; j < 5; ++j) {
        // The dots run clockwise from the top. The first is at pi / 2 - 0.05 - 1.2366, about
        // 0.284. The formula would put the last one 0.05 beside the top, but as the portal it sits
        // exactly on it.
        const float angle = j == 4 ? kPi / 2.0f : kPi / 2.0f - 0.05f - static_cast<float>(j + 1) * step;
        EXPECT_NEAR(ring.dots[j].position.x, view.width / 2.0f + 175.0f * std::cos(angle), 1e-3f) << j;
        EXPECT_NEAR(ring.dots[j].position.y, view.height / 2.0f + 175.0f * std::sin(angle), 1e-3f) << j;
        EXPECT_EQ(ring.dots[j].portal, j == 4) << j;
    }
    // The sprites carry the dots' tags over all rings: pack 0 starts after the 40 + 4 dots before it.
    EXPECT_EQ(overlay->firstDotTag(), 44);
    // Pack 0 begins at tag 44 and its portal is the fifth dot, hence 48. The finished level 3 is
    // at position 2, which gives tag 46 for the current dot.
    auto* portal = dynamic_cast<engine::Sprite*>(overlay->findChildByTag(48));
    ASSERT_NE(portal, nullptr);
    EXPECT_NEAR(portal->getPosition().y, view.height / 2.0f + 175.0f, 1e-3f);
    EXPECT_EQ(overlay->currentDot(), overlay->findChildByTag(46));
    ASSERT_NE(overlay->glow(), nullptr);
    EXPECT_FLOAT_EQ(overlay->glow()->getPosition().x, overlay->currentDot()->getPosition().x);
    EXPECT_FLOAT_EQ(overlay->glow()->getPosition().y, overlay->currentDot()->getPosition().y);
    EXPECT_EQ(overlay->glow()->getOpacity(), 0);
}

// In a pack without the finished level, done levels show 255 and the fade begins after the last
// one reached. In the finished level's pack it begins at the current dot. The last dot is the
// portal, which stays at 40 until the whole pack is done. The fade falls by 4 per dot in the
// forty-level pack and by 10 in the small ones.
TEST_F(LevelEndMapGlTest, DotOpacitiesByProgressAndDistance) {
    start();
    useOnlineList();
    // Online: 1000001 and 1000003 done, so the pack's reach is 3.
    complete(1000001);
    // Level 1000002 is left open on purpose: it lies behind the reach, so it must show 40 and not
    // the 255 of its neighbours.
    complete(1000003);
    LevelEndOverlay* overlay = finish(3); // pack 0, position 2
    ASSERT_NE(overlay, nullptr);
    ASSERT_EQ(overlay->rings().size(), 5u);
    std::vector<int32_t> forty(40, 0);
    // Gives 40, 36 and so on down to 4 at the tenth dot; the remaining ones stay at 0.
    for (int32_t j = 0; j < 10; ++j)
        forty[j] = 40 - 4 * j; // no level reached: fading by 4 over ten dots
    forty[39] = 40;            // the portal
    struct Case {
        const char* name;
        size_t ring;
        std::vector<int32_t> expected;
    } cases[] = {
        {"forty levels, none reached", 0, forty},
        {"two of four reached: the next one past the fade's start", 1, {255, 255, 50, 40}},
        {"the finished level's pack: behind bright, the current dim, ahead fading by 10",
         2,
         {255, 255, 40, 30, 40}},
        {"every level reached, the portal too", 3, {255, 255, 255}},
        {"online: done levels bright wherever they are, open ones behind dim", 4, {255, 40, 255, 50, 40, 40}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(opacities(overlay->rings()[c.ring]), c.expected) << c.name;
    // The sprites show the same opacities.
    EXPECT_EQ(static_cast<engine::Sprite*>(overlay->findChildByTag(47))->getOpacity(), 30);
    // Tag 47 is the fourth dot of pack 0, just ahead of the current one. Tag 5 is the sixth dot of
    // the innermost ring: 40 - 4 * 5 = 20.
    EXPECT_EQ(static_cast<engine::Sprite*>(overlay->findChildByTag(5))->getOpacity(), 20);
}

TEST_F(LevelEndMapGlTest, OnlinePackAndPlaceholderRings) {
    start();
    // Without downloaded levels: forty dim dots fading by 4.
    LevelEndOverlay* placeholder = finish(3);
    ASSERT_NE(placeholder, nullptr);
    const LevelMapRing& ring = placeholder->rings().back();
    EXPECT_EQ(ring.packId, 4);
    // The placeholder counts as an online ring even though no level has been downloaded.
    EXPECT_TRUE(ring.online);
    ASSERT_EQ(ring.dots.size(), 40u);
    EXPECT_EQ(ring.dots[0].opacity, 40);
    EXPECT_EQ(ring.dots[9].opacity, 4);
    EXPECT_EQ(ring.dots[10].opacity, 0);
    EXPECT_EQ(ring.dots[39].opacity, 40);
    // The reference ring points into this overlay, so it must not be used after this line.
    placeholder->removeFromParentWithCleanup(true);

    // A finished level of the online pack: its position, its done neighbours bright.
    useOnlineList();
    complete(1000001);
    complete(1000003);
    LevelEndOverlay* overlay = finish(1000002);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->levelPosition(), 1);
    // The fade counts from the current dot at position 1 whether or not the dots between are done:
    // position 2 is done and shows 255, but position 3 still has 40 - 2 * 10 = 20 and position 4
    // has 10. The last one is the portal with its fixed 40.
    EXPECT_EQ(opacities(overlay->rings().back()), (std::vector<int32_t>{255, 40, 255, 20, 10, 40}));
    EXPECT_EQ(overlay->currentDot(), overlay->findChildByTag(overlay->firstDotTag() + 1));
}

// From 2 s on, the opacity rises by 200 per second from 40 and stops at 255: at 2.5 s it is 40 +
// 100 = 140. The scale swings to 1.5 and back within one second. The glow is dark at 2.5 s, full
// at 2.625 s and dark again at 3 s.
TEST_F(LevelEndMapGlTest, CurrentDotPulsesGlowFlashesAndCueSoundsOnce) {
    start();
    LevelEndOverlay* overlay = finish(3);
    ASSERT_NE(overlay, nullptr);
    engine::Sprite* dot = overlay->currentDot();
    ASSERT_NE(dot, nullptr);
    runTo(overlay, 2.0f);
    EXPECT_EQ(dot->getOpacity(), 40) << "nothing moves before 2 s";
    EXPECT_FLOAT_EQ(dot->getScale(), 1.0f);
    struct Case {
        float t;
        int32_t opacity;
        float scale;
        int32_t glow;
        int32_t cues;
    } cases[] = {
        {2.25f, 90, 1.0f + 0.5f * std::sin(0.25f * kPi), 0, 0},
        {2.4f, 120, 1.0f + 0.5f * std::sin(0.4f * kPi), 0, 1},
        {2.5f, 140, 1.5f, 0, 1},
        {2.625f, 165, 1.0f + 0.5f * std::sin(0.625f * kPi), 255, 1},
        {3.0f, 240, 1.0f, 0, 1},
        {4.0f, 255, 1.0f, 0, 1},
    };
    // All cases run on one overlay, so their times must rise. The cue count is a running total: it
    // turns 1 between 2.25 and 2.4 s, and the later rows show that the cue is not repeated.
    for (const Case& c : cases) {
        runTo(overlay, c.t);
        // Opacities are whole numbers, so a difference of one from rounding is accepted.
        EXPECT_NEAR(dot->getOpacity(), c.opacity, 1) << c.t;
        EXPECT_NEAR(dot->getScale(), c.scale, 1e-4f) << c.t;
        EXPECT_NEAR(overlay->glow()->getOpacity(), c.glow, 1) << c.t;
        EXPECT_EQ(soundsOf(133), c.cues) << c.t;
    }
}

// When the finished level is passed, the fade ahead shifts by one dot. In the forty-level pack,
// the second dot after the current one starts at 40 - 2 * 4 = 32 and ends at 36, so it shows 34 at
// 2.5 s. In the five-level pack the two dots start at 20 and 10 and are at 25 and 15 half way; the
// portal after them takes no part.
TEST_F(LevelEndMapGlTest, TrailAheadMovesUpByOneLevel) {
    start();
    struct Case {
        const char* name;
        int32_t level;
        float t;
        std::vector<int32_t> expected; // the dots from two after the current one on
    } cases[] = {
        // Forty levels: ten dots from 4 (i + 2) towards 4 (i + 1).
        {"forty, half way", 201, 2.5f, {34, 30, 26, 22, 18, 14, 10, 6, 2, 0}},
        {"forty, done", 201, 3.5f, {36, 32, 28, 24, 20, 16, 12, 8, 4, 0}},
        // Five levels from the first: n - W - 3 = 2 dots from 10 (i + 2) towards 10 (i + 1).
        {"five, half way", 1, 2.5f, {25, 15}},
    };
    for (const Case& c : cases) {
        // Each case needs an overlay of its own, since the time of one only runs forward.
        LevelEndOverlay* overlay = finish(c.level);
        ASSERT_NE(overlay, nullptr);
        runTo(overlay, c.t);
        std::vector<int32_t> trail;
        // Both levels used here are the first of their pack, at position 0, so the trail starts at
        // the ring's first tag plus 2.
        for (size_t i = 0; i < c.expected.size(); ++i)
            trail.push_back(static_cast<engine::Sprite*>(
                                overlay->findChildByTag(overlay->firstDotTag() + 2 + static_cast<int32_t>(i)))
                                ->getOpacity());
        EXPECT_EQ(trail, c.expected) << c.name;
        overlay->removeFromParentWithCleanup(true);
    }
}

// The map stays 3.5 s, or 5 s after the last level of a pack, whatever the pack's size. Without
// the map the time is 0 and there is no current dot.
TEST_F(LevelEndMapGlTest, MapTimeAndDone) {
    start();
    struct Case {
        const char* name;
        int32_t level;
        bool showMap;
        float mapTime;
    } cases[] = {
        {"a level inside its pack", 3, true, 3.5f},
        {"the last level of its pack", 5, true, 5.0f},
        {"the forty-level pack's last", 240, true, 5.0f},
        {"without the map", 3, false, 0.0f},
    };
    for (const Case& c : cases) {
        LevelEndOverlay* overlay = finish(c.level, 0, c.showMap);
        ASSERT_NE(overlay, nullptr);
        EXPECT_FLOAT_EQ(overlay->mapTime(), c.mapTime) << c.name;
        EXPECT_FALSE(overlay->isDone()) << c.name;
        overlay->update(c.mapTime);
        // The comparison is strict: at exactly the map time the overlay is not done yet. Even with
        // a map time of 0 it takes some time passing before it counts as done.
        EXPECT_FALSE(overlay->isDone()) << c.name << ": not past the map time yet";
        overlay->update(0.01f);
        EXPECT_TRUE(overlay->isDone()) << c.name;
        EXPECT_EQ(overlay->currentDot() != nullptr, c.showMap) << c.name;
        overlay->removeFromParentWithCleanup(true);
    }
}

// The map 3 s after finishing the third level of a pack in progress, on a screen large enough for
// all five rings.
class LevelEndMapPictureGlTest : public LevelEndMapGlTest {
public:
    // The outermost of the five rings has a radius of 275 and so needs 550 in each direction,
    // which fits into the height of 600.
    LevelEndMapPictureGlTest() : LevelEndMapGlTest(800, 600) {}
};

TEST_F(LevelEndMapPictureGlTest, MapThreeSecondsAfterTheLevel) {
    // The overlay alone on a scene of its own, for a world that draws nothing.
    NullWorldRenderer renderer;
    World finished(nullptr, &renderer, new LevelInfo());
    // This world is separate from the fixture's, so the level number is set on it directly and not
    // through finish().
    finished.m_level->levelNumber = 3;
    LevelEndOverlay* overlay = LevelEndOverlay::create(&finished, true);
    ASSERT_NE(overlay, nullptr);
    ASSERT_NE(overlay->currentDot(), nullptr);
    engine::Scene* alone = engine::Scene::create();
    alone->addChild(overlay);
    director()->runWithScene(alone);
    overlay->setOverlayOpacity(255);
    // Stops the scene from advancing the overlay by itself. Otherwise the frame drawn below would
    // add its own time, and the picture would no longer show exactly 3 s.
    overlay->unscheduleUpdate();
    // At this moment the current dot is back at its normal size with an opacity of 240, and the
    // glow has gone out.
    runTo(overlay, 3.0f);
    frame();
    EXPECT_TRUE(golden::matchesGolden("level_end_map", picture(), 8, 0.005));
}

} // namespace
