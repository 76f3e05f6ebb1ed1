/*
 * Checks how an emitter copies a template into a ring of instance sets, where a new emission takes
 * over the oldest slot. Tests call emit directly to look at slots, spawn points and launch pushes,
 * or run world ticks to see the interval, the waking of copies and the friction they take from the
 * template. Copies are in the world's object list but not in the level's, which is how the helpers
 * tell them apart. The rest covers the versions of the stored record and the emitter's dealings
 * with triggers, the enabler and duplication.
 */
#include "game/elements/machinery/ObjectEmitter.h"

#include "game/elements/machinery/LinkerObject.h"
#include "game/logic/Event.h"
#include "game/logic/EventEnabler.h"
#include "game/logic/TriggerArea.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/physics/ContactListener.h"
#include "tests/game/elements/machinery/MachineryTestWorld.h"

#include <algorithm>
#include <cmath>
#include <optional>

using machinerytest::Block;
using machinerytest::MachineryTest;

namespace {

// Launch direction and spawn area are expected a quarter turn ahead of the emitter's angle, so an
// emitter at angle 0 pushes its copies along +y.
constexpr float kRightAngle = 1.5707964f;

// Records the game clock of every signal it receives.
class EmissionRecorder : public q::SignalSystem::Event {
public:
    explicit EmissionRecorder(World& world) : Event(8), m_world(world) {}
    uint8_t execute() override {
        // Stopped ticks are taken off, so the recorded times count just the ticks in which the
        // game ran.
        ticks.push_back(m_world.m_tick - m_world.m_stoppedTicks);
        return 1;
    }
    std::vector<int32_t> ticks;

private:
    World& m_world;
};

// The bytes of an OEMI record of the version: the settings below, then the references.
struct OemiRecord {
    // The defaults describe a valid record: the template is object 0 and also the one listed
    // member, and the linked object is -1, which is none.
    float speed = 3.0f;
    float speedVariation = 1.0f;
    float spin = 0.5f;
    float spinVariation = 0.25f;
    int32_t interval = 40;
    int32_t intervalRandom = 5;
    float width = 4.0f;
    float height = 2.0f;
    uint8_t on = 1;
    int32_t count = 3;
    float spread = 0.2f;
    float scaleVariation = 0.1f;
    uint8_t copySettings = 0;
    int16_t templ = 0;
    std::vector<int16_t> members{0};
    // Written in place of the member list's length when set.
    std::optional<int16_t> memberCount = std::nullopt;
    int16_t linked = -1;

