#pragma once

#include "engine/core/math/Point.h"
#include "menus/community/CommunityNames.h"
#include "online/service/OnlineFeed.h"
#include "services/levels/GameMode.h"

#include <cstdint>
#include <string>
#include <vector>

class RandomGenerator;

// The feed list's rules that need no screen: which feeds of a reply are shown, where card i stands,
// the filter a feed opens with, the tabs of the modes and the cached picture's file name.
namespace communityfeed {

// The flags of feeds shown without levels of their own.
constexpr int32_t kLastPlayedFlag = 0x20;
constexpr int32_t kFavouritesFlag = 0x40;
constexpr int32_t kFilteredFlag = 4;

// Keeps the feeds that have levels; a feed without levels stays only as the last-played feed (its
// name starts "lastplayed") while recent levels of the mode exist, or as the favourites feed
// ("favourite") while liked levels exist, and then carries exactly that feed's flag.
void filterFeeds(std::vector<OnlineFeed>& feeds, bool hasRecentLevels, bool hasLikedLevels);

// Card i of width w in the two staggered rows, before a short strip is centred.
engine::Point cardPosition(int32_t index, float cardWidth, float safeLeft, float windowHeight);
// How far every card moves right so that a short strip stands in the middle: 0 when the strip's
// right edge plus 25 reaches the window's width (it scrolls then).
float centringShift(float rightEdge, float windowWidth);

// The filter bits a feed opens with: a plain feed takes its mode's bit (16 multiplayer, 8 co-op,
// 4 single player); a search or filtered feed keeps its own.
int32_t openingFilterBits(const OnlineFeed& feed, GameMode mode);

// The tab of a mode (single player 0, co-op 1, multiplayer 2) and back.
int32_t tabOfMode(GameMode mode);
GameMode modeOfTab(int32_t tab);
// The mode one tab to the left (button 13) or right (14); the same mode at either end.
GameMode previousTabMode(GameMode mode);
GameMode nextTabMode(GameMode mode);

// The rules for names from the network (menus/community/CommunityNames.h).
using communitynames::boundedTitle;
using communitynames::cachedPictureName;
using communitynames::isSafeFileStem;

// The decoration levels of the cards, and two different ones drawn from one generator.
const std::vector<int32_t>& decorationLevels();
// The sprite frame of a decoration level's picture ("menus/mp-level-thumb-%d.png"); the multiplayer
// sheets that hold these pictures are loaded first when the frame is not in the cache (the
// community comes up without the multiplayer screens that load them).
std::string decorationFrame(int32_t levelId);
void pickTwoDecorations(RandomGenerator& random, int32_t& first, int32_t& second);

} // namespace communityfeed
