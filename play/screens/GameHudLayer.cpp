/*
 * Builds and runs the layer that lies over a level: pause button, countdown numbers, hints, replay
 * controls, test play counters and the level end overlay. initWithWorld creates the lasting parts,
 * and the countdown label and menus are retained so that they survive being off screen. Methods
 * that show something only set it up; update then grows, fades or times it out frame by frame.
 * m_overlayPhase steers the end overlay: 1 fades it in, 2 fades it out and leads to the intro, 3
 * stops the fading once the credits' turn has come. The editor pointer may be null.
 */
#include "play/screens/GameHudLayer.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/core/input/InputEventQueue.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemSprite.h"
#include "engine/scene/menus/MenuItemToggle.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/node/RGBAProtocol.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/Texture2D.h"
#include "engine/scene/textures/TextureCache.h"
#include "engine/scene/transitions/TransitionFade.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "play/screens/GameScene.h"
#include "play/screens/LevelEndOverlay.h"
#include "play/screens/ScreenOverlays.h"
#include "services/audio/SoundEvents.h"
#include "services/layout/LevelThumbnail.h"
#include "services/layout/ScreenLayout.h"
#include "services/localisation/Localisation.h"
#include "services/util/GameFiles.h"
#include "services/util/GameTables.h"
#include "services/util/LayoutLoading.h"
#include "ui/controls/ControlSlider.h"
#include "ui/controls/Scale9Sprite.h"

#include <algorithm>
#include <cstdio>

namespace {

// Higher than kOverlayZ, so a hint is drawn above the level end overlay.
constexpr int32_t kHintZ = 241;
constexpr int32_t kHintTag = 2147;
constexpr int32_t kOverlayZ = 200;
constexpr double kControllerHintMs = 6000.0;
constexpr double kCheckpointInfoMs = 3000.0;
// The controller button picture of restart-checkpoint-info.ccbi.
constexpr int32_t kCheckpointInfoPictureTag = 1;
// Growth of the scale per second. A number starts at scale 0 and has faded out just short of 8,
// after about 8 / 9.0036 = 0.89 seconds.
constexpr float kCountdownGrowth = 9.003602f;

double hudNowMs() {
    return static_cast<double>(World::nowMs());
}

// Whether the input player's last input came from a keyboard.
bool isKeyboardDevice(int32_t player) {
    // A player without an entry counts as not using a keyboard and is shown the controller
    // pictures.
    const auto& inUse = engine::keyboardInUseByPlayer();
    auto found = inUse.find(player);
    return found != inUse.end() && found->second;
}

// 16 characters are enough for every value: the longest, -2147483648, takes 11 and the closing
// zero.
std::string formatInt(int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%i", value);
    return text;
}

} // namespace

// Returns one shared function object by reference, so a caller can put another way of capturing in
// its place. Until then the call goes to captureLevelThumbnail.
ThumbnailCapture& thumbnailCapture() {
    static ThumbnailCapture capture = [](engine::Node* node, bool flash, bool large) {
        return captureLevelThumbnail(node, flash, large);
    };
    return capture;
}

// ---- the HUD ----

GameHudLayer* GameHudLayer::create(World* world, EditorHud* editor) {
    return engine::initAndAutorelease(new GameHudLayer,
                                      [&](GameHudLayer* h) { return h->initWithWorld(world, editor); });
}

GameHudLayer::~GameHudLayer() {
    // The navigator lets go of its items first: they are nodes of the menus released here.
    clearItems();
    // The label and the menus may be off screen, where no parent would release them, so the layer
    // gives back its own references. The overlay, the controller hint and the checkpoint info are
    // held only as children and need no release here.
    engine::releaseSlot(m_countdownLabel);
    engine::releaseSlot(m_speedSlider);
    for (engine::Node*& hint : m_replayHints) {
        engine::releaseSlot(hint);
    }
    engine::releaseSlot(m_keyMomentsMenu);
    engine::releaseSlot(m_pauseMenu);
    engine::releaseSlot(m_restartMenu);
    engine::releaseSlot(m_screenshotMenu);
    m_joinPanels.clear();
    m_joinedPlayers.clear();
    m_touchDragged.clear();
    m_touchStarts.clear();
}

// A world without level info counts as single-player, so onWorldReset builds no join screen for
// it.
GameMode GameHudLayer::levelMode() const {
    return m_world->levelInfo() ? m_world->levelInfo()->mode() : GameMode::SinglePlayer;
}

