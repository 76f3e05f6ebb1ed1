/*
 * Checks the compare, delay and item filters: which output a signal leaves by, when it leaves, and
 * how their settings are stored. A trigger sends a signal into the filter, and events on the
 * outputs count it or note its tick. Output 0 means that the condition holds and output 1 that it
 * does not. FilterTest supplies the world and the wiring, ItemFilterTest adds players and
 * power-ups, and the record tests compare bytes written by hand with the fields read from them.
 */
#include "LogicTestSupport.h"

#include "game/logic/Filter.h"
#include "game/objects/items/ItemEffects.h"
#include "services/bytes/ByteBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace logictest;

namespace {

// A player's avatar until the avatar class exists: a plain object of type 0.
class TestAvatar : public q::GameObject {
public:
    int32_t typeId() const override { return q::ObjectType::Avatar; }
};

struct FilterTest : ::testing::Test {
    LogicWorld setup;
    // Must stay below setup: members are initialised in order of declaration, and this reference
    // is taken from setup.
    World& world = *setup.world;

    // A source whose output 0 feeds the filter, and one counting event on each filter output.
    struct Wired {
        TriggerInterval* source;
        CountingEvent* out0;
        CountingEvent* out1;
    };
    // Takes a filter that has not been added yet and adds it here, so callers must not add it
    // themselves. Source and counters are new on each call, so the counts of one case do not carry
    // over into the next.
    Wired wire(Filter* filter) {
        Wired w{setup.add(new TriggerInterval()), setup.add(new CountingEvent()),
                setup.add(new CountingEvent())};
        setup.add(filter);
        w.source->connect(0, filter);
        filter->connect(0, w.out0);
        filter->connect(1, w.out1);
        return w;
    }
};

// The ops run 0 equal, 1 unequal, 2 greater, 3 less, 4 greater or equal, 5 less or equal. The NaN
// rows matter for safe rewrites: op 5 with NaN on the left must fail, while a test written as "not
// greater" would let it pass. A disabled filter does not compare at all and sends on both outputs.
TEST_F(FilterTest, CompareTable) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        bool enabled;
        int32_t op;
        float left, right;
        int32_t out0, out1;
    } cases[] = {
        {"disabled: both outputs", false, 0, 1.0f, 2.0f, 1, 1},
        {"0.5 equals 0.5", true, 0, 0.5f, 0.5f, 1, 0},
        {"NaN is equal to nothing", true, 0, nan, 0.5f, 0, 1},
        {"NaN is unequal to everything", true, 1, 0.5f, nan, 1, 0},
        {"greater", true, 2, 2.0f, 1.0f, 1, 0},
        {"not less", true, 3, 2.0f, 1.0f, 0, 1},
        {"greater or equal", true, 4, 1.0f, 1.0f, 1, 0},
        {"less or equal with NaN", true, 5, nan, 1.0f, 0, 1},
        {"an op beyond 5 holds", true, 9, 1.0f, 2.0f, 1, 0},
    };
    for (const Case& c : cases) {
        auto* filter = new FilterCompare();
        const Wired w = wire(filter);
        filter->enabled = c.enabled;
        filter->op = c.op;
        filter->left = c.left;
        filter->right = c.right;
        w.source->send(0, 0);
        EXPECT_EQ(w.out0->runs, c.out0) << c.name;
        EXPECT_EQ(w.out1->runs, c.out1) << c.name;
    }
}

