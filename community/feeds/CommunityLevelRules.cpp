/*
 * Turns ratings, progress, feeds and search hits into plain values that the screens can show,
 * without touching a screen itself. Paging starts with firstPageRequest; nextPageRequest then
 * continues from the last level held, and appendNewLevels joins each page to the list without
 * repeats. Nearly every function depends on its arguments alone. The exception is searchHits(),
 * one shared object that a search fills and that keeps its lists until the next fill or clear.
 */
#include "community/feeds/CommunityLevelRules.h"

#include "community/feeds/CommunityFeedRules.h"
#include "online/content/CommunityProgress.h"
#include "services/bytes/RandomGenerator.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace communitylevels {

int32_t ratingHalfStars(float rating) {
    // NaN needs its own test because it fails every comparison: it would pass both range checks
    // and reach the integer cast, which is undefined for it.
    if (std::isnan(rating) || rating < 0.0f) {
        return 0;
    }
    if (rating >= 1.0f) {
        return 10;
    }
    // A rating of 0 still gives one star. For example, 0.35 gives 2.4 stars: whole is 2, the rest
    // 0.4 adds one half, and the result is 5. With 0.45 the 2.8 stars round up to 6 halves.
    const float stars = rating * 4.0f + 1.0f;
    const auto whole = static_cast<int32_t>(stars);
    const float rest = stars - static_cast<float>(whole);
    int32_t halves = whole * 2;
    if (whole <= 4 && rest >= 0.75f) {
        halves += 2;
    } else if (whole <= 4 && rest >= 0.25f) {
        halves += 1;
    }
    return std::clamp(halves, 0, 10);
}

float starFraction(int32_t halfStars, int32_t star) {
    // Two halves belong to each star before this one. With 5 half stars, star 2 has 3 left and is
    // whole, star 3 has 1 and is half, star 4 has -1 and is hidden.
    const int32_t shown = halfStars - (star - 1) * 2;
    if (shown >= 2) {
        return 1.0f;
    }
    return shown == 1 ? 0.5f : 0.0f;
}

CardMarks cardMarks(const CommunityProgress& progress, const OnlineLevel& level) {
    CardMarks marks;
    const std::string& id = level.serviceLevelId;
    marks.played = progress.isCommunityLevelPlayed(id);
    marks.notPlayedMark = !marks.played;
    // An unplayed level leaves here with the not-played mark alone, so even a liked one shows no
    // favourite badge.
    if (!marks.played) {
        return marks;
    }
    // Multiplayer levels get no progress panel, clone count or clean mark, but still reach the two
    // badges below.
    if (level.gameMode != GameMode::Multiplayer) {
        marks.panelShown = true;
        const bool completed = progress.isCommunityLevelCompleted(id);
        marks.cloneText = std::to_string(completed ? progress.communityLevelClones(id) : 0);
        marks.cleanMark = completed && progress.isCommunityLevelOneTry(id);
    }
    marks.favouriteBadge = progress.isCommunityLevelLiked(id);
    marks.updatedBadge =
        level.timestampText.size() == 19 && !progress.isCommunityLevelVersionPlayed(id, level.timestampText);
    return marks;
}

engine::Point cardPosition(int32_t index, float safeLeft, float windowHeight, bool narrowDesign) {
    // Cards 2n and 2n + 1 share a column, and columns are 216 apart. With safeLeft 0, cards 0 and
    // 1 are centred at x = 125, cards 2 and 3 at 341.
    const float x =
        safeLeft + 25.0f + kCardWidth * 0.5f + (kCardWidth + 16.0f) * static_cast<float>(index / 2);
    // The narrow design lowers the upper row only, by 0.1 × 320 = 32 units.
    const float d = narrowDesign ? 0.1f : 0.0f;
    float v = 0.0f;
    if (index % 2 == 0) {
        v = (index % 4 == 0 ? 0.40f : 0.44f) - d;
    } else {
        v = index % 3 == 0 ? -0.5f : -0.46f;
    }
    return {x, windowHeight * 0.45f + v * 320.0f};
}

int32_t poolCardCount(int32_t levelCount, float safeLeft, float windowWidth) {
    int32_t count = 0;
    // Only x matters here, so the height and design passed are arbitrary. With a window 1000 wide
    // and safeLeft 0, left edges run 25, 241 and so on; 14 columns start within 3000, which gives
    // at most 28 cards.
    while (count < levelCount &&
           cardPosition(count, safeLeft, 0.0f, false).x - kCardWidth * 0.5f <= 3.0f * windowWidth) {
        ++count;
    }
    return count;
}

float stripWidth(int32_t levelCount, float safeLeft, float windowWidth) {
    if (levelCount <= 0) {
        return windowWidth;
    }
    const float lastX = cardPosition(levelCount - 1, safeLeft, 0.0f, false).x;
    // The 100 is half a card and the 25 the margin after it. Ten levels with safeLeft 0 end at x =
    // 989, so the strip is 1114 wide unless the window is wider.
    return std::max(windowWidth, lastX + 100.0f + 25.0f + 2.0f * safeLeft);
}

GameMode modeOfFilterBits(int32_t filterBits) {
    // Bit 4 wins when both are set: 12 gives single player. Bits must therefore be cleared before
    // another mode is chosen.
    if (filterBits & 4) {
        return GameMode::SinglePlayer;
    }
    return (filterBits & 8) ? GameMode::Coop : GameMode::Multiplayer;
}

