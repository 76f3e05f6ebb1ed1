/*
 * Shows one level on a card that is reused for other levels: setLevel fills in texts, stars, marks
 * and a turning placeholder, and requestPicture later fetches the picture. One flag shared by all
 * cards lets a single download run at a time, so every way out of a request (reply, failure, new
 * level, destruction) has to free it. The card keeps only a pointer to the level, plus a copy of
 * its id, by which rebind and the reply recognise the level shown.
 */
#include "community/feeds/CommunityLevelMonitor.h"

#include "community/feeds/CommunityServices.h"
#include "engine/core/base/Create.h"
#include "engine/core/math/Rect.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "menus/common/RemoteThumbnail.h"
#include "menus/community/CommunityNames.h"
#include "online/content/OnlineContent.h"
#include "online/service/WebServiceClient.h"
#include "services/layout/ScreenLayout.h"
#include "services/start/StartState.h"
#include "services/user/ReplaceUserFile.h"
#include "services/util/LayoutLoading.h"
#include "ui/screens/BusySpinner.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace {

// Whether a level card's request is open: the cards load one after the other.
bool levelCardRequestInFlight = false;

// The cache folder's location for replaceUserFile.
constexpr UserFileLocation kLevelCardCacheLocation = userFileInCache;

// Looks only at the three bytes a JPEG starts with, and wants at least four bytes in all; it does
// not show that the rest decodes.
bool isJpegBytes(const unsigned char* bytes, uint32_t length) {
    return bytes && length > 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

} // namespace

bool CommunityLevelMonitor::requestInFlight() {
    return levelCardRequestInFlight;
}

// Frees the shared flag only; a card that is still waiting keeps its own m_picturePending.
void CommunityLevelMonitor::clearRequestInFlight() {
    levelCardRequestInFlight = false;
}

CommunityLevelMonitor* CommunityLevelMonitor::create() {
    return engine::initAndAutorelease(new CommunityLevelMonitor(),
                                      [](CommunityLevelMonitor* card) { return card->init(); });
}

CommunityLevelMonitor::~CommunityLevelMonitor() {
    communityClient().detachOwner(this);
    // Only the card that holds the open request may free the flag. Without this the other cards
    // could not ask again; without the test, a card that waits for nothing would free another
    // card's turn.
    if (m_picturePending) {
        levelCardRequestInFlight = false;
    }
}

bool CommunityLevelMonitor::init() {
    if (!Node::init()) {
        return false;
    }
    setScale(extraDesignHeight > 0.0f ? 1.0f : 0.9f);
    // Target and scale start out equal, so update has nothing to ease until one of them changes.
    m_targetScale = getScale();
    m_layout = loadLayoutFile("community-level-monitor.ccbi", this);
    if (!m_layout) {
        return false;
    }
    addChild(m_layout);
    // The layout is drawn around its own origin; it moves to fill the card's box, whose centre the
    // card's anchor puts on the card's position (where the strip places the card and where a touch
    // finds it).
    const engine::Rect box = m_layout->getBoundingBox();
    setContentSize(box.size);
    // A box with its origin at (-100, -60) moves the layout by (100, 60), so that its lower left
    // corner comes to lie on the card's own origin.
    m_layout->setPosition(m_layout->getPosition() - box.origin);
    setAnchorPoint(engine::Point(0.5f, 0.5f));
    if (engine::Node* name = m_layout->findChildByTag(kNameTag)) {
        // The Y scale serves as the base because setFittedText alters only the X scale.
        m_nameScale = name->getScaleY();
    }
    if (engine::Node* author = m_layout->findChildByTag(kAuthorTag)) {
        m_authorScale = author->getScaleY();
    }
    const int32_t rows[2] = {kFunStarsTag, kDifficultyStarsTag};
    for (int32_t row = 0; row < 2; ++row) {
        engine::Node* holder = m_layout->findChildByTag(rows[row]);
        for (int32_t star = 0; star < 5 && holder; ++star) {
            auto* sprite = dynamic_cast<engine::Sprite*>(holder->findChildByTag(kFirstStarTag + star));
            m_stars[static_cast<size_t>(row * 5 + star)] = sprite;
            if (sprite) {
                // The full rectangles are kept because showStars cuts the sprites' own ones for
                // half stars. Both arrays hold the fun row at 0 to 4 and the difficulty row at 5
                // to 9.
                m_starRects[static_cast<size_t>(row * 5 + star)] = sprite->getTextureRect();
            }
        }
    }
    if (engine::Node* avatar = m_layout->findChildByTag(kAvatarTag)) {
        avatar->setTag(-1000); // the picture takes tag 1000
        // Draw orders within the layout: picture or placeholder 1, badges 100, avatar 1000,
        // not-played mark 1010, top 1200, clean mark 2000. A new child has to fit into this order.
        m_layout->reorderChild(avatar, 1000);
    }
    if (engine::Node* top = m_layout->findChildByTag(kTopTag)) {
        m_layout->reorderChild(top, 1200);
    }
    return true;
}

