/*
 * Tests the explosive, sticky and breakable components on small objects in a real Box2D world,
 * then the byte records they are read from and written to. The test objects carry the components
 * and note what is done to them, so hits, welds and breaks can be read back. World, clock, sound
 * and shake are reached through the current ObjectHost and the static functions of
 * ComponentServices, which the fixture installs and clears around each test. Time is a plain
 * counter, moved by hand or by step(), and the tests call each component's tick themselves.
 */
#include "game/objects/components/ObjectComponents.h"
#include "game/objects/core/ObjectHost.h"
#include "services/bytes/ByteBuffer.h"

#include <gtest/gtest.h>

#include <rapidxml/rapidxml.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The Box2D world of the components, without rendering.
class PhysicsHost : public q::ObjectHost {
public:
    b2World world{b2Vec2(0.0f, 0.0f)};
    b2World* physicsWorld() override { return &world; }
    void removeSprite(engine::Sprite*) override {}
    void spriteMoved(engine::Sprite*) override {}
    void reorderSprite(engine::Sprite*, int32_t, int32_t, int32_t) override {}
    int32_t renderTagOf(const q::GameObject*) const override { return 0; }
    void moveObjectToLayer(q::GameObject*, int32_t) override {}
};

// A level object with a circle body of radius 0.5 at its origin.
class Thing : public q::GameObject {
public:
    Thing(b2World& world, int32_t type, float x, float y, b2BodyType bodyType) : m_type(type) {
        b2BodyDef def;
        def.type = bodyType;
        def.position.Set(x, y);
        // Lets code that finds a body in the world get back to the object it belongs to.
        def.userData.pointer = reinterpret_cast<uintptr_t>(this);
        m_body = world.CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = 0.5f;
        m_body->CreateFixture(&circle, 1.0f);
    }
    int32_t typeId() const override { return m_type; }

private:
    int32_t m_type;
};

// An object with all three components. The explosive and breakable ones can be reached by other
// objects through ComponentOwner, while the sticky one is used directly by the tests. Health
// starts at 100, so damage can be read off as what is missing.
class Obstacle : public Thing, public q::ComponentOwner {
public:
    Obstacle(b2World& world, float x, float y, b2BodyType type, int32_t id = 1)
        : Thing(world, q::ObjectType::Obstacle, x, y, type), id(id) {}
    int32_t definitionId() const override { return id; }
    bool exploded() const override { return m_exploded; }
    void setExploded(bool value) override { m_exploded = value; }
    float health() const override { return m_health; }
    void setHealth(float value) override { m_health = value; }
    // Only notes the mode, so the object stays in place after a break and the test can check how
    // often and in which way it was broken.
    void breakApart(int32_t mode) override { breaks.push_back(mode); }
    q::ComponentExplosive* explosive() override { return &explosiveComponent; }
    q::ComponentBreakable* breakable() override { return &breakableComponent; }

    int32_t id;
    bool m_exploded = false;
    float m_health = 100.0f;
    std::vector<int32_t> breaks;
    q::ComponentExplosive explosiveComponent;
    q::ComponentBreakable breakableComponent;
    q::ComponentSticky sticky;
};

// Collects explosion forces without applying them, so its body is not pushed and the exact vectors
// can be compared. The stuck count is a running sum: it returns to 0 only if a release takes back
// what the weld added.
class Avatar : public Thing, public q::ComponentAvatar {
public:
    Avatar(b2World& world, float x, float y) : Thing(world, q::ObjectType::Avatar, x, y, b2_dynamicBody) {}
    void addStuckCount(int32_t delta) override { stuck += delta; }
    void applyExplosionHit(const b2Vec2& force) override { hits.push_back(force); }
    int32_t stuck = 0;
    std::vector<b2Vec2> hits;
};