bool GameHudLayer::sceneHasAnyOf(std::initializer_list<int32_t> tags) const {
    const engine::Node* scene = m_world->m_scene;
    if (!scene) {
        return false;
    }
    for (int32_t tag : tags) {
        if (scene->findChildByTag(tag)) {
            return true;
        }
    }
    return false;
}

// The HUD's own editor is asked first. Without one the services answer, so the mode is known even
// when no editor was passed to create.
EditorMode GameHudLayer::editorMode() const {
    if (m_editor) {
        return m_editor->mode();
    }
    return WorldServices::currentEditorMode();
}

// Fails without a world, because the other methods use m_world without testing it. If the font or
// the pause picture is missing, an empty label or an empty menu takes its place, since
// showCountdown and setHudShown use both untested.
bool GameHudLayer::initWithWorld(World* world, EditorHud* editor) {
    if (!Layer::init() || !world) {
        return false;
    }
    m_world = world;
    m_editor = editor;
    m_overlayPhase = 0;
    m_axisPeak = 0.0f;
    m_heldSpeedDirection = 0.0f;
    m_overlay = nullptr;
    setTouchMode(kTouchAllAtOnce);
    setTouchEnabled(true);
    setKeypadEnabled(true);
    const engine::Size window = engine::engineWindowSize();
    const float top = window.height;
    const bool single = !world->levelInfo() || world->levelInfo()->mode() == GameMode::SinglePlayer;

    // The countdown label, added by the first number.
    m_countdownLabel = engine::LabelBMFont::create("1", localizedFontFile());
    if (!m_countdownLabel) {
        m_countdownLabel = engine::LabelBMFont::createEmpty();
    }
    // The label is not on the layer yet, so this reference is what keeps it alive until a number
    // is shown.
    m_countdownLabel->retain();
    m_countdownLabel->setColor(engine::Color3B{255, 255, 255});
    m_countdownLabel->setAnchorPoint(engine::Point(0.5f, 0.5f));
    m_countdownLabel->setPosition(engine::Point(window.width * 0.5f, window.height * 0.5f));

    // The pause button, on screen only during an editor test play (setHudShown).
    engine::MenuItemSprite* pauseItem = nullptr;
    engine::Sprite* normal = engine::Sprite::createWithFrameName("UI Assets/pauseButton.png");
    engine::Sprite* selected = engine::Sprite::createWithFrameName("UI Assets/pauseButton.png");
    if (normal && selected) {
        pauseItem = engine::MenuItemSprite::create(
            normal, selected, this, static_cast<engine::MenuSelector>(&GameHudLayer::pausePressed));
    }
    m_pauseMenu = pauseItem ? engine::Menu::createWithItem(pauseItem) : engine::Menu::create();
    m_pauseMenu->retain();
    if (pauseItem) {
        pauseItem->enlargeHitRect(1.0f);
    }
    // In single-player the button sits near the left edge; in other modes it is centred, 50
    // further right in an editor session. For a window 800 wide, x is 28, 400 or 450.
    m_pauseMenu->setAnchorPoint(single ? engine::Point(0.0f, 0.5f) : engine::Point(0.5f, 0.5f));
    const float pauseX = single ? 28.0f : window.width * 0.5f + (world->isEditorSession() ? 50.0f : 0.0f);
    m_pauseMenu->setPosition(engine::Point(pauseX, top - 23.0f));

    // The replay controls and their hints, added when a replay shows them.
    buildReplayControls();

    // The screenshot button of the editor's publish step.
    if (world->isEditorSession() && editorMode() == EditorMode::ValidationPlay) {
        engine::Sprite* shot = engine::Sprite::createWithFrameName("UI Assets/screenshot-icon.png");
        engine::Sprite* shotSelected = engine::Sprite::createWithFrameName("UI Assets/screenshot-icon.png");
        if (shot && shotSelected) {
            engine::MenuItemSprite* item = engine::MenuItemSprite::create(
                shot, shotSelected, this,
                static_cast<engine::MenuSelector>(&GameHudLayer::screenshotPressed));
            if (item) {
                m_screenshotItem = item;
                item->enlargeHitRect(0.5f);
                item->setAnchorPoint(engine::Point(0.5f, 0.5f));
                m_screenshotMenu = engine::Menu::createWithItem(item);
                // The menu is only created and retained here, not added to the layer.
                m_screenshotMenu->retain();
                m_screenshotMenu->setAnchorPoint(engine::Point(0.5f, 0.5f));
                m_screenshotMenu->setPosition(engine::Point(window.width * 0.5f, top - 50.0f));
            }
        }
    }

    // The counter panel of an editor test play: clones, big and sticky avatars.
    if (editor) {
        if (engine::ui::Scale9Sprite* panel = engine::ui::Scale9Sprite::create("editor/9g-bg-1.png")) {
            panel->setContentSize(engine::Size(100.0f, 140.0f));
            panel->setAnchorPoint(engine::Point(1.0f, 1.0f));
            // Anchored at its top right corner, the panel reaches 20 past the window's right edge
            // and 5 past the top, so 80 of its 100 stay in view.
            panel->setPosition(engine::Point(window.width + 20.0f, top + 5.0f));
            addChild(panel);
            m_counterPanel = panel;
            const char* icons[] = {"item-clone.png", "item-big.png", "item-sticky.png"};
            engine::LabelBMFont** counters[] = {&m_cloneCounter, &m_bigCounter, &m_stickyCounter};
            for (int32_t row = 0; row < 3; ++row) {
                // The three rows lie 110, 70 and 30 above the panel's bottom edge.
                const float y = 140.0f - 30.0f - 40.0f * static_cast<float>(row);
                if (engine::Sprite* icon = engine::Sprite::createWithFrameName(icons[row])) {
                    icon->setScale(0.5f);
                    icon->setPosition(engine::Point(50.0f, y));
                    panel->addChild(icon);
                }
                if (engine::LabelBMFont* label = engine::LabelBMFont::create("0", localizedFontFile())) {
                    label->setScale(0.35f);
                    label->setPosition(engine::Point(15.0f, y));
                    label->setColor(engine::Color3B{166, 166, 166});
                    panel->addChild(label);
                    *counters[row] = label;
                }
            }
        }
    }
    scheduleUpdate();
    return true;
}

