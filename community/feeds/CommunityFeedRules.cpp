/*
 * Decides which feeds stay on the list, where their cards stand and which filter, tab and
 * decorations go with them. The functions work from their arguments and one fixed list of
 * decoration levels; decorationFrame alone also reaches shared state, as it may load sheets into
 * the sprite frame cache.
 */
#include "community/feeds/CommunityFeedRules.h"

#include "engine/scene/sprites/SpriteFrameCache.h"
#include "services/bytes/RandomGenerator.h"
#include "services/levels/LevelDatabase.h"

#include <algorithm>

namespace communityfeed {

void filterFeeds(std::vector<OnlineFeed>& feeds, bool hasRecentLevels, bool hasLikedLevels) {
    std::vector<OnlineFeed> kept;
    kept.reserve(feeds.size());
    for (OnlineFeed& feed : feeds) {
        // The count is tested first, so a feed with levels keeps its flags whatever its name. The
        // special flags below replace the former flags rather than join them.
        if (feed.countOfLevels > 0) {
            kept.push_back(std::move(feed));
        } else if (feed.filterName.rfind("lastplayed", 0) == 0 && hasRecentLevels) {
            feed.flags = kLastPlayedFlag;
            kept.push_back(std::move(feed));
        } else if (feed.filterName.rfind("favourite", 0) == 0 && hasLikedLevels) {
            feed.flags = kFavouritesFlag;
            kept.push_back(std::move(feed));
        }
    }
    feeds = std::move(kept);
}

engine::Point cardPosition(int32_t index, float cardWidth, float safeLeft, float windowHeight) {
    // Two cards share a column (index / 2), the even one above the middle and the odd one below.
    // Card 0 stands 134.4 above it (0.42 * 320), card 1 96 below, card 2 147.2 above and card 3
    // 83.2 below.
    const float x = safeLeft + 25.0f + cardWidth * 0.5f + (cardWidth + 16.0f) * static_cast<float>(index / 2);
    float v = 0.0f;
    if (index % 2 == 0) {
        v = index % 4 == 0 ? 0.42f : 0.46f;
    } else {
        v = index % 3 == 0 ? -0.26f : -0.30f;
    }
    return {x, windowHeight * 0.5f + v * 320.0f};
}

float centringShift(float rightEdge, float windowWidth) {
    // With a window of 800 and a right edge of 700, 75 remain beyond the margin of 25, and the
    // cards move by 37.5.
    return windowWidth > rightEdge + 25.0f ? (windowWidth - rightEdge - 25.0f) * 0.5f : 0.0f;
}

int32_t openingFilterBits(const OnlineFeed& feed, GameMode mode) {
    if (feed.flags & (OnlineFeed::searchFlag | kFilteredFlag)) {
        return feed.filterBits;
    }
    if (mode == GameMode::Multiplayer) {
        return 16;
    }
    return mode == GameMode::Coop ? 8 : 4;
}

int32_t tabOfMode(GameMode mode) {
    if (mode == GameMode::Coop) {
        return 1;
    }
    return mode == GameMode::Multiplayer ? 2 : 0;
}

GameMode modeOfTab(int32_t tab) {
    if (tab == 1) {
        return GameMode::Coop;
    }
    return tab == 2 ? GameMode::Multiplayer : GameMode::SinglePlayer;
}

GameMode previousTabMode(GameMode mode) {
    return modeOfTab(std::max(0, tabOfMode(mode) - 1));
}

GameMode nextTabMode(GameMode mode) {
    return modeOfTab(std::min(2, tabOfMode(mode) + 1));
}

const std::vector<int32_t>& decorationLevels() {
    static const std::vector<int32_t> levels = {251, 264, 247, 250, 380, 368, 470};
    return levels;
}

std::string decorationFrame(int32_t levelId) {
    const std::string name = "menus/mp-level-thumb-" + std::to_string(thumbnailForLevel(levelId)) + ".png";
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::instance();
    if (!frames->findFrame(name)) {
        for (const char* sheet : {"menus/multiplayer-1.plist", "menus/multiplayer-2.plist"}) {
            frames->addFramesFromFile(sheet);
        }
    }
    return name;
}

void pickTwoDecorations(RandomGenerator& random, int32_t& first, int32_t& second) {
    const std::vector<int32_t>& levels = decorationLevels();
    const auto count = static_cast<uint32_t>(levels.size());
    const uint32_t a = random.nextInt(count);
    // The second among the other entries, so it never equals the first and needs no retry.
    uint32_t b = random.nextInt(count - 1);
    // With 7 entries and a = 2, b is drawn from 0 to 5: 1 stays 1, while 2 becomes 3 and 5 becomes
    // 6.
    if (b >= a) {
        ++b;
    }
    first = levels[a];
    second = levels[b];
}

} // namespace communityfeed
