#include "game/objects/applicable/ApplicableProperties.h"

#include "game/objects/core/GameObject.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>

namespace {

using Ids = std::set<int32_t>;

class Object : public q::GameObject {
public:
    Object(int32_t type, int32_t kind) : m_type(type), m_kind(kind) {}
    int32_t typeId() const override { return m_type; }
    int32_t kind() const override { return m_kind; }
    int32_t m_type;
    int32_t m_kind;
};

// Property values, driven properties and the level mode of one case.
class Facts : public q::PropertyFacts {
public:
    // The answers ignore which object is asked about, so the facts describe one state for all
    // objects of a test.
    bool driven(const q::GameObject&, int32_t id) const override { return drivenIds.count(id) != 0; }
    float value(const q::GameObject&, int32_t id) const override {
        auto it = values.find(id);
        // A property with no entry reads as 0, so an empty map means every switch is off.
        return it == values.end() ? 0.0f : it->second;
    }
    GameMode levelMode(const q::GameObject&) const override { return gameModeFrom(mode); }
    int32_t obstacleDefinitionId(const q::GameObject&) const override { return definition; }
    std::vector<SoundParameter> soundParameters(const q::GameObject&) const override { return sound; }

    std::map<int32_t, float> values;
    Ids drivenIds;
    int32_t mode = 0;
    int32_t definition = -1;
    std::vector<SoundParameter> sound;
};

class ApplicablePropertiesTest : public testing::Test {
protected:
    // The registration is a plain pointer to a member of this fixture, so TearDown must clear it
    // before the fixture is destroyed.
    void SetUp() override { q::setPropertyFacts(&facts); }
    void TearDown() override { q::setPropertyFacts(nullptr); }

    Ids idsOf(const q::GameObject& object, bool includeAll) {
        // Starts from an empty set because applicablePropertyIds adds to the set it is given and
        // does not clear it.
        Ids ids;
        q::applicablePropertyIds(ids, &object, includeAll);
        return ids;
    }

