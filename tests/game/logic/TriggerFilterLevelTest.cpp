// Area and button triggers and filters in a whole level: saved through the level writer and read back
// through the reader, which makes them with the object factory and hands them their SIGN records.
#include "LogicTestSupport.h"

#include "game/logic/Filter.h"
#include "game/logic/TriggerArea.h"
#include "game/logic/TriggerButton.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/world/core/LevelFile.h"
#include "services/bytes/ByteBuffer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace logictest;

namespace {

// The end point every saved level has; its record is empty.
class FilterEndPoint : public q::GameObject {
public:
    int32_t typeId() const override { return q::ObjectType::EndPoint; }
    int32_t writeRecord(ByteBuffer&, const q::SaveMap&) const override { return 0; }
    int32_t readRecord(int32_t, ByteBuffer&, const q::ObjectTable&, const q::ObjectSet&) override {
        return 0;
    }
};

// Gives the first object of the wanted kind in list order. A missing kind comes back as nullptr,
// which the caller's dynamic_cast passes through unchanged, so one assertion on the cast pointers
// catches both an absent object and one of the wrong class.
template <typename T> T* only(const std::vector<T*>& list, int32_t kind) {
    for (T* object : list) {
        if (object->kind() == kind) {
            return object;
        }
    }
    return nullptr;
}

TEST(TriggerFilterLevelTest, ALevelWithAreaAndButtonTriggersAndFiltersReadsBackAsItWas) {
    // The end point class is local to this test, so the factory needs a creator for its type
    // before the load further down can make one.
    q::registerObjectCreator(q::ObjectType::EndPoint, [](World*, int32_t) { return new FilterEndPoint(); });
    ByteBuffer level;
    {
        // The block ends the first world's life before the load. What is compared afterwards can
        // come from the saved bytes alone, not from objects still alive here.
        LogicWorld setup;
        setup.add(new FilterEndPoint());
        auto* area = setup.add(new TriggerArea());
        auto* button = setup.add(new TriggerButton());
        auto* compare = setup.add(new FilterCompare());
        auto* delay = setup.add(new FilterDelay());
        auto* item = setup.add(new FilterItem());
        auto* event = setup.add(new CountingEvent());
        area->setPlacement(q::Position{4.0f, 5.0f, 0.0f}, 0.0f);
        area->width = 2.0f;
        area->triggerMask = 3;
        // The order matters: the event goes in before the button, and the read-back list is
        // compared as an ordered vector.
        area->addTarget(event);
        area->addTarget(button);
        area->connect(0, compare);
        button->setPlacement(q::Position{10.0f, 1.0f, 0.0f}, 0.0f);
        button->createBody(button->placementPosition(), 0.0f);
        button->baseDynamic = true;
        button->connect(0, delay);
        compare->op = 3;
        compare->right = 2.5f;
        compare->connect(0, item);
        // Two different receivers on slots 0 and 1 show up a reader that swaps or merges the
        // outputs.
        compare->connect(1, event);
        delay->delay = 12;
        delay->connect(0, event);
        item->itemKind = 10;
        item->amount = 2;
        item->player = 3;
        item->connect(0, event);
        // Saving and loading both report success as 0. An assertion stops the test here, since a
        // failed save leaves nothing worth reading.
        ASSERT_EQ(LevelFile::save(*setup.world, setup.world->m_levelObjects, level, true), 0);
    }
    LogicWorld reader;
    ByteBuffer bytes(level.data(), level.size());
    ASSERT_EQ(LevelFile::load(*reader.world, bytes), 0);
    SignalNetwork& network = reader.network();
    // Kinds are numbered separately per family: kind 0 is the area among the triggers and the
    // comparison among the filters, so each lookup must go to the right list.
    auto* area = dynamic_cast<TriggerArea*>(only(network.triggers, 0));
    auto* button = dynamic_cast<TriggerButton*>(only(network.triggers, 1));
    auto* compare = dynamic_cast<FilterCompare*>(only(network.filters, 0));
    auto* delay = dynamic_cast<FilterDelay*>(only(network.filters, 1));
    auto* item = dynamic_cast<FilterItem*>(only(network.filters, 2));
    // The checks below dereference these pointers, so the test must stop here if one is null.
    ASSERT_TRUE(area && button && compare && delay && item);
    ASSERT_EQ(network.events.size(), 1u);
    Event* event = network.events[0];

    EXPECT_EQ(area->position(), (q::Position{4.0f, 5.0f, 0.0f}));
    EXPECT_FLOAT_EQ(area->width, 2.0f);
    EXPECT_EQ(area->triggerMask, 3);
    EXPECT_EQ(area->targets, (std::vector<q::GameObject*>{event, button}));
    // The cast turns the filter pointer into its SignalReceiver base, so that both sides of the
    // comparison point at the same subobject.
    EXPECT_EQ(area->outputs[0], static_cast<SignalReceiver*>(compare));
    EXPECT_NE(area->body(), nullptr);
    EXPECT_EQ(button->position(), (q::Position{10.0f, 1.0f, 0.0f}));
    EXPECT_TRUE(button->baseDynamic);
    EXPECT_NE(button->capBody(), nullptr);
    EXPECT_EQ(button->outputs[0], static_cast<SignalReceiver*>(delay));
    // The level holds one button, and loading it must have raised the world's total to 1.
    EXPECT_EQ(reader.world->m_missionTotals[World::ButtonsPressed], 1);
    EXPECT_EQ(compare->op, 3);
    EXPECT_FLOAT_EQ(compare->right, 2.5f);
    EXPECT_EQ(compare->outputs[0], static_cast<SignalReceiver*>(item));
    EXPECT_EQ(compare->outputs[1], static_cast<SignalReceiver*>(event));
    EXPECT_EQ(delay->delay, 12);
    EXPECT_EQ(item->itemKind, 10);
    EXPECT_EQ(item->amount, 2);
    EXPECT_EQ(item->player, 3);
    EXPECT_EQ(item->outputs[0], static_cast<SignalReceiver*>(event));

    // Removing a target takes it off the area's list.
    reader.world->removeObject(button, true);
    // The event's entry must survive the removal, so the list shrinks from two entries to one.
    EXPECT_EQ(area->targets, (std::vector<q::GameObject*>{event}));
}

} // namespace
