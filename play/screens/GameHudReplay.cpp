// The HUD's replay controls: the speed slider with its play/pause thumb, the key-moments toggle, the
// restart button and the four hints, their fade, and what touches, pad buttons, the stick and the
// triggers do to the replay.
#include "play/screens/GameHudLayer.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/core/containers/Set.h"
#include "engine/core/input/Touch.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemSprite.h"
#include "engine/scene/menus/MenuItemToggle.h"
#include "engine/scene/node/RGBAProtocol.h"
#include "engine/scene/sprites/Sprite.h"
#include "game/world/core/World.h"
#include "play/screens/GameInputLayer.h"
#include "services/audio/SoundEvents.h"
#include "services/gamedata/GameData.h"
#include "services/layout/ScreenLayout.h"
#include "services/localisation/Localisation.h"
#include "ui/controls/ControlSlider.h"

#include <algorithm>
#include <cmath>

namespace {

// Steers a replay's speed and playback from touches, pad buttons, stick and triggers, and fades
// the controls drawn over it. buildReplayControls creates the controls without attaching them;
// setReplayControlsShown attaches or detaches them and rebuilds the pad navigation, so the build
// has to come first. The input handlers leave m_showRequest and a speed target behind, and
// updateReplayControls turns these into opacity and slider movement once per call, then clears the
// request. The slider's value is what replaySpeedChanged derives the replay speed from. The same
// touch and pad handlers also let players join from the join screen.
constexpr float kSliderResetValue = 0.5f;
constexpr double kControlsShownMs = 2000.0;
// In the units of the touch location. Movement up to and including this distance from the start
// still counts as a tap.
constexpr float kDragThreshold = 10.0f;
// The finger travel that covers the slider's whole range of 0 to 1: a drag of 40 points changes
// the value by 0.1.
constexpr float kDragPointsPerRange = 400.0f;

const char* const kPauseThumb = "UI Assets/replay-pause.png";
const char* const kPlayThumb = "UI Assets/replay-play.png";

// A sprite of the frame, or an empty sprite when the sheet lacks it (the controls still work).
engine::Sprite* frameSprite(const char* frame) {
    engine::Sprite* sprite = engine::Sprite::createWithFrameName(frame);
    return sprite ? sprite : engine::Sprite::create();
}

// The second value when it is larger in magnitude than the first, else the first.
float largerInMagnitude(float first, float second) {
    return std::fabs(second) > std::fabs(first) ? second : first;
}

// Returns the node with one reference held by the caller, so a hint survives being taken off the
// HUD. The outline width of 4 is multiplied by the scale: a hint at scale 0.39 gets an outline
// offset of 1.56.
engine::Node* hintNode(const engine::Point& position, const char* key, float scale, float maxWidth,
                       bool top) {
    engine::Node* node = engine::Node::create();
    node->retain();
    node->setPosition(position);
    addOutlinedLabel(node, localizedText(key), engine::Color3B{255, 255, 255}, engine::Color3B{0, 0, 0}, 4.0f,
                     1.0f, scale, maxWidth, top);
    return node;
}

// Changes nothing when there is no GameData instance. It sets just the flag; pausing the world is
// a separate call that the callers make next to this one.
void setSoundPaused(bool paused) {
    if (GameData* data = GameData::instance()) {
        data->playPaused = paused;
    }
}

} // namespace

