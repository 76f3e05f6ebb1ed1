/*
 * Takes a player's report of the current level from connection check to sent request. initWith
 * only asks whether the service can be reached; the layout is built when onConnectionAvailable
 * answers. Choosing a reason records it and slides the menu out, and the request goes out when
 * that slide has ended. The reply, or the closed error message, leads to afterReport, which asks
 * about skipping the level or closes. The flags m_waiting, m_reasonChosen, m_cancelled,
 * m_reportSent and m_closed keep each step from running twice, and update pumps the replies while
 * one is awaited.
 */
#include "menus/community/CommunityReportLevelLayer.h"

#include "engine/core/base/Create.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/transitions/TransitionFade.h"
#include "game/world/core/FrameRateMeter.h"
#include "game/world/core/World.h"
#include "menus/community/CommunityPopupServices.h"
#include "menus/community/CommunityPopupTags.h"
#include "online/content/OnlineContent.h"
#include "online/service/WebServiceClient.h"
#include "play/screens/SceneRouter.h"
#include "services/localisation/Localisation.h"
#include "services/util/LayoutLoading.h"
#include "ui/screens/PopupLayer.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int32_t kReportButtonTags[] = {ReportLevelTags::kFirstReason, ReportLevelTags::kSecondReason,
                                         ReportLevelTags::kThirdReason};

// Scales the node down so that its bounding box fits the width (nothing when it fits already).
void fitReportLabelWidth(engine::Node* label, float width) {
    if (!label) {
        return;
    }
    const float content = label->getContentSize().width;
    // The bounding box includes the label's present scale, while the new factor is worked out from
    // the unscaled width and replaces the horizontal scale. A label 400 wide in a space of 300
    // gets 0.75; the height is untouched. The check for a positive width keeps the division valid.
    if (label->getBoundingBox().size.width > width && content > 0.0f) {
        label->setScaleX(width / content);
    }
}

} // namespace

CommunityReportLevelLayer* CommunityReportLevelLayer::create(bool offerSkip) {
    return engine::initAndAutorelease(new CommunityReportLevelLayer(), [&](CommunityReportLevelLayer* layer) {
        return layer->initWith(offerSkip);
    });
}

CommunityReportLevelLayer::~CommunityReportLevelLayer() {
    // The client must forget this listener before the object is gone, or a reply still under way
    // would call a destroyed popup.
    communityPopupClient().detachOwner(this);
    clearItems();
}

const char* CommunityReportLevelLayer::reasonText(int32_t reason) {
    switch (reason) {
    case 0:
        return "IMPOSSIBLE";
    case 1:
        return "PERFORMANCE";
    case 2:
        return "OFFENSIVE";
    // This also covers -1, which reasonPressed stores when the pressed object is not a node.
    default:
        return "UNKNOWN";
    }
}

std::string CommunityReportLevelLayer::detailsText(const FrameRateStatistics& statistics) {
    // %.3f of a float is at most 39 digits before the point, plus sign and fraction, per figure.
    char figures[200];
    // The buffer holds the longest case: three figures of 44 characters (sign, 39 digits, point,
    // three decimals) make 132, the fixed text adds 23 and the final zero 1, so 156 of the 200 are
    // used.
    std::snprintf(figures, sizeof figures, "avg - %.3f min - %.3f max - %.3f ; ",
                  static_cast<double>(statistics.mean), static_cast<double>(statistics.minimum),
                  static_cast<double>(statistics.maximum));
    return std::string("Device: Unknown ; Performance (FPS): ") + figures;
}

bool CommunityReportLevelLayer::initWith(bool offerSkip) {
    if (!Layer::init()) {
        return false;
    }
    setKeypadEnabled(true);
    m_offerSkip = offerSkip;
    scheduleUpdate();
    // Set before the check is sent, because onConnectionAvailable ignores an answer that nobody
    // waits for. An immediate answer would otherwise be lost and the layout never built.
    m_waiting = true;
    if (communityPopupCanSend()) {
        retain(); // the probe may answer at once
        communityPopupClient().checkConnection(this);
        release();
    }
    return true;
}

engine::Node* CommunityReportLevelLayer::reasonButton(int32_t i) const {
    // Before the layout is built m_root is null, so this returns null for every index, as it does
    // for an index outside 0 to 2.
    return m_root && i >= 0 && i < 3 ? m_root->findChildByTag(kReportButtonTags[i]) : nullptr;
}

engine::Node* CommunityReportLevelLayer::reasonItem(int32_t i) const {
    engine::Node* button = reasonButton(i);
    engine::Node* menu = button ? button->findChildByTag(ReportLevelTags::kReasonMenu) : nullptr;
    // The item's tag in its menu equals its index, and reasonPressed later reads the same tag as
    // the reason: item 2 reports "OFFENSIVE".
    return menu ? menu->findChildByTag(i) : nullptr;
}

