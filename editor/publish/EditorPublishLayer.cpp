/*
 * Leads an edited level through publishing: a connection check, a validation play that also takes
 * pictures, the choice of a picture, the nickname, the confirmation, the upload and the share
 * screen. setState enters a step and builds its screen; the step then ends through the end of a
 * menu animation, a reply from the web service, the end of a play or a check in update. Each of
 * these handlers looks at m_state first, so the state must be set before an animation or a request
 * starts. The level's bytes are written before the validation play and kept in m_levelBytes until
 * the upload, while the pictures stay in capture slots that this layer releases. Failures show a
 * popup whose closing leaves the flow.
 */
#include "editor/publish/EditorPublishLayer.h"

#include "editor/model/EditorController.h"
#include "editor/model/EditorStorage.h"
#include "editor/popups/BackIconTags.h"
#include "editor/popups/EditorPopupText.h"
#include "editor/publish/PublishLayoutTags.h"
#include "editor/publish/PublishRules.h"
#include "editor/screen/EditorScene.h"
#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/input/Touch.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/node/NodeTreeOpacity.h"
#include "engine/scene/nodeactions/ActionInterval.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/Texture2D.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "menus/community/CommunityShareLevelLayer.h"
#include "online/content/OnlineContent.h"
#include "online/http/HttpClient.h"
#include "online/service/WebServiceClient.h"
#include "services/framerate/FrameRateCounter.h"
#include "services/layout/LevelThumbnail.h"
#include "services/layout/ScreenLayout.h"
#include "services/localisation/Localisation.h"
#include "services/social/AchievementBridge.h"
#include "services/social/SocialPlatformI.h"
#include "services/user/DeviceProfile.h"
#include "services/user/UserFolder.h"
#include "services/util/LayoutLoading.h"
#include "services/util/TextFilter.h"
#include "services/util/TextFormat.h"
#include "ui/fields/TTFInputLabel.h"
#include "ui/screens/BusySpinner.h"
#include "ui/screens/LabelFitting.h"
#include "ui/screens/PopupLayer.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>

using engine::Node;
using engine::Point;

namespace {

constexpr float kPublishSlideOffset = 800.0f;
// The back icon's target height while it is out of the way; update glides it there and back.
constexpr float kPublishHiddenBackY = 960.0f;
constexpr int32_t kPublishScreenZ = 10;
constexpr int32_t kPublishPopupZ = 100;
constexpr float kPublishKeyboardSeconds = 0.3f;
// The picture file read back for the upload is our own; anything larger is not ours.
constexpr std::streamoff kPublishPictureLimit = 8 * 1024 * 1024;
// The busy overlay's shredder angle, kept from one publish layer to the next.
float publishSpinnerAngle = 0.0f;

// Goes down one level of the node tree for each tag. A null start or a tag that is not found gives
// null, and setShown, setLabelText and fitPublishLabel all pass over null, so a layout that lacks
// a node only loses that node's text or marker.
Node* childOf(Node* node, std::initializer_list<int32_t> tags) {
    for (int32_t tag : tags) {
        if (!node)
            return nullptr;
        node = node->findChildByTag(tag);
    }
    return node;
}

void setLabelText(Node* node, const std::string& text) {
    if (auto* label = dynamic_cast<engine::LabelBMFont*>(node))
        label->setText(text);
}

// A label wider than the width is scaled down to it.
void fitPublishLabel(Node* label, float width) {
    if (label)
        fitEditorLabelWidth(label, width);
}

// The 0 for a missing node does not reach the fitting: callers look the label up under the same
// node, so the label is then null as well.
float contentWidth(Node* node) {
    return node ? node->getContentSize().width : 0.0f;
}

// A label wrapped to the panel's width and centred; scaled down when it is then taller than height.
void wrapPublishLabel(Node* node, Node* panel, float height) {
    auto* label = dynamic_cast<engine::LabelBMFont*>(node);
    if (!label || !panel)
        return;
    label->setAlignment(1);
    // The width has to be set before the height is measured below, because wrapping is what makes
    // the label taller.
    label->setWidth(panel->getContentSize().width);
    label->setLineBreakWithoutSpace(currentLanguage >= 6 && currentLanguage <= 8);
    // The measured height includes the present scale, so that scale is multiplied and not
    // replaced: a label 120 high in a space of 90 ends at 0.75 of the scale it had.
    const float shown = label->getBoundingBox().size.height;
    if (shown > height && shown > 0.0f)
        label->setScale(label->getScale() * height / shown);
}

void setShown(Node* node, bool shown) {
    if (node)
        node->setVisible(shown);
}

// Puts an image into a slot that owns one reference. The new image is retained before the old one
// is released, and the same image returns early, so no image is freed while it is still wanted. A
// null image empties the slot.
void retainInto(engine::Image*& slot, engine::Image* image) {
    if (image == slot)
        return;
    if (image)
        image->retain();
    if (slot)
        slot->release();
    slot = image;
}

// A picture shown in a frame: centred, scaled to 0.83 of the frame, framed.
Node* showPictureIn(Node* frame, engine::Image* image) {
    if (!frame || !image)
        return nullptr;
    auto* texture = new engine::Texture2D();
    engine::Sprite* sprite = nullptr;
    if (texture->initWithImage(image))
        sprite = engine::Sprite::createWithTexture(texture);
    // The reference from new is given up on both paths: after a failed init this frees the
    // texture, otherwise the sprite keeps it.
    texture->release();
    if (!sprite)
        return nullptr;
    const engine::Size size = frame->getContentSize();
    sprite->setPosition(Point(size.width * 0.5f, size.height * 0.5f));
    sprite->setScale(0.83f * fitScale(sprite, frame));
    frame->addChild(sprite);
    addPlayerFrames(sprite, 0.0f);
    // The frame owns the sprite as its child, so the returned pointer is good only as long as the
    // screen that holds the frame.
    return sprite;
}

bool readWholeFile(const std::string& path, std::vector<unsigned char>& out) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    file.seekg(0, std::ios::end);
    const std::streamoff length = file.tellg();
    // Refuses an empty file, a length of -1 from a failed tellg and anything over 8 MiB, before
    // memory is taken for it.
    if (length <= 0 || length > kPublishPictureLimit)
        return false;
    file.seekg(0, std::ios::beg);
    out.resize(static_cast<size_t>(length));
    file.read(reinterpret_cast<char*>(out.data()), length);
    // A read that comes up short counts as a failure, though out then already has its full size:
    // on false the caller must not use it.
    return static_cast<std::streamoff>(file.gcount()) == length;
}

} // namespace

EditorPublishLayer* EditorPublishLayer::create(EditorController* controller) {
    return engine::initAndAutorelease(new EditorPublishLayer, [&](EditorPublishLayer* layer) {
        return layer->initWithController(controller);
    });
}

EditorPublishLayer::~EditorPublishLayer() {
    // Replies still under way reach nothing.
    WebServiceClient::instance().detachOwner(this);
    releaseCaptures();
    // The shared current level may still point into this layer's picture bytes, so that pointer is
    // cleared before the vector is destroyed.
    freeThumbnailBytes();
}

// The condition for sending the upload. Without a platform or with user id 0, uploadLevel sends
// nothing and update then ends the flow.
bool EditorPublishLayer::deviceIdKnown() {
    return theSocialPlatform && theSocialPlatform->userId() != 0;
}

bool EditorPublishLayer::initWithController(EditorController* controller) {
    // A null controller fails the init, since the other methods use m_controller without a check.
    if (!Layer::init() || !controller)
        return false;
    m_controller = controller;
    const engine::Size window = engine::engineWindowSize();

    // 1. Keys; touches as a non-swallowing delegate.
    setKeypadEnabled(true);
    setTouchMode(kTouchOneByOne);
    setTouchPriority(kTouchPriority);
    swallowsTouches = false;

    // 2. A level already published is updated.
    LevelContainer* level = controller->level();
    // A level counts as an update only when it has a short id and the progress lists that id as
    // published. This must be settled before the busy overlay is built, because the overlay's text
    // depends on it.
    m_isUpdate = level && !level->shortId.empty() &&
                 OnlineContent::instance().communityProgress().isPublishedShortId(level->shortId);

    // 3. The busy overlay.
    buildBusyOverlay();

    // 4. The back icon.
    if ((m_backIcon = loadLayoutFile("back-icon.ccbi", this))) {
        m_backIcon->setAnchorPoint(Point(0.0f, 1.0f));
        if (auto* item = dynamic_cast<engine::MenuItem*>(
                childOf(m_backIcon, {BackIconTags::kMenu, BackIconTags::kItem})))
            item->enlargeHitRect(0.25f);
        m_backIcon->setPosition(Point(7.0f, 800.0f));
        addChildWithZAndTag(m_backIcon, 10, -1);
        setShown(m_backIcon->findChildByTag(BackIconTags::kControllerIcon), false);
    }
    // The icon was placed at y 800, and update glides it from there to 7 points below the window's
    // top: in a window 640 high it comes to rest at 633.
    m_backIconTargetY = window.height - 7.0f;

    // 5. The dim in the colour of the level's time of day.
    World* world = controller->editedWorld();
    const TimeOfDay timeOfDay =
        world && world->levelInfo() ? world->levelInfo()->timeOfDay() : TimeOfDay::Dawn;
    const engine::Color3B tint = engine::ui::PopupLayer::dimColorFor(timeOfDay);
    // The alpha 76 is 0.3 * 255 cut to a whole number, the same value that update computes for a
    // fully shown menu, so the dim does not jump when it begins to follow the animation.
    const engine::Color4B colour{tint.r, tint.g, tint.b, 76};
    if ((m_dim = engine::LayerColor::createWithSize(colour, window.width, window.height))) {
        m_dim->setAnchorPoint(Point(0.0f, 0.0f));
        m_dim->setPosition(Point(0.0f, 0.0f));
        // Lies under the share screen (0), the busy overlay (2), the back icon and the screens
        // (10) and the popups (100).
        addChildWithZ(m_dim, -2);
    }

    // 6. The connection check; every frame from now on.
    setState(PublishConnectionCheck);
    scheduleUpdate();
    return true;
}

