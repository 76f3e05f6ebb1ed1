/*
 * Builds a world that draws nothing and checks how slot choices become players, how shared names
 * are told apart, how awarded clones are split and how the rankings order players. The tests fill
 * the world through one of its setup methods and then read its active players. Several run their
 * whole case table on one world, so a setup has to replace the players left by the one before. The
 * ranking test needs no world state and compares bare players.
 */
#include "game/world/sim/Players.h"
#include "game/world/core/WorldRenderer.h"
#include "tests/support/GameDataFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

class PlayersTest : public ::testing::Test {
protected:
    void SetUp() override { world = std::make_unique<World>(nullptr, &renderer, new LevelInfo()); }
    NullWorldRenderer renderer;
    // Declared after the renderer, whose address it is given, so that it is destroyed first.
    std::unique_ptr<World> world;
};

TEST_F(PlayersTest, SetupFromSlots) {
    // The position in the arrays is the slot, and avatar -1 leaves it empty. Slots 1 and 3 are
    // taken here, so the active players stand at positions 0 and 1 but keep the indices 1 and 3.
    const int32_t avatars[4] = {-1, 2, -1, 0};
    const int32_t devices[4] = {-1, 7, -1, 3};
    const int32_t second[4] = {-1, 1, -1, 2};
    world->setupPlayers(avatars, devices, second);
    ASSERT_EQ(world->m_activePlayers.size(), 2u);
    EXPECT_EQ(world->m_activePlayers[0]->index, 1);
    EXPECT_EQ(world->m_activePlayers[0]->avatarId, 2);
    EXPECT_EQ(world->m_activePlayers[0]->deviceId, 7);
    EXPECT_EQ(world->m_activePlayers[1]->index, 3);
    EXPECT_EQ(world->m_activePlayers[1]->avatarId, 0);
    ASSERT_EQ(world->m_players.size(), 3u);
    EXPECT_EQ(world->m_players.back().index, 4);
    // The answer is the position in m_players, not the player's own index, which is 4.
    EXPECT_EQ(world->indexOfPlayer(&world->m_players.back()), 2)
        << "the neutral player comes after the active ones";
    EXPECT_EQ(world->playerOrder().size(), 2u);

    // A second setup replaces the first. Avatars are dealt by position here, so the third player
    // gets avatar 2.
    world->setupPlayersInOrder(3);
    ASSERT_EQ(world->m_activePlayers.size(), 3u);
    EXPECT_EQ(world->m_activePlayers[2]->avatarId, 2);
    EXPECT_EQ(world->indexOfPlayer(nullptr), -1);
}

// Each player carries his character's name; players who share a character are numbered apart in the
// order of their slots, whatever slots lie between them.
TEST_F(PlayersTest, PlayersWhoShareACharacterGetNamesOfTheirOwn) {
    // The world already exists when the names are loaded, so a name has to be looked up at player
    // setup or later, not when the world is made.
    GameDataFolder data;
    data.write("avatars.xml", "<avatars><avatar id=\"0\" name=\"PIP\"/><avatar id=\"4\" name=\"FINCH\"/>"
                              "<avatar id=\"5\" name=\"LARK\"/></avatars>");
    ASSERT_TRUE(data.load());
    struct Case {
        int32_t avatars[4];
        // The first player with a character keeps the plain name and numbering starts at 2. Empty
        // slots yield no entry: {4, -1, 4, -1} gives two names.
        std::vector<std::string> names;
    } cases[] = {
        {{0, 4, 5, 5}, {"PIP", "FINCH", "LARK", "LARK 2"}},
        {{5, 0, 5, 5}, {"LARK", "PIP", "LARK 2", "LARK 3"}},
        {{4, -1, 4, -1}, {"FINCH", "FINCH 2"}},
        {{0, 4, -1, -1}, {"PIP", "FINCH"}},
    };
    const int32_t none[4] = {-1, -1, -1, -1};
    for (const Case& c : cases) {
        world->setupPlayers(c.avatars, none, none);
        std::vector<std::string> names;
        for (const Player* player : world->m_activePlayers)
            names.push_back(player->avatarName);
        EXPECT_EQ(names, c.names);
    }
}

// Single play: player 0 alone, with the avatar of the pack, on no device.
TEST_F(PlayersTest, SinglePlayerTakesThePacksAvatar) {
    // Pack and avatar numbers are not the same: pack 2 gives avatar 3 and pack 3 gives avatar 2,
    // while packs 0, 1 and 7 all give avatar 0.
    const int32_t cases[][2] = {{0, 0}, {1, 0}, {2, 3}, {3, 2}, {7, 0}}; // pack, avatar
    for (const auto& [pack, avatar] : cases) {
        SCOPED_TRACE(pack);
        // Starts from the opposite state, four players in multiplayer, so that the checks below
        // hold only if the single setup changes the mode and drops the other three.
        world->levelInfo()->setMode(GameMode::Multiplayer);
        world->setupPlayersInOrder(4);
        world->setupSinglePlayer(pack);
        EXPECT_EQ(world->levelInfo()->mode(), GameMode::SinglePlayer);
        ASSERT_EQ(world->m_activePlayers.size(), 1u);
        EXPECT_EQ(world->m_activePlayers[0]->index, 0);
        EXPECT_EQ(world->m_activePlayers[0]->avatarId, avatar);
        EXPECT_EQ(world->m_activePlayers[0]->deviceId, -1);
    }
}

