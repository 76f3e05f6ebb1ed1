// The news reader on arbitrary bytes (a news file comes from the static host): every question the
// screens ask of each feed. An item id handed out is never negative, an image file is named only
// for news of this platform, and a feed without news is never locked.
#include "online/content/OnlineContent.h"

#include "fuzz/FuzzTempFolder.h"
#include "save/progress/SaveManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool folder = setenv("XDG_DATA_HOME", FuzzTempFolder::path().c_str(), 1) == 0;
    (void)folder;
    static SaveManager save;
    OnlineContent content;
    content.setSaveManager(&save);
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string platform = platformNewsName();
    for (int feed = 0; feed < OnlineContent::newsFeedCount; ++feed) {
        if (!content.parseNews(feed, text))
            return 0;
        const int32_t id = content.newsItemId(feed, platform);
        const bool news = content.hasNewsForPlatform(feed, platform);
        if (id < -1 || (id >= 0 && !news))
            __builtin_trap();
        if (!content.newsImageFile(feed, platform).empty() && id < 0)
            __builtin_trap();
        if (!news && (!content.isNewsUnlocked(feed, platform) || !content.newsLink(feed, platform).empty()))
            __builtin_trap();
        content.newsFeedFilter(feed, platform);
        content.newsFeedName(feed, platform);
        content.isNewsSeen(id, feed);
    }
    content.hasPromo();
    content.promoLink();
    return 0;
}
