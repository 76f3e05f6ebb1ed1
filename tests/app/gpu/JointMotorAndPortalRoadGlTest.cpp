// A joint's motor and a portal pair's kind chosen in the property panel, in the whole program from a
// clean start, on a screen of 640 × 360 without bloom, in one run: the user folder holds the machines
// level in slot 1 (also the level to continue) and the forces level in slot 2.
// - From the main menu the editor button and the hub's continue card open slot 1. A click on the pin
//   between a slab and a crate selects it (its editor handle lies over both); "N" opens the property
//   panel, which offers the motor's switch but neither its speed nor its torque; a click on the
//   switch turns the motor on and the panel offers both. With a speed and a torque set, the pin's crate turns
//   about the slab in test play.
// - The editor menu's level list opens slot 2: a click selects one portal of the pair and a click on
//   the right arrow of its kind picker makes both portals cube portals at once (a golden picture of
//   the two). With the time scape's switch clicked off the level starts with time running, and in
//   test play the crate above the first portal falls in and comes out of the second.
#include "editor/properties/ObjectPropertyLayer.h"
#include "editor/screen/EditorScreenLayer.h"
#include "editor/tools/ObjectGroupSelection.h"
#include "game/elements/forces/TimeScape.h"
#include "game/elements/lasers/Portal.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/objects/joints/JointKinds.h"
#include "game/world/core/World.h"
#include "tests/app/gpu/EditorRoadFixture.h"
#include "tests/support/GoldenImage.h"
#include "ui/controls/ControlArrowPicker.h"
#include "ui/controls/ControlCheckButton.h"
#include "ui/controls/Scale9Sprite.h"
#include "ui/fields/ControlValueSlider.h"

#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace joint_motor_portal_road {

class JointMotorAndPortalRoadGlTest : public EditorRoadFixture {
protected:
    JointMotorAndPortalRoadGlTest() : EditorRoadFixture("joint-motor-portal-") {}

    template <typename T> static std::vector<const T*> all() {
        std::vector<const T*> found;
        if (const World* world = programview::world())
            for (const q::GameObject* object : world->m_levelObjects)
                if (auto* one = dynamic_cast<const T*>(object))
                    found.push_back(one);
        return found;
    }
    // The pin between two objects (the other pin holds a crate to its own anchor).
    static const q::JointRevolute* thePin() {
        for (const q::JointRevolute* pin : all<q::JointRevolute>())
            if (pin->objectA() && pin->objectB())
                return pin;
        return nullptr;
    }
    static std::vector<const q::Portal*> portals() { return all<q::Portal>(); }
    static const q::TimeScape* theScape() {
        const std::vector<const q::TimeScape*> scapes = all<q::TimeScape>();
        return scapes.empty() ? nullptr : scapes.front();
    }
    // Editing (not in a transition, the editor menu gone).
    static bool editing() { return editor() && mode() == 0 && screen() && !editorMenu(); }
    static bool selected(const q::GameObject* object) {
        const std::vector<q::GameObject*>& members = controller().selection().members();
        return object && members.size() == 1 && members.front() == object;
    }
    // The level panned by drags until the object shows `left` metres from the screen's left edge
    // (right of the panel), a click on it and the object selected.
    void select(std::vector<Step>& steps, const std::string& what, const q::GameObject* (*find)(),
                float left = 4.5f) {
        steps.push_back({"the " + what + " there", [find] { return find() != nullptr; }, [] {}});
        panLevel(steps, "the camera over the " + what,
                 [find, left] { return engine::Point((find()->position().x - left) * 64.0f, 0.0f); });
        steps.push_back({"the " + what + " clicked", [] { return true; },
                         [find] { clickAt(onScreen(find()->position())); }});
        steps.push_back({"the " + what + " selected", [find] { return selected(find()); }, [] {}});
    }
    // The X server's pixel under a point of the design, as numbers.
    static std::pair<int, int> screenPixel(const engine::Point& point) {
        const std::string text = pixel(point);
        const size_t space = text.find(' ');
        return {std::stoi(text.substr(0, space)), std::stoi(text.substr(space + 1))};
    }
};

