/*
 * Builds the community's level-creation page and carries the player's choices out of it. Building
 * asks the index for saved levels and a working level, loads the two layouts, fills the continue
 * card or the first-time panel, adds the news icon and starts the slide-in. A choice that leads to
 * another page is stored as a number while the page slides out, and the end of that slide acts on
 * it through the page host, which is the layer's parent. A leaving flag, set by the first accepted
 * choice, keeps a second one from starting.
 */
#include "community/hub/CommunityEditorLayer.h"

#include "community/feeds/CommunityServices.h"
#include "community/hub/CommunityEditorLevelList.h"
#include "community/hub/CommunityEditorLoadLayer.h"
#include "community/hub/CommunityHubTags.h"
#include "editor/menus/EditorHelpMenuLayer.h"
#include "editor/model/EditorStorage.h"
#include "engine/core/base/Create.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/Texture2D.h"
#include "engine/scene/transitions/TransitionFade.h"
#include "game/world/core/World.h"
#include "menus/common/RemoteThumbnail.h"
#include "menus/community/CommunityNewsLayer.h"
#include "menus/community/CommunityPageHost.h"
#include "online/content/CommunityProgress.h"
#include "online/content/OnlineContent.h"
#include "online/content/OnlineLoader.h"
#include "platform/UrlOpener.h"
#include "play/screens/SceneRouter.h"
#include "services/bytes/ByteBuffer.h"
#include "services/layout/ScreenLayout.h"
#include "services/levels/EditorLevelIndex.h"
#include "services/localisation/Localisation.h"
#include "services/start/GameSetup.h"
#include "services/start/StartState.h"
#include "services/user/UserFile.h"
#include "services/user/UserFolder.h"
#include "services/util/LayoutLoading.h"
#include "services/util/XmlAttributes.h"
#include "ui/screens/PopupLayer.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Tags of the menu entries whose captions are shrunk to their box; 40 and 50 are also
// kMyLevelsEntry and kContinueEntry, which init() hides when they have nothing to lead to.
constexpr int32_t kHubEntries[] = {10, 20, 30, 40, 50};
// A picture of exactly 524,288 bytes is still read; one byte more is refused.
constexpr int64_t kHubMaxPictureBytes = 512 * 1024;
// The community scene's page of the editor level loader.
constexpr int32_t kLoaderPage = 4;

// A missing attribute gives a null pointer, which must not reach the std::string constructor, so
// it becomes an empty string here.
std::string hubAttribute(const XmlNode* node, const char* name) {
    const char* text = xmlTextAttribute(node, name);
    return text ? std::string(text) : std::string();
}

// The name comes from the saved index, so it has to pass as a plain file name before anything is
// opened.
bool hubFileOpens(const std::string& name) {
    if (!isPlainUserFileName(name)) {
        return false;
    }
    UserFile file;
    return file.open(name, userFileRead, userFileInData);
}

// Reads the whole file or returns false. The size test comes before the resize, so an empty or
// oversized file leaves out untouched; after a short read out holds incomplete data and must not
// be used.
bool hubReadUserFile(const std::string& name, int64_t limit, std::vector<unsigned char>& out) {
    if (!isPlainUserFileName(name)) {
        return false;
    }
    UserFile file;
    if (!file.open(name, userFileRead, userFileInData) || file.size <= 0 || file.size > limit) {
        return false;
    }
    out.resize(static_cast<size_t>(file.size));
    return std::fread(out.data(), 1, out.size(), file.file) == out.size();
}

// Shrinks a label that is too wide and leaves a fitting one alone. The test uses the width as
// scaled now, but the new scale replaces the old one and so is taken from the unscaled width:
// content 400 wide at scale 0.5 shows 200, and for a limit of 150 the scale becomes 150 / 400 =
// 0.375.
void hubFitToWidth(engine::Node* label, float width) {
    if (label && label->getBoundingBox().size.width > width && label->getContentSize().width > 0.0f) {
        label->setScale(width / label->getContentSize().width);
    }
}

// Walks down one tag per level. A missing child turns the rest of the walk into null, so callers
// test the result once instead of each step.
engine::Node* hubChildPath(engine::Node* node, std::initializer_list<int32_t> tags) {
    for (int32_t tag : tags) {
        node = node ? node->findChildByTag(tag) : nullptr;
    }
    return node;
}

