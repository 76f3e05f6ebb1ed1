/*
 * Checks where an end point may be moved, what moves along with it, how its sprites are laid out
 * and when its loop sound plays. The fixture's setup only loads definitions and frames; each test
 * then calls makeWorld, which builds a level with checkpoints at 10, 40 and 60, borders at 0 and
 * 70 and the end point at 60, in play or editor mode. Tests act on the end point and read the
 * effect from the world's checkpoints and borders, or from the voices of a sound backend that
 * plays nothing.
 */
#include "game/elements/markers/EndPoint.h"
#include "engine/scene/sprites/Sprite.h"
#include "game/elements/effects/ParticleEffect.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/core/WorldServices.h"
#include "tests/game/elements/ElementFixtures.h"
#include "tests/support/NullSound.h"
#include "tests/support/SoundFixtureFolder.h"
#include "tools/common/StandInWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr float kHalfPi = 1.57079632679f;

// The glow colour sits under colorday, which applies because makeWorld creates its level with the
// day setting.
const char* const kTools = R"(<tools><other>
  <endpoint glowgfx="obstacles/glow-in.png" glowgfx2="obstacles/glow-out.png">
    <colorday r="255" g="200"/>
  </endpoint>
</other></tools>)";

const char* const kEndPointEffects = R"(<effects folder="particles">
  <end-pipe><emitter filename="custom-end-pipe" particlegfx="spark.png"/></end-pipe>
</effects>)";

class EndPointTest : public ::testing::Test {
protected:
    void SetUp() override {
        elementtest::parseInto(toolsDocument, toolsXml, kTools);
        elementtest::parseInto(particleEffectsDocument, effectsXml, kEndPointEffects);
        for (const char* frame : {"obstacles/tube-tip.png", "obstacles/tube-mask.png",
                                  "obstacles/glow-in.png", "obstacles/glow-out.png"}) {
            elementtest::addFrame(frame, 64.0f, 64.0f);
        }
    }
    // May be called several times in one test. The old world is destroyed before the new one is
    // built, so two never exist at once, and pointers taken from the old one, including the
    // previous end point, are no longer valid.
    void makeWorld(bool editor) {
        world.reset();
        auto* info = new LevelInfo(TimeOfDay::Day);
        world = std::make_unique<World>(nullptr, &renderer, info);
        // Set before any object is added, so the checkpoints, borders and end point are created
        // with the mode already in place.
        world->m_editor = editor;
        world->createPhysicsWorld();
        // Checkpoints and borders come before the end point, whose moves are limited by them.
        tools::addCheckpoints(*world, {10.0f, 40.0f, 60.0f});
        world->addObject(new q::LevelBorderMarker(World::instance(), 0.0f, 0), true, false);
        world->addObject(new q::LevelBorderMarker(World::instance(), 70.0f, 1), true, false);
        end = new q::EndPoint(World::instance(), q::Position{60.0f, 5.0f, 0.0f});
        world->addObject(end, true, false);
    }
    void TearDown() override {
        world.reset();
        toolsDocument.clear();
        particleEffectsDocument.clear();
    }

    std::string toolsXml;
    std::string effectsXml;
    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
    // Not deleted here; it is handed to the world and points to a new object after each makeWorld.
    q::EndPoint* end = nullptr;
};

// The lower limit is the checkpoint at 40 plus 0.01, so both 20 and -5 end at 40.01; the left
// border at 0 is never reached. To the right there is no such stop: a move to 80 is kept and takes
// the border from 70 to 80. The height passes through unchanged.
TEST_F(EndPointTest, MovesStayBetweenTheBordersAndPastTheSecondToLastCheckpoint) {
    struct Case {
        const char* name;
        float x;
        float expected;
        float rightBorder;
    } cases[] = {
        {"within the level", 65.0f, 65.0f, 70.0f},
        {"past the right border, which it pushes", 80.0f, 80.0f, 80.0f},
        {"left of the second-to-last checkpoint", 20.0f, 40.01f, 70.0f},
        {"left of the left border", -5.0f, 40.01f, 70.0f},
    };
    for (const Case& c : cases) {
        // A fresh level for each case, since a pushed border would otherwise stay at 80 for the
        // cases after it.
        makeWorld(false);
        end->setPosition(q::Position{c.x, 6.0f, 0.0f});
        EXPECT_FLOAT_EQ(end->position().x, c.expected) << c.name;
        EXPECT_FLOAT_EQ(end->position().y, 6.0f) << c.name;
        EXPECT_FLOAT_EQ(world->checkpoints().borderRight()->position().x, c.rightBorder) << c.name;
        ASSERT_NE(end->pipeEffect(), nullptr);
        // The pipe effect follows the limited position, not the requested one, and sits 2 units to
        // the left of it while the angle is 0.
        EXPECT_FLOAT_EQ(end->pipeEffect()->position().x, c.expected - 2.0f) << c.name;
    }
}

// The same move is made in both modes: the last checkpoint goes from 60 to 65 in the editor and
// stays at 60 in play.
TEST_F(EndPointTest, InTheEditorTheEndCheckpointFollows) {
    makeWorld(true);
    end->setPosition(q::Position{65.0f, 5.0f, 0.0f});
    EXPECT_FLOAT_EQ(world->checkpoints().list().back()->position().x, 65.0f);
    makeWorld(false);
    end->setPosition(q::Position{65.0f, 5.0f, 0.0f});
    EXPECT_FLOAT_EQ(world->checkpoints().list().back()->position().x, 60.0f);
}

