// The sound-event layer over the recording null mixer.
#include "platform/AudioEvents.h"
#include "platform/NullAudioBackend.h"

#include "tests/support/TempTree.h"
#include "tests/support/WaveWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace platform;

namespace {

// The tests below work out their expected numbers from this project, so a changed volume, pitch,
// curve, "fadeOut" or "maxVoices" here changes what they must expect. Events 7 and 8 are there to
// fail when their samples are loaded, while 5, 6 and 10 share tone.wav.
const char* const kProject = R"({
  "project": "P",
  "categories": ["master", "master/play", "master/play/inner"],
  "reverbPresets": {"Hall": {"decayTime": 3.0}},
  "groups": [
    {"path": "G", "events": [
      {"name": "tone", "sample": "tone.wav", "projectId": 5, "index": 7, "category": "master/play/inner",
       "volume": 0.5, "pitch": 12, "3d": {"minDistance": 2, "maxDistance": 50},
       "parameters": [{"name": "loud", "effect": "volume", "initial": 1, "curve": [[0, 0], [1, 1]]},
                      {"name": "high", "effect": "pitch", "curve": [[0, 0], [1, 12]]}]},
      {"name": "limited", "sample": "tone.wav", "projectId": 6, "maxVoices": 2, "fadeOut": 0.5},
      {"name": "missing", "sample": "nowhere.wav", "projectId": 7},
      {"name": "escape", "sample": "../outside.wav", "projectId": 8},
      {"name": "urgent", "sample": "tone.wav", "projectId": 10, "priority": 0}
    ]},
    {"path": "G/sub", "events": [{"name": "x", "sample": "other.wav", "projectId": 9}]}
  ]
})";

// Gives each test a new event system over a recording mixer, with the project already loaded. The
// tests act through system and project and read the outcome from backend, log or the returned
// results.
class AudioEventsTest : public ::testing::Test {
protected:
    // One test also calls this directly to start over. The new system is built before the
    // assignment destroys the old one, and project is fetched again because it belonged to the old
    // one.
    void SetUp() override {
        // The samples are in "media/"; one that would be found beside it must not be reached.
        tree.makeFolder("media");
        writeWave(tree.path("media/tone.wav"), sineTone(0.1));
        writeWave(tree.path("media/other.wav"), sineTone(0.1, 220.0));
        writeWave(tree.path("outside.wav"), sineTone(0.1));
        system = makeSystem();
        ASSERT_EQ(system->load(kProject, strlen(kProject)), AudioResult::Ok);
        ASSERT_EQ(system->getProject("P", &project), AudioResult::Ok);
    }

    std::unique_ptr<EventSystem> makeSystem() {
        // The system owns the mixer and the fixture keeps only a plain pointer to it. That pointer
        // must be taken before the return gives the mixer away, and it is good only while that
        // system lives.
        auto made = std::make_unique<EventSystem>([this](const LowLevelSettings&) {
            auto mixer = std::make_unique<NullAudioBackend>();
            backend = mixer.get();
            return mixer;
        });
        // Every logged line becomes one entry, which lets tests count messages by the size of log.
        made->setLogger([this](const std::string& line) { log.push_back(line); });
        made->setMediaPath(tree.path("media/"));
        made->init(16);
        return made;
    }

    // Uses EXPECT because gtest's ASSERT macros need a function that returns void. After a failure
    // the test goes on with whatever handle came back, so the checks that follow may fail too.
    EventHandle instance(int32_t id) {
        EventHandle handle;
        EXPECT_EQ(project->getEventByProjectID(id, EventMode::Default, &handle), AudioResult::Ok);
        return handle;
    }

    // Declared before system, so it is destroyed after it and the sample files outlast the system
    // that reads them.
    TempTree tree;
    // Borrowed from the system made last; makeSystem sets it anew.
    NullAudioBackend* backend = nullptr;
    std::unique_ptr<EventSystem> system;
    // Borrowed from system. A test that replaces system must load the project and fetch this again
    // before calling instance.
    EventProject* project = nullptr;
    std::vector<std::string> log;
};