engine::Node* GameHudLayer::levelEndOverlay() const {
    return m_overlay;
}

// Can be called again with the same value: the menu's parent is checked first, so it is not added
// twice or removed when it is absent.
void GameHudLayer::setHudShown(bool show) {
    // Validation play keeps the pause button away whatever the caller asks for.
    if (m_world->isEditorSession() && editorMode() == EditorMode::ValidationPlay) {
        show = false;
    }
    if (show && m_editor) {
        if (!m_pauseMenu->getParent()) {
            addChild(m_pauseMenu);
        }
    } else if (m_pauseMenu->getParent()) {
        // Removed without cleanup and still retained by the member, the menu can be added again
        // later.
        m_pauseMenu->removeFromParentWithCleanup(false);
    }
}

// Switches between paused and running. During play the change goes through a transition, in other
// states it is made directly with the menu. If a blocking menu is already open, only a pause menu
// reacts, by resuming; other menus are left alone.
void GameHudLayer::pausePressed(engine::Object*) {
    World& world = *m_world;
    if (!world.hasBlockingMenu()) {
        if (world.playState().state() == PlayState::Playing) {
            world.beginPauseTransition(!world.playState().paused());
        } else {
            world.setPausedWithMenu(!world.playState().paused());
        }
        return;
    }
    engine::Node* scene = world.m_scene;
    if (auto* menu = dynamic_cast<PauseResume*>(scene ? scene->findChildByTag(TagPauseMenu) : nullptr)) {
        menu->resume(this);
    }
}

// Replaces the countdown label with a fresh one for n; anything below 1 reads "GO!". If the new
// label cannot be made, the old one stays and no sound is played.
void GameHudLayer::showCountdown(int32_t n) {
    engine::LabelBMFont* old = m_countdownLabel;
    const std::string text = n < 1 ? std::string("GO!") : formatInt(n);
    engine::LabelBMFont* label = engine::LabelBMFont::create(text, localizedFontFile());
    if (!label) {
        return;
    }
    // The new label takes the old one's place, look and tag.
    label->setPosition(old->getPosition());
    label->setScaleXY(old->getScaleX(), old->getScaleY());
    label->setAnchorPoint(old->getAnchorPoint());
    label->setColor(old->getColor());
    label->setTag(old->getTag());
    // The old label is still read after it has left the layer. The member's reference keeps it
    // alive until the release below, which therefore has to come last.
    const int32_t z = old->getZOrder();
    if (old->getParent()) {
        old->removeFromParentWithCleanup(true);
    }
    addChildWithZAndTag(label, z, old->getTag());
    label->retain();
    old->release();
    m_countdownLabel = label;
    // The number starts at nothing and animateCountdown makes it grow.
    label->setScale(0.0f);
    playSoundEvent(n < 1 ? 120 : 121);
}

