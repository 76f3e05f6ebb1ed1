/*
 * Checks how the world decides that an overlay covers play, that an editor session counts as
 * gameplay, and that a machine is too slow for bloom. The fixture builds a world on a scene node
 * of its own; a test changes the scene, the state or the service hooks and reads the world's
 * answer. For the frame rate a fake meter is installed as a hook: the world reads its average,
 * folds it into the meter's statistics and restarts it. Bloom switch, first-run flag and hooks are
 * global, so they are set afresh around the tests that use them.
 */
#include "engine/core/base/PoolManager.h"
#include "engine/scene/node/Node.h"
#include "game/world/core/FrameRateMeter.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/core/WorldServices.h"
#include "services/config/DesktopConfig.h"
#include "services/start/StartState.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

// A meter that reports whatever the test puts in value, with -1 for no measurement yet. A restart
// goes back to -1, so a test can see from the value alone that a sample was taken.
class FakeMeter : public FrameRateMeter {
public:
    float average() const override { return value; }
    void restart() override {
        value = -1.0f;
        ++restarts;
    }
    // Handed out by reference, so what the world folds in lands in stats, where the test reads it.
    FrameRateStatistics& statistics() override { return stats; }

    float value = -1.0f;
    int restarts = 0;
    FrameRateStatistics stats;
};

class WorldOverlaysTest : public ::testing::Test {
protected:
    void SetUp() override {
        WorldServices::clear();
        scene = engine::Node::create();
        // This reference keeps the node alive for the whole test, whatever the pool does with its
        // own, and is paired with the release in TearDown.
        scene->retain();
        world = std::make_unique<World>(scene, &renderer, new LevelInfo(TimeOfDay::Day));
    }
    void TearDown() override {
        // The world goes first because it holds a plain pointer to the scene; the pool is purged
        // once both are done with.
        world.reset();
        scene->release();
        engine::PoolManager::purge();
        WorldServices::clear();
    }

    NullWorldRenderer renderer;
    engine::Node* scene = nullptr;
    std::unique_ptr<World> world;
};

// In this table a tag that counts as any overlay is also modal, but not the other way round: 6 or
// 41 is modal only. Tags such as 8, 25, 40 and 44 lie right beside modal ones and must give
// neither. The ModalPopup state gives both, even with no child at all.
TEST_F(WorldOverlaysTest, OverlayTable) {
    struct Case {
        int32_t tag; // the scene's one child; 0 for none
        PlayState state;
        bool any, modal;
    } cases[] = {
        {0, PlayState::Playing, false, false},  {4, PlayState::Playing, true, true},
        {5, PlayState::Playing, true, true},    {17, PlayState::Playing, true, true},
        {18, PlayState::Playing, true, true},   {22, PlayState::Playing, true, true},
        {6, PlayState::Playing, false, true},   {7, PlayState::Playing, false, true},
        {9, PlayState::Playing, false, true},   {10, PlayState::Playing, false, true},
        {11, PlayState::Playing, false, true},  {24, PlayState::Playing, false, true},
        {41, PlayState::Playing, false, true},  {42, PlayState::Playing, false, true},
        {43, PlayState::Playing, false, true},  {1, PlayState::Playing, false, false},
        {2, PlayState::Playing, false, false},  {8, PlayState::Playing, false, false},
        {25, PlayState::Playing, false, false}, {40, PlayState::Playing, false, false},
        {44, PlayState::Playing, false, false}, {0, PlayState::ModalPopup, true, true},
        {2, PlayState::ModalPopup, true, true},
    };
    for (const Case& c : cases) {
        // Without this the children of earlier cases would pile up and their tags would still be
        // found.
        scene->removeAllChildren();
        if (c.tag != 0) {
            scene->addChildWithZAndTag(engine::Node::create(), 0, c.tag);
        }
        world->setState(c.state);
        EXPECT_EQ(world->hasAnyOverlay(), c.any)
            << "tag " << c.tag << " state " << static_cast<int32_t>(c.state);
        EXPECT_EQ(world->hasModalOverlay(), c.modal)
            << "tag " << c.tag << " state " << static_cast<int32_t>(c.state);
    }
    // A world without a scene must answer no instead of following the null pointer. The state goes
    // back to Playing because the last case left ModalPopup, which alone makes both answers true.
    // The fixture's own pointer still releases the node.
    world->m_scene = nullptr;
    world->setState(PlayState::Playing);
    EXPECT_FALSE(world->hasAnyOverlay());
    EXPECT_FALSE(world->hasModalOverlay());
}

