#pragma once

#include "engine/scene/node/Node.h"
#include "online/service/OnlineFeed.h"
#include "online/service/ServerCallbackListener.h"

#include <cstdint>
#include <string>

namespace engine {
class Sprite;
class Texture2D;
} // namespace engine

// The card of one feed on the feed list: its title, two decoration pictures of multiplayer levels
// and the feed's picture. A plain feed's picture comes from the level service, one card at a time
// over the whole list (the list asks the next unsettled card once no picture is in flight); the
// last-played and favourites feeds show their cached picture, else a decoration. A picture that
// fails or is no JPEG or PNG within the thumbnail limits shows a decoration.
class CommunityFeedMonitor : public engine::Node, public ServerCallbackListener {
public:
    static constexpr int32_t kPictureTag = 1000;
    static constexpr int32_t kFrameTag = 30;
    static constexpr int32_t kTitleTag = 0;
    // The two decorations' slots.
    static constexpr int32_t kFirstDecorationTag = 10;
    static constexpr int32_t kSecondDecorationTag = 20;

    static CommunityFeedMonitor* create(const OnlineFeed& feed, const std::string& title);
    ~CommunityFeedMonitor() override;

    // Whether some card's picture request is open; at most one is, across every card.
    static bool pictureInFlight();
    static void clearPictureInFlight();

    // The cached picture when there is one (settled then), else the request of the feed's picture.
    void loadPicture();
    // Turns the shredder while the picture is on its way.
    void turnShredder(float angle);

    void onFeedThumbnailReceived(OnlineFeed& feed) override;
    void onRequestFailed(int32_t kind, const HttpError& error) override;

    const OnlineFeed& feed() const { return m_feed; }
    const std::string& title() const { return m_title; }
    bool pictureSettled() const { return m_settled; }
    bool requestPending() const { return m_pending; }
    engine::Node* layoutNode() const { return m_layout; }
    engine::Sprite* picture() const { return m_picture; }
    // The decoration levels shown in the slots 10 and 20 (-1 before).
    int32_t decoration(int32_t slot) const { return slot == 0 ? m_decorations[0] : m_decorations[1]; }
    // Whether the picture shown is a decoration in place of the feed's own.
    bool showsDecorationPicture() const { return m_decorationPicture; }

private:
    CommunityFeedMonitor() = default;
    bool initWith(const OnlineFeed& feed, const std::string& title);
    void addDecorations();
    bool showCachedPicture();
    void showPicture(engine::Texture2D* texture);
    void showDecorationPicture();
    void setPictureSprite(engine::Sprite* sprite, bool frames);
    void settle();

    OnlineFeed m_feed;
    engine::Sprite* m_picture = nullptr;
    bool m_settled = false;
    std::string m_title;
    bool m_pending = false;
    engine::Node* m_layout = nullptr;
    int32_t m_decorations[2] = {-1, -1};
    bool m_decorationPicture = false;
};