class ComponentTest : public testing::Test {
protected:
    void SetUp() override {
        q::ObjectHost::setCurrent(&host);
        // Both clocks read the same counter, so game time and ticks never drift apart here. The
        // functions hold the fixture's address and therefore must be cleared in teardown.
        q::ComponentServices::gameTime = [this](const World*) { return now; };
        q::ComponentServices::tick = [this](const World*) { return now; };
    }
    void TearDown() override {
        q::ComponentServices::clear();
        q::ObjectHost::setCurrent(nullptr);
    }
    // Advances the physics and then the clock by one tick. Components are not ticked here; a test
    // that needs it does so before or after, which decides the time they see.
    void step() {
        host.world.Step(1.0f / 60.0f, 8, 3);
        host.world.ClearForces();
        ++now;
    }

    PhysicsHost host;
    int32_t now = 100;
};

TEST_F(ComponentTest, ExplosionPushesByDistanceFromTheCentre) {
    struct Case {
        float x, y;
        b2Vec2 expected;
    };
    // The expected pushes fit 2000 × (1 - d² / 100), pointing away from the bomb. At distance 5
    // that is 2000 × 0.75 = 1500, and at 2 it is 2000 × 0.96 = 1920. For (-3, 4) the distance is
    // again 5, so 1500 is split by -3/5 and 4/5 into -900 and 1200.
    for (const Case& c : {Case{5.0f, 0.0f, {1500.0f, 0.0f}}, Case{0.0f, -2.0f, {0.0f, -1920.0f}},
                          Case{-3.0f, 4.0f, {-900.0f, 1200.0f}}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        Obstacle bomb(host.world, 0.0f, 0.0f, b2_staticBody);
        Avatar avatar(host.world, c.x, c.y);
        bomb.explosiveComponent.explode(&bomb);
        ASSERT_EQ(avatar.hits.size(), 1u);
        EXPECT_NEAR(avatar.hits[0].x, c.expected.x, 0.01f);
        EXPECT_NEAR(avatar.hits[0].y, c.expected.y, 0.01f);
        EXPECT_TRUE(bomb.exploded());
        // Once only.
        bomb.explosiveComponent.explode(&bomb);
        EXPECT_EQ(avatar.hits.size(), 1u);
    }
}

TEST_F(ComponentTest, ExplosionSkipsPlainAndStaticObjectsAndNothingHappensBehindTheCamera) {
    Obstacle bomb(host.world, 0.0f, 0.0f, b2_staticBody);
    Thing plain(host.world, q::ObjectType::Base, 2.0f, 0.0f, b2_dynamicBody);
    Obstacle wall(host.world, 3.0f, 0.0f, b2_staticBody);
    Avatar avatar(host.world, 4.0f, 0.0f);

    // The bomb stands at x = 0 and the two wall positions lie just either side of its limit: at
    // 3.76 it counts as left behind, at 3.74 it still goes off. A refused explosion must leave the
    // exploded flag unset, or the second attempt below would do nothing.
    q::ComponentServices::screenWallX = [](const World*) { return 3.76f; };
    bomb.explosiveComponent.explode(&bomb);
    EXPECT_FALSE(bomb.exploded());
    EXPECT_TRUE(avatar.hits.empty());

    q::ComponentServices::screenWallX = [](const World*) { return 3.74f; };
    float shake = 0.0f;
    q::ComponentServices::addShake = [&](World*, float force) { shake = force; };
    bomb.explosiveComponent.explode(&bomb);
    EXPECT_TRUE(bomb.exploded());
    EXPECT_FLOAT_EQ(shake, 400.0f);
    EXPECT_EQ(avatar.hits.size(), 1u);
    // A push on the plain object would show in its velocity only after a step.
    step();
    EXPECT_EQ(plain.body()->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));
    // The static obstacle is an explosive within reach, yet no chain timer is started on it.
    EXPECT_EQ(wall.explosiveComponent.timer, 0);
}

