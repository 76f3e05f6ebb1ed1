/*
 * Shows the share screen of a community level: its picture, its link and a title that depends on
 * whether a publish flow opened it. Opening starts a connection probe, whose answer leads to the
 * picture (the caller's or a downloaded one) and then to the share link. update() pumps the
 * replies and builds the layout once picture and link are both settled and no animation runs.
 * Buttons and keys share the same handlers, and the end of the out animation either starts the
 * replay or leaves. With a host, leaving returns to editing; without one it calls onClose and
 * removes the screen.
 */
#include "menus/community/CommunityShareLevelLayer.h"

#include "engine/core/base/Create.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/NodeTreeOpacity.h"
#include "engine/scene/nodeactions/ActionInterval.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/Texture2D.h"
#include "menus/common/RemoteThumbnail.h"
#include "menus/community/CommunityPopupServices.h"
#include "menus/community/CommunityPopupTags.h"
#include "online/service/OnlineLevel.h"
#include "online/service/WebServiceClient.h"
#include "services/layout/ScreenLayout.h"
#include "services/localisation/Localisation.h"
#include "services/user/UserFolder.h"
#include "services/util/LayoutLoading.h"
#include "ui/screens/BusySpinner.h"
#include "ui/screens/LabelFitting.h"
#include "ui/screens/PopupLayer.h"

#include <algorithm>
#include <cmath>

namespace {

// The spinner's angle in degrees, shared by every share screen of the process.
float shareSpinnerAngle = 0.0f;

// Squeezes a label horizontally when it is drawn wider than the given width and leaves it alone
// when it fits. A label drawn 200 wide at scale 0.8 with 150 allowed gets 0.8 * 150 / 200 = 0.6.
void fitShareLabelWidth(engine::Node* label, float width) {
    if (!label) {
        return;
    }
    const float content = label->getContentSize().width;
    if (label->getBoundingBox().size.width > width && content > 0.0f) {
        label->setScaleX(label->getScaleX() * width / label->getBoundingBox().size.width);
    }
}

void setShareNodeVisible(engine::Node* node, bool visible) {
    if (node) {
        node->setVisible(visible);
    }
}

} // namespace

// A null host means the level is being recommended, not published. Level and host are kept as
// plain pointers, so both must outlive their use by the screen.
CommunityShareLevelLayer* CommunityShareLevelLayer::create(OnlineLevel& level, engine::Image* picture,
                                                           CommunityShareHost* host) {
    return engine::initAndAutorelease(new CommunityShareLevelLayer(), [&](CommunityShareLevelLayer* layer) {
        return layer->initWith(level, picture, host);
    });
}

// The client holds this screen as the listener of the probe and the download, so it is detached
// before the members are released.
CommunityShareLevelLayer::~CommunityShareLevelLayer() {
    communityPopupClient().detachOwner(this);
    clearItems();
    if (m_picture) {
        m_picture->release();
    }
    if (m_pictureImage) {
        m_pictureImage->release();
    }
}

// A null picture is allowed, as is one that gives no texture: m_picture then stays null and
// onConnectionAvailable() downloads the thumbnail instead.
bool CommunityShareLevelLayer::initWith(OnlineLevel& level, engine::Image* picture,
                                        CommunityShareHost* host) {
    if (!Layer::init()) {
        return false;
    }
    m_level = &level;
    m_host = host;
    if (picture) {
        auto* texture = new engine::Texture2D();
        if (texture->initWithImage(picture)) {
            // The texture's reference from new passes to the member, while the image belongs to
            // the caller and needs a retain of its own. The destructor releases both.
            m_picture = texture;
            m_pictureImage = picture;
            m_pictureImage->retain();
        } else {
            texture->release();
        }
    }
    setKeypadEnabled(true);
    buildSpinner();
    if (communityPopupCanSend()) {
        retain(); // the probe may answer at once
        communityPopupClient().checkConnection(this);
        release();
    }
    scheduleUpdate();
    return true;
}

void CommunityShareLevelLayer::buildSpinner() {
    m_spinner = engine::ui::BusySpinner::createOverlay(engine::Director::instance()->getWindowSize(),
                                                       localizedText("LOADING"), localizedFontFile(),
                                                       shareSpinnerAngle);
    if (!m_spinner) {
        return;
    }
    m_spinner->show(true);
    // Depth 2 puts the spinner over the layout at 0 and under the popup at 100.
    addChildWithZ(m_spinner, 2);
}

