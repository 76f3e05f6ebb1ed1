/*
 * Builds one feed's card from a layout: two random decorations, a fitted title and a picture
 * inside the frame. The picture comes from the cache, from the service or, when both fail, from a
 * decoration, and settling then closes the card to further loading. Last-played and favourites
 * cards settle during creation; the others show a turning shredder until loadPicture is called.
 * One in-flight flag is shared by the cards: loadPicture raises it, and a reply, a failure or the
 * destruction of the pending card lowers it.
 */
#include "community/feeds/CommunityFeedMonitor.h"

#include "community/feeds/CommunityFeedRules.h"
#include "community/feeds/CommunityServices.h"
#include "engine/core/base/Create.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/text/LabelTTF.h"
#include "menus/common/RemoteThumbnail.h"
#include "online/http/HttpRequest.h"
#include "online/service/WebServiceClient.h"
#include "platform/Clock.h"
#include "services/bytes/RandomGenerator.h"
#include "services/layout/ScreenLayout.h"
#include "services/start/StartState.h"
#include "services/user/UserFile.h"
#include "services/user/UserFolder.h"
#include "services/util/LayoutLoading.h"
#include "ui/screens/BusySpinner.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Whether a card's feed picture request is open: the cards load one after the other.
bool feedPictureInFlight = false;

// The decorations' generator, seeded once from the program's clock, so that a test's fake clock
// makes them repeatable.
RandomGenerator& decorationRandom() {
    // Nanoseconds become milliseconds, and the modulo keeps the seed within 32 bits: 5,000,000,000
    // ns gives 5000.
    static RandomGenerator random(
        static_cast<uint32_t>((platform::nowNanoseconds() / 1000000u) % 4294967295u));
    return random;
}

// Scales an x-only label down to the width when it is wider.
void fitFeedTitle(engine::Node* label, float maxWidth) {
    // The bounding box includes the current scale, the content size does not. A label 500 wide at
    // scale 0.48 measures 240; with a limit of 200 its x scale becomes 200 / 500 = 0.4 while y
    // stays 0.48. The test on the own width keeps an empty label from dividing by zero.
    const float width = label->getBoundingBox().size.width;
    const float own = label->getContentSize().width;
    if (width > maxWidth && own > 0.0f) {
        label->setScaleX(maxWidth / own);
    }
}

} // namespace

// loadPicture does not test this flag itself, so a caller that wants one request at a time has to
// ask here first.
bool CommunityFeedMonitor::pictureInFlight() {
    return feedPictureInFlight;
}

// Resets only the shared flag; a card that is still waiting keeps its own pending mark.
void CommunityFeedMonitor::clearPictureInFlight() {
    feedPictureInFlight = false;
}

CommunityFeedMonitor* CommunityFeedMonitor::create(const OnlineFeed& feed, const std::string& title) {
    return engine::initAndAutorelease(
        new CommunityFeedMonitor(), [&](CommunityFeedMonitor* card) { return card->initWith(feed, title); });
}

CommunityFeedMonitor::~CommunityFeedMonitor() {
    communityClient().detachOwner(this);
    // Only the card that raised the flag may lower it here. Without this, destroying a waiting
    // card would leave the flag up and hold back the cards after it.
    if (m_pending) {
        feedPictureInFlight = false;
    }
}

