#pragma once

#include "menus/common/ThumbnailDownloads.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {
class Image;
class Sprite;
class Texture2D;
} // namespace engine

struct OnlineLevel;

// The picture of a downloaded level on a level card. The copy in the cache folder ("%i_%i.jpg" of
// the level's id and version, nothing else) shows at once without a request; otherwise the card
// waits for its grid's download slot (ThumbnailDownloads) and asks once: only for an https address
// on the configured hosts. The bytes are taken as a picture only when they are a JPEG or a PNG of
// at most Limits' bytes, sides and pixels, checked before any texture is made; a good download is
// written to the cache file through the file-replacing write. A failed or refused download, or
// bytes that are no such picture, end in the failure state, which is never retried while the
// thumbnail shows that level. Main thread only.
class RemoteThumbnail {
public:
    enum class State { none, waiting, requested, shown, failed };

    struct Limits {
        size_t maxBytes = 512 * 1024;
        uint32_t maxSide = 1024;
        uint64_t pixelBudget = uint64_t(1024) * 1024;
    };

    // Called with the picture's texture when it is ready, or with null on failure (the card then
    // shows the placeholder).
    using Ready = std::function<void(engine::Texture2D* texture)>;

    RemoteThumbnail(std::shared_ptr<ThumbnailDownloads> downloads, Ready ready);
    ~RemoteThumbnail();
    RemoteThumbnail(const RemoteThumbnail&) = delete;
    RemoteThumbnail& operator=(const RemoteThumbnail&) = delete;

    // Starts over for the level: the cached copy when it is there (Ready runs before this returns),
    // else waiting for the slot. A download of the level before is dropped.
    void setLevel(const OnlineLevel& level);
    // Drops any download and shows nothing.
    void clear();
    // Once per frame: asks for the download when waiting and the slot is free.
    void update();

    State state() const { return m_state; }
    int32_t levelId() const { return m_levelId; }

    // The cache file of a level's thumbnail.
    static std::string cacheFileName(int32_t levelId, int32_t version);
    // The bytes as a texture (autoreleased), or null when they are no JPEG or PNG within the limits.
    static engine::Texture2D* decode(const unsigned char* bytes, size_t length, const Limits& limits);
    // The bytes as an image the caller owns (to release), or null as for decode.
    static engine::Image* decodeImage(const unsigned char* bytes, size_t length, const Limits& limits);
    // The static picture of a failed download, scaled down to the width (autoreleased; null when the
    // frame cannot be found).
    static engine::Sprite* placeholder(float widthLimit);
    static constexpr const char* placeholderFrame = "editor/level-static.png";
    static constexpr const char* placeholderSheet = "editor/usercontent.plist";

    // Told when a picture is taken in (the cached copy read, or a download's bytes, decoded into a
    // texture and handed to Ready) with true, and when that is over with false: a measurement counts
    // what taking a picture in costs apart from the frame around it. Null: nobody is told.
    static inline void (*pictureWatch)(bool begins) = nullptr;

    // From the download slot.
    void received(const unsigned char* bytes, size_t length);
    void failed();

    Limits limits;

private:
    bool showCachedCopy();

    std::shared_ptr<ThumbnailDownloads> m_downloads;
    Ready m_ready;
    State m_state = State::none;
    int32_t m_levelId = -1;
    int32_t m_version = -1;
    int32_t m_packId = 0;
    std::string m_url;
};
