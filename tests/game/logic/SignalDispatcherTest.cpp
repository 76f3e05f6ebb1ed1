/*
 * Follows signals from a dispatcher's output slots to the receivers behind them, and checks how
 * both ends of a link keep track of each other. The delivery cases wire up a graph with connect,
 * send once at depth 0 and read the run counts. The connection cases check that a receiver's
 * sources list holds one entry for each slot that names it, through reconnecting, copying and
 * destruction.
 */
#include "LogicTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace logictest;

namespace {

// A trigger that only fires when told to: the start of a signal at depth 0.
class Source : public Trigger {
public:
    Source() : Trigger(3) {}
};

TEST(SignalDelivery, AChainStopsAfterFiveHundredAndOneReceivers) {
    Source source;
    std::vector<std::unique_ptr<CountingEvent>> chain;
    // The chain is longer than the limit, so it is the depth that ends delivery and not a lack of
    // receivers. chain[i] is reached at depth i, which makes depths 0 to 500 the 501 receivers
    // expected below.
    for (int i = 0; i < 600; ++i) {
        chain.push_back(std::make_unique<CountingEvent>());
    }
    source.connect(0, chain[0].get());
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        chain[i]->connect(0, chain[i + 1].get());
    }
    source.send(0, 0);
    const auto ran = std::count_if(chain.begin(), chain.end(), [](const auto& e) { return e->runs == 1; });
    EXPECT_EQ(ran, 501);
    EXPECT_EQ(chain[500]->runs, 1) << "depth 500 is still delivered";
    EXPECT_EQ(chain[501]->runs, 0);
    // Cuts the links while the whole chain is alive, so no event's destruction has to follow a
    // link to the next event.
    for (auto& event : chain) {
        event->disconnectAll();
    }
}

TEST(SignalDelivery, TwoEventsConnectedToEachOtherStopAtDepthFiveHundred) {
    Source source;
    CountingEvent a;
    CountingEvent b;
    source.connect(0, &a);
    a.connect(0, &b);
    b.connect(0, &a);
    source.send(0, 0);
    // a is reached at the even depths 0, 2, ... 500, which is 251 runs, and b at the odd ones,
    // which is 250.
    EXPECT_EQ(a.runs + b.runs, 501);
    EXPECT_EQ(a.runs, 251);
    a.disconnectAll();
    b.disconnectAll();
}

TEST(SignalDelivery, OnlyEventsFiltersAndRandomValueSourcesPassSignalsOn) {
    // A receiver of a value source of another kind runs, but forwards nothing.
    struct ValueSourceInput : TestValueSource, SignalReceiver {
        explicit ValueSourceInput(int32_t kind) : TestValueSource("v", kind), SignalReceiver(this, this) {}
        uint8_t receive() override {
            ++received;
            return 1;
        }
        int32_t received = 0;
    };
    for (int32_t kind : {0, 1, 2}) {
        Source source;
        ValueSourceInput input(kind);
        CountingEvent after;
        source.connect(0, &input);
        input.connect(0, &after);
        source.send(0, 0);
        EXPECT_EQ(input.received, 1) << "kind " << kind;
        // Kinds 0 and 2 have received the signal by now, so a count of 0 here is down to
        // forwarding and not to delivery.
        EXPECT_EQ(after.runs, kind == 1 ? 1 : 0) << "kind " << kind;
        input.disconnectAll();
    }
}

TEST(SignalConnections, TwoSlotsToOneReceiverAreListedTwice) {
    Source source;
    CountingEvent target;
    source.connect(0, &target);
    source.connect(3, &target);
    EXPECT_EQ(target.sources, (std::vector<SignalDispatcher*>{&source, &source}));
    // Connecting null empties slot 3 and takes out one source entry; the entry that belongs to
    // slot 0 has to stay.
    source.connect(3, nullptr);
    EXPECT_EQ(target.sources, (std::vector<SignalDispatcher*>{&source}));
    EXPECT_EQ(source.outputs[0], &target);
    source.disconnectAll();
    EXPECT_TRUE(target.sources.empty());
}

TEST(SignalConnections, DestroyingAReceiverEmptiesEverySlotThatNamedIt) {
    Source first;
    Source second;
    CountingEvent other;
    {
        CountingEvent target;
        first.connect(1, &target);
        first.connect(5, &target);
        first.connect(2, &other);
        second.connect(0, &target);
    }
    EXPECT_EQ(first.outputs[1], nullptr);
    EXPECT_EQ(first.outputs[5], nullptr);
    EXPECT_EQ(second.outputs[0], nullptr);
    EXPECT_EQ(first.outputs[2], &other);
    first.disconnectAll();
}

TEST(SignalConnections, CopyConnectionsTakesSlotsAndFlags) {
    Source original;
    CountingEvent target;
    original.connect(2, &target);
    original.enabled = false;
    original.alwaysActive = true;
    Source copy;
    // Slot 0 is filled beforehand to show that copying replaces the connections and does not merge
    // them. If its entry stayed behind, the target would list three sources and not two.
    copy.connect(0, &target);
    copy.copyConnections(original);
    EXPECT_EQ(copy.outputs[0], nullptr);
    EXPECT_EQ(copy.outputs[2], &target);
    EXPECT_FALSE(copy.enabled);
    EXPECT_TRUE(copy.alwaysActive);
    EXPECT_EQ(target.sources.size(), 2u);
    original.disconnectAll();
    copy.disconnectAll();
}

TEST(SignalConnections, EditorLinesFollowConnectionsOnlyInAnEditorWorld) {
    LogicWorld setup;
    RecordedLines lines;
    Source source;
    CountingEvent target;
    // Both are the world's objects.
    source.setWorld(setup.world.get());
    target.setWorld(setup.world.get());
    source.connect(0, &target);
    source.connect(0, nullptr);
    EXPECT_TRUE(lines.calls.empty()) << "no lines outside the editor";
    setup.world->m_editor = true;
    source.connect(0, &target);
    source.connect(0, nullptr);
    // The two ends come in opposite order: target first when a line is added, source first when it
    // is removed.
    EXPECT_EQ(lines.calls, (std::vector<RecordedLines::Line>{{true, &target, &source, NoProperty},
                                                             {false, &source, &target, NoProperty}}));
}

} // namespace
