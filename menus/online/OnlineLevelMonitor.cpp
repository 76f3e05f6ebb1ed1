/*
 * Builds a card once from a layout file and then rebinds it to one record after another. setLevel
 * picks the normal or the coming-soon form, removes the former picture and, for a real record,
 * marks a thumbnail as wanted. bindThumbnail later hands the record to the RemoteThumbnail, update
 * steps it, and its callback ends in showPicture or showFailedPicture. The card keeps a plain
 * pointer to the record, which must therefore stay valid until the next setLevel.
 */
#include "menus/online/OnlineLevelMonitor.h"

#include "engine/core/base/Create.h"
#include "engine/scene/node/NodeTreeOpacity.h"
#include "engine/scene/nodeactions/ActionInterval.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/textures/Texture2D.h"
#include "menus/common/RemoteThumbnail.h"
#include "menus/social/SocialTexts.h"
#include "online/service/OnlineLevel.h"
#include "save/format/SaveLevelRecord.h"
#include "save/progress/SaveManager.h"
#include "services/layout/ScreenLayout.h"
#include "services/localisation/Localisation.h"
#include "services/start/StartState.h"
#include "services/util/LayoutLoading.h"
#include "ui/screens/BusySpinner.h"

#include <algorithm>
#include <string>

namespace {

constexpr const char* kComingSoonFrame = "editor/comingsoon-dawn.png";

// A null parent or an absent child is skipped quietly, so a layout that lacks a part can still be
// used.
void showChild(engine::Node* parent, int32_t tag, bool visible) {
    if (engine::Node* child = parent ? parent->findChildByTag(tag) : nullptr) {
        child->setVisible(visible);
    }
}

// Loops until the tag is no longer found, because more than one child can carry the same tag. The
// parent must not be null.
void removeChildrenTagged(engine::Node* parent, int32_t tag) {
    while (engine::Node* child = parent->findChildByTag(tag)) {
        parent->removeChildWithCleanup(child, true);
    }
}

// The spinner is made once per card and only shown and hidden afterwards, so that rebinding cards
// while the list flies allocates nothing for it.
void hideSpinner(engine::Node* layout) {
    if (engine::Node* spinner = layout->findChildByTag(OnlineLevelMonitor::kSpinnerTag)) {
        spinner->setVisible(false);
    }
}

} // namespace

OnlineLevelMonitor* OnlineLevelMonitor::create(std::shared_ptr<ThumbnailDownloads> downloads) {
    return engine::initAndAutorelease(new OnlineLevelMonitor(), [&](OnlineLevelMonitor* card) {
        return card->initWith(std::move(downloads));
    });
}

OnlineLevelMonitor::~OnlineLevelMonitor() = default;

bool OnlineLevelMonitor::init() {
    return Node::init();
}

bool OnlineLevelMonitor::initWith(std::shared_ptr<ThumbnailDownloads> downloads) {
    if (!init() || !downloads) {
        return false;
    }
    // The callback captures the card itself, and the card owns the thumbnail. A null texture is
    // the sign that no picture could be had.
    m_thumbnail = std::make_unique<RemoteThumbnail>(std::move(downloads), [this](engine::Texture2D* texture) {
        if (texture) {
            showPicture(texture);
        } else {
            showFailedPicture();
        }
    });
    setScale(extraDesignHeight > 0.0f ? 1.0f : 0.9f);
    m_layout = loadLayoutFile("online-sp-level-monitor.ccbi", this);
    if (!m_layout) {
        return false;
    }
    // The card takes its size from the layout's bounding box. Pictures and the spinner are later
    // placed by fractions of this size.
    const engine::Size size = m_layout->getBoundingBox().size;
    setContentSize(size);
    setAnchorPoint(engine::Point(0.5f, 0.5f));
    // The layout's own space is the card's: its corner at the card's.
    m_layout->setAnchorPoint(engine::Point(0.5f, 0.5f));
    m_layout->setPosition(engine::Point(size.width * 0.5f, size.height * 0.5f));
    addChild(m_layout);
    if (engine::Node* panel = m_layout->findChildByTag(kTextPanelTag)) {
        if (engine::Node* name = panel->findChildByTag(kNameTag)) {
            // The name's height and both labels' horizontal scales are remembered as the layout
            // file set them. Binding changes them, so each new binding starts from these values;
            // otherwise a label squeezed for one long name would stay narrow for the next short
            // one.
            m_nameHomeY = name->getPositionY();
            m_nameScaleX = name->getScaleX();
        }
        if (engine::Node* author = panel->findChildByTag(kAuthorTag)) {
            m_authorScaleX = author->getScaleX();
        }
    }
    scheduleUpdate();
    return true;
}