// Does nothing while no number is on the layer. A pause freezes the number at its present size.
void GameHudLayer::animateCountdown(float dt) {
    engine::LabelBMFont* label = m_countdownLabel;
    if (!label->getParent() || m_world->playState().paused()) {
        return;
    }
    const float scale = label->getScale() + dt * kCountdownGrowth;
    label->setScale(scale);
    // Full opacity up to scale 6, then a straight fall to zero at 8. At scale 7 it is 255 - 127.5
    // = 127.5, stored as 127.
    const float opacity = std::clamp(255.0f - 127.5f * (scale - 6.0f), 0.0f, 255.0f);
    label->setOpacity(static_cast<uint8_t>(opacity));
    // The conversion cuts off fractions, so the label goes as soon as its opacity drops below 1.
    // It stays retained as the pattern for the next number.
    if (label->getOpacity() == 0) {
        label->removeFromParentWithCleanup(false);
    }
}

// Brings the HUD back to its starting look after a reset. A replay that resumes keeps its controls
// as they are; in every other case they get another 2000 ms before their hide time, and the
// children are made opaque again. Without the toggle, key moments are switched off.
void GameHudLayer::onWorldReset(bool resumes) {
    m_world->replay().setKeyMoments(m_keyMomentsToggle && m_keyMomentsToggle->getSelectedIndex() == 1);
    if (!m_world->replay().playing() || !resumes) {
        m_controlsHideTime = hudNowMs() + 2000.0;
        m_showRequest = false;
        if (engine::Array* children = getChildren()) {
            for (engine::Object* child : *children) {
                if (auto* rgba = dynamic_cast<engine::RGBAProtocol*>(child)) {
                    rgba->setOpacity(255);
                }
            }
        }
    }
    if (m_countdownLabel->getParent()) {
        // A number left over from before the reset must not go on growing. The label itself is
        // kept by the member.
        m_countdownLabel->removeFromParentWithCleanup(false);
    }
    if (levelMode() != GameMode::SinglePlayer) {
        buildJoinScreen();
    }
}

// Only starts the fade-in, which fadeLevelEndOverlay carries out. In phase 1 a further call
// changes nothing. An overlay that is still fading out is used again and turns round from its
// present opacity.
void GameHudLayer::showLevelEndOverlay() {
    if (m_overlayPhase == 1) {
        return;
    }
    if (!m_overlay) {
        const bool rerun = m_world->levelInfo() && m_world->levelInfo()->isRerun();
        m_overlay = LevelEndOverlay::create(m_world, !rerun);
        if (!m_overlay) {
            return;
        }
        addChildWithZ(m_overlay, kOverlayZ);
        // Starts fully transparent, so that it does not flash up before the first step of the
        // fade.
        m_overlay->setOverlayOpacity(0);
    }
    if (m_pauseMenu->getParent()) {
        m_pauseMenu->removeFromParentWithCleanup(false);
    }
    m_overlayPhase = 1;
}

bool GameHudLayer::fetchNextLevelFile() {
    return m_overlay && m_overlay->fetchNextLevelFile();
}