void EditorPublishLayer::buildBusyOverlay() {
    m_busyOverlay = engine::ui::BusySpinner::createOverlay(
        engine::engineWindowSize(),
        localizedText(m_isUpdate ? "EDITOR_UPDATING_LEVEL" : "EDITOR_PUBLISHING_LEVEL"), localizedFontFile(),
        publishSpinnerAngle);
    if (m_busyOverlay)
        addChildWithZ(m_busyOverlay, 2);
}

bool EditorPublishLayer::busyShown() const {
    return m_busyOverlay && m_busyOverlay->shown();
}

// ---- States ----

void EditorPublishLayer::setState(PublishState state) {
    // Entering a state builds screens and sends requests, so a repeated call for the current state
    // must do nothing. To run a step again the flow has to pass through another state first, as
    // PublishBackToPictures does for the pictures.
    if (state == m_state)
        return;
    // Set before the switch, because the code called below reads it: resolveMenuItemSelector binds
    // the continue button by state while a layout loads, and beginAccountStep may move on to the
    // next state inside this call.
    m_state = state;
    switch (state) {
    case PublishLeaving:
    case PublishConnectionCheck:
        // Leaving does no more than hold the dim here. The flow itself ends in
        // onMenuAnimationFinished, once the screen has slid out, or in backPressed when there is
        // nothing to slide.
        m_dimFollowsAnimation = false;
        if (state == PublishConnectionCheck)
            WebServiceClient::instance().checkConnection(this);
        break;
    case PublishStartScreen:
        setHudTouchEnabled(false);
        m_dimFollowsAnimation = false;
        buildStartScreen();
        break;
    case PublishValidationPlay:
        startValidationPlay();
        break;
    case PublishLowFrameRate:
        buildLowPerfScreen();
        break;
    case PublishPictures:
        buildThumbnailsScreen();
        break;
    case PublishToCapture:
        // The pictures slide out and the dim fades with them, over a paused world. PublishCapture
        // follows when the animation ends.
        m_dimFollowsAnimation = true;
        pauseWorld();
        startOut();
        break;
    case PublishCapture:
        buildCaptureScreen();
        break;
    case PublishAccount:
        setHudTouchEnabled(false);
        removeChildByTagWithCleanup(kCaptureTag, true);
        removeChildByTagWithCleanup(kScreensTag, true);
        // Comes last, because with a known user it goes straight on to another state, which must
        // not find the old screens.
        beginAccountStep();
        break;
    case PublishNickname:
        buildNicknameScreen();
        break;
    case PublishPictureFile:
        // A step without a screen of its own: it writes the picture, and update goes on to the
        // confirmation as soon as the animator is idle.
        removeChildByTagWithCleanup(kSpareTag, true);
        removeChildByTagWithCleanup(kNickTag, true);
        m_nicknameField = nullptr; // went with its screen
        saveChosenThumbnail();
        break;
    case PublishConfirm:
        m_backIconTargetY = safeAreaTop() - 7.0f;
        buildConfirmScreen();
        break;
    case PublishUpload:
        removeChildByTagWithCleanup(kConfirmTag, true);
        m_levelNameField = nullptr; // went with its screen
        // These are the bytes written before the validation play, so the level sent is the one
        // that was played. A name changed on the confirmation screen travels apart from them, in
        // the online level's levelName.
        uploadLevel(m_levelBytes);
        break;
    case PublishShare:
        openShareScreen();
        break;
    // PublishToNickname, PublishBackToPictures and PublishNicknameSend do nothing on entry. The
    // first two wait in update for an idle animator, the last for the end of the out animation.
    default:
        break;
    }
}

void EditorPublishLayer::startOut() {
    startMenuAnimation(0.0f, kOut);
}

void EditorPublishLayer::startInAnimation() {
    startMenuAnimation(0.0f, kIn);
}

// Loads a layout with this layer as its owner, centres it, lifts it by raise and registers it with
// the menu animator at the slide offset. It does not start the animation: the caller fills in the
// texts and then calls startInAnimation. A layout that fails to load gives null.
engine::Node* EditorPublishLayer::addScreen(const std::string& file, int32_t tag, float raise) {
    Node* screen = loadLayoutFile(file, this);
    if (!screen)
        return nullptr;
    const engine::Size window = engine::engineWindowSize();
    screen->setPosition(Point(window.width / 2, window.height / 2 + raise));
    addChildWithZAndTag(screen, kPublishScreenZ, tag);
    addAnimatedNode(screen, 0.0f, kPublishSlideOffset);
    return screen;
}

void EditorPublishLayer::buildStartScreen() {
    Node* screen = addScreen("editor-publish-start.ccbi", kStartTag, 0.0f);
    if (screen) {
        Node* title = childOf(screen, {PublishScreenTags::kContinueButton, PublishScreenTags::kButtonText});
        setLabelText(title, localizedText("EDITOR_PLAY_LEVEL"));
        fitPublishLabel(title, 140.0f);
        Node* panel = screen->findChildByTag(PublishScreenTags::kPanel);
        Node* message = childOf(panel, {PublishScreenTags::kPanelMessage});
        setLabelText(message, localizedText(m_isUpdate ? "EDITOR_PLAYTHROUGH_MESSAGE_UPDATE"
                                                       : "EDITOR_PLAYTHROUGH_MESSAGE_PUBLISH"));
        // Wrapping comes after the text is set, because it measures the text it finds in the
        // label.
        if (panel)
            wrapPublishLabel(message, panel, panel->getContentSize().height);
    }
    startInAnimation();
}

void EditorPublishLayer::startValidationPlay() {
    removeChildByTagWithCleanup(kStartTag, true);
    World* world = m_controller->editedWorld();
    ByteBuffer bytes;
    // Without a world the result is 1, which takes the same path as a failed write.
    const int32_t written = world ? LevelFile::save(*world, world->m_levelObjects, bytes, true) : 1;
    // Written and kept before the mode changes, so the bytes hold the level as it was edited and
    // not a world in play.
    m_levelBytes = bytes;
    m_controller->setMode(EditorMode::ValidationPlay);
    // Any result but 0 is a failed write: those bytes are never uploaded.
    if (written != 0) {
        m_levelBytes = ByteBuffer();
        showFailure("EDITOR_PUBLISH_FAIL_LEVEL_VALIDATION");
        return;
    }
    setHudTouchEnabled(true);
    // The measuring starts anew with the play. A lowest rate of -1 stands for no low average so
    // far.
    resetFrameTimer();
    m_lowPerformance = false;
    m_lowestFrameRate = -1.0f;
}