engine::MenuSelector CommunityReportLevelLayer::resolveMenuItemSelector(engine::Object*,
                                                                        const std::string& name) {
    static const engine::ui::MenuHandlerName<CommunityReportLevelLayer> handlers[] = {
        {"reasonPressed:", &CommunityReportLevelLayer::reasonPressed},
        {"backPressed:", &CommunityReportLevelLayer::backPressed},
    };
    return engine::ui::findMenuSelector(handlers, name);
}

void CommunityReportLevelLayer::onConnectionAvailable() {
    // Only the first answer counts; a repeated one would build a second layout over the first.
    if (!m_waiting) {
        return;
    }
    m_waiting = false;
    if (m_cancelled) {
        return; // back was pressed meanwhile: the popup is on its way out
    }
    buildLayout();
}

void CommunityReportLevelLayer::buildLayout() {
    const engine::Size window = engine::Director::instance()->getWindowSize();
    m_root = loadLayoutFile("community-report-level.ccbi", this);
    if (m_root) {
        m_root->setPosition(engine::Point(window.width * 0.5f, window.height * 0.5f));
        addChildWithZAndTag(m_root, 0, kLayoutTag);
        addAnimatedNode(m_root, 0.0f, 800.0f);
        if (engine::Node* title = m_root->findChildByTag(ReportLevelTags::kTitle)) {
            fitReportLabelWidth(title->findChildByTag(ReportLevelTags::kTitleLabel),
                                title->getContentSize().width);
        }
        if (engine::Node* box = m_root->findChildByTag(ReportLevelTags::kTextBox)) {
            if (auto* text =
                    dynamic_cast<engine::LabelBMFont*>(box->findChildByTag(ReportLevelTags::kText))) {
                // The label's scale is kept from before the wrapping, as the shrinking below
                // starts from it. Text 125 high at scale 0.8 in a box 100 high ends at 0.8 * 100 /
                // 125 = 0.64, and text that fits keeps its scale.
                const float scale = text->getScale();
                // The width is in the box's units: the label measures its glyphs at its own scale.
                text->setWidth(box->getContentSize().width);
                text->setAlignment(engine::LabelBMFont::alignmentCenter);
                const float height = text->getBoundingBox().size.height;
                if (height > box->getContentSize().height && height > 0.0f) {
                    text->setScale(scale * box->getContentSize().height / height);
                }
            }
        }
        for (int32_t i = 0; i < 3; ++i) {
            engine::Node* button = reasonButton(i);
            if (!button) {
                continue;
            }
            fitReportLabelWidth(button->findChildByTag(ReportLevelTags::kReasonLabel),
                                button->getContentSize().width);
            if (engine::Node* item = reasonItem(i)) {
                // The pressed state belongs to the menu item, but the visible button is the node
                // around it. This map lets update enlarge the button while its item is held.
                m_buttonOfItem[item] = button;
            }
        }
        clearItems();
        // The links join neighbouring buttons, so pad control is set up only when all three exist.
        // Down runs from 0 to 1 to 2 and up runs back, without wrapping round at either end.
        if (reasonButton(0) && reasonButton(1) && reasonButton(2)) {
            for (int32_t i = 0; i < 3; ++i) {
                engine::Node* button = reasonButton(i);
                addItem(button, kFirstPadItem + i, 0.0f, 1.0f);
                addLink(button, kLinkActivate, kKeyActivate, button);
            }
            addLink(reasonButton(0), kLinkMove, kKeyDown, reasonButton(1));
            addLink(reasonButton(1), kLinkMove, kKeyDown, reasonButton(2));
            addLink(reasonButton(2), kLinkMove, kKeyUp, reasonButton(1));
            addLink(reasonButton(1), kLinkMove, kKeyUp, reasonButton(0));
            focusItem(reasonButton(0));
        }
    }
    startMenuAnimation(0.0f, kIn);
}

