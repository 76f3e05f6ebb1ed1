#pragma once

#include "engine/scene/node/Scene.h"
#include "menus/community/CommunityPageHost.h"
#include "play/render/WorldRenderState.h"

#include <cstdint>
#include <functional>
#include <string>

class World;
class WorldRenderLayer;

namespace engine {
class Layer;
class Node;
class Sprite;
} // namespace engine

namespace engine::ui {
class BusySpinner;
}

// The one scene of every community page: the feed list (page 1, tag 27), a feed's levels (2, tag 28),
// the creation hub (3, tag 29), the editor level loader (4, tag 12) and the search (5, tag 33), one
// at a time at z 1, over the world's backdrop level of its time of day (render layer at z 0, tag 8).
// A page leaves by setting the pending page and asking the scene to show it. Every frame the scene
// delivers the level service's replies, runs the world and fades the loading spinner (z 2), which
// the pages show while they wait. A failed download of a chosen level shows its popup (z 100,
// tag 500) in place of a page; OK opens the page remembered.
class CommunityScene : public engine::Scene, public CommunityPageHost {
public:
    static constexpr int32_t kRenderLayerTag = 8;
    static constexpr int32_t kFeedListTag = 27;
    static constexpr int32_t kFeedContentTag = 28;
    static constexpr int32_t kHubTag = 29;
    static constexpr int32_t kLoaderTag = 12;
    static constexpr int32_t kSearchTag = 33;
    static constexpr int32_t kPopupTag = 500;
    static constexpr float kFirstSpinnerDelay = 0.5f;

    // The layer of a page (1 to 5); the program's pages while unset (tests set their own).
    static inline std::function<engine::Layer*(int32_t page)> makePageLayer;
    // The tag of a page's layer; -1 for any other number.
    static int32_t pageTag(int32_t page);
    // The backdrop level of a time of day: 143 dawn, 169 day, 173 dusk, 177 otherwise.
    static int32_t backdropLevel(TimeOfDay timeOfDay);

    // The scene runs the world given behind its pages; without one the pages show on black.
    static CommunityScene* create(World* world, int32_t page, int32_t errorKind);

    void update(float dt) override;

    // Swaps the shown page for the pending one (1 to 5); the pending page becomes 0 in every case.
    void showPendingPage() override;
    void addPage(engine::Layer* layer, int32_t page) override;
    void removePageLayers();
    void setSpinnerText(const std::string& text) override;
    void showSpinner(bool visible, bool now = false) override;
    // Reloads the feed list's mode, unless the list has the leaderboards open.
    void refresh() override;
    void showDownloadError(int32_t errorKind);
    void onDownloadErrorClosed(engine::Object* sender, uint32_t event);

    int32_t pendingPage() const override { return m_pendingPage; }
    void setPendingPage(int32_t page) override { m_pendingPage = page; }

    // The layer of the page shown, null when none, and its page number (0 when none).
    engine::Node* pageLayer() const;
    int32_t shownPage() const;
    bool spinnerVisible() const;
    int32_t spinnerOpacity() const;
    float spinnerDelay() const;
    int32_t pageAfterError() const { return m_pageAfterError; }
    engine::Node* spinner() const;
    engine::Sprite* shredder() const;
    World* world() const override { return m_world; }
    // The shredder's angle, kept from one community scene to the next.
    static float spinnerAngle();

private:
    CommunityScene() = default;
    bool initWith(World* world, int32_t page, int32_t errorKind);
    void buildSpinner();
    void addPageLayer(int32_t page);

    int32_t m_pendingPage = 0;
    engine::ui::BusySpinner* m_spinner = nullptr;
    int32_t m_pageAfterError = 0;
    World* m_world = nullptr;
    WorldRenderLayer* m_renderLayer = nullptr;
    WorldCamera m_camera;
};