// A signal leaves at its arrival plus the delay: with delay 30, arrivals at 10, 11 and 50 leave at
// 40, 41 and 80. Signals keep their own due ticks, so a second arrival does not restart the wait
// of the first.
TEST_F(FilterTest, DelayTable) {
    struct Case {
        const char* name;
        bool enabled;
        int32_t delay;
        std::vector<int32_t> arrivals;
        std::vector<int32_t> departures;
    } cases[] = {
        {"delay 0 passes at once", true, 0, {10, 11, 50}, {10, 11, 50}},
        {"delay 30", true, 30, {10, 11, 50}, {40, 41, 80}},
        {"two on one tick leave together", true, 5, {7, 7}, {12, 12}},
        {"disabled passes at once", false, 30, {10, 50}, {10, 50}},
    };
    for (const Case& c : cases) {
        auto* filter = setup.add(new FilterDelay());
        auto* source = setup.add(new TriggerInterval());
        auto* recorder = setup.add(new TickRecorder(world));
        source->connect(0, filter);
        filter->connect(0, recorder);
        filter->enabled = c.enabled;
        filter->delay = c.delay;
        // The loop runs past the latest departure, tick 80, so nothing may still be pending
        // afterwards. Within a tick the signals are sent before the filter updates.
        for (int32_t tick = 0; tick <= 100; ++tick) {
            world.m_tick = tick;
            for (int32_t arrival : c.arrivals) {
                // Compares every arrival with the tick, so {7, 7} sends two signals on tick 7 and
                // both must leave on tick 12.
                if (arrival == tick) {
                    source->send(0, 0);
                }
            }
            filter->update();
        }
        EXPECT_EQ(recorder->ticks, c.departures) << c.name;
        EXPECT_TRUE(filter->pending.empty()) << c.name;
    }
}

TEST_F(FilterTest, DelayHoldsAThousandSignalsAndARestartDropsThem) {
    auto* filter = setup.add(new FilterDelay());
    auto* source = setup.add(new TriggerInterval());
    auto* out = setup.add(new CountingEvent());
    source->connect(0, filter);
    filter->connect(0, out);
    filter->delay = 5;
    world.m_tick = 0;
    // One signal more than the filter can hold. With delay 5 the thousand kept ones are all due on
    // tick 5, and a single update must release them together.
    for (int32_t i = 0; i < 1001; ++i) {
        source->send(0, 0);
    }
    EXPECT_EQ(filter->pending.size(), 1000u) << "the 1,001st held signal is lost";
    world.m_tick = 5;
    filter->update();
    EXPECT_EQ(out->runs, 1000);

    // Sent on tick 5, this signal would be due on tick 10. The update on tick 100 would therefore
    // release it if the restart had left it in the queue.
    source->send(0, 0);
    filter->resetAtRestart(false);
    world.m_tick = 100;
    filter->update();
    EXPECT_EQ(out->runs, 1000) << "a restart forgets the held signals";
}

// The signal clock is the world tick less the stopped ticks. On tick 25 with 20 stopped it reads
// 5, short of the delay of 10; on tick 30 it reads 10 and the signal leaves. The recorder notes
// the signal clock too, hence 10 and not 30.
TEST_F(FilterTest, DelayCountsOnTheSignalClock) {
    auto* filter = setup.add(new FilterDelay());
    auto* source = setup.add(new TriggerInterval());
    auto* recorder = setup.add(new TickRecorder(world));
    source->connect(0, filter);
    filter->connect(0, recorder);
    filter->delay = 10;
    world.m_tick = 0;
    source->send(0, 0);
    // Twenty ticks with time stopped: the signal clock stands still.
    world.m_tick = 25;
    world.m_stoppedTicks = 20;
    filter->update();
    EXPECT_TRUE(recorder->ticks.empty());
    world.m_tick = 30;
    filter->update();
    EXPECT_EQ(recorder->ticks, (std::vector<int32_t>{10}));
}