bool CommunityShareLevelLayer::spinnerVisible() const {
    return m_spinner && m_spinner->shown();
}

int32_t CommunityShareLevelLayer::spinnerOpacity() const {
    return m_spinner ? m_spinner->fadeOpacity() : 0;
}

// Follows the tags down from the layout root, one level of children per tag. It gives null when
// the layout is not loaded or a step is missing, so callers can pass long paths without checking
// each part. An empty path gives the root itself.
engine::Node* CommunityShareLevelLayer::layoutNode(std::initializer_list<int32_t> path) const {
    engine::Node* node = m_root;
    for (int32_t tag : path) {
        if (!node) {
            return nullptr;
        }
        node = node->findChildByTag(tag);
    }
    return node;
}

// Called while the layout file loads, to turn the handler names written in it into methods. Back
// and continue share one handler, as both just leave the screen.
engine::MenuSelector CommunityShareLevelLayer::resolveMenuItemSelector(engine::Object*,
                                                                       const std::string& name) {
    static const engine::ui::MenuHandlerName<CommunityShareLevelLayer> handlers[] = {
        {"backPressed:", &CommunityShareLevelLayer::backPressed},
        {"continuePressed:", &CommunityShareLevelLayer::backPressed},
        {"facebookPressed:", &CommunityShareLevelLayer::facebookPressed},
        {"twitterPressed:", &CommunityShareLevelLayer::twitterPressed},
        {"copyToClipboardPressed:", &CommunityShareLevelLayer::copyToClipboardPressed},
        {"shareReplayPressed:", &CommunityShareLevelLayer::shareReplayPressed},
    };
    return engine::ui::findMenuSelector(handlers, name);
}

// ---- Preparing ----

void CommunityShareLevelLayer::onConnectionAvailable() {
    // A repeated answer is dropped, or the picture and the link would be asked for again.
    if (m_connected) {
        return;
    }
    m_connected = true;
    if (m_picture) {
        // Ready means that the picture question is settled, not that there is a picture: it is
        // also set when the download cannot be sent, fails or brings unusable data.
        m_pictureReady = true;
        askForLink();
    } else {
        m_pictureReady = false;
        if (!communityPopupCanSend()) {
            m_pictureReady = true;
            askForLink();
            return;
        }
        // The answer comes to onThumbnailReceived() or, on failure, to onRequestFailed(); both go
        // on to the link.
        communityPopupClient().downloadThumbnail(this, *m_level);
    }
}

void CommunityShareLevelLayer::onThumbnailReceived(OnlineLevel& level) {
    // Once the picture is settled a late thumbnail is ignored, so the link is not requested a
    // second time.
    if (m_pictureReady) {
        return;
    }
    // Only a JPEG or PNG picture within the thumbnail limits; any other leaves the screen without one.
    const RemoteThumbnail::Limits limits;
    engine::Image* image = level.thumbnail && level.thumbnailLength > 0
                               ? RemoteThumbnail::decodeImage(level.thumbnail, level.thumbnailLength, limits)
                               : nullptr;
    auto* texture = image ? new engine::Texture2D() : nullptr;
    // On success the new texture and the decoded image pass to the members without a retain. On
    // failure both are released here, and either may be null.
    if (texture && texture->initWithImage(image)) {
        if (m_picture) {
            m_picture->release();
        }
        if (m_pictureImage) {
            m_pictureImage->release();
        }
        m_picture = texture;
        m_pictureImage = image;
    } else {
        if (texture) {
            texture->release();
        }
        if (image) {
            image->release();
        }
    }
    m_pictureReady = true;
    askForLink();
}

// Reached once the picture is settled, by whichever way; the answer arrives in onShareLink().
void CommunityShareLevelLayer::askForLink() {
    requestShareLink(this);
}

void CommunityShareLevelLayer::onShareLink(const std::string& link) {
    // The link counts as ready whatever it holds, so the layout is still built without a usable
    // one; buildLayout() then asks hasLink() what to show.
    m_link = link;
    m_linkReady = true;
}

