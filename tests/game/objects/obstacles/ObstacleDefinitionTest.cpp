/*
 * Checks how obstacle settings are read from XML elements and how mirroring changes a sprite. Each
 * test parses a small element of its own and passes its node to the functions under test, which
 * fill in a settings struct and flag words owned by the caller. Motor values come from a random
 * generator, so a second generator with the same seed predicts them. The anchor lookup and the
 * game data are global, and the tests that touch them put them back at the end.
 */
#include "game/objects/obstacles/ObstacleDefinition.h"
#include "engine/scene/sprites/Sprite.h"
#include "game/objects/core/GameObject.h"
#include "services/bytes/RandomGenerator.h"
#include "services/gamedata/GameData.h"

#include <gtest/gtest.h>
#include <rapidxml/rapidxml.hpp>

#include <string>
#include <vector>

namespace {

// A parsed element of its own text.
class Element {
public:
    // rapidxml parses in place: it writes into the buffer, needs a terminating zero and keeps
    // pointers into the text. The element therefore holds its own mutable copy.
    explicit Element(const std::string& xml) : m_text(xml.begin(), xml.end()) {
        m_text.push_back('\0');
        m_document.parse<0>(m_text.data());
    }
    // The node belongs to the document, so it is valid only as long as this Element.
    const XmlNode* node() const { return m_document.first_node(); }

private:
    // Declared before the document so that the text outlives the nodes pointing into it.
    std::vector<char> m_text;
    rapidxml::xml_document<char> m_document;
};

// Both flag words start with bits the element does not ask for, which shows that loading replaces
// them instead of adding to them.
TEST(ObstacleDefinitionTest, FlagsAndValuesComeFromTheElement) {
    Element def(R"(<o id="5" gfx="rock.png" dynamic="1" sticky="1" deadly="0" destroyable="2" stickyForce="3"
                   materialType="4" sound="thud" deadDelay="7" emitterObjectSpawnDistance="128"
                   emitterRayCastDistance="256"/>)");
    RandomGenerator random(1);
    q::ObstacleSettings settings;
    settings.flags = q::ObstacleFlag::Mirrored | q::ObstacleFlag::Deadly | q::ObstacleFlag::Cleared100;
    uint32_t objectFlags = q::ObjectFlag::Bullet;
    q::loadObstacleDefinition(def.node(), 2000.0f, random, settings, objectFlags);
    // The value 2 for destroyable sets Explosive on top of Destroyable, and a deadly value of 0
    // leaves Deadly off.
    EXPECT_EQ(settings.flags,
              q::ObstacleFlag::Sticky | q::ObstacleFlag::Destroyable | q::ObstacleFlag::Explosive);
    // One attribute, dynamic, turns on both bits, and the earlier Bullet bit is gone.
    EXPECT_EQ(objectFlags, q::ObjectFlag::Dynamic | q::ObjectFlag::Gravity);
    EXPECT_FLOAT_EQ(settings.stickyForce, 3.0f);
    EXPECT_EQ(settings.materialType, 4);
    // Health and damage are absent from the element and fall back to 100.
    EXPECT_FLOAT_EQ(settings.health, 100.0f);
    EXPECT_FLOAT_EQ(settings.damage, 100.0f);
    EXPECT_FLOAT_EQ(settings.deadDelay, 7.0f);
    EXPECT_EQ(settings.sound, "thud");
    // Distances are divided by 128: 128 becomes 1 and 256 becomes 2. The 2000 passed in has no
    // effect here because the element gives its own spawn distance.
    EXPECT_FLOAT_EQ(settings.emitterSpawnDistance, 1.0f);
    EXPECT_FLOAT_EQ(settings.emitterRayCastDistance, 2.0f);
}

TEST(ObstacleDefinitionTest, MotorValuesAreDrawnInOrderFromTheGenerator) {
    Element def(
        R"(<o gfx="fan.png"><angularMotor minMaxTorque="10" maxMaxTorque="20" minSpeed="1" maxSpeed="3"
                   autoAim="1"/></o>)");
    RandomGenerator random(42);
    // Replays the same sequence as the first generator, so the expected values can be computed
    // draw by draw.
    RandomGenerator expected(42);
    uint32_t objectFlags = 0;
    q::ObstacleSettings first, second;
    q::loadObstacleDefinition(def.node(), 0.0f, random, first, objectFlags);
    q::loadObstacleDefinition(def.node(), 0.0f, random, second, objectFlags);
    for (const q::ObstacleSettings* s : {&first, &second}) {
        // Torque is drawn before speed, and each is the minimum plus a unit random number times
        // the range: 10 + u * 10, then 1 + u * 2. Swapping the draws would change both values.
        EXPECT_FLOAT_EQ(s->motor.maxTorque, 10.0f + expected.nextUnit() * 10.0f);
        EXPECT_FLOAT_EQ(s->motor.speed, 1.0f + expected.nextUnit() * 2.0f);
        EXPECT_EQ(s->flags & q::ObstacleFlag::AngularMotor, q::ObstacleFlag::AngularMotor);
        EXPECT_EQ(s->motor.autoAim, 1);
        // The element gives no start distance, so the default applies: 10000 squared.
        EXPECT_FLOAT_EQ(s->motor.autoAimStartDistanceSquared, 100000000.0f);
    }
    EXPECT_NE(first.motor.maxTorque, second.motor.maxTorque);
}

// An explicit collision name wins; otherwise the picture name without its .png ending is used. The
// name "ab" is shorter than that ending and must come back whole, and an element with neither
// attribute gives an empty name.
TEST(ObstacleDefinitionTest, CollisionNameAndMissingDataDegrade) {
    struct Case {
        const char* xml;
        const char* expected;
    };
    for (const Case& c :
         {Case{R"(<o gfx="rock.png"/>)", "rock"}, Case{R"(<o gfx="rock.png" collision="c"/>)", "c"},
          Case{R"(<o gfx="ab"/>)", "ab"}, Case{R"(<o/>)", ""}}) {
        Element def(c.xml);
        EXPECT_EQ(q::obstacleCollisionName(def.node()), c.expected) << c.xml;
    }
    RandomGenerator random(1);
    q::ObstacleSettings settings;
    settings.health = 5.0f;
    uint32_t objectFlags = 0;
    // Without an element the settings stay as they were, so the health of 5 survives.
    q::loadObstacleDefinition(nullptr, 0.0f, random, settings, objectFlags);
    EXPECT_FLOAT_EQ(settings.health, 5.0f);

    // obstacles.xml without "rest" (here: not loaded at all): no definitions, no crash.
    q::storeObstacleDefinitionsRoot();
    EXPECT_EQ(GameData::instance()->obstacleNode(5), nullptr);
    // Resets the shared game data so that the stored root does not carry over into other tests.
    resetGameData();
}

TEST(ObstacleDefinitionTest, EmitterSettingsWithoutALoadedDefinition) {
    Element def(R"(<o sound="hum" emitterRayCastDistance="64"><angularMotor/></o>)");
    q::ObstacleSettings settings;
    q::readEmitterSettings(def.node(), 256.0f, settings);
    // The spawn distance is missing from the element, so the 256 passed in is used: 256 / 128 = 2.
    // The ray cast distance of 64 becomes 0.5.
    EXPECT_FLOAT_EQ(settings.emitterSpawnDistance, 2.0f);
    EXPECT_FLOAT_EQ(settings.emitterRayCastDistance, 0.5f);
    EXPECT_TRUE(settings.emitterSettingsRead);
    EXPECT_EQ(settings.sound, "hum");
    // The mere presence of the child element sets the motor flag, even without attributes.
    EXPECT_EQ(settings.flags, q::ObstacleFlag::AngularMotor);
}

TEST(ObstacleDefinitionTest, MirroringTwiceRestoresFlipAndAnchor) {
    // The two anchors differ only in x, 0.2 against 0.8, so the checks can tell which side was
    // looked up. The expectation inside runs on every lookup.
    q::setObstacleAnchorLookup([](const std::string& name, bool mirrored) {
        EXPECT_EQ(name, "rock");
        return mirrored ? engine::Point{0.8f, 0.3f} : engine::Point{0.2f, 0.3f};
    });
    Element def(R"(<o gfx="rock.png"/>)");
    engine::Sprite* sprite = engine::Sprite::create();
    // Holds a reference for the length of the test, given back by the release at the end.
    sprite->retain();
    uint32_t flags = 0;
    // Applied with no flags set, this gives the unmirrored anchor that the second toggle has to
    // restore.
    q::applyObstacleMirror(sprite, def.node(), flags);
    const engine::Point anchor = sprite->getAnchorPoint();
    q::toggleObstacleMirror(sprite, def.node(), flags);
    EXPECT_TRUE(sprite->isFlipX());
    EXPECT_FLOAT_EQ(sprite->getAnchorPoint().x, 0.8f);
    q::toggleObstacleMirror(sprite, def.node(), flags);
    EXPECT_FALSE(sprite->isFlipX());
    // The second toggle must clear the bit that the first one set, leaving the flag word as it
    // began.
    EXPECT_EQ(flags, 0u);
    EXPECT_FLOAT_EQ(sprite->getAnchorPoint().x, anchor.x);
    EXPECT_FLOAT_EQ(sprite->getAnchorPoint().y, anchor.y);
    sprite->release();
    q::setObstacleAnchorLookup(nullptr);
}

} // namespace
