/*
 * Builds one level card from a layout file, the state it is given and the level's saved record,
 * then animates it if it is the open one. Creation runs the node's own init before initWith, which
 * loads the layout first because the card's size and the places of its other parts come from it.
 * State and record are read only while building, so a card shows a later change of progress only
 * when it is made anew. The per-frame update finds the picture and title again by tag instead of
 * keeping pointers, and does without either if it was never added.
 */
#include "menus/packs/LevelSelectMonitor.h"

#include "engine/core/base/Create.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/text/LabelBMFont.h"
#include "menus/common/GreyShader.h"
#include "menus/packs/LevelPackTags.h"
#include "save/format/SaveLevelRecord.h"
#include "save/progress/SaveManager.h"
#include "services/layout/ScreenLayout.h"
#include "services/levels/LevelDatabase.h"
#include "services/localisation/Localisation.h"
#include "services/util/LayoutLoading.h"
#include "ui/screens/LabelFitting.h"

#include <cmath>

namespace {

std::string levelThumbFrame(int32_t number) {
    return "menus/level-thumb-" + std::to_string(number) + ".png";
}

// The dark brown of the card's texts.
constexpr engine::Color3B kCardTextColour{81, 67, 45};

int32_t groupFallbackThumb(int32_t group) {
    switch (group) {
    case 1:
        return 69;
    case 2:
        return 131;
    case 3:
        return 213;
    // Takes group 0 and also any number outside 1 to 3, so every group yields a thumbnail number.
    default:
        return 116;
    }
}

} // namespace

LevelSelectMonitor* LevelSelectMonitor::create(int32_t levelId, int32_t group, const std::string& title,
                                               const std::array<bool, 3>& missions, int32_t state) {
    return engine::initAndAutorelease(new LevelSelectMonitor(), [&](LevelSelectMonitor* card) {
        return card->init() && card->initWith(levelId, group, title, missions, state);
    });
}

std::string LevelSelectMonitor::pictureFrameName(int32_t levelId, int32_t group) {
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::instance();
    std::string name = levelThumbFrame(thumbnailForLevel(levelId));
    if (frames->findFrame(name)) {
        return name;
    }
    name = levelThumbFrame(groupFallbackThumb(group));
    // The fallback is looked up as well, since its sheet may not be loaded either; on an empty
    // name initWith leaves the picture out and still builds the card.
    return frames->findFrame(name) ? name : std::string();
}

engine::Sprite* LevelSelectMonitor::picture() const {
    engine::Node* layout = layoutNode();
    // The picture hangs under the layout and not under the card, which is why its tag can be 0
    // like the layout's own.
    return layout ? dynamic_cast<engine::Sprite*>(layout->findChildByTag(kPictureTag)) : nullptr;
}