// Moves the overlay one step per frame and acts when the fade reaches its end: after phase 2 the
// overlay goes and the intro begins, after phase 1 the next level or the credits follow.
void GameHudLayer::fadeLevelEndOverlay(float dt) {
    if (m_overlayPhase == 2 && !m_overlay) {
        // A start screen without an overlay to fade (the level was started straight away): the
        // fade is over at once, or the world would wait on the start screen for ever.
        m_overlayPhase = 0;
        if (m_world->playState().state() == PlayState::StartScreen) {
            setHudShown(true);
            m_world->setState(PlayState::Intro);
        }
        return;
    }
    if (!m_overlay || (m_overlayPhase != 1 && m_overlayPhase != 2)) {
        return;
    }
    // The opacity changes by 300 a second, so a full fade takes 255 / 300 = 0.85 seconds. The
    // clamp makes it land exactly on 0 or 255, which the tests below compare with.
    const float step = (m_overlayPhase == 1 ? 1.0f : -1.0f) * dt * 300.0f;
    const int32_t opacity = static_cast<int32_t>(
        std::clamp(static_cast<float>(m_overlay->overlayOpacity()) + step, 0.0f, 255.0f));
    m_overlay->setOverlayOpacity(opacity);
    // The layer holds the overlay only as a child, so removal can destroy it. The pointer is
    // cleared at once, before the state change can lead to any use of it.
    if (m_overlayPhase == 2 && opacity == 0) {
        m_overlay->removeFromParentWithCleanup(true);
        m_overlay = nullptr;
        m_overlayPhase = 0;
        setHudShown(true);
        m_world->setState(PlayState::Intro);
        return;
    }
    // A fully visible overlay still waits here, frame after frame, until it reports that it is
    // done.
    if (m_overlayPhase == 1 && opacity == 255 && m_overlay->isDone()) {
        const GameMode mode = m_world->levelInfo() ? m_world->levelInfo()->mode() : GameMode::SinglePlayer;
        // Only a credits level outside multiplayer goes on to the credits. Co-op is let through as
        // well as single-player.
        if (mode == GameMode::Multiplayer || !isCreditsLevel(m_world->levelId())) {
            m_world->setState(PlayState::NextLevel);
            return;
        }
        engine::Scene* credits =
            GameSceneServices::creditsScene ? GameSceneServices::creditsScene(m_world) : nullptr;
        if (credits) {
            engine::Director::instance()->replaceScene(
                engine::TransitionFade::createWithColor(4.0f, credits, engine::Color3B{0, 0, 0}));
        }
        // The fade ignores this phase, so the change of scene is not started again on the
        // following frames.
        m_overlayPhase = 3;
    }
}

void GameHudLayer::update(float dt) {
    // After a stall the step is cut to one frame interval, so fades and the countdown go on from
    // where they were instead of jumping.
    dt = std::min(dt, static_cast<float>(engine::Director::instance()->getFrameInterval()));
    // Hints are timed out only outside a replay; during one the replay controls are updated in
    // their place.
    if (!m_world->replay().playing()) {
        runHintTimeouts();
    } else {
        updateReplayControls(dt);
    }
    animateCountdown(dt);
    pulseJoinTexts(dt);
    if (m_editor && m_editor->mode() == EditorMode::TestPlay) {
        updateTestPlayCounters();
    }
    fadeLevelEndOverlay(dt);
    // Cleared after everything else in the frame has run, so that no peak is carried over into the
    // next one.
    m_axisPeak = 0.0f;
}

// Refreshes the three numbers from the world on every frame of a test play, as long as the
// editor's HUD mode is 0 and the panel could be built. A label that could not be created is passed
// over.
void GameHudLayer::updateTestPlayCounters() {
    if (!m_editor || m_editor->hudMode() != 0 || !m_counterPanel) {
        return;
    }
    // Set on each call because onWorldReset puts the layer's children back to full opacity.
    if (auto* rgba = dynamic_cast<engine::RGBAProtocol*>(m_counterPanel)) {
        rgba->setOpacity(128);
    }
    if (m_cloneCounter) {
        m_cloneCounter->setText(formatInt(m_world->countLivingClones()));
    }
    int32_t big = 0;
    int32_t sticky = 0;
    for (const Player* player : m_world->m_activePlayers) {
        if (player->avatars.empty()) {
            continue;
        }
        // Only the first avatar of each player is read, and a player with none adds nothing.
        const q::GameObject* avatar = player->avatars.front();
        big += m_world->objectValue(avatar, 0);
        // The value is subtracted, so a value of -2 raises the counter by 2.
        sticky -= m_world->objectValue(avatar, 4);
    }
    if (m_bigCounter) {
        m_bigCounter->setText(formatInt(big));
    }
    if (m_stickyCounter) {
        m_stickyCounter->setText(formatInt(sticky));
    }
}

void GameHudLayer::screenshotPressed(engine::Object*) {
    // The picture is taken only in validation play with an editor attached. The editor may still
    // have no publish layer, and then the press has no effect.
    if (!m_world->isEditorSession() || editorMode() != EditorMode::ValidationPlay || !m_editor) {
        return;
    }
    if (EditorPublishPreview* publish = m_editor->publishLayer()) {
        capturePublishPreview(*publish, *m_world);
    }
}