TEST_F(AudioEventsTest, WhatIsSetOnTheTemplateCarriesOverToTheNextInstance) {
    EventHandle info;
    // An InfoOnly handle stands for the event's template: it is never started here, and what is
    // set through it shows up in the instance made further down.
    ASSERT_EQ(project->getEventByProjectID(5, EventMode::InfoOnly, &info), AudioResult::Ok);
    AudioVector position{3.0f, 4.0f, 0.0f}, velocity{1.0f, 0.0f, 0.0f};
    system->set3DAttributes(info, &position, &velocity);
    system->setVolume(info, 0.5f);
    system->setPitch(info, 2.0f, PitchUnits::Semitones);
    system->setParameter(info, "loud", 0.5f);
    // Index 1 is "high", the second entry in the event's parameter list; "loud" is set by name
    // just above, so both ways of addressing a parameter are covered.
    system->setParameterByIndex(info, 1, 0.5f);

    EventHandle event = instance(5);
    ASSERT_EQ(system->start(event), AudioResult::Ok);
    ASSERT_EQ(backend->starts.size(), 1u);
    const VoiceStart& start = backend->starts[0];
    EXPECT_EQ(start.event, "tone");
    EXPECT_EQ(start.projectId, 5);
    EXPECT_EQ(start.group, "G");
    EXPECT_TRUE(start.positional);
    EXPECT_FLOAT_EQ(start.minDistance, 2.0f);
    EXPECT_FLOAT_EQ(start.state.position.x, 3.0f);
    EXPECT_FLOAT_EQ(start.state.velocity.x, 1.0f);
    // Event volume 0.5, instance 0.5, "loud" at 0.5 on its curve.
    EXPECT_FLOAT_EQ(start.state.gain, 0.125f);
    // Event +12, instance +2, "high" at 0.5 gives +6 semitones.
    EXPECT_NEAR(start.state.pitch, std::exp2(20.0f / 12.0f), 1e-4);
    // Both parameters are handed to the mixer in the order of the project, with their set values
    // and not the results of their curves.
    ASSERT_EQ(start.parameters.size(), 2u);
    EXPECT_EQ(start.parameters[0].first, "loud");
    EXPECT_FLOAT_EQ(start.parameters[0].second, 0.5f);

    // A later change to the instance reaches its voice at once.
    system->setVolume(event, 1.0f);
    // Event 0.5 times instance 1.0 times "loud" 0.5 gives 0.25. No update runs in between, so the
    // change has to come from setVolume itself.
    EXPECT_FLOAT_EQ(backend->voices.begin()->second.state.gain, 0.25f);
}

// Each level of "master/play/inner" gets a different setting: volume at the top, pitch in the
// middle, pause at the bottom. The event sits in the innermost category, so it shows all three
// only if the whole chain is applied.
TEST_F(AudioEventsTest, CategoriesScaleVolumeAndPitchAndHoldTheirEvents) {
    EventHandle event = instance(5);
    system->start(event);
    EventCategory* master = system->getCategory("master");
    ASSERT_NE(master, nullptr);
    EventCategory* play = master->child("play");
    ASSERT_NE(play, nullptr);
    master->setVolume(0.5f);
    play->setPitch(-1.0f, PitchUnits::Octaves);
    play->child("inner")->setPaused(true);
    // Zero seconds pass, so what the voice shows afterwards comes from the categories and not from
    // elapsed time.
    system->update(0.0);

    EventSystem::Mix mix;
    ASSERT_EQ(system->mix(event, &mix), AudioResult::Ok);
    // Event 0.5 times "master" 0.5. The parameter "loud" starts at its initial 1, which its curve
    // maps to 1, so it takes nothing away.
    EXPECT_FLOAT_EQ(mix.gain, 0.5f * 0.5f);
    EXPECT_NEAR(mix.pitch, 1.0f, 1e-5); // the event's +12 semitones less one octave
    EXPECT_TRUE(mix.paused);
    EXPECT_TRUE(backend->voices.begin()->second.state.paused);

    play->child("inner")->setPaused(false);
    system->update(0.0);
    EXPECT_FALSE(backend->voices.begin()->second.state.paused);
}

// The expected value is two to the power of semitones over 12. The Raw row fixes that unit at 48
// semitones for 1.0, since 0.2 times 48 is 9.6.
TEST_F(AudioEventsTest, PitchUnits) {
    struct Case {
        float value;
        PitchUnits units;
        float semitones;
    } cases[] = {{1.0f, PitchUnits::Octaves, 12.0f},
                 {-7.0f, PitchUnits::Semitones, -7.0f},
                 {0.2f, PitchUnits::Raw, 9.6f}};
    for (const Case& c : cases) {
        // Event 6 has no pitch of its own, so the mix shows just the value under test. It is never
        // started: mix also answers for an instance without a voice.
        EventHandle event = instance(6);
        system->setPitch(event, c.value, c.units);
        EventSystem::Mix mix;
        system->mix(event, &mix);
        EXPECT_NEAR(mix.pitch, std::exp2(c.semitones / 12.0f), 1e-4) << c.value;
        // Event 6 allows two voices, so without this stop the third round would steal the instance
        // of the first.
        system->stop(event, true);
    }
}