    // Versions differ in three places. Version 3 starts with its own placement, x 6, y 7 and angle
    // 0.5; version 6 adds the member list after the template; and from version 5 on the
    // connections carry an extra integer and the alwaysActive byte.
    ByteBuffer bytes(int32_t version) const {
        ByteBuffer b;
        if (version == 3) {
            b.appendFloat(6.0f);
            b.appendFloat(7.0f);
            b.appendFloat(0.5f);
        }
        for (float f : {speed, speedVariation, spin, spinVariation}) {
            b.appendFloat(f);
        }
        b.appendInt(interval);
        b.appendInt(intervalRandom);
        b.appendFloat(width);
        b.appendFloat(height);
        b.appendByte(on);
        b.appendInt(count);
        b.appendFloat(spread);
        b.appendFloat(scaleVariation);
        b.appendByte(copySettings);
        b.appendShort(templ);
        if (version >= 6) {
            // A set memberCount goes out in place of the true length, so a test can announce more
            // members than there are bytes, or a negative number.
            b.appendShort(memberCount.value_or(static_cast<int16_t>(members.size())));
            for (int16_t m : members) {
                b.appendShort(m);
            }
        }
        b.appendShort(linked);
        if (version >= 5) {
            b.appendInt(42);
            b.appendByte(1); // enabled
            b.appendByte(0); // alwaysActive
            b.appendByte(0); // no slot saved
        } else {
            b.appendByte(1); // enabled
            b.appendByte(0); // no slot saved
        }
        return b;
    }
};

class ObjectEmitterTest : public MachineryTest {
protected:
    // Switches the emitter on and the copying of settings off explicitly, so a test does not
    // depend on the defaults in the property definitions. Tests that want the copying turn it on
    // afterwards.
    q::ObjectEmitter* addEmitter(float x, float y, q::GameObject* templ, int32_t count = 3) {
        auto* emitter = add(new q::ObjectEmitter(world.get(), q::Position{x, y, 0.0f}));
        emitter->setInstanceCount(count);
        emitter->setTemplate(templ, true);
        emitter->emitterOn = true;
        emitter->copyTemplateSettings = false;
        return emitter;
    }
    // The objects in the world that are not in the level: the copies.
    std::vector<q::GameObject*> copies() const {
        std::vector<q::GameObject*> found;
        // Relies on the tests adding their own objects to the level; one added outside it would be
        // counted as a copy.
        for (q::GameObject* object : world->m_allObjects) {
            if (!world->m_levelObjectIndex.count(object)) {
                found.push_back(object);
            }
        }
        return found;
    }
    // Searches by serial number because the object may be gone: its pointer could not be followed,
    // and a new copy might have the same address.
    bool alive(int32_t serial) const {
        return std::any_of(world->m_allObjects.begin(), world->m_allObjects.end(),
                           [serial](const q::GameObject* o) { return o->serial() == serial; });
    }
    // A level with its start at x 10, so that the camera starts near x 4.5.
    void startPlay() {
        tools::addCheckpoints(*world, {10.0f, 60.0f});
        world->reset(ResetNewAttempt);
        world->setState(PlayState::Playing);
    }
};

TEST_F(ObjectEmitterTest, TheNewestSetsLiveAndANewEmissionTakesTheOldestSlot) {
    // With 3 sets, four emissions fill slots 0, 1, 2 and 0 again, so three copies live, the next
    // slot is 1 and the first copy is gone. With 1 set, the next slot stays 0 and the second
    // emission already replaces the first copy.
    struct Case {
        int32_t count;
        int32_t emissions;
        size_t live;
        int32_t nextInstance;
        bool firstAlive;
    } cases[] = {
        {3, 2, 2, 2, true},  {3, 3, 3, 0, true},
        {3, 4, 3, 1, false},                      // the fourth emission deletes the first set
        {1, 1, 1, 0, true},  {1, 2, 1, 0, false}, // one set: its slot is reused at once
    };
    for (const Case& c : cases) {
        Block* templ = addBlock(5.0f, 5.0f);
        q::ObjectEmitter* emitter = addEmitter(5.0f, 5.0f, templ, c.count);
        std::vector<int32_t> serials;
        for (int32_t i = 0; i < c.emissions; ++i) {
            emitter->emit(*world);
            // Emission i fills slot i modulo the count. The template belongs to no group here, so
            // a set holds a single copy.
            const std::vector<q::GameObject*> set = emitter->instance((i) % c.count);
            ASSERT_EQ(set.size(), 1u);
            serials.push_back(set[0]->serial());
            EXPECT_TRUE(emitter->hasEmitted(set[0]));
        }
        EXPECT_EQ(copies().size(), c.live) << c.count << " sets, " << c.emissions << " emissions";
        EXPECT_EQ(emitter->nextInstance, c.nextInstance)
            << c.count << " sets, " << c.emissions << " emissions";
        EXPECT_EQ(alive(serials.front()), c.firstAlive)
            << c.count << " sets, " << c.emissions << " emissions";
        EXPECT_FALSE(emitter->hasEmitted(templ));
        // The emitter goes first, to show that its copies leave with it while the template is
        // still there.
        world->removeObject(emitter, true);
        EXPECT_TRUE(copies().empty()) << "the emitter takes its copies with it";
        world->removeObject(templ, true);
    }
}

TEST_F(ObjectEmitterTest, TheInstanceCountStaysInItsRangeAndShrinkingDeletesSets) {
    // Requests are held between 1 and 60, the upper end matching the maximum in the test's
    // property definitions: 0 and -5 become 1, and 1000000 becomes 60.
    struct Case {
        int32_t requested;
        int32_t count;
    } cases[] = {{3, 3}, {0, 1}, {-5, 1}, {60, 60}, {1000000, 60}};
    for (const Case& c : cases) {
        q::ObjectEmitter emitter(world.get());
        emitter.setInstanceCount(c.requested);
        EXPECT_EQ(emitter.instanceCount(), c.count) << c.requested;
    }
    Block* templ = addBlock(5.0f, 5.0f);
    q::ObjectEmitter* emitter = addEmitter(5.0f, 5.0f, templ, 3);
    for (int32_t i = 0; i < 4; ++i) {
        emitter->emit(*world);
    }
    // After four emissions into three slots, slot 0 holds the fourth copy, slot 1 the second and
    // slot 2 the third, and the next slot is 1.
    const int32_t newest = emitter->instance(0)[0]->serial();
    // Shrinking to one set deletes from the next slot onwards, slots 1 and 2, so the newest copy
    // in slot 0 survives although it has the lowest index.
    emitter->setInstanceCount(1);
    EXPECT_EQ(copies().size(), 1u);
    EXPECT_TRUE(alive(newest)) << "the sets after the next slot go first";
    EXPECT_EQ(emitter->nextInstance, 0);
    // With one slot left, the new copy takes the place of the survivor and the total stays at 1.
    emitter->emit(*world);
    EXPECT_EQ(copies().size(), 1u);
}

TEST_F(ObjectEmitterTest, TheSpawnPointAndPushComeFromTheWorldsDrawsInTheirOrder) {
    Block* templ = addBlock(0.0f, 0.0f);
    q::ObjectEmitter* emitter = addEmitter(10.0f, 5.0f, templ, 1);
    const float A = 0.5f;
    emitter->setAngle(A);
    emitter->areaWidth = 4.0f;
    emitter->areaHeight = 2.0f;
    emitter->launchSpeed = 3.0f;
    emitter->launchSpeedVariation = 1.0f;
    emitter->spreadAngle = 0.2f;
    // The world's generator and the twin start from the same seed, so the twin can repeat the
    // draws of one emission and predict its result.
    world->m_random.seed(1234);
    RandomGenerator twin(1234);
    emitter->emit(*world);
    // The order of the draws matters: launch angle, launch speed, then the area's height and its
    // width last. Swapping two of them in the emitter would change every emission that follows
    // from a given seed.
    const float u1 = twin.nextUnit();
    const float u2 = twin.nextUnit();
    const float u3 = twin.nextUnit();
    const float u4 = twin.nextUnit();
    const float t = A + kRightAngle;
    // The corner (-2, -1) of the 4 by 2 area, from its half width and half height, turned by t.
    // This gives about (1.84, -1.28).
    const float kx = std::cos(t) * -2.0f - std::sin(t) * -1.0f;
    const float ky = std::sin(t) * -2.0f + std::cos(t) * -1.0f;
    auto* copy = dynamic_cast<Block*>(emitter->instance(0).at(0));
    ASSERT_NE(copy, nullptr);
    // A draw between 0 and 1 becomes a factor between 1 and -1. Each coordinate of the corner has
    // its own draw, so x and y vary independently of each other.
    EXPECT_NEAR(copy->position().x, 10.0f + kx * (1.0f - 2.0f * u4), 1e-5f);
    EXPECT_NEAR(copy->position().y, 5.0f + ky * (1.0f - 2.0f * u3), 1e-5f);
    // The direction lies within 0.2 on either side of the emitter's angle, and a draw of 0.5 gives
    // the middle.
    const float a = A - 0.2f + 0.4f * u1 + kRightAngle;
    // Launch speed 3 with a variation of 1 runs from 2 to 4.
    const float v = 2.0f + 2.0f * u2;
    // The emitter hands the motion over through the givePendingMotion hook, which the test's setup
    // points at Block's push and spin, so the values can be read without a physics step.
    EXPECT_NEAR(copy->push.x, std::cos(a) * v, 1e-5f);
    EXPECT_NEAR(copy->push.y, std::sin(a) * v, 1e-5f);
    EXPECT_TRUE(copy->isDynamic());
    EXPECT_FALSE(copy->body()->IsEnabled()) << "asleep until the camera comes near";

    // Component by component: the spawn points fill the axis-aligned box the turned corner spans,
    // reaching its corners, which lie outside the turned area.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    bool corner = false;
    // The single instance set is reused each time, so slot 0 holds the newest copy and no more
    // than one copy is alive.
    for (int32_t i = 0; i < 300; ++i) {
        emitter->emit(*world);
        const q::Position p = emitter->instance(0).at(0)->position();
        const float dx = p.x - 10.0f;
        const float dy = p.y - 5.0f;
        EXPECT_LE(std::fabs(dx), std::fabs(kx) + 1e-4f);
        EXPECT_LE(std::fabs(dy), std::fabs(ky) + 1e-4f);
        minX = std::min(minX, dx);
        maxX = std::max(maxX, dx);
        minY = std::min(minY, dy);
        maxY = std::max(maxY, dy);
        // In the emitter's own axes: beyond its half width or half height.
        const float along = std::cos(t) * dx + std::sin(t) * dy;
        // Turns the distance back by t into the emitter's own axes. The box corner (1.84, 1.28)
        // comes out at about -2.22 across, well beyond the half height of 1.
        const float across = -std::sin(t) * dx + std::cos(t) * dy;
        corner = corner || std::fabs(along) > 2.0f + 1e-3f || std::fabs(across) > 1.0f + 1e-3f;
    }
    // A tenth of an even spread lies beyond 0.8 on each side, so 300 draws reach it in practice,
    // and the seed set above makes every run the same.
    EXPECT_LT(minX, -0.8f * std::fabs(kx));
    EXPECT_GT(maxX, 0.8f * std::fabs(kx));
    EXPECT_LT(minY, -0.8f * std::fabs(ky));
    EXPECT_GT(maxY, 0.8f * std::fabs(ky));
    EXPECT_TRUE(corner) << "some spawn points lie outside the turned rectangle";
}

TEST_F(ObjectEmitterTest, EmissionsStartOnTheFirstActiveTickAndFollowTheInterval) {
    // Ticks are counted from 0 and 25 are run, so an interval of 10 emits at 0, 10 and 20, and an
    // interval of 7 also at 21, while 28 would come too late.
    struct Case {
        int32_t intervalBase;
        int32_t intervalRandom;
        std::vector<int32_t> ticks;
    } cases[] = {
        {10, 0, {0, 10, 20}},
        {7, 0, {0, 7, 14, 21}},
    };
    tools::addCheckpoints(*world, {10.0f, 60.0f});
    for (const Case& c : cases) {
        // A static template stays in place while the world ticks.
        Block* templ = addBlock(15.0f, 3.0f, 0.0f, false);
        q::ObjectEmitter* emitter = addEmitter(12.0f, 5.0f, templ, 2);
        emitter->intervalBase = c.intervalBase;
        emitter->intervalRandom = c.intervalRandom;
        auto* recorder = add(new EmissionRecorder(*world));
        // An emission signals output 0, so the recorder notes when it happened.
        emitter->connect(0, recorder);
        // The second attempt has to give the same ticks as the first, which shows that the reset
        // starts both the game clock and the emitter's waiting time afresh.
        for (int32_t attempt = 0; attempt < 2; ++attempt) {
            recorder->ticks.clear();
            world->reset(ResetNewAttempt);
            world->setState(PlayState::Playing);
            ASSERT_NE(templ->body(), nullptr);
            EXPECT_FALSE(templ->body()->IsEnabled()) << "the template is switched off in play";
            for (int32_t i = 0; i < 25; ++i) {
                world->tick();
            }
            EXPECT_EQ(recorder->ticks, c.ticks) << c.intervalBase << " attempt " << attempt;
            // Three or four emissions went into two slots, and the copies left from the first
            // attempt must not add to the second attempt's count.
            EXPECT_EQ(copies().size(), 2u) << "two sets kept";
        }
        world->removeObject(emitter, true);
        world->removeObject(recorder, true);
        world->removeObject(templ, true);
    }
}

TEST_F(ObjectEmitterTest, CopiesAreRuntimeObjectsAndTheTemplateCanGo) {
    Block* templ = addBlock(5.0f, 5.0f);
    q::ObjectEmitter* emitter = addEmitter(5.0f, 5.0f, templ, 2);
    emitter->emit(*world);
    q::GameObject* copy = emitter->instance(0).at(0);
    EXPECT_EQ(world->m_levelObjectIndex.count(copy), 0u) << "not in the level's list, so never saved";
    ByteBuffer record;
    // The map holds the template and the emitter but not the copy, which has no index in the
    // level.
    ASSERT_EQ(emitter->writeRecord(record, {{templ, 0}, {emitter, 1}}), 0);
    ByteBuffer expected = OemiRecord{}.bytes(6);
    // Only the sizes are compared, because the emitter's settings differ from the record's
    // defaults. A copy listed as a member would make the record two bytes longer.
    EXPECT_EQ(record.size(), expected.size()) << "the template alone is listed";

    world->removeObject(templ, true);
    EXPECT_EQ(emitter->templateObject(), nullptr);
    EXPECT_TRUE(emitter->templateMembers().empty());
    // The copy made earlier outlives its template, so the count below stays at 1.
    emitter->emit(*world);
    EXPECT_EQ(copies().size(), 1u) << "no template: nothing more is copied";
    // The set holds pointers to its copies, so a copy removed from outside has to leave the set
    // before the emitter next reuses or deletes it.
    world->removeObject(copy, true);
    EXPECT_TRUE(emitter->instance(0).empty()) << "a copy the world removed leaves its set";
}

TEST_F(ObjectEmitterTest, AnEmitterIsNeverCopied) {
    // A damaged or hostile level may name an emitter, even the emitter itself, as the template.
    auto* emitter = add(new q::ObjectEmitter(world.get(), q::Position{5.0f, 5.0f, 0.0f}));
    auto* other = add(new q::ObjectEmitter(world.get(), q::Position{8.0f, 5.0f, 0.0f}));
    // First the emitter is its own template, then another emitter is. The default record names
    // index 0, which is the one entry of the table passed in.
    for (q::GameObject* templ : {static_cast<q::GameObject*>(emitter), static_cast<q::GameObject*>(other)}) {
        OemiRecord record;
        ByteBuffer bytes = record.bytes(6);
        ASSERT_EQ(emitter->readRecord(6, bytes, {templ}, {}), 0);
        // Reading accepts the emitter as a template and keeps the reference; it is emit that
        // declines to copy it.
        ASSERT_EQ(emitter->templateObject(), templ);
        emitter->emit(*world);
        EXPECT_TRUE(copies().empty());
    }
}

TEST_F(ObjectEmitterTest, RecordsOfVersionsThreeToSix) {
    Block* a = addBlock(1.0f, 1.0f);
    Block* b = addBlock(2.0f, 1.0f);
    auto* other = add(new q::ObjectEmitter(world.get(), q::Position{}));
    // Records before version 6 list no members, so the reader takes the template's group. The
    // group holds a, b and an emitter, and the emitter has to be left out.
    q::ObjectGroup* group = world->m_groups->createGroup();
    for (q::GameObject* member : {static_cast<q::GameObject*>(a), static_cast<q::GameObject*>(b),
                                  static_cast<q::GameObject*>(other)}) {
        group->addObject(member);
    }
    const q::ObjectTable objects{a, b, other};
    // Failed reads give result 1: a member index of 7 in a table of three, a negative or too large
    // member count, a speed that is not a number, and a version outside 3 to 6. An instance count
    // out of range is no failure but is brought into it, 0 to 1 and 99999 to 60.
    struct Case {
        const char* name;
        int32_t version;
        OemiRecord record;
        int32_t result;
        std::vector<q::GameObject*> members;
        int32_t count;
    } cases[] = {
        {"version 6: exactly the stored members", 6, {}, 0, {a}, 3},
        {"version 5: the template's whole group, emitters left out", 5, {}, 0, {a, b}, 3},
        {"version 4: connections of version 4", 4, {}, 0, {a, b}, 3},
        {"version 3: the placement first", 3, {}, 0, {a, b}, 3},
        {"an instance count of 0 keeps one set", 6, {.count = 0}, 0, {a}, 1},
        {"an instance count past the range", 6, {.count = 99999}, 0, {a}, 60},
        {"a member index beyond the objects read", 6, {.members = {0, 7}}, 1, {}, 0},
        {"no members: the template alone", 6, {.members = {}}, 0, {a}, 3},
        {"a negative member count", 6, {.memberCount = -1}, 1, {}, 0},
        {"more members than bytes", 6, {.memberCount = 3000}, 1, {}, 0},
        {"a speed that is not a number", 6, {.speed = NAN}, 1, {}, 0},
        {"version 7", 7, {}, 1, {}, 0},
        {"version 2", 2, {}, 1, {}, 0},
    };
    for (const Case& c : cases) {
        q::ObjectEmitter emitter(world.get());
        // Given beforehand so that the check of the placement can tell the versions apart: version
        // 3 must replace it with its own (6, 7), the later ones must leave (1, 2) alone.
        emitter.setPlacementAll(q::Position{1.0f, 2.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
        ByteBuffer bytes = c.record.bytes(c.version);
        EXPECT_EQ(emitter.readRecord(c.version, bytes, objects, {}), c.result) << c.name;
        // After a failed read the emitter's fields are not compared; the members and count listed
        // for those cases are fillers.
        if (c.result != 0) {
            continue;
        }
        EXPECT_EQ(emitter.templateObject(), a) << c.name;
        EXPECT_EQ(emitter.templateMembers(), c.members) << c.name;
        EXPECT_EQ(emitter.instanceCount(), c.count) << c.name;
        EXPECT_FLOAT_EQ(emitter.launchSpeed, c.record.speed) << c.name;
        EXPECT_EQ(emitter.intervalRandom, c.record.intervalRandom) << c.name;
        EXPECT_FLOAT_EQ(emitter.areaWidth, c.record.width) << c.name;
        EXPECT_EQ(emitter.placementPosition(),
                  (c.version == 3 ? q::Position{6.0f, 7.0f, 0.0f} : q::Position{1.0f, 2.0f, 0.0f}))
            << c.name;
    }

    // The writer gives version 6 byte for byte.
    q::ObjectEmitter emitter(world.get());
    // Reading a record and writing it again must give the same bytes, which also covers the spin,
    // the spread and the connections that the cases above don't compare.
    ByteBuffer six = OemiRecord{}.bytes(6);
    ASSERT_EQ(emitter.readRecord(6, six, objects, {}), 0);
    ByteBuffer written;
    ASSERT_EQ(emitter.writeRecord(written, {{a, 0}, {b, 1}}), 0);
    ASSERT_EQ(written.size(), six.size());
    EXPECT_TRUE(std::equal(written.data(), written.data() + written.size(), six.data()));
}

TEST_F(ObjectEmitterTest, CopiesTakeTheTemplatesFrictionAtTheNextTick) {
    for (bool follow : {true, false}) {
        // Each pass gets a world of its own, set up as SetUp does it, so the checkpoints and
        // objects of the first pass are gone.
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->setStepClock(&clock);
        world->createPhysicsWorld();
        Block* templ = addBlock(15.0f, 3.0f, 0.0f, false);
        q::ObjectEmitter* emitter = addEmitter(12.0f, 5.0f, templ, 1);
        // Longer than the three ticks run here, so the copy made on the first tick is not replaced
        // before it is checked.
        emitter->intervalBase = 1000;
        emitter->copyTemplateSettings = follow;
        startPlay();
        world->tick(); // the emission
        world->tick(); // the camera wakes the copy
        auto* copy = dynamic_cast<Block*>(emitter->instance(0).at(0));
        ASSERT_NE(copy, nullptr);
        ASSERT_TRUE(copy->body()->IsEnabled());
        // Changes the template after the copy was made with Block's default friction of 0.2, so a
        // copy at 0.7 must have taken the new value in the tick below.
        templ->setFriction(0.7f);
        world->tick();
        EXPECT_FLOAT_EQ(copy->bodyFriction(), follow ? 0.7f : 0.2f) << follow;
    }
}

TEST_F(ObjectEmitterTest, AnAreaTriggerListingTheEmitterFiresForItsCopies) {
    ContactListener listener{world.get()};
    world->m_physicsWorld->SetContactListener(&listener);
    Block* templ = addBlock(30.0f, 0.0f);
    q::ObjectEmitter* emitter = addEmitter(30.0f, 0.0f, templ, 1);
    emitter->emit(*world);
    q::GameObject* copy = emitter->instance(0).at(0);
    // A new copy starts with its body disabled and no tick runs here to wake it, so without this
    // it could not touch the area.
    copy->body()->SetEnabled(true);

    auto* area = add(new q::SignalSystem::TriggerArea());
    // With no bits in the mask, the listed target is what can account for a firing.
    area->triggerMask = 0;
    area->fireOnce = false;
    area->setDynamic(true);
    area->setFrozen(false);
    area->createBody(q::Position{0.0f, 0.0f, 0.0f}, 0.0f);
    area->start();
    // The area is given the emitter, not the copy; it has to recognise the copy as something that
    // emitter made.
    area->addTarget(emitter);
    auto* recorder = add(new EmissionRecorder(*world));
    area->connect(0, recorder);

    // The recorder is not cleared between the steps, so the numbers add up: the template must
    // leave it at 0 and the copy brings it to 1.
    struct Step {
        q::GameObject* object;
        size_t runs;
    } steps[] = {{templ, 0}, {copy, 1}};
    for (const Step& s : steps) {
        // The template must be able to touch the area, or its step would prove nothing.
        templ->body()->SetEnabled(true);
        s.object->body()->SetTransform(b2Vec2(1.0f, 0.5f), 0.0f);
        // The physics step finds the contact, and the listener passes it on to the area in
        // dispatch, after the step.
        world->m_physicsWorld->Step(1.0f / 60.0f, 8, 1);
        listener.dispatch();
        EXPECT_EQ(recorder->ticks.size(), s.runs) << (s.object == copy ? "the copy" : "the template");
        // Moves the object out again and lets the contact end, so the next step starts with
        // neither block in the area.
        s.object->body()->SetTransform(b2Vec2(30.0f, 0.0f), 0.0f);
        world->m_physicsWorld->Step(1.0f / 60.0f, 8, 1);
        listener.dispatch();
    }
    // The listener is local to this test, while the physics world lives until TearDown and would
    // keep a pointer to it.
    world->m_physicsWorld->SetContactListener(nullptr);
}

TEST_F(ObjectEmitterTest, TheEnablerSwitchesTheEmission) {
    Block* templ = addBlock(5.0f, 5.0f);
    q::ObjectEmitter* emitter = addEmitter(5.0f, 5.0f, templ);
    // The last pair sets an emitter that is already on to on, which shows that the state is
    // assigned and not flipped.
    for (const auto& [before, set] :
         {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
        emitter->emitterOn = before;
        EXPECT_EQ(q::SignalSystem::EventEnabler::stateOf(emitter), std::optional<bool>(before));
        q::SignalSystem::EventEnabler::setStateOf(emitter, set, false);
        EXPECT_EQ(emitter->emitterOn, set) << before << " to " << set;
    }
}

// The editor duplicates objects and has the world point the copies' references at the copies.
TEST_F(ObjectEmitterTest, TheWorldsDuplicationPointsCopiedEmittersAndLinkersAtTheCopies) {
    Block* templ = addBlock(5.0f, 5.0f);
    Block* rider = addBlock(8.0f, 5.0f);
    // Kept out of the sources below, to show what happens to a reference whose object was not
    // duplicated.
    Block* outside = addBlock(12.0f, 5.0f);
    q::ObjectEmitter* emitter = addEmitter(5.0f, 5.0f, templ);
    emitter->setLinkedObject(rider);
    auto* linker = add(new q::LinkerObject(world.get(), q::Position{1.0f, 1.0f, 0.0f}));
    linker->setLinkedObject(0, rider);
    linker->setLinkedObject(1, outside);

    // The two lists are matched by position: the clone at index i stands for the source at index
    // i, so both have to keep the same order and length.
    const std::vector<q::GameObject*> sources{templ, rider, emitter, linker};
    std::vector<q::GameObject*> copied;
    for (q::GameObject* source : sources) {
        copied.push_back(add(source->clone()));
    }
    // Runs after all the clones exist, because the emitter's and the linker's copies have to be
    // pointed at the copies of the template and the rider.
    world->remapObjectReferences(sources, copied);

    auto* emitterCopy = static_cast<q::ObjectEmitter*>(copied[2]);
    EXPECT_EQ(emitterCopy->templateObject(), copied[0]);
    EXPECT_EQ(emitterCopy->linkedObject(), copied[1]);
    auto* linkerCopy = static_cast<q::LinkerObject*>(copied[3]);
    EXPECT_EQ(linkerCopy->linkedObject(0), copied[1]);
    EXPECT_EQ(linkerCopy->linkedObject(1), outside) << "an object left out of the copy stays named";
    // The remapping must change the copies alone; the originals go on naming the original blocks.
    EXPECT_EQ(emitter->templateObject(), templ) << "the sources keep theirs";
    EXPECT_EQ(linker->linkedObject(0), rider);
}

} // namespace