// ---- hints ----

void GameHudLayer::showControllerHint() {
    // If the hint is already showing, it is not built again; the call only restarts its 6000 ms.
    if (!m_controllerHint) {
        const bool keyboard = isKeyboardDevice(0);
        const char* layout = keyboard ? "keyboard-controller-anim.ccbi" : "pc-controller-anim.ccbi";
        // The name is remembered so that removeControllerHint drops the sheet that was loaded,
        // even if the player has changed to another device since.
        m_hintPlist = keyboard ? "controller-keyboard-anim.plist" : "controller-pc-anim.plist";
        engine::SpriteFrameCache::instance()->addFramesFromFile(m_hintPlist);
        engine::TextureCache::instance()->loadTexture(plistTextureFileName(m_hintPlist));
        engine::Node* hint = loadLayoutFile(layout, this);
        if (!hint) {
            // Without its layout the hint stays away, and so does its sheet.
            engine::SpriteFrameCache::instance()->removeFramesFromFile(m_hintPlist);
            engine::TextureCache::instance()->removeTextureForKey(plistTextureFileName(m_hintPlist).c_str());
            return;
        }
        hint->setPosition(engine::Point(engine::engineWindowSize().width - 120.0f, 130.0f));
        addChildWithZAndTag(hint, kHintZ, kHintTag);
        m_controllerHint = hint;
    }
    m_controllerHintTime = hudNowMs();
}

void GameHudLayer::showRestartCheckpointInfo() {
    // The controller hint has precedence: while it is up, this one is neither built nor extended.
    if (m_controllerHint) {
        return;
    }
    if (!m_checkpointInfo) {
        engine::Node* info = loadLayoutFile("restart-checkpoint-info.ccbi", this);
        if (!info) {
            return;
        }
        // The picture is chosen when the hint is built, from the device last used. Calls made
        // while it shows only restart its 3000 ms.
        const char* frameName = isKeyboardDevice(m_world->m_lastInputPlayer)
                                    ? "UI Assets/controller-pc-r.png"
                                    : "UI Assets/controller-xbox-3.png";
        auto* picture = dynamic_cast<engine::Sprite*>(info->findChildByTag(kCheckpointInfoPictureTag));
        engine::SpriteFrame* frame = engine::SpriteFrameCache::instance()->findFrame(frameName);
        if (picture && frame) {
            picture->setDisplayFrame(frame);
        }
        info->setPosition(engine::Point(engine::engineWindowSize().width - 20.0f, 20.0f));
        addChildWithZAndTag(info, kHintZ, kHintTag);
        m_checkpointInfo = info;
    }
    m_checkpointInfoTime = hudNowMs();
}

// The caller must make sure that a hint exists. The hint leaves the layer before its frames and
// texture are dropped from the caches.
void GameHudLayer::removeControllerHint() {
    m_controllerHint->removeFromParentWithCleanup(true);
    m_controllerHint = nullptr;
    engine::SpriteFrameCache::instance()->removeFramesFromFile(m_hintPlist);
    engine::TextureCache::instance()->removeTextureForKey(plistTextureFileName(m_hintPlist).c_str());
}

void GameHudLayer::runHintTimeouts() {
    const double now = hudNowMs();
    // Both times are in milliseconds. A hint shown at 10000 goes on the first update after 16000.
    if (m_controllerHint && now > m_controllerHintTime + kControllerHintMs) {
        removeControllerHint();
    }
    if (m_checkpointInfo && now > m_checkpointInfoTime + kCheckpointInfoMs) {
        m_checkpointInfo->removeFromParentWithCleanup(true);
        m_checkpointInfo = nullptr;
    }
}

// ---- the publish preview and the outlined label ----

