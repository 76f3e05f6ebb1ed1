#pragma once

#include "community/feeds/CommunityLevelRules.h"
#include "engine/core/math/Rect.h"
#include "engine/scene/node/Node.h"
#include "online/service/OnlineLevel.h"
#include "online/service/ServerCallbackListener.h"

#include <array>
#include <cstdint>
#include <string>

namespace engine {
class Sprite;
class Texture2D;
} // namespace engine

// The card of one level of a feed's page: its name and author, fitted to the card; two rows of five
// stars (fun above, difficulty below, half stars included); the player's progress panel with the
// clones saved, the not-played and clean marks; the favourite and updated badges; and the level's
// picture over its player frames. The page keeps a small pool of cards and gives each another level
// as the strip scrolls, so the card works on the level it shows at that moment.
//
// The picture comes from the level service when the page asks for it, one request of all cards at
// a time, and only from the service's own hosts; the bytes must be a JPEG or PNG within the
// thumbnail limits before any texture is made. A reply for a level the card no longer shows is
// dropped. The first card of a last-played or favourites feed keeps its picture (JPEG bytes) as the
// feed's cached picture. The author's avatar is never asked on this platform: its slot keeps the
// default picture.
class CommunityLevelMonitor : public engine::Node, public ServerCallbackListener {
public:
    static constexpr int32_t kProgressPanelTag = 1;
    static constexpr int32_t kCloneCountTag = 2;
    static constexpr int32_t kNotPlayedTag = 2;
    static constexpr int32_t kCleanTag = 23;
    static constexpr int32_t kNameTag = 102;
    static constexpr int32_t kAuthorTag = 103;
    static constexpr int32_t kFunStarsTag = 600;
    static constexpr int32_t kDifficultyStarsTag = 601;
    static constexpr int32_t kFirstStarTag = 1; // in a row of stars, five in all
    static constexpr int32_t kPictureTag = 1000;
    // The layout's avatar frame, which gives its tag to the picture, and a node kept on top (none in
    // today's layout).
    static constexpr int32_t kAvatarTag = 1000;
    static constexpr int32_t kTopTag = 2000;
    static constexpr int32_t kFavouriteTag = 500600;
    static constexpr int32_t kUpdatedTag = 500500;
    static constexpr size_t kMaxTextBytes = 160;

    static CommunityLevelMonitor* create();
    ~CommunityLevelMonitor() override;

    // Whether a card's request is open; at most one is, across every card.
    static bool requestInFlight();
    static void clearRequestInFlight();
    // Pictures decoded by all cards since the start.
    static inline uint64_t decodedPictures = 0;

    // Shows another level (the page's record, kept alive while shown; null shows none). A request
    // of the level before is dropped.
    void setLevel(const OnlineLevel* level);
    // The page's records moved: the same level, at another address, keeps what the card shows.
    void rebind(const OnlineLevel* level);
    // Asks the level service for the picture; a level whose picture address is not on the
    // service's hosts settles without a picture at once.
    void requestPicture();
    void turnPlaceholder(float angle);
    void update(float dt) override;

    void onThumbnailReceived(OnlineLevel& level) override;
    void onRequestFailed(int32_t kind, const HttpError& error) override;

    const OnlineLevel* level() const { return m_level; }
    bool pictureSettled() const { return m_pictureSettled; }
    bool picturePending() const { return m_picturePending; }
    bool played() const { return m_marks.played; }
    const communitylevels::CardMarks& marks() const { return m_marks; }
    int32_t funHalfStars() const { return m_funHalves; }
    int32_t difficultyHalfStars() const { return m_difficultyHalves; }
    float targetScale() const { return m_targetScale; }
    void setTargetScale(float scale) { m_targetScale = scale; }
    engine::Node* layout() const { return m_layout; }
    // The picture sprite: the level's picture, the turning placeholder, or null after a failure.
    engine::Sprite* picture() const { return m_picture; }
    bool showsPicture() const { return m_picture && !m_placeholder; }

private:
    CommunityLevelMonitor() = default;
    bool init() override;
    void setFittedText(int32_t tag, float baseScale, const std::string& text, float widthShare);
    void showStars(int32_t row, int32_t halves);
    void showBadges();
    void showPlaceholder();
    void removePicture();
    void dropRequest();
    void keepFeedPicture(const unsigned char* bytes, uint32_t length);

    engine::Node* m_layout = nullptr;
    const OnlineLevel* m_level = nullptr;
    std::string m_shownId;
    OnlineLevel m_requested;
    communitylevels::CardMarks m_marks;
    int32_t m_funHalves = 0;
    int32_t m_difficultyHalves = 0;
    engine::Sprite* m_picture = nullptr;
    bool m_placeholder = false;
    bool m_pictureSettled = false;
    bool m_picturePending = false;
    float m_targetScale = 1.0f;
    float m_nameScale = 1.0f;
    float m_authorScale = 1.0f;
    std::array<engine::Sprite*, 10> m_stars{};
    std::array<engine::Rect, 10> m_starRects{};
};
