// The properties of the events, the item filter and the angle value source on real logic objects in
// a world of the sample data set (its sound list), with the sound layer replaced by a recorder: the
// sound chosen from the list and replayed in the editor, the parameters reaching playing
// instances, the rotator's angle in degrees, the achievement chosen from its list, the references,
// hostile numbers, and a save and load.
#include "game/elements/markers/EndPoint.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/logic/ConnectionLines.h"
#include "game/logic/EventEnabler.h"
#include "game/logic/EventSound.h"
#include "game/logic/EventTargets.h"
#include "game/logic/EventTransforms.h"
#include "game/logic/EventWorld.h"
#include "game/logic/Filter.h"
#include "game/logic/ValueSourceMeasure.h"
#include "game/objects/applicable/PropertyHandlers.h"
#include "game/objects/applicable/PropertyValueAppliers.h"
#include "game/objects/properties/ObjectPropertyObjectPicker.h"
#include "game/objects/properties/ObjectPropertySlider.h"
#include "game/objects/properties/ObjectPropertyTab.h"
#include "game/objects/properties/ObjectPropertyToggle.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/core/WorldServices.h"
#include "game/world/sim/PropertyBindings.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameDocuments.h"

#include "tests/support/SampleDawnDefinitions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using q::SignalSystem::EventCamera;
using q::SignalSystem::EventEnabler;
using q::SignalSystem::EventGameLogic;
using q::SignalSystem::EventMover;
using q::SignalSystem::EventRotator;
using q::SignalSystem::EventScaler;
using q::SignalSystem::EventSound;
using q::SignalSystem::EventVisibility;
using q::SignalSystem::FilterItem;
using q::SignalSystem::SoundEventLayer;
using q::SignalSystem::ValueSourceAngle;
using Members = std::vector<q::GameObject*>;

// NaN compares false with everything, itself included, so a range check built from plain
// comparisons can let it through. The tests push it wherever a row has to end with a finite or
// unchanged value.
constexpr float kEventNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kPi = 3.14159265f;

// The sample's sound list: ids 0, 4 and 7; the third has the parameters "size" (seek speed and
// velocity), "bouncy" (neither) and "bouncyness" (a seek speed).
constexpr int32_t kThirdSound = 7;

// The sound layer as a recorder of what the event asks for, in order.
class RecordingSoundLayer : public SoundEventLayer {
public:
    // The record of one handle, found by its serial. The three maps are keyed by parameter name
    // and filled only by the setters, so a missing name means that nothing was sent for it, which
    // differs from a zero that was sent.
    struct Instance {
        bool playing = false;
        int32_t starts = 0;
        float volume = 0.0f;
        std::map<std::string, float> values, seekSpeeds, velocities;
    };

    // The sound's name is ignored: each call makes a new handle, whatever is asked for. The serial
    // is raised before use, so the first handle gets serial 1 and index 0, the index being the
    // number of records before this one is added.
    platform::EventHandle getEvent(const std::string&, platform::EventMode mode) override {
        platform::EventHandle handle{static_cast<uint32_t>(instances.size()), ++serial,
                                     mode == platform::EventMode::InfoOnly};
        // Indexing the map is enough to insert a record that is not playing, so a handle that is
        // fetched but not started still appears when a test walks the instances.
        instances[handle.serial];
        return handle;
    }
    void setVolume(platform::EventHandle e, float v) override { instances[e.serial].volume = v; }
    void setPitch(platform::EventHandle, float) override {}
    void set3DAttributes(platform::EventHandle e, const platform::AudioVector& p,
                         const platform::AudioVector&) override {
        lastPosition[e.serial] = p;
    }
    void setParameterValue(platform::EventHandle e, const std::string& n, float v) override {
        instances[e.serial].values[n] = v;
    }
    void setParameterSeekSpeed(platform::EventHandle e, const std::string& n, float v) override {
        instances[e.serial].seekSpeeds[n] = v;
    }
    void setParameterVelocity(platform::EventHandle e, const std::string& n, float v) override {
        instances[e.serial].velocities[n] = v;
    }
    void setStolenCallback(platform::EventHandle, SoundEventOwner*) override {}
    // Starting marks the record and also writes a line such as "start 3". The log keeps the order
    // across handles, which the records alone could not show.
    void start(platform::EventHandle e) override {
        instances[e.serial].playing = true;
        ++instances[e.serial].starts;
        log.push_back("start " + std::to_string(e.serial));
    }
    // Both kinds of stop clear the playing flag, and only the word in the log tells them apart:
    // "stop-now 3" for an immediate stop, "fade 3" for the other.
    void stop(platform::EventHandle e, bool immediate) override {
        instances[e.serial].playing = false;
        log.push_back(std::string(immediate ? "stop-now " : "fade ") + std::to_string(e.serial));
    }
    // This looks the serial up with find, because the method is const and indexing would insert a
    // record. An unknown serial counts as not playing.
    bool isPlaying(platform::EventHandle e) const override {
        const auto found = instances.find(e.serial);
        return found != instances.end() && found->second.playing;
    }

    // The count comes from the log, not from the records, so clearing the log also sets it back to
    // zero. Tests use this to count only the starts that follow a given step.
    int32_t starts() const {
        int32_t count = 0;
        for (const std::string& entry : log) {
            // Searching backwards from position 0 can match only at the beginning, so this is a
            // prefix test: "start 3" counts, "stop-now 3" does not.
            count += entry.rfind("start ", 0) == 0 ? 1 : 0;
        }
        return count;
    }

    // The serial is not reset by newWorld, so handles from different worlds within one test never
    // share a record.
    uint32_t serial = 0;
    std::map<uint32_t, Instance> instances;
    std::map<uint32_t, platform::AudioVector> lastPosition;
    std::vector<std::string> log;
};

// A selection that counts the panel rebuilds it asks for.
class RebuildCountingGroup : public q::ObjectGroup {
public:
    // The base version is not called, so asking for a rebuild does nothing here except raise the
    // count.
    void propertiesChanged() override { ++rebuilds; }
    int32_t rebuilds = 0;
};

// The lines the editor's hooks are asked to make and remove.
using EventLine = std::tuple<q::GameObject*, q::GameObject*, int32_t>;
// This set is shared by the tests of the file, so SetUp has to empty it. Being a set, it holds a
// line once even if it is made twice.
std::set<EventLine> gEventLines;

