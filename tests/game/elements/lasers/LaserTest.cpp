// The laser's trace through mirrors and portals, its hits in play and in the editor, its use of the
// world's random generator and time stop, and its LASR record.
#include "game/elements/lasers/Laser.h"
#include "game/elements/lasers/Portal.h"
#include "services/bytes/ByteBuffer.h"
#include "services/bytes/RandomGenerator.h"
#include "tests/game/elements/lasers/LasersTestWorld.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using laserstest::Block;

// Builds small scenes at known coordinates, so that the points of a beam can be worked out by
// hand. Each helper news an object, sets it up and hands it to the fixture's world; the tests
// never delete what a helper returns. Nothing is traced on adding: a test calls traceBeam itself,
// with true for a tick in play and false for the editor's trace, then reads the beam's points and
// their flags.
class LaserTest : public laserstest::LasersTestWorld {
public:
    // A laser at the point aiming along the angle's local +y, on, with the given count and range.
    q::Laser* laser(b2Vec2 at, float angle, int32_t reflections, float range = 20.0f) {
        // The fields are set directly, without setters, so a test can also give a count that
        // setMaxReflections would not let through. The first false keeps the laser out of
        // m_levelObjects.
        auto* object = new q::Laser(World::instance());
        object->setPlacementAll(q::Position{at.x, at.y, 0.0f}, angle, 1.0f, 1.0f);
        object->enabled = true;
        object->maxReflections = reflections;
        object->range = range;
        world->addObject(object, false, false);
        return object;
    }
    // A static mirror (an edge piece) 4 m wide whose face towards the origin lies at y.
    Block* mirrorAt(float x, float y) {
        // The piece is 0.2 m thick and its centre is pushed away from the origin by half of that.
        // For y = 5 the centre is 5.1 and the lower face 5.0; for y = -5 the centre is -5.1 and
        // the upper face -5.0.
        const float centre = y + (y > 0.0f ? 0.1f : -0.1f);
        return block(q::ObjectType::Edge, b2_staticBody, b2Vec2(x, centre), 2.0f, 0.1f);
    }
    // No link is set here: two portals added one after the other come out as a pair, and one added
    // alone stays unlinked. With an angle of pi the portal's local +y points down, towards a laser
    // that shoots up from below.
    q::Portal* portal(b2Vec2 at, float angle) {
        auto* object = new q::Portal(World::instance());
        object->enabled = true;
        object->setFrozen(true);
        object->createBody(q::Position{at.x, at.y, 0.0f}, angle);
        world->addObject(object, false, false);
        return object;
    }
};

// Turns the flags into numbers, so that they compare with lists such as {1, 0, 0, 1}.
std::vector<int> asInts(const std::vector<bool>& flags) {
    return std::vector<int>(flags.begin(), flags.end());
}

// One scene with the beam expected from it. The scene is built before the laser is added, and the
// order in which it adds its portals decides which of them pair.
struct TraceCase {
    const char* name;
    int32_t reflections;
    std::function<void(LaserTest&)> build;
    // Rays cast in the whole trace, the passes through portals included.
    int32_t casts;
    // The start point counts too, so a single ray gives 2. Zero: not checked.
    size_t points;
    std::vector<int> marks; // empty: not checked
    // Compared only when marks is given. Entry i belongs to the segment that ends at point i, so a
    // jump between portals shows as a 0 at the partner's point.
    std::vector<int> drawn;
};