// Called by update in each frame of the validation play. It judges the frame rate and takes up to
// three pictures, and it does nothing while the controller is in another mode or the play state is
// not Playing.
void EditorPublishLayer::watchValidationPlay() {
    World* world = m_controller->editedWorld();
    if (!world || m_controller->mode() != EditorMode::ValidationPlay ||
        world->playState().state() != PlayState::Playing)
        return;
    const float average = averageFrameRate();
    // A negative average means there is no measurement to judge yet; the timer then runs on
    // without a reset.
    if (average >= 0.0f) {
        if (publish_rules::frameRateTooLow(average, isPoorPerformanceDevice())) {
            m_lowPerformance = true;
            // Only averages judged too low get here. If 28 and then 24 are judged so, the value
            // goes from -1 to 28 to 24. One low average is enough for onPlayFinished to choose the
            // low frame rate screen, and later good ones do not undo it.
            m_lowestFrameRate = m_lowestFrameRate < 0.0f ? average : std::min(m_lowestFrameRate, average);
        }
        resetFrameTimer();
    }
    // A level whose end point is not right of its first checkpoint takes no pictures.
    const std::optional<float> progress = publish_rules::playProgress(*world);
    if (!progress)
        return;
    Node* source = dynamic_cast<Node*>(world->renderLayer());
    // The three pictures are due at a progress of 0, 0.25 and 0.5: at 0.3 the first two may be
    // taken and the third has to wait. A filled slot is skipped, so it keeps its first picture.
    for (size_t i = 0; i < 3; ++i) {
        if (m_small[i] || *progress < 0.25f * static_cast<float>(i))
            continue;
        engine::Image* small = thumbnailCapture()(source, false, false);
        // Without a small picture the slot stays empty, and the next frame tries again.
        if (!small)
            continue;
        // Stored without a retain, though releaseCaptures releases it later: the slot takes over
        // the reference that the capture hands out.
        m_small[i] = small;
        if (!m_large[i])
            m_large[i] = thumbnailCapture()(source, false, true);
    }
}

void EditorPublishLayer::buildLowPerfScreen() {
    Node* screen = addScreen("editor-publish-low-perf.ccbi", kLowPerfTag, 0.0f);
    if (screen) {
        Node* label = childOf(screen, {PublishScreenTags::kContinueButton, PublishScreenTags::kButtonText});
        setLabelText(label, localizedText("EDITOR_CONTINUE_EDIT"));
        engine::ui::fitButtonToLabel(
            childOf(screen, {PublishScreenTags::kContinueButton, PublishScreenTags::kButtonMenu,
                             PublishScreenTags::kButtonItem}),
            label, 1000.0f);
        Node* panel = screen->findChildByTag(PublishScreenTags::kPanel);
        fitPublishLabel(childOf(panel, {PublishScreenTags::kPanelMessage}), contentWidth(panel));
        Node* box = screen->findChildByTag(PublishScreenTags::kTextBox);
        // The lowest of the low averages is shown as a whole number, so 27.6 reads as 28. The max
        // keeps the -1 for no measurement from being shown.
        if (box) {
            // What was measured is this computer's drawing speed, which the window's size sets as
            // much as the level does: the text says so.
            setLabelText(box->findChildByTag(PublishScreenTags::kText),
                         localizedTextWithNumber(
                             "EDITOR_PUBLISH_LOW_FRAME_RATE",
                             static_cast<int32_t>(std::lround(std::max(m_lowestFrameRate, 0.0f)))));
            wrapPublishLabel(box->findChildByTag(PublishScreenTags::kText), box,
                             0.9f * box->getContentSize().height);
        }
    }
    startInAnimation();
}

void EditorPublishLayer::buildThumbnailsScreen() {
    if (m_selectedThumbnail < 0)
        m_selectedThumbnail = 0;
    setHudTouchEnabled(false);
    // The pictures can be reached from the validation play, from the capture and back from the
    // nickname or the confirmation, so the screens those steps leave behind are removed here.
    for (int32_t tag : {kCaptureTag, kConfirmTag, kSpareTag, kNickTag})
        removeChildByTagWithCleanup(tag, true);
    m_backIconTargetY = safeAreaTop() - 7.0f;
    // The old sprites and the old button belonged to a screen that has gone. They are cleared
    // before loading, so a failed load leaves null and not old pointers.
    m_thumbnailSprites = {};
    m_captureButton = nullptr;

    Node* screen = addScreen("editor-publish-screens.ccbi", kScreensTag, 0.0f);
    if (screen) {
        Node* box = screen->findChildByTag(PublishScreenTags::kTextBox);
        fitPublishLabel(childOf(box, {PublishScreenTags::kText}), contentWidth(box));
        fitPublishLabel(childOf(screen, {PublishScreenTags::kContinueButton, PublishScreenTags::kButtonText}),
                        140.0f);
        m_captureButton = screen->findChildByTag(PublishPicturesTags::kCaptureButton);
        fitPublishLabel(childOf(m_captureButton, {PublishPicturesTags::kCaptureText}), 320.0f);
    }
    // A lone picture of the start moves to the middle and is chosen.
    const int pairs = static_cast<int>(std::count_if(m_small.begin(), m_small.end(),
                                                     [&](engine::Image* image) { return image != nullptr; }));
    // The second slot is the middle one of the three frames. The small and the large picture move
    // together, since both are looked up by the same index later.
    if (pairs == 1 && m_small[0] && m_large[0] && !m_small[1] && !m_large[1]) {
        std::swap(m_small[0], m_small[1]);
        std::swap(m_large[0], m_large[1]);
    }
    // Kept apart from the swap, because on a second visit the pictures are already in the middle
    // slot and the choice must still move there from 0.
    if (pairs == 1 && m_small[1] && m_large[1])
        m_selectedThumbnail = 1;
    for (size_t i = 0; i < 3 && screen; ++i) {
        Node* frame = screen->findChildByTag(PublishPicturesTags::kFirstFrame + static_cast<int32_t>(i));
        if (!frame)
            continue;
        // A slot without a large picture hides its frame, and its sprite stays null, so
        // thumbnailIndexAt passes over it and it cannot be chosen.
        if (!m_large[i]) {
            frame->setVisible(false);
            continue;
        }
        m_thumbnailSprites[i] = showPictureIn(frame, m_large[i]);
        setShown(frame->findChildByTag(PublishPicturesTags::kSelectionMarker),
                 static_cast<int32_t>(i) == m_selectedThumbnail);
    }
    startInAnimation();
}

void EditorPublishLayer::pauseWorld() {
    World* world = m_controller->editedWorld();
    // A world that is already paused is left as it is, together with the HUD's replay controls.
    if (!world || world->playState().paused())
        return;
    world->setPaused(true);
    if (world->replay().playing()) {
        if (GameHudLayer* hud = playHud()) {
            hud->setReplayPlayingIcon(true);
            hud->setReplayControlsShown(false);
        }
    }
}

void EditorPublishLayer::buildCaptureScreen() {
    removeChildByTagWithCleanup(kScreensTag, true);
    if (GameHudLayer* hud = playHud())
        hud->setReplayControlsShown(true);
    // The HUD takes touches while the replay runs, and the screen built below stays outside.
    // onMenuAnimationStarted turns those touches off when the screen slides in, and
    // onMenuAnimationFinished turns them on again if the picture is refused.
    setHudTouchEnabled(true);
    // The back icon moves out of sight for the replay; buildThumbnailsScreen and the confirmation
    // bring it back.
    m_backIconTargetY = kPublishHiddenBackY;
    if (World* world = m_controller->editedWorld())
        world->reset(ResetReplay);
    Node* screen = loadLayoutFile("editor-publish-capture.ccbi", this);
    if (!screen)
        return;
    const engine::Size window = engine::engineWindowSize();
    screen->setPosition(Point(window.width / 2, window.height / 2));
    if (Node* frame = screen->findChildByTag(kPreviewFrameTag)) {
        if (Node* holder = Node::create())
            frame->addChildWithZAndTag(holder, 50, kPictureHolderTag);
    }
    Node* box = screen->findChildByTag(PublishScreenTags::kTextBox);
    fitPublishLabel(childOf(box, {PublishScreenTags::kText}), contentWidth(box));
    addChildWithZAndTag(screen, kPublishScreenZ, kCaptureTag);
    // It waits outside the window until a screenshot is taken.
    addAnimatedNode(screen, 0.0f, kPublishSlideOffset);
}

void EditorPublishLayer::captureScreenshot() {
    if (World* world = m_controller->editedWorld())
        capturePublishPreview(*this, *world);
}

// Takes a reference to each of the two images and drops those of the screenshot before. This pair
// is what chosenSmallCapture and chosenLargeCapture return for index 3.
void EditorPublishLayer::setCaptures(engine::Image* normal, engine::Image* large) {
    retainInto(m_customSmall, normal);
    retainInto(m_customLarge, large);
}

// ---- Account and nickname ----

void EditorPublishLayer::beginAccountStep() {
    WebServiceClient& client = WebServiceClient::instance();
    // With a user id already known nothing is sent, and the handler for the reply is called
    // directly, so both cases continue in the same place.
    if (client.identity().userId.empty())
        client.registerUser(this);
    else
        onUserRegistered();
}

// What a registration leads to depends on the state: in the account step it goes on to the
// nickname or past it, on the confirmation screen it starts the upload, and in other states the
// reply is ignored.
void EditorPublishLayer::onUserRegistered() {
    if (m_state == PublishAccount) {
        const std::string& name = WebServiceClient::instance().identity().userName;
        if (name.empty()) {
            // Goes by way of a waiting state, so that the nickname screen is built only when the
            // animator is idle.
            setState(PublishToNickname);
        } else {
            // A user who already has a name does not see the nickname screen; that name becomes
            // the level's author.
            m_nickname = name;
            setState(PublishPictureFile);
        }
    } else if (m_state == PublishConfirm) {
        setState(PublishUpload);
    }
}

