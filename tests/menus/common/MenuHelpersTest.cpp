/*
 * Checks the small helpers the menus share, mostly with tables of inputs and expected results: the
 * slide of a screen's children, scrolling with momentum, the texts for times, ratings and
 * missions, and the hit test of a panel. The slide and scroll tests feed in time steps by hand, so
 * their results follow from the formulas alone. The mission tests load the sample texts into
 * global tables, which the fixture has to empty again after each test. Tests that build nodes
 * purge the pool at their end.
 */
#include "menus/common/MenuSlide.h"
#include "menus/common/MenuTexts.h"
#include "menus/common/MomentumScroll.h"
#include "menus/common/PanelTouch.h"

#include "engine/core/base/PoolManager.h"
#include "engine/scene/node/Node.h"
#include "game/world/core/LevelInfo.h"
#include "services/gamedata/GameDocuments.h"
#include "services/localisation/Localisation.h"
#include "services/util/XmlText.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using engine::Node;
using engine::Point;

namespace {

// A screen of two children, owned by the test.
struct SlideScreen {
    // The test holds the screen with its own retain, and the children live through being added to
    // it. The first child has a home off the origin in both axes, so a slide that forgot the home
    // position would show.
    SlideScreen() {
        screen = Node::create();
        screen->retain();
        first = Node::create();
        first->setPosition(Point(100, 200));
        second = Node::create();
        second->setPosition(Point(-40, 0));
        screen->addChild(first);
        screen->addChild(second);
    }
    // The release gives up the test's hold; the purge then drops what the pool still holds from
    // the create calls.
    ~SlideScreen() {
        screen->release();
        engine::PoolManager::purge();
    }
    Node* screen;
    Node* first;
    Node* second;
};

constexpr float kWindowHeight = 640.0f;
// Half the window plus 640 points above home.
constexpr float kAway = 320.0f + 640.0f;

TEST(MenuSlideTest, ChildrenComeDownEaseOutAndGoBackUpEaseIn) {
    SlideScreen s;
    MenuSlide slide;
    // Preparing already lifts the children before any time passes: the first goes from 200 to 200
    // + 960 = 1160.
    slide.prepareIn(s.screen, kWindowHeight);
    EXPECT_EQ(slide.nodeCount(), 2u);
    EXPECT_FLOAT_EQ(s.first->getPosition().y, 200.0f + kAway);

    struct Row {
        float t;
        float blend; // in: (2 - u) u, u = 4t
    };
    // At t = 0.0625, u is 0.25 and the blend is 1.75 * 0.25 = 0.4375. From a quarter of a second
    // on the blend stays at 1, so a late frame cannot carry the children past home.
    const std::vector<Row> in = {
        {0.0f, 0.0f}, {0.0625f, 0.4375f}, {0.125f, 0.75f}, {0.25f, 1.0f}, {0.5f, 1.0f}};
    float clock = 0.0f;
    for (const Row& row : in) {
        // The rows hold absolute times but advance takes a step, so the difference to the row
        // before is passed.
        slide.advance(row.t - clock);
        clock = row.t;
        EXPECT_FLOAT_EQ(slide.place(nullptr), row.blend) << row.t;
        EXPECT_FLOAT_EQ(s.first->getPosition().x, 100.0f) << row.t;
        EXPECT_NEAR(s.first->getPosition().y, 200.0f + kAway * (1.0f - row.blend), 1e-3f) << row.t;
        EXPECT_NEAR(s.second->getPosition().y, kAway * (1.0f - row.blend), 1e-3f) << row.t;
    }
    EXPECT_FALSE(slide.out());

    // Out from wherever the nodes are; a second start changes nothing.
    slide.startOut(kWindowHeight);
    slide.advance(0.1f);
    // The time must still read 0.1 after this call; a restart would set it back and make the
    // children jump.
    slide.startOut(kWindowHeight);
    EXPECT_FLOAT_EQ(slide.time(), 0.1f);
    // Going out, the blend is u * u: t = 0.1 gives 0.4 * 0.4 = 0.16, and t = 0.2 gives 0.8 * 0.8 =
    // 0.64.
    const std::vector<Row> out = {{0.1f, 0.16f}, {0.2f, 0.64f}, {0.25f, 1.0f}};
    // The slide has already run for 0.1 s, so the first row advances it by nothing.
    clock = 0.1f;
    for (const Row& row : out) {
        slide.advance(row.t - clock);
        clock = row.t;
        EXPECT_EQ(slide.outFinished(), row.t >= MenuSlide::kDuration) << row.t;
        EXPECT_FLOAT_EQ(slide.place(nullptr), row.blend) << row.t;
        EXPECT_NEAR(s.first->getPosition().y, 200.0f + kAway * row.blend, 1e-3f) << row.t;
    }
}

TEST(MenuSlideTest, BlendIsClampedOnBothSides) {
    EXPECT_FLOAT_EQ(MenuSlide::blend(-1.0f, false), 0.0f);
    EXPECT_FLOAT_EQ(MenuSlide::blend(3.0f, false), 1.0f);
    // Halfway through, the way out has covered 0.5 * 0.5 = 0.25, where the way in would have
    // covered 0.75.
    EXPECT_FLOAT_EQ(MenuSlide::blend(0.125f, true), 0.25f);
    EXPECT_FLOAT_EQ(MenuSlide::blend(3.0f, true), 1.0f);
}

TEST(MomentumScrollTest, InputPushesTheVelocityWhichDiesAway) {
    // 60 frames a second: one frame of key input, then none.
    constexpr float dt = 1.0f / 60.0f;
    MomentumScroll scroll;
    float moved = scroll.step(1.0f, dt);
    // One frame of full input adds 20 / 60 = 0.333 to the velocity. The move uses that value
    // before the damping, 0.333 / 60 * 300 = 1.67; the damping then takes a tenth and leaves 0.3
    // for the next frame.
    const float v1 = 20.0f * dt;
    EXPECT_FLOAT_EQ(moved, v1 * dt * 300.0f);
    EXPECT_FLOAT_EQ(scroll.velocity, v1 * (1.0f - 6.0f * dt));
    moved = scroll.step(0.0f, dt);
    EXPECT_FLOAT_EQ(moved, v1 * (1.0f - 6.0f * dt) * dt * 300.0f);
    // Each frame without input keeps nine tenths of the velocity, so ten seconds of them bring it
    // close to zero.
    for (int i = 0; i < 600; ++i)
        scroll.step(0.0f, dt);
    EXPECT_LT(scroll.velocity, 1e-6f);

    // Past the limit the input no longer pushes, in either direction; the damping goes on.
    for (float start : {400.0f, -400.0f}) {
        MomentumScroll fast;
        fast.velocity = start;
        // If this input still counted it would add about 333 to the speed of 400. The expected
        // result is 400 * 0.9 = 360, the damping alone.
        fast.step(start > 0 ? 1000.0f : -1000.0f, dt);
        EXPECT_FLOAT_EQ(fast.velocity, start * (1.0f - 6.0f * dt)) << start;
    }
}

TEST(MomentumScrollTest, TheLargerInputOfTheFrameCounts) {
    struct Row {
        float keys;
        float wheel;
        float expected;
    };
    // Larger means larger in size, with the sign kept: -2 beats 1. On a tie the keys win, as -1
    // against 1 shows.
    for (const Row& row : std::vector<Row>{{1, 0.5f, 1}, {0, -3, -3}, {-1, 1, -1}, {1, -2, -2}, {0, 0, 0}})
        EXPECT_FLOAT_EQ(MomentumScroll::frameInput(row.keys, row.wheel), row.expected)
            << row.keys << " " << row.wheel;
}

TEST(MenuTextsTest, TimesKeepTheirHoursInTheMinutes) {
    struct Row {
        uint32_t hundredths;
        std::string text;
    };
    const std::vector<Row> rows = {
        {0, "0:00.00"},          {101, "0:01.01"}, {359999, "59:59.99"}, {360000, "60:00.00"}, // one hour
        {8639998, "1439:59.98"},                                                               // 23:59:59.98
    };
    for (const Row& row : rows)
        EXPECT_EQ(minutesTimeText(row.hundredths), row.text) << row.hundredths;
}

TEST(MenuTextsTest, BestTimeInHundredthsOrNotAvailable) {
    struct Row {
        uint32_t ticks;
        std::string text;
    };
    // Ticks run at 60 a second and the hundredths are cut, not rounded: 61 ticks are 101.67
    // hundredths and read 1.01. From 5184000 ticks, a full 24 hours, there is no time to show.
    const std::vector<Row> rows = {
        {0, "0:00.00"},          {61, "0:01.01"},      // 101 hundredths
        {3600, "1:00.00"},       {215999, "59:59.98"}, // 359,998 hundredths
        {216000, "60:00.00"},                          // one hour
        {5183999, "1439:59.98"}, {5184000, "N/A"},     {0xFFFFFFFFu, "N/A"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(bestTimeText(row.ticks), row.text) << row.ticks;
}

TEST(MenuTextsTest, RatingsOnTheFiveStarScale) {
    struct Row {
        float rating;
        std::string text;
    };
    // The text is 1 + 4 * rating, so 0.8 reads 4.20. Ratings above 1 stop at 5.00, and a negative
    // one means there is no rating.
    const std::vector<Row> rows = {
        {-1.0f, "N/A"}, {-0.01f, "N/A"}, {0.0f, "1.00"}, {0.25f, "2.00"},
        {0.5f, "3.00"}, {0.8f, "4.20"},  {1.0f, "5.00"}, {1.5f, "5.00"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ratingText(row.rating), row.text) << row.rating;
}

// The mission texts of the sample data ("missions.xml" and the mission keys of "lang.json") say what
// the world checks for each mission type at a level's end (World::evaluateMissions).
std::string readSampleFile(const std::string& name) {
    std::ifstream in(std::string(QUILLOW_SAMPLE_DATA) + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class MissionTextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string lang = readSampleFile("lang.json");
        ASSERT_TRUE(loadLocalizations(lang.data(), lang.size()));
        const std::string missions = readSampleFile("missions.xml");
        m_missions.assign(missions.begin(), missions.end());
        // The parser gets a pointer without a length, so the text needs its own end mark. The
        // buffer is a member, so it is still there when TearDown clears the document.
        m_missions.push_back('\0');
        ASSERT_TRUE(parseXmlText(missionsDocument, m_missions.data()));
    }
    // The document, the language and the texts are globals, so they would otherwise leak into the
    // next test.
    void TearDown() override {
        missionsDocument.clear();
        currentLanguage = 0;
        resetLocalizations();
    }

    // The text of a level whose second mission is of the type and value.
    static std::string textOf(int32_t type, int32_t value) {
        LevelInfo info;
        // The first three numbers are the mission types and the last three their values, so slot 1
        // takes the second of each group.
        info.setMissions({0, type, 0, 0, value, 0});
        return missionText(info, 1);
    }

private:
    std::vector<char> m_missions;
};

TEST_F(MissionTextsTest, EachTypeSaysWhatTheWorldChecks) {
    struct Row {
        int32_t type;
        int32_t value;
        const char* english;
        const char* russian;
    };
    const Row rows[] = {
        {0, 0, "No checkpoint restart", "Без перезапусков"},
        {1, 3, "Fewer than 3 restarts", "Перезапусков меньше 3"},
        {2, 0, "Make no clone", "Без новых клонов"},
        {3, 4, "Save at least 4 clones", "Клонов на финише: от 4"},
        {4, 0, "Collect every power-up", "Собрать все бонусы"},
        {5, 2, "Collect 2 power-ups", "Бонусов собрано: от 2"},
        {6, 0, "Set off every mine", "Взорвать все мины"},
        {7, 5, "Set off 5 mines", "Мин взорвано: от 5"},
        {8, 0, "Touch nothing", "Ничего не касаться"},
        {9, 0, "Set off no mine", "Без взрывов мин"},
        {10, 0, "Lose no clone", "Без потерь клонов"},
    };
    for (const Row& row : rows) {
        // The language is read at each call, so switching the global between two calls is enough:
        // 0 gives the English text, 9 the Russian one.
        currentLanguage = 0;
        EXPECT_EQ(textOf(row.type, row.value), row.english) << "type " << row.type;
        currentLanguage = 9;
        EXPECT_EQ(textOf(row.type, row.value), row.russian) << "type " << row.type;
    }
}

TEST_F(MissionTextsTest, AnUnlistedTypeOrSlotHasNoText) {
    EXPECT_EQ(textOf(11, 1), "");
    EXPECT_EQ(textOf(-1, 1), "");
    LevelInfo info;
    EXPECT_EQ(missionText(info, 3), "");
    EXPECT_EQ(missionText(info, -1), "");
}

TEST(MenuTextsTest, MissionTextsShareTheSmallestScale) {
    struct Row {
        std::array<float, 3> widths;
        float scale;
    };
    // The widest text decides for all three: 150 still fits at full size, 300 needs a half and 600
    // a quarter.
    const std::vector<Row> rows = {
        {{100, 150, 20}, 1.0f},   {{300, 100, 100}, 0.5f},
        {{100, 100, 300}, 0.5f}, // the third text needs it: the first two shrink too
        {{200, 600, 300}, 0.25f}, {{0, 0, 0}, 1.0f},
    };
    for (const Row& row : rows)
        EXPECT_FLOAT_EQ(missionTextScale(row.widths), row.scale) << row.widths[0] << " " << row.widths[2];

    // The empty middle slot must be skipped, while the text 600 wide shrinks the narrow one along
    // with itself.
    std::array<Node*, 3> texts{Node::create(), nullptr, Node::create()};
    texts[0]->setContentSize(engine::Size(120, 20));
    texts[2]->setContentSize(engine::Size(600, 20));
    EXPECT_FLOAT_EQ(fitMissionTexts(texts), 0.25f);
    EXPECT_FLOAT_EQ(texts[0]->getScale(), 0.25f);
    EXPECT_FLOAT_EQ(texts[2]->getScale(), 0.25f);
    engine::PoolManager::purge();
}

TEST(PanelTouchTest, InsideThePanelsRectangleInItsOwnSpace) {
    Node* screen = Node::create();
    screen->retain();
    screen->setPosition(Point(10, 20));
    EXPECT_FALSE(isPointOnPanel(screen, Point(0, 0))); // no panel yet
    Node* panel = Node::create();
    panel->setContentSize(engine::Size(200, 100));
    panel->setPosition(Point(100, 100));
    panel->setScale(2.0f);
    screen->addChildWithZAndTag(panel, 0, kMenuPanelTag);
    // The panel covers (110, 120) to (510, 320) in world space.
    struct Row {
        Point at;
        bool inside;
    };
    // The points lie one unit inside or outside the panel's edges, so a lost screen offset or a
    // lost scale changes some of the answers.
    const std::vector<Row> rows = {
        {{111, 121}, true},  {{509, 319}, true},  {{300, 200}, true},  {{109, 200}, false},
        {{511, 200}, false}, {{300, 119}, false}, {{300, 321}, false}, {{0, 0}, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(isPointOnPanel(screen, row.at), row.inside) << row.at.x << ", " << row.at.y;
    EXPECT_FALSE(isTouchOnPanel(screen, nullptr));
    EXPECT_FALSE(isPointOnPanel(nullptr, Point(300, 200)));
    screen->release();
    engine::PoolManager::purge();
}

} // namespace
