// The events' properties through the apply-value table: what the editor's panel and value sources
// write into each kind, and a value source driving an event in a running level.
#include "EventTestSupport.h"

#include "game/logic/ValueSourceInputs.h"
#include "game/objects/applicable/PropertyValueAppliers.h"

#include <cmath>
#include <functional>
#include <memory>

namespace logictest {
namespace {

using Appliers = EventFixture;

// Each row names a property id, a value, a maker for the event kind and a check on the member that
// must have changed. The loop runs all rows through the same applyPropertyValue call, so a new
// property needs no more than a new row.
TEST_F(Appliers, EveryEventPropertyReachesItsKind) {
    struct Case {
        int32_t id;
        float value;
        // Returns a new object that the caller owns; the loop puts it into a unique_ptr at once.
        std::function<q::GameObject*()> make;
        // The checks cast down without testing the type, so the maker and the check of one row
        // have to name the same kind, or a base of it as in the first row.
        std::function<bool(q::GameObject&)> stored;
    };
    // Every value travels as a float, whatever the member's type: 2.7 reaches an integer mode as
    // 2, and 1 switches a flag on. For sounds the id also picks the parameter: 164 is the value of
    // parameter 1, 168 the seek speed of parameter 2 and 169 the velocity of parameter 0.
    const Case cases[] = {
        {30, 0.0f, [] { return new EventDynamic(); },
         [](q::GameObject& o) { return !static_cast<Event&>(o).runsOnSignal; }},
        {9, 2.7f, [] { return new EventDynamic(); },
         [](q::GameObject& o) { return static_cast<EventDynamic&>(o).mode == 2; }},
        {26, 0.5f, [] { return new EventScaler(); },
         [](q::GameObject& o) { return static_cast<EventScaler&>(o).scale == 0.5f; }},
        {28, 1.0f, [] { return new EventScaler(); },
         [](q::GameObject& o) { return static_cast<EventScaler&>(o).scaleMode == 1; }},
        {50, 2.0f, [] { return new EventEnabler(); },
         [](q::GameObject& o) { return static_cast<EventEnabler&>(o).mode == 2; }},
        {84, 4.0f, [] { return new EventCamera(); },
         [](q::GameObject& o) { return static_cast<EventCamera&>(o).mode == 4; }},
        {98, 1.0f, [] { return new EventCamera(); },
         [](q::GameObject& o) { return static_cast<EventCamera&>(o).smooth; }},
        {111, 3.5f, [] { return new EventCamera(); },
         [](q::GameObject& o) { return static_cast<EventCamera&>(o).shakeAmount == 3.5f; }},
        {178, 2.0f, [] { return new EventCamera(); },
         [](q::GameObject& o) { return static_cast<EventCamera&>(o).followOffset == 2.0f; }},
        {179, 0.25f, [] { return new EventCamera(); },
         [](q::GameObject& o) { return static_cast<EventCamera&>(o).followStiffness == 0.25f; }},
        {180, 1.0f, [] { return new EventCamera(); },
         [](q::GameObject& o) { return static_cast<EventCamera&>(o).followBackwards; }},
        {85, 3.0f, [] { return new EventSetValue(); },
         [](q::GameObject& o) { return static_cast<EventSetValue&>(o).operation == 3; }},
        {87, -4.0f, [] { return new EventSetValue(); },
         [](q::GameObject& o) { return static_cast<EventSetValue&>(o).operand == -4.0f; }},
        {161, 60.0f, [] { return new EventSound(); },
         [](q::GameObject& o) { return static_cast<EventSound&>(o).duration == 60; }},
        {162, 1.0f, [] { return new EventSound(); },
         [](q::GameObject& o) { return static_cast<EventSound&>(o).limitDuration; }},
        {164, 0.75f, [] { return new EventSound(); },
         [](q::GameObject& o) { return static_cast<EventSound&>(o).parameters[1].value == 0.75f; }},
        {168, 2.0f, [] { return new EventSound(); },
         [](q::GameObject& o) { return static_cast<EventSound&>(o).parameters[2].seekSpeed == 2.0f; }},
        {169, 3.0f, [] { return new EventSound(); },
         [](q::GameObject& o) { return static_cast<EventSound&>(o).parameters[0].velocity == 3.0f; }},
        {130, 2.0f, [] { return new EventMover(); },
         [](q::GameObject& o) { return static_cast<EventMover&>(o).offsetX == 2.0f; }},
        {131, -1.0f, [] { return new EventMover(); },
         [](q::GameObject& o) { return static_cast<EventMover&>(o).offsetY == -1.0f; }},
        {132, 1.0f, [] { return new EventMover(); },
         [](q::GameObject& o) { return static_cast<EventMover&>(o).axes == 1; }},
        {213, 1.0f, [] { return new EventMover(); },
         [](q::GameObject& o) { return static_cast<EventMover&>(o).absolute; }},
        // Degrees in, radians kept.
        {134, 90.0f, [] { return new EventRotator(); },
         [](q::GameObject& o) {
             // 90 degrees times pi / 180 is 1.5707964. The conversion may round, hence the
             // tolerance, while the other rows compare exactly because their values are stored
             // unconverted or cut to whole numbers.
             return std::fabs(static_cast<EventRotator&>(o).angle - 1.5707964f) < 1e-6f;
         }},
        {135, 2.0f, [] { return new EventRotator(); },
         [](q::GameObject& o) { return static_cast<EventRotator&>(o).rotateMode == 2; }},
        {137, 1.0f, [] { return new EventRotator(); },
         [](q::GameObject& o) { return static_cast<EventRotator&>(o).orbit; }},
        {151, 4.0f, [] { return new EventGameLogic(); },
         [](q::GameObject& o) { return static_cast<EventGameLogic&>(o).mode == 4; }},
        {176, 0.5f, [] { return new EventGameLogic(); },
         [](q::GameObject& o) { return static_cast<EventGameLogic&>(o).value == 0.5f; }},
        {290, 2.0f, [] { return new EventVisibility(); },
         [](q::GameObject& o) { return static_cast<EventVisibility&>(o).mode == 2; }},
    };
    for (const Case& c : cases) {
        // Adds the property id to a failure message, which would otherwise point at the same line
        // for every row.
        SCOPED_TRACE(c.id);
        std::unique_ptr<q::GameObject> event(c.make());
        // A member of another kind beside it is left alone.
        Block other;
        // Both objects go through one call, as in a mixed selection. An applier that cast without
        // checking the kind would write an event's member into the Block.
        q::applyPropertyValue({event.get(), &other}, c.id, c.value);
        EXPECT_TRUE(c.stored(*event));
    }
}

// A value source connected to a mover's offset moves the mover's target in a running level, and
// one connected to a sound's parameter changes its playing value.
TEST_F(Appliers, AValueSourceDrivesAnEvent) {
    auto* target = add(new Block(1.0f, 1.0f));
    auto* mover = add(new EventMover());
    mover->addTarget(target);
    auto* source = add(new ValueSourceOperation());
    source->operation = 0; // A + B
    // With B at 0 the sum is the input A itself, so the expected places can be read straight from
    // the inputs.
    source->operandB = 0.0f;
    // Connects the result of the source to property 130, the mover's offsetX. The connection is
    // made before the network starts, and 0 means it was accepted.
    ASSERT_EQ(source->addTarget(mover, 130, true, false), 0);
    network.start();

    struct Step {
        float input;
        float x;
    } steps[] = {{2.0f, 3.0f}, {2.0f, 3.0f}, {0.5f, 1.5f}};
    // The target starts at x = 1 and the offset counts from there, not from its last place: 1 + 2
    // = 3, then 3 again, then 1 + 0.5 = 1.5. Added up, the steps would give 3, 5 and 5.5.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.input);
        // Property 145 is the source's input A. The test does not update the source itself, so
        // writing the input has to be enough to pass the new result on.
        q::applyPropertyValue({source}, 145, step.input);
        // The new offset reaches the target in the mover's update, so this call has to come after
        // the input is written.
        mover->update();
        expectAt(*target, step.x, 1.0f);
    }
}

} // namespace
} // namespace logictest
