/*
 * Builds a level-pack card once from its layout, the save data and the counts handed in, then only
 * changes its opacity. The factory runs the base init and then initWith, which places the picture,
 * reads the lock state, fills the labels and collects the parts that dim differently. A locked
 * card ends its setup in dim, which lowers the opacity base. Later fades go through setOpacity,
 * which multiplies by that base, so a locked card stays fainter than an open one at the same fade.
 */
#include "menus/packs/LevelPackMonitor.h"

#include "engine/core/base/Create.h"
#include "engine/core/containers/Array.h"
#include "engine/core/gl/GLProgram.h"
#include "engine/core/gl/ShaderCache.h"
#include "engine/scene/node/RGBAProtocol.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "menus/packs/LevelPackMonitorTags.h"
#include "save/progress/SaveManager.h"
#include "services/layout/ScreenLayout.h"
#include "services/levels/LevelDatabase.h"
#include "services/util/LayoutLoading.h"
#include "ui/screens/LabelFitting.h"

#include <cstdio>

namespace {

// Both numbers are passed to every pattern; one with a single %d ignores the second. Text beyond
// 63 characters would be cut off, which the short patterns used here don't reach.
std::string formatCount(const char* pattern, int32_t a, int32_t b = 0) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// The locked card's picture: the death shader at full strength with the grey weights and no alpha
// taken from the colour, at half opacity. Without the program (no GL) only the opacity changes.
void greyCardPicture(engine::Sprite* picture) {
    // The program must be in use before its uniforms are set, because GL writes uniforms to the
    // current program. The values live in the shared program, not in the sprite, so other sprites
    // drawn with it see them too. The two interpolation uniforms have to keep adding up to 1.
    if (engine::GLProgram* program = engine::ShaderCache::instance()->findProgram("ShaderDeath")) {
        picture->setShaderProgram(program);
        program->use();
        program->setUniformFloat(program->getUniformLocation("u_interpolation"), 1.0f);
        program->setUniformFloat(program->getUniformLocation("u_oneMinusInterpolation"), 0.0f);
        const float weights[4] = {0.299f, 0.587f, 0.114f, 0.0f};
        program->setUniformVec4Array(program->getUniformLocation("u_colorMult"), weights, 1);
    }
    picture->setOpacity(LevelPackMonitor::kGreyPictureOpacity);
}

// Nodes without the RGBA interface, and null, are skipped silently.
void setNodeOpacity(engine::Node* node, uint8_t opacity) {
    if (auto* rgba = dynamic_cast<engine::RGBAProtocol*>(node)) {
        rgba->setOpacity(opacity);
    }
}

} // namespace

// The counts are written into the labels once, so changed progress needs a new card.
LevelPackMonitor* LevelPackMonitor::create(int32_t packId, int32_t completedLevels, int32_t levelCount,
                                           int32_t completedMissions, int32_t missionCount,
                                           int32_t clonesSaved, const GameSetup& setup) {
    return engine::initAndAutorelease(new LevelPackMonitor(), [&](LevelPackMonitor* card) {
        return card->init() && card->initWith(packId, completedLevels, levelCount, completedMissions,
                                              missionCount, clonesSaved, setup);
    });
}

// Co-op and single player are judged by their own completion. With nothing completed, packs 1, 2
// and 3 are locked; completing pack 0 opens 1 and 3, and pack 2 still waits for 1.
bool LevelPackMonitor::isPackLocked(int32_t packId, bool coop) {
    const SaveManager& save = SaveManager::instance();
    if (packId == 1 || packId == 3) {
        return !save.isPackCompleted(0, coop);
    }
    if (packId == 2) {
        return !save.isPackCompleted(1, coop);
    }
    return false;
}

// Only meaningful for a locked pack: 1 and 3 both wait for pack 0 and share a key, and any other
// id but 2 gets that key as well.
std::string LevelPackMonitor::lockMessageKey(int32_t packId) {
    return packId == 2 ? "COMPLETE_DAY_II" : "COMPLETE_DAY_I";
}

// Pack 4 gives "menus/level-pack-4.png", pack 5 gives "menus/level-pack-1000.png".
std::string LevelPackMonitor::pictureFrameName(int32_t packId) {
    return formatCount("menus/level-pack-%d.png", packId < 5 ? packId : kSharedPicturePack);
}