// Nothing is added to the HUD here. The slider, the two menus and the hints are retained because
// they spend time without a parent, and the show, hide and icon methods use these pointers without
// a null check.
void GameHudLayer::buildReplayControls() {
    const engine::Size window = engine::engineWindowSize();

    m_speedSlider = engine::ui::ControlSlider::create(frameSprite("UI Assets/sliderBackground.png"),
                                                      frameSprite("UI Assets/sliderBackground.png"),
                                                      frameSprite(kPauseThumb));
    m_speedSlider->retain();
    m_speedSlider->setMinimumValue(0.0f);
    m_speedSlider->setMaximumValue(1.0f);
    m_speedSlider->setMinimumAllowedValue(0.0f);
    m_speedSlider->setMaximumAllowedValue(1.0f);
    m_speedSlider->setValue(kSliderResetValue);
    m_speedSlider->setAnchorPoint(engine::Point(0.5f, 0.0f));
    m_speedSlider->setPosition(engine::Point(window.width * 0.5f, 20.0f));
    // Registered after the initial setValue, so building the slider cannot call
    // replaySpeedChanged.
    m_speedSlider->addTargetWithActionForControlEvents(
        this, static_cast<engine::ui::ControlHandler>(&GameHudLayer::replaySpeedChanged),
        engine::ui::ControlEventValueChanged);

    // The key-moments toggle: index 0 off in its own colours, index 1 on, darkened.
    engine::MenuItemSprite* items[2] = {};
    for (int32_t i = 0; i < 2; ++i) {
        engine::Sprite* normal = frameSprite("UI Assets/highlightReplayButtonOn.png");
        engine::Sprite* selected = frameSprite("UI Assets/highlightReplayButtonOn.png");
        if (i == 1) {
            normal->setColor(engine::Color3B{64, 64, 64});
            selected->setColor(engine::Color3B{64, 64, 64});
        }
        // The two faces have no target of their own; the toggle that holds them carries the
        // handler.
        items[i] = engine::MenuItemSprite::create(normal, selected, nullptr, nullptr);
        items[i]->setTag(i);
        items[i]->enlargeHitRect(0.3f);
    }
    // The order of the items matters: keyMomentsToggled reads the selected index as the state, 0
    // for off and 1 for on.
    m_keyMomentsToggle = engine::MenuItemToggle::createWithItems(
        this, static_cast<engine::MenuSelector>(&GameHudLayer::keyMomentsToggled), items[0], items[1],
        nullptr);
    m_keyMomentsToggle->setAnchorPoint(engine::Point(0.5f, 0.5f));
    m_keyMomentsMenu = engine::Menu::createWithItem(m_keyMomentsToggle);
    m_keyMomentsMenu->retain();
    m_keyMomentsMenu->setAnchorPoint(engine::Point(0.5f, 0.5f));
    m_keyMomentsMenu->setPosition(engine::Point(safeAreaRight() - 180.0f, safeAreaTop() - 50.0f));

    engine::MenuItemSprite* restart = engine::MenuItemSprite::create(
        frameSprite("UI Assets/restart-icon.png"), frameSprite("UI Assets/restart-icon.png"), this,
        static_cast<engine::MenuSelector>(&GameHudLayer::restartReplayPressed));
    restart->enlargeHitRect(0.5f);
    restart->setAnchorPoint(engine::Point(0.5f, 0.5f));
    // Not retained by itself: the item lives as a child of the retained menu. The same holds for
    // the key-moments toggle.
    m_restartItem = restart;
    m_restartMenu = engine::Menu::createWithItem(restart);
    m_restartMenu->retain();
    m_restartMenu->setAnchorPoint(engine::Point(0.5f, 0.5f));
    m_restartMenu->setPosition(engine::Point(safeAreaRight() - 50.0f, safeAreaTop() - 50.0f));

    // The hints take their places from the menus and the slider, so those must be positioned
    // first. The menus sit 50 under the safe area's top and their hints 100 under it; the slide
    // hint is at y 20 + 100 = 120.
    const engine::Point below(0.0f, 50.0f);
    m_replayHints[0] = hintNode(engine::Point(window.width * 0.5f, window.height * 0.5f),
                                "REPLAY_PRESS_TO_START", 1.0f, window.width * 0.9f, false);
    // The limit is multiplied by the scale: this text is shrunk once it is wider than 0.39 × 240 =
    // 93.6 points.
    m_replayHints[1] =
        hintNode(m_keyMomentsMenu->getPosition() - below, "REPLAY_KEY_MOMENTS", 0.39f, 240.0f, true);
    m_replayHints[2] = hintNode(m_speedSlider->getPosition() + engine::Point(0.0f, 100.0f), "REPLAY_SLIDE",
                                0.48f, window.width * 0.9f, false);
    m_replayHints[3] = hintNode(m_restartMenu->getPosition() - below, "REPLAY_RESTART", 0.39f, 230.0f, true);
}

