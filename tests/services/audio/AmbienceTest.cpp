// The ambience over the shipped sound project and the null mixer.
#include "services/audio/Ambience.h"

#include "tests/support/NullSound.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// resetAmbience runs before and after the body because the ambience is driven through free
// functions, and the state they share is not a member of this fixture. Without it, a loop left by
// one test would make the same request in the next look like a repeat.
class AmbienceTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetAmbience();
        sound.data().initSound();
        ASSERT_NE(sound.data().eventProject, nullptr);
        // Text streamed into an assertion is evaluated only when it fails, so front() is not
        // called on an empty log.
        ASSERT_TRUE(sound.log.empty()) << sound.log.front();
    }
    void TearDown() override { resetAmbience(); }

    // The project ids started since the last call, in order.
    std::vector<int32_t> started() {
        std::vector<int32_t> ids;
        for (size_t i = seen; i < sound.backend->starts.size(); ++i)
            ids.push_back(sound.backend->starts[i].projectId);
        // Moving the mark to the end makes the next call return only later starts. A test that
        // skips a call gets the older starts mixed into its next answer.
        seen = sound.backend->starts.size();
        return ids;
    }
    // Looks at the voices that exist now, whereas started() looks at the history. As a set it
    // hides order and duplicates.
    std::set<int32_t> playing() {
        std::set<int32_t> ids;
        for (const auto& [id, voice] : sound.backend->voices)
            ids.insert(voice.start.projectId);
        return ids;
    }

    NullSound sound{QUILLOW_SAMPLE_RESOURCES};
    size_t seen = 0;
};

// Dropping the layer starts 7 and 0 afresh, yet buffersCreated stays the same: the voices are
// replaced while the group's samples stay loaded. After a full stop the same request counts as new
// and starts both again.
TEST_F(AmbienceTest, ARepeatDoesNothingAndDroppingTheLayerKeepsTheGroup) {
    playAmbience(TimeOfDay::Dusk, true);
    EXPECT_EQ(started(), (std::vector<int32_t>{7, 0, 9}));
    int32_t buffers = sound.backend->buffersCreated;

    playAmbience(TimeOfDay::Dusk, true);
    EXPECT_TRUE(started().empty());

    playAmbience(TimeOfDay::Dusk, false);
    EXPECT_EQ(started(), (std::vector<int32_t>{7, 0}));
    EXPECT_EQ(playing(), (std::set<int32_t>{7, 0}));
    EXPECT_FALSE(ambienceState().layer);
    EXPECT_EQ(sound.backend->buffersCreated, buffers);

    stopAmbience(true);
    EXPECT_TRUE(playing().empty());
    EXPECT_FALSE(ambienceState().playing);
    playAmbience(TimeOfDay::Dusk, false);
    EXPECT_EQ(started(), (std::vector<int32_t>{7, 0}));
}

// In the class 2 rows the base loop is 3 * time + 1 and the layer 3 * time + 3: time 3 gives 10
// and 12. Class 0 takes the id after the base, so time 3 gives 11 and keeps layer 12. Number 5 is
// no time of day with a loop, which leaves just the common event 0.
TEST_F(AmbienceTest, BaseLoopByTimeOfDayAndDevice) {
    struct Case {
        int32_t timeOfDay;
        int32_t performanceClass;
        std::vector<int32_t> ids;
    } cases[] = {
        {0, 2, {1, 0, 3}},   {1, 2, {4, 0, 6}}, {2, 2, {7, 0, 9}}, {3, 2, {10, 0, 12}},
        {3, 0, {11, 0, 12}}, {0, 0, {2, 0, 3}}, {5, 2, {0}},
    };
    for (const Case& c : cases) {
        DeviceProfile::instance().performanceClass = c.performanceClass;
        // Two neighbouring rows share time 3, so the stop keeps the second from being compared
        // with a loop that is still playing.
        stopAmbience(true);
        playAmbience(timeOfDayFrom(c.timeOfDay), true);
        EXPECT_EQ(started(), c.ids) << c.timeOfDay << " on class " << c.performanceClass;
    }
}

// bufferFrames holds the buffers alive now and buffersCreated counts those made so far. An equal
// live count with a higher total shows that one group was released and another loaded, not that
// both stayed.
TEST_F(AmbienceTest, AnotherTimeOfDaySwapsTheLoadedGroup) {
    playAmbience(TimeOfDay::Dawn, false);
    size_t loaded = sound.backend->bufferFrames.size();
    playAmbience(TimeOfDay::Night, false);
    EXPECT_EQ(playing(), (std::set<int32_t>{10, 0}));
    EXPECT_EQ(ambienceState().timeOfDay, TimeOfDay::Night);
    // The dawn loop's sample went, the night's came.
    EXPECT_EQ(sound.backend->bufferFrames.size(), loaded);
    EXPECT_GT(sound.backend->buffersCreated, static_cast<int32_t>(loaded));
}

TEST_F(AmbienceTest, TimeStopPlaysItsOwnLoopAndFreesItsGroupAfter) {
    // Counted before the start, so the last check can show that the stop gives back what the start
    // loaded.
    size_t buffers = sound.backend->bufferFrames.size();
    startTimestopAmbience();
    EXPECT_EQ(started(), (std::vector<int32_t>{13}));
    EXPECT_TRUE(ambienceState().timestop);
    EXPECT_GT(sound.backend->bufferFrames.size(), buffers);

    stopTimestopAmbience();
    EXPECT_FALSE(ambienceState().timestop);
    EXPECT_TRUE(playing().empty());
    EXPECT_EQ(sound.backend->bufferFrames.size(), buffers);
}

// The reset in SetUp left no time of day, and a request without a project must not record one, or
// the state would claim a loop that does not sound.
TEST_F(AmbienceTest, WithoutAProjectNothingHappens) {
    sound.data().shutdownSound();
    playAmbience(TimeOfDay::Day, true);
    startTimestopAmbience();
    EXPECT_EQ(ambienceState().timeOfDay, TimeOfDay::None);
    EXPECT_FALSE(ambienceState().timestop);
}

} // namespace