// Fails only when the layout can't be loaded or no picture sprite can be made; other missing
// layout children are tolerated.
bool LevelPackMonitor::initWith(int32_t packId, int32_t completedLevels, int32_t levelCount,
                                int32_t completedMissions, int32_t missionCount, int32_t clonesSaved,
                                const GameSetup& setup) {
    m_packId = packId;
    bounce = 1.0f;
    engine::Node* layout = loadLayoutFile("menu-levelpack-monitor.ccbi", this);
    if (!layout) {
        return false;
    }
    addChildWithZAndTag(layout, 0, kLayoutTag);
    setContentSize(layout->getContentSize());

    // The picture takes the place of the layout's marker.
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::instance();
    engine::SpriteFrame* frame = frames->findFrame(pictureFrameName(packId));
    // A missing frame gives an empty sprite, so the card is still built.
    m_picture = frame ? engine::Sprite::createWithFrame(frame) : engine::Sprite::create();
    if (!m_picture) {
        return false;
    }
    // The position is read before the marker is removed, since removal may free it.
    if (engine::Node* marker = layout->findChildByTag(LevelPackMonitorTags::kPictureMarker)) {
        m_picture->setPosition(marker->getPosition());
        marker->removeFromParentWithCleanup(true);
    }
    layout->addChildWithZAndTag(m_picture, 0, kPictureTag);

    const bool coop = setup.coop;
    m_locked = isPackLocked(packId, coop);
    if (m_locked) {
        greyCardPicture(m_picture);
    }
    SaveManager& save = SaveManager::instance();
    // Runs after the picture has been placed, because the badge copies its position.
    if (save.isPackNew(packId, coop)) {
        if (engine::Sprite* badge = engine::Sprite::createWithFrameName("UI Assets/level-pack-new.png")) {
            badge->setAnchorPoint(engine::Point(0.5f, 0.5f));
            badge->setPosition(m_picture->getPosition());
            layout->addChild(badge);
        }
    }

    engine::Node* levels = layout->findChildByTag(LevelPackMonitorTags::kLevels);
    engine::Node* missions = layout->findChildByTag(LevelPackMonitorTags::kMissions);
    engine::Node* clones = layout->findChildByTag(LevelPackMonitorTags::kClones);
    if (levels) {
        engine::ui::replaceLabelWithBMFont(levels, formatCount("%d/%d", completedLevels, levelCount), 0.0f);
    }
    shrinkToWidth(layout->findChildByTag(LevelPackMonitorTags::kLevelsCaption), false, 120.0f);
    if (missions) {
        engine::ui::replaceLabelWithBMFont(missions, formatCount("%d/%d", completedMissions, missionCount),
                                           0.0f);
    }
    shrinkToWidth(layout->findChildByTag(LevelPackMonitorTags::kMissionsCaption), false, 110.0f);
    if (clones) {
        engine::ui::replaceLabelWithBMFont(clones, formatCount("%d", clonesSaved), 0.0f);
    }
    shrinkToWidth(layout->findChildByTag(LevelPackMonitorTags::kClonesCaption), false, 110.0f);

    // Entries are null where the layout lacks a child. The list must be filled before dim runs
    // below, or a locked card's parts would keep their opacity until the next fade.
    m_parts = {m_picture,
               layout->findChildByTag(LevelPackMonitorTags::kMissionsIcon),
               layout->findChildByTag(LevelPackMonitorTags::kClonesIcon),
               layout->findChildByTag(LevelPackMonitorTags::kLevelsCaption),
               layout->findChildByTag(LevelPackMonitorTags::kMissionsCaption),
               layout->findChildByTag(LevelPackMonitorTags::kClonesCaption),
               levels,
               missions,
               clones};

    if (auto* icon =
            dynamic_cast<engine::Sprite*>(layout->findChildByTag(LevelPackMonitorTags::kClonesIcon))) {
        if (engine::SpriteFrame* iconFrame =
                frames->findFrame(coop ? "UI Assets/clone-coop-icon.png" : "UI Assets/clone-icon.png")) {
            icon->setDisplayFrame(iconFrame);
        }
    }
    // A pack without local levels shows only its picture.
    if (packId == kSharedPicturePack || levelCountInPack(packId, coop) < 1) {
        // The range covers labels, captions and icons; the picture's tag lies outside it, so the
        // picture stays visible.
        for (int32_t tag = LevelPackMonitorTags::kLevels; tag <= LevelPackMonitorTags::kClonesCaption;
             ++tag) {
            if (engine::Node* child = layout->findChildByTag(tag)) {
                child->setVisible(false);
            }
        }
    }
    if (m_locked) {
        dim();
    }
    return true;
}

// Reaches only the layout's direct children. The product is truncated: at fade 255 an open card
// gets 255 / 256 × 255 = 254 and a dimmed one 109; at fade 128 a dimmed one gets 55.
void LevelPackMonitor::setOpacity(uint8_t fade) {
    m_fade = fade;
    engine::Node* layout = layoutNode();
    engine::Array* children = layout ? layout->getChildren() : nullptr;
    if (!children) {
        return;
    }
    const auto opacity =
        static_cast<uint8_t>(static_cast<float>(m_opacityBase) / 256.0f * static_cast<float>(fade));
    for (engine::Object* object : *children) {
        auto* child = static_cast<engine::Node*>(object);
        // Children with a negative tag keep their own opacity.
        if (child->getTag() >= 0) {
            setNodeOpacity(child, opacity);
        }
    }
}

// Sets the parts directly without regard to the current fade, which counts again from the next
// setOpacity call. Nothing in the card raises the base again, so dimming lasts for its lifetime.
void LevelPackMonitor::dim() {
    for (engine::Node* part : m_parts) {
        if (part) {
            setNodeOpacity(part, kDimOpacity);
        }
    }
    m_opacityBase = kDimOpacity;
}
