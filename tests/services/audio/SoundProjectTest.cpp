// The shipped sound project: it loads without a complaint, every sample decodes, and every event
// the game asks for by project id or by index in the game's group is there.
#include "tests/support/NullSound.h"

#include <gtest/gtest.h>

using platform::AudioResult;
using platform::EventHandle;
using platform::EventMode;

// The ids and indexes are written out here by hand. An event newly used by the game has to be
// added to the lists, or its absence from the project goes unnoticed.
TEST(SoundProjectTest, TheShippedProjectHasEveryEventTheGamePlays) {
    NullSound sound{QUILLOW_SAMPLE_RESOURCES};
    sound.data().initSound();
    ASSERT_NE(sound.data().eventProject, nullptr);
    // Bound after the assertion, which leaves the test when the project is null.
    platform::EventProject& project = *sound.data().eventProject;
    for (int32_t id : {0,  1,  2,  3,  4,  5,  6,  7,  8,   9,   10,  11,  12,
                       13, 31, 43, 52, 66, 67, 81, 82, 115, 128, 129, 134, 135}) {
        EventHandle event;
        EXPECT_EQ(project.getEventByProjectID(id, EventMode::Default, &event), AudioResult::Ok) << id;
    }
    // Indexes count within a group, so the group has to be found first; without it the loop below
    // would have nothing to look in.
    platform::GroupHandle objects;
    ASSERT_EQ(project.getGroup("Objects", true, &objects), AudioResult::Ok);
    for (int32_t index : {18, 33, 34, 35, 68, 71, 72, 73, 75}) {
        EventHandle event;
        EXPECT_EQ(sound.system().getEventByIndex(objects, index, EventMode::Default, &event), AudioResult::Ok)
            << index;
    }
    // One group for each time of day and one for the time stop, looked up by path.
    for (const char* group : {"Backgrounds/dawn", "Backgrounds/day", "Backgrounds/evening",
                              "Backgrounds/night", "Backgrounds/timestop"}) {
        platform::GroupHandle handle;
        EXPECT_EQ(project.getGroup(group, true, &handle), AudioResult::Ok) << group;
    }
    // Asserted because the next line follows the pointer down through the child categories.
    ASSERT_NE(sound.system().getCategory("master"), nullptr);
    EXPECT_NE(sound.system().getCategory("master")->child("playcategory")->child("timescape"), nullptr);
    platform::ReverbSettings reverb;
    EXPECT_EQ(sound.system().getReverbPreset("Timestop", &reverb), AudioResult::Ok);
    // Checked last so that a complaint raised by one of the lookups above fails the test too, not
    // just one from loading.
    EXPECT_TRUE(sound.log.empty()) << sound.log.front();
}