void OnlineLevelMonitor::setLevel(OnlineLevel* record) {
    if (!m_layout) {
        return;
    }
    // A null record counts as the normal state: the card shows empty texts, and neither a spinner
    // nor a thumbnail is asked for.
    m_state = record && record->comingSoon ? kStateComingSoon : kStateNormal;
    if (m_state == kStateNormal) {
        // An earlier coming-soon record may have dimmed the whole tree, so a card going back to
        // the normal form is made opaque first.
        engine::setNodeTreeOpacity(m_layout, 255);
    }
    m_thumbnail->clear();
    m_level = record;
    if (m_state == kStateNormal) {
        showNormalForm();
    } else {
        showComingSoonForm();
    }
    removeChildrenTagged(m_layout, kPictureTag);
    hideSpinner(m_layout);
    m_thumbnailWanted = false;
    const engine::Size size = getContentSize();
    if (m_state == kStateComingSoon) {
        if (engine::Sprite* picture = engine::Sprite::createWithFrameName(kComingSoonFrame)) {
            picture->setAnchorPoint(engine::Point(0.5f, 0.5f));
            picture->setPosition(engine::Point(size.width * 0.5f, size.height * 0.5f));
            // At z -1 this picture lies behind the layout's own content, while level pictures and
            // the spinner are added at z 1.
            m_layout->addChildWithZAndTag(picture, -1, kPictureTag);
        }
        // Its own opacity field: the record's picture bytes stay what they are.
        engine::setNodeTreeOpacity(m_layout, record->displayOpacity);
    } else if (m_level) {
        showSpinner();
        m_thumbnailWanted = true;
    }
}

void OnlineLevelMonitor::showNormalForm() {
    showChild(m_layout, kDecorationTag, true);
    engine::Node* panel = m_layout->findChildByTag(kTextPanelTag);
    const std::string author = m_level ? m_level->authorName : std::string();
    const std::string name = m_level ? m_level->levelName : std::string();
    if (panel) {
        if (engine::Node* label = panel->findChildByTag(kAuthorTag)) {
            label->setVisible(true);
            // The remembered scale goes back on before the text is fitted, because setFittedText
            // can only narrow a label.
            label->setScaleX(m_authorScaleX);
            setFittedText(label, displayablePlayerName(author.c_str(), kMaxTextBytes, kMaxTextCharacters));
        }
        if (engine::Node* label = panel->findChildByTag(kNameTag)) {
            label->setVisible(true);
            label->setPositionY(m_nameHomeY);
            label->setScaleX(m_nameScaleX);
            setFittedText(label, displayablePlayerName(name.c_str(), kMaxTextBytes, kMaxTextCharacters));
        }
        m_layout->reorderChild(panel, 10);
    }
    // A card without a record looks up level -1 in the save.
    const int32_t levelId = m_level ? m_level->levelId : -1;
    SaveLevelRecord record;
    SaveManager::instance().levelRecord(levelId, record);
    const bool completed = (record.flags & levelCompleted) != 0;
    fillEggs(m_layout->findChildByTag(kEggPanelTag), levelId, completed);
    if (engine::Node* clones = m_layout->findChildByTag(kClonesPanelTag)) {
        clones->setVisible(completed);
        if (completed) {
            const float width = clones->getContentSize().width;
            if (engine::Node* icon = clones->findChildByTag(kCloneIconTag)) {
                const float content = icon->getContentSize().width;
                // Keeps the clone icon within 0.4 of its panel's width. With a panel 100 wide and
                // an icon 80 wide at scale 1, 80 exceeds 40, so the scale becomes 40 / 80 = 0.5.
                if (icon->getBoundingBox().size.width > 0.4f * width && content > 0.0f) {
                    icon->setScale(0.4f * width / content);
                }
            }
            if (auto* count = dynamic_cast<engine::LabelBMFont*>(clones->findChildByTag(kCloneCountTag))) {
                count->setText(std::to_string(SaveManager::instance().levelClones(levelId)));
            }
        }
    }
    if (engine::Node* badge = m_layout->findChildByTag(kNewBadgeTag)) {
        const bool played = (record.flags & 0x80) != 0;
        badge->setVisible(!played);
        if (!played) {
            // Order 1010 lifts this badge over the text panel at 10 and the first-try badge at 20.
            m_layout->reorderChild(badge, 1010);
        }
    }
    if (engine::Node* badge = m_layout->findChildByTag(kFirstTryBadgeTag)) {
        const bool firstTry = (record.flags & 0x10) != 0;
        badge->setVisible(firstTry);
        if (firstTry) {
            m_layout->reorderChild(badge, 20);
        }
    }
}

