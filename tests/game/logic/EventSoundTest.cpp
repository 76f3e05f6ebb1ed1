/*
 * Checks how a sound event starts, reuses, stops and saves its sounds, without playing any. A
 * recording layer takes the place of the real one and notes all that is done to each instance,
 * which the tests look up through the handles the event keeps. The Sound fixture parses a small
 * sounds document and installs the layer before it creates the event, since choosing a sound reads
 * the one and playing it needs the other. Tests drive the event with receive() for a signal and
 * runTo() for the passing of ticks.
 */
#include "EventTestSupport.h"

#include "services/gamedata/GameDocuments.h"

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace logictest {
namespace {

using platform::AudioVector;
using platform::EventHandle;
using platform::EventMode;

// The event layer as a recorder: every instance's settings, its playing state (an instance plays
// from its start until a stop), and the stops.
class FakeSoundLayer : public SoundEventLayer {
public:
    struct Instance {
        std::string path;
        bool info = false;
        bool playing = false;
        int32_t starts = 0;
        float volume = 0.0f;
        float pitch = 0.0f;
        AudioVector position, velocity;
        // A name is present only after it was set, so comparing a whole map also shows what was
        // left unset.
        std::map<std::string, float> values, seekSpeeds, velocities;
        SoundEventOwner* owner = nullptr;
    };

    EventHandle getEvent(const std::string& path, EventMode mode) override {
        // One path stands for an event the layer does not know; the caller gets an empty handle
        // and no instance is recorded.
        if (path == "missing") {
            return {};
        }
        // The serial grows before it is used, so the first is 1 and no two handles share one. It
        // is the key of the instance, which is how a test can tell a new instance from an old one.
        EventHandle handle{static_cast<uint32_t>(instances.size()), ++serial, mode == EventMode::InfoOnly};
        Instance& instance = instances[handle.serial];
        instance.path = path;
        instance.info = handle.info;
        return handle;
    }
    void setVolume(EventHandle e, float v) override { at(e).volume = v; }
    void setPitch(EventHandle e, float p) override { at(e).pitch = p; }
    void set3DAttributes(EventHandle e, const AudioVector& p, const AudioVector& v) override {
        at(e).position = p;
        at(e).velocity = v;
    }
    void setParameterValue(EventHandle e, const std::string& n, float v) override { at(e).values[n] = v; }
    void setParameterSeekSpeed(EventHandle e, const std::string& n, float v) override {
        at(e).seekSpeeds[n] = v;
    }
    void setParameterVelocity(EventHandle e, const std::string& n, float v) override {
        at(e).velocities[n] = v;
    }
    void setStolenCallback(EventHandle e, SoundEventOwner* owner) override { at(e).owner = owner; }
    void start(EventHandle e) override {
        at(e).playing = true;
        ++at(e).starts;
    }
    void stop(EventHandle e, bool immediate) override {
        at(e).playing = false;
        // Keeps the order of the stops and whether each was immediate; false means a fade. The
        // instance counts as silent at once in both cases.
        stops.emplace_back(e.serial, immediate);
    }
    bool isPlaying(EventHandle e) const override { return instances.at(e.serial).playing; }

    // The event system takes the instance for another one.
    void steal(EventHandle e) {
        // An instance without an owner is left as it is. Otherwise the owner is told to let go of
        // the handle, as it would be when the sound system takes it back.
        if (SoundEventOwner* owner = at(e).owner) {
            owner->releaseSoundEvent(e);
        }
    }
    // Looks the serial up without creating an entry, so an unknown handle throws instead of
    // quietly adding an empty instance.
    Instance& at(EventHandle e) { return instances.at(e.serial); }

    uint32_t serial = 0;
    std::map<uint32_t, Instance> instances;
    std::vector<std::pair<uint32_t, bool>> stops;
};

// Sound 24 has two parameters, one with just a seek speed and one with just a velocity. Sound 78
// has none, and sound 5 uses the path the layer refuses.
const char kSounds[] = R"(<sounds>
  <sound id="24" path="Quillow/objects/hum">
    <param id="0" name="speed" default="0.5" seek="2"/>
    <param id="1" name="load" default="1" velocity="3"/>
  </sound>
  <sound id="78" path="Quillow/objects/motor"/>
  <sound id="5" path="missing"/>
</sounds>)";

struct Sound : EventFixture {
    Sound() {
        // The parser changes the text in place and needs the closing zero, which sizeof includes.
        // The document keeps pointing into this buffer, so the buffer has to last until the
        // document is cleared.
        text.assign(kSounds, kSounds + sizeof kSounds);
        soundsDocument.parse<0>(text.data());
        SoundEventLayer::install(&layer);
        event = add(new EventSound());
        // Comes after the document is parsed and the layer installed, because the entry of sound
        // 24 supplies the path and the parameters' defaults.
        event->selectSound(24);
        event->createBody(q::Position{2.0f, 0.0f, 0.0f}, 0.0f);
    }
    ~Sound() override {
        // The event goes while its layer is still installed. The document is cleared in this body,
        // before the text it points into is destroyed with the members.
        world.removeObject(event, true);
        SoundEventLayer::install(nullptr);
        soundsDocument.clear();
    }
    // Ticks of the world up to `tick`, the event's update on each.
    void runTo(int32_t tick) {
        // The argument is an absolute tick, so a tick already reached does nothing. The counter
        // moves first, so the last update sees exactly `tick`. Nothing else in the world is
        // updated.
        while (world.m_tick < tick) {
            ++world.m_tick;
            event->update();
        }
    }
    int32_t playing() const {
        int32_t count = 0;
        for (EventHandle instance : event->instances) {
            count += layer.isPlaying(instance) ? 1 : 0;
        }
        return count;
    }

    std::vector<char> text;
    FakeSoundLayer layer;
    EventSound* event = nullptr;
};

TEST_F(Sound, QuickSignalsOverlapAndEveryTickReusesAnIdleInstance) {
    EXPECT_EQ(event->receive(), 1);
    // The first sound is still playing, so the second signal needs an instance of its own.
    EXPECT_EQ(event->receive(), 1);
    EXPECT_EQ(event->instances.size(), 2u);
    EXPECT_EQ(playing(), 2);

    event->stopAll();
    // From here the event acts on every tick instead of on signals.
    event->runsOnSignal = false;
    runTo(3);
    ASSERT_EQ(event->instances.size(), 1u);
    FakeSoundLayer::Instance& only = layer.at(event->instances[0]);
    // One start after three ticks: while the instance plays, the event leaves it alone.
    EXPECT_EQ(only.starts, 1);
    // Once it has stopped, the next tick starts it again.
    only.playing = false;
    runTo(4);
    EXPECT_EQ(event->instances.size(), 1u);
    // The idle instance was started a second time, and no new one was added beside it.
    EXPECT_EQ(only.starts, 2);
    // A signal only passes on.
    EXPECT_EQ(event->receive(), 1);
    // The signal returns 1 as before but starts nothing, because starting is now the ticks' work.
    EXPECT_EQ(only.starts, 2);
}

TEST_F(Sound, AnInstanceTakesTheEventsSettings) {
    event->volume = 0.7f;
    event->pitch = -2.0f;
    event->receive();
    ASSERT_EQ(event->instances.size(), 1u);
    const FakeSoundLayer::Instance& instance = layer.at(event->instances[0]);
    EXPECT_EQ(instance.path, "Quillow/objects/hum");
    EXPECT_FALSE(instance.info);
    EXPECT_EQ(instance.volume, 0.7f);
    EXPECT_EQ(instance.pitch, -2.0f);
    EXPECT_EQ(instance.values, (std::map<std::string, float>{{"speed", 0.5f}, {"load", 1.0f}}));
    // Only the speeds the entry gives (0 or more) are applied.
    EXPECT_EQ(instance.seekSpeeds, (std::map<std::string, float>{{"speed", 2.0f}}));
    EXPECT_EQ(instance.velocities, (std::map<std::string, float>{{"load", 3.0f}}));
    EXPECT_EQ(instance.position.x, 2.0f);
    const std::vector<q::PropertyFacts::SoundParameter> offered = event->soundParameters();
    ASSERT_EQ(offered.size(), 2u);
    // The flags follow the entry: the first parameter gives a seek speed alone, the second a
    // velocity alone.
    EXPECT_TRUE(offered[0].seek && !offered[0].velocity);
    EXPECT_TRUE(!offered[1].seek && offered[1].velocity);
    EXPECT_EQ(instance.owner, static_cast<SoundEventOwner*>(event));

    // Changes have to reach a sound that is already playing. The reference into the layer's map
    // sees them without being fetched again.
    event->setVolume(0.2f);
    event->setParameterValue(164, 4.0f);
    EXPECT_EQ(instance.volume, 0.2f);
    EXPECT_EQ(instance.values.at("load"), 4.0f);

    // Without a path, or when the layer has no such event, nothing plays.
    for (int32_t id : {5, 78}) {
        EventSound other;
        other.selectSound(id);
        other.receive();
        // Sound 78 is the counterexample: it has no parameters but a path the layer accepts, so it
        // gets its instance, while sound 5 gets none.
        EXPECT_EQ(other.instances.size(), id == 78 ? 1u : 0u);
    }
}

TEST_F(Sound, ALimitedDurationFadesOutAfterItsTicks) {
    event->limitDuration = true;
    event->duration = 60;
    event->receive();
    const uint32_t started = event->instances[0].serial;
    // The sound started at tick 0 with a duration of 60, so 59 ticks are still too few and the
    // stop falls on tick 60. The false in the recorded stop shows a fade.
    runTo(59);
    EXPECT_TRUE(layer.stops.empty());
    runTo(60);
    ASSERT_EQ(layer.stops.size(), 1u);
    EXPECT_EQ(layer.stops[0], std::make_pair(started, false));
}

TEST_F(Sound, FollowingATurningObjectKeepsTheRelativePlace) {
    auto* carrier = add(new Block(0.0f, 0.0f, 0.0f));
    event->setFollowedObject(carrier);
    // The restart comes while the carrier is still unturned at the origin, so the relative place
    // is (2, 0).
    event->resetAtRestart(false);
    event->receive();
    const EventHandle instance = event->instances[0];

    carrier->setPosition(q::Position{1.0f, 0.0f, 0.0f});
    carrier->setAngle(1.5707964f);
    runTo(1);

    // The quarter turn makes (0, 2) of the offset (2, 0), and the carrier's place (1, 0) is added:
    // (1, 2).
    expectAt(*event, 1.0f, 2.0f);
    EXPECT_NEAR(event->angle(), 1.5707964f, 1e-5f);
    const FakeSoundLayer::Instance& sound = layer.at(instance);
    EXPECT_NEAR(sound.position.x, 1.0f, 1e-4f);
    EXPECT_NEAR(sound.position.y, 2.0f, 1e-4f);
    // The event went from (2, 0) to (1, 2) in one tick, a move of (-1, 2). At 60 ticks a second
    // that is (-60, 120).
    EXPECT_NEAR(sound.velocity.x, -60.0f, 1e-2f);
    EXPECT_NEAR(sound.velocity.y, 120.0f, 1e-2f);

    // The object leaves the world: the event follows nothing.
    world.removeObject(carrier, true);
    EXPECT_EQ(event->followedObject, nullptr);
    // An update with nothing to follow must still run, without touching the removed carrier.
    runTo(2);
}

TEST_F(Sound, AFollowingEventKeepsItsOffsetAcrossRestarts) {
    auto* carrier = add(new Block(0.0f, 0.0f, 0.0f));
    event->setFollowedObject(carrier);
    // Each pass ends with the carrier at 10 and the event at 12. If a restart took the offset from
    // places that were out of step, the error would grow, so several passes are made.
    for (int32_t attempt = 0; attempt < 4; ++attempt) {
        SCOPED_TRACE(attempt);
        // The restart puts the carrier back on its placement, then the logic restarts.
        carrier->reset();
        event->resetAtRestart(false);
        runTo(world.m_tick + 1);
        expectAt(*event, 2.0f, 0.0f);
        carrier->setPosition(q::Position{10.0f, 0.0f, 0.0f});
        runTo(world.m_tick + 1);
        expectAt(*event, 12.0f, 0.0f);
    }
}

TEST_F(Sound, DisablingFadesOutAndEnablingPlaysNothingUntilExecuted) {
    network.start();
    event->receive();
    event->receive();
    auto* enabler = add(new EventEnabler());
    enabler->addTarget(event);
    enabler->mode = 1;
    enabler->receive();
    EXPECT_EQ(playing(), 0);
    // Both sounds fade, in the order they were started, and neither is cut off.
    EXPECT_EQ(layer.stops, (std::vector<std::pair<uint32_t, bool>>{{event->instances[0].serial, false},
                                                                   {event->instances[1].serial, false}}));
    // Stopping does not drop the instances; the event still holds both.
    EXPECT_EQ(event->instances.size(), 2u);
    // Disabled, a signal plays nothing.
    event->receive();
    EXPECT_EQ(playing(), 0);

    enabler->mode = 0;
    enabler->receive();
    // Enabling by itself does not bring the stopped sounds back; it takes the next signal.
    EXPECT_EQ(playing(), 0);
    event->receive();
    EXPECT_EQ(playing(), 1);
}

TEST_F(Sound, AStolenInstanceIsForgotten) {
    // The limit is there so that a forgotten instance would be noticed: its stop would fall due at
    // tick 10, inside the 20 ticks run below.
    event->limitDuration = true;
    event->duration = 10;
    event->receive();
    const EventHandle stolen = event->instances[0];
    layer.steal(stolen);
    EXPECT_TRUE(event->instances.empty());
    // Instances and start ticks belong together by index, so both entries have to go at once.
    EXPECT_TRUE(event->startTicks.empty());
    runTo(20);
    EXPECT_TRUE(layer.stops.empty());
    event->receive();
    ASSERT_EQ(event->instances.size(), 1u);
    EXPECT_NE(event->instances[0], stolen);
}

TEST_F(Sound, RecordsRoundTripTheParametersAndTheFollowedObject) {
    auto* carrier = add(new Block());
    event->setFollowedObject(carrier);
    event->volume = 0.5f;
    event->pitch = 3.0f;
    event->limitDuration = true;
    event->duration = 90;
    event->extraFlag = true;
    event->extraValue = 7;
    // The order is value, seek speed, velocity. A negative speed means none is given, and it has
    // to survive the record as it is.
    event->parameters[0] = {0.25f, 1.5f, -1.0f};
    event->parameters[1] = {2.0f, -1.0f, 4.0f};
    // The map turns the carrier into index 0 for writing, and the table turns index 0 back into
    // the carrier for reading. The two have to agree.
    const q::SaveMap saveMap{{carrier, 0}};
    const q::ObjectTable objects{carrier};
    const ReceiverMap receivers;
    ByteBuffer buffer;
    event->writeSignalRecord(buffer, saveMap);

    EventSound read;
    ASSERT_EQ(read.readSignalRecord(42, buffer, objects, receivers), 0);
    EXPECT_EQ(read.soundId(), 24);
    EXPECT_EQ(read.volume, 0.5f);
    EXPECT_EQ(read.pitch, 3.0f);
    EXPECT_TRUE(read.limitDuration);
    EXPECT_EQ(read.duration, 90);
    EXPECT_TRUE(read.extraFlag);
    EXPECT_EQ(read.extraValue, 7);
    ASSERT_EQ(read.parameters.size(), 2u);
    EXPECT_EQ(read.parameters[0].value, 0.25f);
    EXPECT_EQ(read.parameters[0].seekSpeed, 1.5f);
    EXPECT_EQ(read.parameters[0].velocity, -1.0f);
    EXPECT_EQ(read.parameters[1].value, 2.0f);
    EXPECT_EQ(read.parameters[1].seekSpeed, -1.0f);
    EXPECT_EQ(read.parameters[1].velocity, 4.0f);
    EXPECT_EQ(read.followedObject, carrier);
    // Both events let go of the carrier here, before the local one ends with the test and the
    // world is taken down.
    read.setFollowedObject(nullptr);
    event->setFollowedObject(nullptr);
}

TEST_F(Sound, AVersion34RecordHasNoExtraFieldsAndSound25IsSound24) {
    const q::ObjectTable objects;
    const ReceiverMap receivers;
    ByteBuffer v34;
    for (uint8_t byte : {1, 0, 1, 1}) { // enabled, mask, runsOnSignal, resetAtCheckpoint
        v34.appendByte(byte);
    }
    v34.appendShort(0);    // targets
    v34.appendInt(25);     // sound id
    v34.appendFloat(0.8f); // volume
    v34.appendFloat(1.0f); // pitch
    v34.appendByte(0);     // limitDuration
    v34.appendInt(30);     // duration
    v34.appendByte(1);     // one parameter
    // The parameter's index, followed by its value and two speeds of -1, which stand for none.
    v34.appendByte(1);
    v34.appendFloat(9.0f);
    v34.appendFloat(-1.0f);
    v34.appendFloat(-1.0f);
    v34.appendShort(5); // a followed object beyond the list: none

    EventSound read;
    ASSERT_EQ(read.readSignalRecord(34, v34, objects, receivers), 0);
    // The record holds 25, which the reader replaces with 24, so the parameters come from that
    // entry.
    EXPECT_EQ(read.soundId(), 24);
    EXPECT_EQ(read.volume, 0.8f);
    EXPECT_EQ(read.duration, 30);
    EXPECT_FALSE(read.extraFlag);
    // The entry's own parameter 0 stays; parameter 1 is the record's.
    EXPECT_EQ(read.parameters[0].value, 0.5f);
    EXPECT_EQ(read.parameters[1].value, 9.0f);
    EXPECT_EQ(read.followedObject, nullptr);

    ByteBuffer empty;
    // A reading that fails returns 1 instead of 0, here for version 21 with no bytes to read.
    EXPECT_EQ(EventSound().readSignalRecord(21, empty, objects, receivers), 1);
}

} // namespace
} // namespace logictest
