/*
 * Tests a button that fires its output when something presses its cap down the full travel. The
 * fixture writes small definition and shape files, loads them, and builds a world whose contacts
 * go to a listener. The tests put a button and usually a crate into that world, advance it with
 * tick(), and read the lock joint, the travel, the glow and the run count of the counting event on
 * slot 0. The later tests skip the physics and check the glow by tick number and the byte layout
 * of saved records. The loaded data and shapes have to be in place before a button makes its body,
 * and the counting event has to exist before a button is connected to it.
 */
#include "LogicTestSupport.h"

#include "game/logic/TriggerArea.h"
#include "game/logic/TriggerButton.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/world/physics/ContactListener.h"
#include "game/world/physics/ShapeCache.h"
#include "platform/NullAudioBackend.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/XmlElements.h"
#include "tests/support/GameDataFolder.h"
#include "tests/support/TempTree.h"
#include "tests/support/WaveWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

using namespace logictest;

namespace {

// The button's definition and its shapes, at 64 points per metre: a base 2 m wide and 0.4 m high,
// a cap 0.8 m wide and 0.3 m high, and a shaft that is a plate 4 m wide and 0.2 m high (so that
// something can rest on it beside the cap; it hangs 0.7 m below the cap, its top 0.25 m below the
// cap's bottom).
const char* const toolsXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<tools>
  <triggers>
    <button gfx="button-base.png" collision="button-base"><light r="10" g="200" b="30"/></button>
  </triggers>
</tools>
)";

// Takes the full size in metres and writes corners half that far from the centre, in points: at 64
// points per metre half of w is w * 32, so w = 2 gives corners at -64 and 64. The minus signs are
// added as text, so both sizes have to be positive.
std::string boxFixture(float w, float h) {
    const std::string x = std::to_string(w * 32.0f);
    const std::string y = std::to_string(h * 32.0f);
    return "<dict><key>density</key><real>1</real><key>friction</key><real>0.5</real>"
           "<key>restitution</key><real>0</real><key>filter_categoryBits</key><integer>2</integer>"
           "<key>filter_maskBits</key><integer>65535</integer><key>fixture_type</key><string>POLYGON</string>"
           "<key>polygons</key><array><array><string>{-" +
           x + ",-" + y + "}</string><string>{" + x + ",-" + y + "}</string><string>{" + x + "," + y +
           "}</string><string>{-" + x + "," + y + "}</string></array></array></dict>";
}

// Builds the whole plist in memory. The anchor point {0.5,0.5} and the symmetric corners go
// together, and the ptm_ratio at the end has to stay at 64, because boxFixture has that scale
// built into its factor of 32.
std::string bodyList() {
    auto body = [](const char* name, float w, float h) {
        return std::string("<key>") + name + "</key><dict><key>anchorpoint</key><string>{0.5,0.5}</string>" +
               "<key>fixtures</key><array>" + boxFixture(w, h) + "</array></dict>";
    };
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>bodies</key><dict>)") +
           body("button-base", 2.0f, 0.4f) + body("button", 0.8f, 0.3f) + body("button-shaft", 4.0f, 0.2f) +
           "</dict><key>metadata</key><dict><key>ptm_ratio</key><real>64</real></dict></dict></plist>\n";
}

// A dynamic box 0.3 m on a side (an obstacle) that falls when asked.
class Crate : public q::GameObject {
public:
    int32_t typeId() const override { return q::ObjectType::Obstacle; }
    void createBody(const q::Position& p, float) override {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = b2Vec2(p.x, p.y);
        // The cast to GameObject comes before the cast to an integer, so the stored number is the
        // address of that base part. Code that reads it back has to cast to GameObject* too, not
        // to Crate*.
        def.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<q::GameObject*>(this));
        m_body = q::ObjectHost::current()->physicsWorld()->CreateBody(&def);
        b2PolygonShape box;
        // SetAsBox takes half sizes, so 0.15 makes the 0.3 m side. The crate's edges therefore lie
        // 0.15 m from the position given to addCrate.
        box.SetAsBox(0.15f, 0.15f);
        m_body->CreateFixture(&box, 1.0f);
    }
    // Read by tick(), which pulls down the crates that have it set. With false a crate gets no
    // such force and moves with the velocity it was given until it hits something.
    bool falls = true;
};