bool CommunityFeedMonitor::initWith(const OnlineFeed& feed, const std::string& title) {
    if (!Node::init()) {
        return false;
    }
    setScale(extraDesignHeight > 0.0f ? 1.0f : 0.9f);
    m_feed = feed;
    // The reply's bytes belong to the reply: a copy keeps none.
    m_feed.thumbnail = nullptr;
    m_feed.thumbnailLength = 0;
    // A search feed is titled with its own text in single quotes, and the title passed in is
    // ignored.
    const bool search = (feed.flags & OnlineFeed::searchFlag) != 0;
    m_title =
        search ? "'" + communityfeed::boundedTitle(feed.text) + "'" : communityfeed::boundedTitle(title);
    m_layout = loadLayoutFile("community-feed-monitor.ccbi", this);
    if (!m_layout) {
        return false;
    }
    addChild(m_layout);
    // The size has to be set before the title is fitted, because the title's limit is 90% of this
    // width.
    setContentSize(m_layout->getBoundingBox().size);
    addDecorations();

    // These two kinds never ask the service: a missing cached picture is replaced by a decoration
    // at once, and loadPicture then returns early.
    if (m_feed.flags & (communityfeed::kLastPlayedFlag | communityfeed::kFavouritesFlag)) {
        if (!showCachedPicture()) {
            showDecorationPicture();
        }
        settle();
    } else if (engine::Node* frame = m_layout->findChildByTag(kFrameTag)) {
        if (engine::Sprite* shredder = engine::ui::BusySpinner::createShredder(0.8f)) {
            shredder->setPosition(
                engine::Point(frame->getContentSize().width * 0.5f, frame->getContentSize().height * 0.5f));
            // The shredder is kept as the current picture, so setPictureSprite removes it when the
            // real one arrives.
            frame->addChildWithZAndTag(shredder, 1, kPictureTag);
            m_picture = shredder;
        }
    }

    const float maxWidth = getContentSize().width * 0.9f;
    if (auto* label = dynamic_cast<engine::LabelBMFont*>(m_layout->findChildByTag(kTitleTag))) {
        if (search) {
            // The hidden bitmap label still supplies the position and anchor for the text that
            // replaces it.
            label->setVisible(false);
            if (engine::LabelTTF* text =
                    engine::LabelTTF::create(m_title, "fonts/American Captain.ttf", 26.0f)) {
                text->setPosition(label->getPosition());
                text->setAnchorPoint(label->getAnchorPoint());
                m_layout->addChild(text);
                fitFeedTitle(text, maxWidth);
            }
        } else {
            label->setText(m_title);
            // The scale goes before the fitting: set afterwards, it would undo the narrower x
            // scale.
            label->setScale(0.48f);
            fitFeedTitle(label, maxWidth);
        }
    }
    return true;
}

void CommunityFeedMonitor::addDecorations() {
    communityfeed::pickTwoDecorations(decorationRandom(), m_decorations[0], m_decorations[1]);
    const int32_t slots[2] = {kFirstDecorationTag, kSecondDecorationTag};
    for (int32_t i = 0; i < 2; ++i) {
        engine::Node* slot = m_layout->findChildByTag(slots[i]);
        engine::Sprite* sprite =
            slot ? engine::Sprite::createWithFrameName(communityfeed::decorationFrame(m_decorations[i]))
                 : nullptr;
        // A layout without the slot, or a frame that yields no sprite, costs only this decoration;
        // the card is still built.
        if (!sprite) {
            continue;
        }
        sprite->setScale(fitScale(sprite, slot));
        sprite->setPosition(
            engine::Point(slot->getContentSize().width * 0.5f, slot->getContentSize().height * 0.5f));
        addPlayerFrames(sprite, 0.09f);
        slot->addChildWithZ(sprite, 10);
    }
}

// Returns false, leaving the current picture alone, when there is no name, file, acceptable size
// or decodable image, so each caller chooses its own fallback.
bool CommunityFeedMonitor::showCachedPicture() {
    const std::string name = communityfeed::cachedPictureName(m_feed.filterName);
    if (name.empty()) {
        return false;
    }
    const RemoteThumbnail::Limits limits;
    UserFile file;
    if (!file.open(name, userFileRead, userFileInCache)) {
        return false;
    }
    // The size is checked before the buffer is allocated, so an empty or oversized file is never
    // read.
    if (file.size <= 0 || static_cast<size_t>(file.size) > limits.maxBytes) {
        return false;
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(file.size));
    // A short read counts as no picture, so a truncated file is not decoded.
    const bool whole = std::fread(bytes.data(), 1, bytes.size(), file.file) == bytes.size();
    file.close();
    engine::Texture2D* texture =
        whole ? RemoteThumbnail::decode(bytes.data(), bytes.size(), limits) : nullptr;
    if (!texture) {
        return false;
    }
    showPicture(texture);
    return true;
}