// Showing can be repeated while the controls are already attached: the children are added once,
// but the slider, the speed input and the pad navigation start afresh. Hiding detaches whatever
// has a parent and keeps the objects for the next time.
void GameHudLayer::setReplayControlsShown(bool show) {
    if (!show) {
        m_speedVelocity = 0.0f;
        clearItems();
        // The normal HUD comes back only if neither the result layer nor the level-end overlay is
        // up.
        if (!sceneHasAnyOf({TagResultLayer}) && !m_overlay) {
            setHudShown(true);
        }
        std::vector<engine::Node*> elements = {m_speedSlider, m_keyMomentsMenu, m_restartMenu};
        elements.insert(elements.end(), m_replayHints.begin(), m_replayHints.end());
        if (m_screenshotMenu) {
            elements.push_back(m_screenshotMenu);
        }
        for (engine::Node* element : elements) {
            if (element->getParent()) {
                // Without cleanup, because the retained nodes are attached again later and have to
                // keep their actions and callbacks.
                element->removeFromParentWithCleanup(false);
            }
        }
        return;
    }
    // The slider's parent stands for the whole group, as the controls are added and removed
    // together.
    if (!m_speedSlider->getParent()) {
        addChild(m_speedSlider);
        addChild(m_keyMomentsMenu);
        addChild(m_restartMenu);
        if (m_screenshotMenu) {
            addChild(m_screenshotMenu);
        }
        for (size_t hint : {0u, 1u, 3u, 2u}) {
            addChild(m_replayHints[hint]);
        }
    }
    setHudShown(false);
    setControlButtonsVisible(true);
    m_speedSlider->setValue(kSliderResetValue);
    // The items of an earlier showing go first, so the registrations below do not pile up on them.
    clearItems();
    m_speedVelocity = 0.0f;
    m_speedTarget = 0.0f;
    // Undoes the lock that exitReplay sets; while it is set, onSystemKey ignores the back key.
    locked = false;

    engine::Node* thumb = m_speedSlider->getThumbSprite();
    addItem(thumb, kThumbItem, 0.0f, thumb->getScale());
    addItem(m_restartItem, kRestartItem, 0.0f, m_restartItem->getScale());
    addItem(m_keyMomentsToggle, kKeyMomentsItem, 0.0f, m_keyMomentsToggle->getScale());
    // Only the starting link: onButtonDown redirects it to the item from which the focus last came
    // down.
    addLink(thumb, kLinkMove, kKeyUp, m_keyMomentsToggle);
    addLink(m_restartItem, kLinkMove, kKeyDown, thumb);
    addLink(m_restartItem, kLinkMove, kKeyLeft, m_keyMomentsToggle);
    addLink(m_restartItem, kLinkActivate, kKeyActivate, nullptr);
    addLink(m_keyMomentsToggle, kLinkMove, kKeyDown, thumb);
    addLink(m_keyMomentsToggle, kLinkMove, kKeyRight, m_restartItem);
    addLink(m_keyMomentsToggle, kLinkActivate, kKeyActivate, nullptr);
    // The screenshot item can be null, and it joins the navigation only in an editor session's
    // validation play. It sits to the left of the key-moments toggle.
    if (m_screenshotItem && m_world->isEditorSession() && editorMode() == EditorMode::ValidationPlay) {
        addItem(m_screenshotItem, kScreenshotItem, 0.0f, m_screenshotItem->getScale());
        addLink(m_keyMomentsToggle, kLinkMove, kKeyLeft, m_screenshotItem);
        addLink(m_screenshotItem, kLinkMove, kKeyDown, thumb);
        addLink(m_screenshotItem, kLinkMove, kKeyRight, m_keyMomentsToggle);
        addLink(m_screenshotItem, kLinkActivate, kKeyActivate, nullptr);
    }
    focusItem(m_restartItem);
    // Swaps in a new thumb sprite and moves the focus to it, so the thumb has the focus on return.
    // This has to follow the addItem calls, since the swap carries over the navigation only for a
    // registered thumb.
    setReplayPlayingIcon(true);
}