TEST_F(ComponentTest, NearbyExplosiveGoesOffNineTicksLaterAtThreeMetres) {
    Obstacle bomb(host.world, 0.0f, 0.0f, b2_staticBody);
    Obstacle second(host.world, 3.0f, 0.0f, b2_dynamicBody);
    second.explosiveComponent.sensitivity = 1.0f;
    Avatar far(host.world, 9.0f, 0.0f);
    bomb.explosiveComponent.explode(&bomb);
    // A neighbouring explosive is not set off at once but gets a timer that starts at the current
    // tick.
    EXPECT_EQ(second.explosiveComponent.timer, 9);
    EXPECT_EQ(second.explosiveComponent.timerStart, now);
    EXPECT_EQ(far.hits.size(), 1u);

    const int32_t start = now;
    // Ticks at 0 to 8 elapsed must leave it whole. The loop ends with the clock at start + 9,
    // where the next tick sets it off, so the deadline tick itself counts.
    while (now < start + 9) {
        second.explosiveComponent.tick(&second);
        EXPECT_FALSE(second.exploded()) << now - start;
        step();
    }
    second.explosiveComponent.tick(&second);
    EXPECT_TRUE(second.exploded());
    // The second explosion reached the avatar too.
    EXPECT_EQ(far.hits.size(), 2u);
}

TEST_F(ComponentTest, ChainTimerOnlyBringsTheExplosionNearer) {
    q::ComponentExplosive explosive;
    // A timer of 0 means none is running, which is why 20 is accepted here although it is larger.
    // After that 30 would come later and is ignored. A request for 0 is raised to 1, as 0 would
    // switch the timer off instead of hastening the explosion.
    explosive.startChainTimer(nullptr, 20);
    EXPECT_EQ(explosive.timer, 20);
    explosive.startChainTimer(nullptr, 30);
    EXPECT_EQ(explosive.timer, 20);
    explosive.startChainTimer(nullptr, 0);
    EXPECT_EQ(explosive.timer, 1);
}

TEST_F(ComponentTest, TimedExplosiveBlinksFasterNearItsDeadline) {
    rapidxml::xml_document<char> document;
    // Must be a writable array that outlives the document: rapidxml parses in place, changing the
    // text and keeping pointers into it.
    char text[] = "<rest explosionForce=\"2000\" explosionRadius=\"10\" explosionTimerTime=\"2.5\"/>";
    document.parse<0>(text);
    // Set before the parameters are loaded, so that the timer of 2.5 s × 60 = 150 ticks ends at
    // tick 150.
    now = 0;
    Obstacle bomb(host.world, 0.0f, 0.0f, b2_staticBody);
    bomb.explosiveComponent.loadParams(nullptr, document.first_node());
    EXPECT_EQ(bomb.explosiveComponent.timer, 150);
    EXPECT_EQ(bomb.explosiveComponent.timerLength, 150);

    // With 90 ticks left the interval is 10 + 90 / 4.5 = 30 ticks.
    struct Case {
        int32_t lastBlink;
        bool blinks;
    };
    int32_t sounds = 0;
    // Counts only event 52, so another sound played during the tick would not disturb the check.
    q::ComponentServices::playSound = [&](q::GameObject*, int32_t event, float) { sounds += event == 52; };
    // At tick 60 a last blink at 30 is exactly 30 ticks old, which is not enough; one at 29 is 31
    // ticks old and blinks. The interval must be exceeded, not just reached.
    for (const Case& c : {Case{30, false}, Case{29, true}}) {
        SCOPED_TRACE(c.lastBlink);
        now = 60;
        sounds = 0;
        bomb.explosiveComponent.lastBlink = c.lastBlink;
        bomb.explosiveComponent.brightnessTarget = 0.0f;
        bomb.explosiveComponent.tick(&bomb);
        EXPECT_EQ(bomb.explosiveComponent.lastBlink, c.blinks ? 60 : c.lastBlink);
        EXPECT_EQ(sounds, c.blinks ? 1 : 0);
    }
    // The lamp lights within a few steps and the target drops back.
    for (int i = 0; i < 12; ++i) {
        bomb.explosiveComponent.tick(&bomb);
    }
    EXPECT_FLOAT_EQ(bomb.explosiveComponent.brightnessTarget, 0.0f);
    // The timer has run its full 150 ticks. Going off also sets it back to 0, so it no longer
    // counts as running.
    now = 150;
    bomb.explosiveComponent.tick(&bomb);
    EXPECT_TRUE(bomb.exploded());
    EXPECT_EQ(bomb.explosiveComponent.timer, 0);
}