PageRequest firstPageRequest(const OnlineFeed& feed, const CommunityProgress& progress) {
    PageRequest request;
    if (feed.flags & OnlineFeed::searchFlag) {
        request.lastPage = true;
        return request;
    }
    const GameMode mode = modeOfFilterBits(feed.filterBits);
    request.send = true;
    if (feed.flags & kLastPlayedFlag) {
        progress.recentLevelShortIds(mode, request.levelIds);
        // The recent list is asked for without a limit, so it is cut here; the liked list below
        // takes its limit as an argument.
        if (request.levelIds.size() > static_cast<size_t>(kFirstPageAmount)) {
            request.levelIds.resize(kFirstPageAmount);
        }
        request.amount = static_cast<int32_t>(request.levelIds.size());
        request.lastPage = true;
    } else if (feed.flags & kFavouritesFlag) {
        progress.likedLevelShortIds(mode, request.levelIds, kFirstPageAmount, "");
        request.amount = static_cast<int32_t>(request.levelIds.size());
    } else {
        request.amount = kFirstPageAmount;
    }
    return request;
}

PageRequest nextPageRequest(const OnlineFeed& feed, const CommunityProgress& progress,
                            const std::vector<OnlineLevel>& levels) {
    PageRequest request;
    // Starts as "nothing follows", so each early return ends the paging; only the last lines turn
    // it into a request to send.
    request.lastPage = true;
    if (levels.empty() || levels.size() >= static_cast<size_t>(kMostLevels) ||
        (feed.flags & (OnlineFeed::searchFlag | kLastPlayedFlag))) {
        return request;
    }
    const OnlineLevel& last = levels.back();
    // The last level shown is the cursor in both branches: for favourites it goes to the progress,
    // which supplies the next ids, and for a plain feed it goes to the service as startId.
    if (feed.flags & kFavouritesFlag) {
        progress.likedLevelShortIds(modeOfFilterBits(feed.filterBits), request.levelIds, kNextPageAmount,
                                    last.serviceLevelId);
        if (request.levelIds.empty()) {
            return request;
        }
        request.amount = static_cast<int32_t>(request.levelIds.size());
    } else {
        request.amount = kNextPageAmount;
        request.startId = last.serviceLevelId;
    }
    request.send = true;
    request.lastPage = false;
    return request;
}

size_t appendNewLevels(std::vector<OnlineLevel>& levels, const std::vector<OnlineLevel>& page) {
    std::unordered_set<std::string> known;
    known.reserve(levels.size() + page.size());
    for (const OnlineLevel& level : levels) {
        known.insert(level.serviceLevelId);
    }
    size_t added = 0;
    for (const OnlineLevel& level : page) {
        // insert reports whether the id was new, which tests and records it in one step. With A
        // and B held, a page of B, C, C appends one C and returns 1.
        if (known.insert(level.serviceLevelId).second) {
            levels.push_back(level);
            ++added;
        }
    }
    return added;
}

int32_t keywordCharacters(const std::string& text) {
    int32_t count = 0;
    for (const char c : text) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so the two
        // bytes of "é" count as one. A combining accent stored separately counts as a character of
        // its own.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

bool isSearchableKeyword(const std::string& text) {
    const int32_t count = keywordCharacters(text);
    return count >= kShortestKeyword && count <= kLongestKeyword;
}

std::vector<OnlineLevel>* SearchHits::listOfMode(GameMode mode) {
    // The lists follow the cards' order, which differs from the numbers of the game modes, so a
    // mode must not be used as an index.
    switch (mode) {
    case GameMode::SinglePlayer:
        return &lists[0];
    case GameMode::Coop:
        return &lists[1];
    case GameMode::Multiplayer:
        return &lists[2];
    default:
        return nullptr;
    }
}

void SearchHits::fill(const std::vector<OnlineLevel>& hits) {
    // The lists are emptied first, so hits must not be one of these lists.
    clear();
    for (const OnlineLevel& hit : hits) {
        if (std::vector<OnlineLevel>* list = listOfMode(hit.gameMode)) {
            list->push_back(hit);
        }
    }
}

void SearchHits::clear() {
    for (std::vector<OnlineLevel>& list : lists) {
        list.clear();
    }
}

int32_t SearchHits::firstCardWithHits() const {
    for (size_t card = 0; card < lists.size(); ++card) {
        if (!lists[card].empty()) {
            return static_cast<int32_t>(card);
        }
    }
    return -1;
}

SearchHits& searchHits() {
    static SearchHits hits;
    return hits;
}

GameMode modeOfCard(int32_t card) {
    constexpr GameMode modes[3] = {GameMode::SinglePlayer, GameMode::Coop, GameMode::Multiplayer};
    return card >= 0 && card < 3 ? modes[card] : gameModeFrom(-1);
}

int32_t filterBitOfCard(int32_t card) {
    // modeOfFilterBits does not test 16; it reaches multiplayer because neither 4 nor 8 is set.
    constexpr int32_t bits[3] = {4, 8, 16};
    return card >= 0 && card < 3 ? bits[card] : 0;
}

std::array<int32_t, 3> searchCardDecorations(RandomGenerator& random) {
    const std::vector<int32_t>& levels = communityfeed::decorationLevels();
    const auto count = static_cast<uint32_t>(levels.size());
    std::array<int32_t, 3> chosen{};
    uint32_t previous = 0;
    for (size_t slot = 0; slot < chosen.size(); ++slot) {
        uint32_t pick = 0;
        if (slot == 0 || count < 2) {
            pick = count > 0 ? random.nextInt(count) : 0;
        } else {
            // Among the other entries: never the one before, and no drawing again.
            pick = random.nextInt(count - 1);
            // The draw covers one entry fewer, and picks from the previous index on move up by
            // one. With 5 entries and previous 2, draws 0, 1, 2, 3 become 0, 1, 3, 4. Only
            // neighbours are kept apart: the first and third slots may match.
            if (pick >= previous) {
                ++pick;
            }
        }
        chosen[slot] = count > 0 ? levels[pick] : 0;
        previous = pick;
    }
    return chosen;
}

} // namespace communitylevels
