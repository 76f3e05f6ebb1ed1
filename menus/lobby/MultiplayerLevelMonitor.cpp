/*
 * Draws one card of the level selection and keeps it in step with the entry it shows. Creation
 * builds the fixed parts; setEntry then fills in picture, texts and badge, and can be called again
 * when the card is reused for another entry. From then on update watches the entry's selection and
 * drives the download of a foreign picture, which arrives through showDownloaded. The card does
 * not own its entry.
 */
#include "menus/lobby/MultiplayerLevelMonitor.h"

#include "engine/core/base/Create.h"
#include "engine/scene/nodeactions/ActionInterval.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/text/LabelTTF.h"
#include "engine/scene/textures/Texture2D.h"
#include "menus/common/GreyShader.h"
#include "menus/common/RemoteThumbnail.h"
#include "menus/lobby/MultiplayerLevelEntry.h"
#include "menus/social/SocialTexts.h"
#include "save/progress/SaveManager.h"
#include "services/audio/SoundEvents.h"
#include "services/layout/MenuBoxNode.h"
#include "services/layout/ScreenLayout.h"
#include "services/levels/LevelDatabase.h"
#include "ui/screens/BusySpinner.h"

#include <algorithm>
#include <utility>

namespace {

std::string mpThumbFrame(int32_t number) {
    return "menus/mp-level-thumb-" + std::to_string(number) + ".png";
}

// A downloaded level's name or author as it may be drawn, as the online level cards show them: valid
// UTF-8 without control characters, bounded.
std::string shownText(const std::string& text) {
    constexpr size_t kMaxTextCharacters = 40;
    constexpr size_t kMaxTextBytes = 160;
    return displayablePlayerName(text.c_str(), kMaxTextBytes, kMaxTextCharacters);
}

} // namespace

MultiplayerLevelMonitor* MultiplayerLevelMonitor::create(std::shared_ptr<ThumbnailDownloads> downloads) {
    return engine::initAndAutorelease(new MultiplayerLevelMonitor(), [&](MultiplayerLevelMonitor* card) {
        return card->initWith(std::move(downloads));
    });
}

MultiplayerLevelMonitor::~MultiplayerLevelMonitor() = default;

// If only the level's own picture is missing, the sheets are loaded but hold none for it, and the
// fallback is used. They are loaded again only when both frames are gone.
std::string MultiplayerLevelMonitor::ownThumbnailFrame(int32_t levelId) {
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::instance();
    const std::string own = mpThumbFrame(thumbnailForLevel(levelId));
    const std::string fallback = mpThumbFrame(kFallbackThumbnail);
    if (!frames->findFrame(own) && !frames->findFrame(fallback)) {
        // The screen before this one may have taken the sheets away as it went.
        loadSheets();
    }
    return frames->findFrame(own) ? own : fallback;
}

void MultiplayerLevelMonitor::loadSheets() {
    for (const char* sheet : {"menus/multiplayer-1.plist", "menus/multiplayer-2.plist"}) {
        engine::SpriteFrameCache::instance()->addFramesFromFile(sheet);
    }
}

