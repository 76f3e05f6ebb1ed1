/*
 * Derives match standings from the world's round counters and active players: a header text, two
 * player orders and a player's round points. The header goes through the number formatter except
 * after the last round. Both orders copy the non-null player pointers into a new vector, so
 * sorting leaves the world's own list as it was.
 */
#include "menus/result/MatchResultTexts.h"

#include "game/world/core/World.h"
#include "game/world/sim/Players.h"
#include "services/localisation/Localisation.h"

#include <algorithm>

bool isLastMatchRound(const World& world) {
    return world.multiplayerRoundNumber() >= world.multiplayerRoundCount();
}

std::string matchStandingsHeader(const World& world) {
    if (isLastMatchRound(world)) {
        return localizedText("MP_END_RESULTS");
    }
    return formatWholeNumbers(localizedText("MP_STANDINGS"),
                              {world.multiplayerRoundNumber(), world.multiplayerRoundCount()});
}

std::string formatWholeNumbers(const std::string& text, const std::vector<int32_t>& numbers) {
    std::string out;
    out.reserve(text.size() + 8);
    size_t next = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A '%' at the very end is copied as it is, which also keeps text[i + 1] in range.
        if (c != '%' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const char kind = text[i + 1];
        if (kind == '%') {
            out += '%';
            ++i;
        } else if ((kind == 'd' || kind == 'i') && next < numbers.size()) {
            out += std::to_string(numbers[next++]);
            ++i;
        } else {
            // Copies just the '%'; the next pass copies the character after it.
            out += c;
        }
    }
    return out;
}

std::vector<Player*> playersByScore(const World& world) {
    std::vector<Player*> players;
    for (Player* player : world.m_activePlayers) {
        if (player) {
            players.push_back(player);
        }
    }
    // Stable, so players the comparison finds equal keep their order from m_activePlayers.
    std::stable_sort(players.begin(), players.end(), comparePlayersByScore);
    return players;
}

std::vector<Player*> playersByNetScore(const World& world) {
    std::vector<Player*> players;
    for (Player* player : world.m_activePlayers) {
        if (player) {
            players.push_back(player);
        }
    }
    std::stable_sort(players.begin(), players.end(), comparePlayersByNetScore);
    return players;
}

int32_t roundPoints(const Player& player) {
    return player.placementPoints + player.finishBonus + player.clonesSaved;
}