// The thumb pictures the current state: the pause frame while paused, the play frame while
// running. Each call makes a new sprite, so the pad navigation, which refers to nodes, has to be
// moved to it as well. Does nothing while the controls are detached.
void GameHudLayer::setReplayPlayingIcon(bool paused) {
    if (!m_speedSlider->getParent()) {
        return;
    }
    engine::Sprite* thumb = frameSprite(paused ? kPauseThumb : kPlayThumb);
    engine::Node* old = m_speedSlider->getThumbSprite();
    // Done before the slider gets its new thumb, while getThumbSprite still returns the registered
    // node.
    if (old && isItem(old)) {
        replaceItemNode(old, thumb);
        focusItem(thumb);
        for (engine::Node* item :
             {static_cast<engine::Node*>(m_restartItem), static_cast<engine::Node*>(m_keyMomentsToggle),
              static_cast<engine::Node*>(m_screenshotItem)}) {
            if (item && isItem(item)) {
                // The down links of the neighbours still name the old sprite and must be pointed
                // at the new one. The screenshot item may be null or unregistered, hence the
                // check.
                setLink(item, kLinkMove, kKeyDown, thumb);
            }
        }
    }
    m_speedSlider->replaceThumbSprite(thumb);
}

// Affects the four hints alone; the slider and the menus keep their visibility and are hidden
// through opacity or by detaching.
void GameHudLayer::setControlButtonsVisible(bool visible) {
    for (engine::Node* hint : m_replayHints) {
        hint->setVisible(visible);
    }
}

void GameHudLayer::replaySpeedChanged(engine::Object*, uint32_t) {
    // In the Done state updateReplayControls sets the speed to 1 on each call, so slider changes
    // are ignored here.
    if (m_world->playState().state() == PlayState::Done) {
        return;
    }
    const float v = m_speedSlider->getValue();
    // The cube gives fine control at low speeds: 0.25 gives 0.125, the reset value 0.5 gives
    // exactly 1, and 1 gives 8. At 0 the speed is 0.
    m_world->replay().setSpeed(8.0f * v * v * v);
    if (m_world->replay().playing()) {
        m_showRequest = true;
    }
}

void GameHudLayer::keyMomentsToggled(engine::Object* sender) {
    // Once faded out, the menu still receives input. The first press then only brings the controls
    // back and leaves the setting alone.
    if (m_keyMomentsMenu->getOpacity() == 0) {
        m_showRequest = true;
        return;
    }
    uint32_t index = m_keyMomentsToggle->getSelectedIndex();
    // A null sender marks a call from onPadItemActivated. With a touch the toggle has already
    // switched, so its index is the new state.
    if (!sender) {
        // The pad: the item has not advanced by itself.
        index = index == 1 ? 0 : 1;
        m_keyMomentsToggle->setSelectedIndex(index);
    }
    m_world->replay().setKeyMoments(index == 1);
}

void GameHudLayer::restartReplayPressed(engine::Object*) {
    // As with the key-moments toggle, a press on the faded button reveals the controls instead of
    // restarting.
    if (m_restartMenu->getOpacity() == 0) {
        m_showRequest = true;
        return;
    }
    World& world = *m_world;
    if (world.replay().endFastForward()) {
        // Back to 60 frames a second when a fast forward was ended, before the world is reset.
        engine::Director::instance()->setFrameInterval(1.0 / 60.0);
    }
    world.reset(ResetReplay);
}

// Pauses a running replay, starts one that is Ready, or resumes a paused one that still has data.
// In other cases, such as a paused replay at its end, it changes nothing. Ready is tested before
// the paused case, so a Ready world is started even if it is paused.
void GameHudLayer::toggleReplayPlayback() {
    World& world = *m_world;
    const PlayState state = world.playState().state();
    if (!world.playState().paused() && state == PlayState::Playing) {
        world.setPaused(true);
        setSoundPaused(true);
    } else if (state == PlayState::Ready) {
        // A multiplayer or co-op replay waits for no countdown.
        if (levelMode() != GameMode::SinglePlayer) {
            world.playState().endCountdown();
            world.resetAvatarMoods();
        }
        world.setState(PlayState::Playing);
        return;
    } else if (world.playState().paused() && world.replayHasDataLeft()) {
        world.setPaused(false);
        // Resuming during the intro leaves the sound flag as it is.
        if (state != PlayState::Intro && state != PlayState::Ready) {
            setSoundPaused(false);
        }
    } else {
        return;
    }
    if (!world.playState().paused() && !world.replay().playing()) {
        setHudShown(true);
    }
    if (world.replay().playing()) {
        setReplayPlayingIcon(world.playState().paused());
        // The hints go once the user has paused or resumed; setReplayControlsShown brings them
        // back for the next showing.
        setControlButtonsVisible(false);
    }
}

