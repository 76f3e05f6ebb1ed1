// Playing sound events by project id, at objects and at points, over the null mixer.
#include "services/audio/SoundEvents.h"

#include "tests/support/NullSound.h"
#include "tests/support/SoundFixtureFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using platform::AudioVector;
using platform::EventHandle;

namespace {

// Stands in for a game object. Its fields are open so that a test can move it between calls, and
// released keeps the handles in the order they were handed back.
class FakeOwner : public SoundEventOwner {
public:
    AudioVector soundPosition() const override { return position; }
    AudioVector soundVelocity() const override { return velocity; }
    void releaseSoundEvent(EventHandle event) override { released.push_back(event); }

    AudioVector position{2.0f, 3.0f, 0.0f};
    AudioVector velocity{-1.0f, 0.5f, 0.0f};
    std::vector<EventHandle> released;
};

class SoundEventsTest : public ::testing::Test {
protected:
    void SetUp() override { sound.data().initSound(); }

    // Needs at least one start before it, since back() on an empty list is undefined. It gives the
    // values at the moment of starting.
    const platform::VoiceStart& lastStart() { return sound.backend->starts.back(); }
    // Takes the last voice in key order and reads its current state, which can differ from the one
    // lastStart() recorded.
    const platform::VoiceState& lastVoice() { return sound.backend->voices.rbegin()->second.state; }