TEST_F(EndPointTest, InTheEditorTheEndCheckpointFollowsAMoveUpOrDownButDoesNotFollowBack) {
    makeWorld(true);
    end->setPosition(q::Position{60.0f, 7.5f, 0.0f});
    EXPECT_FLOAT_EQ(world->checkpoints().list().back()->position().x, 60.0f);
    EXPECT_FLOAT_EQ(world->checkpoints().list().back()->position().y, 7.5f);
    // The end checkpoint moved itself takes the end point along in x only, and stays where it was put.
    world->checkpoints().list().back()->setPosition(q::Position{64.0f, 3.0f, 0.0f});
    EXPECT_FLOAT_EQ(world->checkpoints().list().back()->position().x, 64.0f);
    EXPECT_FLOAT_EQ(world->checkpoints().list().back()->position().y, 3.0f);
    EXPECT_FLOAT_EQ(end->position().x, 64.0f);
    EXPECT_FLOAT_EQ(end->position().y, 7.5f);
}

// Offsets that point left at angle 0 point down after a quarter turn. The mouth, 2 units away from
// (60, 5), therefore lands at (60, 3), and the glows end up 153 pixels below the tip. Sprite
// rotation is in degrees with the opposite sign, hence -90 for a positive angle.
TEST_F(EndPointTest, TurnedAQuarterTheGlowsAndMaskSitBelowTheTip) {
    makeWorld(false);
    end->setAngle(kHalfPi);
    ASSERT_NE(end->tip(), nullptr);
    ASSERT_NE(end->outerGlow(), nullptr);
    ASSERT_NE(end->innerGlow(), nullptr);
    ASSERT_NE(end->mask(), nullptr);
    const engine::Point tip = end->tip()->getPosition();
    EXPECT_FLOAT_EQ(tip.x, 60.0f * 64.0f);
    for (engine::Sprite* glow : {end->outerGlow(), end->innerGlow()}) {
        // Compared with a tolerance, because the cosine of a rounded quarter turn is not exactly
        // zero and leaves a tiny sideways offset.
        EXPECT_NEAR(glow->getPosition().x, tip.x, 1e-3f);
        EXPECT_NEAR(glow->getPosition().y, tip.y - 153.0f, 1e-3f);
        EXPECT_FLOAT_EQ(glow->getRotation(), -90.0f);
    }
    EXPECT_NEAR(end->mask()->getPosition().y, tip.y - 147.0f, 1e-3f);
    EXPECT_FLOAT_EQ(end->mask()->getAnchorPoint().x, 0.0f);
    const q::Position mouth = end->mouthPoint();
    EXPECT_NEAR(mouth.x, 60.0f, 1e-5f);
    EXPECT_NEAR(mouth.y, 3.0f, 1e-5f);
    // The day's glow colour from the definition.
    EXPECT_EQ(end->outerGlow()->getColor().g, 200);
}

class EndPointSoundTest : public EndPointTest {
protected:
    void SetUp() override {
        sound.data().initSound();
        EndPointTest::SetUp();
    }
    SoundFixtureFolder folder;
    NullSound sound{folder.tree.root};
};

TEST_F(EndPointSoundTest, TheLoopPlaysWhileActive) {
    makeWorld(false);
    // The list of starts keeps growing, so later checks count from here; the list of voices holds
    // just what is still playing.
    const size_t before = sound.backend->starts.size();
    end->setActive(true);
    ASSERT_EQ(sound.backend->starts.size(), before + 1);
    EXPECT_EQ(sound.backend->starts.back().event, "endpipe");
    EXPECT_EQ(sound.backend->voices.size(), 1u);
    end->setActive(false);
    // The loop fades out.
    sound.system().update(0.5);
    EXPECT_TRUE(sound.backend->voices.empty());
    // And again on the next activation.
    end->setActive(true);
    EXPECT_EQ(sound.backend->starts.size(), before + 2);
    // A restart stops it at once.
    end->reset();
    EXPECT_TRUE(sound.backend->voices.empty());
}

TEST_F(EndPointSoundTest, TheLoopPlaysInTheEditorsTestPlayButNotWhileEditing) {
    struct Case {
        int32_t editorMode;
        bool plays;
    } cases[] = {{0, false}, {2, true}, {4, true}};
    for (const Case& c : cases) {
        makeWorld(true);
        // Installed before the activation, which is when the mode decides whether the loop starts.
        WorldServices::editorMode = [&c] { return static_cast<EditorMode>(c.editorMode); };
        const size_t before = sound.backend->starts.size();
        end->setActive(true);
        EXPECT_EQ(sound.backend->starts.size(), before + (c.plays ? 1u : 0u)) << c.editorMode;
        end->setActive(false);
        // Deactivating only begins a fade, while a reset silences the loop at once, so nothing is
        // still playing when the next pass replaces the world.
        end->reset();
        // The hook is static and its lambda refers to the local case table, so it must not outlive
        // this test.
        WorldServices::editorMode = nullptr;
    }
}

} // namespace