TEST_F(LaserTest, TracesBounceAndPassThroughPortalsWithinTheCastLimit) {
    // A count of n allows n + 1 rays, and no beam gets more than 20. A pass through a linked pair
    // is free: with a count of 0 the beam still has its second ray. An unlinked portal uses up one
    // of the count: with 1 the beam goes on behind it, with 0 it ends there.
    const TraceCase cases[] = {
        {"no reflections: one ray, stopped at the mirror with a glow there",
         0,
         [](LaserTest& t) { t.mirrorAt(0.0f, 5.0f); },
         1,
         2,
         {1, 1},
         {1, 1}},
        {"25 reflections between parallel mirrors: 20 rays",
         25,
         [](LaserTest& t) {
             // The count alone would allow 26 rays, so it is the limit of 20 that ends this beam.
             // Its 21 points are the start and one end for each ray.
             t.mirrorAt(0.0f, 5.0f);
             t.mirrorAt(0.0f, -5.0f);
         },
         20,
         21,
         {},
         {}},
        {"nothing in the way: one ray of full range", 3, [](LaserTest&) {}, 1, 2, {1, 1}, {1, 1}},
        {"linked portals at the same angle: out of the partner in reverse, the jump not drawn",
         0,
         [](LaserTest& t) {
             // The beam enters the first portal going up and leaves the second going down. The
             // four points are the start, the entry, the partner's centre and the end of the
             // second ray; the third has drawn 0, as nothing is drawn between the two portals.
             t.portal(b2Vec2(0.0f, 5.0f), b2_pi);
             t.portal(b2Vec2(10.0f, 0.0f), b2_pi);
         },
         2,
         4,
         {1, 0, 0, 1},
         {1, 1, 0, 1}},
        {"portal passes and mirrors without end: still 20 rays",
         25,
         [](LaserTest& t) {
             // The beam runs in a loop: up into the first portal, down from the second to the
             // mirror at y = -3, back up into the second, down from the first to the other mirror.
             // Only every other ray costs a reflection, so 20 rays use at most 10 of the 25.
             // Without a limit on casts, free passes would keep the trace going far longer.
             t.portal(b2Vec2(0.0f, 5.0f), b2_pi);
             t.portal(b2Vec2(10.0f, 0.0f), b2_pi);
             t.mirrorAt(10.0f, -3.0f);
             t.mirrorAt(0.0f, -3.0f);
         },
         20,
         0,
         {},
         {}},
        {"an unlinked portal: straight on from the passage, no glow there",
         1,
         [](LaserTest& t) { t.portal(b2Vec2(0.0f, 5.0f), b2_pi); },
         2,
         3,
         {1, 0, 1},
         {1, 1, 1}},
        {"an unlinked portal grants no ray: with none left the beam ends in it",
         0,
         [](LaserTest& t) { t.portal(b2Vec2(0.0f, 5.0f), b2_pi); },
         1,
         2,
         {1, 0},
         {1, 1}},
    };
    for (const TraceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for each case, or the mirrors and portals of the case before would still
        // stand. SetUp has to follow at once, because the test framework calls TearDown once more
        // after the test.
        TearDown();
        SetUp();
        c.build(*this);
        q::Laser* beam = laser(b2Vec2(0.0f, 0.0f), 0.0f, c.reflections);
        // The editor's trace: it hurts nothing and takes no number from the world's generator.
        beam->traceBeam(false);
        EXPECT_EQ(beam->lastCastCount(), c.casts);
        if (c.points) {
            EXPECT_EQ(beam->beamPoints.size(), c.points);
        }
        // The three lists run in parallel, one entry for each point, also where the case gives no
        // expected values.
        EXPECT_EQ(beam->hitMarkFlags.size(), beam->beamPoints.size());
        EXPECT_EQ(beam->segmentDrawnFlags.size(), beam->beamPoints.size());
        if (!c.marks.empty()) {
            EXPECT_EQ(asInts(beam->hitMarkFlags), c.marks);
            EXPECT_EQ(asInts(beam->segmentDrawnFlags), c.drawn);
        }
    }
}