// The limit counts instances from the moment they are fetched. With "maxVoices" 2, fetching the
// third one takes the first, before the third is ever started.
TEST_F(AudioEventsTest, AnEventOverItsVoiceLimitStealsItsOldestInstance) {
    std::vector<EventHandle> stolen;
    int owner = 0;
    EventHandle first = instance(6);
    // The user pointer must come back unchanged, which is checked by comparing it with the address
    // of a local.
    system->setCallback(
        first,
        [&](EventHandle event, int32_t type, void* user) {
            EXPECT_EQ(type, EventCallbackStolen);
            EXPECT_EQ(user, &owner);
            stolen.push_back(event);
        },
        &owner);
    system->start(first);
    EventHandle second = instance(6);
    system->start(second);
    EXPECT_TRUE(stolen.empty());

    EventHandle third = instance(6);
    ASSERT_EQ(stolen.size(), 1u);
    EXPECT_EQ(stolen[0], first);
    EXPECT_FALSE(system->isPlaying(first));
    EXPECT_TRUE(system->isPlaying(second));
    // Only the second instance has a voice here: the first lost its own to the steal and the third
    // is not started yet.
    EXPECT_EQ(backend->voices.size(), 1u);
    EXPECT_EQ(system->start(third), AudioResult::Ok);
}

TEST_F(AudioEventsTest, WhenEveryInstanceIsTakenALessImportantEventGetsNone) {
    system = makeSystem();
    // Lowers the limit from the 16 set in makeSystem to two instances in all, so two fetches fill
    // the system.
    system->init(2);
    system->load(kProject, strlen(kProject));
    system->getProject("P", &project);
    EventHandle oldest = instance(10);
    // The handle is dropped, yet the instance goes on holding its place. Neither of the two has
    // been started, so places are taken by fetching alone.
    instance(10);
    EventHandle event;
    // Event 6 names no priority and loses to event 10 with priority 0, so the lower number is the
    // more important one.
    EXPECT_EQ(project->getEventByProjectID(6, EventMode::Default, &event), AudioResult::EventFailed);
    EXPECT_FALSE(event);
    // One as important takes the oldest instance's place.
    EXPECT_EQ(project->getEventByProjectID(10, EventMode::Default, &event), AudioResult::Ok);
    EXPECT_EQ(system->setVolume(oldest, 1.0f), AudioResult::InvalidHandle);
    // The newcomer replaced the oldest instance, so the count stays at the limit instead of
    // growing to 3.
    EXPECT_EQ(system->liveInstances(), 2);
}

TEST_F(AudioEventsTest, AHandleDoesNothingOnceItsInstanceIsGone) {
    using Release = std::function<void(EventSystem&, EventHandle)>;
    // One way for an instance to end. The release runs on a started instance of event 5, and
    // afterwards every call through the old handle has to be refused.
    struct Case {
        const char* name;
        Release release;
    } cases[] = {
        {"stopped at once", [](EventSystem& s, EventHandle e) { s.stop(e, true); }},
        {"project released", [](EventSystem& s, EventHandle) { s.releaseProject(); }},
        {"group freed",
         [](EventSystem& s, EventHandle) {
             GroupHandle group;
             s.getGroup("P/G", true, &group);
             s.freeEventData(group);
         }},
        {"sound ended",
         [this](EventSystem& s, EventHandle) {
             // The mixer reports the sound as over, and the update that follows is where the
             // system takes note and gives up the instance.
             backend->finishVoice(backend->voices.begin()->first);
             s.update(0.0);
         }},
    };
    for (const Case& c : cases) {
        // The releases leave the system in different states, one of them without a project, so
        // each case begins with a new one.
        SetUp();
        EventHandle event = instance(5);
        system->start(event);
        c.release(*system, event);
        AudioVector somewhere{1.0f, 1.0f, 0.0f};
        EXPECT_EQ(system->start(event), AudioResult::InvalidHandle) << c.name;
        EXPECT_EQ(system->setVolume(event, 1.0f), AudioResult::InvalidHandle) << c.name;
        EXPECT_EQ(system->set3DAttributes(event, &somewhere, nullptr), AudioResult::InvalidHandle) << c.name;
        EXPECT_EQ(system->stop(event, true), AudioResult::InvalidHandle) << c.name;
        EXPECT_FALSE(system->isPlaying(event)) << c.name;
        // The one start is the one made before the release; the refused start must not have
        // reached the mixer.
        EXPECT_EQ(backend->starts.size(), 1u) << c.name;
    }

    // Nor does a handle of a system that is gone name anything of the next one.
    EventHandle old = instance(5);
    system = makeSystem();
    system->load(kProject, strlen(kProject));
    system->getProject("P", &project);
    // This is the only instance in the new system, so the old handle could start something only by
    // being mistaken for this one.
    EventHandle fresh = instance(5);
    EXPECT_EQ(system->start(old), AudioResult::InvalidHandle);
    EXPECT_EQ(system->start(fresh), AudioResult::Ok);
}