// Leaves the replay for the editor or for the result layer. The controls are hidden before the
// result layer is shown, because setReplayControlsShown looks for that layer when it decides
// whether to bring the HUD back.
void GameHudLayer::exitReplay() {
    World& world = *m_world;
    if (world.m_editor && WorldServices::finishTestPlay) {
        // The editor ends its test play (it removes this HUD, kept alive until the frame ends).
        WorldServices::finishTestPlay();
        return;
    }
    if (world.replay().endFastForward()) {
        engine::Director::instance()->setFrameInterval(1.0 / 60.0);
    }
    setReplayControlsShown(false);
    // Set after hiding, so that another back key cannot leave the replay twice; the next showing
    // of the controls unlocks it.
    locked = true;
    clearItems();
    // The world has to stand still behind the result layer; one that is already paused is left as
    // it is.
    if (!world.playState().paused()) {
        world.setPaused(true);
        setSoundPaused(true);
    }
    world.showResultLayer(false);
}

// The thumb has no case here because onButtonDown handles its activation before the navigation
// sees the key. The null senders tell keyMomentsToggled that the press came from the pad.
void GameHudLayer::onPadItemActivated(int tag, engine::PadButton) {
    switch (tag) {
    case kRestartItem:
        restartReplayPressed(nullptr);
        break;
    case kKeyMomentsItem:
        keyMomentsToggled(nullptr);
        break;
    case kScreenshotItem:
        screenshotPressed(nullptr);
        break;
    default:
        break;
    }
}

// ---- touches ----

void GameHudLayer::onTouchesBegan(engine::Set* touches, void*) {
    if (m_world->replay().playing()) {
        m_showRequest = true;
        setReplayPlayingIcon(m_world->playState().paused());
    }
    for (engine::Object* object : *touches) {
        auto* touch = static_cast<engine::Touch*>(object);
        const engine::Point point = touch->getLocation();
        // Joining first: a touch inside a touch player's panel.
        for (auto& [player, entry] : m_joinPanels) {
            // A touch joins a player only if the panel is still shown, the player has no device,
            // none of the listed layers is in the scene, no input player is mapped to that index,
            // and the point lies in the panel's window rectangle.
            if (!entry.node || !player->hasNoDevice() || sceneHasAnyOf({4, 17, 23, 18}) ||
                std::find(inputPlayerMap.begin(), inputPlayerMap.end(), player->index) !=
                    inputPlayerMap.end() ||
                !entry.rect.containsPoint(point)) {
                continue;
            }
            removeJoinPanel(entry);
            markPlayerJoined(player);
            // One sound event per player index: 122 for index 0 up to 125 for index 3.
            playSoundEvent(122 + player->index);
        }
        m_touchStarts[touch] = point;
        m_touchDragged[touch] = false;
    }
}

void GameHudLayer::onTouchesMoved(engine::Set* touches, void*) {
    if (!m_world->replay().playing() || sceneHasAnyOf({4, 17, 23, 18, 5})) {
        return;
    }
    for (engine::Object* object : *touches) {
        auto* touch = static_cast<engine::Touch*>(object);
        auto start = m_touchStarts.find(touch);
        // A touch whose start was not recorded by onTouchesBegan cannot be measured and is
        // ignored.
        if (start == m_touchStarts.end()) {
            continue;
        }
        const engine::Point point = touch->getLocation();
        // The flag is never taken back during the touch: a finger that moves 12 points away and
        // returns is still dragging. A move of 6 across and 9 up is about 10.8 and is enough.
        if (std::hypot(point.x - start->second.x, point.y - start->second.y) > kDragThreshold) {
            m_touchDragged[touch] = true;
        }
        if (m_touchDragged[touch]) {
            // Horizontal movement since the previous event, not since the start, so the slider
            // follows the finger in steps and does not jump by the distance covered before the
            // threshold.
            const float dx = point.x - touch->getPreviousLocation().x;
            m_speedSlider->setValue(m_speedSlider->getValue() + dx / kDragPointsPerRange);
        }
    }
}