// A scene already waiting in the director is kept, so no second editor scene is built on top of
// it.
void openEditorFromHub(World* world, bool showLayer) {
    engine::Director* director = engine::Director::instance();
    if (director->getNextScene()) {
        return;
    }
    if (engine::Scene* loading =
            SceneRouter::installed().goWithSetup(world, SceneKind::Editor, GameSetup(), showLayer)) {
        director->replaceScene(
            engine::TransitionFade::createWithColor(1.0f, loading, engine::Color3B{0, 0, 0}));
    }
}

} // namespace

// Copies the index entry into a record, then checks its two files with unequal results: without
// the level file there is nothing to continue and the record is dropped, while a lost thumbnail
// costs the picture alone.
std::unique_ptr<OnlineLevel> editorWorkingLevelRecord() {
    const XmlNode* entry = EditorLevelIndex::instance().continueElement();
    if (!entry) {
        return nullptr;
    }
    auto level = std::make_unique<OnlineLevel>();
    level->levelId = xmlIntAttribute(entry, "level_id", -1);
    level->mappedDeviceLevelId = xmlIntAttribute(entry, "mapped_device_level_id", -1);
    level->timeOfDay = timeOfDayFrom(xmlIntAttribute(entry, "time_of_day", 0));
    level->gameMode = gameModeFrom(xmlIntAttribute(entry, "game_mode", 0));
    level->levelName = xmlTextAttributeOr(entry, "level_name", "NONAME");
    level->timeStamp = editorLevelTimeStamp(hubAttribute(entry, "time_stamp"), 0);
    level->backgroundLayerChangeCount = xmlIntAttribute(entry, "background_layer_change_count", 0);
    level->testPlayCount = xmlIntAttribute(entry, "test_level_count", 0);
    level->undoCount = xmlIntAttribute(entry, "create_undo_count", 0);
    level->autoThumbnails = xmlIntAttribute(entry, "auto_thumbnails", 1) != 0;
    level->published = xmlIntAttribute(entry, "pub_rc", 0) != 0;
    level->shortId = hubAttribute(entry, "short_id");
    level->localLevelFile = hubAttribute(entry, "file");
    level->localThumbnailFile = hubAttribute(entry, "image");
    if (!hubFileOpens(level->localLevelFile)) {
        return nullptr;
    }
    // The cleared name makes fillCard() choose the placeholder picture, and automatic thumbnails
    // are switched on even if the entry had them off.
    if (!hubFileOpens(level->localThumbnailFile)) {
        level->localThumbnailFile.clear();
        level->autoThumbnails = true;
    }
    return level;
}

CommunityEditorLayer* CommunityEditorLayer::create() {
    return engine::initAndAutorelease(new CommunityEditorLayer(),
                                      [](CommunityEditorLayer* layer) { return layer->init(); });
}

bool CommunityEditorLayer::init() {
    if (!Layer::init()) {
        return false;
    }
    setKeypadEnabled(true);
    const bool saved = hasSavedEditorLevels();
    if (saved) {
        m_workingLevel = editorWorkingLevelRecord();
    }
    // Three cases follow. Without saved levels the first-time panel shows. With a usable working
    // level the player's levels, the continue entry and the card show. With saved levels but no
    // usable working level, the player's levels show without the continue entry, card or panel.
    const bool canContinue = saved && m_workingLevel;
    const engine::Size window = engine::Director::instance()->getWindowSize();
    if ((m_submenu = loadLayoutFile("editor-community-submenu.ccbi", this))) {
        m_submenu->setAnchorPoint(engine::Point(1.0f, 1.0f));
        m_submenu->setPosition(engine::Point(window.width, safeAreaTop()));
        for (int32_t tag : {HubSubmenuTags::kHelpVideos, HubSubmenuTags::kForum}) {
            engine::Node* parent = m_submenu->findChildByTag(tag);
            engine::Node* label = parent ? parent->findChildByTag(HubSubmenuTags::kCaption) : nullptr;
            if (label) {
                // The help videos caption may take half of its button and the forum caption all of
                // it: for buttons 300 wide, 150 and 300.
                hubFitToWidth(label, parent->getContentSize().width *
                                         (tag == HubSubmenuTags::kHelpVideos ? 0.5f : 1.0f));
            }
        }
        addChildWithZAndTag(m_submenu, 10, -1);
        addAnimatedNode(m_submenu, 0.0f, 800.0f);
    }
    if ((m_menu = loadLayoutFile("editor-community-menu.ccbi", this))) {
        m_menu->setAnchorPoint(engine::Point(0.5f, 0.5f));
        m_menu->setPosition(engine::Point(window.width * 0.5f, window.height * 0.5f));
        addChildWithZAndTag(m_menu, 10, -1);
        addAnimatedNode(m_menu, 0.0f, 800.0f);
        for (int32_t tag : kHubEntries) {
            engine::Node* entry = m_menu->findChildByTag(tag);
            engine::Node* caption = hubChildPath(
                entry, {HubMenuTags::kCaptionHolder, HubMenuTags::kCaptionBox, HubMenuTags::kCaption});
            if (caption && caption->getParent()) {
                hubFitToWidth(caption, caption->getParent()->getContentSize().width);
            }
        }
        auto show = [this](int32_t tag, bool visible) {
            if (engine::Node* node = m_menu->findChildByTag(tag)) {
                node->setVisible(visible);
            }
        };
        show(kMyLevelsEntry, saved);
        show(kContinueEntry, canContinue);
        show(kFirstTimePanel, !saved);
        show(kContinueCard, canContinue);
        if (canContinue) {
            fillCard();
        } else if (!saved) {
            fillFirstTimePanel();
        }
    }
    // Runs before startMenuAnimation(), because it can add one more animated node, the icon, which
    // is to slide in with the two menus.
    updateNewsIcon();
    tellOfRebuiltIndex();
    startMenuAnimation(0.0f, kIn);
    scheduleUpdate();
    return true;
}

