// GameData's sound: set-up and release, the per-frame mixing, and a project that cannot be played.
#include "services/gamedata/GameData.h"

#include "tests/support/NullSound.h"
#include "tests/support/SoundFixtureFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using platform::AudioResult;
using platform::EventHandle;
using platform::EventMode;

namespace {

// The folder is declared before the sound because the sound is constructed from its root; members
// are destroyed in reverse, so the folder also outlives it.
class GameDataSoundTest : public ::testing::Test {
protected:
    SoundFixtureFolder folder;
    NullSound sound{folder.tree.root};

    // Walks down from "master" one path part at a time. An empty path gives the master category
    // itself, "playcategory/timescape" takes two steps, and an unknown part ends the walk with
    // null.
    platform::EventCategory* category(const char* path) {
        platform::EventCategory* found = sound.system().getCategory("master");
        std::string rest = path;
        while (found && !rest.empty()) {
            size_t slash = rest.find('/');
            // Without a slash the count is npos, so substr takes the whole remaining part as the
            // last name.
            found = found->child(rest.substr(0, slash));
            rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
        }
        return found;
    }
};

TEST_F(GameDataSoundTest, SetUpRunsOnceUntilTheSoundIsReleased) {
    GameData::setSoundVolumeSource([] { return 0.7f; });
    GameData& data = sound.data();
    data.initSound();
    ASSERT_NE(data.eventSystem, nullptr);
    ASSERT_NE(data.eventProject, nullptr);
    EXPECT_TRUE(GameData::soundInitialised());
    EXPECT_EQ(sound.mixersMade, 1);
    EXPECT_EQ(sound.mixRate, 44100);
    EXPECT_FLOAT_EQ(data.masterVolume, 0.7f);
    // The start-up groups are loaded: one shared sample.
    EXPECT_EQ(sound.backend->buffersCreated, 1);

    platform::EventSystem* first = data.eventSystem;
    // A second set-up while the sound is live must change nothing: the same event system stays and
    // no further mixer is made.
    data.initSound();
    EXPECT_EQ(data.eventSystem, first);
    EXPECT_EQ(sound.mixersMade, 1);

    data.shutdownSound();
    EXPECT_FALSE(GameData::soundInitialised());
    EXPECT_EQ(data.eventSystem, nullptr);
    EXPECT_EQ(data.eventProject, nullptr);
    // Releasing twice is allowed; the second call finds nothing to release.
    data.shutdownSound();

    // The volume source is asked again at each real set-up, so the new value shows only after the
    // release above.
    GameData::setSoundVolumeSource([] { return 0.2f; });
    data.initSound();
    EXPECT_EQ(sound.mixersMade, 2);
    EXPECT_FLOAT_EQ(data.masterVolume, 0.2f);
}

// The master volume of a damaged save never reaches the mixer outside 0..1.
TEST_F(GameDataSoundTest, TheSavedVolumeIsKeptWithinItsRange) {
    struct Case {
        float saved;
        float used;
    };
    // Finite values go to the nearer end of the range, but NaN and both infinities give full
    // volume: -0.5 becomes 0, while minus infinity becomes 1.
    const Case cases[] = {
        {0.43f, 0.43f},
        {0.0f, 0.0f},
        {1.0f, 1.0f},
        {-0.5f, 0.0f},
        {7.0f, 1.0f},
        {std::numeric_limits<float>::quiet_NaN(), 1.0f},
        {std::numeric_limits<float>::infinity(), 1.0f},
        {-std::numeric_limits<float>::infinity(), 1.0f},
    };
    GameData& data = sound.data();
    for (const Case& c : cases) {
        GameData::setSoundVolumeSource([&c] { return c.saved; });
        data.initSound();
        EXPECT_EQ(data.masterVolume, c.used) << c.saved;
        // Without this release the next initSound would return early and keep the volume of the
        // previous case.
        data.shutdownSound();
    }
}

TEST_F(GameDataSoundTest, TheForestReverbIsLeftOutOnPoorDevices) {
    struct Case {
        int32_t performanceClass;
        bool reverb;
    } cases[] = {{0, false}, {1, true}, {2, true}};
    for (const Case& c : cases) {
        // The class has to be in place before initSound, because the reverb is checked right after
        // set-up with no update in between.
        DeviceProfile::instance().performanceClass = c.performanceClass;
        sound.data().initSound();
        EXPECT_EQ(sound.backend->reverb.has_value(), c.reverb) << c.performanceClass;
        if (c.reverb) {
            EXPECT_FLOAT_EQ(sound.backend->reverb->decayTime, 1.49f);
        }
        sound.data().shutdownSound();
    }
}

TEST_F(GameDataSoundTest, FadingOutScalesThePlayVolumeByNinetyPercentPerUpdate) {
    GameData& data = sound.data();
    data.initSound();
    data.playVolume = 0.8f;
    data.fadingOut = true;
    // The factor builds up over the updates: 0.8 becomes 0.72 after one, 0.648 after two and about
    // 0.097 after twenty. The tolerance absorbs the float rounding that gathers on the way.
    for (int n = 1; n <= 20; ++n) {
        data.updateSound();
        EXPECT_NEAR(category("playcategory")->volume(), 0.8 * std::pow(0.9, n), 1e-5) << n;
    }
    // Ending the fade restores the factor to 1 at the next update. The category returns to 0.8 at
    // once, which shows that the fade never altered playVolume itself.
    data.fadingOut = false;
    data.updateSound();
    EXPECT_FLOAT_EQ(data.fadeFactor, 1.0f);
    EXPECT_FLOAT_EQ(category("playcategory")->volume(), 0.8f);
}

TEST_F(GameDataSoundTest, EveryUpdateSetsTheCategoriesAndReachesPlayingEvents) {
    GameData& data = sound.data();
    data.initSound();
    EventHandle event;
    ASSERT_EQ(data.eventProject->getEventByProjectID(66, EventMode::Default, &event), AudioResult::Ok);
    data.eventSystem->start(event);

    data.masterVolume = 0.5f;
    data.playVolume = 0.5f;
    data.pitch = -1.0f;
    data.playPaused = false;
    data.timeScapePaused = true;
    data.updateSound();
    EXPECT_FLOAT_EQ(category("")->volume(), 0.5f);
    EXPECT_FLOAT_EQ(category("playcategory")->pitchOctaves(), -1.0f);
    EXPECT_TRUE(category("playcategory/timescape")->paused());
    const auto& voice = sound.backend->voices.begin()->second.state;
    // Volumes multiply down the category tree: master 0.5 times play 0.5 gives 0.25. Pitch is in
    // octaves, so -1 reaches the voice as a rate of 2^-1 = 0.5.
    EXPECT_FLOAT_EQ(voice.gain, 0.25f);
    EXPECT_FLOAT_EQ(voice.pitch, 0.5f);
    EXPECT_TRUE(voice.paused);

    // Swaps which level is paused. The child category reports only its own flag and reads as
    // running, yet the voice stays paused because its parent is.
    data.timeScapePaused = false;
    data.playPaused = true;
    data.updateSound();
    EXPECT_TRUE(category("playcategory")->paused());
    EXPECT_FALSE(category("playcategory/timescape")->paused());
    EXPECT_TRUE(sound.backend->voices.begin()->second.state.paused);

    EXPECT_EQ(data.stopAllEvents(true), AudioResult::Ok);
    EXPECT_TRUE(sound.backend->voices.empty());
}

// Three cases yield no project at all. In the fourth the project loads and only its event fails,
// since the sample file does not exist.
TEST_F(GameDataSoundTest, AProjectThatCannotBePlayedLeavesTheGameSilent) {
    struct Case {
        const char* name;
        const char* project; // null: no project file
        bool loads;
    } cases[] = {
        {"missing project", nullptr, false},
        {"malformed project", "{\"project\": \"QuillowSoundEvents\", \"groups\": [", false},
        {"other project name", "{\"project\": \"Other\", \"groups\": []}", false},
        {"missing sample",
         R"({"project": "QuillowSoundEvents", "categories": ["master"],
             "groups": [{"path": "Menu", "events": [{"name": "open", "sample": "gone.wav", "projectId": 128}]}]})",
         true},
    };
    for (const Case& c : cases) {
        // Clears the file left by the previous case, so that the null case really has none;
        // removing an absent file is no error.
        std::filesystem::remove(folder.tree.path("audio/QuillowSoundEvents.json"));
        if (c.project) {
            folder.tree.write("audio/QuillowSoundEvents.json", c.project);
        }
        // Emptied for each case, so a non-empty log proves that this very failure was reported.
        sound.log.clear();
        GameData& data = sound.data();
        data.initSound();
        EXPECT_EQ(data.eventProject != nullptr, c.loads) << c.name;
        EXPECT_FALSE(sound.log.empty()) << c.name;
        // An update must be harmless even when there is no project to mix.
        data.updateSound();
        // Without a project there is nothing to stop and the call answers NotFound; with one it
        // succeeds although no event is playing.
        EXPECT_EQ(data.stopAllEvents(true), c.loads ? AudioResult::Ok : AudioResult::NotFound) << c.name;
        if (data.eventProject) {
            EventHandle event;
            EXPECT_EQ(data.eventProject->getEventByProjectID(128, EventMode::Default, &event),
                      AudioResult::EventFailed);
        }
        EXPECT_TRUE(sound.backend->starts.empty()) << c.name;
        data.shutdownSound();
    }
}

} // namespace
