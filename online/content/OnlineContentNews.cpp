// The four news feeds: which item is meant for this platform, whether the player saw it or may see
// it yet, its link, feed and image, the main menu's promotions, and the images of older items.
#include "online/content/OnlineContent.h"

#include "online/content/OnlineLoader.h"
#include "save/progress/SaveManager.h"
#include "services/gamedata/XmlElements.h"
#include "services/user/UserFile.h"
#include "services/user/UserFolder.h"
#include "services/util/TextFormat.h"

#include <cstdio>
#include <cstring>

namespace {

// The item names this platform: an empty or absent list names every platform.
bool itemMatches(const XmlNode* item, const std::string& platform) {
    const char* platforms = xmlTextAttribute(item, "platforms");
    // The match is a substring search, so the list needs no fixed separator, but a name contained
    // in a longer one matches too: a list holding "abcd" also matches platform "abc".
    return !platforms || !*platforms || std::strstr(platforms, platform.c_str()) != nullptr;
}

// A promotion names this platform only by its name.
bool promotionMatches(const XmlNode* item) {
    const char* platforms = xmlTextAttribute(item, "platforms");
    // Unlike a news item, a promotion with no list, or an empty one, is meant for no platform.
    return platforms && *platforms && std::strstr(platforms, platformNewsName()) != nullptr;
}

bool validFeed(int feed) {
    return feed >= 0 && feed < OnlineContent::newsFeedCount;
}

const char* imagePrefix(int feed) {
    // Indexed without a range check, so callers test validFeed first. The order is that of the
    // feed numbers, as in newsFileName.
    static const char* const prefixes[] = {"lw_news_item_", "ed_news_item_", "menu_news_item_",
                                           "pause_news_item_"};
    return prefixes[feed];
}

} // namespace

const char* OnlineContent::newsFileName(int feed) {
    static const char* const names[] = {"lw_news.xml", "ed_news.xml", "menu_news.xml", "pause_news.xml"};
    return validFeed(feed) ? names[feed] : "";
}

// Feed 2 with id 12 gives "menu_news_item_12.jpg". loadNews takes such names apart again when it
// removes old images, so both have to change together.
std::string OnlineContent::newsImageFileName(int feed, int32_t itemId) {
    return validFeed(feed) ? formatString("%s%i.jpg", imagePrefix(feed), itemId) : std::string();
}

bool OnlineContent::parseNews(int feed, std::string text) {
    return validFeed(feed) && m_news[feed].parse(std::move(text));
}

const XmlNode* OnlineContent::newsRoot(int feed) const {
    return validFeed(feed) ? firstChildElement(&m_news[feed].xml, "news") : nullptr;
}

void OnlineContent::loadNews(int feed) {
    if (!validFeed(feed))
        return;
    std::string text;
    {
        UserFile file;
        if (!file.open(newsFileName(feed), userFileRead, userFileInData))
            return;
        // A negative size is treated as an empty file.
        text.resize(static_cast<size_t>(std::max(file.size, 0)));
        if (!text.empty() && std::fread(text.data(), 1, text.size(), file.file) != text.size())
            return;
    }
    if (!parseNews(feed, std::move(text)))
        return;
    // The item the screens would show first: only a document whose root is "news" has news, for the
    // images as for the screens.
    const XmlNode* item = firstChildElement(newsRoot(feed), "item");
    // A missing id falls back to -1, so 0 is the lowest id that counts.
    const int32_t itemId = xmlIntAttribute(item, "id", -1);
    if (!item || itemId < 0)
        return;
    // The images of older items: only files that exist are looked at, so a huge id costs nothing.
    const std::string prefix = imagePrefix(feed);
    for (const std::string& name : cacheFileNames()) {
        // At least one character has to stand between prefix and ending: "lw_news_item_" has 13
        // characters, so with ".jpg" a name needs 18 or more.
        if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".jpg") != 0)
            continue;
        // For "lw_news_item_12.jpg" the middle part is 19 - 13 - 4 = 2 characters, "12". With
        // itemId 15 that file goes, while 15 itself and higher numbers stay, as do names whose
        // middle part is no number.
        int32_t number = 0;
        if (parseFileNumber(std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - 4),
                            number) &&
            number < itemId)
            removeUserFile(name, userFileInCache);
    }
    // requestNewsImage turns down a feed whose settled bit is clear, so the loader sets that bit
    // before it calls loadNews.
    const char* url = xmlTextAttribute(item, "img_url");
    if (url && *url)
        m_loader->requestNewsImage(feed, newsImageFileName(feed, itemId), url);
}

// Document order is kept and matters: some callers take the first match, others the last. The
// pointers lead into the feed's parsed document, so use them before the feed is parsed again.
std::vector<const XmlNode*> OnlineContent::matchingNewsItems(int feed, const std::string& platform) const {
    std::vector<const XmlNode*> items;
    for (const XmlNode* item = firstChildElement(newsRoot(feed), "item"); item;
         item = nextSiblingElement(item, "item"))
        if (itemMatches(item, platform))
            items.push_back(item);
    return items;
}