// Checks the places of the points, where the table above checks only their number and flags.
TEST_F(LaserTest, APortalPairSendsTheBeamOnFromThePartnersCentreReversed) {
    portal(b2Vec2(0.0f, 5.0f), b2_pi);
    portal(b2Vec2(10.0f, 0.0f), b2_pi);
    q::Laser* beam = laser(b2Vec2(0.0f, 0.0f), 0.0f, 0);
    beam->traceBeam(false);
    ASSERT_EQ(beam->beamPoints.size(), 4u);
    // The passage's near edge, 0.234 m in front of the centre (32 points of 64 at scale 0.625).
    EXPECT_NEAR(beam->beamPoints[1].y, 5.0f - 0.234375f, 1e-3f);
    // The beam comes out at the partner's centre itself, without the passage's offset that applies
    // on entry.
    EXPECT_NEAR(beam->beamPoints[2].x, 10.0f, 1e-4f);
    EXPECT_NEAR(beam->beamPoints[2].y, 0.0f, 1e-4f);
    EXPECT_NEAR(beam->beamPoints[3].x, 10.0f, 1e-3f);
    // The second ray has the full range of 20 m again, from y = 0 down to -20, although the first
    // has already covered about 4.77 m.
    EXPECT_NEAR(beam->beamPoints[3].y, -20.0f, 1e-3f);
}

// Reading and writing leave a negative count as it is, so that saving a loaded level does not
// alter its record. The trace has to cope with it, and only the setter corrects it.
TEST_F(LaserTest, ANegativeReflectionCountReadFromARecordCastsNoRayAndIsWrittenBackAsRead) {
    mirrorAt(0.0f, 5.0f);
    q::Laser* beam = laser(b2Vec2(0.0f, 0.0f), 0.0f, 0);
    ByteBuffer record;
    // The version 2 layout in its fixed order: count, switch, range and the index of the emitter,
    // here -1 with an empty object table.
    record.appendInt(-4);
    record.appendByte(1);
    record.appendFloat(20.0f);
    record.appendShort(-1);
    ASSERT_EQ(beam->readRecord(2, record, {}, {}), 0);
    EXPECT_EQ(beam->maxReflections, -4);
    beam->traceBeam(false);
    EXPECT_EQ(beam->beamPoints.size(), 1u) << "the start point alone";
    // A beam of one point has no segment to take a direction from; normalising a zero vector would
    // leave NaN here.
    EXPECT_TRUE(std::isfinite(beam->lastDirection.x) && std::isfinite(beam->lastDirection.y));
    ByteBuffer written;
    ASSERT_EQ(beam->writeRecord(written, {}), 0);
    EXPECT_EQ(written.readInt(), -4);
    // The editor's setting keeps to zero and more.
    beam->setMaxReflections(-7);
    EXPECT_EQ(beam->maxReflections, 0);
    // With the count raised to 0 there is one ray again: the start and the point on the mirror.
    beam->traceBeam(false);
    EXPECT_EQ(beam->beamPoints.size(), 2u);
}