void OnlineLevelMonitor::showComingSoonForm() {
    showChild(m_layout, kDecorationTag, false);
    if (engine::Node* panel = m_layout->findChildByTag(kTextPanelTag)) {
        showChild(panel, kAuthorTag, false);
        if (engine::Node* label = panel->findChildByTag(kNameTag)) {
            label->setVisible(true);
            // Counted from the remembered height and not from the current one, so binding several
            // coming-soon records in a row doesn't move the name further down each time.
            label->setPositionY(m_nameHomeY - 30.0f);
            label->setScaleX(m_nameScaleX);
            setFittedText(label, localizedText("COMING_SOON"));
        }
        m_layout->reorderChild(panel, 10);
    }
    // Tag 100 means the clones panel here, among the layout's children. The same number is the
    // author label in the text panel and the icon in the clones panel, so the parent that is
    // searched decides which node is meant.
    for (int32_t tag : {kEggPanelTag, kClonesPanelTag, kNewBadgeTag, kFirstTryBadgeTag}) {
        showChild(m_layout, tag, false);
    }
}

void OnlineLevelMonitor::fillEggs(engine::Node* panel, int32_t levelId, bool completed) {
    if (!panel) {
        return;
    }
    // The eggs of the former record go first, also when the new level is not completed and the
    // panel is merely hidden.
    panel->removeAllChildrenWithCleanup(true);
    panel->setVisible(completed);
    if (!completed) {
        return;
    }
    bool missions[3] = {false, false, false};
    SaveManager::instance().missionsCompleted(levelId, missions);
    const engine::Size size = panel->getContentSize();
    // The anchors match the places, so the outer eggs stand 15 in from the edges and grow inwards.
    // In a panel 120 wide the eggs are placed at 15 (left edge), 60 (centre) and 105 (right edge).
    const float xs[3] = {15.0f, size.width * 0.5f, size.width - 15.0f};
    const float anchors[3] = {0.0f, 0.5f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        engine::Sprite* egg = engine::Sprite::createWithFrameName(
            missions[i] ? "UI Assets/menu-egg.png" : "UI Assets/menu-empty-egg.png");
        if (!egg) {
            // A missing frame costs only its own egg; the others keep their places, as those
            // depend on the index.
            continue;
        }
        egg->setAnchorPoint(engine::Point(anchors[i], 0.5f));
        egg->setPosition(engine::Point(xs[i], size.height * 0.5f));
        panel->addChild(egg);
    }
}