void CommunityEditorLayer::tellOfRebuiltIndex() {
    // The index has been read by now (the hub lists its levels); a rebuild is told of once.
    const EditorLevelIndex::RebuiltNotice notice = EditorLevelIndex::instance().takeRebuiltNotice();
    if (!notice.rebuilt) {
        return;
    }
    std::string text = localizedText("EDITOR_INDEX_REBUILT_TEXT");
    // A lost online identity lengthens the same message, so the maker has one popup to close.
    if (notice.onlineIdentityLost) {
        text += " " + localizedText("EDITOR_INDEX_REBUILT_PUBLISHED_TEXT");
    }
    if (auto* popup = engine::ui::PopupLayer::create(localizedText("EDITOR_INDEX_REBUILT_HEADER"), text,
                                                     nullptr, nullptr, true)) {
        popup->setPosition(engine::Point(0.0f, 0.0f));
        addChildWithZAndTag(popup, 100000, kIndexRebuiltTag);
    }
}

// Each part of the card stands alone: without a frame the name is still set, at its own scale, and
// just the picture is left out.
void CommunityEditorLayer::fillCard() {
    engine::Node* card = m_menu ? m_menu->findChildByTag(kContinueCard) : nullptr;
    if (!card || !m_workingLevel) {
        return;
    }
    engine::Node* frame = card->findChildByTag(HubMenuTags::kCardFrame);
    if (auto* name = dynamic_cast<engine::LabelBMFont*>(card->findChildByTag(HubMenuTags::kCardName))) {
        name->setText(m_workingLevel->levelName);
        if (frame) {
            hubFitToWidth(name, frame->getContentSize().width);
        }
    }
    if (auto* date = dynamic_cast<engine::LabelBMFont*>(card->findChildByTag(HubMenuTags::kCardDate))) {
        date->setText(editorLevelDateText(m_workingLevel->timeStamp));
        date->setVisible(true);
    }
    if (frame) {
        engine::Sprite* picture = nullptr;
        bool framed = false;
        // There are three outcomes: a JPEG that decodes gets the player frames around it, a named
        // file that is refused or does not decode adds no picture, and an empty name gives the
        // placeholder without player frames.
        if (!m_workingLevel->localThumbnailFile.empty()) {
            std::vector<unsigned char> bytes;
            // Only a JPEG within the picture limits; a file that does not decode leaves the frame empty.
            if (hubReadUserFile(m_workingLevel->localThumbnailFile, kHubMaxPictureBytes, bytes) &&
                engine::Image::sniffType(bytes.data(), bytes.size()) == engine::ImageType::Jpeg) {
                if (engine::Texture2D* texture =
                        RemoteThumbnail::decode(bytes.data(), bytes.size(), RemoteThumbnail::Limits{})) {
                    picture = engine::Sprite::createWithTexture(texture);
                    framed = picture != nullptr;
                }
            }
        } else {
            engine::SpriteFrameCache* frames = engine::SpriteFrameCache::instance();
            // The frame must be in the cache before a sprite can be made from its name, so the
            // sheet is loaded here on first need.
            if (!frames->findFrame(RemoteThumbnail::placeholderFrame)) {
                frames->addFramesFromFile(RemoteThumbnail::placeholderSheet);
            }
            picture = engine::Sprite::createWithFrameName(RemoteThumbnail::placeholderFrame);
        }
        if (picture) {
            // The factor leaves a narrow margin inside the frame: a fit scale of 0.8 becomes
            // 0.764.
            picture->setScale(fitScale(picture, frame) * 0.955f);
            const engine::Size size = frame->getContentSize();
            picture->setPosition(engine::Point(size.width * 0.5f, size.height * 0.5f));
            frame->addChildWithZ(picture, 10);
            if (framed) {
                addPlayerFrames(picture, 0.0f);
            }
            m_cardPicture = picture;
        }
    }
    const std::string& shortId = m_workingLevel->shortId;
    // The mark follows the player's progress record, not the published flag of the level; an empty
    // short id is not looked up.
    if (!shortId.empty() && communityContent().communityProgress().isPublishedShortId(shortId)) {
        if (engine::Sprite* icon = engine::Sprite::createWithFrameName("editor/publish-icon.png")) {
            icon->setScale(0.75f);
            icon->setPosition(engine::Point(44.0f, card->getContentSize().height - 40.0f));
            card->addChildWithZ(icon, 15);
            m_publishedIcon = icon;
        }
    }
}