void CommunityReportLevelLayer::update(float dt) {
    // The animation step and the pumped replies can both end in close, which takes the popup from
    // its parent. The reference held here keeps the members used further down valid until the
    // function ends.
    retain();
    stepMenuAnimation(dt);
    // Replies are pumped only while one is expected: from the start until the connection check
    // answers, and from the choice of a reason until the report is answered or fails. Both flags
    // must therefore be cleared by whichever callback ends the wait.
    if (m_reasonChosen || m_waiting) {
        pumpCommunityPopupReplies();
    }
    for (const auto& [item, button] : m_buttonOfItem) {
        auto* menuItem = dynamic_cast<engine::MenuItem*>(item);
        const float target = menuItem && menuItem->isSelected() ? 1.2f : 1.0f;
        const float scale = button->getScale();
        if (scale != target) {
            // Each frame covers a share of the remaining gap. With dt 0.016 the share is 0.16, so
            // a button at 1.0 heading for 1.2 moves to 1.032. The limit of 1 keeps a frame longer
            // than 0.1 seconds from overshooting.
            button->setScale(scale + (target - scale) * std::min(1.0f, 10.0f * dt));
        }
    }
    // A message over this popup takes the keys away from it. They come back only when the message
    // is gone and no slide is running.
    if (findChildByTag(kPopupTag)) {
        locked = true;
    } else if (menuAnimationDirection() == kIdle) {
        locked = false;
    }
    updateHighlights(dt);
    release();
}

void CommunityReportLevelLayer::reasonPressed(engine::Object* item) {
    // One reason per popup: a second press, or one while a slide runs, sends nothing more.
    if (m_reasonChosen || m_cancelled || menuAnimationDirection() != kIdle || m_waiting) {
        return;
    }
    // A call without an item counts as back: there is no tag to read a reason from.
    if (!item) {
        backPressed(nullptr);
        return;
    }
    auto* node = dynamic_cast<engine::Node*>(item);
    // The reason is only stored here. The request waits for the end of the slide out, where
    // onMenuAnimationFinished sees m_reasonChosen and sends it.
    m_reason = node ? node->getTag() : -1;
    m_reasonChosen = true;
    startMenuAnimation(0.0f, kOut);
}

void CommunityReportLevelLayer::backPressed(engine::Object*) {
    // Back is refused once a reason is chosen, just as a reason is refused after back, so the
    // slide out that follows has one clear meaning. It does work while the connection check is
    // still open, and onConnectionAvailable then builds nothing.
    if (m_cancelled || m_reasonChosen || menuAnimationDirection() != kIdle) {
        return;
    }
    m_cancelled = true;
    startMenuAnimation(0.0f, kOut);
}

void CommunityReportLevelLayer::onSystemKey(int code) {
    if (code == 1 && !locked) {
        backPressed(nullptr);
    }
}

void CommunityReportLevelLayer::onButtonDown(int player, engine::PadButton button) {
    if (locked) {
        return;
    }
    if (button == kKeyBack) {
        backPressed(nullptr);
        return;
    }
    handlePadKey(player, button);
}

void CommunityReportLevelLayer::onPadItemActivated(int tag, engine::PadButton key) {
    if (locked || menuAnimationDirection() != kIdle || key != kKeyActivate) {
        return;
    }
    const int32_t i = tag - kFirstPadItem;
    if (i >= 0 && i < 3) {
        // The pad focuses the outer button, but the reason is the tag of the item inside it. So
        // the item is looked up and passed on, as if it had been pressed itself.
        if (engine::Node* item = reasonItem(i)) {
            reasonPressed(item);
        }
    }
}

void CommunityReportLevelLayer::onMenuAnimationFinished(int direction) {
    if (direction != kOut) {
        return;
    }
    // The end of the slide out is where the two ways part: back closes, a reason sends the report.
    // m_reportSent keeps a further slide out from sending it again.
    if (m_cancelled) {
        close();
    } else if (m_reasonChosen && !m_reportSent) {
        sendReport();
    }
}

void CommunityReportLevelLayer::sendReport() {
    m_reportSent = true;
    OnlineContent& content = communityPopupContent();
    // With no HTTP client nothing can be sent and no reply would ever come, so the flow goes on as
    // after a sent report instead of waiting.
    if (!communityPopupCanSend()) {
        afterReport();
        return;
    }
    // The client may answer before reportLevel returns, and that answer can end in close. The
    // reference keeps the popup alive across the call.
    retain();
    communityPopupClient().reportLevel(this, content.currentLevel(), reasonText(m_reason),
                                       detailsText(content.frameRateStatistics));
    release();
}

void CommunityReportLevelLayer::onLevelReported(OnlineLevel&) {
    m_reasonChosen = false; // nothing pending any more
    afterReport();
}

void CommunityReportLevelLayer::afterReport() {
    if (m_offerSkip) {
        showSkipLevelPopup();
    } else {
        close();
    }
}