void capturePublishPreview(EditorPublishPreview& layer, World& world) {
    // Works only while the capture step is active and its animation has come to rest, so a press
    // at another moment leaves the pictures as they are.
    if (!layer.captureStepActive() || !layer.animatorIdle()) {
        return;
    }
    // Earlier pictures are given up first, so a failed capture cannot leave an old pair behind.
    layer.setCaptures(nullptr, nullptr);
    engine::Node* source = dynamic_cast<engine::Node*>(world.m_renderLayer);
    // The flash of the normal picture stays on the running scene while it fades, and no picture is
    // taken while a flash shows: the large one goes first.
    engine::Image* large = thumbnailCapture()(source, false, true);
    engine::Image* normal = thumbnailCapture()(source, true, false);
    // The captures are ours; the layer retains what it keeps.
    for (engine::Image* image : {large, normal}) {
        if (image) {
            image->autorelease();
        }
    }
    layer.setCaptures(normal, large);
    // Both pictures are needed. If one is missing, no preview is shown and the world is not paused
    // here.
    if (!normal || !large) {
        return;
    }
    // Created with a reference of our own, which the release at the end gives back; a preview
    // sprite keeps the texture alive by itself.
    auto* texture = new engine::Texture2D();
    if (texture->initWithImage(normal)) {
        engine::Node* holder =
            layer.node() ? layer.node()->findChildByTag(EditorPublishPreview::kCaptureScreenTag) : nullptr;
        if (holder) {
            engine::Node* frame = holder->findChildByTag(EditorPublishPreview::kPreviewFrameTag);
            engine::Node* pictures =
                frame ? frame->findChildByTag(EditorPublishPreview::kPictureHolderTag) : nullptr;
            // The picture holder is looked up through the frame, so when it is found the frame
            // exists too. Its old content goes first, so previews do not pile up.
            if (pictures) {
                pictures->removeAllChildrenWithCleanup(true);
                if (engine::Sprite* preview = engine::Sprite::createWithTexture(texture)) {
                    const engine::Size size = frame->getContentSize();
                    preview->setPosition(engine::Point(size.width * 0.5f, size.height * 0.5f));
                    // 0.83 of the fitting scale leaves a margin between the picture and its frame.
                    preview->setScale(fitScale(preview, frame) * 0.83f);
                    pictures->addChild(preview);
                    addPlayerFrames(preview, 0.0f);
                }
            }
            layer.startInAnimation();
        }
    }
    texture->release();
    // Pausing comes after the captures. A world that is already paused is not paused a second
    // time.
    if (!world.playState().paused()) {
        world.setPaused(true);
    }
}

// Draws the text five times around the parent's origin: four shifted copies in the outline colour
// and the text itself in the middle. The opacity runs from 0 to 1, so 0.5 becomes 127. Without a
// parent nothing happens.
void addOutlinedLabel(engine::Node* parent, const std::string& text, const engine::Color3B& colour,
                      const engine::Color3B& outlineColour, float outline, float opacity, float scale,
                      float maxWidth, bool topAnchored) {
    if (!parent) {
        return;
    }
    const char* font = "font.fnt";
    // These languages have their own font files; all others use the common one.
    switch (currentLanguage) {
    case 6:
        font = "font-cn.fnt";
        break;
    case 7:
        font = "font-jp.fnt";
        break;
    case 8:
        font = "font-kr.fnt";
        break;
    case 9:
        font = "font-ru.fnt";
        break;
    default:
        break;
    }
    // The outline grows with the text: the join prompt's 2.0 at scale 0.65 shifts the copies by
    // 1.3 along each axis.
    const float o = outline * scale;
    const engine::Point offsets[] = {{-o, o}, {o, o}, {-o, -o}, {o, -o}, {0.0f, 0.0f}};
    const auto alpha = static_cast<uint8_t>(opacity * 255.0f);
    // The order matters: the copies share one z order, so the coloured text has to be added last
    // to lie on top of its outline.
    for (int32_t i = 0; i < 5; ++i) {
        engine::LabelBMFont* label = engine::LabelBMFont::create(text, font);
        if (!label) {
            return;
        }
        label->setAlignment(1);
        if (topAnchored) {
            label->setAnchorPoint(engine::Point(0.5f, 1.0f));
        }
        label->setColor(i < 4 ? outlineColour : colour);
        label->setOpacity(alpha);
        label->setPosition(offsets[i]);
        const float width = label->getContentSize().width;
        // The limit is compared with the unscaled width. A text 400 wide with a limit of 200 and
        // scale 0.65 gets 0.65 * 200 / 400 = 0.325. The test for a positive width keeps an empty
        // text from a division by zero.
        label->setScale(width > maxWidth && width > 0.0f ? scale * maxWidth / width : scale);
        // Only the first copy has the tag, so that a caller can find one label to measure, as
        // buildJoinPanel does for the height.
        if (i == 0) {
            parent->addChildWithZAndTag(label, 0, kOutlinedLabelTag);
        } else {
            parent->addChild(label);
        }
    }
}