struct ItemFilterTest : FilterTest {
    ItemFilterTest() {
        world.m_activePlayers.clear();
        // The size is settled before players() takes pointers to these elements; resizing later
        // could move them and leave the active list dangling.
        world.m_players.resize(5);
    }
    // The power-up record was made with a pointer to the world, so it is dropped here, while the
    // base fixture still keeps the world alive.
    ~ItemFilterTest() override { world.m_itemEffects.reset(); }
    // Active players 0 to count - 1 with the given numbers of avatars; the power-up record after.
    void players(std::vector<int32_t> avatarCounts) {
        // Appends to the active list and to each avatar list without emptying them, so a test that
        // calls this again must clear both first.
        for (size_t p = 0; p < avatarCounts.size(); ++p) {
            Player& player = world.m_players[p];
            world.m_activePlayers.push_back(&player);
            for (int32_t i = 0; i < avatarCounts[p]; ++i) {
                player.avatars.push_back(setup.add(new TestAvatar()));
            }
        }
        world.m_itemEffects = {new q::ItemEffects(&world), [](q::ItemEffects* effects) { delete effects; }};
    }
    // The output the filter sends a signal on: 0, 1, or 3 for both.
    int32_t outputFor(int32_t itemKind, int32_t amount, int32_t player, bool enabled = true) {
        auto* filter = new FilterItem();
        const Wired w = wire(filter);
        filter->itemKind = itemKind;
        filter->amount = amount;
        filter->player = player;
        filter->enabled = enabled;
        w.source->send(0, 0);
        // The result is a bit mask and not an output number: 1 is output 0 alone, 2 is output 1
        // alone, 3 is both and 0 is neither.
        return (w.out0->runs ? 1 : 0) | (w.out1->runs ? 2 : 0);
    }
};

// Kind 10 compares the number of avatars with the amount, here 3. Player 0 asks it of every active
// player, so {3, 2} fails although one of them has enough. Positions from 1 up pick a single
// active player, and a position beyond the active ones fails.
TEST_F(ItemFilterTest, ClonesCountEveryActivePlayersAvatars) {
    struct Case {
        const char* name;
        std::vector<int32_t> avatars;
        int32_t player;
        int32_t output;
    } cases[] = {
        {"every player has three", {3, 3}, 0, 1},
        {"one player has two", {3, 2}, 0, 2},
        {"player position 1 has three", {3, 2}, 1, 1},
        {"player position 2 has two", {3, 2}, 2, 2},
        {"player position 3 with two active players", {3, 3}, 3, 2},
        {"position 4 with four players", {1, 1, 1, 3}, 4, 1},
    };
    for (const Case& c : cases) {
        for (Player& player : world.m_players) {
            player.avatars.clear();
        }
        world.m_activePlayers.clear();
        players(c.avatars);
        EXPECT_EQ(outputFor(10, 3, c.player), c.output) << c.name;
    }
}

TEST_F(ItemFilterTest, PowerUpsCountOnTheFirstAvatarAndPlayersWithoutAvatarsPass) {
    // Position 1 gets one avatar and position 2 none, which gives the table a player who has
    // nothing to look the power-ups up on.
    players({1, 0});
    // Two heavy items for player 0.
    world.m_itemEffects->onItemCollected(world.m_players[0], 0);
    world.m_itemEffects->onItemCollected(world.m_players[0], 0);
    // Two heavy items satisfy an amount of 2 but not 3, and they leave nothing for light, kind 1.
    // A player without avatars passes even an amount of 5, so when all players are asked the
    // result rests on player 0.
    struct Case {
        const char* name;
        int32_t kind, amount, player;
        int32_t output;
    } cases[] = {
        {"two heavy, two asked", 0, 2, 1, 1},          {"two heavy, three asked", 0, 3, 1, 2},
        {"heavy leads: no light", 1, 1, 1, 2},         {"a player without avatars does not fail", 0, 5, 2, 1},
        {"all players: player 0 decides", 0, 2, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outputFor(c.kind, c.amount, c.player), c.output) << c.name;
    }
    EXPECT_EQ(outputFor(0, 99, 1, false), 3) << "disabled: both outputs";
}

// The amount is 0, which any count would reach, so the failure can come only from the position.
// The smallest int is included because subtracting 1 from it to get an index would overflow.
TEST_F(ItemFilterTest, APlayerPositionOutsideOneToFourFails) {
    players({3, 3});
    for (int32_t position : {-1, -2, 5, std::numeric_limits<int32_t>::min()}) {
        EXPECT_EQ(outputFor(10, 0, position), 2) << position;
    }
}