void CommunityReportLevelLayer::onRequestFailed(int32_t kind, const HttpError& error) {
    // Kind 28 ends the wait of the connection check, so an answer that still arrives is ignored,
    // and its message leads to close. Other kinds fall through to the report's own error message,
    // which leads to afterReport.
    if (kind == 28) {
        m_waiting = false;
        engine::ui::PopupLayer* popup = engine::ui::PopupLayer::create(
            localizedText("SERVER_ERROR_HEADER_GENERIC"), localizedText("SERVER_ERROR_MESSAGE_NO_CONNECTION"),
            this,
            static_cast<engine::ui::LayoutControlSelector>(&CommunityReportLevelLayer::onNoConnectionClosed),
            false);
        // Without a message there is no button to call back, so the step that would follow it is
        // taken at once. The other two messages of this popup do the same.
        if (!popup) {
            close();
            return;
        }
        popup->addButton(localizedText("OK"), 1);
        popup->setPosition(engine::Point(0.0f, 0.0f));
        popup->backCloses = true;
        popup->backCallsBack = true;
        addChildWithZAndTag(popup, 100, kPopupTag);
        popup->linkButtons(1);
        return;
    }
    // The report itself failed: the player learns of it, then goes on as after a sent report.
    m_reasonChosen = false;
    engine::ui::PopupLayer* popup = engine::ui::PopupLayer::create(
        WebServiceClient::errorHeader(error), WebServiceClient::errorMessage(kind, error), this,
        static_cast<engine::ui::LayoutControlSelector>(&CommunityReportLevelLayer::onReportErrorClosed),
        false);
    if (!popup) {
        afterReport();
        return;
    }
    popup->addButton(localizedText("OK"), 1);
    popup->setPosition(engine::Point(0.0f, 0.0f));
    popup->backCloses = true;
    popup->backCallsBack = true;
    addChildWithZAndTag(popup, 100, kPopupTag);
    popup->linkButtons(1);
}

void CommunityReportLevelLayer::onNoConnectionClosed(engine::Object*, uint32_t) {
    close();
}

void CommunityReportLevelLayer::onReportErrorClosed(engine::Object*, uint32_t) {
    // The error popup is still this popup's child while it calls back; the skip question takes the
    // same tag, so the old one gives it up first.
    if (engine::Node* old = findChildByTag(kPopupTag)) {
        old->setTag(-1);
    }
    afterReport();
}

void CommunityReportLevelLayer::showSkipLevelPopup() {
    engine::ui::PopupLayer* popup = engine::ui::PopupLayer::create(
        localizedText("SKIP_LEVEL_TITLE"), localizedText("SKIP_LEVEL_MESSAGE"), this,
        static_cast<engine::ui::LayoutControlSelector>(&CommunityReportLevelLayer::onSkipLevelAnswered),
        false);
    if (!popup) {
        close();
        return;
    }
    popup->addButton(localizedText("SKIP"), kSkipButton);
    popup->addButton(localizedText("CANCEL"), kCancelButton);
    popup->setPosition(engine::Point(0.0f, 0.0f));
    popup->backCloses = true;
    popup->backCallsBack = true;
    addChildWithZAndTag(popup, 100, kPopupTag);
    popup->linkButtons(kSkipButton);
}

void CommunityReportLevelLayer::onSkipLevelAnswered(engine::Object* sender, uint32_t) {
    auto* button = dynamic_cast<engine::Node*>(sender);
    // An answer that does not come from a button node counts as cancel, so the level is skipped
    // only when the skip button itself was pressed.
    const int32_t tag = button ? button->getTag() : kCancelButton;
    if (tag == kCancelButton) {
        close();
        return;
    }
    if (tag != kSkipButton) {
        return;
    }
    engine::Director* director = engine::Director::instance();
    if (director->getNextScene()) {
        return; // a scene change is under way already
    }
    engine::Scene* loading = nullptr;
    // Levels still queued for download decide the way out: with none the router goes to the
    // community directly, otherwise to the pending downloads with the community as the scene kind.
    if (!communityPopupContent().hasQueuedLevels()) {
        loading = SceneRouter::installed().goToCommunity(World::instance(), 2, true, true);
    } else {
        loading = SceneRouter::installed().goToPendingDownloads(SceneKind::Community);
    }
    // The scene is replaced only when the router returned one and the fade could be made. This
    // path does not go through close, so onClose is not called when the player skips the level.
    if (engine::TransitionFade* fade = loading ? engine::TransitionFade::create(1.0f, loading) : nullptr) {
        director->replaceScene(fade);
    }
}

void CommunityReportLevelLayer::close() {
    // Several callbacks can end here, some of them for the same popup; onClose runs once at most.
    if (m_closed) {
        return;
    }
    m_closed = true;
    // Both onClose and the removal may drop references to the popup, and its callers may still be
    // running. The reference left to the autorelease pool outlasts them until the pool is drained.
    retain();
    autorelease();
    if (onClose) {
        onClose();
    }
    // The parent is asked for only after onClose, which may already have removed the popup.
    if (getParent()) {
        removeFromParentWithCleanup(true);
    }
}