void GameHudLayer::onTouchesEnded(engine::Set* touches, void*) {
    m_showRequest = false;
    // One dragged touch among those that ended is enough to make the event no tap. Several
    // undragged touches ending together toggle playback once.
    bool tap = true;
    for (engine::Object* object : *touches) {
        auto* touch = static_cast<engine::Touch*>(object);
        m_touchStarts.erase(touch);
        auto dragged = m_touchDragged.find(touch);
        if (dragged != m_touchDragged.end()) {
            if (dragged->second) {
                tap = false;
            }
            m_touchDragged.erase(dragged);
        }
    }
    if (m_world->replay().playing() && tap) {
        toggleReplayPlayback();
        setReplayPlayingIcon(m_world->playState().paused());
    }
}

// Forgets the touches without treating them as taps, so a cancelled touch does not pause or resume
// the replay.
void GameHudLayer::onTouchesCancelled(engine::Set* touches, void*) {
    for (engine::Object* object : *touches) {
        auto* touch = static_cast<engine::Touch*>(object);
        m_touchStarts.erase(touch);
        m_touchDragged.erase(touch);
    }
}

// ---- the keypad ----

void GameHudLayer::onSystemKey(int code) {
    // Code 1 is the back key; onButtonDown passes it for the pad's back button too.
    if (code == 1 && m_world->replay().playing() && !locked && !sceneHasAnyOf({TagResultLayer})) {
        exitReplay();
    }
}

void GameHudLayer::onButtonDown(int player, engine::PadButton button) {
    if (!m_world->replay().playing()) {
        if (button == engine::PadButton::A) {
            joinByInputPlayer(player);
        }
        return;
    }
    m_showRequest = true;
    if (button == engine::PadButton::X) {
        // Back to the middle of the slider, which is normal speed.
        m_speedSlider->setValue(kSliderResetValue);
    }
    engine::Node* thumb = m_speedSlider->getThumbSprite();
    // While the thumb has the focus, left and right change the speed instead of moving the focus,
    // and activate toggles playback. These cases return before handlePadKey.
    if (thumb && focusedItem() == thumb) {
        if (button == kKeyLeft || button == kKeyRight) {
            m_heldSpeedDirection = button == kKeyLeft ? -1.0f : 1.0f;
            m_speedTarget = largerInMagnitude(m_heldSpeedDirection, m_axisPeak);
            m_speedResponse = 1.0f;
            return;
        }
        if (button == kKeyActivate) {
            toggleReplayPlayback();
            setReplayPlayingIcon(m_world->playState().paused());
            return;
        }
    }
    if (button == kKeyBack) {
        onSystemKey(1);
        return;
    }
    // Read before handlePadKey moves the focus, to know where a move down to the thumb started.
    engine::Node* before = focusedItem();
    handlePadKey(player, button);
    // Up from the thumb goes back where the focus came down from.
    thumb = m_speedSlider->getThumbSprite();
    if (button == kKeyDown && thumb && before != thumb && focusedItem() == thumb) {
        // For example, going down from the restart item makes up return to it, although the thumb
        // was first linked to the key-moments toggle.
        setLink(thumb, kLinkMove, kKeyUp, before);
    }
}

void GameHudLayer::onButtonUp(int, engine::PadButton button) {
    if (!m_world->replay().playing() || (button != kKeyLeft && button != kKeyRight)) {
        return;
    }
    m_heldSpeedDirection = 0.0f;
    // Letting go leaves the trigger or stick in charge, if it has a value. The higher response
    // makes the slider stop quickly: at 60 frames a second the velocity closes a third of the gap
    // per frame, against a sixtieth while the key is held.
    m_speedTarget = m_axisPeak;
    m_speedResponse = 20.0f;
}

// A value replaces the peak only if it is larger in magnitude: after 0.4, a value of -0.7 wins,
// and a later 0.5 leaves -0.7. On a tie the first argument stays, so a held -1 beats a peak of 1.
void GameHudLayer::takeSpeedInput(float value) {
    m_axisPeak = largerInMagnitude(m_axisPeak, value);
    m_speedTarget = largerInMagnitude(m_heldSpeedDirection, m_axisPeak);
}

