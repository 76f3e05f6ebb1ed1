// The level logic's enabler switching the force elements: the magnet's pull, the fan's air, the
// current gravity changer and the force object's push, and giving them back at a restart.
#include "game/elements/forces/BlowVacuum.h"
#include "game/elements/forces/ForceObject.h"
#include "game/elements/forces/GravityChanger.h"
#include "game/elements/forces/Magnet.h"
#include "game/logic/EventEnabler.h"
#include "tests/game/elements/forces/ForcesTestWorld.h"

#include <vector>

namespace {

using q::SignalSystem::EventEnabler;

class ForcesEnablerTest : public ForcesTestWorld {
protected:
    void SetUp() override {
        ForcesTestWorld::SetUp();
        magnet = add(new q::Magnet(world.get()), 8.0f, 3.0f);
        fan = add(new q::BlowVacuum(world.get()), 10.0f, 3.0f);
        changer = add(new q::GravityChanger(world.get()), 12.0f, 3.0f);
        force = add(new q::ForceObject(world.get()), 14.0f, 3.0f);
        world->m_currentGravityChanger = changer;
        start();
        // Every one on at the start of play (the fixture's data leaves some off).
        magnet->setEnabled(true);
        fan->setEnabled(true);
        force->enabled = true;
        for (q::GameObject* target : std::vector<q::GameObject*>{magnet, fan, changer, force}) {
            enabler.addTarget(target);
        }
        enabler.start();
    }
    void TearDown() override {
        enabler.disconnectAll();
        ForcesTestWorld::TearDown();
    }
    // Each element's own idea of being on.
    std::vector<bool> states() const {
        return {magnet->enabled(), fan->blowing(), changer->isEnabled(), force->enabled};
    }

    q::Magnet* magnet = nullptr;
    q::BlowVacuum* fan = nullptr;
    q::GravityChanger* changer = nullptr;
    q::ForceObject* force = nullptr;
    EventEnabler enabler;
};

const std::vector<bool> kOn(4, true);
const std::vector<bool> kOff(4, false);

TEST_F(ForcesEnablerTest, EveryForceIsSwitchedByTheEnabler) {
    struct Step {
        int32_t mode;
        std::vector<bool> expected;
    } steps[] = {{2, kOff}, {2, kOn}, {1, kOff}, {1, kOff}, {0, kOn}};
    ASSERT_EQ(states(), kOn);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.mode);
        enabler.mode = step.mode;
        EXPECT_EQ(enabler.receive(), 1);
        EXPECT_EQ(states(), step.expected);
        // The level's gravity follows the changer: down without a current one, up with it.
        EXPECT_NEAR(world->m_gravity.y, step.expected[2] ? 9.81f : -9.81f, 1e-3f);
    }
}

TEST_F(ForcesEnablerTest, ARestartGivesEveryForceItsStartStateBack) {
    struct Case {
        const char* name;
        bool checkpointRestart;
        bool resetAtCheckpoint;
        std::vector<bool> expected;
    } cases[] = {
        {"a restart from the beginning", false, false, kOn},
        {"a checkpoint restart with resetAtCheckpoint", true, true, kOn},
        {"a checkpoint restart without it", true, false, kOff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enabler.mode = 0;
        enabler.receive();
        enabler.mode = 1;
        enabler.receive();
        ASSERT_EQ(states(), kOff);
        enabler.resetAtCheckpoint = c.resetAtCheckpoint;
        enabler.resetAtRestart(c.checkpointRestart);
        EXPECT_EQ(states(), c.expected);
    }
}

} // namespace