// Event 6 has a "fadeOut" of 0.5 seconds. After 0.25 seconds the gain is halfway down at 0.5 and
// the handle still counts as playing; the next 0.25 seconds end the fade and remove the voice.
TEST_F(AudioEventsTest, AStopWithoutImmediateFadesOutOverTheFadeTime) {
    EventHandle event = instance(6);
    system->start(event);
    system->stop(event, false);
    system->update(0.25);
    EXPECT_TRUE(system->isPlaying(event));
    EXPECT_FLOAT_EQ(backend->voices.begin()->second.state.gain, 0.5f);
    system->update(0.25);
    EXPECT_FALSE(system->isPlaying(event));
    EXPECT_TRUE(backend->voices.empty());
}

TEST_F(AudioEventsTest, GroupsLoadTheirOwnSamplesOnceAndNameTheirSubgroups) {
    GroupHandle group, sub;
    ASSERT_EQ(system->getGroup("P/G", true, &group), AudioResult::Ok);
    // A group path begins with the name of the project, so "G" alone is not found.
    EXPECT_EQ(system->getGroup("G", true, &sub), AudioResult::NotFound);
    int32_t count = 0;
    system->getNumGroups(group, &count);
    ASSERT_EQ(count, 1);
    ASSERT_EQ(system->getGroupByIndex(group, 0, true, &sub), AudioResult::Ok);

    // Three events share tone.wav; the missing and the refused sample fail the load.
    EXPECT_EQ(system->loadEventData(group), AudioResult::FileError);
    EXPECT_EQ(backend->buffersCreated, 1);
    // Loading "G" left out its subgroup: the second buffer, for other.wav, appears only now.
    system->loadEventData(sub);
    EXPECT_EQ(backend->buffersCreated, 2);

    EventHandle byIndex;
    // The 7 is the "index" written in the project, not a position, as "tone" stands first in its
    // group.
    ASSERT_EQ(system->getEventByIndex(group, 7, EventMode::Default, &byIndex), AudioResult::Ok);
    EXPECT_EQ(system->start(byIndex), AudioResult::Ok);
    EXPECT_EQ(backend->starts.back().event, "tone");
    EXPECT_EQ(system->getEventByIndex(group, 8, EventMode::Default, &byIndex), AudioResult::NotFound);

    system->freeEventData(group);
    EXPECT_TRUE(backend->voices.empty());
    // Freeing the group stopped its playing voice and dropped tone.wav; the buffer that remains
    // belongs to the subgroup, which was loaded by its own call.
    EXPECT_EQ(backend->bufferFrames.size(), 1u);
}

TEST_F(AudioEventsTest, AMissingOrRefusedSampleIsLoggedOnceAndPlaysNothing) {
    for (int32_t id : {7, 8}) {
        // Cleared for each id, so the two requests below must add one line between them. After the
        // loop log holds the line of id 8 alone, which the check on the path relies on.
        log.clear();
        EventHandle event;
        EXPECT_EQ(project->getEventByProjectID(id, EventMode::Default, &event), AudioResult::EventFailed);
        EXPECT_EQ(project->getEventByProjectID(id, EventMode::Default, &event), AudioResult::EventFailed);
        EXPECT_FALSE(event);
        ASSERT_EQ(log.size(), 1u) << id;
    }
    EXPECT_NE(log[0].find("../outside.wav"), std::string::npos);
    EXPECT_TRUE(backend->starts.empty());
}