// Records the pending clones per player index.
class Spawner : public CloneSpawner {
public:
    explicit Spawner(Player* player) : m_player(player) {}
    Player* spawnerPlayer() override { return m_player; }
    // Several awards to one player add up. An award of 0 would still leave an entry, and the map
    // would then differ from the expected one.
    void addPendingClones(Player* player, int32_t count) override { pending[player->index] += count; }
    std::map<int32_t, int32_t> pending;

private:
    Player* m_player;
};

TEST_F(PlayersTest, CloneAwards) {
    struct Case {
        int32_t mode;
        int32_t players;
        int32_t taker;   // position among the active players
        int32_t without; // position of a player without avatars, -1 none
        int32_t count;
        // A super clone of 10 is shared, with the taker getting what the others leave: with four
        // players they get 2 each and the taker 10 - 6 = 4. With two the other gets 4 and the
        // taker 6, so it is no even split.
        std::map<int32_t, int32_t> pending;
    } cases[] = {
        {0, 2, 0, 1, 3, {{0, 3}}},                   // outside co-op all go to the taker
        {2, 3, 1, -1, 10, {{0, 3}, {1, 4}, {2, 3}}}, // super clone, three players
        {2, 4, 0, -1, 10, {{0, 4}, {1, 2}, {2, 2}, {3, 2}}},
        {2, 2, 1, -1, 10, {{0, 4}, {1, 6}}},
        {2, 3, 0, 2, 3, {{0, 2}, {2, 1}}}, // one to the player without avatars first
        {2, 3, 0, 2, 1, {{2, 1}}},         // and none left for the taker
        {2, 3, 0, -1, 3, {{0, 3}}},
    };
    // One object stands for everybody's avatar, since what matters here is whether a player has an
    // avatar.
    q::GameObject stand;
    for (const Case& c : cases) {
        world->levelInfo()->setMode(gameModeFrom(c.mode));
        world->setupPlayersInOrder(c.players);
        for (Player* player : world->m_activePlayers) {
            if (player->index != c.without) {
                player->avatars.push_back(&stand);
            }
        }
        Spawner spawner(world->m_activePlayers[static_cast<size_t>(c.taker)]);
        distributeCloneSpawns(*world, spawner, c.count);
        EXPECT_EQ(spawner.pending, c.pending) << "mode " << c.mode << " count " << c.count;
        for (Player* player : world->m_activePlayers) {
            // The avatar object ends with the test body while the world lives on until the fixture
            // goes, so no player may keep its address.
            player->avatars.clear();
        }
    }
}

TEST_F(PlayersTest, RankingOrders) {
    Player a, b;
    a.totalScore = b.totalScore = 40;
    a.rank = 1;
    b.rank = 0;
    // On equal scores the lower rank number goes first; a single point more, below, outweighs the
    // rank.
    EXPECT_TRUE(comparePlayersByScore(&b, &a));
    EXPECT_FALSE(comparePlayersByScore(&a, &b));
    a.totalScore = 41;
    EXPECT_TRUE(comparePlayersByScore(&a, &b));
    a.clonesSaved = 5; // 36 before this round against 40
    EXPECT_TRUE(comparePlayersByNetScore(&b, &a));

    q::GameObject fast, slow, never;
    const std::map<const q::GameObject*, double> times = {{&fast, 95.5}, {&slow, 120.0}, {&never, 0.0}};
    // An avatar without an entry makes at() throw, so a comparison that asks about a strange
    // object fails the test.
    auto finishTime = [&](const q::GameObject* avatar) { return times.at(avatar); };
    Player p95, p120, outEarly, outLate, fresh;
    // A time of 0.0 means not finished and must not count as the best: this player's time is 95.5,
    // not 0.0.
    p95.avatars = {&never, &fast};
    p120.avatars = {&slow};
    outEarly.eliminationTick = 100;
    outLate.eliminationTick = 900;
    outLate.avatars = {&never};
    fresh.eliminationTick = -1;
    struct Case {
        const Player* first;
        const Player* second;
    } before[] = {{&p95, &p120}, {&p120, &outLate}, {&outLate, &outEarly}, {&p120, &fresh}};
    // Finishers go by time, then come players without one, the later eliminated first (tick 900
    // before 100). Both directions are checked because a sort needs a strict order.
    for (const Case& c : before) {
        EXPECT_TRUE(comparePlayersByBestTime(c.first, c.second, finishTime));
        EXPECT_FALSE(comparePlayersByBestTime(c.second, c.first, finishTime));
    }
}

} // namespace
