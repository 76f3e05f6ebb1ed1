/*
 * Drives the downloads of the online content and records their progress as bits in m_flags. A
 * probe comes first, and its success asks for the level list; news replies and failures arrive
 * through the listener callbacks. Received XML passes acceptXml before the content store reloads
 * it, and loading a feed may in turn request that feed's image. A settled bit means that the
 * answer is in, good or bad, so that nobody waits for a failed download.
 */
#include "online/content/OnlineLoader.h"

#include "online/content/OnlineContent.h"
#include "online/http/HttpRequest.h"
#include "online/service/WebServiceClient.h"
#include "save/progress/SaveManager.h"
#include "services/user/ReplaceUserFile.h"
#include "services/user/UserFile.h"
#include "services/user/UserFolder.h"
#include "services/util/XmlText.h"

#include <cstdio>
#include <span>
#include <string>
#include <utility>

namespace {

constexpr int32_t kOnlineLevelsLifetime = 600;
constexpr int32_t kContentTypePlainText = 2;

bool canOpenUserFile(const std::string& name, UserFileLocation location) {
    UserFile file;
    return file.open(name, userFileRead, location);
}

// The whole file, or nothing when it cannot be read.
bool readUserFile(const std::string& name, UserFileLocation location, std::string& out) {
    UserFile file;
    if (!file.open(name, userFileRead, location) || file.size < 0)
        return false;
    out.resize(static_cast<size_t>(file.size));
    // An empty file succeeds with an empty string. After a short read the string keeps its full
    // size, so the result has to be checked before the text is used.
    return out.empty() || std::fread(out.data(), 1, out.size(), file.file) == out.size();
}

} // namespace

OnlineLoader::ImageDownload::ImageDownload(OnlineLoader& loader, int feed, std::string fileName,
                                           std::string url)
    : m_loader(loader), m_feed(feed) {
    file.fileName = std::move(fileName);
    file.url = std::move(url);
}

void OnlineLoader::ImageDownload::onFileReceived(OnlineFile& received) {
    m_loader.imageReceived(m_feed, received);
}

void OnlineLoader::ImageDownload::onRequestFailed(int32_t kind, const HttpError&) {
    if (kind == WebServiceClient::kindFile)
        m_loader.imageFailed(m_feed);
}

OnlineLoader::OnlineLoader(OnlineContent& content) : m_content(content) {}

OnlineLoader::~OnlineLoader() {
    // Only a client that exists already hears of the loader's end: none is built for it.
    if (m_client || m_flags != 0) {
        WebServiceClient& service = client();
        // The client was given plain pointers to the loader and its downloads. They are withdrawn
        // while these objects still exist, or a late reply would call a destroyed one.
        service.detachOwner(this);
        for (const std::unique_ptr<ImageDownload>& download : m_downloads)
            if (download)
                service.detachOwner(download.get());
    }
}

WebServiceClient& OnlineLoader::client() const {
    return m_client ? *m_client : WebServiceClient::instance();
}

void OnlineLoader::start() {
    if (m_flags != 0 && (m_flags & noConnection) == 0)
        return;
    // An assignment, not an OR: a retry after a failed probe turns 0x5 into 0x1 and also clears
    // the news and image bits, so feeds can be read and images requested again.
    m_flags = started;
    client().checkConnection(this);
}

void OnlineLoader::onConnectionAvailable() {
    m_flags |= connectionAvailable | levelListRequested;
    WebServiceClient& service = client();
    HttpRequest* request = service.sendRequest(
        service.createListener(this), WebServiceClient::kindOnlineLevels, false, service.onlineLevelsUrl());
    request->contentType = kContentTypePlainText;
    request->cacheLifetime = kOnlineLevelsLifetime;
}

bool OnlineLoader::acceptXml(const std::string& fileName, const unsigned char* bytes, uint32_t length) {
    if (!bytes || length == 0)
        return false;
    const std::span<const unsigned char> received(bytes, length);
    // Every download uses this one scratch file, which works because each check ends before the
    // next begins. A failure up to the parse leaves the copy in the data folder as it was.
    if (!replaceUserFile(validationFileName, userFileInCache, received))
        return false;
    std::string text;
    if (!readUserFile(validationFileName, userFileInCache, text))
        return false;
    {
        rapidxml::xml_document<char> scratch;
        // The parser needs a terminating zero and works inside the buffer, changing it. That is
        // why the untouched received bytes, not this text, are written below.
        text.push_back('\0');
        if (!parseXmlText(scratch, text.data()))
            return false;
    }
    return replaceUserFile(fileName, userFileInData, received);
}