TEST_F(AudioEventsTest, AProjectThatCannotBeReadIsLoggedAndLeavesNoProject) {
    // Each text breaks a rule of the format, such as a subgroup "A/B" without its "A", a repeated
    // path, project id or index, a curve whose points run backwards, or a minimum distance above
    // the maximum.
    const char* cases[] = {
        "",
        "{ not json",
        R"({"groups": []})",
        R"({"project": "P", "groups": {}})",
        R"({"project": "P", "groups": [{"path": "A/B", "events": []}]})",
        R"({"project": "P", "groups": [{"path": "A"}, {"path": "A"}]})",
        R"({"project": "P", "groups": [{"path": "A", "events": [{"name": "e"}]}]})",
        R"({"project": "P", "groups": [{"path": "A", "events": [{"name": "e", "sample": "s", "volume": -1}]}]})",
        R"({"project": "P", "groups": [{"path": "A", "events": [{"name": "e", "sample": "s", "projectId": 1},
                                                               {"name": "f", "sample": "s", "projectId": 1}]}]})",
        R"({"project": "P", "groups": [{"path": "A", "events": [{"name": "e", "sample": "s", "index": 2},
                                                               {"name": "f", "sample": "s", "index": 2}]}]})",
        R"({"project": "P", "groups": [{"path": "A", "events": [{"name": "e", "sample": "s",
            "parameters": [{"name": "p", "effect": "volume", "curve": [[1, 0], [0, 1]]}]}]}]})",
        R"({"project": "P", "groups": [{"path": "A", "events": [{"name": "e", "sample": "s",
            "3d": {"minDistance": 10, "maxDistance": 1}}]}]})",
        R"({"project": "P", "reverbPresets": {"R": {"decayTime": 1e9}}, "groups": []})",
        R"({"project": "P", "categories": ["a//b"], "groups": []})",
        // Values of a type the project does not allow.
        R"({"project": "P", "groups": [{"path": "A", "events": [{"name": "e", "sample": "s", "loop": "yes"}]}]})",
        R"({"project": "P", "groups": [{"path": "A", "events": [{"name": "e", "sample": "s", "category": {}}]}]})",
        R"({"project": "P", "groups": [{"path": "A", "events": [{"name": "e", "sample": "s",
            "parameters": [{"name": "p", "effect": 3}]}]}]})",
    };
    // Well-formed brackets, but 1100 arrays deep. It must end like the other texts, with Format
    // and a single log line.
    std::string deep =
        R"({"project": "P", "groups": )" + std::string(1100, '[') + std::string(1100, ']') + "}";
    std::vector<const char*> texts(std::begin(cases), std::end(cases));
    // Points into deep, which must stay alive and unchanged until the loop is done.
    texts.push_back(deep.c_str());
    for (const char* text : texts) {
        log.clear();
        // SetUp loaded a good project, so the first failing load must also drop what was there,
        // categories included.
        EXPECT_EQ(system->load(text, strlen(text)), AudioResult::Format) << text;
        EXPECT_EQ(log.size(), 1u) << text;
        EventProject* none = nullptr;
        EXPECT_EQ(system->getProject("P", &none), AudioResult::NotFound) << text;
        EXPECT_EQ(system->getCategory("master"), nullptr);
    }
}

TEST_F(AudioEventsTest, ListenerAndReverbReachTheMixer) {
    AudioVector position{1.0f, 2.0f, -8.0f}, velocity{3.0f, 0.0f, 0.0f}, forward{0.0f, 0.0f, 1.0f},
        up{0.0f, 1.0f, 0.0f};
    EXPECT_EQ(system->set3DListenerAttributes(0, &position, &velocity, &forward, &up), AudioResult::Ok);
    ASSERT_TRUE(backend->listener);
    EXPECT_FLOAT_EQ(backend->listener->position.z, -8.0f);
    EXPECT_FLOAT_EQ(backend->listener->velocity.x, 3.0f);
    // Only listener 0 is accepted here; the next number up is refused.
    EXPECT_EQ(system->set3DListenerAttributes(1, &position, &velocity, &forward, &up),
              AudioResult::InvalidParameter);

    ReverbSettings hall;
    ASSERT_EQ(system->getReverbPreset("Hall", &hall), AudioResult::Ok);
    EXPECT_FLOAT_EQ(hall.decayTime, 3.0f);
    // The failed lookup leaves hall as it was, so the settings passed on below are still those of
    // "Hall" with a decay time of 3.
    EXPECT_EQ(system->getReverbPreset("Cave", &hall), AudioResult::NotFound);
    system->setReverbProperties(&hall);
    ASSERT_TRUE(backend->reverb);
    EXPECT_FLOAT_EQ(backend->reverb->decayTime, 3.0f);
}

} // namespace