// The middle entry has no id on purpose. Positions 0 and 2 give a key, while position 1 exists in
// the list but has none to give.
const char kAchievements[] = R"(<achievements>
  <achievement id="ACH_ONE"/>
  <achievement/>
  <achievement id="ACH_THREE"/>
</achievements>)";

// The fixture's members are destroyed in reverse order of declaration, so the sound layer would go
// before the world. TearDown therefore drops the world by hand while the layer still exists.
class EventPropertyRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failure here leaves SetUp at once and skips the test body, but TearDown still runs,
        // then with a world that is null.
        ASSERT_TRUE(loadSampleDawnDefinitions(std::string(QUILLOW_SAMPLE_DATA)));
        // The size of the array counts the closing zero, so the copy is zero-terminated as the
        // parser needs. The text is a member because the parsed document keeps pointers into it.
        achievementsText.assign(kAchievements, kAchievements + sizeof kAchievements);
        achievementsDocument.clear();
        achievementsDocument.parse<0>(achievementsText.data());
        // The recorder is installed before the world is built, so whatever the world's objects ask
        // of the sound layer lands in it.
        SoundEventLayer::install(&layer);
        gEventLines.clear();
        q::SignalSystem::ConnectionLines::createHook = [](q::GameObject* s, q::GameObject* t, int32_t id) {
            gEventLines.insert({s, t, id});
        };
        // As the editor's lines do, a line drawn the other way round is removed too.
        q::SignalSystem::ConnectionLines::removeHook = [](q::GameObject* s, q::GameObject* t, int32_t id) {
            if (gEventLines.erase({s, t, id}) == 0) {
                gEventLines.erase({t, s, id});
            }
        };
        newWorld();
    }
    void TearDown() override {
        // The world goes first, while the line hooks and the sound layer are still installed, so
        // that calls made by objects as they are destroyed still find them.
        world.reset();
        q::SignalSystem::ConnectionLines::createHook = nullptr;
        q::SignalSystem::ConnectionLines::removeHook = nullptr;
        // The mode hook captures the fixture's pointer, so it must be removed before the fixture
        // is destroyed, or a later call would read freed memory.
        WorldServices::editorMode = nullptr;
        WorldServices::editorSelectionSize = nullptr;
        // The layer is a member of the fixture, so the global pointer to it has to be taken back
        // before the fixture goes.
        SoundEventLayer::install(nullptr);
        // The document is emptied while the text it points into is still alive.
        achievementsDocument.clear();
        unloadSampleDawnDefinitions();
    }

    // The log, the hooks and the line set are left as they are, since only the world is replaced.
    // Pointers to objects of the old world must not be used after this call.
    void newWorld() {
        // Assigning the new world directly would construct it before the old one is destroyed.
        // Resetting first means that two worlds never exist at once.
        world.reset();
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        // A fixed seed makes whatever draws on the world's random numbers repeat from run to run.
        world->m_random.seed(1);
    }
    // The editor with a selection of one, in the mode given.
    void editing(int32_t mode = 0) {
        // The flag belongs to the current world, so a test that calls newWorld afterwards has to
        // set it again.
        world->m_editor = true;
        editorMode = mode;
        // The hook reads the member each time it is called, so a test can switch the mode halfway
        // by assigning editorMode, without installing the hook again.
        WorldServices::editorMode = [this] { return static_cast<EditorMode>(editorMode); };
        WorldServices::editorSelectionSize = [] { return 1; };
    }

    // Takes a newly allocated object, positions it, hands it to the current world and returns the
    // same pointer for the test to use. The test does not delete it, and the pointer is good only
    // as long as that world.
    template <typename T> T* place(T* object, float x, float y) {
        object->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
        world->addObject(object, true, true);
        // A body is created only if adding the object has not already given it one, so each placed
        // object ends up with a body and none is made twice.
        if (!object->body()) {
            object->createBody(q::Position{x, y, 0.0f}, 0.0f);
        }
        return object;
    }
    EventSound* sound(float x = 3.0f, float y = 2.0f) { return place(new EventSound(), x, y); }
    q::Obstacle* obstacle(float x) {
        return place(new q::Obstacle(World::instance(), 2, q::Position{x, 1.0f, 0.0f}), x, 1.0f);
    }

    // Saves the level objects (with the end point a level needs) and loads them into a new world.
    void saveAndLoad() {
        place(new q::EndPoint(World::instance()), 40.0f, 5.0f);
        ByteBuffer bytes;
        // A zero result means success for both saving and loading. An assertion in a helper
        // returns only from the helper, which is why the callers wrap this in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(LevelFile::save(*world, world->m_levelObjects, bytes, false), 0);
        std::vector<uint8_t> file(bytes.data(), bytes.data() + bytes.size());
        // This destroys the objects that were just saved. From here on a test has to find its
        // objects through loaded, because its earlier pointers dangle.
        newWorld();
        ByteBuffer in(file.data(), file.size());
        ASSERT_EQ(world->m_level->load(in, false), 0);
    }
    // Collects the level objects that are a T or derived from it, in the order of the world's
    // list. An empty result means that none was found, so callers check the size before indexing.
    template <typename T> std::vector<T*> loaded() const {
        std::vector<T*> found;
        for (q::GameObject* object : world->m_levelObjects) {
            if (auto* typed = dynamic_cast<T*>(object)) {
                found.push_back(typed);
            }
        }
        return found;
    }

    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
    RecordingSoundLayer layer;
    std::vector<char> achievementsText;
    // The mode as a plain number, cast when the hook is called. The tests use 0 and 1 for editing,
    // 2 for test play and 4 for validation play.
    int32_t editorMode = 0;
};

// Builds a new widget on each call, so the result is what the objects hold now. A missing widget
// or one of another kind gives -12345, a number no test expects, so the comparison fails instead
// of crashing.
float steppedValue(const Members& members, int32_t id) {
    std::unique_ptr<q::ObjectProperty> widget = q::createPropertyWidget(members, id);
    const auto* stepped = dynamic_cast<const q::SteppedValueProperty*>(widget.get());
    return stepped ? stepped->value : -12345.0f;
}

