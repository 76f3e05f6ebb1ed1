#pragma once

#include "engine/core/math/Point.h"
#include "engine/scene/node/Layer.h"

#include <cstdint>
#include <deque>
#include <string>

namespace engine {
class GLProgram;
}

struct NotificationContent;

// A banner: a title, a subtitle and an optional icon.
//
// Shown with show(), it is a pop-up: it becomes the director's overlay node, so it stays over every
// scene, slides down from the top edge over half a second on a translucent black strip, holds until
// six seconds have passed and slides back up, leaving about a quarter of a second later. A banner
// asked for while another overlay shows waits in the process-wide queue and appears when the one
// before it leaves.
//
// Made with create() and attached false, it is a still row of the achievements screen, which places
// it itself: the name and description (or the hint of a hidden achievement), grey while the
// achievement is locked, with an optional "new" badge on its icon.
class NotificationLayer : public engine::Layer {
public:
    // Banner kinds.
    static constexpr int32_t kAchievement = 0;    // the text is an achievement id
    static constexpr int32_t kNewMultiplayer = 2; // new multiplayer levels; the text is the subtitle
    static constexpr int32_t kNewPack = 3;        // a level pack unlocked; the text is the subtitle
    static constexpr int32_t kSynchronised = 4;   // the progress is synchronised; the text is the subtitle

    // The strip's height in points at height scale 1.
    static constexpr float kStripHeight = 96.0f;
    // The widest a subtitle is drawn, in points.
    static constexpr float kMaxSubtitleWidth = 450.0f;
    // The width of a row of the achievements screen.
    static constexpr float kRowWidth = 560.0f;

    // A pop-up banner of the kind with the text, as wide as the width. While the director has an
    // overlay node the request is queued and null is returned.
    static NotificationLayer* show(int32_t kind, const std::string& text, float width);
    // An autoreleased banner, or null when it cannot be made. An attached banner installs itself
    // as the director's overlay node; a row is left to the caller to place. unlocked only matters
    // for an achievement.
    static NotificationLayer* create(int32_t kind, const std::string& text, bool attached, bool unlocked,
                                     bool newBadge, float width);

    // The banner of an achievement the platform reports unlocked, across the window; nothing until
    // the launch has finished.
    static void showUnlockedAchievement(const std::string& id);
    // The banner of a finished synchronisation with the cloud copy, across the window.
    static void showCloudSynced();

    // The frames and textures of the ten achievement sheets into the caches, or out of them again.
    // The achievements screens call them when they open and close.
    static void preloadAchievementSheets();
    static void unloadAchievementSheets();

    ~NotificationLayer() override;

    bool init(int32_t kind, const std::string& text, bool attached, bool unlocked, bool newBadge,
              float width);
    // The pop-up's motion; a row does not move.
    void update(float dt) override;
    void onEnter() override;
    // A pop-up leaving shows the oldest queued request.
    void onExit() override;

    float width() const { return m_width; }
    float heightScale() const { return m_heightScale; }
    bool isAttached() const { return m_attached; }
    bool hasSound() const { return m_sound; }
    bool hasNewBadge() const { return m_newBadge; }
    const std::string& text() const { return m_text; }
    float elapsed() const { return m_elapsed; }
    const engine::Point& startPosition() const { return m_startPosition; }
    const engine::Point& targetPosition() const { return m_targetPosition; }

private:
    void fillContent(int32_t kind, bool unlocked, NotificationContent& content);
    void fillAchievementContent(bool unlocked, NotificationContent& content);
    void layoutTexts(const NotificationContent& content);
    void addIcon(const NotificationContent& content, bool unlocked);
    void placeAtStart();
    void attachAsOverlay();
    // The pop-up's end: off the overlay, no more updates, then the exit.
    void finish();
    void draw() override;

    float m_width = 0.0f;
    engine::Point m_startPosition;
    engine::Point m_targetPosition;
    float m_elapsed = 0.0f;
    std::string m_text;
    bool m_attached = false;
    bool m_newBadge = false;
    float m_heightScale = 1.0f;
    bool m_sound = true;
    float m_blockWidth = 0.0f;
    // The grey program of a locked achievement's icon, whose values are set before each drawing; the
    // icon, a child of this layer, holds it.
    engine::GLProgram* m_greyProgram = nullptr;
};

// A banner waiting for the one on screen to leave.
struct NotificationRequest {
    int32_t kind = 0;
    std::string text;
};

// The waiting banners, oldest first; they live until the process ends.
std::deque<NotificationRequest>& notificationQueue();

// The sheet the last new-levels or new-pack banner loaded; empty after a synchronisation banner.
extern std::string lastNotificationSheet;
