// The level files of the editor's tests (tests/fixtures/editor/, written by level-make) read back
// through the game's reader with the sample data set's definitions hold what those tests rely on.
#include "engine/core/files/FileUtils.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/logic/EventWorld.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/objects/obstacles/ObstacleDefinition.h"
#include "game/player/Avatar.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/physics/ShapeCache.h"
#include "game/world/sim/GameRegistration.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameData.h"

#include "tests/support/SampleDawnDefinitions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// A file that can't be opened gives an empty vector rather than an error, because the iterator
// over a failed stream equals the end iterator at once. Tests therefore assert that the result
// isn't empty before they parse it, so that a missing fixture is reported as such and not as a
// load failure.
std::vector<uint8_t> fixture(const std::string& name) {
    std::ifstream in(std::string(QUILLOW_FIXTURES) + "/editor/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int32_t countOfType(const World& world, int32_t type) {
    int32_t count = 0;
    for (const q::GameObject* object : world.m_levelObjects) {
        count += object->typeId() == type ? 1 : 0;
    }
    return count;
}

class EditorFixturesTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body but still run TearDown, so the
    // unload also follows a load that returned false.
    void SetUp() override { ASSERT_TRUE(loadSampleDawnDefinitions(std::string(QUILLOW_SAMPLE_DATA))); }
    void TearDown() override { unloadSampleDawnDefinitions(); }
};

// The basic level: three checkpoints (start, middle, end) with the end point and both border
// markers, four obstacles of which two overlap and two form the one object group, the neutral
// player's avatar beside player 0's, and objects on five layers.
TEST_F(EditorFixturesTest, TheBasicLevelHoldsTheEditorsCases) {
    const std::vector<uint8_t> file = fixture("basic.dat");
    ASSERT_FALSE(file.empty());
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo());
    // The player has to be set up for the ownership check near the end, which goes through the
    // active players after a reset. The other tests never look at avatars and leave this out.
    world.setupSinglePlayer(0);
    ByteBuffer bytes(file.data(), file.size());
    ASSERT_EQ(world.m_level->load(bytes, false), 0);
    EXPECT_EQ(world.m_level->name(), "BASIC");
    EXPECT_EQ(world.levelInfo()->timeOfDay(), TimeOfDay::Dawn);

    ASSERT_EQ(world.checkpoints().list().size(), 3u);
    std::vector<int32_t> roles;
    for (const q::GameObject* object : world.checkpoints().list()) {
        // The static cast relies on the checkpoint list holding nothing but checkpoints. The
        // template test below checks this with a dynamic cast.
        roles.push_back(static_cast<const q::Checkpoint*>(object)->role);
    }
    // Comparing vectors pins the order as well as the roles: the same three checkpoints listed as
    // middle, start, end would fail.
    EXPECT_EQ(roles, (std::vector<int32_t>{q::Checkpoint::Start, q::Checkpoint::Middle, q::Checkpoint::End}));
    EXPECT_NE(world.checkpoints().endPoint(), nullptr);
    EXPECT_NE(world.checkpoints().borderLeft(), nullptr);
    EXPECT_NE(world.checkpoints().borderRight(), nullptr);

    // Fatal on purpose, since the checks below index obstacles 0 to 3. Those indices follow the
    // order of the level's object list, so reordering the fixture's obstacles changes which pair
    // is compared.
    ASSERT_EQ(countOfType(world, q::ObjectType::Obstacle), 4);
    std::vector<const q::GameObject*> obstacles;
    for (const q::GameObject* object : world.m_levelObjects) {
        if (object->typeId() == q::ObjectType::Obstacle) {
            obstacles.push_back(object);
        }
    }
    // The slab's right half lies under the crate.
    const q::Position slab = obstacles[0]->placementPosition();
    const q::Position crate = obstacles[1]->placementPosition();
    // The bound is strict and applies to each axis alone: offsets of 0.9 on both axes pass, while
    // 1.0 on either one fails.
    EXPECT_LT(std::abs(slab.x - crate.x), 1.0f);
    EXPECT_LT(std::abs(slab.y - crate.y), 1.0f);

    ASSERT_EQ(world.m_groups->groups().size(), 1u);
    const std::vector<q::GameObject*>& members = world.m_groups->groups()[0]->members();
    // Pointers are compared, so the group must hold these very objects, in this order, and not
    // merely equal ones. The const casts only match the element type of the member list; nothing
    // is modified through them.
    EXPECT_EQ(members, (std::vector<q::GameObject*>{const_cast<q::GameObject*>(obstacles[2]),
                                                    const_cast<q::GameObject*>(obstacles[3])}));

    // Player 0's avatar comes with the start of an attempt, at the start checkpoint.
    world.reset(ResetNewAttempt);
    // Avatars are gathered from the world's list and from each active player's. The set counts an
    // avatar found in both just once.
    std::set<const q::GameObject*> avatars(world.m_avatars.begin(), world.m_avatars.end());
    for (const Player* player : world.m_activePlayers) {
        avatars.insert(player->avatars.begin(), player->avatars.end());
    }
    // A multiset keeps repeated owners, so a second avatar for player 0 would give {0, 0, 4} and
    // fail, where a plain set would hide it. It also sorts the indices, which makes the result
    // independent of the pointer order in the set above. An avatar without a player counts as -1.
    std::multiset<int32_t> owners;
    for (const q::GameObject* object : avatars) {
        const Player* player = static_cast<const q::Avatar*>(object)->player;
        owners.insert(player ? player->index : -1);
    }
    EXPECT_EQ(owners, (std::multiset<int32_t>{0, 4}));

    std::set<int32_t> layers;
    for (const q::GameObject* object : world.m_levelObjects) {
        layers.insert(object->layer());
    }
    // Equality works both ways: an object on a sixth layer fails just as an unused layer does.
    EXPECT_EQ(layers, (std::set<int32_t>{0, 2, 7, 8, 9}));
}