void CommunityEditorLayer::fillFirstTimePanel() {
    engine::Node* panel = m_menu ? m_menu->findChildByTag(kFirstTimePanel) : nullptr;
    if (!panel) {
        return;
    }
    // Wraps a label to its parent's width, or returns null when the node is missing or is no
    // bitmap-font label. This must come before the height checks below, since the wrapping decides
    // how many lines they measure.
    auto treat = [](engine::Node* node) {
        auto* label = dynamic_cast<engine::LabelBMFont*>(node);
        if (label && label->getParent()) {
            label->setWidth(label->getParent()->getContentSize().width);
            // CJK text can run on without spaces, so it needs breaks between characters to wrap.
            label->setLineBreakWithoutSpace(isCjkLanguage());
            label->setAlignment(1);
        }
        return label;
    };
    for (int32_t tag : {HubMenuTags::kFirstTimeTitle, HubMenuTags::kFirstTimeSubtitle}) {
        engine::Node* label = treat(hubChildPath(panel, {tag, HubMenuTags::kHeadingLabel}));
        if (!label) {
            continue;
        }
        const float limit = label->getParent()->getContentSize().height;
        const float height = label->getBoundingBox().size.height;
        // A wrapped heading that is too tall is scaled down to its box: at scale 1, a height of 80
        // in a box of 60 gives 0.75. The floor of 0.15 wins over the fit, so an extreme text may
        // still stick out.
        if (height > limit && height > 0.0f) {
            label->setScale(std::max(0.15f, label->getScale() * limit / height));
        }
    }
    for (int32_t tag : {HubMenuTags::kFirstTimeText, HubMenuTags::kSecondText}) {
        engine::Node* label = treat(hubChildPath(panel, {tag, HubMenuTags::kTextLabel}));
        engine::Node* background = hubChildPath(panel, {tag, HubMenuTags::kTextBackground});
        if (!label || !background) {
            continue;
        }
        // Body text keeps its size and the background grows instead, with 25 units to spare: a
        // label 175 high needs 200, so a background 160 high at scale 1 is stretched to 1.25. One
        // that is high enough is not shrunk.
        const float needed = label->getBoundingBox().size.height + 25.0f;
        const float height = background->getBoundingBox().size.height;
        if (needed > height && height > 0.0f) {
            background->setScaleY(background->getScaleY() * needed / height);
        }
    }
}

// Shows the icon when the local news has both its image and an item for this platform, and opens
// the popup at once if that item has not been seen.
void CommunityEditorLayer::updateNewsIcon() {
    if (findChildByTag(kNewsPopupTag)) {
        return;
    }
    OnlineContent& content = communityContent();
    // The editor news is never downloaded: the copy in the data folder is read once.
    content.loader().readLocalNews(kNewsFeed);
    const std::string platform = platformNewsName();
    if (!content.isNewsImageReady(kNewsFeed) || !content.hasNewsForPlatform(kNewsFeed, platform)) {
        return;
    }
    // An existing icon is kept, so a repeated call does not add a second one to the layer or to
    // the animator.
    if (!m_newsIcon && (m_newsIcon = loadLayoutFile("news-icon.ccbi", this))) {
        m_newsIcon->setAnchorPoint(engine::Point(0.0f, 0.0f));
        m_newsIcon->setPosition(engine::Point(safeAreaLeft() + 7.0f, safeAreaBottom() + 7.0f));
        addChildWithZAndTag(m_newsIcon, 10, -1);
        addAnimatedNode(m_newsIcon, 0.0f, -800.0f);
    }
    if (!content.isNewsSeen(content.newsItemId(kNewsFeed, platform), kNewsFeed)) {
        newsPressed();
    }
}