void CommunityShareLevelLayer::onRequestFailed(int32_t kind, const HttpError& error) {
    if (m_spinner) {
        m_spinner->show(false);
    }
    // Kind 28 ends the screen through a popup. Another failure matters just while the picture is
    // unsettled, and the flow then continues to the link.
    if (kind == 28) {
        showNoConnection(WebServiceClient::errorHeader(error), WebServiceClient::errorMessage(kind, error));
        return;
    }
    // The picture's download failed: the screen goes on without one.
    if (!m_pictureReady) {
        m_pictureReady = true;
        askForLink();
    }
}

void CommunityShareLevelLayer::showNoConnection(const std::string& title, const std::string& message) {
    // The tag lookup keeps a second failure from stacking another popup on the first.
    if (findChildByTag(kPopupTag)) {
        return;
    }
    engine::ui::PopupLayer* popup = engine::ui::PopupLayer::create(
        title, message, this,
        static_cast<engine::ui::LayoutControlSelector>(&CommunityShareLevelLayer::onErrorClosed), false);
    // With no popup there would be nothing for the player to answer, so the screen leaves at once.
    if (!popup) {
        leave();
        return;
    }
    popup->addButton(localizedText("OK"), 1);
    popup->setPosition(engine::Point(0.0f, 0.0f));
    popup->backCloses = true;
    popup->backCallsBack = true;
    addChildWithZAndTag(popup, 100, kPopupTag);
    popup->linkButtons(1);
}

void CommunityShareLevelLayer::onErrorClosed(engine::Object*, uint32_t) {
    leave();
}

// ---- Frames ----

void CommunityShareLevelLayer::update(float dt) {
    // The animation and the replies handled below can lead to leave(), which may drop the last
    // outside reference. This retain keeps the members valid until the release at the end.
    retain();
    stepMenuAnimation(dt);
    m_fadeProgress = stepMenuAnimation(std::min(dt, 0.05f));
    // The probe's answer and the thumbnail come in through this pump, so it runs until both are
    // settled.
    if (!(m_pictureReady && m_connected)) {
        pumpCommunityPopupReplies();
    }
    if (m_replayShown) {
        m_replayTimer += dt;
        // The capture runs on for a little over a second after onReplayFinished(), while the
        // screen slides back in. Then it stops and the frame rate returns from the replay's 30 to
        // 60 per second.
        if (m_replayTimer > 1.0f) {
            if (m_host && m_host->sharedReplayCapturing()) {
                m_host->stopSharedReplayCapture();
                engine::Director::instance()->setFrameInterval(1.0 / 60.0);
            }
            m_replayShown = false;
            m_replayTimer = 0.0f;
        }
    }
    if (m_spinner) {
        m_spinner->step(dt);
    }
    // Built in a frame where no animation runs, and once, since buildLayout() clears
    // m_interfacePending. The m_closed test covers a back press made while the answers were still
    // awaited.
    if (m_pictureReady && m_linkReady && m_interfacePending && menuAnimationDirection() == kIdle &&
        !m_closed) {
        buildLayout();
    }
    // A popup or a requested replay locks the input. While an animation runs with neither of them,
    // the earlier value stays, so a screen returning from a replay unlocks when it has come to
    // rest.
    if (findChildByTag(kPopupTag) || m_replayRequested) {
        locked = true;
    } else if (menuAnimationDirection() == kIdle) {
        locked = false;
    }
    updateHighlights(dt);
    release();
}

