/*
 * Shows one feed's news picture in a sliding popup and carries out the item's action. initWith
 * loads the layout, puts the picture in its frame, registers the pad targets and starts the slide
 * in; update then drives the slide, the veil and the lock. Touch, pad and system keys end in
 * openNewsItem or close, and close only starts the slide out: the popup leaves its parent in
 * onMenuAnimationFinished. The item is looked up anew by feed and platform for the picture, the
 * pad links and the action, so none of them keeps a copy.
 */
#include "menus/community/CommunityNewsLayer.h"

#include "engine/core/base/Create.h"
#include "engine/core/input/Touch.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/sprites/Sprite.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "menus/common/RemoteThumbnail.h"
#include "menus/community/CommunityNames.h"
#include "menus/community/CommunityPageHost.h"
#include "online/content/OnlineContent.h"
#include "online/content/OnlineSession.h"
#include "platform/UrlOpener.h"
#include "services/layout/ScreenLayout.h"
#include "services/localisation/Localisation.h"
#include "services/user/UserFile.h"
#include "services/user/UserFolder.h"
#include "services/util/LayoutLoading.h"
#include "ui/screens/PopupLayer.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

OnlineContent& newsContent() {
    return CommunityNewsLayer::onlineContent ? *CommunityNewsLayer::onlineContent : OnlineContent::instance();
}

// The bytes of a file of the cache folder within the picture limit; empty when it cannot be read whole.
std::vector<unsigned char> readNewsPicture(const std::string& name, size_t limit) {
    UserFile file;
    // The size is checked before the buffer is allocated, so a file over the limit costs no
    // memory. A short read gives an empty result too, so the decoder never gets half a picture.
    if (name.empty() || !file.open(name, userFileRead, userFileInCache) || file.size <= 0 ||
        static_cast<size_t>(file.size) > limit) {
        return {};
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(file.size));
    if (std::fread(bytes.data(), 1, bytes.size(), file.file) != bytes.size()) {
        bytes.clear();
    }
    file.close();
    return bytes;
}

} // namespace

CommunityNewsLayer* CommunityNewsLayer::create(int32_t feed) {
    return engine::initAndAutorelease(new CommunityNewsLayer(),
                                      [&](CommunityNewsLayer* layer) { return layer->initWith(feed); });
}

CommunityNewsLayer::~CommunityNewsLayer() {
    engine::Director* director = engine::Director::instance();
    // The overlay is given up here as well as at the end of the slide out, because the popup may
    // be destroyed without that slide, for instance together with its parent, and the director
    // would keep a dangling pointer.
    if (director && director->getOverlayNode() == this) {
        director->setOverlayNode(nullptr);
    }
    clearItems();
}

engine::Color4B CommunityNewsLayer::tintFor(TimeOfDay timeOfDay) {
    const engine::Color3B tint = engine::ui::PopupLayer::dimColorFor(timeOfDay);
    return {tint.r, tint.g, tint.b, 255};
}

engine::Node* CommunityNewsLayer::frame() const {
    return m_root ? m_root->findChildByTag(kFrameTag) : nullptr;
}

engine::Node* CommunityNewsLayer::closeButton() const {
    engine::Node* menu = m_root ? m_root->findChildByTag(kCloseMenuTag) : nullptr;
    return menu ? menu->findChildByTag(kCloseButtonTag) : nullptr;
}

engine::Node* CommunityNewsLayer::picture() const {
    engine::Node* holder = frame();
    return holder ? holder->findChildByTag(kPictureTag) : nullptr;
}

