#pragma once

#include <cstddef>
#include <string>

struct LeaderboardRow;

// Texts of the statistics and leaderboard screens that come from outside the code: formats from the
// localisation table and player names from the store platform.

// The format with the one number put in. The format must hold exactly one conversion of the kind
// ('d' for an integer, 'f' for a floating-point value; flags, width and precision allowed) besides
// "%%"; any other format (none, two, a string conversion) is replaced by the fallback, so a damaged
// table can never make the formatter read what was not passed.
std::string formatOneNumber(const std::string& format, char kind, double value, const char* fallback);

// A player name as it may be shown: at most maxCharacters characters of valid UTF-8 (an invalid
// sequence becomes '?'; control characters are dropped), cut at a character boundary.
std::string displayablePlayerName(const char* name, size_t maxBytes, size_t maxCharacters);

// The name a leaderboard row shows: the row's name through displayablePlayerName, or, for the
// player's own row when the platform gave it no name, the localised "LEADERBOARD_YOU".
std::string leaderboardRowName(const LeaderboardRow& row, bool own, size_t maxCharacters);