TEST_F(ComponentTest, StickyWeldGivesWayAboveItsStrength) {
    // Strength 100 is a squared force: an obstacle pulls free above 10 N, an avatar above 20 N.
    struct Case {
        bool avatar;
        float pull;
        bool released;
    };
    // The pull is compared as a square: 9² = 81 holds and 11² = 121 exceeds 100. An avatar gets
    // four times the strength, 400, so 19² = 361 holds and 21² = 441 does not.
    for (const Case& c : {Case{true, 19.0f, false}, Case{true, 21.0f, true}, Case{false, 9.0f, false},
                          Case{false, 11.0f, true}}) {
        SCOPED_TRACE(testing::Message() << c.avatar << " " << c.pull);
        Obstacle glue(host.world, 0.0f, 0.0f, b2_staticBody);
        glue.sticky.strength = 100.0f;
        std::unique_ptr<Thing> other;
        if (c.avatar) {
            other = std::make_unique<Avatar>(host.world, 1.0f, 0.0f);
        } else {
            other = std::make_unique<Obstacle>(host.world, 1.0f, 0.0f, b2_dynamicBody);
        }
        glue.sticky.stickTo(&glue, other.get(), true);
        ASSERT_TRUE(glue.sticky.hasWeldWith(other.get()));
        // The order matters: Box2D works out the force in a joint during a step, so the pull comes
        // first, then the step, then the tick that may release the weld. Forces are cleared after
        // each step, so the pull is applied anew each time.
        for (int i = 0; i < 30; ++i) {
            other->body()->ApplyForceToCenter(b2Vec2(0.0f, c.pull), true);
            step();
            glue.sticky.tick(&glue);
        }
        EXPECT_EQ(glue.sticky.hasWeldWith(other.get()), !c.released);
        if (c.avatar) {
            // The weld adds one to the avatar's count, and giving way must take it back, or the
            // avatar would stay marked as stuck.
            EXPECT_EQ(static_cast<Avatar*>(other.get())->stuck, c.released ? 0 : 1);
        }
        glue.sticky.releaseAll(true);
        // The cases share one world, so a joint left over would reach into the next case.
        EXPECT_EQ(host.world.GetJointCount(), 0);
    }
}

TEST_F(ComponentTest, RecentlyStuckLastsTwoTicksOrTwentyForAnAvatar) {
    Obstacle glue(host.world, 0.0f, 0.0f, b2_staticBody);
    Obstacle box(host.world, 1.0f, 0.0f, b2_dynamicBody);
    Avatar avatar(host.world, -1.0f, 0.0f);
    glue.sticky.stickTo(&glue, &box, false);
    glue.sticky.stickTo(&glue, &avatar, false);
    // Releasing the avatar's weld keeps its note.
    glue.sticky.releaseAvatars();
    EXPECT_FALSE(glue.sticky.hasWeldWith(&avatar));
    // The limits are exclusive: the box counts as recently stuck while fewer than 2 ticks have
    // passed, the avatar while fewer than 20.
    for (const auto& [elapsed, boxStuck, avatarStuck] : std::vector<std::tuple<int32_t, bool, bool>>{
             {1, true, true}, {2, false, true}, {19, false, true}, {20, false, false}}) {
        SCOPED_TRACE(elapsed);
        const int32_t saved = now;
        // Moved ahead for one row and put back after it, so each elapsed time counts from the same
        // moment of sticking.
        now += elapsed;
        EXPECT_EQ(glue.sticky.recentlyStuck(nullptr, &box), boxStuck);
        EXPECT_EQ(glue.sticky.recentlyStuck(nullptr, &avatar), avatarStuck);
        now = saved;
    }
    glue.sticky.releaseAll(false);
    // The clock is back at the moment of sticking, so this is false only because releaseAll drops
    // the notes along with the welds, unlike releaseAvatars.
    EXPECT_FALSE(glue.sticky.recentlyStuck(nullptr, &box));
}

