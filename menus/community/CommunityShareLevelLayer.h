#pragma once

#include "engine/scene/node/Layer.h"
#include "menus/community/CommunityShareHost.h"
#include "online/service/ServerCallbackListener.h"
#include "services/social/BranchToolsListener.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuAnimator.h"
#include "ui/screens/MenuPadNavigator.h"

#include <cstdint>
#include <functional>
#include <string>

struct OnlineLevel;

namespace engine {
class Image;
class LabelBMFont;
class Texture2D;
} // namespace engine

namespace engine::ui {
class BusySpinner;
}

// The screen that passes a community level's link on: after a level was published or updated from
// the editor (the publish flow is then its host) and when the player recommends the level played
// (from the pause menu or the result screen). While it prepares (the probe, the picture given or
// downloaded, the share link) it shows a spinner; then the layout slides in with the picture, the
// title by opener, the link ("no link" on this platform) and its copy button, whose press flashes
// the link box (no clipboard is written). The social buttons and the replay button stay hidden.
// Leaving: onClose (the opener shows itself again) and removal, or the host's way back to editing.
class CommunityShareLevelLayer : public engine::Layer,
                                 public engine::ui::MenuAnimator,
                                 public engine::ui::LayoutSelectorResolver,
                                 public ServerCallbackListener,
                                 public BranchToolsListener,
                                 public engine::ui::MenuPadNavigator,
                                 public CommunityShareScreen {
public:
    static constexpr int32_t kLayoutTag = 1000;
    static constexpr int32_t kPopupTag = 500;
    static constexpr int32_t kCopyItem = 1002;
    static constexpr int32_t kReplayItem = 1003;

    // The level record stays the caller's and must outlive the screen; the picture (may be null) is
    // retained. A host makes it the publish flow's screen.
    static CommunityShareLevelLayer* create(OnlineLevel& level, engine::Image* picture,
                                            CommunityShareHost* host = nullptr);
    ~CommunityShareLevelLayer() override;

    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }

    void update(float dt) override;
    void backPressed(engine::Object* sender = nullptr);
    void facebookPressed(engine::Object* sender = nullptr);
    void twitterPressed(engine::Object* sender = nullptr);
    void copyToClipboardPressed(engine::Object* sender = nullptr);
    void shareReplayPressed(engine::Object* sender = nullptr);
    // The publish flow's replay has ended: the screen slides in again.
    void onReplayFinished();

    void onSystemKey(int code) override;
    void onButtonDown(int player, engine::PadButton button) override;
    void onPadItemActivated(int tag, engine::PadButton key) override;
    void onMenuAnimationFinished(int direction) override;

    void onConnectionAvailable() override;
    void onThumbnailReceived(OnlineLevel& level) override;
    void onRequestFailed(int32_t kind, const HttpError& error) override;
    void onShareLink(const std::string& link) override;
    void onErrorClosed(engine::Object* sender, uint32_t event);

    void setAuthorName(const std::string& name) override { m_authorName = name; }
    bool dimRequested() const override { return !m_interfacePending; }
    float dimFraction() const override { return m_fadeProgress; }
    void returnFromReplay() override { onReplayFinished(); }

    // The text handed to a social share: empty in the publish flow without a share code.
    std::string shareMessage() const;
    // The picture a share with a picture hands on, written into the cache folder.
    static constexpr const char* sharePictureName = "share_img.jpg";

    // Set by the publish flow after creation.
    std::string shareCode;
    // Called once as the screen leaves for the pause menu or the result screen.
    std::function<void()> onClose;

    bool connected() const { return m_connected; }
    bool pictureReady() const { return m_pictureReady; }
    bool linkReady() const { return m_linkReady; }
    bool interfacePending() const { return m_interfacePending; }
    bool replayRequested() const { return m_replayRequested; }
    bool replayShown() const { return m_replayShown; }
    bool spinnerVisible() const;
    int32_t spinnerOpacity() const;
    const std::string& link() const { return m_link; }
    const std::string& authorName() const { return m_authorName; }
    engine::Texture2D* picture() const { return m_picture; }
    engine::Node* layoutRoot() const { return m_root; }
    // A node of the layout by its tag path from the root (null when any step is missing).
    engine::Node* layoutNode(std::initializer_list<int32_t> path) const;

private:
    CommunityShareLevelLayer() = default;
    bool initWith(OnlineLevel& level, engine::Image* picture, CommunityShareHost* host);
    void buildSpinner();
    void buildLayout();
    void showThumbnail();
    void askForLink();
    void showNoConnection(const std::string& title, const std::string& message);
    void leave();
    bool hasLink() const { return !m_link.empty(); }

    bool m_connected = false;
    bool m_pictureReady = false;
    bool m_linkReady = false;
    bool m_interfacePending = true;
    bool m_closed = false;
    engine::Texture2D* m_picture = nullptr;
    // The picture's pixels, kept for the share picture file (retained; null without a picture).
    engine::Image* m_pictureImage = nullptr;
    OnlineLevel* m_level = nullptr;
    CommunityShareHost* m_host = nullptr;
    engine::Node* m_root = nullptr;
    std::string m_link;
    std::string m_authorName;
    engine::ui::BusySpinner* m_spinner = nullptr;
    float m_fadeProgress = 0.0f;
    bool m_replayRequested = false;
    bool m_replayShown = false;
    float m_replayTimer = 0.0f;
};