void CommunityLevelMonitor::setFittedText(int32_t tag, float baseScale, const std::string& text,
                                          float widthShare) {
    auto* label = m_layout ? dynamic_cast<engine::LabelBMFont*>(m_layout->findChildByTag(tag)) : nullptr;
    if (!label) {
        return;
    }
    // The text shown before may have left the label narrowed, so the measuring below has to start
    // from the base scale.
    label->setScaleX(baseScale);
    // Cut in a buffer kept between cards: a flung strip shows new levels on its cards every frame.
    static thread_local std::string bounded;
    communitynames::boundedTitle(text, kMaxTextBytes, bounded);
    label->setText(bounded);
    // The limit is a share of the card's width and own is the unscaled text width. On a card 300
    // wide with a share of 0.8 the limit is 240: a text 600 wide at scale 0.5 takes 300, so its X
    // scale becomes 240 / 600 = 0.4. A text that fits keeps the base scale, and an empty one never
    // reaches the division.
    const float limit = getContentSize().width * widthShare;
    const float own = label->getContentSize().width;
    if (label->getBoundingBox().size.width > limit && own > 0.0f) {
        label->setScaleX(limit / own);
    }
}

void CommunityLevelMonitor::showStars(int32_t row, int32_t halves) {
    for (int32_t star = 1; star <= 5; ++star) {
        const size_t index = static_cast<size_t>(row * 5 + star - 1);
        engine::Sprite* sprite = m_stars[index];
        if (!sprite) {
            continue;
        }
        const float fraction = communitylevels::starFraction(halves, star);
        sprite->setVisible(fraction > 0.0f);
        // Starts from the stored full rectangle, not from the sprite's current one; otherwise a
        // reused card would halve a half star again and never get back to a whole one.
        engine::Rect rect = m_starRects[index];
        if (fraction > 0.0f && fraction < 1.0f && !sprite->isTextureRectRotated()) {
            rect.size.width *= 0.5f;
        }
        sprite->setTextureRect(rect, sprite->isTextureRectRotated(), rect.size);
    }
}

// Each badge is created the first time a level needs it and afterwards found by its tag and only
// shown or hidden, so a reused card does not pile up badges. If a sprite frame is missing the card
// goes without that badge, and the next level that needs it tries again.
void CommunityLevelMonitor::showBadges() {
    const engine::Size size = getContentSize();
    engine::Node* favourite = m_layout->findChildByTag(kFavouriteTag);
    if (m_marks.favouriteBadge && !favourite) {
        if (engine::Sprite* plate = engine::Sprite::createWithFrameName("UI Assets/rating-bg.png")) {
            plate->setAnchorPoint(engine::Point(1.0f, 0.0f));
            plate->setPosition(engine::Point(size.width, size.height * 0.5f));
            plate->setScale(1.5f);
            plate->setColor(engine::Color3B{0, 0, 0});
            if (engine::Sprite* star = engine::Sprite::createWithFrameName("UI Assets/star.png")) {
                // The star is a child of the plate and takes on its scale, so it appears at 0.5 *
                // 1.5 = 0.75 of its size.
                star->setScale(0.5f);
                star->setPosition(engine::Point(plate->getContentSize().width * 0.5f,
                                                plate->getContentSize().height * 0.5f));
                plate->addChild(star);
            }
            m_layout->addChildWithZAndTag(plate, 100, kFavouriteTag);
            favourite = plate;
        }
    }
    if (favourite) {
        favourite->setVisible(m_marks.favouriteBadge);
    }
    engine::Node* updated = m_layout->findChildByTag(kUpdatedTag);
    if (m_marks.updatedBadge && !updated) {
        if (engine::Sprite* badge = engine::Sprite::createWithFrameName("UI Assets/shop-badge.png")) {
            badge->setAnchorPoint(engine::Point(1.0f, 1.0f));
            badge->setPosition(engine::Point(size.width - 10.0f, size.height - 12.0f));
            m_layout->addChildWithZAndTag(badge, 100, kUpdatedTag);
            updated = badge;
        }
    }
    if (updated) {
        updated->setVisible(m_marks.updatedBadge);
    }
}