void CommunityShareLevelLayer::buildLayout() {
    // Cleared before loading, so a layout file that fails to load is not tried again every frame.
    m_interfacePending = false;
    if (m_spinner) {
        m_spinner->show(false);
    }
    const engine::Size window = engine::Director::instance()->getWindowSize();
    m_root = loadLayoutFile("community-share-level.ccbi", this);
    if (m_root) {
        m_root->setPosition(engine::Point(window.width * 0.5f, window.height * 0.5f + 10.0f));
        addChildWithZAndTag(m_root, 0, kLayoutTag);
        addAnimatedNode(m_root, 0.0f, 800.0f);
        showThumbnail();
        if (auto* title = dynamic_cast<engine::LabelBMFont*>(
                layoutNode({ShareLevelTags::kTitle, ShareLevelTags::kTitleLabel}))) {
            const char* key = !m_host                       ? "EDITOR_RECOMMEND_LEVEL"
                              : m_host->publishedAsUpdate() ? "EDITOR_LEVEL_UPDATED"
                                                            : "EDITOR_LEVEL_PUBLISHED";
            title->setText(localizedText(key));
            // The title label was found under kTitle, so that node exists and needs no null check
            // here.
            fitShareLabelWidth(title, layoutNode({ShareLevelTags::kTitle})->getContentSize().width);
        }
        setShareNodeVisible(layoutNode({ShareLevelTags::kNote}), m_host != nullptr);
        if (engine::Node* linkNode = layoutNode({ShareLevelTags::kLink})) {
            linkNode->setVisible(hasLink());
            if (auto* label = dynamic_cast<engine::LabelBMFont*>(
                    linkNode->findChildByTag(ShareLevelTags::kLinkLabel))) {
                label->setText(m_link);
                fitShareLabelWidth(label, linkNode->getContentSize().width);
            }
        }
        for (int32_t button : {ShareLevelTags::kFirstService, ShareLevelTags::kSecondService}) {
            // A missing button gives width 0, which does no harm: its caption is missing too, and
            // the fitting returns on a null label.
            fitShareLabelWidth(
                layoutNode({ShareLevelTags::kButtons, button, ShareLevelTags::kServiceCaptionHolder,
                            ShareLevelTags::kServiceCaption}),
                layoutNode({ShareLevelTags::kButtons, button})
                    ? layoutNode({ShareLevelTags::kButtons, button})->getContentSize().width
                    : 0.0f);
            setShareNodeVisible(layoutNode({ShareLevelTags::kButtons, button}), false);
        }
        // The link box stays hidden until copyToClipboardPressed() shows it.
        setShareNodeVisible(
            layoutNode({ShareLevelTags::kButtons, ShareLevelTags::kCopy, ShareLevelTags::kLinkBox}), false);
        setShareNodeVisible(layoutNode({ShareLevelTags::kButtons, ShareLevelTags::kCopy}), hasLink());
        if (hasLink()) {
            if (auto* label = dynamic_cast<engine::LabelBMFont*>(
                    layoutNode({ShareLevelTags::kButtons, ShareLevelTags::kCopy, ShareLevelTags::kGroupButton,
                                ShareLevelTags::kGroupButtonLabel}))) {
                label->setWidth(120.0f);
                label->setAlignment(engine::LabelBMFont::alignmentCenter);
                // The limit is 10 above the width set, so a caption drawn 125 wide is left as it
                // is, while one drawn 260 wide is squeezed to half.
                fitShareLabelWidth(label, 130.0f);
            }
        }
        setShareNodeVisible(layoutNode({ShareLevelTags::kButtons, ShareLevelTags::kReplay}), false);
        clearItems();
        engine::Node* copy =
            layoutNode({ShareLevelTags::kButtons, ShareLevelTags::kCopy, ShareLevelTags::kGroupButton});
        engine::Node* replay =
            layoutNode({ShareLevelTags::kButtons, ShareLevelTags::kReplay, ShareLevelTags::kGroupButton});
        // Without a link the copy group is hidden, so no pad items are registered and there is
        // nothing to focus.
        if (hasLink() && copy) {
            if (replay) {
                addItem(replay, kReplayItem, 0.0f, replay->getScale());
                addLink(replay, kLinkActivate, kKeyActivate, replay);
            }
            addItem(copy, kCopyItem, 0.0f, copy->getScale());
            addLink(copy, kLinkActivate, kKeyActivate, copy);
            focusItem(copy);
            engine::Node* replayGroup = layoutNode({ShareLevelTags::kButtons, ShareLevelTags::kReplay});
            // Moves between the two buttons are linked just when the replay group is visible, so
            // the pad focus cannot go to a hidden button.
            if (replay && replayGroup && replayGroup->isVisible()) {
                addLink(copy, kLinkMove, kKeyLeft, replay);
                addLink(replay, kLinkMove, kKeyRight, copy);
            }
        }
    }
    // Runs even when the layout did not load.
    startMenuAnimation(0.0f, kIn);
}

