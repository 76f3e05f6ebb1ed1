/*
 * Gets a level's picture from the cache folder or through a download slot shared with other cards,
 * and reports the outcome through the Ready callback. setLevel tries the cached copy and otherwise
 * stays waiting; update then asks for the slot, and received or failed ends the request. The state
 * decides which step may run, so an answer that is not awaited changes nothing. Both sources pass
 * through decode, so the same limits hold for a cached file and a download.
 */
#include "menus/common/RemoteThumbnail.h"

#include "engine/core/base/EngineLog.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/Texture2D.h"
#include "online/service/OnlineLevel.h"
#include "online/service/WebServiceClient.h"
#include "services/user/ReplaceUserFile.h"
#include "services/user/UserFile.h"

#include <cstdio>
#include <span>
#include <utility>
#include <vector>

namespace {

// The cache folder's location for UserFile and replaceUserFile.
constexpr UserFileLocation cacheLocation = userFileInCache;

// Tells RemoteThumbnail::pictureWatch that a picture is taken in, for as long as it lives.
struct PictureWatched {
    PictureWatched() {
        if (RemoteThumbnail::pictureWatch) {
            RemoteThumbnail::pictureWatch(true);
        }
    }
    ~PictureWatched() {
        if (RemoteThumbnail::pictureWatch) {
            RemoteThumbnail::pictureWatch(false);
        }
    }
    PictureWatched(const PictureWatched&) = delete;
    PictureWatched& operator=(const PictureWatched&) = delete;
};

} // namespace

RemoteThumbnail::RemoteThumbnail(std::shared_ptr<ThumbnailDownloads> downloads, Ready ready)
    : m_downloads(std::move(downloads)), m_ready(std::move(ready)) {}

RemoteThumbnail::~RemoteThumbnail() {
    clear();
}

std::string RemoteThumbnail::cacheFileName(int32_t levelId, int32_t version) {
    char name[32];
    std::snprintf(name, sizeof name, "%i_%i.jpg", levelId, version);
    return name;
}

void RemoteThumbnail::clear() {
    // The slot was given this object's pointer, so a running request has to be dropped before the
    // level is forgotten or the object destroyed.
    if (m_state == State::requested) {
        m_downloads->drop(this);
    }
    m_state = State::none;
    m_levelId = -1;
    m_version = -1;
    m_url.clear();
}

void RemoteThumbnail::setLevel(const OnlineLevel& level) {
    clear();
    m_levelId = level.levelId;
    m_version = level.version;
    m_packId = level.packId;
    m_url = level.thumbnailUrl;
    // Set before the cache is tried: a missing or unusable copy leaves it at waiting, and the next
    // update() goes on to the download.
    m_state = State::waiting;
    showCachedCopy();
}

bool RemoteThumbnail::showCachedCopy() {
    // Declared first, so its destructor reports the end on each return below, the early ones
    // included.
    const PictureWatched watched;
    UserFile file;
    if (!file.open(cacheFileName(m_levelId, m_version), userFileRead, cacheLocation)) {
        return false;
    }
    // Checked before the buffer is allocated, so an oversized file is never read into memory.
    if (file.size <= 0 || static_cast<size_t>(file.size) > limits.maxBytes) {
        return false;
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(file.size));
    if (std::fread(bytes.data(), 1, bytes.size(), file.file) != bytes.size()) {
        return false;
    }
    file.close();
    engine::Texture2D* texture = decode(bytes.data(), bytes.size(), limits);
    if (!texture) {
        return false; // a damaged copy: the download replaces it
    }
    // The state is settled before the callback, so if the callback sets another level, that
    // level's state is not overwritten afterwards.
    m_state = State::shown;
    if (m_ready) {
        m_ready(texture);
    }
    return true;
}