// Takes away whatever stands in the picture's place, placeholder or real picture, and clears the
// pointer so that turnPlaceholder cannot reach a removed sprite.
void CommunityLevelMonitor::removePicture() {
    if (m_picture) {
        m_picture->removeFromParentWithCleanup(true);
        m_picture = nullptr;
    }
    m_placeholder = false;
}

void CommunityLevelMonitor::showPlaceholder() {
    // A card that waits already keeps its turning placeholder for the next level.
    if (m_placeholder && m_picture) {
        return;
    }
    removePicture();
    if (engine::Sprite* shredder = engine::ui::BusySpinner::createShredder(0.3f)) {
        const engine::Size size = getContentSize();
        shredder->setAnchorPoint(engine::Point(0.5f, 0.5f));
        shredder->setPosition(engine::Point(size.width * 0.5f, size.height * 0.75f));
        m_layout->addChildWithZAndTag(shredder, 1, kPictureTag);
        m_picture = shredder;
        m_placeholder = true;
    }
}

// Gives up the wait for the former level's picture. If m_picturePending stayed set, requestPicture
// would turn the new level away, and the shared flag would hold up the other cards.
void CommunityLevelMonitor::dropRequest() {
    if (m_picturePending) {
        communityClient().detachOwner(this);
        levelCardRequestInFlight = false;
        m_picturePending = false;
    }
}

// Puts a level on the card, or empties it when level is null. The record is not copied, so it has
// to stay in place until the next setLevel or rebind.
void CommunityLevelMonitor::setLevel(const OnlineLevel* level) {
    if (!m_layout) {
        return;
    }
    // Comes before the new level is taken over, so that no request for the former one stays open
    // under the new id.
    dropRequest();
    m_level = level;
    if (level) {
        m_shownId.assign(level->serviceLevelId);
    } else {
        m_shownId.clear();
    }
    m_marks = level ? communitylevels::cardMarks(communityContent().communityProgress(), *level)
                    : communitylevels::CardMarks{};
    if (engine::Node* panel = m_layout->findChildByTag(kProgressPanelTag)) {
        panel->setVisible(m_marks.panelShown);
        if (auto* count = dynamic_cast<engine::LabelBMFont*>(panel->findChildByTag(kCloneCountTag))) {
            count->setText(m_marks.cloneText);
        }
    }
    if (engine::Node* mark = m_layout->findChildByTag(kNotPlayedTag)) {
        mark->setVisible(level && m_marks.notPlayedMark);
        m_layout->reorderChild(mark, 1010);
    }
    if (engine::Node* clean = m_layout->findChildByTag(kCleanTag)) {
        clean->setVisible(m_marks.cleanMark);
        m_layout->reorderChild(clean, 2000);
    }
    // Both sides lvalues, so that the name is not copied on its way.
    static const std::string kNoText;
    setFittedText(kNameTag, m_nameScale, level ? level->levelName : kNoText, 0.8f);
    setFittedText(kAuthorTag, m_authorScale, level ? level->authorName : kNoText, 0.6f);
    m_funHalves = level ? communitylevels::ratingHalfStars(level->funFactor) : 0;
    m_difficultyHalves = level ? communitylevels::ratingHalfStars(level->difficultyFactor) : 0;
    showStars(0, m_funHalves);
    showStars(1, m_difficultyHalves);
    // Opens the way for requestPicture again; the level shown before may have settled its picture
    // or failed.
    m_pictureSettled = false;
    showPlaceholder();
    showBadges();
}

// Meant for a record that has moved, for instance because the vector holding it grew. With the
// same id only the pointer changes: picture, open request, texts and marks stay as they are. With
// another id, or a null on either side, the card is filled anew. The old m_level is tested for
// null but never read through.
void CommunityLevelMonitor::rebind(const OnlineLevel* level) {
    // The record shown before may be gone already: the card compares the id it kept.
    if (m_level && level && level->serviceLevelId == m_shownId) {
        m_level = level;
    } else {
        setLevel(level);
    }
}

void CommunityLevelMonitor::requestPicture() {
    if (!m_level || m_pictureSettled || m_picturePending || levelCardRequestInFlight) {
        return;
    }
    WebServiceClient& client = communityClient();
    if (!client.isOwnHostUrl(m_level->thumbnailUrl)) {
        // An address that isOwnHostUrl turns down is not asked for. The card counts as settled
        // without a picture, and the shared flag stays free for the next card.
        removePicture();
        m_pictureSettled = true;
        return;
    }
    // The request works on the card's own copy, since the record behind m_level may move while the
    // download runs. The copy drops its data pointers so that it does not refer to bytes held by
    // the original.
    m_requested = *m_level;
    m_requested.thumbnail = nullptr;
    m_requested.thumbnailLength = 0;
    m_requested.levelData = nullptr;
    m_requested.levelDataLength = 0;
    // Both flags are set before the call: a reply or failure delivered from within it would clear
    // them, and setting them afterwards would leave them stuck.
    levelCardRequestInFlight = true;
    m_picturePending = true;
    client.downloadThumbnail(this, m_requested);
}