void EditorPublishLayer::showNickWarning(const char* key) {
    Node* screen = findChildByTag(kNickTag);
    Node* warning = childOf(screen, {PublishNicknameTags::kFieldGroup, PublishNicknameTags::kWarning});
    setShown(warning, true);
    m_nickWarningShown = true;
    if (Node* label = childOf(warning, {PublishNicknameTags::kWarningText})) {
        // Fitting shrinks a label, so the scale goes back to 0.48 first. Otherwise a short warning
        // after a long one would keep the long one's small size.
        label->setScale(0.48f);
        setLabelText(label, localizedText(key));
        fitPublishLabel(label, contentWidth(warning));
    }
}

// Copies the three flags to the markers on the screen. update calls it in each frame of the
// nickname state, so the handlers for typing and for replies need only set the flags. The continue
// button follows m_nameAvailable alone.
void EditorPublishLayer::setNickMarkers() {
    Node* screen = findChildByTag(kNickTag);
    Node* group = childOf(screen, {PublishNicknameTags::kFieldGroup});
    setShown(childOf(group, {PublishNicknameTags::kAvailableMarker}), m_nameAvailable);
    setShown(childOf(group, {PublishNicknameTags::kWarningMarker}), m_nickWarningShown);
    setShown(childOf(group, {PublishNicknameTags::kSpinner}), m_nameCheckPending);
    setShown(childOf(screen, {PublishNicknameTags::kContinueButton}), m_nameAvailable);
}

namespace {

// A text field draws its text about its own origin (the middle of its box) and takes its position
// as its box's left edge: the field goes where its text stands at the given point of its parent.
void placeFieldText(engine::ui::TTFInputLabel* field, const Point& middle) {
    const engine::Size box = field->getContentSize();
    const Point anchor = field->getAnchorPoint();
    // For a box of 200 by 40, an anchor of (0, 0) and a middle of (150, 20) the position is (50,
    // 20); an anchor of (0.5, 0.5) gives (150, 40).
    field->setPosition(
        Point(middle.x - box.width / 2 + anchor.x * box.width, middle.y + anchor.y * box.height));
}

} // namespace

void EditorPublishLayer::buildNicknameScreen() {
    m_nameAvailable = false;
    Node* screen = addScreen("editor-publish-nick.ccbi", kNickTag, 0.0f);
    if (!screen) {
        startInAnimation();
        return;
    }
    Node* title = screen->findChildByTag(PublishNicknameTags::kTitle);
    fitPublishLabel(childOf(title, {PublishNicknameTags::kTitleText}), contentWidth(title));
    Node* group = screen->findChildByTag(PublishNicknameTags::kFieldGroup);
    Node* container = childOf(group, {PublishNicknameTags::kFieldBox});
    std::string suggestion =
        theSocialPlatform && theSocialPlatform->isSignedIn() ? theSocialPlatform->userName() : std::string();
    // A platform name of accepted length is checked at once, so the continue button can appear
    // without any typing. Any other name is dropped, and the field starts empty.
    if (publish_rules::nicknameLengthAccepted(suggestion)) {
        checkNickname(suggestion);
    } else {
        suggestion.clear();
    }
    m_nickname = suggestion;
    Node* warning = childOf(group, {PublishNicknameTags::kWarning});
    fitPublishLabel(childOf(warning, {PublishNicknameTags::kWarningText}), contentWidth(warning));
    if (utf8Length(suggestion.c_str()) < publish_rules::kNameMinimum) {
        showNickWarning("EDITOR_MIN_NICK_LENGTH");
    } else {
        setShown(warning, false);
        m_nickWarningShown = false;
    }
    if (container) {
        m_nicknameField = engine::ui::TTFInputLabel::create(
            suggestion, engine::ui::TTFInputLabel::AlignCentre, container->getContentSize());
        if (m_nicknameField) {
            const engine::Size box = container->getContentSize();
            // The field becomes a child of the container, so the middle is given in the
            // container's own coordinates.
            placeFieldText(m_nicknameField, Point(box.width / 2, box.height / 2));
            m_nicknameField->setMaximumLength(publish_rules::kNameMaximum);
            // The suggestion goes as the first key is typed, as a selected text would.
            m_nicknameField->setReplaceOnEdit(true);
            listenToNameField(m_nicknameField, &EditorPublishLayer::onNicknameEditingEnded,
                              &EditorPublishLayer::onNicknameChanged);
            // nicknameContinuePressed finds the field again by this tag under the field box.
            container->addChildWithZAndTag(m_nicknameField, 10, PublishNicknameTags::kField);
        }
    }
    engine::ui::BusySpinner::turnForever(childOf(group, {PublishNicknameTags::kSpinner}));
    setNickMarkers();
    fitPublishLabel(childOf(screen, {PublishNicknameTags::kContinueButton, PublishScreenTags::kButtonText}),
                    140.0f);
    startInAnimation();
}

// Connects a name field to its own handlers for the end of typing and for a change. The keyboard
// handlers are shared by both fields, as they find the screen to move by its tag.
void EditorPublishLayer::listenToNameField(engine::ui::TTFInputLabel* field, NameFieldEvent ended,
                                           NameFieldEvent changed) {
    using engine::ui::ControlHandler;
    field->addTargetWithActionForControlEvents(this, static_cast<ControlHandler>(ended), 256);
    field->addTargetWithActionForControlEvents(this, static_cast<ControlHandler>(changed), 1);
    field->addTargetWithActionForControlEvents(
        this, static_cast<ControlHandler>(&EditorPublishLayer::onKeyboardShown), 64);
    field->addTargetWithActionForControlEvents(
        this, static_cast<ControlHandler>(&EditorPublishLayer::onKeyboardHidden), 32);
}

void EditorPublishLayer::onNicknameChanged(engine::Object*, uint32_t) {
    if (!m_nicknameField)
        return;
    // A change makes the last answer worthless, so the flag and the button go at once, before any
    // reply. A check under way is not stopped; onUserNameChecked compares names when its answer
    // arrives.
    m_nameAvailable = false;
    m_nickWarningShown = false;
    // The text as typed; banned words are filtered when the typing ends.
    m_nickname = m_nicknameField->getText();
    setShown(childOf(findChildByTag(kNickTag), {PublishNicknameTags::kContinueButton}), false);
    if (utf8Length(m_nickname.c_str()) < publish_rules::kNameMinimum)
        showNickWarning("EDITOR_MIN_NICK_LENGTH");
    else
        setShown(childOf(findChildByTag(kNickTag),
                         {PublishNicknameTags::kFieldGroup, PublishNicknameTags::kWarning}),
                 false);
}

void EditorPublishLayer::onNicknameEditingEnded(engine::Object*, uint32_t) {
    if (!m_nicknameField)
        return;
    m_nickname = filterBannedWords(m_nicknameField->getText());
    // The filtered name goes back into the field, so the name shown, the name checked and the name
    // sent are the same.
    m_nicknameField->setTextAndPlaceholder(m_nickname.c_str(), m_nickname);
    // Typing that ends on the name last checked keeps that check and its answer: a click on continue,
    // which ends the typing before the button sees it, then goes on at once.
    if (m_nickname == m_checkedNickname && (m_nameAvailable || m_nameCheckPending))
        return;
    setShown(childOf(findChildByTag(kNickTag), {PublishNicknameTags::kContinueButton}), false);
    m_nameAvailable = false;
    // A name of refused length is not sent to the service. m_nameAvailable stays false, which
    // keeps the continue button hidden.
    if (!m_nickname.empty() && publish_rules::nicknameLengthAccepted(m_nickname))
        checkNickname(m_nickname);
}

void EditorPublishLayer::checkNickname(const std::string& name) {
    m_checkedNickname = name;
    // Counts the checks still unanswered. With two of them out, the first reply takes the count
    // from 2 to 1 and is passed over, and the second takes it to 0 and is used.
    ++m_nameChecksOut;
    m_nameCheckPending = true;
    WebServiceClient::instance().checkUserName(this, name);
}

void EditorPublishLayer::onUserNameChecked(bool available) {
    if (m_nameChecksOut > 0)
        --m_nameChecksOut;
    // Only the answer to the last check counts, and only while the field still holds that name:
    // a name typed since is checked when its typing ends.
    if (m_nameChecksOut > 0)
        return;
    m_nameCheckPending = false;
    // The field holds another name by now, so the answer says nothing about it and must not bring
    // up the continue button.
    if (m_nickname != m_checkedNickname) {
        m_nameAvailable = false;
        return;
    }
    m_nameAvailable = available;
    if (!available)
        showNickWarning("EDITOR_NICK_TAKEN");
}

