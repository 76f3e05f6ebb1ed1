/*
 * Rebuilds the world's player list for a match, shares out clone awards and orders players for the
 * standings. setupPlayers rebuilds from three arrays with one entry per slot; setupPlayersInOrder
 * and setupSinglePlayer fill those arrays for it. Player pointers taken before a rebuild are stale
 * afterwards, because m_players is cleared and filled again. The neutral player, index 4, is added
 * last to m_players and not to m_activePlayers, so name numbering and co-op sharing pass it by.
 */
#include "game/world/sim/Players.h"

#include "services/gamedata/GameData.h"
#include "services/gamedata/XmlElements.h"
#include "services/localisation/Localisation.h"

namespace {

// The localised "name" of the avatar definition with the id in "avatars.xml"; empty without one.
std::string avatarDisplayName(int32_t avatarId) {
    GameData* data = GameData::instance();
    if (!data) {
        return {};
    }
    for (XmlNode* avatar = firstChildElement(rootElement(&data->avatarsDocument()), "avatar"); avatar;
         avatar = nextSiblingElement(avatar, "avatar")) {
        // An avatar element without an id reads as -1, which matches no request from setupPlayers,
        // since that skips negative ids.
        if (xmlIntAttribute(avatar, "id", -1) == avatarId) {
            const char* name = xmlTextAttribute(avatar, "name");
            return name ? localizedText(name) : std::string();
        }
    }
    return {};
}

} // namespace

void World::setupPlayers(const int32_t avatarIds[4], const int32_t deviceIds[4],
                         const int32_t secondValues[4]) {
    for (Player& player : m_players) {
        if (player.index == 4) {
            continue;
        }
        // Swapped into a local list, so the loop stays valid even if removeObject changes
        // player.avatars.
        ObjectList avatars;
        avatars.swap(player.avatars);
        for (q::GameObject* avatar : avatars) {
            removeObject(avatar, true);
        }
    }
    m_activePlayers.clear();
    m_players.clear();
    m_playerValues.clear();
    m_playerOrder.clear();
    // Reserved first: the active list points into m_players.
    m_players.reserve(5);
    for (int32_t slot = 0; slot < 4; ++slot) {
        if (avatarIds[slot] < 0) {
            continue;
        }
        Player& player = m_players.emplace_back();
        player.index = slot;
        player.avatarId = avatarIds[slot];
        player.deviceId = deviceIds[slot];
        player.secondValue = secondValues[slot];
        player.avatarName = avatarDisplayName(avatarIds[slot]);
        m_activePlayers.push_back(&player);
        m_playerValues.push_back(0);
        m_playerOrder.push_back(player.rank);
    }
    // Players who chose the same character are told apart in the standings: the second of them is
    // "<name> 2", the third "<name> 3".
    for (size_t i = 0; i < m_activePlayers.size(); ++i) {
        const std::string& name = m_activePlayers[i]->avatarName;
        int32_t sharers = 1;
        // Only later players are renamed, so name stays unchanged while the loop uses it. Three
        // players called Bo become Bo, Bo 2 and Bo 3 in the first pass; the next pass finds no
        // match, as Bo 3 differs from Bo 2. Empty names stay empty.
        for (size_t j = i + 1; j < m_activePlayers.size() && !name.empty(); ++j) {
            if (m_activePlayers[j]->avatarId == m_activePlayers[i]->avatarId &&
                m_activePlayers[j]->avatarName == name) {
                m_activePlayers[j]->avatarName = name + " " + std::to_string(++sharers);
            }
        }
    }
    Player& neutral = m_players.emplace_back();
    neutral.index = 4;
    neutral.avatarId = 0;
}

void World::setMatch(std::vector<int32_t> levels, int32_t roundsPerLevel) {
    m_match.set(std::move(levels), roundsPerLevel);
}