void RemoteThumbnail::update() {
    if (m_state != State::waiting || m_downloads->busy()) {
        return;
    }
    // The address comes with the level's data, so its host is tested before anything is requested.
    // Ending in the failed state also keeps this from repeating every frame.
    if (!m_downloads->client().isOwnHostUrl(m_url)) {
        engine::engineLog("Thumbnail of level %d: the address is not one of the service's, not fetched",
                          m_levelId);
        failed();
        return;
    }
    OnlineLevel level;
    level.levelId = m_levelId;
    level.version = m_version;
    level.packId = m_packId;
    level.thumbnailUrl = m_url;
    // When the slot does not take the request, the state is left alone here and a later update()
    // can try again.
    if (m_downloads->start(this, level)) {
        m_state = State::requested;
    }
}

void RemoteThumbnail::received(const unsigned char* bytes, size_t length) {
    if (m_state != State::requested) {
        return;
    }
    const PictureWatched watched;
    engine::Texture2D* texture = bytes ? decode(bytes, length, limits) : nullptr;
    if (!texture) {
        failed();
        return;
    }
    // Only bytes that decoded get this far, so a bad download does not replace a cached copy. A
    // failed write is just logged; the picture is still shown.
    if (!replaceUserFile(cacheFileName(m_levelId, m_version), cacheLocation, std::span(bytes, length))) {
        engine::engineLog("Thumbnail of level %d could not be kept in the cache", m_levelId);
    }
    m_state = State::shown;
    if (m_ready) {
        m_ready(texture);
    }
}

void RemoteThumbnail::failed() {
    // Waiting is accepted too, because update() can refuse an address before any request is made.
    // In the other states the callback gets no null, so a picture already shown stays.
    if (m_state != State::requested && m_state != State::waiting) {
        return;
    }
    m_state = State::failed;
    if (m_ready) {
        m_ready(nullptr);
    }
}

engine::Image* RemoteThumbnail::decodeImage(const unsigned char* bytes, size_t length, const Limits& limits) {
    if (!bytes || length == 0 || length > limits.maxBytes) {
        return nullptr;
    }
    // The type is read from the bytes, not from a name, so a PNG stored under the ".jpg" cache
    // name still decodes.
    const engine::ImageType type = engine::Image::sniffType(bytes, length);
    if (type != engine::ImageType::Jpeg && type != engine::ImageType::Png) {
        return nullptr;
    }
    auto* image = new engine::Image();
    // The budget and the side limit are separate tests: with the default limits, 2048 by 256 is
    // only half the pixel budget but is refused for its width.
    if (image->initWithImageData(bytes, static_cast<int>(length), type, 0, 0, 8, limits.pixelBudget) &&
        image->getWidth() <= limits.maxSide && image->getHeight() <= limits.maxSide) {
        return image;
    }
    image->release();
    return nullptr;
}

engine::Texture2D* RemoteThumbnail::decode(const unsigned char* bytes, size_t length, const Limits& limits) {
    engine::Image* image = decodeImage(bytes, length, limits);
    if (!image) {
        return nullptr;
    }
    auto* texture = new engine::Texture2D();
    if (texture->initWithImage(image)) {
        // The caller gets no reference of its own, so whoever keeps the texture beyond the current
        // frame has to retain it.
        texture->autorelease();
    } else {
        texture->release();
        texture = nullptr;
    }
    image->release();
    return texture;
}

engine::Sprite* RemoteThumbnail::placeholder(float widthLimit) {
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::instance();
    if (!frames->findFrame(placeholderFrame)) {
        frames->addFramesFromFile(placeholderSheet);
    }
    engine::Sprite* sprite = engine::Sprite::createWithFrameName(placeholderFrame);
    if (!sprite) {
        return nullptr;
    }
    const float width = sprite->getContentSize().width;
    // Only ever shrinks: a picture 200 wide with a limit of 100 gets the scale 0.5, a narrower one
    // stays as it is. The second test keeps the division from a zero width.
    if (sprite->getBoundingBox().size.width > widthLimit && width > 0.0f) {
        sprite->setScale(widthLimit / width);
    }
    return sprite;
}