// Returns the widget for a row as a tab, built from the members as they are at the moment of the
// call, or null if the row gives another kind of widget.
std::unique_ptr<q::ObjectPropertyTab> tabOf(const Members& members, int32_t id) {
    std::unique_ptr<q::ObjectProperty> widget = q::createPropertyWidget(members, id);
    auto* tab = dynamic_cast<q::ObjectPropertyTab*>(widget.get());
    if (!tab) {
        return nullptr;
    }
    // Ownership is let go only after the cast has succeeded. On the early return above, the widget
    // is still owned and is freed there.
    widget.release();
    return std::unique_ptr<q::ObjectPropertyTab>(tab);
}

// ---- The sound ----

TEST_F(EventPropertyRowsTest, TheSoundTabListsTheSoundsAndTheThirdItemStoresTheThirdId) {
    editing();
    EventSound* event = sound(3.0f, 2.0f);
    ASSERT_EQ(event->soundId(), 0);
    // Row 126 is the choice of sound. The widget holds a position in the list, not an id: ids 0, 4
    // and 7 are shown as positions 0, 1 and 2.
    std::unique_ptr<q::ObjectPropertyTab> tab = tabOf({event}, 126);
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->choiceNames.size(), 3u);
    EXPECT_STREQ(tab->choiceNames[0], "wind_gust");
    EXPECT_STREQ(tab->choiceNames[2], "metal_rattle");
    EXPECT_EQ(tab->selectedIndex, 0);
    EXPECT_TRUE(tab->valuesAgree);

    // Two instances play when the choice is made.
    event->play(true);
    event->play(true);
    ASSERT_EQ(event->instances.size(), 2u);
    // A copy is needed because the choice below replaces the event's own list, and the old serials
    // are compared afterwards.
    const std::vector<platform::EventHandle> before = event->instances;
    // Clearing the log drops the two starts above, so the three entries checked below come from
    // the choice alone.
    layer.log.clear();

    RebuildCountingGroup group;
    group.addObject(event);
    // Going through the group, not the plain member list, is what lets the rebuild request be
    // counted. The value 2 is a position, which the event stores as id 7.
    q::applyPropertyToGroup(group, 126, 2.0f);
    EXPECT_EQ(event->soundId(), kThirdSound);
    EXPECT_EQ(group.rebuilds, 1);
    // Every instance stopped at once, then one new one started at the event.
    ASSERT_EQ(layer.log.size(), 3u);
    EXPECT_EQ(layer.log[0], "stop-now " + std::to_string(before[0].serial));
    EXPECT_EQ(layer.log[1], "stop-now " + std::to_string(before[1].serial));
    ASSERT_EQ(event->instances.size(), 1u);
    const uint32_t fresh = event->instances[0].serial;
    EXPECT_EQ(layer.log[2], "start " + std::to_string(fresh));
    EXPECT_FLOAT_EQ(layer.lastPosition[fresh].x, 3.0f);
    EXPECT_FLOAT_EQ(layer.lastPosition[fresh].y, 2.0f);
    // A single entry shows that the start times of the two stopped instances went away with them.
    ASSERT_EQ(event->startTicks.size(), 1u);
    EXPECT_EQ(event->startTicks[0].first.serial, fresh);
    // The new sound's parameters, from its defaults.
    EXPECT_EQ(event->parameters.size(), 3u);
    // The tab is built again, since the earlier widget keeps the index it was made with.
    EXPECT_EQ(tabOf({event}, 126)->selectedIndex, 2);
}

TEST_F(EventPropertyRowsTest, TwoSoundEventsShowTheFirstAndOnlyTheFirstIsReplayed) {
    editing();
    EventSound* first = sound(1.0f, 0.0f);
    EventSound* second = sound(5.0f, 0.0f);
    // Id 4 is the second entry of the list, so this event shows index 1 while the first one, left
    // at id 0, shows index 0.
    second->selectSound(4);
    std::unique_ptr<q::ObjectPropertyTab> tab = tabOf({first, second}, 126);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->selectedIndex, 0);
    EXPECT_FALSE(tab->valuesAgree);
    // The same two events in the other order show the other index, so the order of the members
    // decides and not the order in which they were placed.
    EXPECT_EQ(tabOf({second, first}, 126)->selectedIndex, 1);

    layer.log.clear();
    // Position 1 stands for id 4. The first event changes and the second already has it, yet both
    // are given the value and only one sound starts.
    q::applyPropertyValue({first, second}, 126, 1.0f);
    EXPECT_EQ(first->soundId(), 4);
    EXPECT_EQ(second->soundId(), 4);
    EXPECT_EQ(layer.starts(), 1);
    EXPECT_EQ(first->instances.size(), 1u);
    // No start time on the second event shows that the single start counted above was not its own.
    EXPECT_TRUE(second->startTicks.empty());
}

