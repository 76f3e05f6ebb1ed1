// The avatar's sounds over the recording null mixer: the wing beat and its weak-device variant with
// the size as parameter, and the exit flight's loop, held from the entry to the pipe until the
// flight ends or the avatar is reset.
#include "services/user/DeviceProfile.h"
#include "tests/game/player/AvatarTestWorld.h"
#include "tests/support/NullSound.h"
#include "tests/support/TempTree.h"
#include "tests/support/WaveWriter.h"

#include <cmath>
#include <functional>

namespace {

// A project of the avatar's events, each with one parameter; the exit flight's loops.
const char* const kAvatarEvents = R"({"project": "QuillowSoundEvents", "categories": ["master"], "groups": [
  {"path": "Player", "events": [
    {"name": "exitloop", "sample": "tone.wav", "projectId": 54, "loop": true, "3d": {},
     "parameters": [{"name": "flight"}]},
    {"name": "exitdone", "sample": "tone.wav", "projectId": 55},
    {"name": "weld", "sample": "tone.wav", "projectId": 67, "3d": {}},
    {"name": "squash", "sample": "tone.wav", "projectId": 74, "3d": {}, "parameters": [{"name": "force"}]},
    {"name": "sawed", "sample": "tone.wav", "projectId": 90, "3d": {}, "parameters": [{"name": "force"}]},
    {"name": "roll", "sample": "tone.wav", "projectId": 65, "3d": {}, "parameters": [{"name": "spin"}]},
    {"name": "wing", "sample": "tone.wav", "projectId": 69, "3d": {}, "parameters": [{"name": "size"}]},
    {"name": "wingweak", "sample": "tone.wav", "projectId": 70, "3d": {}, "parameters": [{"name": "size"}]}
  ]}]})";

// Checks which sound events an avatar starts, how often and with what parameter, by reading the
// log of a mixer that only records. The constructor writes a small event project and a tone to a
// temporary folder, and SetUp loads them before the base fixture builds the world. A test then
// drives an avatar and asks startsOf what was started and sounding what is still running. The two
// differ: a start stays in the log after its voice has ended, so only sounding can show that a
// loop has stopped.
class AvatarSoundTest : public avatartest::AvatarWorldTest {
protected:
    // The tree member is already built when this body runs, and both files must be on disk before
    // SetUp loads them. The events share one wave file.
    AvatarSoundTest() {
        tree.makeFolder("audio");
        tree.write("audio/QuillowSoundEvents.json", kAvatarEvents);
        writeWave(tree.path("audio/tone.wav"), sineTone(0.1));
    }
    void SetUp() override {
        sound = std::make_unique<NullSound>(tree.root);
        sound->data().initSound();
        // A null project ends SetUp here; googletest then skips the test body but still runs
        // TearDown.
        ASSERT_NE(sound->data().eventProject, nullptr);
        AvatarWorldTest::SetUp();
    }
    // Reverses the order of SetUp: the world goes first, with the avatars it still owns, while the
    // mixer that holds their voices exists.
    void TearDown() override {
        AvatarWorldTest::TearDown();
        sound.reset();
    }

    // The starts of one event, in order.
    std::vector<platform::VoiceStart> startsOf(int32_t projectId) const {
        std::vector<platform::VoiceStart> found;
        for (const platform::VoiceStart& start : sound->backend->starts) {
            if (start.projectId == projectId) {
                found.push_back(start);
            }
        }
        return found;
    }
    // Voices of the event still sounding.
    int32_t sounding(int32_t projectId) const {
        int32_t count = 0;
        for (const auto& [id, voice] : sound->backend->voices) {
            // A finished voice may still be in the map, so presence alone does not count.
            count += voice.start.projectId == projectId && !voice.finished ? 1 : 0;
        }
        return count;
    }

    TempTree tree;
    std::unique_ptr<NullSound> sound;
};