    Facts facts;
};

TEST_F(ApplicablePropertiesTest, TableOfStates) {
    struct Case {
        std::string name;
        int32_t type;
        int32_t kind;
        bool dynamic;
        bool sensor;
        std::map<int32_t, float> values;
        Ids driven;
        int32_t mode;
        // Not always a subset of the set below. The random source with P24 on has 11 here and no
        // 25, while includeAll gives 25 and no 11.
        Ids current; // includeAll false
        Ids all;     // includeAll true
    };
    // The dynamic set is this one plus 39, 82, 107, 108 and 109. With includeAll a static area
    // gets those five as well.
    const Ids areaStatic = {0, 7, 8, 37, 38, 40, 121, 349};
    const Ids areaDynamic = {0, 7, 8, 37, 38, 39, 40, 82, 107, 108, 109, 121, 349};
    // Property 84 selects the camera ids: at 2 it brings 178, 179 and 180, and at 3 it brings 111
    // in their place. includeAll does not merge the two groups.
    const Ids camera2 = {7, 11, 30, 84, 178, 179, 180, 349};
    // A driven property counts as undecided, whatever its stored value. With P24 at 1 the random
    // source lists 11 and leaves out 25, but once 24 is driven it gives the same ids as with P24
    // off. Level mode is different: a checkpoint has 407 in mode 2 and nothing in mode 0, even
    // with includeAll.
    const Case cases[] = {
        {"static area trigger", 11, 0, false, false, {}, {}, 0, areaStatic, areaDynamic},
        {"dynamic area trigger", 11, 0, true, false, {}, {}, 0, areaDynamic, areaDynamic},
        {"camera event in mode 2", 12, 3, false, false, {{84, 2.0f}}, {}, 0, camera2, camera2},
        {"camera event in mode 3",
         12,
         3,
         false,
         false,
         {{84, 3.0f}},
         {},
         0,
         {7, 11, 30, 84, 111, 349},
         {7, 11, 30, 84, 111, 349}},
        {"random source, P24 on",
         13,
         1,
         false,
         false,
         {{24, 1.0f}},
         {},
         0,
         {11, 20, 21, 22, 23, 24, 349},
         {20, 21, 22, 23, 24, 25, 349}},
        {"random source, P24 on and driven",
         13,
         1,
         false,
         false,
         {{24, 1.0f}},
         {24},
         0,
         {20, 21, 22, 23, 24, 25, 349},
         {20, 21, 22, 23, 24, 25, 349}},
        {"random source, P24 off",
         13,
         1,
         false,
         false,
         {},
         {},
         0,
         {20, 21, 22, 23, 24, 25, 349},
         {20, 21, 22, 23, 24, 25, 349}},
        {"checkpoint, single player", 7, 0, false, false, {}, {}, 0, {}, {}},
        {"checkpoint, co-op", 7, 0, false, false, {}, {}, 2, {407}, {407}},
        {"black filler, switch off",
         10,
         0,
         false,
         false,
         {},
         {},
         0,
         {1, 147, 149, 155, 158, 159, 399},
         {1, 147, 149, 155, 156, 157, 158, 159, 399}},
        {"black filler, switch on",
         10,
         0,
         false,
         false,
         {{155, 1.0f}},
         {},
         0,
         {1, 147, 155, 156, 157, 158, 159, 399},
         {1, 147, 149, 155, 156, 157, 158, 159, 399}},
        // A sensor whose body property is driven still needs property 3 driven for its motion
        // settings: the sensor test comes first.
        {"sensor obstacle, P0 driven",
         2,
         0,
         false,
         true,
         {},
         {0},
         0,
         {0, 2, 3, 82, 100, 105, 106, 107, 108, 109, 150, 177, 215, 217, 237},
         {0,   2,   3,   4,   5,   6,   82,  83,  100, 105, 106, 107,
          108, 109, 150, 177, 186, 215, 216, 217, 237, 269, 270, 352}},
        {"sensor obstacle, P0 and P3 driven",
         2,
         0,
         false,
         true,
         {},
         {0, 3},
         0,
         {0, 2, 3, 4, 5, 6, 82, 83, 100, 105, 106, 107, 108, 109, 150, 177, 215, 217, 237},
         {0,   2,   3,   4,   5,   6,   82,  83,  100, 105, 106, 107,
          108, 109, 150, 177, 186, 215, 216, 217, 237, 269, 270, 352}},
        {"static item",
         1,
         0,
         false,
         false,
         {},
         {},
         0,
         {0, 2, 3, 5, 6, 100, 105, 106, 177},
         {0, 2, 3, 4, 5, 6, 82, 83, 100, 105, 106, 107, 108, 109, 177}},
        {"revolute joint, motor on, limit off",
         16,
         0,
         false,
         false,
         {{55, 1.0f}},
         {},
         0,
         {52, 53, 54, 55, 56, 57, 58, 61, 62, 102},
         {52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 102}},
        {"variable source, P32 on, P33 2",
         13,
         2,
         false,
         false,
         {{32, 1.0f}, {33, 2.0f}},
         {},
         0,
         {20, 31, 32, 33, 34, 36, 251, 349},
         {20, 31, 32, 33, 35, 251, 349}},
        {"distance source, P143 4",
         13,
         3,
         false,
         false,
         {{143, 4.0f}},
         {},
         0,
         {20, 139, 140, 142, 143, 349},
         {20, 139, 140, 141, 142, 143, 349}},
        {"edge", 3, 0, false, false, {}, {}, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object object(c.type, c.kind);
        object.setFlags((c.dynamic ? q::ObjectFlag::Dynamic : 0) | (c.sensor ? q::ObjectFlag::Sensor : 0));
        // All three facts are replaced for each case, so nothing carries over from the row before.
        // The definition and the sound list keep their defaults, -1 and empty, through the whole
        // table.
        facts.values = c.values;
        facts.drivenIds = c.driven;
        facts.mode = c.mode;
        EXPECT_EQ(idsOf(object, false), c.current);
        EXPECT_EQ(idsOf(object, true), c.all);
    }
}

TEST_F(ApplicablePropertiesTest, ObstacleDefinitionAndSoundParametersAreReadWhateverIncludeAll) {
    Object mine(2, 0);
    facts.definition = 99;
    EXPECT_TRUE(idsOf(mine, false).count(103));
    // Changing the definition from 99 to 540 swaps 103 for 210 on the same object, which shows
    // that the facts are read again on each call.
    facts.definition = 540;
    const Ids rotator = idsOf(mine, true);
    EXPECT_TRUE(rotator.count(210));
    EXPECT_FALSE(rotator.count(103)) << "the definition decides even with includeAll";
    EXPECT_FALSE(rotator.count(212));

    Object sound(12, 5);
    // Four parameters cover the four combinations of the two flags. The last has both set, so if
    // it were read it would be expected to add ids of its own.
    facts.sound = {{true, false}, {false, true}, {false, false}, {true, true}};
    const Ids ids = idsOf(sound, false);
    for (int32_t id : {163, 164, 165, 166, 170}) {
        EXPECT_TRUE(ids.count(id)) << id;
    }
    for (int32_t id : {161, 167, 168, 169, 171, 172}) {
        EXPECT_FALSE(ids.count(id)) << id << ": the fourth parameter adds nothing";
    }
}

TEST_F(ApplicablePropertiesTest, OneSetCollectsTheUnionOfSeveralObjects) {
    Object area(11, 0);
    Object button(11, 1);
    Ids ids;
    // The second call must keep what the first one added: 8 belongs to the area and is absent from
    // the button's own set, listed in full at the end.
    q::applicablePropertyIds(ids, &area, false);
    q::applicablePropertyIds(ids, &button, false);
    EXPECT_TRUE(ids.count(8)) << "area";
    EXPECT_TRUE(ids.count(41)) << "button";
    EXPECT_TRUE(ids.count(100)) << "button only: not an area trigger";

    // Without registered facts the call must still work and return the ids of a static button, not
    // crash or come back empty. TearDown clears the pointer once more, which does no harm.
    q::setPropertyFacts(nullptr);
    Ids none;
    q::applicablePropertyIds(none, &button, false);
    EXPECT_EQ(none, (Ids{0, 2, 3, 5, 6, 7, 41, 100, 105, 106, 129, 177, 349}));
}

} // namespace