// Fails only when the layout cannot be loaded. A picture, label or egg that cannot be created is
// left out and the card still succeeds.
bool LevelSelectMonitor::initWith(int32_t levelId, int32_t group, const std::string& title,
                                  const std::array<bool, 3>& missions, int32_t state) {
    m_levelId = levelId;
    m_state = state;
    engine::Node* layout = loadLayoutFile("sp-level-monitor.ccbi", nullptr);
    if (!layout) {
        return false;
    }
    addChildWithZAndTag(layout, 0, kLayoutTag);
    const engine::Size size = layout->getBoundingBox().size;
    setContentSize(size);
    const float w = size.width;
    const float h = size.height;

    const std::string frame = pictureFrameName(levelId, group);
    if (!frame.empty()) {
        if (engine::Sprite* image = engine::Sprite::createWithFrameName(frame)) {
            // Placed in the layout's coordinates, unlike the labels and eggs, which are children
            // of the card: a height of 143 puts the picture's centre at y = 100.
            image->setPosition(engine::Point(w * 0.5f, h / 1.43f));
            if (state == kLocked) {
                applyGreyShader(image);
            }
            layout->addChildWithZAndTag(image, 0, kPictureTag);
        }
    }

    const std::string font = localizedFontFile();
    if (state != kLocked) {
        if (engine::LabelBMFont* label = engine::LabelBMFont::create(title, font)) {
            // Measured from the card's centre, its origin: with h = 200 the title sits 27 below
            // it, the eggs 55 and the skipped label 58.
            label->setPosition(engine::Point(0.0f, -0.27f * h * 0.5f));
            label->setScale(0.39f);
            shrinkToWidth(label, false, 140.0f);
            // Dark on the cream card, as its other texts: white does not stand out there.
            label->setColor(kCardTextColour);
            addChildWithZAndTag(label, 0, kTitleTag);
        }
    }

    SaveLevelRecord record;
    SaveManager::instance().levelRecord(levelId, record);
    // Does not depend on the state passed in, only on the record's flag. Z order 2 lifts the mark
    // above the picture, which is added to the same layout at 0.
    if (record.flags & levelOneTry) {
        if (engine::Node* mark = layout->findChildByTag(LevelSelectMonitorTags::kOneTryMark)) {
            mark->setZOrder(2);
            mark->setVisible(true);
        }
    }
    if (state == kCompleted) {
        if (record.flags & levelWithoutSkip) {
            // Three eggs are placed whatever the missions say, a filled or an empty one for each:
            // with w = 200 they stand at x = -50, 0 and 50, in the order of the missions array.
            const float xs[3] = {-w / 4.0f, 0.0f, w / 4.0f};
            for (int32_t i = 0; i < 3; ++i) {
                engine::Sprite* egg = engine::Sprite::createWithFrameName(
                    missions[static_cast<size_t>(i)] ? "UI Assets/menu-egg.png"
                                                     : "UI Assets/menu-empty-egg.png");
                if (egg) {
                    egg->setPosition(engine::Point(xs[i], -0.55f * h * 0.5f));
                    egg->setOpacity(255);
                    addChild(egg);
                }
            }
        } else if (engine::LabelBMFont* skipped =
                       engine::LabelBMFont::create(localizedText("SKIPPED"), font)) {
            skipped->setPosition(engine::Point(0.0f, -0.58f * h * 0.5f));
            skipped->setScale(0.4f);
            shrinkToWidth(skipped, false, 140.0f);
            skipped->setColor(kCardTextColour);
            addChild(skipped);
        }
    }
    if (engine::Node* clones = layout->findChildByTag(LevelSelectMonitorTags::kClones)) {
        // An open or locked card hides the whole box, so its value is filled in only for a
        // completed one.
        clones->setVisible(state == kCompleted);
        if (state == kCompleted) {
            if (engine::Node* value = clones->findChildByTag(LevelSelectMonitorTags::kClonesValue)) {
                engine::ui::replaceLabelWithBMFont(value, std::to_string(record.bestClones), 0.0f);
            }
            shrinkToWidth(clones->findChildByTag(LevelSelectMonitorTags::kClonesIcon), false, 60.0f);
        }
    }
    m_pulseClock = 0.0f;
    scheduleUpdate();
    return true;
}

void LevelSelectMonitor::update(float dt) {
    if (m_state == kOpen) {
        // Swings between 145 and 255 around 200, which just fits the 8-bit opacity; a larger swing
        // or a higher middle would leave its range. One pulse lasts 2π / 5, about 1.26 seconds.
        const auto opacity = static_cast<uint8_t>(std::sin(5.0f * m_pulseClock) * 55.0f + 200.0f);
        if (engine::Sprite* image = picture()) {
            image->setOpacity(opacity);
        }
        if (auto* label = dynamic_cast<engine::LabelBMFont*>(title())) {
            label->setOpacity(opacity);
        }
    }
    // Advanced after use, so the first frame starts from sin 0, an opacity of 200.
    m_pulseClock += dt;
}
