#pragma once

#include "engine/scene/node/Node.h"

#include <cstdint>
#include <memory>

class RemoteThumbnail;
class ThumbnailDownloads;
struct OnlineLevel;

namespace engine {
class Texture2D;
}

// One card of the online level list: a downloadable level's name, author, picture, the eggs of its
// completed missions, its best clones count, a new badge while it was never played and the first-try
// badge; or, for a record that stands for a level still to come, the coming-soon form at the
// record's own opacity.
//
// The list keeps a few cards and binds them to other records while it scrolls. The picture comes
// from the level's copy in the cache folder or, one card at a time over the whole list, from the
// level service (RemoteThumbnail); a spinner turns until it is there, and a failed download shows the
// static picture and is not tried again until the card shows another level. Names and authors come
// from the network: they are shown as plain text, cut to a bounded length of valid UTF-8.
class OnlineLevelMonitor : public engine::Node {
public:
    static constexpr int32_t kStateNormal = 1;
    static constexpr int32_t kStateComingSoon = 2;

    // Layout children the card fills, and the ones it adds.
    static constexpr int32_t kDecorationTag = -100;
    static constexpr int32_t kTextPanelTag = 300;
    static constexpr int32_t kAuthorTag = 100;
    static constexpr int32_t kNameTag = 101;
    static constexpr int32_t kEggPanelTag = 400;
    static constexpr int32_t kClonesPanelTag = 100;
    static constexpr int32_t kCloneIconTag = 100;
    static constexpr int32_t kCloneCountTag = 101;
    static constexpr int32_t kNewBadgeTag = 200;
    static constexpr int32_t kFirstTryBadgeTag = 500;
    static constexpr int32_t kPictureTag = 1000;
    static constexpr int32_t kSpinnerTag = 1447;

    // The longest name or author shown, in characters and in bytes.
    static constexpr size_t kMaxTextCharacters = 40;
    static constexpr size_t kMaxTextBytes = 160;

    // The download slot is the list's, shared by all its cards.
    static OnlineLevelMonitor* create(std::shared_ptr<ThumbnailDownloads> downloads);
    ~OnlineLevelMonitor() override;

    bool init() override;
    // Binds a record (the list's; null shows nothing) and rebuilds the card. The picture waits for
    // bindThumbnail.
    void setLevel(OnlineLevel* record);
    // The picture's turn: the cached copy is decoded now, or the card waits for the download slot.
    // The list gives one card a turn per frame, so that a fast scroll never decodes a burst.
    bool wantsThumbnail() const { return m_thumbnailWanted; }
    void bindThumbnail();
    void update(float dt) override;

    OnlineLevel* level() const { return m_level; }
    int32_t state() const { return m_state; }
    engine::Node* layout() const { return m_layout; }
    const RemoteThumbnail& thumbnail() const { return *m_thumbnail; }
    // Whether the card shows its spinner (it keeps one, hidden while a picture or form shows).
    bool spinnerShown() const;
    // Pictures decoded by all cards since the start (the list's frames count them).
    static inline uint64_t decodedPictures = 0;

private:
    OnlineLevelMonitor() = default;
    bool initWith(std::shared_ptr<ThumbnailDownloads> downloads);
    void showNormalForm();
    void showComingSoonForm();
    void fillEggs(engine::Node* panel, int32_t levelId, bool completed);
    void showSpinner();
    void showPicture(engine::Texture2D* texture);
    void showFailedPicture();
    // Sets the label's text fitted to 0.9 of the card's width, from the label's own scale.
    void setFittedText(engine::Node* label, const std::string& text);

    engine::Node* m_layout = nullptr;
    OnlineLevel* m_level = nullptr;
    int32_t m_state = kStateNormal;
    float m_nameHomeY = 0.0f;
    float m_nameScaleX = 1.0f;
    float m_authorScaleX = 1.0f;
    bool m_thumbnailWanted = false;
    std::unique_ptr<RemoteThumbnail> m_thumbnail;
};