// Items without a usable id are passed over and do not end the search: ids -1, 7, 9 give 7.
int32_t OnlineContent::newsItemId(int feed, const std::string& platform) const {
    for (const XmlNode* item : matchingNewsItems(feed, platform))
        if (const int32_t id = xmlIntAttribute(item, "id", -1); id >= 0)
            return id;
    return -1;
}

bool OnlineContent::hasNewsForPlatform(int feed, const std::string& platform) const {
    return !matchingNewsItems(feed, platform).empty();
}

bool OnlineContent::isNewsUnlocked(int feed, const std::string& platform) const {
    const std::vector<const XmlNode*> items = matchingNewsItems(feed, platform);
    if (items.empty())
        return true;
    // The first match alone decides, even if it has no valid id. The fallback of -1 lies below any
    // count of completed levels, so an item without required_levels is open at once; one that asks
    // for 10 opens with the tenth.
    return save().totalCompletedLevels(false) >= xmlIntAttribute(items.front(), "required_levels", -1);
}

// One remembered number per feed covers all lower ids: once 12 was seen, 11 counts as seen too. A
// feed other than 0, 1 or 3 is looked up as feed 2.
bool OnlineContent::isNewsSeen(int32_t itemId, int feed) const {
    const int own = feed == 0 || feed == 1 || feed == 3 ? feed : 2;
    return m_progress.lastSeenNewsId(own) >= itemId;
}

void OnlineContent::markNewsSeen(int feed, int32_t itemId) {
    // The remembered id only goes up here, so showing an older item after a newer one changes
    // nothing.
    if (validFeed(feed) && m_progress.lastSeenNewsId(feed) < itemId) {
        m_progress.setLastSeenNewsId(feed, itemId);
        m_progress.markDirty();
    }
    // This stands outside the check above, so progress that was already dirty is saved too, even
    // when the id is not new.
    if (m_progress.isDirty())
        m_progress.saveCommunityProgress(false);
}

// The last match decides alone: if it lacks the attribute, the result is empty even when an
// earlier match has it. newsItem differs, as it fills all its fields from the first match with a
// valid id.
std::string OnlineContent::lastMatchingText(int feed, const std::string& platform,
                                            const char* attribute) const {
    const std::vector<const XmlNode*> items = matchingNewsItems(feed, platform);
    if (items.empty())
        return std::string();
    const char* text = xmlTextAttribute(items.back(), attribute);
    return text ? std::string(text) : std::string();
}

std::string OnlineContent::newsLink(int feed, const std::string& platform) const {
    return lastMatchingText(feed, platform, "link");
}

std::string OnlineContent::newsFeedFilter(int feed, const std::string& platform) const {
    return lastMatchingText(feed, platform, "feed_filter");
}

std::string OnlineContent::newsFeedName(int feed, const std::string& platform) const {
    return lastMatchingText(feed, platform, "feed_name");
}

std::string OnlineContent::newsImageFile(int feed, const std::string& platform) const {
    const std::vector<const XmlNode*> items = matchingNewsItems(feed, platform);
    // The search runs backwards, so the last match with a valid id names the image: ids 7, 9, -1
    // give 9.
    for (auto item = items.rbegin(); item != items.rend(); ++item)
        if (const int32_t id = xmlIntAttribute(*item, "id", -1); id >= 0)
            return newsImageFileName(feed, id);
    return std::string();
}

OnlineContent::NewsItem OnlineContent::newsItem(int feed, const std::string& platform) const {
    // Returned with its default values when no match has a valid id.
    NewsItem shown;
    for (const XmlNode* item : matchingNewsItems(feed, platform)) {
        const int32_t id = xmlIntAttribute(item, "id", -1);
        if (id < 0)
            continue;
        const auto text = [item](const char* attribute) {
            const char* value = xmlTextAttribute(item, attribute);
            return value ? std::string(value) : std::string();
        };
        shown.id = id;
        shown.link = text("link");
        shown.feedFilter = text("feed_filter");
        shown.feedName = text("feed_name");
        shown.imageFile = newsImageFileName(feed, id);
        break;
    }
    return shown;
}

bool OnlineContent::isNewsImageReady(int feed) const {
    const int own = validFeed(feed) ? feed : 0;
    // Both bits have to be set: for feed 0 the mask is 0x40 | 0x100 = 0x140, for feed 1 it is
    // 0x1400. An unknown feed gets the answer of feed 0.
    const uint32_t bits = OnlineLoader::newsSettled(own) | OnlineLoader::imageReady(own);
    return (m_loader->flags() & bits) == bits;
}

bool OnlineContent::hasPromo() const {
    // Promotions sit one level deeper than news items, in the "promo" element of feed 2, so
    // matchingNewsItems does not find them.
    for (const XmlNode* item = firstChildElement(firstChildElement(newsRoot(2), "promo"), "item"); item;
         item = nextSiblingElement(item, "item"))
        if (promotionMatches(item))
            return true;
    return false;
}

std::string OnlineContent::promoLink() const {
    for (const XmlNode* item = firstChildElement(firstChildElement(newsRoot(2), "promo"), "item"); item;
         item = nextSiblingElement(item, "item"))
        if (promotionMatches(item)) {
            // The first matching promotion ends the search, even if it has no link and the result
            // is empty.
            const char* link = xmlTextAttribute(item, "link");
            return link ? std::string(link) : std::string();
        }
    return std::string();
}