void OnlineLevelMonitor::setFittedText(engine::Node* label, const std::string& text) {
    auto* bmLabel = dynamic_cast<engine::LabelBMFont*>(label);
    if (!bmLabel) {
        return;
    }
    bmLabel->setText(text);
    const float limit = 0.9f * m_layout->getContentSize().width;
    const float content = bmLabel->getContentSize().width;
    // Compares the width as shown but computes the new scale from the unscaled width. With a limit
    // of 180, a text 240 wide at scale 1 gets 180 / 240 = 0.75, while the same text at scale 0.5
    // shows 120 wide and is left alone.
    if (bmLabel->getBoundingBox().size.width > limit && content > 0.0f) {
        bmLabel->setScaleX(limit / content);
    }
}

void OnlineLevelMonitor::bindThumbnail() {
    if (!m_thumbnailWanted || !m_level) {
        return;
    }
    // Clearing the flag ends the wait: a second call does nothing until setLevel asks again, and
    // update starts to step the thumbnail.
    m_thumbnailWanted = false;
    m_thumbnail->setLevel(*m_level);
}

void OnlineLevelMonitor::update(float) {
    // Coming-soon and empty cards never step the thumbnail, nor does a card whose turn has not
    // come yet.
    if (m_level && m_state == kStateNormal && !m_thumbnailWanted) {
        m_thumbnail->update();
    }
}

bool OnlineLevelMonitor::spinnerShown() const {
    const engine::Node* spinner = m_layout ? m_layout->findChildByTag(kSpinnerTag) : nullptr;
    return spinner && spinner->isVisible();
}

void OnlineLevelMonitor::showSpinner() {
    if (engine::Node* kept = m_layout->findChildByTag(kSpinnerTag)) {
        kept->setVisible(true);
        return;
    }
    engine::Sprite* spinner = engine::ui::BusySpinner::createShredder();
    if (!spinner) {
        return;
    }
    const engine::Size size = getContentSize();
    spinner->setAnchorPoint(engine::Point(0.5f, 0.5f));
    // Three quarters up the card, the same centre that showPicture and showFailedPicture use, so
    // the picture appears where the spinner turned.
    spinner->setPosition(engine::Point(size.width * 0.5f, size.height * 0.75f));
    engine::ui::BusySpinner::turnForever(spinner);
    m_layout->addChildWithZAndTag(spinner, 1, kSpinnerTag);
}

void OnlineLevelMonitor::showPicture(engine::Texture2D* texture) {
    // Counted before the sprite is made, so a texture that arrives counts even if no sprite comes
    // of it.
    ++decodedPictures;
    hideSpinner(m_layout);
    removeChildrenTagged(m_layout, kPictureTag);
    engine::Sprite* picture = engine::Sprite::createWithTexture(texture);
    if (!picture) {
        return;
    }
    const engine::Size size = getContentSize();
    const engine::Size own = picture->getContentSize();
    if (own.width > 0.0f && own.height > 0.0f) {
        // The smaller ratio keeps the picture's shape and fits both sides. On a card of 200 by
        // 300, a texture of 400 by 300 gives 170 / 400 = 0.425 and 255 / 300 = 0.85; 0.425 wins
        // and the picture shows at 170 by 127.5.
        picture->setScale(std::min(0.85f * size.width / own.width, 0.85f * size.height / own.height));
    }
    picture->setAnchorPoint(engine::Point(0.5f, 0.5f));
    picture->setPosition(engine::Point(size.width * 0.5f, size.height * 0.75f));
    m_layout->addChildWithZAndTag(picture, 1, kPictureTag);
    addPlayerFrames(picture, 0.0f);
}

void OnlineLevelMonitor::showFailedPicture() {
    hideSpinner(m_layout);
    removeChildrenTagged(m_layout, kPictureTag);
    const engine::Size size = getContentSize();
    // The placeholder is made for the wanted width, so it isn't scaled here, and unlike a real
    // picture it gets no player frames.
    if (engine::Sprite* picture = RemoteThumbnail::placeholder(0.85f * size.width)) {
        picture->setAnchorPoint(engine::Point(0.5f, 0.5f));
        picture->setPosition(engine::Point(size.width * 0.5f, size.height * 0.75f));
        m_layout->addChildWithZAndTag(picture, 1, kPictureTag);
    }
}