// Tries the cheapest source first: the cache, then the service. A settled or waiting card returns
// at once, which makes repeated calls harmless.
void CommunityFeedMonitor::loadPicture() {
    if (m_settled || m_pending) {
        return;
    }
    if (showCachedPicture()) {
        settle();
        return;
    }
    WebServiceClient& client = communityClient();
    if (!client.isOwnHostUrl(m_feed.thumbnailUrl)) {
        // Only the service's own hosts are asked; any other address shows a decoration.
        showDecorationPicture();
        settle();
        return;
    }
    WebServiceClient::Listener* listener = client.createListener(this);
    // The listener points at the card's own feed, not a copy, so the pointer is good only while
    // the card lives; the destructor detaches the card from the client.
    listener->feed = &m_feed;
    if (HttpRequest* request =
            client.sendRequest(listener, WebServiceClient::kindFeedThumbnail, false, m_feed.thumbnailUrl)) {
        request->cacheLifetime = 3600;
    }
    feedPictureInFlight = true;
    m_pending = true;
}

void CommunityFeedMonitor::turnShredder(float angle) {
    // Until the card settles the picture is the shredder; afterwards the test keeps the real
    // picture from turning.
    if (m_picture && !m_settled) {
        m_picture->setRotation(angle);
    }
}

void CommunityFeedMonitor::setPictureSprite(engine::Sprite* sprite, bool frames) {
    // The old picture goes first, even if the new sprite is null, in which case the frame stays
    // empty.
    if (m_picture) {
        m_picture->removeFromParentWithCleanup(true);
        m_picture = nullptr;
    }
    engine::Node* frame = m_layout ? m_layout->findChildByTag(kFrameTag) : nullptr;
    if (!frame || !sprite) {
        return;
    }
    sprite->setScale(fitScale(sprite, frame));
    sprite->setPosition(
        engine::Point(frame->getContentSize().width * 0.5f, frame->getContentSize().height * 0.5f));
    if (frames) {
        addPlayerFrames(sprite, 0.0f);
    }
    frame->addChildWithZAndTag(sprite, 1, kPictureTag);
    m_picture = sprite;
}

void CommunityFeedMonitor::showPicture(engine::Texture2D* texture) {
    m_decorationPicture = false;
    setPictureSprite(engine::Sprite::createWithTexture(texture), true);
}

void CommunityFeedMonitor::showDecorationPicture() {
    int32_t first = 0;
    int32_t second = 0;
    // Two are drawn but only the first is used. It is not compared with the card's two slot
    // decorations, so it may repeat one of them.
    communityfeed::pickTwoDecorations(decorationRandom(), first, second);
    m_decorationPicture = true;
    setPictureSprite(engine::Sprite::createWithFrameName(communityfeed::decorationFrame(first)), true);
}

void CommunityFeedMonitor::settle() {
    m_settled = true;
    for (int32_t tag : {kFirstDecorationTag, kSecondDecorationTag}) {
        if (engine::Node* slot = m_layout ? m_layout->findChildByTag(tag) : nullptr) {
            slot->setVisible(true);
        }
    }
}

void CommunityFeedMonitor::onFeedThumbnailReceived(OnlineFeed& feed) {
    // A reply for another feed changes nothing, and the card goes on waiting.
    if (feed.filterName != m_feed.filterName) {
        return;
    }
    feedPictureInFlight = false;
    m_pending = false;
    engine::Texture2D* texture =
        feed.thumbnail
            ? RemoteThumbnail::decode(feed.thumbnail, feed.thumbnailLength, RemoteThumbnail::Limits())
            : nullptr;
    // Missing bytes and bytes that fail to decode both end in a decoration, and since the card
    // settles either way, the picture is not requested again.
    if (texture) {
        showPicture(texture);
    } else {
        showDecorationPicture();
    }
    settle();
}

void CommunityFeedMonitor::onRequestFailed(int32_t kind, const HttpError&) {
    // The shared flag is lowered on failure too, so one failed picture does not stop the next card
    // from loading.
    feedPictureInFlight = false;
    m_pending = false;
    if (kind == WebServiceClient::kindFeedThumbnail) {
        showDecorationPicture();
    }
    settle();
}
