/*
 * Holds the rules of the feed pages as free functions: which feeds are listed, where their cards
 * stand, how game modes map to tabs, which names may become file names and how titles are
 * shortened. The functions keep no changing state; even the random generator is passed in by the
 * caller.
 */
#include "community/screens/CommunityFeedRules.h"

#include "services/bytes/RandomGenerator.h"

#include <algorithm>

namespace communityfeed {

// The order of the feeds is kept. One without levels stays only if its name starts with a known
// prefix and the matching list has entries, and its flags are then replaced, not combined. A feed
// with levels keeps its own flags, whatever its name.
void filterFeeds(std::vector<OnlineFeed>& feeds, bool hasRecentLevels, bool hasLikedLevels) {
    std::vector<OnlineFeed> kept;
    kept.reserve(feeds.size());
    for (OnlineFeed& feed : feeds) {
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
    // Cards fill columns of two, even indexes at the higher y, and the changing fractions stagger
    // them. With card width 100, safeLeft 0 and height 320, index 2 lies at x 25 + 50 + 116 = 191
    // and y 160 + 147.2 = 307.2; index 3 shares that x at y 76.8.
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
    // Half of the space left after a margin of 25: a right edge of 775 in a window of 1000 gives
    // 100. Content that fills the window gives 0, never a negative shift.
    return windowWidth > rightEdge + 25.0f ? (windowWidth - rightEdge - 25.0f) * 0.5f : 0.0f;
}

int32_t openingFilterBits(const OnlineFeed& feed, int32_t mode) {
    // Search and filtered feeds bring their own bits; for the others the mode alone decides.
    if (feed.flags & (OnlineFeed::searchFlag | kFilteredFlag)) {
        return feed.filterBits;
    }
    if (mode == kModeMulti) {
        return 16;
    }
    return mode == kModeCoop ? 8 : 4;
}

int32_t tabOfMode(int32_t mode) {
    if (mode == kModeCoop) {
        return 1;
    }
    return mode == kModeMulti ? 2 : 0;
}

int32_t modeOfTab(int32_t tab) {
    if (tab == 1) {
        return kModeCoop;
    }
    return tab == 2 ? kModeMulti : kModeSingle;
}

int32_t previousTabMode(int32_t mode) {
    // Clamping makes the first tab its own predecessor, as nextTabMode does for the last, so
    // paging never wraps around.
    return modeOfTab(std::max(0, tabOfMode(mode) - 1));
}

int32_t nextTabMode(int32_t mode) {
    return modeOfTab(std::min(2, tabOfMode(mode) + 1));
}

bool isSafeFileStem(const std::string& name) {
    // Dots and slashes are among the characters refused below, so an accepted name holds neither a
    // folder nor an extension.
    if (name.empty() || name.size() > 64) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

std::string cachedPictureName(const std::string& filterName) {
    return isSafeFileStem(filterName) ? filterName + "_0.jpg" : std::string();
}

const std::vector<int32_t>& decorationLevels() {
    static const std::vector<int32_t> levels = {251, 264, 247, 250, 380, 368, 470};
    return levels;
}

void pickTwoDecorations(RandomGenerator& random, int32_t& first, int32_t& second) {
    const std::vector<int32_t>& levels = decorationLevels();
    const auto count = static_cast<uint32_t>(levels.size());
    const uint32_t a = random.nextInt(count);
    // The second among the other entries, so it never equals the first and needs no retry.
    uint32_t b = random.nextInt(count - 1);
    // Draws from a upwards move up by one to skip a: with a = 2, draws 2 to 5 become 3 to 6, while
    // 0 and 1 stay.
    if (b >= a) {
        ++b;
    }
    first = levels[a];
    second = levels[b];
}

namespace {

// The length of the valid UTF-8 sequence starting at i, or 0 when none starts there.
size_t utf8SequenceLength(const std::string& text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    size_t length = 0;
    uint32_t min = 0;
    uint32_t code = 0;
    if (c < 0x80) {
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        length = 2;
        min = 0x80;
        code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3;
        min = 0x800;
        code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4;
        min = 0x10000;
        code = c & 0x07;
    } else {
        return 0;
    }
    // Tested before the following bytes are read, so a sequence cut off by the end of the text
    // counts as invalid.
    if (i + length > text.size()) {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Refuses values written with more bytes than needed, values beyond Unicode and surrogates.
    // The bytes C0 AF decode to 0x2F, below the minimum 0x80, and give 0.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

} // namespace

std::string boundedTitle(const std::string& text, size_t maxBytes) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t length = utf8SequenceLength(text, i);
        const size_t take = length == 0 ? 1 : length;
        // The limit counts output bytes, and a character that does not fit whole ends the title:
        // "aé" with a limit of 2 gives "a". An invalid byte costs one, becomes a question mark and
        // moves the scan on by one byte.
        if (out.size() + (length == 0 ? 1 : length) > maxBytes) {
            break;
        }
        if (length == 0) {
            out += '?';
        } else {
            out.append(text, i, length);
        }
        i += take;
    }
    return out;
}

} // namespace communityfeed