void CommunityShareLevelLayer::showThumbnail() {
    engine::Node* frame = layoutNode({ShareLevelTags::kPictureFrame});
    // Without a frame or a picture the sprite stays null and the rest of the layout is shown as it
    // is.
    engine::Sprite* sprite = frame && m_picture ? engine::Sprite::createWithTexture(m_picture) : nullptr;
    if (!sprite) {
        return;
    }
    sprite->setScale(fitScale(sprite, frame));
    // The sprite becomes a child of the frame, so half the frame's content size is its centre.
    sprite->setPosition(
        engine::Point(frame->getContentSize().width * 0.5f, frame->getContentSize().height * 0.5f));
    frame->addChildWithZ(sprite, 10);
    addPlayerFrames(sprite, 0.0f);
}

// ---- Buttons and keys ----

std::string CommunityShareLevelLayer::shareMessage() const {
    // A recommendation needs no code. A published level without a share code gives an empty
    // message, which twitterPressed() takes as nothing to share.
    if (!m_host) {
        return localizedText("EDITOR_SHARE_RECOMMEND_MESSAGE");
    }
    if (shareCode.empty()) {
        return {};
    }
    // The code fills the "%s" by substitution: it is never used as a format itself.
    std::string text = localizedText(m_host->publishedAsUpdate() ? "EDITOR_SHARE_UPDATE_MESSAGE"
                                                                 : "EDITOR_SHARE_PUBLISH_MESSAGE");
    // With the text "Try %s!" and the code AB12 this gives "Try AB12!". The first placeholder is
    // filled, and a text without one is returned unchanged.
    const size_t at = text.find("%s");
    if (at != std::string::npos) {
        text.replace(at, 2, shareCode);
    }
    return text;
}

void CommunityShareLevelLayer::facebookPressed(engine::Object*) {
    // The social networks' share interfaces do nothing on this platform: the message is only made.
    if (hasLink()) {
        (void)shareMessage();
    }
}

void CommunityShareLevelLayer::twitterPressed(engine::Object*) {
    // The decoded image is kept beside the texture for this step, since the file is written from
    // the image.
    if (!hasLink() || !m_pictureImage || shareMessage().empty()) {
        return;
    }
    // This share takes the picture as a file: it is written where the share would read it.
    const std::string path = userFilePath(sharePictureName, userFileInCache);
    if (!path.empty()) {
        m_pictureImage->saveToFile(path, true, 1.0f);
    }
}

void CommunityShareLevelLayer::copyToClipboardPressed(engine::Object*) {
    engine::Node* box =
        layoutNode({ShareLevelTags::kButtons, ShareLevelTags::kCopy, ShareLevelTags::kLinkBox});
    auto* text =
        box ? dynamic_cast<engine::LabelBMFont*>(box->findChildByTag(ShareLevelTags::kLinkBoxText)) : nullptr;
    engine::Node* background = box ? box->findChildByTag(ShareLevelTags::kLinkBoxBackground) : nullptr;
    // Running actions mean that the last flash is still playing; a new press is ignored so that
    // two fades do not work on the same label.
    if (!hasLink() || !text || text->numberOfRunningActions() > 0) {
        return;
    }
    // No clipboard is written on this platform: the link box only flashes the link.
    text->setText(m_link);
    text->setWidth(box->getContentSize().width);
    text->setAlignment(engine::LabelBMFont::alignmentCenter);
    if (background) {
        const engine::Size textSize = text->getBoundingBox().size;
        const engine::Size backSize = background->getContentSize();
        if (backSize.width > 0.0f && backSize.height > 0.0f) {
            // The background grows to the text plus 40 across and 30 down, and the maximum keeps
            // it from shrinking below its present scale. Text 300 wide on a background 200 wide
            // needs (300 + 40) / 200 = 1.7.
            background->setScaleX(
                std::max(background->getScaleX(), (textSize.width + 40.0f) / backSize.width));
            background->setScaleY(
                std::max(background->getScaleY(), (textSize.height + 30.0f) / backSize.height));
        }
    }
    box->setVisible(true);
    for (engine::Node* node : {static_cast<engine::Node*>(text), background}) {
        if (!node) {
            continue;
        }
        // Both nodes start transparent, fade in for 0.4 s, hold for 1 s and fade out for 0.4 s,
        // 1.8 s in all. The box itself stays visible afterwards, with its text and background
        // faded out.
        engine::setNodeTreeOpacity(node, 0);
        node->runAction(engine::Sequence::createWithTwoActions(
            engine::FadeTo::create(0.4f, 255),
            engine::Sequence::createWithTwoActions(engine::DelayTime::create(1.0f),
                                                   engine::FadeTo::create(0.4f, 0))));
    }
}