TEST_F(ComponentTest, DelayedBreakIsScheduledAndMovedNearer) {
    Obstacle slow(host.world, 0.0f, 0.0f, b2_dynamicBody);
    Obstacle quick(host.world, 0.0f, 2.0f, b2_dynamicBody);
    Obstacle target(host.world, 1.0f, 0.0f, b2_dynamicBody);
    slow.breakableComponent.delay = 30.0f;
    quick.breakableComponent.delay = 10.0f;
    quick.breakableComponent.damage = 60.0f;

    // With a delay the contact only schedules the break on the target, so it returns false. Start
    // plus delay is the deadline: 100 + 30 = 130.
    EXPECT_FALSE(slow.breakableComponent.handleContact(&slow, &target, 0.0f));
    EXPECT_EQ(target.breakableComponent.pendingStart + target.breakableComponent.pendingDelay, now + 30);
    now += 5;
    // Five ticks on, the quick one asks for 105 + 10 = 115, which is nearer than 130 and replaces
    // it. The damage of 60 seen below comes from this contact.
    quick.breakableComponent.handleContact(&quick, &target, 0.0f);
    EXPECT_EQ(target.breakableComponent.pendingStart + target.breakableComponent.pendingDelay, now + 10);
    // A later deadline does not replace a nearer one.
    slow.breakableComponent.handleContact(&slow, &target, 0.0f);
    EXPECT_EQ(target.breakableComponent.pendingStart + target.breakableComponent.pendingDelay, now + 10);

    const int32_t deadline = now + 10;
    // Ticks at 114, 115 and 116. Only the last is past the deadline of 115, so health drops once,
    // from 100 to 40. The loop leaves the clock at 117, where the next tick takes another 60, uses
    // up the health and breaks the target with mode 0.
    for (now = deadline - 1; now <= deadline + 1; ++now) {
        target.breakableComponent.tick(&target);
    }
    // Due after the deadline: 60 per tick from deadline + 1.
    EXPECT_FLOAT_EQ(target.health(), 40.0f);
    EXPECT_TRUE(target.breaks.empty());
    target.breakableComponent.tick(&target);
    EXPECT_EQ(target.breaks, std::vector<int32_t>{0});
}

TEST_F(ComponentTest, ImmediateBreakNeedsSpinAndSpeedAndNoTimeStop) {
    Obstacle crusher(host.world, 0.0f, 0.0f, b2_dynamicBody, 3144);
    Obstacle target(host.world, 1.0f, 0.0f, b2_dynamicBody);
    crusher.breakableComponent.minimumSpeed = 1.0f;
    // The crusher is at rest, below its minimum speed of 1, so the contact does nothing.
    EXPECT_FALSE(crusher.breakableComponent.handleContact(&crusher, &target, 0.0f));
    crusher.body()->SetLinearVelocity(b2Vec2(2.0f, 0.0f));
    bool stopped = true;
    // Reads the local flag by reference, so changing the flag below is enough to let time run
    // again.
    q::ComponentServices::timeStopped = [&](const World*) { return stopped; };
    EXPECT_FALSE(crusher.breakableComponent.handleContact(&crusher, &target, 0.0f));
    stopped = false;
    // Speed 2 is now above the minimum and time runs. Without a delay the break happens within the
    // contact itself: it returns true, takes all health and uses mode 1, where the delayed break
    // uses mode 0.
    EXPECT_TRUE(crusher.breakableComponent.handleContact(&crusher, &target, 0.0f));
    EXPECT_FLOAT_EQ(target.health(), 0.0f);
    EXPECT_EQ(target.breaks, std::vector<int32_t>{1});
}

