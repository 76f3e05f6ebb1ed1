/*
 * Builds a small framed picture for a time of day, choosing the image by group and greying it
 * while locked. The level selection reads locked() to decide whether a press opens the group, and
 * fades picture() of the unlocked ones.
 */
#include "menus/packs/LevelPackThumbnail.h"

#include "engine/core/base/Create.h"
#include "engine/scene/sprites/Sprite.h"
#include "menus/common/GreyShader.h"
#include "services/layout/MenuBoxNode.h"

LevelPackThumbnail* LevelPackThumbnail::create(int32_t group, bool locked, bool hasLevels) {
    return engine::initAndAutorelease(new LevelPackThumbnail(), [&](LevelPackThumbnail* thumbnail) {
        return thumbnail->init() && thumbnail->initWith(group, locked, hasLevels);
    });
}

std::string LevelPackThumbnail::pictureFrameName(int32_t group, bool hasLevels) {
    if (!hasLevels) {
        return "UI Assets/coming-soon-thumb.png";
    }
    switch (group) {
    case 0:
        return "UI Assets/dawn-thumb.png";
    case 1:
        return "UI Assets/day-thumb.png";
    case 2:
        return "UI Assets/dusk-thumb.png";
    default:
        return "UI Assets/night-thumb.png";
    }
}

bool LevelPackThumbnail::initWith(int32_t group, bool locked, bool hasLevels) {
    MenuBoxNode* box = MenuBoxNode::create(3);
    if (!box) {
        return false;
    }
    addChild(box);
    // The node takes the box's size, which the level selection uses for spacing and for hit tests.
    setContentSize(box->getBoundingBox().size);
    m_locked = locked || !hasLevels;
    m_picture = engine::Sprite::createWithFrameName(pictureFrameName(group, hasLevels));
    // The empty sprite keeps m_picture usable for the position and shader calls below.
    if (!m_picture) {
        // A missing frame shows nothing in its place.
        m_picture = engine::Sprite::create();
    }
    m_picture->setPosition(engine::Point(0.0f, 0.0f));
    addChild(m_picture);
    // A locked picture keeps its grey look, while an unlocked one starts opaque.
    if (m_locked) {
        applyGreyShader(m_picture);
    } else {
        m_picture->setOpacity(255);
    }
    return true;
}