// The game-logic level: one game-logic event (event kind 8) whose action is 8, an achievement award.
TEST_F(EditorFixturesTest, TheGameLogicLevelHoldsAnAchievementEvent) {
    const std::vector<uint8_t> file = fixture("game-logic.dat");
    ASSERT_FALSE(file.empty());
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo());
    ByteBuffer bytes(file.data(), file.size());
    ASSERT_EQ(world.m_level->load(bytes, false), 0);
    std::vector<const q::SignalSystem::EventGameLogic*> events;
    for (const q::GameObject* object : world.m_levelObjects) {
        if (const auto* event = dynamic_cast<const q::SignalSystem::EventGameLogic*>(object)) {
            events.push_back(event);
        }
    }
    // Must stop the test on a mismatch, because the next two checks read the first element.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->kind(), 8);
    EXPECT_EQ(events[0]->mode, 8);
    EXPECT_EQ(world.checkpoints().list().size(), 2u);
    EXPECT_NE(world.checkpoints().endPoint(), nullptr);
}

// The editor's templates (editor_templates.xml) merge whole in every mode: their checkpoints have the
// further players' starts when the level's mode has them. A template with a chunk cut short (its
// obstacle chunk a byte shorter than its records) fails and leaves nothing of itself in the level.
TEST_F(EditorFixturesTest, EachTemplateMergesWholeInEveryModeAndADamagedOneLeavesNothing) {
    const std::string resources = QUILLOW_SAMPLE_DATA;
    std::ifstream list(resources + "/editor_templates.xml");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>());
    const size_t foregrounds = text.find("<foregrounds>");
    // Without this stop a missing tag would leave the largest possible offset, and every template
    // would pass for a background.
    ASSERT_NE(foregrounds, std::string::npos);
    struct Template {
        std::string name;
        bool background;
    };
    std::vector<Template> templates;
    const std::regex entry("file=\"([^\"]+)\"");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), entry); it != std::sregex_iterator();
         ++it) {
        // An entry's section follows from its offset: with the tag at 400, a match at 120 is a
        // background and one at 650 a foreground.
        templates.push_back({(*it)[1].str(), static_cast<size_t>(it->position()) < foregrounds});
    }
    // Keeps the loop below from passing on an empty list if the pattern stops matching.
    ASSERT_GE(templates.size(), 10u);
    auto merge = [](World& world, const std::vector<uint8_t>& file, bool background) {
        ByteBuffer bytes(file.data(), file.size());
        return background ? LevelFile::loadBackgroundTemplate(world, bytes)
                          : LevelFile::loadForegroundTemplate(world, bytes);
    };
    std::vector<uint8_t> damaged;
    for (const Template& t : templates) {
        std::ifstream in(resources + "/editor/templates/" + t.name, std::ios::binary);
        const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        ASSERT_FALSE(file.empty()) << t.name;
        for (int32_t mode : {0, 1, 2}) {
            SCOPED_TRACE(t.name + ", mode " + std::to_string(mode));
            NullWorldRenderer renderer;
            World world(nullptr, &renderer, new LevelInfo());
            // The mode is set before the merge, since the starts checked below depend on it.
            world.levelInfo()->setMode(gameModeFrom(mode));
            ASSERT_EQ(merge(world, file, t.background), 0);
            for (q::GameObject* object : world.checkpoints().list()) {
                const auto* checkpoint = dynamic_cast<const q::Checkpoint*>(object);
                ASSERT_NE(checkpoint, nullptr);
                if (checkpoint->role != q::Checkpoint::End) {
                    EXPECT_EQ((checkpoint->multiplayerStarts[0] != nullptr), mode != 0);
                }
            }
            if (t.name == "foreground_course.dat" && mode == 0) {
                // Written out whole, then its obstacle chunk cut a byte short.
                ByteBuffer whole;
                ASSERT_EQ(LevelFile::save(world, world.m_levelObjects, whole, false), 0);
                damaged.assign(whole.data(), whole.data() + whole.size());
                // Walks the chunks from byte 27. Each has a 10-byte header with the tag at offset
                // 0 and the payload length at offset 6, so a chunk at 27 with length 50 is
                // followed by one at 27 + 10 + 50 = 87.
                for (size_t at = 27; at + 10 <= damaged.size();) {
                    int32_t length = 0;
                    std::memcpy(&length, damaged.data() + at + 6, 4);
                    if (std::memcmp(damaged.data() + at, "TSBO", 4) == 0) {
                        --length;
                        std::memcpy(damaged.data() + at + 6, &length, 4);
                        // With that same chunk the stored length becomes 49 and byte 27 + 10 + 49
                        // = 86, the last of the payload, goes. The next header moves down to 86,
                        // where the new length points, so later chunks stay readable and only the
                        // records inside this one fall short.
                        damaged.erase(damaged.begin() + static_cast<std::ptrdiff_t>(at + 10 + length));
                        break;
                    }
                    at += 10 + static_cast<size_t>(length);
                }
                // Proves that the tag was found and a byte removed; otherwise the loop below would
                // be fed an intact file.
                ASSERT_LT(damaged.size(), whole.size());
            }
            world.clearObjects(false);
        }
    }
    for (bool background : {true, false}) {
        for (int32_t mode : {0, 1, 2}) {
            SCOPED_TRACE(std::string(background ? "background" : "foreground") + ", mode " +
                         std::to_string(mode));
            NullWorldRenderer renderer;
            World world(nullptr, &renderer, new LevelInfo());
            world.levelInfo()->setMode(gameModeFrom(mode));
            // The damaged data comes from a foreground saved in mode 0, yet both loaders must
            // refuse it with 1 in each mode.
            EXPECT_EQ(merge(world, damaged, background), 1);
            EXPECT_TRUE(world.m_allObjects.empty()) << world.m_allObjects.size() << " objects stayed";
            EXPECT_TRUE(world.checkpoints().list().empty());
        }
    }
}

} // namespace