void World::setupPlayersInOrder(int32_t count) {
    int32_t avatarIds[4] = {-1, -1, -1, -1};
    const int32_t none[4] = {-1, -1, -1, -1};
    for (int32_t i = 0; i < count && i < 4; ++i) {
        avatarIds[i] = i;
    }
    setupPlayers(avatarIds, none, none);
}

void World::setupSinglePlayer(int32_t packId) {
    if (m_levelInfo) {
        m_levelInfo->setMode(GameMode::SinglePlayer);
    }
    const int32_t avatarIds[4] = {packId == 2 ? 3 : packId == 3 ? 2 : 0, -1, -1, -1};
    const int32_t none[4] = {-1, -1, -1, -1};
    setupPlayers(avatarIds, none, none);
}

// Compares addresses, so the result is a position in m_players, not player->index: with two active
// players the neutral one is at 2, though its index is 4. Null gives -1.
int32_t World::indexOfPlayer(const Player* player) const {
    for (size_t i = 0; i < m_players.size(); ++i) {
        if (&m_players[i] == player) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

void distributeCloneSpawns(World& world, CloneSpawner& spawner, int32_t count) {
    Player* taker = spawner.spawnerPlayer();
    const bool coop = world.levelInfo() && world.levelInfo()->mode() == GameMode::Coop;
    if (!coop || !taker || taker->index == 4) {
        spawner.addPendingClones(taker, count);
        return;
    }
    if (count == 10) {
        const size_t players = world.m_activePlayers.size();
        // The shares add up to ten for two to four players: 6 + 4, 4 + 3 + 3 and 4 + 2 + 2 + 2.
        const int32_t mine = players >= 3 ? 4 : 6;
        const int32_t others = players >= 4 ? 2 : (players == 3 ? 3 : 4);
        for (Player* player : world.m_activePlayers) {
            spawner.addPendingClones(player, player == taker ? mine : others);
        }
        return;
    }
    bool gaveAny = false;
    for (Player* player : world.m_activePlayers) {
        if (player->avatars.empty()) {
            spawner.addPendingClones(player, 1);
            gaveAny = true;
        }
    }
    // The taker's share drops by one however many players were given a clone: with a count of 5
    // and two players without avatars, each of them gets 1 and the taker 4.
    if (!gaveAny) {
        spawner.addPendingClones(taker, count);
    } else if (count >= 2) {
        spawner.addPendingClones(taker, count - 1);
    }
}

bool comparePlayersByScore(const Player* a, const Player* b) {
    if (a->totalScore != b->totalScore) {
        return a->totalScore > b->totalScore;
    }
    return a->rank < b->rank;
}

bool comparePlayersByNetScore(const Player* a, const Player* b) {
    auto net = [](const Player* p) {
        return p->totalScore - p->clonesSaved - p->finishBonus - p->placementPoints;
    };
    if (net(a) != net(b)) {
        return net(a) > net(b);
    }
    return a->rank < b->rank;
}

bool comparePlayersByBestTime(const Player* a, const Player* b, const FinishTimeOf& finishTime) {
    // Whether a time was found is kept apart from the value, so that an elimination tick of -1 (a
    // player before its first start) does not pass for a finishing time.
    struct Value {
        bool finished = false;
        double value = 0.0;
    };
    auto valueOf = [&](const Player* p) {
        Value v;
        for (const q::GameObject* avatar : p->avatars) {
            const double t = finishTime(avatar);
            if (t > 0.0 && (!v.finished || t < v.value)) {
                v = {true, t};
            }
        }
        if (!v.finished) {
            // Negated so that the smaller-first test below puts the later elimination ahead: ticks
            // 300 and 200 become -300 and -200, and -300 comes first.
            v.value = -static_cast<double>(p->eliminationTick);
        }
        return v;
    };
    const Value va = valueOf(a);
    const Value vb = valueOf(b);
    if (va.finished != vb.finished) {
        return va.finished;
    }
    // Equal values give false in both directions; unlike the other two tests, this one does not
    // fall back on rank.
    return va.value < vb.value;
}