// Records written by hand: the connection record (enabled, alwaysActive from 37, slot mask), the
// position before 26, then the kind's fields.
TEST_F(FilterTest, RecordsByVersion) {
    auto bytes = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> all;
        for (const auto& part : parts) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    };
    // Floats are stored with the low byte first: 00 00 20 40 is 0x40200000, which is 2.5.
    const std::vector<uint8_t> xy = {0x00, 0x00, 0x20, 0x40, 0x00, 0x00, 0x80, 0xBF}; // 2.5, -1.0
    // The op takes a single byte, while the two operands are four-byte floats. The item record is
    // alike: one byte for the kind, then four-byte integers.
    const std::vector<uint8_t> compareFields = {0x04, 0x00, 0x00, 0x00, 0x3F,
                                                0x00, 0x00, 0x40, 0x40};    // 4, 0.5, 3
    const std::vector<uint8_t> delayFields = {0x1E, 0x00, 0x00, 0x00};      // 30
    const std::vector<uint8_t> itemFields = {0x0A, 0x03, 0x00, 0x00, 0x00}; // kind 10, amount 3
    const std::vector<uint8_t> itemPlayer = {0x02, 0x00, 0x00, 0x00};       // player 2
    struct Case {
        const char* name;
        int32_t kind;
        int32_t version;
        std::vector<uint8_t> record;
        int32_t result;
        bool alwaysActive;
        float x, y;
    } cases[] = {
        {"compare v25 with its position", 0, 25, bytes({{0x01, 0x00}, xy, compareFields}), 0, true, 2.5f,
         -1.0f},
        {"compare v26", 0, 26, bytes({{0x01, 0x00}, compareFields}), 0, true, 7.0f, 8.0f},
        {"delay v36 is always active", 1, 36, bytes({{0x01, 0x00}, delayFields}), 0, true, 7.0f, 8.0f},
        {"delay v37 keeps its flag", 1, 37, bytes({{0x01, 0x00, 0x00}, delayFields}), 0, false, 7.0f, 8.0f},
        {"item v32 ends after amount", 2, 32, bytes({{0x01, 0x00}, itemFields}), 0, true, 7.0f, 8.0f},
        {"item v33 has the player", 2, 33, bytes({{0x01, 0x00}, itemFields, itemPlayer}), 0, true, 7.0f,
         8.0f},
        {"item with player 5", 2, 42, bytes({{0x01, 0x01, 0x00}, itemFields, {0x05, 0, 0, 0}}), 1, true, 0,
         0},
        {"item with player -1", 2, 42, bytes({{0x01, 0x01, 0x00}, itemFields, {0xFF, 0xFF, 0xFF, 0xFF}}), 1,
         true, 0, 0},
        {"compare cut short", 0, 42, bytes({{0x01, 0x01, 0x00}, {0x04, 0x00}}), 1, true, 0, 0},
    };
    for (const Case& c : cases) {
        Filter* filter = c.kind == 0   ? static_cast<Filter*>(new FilterCompare())
                         : c.kind == 1 ? static_cast<Filter*>(new FilterDelay())
                                       : static_cast<Filter*>(new FilterItem());
        setup.add(filter);
        // The position 7, 8 marks a placement that the record did not touch. Version 25 carries
        // its own position and must replace it with 2.5, -1.0; from 26 on the mark has to survive
        // the read.
        filter->setPlacement(q::Position{7.0f, 8.0f, 0.0f}, 0.0f);
        // Starts as false, so the true expected before version 37 shows that the reader sets the
        // flag itself when the record has none.
        filter->alwaysActive = false;
        auto* item = dynamic_cast<FilterItem*>(filter);
        if (item) {
            // Version 32 has no player field, so this 1 must still be there after the read, while
            // version 33 replaces it with 2.
            item->player = 1;
        }
        ByteBuffer buffer(c.record.data(), c.record.size());
        ASSERT_EQ(filter->readSignalRecord(c.version, buffer, {}, {}), c.result) << c.name;
        // For a refused record only the return value counts; the fields may have been read in part
        // and are not checked.
        if (c.result != 0) {
            continue;
        }
        EXPECT_EQ(filter->alwaysActive, c.alwaysActive) << c.name;
        EXPECT_EQ(filter->position(), (q::Position{c.x, c.y, 0.0f})) << c.name;
        if (auto* compare = dynamic_cast<FilterCompare*>(filter)) {
            EXPECT_EQ(compare->op, 4);
            EXPECT_FLOAT_EQ(compare->left, 0.5f);
            EXPECT_FLOAT_EQ(compare->right, 3.0f);
        } else if (auto* delay = dynamic_cast<FilterDelay*>(filter)) {
            EXPECT_EQ(delay->delay, 30);
        } else {
            EXPECT_EQ(item->itemKind, 10);
            EXPECT_EQ(item->amount, 3);
            EXPECT_EQ(item->player, c.version >= 33 ? 2 : 1) << c.name << ": the default stays before 33";
        }
    }
}