TEST_F(AvatarSoundTest, TheWingBeatCarriesTheSizeAndHasAWeakDeviceVariant) {
    struct Case {
        const char* what;
        int32_t performanceClass;
        float size;
        int32_t event;
        // Expected size parameter: size 1 gives 0.99999 * 0.5 = 0.499995, size 0.6 about 0.75 and
        // size 2.5 about 0.375.
        float parameter;
    } cases[] = {
        {"normal size", 3, 1.0f, 69, 0.99999f * 0.5f},
        {"small", 2, 0.6f, 69, 0.99999f * 0.75f},
        {"large", 1, 2.5f, 69, 0.99999f * 0.5f * 0.75f},
        {"normal size on a weak device", 0, 1.0f, 70, 0.99999f * 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceProfile::instance().performanceClass = c.performanceClass;
        sound->backend->starts.clear();
        q::Avatar* avatar = makeAvatar(5.0f, 5.0f);
        // All three factors get the same value, so the size does not start out different from its
        // target or base.
        avatar->motion.speedFactor = avatar->motion.targetSpeedFactor = avatar->motion.baseSpeedFactor =
            c.size;
        avatar->setActionInput(1.0f);
        // The limit of 60 ticks turns a beat that never comes into a failed assertion instead of
        // an endless loop.
        for (int i = 0; i < 60 && !avatar->flapSoundPlayed; ++i) {
            tick(*avatar);
        }
        ASSERT_TRUE(avatar->flapSoundPlayed);
        // The variant that was not chosen must stay silent, otherwise both beats could sound
        // together unnoticed.
        EXPECT_TRUE(startsOf(c.event == 69 ? 70 : 69).empty());
        const std::vector<platform::VoiceStart> beats = startsOf(c.event);
        ASSERT_EQ(beats.size(), 1u);
        ASSERT_EQ(beats[0].parameters.size(), 1u);
        EXPECT_NEAR(beats[0].parameters[0].second, c.parameter, 1e-5f);
        world->removeObject(avatar, true);
    }
}

TEST_F(AvatarSoundTest, DeathSoundsCarryTheirParameter) {
    struct Case {
        const char* what;
        std::function<void(q::Avatar&)> death;
        int32_t event;
        float parameter;
    } cases[] = {
        {"squashed by 1500", [](q::Avatar& a) { a.squash(1500.0f); }, 74, 0.5f},
        {"squashed by more than 3000", [](q::Avatar& a) { a.squash(9000.0f); }, 74, 1.0f},
        {"sawed", [](q::Avatar& a) { a.kill(1); }, 90, 0.5f},
        {"any other cause", [](q::Avatar& a) { a.kill(0); }, 74, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sound->backend->starts.clear();
        q::Avatar* avatar = makeAvatar(5.0f, 5.0f);
        c.death(*avatar);
        const std::vector<platform::VoiceStart> played = startsOf(c.event);
        ASSERT_EQ(played.size(), 1u);
        ASSERT_EQ(played[0].parameters.size(), 1u);
        EXPECT_NEAR(played[0].parameters[0].second, c.parameter, 1e-5f);
        world->removeObject(avatar, true);
    }
}

TEST_F(AvatarSoundTest, EveryWeldSoundsAsItIsMade) {
    q::Avatar* avatar = makeAvatar(5.0f, 5.0f);
    b2BodyDef def;
    def.position = b2Vec2(5.0f, 4.0f);
    b2Body* ground = world->m_physicsWorld->CreateBody(&def);
    sound->backend->starts.clear();
    for (int32_t n = 1; n <= 2; ++n) {
        q::AvatarWeld weld(*avatar, world->m_tick, avatar->body(), ground);
        ASSERT_NE(weld.joint, nullptr);
        // The log is not cleared between the welds, so the count must be 1 after the first and 2
        // after the second.
        EXPECT_EQ(startsOf(67).size(), static_cast<size_t>(n));
        world->m_physicsWorld->DestroyJoint(weld.joint);
    }
    world->removeObject(avatar, true);
}

TEST_F(AvatarSoundTest, TheExitLoopSoundsFromTheEntryUntilTheFlightEnds) {
    q::AvatarServices::exitPipe = [](const World*, q::ExitPipe& pipe) {
        pipe.position = b2Vec2(20.0f, 5.0f);
        pipe.angle = 0.0f;
        return true;
    };
    q::Avatar* avatar = makeAvatar(11.6f, 5.0f);
    // Physics is left out, so the exit flight has to start and finish through the avatar's own
    // step.
    tick(*avatar, false);
    ASSERT_TRUE(avatar->exiting);
    EXPECT_EQ(startsOf(54).size(), 1u);
    EXPECT_TRUE(startsOf(54)[0].loop);
    for (int i = 0; i < 10; ++i) {
        tick(*avatar, false);
        // The mixer's time moves only through update, so each tick is matched by 1/60 s of sound;
        // ten of them make about 0.17 s.
        sound->system().update(1.0 / 60.0);
        ASSERT_EQ(sounding(54), 1) << "tick " << i;
    }
    EXPECT_EQ(startsOf(54).size(), 1u) << "one loop for the whole flight";
    while (!avatar->finished) {
        tick(*avatar, false);
    }
    EXPECT_FALSE(avatar->exitEvent);
    EXPECT_EQ(startsOf(55).size(), 1u);
    // Two seconds of mixer time, 120 updates of 1/60 s, let the loop's voice come to its end after
    // the flight has let go of it.
    for (int i = 0; i < 120; ++i) {
        sound->system().update(1.0 / 60.0);
    }
    EXPECT_EQ(sounding(54), 0);
}

TEST_F(AvatarSoundTest, AResetOrTheEndOfTheAvatarSilencesTheLoopAtOnce) {
    q::AvatarServices::exitPipe = [](const World*, q::ExitPipe& pipe) {
        pipe.position = b2Vec2(20.0f, 5.0f);
        pipe.angle = 0.0f;
        return true;
    };
    struct Case {
        const char* what;
        bool reset;
    } cases[] = {{"reset", true}, {"removed", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        q::Avatar* avatar = makeAvatar(11.6f, 5.0f);
        tick(*avatar, false);
        ASSERT_TRUE(avatar->exitEvent);
        // The handle is copied because a reset empties the avatar's own one, and after the removal
        // the avatar must not be read.
        const platform::EventHandle loop = avatar->exitEvent;
        if (c.reset) {
            avatar->resetState(true);
            EXPECT_FALSE(avatar->exitEvent);
            world->removeObject(avatar, true);
        } else {
            world->removeObject(avatar, true);
        }
        // Asked before the mixer is updated, so the loop must have stopped by the call itself. The
        // single update that follows is all the time its voice gets to finish.
        EXPECT_FALSE(sound->system().isPlaying(loop));
        sound->system().update(1.0 / 60.0);
        EXPECT_EQ(sounding(54), 0);
    }
}

} // namespace
