/*
 * Checks the bookkeeping of the signal network: the order in which value sources are evaluated,
 * the lists that must forget an object once it leaves the world, and the walks over active events
 * while those events remove objects. Links between value sources are made first and start then
 * computes evaluationOrder from them, so the ordering cases connect, start and compare labels.
 * Removal goes through the world, and the cases then look at the network's own state for
 * leftovers.
 */
#include "LogicTestSupport.h"

#include "engine/core/base/EngineLog.h"
#include "game/objects/components/ObjectComponents.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace logictest;

namespace {

// The cast is unchecked, so the order may hold nothing but TestValueSource objects; the cases that
// call this register no other kind of value source.
std::vector<std::string> labels(const std::vector<LogicObject*>& order) {
    std::vector<std::string> out;
    for (LogicObject* object : order) {
        out.push_back(static_cast<TestValueSource*>(object)->label);
    }
    return out;
}

// Property id under which one value source drives another in these cases.
constexpr int32_t drivenProperty = 13;

// Registering A then B without a link gives B, A. With A driving B the same registration has to
// give A, B, so there the link overrides the reverse order.
TEST(EvaluationOrder, FollowsTheDependenciesElseReverseRegistration) {
    struct Case {
        const char* name;
        std::vector<std::string> registration;
        std::vector<std::pair<std::string, std::string>> drives;
        std::vector<std::string> order;
    } cases[] = {
        {"unconnected", {"A", "B"}, {}, {"B", "A"}},
        {"A drives B", {"A", "B"}, {{"A", "B"}}, {"A", "B"}},
        {"A drives B, B registered first", {"B", "A"}, {{"A", "B"}}, {"A", "B"}},
        {"a chain against registration", {"C", "B", "A"}, {{"A", "B"}, {"B", "C"}}, {"A", "B", "C"}},
    };
    for (const Case& c : cases) {
        LogicWorld setup;
        std::map<std::string, TestValueSource*> named;
        for (const std::string& label : c.registration) {
            named[label] = setup.add(new TestValueSource(label));
        }
        for (const auto& [from, to] : c.drives) {
            EXPECT_TRUE(setup.network().connectValueSource(named[from], named[to], drivenProperty)) << c.name;
        }
        setup.network().start();
        EXPECT_EQ(labels(setup.network().evaluationOrder), c.order) << c.name;
    }
}

TEST(EvaluationOrder, ALinkThatClosesACycleIsRefusedAndTakenBack) {
    LogicWorld setup;
    SignalNetwork& network = setup.network();
    auto* a = setup.add(new TestValueSource("A"));
    auto* b = setup.add(new TestValueSource("B"));
    ASSERT_TRUE(network.connectValueSource(a, b, drivenProperty));
    // The probe must leave a without a driver, so that the next connect meets the cycle by itself.
    EXPECT_EQ(network.canConnectValueSource({a}, b, drivenProperty), 1);
    EXPECT_EQ(network.valueSourceFor(a, drivenProperty), nullptr) << "the editor's test leaves nothing";
    // A refusal only reports the cycle. The link stays until the caller disconnects it, and
    // without that step start would meet the cycle, as in the next case.
    EXPECT_FALSE(network.connectValueSource(b, a, drivenProperty));
    network.disconnectValueSource(b, a, drivenProperty);
    EXPECT_EQ(network.valueSourceFor(a, drivenProperty), nullptr);
    // Both links use the same property id, so taking back b to a must not touch a to b.
    EXPECT_EQ(network.valueSourceFor(b, drivenProperty), a);
    network.start();
    EXPECT_EQ(labels(network.evaluationOrder), (std::vector<std::string>{"A", "B"}))
        << "the back edge is gone";
}

TEST(EvaluationOrder, ACycleThatReachesStartFallsBackToRegistrationOrder) {
    LogicWorld setup;
    SignalNetwork& network = setup.network();
    auto* a = setup.add(new TestValueSource("A"));
    auto* b = setup.add(new TestValueSource("B"));
    network.connectValueSource(a, b, drivenProperty);
    network.connectValueSource(b, a, drivenProperty); // refused, but not taken back
    std::vector<std::string> log;
    // The sink writes to a local vector by reference, so it has to be reset before the case
    // returns.
    engine::setEngineLogSink([&](const char* line) { log.emplace_back(line); });
    network.start();
    engine::setEngineLogSink(nullptr);
    // The fallback runs from the first registered to the last, the opposite of the B, A that
    // unconnected sources get.
    EXPECT_EQ(labels(network.evaluationOrder), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(log.size(), 1u);
}

TEST(EvaluationOrder, RemovingAValueSourceDropsItsVertexLinksAndPlace) {
    LogicWorld setup;
    SignalNetwork& network = setup.network();
    auto* a = setup.add(new TestValueSource("A"));
    auto* b = setup.add(new TestValueSource("B"));
    auto* c = setup.add(new TestValueSource("C"));
    network.connectValueSource(a, b, drivenProperty);
    network.connectValueSource(b, c, drivenProperty);
    network.start();
    // Takes out the middle of the chain A, B, C. The computed order loses B at once and keeps A
    // before C without another start.
    setup.world->removeObject(b, true);
    EXPECT_EQ(network.valueSourceFor(c, drivenProperty), nullptr);
    EXPECT_EQ(labels(network.evaluationOrder), (std::vector<std::string>{"A", "C"}));
    // With B gone no link is left between A and C, so a new start sorts them by reverse
    // registration. A leftover of the old chain could still hold A in front.
    network.start();
    EXPECT_EQ(labels(network.evaluationOrder), (std::vector<std::string>{"C", "A"}));
}

TEST(SignalNetworkRegistry, RemovingATargetTakesItOutOfEventsAndHitSides) {
    LogicWorld setup;
    RecordedLines lines;
    auto* event = setup.add(new CountingEvent());
    auto* hit = setup.add(new TriggerHit());
    auto* target = setup.add(new TestValueSource("T"));
    event->addTarget(target);
    hit->addSideTarget(1, target);
    // Switched on only after the targets were added, so the recorded lines come from the removal
    // alone.
    setup.world->m_editor = true;
    setup.world->removeObject(target, true);
    EXPECT_TRUE(event->targets.empty());
    EXPECT_TRUE(hit->sideTargets[1].empty());
    EXPECT_EQ(lines.calls, (std::vector<RecordedLines::Line>{{false, hit, target, 80},
                                                             {false, event, target, NoProperty}}));
}

TEST(SignalNetworkRegistry, RelinkPointsACopiedGroupAtItsCopies) {
    LogicWorld setup;
    SignalNetwork& network = setup.network();
    auto* trigger = setup.add(new TriggerInterval());
    auto* event = setup.add(new CountingEvent());
    auto* outside = setup.add(new CountingEvent());
    trigger->connect(0, event);
    trigger->connect(1, outside);
    trigger->connect(2, event);
    event->addTarget(trigger);
    auto* triggerCopy = setup.add(new TriggerInterval());
    auto* eventCopy = setup.add(new CountingEvent());
    // The copy now names the originals, which raises event's sources from two entries to four
    // until relink moves the copy's two over to eventCopy.
    triggerCopy->copyConnections(*trigger);
    eventCopy->addTarget(trigger);
    // The lists pair up by position: trigger becomes triggerCopy and event becomes eventCopy. An
    // object in neither list, such as outside, is left as it is.
    network.relink({trigger, event}, {triggerCopy, eventCopy});
    EXPECT_EQ(triggerCopy->outputs[0], eventCopy);
    EXPECT_EQ(triggerCopy->outputs[1], outside) << "a link out of the group stays";
    EXPECT_EQ(triggerCopy->outputs[2], eventCopy) << "every slot that named the original";
    EXPECT_EQ(eventCopy->targets, (std::vector<q::GameObject*>{triggerCopy}));
    EXPECT_EQ(event->sources, (std::vector<SignalDispatcher*>{trigger, trigger})) << "once per slot";
    EXPECT_EQ(eventCopy->sources, (std::vector<SignalDispatcher*>{triggerCopy, triggerCopy}));
}

// An event that counts its updates; one may take objects out of the world in its update, itself
// among them (then it must touch nothing of its own afterwards).
class WalkedEvent : public CountingEvent {
public:
    // The counter lives outside the event, so the test can still read it after the event has been
    // removed.
    WalkedEvent(World& world, int32_t& updates) : m_world(world), m_updates(updates) {}
    void update() override {
        ++m_updates;
        // Walks a local copy, because removing itself would take the member list away in the
        // middle of the loop. An event that removes itself has to be the last entry, since each
        // pass reads m_world, which is a member too.
        const std::vector<q::GameObject*> gone = removes;
        for (q::GameObject* object : gone) {
            m_world.removeObject(object, true);
        }
    }
    std::vector<q::GameObject*> removes;

private:
    World& m_world;
    int32_t& m_updates;
};

TEST(SignalNetworkWalks, AnUpdateThatRemovesItselfAndAnEarlierObjectSkipsNothing) {
    struct Case {
        const char* what;
        bool step;
    } cases[] = {{"the tick's step", true}, {"the update pass", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogicWorld setup;
        SignalNetwork& network = setup.network();
        int32_t updates[4] = {0, 0, 0, 0};
        std::vector<WalkedEvent*> events;
        for (int32_t& count : updates) {
            auto* event = setup.add(new WalkedEvent(*setup.world, count));
            // Set before activation; the assertion below needs all four events in the active list.
            event->alwaysActive = true;
            setup.world->activateLayerObject(event);
            events.push_back(event);
        }
        ASSERT_EQ(network.activeEvents.size(), 4u);
        // The second takes the first and itself out.
        events[1]->removes = {events[0], events[1]};
        if (c.step) {
            network.step({}, {});
        } else {
            network.updateActive();
        }
        EXPECT_EQ(updates[2], 1) << "the one that followed it";
        EXPECT_EQ(updates[3], 1);
        EXPECT_EQ(network.activeEvents, (std::vector<Event*>{events[2], events[3]}));
    }
}

TEST(SignalNetworkRegistry, AnElementsOwnOutputIsKnownUntilItGoes) {
    // An obstacle stand-in: a level element with a signal output of its own.
    struct Obstacle : q::GameObject, SignalDispatcher {
        Obstacle() : SignalDispatcher(this) {}
        int32_t typeId() const override { return q::ObjectType::Obstacle; }
    };
    LogicWorld setup;
    SignalNetwork& network = setup.network();
    auto* obstacle = setup.add(new Obstacle());
    auto* plain = setup.add(new q::GameObject());
    auto* event = setup.add(new CountingEvent());
    obstacle->connect(0, event);
    // The lookup goes by game object, and one without an output of its own gets no entry.
    ASSERT_EQ(network.dispatcherOf.count(obstacle), 1u);
    EXPECT_EQ(network.dispatcherOf.count(plain), 0u);
    // The explosive component's signal goes out of output 0.
    ASSERT_TRUE(q::ComponentServices::fireSignal);
    q::ComponentServices::fireSignal(obstacle);
    // An object without an entry must be tolerated and reach nobody, so the event stays at one
    // run.
    q::ComponentServices::fireSignal(plain);
    EXPECT_EQ(event->runs, 1);
    obstacle->SignalDispatcher::disconnectAll();
    setup.world->removeObject(obstacle, true);
    EXPECT_EQ(network.dispatcherOf.count(obstacle), 0u);
    // The hook is static and would otherwise outlast this case's world.
    q::ComponentServices::fireSignal = nullptr;
}

} // namespace