// The constructor loads the definitions and shapes before it makes the world, and SetUp() then
// adds the counting event, so a test body starts with all of them ready but with no button yet.
struct TriggerButtonTest : ::testing::Test {
    TriggerButtonTest() {
        folder.write("tools.xml", toolsXml);
        EXPECT_TRUE(folder.load());
        shapes.write("bodies.plist", bodyList());
        makeWorld(shapes.path("bodies.plist"));
    }
    // The world goes before the shape cache is emptied. The cache is shared by the whole process,
    // so shapes left in it would still be there for the next test.
    ~TriggerButtonTest() override {
        dropWorld();
        ShapeCache::instance().clear();
    }
    // The bodies of the file in the shape cache, and a new world that hears the contacts.
    void makeWorld(const std::string& bodies) {
        // Clearing first matters when a test calls this a second time with another file: the
        // bodies of the first file would otherwise still be in the cache.
        ShapeCache::instance().clear();
        EXPECT_TRUE(ShapeCache::instance().loadBodies(bodies, ""));
        setup = std::make_unique<LogicWorld>();
        world = setup->world.get();
        world->m_physicsWorld->SetContactListener(&listener);
    }
    // May be called when there is no world, as happens when a test has dropped its own world and
    // the destructor calls this again.
    void dropWorld() {
        if (setup) {
            // Box2D reports the end of touching contacts when a body is destroyed. Taking the
            // listener off first keeps it from hearing about objects that are just being torn
            // down.
            world->m_physicsWorld->SetContactListener(nullptr);
            setup.reset();
            world = nullptr;
        }
    }

    // A button at the origin, unfrozen as the world wakes it, its output counted.
    TriggerButton* addButton() {
        auto* button = setup->add(new TriggerButton());
        button->createBody(q::Position{0.0f, 0.0f, 0.0f}, 0.0f);
        button->setFrozen(false);
        // The connection is made to the object that out points to at this moment, so a test that
        // builds a new world has to replace out before it adds a button.
        button->connect(0, out);
        return button;
    }
    Crate* addCrate(float x, float y, b2Vec2 velocity, bool falls) {
        auto* crate = setup->add(new Crate());
        crate->createBody(q::Position{x, y, 0.0f}, 0.0f);
        crate->body()->SetLinearVelocity(velocity);
        crate->falls = falls;
        return crate;
    }
    // One tick as the world runs it: the logic's updates, the crates' gravity, the physics step,
    // the contacts.
    void tick(bool throughNetwork = false) {
        // The tick number goes up before the updates, so a button that fires in this call stores
        // the same number that the test reads from m_tick afterwards. The updates come before the
        // physics step and so see the cap where the previous tick left it.
        ++world->m_tick;
        // The direct path updates the buttons whatever the state of the world. The network path
        // leaves it to the network which objects run, so a button has to be activated there first.
        if (throughNetwork) {
            setup->network().step({}, {});
        } else {
            // The buttons are collected into a list of their own first, so an update that changes
            // the world's objects does not disturb this loop.
            for (TriggerButton* button : buttons()) {
                button->update();
            }
        }
        for (q::GameObject* object : world->m_allObjects) {
            auto* crate = dynamic_cast<Crate*>(object);
            if (crate && crate->falls && crate->body()) {
                // Mass times m_gravity gives the same acceleration whatever the crate weighs, and
                // the last argument wakes a body that has gone to sleep.
                crate->body()->ApplyForceToCenter(crate->body()->GetMass() * world->m_gravity, true);
            }
        }
        // A step is a sixtieth of a second, so a loop of 120 ticks covers two seconds.
        world->m_physicsWorld->Step(1.0f / 60.0f, 8, 1);
        // Forces must not carry over into the next step, or the crates would be pulled harder with
        // each tick.
        world->m_physicsWorld->ClearForces();
        // What the contacts set off runs here, after the step. Box2D locks its world during Step,
        // and a joint cannot be destroyed while it is locked.
        listener.dispatch();
    }
    std::vector<TriggerButton*> buttons() {
        std::vector<TriggerButton*> found;
        for (q::GameObject* object : world->m_allObjects) {
            if (auto* button = dynamic_cast<TriggerButton*>(object)) {
                found.push_back(button);
            }
        }
        return found;
    }

