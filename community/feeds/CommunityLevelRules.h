#pragma once

#include "engine/core/math/Point.h"
#include "online/service/OnlineFeed.h"
#include "online/service/OnlineLevel.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CommunityProgress;
class RandomGenerator;

// The rules of a feed's level page and its level cards that need no screen: the stars of a rating,
// the marks a card shows for the player's progress, where card i stands, how many cards the pool
// holds, which page of levels to ask next and how a page joins the levels already shown, and the
// search's text and hit lists.
namespace communitylevels {

// A rating (0..1, below 0 when not rated) as half stars, 0 to 10: the rating × 4 + 1 stars, the
// rest of a star shown as half a star from a quarter on and as a whole one from three quarters.
// None for a rating below 0 or not a number; five stars from 1 on.
int32_t ratingHalfStars(float rating);
// How much of star k (1 to 5) shows for that many half stars: 1 whole, 0.5 its left half, 0 hidden.
float starFraction(int32_t halfStars, int32_t star);

// What a level's card shows of the player's progress, keyed by the level's service id.
struct CardMarks {
    bool played = false;
    // The progress panel with its clone count ("0" until completed).
    bool panelShown = false;
    std::string cloneText;
    bool notPlayedMark = false;
    bool cleanMark = false;
    bool favouriteBadge = false;
    // The level changed since the version played: its time stamp text has exactly 19 characters and
    // is not the one the progress keeps.
    bool updatedBadge = false;
};
CardMarks cardMarks(const CommunityProgress& progress, const OnlineLevel& level);

// Cards of the level strip, all as wide as this.
constexpr float kCardWidth = 200.0f;
// Card i in the strip's two staggered rows (narrow design: extra height 0 or less).
engine::Point cardPosition(int32_t index, float safeLeft, float windowHeight, bool narrowDesign);
// How many cards the pool holds for a list of levels: those whose left edge lies within three
// window widths, and never more than there are levels.
int32_t poolCardCount(int32_t levelCount, float safeLeft, float windowWidth);
// The width of the strip holding that many levels.
float stripWidth(int32_t levelCount, float safeLeft, float windowWidth);

// The game mode a feed's filter bits name: 4 single player (0), 8 co-op (2), otherwise
// multiplayer (1).
GameMode modeOfFilterBits(int32_t filterBits);

constexpr int32_t kLastPlayedFlag = 0x20;
constexpr int32_t kFavouritesFlag = 0x40;
constexpr int32_t kFirstPageAmount = 30;
constexpr int32_t kNextPageAmount = 20;
// Paging ends once the list holds this many levels.
constexpr int32_t kMostLevels = 1000;

// A page of a feed to ask the level service for.
struct PageRequest {
    bool send = false;
    int32_t amount = 0;
    std::vector<std::string> levelIds;
    std::string startId;
    // No page follows this one (or none is asked at all).
    bool lastPage = false;
};
// The first page: 30 levels of a plain feed; the recent or liked levels' short ids (at most 30) of
// a last-played or favourites feed. A search asks nothing: its hits are at hand.
PageRequest firstPageRequest(const OnlineFeed& feed, const CommunityProgress& progress);
// The page after the levels shown: 20 from the last level on for a plain feed, the next liked ids
// for a favourites feed, nothing for a last-played or search feed, nor with no levels or 1000 of
// them (lastPage set then).
PageRequest nextPageRequest(const OnlineFeed& feed, const CommunityProgress& progress,
                            const std::vector<OnlineLevel>& levels);
// Appends the page's levels whose service id is not among the levels yet (nor earlier in the
// page); returns how many were appended.
size_t appendNewLevels(std::vector<OnlineLevel>& levels, const std::vector<OnlineLevel>& page);

// The search's keyword: 3 to 10 UTF-8 characters.
constexpr int32_t kShortestKeyword = 3;
constexpr int32_t kLongestKeyword = 10;
int32_t keywordCharacters(const std::string& text);
bool isSearchableKeyword(const std::string& text);

// The search hits of the last search, by game mode, for the whole program.
struct SearchHits {
    // Single player, co-op and multiplayer, in this order (the cards' order).
    std::array<std::vector<OnlineLevel>, 3> lists;

    // The list of a game mode (0 single player, 2 co-op, 1 multiplayer); null for any other.
    std::vector<OnlineLevel>* listOfMode(GameMode mode);
    // Replaces the lists with the hits, each by its game mode; hits of other modes are dropped.
    void fill(const std::vector<OnlineLevel>& hits);
    void clear();
    // The card (0 to 2) of the first list with hits; -1 when none has any.
    int32_t firstCardWithHits() const;
};
SearchHits& searchHits();
// The game mode of a result card (0 single player, 1 co-op, 2 multiplayer; the number -1 past them)
// and its filter bit.
GameMode modeOfCard(int32_t card);
int32_t filterBitOfCard(int32_t card);
// The pictures of a result card's three slots: entries of the cards' decoration list, each drawn
// from one generator among the entries other than the one of the slot before it.
std::array<int32_t, 3> searchCardDecorations(RandomGenerator& random);

} // namespace communitylevels