bool CommunityNewsLayer::initWith(int32_t feed) {
    if (!Layer::init()) {
        return false;
    }
    m_feed = feed;
    m_platform = platformNewsName();
    const engine::Size window = engine::Director::instance()->getWindowSize();
    // A layout that fails to load does not fail the popup: frame, closeButton and picture then
    // return null, and the code that uses them skips its part.
    if ((m_root = loadLayoutFile("community-news.ccbi", this))) {
        m_root->setPosition(engine::Point(window.width * 0.5f, window.height * 0.5f));
        addChild(m_root);
        addAnimatedNode(m_root, 0.0f, 800.0f);
    }
    World* world = World::instance();
    const TimeOfDay timeOfDay =
        world && world->levelInfo() ? world->levelInfo()->timeOfDay() : TimeOfDay::Night;
    if ((m_veil = engine::LayerColor::createWithSize(tintFor(timeOfDay), window.width, window.height))) {
        m_veil->setAnchorPoint(engine::Point(0.0f, 0.0f));
        // The veil starts transparent; update raises its opacity along with the slide.
        m_veil->setOpacity(0);
        m_veil->setPosition(engine::Point(0.0f, 0.0f));
        addChildWithZ(m_veil, -1);
    }
    showPicture();

    setKeypadEnabled(true);
    setTouchMode(kTouchOneByOne);
    setTouchPriority(-130);
    swallowsTouches = true;
    // The picture opens the item and a tap outside it closes the popup.
    setTouchEnabled(true);
    clearItems();
    engine::Node* close = closeButton();
    engine::Node* holder = frame();
    // The pad targets hang on the close button: without it nothing is registered, not even the
    // picture, since the links need both ends.
    if (close) {
        addItem(close, kCloseItem, 0.0f, close->getScale());
        addLink(close, kLinkActivate, kKeyActivate, close);
        const OnlineContent::NewsItem item = newsContent().newsItem(m_feed, m_platform);
        // The picture becomes a pad target only when the item leads somewhere, and then it has the
        // first focus. Left goes from it to the close button and right comes back. An item with
        // neither link nor filter leaves the close button alone.
        if (holder && (!item.link.empty() || !item.feedFilter.empty())) {
            addItem(holder, kFrameItem, 600.0f, holder->getScale());
            addLink(holder, kLinkActivate, kKeyActivate, holder);
            addLink(holder, kLinkMove, kKeyLeft, close);
            addLink(close, kLinkMove, kKeyRight, holder);
            focusItem(holder);
        } else {
            focusItem(close);
        }
    }
    engine::Director* director = engine::Director::instance();
    // An overlay that is already set stays. That is why the destructor and the end of the slide
    // out compare with this before they clear it.
    if (!director->getOverlayNode()) {
        director->setOverlayNode(this);
    }
    startMenuAnimation(0.0f, kIn);
    scheduleUpdate();
    return true;
}

void CommunityNewsLayer::showPicture() {
    engine::Node* holder = frame();
    if (!holder) {
        return;
    }
    // Whatever the layout or an earlier call put into the frame goes first, so a picture that
    // cannot be read leaves the frame empty rather than with old content.
    holder->removeAllChildrenWithCleanup(true);
    OnlineContent& content = newsContent();
    const OnlineContent::NewsItem item = content.newsItem(m_feed, m_platform);
    const RemoteThumbnail::Limits limits;
    const std::vector<unsigned char> bytes = readNewsPicture(item.imageFile, limits.maxBytes);
    engine::Texture2D* texture =
        bytes.empty() ? nullptr : RemoteThumbnail::decode(bytes.data(), bytes.size(), limits);
    engine::Sprite* sprite = texture ? engine::Sprite::createWithTexture(texture) : nullptr;
    if (!sprite) {
        return; // an empty frame, and the item stays unseen
    }
    // The sprite is scaled to the frame and then centred in the frame's own coordinates, as it
    // becomes the frame's child.
    sprite->setScale(fitScale(sprite, holder));
    sprite->setPosition(
        engine::Point(holder->getContentSize().width * 0.5f, holder->getContentSize().height * 0.5f));
    holder->addChildWithZAndTag(sprite, 1, kPictureTag);
    addPlayerFrames(sprite, 0.0f);
    content.markNewsSeen(m_feed, item.id);
}

engine::MenuSelector CommunityNewsLayer::resolveMenuItemSelector(engine::Object*, const std::string& name) {
    static const engine::ui::MenuHandlerName<CommunityNewsLayer> handlers[] = {
        {"closePressed:", &CommunityNewsLayer::closePressed},
    };
    return engine::ui::findMenuSelector(handlers, name);
}

void CommunityNewsLayer::update(float dt) {
    const float progress = stepMenuAnimation(dt);
    if (m_veil) {
        // The veil reaches 30% at the end of the slide in: progress 1 gives 76.5, cut to 76 of
        // 255. The slide out takes it back down through the same formula.
        const auto opacity = static_cast<uint8_t>(std::trunc(progress * 0.3f * 255.0f));
        if (m_veil->getOpacity() != opacity) {
            m_veil->setOpacity(opacity);
        }
    }
    // A child popup locks the menu at once, but the lock is lifted only when that popup is gone
    // and no slide runs. During a slide without a child popup the lock keeps its last value.
    if (findChildByTag(kPopupTag)) {
        locked = true;
    } else if (menuAnimationDirection() == kIdle) {
        locked = false;
    }
    updateHighlights(dt);
}

