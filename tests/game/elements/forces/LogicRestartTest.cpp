// A checkpoint restart that keeps what the level logic did: the mover's and the rotator's targets
// stay where they were put, the force elements among them too, although their own resets put them
// back on their placements.
#include "game/elements/forces/ForceObject.h"
#include "game/elements/forces/Magnet.h"
#include "game/logic/EventTransforms.h"
#include "game/logic/SignalNetwork.h"
#include "game/world/core/WorldLogic.h"
#include "tests/game/elements/forces/ForcesTestWorld.h"

#include <vector>

namespace {

// Three targets stand in a row at x = 12, 16 and 20, well before the checkpoints at 40 and 80. The
// two force elements have resets of their own, and the plain obstacle serves as the comparison.
// Every case of the test uses the same world and targets, so a case must leave them on their
// placements.
class LogicRestartTest : public ForcesTestWorld {
protected:
    void SetUp() override {
        // The maker is static and outlives the test, so it is saved before the logic library is
        // registered and put back in TearDown.
        previousMaker = WorldLogic::maker;
        q::SignalSystem::registerLogicLibrary();
        ForcesTestWorld::SetUp();
        tools::addCheckpoint(*world, 40.0f);
        tools::addCheckpoint(*world, 80.0f, q::Checkpoint::End);
        world->sortCheckpoints();
        magnet = add(new q::Magnet(world.get()), 12.0f, 3.0f);
        force = add(new q::ForceObject(world.get()), 16.0f, 3.0f);
        obstacle = add(new Pushed(q::ObjectType::Obstacle, 0.5f, 0.5f, false), 20.0f, 3.0f);
    }
    void TearDown() override {
        // The world goes first, while the maker it ran with is still in place.
        ForcesTestWorld::TearDown();
        WorldLogic::maker = previousMaker;
    }

    // The order counts: the test takes index 0 for the magnet placed at x = 12 and index 2 for the
    // obstacle.
    std::vector<q::GameObject*> targets() const { return {magnet, force, obstacle}; }

    decltype(WorldLogic::maker) previousMaker;
    q::Magnet* magnet = nullptr;
    q::ForceObject* force = nullptr;
    q::GameObject* obstacle = nullptr;
};

TEST_F(LogicRestartTest, ACheckpointRestartWithoutResetKeepsMovedAndTurnedTargets) {
    struct Case {
        const char* name;
        bool rotator;
        bool resetAtCheckpoint;
    } cases[] = {
        {"a mover without resetAtCheckpoint", false, false},
        {"a mover with resetAtCheckpoint", false, true},
        {"a rotator without resetAtCheckpoint", true, false},
        {"a rotator with resetAtCheckpoint", true, true},
    };
    // The four cases cross the kind of event with the flag that decides whether a checkpoint
    // restart undoes it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        q::SignalSystem::Event* event = nullptr;
        if (c.rotator) {
            auto* rotator = new q::SignalSystem::EventRotator();
            rotator->angle = 0.5f;
            rotator->rotateMode = 1;
            rotator->orbit = false;
            event = rotator;
        } else {
            auto* mover = new q::SignalSystem::EventMover();
            mover->offsetX = 2.0f;
            mover->offsetY = 0.0f;
            mover->axes = 1;
            mover->absolute = false;
            event = mover;
        }
        event->resetAtCheckpoint = c.resetAtCheckpoint;
        event->setPlacementAll(q::Position{30.0f, 3.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
        world->addObject(event, true, false);
        for (q::GameObject* target : targets()) {
            event->addTarget(target);
        }
        // The attempt starts from the first checkpoint; the index moves on only after the event
        // has run, so the restart comes after its effect.
        world->checkpoints().setIndex(0);
        start();
        event->start();
        event->execute();
        // What the event did: the mover moved every target 2 m on; the rotator turned the obstacle.
        std::vector<q::Position> moved;
        std::vector<float> turned;
        for (q::GameObject* target : targets()) {
            moved.push_back(target->position());
            turned.push_back(target->angle());
        }
        // Without a visible effect, kept and reset targets would look the same and the checks
        // below would prove nothing. The magnet goes from 12 to 14, which gives 2; the obstacle's
        // angle becomes 0.5.
        ASSERT_NEAR(c.rotator ? turned[2] : moved[0].x - 12.0f, c.rotator ? 0.5f : 2.0f, 1e-4f);
        world->checkpoints().setIndex(1);
        world->reset(ResetRespawn);
        for (size_t i = 0; i < targets().size(); ++i) {
            const q::GameObject* target = targets()[i];
            const q::Position placed = target->placementPosition();
            // For the obstacle under the mover, placed at 20 and moved to 22, the flag makes the
            // expected x 20, and without it 22.
            EXPECT_NEAR(target->position().x, c.resetAtCheckpoint ? placed.x : moved[i].x, 1e-4f)
                << "target " << i;
            EXPECT_NEAR(target->angle(), c.resetAtCheckpoint ? target->placementAngle() : turned[i], 1e-4f)
                << "target " << i;
        }
        // Removed before the final reset, so that this event has no hold on the targets in the
        // next case.
        world->removeObject(event, true);
        // Back on their placements for the next case.
        world->reset(ResetNewAttempt);
    }
}

} // namespace