    GameDataFolder folder;
    TempTree shapes;
    std::unique_ptr<LogicWorld> setup;
    // Points into setup without owning it, and is null after dropWorld().
    World* world = nullptr;
    ContactListener listener{nullptr};
    CountingEvent* out = nullptr;

    // GoogleTest calls this after the constructor, so setup already holds a world to add the event
    // to.
    void SetUp() override { out = setup->add(new CountingEvent()); }
};

TEST_F(TriggerButtonTest, TheCapSitsAboveTheBaseLockedOnItsTravelJoint) {
    TriggerButton* button = addButton();
    ASSERT_NE(button->capBody(), nullptr);
    EXPECT_EQ(button->capBody()->GetPosition(), b2Vec2(0.0f, 1.6f));
    EXPECT_EQ(button->capBody()->GetType(), b2_dynamicBody);
    EXPECT_EQ(button->body()->GetType(), b2_staticBody);
    ASSERT_NE(button->travelJoint(), nullptr);
    EXPECT_NE(button->lockJoint(), nullptr);
    EXPECT_EQ(button->capFixtures().size(), 1u) << "the shaft's fixture is not the cap's";
    // Walks the body's own fixture list, which holds the shaft as well as the cap, and so finds
    // two where capFixtures() gives one.
    int32_t capBodyFixtures = 0;
    for (b2Fixture* f = button->capBody()->GetFixtureList(); f; f = f->GetNext()) {
        ++capBodyFixtures;
    }
    EXPECT_EQ(capBodyFixtures, 2);
    EXPECT_NE(button->tag(button->capBody()), button->tag(button->body()));
    // The defaults from the base's first fixture: material, dynamic, not a sensor.
    EXPECT_FLOAT_EQ(button->bodyParam(0), 1.0f);
    EXPECT_FLOAT_EQ(button->bodyParam(1), 0.5f);
    EXPECT_TRUE(button->isDynamic());
    EXPECT_FALSE(button->capBody()->GetFixtureList()->IsSensor());
}

TEST_F(TriggerButtonTest, ABoxDroppedOnTheCapFiresOnceAtTheEndOfTheTravel) {
    TriggerButton* button = addButton();
    // The crate's bottom starts at 2.35 m and the cap's top is at 1.75 m (1.6 plus half of 0.3).
    // At 2 m/s or faster the 0.6 m between them take at most 0.3 s, or 18 ticks.
    addCrate(0.0f, 2.5f, b2Vec2(0.0f, -2.0f), true);
    int32_t firedAt = -1;
    float travelBefore = 0.0f;
    for (int32_t t = 0; t < 120; ++t) {
        // Read before the tick, because this is the value the button's update will see; after the
        // tick the physics has already moved the cap on.
        const float travel = button->travel();
        tick();
        // Keeps the first firing and lets the loop run on to 120 ticks with the box still lying
        // there, so a second firing would show in the run count.
        if (out->runs == 1 && firedAt < 0) {
            firedAt = world->m_tick;
            travelBefore = travel;
        }
    }
    EXPECT_EQ(out->runs, 1);
    ASSERT_GE(firedAt, 0);
    // Travel downwards is negative, so a cap that has gone the whole way reads -Travel or less.
    EXPECT_LE(travelBefore, -TriggerButton::Travel) << "fired by the update that saw the full travel";
    EXPECT_TRUE(button->pressed);
    EXPECT_EQ(button->pressTick, firedAt);
    EXPECT_EQ(button->lockJoint(), nullptr);
    const auto& pressed = world->m_attemptSets[World::ButtonsPressed];
    EXPECT_EQ(pressed, (std::vector<const q::GameObject*>{button}));
    EXPECT_EQ(world->sinceCheckpointSet(World::ButtonsPressed), pressed);
    EXPECT_EQ(button->glowLevel, 255) << "the glow stays on";
}