void CommunityNewsLayer::close() {
    // Only a resting popup can start to leave, so a second tap or key during the slide out does
    // not start it over.
    if (menuAnimationDirection() == kIdle) {
        startMenuAnimation(0.0f, kOut);
    }
}

void CommunityNewsLayer::closePressed(engine::Object*) {
    close();
}

void CommunityNewsLayer::openNewsItem() {
    const OnlineContent::NewsItem item = newsContent().newsItem(m_feed, m_platform);
    // A link takes precedence: when an item has both a link and a feed filter, the filter is
    // ignored.
    if (!item.link.empty()) {
        // The opener takes only https links of a bounded length, and never through a shell.
        platform::UrlOpener::open(item.link);
        close();
        return;
    }
    if (item.feedFilter.empty()) {
        return;
    }
    engine::Node* running = engine::Director::instance()->getRunningScene();
    // The cast doubles as the test for the community scene. On any other running scene it gives
    // null, and the popup stays open with nothing changed.
    auto* host = dynamic_cast<CommunityPageHost*>(running);
    const int bits = communitynames::newsFilterBits(item.feedFilter);
    // The filter names a cached picture later on: only a plain name serves.
    if (!host || bits == 0 || !communitynames::isSafeFileStem(item.feedFilter)) {
        return;
    }
    OnlineFeed feed;
    feed.filterName = item.feedFilter;
    feed.name = communitynames::boundedTitle(item.feedName);
    feed.filterBits = bits;
    feed.countOfLevels = 0;
    // The session's feed is set before page 2 is requested, so whoever builds that page finds the
    // new feed. setPendingPage only notes the page; nothing here shows it.
    newsContent().session().currentFeed = feed;
    host->setPendingPage(2);
    close();
    // The menu the popup was opened over slides out too, provided the parent is one; a plain
    // parent is left as it is.
    if (auto* opener = dynamic_cast<engine::ui::MenuAnimator*>(getParent())) {
        opener->startMenuAnimation(0.0f, kOut);
    }
}

bool CommunityNewsLayer::inFrame(engine::Touch* touch) const {
    engine::Node* holder = frame();
    if (!holder) {
        return false;
    }
    const engine::Point local = holder->convertToNodeSpace(touch->getLocation());
    const engine::Size size = holder->getContentSize();
    return local.x >= 0.0f && local.y >= 0.0f && local.x <= size.width && local.y <= size.height;
}

bool CommunityNewsLayer::onTouchBegan(engine::Touch* touch, void*) {
    // Only the place of the press is noted. Returning true claims the touch even outside the
    // picture, so onTouchEnded gets to see its release.
    m_pressed = inFrame(touch);
    return true;
}

void CommunityNewsLayer::onTouchEnded(engine::Touch* touch, void*) {
    // Press and release must both lie in the frame to open the item. A finger that slides off the
    // picture, or onto it from outside, closes the popup instead.
    if (m_pressed && inFrame(touch)) {
        openNewsItem();
    } else {
        close();
    }
    m_pressed = false;
}

void CommunityNewsLayer::onSystemKey(int code) {
    if (code == 1 && !locked) {
        close();
    }
}

void CommunityNewsLayer::onButtonDown(int player, engine::PadButton button) {
    if (locked) {
        return;
    }
    if (button == kKeyBack) {
        close();
        return;
    }
    handlePadKey(player, button);
}

void CommunityNewsLayer::onPadItemActivated(int tag, engine::PadButton key) {
    // A pad press during a slide is dropped, so the item cannot be opened by a popup that is still
    // arriving or already leaving.
    if (menuAnimationDirection() != kIdle || key != kKeyActivate) {
        return;
    }
    if (tag == kFrameItem) {
        openNewsItem();
    } else if (tag == kCloseItem) {
        close();
    }
}

void CommunityNewsLayer::onMenuAnimationFinished(int direction) {
    if (direction != kOut) {
        return;
    }
    engine::Director* director = engine::Director::instance();
    if (director->getOverlayNode() == this) {
        director->setOverlayNode(nullptr);
    }
    // Removal may drop the last reference while the animation code that called this is still
    // running. The extra reference, handed to the autorelease pool, keeps the object alive until
    // the pool is drained.
    retain();
    autorelease();
    removeFromParentWithCleanup(true);
}
