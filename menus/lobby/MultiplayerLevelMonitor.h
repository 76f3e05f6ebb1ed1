#pragma once

#include "engine/scene/node/Node.h"

#include <cstdint>
#include <memory>

class RemoteThumbnail;
class ThumbnailDownloads;
struct MultiplayerLevelEntry;

namespace engine {
class Texture2D;
}

// One card of the multiplayer level grid: a framed box with the level's thumbnail, its name, the
// author of a downloaded level, a "new" badge and a selection frame. The grid reuses a card for
// other levels while it scrolls, so everything it shows is rebuilt from the entry it is given.
// Thumbnails of the game's own levels come from the multiplayer sheets (the fallback 204 for a level
// without one, grey while locked); those of downloaded levels from the cache folder or one download
// at a time for the whole grid (RemoteThumbnail), with a spinner while waiting and the static
// picture when the download fails. A change of the entry's selected flag shows or hides the frame
// with its sound.
class MultiplayerLevelMonitor : public engine::Node {
public:
    static constexpr int32_t kPictureTag = 1000;
    static constexpr int32_t kSpinnerTag = 1447;
    static constexpr int32_t kNewBadgeTag = 20;
    static constexpr int32_t kNameTag = 1002;
    static constexpr int32_t kAuthorTag = 2002;
    static constexpr int32_t kSelectionTag = 20000;
    static constexpr int32_t kFallbackThumbnail = 204;
    static constexpr int32_t kSelectedSound = 126;
    static constexpr int32_t kUnselectedSound = 131;
    static constexpr const char* kFont = "fonts/American Captain.ttf";
    // The largest share of the card's width and height a downloaded thumbnail is drawn at.
    static constexpr float kPictureWidthShare = 0.77f;
    static constexpr float kPictureHeightShare = 0.49f;

    // The card asks for downloads through the grid's slot.
    static MultiplayerLevelMonitor* create(std::shared_ptr<ThumbnailDownloads> downloads);
    ~MultiplayerLevelMonitor() override;

    // Shows the entry (not owned; the grid's list owns it); null does nothing.
    void setEntry(MultiplayerLevelEntry* entry);
    void update(float dt) override;

    MultiplayerLevelEntry* entry() const { return m_entry; }
    engine::Node* selectionFrame() const { return m_selectionFrame; }
    const RemoteThumbnail& remoteThumbnail() const { return *m_remote; }
    // The sheet frame of an own level's thumbnail: its thumbnail number's, else the fallback's.
    static std::string ownThumbnailFrame(int32_t levelId);
    // The frames of the two multiplayer sheets (a sheet already loaded stays as it is).
    static void loadSheets();

private:
    MultiplayerLevelMonitor() = default;
    bool initWith(std::shared_ptr<ThumbnailDownloads> downloads);
    void showThumbnail();
    void showDownloaded(engine::Texture2D* texture);
    void removePicture();
    void fitLabel(engine::Node* label) const;

    engine::Node* m_selectionFrame = nullptr;
    bool m_shownSelected = false;
    MultiplayerLevelEntry* m_entry = nullptr;
    std::unique_ptr<RemoteThumbnail> m_remote;
};