// A traced tick keeps the points of a beam that went straight out into nothing while no proxy has
// come into the box of its ray; after any change of the laser itself the beam is what a trace from
// scratch finds.
TEST_F(LaserTest, AKeptStraightBeamIsTracedAnewAfterTheLaserChanges) {
    struct Case {
        const char* name;
        std::function<void(q::Laser&)> change;
    };
    // Each change is made between two traced ticks and touches one thing the kept points depend
    // on, by setter or by plain field. The trace therefore has to notice a changed field by
    // itself, as no setter reports it. The first case makes sure that keeping the beam gives the
    // right result as well.
    const Case cases[] = {
        {"nothing changed", [](q::Laser&) {}},
        {"turned",
         [](q::Laser& l) {
             l.setPlacementAll(q::Position{0.0f, 0.0f, 0.0f}, 0.3f, 1.0f, 1.0f);
         }},
        {"moved",
         [](q::Laser& l) {
             l.setPlacementAll(q::Position{1.0f, 0.5f, 0.0f}, 0.0f, 1.0f, 1.0f);
         }},
        {"shorter", [](q::Laser& l) { l.range = 3.0f; }},
        {"switched off", [](q::Laser& l) { l.enabled = false; }},
        {"left without rays", [](q::Laser& l) { l.maxReflections = -1; }},
        {"its beam cleared", [](q::Laser& l) { l.clearBeam(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Nothing else is in this world, so the beam runs straight out to its range of 5 m, the
        // kind of beam that may be kept.
        q::Laser* beam = laser(b2Vec2(0.0f, 0.0f), 0.0f, 0, 5.0f);
        // The tick's answers to the boxes the last tick asked about, with no proxy anywhere near.
        auto tracedTick = [&] {
            world->openBoxAnswers();
            beam->traceBeam(true);
            world->closeBoxAnswers();
        };
        // The first tick has no earlier question to be answered and traces in full; the second can
        // go by the answer for the first one's box. Only then is there a kept beam for the change
        // to make stale.
        tracedTick();
        tracedTick();
        c.change(*beam);
        tracedTick();
        // Copies, because the trace from scratch below writes over the laser's own lists.
        const std::vector<b2Vec2> points = beam->beamPoints;
        const std::vector<int> marks = asInts(beam->hitMarkFlags);
        const std::vector<int> drawn = asInts(beam->segmentDrawnFlags);
        const int32_t casts = beam->lastCastCount();
        beam->traceBeam(false);
        // Stops the test on a difference in length, since the loop indexes both lists.
        ASSERT_EQ(points.size(), beam->beamPoints.size());
        for (size_t i = 0; i < points.size(); ++i) {
            // Compared exactly and not within a tolerance: a kept beam must hold the very values
            // that a new trace computes.
            EXPECT_EQ(points[i].x, beam->beamPoints[i].x) << i;
            EXPECT_EQ(points[i].y, beam->beamPoints[i].y) << i;
        }
        EXPECT_EQ(marks, asInts(beam->hitMarkFlags));
        EXPECT_EQ(drawn, asInts(beam->segmentDrawnFlags));
        EXPECT_EQ(casts, beam->lastCastCount());
    }
}

// Each traced tick takes 30 from the avatar's life and 1 comes back between ticks: 100 - 30 = 70,
// 71 - 30 = 41, 42 - 30 = 12, 13 - 30 = -17. The fourth hit is the first to bring life below zero,
// and it kills.
TEST_F(LaserTest, InPlayTheBeamStopsAtAnAvatarAndKillsItOnTheFourthTracedTick) {
    Block* avatar = block(q::ObjectType::Avatar, b2_dynamicBody, b2Vec2(0.0f, 4.0f), 0.5f, 0.0f);
    // Stands behind the avatar. A beam that passed through the avatar would reflect here and have
    // more than two points, as three reflections are allowed.
    mirrorAt(0.0f, 8.0f);
    q::Laser* beam = laser(b2Vec2(0.0f, 0.0f), 0.0f, 3);
    std::vector<float> lives;
    int32_t deathTick = 0;
    // A negative killCause means the avatar is still alive. The bound of 6 ends the loop if the
    // kill never comes.
    for (int32_t tick = 1; tick <= 6 && avatar->killCause < 0; ++tick) {
        beam->traceBeam(true);
        // Noted before the tick's gain is added, so the list holds the life right after each hit.
        lives.push_back(avatar->life);
        EXPECT_EQ(beam->beamPoints.size(), 2u) << "the avatar stops the beam";
        if (avatar->killCause >= 0) {
            deathTick = tick;
        }
        avatar->life = std::min(100.0f, avatar->life + 1.0f); // what the avatar regains per tick
    }
    EXPECT_EQ(lives, (std::vector<float>{70.0f, 41.0f, 12.0f, -17.0f}));
    EXPECT_EQ(deathTick, 4);
    EXPECT_EQ(avatar->killCause, 2);
    EXPECT_EQ(avatar->cruise, 0.0f);
}

// The laser has one reflection, so the number of points tells what the beam did. Avatars and items
// mirror it in the editor and take the hit in play.
TEST_F(LaserTest, WhatTheBeamDoesToWhatItMeetsInPlayAndInTheEditor) {
    struct Case {
        const char* name;
        int32_t type;
        bool reflective;
        bool destroyable;
        bool editor;
        // 3 means the beam was mirrored once. 2 means it ended with its first ray, stopped by the
        // target or, for an object it does not see, at full range.
        size_t points;
        bool hurt;
    };
    const Case cases[] = {
        {"an avatar in play stops it", q::ObjectType::Avatar, false, false, false, 2, true},
        {"an avatar in the editor mirrors it", q::ObjectType::Avatar, false, false, true, 3, false},
        {"an item in play takes the hit", q::ObjectType::Item, false, false, false, 2, true},
        {"an item in the editor mirrors it", q::ObjectType::Item, false, false, true, 3, false},
        {"a plain obstacle stops it", q::ObjectType::Obstacle, false, false, false, 2, false},
        {"a reflective obstacle mirrors it", q::ObjectType::Obstacle, true, false, false, 3, false},
        {"a destroyable obstacle stops it", q::ObjectType::Obstacle, false, true, false, 2, false},
        {"a gravity changer mirrors it", q::ObjectType::GravityChanger, false, false, false, 3, false},
        {"other objects are not seen", q::ObjectType::Base, false, false, false, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Set after SetUp, which makes the world anew for each case.
        world->m_editor = c.editor;
        // With a half height of 0.1 the face towards the laser lies at y = 4.
        Block* target = block(c.type, b2_staticBody, b2Vec2(0.0f, 4.1f), 1.0f, 0.1f);
        target->reflective = c.reflective;
        target->destroyable = c.destroyable;
        q::Laser* beam = laser(b2Vec2(0.0f, 0.0f), 0.0f, 1);
        beam->traceBeam(!c.editor);
        EXPECT_EQ(beam->beamPoints.size(), c.points);
        // A hit shows either as lost life or as a count in laserHits, depending on the target; one
        // of them is enough.
        EXPECT_EQ(target->life < 100.0f || target->laserHits > 0, c.hurt);
    }
}

// The lasers share the world's one generator. If a laser that is off skipped its number, switching
// it would shift the numbers of everything that draws after it.
TEST_F(LaserTest, EveryTracedTickDrawsOneNumberEvenWhileTheLaserIsOff) {
    world->m_random.seed(77);
    // A twin with the same seed, advanced by hand in the order on, off, on, off. The lasers are
    // added after the seeding, so the match also shows that making one draws nothing.
    RandomGenerator expected(77);
    q::Laser* on = laser(b2Vec2(0.0f, 0.0f), 0.0f, 0);
    q::Laser* off = laser(b2Vec2(3.0f, 0.0f), 0.0f, 0);
    off->enabled = false;
    for (int32_t tick = 0; tick < 3; ++tick) {
        on->traceBeam(true);
        EXPECT_EQ(on->flicker, expected.nextUnit());
        off->traceBeam(true);
        EXPECT_EQ(off->flicker, expected.nextUnit());
        EXPECT_TRUE(off->beamPoints.empty());
    }
    // The editor's traces draw nothing.
    on->traceBeam(false);
    // Had the editor's trace taken a number, the world's generator would be one ahead of the twin
    // here.
    EXPECT_EQ(world->m_random.nextUnit(), expected.nextUnit());
}

TEST_F(LaserTest, SwitchingOffEmptiesTheBeamAndForgetsEveryHitSound) {
    q::Laser* beam = laser(b2Vec2(0.0f, 0.0f), 0.0f, 0);
    Block* avatar = block(q::ObjectType::Avatar, b2_dynamicBody, b2Vec2(0.0f, 4.0f), 0.5f, 0.0f);
    // Entered by hand, so that there is a sound to forget without a traced tick, which would also
    // cost the avatar life.
    beam->hitSounds.emplace_back(avatar, q::Laser::HitSound{platform::EventHandle{1, 1, false}, 0});
    // The setter and not the field: the sounds must be gone at once, before the next trace.
    beam->setEnabled(false);
    EXPECT_TRUE(beam->hitSounds.empty());
    beam->traceBeam(true);
    EXPECT_TRUE(beam->beamPoints.empty());
    EXPECT_TRUE(beam->hitMarkFlags.empty());
    // The avatar stands in the line of fire at y = 4 and would have lost 30 to a laser that is on.
    EXPECT_EQ(avatar->life, 100.0f);
}

TEST_F(LaserTest, WhileTimeStandsStillActiveLasersKeepTheirBeamAndHurtNobody) {
    Block* avatar = block(q::ObjectType::Avatar, b2_dynamicBody, b2Vec2(0.0f, 4.0f), 0.5f, 0.0f);
    q::Laser* beam = laser(b2Vec2(0.0f, 0.0f), 0.0f, 0);
    // The active list and the keep set are filled by hand; the update works through the first and
    // puts to sleep what the second does not hold.
    world->m_lasers.active = {beam};
    world->m_layerKeep = KeepSet(KeepSet::Layer, {beam});
    q::updateActiveLasers(*world);
    EXPECT_EQ(avatar->life, 70.0f);
    const std::vector<b2Vec2> before = beam->beamPoints;
    world->m_timeStopped = true;
    // Moves the avatar out of the beam. A new trace would now run on to y = 20, so an unchanged
    // end point shows that the old beam was kept.
    avatar->setTransform(q::Position{5.0f, 4.0f, 0.0f}, 0.0f);
    q::updateActiveLasers(*world);
    q::updateActiveLasers(*world);
    EXPECT_EQ(avatar->life, 70.0f);
    ASSERT_EQ(beam->beamPoints.size(), before.size());
    EXPECT_EQ(beam->beamPoints[1].y, before[1].y);
    // Out of the keep set: asleep, and the beam is gone.
    world->m_timeStopped = false;
    world->m_layerKeep.clear();
    // A single update both takes the laser off the active list and empties its beam.
    q::updateActiveLasers(*world);
    EXPECT_TRUE(world->m_lasers.active.empty());
    EXPECT_TRUE(beam->beamPoints.empty());
}

TEST_F(LaserTest, TheBeamRidesOnItsEmitterAndGoesWithIt) {
    // The hook gives the beam's origin in the emitter's own frame, before the emitter's turn is
    // applied.
    q::LaserHooks::emitterOffset = [](const q::GameObject*, b2Vec2& offset) {
        offset = b2Vec2(0.0f, 0.5f);
        return true;
    };
    Block* emitter =
        block(q::ObjectType::Obstacle, b2_staticBody, b2Vec2(2.0f, 1.0f), 0.3f, 0.3f, b2_pi / 2.0f);
    // Placed at the origin with no turn, so the position and angle checked below can only come
    // from the emitter.
    q::Laser* beam = laser(b2Vec2(0.0f, 0.0f), 0.0f, 0);
    beam->attachTo(emitter);
    // Turned a quarter to the left, the emitter's local +y points along -x.
    EXPECT_NEAR(beam->placementPosition().x, 1.5f, 1e-5f);
    EXPECT_NEAR(beam->placementPosition().y, 1.0f, 1e-5f);
    EXPECT_NEAR(beam->placementAngle(), b2_pi / 2.0f, 1e-6f);
    EXPECT_EQ(q::findLaserAttachedTo(*world, emitter), beam);
    // Removing the emitter takes the laser out of the world too, so beam is not used after this.
    world->removeObject(emitter, true);
    EXPECT_TRUE(world->m_lasers.all.empty());
}

TEST_F(LaserTest, RecordsRoundTripInBothVersionsAndOtherVersionsAreDamaged) {
    Block* emitter = block(q::ObjectType::Obstacle, b2_staticBody, b2Vec2(2.0f, 1.0f), 0.3f, 0.3f);
    // The save map gives the emitter the number 1, so it must stand at index 1 here for the reader
    // to find it again.
    const q::ObjectTable objects{nullptr, emitter};
    q::Laser source(World::instance());
    source.maxReflections = 4;
    source.enabled = false;
    source.range = 12.5f;
    source.attachedObject = emitter;
    ByteBuffer written;
    ASSERT_EQ(source.writeRecord(written, q::SaveMap{{emitter, 1}}), 0);
    // 4 bytes for the count, 1 for the switch, 4 for the range and 2 for the emitter's index.
    EXPECT_EQ(written.size(), 11u);

    // A version 1 record is three floats of placement followed by the same 11 bytes, 23 in all.
    ByteBuffer v1;
    for (float value : {3.0f, 4.0f, 0.5f}) {
        v1.appendFloat(value);
    }
    v1.appendBytes(written.data(), written.data() + written.size());

    struct Case {
        const char* name;
        int32_t version;
        ByteBuffer bytes;
        int32_t result;
    };
    // The last byte is missing, so the emitter's index at the end can't be read in full.
    ByteBuffer truncated(written.data(), written.size() - 1);
    const Case cases[] = {
        {"version 2", 2, ByteBuffer(written.data(), written.size()), 0},
        {"version 1 with its placement first", 1, ByteBuffer(v1.data(), v1.size()), 0},
        {"version 3", 3, ByteBuffer(written.data(), written.size()), 1},
        {"a record cut short", 2, ByteBuffer(truncated.data(), truncated.size()), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        q::Laser read(World::instance());
        // A new buffer for reading, because the case is const and reading moves the buffer on.
        ByteBuffer bytes(c.bytes.data(), c.bytes.size());
        ASSERT_EQ(read.readRecord(c.version, bytes, objects, {}), c.result);
        // After a damaged record the fields are not checked; a caller can't count on their values.
        if (c.result != 0) {
            continue;
        }
        EXPECT_EQ(read.maxReflections, 4);
        EXPECT_FALSE(read.enabled);
        EXPECT_EQ(read.range, 12.5f);
        EXPECT_EQ(read.attachedObject, emitter);
    }
}

// The copy's laser is made by remapObjectReferences, which gives it the same standing in
// m_levelObjects as the obstacle it rides on.
TEST_F(LaserTest, ACopiedEmittersLaserIsListedWhereItsObstacleIs) {
    struct Case {
        const char* what;
        bool copyInLevel;
    } cases[] = {{"an editor's copy is a level object, and so is its laser", true},
                 {"an object emitter's copy is not, nor its laser", false}};
    for (const Case& c : cases) {
        Block* source = block(q::ObjectType::Obstacle, b2_staticBody, b2Vec2(0.0f, 0.0f), 0.3f, 0.3f);
        q::Laser* beam = laser(b2Vec2(0.0f, 0.0f), 0.0f, 0);
        beam->attachTo(source);
        // Built by hand instead of through block, so that the test chooses the flag that makes it
        // a level object.
        auto* copy =
            new Block(*world, q::ObjectType::Obstacle, b2_staticBody, b2Vec2(4.0f, 0.0f), 0.3f, 0.3f);
        world->addObject(copy, c.copyInLevel, false);
        // The copy has to be in the world by now, since its laser follows it into the level's list
        // or stays out with it. The two lists go together by index.
        world->remapObjectReferences(ObjectList{source}, ObjectList{copy});
        q::Laser* made = q::findLaserAttachedTo(*world, copy);
        ASSERT_NE(made, nullptr) << c.what;
        const bool listed = std::find(world->m_levelObjects.begin(), world->m_levelObjects.end(), made) !=
                            world->m_levelObjects.end();
        EXPECT_EQ(listed, c.copyInLevel) << c.what;
        // Both cases share one world. Removing the two obstacles takes both lasers along and
        // leaves nothing for the next round.
        world->removeObject(copy, true);
        world->removeObject(source, true);
        EXPECT_TRUE(world->m_lasers.all.empty()) << c.what;
    }
}

} // namespace