TEST_F(TriggerButtonTest, NothingButAPressFromAboveOnTheCapUnlocksIt) {
    struct Case {
        const char* name;
        float x, y;
        b2Vec2 velocity;
        bool falls;
    } cases[] = {
        {"resting on the shaft beside the cap", 1.5f, 1.5f, b2Vec2(0.0f, 0.0f), true},
        {"pushed against the cap's side", 1.2f, 1.6f, b2Vec2(-3.0f, 0.0f), false},
        {"pushed up against the cap from below", 0.0f, 1.2f, b2Vec2(0.0f, 3.0f), false},
    };
    for (const Case& c : cases) {
        TriggerButton* button = addButton();
        Crate* crate = addCrate(c.x, c.y, c.velocity, c.falls);
        for (int32_t t = 0; t < 90; ++t) {
            tick();
        }
        EXPECT_NE(button->lockJoint(), nullptr) << c.name;
        EXPECT_EQ(out->runs, 0) << c.name;
        EXPECT_NEAR(button->travel(), 0.0f, 0.01f) << c.name;
        // Both go at the end of a pass, since tick() updates all the buttons in the world and a
        // crate left behind could touch the next cap.
        world->removeObject(crate, true);
        world->removeObject(button, true);
    }
}

// A sound project with the button's two sounds, positional, over the recording null mixer.
const char* const buttonSounds = R"({"project": "QuillowSoundEvents", "categories": ["master"],
 "groups": [{"path": "Objects", "events": [
  {"name": "press", "sample": "tone.wav", "projectId": 46, "3d": {}},
  {"name": "fire", "sample": "tone.wav", "projectId": 48, "3d": {}}]}]})";

TEST_F(TriggerButtonTest, ThePressAndTheFiringAreHeardAtTheButtonOnceEach) {
    folder.write("audio/QuillowSoundEvents.json", buttonSounds);
    writeWave(folder.tree.path("audio/tone.wav"), sineTone(0.1));
    platform::NullAudioBackend* mixer = nullptr;
    // The backend is handed over to its caller, and the test keeps a plain pointer to read the
    // recorded starts. The factory refers to the local variable mixer, which is why it is taken
    // out again at the end of the test.
    GameData::setAudioBackendFactory([&mixer](const platform::LowLevelSettings&) {
        auto made = std::make_unique<platform::NullAudioBackend>();
        mixer = made.get();
        return made;
    });
    GameData::instance()->initSound();
    ASSERT_NE(mixer, nullptr);
    ASSERT_NE(GameData::instance()->eventProject, nullptr);

    struct Case {
        const char* name;
        float x, y;
        b2Vec2 velocity;
        bool enabled;
        // The project ids in the order they have to start: 46 is the press and 48 the firing, as
        // numbered in buttonSounds.
        std::vector<int32_t> heard;
    } cases[] = {
        {"a box dropped on the cap", 0.0f, 2.5f, b2Vec2(0.0f, -2.0f), true, {46, 48}},
        {"a box resting on the shaft", 1.5f, 1.5f, b2Vec2(0.0f, 0.0f), true, {}},
        {"a box dropped on a disabled button", 0.0f, 2.5f, b2Vec2(0.0f, -2.0f), false, {}},
    };
    for (const Case& c : cases) {
        TriggerButton* button = addButton();
        button->enabled = c.enabled;
        Crate* crate = addCrate(c.x, c.y, c.velocity, true);
        std::vector<int32_t> heard;
        int32_t pressHeardAt = -1;
        int32_t unlockedAt = -1;
        for (int32_t t = 0; t < 120; ++t) {
            // The mixer's list grows over all the cases, so the count before the tick marks where
            // this tick's new starts begin.
            const size_t started = mixer->starts.size();
            tick();
            if (unlockedAt < 0 && !button->lockJoint()) {
                unlockedAt = world->m_tick;
            }
            for (size_t n = started; n < mixer->starts.size(); ++n) {
                const platform::VoiceStart& start = mixer->starts[n];
                heard.push_back(start.projectId);
                EXPECT_FLOAT_EQ(start.state.position.x, button->position().x) << c.name;
                EXPECT_FLOAT_EQ(start.state.position.y, button->position().y) << c.name;
                if (start.projectId == TriggerButton::PressSound) {
                    pressHeardAt = world->m_tick;
                }
                if (start.projectId == TriggerButton::FireSound) {
                    EXPECT_EQ(world->m_tick, button->pressTick) << c.name << ": heard as it fires";
                }
            }
        }
        EXPECT_EQ(heard, c.heard) << c.name;
        // In the cases without a press both values stay at -1, so the comparison also holds there:
        // no lock gone, no press heard.
        EXPECT_EQ(pressHeardAt, unlockedAt) << c.name << ": heard as the lock goes";
        world->removeObject(crate, true);
        world->removeObject(button, true);
    }
    GameData::instance()->shutdownSound();
    GameData::setAudioBackendFactory(nullptr);
}