void EditorPublishLayer::nicknameContinuePressed(engine::Object*) {
    if (auto* field = dynamic_cast<engine::ui::TTFInputLabel*>(childOf(
            findChildByTag(kNickTag), {PublishNicknameTags::kFieldGroup, PublishNicknameTags::kFieldBox,
                                       PublishNicknameTags::kField}))) {
        // The press ends any typing first: a field emptied for typing gives its name back.
        if (field->isAttached())
            field->detachWithIME();
        m_nickname = field->getText();
    }
    // Set before the animation starts, because onMenuAnimationFinished goes by the state: in
    // PublishNicknameSend it sends the name, while in PublishNickname it acts only on a cancel.
    setState(PublishNicknameSend);
    startOut();
}

void EditorPublishLayer::sendNickname() {
    WebServiceClient::instance().updateUserName(this, m_nickname);
}

void EditorPublishLayer::onUserNameUpdated() {
    // The reply counts only in the state that waits for it. After leaving or a change of step it
    // does nothing.
    if (m_state == PublishNicknameSend)
        setState(PublishPictureFile);
}

// ---- Picture file, confirmation and the level name ----

engine::Image* EditorPublishLayer::chosenLargeCapture() const {
    // A choice of -1 counts as the first picture, and 3 means the player's own screenshot. The
    // large picture is the one shown on the confirmation screen and kept as the level's thumbnail.
    // The result can be null.
    const int32_t chosen = std::max(m_selectedThumbnail, 0);
    return chosen >= 3 ? m_customLarge : m_large[static_cast<size_t>(chosen)];
}

// Follows the same index as the large picture. The small one is written to the file for the upload
// and handed to the share screen.
engine::Image* EditorPublishLayer::chosenSmallCapture() const {
    const int32_t chosen = std::max(m_selectedThumbnail, 0);
    return chosen >= 3 ? m_customSmall : m_small[static_cast<size_t>(chosen)];
}

void EditorPublishLayer::saveChosenThumbnail() {
    if (m_selectedThumbnail < 0)
        m_selectedThumbnail = 0;
    engine::Image* image = chosenSmallCapture();
    if (!image)
        return;
    // This file is how the picture reaches uploadLevel, which reads it back from the same path.
    if (!image->saveToFile(userFilePath("publish_screen.jpg", userFileInCache), true, 0.5f))
        showFailure("EDITOR_PUBLISH_FAIL_THUMBNAIL");
}

void EditorPublishLayer::buildConfirmScreen() {
    Node* screen = addScreen("editor-publish-confirm.ccbi", kConfirmTag, 10.0f);
    if (!screen) {
        startInAnimation();
        return;
    }
    Node* button = childOf(screen, {PublishConfirmTags::kPublishButton, PublishScreenTags::kButtonText});
    setLabelText(button, localizedText(m_isUpdate ? "EDITOR_UPDATE_LEVEL" : "EDITOR_PUBLISH_LEVEL"));
    fitPublishLabel(button, 140.0f);
    Node* header = screen->findChildByTag(PublishConfirmTags::kHeader);
    Node* headerLabel = childOf(header, {PublishConfirmTags::kHeaderText});
    setLabelText(headerLabel,
                 localizedText(m_isUpdate ? "EDITOR_CONFIRM_AND_UPDATE" : "EDITOR_CONFIRM_AND_PUBLISH"));
    fitPublishLabel(headerLabel, contentWidth(header));
    showPictureIn(screen->findChildByTag(PublishConfirmTags::kPictureFrame), chosenLargeCapture());

    Node* panel = screen->findChildByTag(PublishConfirmTags::kPanel);
    if (panel) {
        Node* row = panel->findChildByTag(PublishConfirmTags::kAuthorCaption);
        fitPublishLabel(childOf(row, {PublishConfirmTags::kRowText}), contentWidth(row));
        // The member itself is changed, not just the label, so the upload's authorName carries
        // this text too.
        if (m_nickname.empty())
            m_nickname = localizedText("NO NAME");
        row = panel->findChildByTag(PublishConfirmTags::kAuthorName);
        setLabelText(childOf(row, {PublishConfirmTags::kRowText}), m_nickname);
        fitPublishLabel(childOf(row, {PublishConfirmTags::kRowText}), contentWidth(row));
        row = panel->findChildByTag(PublishConfirmTags::kLevelNameCaption);
        fitPublishLabel(childOf(row, {PublishConfirmTags::kRowText}), contentWidth(row));
        m_levelName = m_controller->level() ? m_controller->level()->name() : std::string();

        // The edit icon and the level-name field.
        if (Node* place = panel->findChildByTag(PublishConfirmTags::kNameValidMarker)) {
            if (Node* icon = loadLayoutFile("edit-icon.ccbi", this)) {
                icon->setScale(0.5f);
                icon->setPosition(place->getPosition());
                // The target is set by hand, because resolveMenuItemSelector has no name that
                // leads to editIconPressed.
                if (auto* item = dynamic_cast<engine::MenuItem*>(
                        childOf(icon, {PublishIconTags::kMenu, PublishIconTags::kItem})))
                    item->setTarget(this,
                                    static_cast<engine::MenuSelector>(&EditorPublishLayer::editIconPressed));
                panel->addChildWithZAndTag(icon, 1, PublishConfirmTags::kEditIcon);
            }
        }
        if (Node* area = panel->findChildByTag(PublishConfirmTags::kLevelNameArea)) {
            m_levelNameField = engine::ui::TTFInputLabel::create(
                m_levelName, engine::ui::TTFInputLabel::AlignLeft, area->getContentSize());
            if (m_levelNameField) {
                // In the area's middle: beside the edit icon, under the name's label.
                m_levelNameField->setAnchorPoint(Point(0.0f, 0.0f));
                // The area's position marks its anchor, not its middle. An area of 200 by 40 at
                // (100, 50) with the anchor (0, 0) has its middle at (200, 70). The field's own
                // anchor is set before this, because placeFieldText reads it.
                const engine::Size box = area->getContentSize();
                const Point anchor = area->getAnchorPoint();
                placeFieldText(m_levelNameField,
                               Point(area->getPosition().x + (0.5f - anchor.x) * box.width,
                                     area->getPosition().y + (0.5f - anchor.y) * box.height));
                m_levelNameField->setMaximumLength(publish_rules::kNameMaximum);
                // The name shown goes as the first key is typed: a new name is typed, not added.
                m_levelNameField->setReplaceOnEdit(true);
                listenToNameField(m_levelNameField, &EditorPublishLayer::onLevelNameEdited,
                                  &EditorPublishLayer::onLevelNameChanged);
                panel->addChildWithZ(m_levelNameField, 2);
            }
        }
    }
    // Done after the screen is built, since the markers and the publish button are looked up by
    // tag. It sets whether the button shows from the start.
    validateLevelName(m_levelName, false);
    startInAnimation();
}

// Judges a name and shows the result. With markersOnly, used during typing, the publish button and
// its arrow stay as they are; they change when the typing ends.
void EditorPublishLayer::validateLevelName(const std::string& name, bool markersOnly) {
    const int32_t problem = publish_rules::levelNameProblem(name);
    m_levelNameValid = problem == publish_rules::kNameValid;
    Node* screen = findChildByTag(kConfirmTag);
    Node* panel = childOf(screen, {PublishConfirmTags::kPanel});
    setShown(childOf(panel, {PublishConfirmTags::kNameValidMarker}), m_levelNameValid);
    setShown(childOf(panel, {PublishConfirmTags::kNameInvalidMarker}), !m_levelNameValid);
    Node* reason = childOf(panel, {PublishConfirmTags::kNameProblem});
    if (Node* label = childOf(reason, {PublishConfirmTags::kNameProblemText})) {
        // Back to the full size before the text changes, so that an earlier fitting does not
        // shrink this one.
        label->setScale(0.39f);
        // Problems 0 and 1 share one text and 2 has its own. For a valid name the text does not
        // matter, as the whole reason is hidden below.
        if (problem == 0 || problem == 1)
            setLabelText(label, localizedText("EDITOR_MIN_NICK_LENGHT"));
        else if (problem == 2)
            setLabelText(label, localizedText("CHANGE_LEVEL_NAME"));
        fitPublishLabel(label, contentWidth(reason));
    }
    setShown(reason, !m_levelNameValid);
    if (!markersOnly) {
        setShown(childOf(screen, {PublishConfirmTags::kPublishButton}), m_levelNameValid);
        setShown(childOf(screen, {PublishConfirmTags::kPublishArrow}), m_levelNameValid);
    }
}

