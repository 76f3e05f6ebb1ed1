#pragma once

#include "engine/scene/node/Node.h"
#include "services/start/GameSetup.h"

#include <array>
#include <cstdint>
#include <string>

namespace engine {
class Sprite;
}

// One card of the level-pack carousel: the pack's picture, its progress (levels, missions, clones
// saved), a "new" badge for a pack just opened, and a grey, dimmed look while the pack is locked.
// The carousel moves, scales and fades the card; the card builds its content and applies the fade it
// is given, scaled by its opacity base (255, or 110 once dimmed).
//
// Children: the layout "menu-levelpack-monitor.ccbi" (tag 1001), whose child 0 marks where the
// picture (tag 1002) goes, 1 to 3 are the value labels, 5 the clone icon and 4, 6 to 8 captions.
class LevelPackMonitor : public engine::Node {
public:
    static constexpr int32_t kLayoutTag = 1001;
    static constexpr int32_t kPictureTag = 1002;
    static constexpr uint8_t kDimOpacity = 110;
    static constexpr uint8_t kGreyPictureOpacity = 127;
    // The pack id of the picture every pack from 5 on shares.
    static constexpr int32_t kSharedPicturePack = 1000;

    static LevelPackMonitor* create(int32_t packId, int32_t completedLevels, int32_t levelCount,
                                    int32_t completedMissions, int32_t missionCount, int32_t clonesSaved,
                                    const GameSetup& setup);

    // Packs 1 and 3 wait for pack 0 to be completed, pack 2 for pack 1; every other pack is open.
    static bool isPackLocked(int32_t packId, bool coop);
    // The localisation key of the locked popup's message for a locked pack.
    static std::string lockMessageKey(int32_t packId);
    // "menus/level-pack-%d.png" of the pack, or of 1000 from pack 5 on.
    static std::string pictureFrameName(int32_t packId);

    // A carousel fade: every tagged child of the layout with a colour gets base / 256 × fade.
    void setOpacity(uint8_t fade);
    // The locked look: the kept parts at 110, and later fades scaled by 110 / 256.
    void dim();

    int32_t packId() const { return m_packId; }
    bool locked() const { return m_locked; }
    uint8_t opacityBase() const { return m_opacityBase; }
    uint8_t fade() const { return m_fade; }
    engine::Node* layoutNode() const { return findChildByTag(kLayoutTag); }
    engine::Sprite* picture() const { return m_picture; }

    // Owned by the carousel: 1.1 for the pressed card, 1.0 for the others, eased toward.
    float bounce = 1.0f;

private:
    LevelPackMonitor() = default;
    bool initWith(int32_t packId, int32_t completedLevels, int32_t levelCount, int32_t completedMissions,
                  int32_t missionCount, int32_t clonesSaved, const GameSetup& setup);

    int32_t m_packId = 0;
    bool m_locked = false;
    uint8_t m_opacityBase = 255;
    uint8_t m_fade = 255;
    engine::Sprite* m_picture = nullptr;
    // The picture, layout children 4 to 8 and the three value labels.
    std::array<engine::Node*, 9> m_parts{};
};