// The definitions and bodies the game ships make a button that a box dropped on it fires, and give
// the area trigger, every value source and every filter their editor bodies.
TEST_F(TriggerButtonTest, TheSampleDataSetsButtonIsFiredByABoxDroppedOnIt) {
    // The fixture's own small world has to go before other definitions and shapes are loaded in
    // place of the ones it was built with.
    dropWorld();
    GameDataFolder sample(QUILLOW_SAMPLE_DATA);
    ASSERT_TRUE(sample.load()) << GameData::instance()->loadError();
    makeWorld(std::string(QUILLOW_SAMPLE_DATA) + "/tools.plist");
    // The event made by SetUp() belonged to the dropped world, so addButton() needs a new one to
    // connect to.
    out = setup->add(new CountingEvent());

    auto* area = setup->add(new TriggerArea());
    ASSERT_NE(area->definition, nullptr);
    const char* areaBody = xmlTextAttribute(area->definition, "collision");
    ASSERT_NE(areaBody, nullptr);
    EXPECT_NE(ShapeCache::instance().firstFixtureDef(areaBody, false), nullptr);

    TriggerButton* button = addButton();
    ASSERT_NE(button->definition, nullptr);
    EXPECT_NE(button->body()->GetFixtureList(), nullptr) << "the base has its body";
    ASSERT_NE(button->capBody(), nullptr);
    EXPECT_EQ(button->capFixtures().size(), 1u);
    const Color3B light = xmlColorAttributes(firstChildElement(button->definition));
    EXPECT_NE(light.r + light.g + light.b, 0) << "the base lights have a colour";
    addCrate(0.0f, 2.5f, b2Vec2(0.0f, -2.0f), true);
    for (int32_t t = 0; t < 120; ++t) {
        tick();
    }
    EXPECT_EQ(out->runs, 1);
    EXPECT_TRUE(button->pressed);

    // Set before the objects below make their bodies, because the picking bodies they are checked
    // for are those of the editor.
    world->m_editor = true;
    const struct Kinds {
        int32_t type;
        int32_t count;
    } kinds[] = {{q::ObjectType::ValueSource, 10}, {q::ObjectType::Filter, 3}};
    for (const Kinds& k : kinds) {
        for (int32_t kind = 0; kind < k.count; ++kind) {
            std::unique_ptr<q::GameObject> object(q::objectFactoryCreate(k.type, kind));
            ASSERT_NE(object, nullptr) << k.type << " " << kind;
            object->createBody(q::Position{}, 0.0f);
            ASSERT_NE(object->body(), nullptr) << k.type << " " << kind << " has its picking body";
            EXPECT_NE(object->body()->GetFixtureList(), nullptr) << k.type << " " << kind;
            // These objects are held by the unique_ptr and were not added through setup, so the
            // body is taken out of the physics world by hand before the object goes.
            object->destroyBody();
        }
    }
    // The local sample folder ends with this function, before the fixture's destructor runs. The
    // world has to go first, while the definitions its objects point to are still loaded.
    dropWorld();
}