// These strings must match the handler names in the layout files, which are loaded with this layer
// as their resolver; renaming a method here does not change them.
engine::MenuSelector CommunityEditorLayer::resolveMenuItemSelector(engine::Object*, const std::string& name) {
    static const engine::ui::MenuHandlerName<CommunityEditorLayer> handlers[] = {
        {"backPressed:", &CommunityEditorLayer::backPressed},
        {"officialLevelsPressed:", &CommunityEditorLayer::officialLevelsPressed},
        {"tutorialLevelsPressed:", &CommunityEditorLayer::tutorialLevelsPressed},
        {"newLevelPressed:", &CommunityEditorLayer::newLevelPressed},
        {"myLevelsPressed:", &CommunityEditorLayer::myLevelsPressed},
        {"continuePressed:", &CommunityEditorLayer::continuePressed},
        {"helpVideosPressed:", &CommunityEditorLayer::helpVideosPressed},
        {"forumPressed:", &CommunityEditorLayer::forumPressed},
        {"newsPressed:", &CommunityEditorLayer::newsPressed},
    };
    return engine::ui::findMenuSelector(handlers, name);
}

// Holds back the back key and the pad's B button while the news or load-failed popup is up or the
// menu is sliding, so that a key meant for a popup does not also leave the page.
bool CommunityEditorLayer::keysLocked() const {
    return findChildByTag(kNewsPopupTag) || findChildByTag(kLoadFailedTag) ||
           menuAnimationDirection() != kIdle;
}

// The step is capped so that a slow frame does not skip the slide: after a frame of 0.4 seconds
// the animation advances by 0.05.
void CommunityEditorLayer::update(float dt) {
    stepMenuAnimation(std::min(dt, 0.05f));
}

void CommunityEditorLayer::onSystemKey(int code) {
    if (code == 1 && !keysLocked()) {
        backPressed();
    }
}

void CommunityEditorLayer::onButtonDown(int, engine::PadButton button) {
    if (button == engine::PadButton::B && !keysLocked()) {
        backPressed();
    }
}

// Changes the scene right away and slides out under the short fade. m_pendingAction stays 0 and
// the director then has a next scene, so the end of the slide opens no page.
void CommunityEditorLayer::backPressed(engine::Object*) {
    if (m_leaving) {
        return;
    }
    m_leaving = true;
    engine::Director* director = engine::Director::instance();
    if (!director->getNextScene()) {
        if (engine::Scene* next =
                SceneRouter::installed().goWithSetup(world(), SceneKind::MainMenu, GameSetup(), false)) {
            director->replaceScene(
                engine::TransitionFade::createWithColor(0.2f, next, engine::Color3B{0, 0, 0}));
        }
    }
    startMenuAnimation(0.0f, kOut);
}

// Stores where to go and starts the slide-out; onMenuAnimationFinished() does the rest. A press
// during the slide-in is dropped, not queued, because the menu must be at rest.
void CommunityEditorLayer::leaveFor(int32_t action) {
    if (m_leaving || menuAnimationDirection() != kIdle) {
        return;
    }
    m_leaving = true;
    m_pendingAction = action;
    startMenuAnimation(0.0f, kOut);
}

void CommunityEditorLayer::myLevelsPressed(engine::Object*) {
    leaveFor(1);
}

void CommunityEditorLayer::officialLevelsPressed(engine::Object*) {
    leaveFor(2);
}

void CommunityEditorLayer::tutorialLevelsPressed(engine::Object*) {
    leaveFor(3);
}

// Goes to the editor by a scene change, so it needs neither a pending action nor a slide-out.
void CommunityEditorLayer::newLevelPressed(engine::Object*) {
    if (m_leaving) {
        return;
    }
    m_leaving = true;
    openEditorFromHub(world(), true);
}

