#pragma once

#include <cstdint>
#include <string>
#include <vector>

class World;
struct Player;

// The standings of a multiplayer match as the result screen and the pause menu show them, and the
// values of a player's round that the result pages show.

// Whether the round just played is the match's last.
bool isLastMatchRound(const World& world);

// The header of the standings: "MP_END_RESULTS" after the last round, otherwise "MP_STANDINGS"
// with the rounds played (this one counted) and the match's rounds put in for its numbers.
std::string matchStandingsHeader(const World& world);

// A translated text with whole numbers put in for its "%d" (or "%i") conversions, in order; "%%"
// is a percent sign, and anything else, conversions past the numbers given included, stays as it
// is, so that no text of a translation can read past them.
std::string formatWholeNumbers(const std::string& text, const std::vector<int32_t>& numbers);

// The active players in standings order (by total, ties to the better standings position), and in
// the order of the totals before this round.
std::vector<Player*> playersByScore(const World& world);
std::vector<Player*> playersByNetScore(const World& world);

// The round's points of a player: placing points, goal bonus and clone bonus.
int32_t roundPoints(const Player& player);