TEST_F(FilterTest, RecordsWrittenAreReadBack) {
    auto* compare = setup.add(new FilterCompare());
    compare->op = 5;
    compare->left = -1.25f;
    compare->right = 9.0f;
    auto* delay = setup.add(new FilterDelay());
    delay->delay = 42;
    auto* item = setup.add(new FilterItem());
    item->itemKind = 7;
    item->amount = 2;
    item->player = 4;
    // Connects both outputs, so the record has to carry two links as well as the plain fields.
    compare->connect(0, delay);
    compare->connect(1, item);
    // Links are written as these indices, so the delay filter on slot 0 becomes 1 and the item
    // filter on slot 1 becomes 2.
    const q::SaveMap saveMap = {{compare, 0}, {delay, 1}, {item, 2}};
    ByteBuffer buffer;
    for (Filter* filter :
         {static_cast<Filter*>(compare), static_cast<Filter*>(delay), static_cast<Filter*>(item)}) {
        ASSERT_EQ(filter->writeSignalRecord(buffer, saveMap), 0);
    }
    // The compare record: enabled, always active, slots 0 and 1 to objects 1 and 2, op, left, right.
    const std::vector<uint8_t> compareRecord = {0x01, 0x01, 0x03, 0x01, 0x00, 0x02, 0x00, 0x05,
                                                0x00, 0x00, 0xA0, 0xBF, 0x00, 0x00, 0x10, 0x41};
    // Must stop the test if the buffer is too short, since the next line reads that many bytes
    // through a raw pointer.
    ASSERT_GE(buffer.size(), compareRecord.size());
    EXPECT_EQ(std::vector<uint8_t>(buffer.data(), buffer.data() + compareRecord.size()), compareRecord);

    auto* compareCopy = setup.add(new FilterCompare());
    auto* delayCopy = setup.add(new FilterDelay());
    auto* itemCopy = setup.add(new FilterItem());
    // The copies stand at the indices their originals had in the save map. Index 1 on slot 0
    // therefore has to become delayCopy, not the original delay filter.
    const q::ObjectTable table = {compareCopy, delayCopy, itemCopy};
    const ReceiverMap receivers = {{compareCopy, compareCopy}, {delayCopy, delayCopy}, {itemCopy, itemCopy}};
    ByteBuffer reading(buffer.data(), buffer.size());
    // The three records lie back to back in one buffer and are read in the order they were
    // written. A reader that took too many or too few bytes would spoil the fields of the next
    // filter.
    for (Filter* filter : {static_cast<Filter*>(compareCopy), static_cast<Filter*>(delayCopy),
                           static_cast<Filter*>(itemCopy)}) {
        ASSERT_EQ(filter->readSignalRecord(42, reading, table, receivers), 0);
    }
    EXPECT_EQ(compareCopy->op, 5);
    EXPECT_FLOAT_EQ(compareCopy->left, -1.25f);
    EXPECT_EQ(compareCopy->outputs[0], delayCopy);
    EXPECT_EQ(compareCopy->outputs[1], itemCopy);
    EXPECT_EQ(delayCopy->delay, 42);
    EXPECT_EQ(itemCopy->itemKind, 7);
    EXPECT_EQ(itemCopy->amount, 2);
    EXPECT_EQ(itemCopy->player, 4);
}

} // namespace