void CommunityLevelMonitor::turnPlaceholder(float angle) {
    // Once the real picture has replaced the placeholder it is left upright.
    if (m_placeholder && m_picture) {
        m_picture->setRotation(angle);
    }
}

void CommunityLevelMonitor::update(float dt) {
    const float scale = getScale();
    if (scale != m_targetScale) {
        // Covers a share of the remaining way each frame. With dt = 0.016 the share is 0.16, so a
        // scale of 0.9 with target 1.0 becomes 0.916. Capping dt at 0.05 keeps a slow frame to
        // half the way, and within 0.001 the scale snaps to the target so that the easing ends.
        const float step = std::min(1.0f, 10.0f * std::min(dt, 0.05f));
        const float next = scale + (m_targetScale - scale) * step;
        setScale(std::fabs(next - m_targetScale) < 0.001f ? m_targetScale : next);
    }
}

// Stores the received bytes as the feed's cached picture, but only from the card with tag 0, only
// for a last-played or favourites feed and only when they start like a JPEG. An empty file name
// writes nothing.
void CommunityLevelMonitor::keepFeedPicture(const unsigned char* bytes, uint32_t length) {
    if (getTag() != 0 || !isJpegBytes(bytes, length)) {
        return;
    }
    const OnlineFeed& feed = communityContent().session().currentFeed;
    if (!(feed.flags & (communitylevels::kLastPlayedFlag | communitylevels::kFavouritesFlag))) {
        return;
    }
    const std::string name = communitynames::cachedPictureName(feed.filterName);
    if (!name.empty()) {
        replaceUserFile(name, kLevelCardCacheLocation, std::span<const unsigned char>(bytes, length));
    }
}

void CommunityLevelMonitor::onThumbnailReceived(OnlineLevel& level) {
    // Freed before any check, so that a reply this card cannot use still lets the next card ask.
    levelCardRequestInFlight = false;
    m_picturePending = false;
    // The id is compared with the card's own copy, so the record is not read. A reply for another
    // level leaves the picture unsettled, and requestPicture may ask again.
    if (!m_level || level.serviceLevelId != m_shownId || !m_layout) {
        return;
    }
    m_pictureSettled = true;
    engine::Texture2D* texture =
        level.thumbnail
            ? RemoteThumbnail::decode(level.thumbnail, level.thumbnailLength, RemoteThumbnail::Limits())
            : nullptr;
    // The placeholder goes whether or not the bytes could be decoded; without a texture the card
    // stays settled and bare.
    removePicture();
    if (!texture) {
        return;
    }
    ++decodedPictures;
    engine::Sprite* sprite = engine::Sprite::createWithTexture(texture);
    if (!sprite) {
        return;
    }
    const engine::Size size = getContentSize();
    const engine::Size own = sprite->getContentSize();
    // A card of 300 by 400 and a picture of 200 by 100 give min(1.5, 2.0) * 0.86 = 1.29, so the
    // picture takes 258 by 129. A side of 0 skips the division.
    if (own.width > 0.0f && own.height > 0.0f) {
        // The picture fills the card's upper half.
        sprite->setScale(0.86f * std::min(size.width / own.width, size.height * 0.5f / own.height));
    }
    sprite->setAnchorPoint(engine::Point(0.5f, 0.5f));
    // Three quarters up is the middle of the upper half, the same spot the placeholder had.
    sprite->setPosition(engine::Point(size.width * 0.5f, size.height * 0.75f));
    addPlayerFrames(sprite, 0.0f);
    m_layout->addChildWithZAndTag(sprite, 1, kPictureTag);
    m_picture = sprite;
    // Reached only after the bytes were decoded into a picture, so data that failed to decode does
    // not get into the cache.
    keepFeedPicture(level.thumbnail, level.thumbnailLength);
}

void CommunityLevelMonitor::onRequestFailed(int32_t, const HttpError&) {
    levelCardRequestInFlight = false;
    m_picturePending = false;
    // A failure settles the card as well: it stays without a picture and does not ask again until
    // setLevel runs.
    m_pictureSettled = true;
    removePicture();
}