void CommunityEditorLayer::continuePressed(engine::Object*) {
    if (m_leaving || !m_workingLevel || findChildByTag(kLoadFailedTag)) {
        return;
    }
    continueWith(*m_workingLevel);
}

// Loads first and leaves afterwards. A failed load leaves m_leaving false, so the other entries
// still work once the popup is closed.
bool CommunityEditorLayer::continueWith(const OnlineLevel& level) {
    if (!loadUserLevelIntoEditor(level)) {
        // The hub stays: sliding out would leave the scene without a page.
        // A file of this machine: no connection is involved.
        if (auto* popup =
                engine::ui::PopupLayer::create(localizedText("EDITOR_LEVEL_DAMAGED_HEADER"),
                                               localizedText("EDITOR_LOAD_FAILED"), nullptr, nullptr, true)) {
            popup->setPosition(engine::Point(0.0f, 0.0f));
            addChildWithZAndTag(popup, 100000, kLoadFailedTag);
        }
        return false;
    }
    m_leaving = true;
    // Zero names no loader page, so the end of the slide looks to the scene's pending page or next
    // scene instead.
    m_pendingAction = 0;
    startMenuAnimation(0.0f, kOut);
    return true;
}

void CommunityEditorLayer::onKeyDown(int, int keyCode) {
    if (m_leaving || findChildByTag(kNewsPopupTag) || findChildByTag(kLoadFailedTag)) {
        return;
    }
    if (keyCode == kKeyN) {
        newLevelPressed();
    } else if (keyCode == kKeyL) {
        // The record read here is owned by this local, which has to outlive the raw pointer below.
        // It is read from the index again just when init() kept no working level.
        std::unique_ptr<OnlineLevel> working = m_workingLevel ? nullptr : editorWorkingLevelRecord();
        const OnlineLevel* level = m_workingLevel ? m_workingLevel.get() : working.get();
        if (level) {
            continueWith(*level);
        } else {
            newLevelPressed();
        }
    }
}

void CommunityEditorLayer::helpVideosPressed(engine::Object*) {
    // The link opens outside the page, so m_leaving stays unset and the hub can be used on return.
    if (menuAnimationDirection() == kIdle) {
        platform::UrlOpener::open(kEditorHelpVideosUrl);
    }
}

void CommunityEditorLayer::forumPressed(engine::Object*) {
    if (menuAnimationDirection() == kIdle) {
        platform::UrlOpener::open(kEditorForumUrl);
    }
}

// The tag does double duty: it keeps a second popup from opening and tells keysLocked() and
// onKeyDown() that one is up.
void CommunityEditorLayer::newsPressed(engine::Object*) {
    if (findChildByTag(kNewsPopupTag)) {
        return;
    }
    if (CommunityNewsLayer* news = CommunityNewsLayer::create(kNewsFeed)) {
        addChildWithZAndTag(news, 100000, kNewsPopupTag);
    }
}

// The parent is set after init() has run, so this gives null during building and is meant for the
// handlers that come later.
World* CommunityEditorLayer::world() const {
    const auto* host = dynamic_cast<const CommunityPageHost*>(getParent());
    return host ? host->world() : nullptr;
}

void CommunityEditorLayer::onMenuAnimationFinished(int direction) {
    if (direction != kOut) {
        return;
    }
    auto* scene = dynamic_cast<CommunityPageHost*>(getParent());
    if (!scene) {
        return;
    }
    if (m_pendingAction == 0) {
        // The hub leaves for the page the scene holds: the news popup's feed, or none after a
        // continue that changes the scene.
        if ((!m_leaving && scene->pendingPage() == 0) || engine::Director::instance()->getNextScene()) {
            return;
        }
        // Retain and autorelease keep this layer alive until the pool is drained, so it is not
        // destroyed inside its own method if the scene drops it.
        retain();
        autorelease();
        scene->showPendingPage();
        return;
    }
    // Actions 1 to 3 are passed on as they are, and another value would fall back to 1. If no
    // loader can be made, the hub remains the scene's page.
    if (CommunityEditorLoadLayer* loader = CommunityEditorLoadLayer::create(
            m_pendingAction >= 1 && m_pendingAction <= 3 ? m_pendingAction : 1,
            CommunityEditorLoadLayer::kHelpMenuReturnTag)) {
        retain();
        autorelease();
        // The loader is added before the hub is removed, so the scene is not left without a page
        // in between.
        scene->addPage(loader, kLoaderPage);
        removeFromParentWithCleanup(true);
    }
}