// Shows why a typed name was refused without touching m_levelNameValid or the publish button. It
// has to follow validateLevelName for the restored name, which hides the reason.
void EditorPublishLayer::showLevelNameProblem(int32_t problem) {
    Node* panel = childOf(findChildByTag(kConfirmTag), {PublishConfirmTags::kPanel});
    Node* reason = childOf(panel, {PublishConfirmTags::kNameProblem});
    Node* label = childOf(reason, {PublishConfirmTags::kNameProblemText});
    if (problem == publish_rules::kNameValid || !label)
        return;
    label->setScale(0.39f);
    setLabelText(label, localizedText(problem == 2 ? "CHANGE_LEVEL_NAME" : "EDITOR_MIN_NICK_LENGHT"));
    fitPublishLabel(label, contentWidth(reason));
    setShown(reason, true);
}

void EditorPublishLayer::editIconPressed(engine::Object*) {
    if (m_levelNameField)
        m_levelNameField->attachWithIME();
}

void EditorPublishLayer::onLevelNameChanged(engine::Object*, uint32_t) {
    // A change counts only while the field takes keys, so one that comes when the field is not
    // attached does not hide the edit icon.
    if (!m_levelNameField || !m_levelNameField->isAttached())
        return;
    setShown(
        childOf(findChildByTag(kConfirmTag), {PublishConfirmTags::kPanel, PublishConfirmTags::kEditIcon}),
        false);
    validateLevelName(m_levelNameField->getText(), true);
}

void EditorPublishLayer::onLevelNameEdited(engine::Object*, uint32_t) {
    if (!m_levelNameField)
        return;
    LevelContainer* level = m_controller->level();
    const std::string typed = filterBannedWords(m_levelNameField->getText());
    validateLevelName(typed, false);
    if (m_levelNameValid) {
        m_levelNameField->setTextAndPlaceholder(typed.c_str(), typed);
        m_levelName = typed;
        // Ending the typing on the name the level already has renames nothing and adds no undo
        // step.
        if (level && level->name() != typed) {
            level->setName(typed);
            m_controller->pushUndoSnapshot();
        }
    } else if (level && publish_rules::nicknameLengthAccepted(level->name())) {
        const std::string previous = level->name();
        m_levelNameField->setTextAndPlaceholder(previous.c_str(), previous);
        m_levelName = previous;
        validateLevelName(previous, false);
        // The name typed went: the reason stays in view until the next edit.
        showLevelNameProblem(publish_rules::levelNameProblem(typed));
    } else {
        const std::string fresh = defaultNewLevelName();
        m_levelNameField->setTextAndPlaceholder(fresh.c_str(), fresh);
        if (level) {
            level->setName(fresh);
            m_controller->pushUndoSnapshot();
        }
    }
    // Typing hid the icon in onLevelNameChanged, so it returns here whatever became of the name.
    setShown(
        childOf(findChildByTag(kConfirmTag), {PublishConfirmTags::kPanel, PublishConfirmTags::kEditIcon}),
        true);
}

void EditorPublishLayer::onKeyboardShown(engine::Object* sender, uint32_t) {
    auto* field = dynamic_cast<engine::ui::TTFInputLabel*>(sender);
    if (!field || field->getKeyboardOffset() < 0.0f)
        return;
    m_keyboardOffset = field->getKeyboardOffset();
    // Both screens use the same handlers: the nickname screen is moved if it is there, otherwise
    // the confirmation screen. In a window of 960 by 640 an offset of 150 takes the screen to
    // (480, 470).
    Node* screen = findChildByTag(kNickTag) ? findChildByTag(kNickTag) : findChildByTag(kConfirmTag);
    const engine::Size window = engine::engineWindowSize();
    if (screen)
        screen->runAction(engine::MoveTo::create(
            kPublishKeyboardSeconds, Point(window.width / 2, window.height / 2 + m_keyboardOffset)));
}

void EditorPublishLayer::onKeyboardHidden(engine::Object*, uint32_t) {
    m_keyboardOffset = 0.0f;
    Node* screen = findChildByTag(kNickTag) ? findChildByTag(kNickTag) : findChildByTag(kConfirmTag);
    const engine::Size window = engine::engineWindowSize();
    if (screen)
        screen->runAction(
            engine::MoveTo::create(kPublishKeyboardSeconds, Point(window.width / 2, window.height / 2)));
}

// ---- Upload and the share screen ----

void EditorPublishLayer::freeThumbnailBytes() {
    // The shared current level may point into m_thumbnailBytes. That pointer is cleared only if it
    // is really this layer's, so a picture set by someone else stays.
    OnlineLevel& current = OnlineContent::instance().currentLevel();
    if (!m_thumbnailBytes.empty() && current.thumbnail == m_thumbnailBytes.data()) {
        current.thumbnail = nullptr;
        current.thumbnailLength = 0;
    }
    // The swap with an empty vector gives the memory back, which clear alone need not do.
    std::vector<unsigned char>().swap(m_thumbnailBytes);
}

void EditorPublishLayer::uploadLevel(const ByteBuffer& levelFile) {
    // The overlay goes up first and stays until openShareScreen hides it.
    if (m_busyOverlay)
        m_busyOverlay->show(true);
    LevelContainer* level = m_controller->level();
    World* world = m_controller->editedWorld();
    if (!level || !world) {
        showFailure("EDITOR_PUBLISH_FAIL_OTHER");
        return;
    }
    OnlineContent& content = OnlineContent::instance();
    OnlineLevel copy = content.currentLevel();
    std::vector<unsigned char> picture;
    // Read into a local vector, so that a failure leaves m_thumbnailBytes and the shared level as
    // they were.
    if (!readWholeFile(userFilePath("publish_screen.jpg", userFileInCache), picture)) {
        showFailure("EDITOR_PUBLISH_FAIL_THUMBNAIL");
        return;
    }
    // The old bytes are unlinked from the shared level before the vector takes new ones, or the
    // level would be left pointing at freed memory.
    freeThumbnailBytes();
    m_thumbnailBytes = std::move(picture);
    // Points into the member vector without a copy: m_thumbnailBytes must not change while the
    // level refers to it. freeThumbnailBytes undoes both together.
    copy.thumbnail = m_thumbnailBytes.data();
    copy.thumbnailLength = static_cast<uint32_t>(m_thumbnailBytes.size());

    const LevelInfo* info = world->levelInfo();
    copy.levelName = m_levelName;
    copy.levelId = level->onlineLevelId;
    copy.mappedDeviceLevelId = level->slotNumber;
    copy.gameMode = info ? info->mode() : GameMode::SinglePlayer;
    copy.timeOfDay = info ? info->timeOfDay() : TimeOfDay::Dawn;
    copy.packId = info ? info->packId() : 0;
    copy.shortId = level->shortId;
    copy.authorName = m_nickname;
    copy.isUpdate = m_isUpdate;
    copy.timeStamp = static_cast<int64_t>(std::time(nullptr));
    copy.meta = publish_rules::levelStatistics(*world, {m_controller->undoSnapshotsPushed(),
                                                        m_controller->testPlayCount(),
                                                        m_controller->backgroundEdits()});

    // The level's bytes are passed to publishLevel separately, so the shared level holds no
    // pointer to them.
    copy.levelData = nullptr;
    copy.levelDataLength = 0;
    content.currentLevel() = copy;
    if (deviceIdKnown()) {
        // Tells update that a reply is to be expected. Without it, update ends the flow in the
        // upload state.
        m_uploadStarted = true;
        WebServiceClient::instance().publishLevel(this, content.currentLevel(),
                                                  {levelFile.data(), levelFile.size()});
    } else {
        // Nothing is sent: the picture bytes go now.
        freeThumbnailBytes();
    }
}

void EditorPublishLayer::onLevelPublished(OnlineLevel& returned) {
    m_published = returned;
    // The copy outlives this reply, and freeThumbnailBytes below frees the picture, so it keeps no
    // pointers to data it does not own.
    m_published.levelData = nullptr;
    m_published.levelDataLength = 0;
    m_published.thumbnail = nullptr;
    m_published.thumbnailLength = 0;
    LevelContainer* level = m_controller->level();
    World* world = m_controller->editedWorld();

    if (engine::Image* chosen = chosenLargeCapture()) {
        // A second image with the same pixels, so that the level's thumbnail does not depend on
        // the capture slots, which the destructor empties. The reference from new is released
        // below, after a failed init too.
        auto* copy = new engine::Image();
        if (copy->initWithRawData(chosen->getData(), static_cast<int>(chosen->getDataLength()),
                                  chosen->getWidth(), chosen->getHeight(), 8, false)) {
            if (level)
                level->autoThumbnails = false;
            m_controller->setThumbnailImage(copy);
            copy->saveToFile(
                userFilePath(publish_rules::publishedPictureName(m_published.gameMode), userFileInCache),
                true, 1.0f);
        }
        copy->release();
    }
    if (level) {
        level->setName(m_levelName);
        // initWithController looks at this id, together with the progress marked below, so the
        // next publish of the level becomes an update.
        level->shortId = m_published.shortId;
    }
    if (world) {
        ByteBuffer bytes;
        // The level is written anew, since its name and id have just changed. If the write fails,
        // saveSlot is not called and the slot keeps what it had.
        if (LevelFile::save(*world, world->m_levelObjects, bytes, true) == 0)
            m_controller->saveSlot(bytes, false, !level || level->slotNumber < 0);
    }
    CommunityProgress& progress = OnlineContent::instance().communityProgress();
    progress.markLevelPublished(m_published.serviceLevelId, m_published.shortId);
    progress.saveCommunityProgress(false);
    // The service has the level: the picture bytes go.
    freeThumbnailBytes();
    // Comes last, because the share screen is built inside this call from m_published and the
    // chosen picture.
    setState(PublishShare);
}