TEST_F(TriggerButtonTest, ADisabledButtonNeitherUnlocksNorFires) {
    TriggerButton* button = addButton();
    button->enabled = false;
    // The same drop that fires an enabled button, so the setting is the one thing that can make
    // the difference.
    addCrate(0.0f, 2.5f, b2Vec2(0.0f, -2.0f), true);
    for (int32_t t = 0; t < 90; ++t) {
        tick();
    }
    EXPECT_NE(button->lockJoint(), nullptr);
    EXPECT_EQ(out->runs, 0);
}

TEST_F(TriggerButtonTest, ItsUpdateRunsWhileTimeIsStopped) {
    TriggerButton* button = addButton();
    button->alwaysActive = true;
    setup->network().activate(button);
    addCrate(0.0f, 2.5f, b2Vec2(0.0f, -2.0f), true);
    // Stops at the tick in which the lock goes. The cap has not yet been seen at the end of its
    // travel, so the output is still at zero when time is stopped.
    for (int32_t t = 0; t < 60 && button->lockJoint(); ++t) {
        tick(true);
    }
    ASSERT_EQ(button->lockJoint(), nullptr) << "pressed";
    EXPECT_EQ(out->runs, 0);
    // tick() steps the physics itself whatever this flag says, so the cap keeps sinking. Whether
    // the firing follows depends on the network still updating the button.
    world->m_timeStopped = true;
    for (int32_t t = 0; t < 60; ++t) {
        tick(true);
    }
    EXPECT_EQ(out->runs, 1) << "the travel check ran with time stopped";
    // Checked before the call because this is a hook that may be empty, and calling an empty one
    // would end the test run instead of failing the test.
    ASSERT_TRUE(WorldServices::runsDuringTimeStop);
    EXPECT_TRUE(WorldServices::runsDuringTimeStop(button)) << "the world's time stop leaves it running";
    auto* interval = setup->add(new TriggerInterval());
    // The counterpart: a trigger that has not been marked as always active is held by the time
    // stop.
    EXPECT_FALSE(WorldServices::runsDuringTimeStop(interval));
}

TEST_F(TriggerButtonTest, ARestartReArmsItAndPutsTheGlowOutWhateverResetAtCheckpointSays) {
    for (bool checkpointRestart : {true, false}) {
        TriggerButton* button = addButton();
        button->resetAtCheckpoint = false;
        Crate* crate = addCrate(0.0f, 2.5f, b2Vec2(0.0f, -2.0f), true);
        for (int32_t t = 0; t < 60; ++t) {
            tick();
        }
        ASSERT_EQ(out->runs, 1);
        ASSERT_GT(button->glowLevel, 0);
        // The crate goes before the restart, or it would be in the way of the cap coming back up
        // and could press it again.
        world->removeObject(crate, true);
        button->resetAtRestart(checkpointRestart);
        EXPECT_FALSE(button->pressed);
        EXPECT_EQ(button->pressTick, -1);
        EXPECT_EQ(button->glowLevel, 0);
        EXPECT_EQ(button->previousGlowLevel, 0);
        EXPECT_NE(button->lockJoint(), nullptr);
        EXPECT_FALSE(button->travelJoint()->IsMotorEnabled());
        EXPECT_NEAR(button->capBody()->GetPosition().y, 1.6f, 1e-5f) << "the cap is up again";
        // It works again: a second press fires a second time.
        button->setFrozen(false);
        addCrate(0.0f, 2.5f, b2Vec2(0.0f, -2.0f), true);
        for (int32_t t = 0; t < 60; ++t) {
            tick();
        }
        EXPECT_EQ(out->runs, 2);
        // The counting event outlives the pass, so it is set back for the second kind of restart,
        // which again expects exactly one firing and then two.
        out->runs = 0;
        // Loops over a copy, because removeObject() changes the world's own list. The second crate
        // has no variable of its own and is found by its type.
        for (q::GameObject* object : std::vector<q::GameObject*>(world->m_allObjects)) {
            if (dynamic_cast<Crate*>(object) || object == button) {
                world->removeObject(object, true);
            }
        }
    }
}