// A value pushed while a level plays: the sound changes, nothing is replayed. A position off the
// list names the sound itself; an id no entry has keeps the entry with its parameters reset.
TEST_F(EventPropertyRowsTest, APushedSoundOutsideEditingChangesTheSoundWithoutAPreview) {
    // The list has three entries, so 7 cannot be a position and is tried as an id, which exists.
    // Neither -3 nor the huge number is a position or a known id, so the sound stays. NaN ends at
    // position 0, and so at id 0.
    struct Case {
        const char* name;
        bool editor;
        int32_t mode;
        float pushed;
        int32_t soundBefore;
        int32_t soundAfter;
    } cases[] = {
        {"test play, position 1", true, 2, 1.0f, 0, 4},
        {"validation play, the id 7 off the list", true, 4, 7.0f, 0, kThirdSound},
        {"a played level, position -3 is no id", false, 0, -3.0f, kThirdSound, kThirdSound},
        {"a played level, NaN is position 0", false, 0, kEventNaN, 4, 0},
        {"a played level, a huge id", false, 0, 1.0e30f, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own world, so the editor flag has to be set after this call and not
        // before it.
        newWorld();
        world->m_editor = c.editor;
        editorMode = c.mode;
        WorldServices::editorMode = [this] { return static_cast<EditorMode>(editorMode); };
        WorldServices::editorSelectionSize = [] { return 1; };
        EventSound* event = sound();
        event->selectSound(c.soundBefore);
        // The value 0.99 is a mark that differs from the default of 0.5, so a reset of the
        // parameters can be seen even when the sound id stays the same, as in the case of -3.
        event->parameters[0].value = 0.99f;
        layer.log.clear();
        q::applyPropertyValue({event}, 126, c.pushed);
        EXPECT_EQ(event->soundId(), c.soundAfter);
        EXPECT_EQ(layer.starts(), 0);
        // Only the third sound is checked for the reset, because 0.5 is the default of its first
        // parameter.
        if (c.soundAfter == kThirdSound) {
            EXPECT_FLOAT_EQ(event->parameters[0].value, 0.5f);
        }
    }
}

// When the preview runs: the editor, not in test or validation play, with a selection.
TEST_F(EventPropertyRowsTest, ThePreviewRunsOnlyWhileEditingWithASelection) {
    // Each case changes one condition of the preview. An editor without a selection comes in two
    // forms, a hook that answers 0 and no hook at all, and neither may start a sound.
    struct Case {
        const char* name;
        bool editor;
        int32_t mode;
        int32_t selected; // -1: no hook
        int32_t starts;
    } cases[] = {
        {"editing", true, 0, 1, 1},         {"editing, another mode", true, 1, 3, 1},
        {"test play", true, 2, 1, 0},       {"validation play", true, 4, 1, 0},
        {"no selection", true, 0, 0, 0},    {"no selection hook", true, 0, -1, 0},
        {"not the editor", false, 0, 1, 0},
    };
    // Every sound row previews, 332 and 333 too though nothing plays with them.
    const std::pair<int32_t, float> rows[] = {{126, 0.0f}, {127, 0.5f}, {128, 2.0f}, {161, 30.0f},
                                              {162, 1.0f}, {163, 0.3f}, {166, 1.0f}, {169, 2.0f},
                                              {332, 1.0f}, {333, 5.0f}};
    for (const Case& c : cases) {
        for (auto [id, value] : rows) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(id));
            // Every pair of case and row starts from a new world and a new event, so no instance
            // or value from the pair before can affect the count.
            newWorld();
            world->m_editor = c.editor;
            editorMode = c.mode;
            WorldServices::editorMode = [this] { return static_cast<EditorMode>(editorMode); };
            const int32_t selected = c.selected;
            // A negative number selects an empty function, so the code under test has to check the
            // hook before calling it. Calling an empty std::function throws.
            WorldServices::editorSelectionSize =
                selected < 0 ? std::function<int32_t()>()
                             : std::function<int32_t()>([selected] { return selected; });
            EventSound* event = sound();
            // The third sound is chosen because rows 163, 166 and 169 address its first parameter,
            // the only one with both a seek speed and a velocity.
            event->selectSound(kThirdSound);
            layer.log.clear();
            q::applyPropertyValue({event}, id, value);
            EXPECT_EQ(layer.starts(), c.starts);
        }
    }
}

TEST_F(EventPropertyRowsTest, StoredSoundValuesAndTheSpareOnesSurviveASave) {
    EventSound* event = sound();
    q::Obstacle* followed = obstacle(8.0f);
    // The sound is set before the other rows because choosing one resets the parameters to their
    // defaults. Applied last, it would wipe out the values of rows 163 to 169.
    q::applyPropertyValue({event}, 126, 2.0f);
    const std::pair<int32_t, float> applied[] = {{127, 0.5f}, {128, 3.0f}, {161, 90.0f}, {162, 1.0f},
                                                 {163, 0.8f}, {165, 0.1f}, {166, 4.0f},  {169, 1.5f},
                                                 {332, 1.0f}, {333, 12.0f}};
    for (auto [id, value] : applied) {
        q::applyPropertyValue({event}, id, value);
    }
    EXPECT_TRUE(q::addPropertyPick({event}, 187, followed));
    ASSERT_NO_FATAL_FAILURE(saveAndLoad());
    const auto sounds = loaded<EventSound>();
    ASSERT_EQ(sounds.size(), 1u);
    EventSound* back = sounds[0];
    EXPECT_EQ(back->soundId(), kThirdSound);
    // The tab is checked as well as the id, which shows that the loaded id is found in the list
    // again, 7 at position 2.
    EXPECT_EQ(tabOf({back}, 126)->selectedIndex, 2);
    EXPECT_FLOAT_EQ(back->volume, 0.5f);
    EXPECT_FLOAT_EQ(back->pitch, 3.0f);
    EXPECT_EQ(back->duration, 90);
    EXPECT_TRUE(back->limitDuration);
    // Rows 163 to 165 are the values of the three parameters in order, so 163 reaches index 0 and
    // 165 reaches index 2. Rows 166 and 169 are the seek speed and velocity of index 0.
    EXPECT_FLOAT_EQ(back->parameters[0].value, 0.8f);
    EXPECT_FLOAT_EQ(back->parameters[2].value, 0.1f);
    EXPECT_FLOAT_EQ(back->parameters[0].seekSpeed, 4.0f);
    EXPECT_FLOAT_EQ(back->parameters[0].velocity, 1.5f);
    EXPECT_TRUE(back->extraFlag);
    EXPECT_EQ(back->extraValue, 12);
    ASSERT_NE(back->followedObject, nullptr);
    // The obstacle is a new object after loading, so its address cannot be compared with the old
    // one. The check is that the reference leads to an object of the right class.
    EXPECT_NE(dynamic_cast<q::Obstacle*>(back->followedObject), nullptr);
}

// ---- The parameters ----