// A session is the editor or test play, whichever mode is reported. Gameplay is off just in the
// rows with the editor on, test play off and a mode other than 2, and that includes having no mode
// to ask for.
TEST_F(WorldOverlaysTest, EditorSessionAndGameplayTable) {
    struct Case {
        bool editor, testPlay;
        int32_t mode; // the editor's; -1 when no editor is installed
        bool session, gameplay;
    } cases[] = {
        {false, false, -1, false, true}, {false, true, -1, true, true},  {true, false, -1, true, false},
        {true, false, 0, true, false},   {true, false, 2, true, true},   {true, false, 3, true, false},
        {true, true, 4, true, true},     {false, false, 0, false, true},
    };
    for (const Case& c : cases) {
        world->m_editor = c.editor;
        world->setEditorTestPlay(c.testPlay);
        // Emptied for each case, so that a row with -1 does not see the hook of the row before it.
        WorldServices::editorMode = nullptr;
        if (c.mode >= 0) {
            // The mode is copied into the hook, which stays installed until TearDown, after the
            // table has gone out of scope.
            WorldServices::editorMode = [mode = c.mode] { return static_cast<EditorMode>(mode); };
        }
        EXPECT_EQ(world->isEditorSession(), c.session) << c.editor << c.testPlay << c.mode;
        EXPECT_EQ(world->isGameplayActive(), c.gameplay) << c.editor << c.testPlay << c.mode;
    }
}

// Starts each test with bloom on and the first run pending, the condition under which the
// slow-machine rule may act, and puts the globals back before the base class takes the world down.
class BloomTest : public WorldOverlaysTest {
protected:
    void SetUp() override {
        WorldOverlaysTest::SetUp();
        bloomEnabled = 1;
        DesktopConfig::firstRun = true;
        DesktopConfig::instance()->bloom = true;
    }
    void TearDown() override {
        bloomEnabled = 1;
        DesktopConfig::firstRun = false;
        DesktopConfig::instance()->bloom = true;
        WorldOverlaysTest::TearDown();
    }

    TempTree tree;
    // Sends the saved config into the temporary tree instead of the user's own data folder. It
    // must be declared after tree, whose path it needs; being members, both are ready before SetUp
    // touches the config.
    ScopedEnv dataHome{"XDG_DATA_HOME", tree.path("xdg").c_str()};
    FakeMeter meter;
};

// Bloom goes off only for a measured average below 50: 49.9 and 0 count as slow, -1 does not.
// Switching off also ends the first run and saves the config once, so the choice outlasts the
// session.
TEST_F(BloomTest, SlowMachinesLoseBloomForGood) {
    struct Case {
        bool meterInstalled;
        float average;
        bool off;
    } cases[] = {
        {true, -1.0f, false}, // nothing measured yet
        {true, 50.0f, false}, // exactly 50 is fast enough
        {true, 60.0f, false}, {true, 49.9f, true}, {true, 0.0f, true}, {false, 10.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.average << (c.meterInstalled ? "" : " without a meter"));
        bloomEnabled = 1;
        DesktopConfig::firstRun = true;
        DesktopConfig* config = DesktopConfig::instance();
        config->bloom = true;
        // The config is one shared object whose count keeps growing, so each case compares with
        // the count just before its call.
        const uint32_t saves = config->saveCount();
        meter.value = c.average;
        // The case without a meter still sets an average of 10, which would be slow if it were
        // read; a missing meter must leave everything as it is.
        WorldServices::frameRateMeter = c.meterInstalled ? &meter : nullptr;

        world->disableBloomIfSlow();
        EXPECT_EQ(bloomEnabled, c.off ? 0 : 1);
        EXPECT_EQ(config->bloom, !c.off);
        EXPECT_EQ(DesktopConfig::firstRun, !c.off);
        EXPECT_EQ(config->saveCount(), saves + (c.off ? 1u : 0u));
        // The file is not deleted between cases: once 49.9 has written it, the later case without
        // a meter still finds it, which the test on earlier saves allows for.
        EXPECT_EQ(std::filesystem::exists(tree.path("xdg/Quillow/data/config.ini")), c.off || saves > 0);
    }
}