    // Must stay above sound, whose initializer reads the folder's root: members are built in the
    // order they are declared.
    SoundFixtureFolder folder;
    NullSound sound{folder.tree.root};
};

TEST_F(SoundEventsTest, MenuCues) {
    struct Case {
        const char* name;
        std::function<void()> play;
        int32_t id;
        float pitch;
    } cases[] = {
        {"open", playMenuOpenSound, 128, 1.0f},
        {"focus", playMenuFocusSound, 128, std::exp2(0.8f)}, // 0.2 raw units: four fifths of an octave
        {"close", playMenuCloseSound, 129, 1.0f},
        {"by id", [] { playSoundEvent(129); }, 129, 1.0f},
    };
    for (const Case& c : cases) {
        size_t before = sound.backend->starts.size();
        c.play();
        // An exact count catches both a cue that stays silent and one that plays twice. The
        // assertion stops here because lastStart() would otherwise show the previous row's event.
        ASSERT_EQ(sound.backend->starts.size(), before + 1) << c.name;
        EXPECT_EQ(lastStart().projectId, c.id) << c.name;
        EXPECT_NEAR(lastStart().state.pitch, c.pitch, 1e-4) << c.name;
    }
    // An unknown id is ignored without a start, so the total stays at the four rows above.
    playSoundEvent(999);
    EXPECT_EQ(sound.backend->starts.size(), 4u);
}

TEST_F(SoundEventsTest, PlacedEventsTakeThePlaceAndTheObjectsVelocity) {
    FakeOwner owner;
    EventHandle event;
    EXPECT_EQ(playObjectSoundEvent(owner, 66, &event), 0);
    EXPECT_TRUE(sound.system().isPlaying(event));
    EXPECT_FLOAT_EQ(lastStart().state.position.x, 2.0f);
    EXPECT_FLOAT_EQ(lastStart().state.velocity.y, 0.5f);

    // The variant without a handle starts a second voice beside the first, and the first handle
    // stays usable for the update below.
    EXPECT_EQ(playObjectSound(66, owner), 0);
    EXPECT_EQ(sound.backend->starts.size(), 2u);

    // Moving the owner alone does not move the voice; the update call reads the position again.
    // The first voice in the map is the one behind event, as the second sound came later.
    owner.position = {9.0f, 1.0f, 0.0f};
    EXPECT_EQ(updateSoundEventFromObject(event, owner), 0);
    EXPECT_FLOAT_EQ(sound.backend->voices.begin()->second.state.position.x, 9.0f);

    EXPECT_EQ(playSoundEventAtPoint(115, 4.0f, 5.0f, &event), 0);
    EXPECT_FLOAT_EQ(lastStart().state.position.y, 5.0f);
    // A point has no object behind it, so its velocity is zero, unlike the owner's above.
    EXPECT_FLOAT_EQ(lastStart().state.velocity.x, 0.0f);
    EXPECT_EQ(playEvent115At(-1.0f, 2.0f), 0);
    EXPECT_FLOAT_EQ(lastStart().state.position.x, -1.0f);

    // The last argument is in semitones: -12 gives 2^(-12/12) = 0.5, one octave down. The argument
    // before it is the gain.
    EXPECT_EQ(playSoundEventAt(115, 1.0f, 1.0f, 0.5f, -12.0f), 0);
    EXPECT_FLOAT_EQ(lastStart().state.gain, 0.5f);
    EXPECT_FLOAT_EQ(lastStart().state.pitch, 0.5f);

    // A failed start leaves a null handle.
    EXPECT_NE(playSoundEventAtPoint(999, 4.0f, 5.0f, &event), 0);
    EXPECT_FALSE(event);
}

TEST_F(SoundEventsTest, WithoutAProjectNothingPlaysAndResultsSay54) {
    sound.data().shutdownSound();
    FakeOwner owner;
    // Filled with non-zero fields so that the null check after the first call shows the handle was
    // cleared, not merely left as it was.
    EventHandle event{1, 1, false};
    playSoundEvent(128);
    playMenuFocusSound();
    EXPECT_EQ(playObjectSoundEvent(owner, 66, &event), kNoEventProject);
    EXPECT_FALSE(event);
    EXPECT_EQ(playSoundEventAtPoint(115, 0.0f, 0.0f, &event), kNoEventProject);
    EXPECT_EQ(playEvent115At(0.0f, 0.0f), kNoEventProject);
    EXPECT_EQ(playSoundEventAt(115, 0.0f, 0.0f, 1.0f, 0.0f), kNoEventProject);
    EXPECT_EQ(updateSoundEventFromObject(event, owner), kNoEventProject);
    // Functions that return a handle have no result code to give, so a null handle is their sign
    // of failure.
    EXPECT_FALSE(playSoundEventOnObject(owner, "Objects/i18", 0, 1.0f, 0.0f));
    EXPECT_FALSE(createObjectEvent("QuillowSoundEvents/Objects/i18", owner, &owner));
}

// Making an event already takes up one of its instances, though nothing sounds until start(). With
// a limit of three, the fourth creation takes made[0], and the owner is told of that handle once.
// Code that keeps handles relies on this call to drop them.
TEST_F(SoundEventsTest, ObjectEventsAreMadeUnstartedAndTheirOwnerHearsWhenOneIsStolen) {
    FakeOwner owner;
    // The event allows three instances at once; the fourth takes the oldest one's place.
    std::vector<EventHandle> made;
    for (int i = 0; i < 4; ++i) {
        made.push_back(createObjectEvent("QuillowSoundEvents/Objects/i18", owner, &owner));
        ASSERT_TRUE(made.back());
    }
    EXPECT_TRUE(sound.backend->starts.empty());
    sound.system().start(made[3]);
    EXPECT_FLOAT_EQ(lastStart().state.position.y, 3.0f);
    ASSERT_EQ(owner.released.size(), 1u);
    EXPECT_EQ(owner.released[0], made[0]);
    // A null path and a path without an event both end in a null handle.
    EXPECT_FALSE(createObjectEvent(nullptr, owner, &owner));
    EXPECT_FALSE(createObjectEvent("QuillowSoundEvents/Objects/none", owner, &owner));
}

// Index 0 names a parameter, which receives 0.25; index -1 names none, so the same 0.25 leaves the
// parameter at 1.
TEST_F(SoundEventsTest, EventsOnObjectsSetTheirParameterOnlyForAnIndex) {
    FakeOwner owner;
    EventHandle event = playSoundEventOnObject(owner, "Objects/i34", 0, 0.25f, 12.0f);
    ASSERT_TRUE(event);
    EXPECT_FLOAT_EQ(lastStart().parameters[0].second, 0.25f);
    // Twelve semitones up double the pitch: 2^(12/12) = 2. It is read from the live voice, not
    // from the start record.
    EXPECT_FLOAT_EQ(lastVoice().pitch, 2.0f);
    EXPECT_FLOAT_EQ(lastVoice().gain, 0.25f);

    event = playSoundEventOnObject(owner, "Objects/i35", -1, 0.25f, 0.0f);
    ASSERT_TRUE(event);
    EXPECT_FLOAT_EQ(lastStart().parameters[0].second, 1.0f);
}

} // namespace