bool MultiplayerLevelMonitor::initWith(std::shared_ptr<ThumbnailDownloads> downloads) {
    if (!Node::init()) {
        return false;
    }
    // The callback captures the bare card, which works because the card itself holds m_remote.
    m_remote = std::make_unique<RemoteThumbnail>(
        std::move(downloads), [this](engine::Texture2D* texture) { showDownloaded(texture); });
    MenuBoxNode* box = MenuBoxNode::create(4);
    if (box) {
        addChild(box);
        // The card takes its size from the box, so this precedes the parts below, which are placed
        // by shares of that size.
        setContentSize(box->getBoundingBox().size);
    }
    loadSheets();
    const float w = getContentSize().width;
    const float h = getContentSize().height;
    if (engine::Sprite* badge = engine::Sprite::createWithFrameName("UI Assets/new.png")) {
        badge->setAnchorPoint(engine::Point(1.0f, 1.0f));
        // Offsets are shares of half the card, measured from its middle: on a card 200 wide the
        // badge's right edge lies at 88, where the card's own edge is at 100.
        badge->setPosition(engine::Point(w * 0.88f * 0.5f, h * 0.905f * 0.5f));
        addChildWithZAndTag(badge, 2, kNewBadgeTag);
    }
    if (engine::LabelTTF* name = engine::LabelTTF::create("", kFont, 24.0f)) {
        name->setPosition(engine::Point(0.0f, h * -0.55f * 0.5f));
        addChildWithZAndTag(name, 2, kNameTag);
    }
    if (engine::LabelTTF* author = engine::LabelTTF::create("", kFont, 16.0f)) {
        author->setColor(engine::Color3B{146, 110, 45});
        author->setPosition(engine::Point(0.0f, h * -0.75f * 0.5f));
        addChildWithZAndTag(author, 2, kAuthorTag);
    }
    // The frame stays hidden until an entry is selected, and its high z order puts it above the
    // picture and the texts.
    m_selectionFrame = engine::Node::create();
    m_selectionFrame->setAnchorPoint(engine::Point(0.0f, 0.0f));
    m_selectionFrame->setVisible(false);
    addChildWithZAndTag(m_selectionFrame, 20000, kSelectionTag);
    struct Quarter {
        float x, y, anchorX, anchorY;
        bool flipX, flipY;
    };
    // One stroke picture is mirrored into the four quarters of the frame. Each is anchored at the
    // corner nearest the middle and reaches 0.1 past it, so neighbours overlap by 0.2 and no seam
    // shows.
    static constexpr Quarter kQuarters[] = {{-0.1f, -0.1f, 0.0f, 0.0f, false, false},
                                            {0.1f, -0.1f, 1.0f, 0.0f, true, false},
                                            {0.1f, 0.1f, 1.0f, 1.0f, true, true},
                                            {-0.1f, 0.1f, 0.0f, 1.0f, false, true}};
    for (const Quarter& q : kQuarters) {
        if (engine::Sprite* stroke =
                engine::Sprite::createWithFrameName("UI Assets/mp-selection-stroke.png")) {
            stroke->setPosition(engine::Point(q.x, q.y));
            stroke->setAnchorPoint(engine::Point(q.anchorX, q.anchorY));
            stroke->setFlipX(q.flipX);
            stroke->setFlipY(q.flipY);
            m_selectionFrame->addChildWithZAndTag(stroke, 20000, kSelectionTag);
        }
    }
    scheduleUpdate();
    return true;
}

void MultiplayerLevelMonitor::fitLabel(engine::Node* label) const {
    if (!label) {
        return;
    }
    // The label is reused, so the shrinking for an earlier, longer text is undone first; otherwise
    // a short text would stay small.
    if (label->getScale() < 1.0f) {
        label->setScale(1.0f);
    }
    const float limit = getContentSize().width * 0.8f;
    const float width = label->getContentSize().width;
    // Text may take 80% of the card's width: on a card of 200, a label 240 wide is scaled to 160 /
    // 240, about 0.67.
    if (label->getBoundingBox().size.width > limit && width > 0.0f) {
        label->setScale(limit / width);
    }
}

// Shows another entry on the card; null leaves the card as it is. The entry is stored first
// because showThumbnail reads it from the member.
void MultiplayerLevelMonitor::setEntry(MultiplayerLevelEntry* entry) {
    if (!entry) {
        return;
    }
    m_entry = entry;
    m_remote->clear(); // a download for the level before is dropped
    showThumbnail();
    const OnlineLevel& level = entry->level;
    const SaveManager& save = SaveManager::instance();
    if (engine::Node* badge = findChildByTag(kNewBadgeTag)) {
        // The badge marks one of the game's own levels while the save calls it new, and a
        // downloaded one until it has been played.
        badge->setVisible(entry->isLocal() ? save.isLevelNew(level.levelId)
                                           : !save.isLevelPlayed(level.levelId));
    }
    auto* name = dynamic_cast<engine::LabelTTF*>(findChildByTag(kNameTag));
    if (name) {
        // Own names come from the game's texts and are drawn as they are; a downloaded name is
        // made displayable first.
        name->setText(entry->isLocal() ? level.levelName : shownText(level.levelName));
        fitLabel(name);
    }
    auto* author = dynamic_cast<engine::LabelTTF*>(findChildByTag(kAuthorTag));
    if (author) {
        // An own level hides the author line instead of clearing it; the text is replaced before
        // the line shows again.
        author->setVisible(!entry->isLocal());
        if (!entry->isLocal()) {
            author->setText(shownText(level.authorName));
            fitLabel(author);
        }
    }
    // Recorded here so that the next update sees no difference. Otherwise a card recycled from an
    // unselected to a selected entry would play the selection sound while scrolling.
    m_shownSelected = entry->selected;
    m_selectionFrame->setVisible(entry->selected);
}

