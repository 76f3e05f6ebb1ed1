#pragma once

#include <cstddef>
#include <string>

// The rules for names that come from the network and reach a file name or a label of the community
// screens.
namespace communitynames {

// Whether a name from the network may name a file of the cache folder: 1 to 64 of A-Z, a-z, 0-9,
// '_' and '-'.
bool isSafeFileStem(const std::string& name);
// The cached picture of a feed, "<filter name>_0.jpg"; empty when the filter name may not name a
// file. Every writer and reader of these pictures goes through it.
std::string cachedPictureName(const std::string& filterName);
// A name from the network as a title: valid UTF-8 kept as it is up to maxBytes (cut at a
// character's start), anything invalid replaced by '?'.
std::string boundedTitle(const std::string& text, size_t maxBytes = 64);
// The same into `out`, whose room is kept: a text shown anew every frame allocates nothing once the
// room is large enough.
void boundedTitle(const std::string& text, size_t maxBytes, std::string& out);

// The game-mode bit a news item's feed filter names: 4 single player ("SP", "singleplayer"), else
// 8 co-op ("COOP", "coop"), else 16 multiplayer ("MP", "multiplayer"); 0 when it names none.
int newsFilterBits(const std::string& filter);

} // namespace communitynames