void CommunityShareLevelLayer::shareReplayPressed(engine::Object*) {
    if (!hasLink() || menuAnimationDirection() != kIdle || m_interfacePending) {
        return;
    }
    // The flag is read when the out animation ends: it tells onMenuAnimationFinished() to start
    // the replay instead of leaving. Until then it also makes update() lock the input.
    m_replayRequested = true;
    startMenuAnimation(0.0f, kOut);
}

void CommunityShareLevelLayer::backPressed(engine::Object*) {
    // A press during an animation is ignored, so leaving cannot cut into the slide in or start
    // twice.
    if (menuAnimationDirection() != kIdle || m_closed) {
        return;
    }
    m_closed = true; // no layout is built while the screen leaves
    startMenuAnimation(0.0f, kOut);
}

void CommunityShareLevelLayer::onSystemKey(int code) {
    if (code == 1 && !locked) {
        backPressed(nullptr);
    }
}

void CommunityShareLevelLayer::onButtonDown(int player, engine::PadButton button) {
    // Back is taken out before the item navigation, and while the screen is locked it is
    // swallowed.
    if (button == kKeyBack) {
        if (!locked) {
            backPressed(nullptr);
        }
        return;
    }
    if (!locked) {
        handlePadKey(player, button);
    }
}

void CommunityShareLevelLayer::onPadItemActivated(int tag, engine::PadButton key) {
    // The copy handler does not check for a running animation itself, so the test is made here for
    // both items.
    if (locked || menuAnimationDirection() != kIdle || key != kKeyActivate) {
        return;
    }
    if (tag == kCopyItem) {
        copyToClipboardPressed(nullptr);
    } else if (tag == kReplayItem) {
        shareReplayPressed(nullptr);
    }
}

void CommunityShareLevelLayer::onMenuAnimationFinished(int direction) {
    if (direction == kIn) {
        m_replayRequested = false;
        return;
    }
    if (direction != kOut) {
        return;
    }
    // The replay plays with this screen still in place, and onReplayFinished() brings it back. A
    // back press sets m_closed, which wins over a replay request.
    if (m_host && m_replayRequested && !m_closed) {
        m_host->startSharedReplay();
        engine::Director::instance()->setFrameInterval(1.0 / 30.0);
        return;
    }
    leave();
}

void CommunityShareLevelLayer::onReplayFinished() {
    if (m_host) {
        m_host->endSharedReplayTouches();
    }
    // Cleared before the screen slides back, or update() would keep the input locked.
    m_replayRequested = false;
    startMenuAnimation(0.0f, kIn);
    // Starts the countdown in update() that ends the capture; the capture is not stopped here.
    m_replayShown = true;
    m_replayTimer = 0.0f;
}

void CommunityShareLevelLayer::leave() {
    m_closed = true;
    // The pair keeps the screen alive until the autorelease pool is drained, as the host or the
    // callback may let go of it while this method still runs.
    retain();
    autorelease();
    if (m_host) {
        // The screen can leave before the countdown in update() has run out, so a capture still
        // going is ended here and the 60 frames per second are restored.
        if (m_host->sharedReplayCapturing()) {
            m_host->stopSharedReplayCapture();
            engine::Director::instance()->setFrameInterval(1.0 / 60.0);
        }
        // With a host the way out is left to it: onClose is not called and the screen does not
        // remove itself.
        m_host->returnToEditing();
        return;
    }
    if (onClose) {
        // The callback is moved out and the member cleared before the call, so a second leave()
        // cannot call it again and it may safely replace onClose.
        auto closing = std::move(onClose);
        onClose = nullptr;
        closing();
    }
    // Checked after the callback, which may already have removed the screen.
    if (getParent()) {
        removeFromParentWithCleanup(true);
    }
}