TEST_F(TriggerButtonTest, TheGlowRisesFallsAndStaysOn) {
    TriggerButton* button = addButton();
    world->m_tick = 100;
    // Set by hand, with no crate and no physics step, so the glow can be checked purely as a
    // function of the ticks since the press.
    button->pressTick = 100;
    // One value for each tick from 0 to 10 after the press: up by 50 to 200 at tick 4, full at 5,
    // down by 85 a tick to 0 at 8, then full from 9 on.
    const std::vector<int32_t> expected = {0, 50, 100, 150, 200, 255, 170, 85, 0, 255, 255};
    std::vector<int32_t> glow;
    for (int32_t e = 0; e < 11; ++e) {
        world->m_tick = 100 + e;
        button->update();
        glow.push_back(button->glowLevel);
    }
    EXPECT_EQ(glow, expected);
}

// Gives the four bytes as they lie in memory, so the records built from them are in the machine's
// own byte order.
std::vector<uint8_t> f32Bytes(float value) {
    uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

std::vector<uint8_t> joinBytes(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

TEST_F(TriggerButtonTest, RecordsByVersionAndTheWorldsCountOfButtons) {
    // Five floats, 20 bytes. The first two are read back as bodyParam(0) and bodyParam(1), so they
    // differ from the 1.0 and 0.5 that the base's fixture gives as defaults.
    const std::vector<uint8_t> params =
        joinBytes({f32Bytes(2.0f), f32Bytes(0.75f), f32Bytes(0.1f), f32Bytes(0.0f), f32Bytes(0.0f)});
    // Connections (enabled, slot mask 0; alwaysActive from 37), resetAtCheckpoint 1.
    auto older = [&](float x) {
        // After the first three bytes come x, y and the angle, so older(3.0f) places the button at
        // (3, -2) turned by 0.5. The last byte is baseDynamic, as in the newer records.
        return joinBytes({{0x01, 0x00, 0x01},
                          f32Bytes(x),
                          f32Bytes(-2.0f),
                          f32Bytes(0.5f),
                          {1, 0, 0, 0, 0, 0, 0, 0},
                          params,
                          {0, 0},
                          {0x01}});
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        int32_t version;
        std::vector<uint8_t> record;
        // What readSignalRecord returns: 0 for a record that was read, 1 for one that was refused.
        int32_t result;
        b2Vec2 position;
        float angle;
    } cases[] = {
        {"version 17 is not readable", 17, older(3.0f), 1, {}, 0.0f},
        {"version 18, the older layout", 18, older(3.0f), 0, {3.0f, -2.0f}, 0.5f},
        {"version 25, the older layout", 25, older(3.0f), 0, {3.0f, -2.0f}, 0.5f},
        {"version 25 at a place that is no number", 25, older(nan), 1, {}, 0.0f},
        {"version 26", 26, joinBytes({{0x01, 0x00, 0x01}, params, {0x01}}), 0, {7.0f, 8.0f}, 0.25f},
        {"version 42", 42, joinBytes({{0x01, 0x01, 0x00, 0x01}, params, {0x01}}), 0, {7.0f, 8.0f}, 0.25f},
        {"version 42 cut short", 42, joinBytes({{0x01, 0x01, 0x00, 0x01}, params}), 1, {}, 0.0f},
    };
    // Counts the records accepted so far. The world's total has to match it after each case, so a
    // refused record must leave the total alone; four of the seven are accepted.
    int32_t read = 0;
    for (const Case& c : cases) {
        auto* button = setup->add(new TriggerButton());
        // Placed before reading, because records from version 26 on hold no position: those
        // buttons have to end at (7, 8) and 0.25, while the older layout replaces this with its
        // own values.
        button->setPlacement(q::Position{7.0f, 8.0f, 0.0f}, 0.25f);
        ByteBuffer buffer(c.record.data(), c.record.size());
        // The object table and the receivers can be empty, since the slot mask in these records is
        // 0 and there is no connection to look up.
        ASSERT_EQ(button->readSignalRecord(c.version, buffer, {}, {}), c.result) << c.name;
        if (c.result != 0) {
            EXPECT_EQ(world->m_missionTotals[World::ButtonsPressed], read) << c.name;
            continue;
        }
        ++read;
        EXPECT_EQ(world->m_missionTotals[World::ButtonsPressed], read) << c.name;
        ASSERT_NE(button->capBody(), nullptr) << c.name;
        EXPECT_NEAR(button->body()->GetPosition().x, c.position.x, 1e-6f) << c.name;
        EXPECT_NEAR(button->body()->GetPosition().y, c.position.y, 1e-6f) << c.name;
        EXPECT_FLOAT_EQ(button->angle(), c.angle) << c.name;
        EXPECT_TRUE(button->baseDynamic) << c.name;
        EXPECT_FLOAT_EQ(button->bodyParam(0), 2.0f) << c.name;
        EXPECT_FLOAT_EQ(button->bodyParam(1), 0.75f) << c.name;
        EXPECT_TRUE(button->isDynamic()) << c.name;
    }
}

TEST_F(TriggerButtonTest, ARecordWrittenIsReadBack) {
    TriggerButton* button = addButton();
    button->baseDynamic = true;
    button->setBodyParam(0, 3.0f);
    button->resetAtCheckpoint = false;
    // The numbers are what the record stores in place of pointers, so the connection to out is
    // written as 1.
    const q::SaveMap saveMap = {{button, 0}, {out, 1}};
    ByteBuffer buffer;
    ASSERT_EQ(button->writeSignalRecord(buffer, saveMap), 0);
    // Connections (enabled, not always active, slot 0 to object 1), resetAtCheckpoint, parameters,
    // baseDynamic.
    ASSERT_EQ(buffer.size(), 5u + 1u + 20u + 1u);
    // In order: enabled, not always active, slot mask with bit 0 set, the object number 1 in two
    // bytes with the low one first, and resetAtCheckpoint as 0.
    EXPECT_EQ(std::vector<uint8_t>(buffer.data(), buffer.data() + 6),
              (std::vector<uint8_t>{0x01, 0x00, 0x01, 0x01, 0x00, 0x00}));
    EXPECT_EQ(buffer.data()[buffer.size() - 1], 0x01);
    auto* copy = setup->add(new TriggerButton());
    // The order has to match the numbers in saveMap: out stands at index 1, which is the number
    // stored for slot 0, and the copy takes the place of the original at 0.
    const q::ObjectTable table = {copy, out};
    const ReceiverMap receivers = {{out, out}};
    ByteBuffer reading(buffer.data(), buffer.size());
    // Reading as version 42 shows that the writer uses that layout, with the always-active byte
    // between the enabled byte and the slot mask.
    ASSERT_EQ(copy->readSignalRecord(42, reading, table, receivers), 0);
    EXPECT_TRUE(copy->baseDynamic);
    EXPECT_FALSE(copy->resetAtCheckpoint);
    EXPECT_FLOAT_EQ(copy->bodyParam(0), 3.0f);
    EXPECT_EQ(copy->outputs[0], out);
}

} // namespace