void EditorPublishLayer::openShareScreen() {
    if (m_busyOverlay)
        m_busyOverlay->show(false);
    CommunityShareLevelLayer* share =
        CommunityShareLevelLayer::create(m_published, chosenSmallCapture(), this);
    if (share) {
        share->setAuthorName(m_nickname);
        share->shareCode = m_published.shortId;
        addChildWithZAndTag(share, 0, kShareTag);
    }
    reportAchievementProgress("first_publish", 100, true);
    // Without a share screen there is nothing left that could end the flow, so it ends here.
    if (!share)
        leaveFlow();
}

void EditorPublishLayer::startSharedReplay() {
    // The replay is watched through the HUD, so its touches come on. When it ends, onPlayFinished
    // finds the state still PublishShare and returns to the share screen.
    setHudTouchEnabled(true);
    if (World* world = m_controller->editedWorld())
        world->reset(ResetReplay);
    m_sharedCapture = true;
}

void EditorPublishLayer::stopSharedReplayCapture() {
    m_sharedCapture = false;
}

// ---- Failures ----

void EditorPublishLayer::showFailure(const std::string& textKey) {
    // The popup's only way on is its close handler, which leaves the flow. If no popup can be
    // made, the flow is left at once, or the player would be stuck in a step that has failed.
    engine::ui::PopupLayer* popup = engine::ui::PopupLayer::create(
        localizedText("EDITOR_PUBLISH_LEVEL"), localizedText(textKey), this,
        static_cast<engine::ui::LayoutControlSelector>(&EditorPublishLayer::onErrorPopupClosed), false);
    if (!popup) {
        leaveFlow();
        return;
    }
    popup->addButton(localizedText("OK"), 1);
    popup->setPosition(Point(0.0f, 0.0f));
    // At most one popup stands under this tag: an older one goes before the new one is added.
    removeChildByTagWithCleanup(kPopupTag, true);
    addChildWithZAndTag(popup, kPublishPopupZ, kPopupTag);
}

// A failed request of whichever kind ends the flow in the same way as showFailure, with the text
// taken from the error. No step is tried again.
void EditorPublishLayer::onRequestFailed(int32_t kind, const HttpError& error) {
    engine::ui::PopupLayer* popup = engine::ui::PopupLayer::create(
        WebServiceClient::errorHeader(error), WebServiceClient::errorMessage(kind, error), this,
        static_cast<engine::ui::LayoutControlSelector>(&EditorPublishLayer::onErrorPopupClosed), false);
    if (!popup) {
        leaveFlow();
        return;
    }
    popup->addButton(localizedText("OK"), 1);
    popup->setPosition(Point(0.0f, 0.0f));
    removeChildByTagWithCleanup(kPopupTag, true);
    addChildWithZAndTag(popup, kPublishPopupZ, kPopupTag);
}

void EditorPublishLayer::onErrorPopupClosed(engine::Object*, uint32_t) {
    freeThumbnailBytes();
    leaveFlow();
}

void EditorPublishLayer::leaveFlow() {
    // Returning to editing removes this layer: it lives to the end of the current call.
    retain();
    autorelease();
    m_controller->returnToEditing();
}

void EditorPublishLayer::releaseCaptures() {
    // Each slot gives up its one reference and becomes null, so a second call does no harm.
    for (auto* list : {&m_small, &m_large})
        for (engine::Image*& image : *list)
            retainInto(image, nullptr);
    retainInto(m_customSmall, nullptr);
    retainInto(m_customLarge, nullptr);
}

// ---- Replies, frames and animation ----

void EditorPublishLayer::onConnectionAvailable() {
    // The answer may come after the player has pressed back; the state is then PublishLeaving and
    // the start screen must not appear.
    if (m_state != PublishConnectionCheck)
        return;
    setState(PublishStartScreen);
}

void EditorPublishLayer::onPlayFinished() {
    World* world = m_controller->editedWorld();
    // A replay can end during fast forward. The frame interval then goes back to 60 frames per
    // second, before the next screen is shown.
    if (world && world->replay().playing() && world->replay().endFastForward()) {
        engine::Director::instance()->setFrameInterval(1.0 / 60.0);
    }
    // Three plays can end here: the validation play, a replay started from the share screen and,
    // in the last branch, the replay for a screenshot. That last one goes on to the account if the
    // screenshot was accepted (index 3), otherwise back to the pictures.
    if (m_state == PublishValidationPlay) {
        setState(m_lowPerformance ? PublishLowFrameRate : PublishPictures);
    } else if (m_state == PublishShare) {
        auto* screen = dynamic_cast<CommunityShareScreen*>(findChildByTag(kShareTag));
        if (screen)
            screen->returnFromReplay();
        else
            leaveFlow();
    } else {
        setState(m_selectedThumbnail >= 3 ? PublishAccount : PublishPictures);
    }
}

// The HUD is a sibling under the same parent and is looked up at each call. The result is null
// while this layer has no parent, so it has to be checked.
GameHudLayer* EditorPublishLayer::playHud() const {
    Node* scene = getParent();
    return scene ? dynamic_cast<GameHudLayer*>(scene->findChildByTag(EditorScene::kPlayHudTag)) : nullptr;
}

void EditorPublishLayer::setHudTouchEnabled(bool on) {
    if (GameHudLayer* hud = playHud())
        hud->setTouchEnabled(on);
    m_hudTouch = on;
}

void EditorPublishLayer::update(float rawDt) {
    // A step may end the flow: the layer lives to the end of it.
    retain();
    // Replies are handed out here, so their handlers run inside update and may change m_state
    // before the switch below reads it.
    if (theHttpClient) {
        theHttpClient->pump();
        theHttpClient->dispatchResponses();
    }
    // After a stall of half a second the animations still move by only 0.05 s.
    const float dt = std::min(rawDt, 0.05f);
    float shown = stepMenuAnimation(dt);

    if (m_backIcon) {
        Point position = m_backIcon->getPosition();
        if (position.y != m_backIconTargetY) {
            // Covers 10 * dt of the gap in a frame, about a sixth at 60 frames per second. As dt
            // is at most 0.05, this is never more than half, so the icon cannot overshoot; within
            // 1 point it snaps to the target.
            position.y += (m_backIconTargetY - position.y) * 10.0f * dt;
            if (std::abs(position.y - m_backIconTargetY) < 1.0f)
                position.y = m_backIconTargetY;
            m_backIcon->setPosition(position);
        }
    }

    // Read after the animation's step, so a screen that has just come to rest lets a waiting state
    // move on in the same frame.
    const bool idle = animatorIdle();
    switch (m_state) {
    case PublishValidationPlay:
        watchValidationPlay();
        break;
    case PublishBackToPictures:
        if (idle) {
            // Going back drops the earlier choice, also that of a screenshot, and the first
            // picture is chosen again.
            m_selectedThumbnail = 0;
            setState(PublishPictures);
        }
        break;
    case PublishToNickname:
        if (idle)
            setState(PublishNickname);
        break;
    case PublishNickname:
        setNickMarkers();
        break;
    case PublishPictureFile:
        if (idle)
            setState(PublishConfirm);
        break;
    case PublishUpload:
        // Nothing was sent, as happens without a device id, so no reply will move the flow on. The
        // early return needs its own release to match the retain at the top.
        if (!m_uploadStarted && idle && getParent()) {
            leaveFlow();
            release();
            return;
        }
        break;
    case PublishShare: {
        auto* screen = dynamic_cast<CommunityShareScreen*>(findChildByTag(kShareTag));
        if (screen && screen->dimRequested()) {
            // The share screen can ask for the dim; its own fraction then replaces that of the
            // menu animation.
            shown = screen->dimFraction();
            m_dimFollowsAnimation = true;
        } else {
            m_dimFollowsAnimation = false;
        }
        break;
    }
    default:
        break;
    }

    // The busy overlay.
    if (m_busyOverlay)
        m_busyOverlay->step(dt);

    if (m_dimFollowsAnimation && m_dim) {
        // A fully shown menu gives 76 and a half shown one 38.
        const auto opacity = static_cast<uint8_t>(static_cast<int32_t>(shown * 0.3f * 255.0f));
        if (m_dim->getOpacity() != opacity)
            m_dim->setOpacity(opacity);
    }
    release();
}

