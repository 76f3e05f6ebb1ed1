// What touching does to the avatar: squashing, deadly obstacles, solid contact, welds and the
// deaths with their statistics.
#include "game/world/physics/ContactListener.h"
#include "tests/game/player/AvatarTestWorld.h"
#include "tools/common/StandInWorld.h"

#include <vector>

namespace {

using avatartest::AvatarWorldTest;
using Candidate = q::Avatar::SquashCandidate;

// One contact of the avatar with another body: the points' normals (from the avatar into the
// other) and their impulses per step, as the contact listener hands them over.
struct Touch {
    std::vector<ContactPoint> points;
    // Holds pointers into points, so a copied Touch would still point at the points of its source.
    // Build it in place and keep it alive while its record is in use.
    std::vector<ContactPoint*> order;
    std::vector<b2Fixture*> fixturesA;
    std::vector<b2Fixture*> fixturesB;
    ContactRecord record;

    Touch(b2Body* avatar, b2Body* other, std::vector<std::pair<b2Vec2, float>> samples,
          float penetration = 0.0f) {
        for (const auto& [normal, impulse] : samples) {
            ContactPoint point;
            point.worldManifold.normal = normal;
            point.worldManifold.points[0] = avatar->GetPosition();
            point.normalImpulses[0] = impulse;
            // Only the first impulse of the point is filled in, and the count says so.
            point.impulseCount = 1;
            points.push_back(point);
        }
        // The addresses are taken in a second pass, once points has its final size: a push_back
        // that grows the vector moves its elements and would leave earlier pointers dangling.
        for (ContactPoint& point : points) {
            order.push_back(&point);
        }
        fixturesA.push_back(avatar->GetFixtureList());
        // A missing body, or one without a fixture, leaves fixturesB empty instead of holding a
        // null entry.
        if (other && other->GetFixtureList()) {
            fixturesB.push_back(other->GetFixtureList());
        }
        record.bodyA = avatar;
        record.bodyB = other;
        record.fixturesA = fixturesA;
        record.fixturesB = fixturesB;
        record.points = order;
        record.deepestPenetration = penetration;
    }
};

// A static or dynamic box of the given type and half size, owned by the world.
q::GameObject* addBlock(World& world, int32_t type, b2BodyType bodyType, float half, float x, float y) {
    auto* block = new tools::StandInBody(type, bodyType, half, half);
    block->createBody(q::Position{x, y, 0.0f}, 0.0f);
    world.addObject(block, false, false);
    return block;
}

TEST_F(AvatarWorldTest, SquashTable) {
    // squashForce 1000: at size 1 the threshold is 1000 per side.
    const b2Vec2 left(-1.0f, 0.0f);
    const b2Vec2 right(1.0f, 0.0f);
    // The addresses of three ints serve as three distinct body identities. No b2Body lies behind
    // them, so detectSquash may compare these pointers but must not follow them.
    int body[3];
    const b2Body* wallA = reinterpret_cast<const b2Body*>(&body[0]);
    const b2Body* wallB = reinterpret_cast<const b2Body*>(&body[1]);
    const b2Body* other = reinterpret_cast<const b2Body*>(&body[2]);
    // A candidate lists the normal, the force, the kind of pusher (0 static, 1 dynamic, 2 another
    // avatar) and the body. To squash, two opposite pushes from different bodies must both pass
    // the threshold: 1200 against 1200 does, 1200 against 900 does not. Two static bodies squash
    // only a growing avatar. Another avatar has to push five times as hard, so 4900 stays below
    // its limit of 5000 and 5100 passes it.
    struct Case {
        const char* what;
        std::vector<Candidate> candidates;
        bool growing;
        bool welded;
        bool squashed;
    } cases[] = {
        {"a wall and a dynamic pusher",
         {{right, 1200.0f, 0, wallA}, {left, 1200.0f, 1, other}},
         false,
         false,
         true},
        {"a wall and a weak pusher",
         {{right, 1200.0f, 0, wallA}, {left, 900.0f, 1, other}},
         false,
         false,
         false},
        {"two static walls", {{right, 1200.0f, 0, wallA}, {left, 1200.0f, 0, wallB}}, false, false, false},
        {"two static walls while growing",
         {{right, 1200.0f, 0, wallA}, {left, 1200.0f, 0, wallB}},
         true,
         false,
         true},
        {"another avatar at 4.9 times",
         {{right, 6000.0f, 0, wallA}, {left, 4900.0f, 2, other}},
         false,
         false,
         false},
        {"another avatar at 5.1 times",
         {{right, 6000.0f, 0, wallA}, {left, 5100.0f, 2, other}},
         false,
         false,
         true},
        {"both pushes from one body",
         {{right, 1200.0f, 1, other}, {left, 1200.0f, 1, other}},
         false,
         false,
         false},
        {"one candidate alone", {{right, 5000.0f, 1, other}}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture's statistics outlive a round of the loop, so they are emptied to make each
        // case see just its own death. The avatar is made anew for the same reason, as a dead one
        // would spoil the next case.
        statistics.counts.clear();
        q::Avatar* avatar = makeAvatar(5.0f, 5.0f);
        avatar->squashCandidates = c.candidates;
        if (c.growing) {
            // The avatar has size 1, so a target of 1.1 makes it count as growing.
            avatar->motion.targetSpeedFactor = 1.1f;
        }
        // detectSquash does more than answer: when it returns true the avatar is already dead and
        // the death has been counted once.
        EXPECT_EQ(avatar->detectSquash(), c.squashed);
        EXPECT_EQ(avatar->dead, c.squashed);
        EXPECT_EQ(statistics.counts,
                  c.squashed ? std::vector<std::string>{"squashed"} : std::vector<std::string>{});
    }
}

TEST_F(AvatarWorldTest, WhichContactsCountForSquashing) {
    // The avatar (radius 0.5) pressed by one point of a body of each kind.
    struct Case {
        const char* what;
        int32_t type;
        b2BodyType bodyType;
        float half;
        int32_t form;
        size_t candidates;
        int32_t kind;
    } cases[] = {
        {"a big static obstacle", q::ObjectType::Obstacle, b2_staticBody, 2.0f, 0, 1, 0},
        {"a big dynamic obstacle", q::ObjectType::Obstacle, b2_dynamicBody, 2.0f, 0, 1, 1},
        {"an edge", q::ObjectType::Edge, b2_staticBody, 2.0f, 0, 1, 0},
        {"an obstacle below 1.25 times the avatar", q::ObjectType::Obstacle, b2_staticBody, 0.44f, 0, 0, 0},
        {"a cube avatar", q::ObjectType::Obstacle, b2_staticBody, 2.0f, 1, 0, 0},
        {"a plain object", q::ObjectType::Base, b2_staticBody, 2.0f, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        q::Avatar* avatar = makeAvatar(5.0f, 5.0f);
        // The form is set before the Touch is built, because a change of form replaces the body
        // and the Touch keeps the pointer it is given.
        avatar->setForm(c.form);
        q::GameObject* block = addBlock(*world, c.type, c.bodyType, c.half, 5.0f, 2.0f);
        // The contact is handed over directly and no physics step runs, so the block need not
        // really reach the avatar. Its top is at y = 4, the avatar's underside at 4.5.
        Touch touch(avatar->body(), block->body(), {{b2Vec2(0.0f, -1.0f), 10.0f}});
        avatar->handleContact(block, &touch.record);
        // A fatal check, since the lines below index the first candidate.
        ASSERT_EQ(avatar->squashCandidates.size(), c.candidates);
        if (c.candidates > 0) {
            EXPECT_EQ(avatar->squashCandidates[0].kind, c.kind);
            // The avatar is the first body: the normal is turned to point into the avatar.
            EXPECT_EQ(avatar->squashCandidates[0].normal.y, 1.0f);
            // The impulse of one step becomes a force by the 60 steps per second: 10 * 60 = 600.
            EXPECT_NEAR(avatar->squashCandidates[0].force, 600.0f, 1e-3f);
        }
        // A plain object is left out of the contact normals as well, not just out of the squash
        // candidates.
        if (c.type == q::ObjectType::Base) {
            EXPECT_TRUE(avatar->contactNormals.empty());
        }
    }
}

TEST_F(AvatarWorldTest, TouchingAnythingButAnAvatarFailsTheMissionOfTouchingNothing) {
    // The missions are set before the first contact. The result of evaluateMissions is a bit mask
    // in which a mission still fulfilled keeps its bit, so the contact with the block turns 0b001
    // into 0.
    world->levelInfo()->setMissions({8, 11, 11, 0, 0, 0});
    q::Avatar* avatar = makeAvatar(5.0f, 5.0f);
    q::Avatar* other = makeAvatar(5.0f, 6.0f);
    Touch onAvatar(avatar->body(), other->body(), {{b2Vec2(0.0f, 1.0f), 10.0f}});
    avatar->handleContact(other, &onAvatar.record);
    EXPECT_EQ(world->evaluateMissions(), 0b001) << "avatars may touch each other";
    // The same avatar goes on to touch an obstacle, so the change in the result can only come from
    // this second contact.
    q::GameObject* block = addBlock(*world, q::ObjectType::Obstacle, b2_staticBody, 2.0f, 5.0f, 2.0f);
    Touch onGround(avatar->body(), block->body(), {{b2Vec2(0.0f, -1.0f), 10.0f}});
    avatar->handleContact(block, &onGround.record);
    EXPECT_EQ(world->evaluateMissions(), 0);
}

TEST_F(AvatarWorldTest, SevenTicksOfSolidContactSquashWithForceZero) {
    q::Avatar* avatar = makeAvatar(5.0f, 5.0f);
    int32_t mood = 0;
    // solidContactTick is written by hand, as a contact in that tick would leave it. Ticks 100 to
    // 105 are six in a row and only set mood 3; tick 106 is the seventh and kills.
    for (int32_t t = 100; t < 106; ++t) {
        avatar->solidContactTick = t;
        ASSERT_FALSE(avatar->runSolidContact(t, mood)) << t;
        EXPECT_EQ(mood, 3);
    }
    avatar->solidContactTick = 106;
    EXPECT_TRUE(avatar->runSolidContact(106, mood));
    EXPECT_TRUE(avatar->dead);
    EXPECT_EQ(statistics.counts, std::vector<std::string>{"squashed"});
    // A tick without the contact starts the run again.
    q::Avatar* other = makeAvatar(8.0f, 5.0f);
    for (int32_t t = 100; t < 110; ++t) {
        // At ticks 103 and 107 the last contact lies five ticks back, which breaks the run. The
        // longest run is then three ticks, far from seven, even though the loop lasts ten.
        other->solidContactTick = t % 4 == 3 ? t - 5 : t;
        EXPECT_FALSE(other->runSolidContact(t, mood)) << t;
    }
}

TEST_F(AvatarWorldTest, DeadlyObstacleCountdownCanOnlyBeShortened) {
    // Obstacles by the size of their box: 1.0 counts down 30 ticks, 1.5 counts down 5, 2.0 does 40
    // damage at once, 2.5 is the saw.
    q::AvatarServices::obstacleTraits = [](const q::GameObject* obstacle,
                                           q::AvatarServices::ObstacleTraits& traits) {
        // The bounding radius of a square box is its half diagonal, so the limits lie between
        // 1.41, 2.12, 2.83 and 3.54 for the half sizes 1.0, 1.5, 2.0 and 2.5.
        const float r = obstacle->boundingRadius();
        traits.deadly = true;
        traits.deadDelay = r < 1.6f ? 30 : (r < 2.3f ? 5 : 0);
        traits.damage = r < 3.2f ? 40.0f : 1000.0f;
        traits.definitionId = r < 3.2f ? 7 : 3144;
        return true;
    };
    q::GameObject* slow = addBlock(*world, q::ObjectType::Obstacle, b2_staticBody, 1.0f, 0.0f, -10.0f);
    q::GameObject* fast = addBlock(*world, q::ObjectType::Obstacle, b2_staticBody, 1.5f, 0.0f, -20.0f);
    q::GameObject* hit = addBlock(*world, q::ObjectType::Obstacle, b2_staticBody, 2.0f, 0.0f, -30.0f);
    q::GameObject* saw = addBlock(*world, q::ObjectType::Obstacle, b2_staticBody, 2.5f, 0.0f, -40.0f);
    // The impulse is 0: a deadly obstacle acts on touch alone, however light. The obstacles stand
    // far below the avatars, so nothing but this call brings the two together.
    auto touch = [&](q::Avatar* avatar, q::GameObject* obstacle) {
        Touch t(avatar->body(), obstacle->body(), {{b2Vec2(0.0f, -1.0f), 0.0f}});
        avatar->handleContact(obstacle, &t.record);
    };
    // Gives the tick in which the avatar died. The tick counter has already moved on when the loop
    // ends, hence the 1 taken off. The limit keeps the loop finite if the avatar survives.
    auto runUntilDead = [&](q::Avatar* avatar, int32_t until) {
        while (!avatar->dead && world->m_tick < until) {
            tick(*avatar, false);
        }
        return world->m_tick - 1;
    };

    world->m_tick = 100;
    q::Avatar* a = makeAvatar(5.0f, 50.0f);
    touch(a, slow);
    EXPECT_EQ(a->squashDeathTick, 130);
    EXPECT_EQ(runUntilDead(a, 200), 130);

    world->m_tick = 100;
    q::Avatar* b = makeAvatar(5.0f, 50.0f);
    touch(b, slow);
    // Ten ticks of the first countdown pass, so the second obstacle is touched at tick 110. Its
    // end at 110 + 5 = 115 comes before 130 and replaces it.
    runUntilDead(b, 110);
    touch(b, fast);
    EXPECT_EQ(b->squashDeathTick, 115);
    // Touched at tick 110 again, the slow obstacle would set 110 + 30 = 140.
    touch(b, slow); // a longer countdown never postpones it
    EXPECT_EQ(b->squashDeathTick, 115);
    EXPECT_EQ(runUntilDead(b, 200), 115);

    // Drops the deaths of the two avatars above, so that the final list shows only those that
    // follow.
    statistics.counts.clear();
    q::Avatar* sticky = makeAvatar(5.0f, 50.0f);
    sticky->stickyTicks() = 60;
    // Five hits of 40 would be 200 damage, twice the life of 100, yet a sticky avatar loses none
    // of it.
    for (int i = 0; i < 5; ++i) {
        touch(sticky, hit);
    }
    EXPECT_FALSE(sticky->dead);
    EXPECT_EQ(sticky->life, 100.0f);
    q::Avatar* plain = makeAvatar(5.0f, 50.0f);
    // Three hits make 120 damage, more than the life of 100.
    for (int i = 0; i < 3; ++i) {
        touch(plain, hit);
    }
    EXPECT_TRUE(plain->dead);
    q::Avatar* sawed = makeAvatar(5.0f, 50.0f);
    touch(sawed, saw);
    EXPECT_TRUE(sawed->dead);
    // The sticky avatar adds no entry. The saw's own definition id turns the count from killed
    // into sawed.
    EXPECT_EQ(statistics.counts, (std::vector<std::string>{"killed", "sawed"}));
}

TEST_F(AvatarWorldTest, DeathsCountByCauseOutsideReplaysOnly) {
    struct Case {
        int32_t cause; // -1: squashed
        bool counted;
        const char* count;
    } cases[] = {{-1, true, "squashed"}, {0, true, "killed"}, {1, true, "sawed"},
                 {2, true, "lasered"},   {0, false, nullptr}, {-1, false, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        statistics.counts.clear();
        // The hook refers to the current case and so is set again in each round. When it returns
        // false the avatar must still die, but nothing may be counted.
        q::AvatarServices::countsStatistics = [&c](const World*) { return c.counted; };
        q::Avatar* avatar = makeAvatar(5.0f, 5.0f);
        if (c.cause < 0) {
            avatar->squash(2000.0f);
        } else {
            avatar->kill(c.cause);
        }
        EXPECT_TRUE(avatar->dead);
        EXPECT_EQ(statistics.counts,
                  c.count ? std::vector<std::string>{c.count} : std::vector<std::string>{});
    }
}

TEST_F(AvatarWorldTest, TheWeldToleranceFallsOverTheStickyTime) {
    // A sticky avatar welded to a dynamic box pulled away with a steady force: at size 1 and 60
    // sticky ticks the weld bears (t0 + 60 - now) * 1000 / 60, so it holds a pull of 500 until
    // about 30 ticks after it was made.
    q::Avatar* avatar = makeAvatar(5.0f, 50.0f);
    // A static avatar cannot follow the pull, so the weld has to bear the load instead of both
    // bodies drifting off together.
    avatar->body()->SetType(b2_staticBody);
    avatar->stickyTicks() = 60;
    // The box's top at 49.2 + 0.3 = 49.5 just meets the underside of the avatar at 50 - 0.5.
    q::GameObject* box = addBlock(*world, q::ObjectType::Obstacle, b2_dynamicBody, 0.3f, 5.0f, 49.2f);
    world->m_tick = 100;
    Touch touch(avatar->body(), box->body(), {{b2Vec2(0.0f, -1.0f), 1.0f}});
    avatar->handleContact(box, &touch.record);
    ASSERT_EQ(avatar->welds.size(), 1u);
    int32_t broke = -1;
    // Ends at the first break or after 70 ticks. If the weld never broke, broke stays -1 and the
    // check after the loop fails.
    for (int32_t i = 0; i < 70 && broke < 0; ++i) {
        // The force is applied anew for each step, because ClearForces below removes it.
        box->body()->ApplyForceToCenter(b2Vec2(0.0f, -500.0f), true);
        world->m_physicsWorld->Step(1.0f / 60.0f, 8, 3);
        world->m_physicsWorld->ClearForces();
        ++world->m_tick;
        int32_t mood = 0;
        // The weld is checked after the physics step, since the load on a joint is known only once
        // the step has solved it.
        avatar->checkWelds(world->m_tick, mood);
        if (avatar->welds.empty()) {
            broke = world->m_tick;
        }
    }
    // The tolerance (100 + 60 - now) * 1000 / 60 falls to 500 at now = 130. Two ticks either way
    // allow for the solver.
    EXPECT_NEAR(broke, 130, 2);
    // Broken: the box is kept from welding again for ten ticks.
    EXPECT_EQ(avatar->weldBlacklist.count(box), 1u);
}

} // namespace