void OnlineLoader::onOnlineLevelsReceived(const unsigned char* bytes, uint32_t length) {
    // Set before the check, so a screen waiting for the list goes on even when the reply is
    // unusable.
    m_flags |= levelListSettled;
    if (!acceptXml("online_levels.xml", bytes, length))
        return;
    // Has to be read before the reload. The flag follows the count alone: 40 to 41 raises it,
    // while a new list that again has 40 levels does not.
    const int32_t before = m_content.onlineLevelCount();
    m_content.loadOnlineLevels();
    if (m_content.onlineLevelCount() != before)
        OnlineContent::newOnlineLevelsFlag = true;
    m_content.markNewOnlinePacks();
    m_content.save().mergeIfSynced();
}

void OnlineLoader::onNewsReceived(int feed, const unsigned char* bytes, uint32_t length) {
    // Has to come before loadNews, which may request an image, and requestNewsImage refuses a feed
    // that has not settled.
    m_flags |= newsSettled(feed);
    if (!acceptXml(OnlineContent::newsFileName(feed), bytes, length))
        return;
    m_content.loadNews(feed);
}

void OnlineLoader::readLocalNews(int feed) {
    if (feed < 0 || feed >= OnlineContent::newsFeedCount || (m_flags & newsSettled(feed)) != 0)
        return;
    // The same bit guards against a second read and lets loadNews request the image.
    m_flags |= newsSettled(feed);
    m_content.loadNews(feed);
}

void OnlineLoader::onRequestFailed(int32_t kind, const HttpError&) {
    switch (kind) {
    case WebServiceClient::kindOnlineLevels:
        m_flags |= levelListSettled;
        break;
    case WebServiceClient::kindLevelWorldNews:
    case WebServiceClient::kindEditorNews:
    case WebServiceClient::kindMainMenuNews:
    case WebServiceClient::kindPauseNews: {
        // This needs the four news kinds to be consecutive and in feed order: the pause kind,
        // three above the first, gives feed 3.
        const int feed = kind - WebServiceClient::kindLevelWorldNews;
        m_flags |= newsSettled(feed);
        // With no new file, the copy already in the data folder is read.
        m_content.loadNews(feed);
        break;
    }
    case WebServiceClient::kindProbe:
        m_flags |= noConnection;
        break;
    default:
        // An image's failure reaches the download of its feed.
        break;
    }
}

void OnlineLoader::requestNewsImage(int feed, const std::string& fileName, const std::string& url) {
    if (feed < 0 || feed >= OnlineContent::newsFeedCount || (m_flags & newsSettled(feed)) == 0)
        return;
    // A download of this feed in flight keeps its record until it is answered.
    if (m_flags & imageRequested(feed))
        return;
    // Tested before the requested bit is set, so a refused name or address does not block a later
    // request for this feed.
    if (!isPlainUserFileName(fileName) || !OnlineContent::isHttpsUrl(url))
        return;
    m_flags |= imageRequested(feed);
    // An image already in the cache counts as ready without asking the client.
    if (canOpenUserFile(fileName, userFileInCache)) {
        m_flags |= imageReady(feed);
        return;
    }
    WebServiceClient& service = client();
    // The old record has had its answer, as its requested bit is clear, but the client must let go
    // of it before the assignment below destroys it.
    if (m_downloads[feed])
        service.detachOwner(m_downloads[feed].get());
    m_downloads[feed] = std::make_unique<ImageDownload>(*this, feed, fileName, url);
    service.downloadFile(m_downloads[feed].get(), m_downloads[feed]->file);
}

void OnlineLoader::onFileReceived(OnlineFile& file) {
    // Finds the feed by the address of the file record, not by name, so equal names cannot be
    // confused.
    for (int feed = 0; feed < OnlineContent::newsFeedCount; ++feed)
        if (m_downloads[feed] && &m_downloads[feed]->file == &file)
            imageReceived(feed, file);
}

void OnlineLoader::imageReceived(int feed, OnlineFile& file) {
    // After success the requested bit stays set, which prevents a second download. An empty reply
    // or a failed write clears it, so the feed may ask again.
    if (!file.fileName.empty() && file.bytes && file.length > 0 &&
        replaceUserFile(file.fileName, userFileInCache,
                        std::span<const unsigned char>(file.bytes, file.length)))
        m_flags |= imageReady(feed);
    else
        m_flags &= ~imageRequested(feed);
    // The record lives on until the feed's next download, so it must not keep pointing at the
    // bytes of this reply.
    file.bytes = nullptr;
    file.length = 0;
}

void OnlineLoader::imageFailed(int feed) {
    m_flags &= ~imageRequested(feed);
}