TEST(ComponentRecordTest, ExplosiveReadsTheFieldsOfItsVersion) {
    struct Case {
        int32_t version;
        size_t bytesRead;
        int32_t extraA, extraB;
    };
    // The buffer holds three floats and four integers, 28 bytes. Version 1 takes the first five
    // fields, 20 bytes; 2 and 29 also take extraA, and 42 takes extraB as well. Version 27 reads
    // nothing and leaves the defaults, so a larger number does not mean more fields.
    for (const Case& c :
         {Case{1, 20, 0, 0}, Case{2, 24, 7, 0}, Case{29, 24, 7, 0}, Case{27, 0, 0, 0}, Case{42, 28, 7, 8}}) {
        SCOPED_TRACE(c.version);
        ByteBuffer bytes;
        for (float f : {1500.0f, 6.0f, 2.0f}) {
            bytes.appendFloat(f);
        }
        for (int32_t v : {40, 50, 7, 8}) {
            bytes.appendInt(v);
        }
        q::ComponentExplosive explosive;
        explosive.readRecord(c.version, bytes);
        // The cursor is the read position, so it shows how many bytes were consumed. A wrong count
        // would shift whatever follows in a stream.
        EXPECT_EQ(static_cast<size_t>(bytes.cursor()), c.bytesRead);
        EXPECT_EQ(explosive.extraA, c.extraA);
        EXPECT_EQ(explosive.extraB, c.extraB);
        EXPECT_FLOAT_EQ(explosive.force, c.bytesRead ? 1500.0f : 2000.0f);
    }
    q::ComponentExplosive original;
    original.timer = 5;
    original.extraB = 3;
    ByteBuffer bytes;
    original.writeRecord(bytes);
    // Four bytes of version and 28 bytes of fields. The writer puts the version in front, but
    // readRecord takes it as an argument, so the caller must read it first, as the next check
    // does.
    EXPECT_EQ(bytes.size(), 32u);
    EXPECT_EQ(bytes.readInt(), 42);
    q::ComponentExplosive copy;
    copy.readRecord(42, bytes);
    EXPECT_EQ(copy.timer, 5);
    EXPECT_EQ(copy.extraB, 3);
}

TEST(ComponentRecordTest, BreakableDelayedFlagComesFromVersionThreeOrFromTheDelay) {
    // The record grows with the version: 8, 12 and then 13 bytes. Nothing may remain unread in any
    // of them.
    for (const int32_t version : {1, 2, 3}) {
        SCOPED_TRACE(version);
        ByteBuffer bytes;
        bytes.appendFloat(12.0f);
        bytes.appendFloat(1.0f);
        if (version >= 2) {
            bytes.appendFloat(2.0f);
        }
        if (version >= 3) {
            // The flag is 0 although the delay is 12, so the test can tell which of the two
            // decides.
            bytes.appendByte(0);
        }
        q::ComponentBreakable breakable;
        breakable.readRecord(version, bytes);
        EXPECT_EQ(bytes.remaining(), 0u);
        // Before version 3 there is no flag and the delay of 12 makes the component delayed; from
        // version 3 the stored flag wins and it is not.
        EXPECT_EQ(breakable.delayed, version < 3);
        EXPECT_FLOAT_EQ(breakable.minimumSpeed, version >= 2 ? 2.0f : 0.0f);
    }
    ByteBuffer sticky;
    q::ComponentSticky original;
    original.strength = 50.0f;
    original.writeRecord(sticky);
    EXPECT_EQ(sticky.size(), 8u);
}

} // namespace
