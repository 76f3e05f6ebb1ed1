/*
 * Checks what a newly constructed trigger or event holds before any level sets it: field values
 * from the property definitions, and the name and definition node from the tool definitions. Where
 * definitions matter, a test writes both XML files into a data folder and loads it before it
 * constructs the objects, since the constructors take their defaults from the game data loaded by
 * then. Defaults outside the range of a saved record are pulled into it, which is confirmed by
 * writing the objects and reading them back.
 */
#include "LogicTestSupport.h"

#include "services/bytes/ByteBuffer.h"
#include "tests/support/GameDataFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace logictest;

namespace {

// The definitions of the logic objects as a data folder gives them: the trigger and event kinds of
// "tools.xml" and the property defaults of "object_properties.xml".
const char kTools[] = R"(<tools>
  <triggers>
    <hit gfx="trigger-hit.png" collision="trigger-hit"/>
    <interval gfx="trigger-interval.png" collision="trigger-interval"/>
    <input gfx="" collision="trigger-input"/>
  </triggers>
  <events>
    <mover gfx="event-mover.png" collision="event-mover"/>
    <gameLogic gfx="event-gamelogic.png"/>
  </events>
</tools>)";

std::string properties(const std::string& rows) {
    return "<properties><logic>" + rows + "</logic></properties>";
}

struct LogicDefaultsTest : ::testing::Test {
    // A data folder of its own for each load.
    void load(const std::string& propertyRows) {
        folder.reset();
        folder.emplace();
        folder->write("tools.xml", kTools);
        folder->write("object_properties.xml", properties(propertyRows));
        ASSERT_TRUE(folder->load()) << GameData::instance()->loadError();
    }
    std::optional<GameDataFolder> folder;
};

// Properties 73 to 75 supply the three bits of side A's mask, so 1, 0, 1 gives 1 + 4 = 5; 77 to 79
// do the same for side B, where 0, 1, 0 gives 2. The default 12.9 loses its fraction and becomes
// 12.
TEST_F(LogicDefaultsTest, TriggersTakeTheirDefaultsFromThePropertyDefinitions) {
    load(R"(<property id="73" default="1"/><property id="74" default="0"/><property id="75" default="1"/>
            <property id="77" default="0"/><property id="78" default="1"/><property id="79" default="0"/>
            <property id="122" default="0"/>
            <property id="93" default="45"/><property id="94" default="12.9"/>
            <property id="95" default="1"/><property id="96" default="4"/>
            <property id="355" default="2"/>)");
    TriggerHit hit;
    EXPECT_EQ(hit.sideMasks[0], 5); // avatars and static obstacles
    EXPECT_EQ(hit.sideMasks[1], 2); // dynamic obstacles
    EXPECT_FALSE(hit.fireOnce);
    TriggerInterval interval;
    EXPECT_EQ(interval.interval, 45);
    EXPECT_EQ(interval.initialDelay, 12); // taken as an integer
    EXPECT_TRUE(interval.limitFiring);
    EXPECT_EQ(interval.maxCount, 4);
    TriggerInput input;
    EXPECT_EQ(input.player, 2);
}

// The interval has a floor of 1 and the player stays within 0 to 3: -30 becomes 1 and 7 becomes 3.
// Text that is no usable number still ends in range, nan at 1 and 1e30 at 3.
TEST_F(LogicDefaultsTest, DefaultsThatNoRecordCouldHoldAreKeptInRange) {
    struct Case {
        const char* name;
        const char* rows;
        int32_t interval, player;
    } cases[] = {
        {"no definitions", "", 1, 0},
        {"interval 0, player 7", R"(<property id="93" default="0"/><property id="355" default="7"/>)", 1, 3},
        {"negative", R"(<property id="93" default="-30"/><property id="355" default="-1"/>)", 1, 0},
        {"not numbers", R"(<property id="93" default="nan"/><property id="355" default="1e30"/>)", 1, 3},
    };
    for (const Case& c : cases) {
        load(c.rows);
        TriggerInterval interval;
        TriggerInput input;
        EXPECT_EQ(interval.interval, c.interval) << c.name;
        EXPECT_EQ(input.player, c.player) << c.name;
        // What the defaults make, a reader takes back.
        ByteBuffer record;
        // Both records go into one buffer, input first, so the reads below must keep that order.
        // Each has to return 0, which an interval of 0 or a player of 4 would not.
        ASSERT_EQ(input.writeSignalRecord(record, {}), 0);
        ASSERT_EQ(interval.writeSignalRecord(record, {}), 0);
        ByteBuffer reading(record.data(), record.size());
        TriggerInput readInput;
        TriggerInterval readInterval;
        EXPECT_EQ(readInput.readSignalRecord(42, reading, {}, {}), 0) << c.name;
        EXPECT_EQ(readInterval.readSignalRecord(42, reading, {}, {}), 0) << c.name;
    }
}

TEST_F(LogicDefaultsTest, NamesAndDefinitionsComeFromTheToolDefinitions) {
    load("");
    TriggerHit hit;
    TriggerInterval interval;
    TriggerInput input;
    Event mover(6);
    Event gameLogic(8);
    Event camera(3);
    EXPECT_EQ(hit.name(), "trigger-hit.png");
    EXPECT_EQ(interval.name(), "trigger-interval.png");
    EXPECT_EQ(input.name(), "") << "an empty gfx";
    EXPECT_EQ(mover.name(), "event-mover.png");
    EXPECT_EQ(gameLogic.name(), "event-gamelogic.png");
    EXPECT_EQ(camera.name(), "") << "no definition";
    EXPECT_EQ(camera.definition, nullptr);
    ASSERT_NE(mover.definition, nullptr);
    EXPECT_STREQ(xmlTextAttribute(mover.definition, "collision"), "event-mover");
}

// An event with runsOnSignal false acts on the ticks instead of waiting for a signal; the
// constructor chooses that for kinds 1, 6 and 7. Kind 9 is left out of the check.
TEST_F(LogicDefaultsTest, OnlyScalerMoverAndRotatorActEveryTick) {
    for (int32_t kind = 0; kind <= 10; ++kind) {
        if (kind == 9) {
            continue;
        }
        Event event(kind);
        EXPECT_EQ(event.runsOnSignal, kind != 1 && kind != 6 && kind != 7) << "kind " << kind;
    }
}

} // namespace