TEST_F(JointMotorAndPortalRoadGlTest, AMotorSwitchedOnTurnsThePinAndACubeKindGoesToBothPortals) {
    // Slot 1 holds the machines level and is the level to continue; slot 2 holds the forces level.
    writeSlots({{"properties/machines.dat", "MACHINES"}, {"properties/forces.dat", "FORCES"}});
    bool clicked = false;
    bool continued = false;
    bool speedOfferedBefore = true;
    bool torqueOfferedBefore = true;
    bool motorOffBefore = false;
    bool switchClicked = false;
    bool speedSet = false;
    bool torqueSet = false;
    float motorSpeed = 0.0f;
    float motorTorque = 0.0f;
    bool liveMotor = false;
    float angleAtStart = 0.0f;
    bool turned = false;
    bool forcesClicked = false;
    int32_t kindsBefore = -1;
    bool arrowClicked = false;
    golden::Image pair;
    bool scapeSet = false;
    bool crateInPlay = false;
    bool passed = false;

    std::vector<Step> steps = toContinuedLevel(clicked, continued);
    // The machines level.
    steps.push_back({"editing slot 1", [] { return editing() && thePin(); }, [] {}});
    steps.push_back(wait("faded in", 1.0f));
    select(steps, "pin", [] { return static_cast<const q::GameObject*>(thePin()); });
    openPanel(steps);
    steps.push_back({"the motor's switch", [] { return control(55) != nullptr; },
                     [&] {
                         speedOfferedBefore = control(56) != nullptr;
                         torqueOfferedBefore = control(57) != nullptr;
                         motorOffBefore = !thePin()->motorEnabled();
                         switchClicked = clickAt(middleOf(control(55)));
                     }});
    steps.push_back({"the motor on, its speed and torque offered",
                     [] {
                         return thePin()->motorEnabled() &&
                                dynamic_cast<const engine::ui::ControlValueSlider*>(control(56)) &&
                                dynamic_cast<const engine::ui::ControlValueSlider*>(control(57));
                     },
                     [] {}});
    steps.push_back(wait("rebuilt", 0.5f));
    // The speed's and the torque's handles dragged along their tracks (both rows run from -100 to
    // 100), the speed brought onto 5 by its buttons.
    steps.push_back({"the sliders", [] { return true; },
                     [&] {
                         speedSet =
                             dynamic_cast<const engine::ui::ControlValueSlider*>(control(56)) != nullptr;
                         torqueSet =
                             dynamic_cast<const engine::ui::ControlValueSlider*>(control(57)) != nullptr;
                     }});
    scrollPanelTo(steps, 56);
    dragSlider(steps, 56, 5.0f, -100.0f, 100.0f);
    scrollPanelTo(steps, 57);
    dragSlider(steps, 57, 100.0f, -100.0f, 100.0f);
    steps.push_back({"a speed and a torque", [] { return true; },
                     [&] {
                         motorSpeed = thePin()->motorSpeed();
                         motorTorque = thePin()->maxMotorTorque();
                     }});
    steps.push_back(wait("edit committed", 0.5f));
    testPlay(steps);
    steps.push_back({"the pin's joint in play",
                     [] {
                         const q::JointRevolute* pin = thePin();
                         return pin && !pin->physicsJoints().empty();
                     },
                     [&] {
                         auto* joint = static_cast<b2RevoluteJoint*>(thePin()->physicsJoints().front());
                         liveMotor = joint->IsMotorEnabled() && joint->GetMotorSpeed() == motorSpeed;
                         angleAtStart = joint->GetJointAngle();
                     }});
    steps.push_back({"the crate turned about the slab",
                     [&] {
                         const q::JointRevolute* pin = thePin();
                         if (!pin || pin->physicsJoints().empty())
                             return false;
                         auto* joint = static_cast<b2RevoluteJoint*>(pin->physicsJoints().front());
                         return std::fabs(joint->GetJointAngle() - angleAtStart) > 1.0f;
                     },
                     [&] { turned = true; }});
    tap(steps, "T", kKeyT);
    steps.push_back({"editing again", [] { return editing() && thePin(); }, [] {}});
    steps.push_back(wait("settled", 0.5f));
    // The forces level.
    openSlot(steps, "editor_save_2.dat", 2, forcesClicked);
    steps.push_back(
        {"editing slot 2", [] { return editing() && portals().size() == 2 && theScape(); }, [] {}});
    steps.push_back(wait("faded in", 1.0f));
    // The pair well right of the panel.
    select(
        steps, "first portal", [] { return static_cast<const q::GameObject*>(portals().front()); }, 6.0f);
    openPanel(steps);
    // The kind's row is among the portal's first rows: in sight, below the panel's title, as the
    // panel opens.
    auto lastHeight = std::make_shared<float>(-1000.0f);
    steps.push_back({"the kind picker in sight and still",
                     [lastHeight] {
                         auto* picker = dynamic_cast<const engine::ui::ControlArrowPicker*>(control(138));
                         if (!picker || programview::scroll(*panel()).anyScrolling())
                             return false;
                         const float y = middleOf(picker->getRightButton()).y;
                         const bool still = y == *lastHeight;
                         *lastHeight = y;
                         return still && y > 40.0f &&
                                y < programview::glView()->getDesignSize().height - 60.0f;
                     },
                     [&] {
                         kindsBefore = portals()[0]->kind + portals()[1]->kind;
                         auto* picker = dynamic_cast<const engine::ui::ControlArrowPicker*>(control(138));
                         arrowClicked = clickAt(middleOf(picker->getRightButton()));
                     }});
    steps.push_back(
        {"both cube portals", [] { return portals()[0]->kind == 1 && portals()[1]->kind == 1; }, [] {}});
    // A click on an empty spot above the pair lets go of the portal, whose handles would cover it.
    steps.push_back(
        {"a click above the pair", [] { return true; },
         [] {
             clickAt(onScreen(q::Position{(portals()[0]->position().x + portals()[1]->position().x) / 2.0f,
                                          portals()[0]->position().y + 3.5f, 0.0f}));
         }});
    steps.push_back({"nothing selected", [] { return controller().selection().members().empty(); }, [] {}});
    steps.push_back(wait("drawn", 0.5f));
    steps.push_back(
        {"picture", [] { return true; },
         [&] {
             // The two portals with a metre around them.
             const auto [left, top] = screenPixel(onScreen(
                 q::Position{portals()[0]->position().x - 1.0f, portals()[0]->position().y + 1.0f, 0.0f}));
             const auto [right, bottom] = screenPixel(onScreen(
                 q::Position{portals()[1]->position().x + 1.0f, portals()[1]->position().y - 1.0f, 0.0f}));
             pair = golden::crop(screenshot("cube-portals"), left, top, right - left, bottom - top);
         }});
    select(steps, "time scape", [] { return static_cast<const q::GameObject*>(theScape()); });
    // The time scape's switch, on, clicked off; it is among the last rows: drags up the panel bring it
    // into sight.
    auto scapeSwitch = [] { return dynamic_cast<const engine::ui::ControlCheckButton*>(control(387)); };
    scrollPanelTo(steps, 387);
    steps.push_back({"time to run at the start",
                     [scapeSwitch] { return scapeSwitch() != nullptr && middleOf(scapeSwitch()).y >= 60.0f; },
                     [&] {
                         auto* toggle = dynamic_cast<const engine::ui::ControlCheckButton*>(control(387));
                         scapeSet = toggle->isChecked() && clickAt(middleOf(toggle));
                     }});
    steps.push_back({"time runs at the start", [] { return !theScape()->stopTimeAtStart; }, [] {}});
    steps.push_back(wait("edit committed", 0.5f));
    testPlay(steps);
    // Nothing but the crate above the first portal ever reaches the second.
    auto crateAtSecond = [] {
        const std::vector<const q::Portal*> pair = portals();
        for (const q::Obstacle* obstacle : all<q::Obstacle>())
            if (pair.size() == 2 && std::fabs(obstacle->position().x - pair[1]->position().x) < 1.0f)
                return true;
        return false;
    };
    steps.push_back({"the crate above the first portal", [] { return true; },
                     [&] {
                         const std::vector<const q::Portal*> pair = portals();
                         for (const q::Obstacle* obstacle : all<q::Obstacle>())
                             crateInPlay =
                                 crateInPlay ||
                                 (std::fabs(obstacle->position().x - pair[0]->position().x) < 0.1f &&
                                  obstacle->position().y > pair[0]->position().y);
                         crateInPlay = crateInPlay && !crateAtSecond();
                     }});
    steps.push_back({"the crate out of the second portal", crateAtSecond, [&] { passed = true; }});

    const size_t stepCount = steps.size();
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
    EXPECT_EQ(driver->done.size(), stepCount) << "stopped after: " << driver->reached();
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(continued);
    EXPECT_FALSE(speedOfferedBefore) << "no speed while the motor is off";
    EXPECT_FALSE(torqueOfferedBefore) << "no torque while the motor is off";
    EXPECT_TRUE(motorOffBefore);
    EXPECT_TRUE(switchClicked);
    EXPECT_TRUE(speedSet);
    EXPECT_TRUE(torqueSet);
    EXPECT_FLOAT_EQ(motorSpeed, 5.0f);
    EXPECT_FLOAT_EQ(motorTorque, 100.0f);
    EXPECT_TRUE(liveMotor);
    EXPECT_TRUE(turned);

    EXPECT_TRUE(forcesClicked);
    EXPECT_EQ(kindsBefore, 0);
    EXPECT_TRUE(arrowClicked);
    ASSERT_GT(pair.width, 0) << "stopped after: " << driver->reached();
    EXPECT_TRUE(golden::matchesGolden("joint-portal-road-cube-portals", pair, 8, 0.01));
    EXPECT_TRUE(scapeSet);
    EXPECT_TRUE(crateInPlay);
    EXPECT_TRUE(passed);
}

} // namespace joint_motor_portal_road