// Compares the entry's selection with the one last shown, so whoever changes the entry need not
// know the card. The sound plays once per change, and nothing happens before the first entry is
// set.
void MultiplayerLevelMonitor::update(float) {
    if (!m_entry) {
        return;
    }
    if (m_entry->selected != m_shownSelected) {
        m_shownSelected = m_entry->selected;
        m_selectionFrame->setVisible(m_shownSelected);
        playSoundEvent(m_shownSelected ? kSelectedSound : kUnselectedSound);
    }
    if (!m_entry->isLocal()) {
        m_remote->update();
    }
}

// Clears both tags because the card may hold either a finished picture or the spinner of a running
// download.
void MultiplayerLevelMonitor::removePicture() {
    removeChildByTag(kPictureTag);
    removeChildByTag(kSpinnerTag);
}

void MultiplayerLevelMonitor::showThumbnail() {
    removePicture();
    const float h = getContentSize().height;
    const engine::Point at(0.0f, h * 0.3f * 0.5f);
    if (m_entry->isLocal()) {
        if (engine::Sprite* picture =
                engine::Sprite::createWithFrameName(ownThumbnailFrame(m_entry->level.levelId))) {
            picture->setPosition(at);
            if (m_entry->locked) {
                applyGreyShader(picture);
            }
            addChildWithZAndTag(picture, 1, kPictureTag);
        }
        return;
    }
    if (m_entry->level.packId < 4) {
        return; // nothing until a download would arrive; such levels are never listed
    }
    m_remote->setLevel(m_entry->level);
    // The spinner turns only while a download is awaited; showDownloaded removes it when the
    // result comes in, with or without a texture.
    if (m_remote->state() == RemoteThumbnail::State::waiting) {
        if (engine::Sprite* spinner = engine::ui::BusySpinner::createShredder()) {
            spinner->setAnchorPoint(engine::Point(0.5f, 0.5f));
            spinner->setPosition(at);
            engine::ui::BusySpinner::turnForever(spinner);
            addChildWithZAndTag(spinner, 1, kSpinnerTag);
        }
    }
}

void MultiplayerLevelMonitor::showDownloaded(engine::Texture2D* texture) {
    removePicture();
    const engine::Size size = getContentSize();
    const engine::Point at(0.0f, size.height * 0.3f * 0.5f);
    // Without a texture the card shows a placeholder across 80% of its width, so it does not stay
    // empty.
    if (!texture) {
        if (engine::Sprite* placeholder = RemoteThumbnail::placeholder(size.width * 0.8f)) {
            placeholder->setPosition(at);
            addChildWithZAndTag(placeholder, 1, kPictureTag);
        }
        return;
    }
    engine::Sprite* picture = engine::Sprite::createWithTexture(texture);
    if (!picture) {
        return;
    }
    // A downloaded picture takes the box the game's own thumbnails take: any wider share of the
    // card's height would reach over the frame's top edge and down over the name.
    const engine::Size pictureSize = picture->getContentSize();
    if (pictureSize.width > 0.0f && pictureSize.height > 0.0f) {
        // The smaller ratio keeps the picture's proportions and fits both sides: a picture of 320
        // by 240 in a box of 160 by 90 gets min(0.5, 0.375) and is drawn 120 by 90.
        picture->setScale(std::min(kPictureWidthShare * size.width / pictureSize.width,
                                   kPictureHeightShare * size.height / pictureSize.height));
    }
    picture->setAnchorPoint(engine::Point(0.5f, 0.5f));
    picture->setPosition(at);
    addPlayerFrames(picture, 0.0f);
    if (m_entry && m_entry->locked) {
        applyGreyShader(picture);
    }
    addChildWithZAndTag(picture, 1, kPictureTag);
}