TEST_F(EventPropertyRowsTest, ParametersReachPlayingInstancesByNameAndAbsentSpeedsAreNeverSent) {
    EventSound* event = sound();
    event->selectSound(kThirdSound);
    // The editor is not on in this test, so applying a row does not replay the sound, and the
    // instance started here is the one that receives the values.
    event->play(true);
    ASSERT_EQ(event->instances.size(), 1u);
    const uint32_t playing = event->instances[0].serial;
    struct Case {
        int32_t id;
        float value;
        const char* name;
        int which; // 0 value, 1 seek speed, 2 velocity
    } cases[] = {{163, 0.8f, "size", 0}, {164, 1.0f, "bouncy", 0},     {165, 0.25f, "bouncyness", 0},
                 {166, 3.0f, "size", 1}, {168, 2.5f, "bouncyness", 1}, {169, 0.75f, "size", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        q::applyPropertyValue({event}, c.id, c.value);
        const auto& instance = layer.instances[playing];
        // Picks the map that the row should have filled. A value sent through the wrong setter
        // would land in another map and fail the next check.
        const auto& sent = c.which == 0   ? instance.values
                           : c.which == 1 ? instance.seekSpeeds
                                          : instance.velocities;
        // This has to be an assertion that stops the test, because reading a missing name with at
        // would throw.
        ASSERT_TRUE(sent.contains(c.name));
        EXPECT_FLOAT_EQ(sent.at(c.name), c.value);
        EXPECT_FLOAT_EQ(steppedValue({event}, c.id), c.value);
    }
    // "bouncy" has neither a seek speed nor a velocity (-1), "bouncyness" no velocity: none sent.
    for (const auto& [serial, instance] : layer.instances) {
        EXPECT_FALSE(instance.seekSpeeds.contains("bouncy")) << serial;
        EXPECT_FALSE(instance.velocities.contains("bouncy")) << serial;
        EXPECT_FALSE(instance.velocities.contains("bouncyness")) << serial;
    }
    // A key the sound does not define reads as 0.
    event->selectSound(4);
    // The event had 0.8 here under the sound before, so a zero also shows that the old sound's
    // value is not carried over.
    EXPECT_FLOAT_EQ(steppedValue({event}, 163), 0.0f);
    EXPECT_FLOAT_EQ(steppedValue({event}, 170), 0.0f);
}

// The tick is set by hand and the event updated directly, so the limit is tested without running
// the world.
TEST_F(EventPropertyRowsTest, WithTheLimitOnAnInstanceIsToldToStopAfterNinetyTicks) {
    EventSound* event = sound();
    q::applyPropertyValue({event}, 162, 1.0f);
    q::applyPropertyValue({event}, 161, 90.0f);
    ASSERT_TRUE(event->limitDuration);
    ASSERT_EQ(event->duration, 90);
    event->play(true);
    ASSERT_EQ(event->instances.size(), 1u);
    const std::string fade = "fade " + std::to_string(event->instances[0].serial);
    layer.log.clear();
    for (int32_t tick = 1; tick <= 90; ++tick) {
        world->m_tick = tick;
        event->update();
        const bool told = std::find(layer.log.begin(), layer.log.end(), fade) != layer.log.end();
        // The assertion holds on both sides of the limit: no fade at ticks 1 to 89, and one at 90.
        // Looking for "fade" also fixes the kind of stop, since an immediate one is logged with
        // another word.
        ASSERT_EQ(told, tick == 90) << tick;
    }
}

// Only the sound rows replay; and the rows that rebuild the panel: 126 always (even for the same
// sound), the toggles, not the sliders.
TEST_F(EventPropertyRowsTest, TheSoundTabAlwaysRebuildsThePanel) {
    editing();
    EventSound* event = sound();
    RebuildCountingGroup group;
    group.addObject(event);
    // Row 126 appears twice with position 0, which is the sound the event already has, so a
    // rebuild is expected even when nothing changes. Rows 127 and 163 are sliders and expect none.
    const std::pair<int32_t, int32_t> cases[] = {{126, 1}, {126, 1}, {127, 0}, {162, 1}, {163, 0}};
    for (auto [id, rebuilds] : cases) {
        SCOPED_TRACE(id);
        // The count is reset for each row so that the expected number is that of one change and
        // not a running total.
        group.rebuilds = 0;
        q::applyPropertyToGroup(group, id, 0.0f);
        EXPECT_EQ(group.rebuilds, rebuilds);
    }
}

TEST_F(EventPropertyRowsTest, VolumeInTestPlayReachesTheInstancesWithoutAPreview) {
    // Mode 2 is test play, in which the playing instance is adjusted in place and not replaced by
    // a preview.
    editing(2);
    EventSound* event = sound();
    event->play(true);
    const uint32_t playing = event->instances[0].serial;
    layer.log.clear();
    q::applyPropertyValue({event}, 127, 0.25f);
    EXPECT_FLOAT_EQ(layer.instances[playing].volume, 0.25f);
    EXPECT_EQ(layer.starts(), 0);
    // An empty log is stronger than a start count of zero, because it also rules out that the
    // instance was stopped.
    EXPECT_TRUE(layer.log.empty());

    // The installed hook reads this member, so the same event is now being edited and the same row
    // replays it: one start, under a new serial.
    editorMode = 0;
    q::applyPropertyValue({event}, 127, 0.75f);
    EXPECT_FLOAT_EQ(event->volume, 0.75f);
    EXPECT_EQ(layer.starts(), 1);
    ASSERT_EQ(event->instances.size(), 1u);
    EXPECT_NE(event->instances[0].serial, playing);
}

// ---- The rotator's angle in degrees ----

TEST_F(EventPropertyRowsTest, TheRotatorsAngleIsEditedInDegreesAndKeptInRadians) {
    EventRotator* rotator = place(new EventRotator(), 0.0f, 0.0f);
    q::applyPropertyValue({rotator}, 134, 90.0f);
    // 90 degrees times pi / 180 is 1.5708, which is what the member holds.
    EXPECT_NEAR(rotator->angle, 1.5708f, 1e-4f);

    std::unique_ptr<q::ObjectProperty> widget = q::createPropertyWidget({rotator}, 134);
    const auto* shown = dynamic_cast<const q::SteppedValueProperty*>(widget.get());
    ASSERT_NE(shown, nullptr);
    EXPECT_NEAR(shown->value, 90.0f, 1e-3f);
    // The widget's limits and step are in degrees like its value, so one step is one degree and
    // the factor of 1 leaves the shown number alone.
    EXPECT_NEAR(shown->minValue, -360.0f, 1e-2f);
    EXPECT_NEAR(shown->maxValue, 360.0f, 1e-2f);
    EXPECT_NEAR(shown->step, 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(shown->uiFactor, 1.0f);

    // A nudge of what is shown stores one degree more, and shows it.
    q::applyPropertyValue({rotator}, 134, shown->value + shown->step);
    EXPECT_NEAR(rotator->angle, 91.0f * kPi / 180.0f, 1e-4f);
    EXPECT_NEAR(steppedValue({rotator}, 134), 91.0f, 1e-3f);

    // Angles outside one full turn either way are cut to the limit: 720 degrees is stored as 360,
    // about 6.2832 radians. NaN ends at the lower limit, the same as a huge negative number.
    struct Case {
        float degrees;
        float radians;
    } cases[] = {{45.0f, kPi / 4.0f},
                 {-360.0f, -2.0f * kPi},
                 {720.0f, 2.0f * kPi},
                 {-1.0e30f, -2.0f * kPi},
                 {kEventNaN, -2.0f * kPi}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        q::applyPropertyValue({rotator}, 134, c.degrees);
        EXPECT_NEAR(rotator->angle, c.radians, 1e-4f);
    }
}

// ---- Plain rows: each touches only its own class ----

TEST_F(EventPropertyRowsTest, PlainRowsStoreTheirMemberAndLeaveOtherClassesAlone) {
    EventScaler* scaler = place(new EventScaler(), 0.0f, 0.0f);
    EventEnabler* enabler = place(new EventEnabler(), 1.0f, 0.0f);
    EventVisibility* visibility = place(new EventVisibility(), 2.0f, 0.0f);
    EventCamera* camera = place(new EventCamera(), 3.0f, 0.0f);
    EventMover* mover = place(new EventMover(), 4.0f, 0.0f);
    EventRotator* rotator = place(new EventRotator(), 5.0f, 0.0f);
    FilterItem* filter = place(new FilterItem(), 6.0f, 0.0f);
    // Each row is applied to one object of each class together, as with a mixed selection, so a
    // row that reached into a foreign class would be exercised here.
    const Members everything = {scaler, enabler, visibility, camera, mover, rotator, filter};
    // The applied and the stored number differ in two rows: 26 turns 50 hundredths into 0.5, and
    // 125 drops the fraction, so 2.9 is stored as 2.
    struct Case {
        int32_t id;
        float applied;
        float stored;
        q::GameObject* owner;
    } cases[] = {
        {26, 50.0f, 0.5f, scaler}, // a slider in hundredths
        {28, 100.0f, 1.0f, scaler},  {50, 2.0f, 2.0f, enabler}, {290, 2.0f, 2.0f, visibility},
        {98, 1.0f, 1.0f, camera},    {111, 2.5f, 2.5f, camera}, {178, -4.5f, -4.5f, camera},
        {179, 0.35f, 0.35f, camera}, {180, 1.0f, 1.0f, camera}, {250, 40.0f, 40.0f, camera},
        {267, 7.0f, 7.0f, camera},   {130, 2.5f, 2.5f, mover},  {131, -3.0f, -3.0f, mover},
        {132, 1.0f, 1.0f, mover},    {213, 1.0f, 1.0f, mover},  {135, 2.0f, 2.0f, rotator},
        {137, 1.0f, 1.0f, rotator},  {125, 2.9f, 2.0f, filter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        q::applyPropertyValue(everything, c.id, c.applied);
        const q::ValuePropertyRow* row = q::valuePropertyRow(c.id);
        ASSERT_NE(row, nullptr);
        // The value is read back through the row's own reader, which returns a float for flags and
        // whole numbers too, so one comparison serves every kind of member.
        EXPECT_NEAR(row->read(*c.owner), c.stored, 1e-5f);
        // Exactly one class owns each row.
        int32_t owners = 0;
        // Counting the owners over all seven objects catches a row that claims a second class,
        // which the check of the stored value alone would miss.
        for (q::GameObject* object : everything) {
            owners += row->owns(*object) ? 1 : 0;
        }
        EXPECT_EQ(owners, 1);
    }
    // 137 and 213 on a mover and a rotator together: each keeps to its own member.
    mover->absolute = false;
    rotator->orbit = false;
    q::applyPropertyValue({mover, rotator}, 137, 1.0f);
    EXPECT_TRUE(rotator->orbit);
    EXPECT_FALSE(mover->absolute);
    q::applyPropertyValue({mover, rotator}, 213, 1.0f);
    EXPECT_TRUE(mover->absolute);
}

// Every event runs once per signal or on every update: 30 as a flag, on every event kind only.
TEST_F(EventPropertyRowsTest, RunningOnSignalsIsAFlagOfEveryEvent) {
    EventScaler* scaler = place(new EventScaler(), 0.0f, 0.0f);
    EventSound* event = sound();
    FilterItem* filter = place(new FilterItem(), 6.0f, 0.0f);
    // Any number other than zero switches the flag on. 0.4 would be lost if it were cut to a whole
    // number first, and NaN counts as on because it is not equal to zero.
    const std::pair<float, bool> cases[] = {{0.4f, true}, {0.0f, false}, {kEventNaN, true}, {-1.0f, true}};
    for (auto [value, runs] : cases) {
        SCOPED_TRACE(value);
        q::applyPropertyValue({scaler, event, filter}, 30, value);
        EXPECT_EQ(scaler->runsOnSignal, runs);
        EXPECT_EQ(event->runsOnSignal, runs);
    }
    EXPECT_FALSE(q::valuePropertyRow(30)->owns(*filter));
}

// Numbers a value source can push never reach a member unchecked.
TEST_F(EventPropertyRowsTest, HostileNumbersAreKeptInRange) {
    EventMover* mover = place(new EventMover(), 0.0f, 0.0f);
    EventCamera* camera = place(new EventCamera(), 1.0f, 0.0f);
    EventSound* event = sound();
    // The third sound is needed for rows 163 and 166, whose first parameter has both a value and a
    // seek speed.
    event->selectSound(kThirdSound);
    FilterItem* filter = place(new FilterItem(), 2.0f, 0.0f);
    const Members everything = {mover, camera, event, filter};
    // Low and high are the band the stored number may end in, not the exact result, except where
    // both are equal: -5 pushed as the volume has to give exactly 0. The band of row 166 reaches
    // down to -1 because that stands for an absent seek speed.
    struct Case {
        int32_t id;
        float pushed;
        float low;
        float high;
    } cases[] = {
        {130, 1.0e30f, -1.0e4f, 1.0e4f}, {131, -1.0e30f, -1.0e4f, 1.0e4f}, {130, kEventNaN, -100.0f, 100.0f},
        {111, kEventNaN, 0.0f, 0.0f},    {178, 1.0e30f, -1.0e4f, 1.0e4f},  {127, -5.0f, 0.0f, 0.0f},
        {127, kEventNaN, 0.0f, 1.0f},    {128, 1.0e30f, -1.0e3f, 1.0e3f},  {161, -100.0f, 0.0f, 0.0f},
        {161, kEventNaN, 0.0f, 0.0f},    {163, kEventNaN, 0.0f, 1.0f},     {166, -50.0f, -1.0f, 0.0f},
        {125, 1.0e30f, -1.0e9f, 1.0e9f}, {250, kEventNaN, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(c.pushed));
        // The objects are shared by the cases, so a later push finds what an earlier one stored.
        // The NaN for row 130 comes after the huge number and still has to end within 100 of zero.
        q::applyPropertyValue(everything, c.id, c.pushed);
        const q::ValuePropertyRow* row = q::valuePropertyRow(c.id);
        ASSERT_NE(row, nullptr);
        for (q::GameObject* object : everything) {
            // Objects of other classes are skipped, as the row's reader is meant for its owners
            // only.
            if (!row->owns(*object)) {
                continue;
            }
            const float stored = row->read(*object);
            EXPECT_TRUE(std::isfinite(stored));
            EXPECT_GE(stored, c.low);
            EXPECT_LE(stored, c.high);
        }
    }
}

// ---- The achievement ----

TEST_F(EventPropertyRowsTest, TheAchievementTabListsTheKeysAndShowsTheFirstMembers) {
    EventGameLogic* first = place(new EventGameLogic(), 0.0f, 0.0f);
    EventGameLogic* second = place(new EventGameLogic(), 1.0f, 0.0f);
    first->achievementId = "ACH_THREE";
    second->achievementId = "ACH_ONE";
    std::unique_ptr<q::ObjectPropertyTab> tab = tabOf({first, second}, 207);
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->choiceNames.size(), 3u);
    EXPECT_STREQ(tab->choiceNames[0], "ACH_ONE");
    EXPECT_STREQ(tab->choiceNames[1], "unknown");
    EXPECT_STREQ(tab->choiceNames[2], "ACH_THREE");
    // The index belongs to the first member's key, ACH_THREE at position 2. The second member's
    // different key only clears the agreement flag.
    EXPECT_EQ(tab->selectedIndex, 2);
    EXPECT_FALSE(tab->valuesAgree);

    RebuildCountingGroup group;
    group.addObject(first);
    group.addObject(second);
    q::applyPropertyToGroup(group, 207, 0.0f);
    EXPECT_EQ(first->achievementId, "ACH_ONE");
    EXPECT_EQ(second->achievementId, "ACH_ONE");
    // One change to two members asks for one rebuild, not one for each member.
    EXPECT_EQ(group.rebuilds, 1);
    EXPECT_TRUE(tabOf({first, second}, 207)->valuesAgree);

    // A key the list does not have marks no item.
    first->achievementId = "ACH_GONE";
    EXPECT_EQ(tabOf({first}, 207)->selectedIndex, -1);
}

TEST_F(EventPropertyRowsTest, AnAchievementPositionWithoutAKeyLeavesTheKeyAsItWas) {
    EventGameLogic* event = place(new EventGameLogic(), 0.0f, 0.0f);
    // NaN is treated differently here than in the sound row: it changes nothing, where the sound
    // row takes it as position 0. Position 1 lies inside the list but has no key, so it is refused
    // like the ones outside.
    const std::pair<const char*, float> cases[] = {{"-1", -1.0f},       {"one past the end", 3.0f},
                                                   {"NaN", kEventNaN},  {"huge", 1.0e30f},
                                                   {"-huge", -1.0e30f}, {"the entry without an id", 1.0f}};
    for (auto [name, position] : cases) {
        SCOPED_TRACE(name);
        // The key is put back before each push, so a case that did change it could not disturb the
        // cases after it.
        event->achievementId = "ACH_THREE";
        q::applyPropertyValue({event}, 207, position);
        EXPECT_EQ(event->achievementId, "ACH_THREE");
    }
    // The fraction is dropped, not rounded, so 0.9 is position 0 and gives ACH_ONE.
    q::applyPropertyValue({event}, 207, 0.9f);
    EXPECT_EQ(event->achievementId, "ACH_ONE");
}

TEST_F(EventPropertyRowsTest, TheAchievementKeySurvivesASave) {
    EventGameLogic* event = place(new EventGameLogic(), 0.0f, 0.0f);
    event->mode = 8;
    // The position is turned into a key when it is applied, and the key is what the event holds.
    // After loading, the tab has to find position 2 from that key again.
    q::applyPropertyValue({event}, 207, 2.0f);
    ASSERT_EQ(event->achievementId, "ACH_THREE");
    ASSERT_NO_FATAL_FAILURE(saveAndLoad());
    const auto events = loaded<EventGameLogic>();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->achievementId, "ACH_THREE");
    EXPECT_EQ(tabOf({events[0]}, 207)->selectedIndex, 2);
}

// ---- The references ----

TEST_F(EventPropertyRowsTest, TheAngleSourcesObjectsAreSingleReferencesWithTheirLines) {
    editing();
    auto* source = place(new ValueSourceAngle(), 0.0f, 0.0f);
    q::Obstacle* a = obstacle(2.0f);
    q::Obstacle* b = obstacle(4.0f);
    // Both rows go through the same steps, 339 for objectA and 340 for objectB. Each pass ends
    // with its reference cleared, so the second starts without lines from the first.
    for (int32_t id : {339, 340}) {
        SCOPED_TRACE(id);
        // A reference to the member, not a copy of its pointer, so each check below sees what the
        // latest pick or clear left there.
        q::GameObject* const& held = id == 339 ? static_cast<q::GameObject* const&>(source->objectA)
                                               : static_cast<q::GameObject* const&>(source->objectB);
        EXPECT_TRUE(q::addPropertyPick({source}, id, a));
        EXPECT_EQ(held, a);
        EXPECT_TRUE(gEventLines.contains({source, a, id}));
        // Linking another replaces it and moves the line.
        EXPECT_TRUE(q::addPropertyPick({source}, id, b));
        EXPECT_EQ(held, b);
        EXPECT_FALSE(gEventLines.contains({source, a, id}));
        EXPECT_TRUE(gEventLines.contains({source, b, id}));
        std::unique_ptr<q::ObjectProperty> widget = q::createPropertyWidget({source}, id);
        ASSERT_NE(dynamic_cast<q::ObjectPropertyObjectPicker*>(widget.get()), nullptr);
        // Clearing removes the link whatever object is named.
        EXPECT_TRUE(q::clearPropertyPick({source}, id, a));
        EXPECT_EQ(held, nullptr);
        EXPECT_FALSE(gEventLines.contains({source, b, id}));
    }
    q::addPropertyPick({source}, 339, a);
    q::addPropertyPick({source}, 340, b);
    ASSERT_NO_FATAL_FAILURE(saveAndLoad());
    const auto sources = loaded<ValueSourceAngle>();
    ASSERT_EQ(sources.size(), 1u);
    ASSERT_NE(sources[0]->objectA, nullptr);
    ASSERT_NE(sources[0]->objectB, nullptr);
    // The first reference was given the obstacle at x = 2 and the second the one at x = 4.
    // Comparing the positions after loading shows that the two were not swapped.
    EXPECT_LT(sources[0]->objectA->position().x, sources[0]->objectB->position().x);
}

TEST_F(EventPropertyRowsTest, TheFollowedObjectIsASingleReferenceThatNeverLinksOtherClasses) {
    editing();
    EventSound* event = sound();
    q::Obstacle* a = obstacle(2.0f);
    q::Obstacle* b = obstacle(4.0f);
    // The obstacle is both a selected member and the object being linked. The call succeeds
    // because the sound event takes the reference, and the obstacle must not be given one.
    EXPECT_TRUE(q::addPropertyPick({event, a}, 187, a));
    EXPECT_EQ(event->followedObject, a);
    EXPECT_TRUE(q::addPropertyPick({event}, 187, b));
    EXPECT_EQ(event->followedObject, b);
    // Only lines with id 187 are counted. A single one after two picks shows that the first line
    // was removed when the second object replaced the first.
    size_t lines = 0;
    for (const EventLine& line : gEventLines) {
        lines += std::get<2>(line) == 187 ? 1 : 0;
    }
    EXPECT_EQ(lines, 1u);
    EXPECT_TRUE(q::clearPropertyPick({event}, 187, a));
    EXPECT_EQ(event->followedObject, nullptr);
    for (const EventLine& line : gEventLines) {
        EXPECT_NE(std::get<2>(line), 187);
    }
}

// ---- The fixture level ----

// events.dat (written by level-make) read with the sample's achievement list: every row shows what
// the level holds.
TEST_F(EventPropertyRowsTest, TheEventsFixtureShowsWhatItHolds) {
    // This replaces the short list from SetUp, because the level's achievement key is looked up in
    // the sample's own list.
    std::ifstream sample(std::string(QUILLOW_SAMPLE_DATA) + "/achievements_level_world_only.xml");
    achievementsText.assign(std::istreambuf_iterator<char>(sample), std::istreambuf_iterator<char>());
    // The text read from a file has no closing zero, unlike the array used in SetUp, so it is
    // added before parsing.
    achievementsText.push_back('\0');
    achievementsDocument.clear();
    achievementsDocument.parse<0>(achievementsText.data());
    std::ifstream in(std::string(QUILLOW_FIXTURES) + "/properties/events.dat", std::ios::binary);
    // The extra parentheses around the first argument keep this from being read as the declaration
    // of a function.
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened gives an empty vector and no error of its own, so the test
    // stops here and not with an unclear failure in the load.
    ASSERT_FALSE(file.empty());
    ByteBuffer bytes(file.data(), file.size());
    ASSERT_EQ(world->m_level->load(bytes, false), 0);

    const auto sounds = loaded<EventSound>();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(tabOf({sounds[0]}, 126)->selectedIndex, 2);
    EXPECT_FLOAT_EQ(steppedValue({sounds[0]}, 127), 0.8f);
    EXPECT_FLOAT_EQ(steppedValue({sounds[0]}, 163), 0.5f);
    const auto movers = loaded<EventMover>();
    ASSERT_EQ(movers.size(), 1u);
    EXPECT_FLOAT_EQ(steppedValue({movers[0]}, 130), 2.0f);
    EXPECT_FLOAT_EQ(steppedValue({movers[0]}, 131), -1.0f);
    EXPECT_FLOAT_EQ(steppedValue({movers[0]}, 132), 1.0f);
    const auto rotators = loaded<EventRotator>();
    ASSERT_EQ(rotators.size(), 1u);
    // The angle is stored in radians and shown in degrees, so it is compared with a tolerance and
    // not as an exact float.
    EXPECT_NEAR(steppedValue({rotators[0]}, 134), 90.0f, 1e-3f);
    EXPECT_FLOAT_EQ(steppedValue({rotators[0]}, 135), 2.0f);
    // The set shows that each camera mode from 0 to 4 occurs and that no other does, without
    // depending on the order or number of the cameras.
    std::set<int32_t> modes;
    for (EventCamera* camera : loaded<EventCamera>()) {
        modes.insert(camera->mode);
    }
    EXPECT_EQ(modes, (std::set<int32_t>{0, 1, 2, 3, 4}));
    const auto logic = loaded<EventGameLogic>();
    ASSERT_EQ(logic.size(), 1u);
    EXPECT_EQ(logic[0]->mode, 8);
    std::unique_ptr<q::ObjectPropertyTab> achievement = tabOf({logic[0]}, 207);
    ASSERT_NE(achievement, nullptr);
    // This must stop the test when no item is marked: the index would then be -1, and the cast
    // below would turn it into a huge number.
    ASSERT_GE(achievement->selectedIndex, 0);
    EXPECT_STREQ(achievement->choiceNames[static_cast<size_t>(achievement->selectedIndex)],
                 "ACH_FIRST_FLIGHT");
    const auto filters = loaded<FilterItem>();
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_FLOAT_EQ(steppedValue({filters[0]}, 125), 3.0f);
    const auto angles = loaded<ValueSourceAngle>();
    ASSERT_EQ(angles.size(), 1u);
    EXPECT_NE(angles[0]->objectA, nullptr);
    EXPECT_NE(angles[0]->objectB, nullptr);
    // Two different objects are required, since a loader that resolved both references to the same
    // one would pass the two checks above.
    EXPECT_NE(angles[0]->objectA, angles[0]->objectB);
}

} // namespace
