// The news reader on arbitrary bytes (a news file comes from the static host): every question the
// screens ask of each feed. An item id handed out is never negative, an image file is named only
// for news of this platform, and a feed without news is never locked. Then the bytes lie in the user
// folder as each feed's news file, beside cached images of items 0 to 2, and each feed loads its file
// as the program does once the feed settled: when the file's first item has an id, the images of
// older items are gone and the others stay.
#include "online/content/OnlineContent.h"

#include "fuzz/FuzzTempFolder.h"
#include "platform/MessageBox.h"
#include "save/progress/SaveManager.h"
#include "services/gamedata/XmlElements.h"
#include "services/util/XmlText.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void askEveryQuestion(OnlineContent& content, const std::string& text) {
    const std::string platform = platformNewsName();
    for (int feed = 0; feed < OnlineContent::newsFeedCount; ++feed) {
        if (!content.parseNews(feed, text))
            return;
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
}

// The id of the first item under the document's "news" root, as the loader and the screens take it;
// -1 without one.
int32_t firstItemId(const std::string& text) {
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back('\0');
    rapidxml::xml_document<char> document;
    if (!parseXmlText(document, copy.data()))
        return -1;
    return xmlIntAttribute(firstChildElement(firstChildElement(&document, "news"), "item"), "id", -1);
}

void loadFromUserFolder(OnlineContent& content, const std::string& text) {
    FuzzTempFolder::clearUserFolder();
    const std::filesystem::path cache = FuzzTempFolder::userData().parent_path() / "cache";
    std::filesystem::create_directories(cache);
    const int32_t newest = firstItemId(text);
    for (int feed = 0; feed < OnlineContent::newsFeedCount; ++feed) {
        FuzzTempFolder::writeUserFile(OnlineContent::newsFileName(feed), text.data(), text.size());
        for (int32_t id = 0; id < 3; ++id)
            if (FILE* image = std::fopen((cache / OnlineContent::newsImageFileName(feed, id)).c_str(), "wb"))
                std::fclose(image);
        content.loadNews(feed);
        for (int32_t id = 0; id < 3; ++id) {
            const bool kept = std::filesystem::exists(cache / OnlineContent::newsImageFileName(feed, id));
            if (kept != (newest < 0 || id >= newest))
                __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzTempFolder::userData();
    // A box the save manager would show is the program's answer, not one to wait on.
    platform::setMessageBoxRecorder([](const char*, const char*) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SaveManager save;
    const std::string text(reinterpret_cast<const char*>(data), size);
    OnlineContent content;
    content.setSaveManager(&save);
    askEveryQuestion(content, text);
    OnlineContent loaded;
    loaded.setSaveManager(&save);
    loadFromUserFolder(loaded, text);
    return 0;
}