void EditorPublishLayer::onMenuAnimationStarted(int direction) {
    // On the capture screen, sliding in means that a screenshot is waiting for yes or no, so the
    // HUD beneath must not take the touches.
    if (direction == kIn && m_state == PublishCapture)
        setHudTouchEnabled(false);
    if (direction == kOut && (m_state == PublishStartScreen || m_state == PublishShare))
        m_dimFollowsAnimation = true;
}

void EditorPublishLayer::onMenuAnimationFinished(int direction) {
    // The flag holds for one animation: it is read and cleared here whichever way the screen slid.
    const bool cancelled = m_cancelRequested;
    m_cancelRequested = false;
    if (direction == kIn) {
        // The keyboard opens only after the slide, because onKeyboardShown moves the same screen.
        if (m_state == PublishNickname && m_nicknameField)
            m_nicknameField->attachWithIME();
        return;
    }
    if (direction != kOut)
        return;
    // The screen is out, and the state it left behind decides the next step. backPressed has set
    // PublishLeaving beforehand, except on the two screens that use the cancel flag.
    switch (m_state) {
    case PublishLeaving:
        leaveFlow();
        break;
    case PublishStartScreen:
        setState(PublishValidationPlay);
        break;
    case PublishPictures:
        setState(PublishAccount);
        break;
    case PublishToCapture:
        setState(PublishCapture);
        break;
    case PublishCapture:
        // Index 3 means yes was pressed, so the replay ends. After a no the replay stays, and the
        // HUD takes touches again for another try.
        if (m_selectedThumbnail >= 3) {
            if (GameHudLayer* hud = playHud())
                hud->exitReplay();
            m_dimFollowsAnimation = false;
        } else {
            setHudTouchEnabled(true);
        }
        break;
    case PublishNickname:
        if (cancelled)
            setState(PublishBackToPictures);
        break;
    case PublishNicknameSend:
        sendNickname();
        break;
    case PublishConfirm:
        setState(cancelled ? PublishBackToPictures : PublishUpload);
        break;
    default:
        break;
    }
}

// ---- Buttons, touches and keys ----

void EditorPublishLayer::backPressed(engine::Object*) {
    // A press during a slide is ignored, so one press cannot start a second way out.
    if (!animatorIdle())
        return;
    // These two screens go back to the pictures and keep their state until the slide ends, where
    // the cancel flag tells back from continue. From other states back leaves the flow.
    if (m_state == PublishNickname || m_state == PublishConfirm)
        m_cancelRequested = true;
    else
        setState(PublishLeaving);
    m_backIconTargetY = kPublishHiddenBackY;
    startOut();
    // A screen that never slid in leaves at once.
    if (animatorIdle() && m_state == PublishLeaving)
        leaveFlow();
}

void EditorPublishLayer::continuePressed(engine::Object*) {
    if (animatorIdle())
        startOut();
}

void EditorPublishLayer::thumbnailsContinuePressed(engine::Object*) {
    if (!animatorIdle())
        return;
    // The dim holds its strength while the pictures slide out, as the next steps are shown over it
    // too.
    m_dimFollowsAnimation = false;
    startOut();
}

void EditorPublishLayer::confirmPressed(engine::Object*) {
    m_backIconTargetY = kPublishHiddenBackY;
    startOut();
}

void EditorPublishLayer::captureYesPressed(engine::Object*) {
    // Set before the slide starts, because onMenuAnimationFinished tells yes from no by this
    // index.
    m_selectedThumbnail = 3;
    m_dimFollowsAnimation = false;
    startOut();
}

void EditorPublishLayer::captureNoPressed(engine::Object*) {
    // The dim fades with the screen, so the replay is in full view again.
    m_dimFollowsAnimation = true;
    startOut();
}

engine::MenuSelector EditorPublishLayer::resolveMenuItemSelector(engine::Object*, const std::string& name) {
    using engine::MenuSelector;
    if (name == "backPressed:")
        return static_cast<MenuSelector>(&EditorPublishLayer::backPressed);
    if (name == "continuePressed:") {
        // Bound by the state in which the screen is built.
        switch (m_state) {
        case PublishStartScreen:
            return static_cast<MenuSelector>(&EditorPublishLayer::continuePressed);
        case PublishPictures:
            return static_cast<MenuSelector>(&EditorPublishLayer::thumbnailsContinuePressed);
        case PublishNickname:
            return static_cast<MenuSelector>(&EditorPublishLayer::nicknameContinuePressed);
        case PublishConfirm:
            return static_cast<MenuSelector>(&EditorPublishLayer::confirmPressed);
        default:
            // States without a case of their own treat continue as back; on the low frame rate
            // screen it therefore leads back to editing.
            return static_cast<MenuSelector>(&EditorPublishLayer::backPressed);
        }
    }
    if (name == "captureYesPressed:")
        return static_cast<MenuSelector>(&EditorPublishLayer::captureYesPressed);
    if (name == "captureNoPressed:")
        return static_cast<MenuSelector>(&EditorPublishLayer::captureNoPressed);
    return nullptr;
}

// Gives 0 to 2 for a picture, 3 for the capture button and -1 for neither. A bounding box is in
// the parent's coordinates, so the touch is converted to the parent's space and not the sprite's.
int32_t EditorPublishLayer::thumbnailIndexAt(const Point& location) const {
    for (size_t i = 0; i < 3; ++i) {
        Node* sprite = m_thumbnailSprites[i];
        Node* parent = sprite ? sprite->getParent() : nullptr;
        if (parent && sprite->getBoundingBox().containsPoint(parent->convertToNodeSpace(location)))
            return static_cast<int32_t>(i);
    }
    if (m_captureButton && m_captureButton->getParent() &&
        m_captureButton->getBoundingBox().containsPoint(
            m_captureButton->getParent()->convertToNodeSpace(location)))
        return 3;
    return -1;
}

void EditorPublishLayer::onEnter() {
    setTouchEnabled(true);
    Layer::onEnter();
}

void EditorPublishLayer::onExit() {
    setTouchEnabled(false);
    Layer::onExit();
}

bool EditorPublishLayer::onTouchBegan(engine::Touch* touch, void*) {
    // One touch is followed at a time, and only while the pictures are at rest; a second finger is
    // refused until the first ends or is cancelled.
    if (m_state != PublishPictures || !animatorIdle() || m_trackedTouch)
        return false;
    m_trackedTouch = touch;
    m_touchStartThumbnail = thumbnailIndexAt(touch->getLocation());
    return true;
}

void EditorPublishLayer::onTouchEnded(engine::Touch* touch, void*) {
    if (m_state != PublishPictures || touch != m_trackedTouch) {
        // The state may have changed while the finger was down. The touch is still let go, or
        // onTouchBegan would refuse every later one.
        if (touch == m_trackedTouch) {
            m_trackedTouch = nullptr;
            m_touchStartThumbnail = -1;
        }
        return;
    }
    const int32_t index = thumbnailIndexAt(touch->getLocation());
    // A choice needs the touch to begin and end on the same target, so dragging off a picture
    // picks nothing. The check for 0 or more keeps two misses, both -1, from counting as a match.
    if (m_touchStartThumbnail >= 0 && index == m_touchStartThumbnail) {
        if (index < 3) {
            m_selectedThumbnail = index;
            for (size_t i = 0; i < 3; ++i)
                if (Node* sprite = m_thumbnailSprites[i])
                    setShown(childOf(sprite->getParent(), {PublishPicturesTags::kSelectionMarker}),
                             static_cast<int32_t>(i) == index);
        } else {
            // The capture button leads to the replay. The picture chosen so far stays chosen until
            // yes is pressed there.
            setState(PublishToCapture);
        }
    }
    m_trackedTouch = nullptr;
    m_touchStartThumbnail = -1;
}

void EditorPublishLayer::onTouchCancelled(engine::Touch* touch, void*) {
    // A cancelled touch chooses nothing, but it must be forgotten so that the next one is taken.
    if (touch == m_trackedTouch) {
        m_trackedTouch = nullptr;
        m_touchStartThumbnail = -1;
    }
}

// The back key is also Backspace's release: while the nickname field or the level-name field takes
// the keys, Backspace deletes a character and the flow stays.
void EditorPublishLayer::onSystemKey(int code) {
    const bool typing = (m_nicknameField && m_nicknameField->isAttached()) ||
                        (m_levelNameField && m_levelNameField->isAttached());
    if (code == 1 && !typing)
        onButtonUp(0, kBackButton);
}

void EditorPublishLayer::onButtonUp(int, engine::PadButton button) {
    if (button == kBackButton)
        backPressed(nullptr);
}