TEST_F(BloomTest, TheUpdateJudgesBloomAndSamplesTestPlay) {
    // The first-run bloom rule runs in play once six seconds have been played; test play (outside
    // the editor's own world) and a community level sample the frame rate on every frame of play.
    struct Case {
        bool firstRun;
        PlayState state;
        float playTime;
        bool testPlay, editor;
        bool bloomOff, sampled;
        // Defaults to false, so only the community rows need to name it.
        bool community = false;
    } cases[] = {
        {true, PlayState::Playing, 6.5f, false, false, true, false},
        {true, PlayState::Playing, 5.5f, false, false, false, false},
        {false, PlayState::Playing, 6.5f, false, false, false, false},
        {true, PlayState::Ready, 6.5f, false, false, false, false},
        {false, PlayState::Playing, 0.0f, true, false, false, true},
        {false, PlayState::Playing, 0.0f, true, true, false, false},
        {false, PlayState::Ready, 0.0f, true, false, false, false},
        {false, PlayState::Playing, 0.0f, false, false, false, true, true},
        {false, PlayState::Ready, 0.0f, false, false, false, false, true},
    };
    WorldServices::frameRateMeter = &meter;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "first run " << c.firstRun << " state " << static_cast<int32_t>(c.state) << " played "
                     << c.playTime << " test play " << c.testPlay << " editor " << c.editor << " community "
                     << c.community);
        world = std::make_unique<World>(scene, &renderer, new LevelInfo(TimeOfDay::Day));
        // The reset comes before the case's values are set, so that it cannot overwrite the state
        // or the play time under test.
        world->reset(ResetNewAttempt);
        bloomEnabled = 1;
        DesktopConfig::firstRun = c.firstRun;
        // 30 serves both rules: it is below 50, so a judgement would turn bloom off, and it is a
        // real measurement, so a sample would be counted.
        meter.value = 30.0f;
        meter.stats = FrameRateStatistics();
        world->setEditorTestPlay(c.testPlay);
        world->levelInfo()->setUserLevel(c.community);
        world->m_editor = c.editor;
        world->setState(c.state);
        world->m_playTime = c.playTime;
        // A step of zero runs the rules without moving the clock on, so 5.5 seconds played cannot
        // creep towards the limit of six.
        world->update(0.0f);
        EXPECT_EQ(bloomEnabled, c.bloomOff ? 0 : 1);
        EXPECT_EQ(meter.stats.count, c.sampled ? 1.0f : 0.0f);
    }
}

// Two of the six samples are -1 and leave no trace. The other four give a mean of (40 + 60 + 50 +
// 20) / 4 = 42.5, with 20 and 60 as the extremes.
TEST_F(WorldOverlaysTest, FrameRateSamplesFoldIntoTheStatistics) {
    FakeMeter meter;
    WorldServices::frameRateMeter = &meter;
    for (float sample : {-1.0f, 40.0f, 60.0f, -1.0f, 50.0f, 20.0f}) {
        meter.value = sample;
        world->recordFrameRateSample();
        EXPECT_EQ(meter.value, -1.0f);
    }
    EXPECT_EQ(meter.restarts, 4) << "a sample of -1 is passed over and the meter left running";
    EXPECT_EQ(meter.stats.count, 4.0f);
    EXPECT_EQ(meter.stats.maximum, 60.0f);
    EXPECT_EQ(meter.stats.minimum, 20.0f);
    EXPECT_FLOAT_EQ(meter.stats.mean, 42.5f);

    WorldServices::frameRateMeter = nullptr;
    world->recordFrameRateSample(); // no meter: nothing to read
}

// The first sample has to set both extremes outright. If the lowest were merely compared with a
// starting value of 0, 75 would never replace it.
TEST_F(WorldOverlaysTest, TheFirstSampleIsBothTheLowestAndTheHighest) {
    FakeMeter meter;
    WorldServices::frameRateMeter = &meter;
    meter.value = 75.0f;
    world->recordFrameRateSample();
    EXPECT_EQ(meter.stats.minimum, 75.0f);
    EXPECT_EQ(meter.stats.maximum, 75.0f);
    EXPECT_EQ(meter.stats.mean, 75.0f);
}

} // namespace
