#pragma once

#include "engine/scene/node/Node.h"

#include <array>
#include <cstdint>
#include <string>

namespace engine {
class Sprite;
}

// One level card of the level selection: the level's picture, its name, and for a completed level
// its three mission eggs (or "SKIPPED" when it was finished with a checkpoint skip) and its best
// clones saved. A locked card is grey and nameless; the card of the next level to play pulses.
//
// Children: the layout "sp-level-monitor.ccbi" (tag 0, read without owner; its child 1 is the
// clones box, 23 the one-try mark) holding the picture (tag 0), the title label (tag 1) and the eggs
// or the skipped label (no tag). The card's origin is its centre.
class LevelSelectMonitor : public engine::Node {
public:
    static constexpr int32_t kCompleted = 0;
    static constexpr int32_t kOpen = 1;
    static constexpr int32_t kLocked = 2;
    static constexpr int32_t kLayoutTag = 0;
    static constexpr int32_t kPictureTag = 0;
    static constexpr int32_t kTitleTag = 1;

    // group: the time of day of the card's group (0 dawn to 3 night).
    static LevelSelectMonitor* create(int32_t levelId, int32_t group, const std::string& title,
                                      const std::array<bool, 3>& missions, int32_t state);

    // The picture's frame: "menus/level-thumb-%d.png" of the level's thumbnail number, else the
    // fallback of the group's time of day (69 day, 131 dusk, 213 night, else 116); empty when
    // neither is loaded.
    static std::string pictureFrameName(int32_t levelId, int32_t group);

    // The pulse of the open card.
    void update(float dt) override;

    int32_t levelId() const { return m_levelId; }
    int32_t state() const { return m_state; }
    engine::Node* layoutNode() const { return findChildByTag(kLayoutTag); }
    engine::Sprite* picture() const;
    engine::Node* title() const { return findChildByTag(kTitleTag); }

private:
    LevelSelectMonitor() = default;
    bool initWith(int32_t levelId, int32_t group, const std::string& title,
                  const std::array<bool, 3>& missions, int32_t state);

    int32_t m_levelId = 0;
    int32_t m_state = kLocked;
    float m_pulseClock = 0.0f;
};