void GameHudLayer::onAxisMoved(int player, int axis, float x, float y) {
    if (!m_world->replay().playing()) {
        // The trigger joins a player only beyond half its travel, and only while no replay plays.
        if (axis == 8 && x > 0.5f) {
            joinByInputPlayer(player);
        }
        return;
    }
    if (axis == 8 || axis == 9) {
        // Axis 8 speeds the replay up; axis 9 is negated and slows it down.
        takeSpeedInput(axis == 8 ? x : -x);
    } else if (axis == 10 && focusedItem() && focusedItem() == m_speedSlider->getThumbSprite()) {
        takeSpeedInput(x);
        // The horizontal part of the stick drives the speed, so only the vertical part goes on as
        // button presses. That way the stick can still move the focus off the thumb.
        engine::ui::padAxisToButtons(this, player, y);
    } else {
        return;
    }
    // Within this dead zone the input counts as released: the slider settles quickly and the
    // controls are not kept visible, so small stick drift cannot stop them from fading.
    if (m_speedTarget > -0.1f && m_speedTarget < 0.1f) {
        m_speedResponse = 20.0f;
    } else {
        m_speedResponse = 1.0f;
        m_showRequest = true;
    }
}

// ---- the frame ----

void GameHudLayer::setControlsOpacity(uint8_t opacity) {
    if (engine::Array* children = getChildren()) {
        for (engine::Object* child : *children) {
            if (child == m_countdownLabel) {
                continue;
            }
            if (auto* rgba = dynamic_cast<engine::RGBAProtocol*>(child)) {
                rgba->setOpacity(opacity);
            }
        }
    }
    m_speedSlider->setOpacity(opacity);
}

void GameHudLayer::updateReplayControls(float dt) {
    World& world = *m_world;
    const PlayState state = world.playState().state();
    if (state == PlayState::Done) {
        world.replay().setSpeed(1.0f);
    }
    const double now = static_cast<double>(World::nowMs());
    const bool playing = state == PlayState::Playing || state == PlayState::Dying ||
                         state == PlayState::RestartFade || state == PlayState::CheckpointSkip ||
                         state == PlayState::ModalPopup;
    // Standing still keeps the controls visible. A paused world does not count while a skip is in
    // progress; states outside the list above, such as Intro or Ready, do.
    const bool standsStill =
        (world.playState().paused() && !world.skipInProgress()) || state == PlayState::Done || !playing;
    // In multiplayer the controls may fade once the countdown has dropped below 3, even though
    // play has not begun, unless the world is paused.
    const bool waiting = levelMode() != GameMode::Multiplayer || world.playState().countdown() >= 3.0f ||
                         world.playState().paused();
    if (m_showRequest || (standsStill && waiting)) {
        m_controlsHideTime = now + kControlsShownMs;
    }
    // Opaque for the first second, then fading over the next: with 2000 ms left the value is 510,
    // clamped to 255; with 500 ms left it is 127. Past the hide time it is clamped to 0.
    const double opacity = std::clamp(std::trunc((m_controlsHideTime - now) / 1000.0 * 255.0), 0.0, 255.0);
    setControlsOpacity(static_cast<uint8_t>(opacity));
    updateHighlights(dt);
    if (m_speedTarget != 0.0f || m_speedVelocity != 0.0f) {
        // Moves the velocity towards the target by a share of the gap. The cap at 1 keeps a long
        // frame from overshooting: a response of 20 with dt 0.1 would give 2.
        m_speedVelocity += (m_speedTarget - m_speedVelocity) * std::min(m_speedResponse * dt, 1.0f);
        // At full velocity the slider moves 1.5 per second: a frame of 1/60 s takes it from 0.5 to
        // 0.525, which raises the speed from 1 to about 1.16. The clamp holds it at the ends of
        // the allowed range.
        m_speedSlider->setValue(std::clamp(m_speedSlider->getValue() + dt * m_speedVelocity * 1.5f,
                                           m_speedSlider->getMinimumAllowedValue(),
                                           m_speedSlider->getMaximumAllowedValue()));
    }
    // Cleared last, so a request extends the display once; a request raised during this call is
    // dropped as well.
    m_showRequest = false;
}
