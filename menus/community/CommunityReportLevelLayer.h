#pragma once

#include "engine/scene/node/Layer.h"
#include "online/service/ServerCallbackListener.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuAnimator.h"
#include "ui/screens/MenuPadNavigator.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

struct FrameRateStatistics;

// The popup that reports the community level being played (from the pause menu or the result
// screen) with one of three reasons. It probes the level service first and shows nothing until the
// probe answers; the chosen reason goes out with the device and frame-rate details, and afterwards,
// when asked for, the player is offered to skip the level: the next queued level, or the feed's
// content. While a probe or a report is pending it pumps the HTTP client itself, as its openers do
// not. Closing calls onClose (the opener shows itself again), then the popup leaves its parent.
class CommunityReportLevelLayer : public engine::Layer,
                                  public engine::ui::MenuAnimator,
                                  public engine::ui::LayoutSelectorResolver,
                                  public ServerCallbackListener,
                                  public engine::ui::MenuPadNavigator {
public:
    static constexpr int32_t kLayoutTag = 1000;
    static constexpr int32_t kPopupTag = 500;
    static constexpr int32_t kFirstPadItem = 1000;
    static constexpr int32_t kSkipButton = 2;
    static constexpr int32_t kCancelButton = 0;

    static CommunityReportLevelLayer* create(bool offerSkip);
    ~CommunityReportLevelLayer() override;

    // The text sent for a reason: IMPOSSIBLE, PERFORMANCE, OFFENSIVE; UNKNOWN for any other.
    static const char* reasonText(int32_t reason);
    // "Device: Unknown ; Performance (FPS): avg - %.3f min - %.3f max - %.3f ; ".
    static std::string detailsText(const FrameRateStatistics& statistics);

    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }

    void update(float dt) override;
    void reasonPressed(engine::Object* item);
    void backPressed(engine::Object* sender = nullptr);

    void onSystemKey(int code) override;
    void onButtonDown(int player, engine::PadButton button) override;
    void onPadItemActivated(int tag, engine::PadButton key) override;
    void onMenuAnimationFinished(int direction) override;

    void onConnectionAvailable() override;
    void onLevelReported(OnlineLevel& level) override;
    void onRequestFailed(int32_t kind, const HttpError& error) override;

    // The answers of its popups (the no-connection notice, the failed report, the skip question).
    void onNoConnectionClosed(engine::Object* sender, uint32_t event);
    void onReportErrorClosed(engine::Object* sender, uint32_t event);
    void onSkipLevelAnswered(engine::Object* sender, uint32_t event);

    // Called once as the popup closes, before it leaves its parent.
    std::function<void()> onClose;

    bool offerSkip() const { return m_offerSkip; }
    bool waitingForProbe() const { return m_waiting; }
    bool reasonChosen() const { return m_reasonChosen; }
    bool reportSent() const { return m_reportSent; }
    bool cancelled() const { return m_cancelled; }
    int32_t reason() const { return m_reason; }
    engine::Node* layoutRoot() const { return m_root; }
    // Reason button 200 + i (null when missing) and its menu item.
    engine::Node* reasonButton(int32_t i) const;
    engine::Node* reasonItem(int32_t i) const;

private:
    CommunityReportLevelLayer() = default;
    bool initWith(bool offerSkip);
    void buildLayout();
    void sendReport();
    void afterReport();
    void showSkipLevelPopup();
    void close();

    bool m_cancelled = false;
    bool m_reasonChosen = false;
    bool m_waiting = false;
    bool m_reportSent = false;
    bool m_closed = false;
    int32_t m_reason = -1;
    bool m_offerSkip = true;
    engine::Node* m_root = nullptr;
    std::map<engine::Node*, engine::Node*> m_buttonOfItem;
};
