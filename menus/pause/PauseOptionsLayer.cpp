/*
 * Builds the options panel over a paused level, slides it in from above, applies changes as they
 * are made and, once closed, brings back the screen it was opened from. initWithWorld places the
 * volume slider and the switch the level calls for, links them for the pad and records a start and
 * a target position for each child. update moves the children between the two on one clock,
 * m_animationTime. backPressed rewrites both positions for the way out and sets m_closing; update
 * replaces the layer when that slide is over. Touch, system key and pad all close through
 * backPressed.
 */
#include "menus/pause/PauseOptionsLayer.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/sprites/Sprite.h"
#include "game/world/core/World.h"
#include "menus/common/PanelTouch.h"
#include "menus/pause/MissionBriefLayer.h"
#include "menus/pause/PauseMenuLayer.h"
#include "menus/pause/PauseMenuTags.h"
#include "menus/pause/PauseMenuTexts.h"
#include "save/progress/SaveManager.h"
#include "services/audio/SoundEvents.h"
#include "services/gamedata/GameData.h"
#include "services/layout/ScreenLayout.h"
#include "services/localisation/Localisation.h"
#include "services/util/LayoutLoading.h"
#include "ui/controls/ControlSlider.h"
#include "ui/controls/ControlToggle.h"

#include <algorithm>

using engine::Node;
using engine::Point;
using engine::ui::ControlSlider;
using engine::ui::ControlToggle;

namespace {

// Added to half the window height, this is how far a child travels: in a window 768 high, 384 +
// 640 = 1024.
constexpr float kSlideExtra = 640.0f;
// update reaches full progress at 4 * 0.25 = 1, so this time and the factor 4 there must change
// together.
constexpr float kSlideTime = 0.25f;
// Shared by the layer's own touch registration, the slider and the toggles.
constexpr int32_t kOptionsTouchPriority = -128;

// Without game data the slider starts at full volume.
float masterVolume() {
    GameData* data = GameData::instance();
    return data ? data->masterVolume : 1.0f;
}

} // namespace

PauseOptionsLayer* PauseOptionsLayer::create(World* world, bool fromPauseMenu) {
    return engine::initAndAutorelease(new PauseOptionsLayer, [&](PauseOptionsLayer* layer) {
        return layer->initWithWorld(world, fromPauseMenu);
    });
}

// Gives null when a picture or the control itself can't be made; the caller then leaves the switch
// out and still builds the rest of the panel.
ControlToggle* PauseOptionsLayer::makeToggle(bool on, engine::ui::LayoutControlSelector handler) {
    engine::Sprite* off = engine::Sprite::createWithFrameName("UI Assets/properties-off.png");
    engine::Sprite* onSprite = engine::Sprite::createWithFrameName("UI Assets/properties-on.png");
    if (!off || !onSprite) {
        return nullptr;
    }
    ControlToggle* toggle = ControlToggle::create(off, onSprite, on);
    if (!toggle) {
        return nullptr;
    }
    toggle->setTouchPriority(kOptionsTouchPriority);
    toggle->touchAreaFactor = 1.2f;
    // The handlers read the new state from the toggle's member, not from the event, so the
    // returned toggle has to be stored there before the player can use it.
    toggle->addTargetWithActionForControlEvents(this, handler, engine::ui::ControlEventValueChanged);
    return toggle;
}

bool PauseOptionsLayer::initWithWorld(World* world, bool fromPauseMenu) {
    if (!Layer::init() || !world) {
        return false;
    }
    m_world = world;
    m_fromPauseMenu = fromPauseMenu;
    // Touches come through the options' own registration (onEnter).
    setKeypadEnabled(true);
    // Passing the layer along lets the layout's button find backPressed by name through
    // resolveMenuItemSelector.
    Node* root = loadLayoutFile("menu-options-pause.ccbi", this);
    if (!root) {
        return false;
    }
    const engine::Size window = engine::engineWindowSize();
    root->setPosition(Point(window.width * 0.5f, window.height * 0.5f));
    addChildWithZAndTag(root, 0, TagPanel);
    m_highlightScale = 1.08f;
    m_normalScale = 1.0f;

    engine::Sprite* track = engine::Sprite::createWithFrameName("UI Assets/sound-slider-bg.png");
    engine::Sprite* progress = engine::Sprite::createWithFrameName("UI Assets/sound-slider-bg.png");
    engine::Sprite* knob = engine::Sprite::createWithFrameName("UI Assets/sound-slider-button.png");
    // A missing picture leaves the slider null, and each later use of m_volumeSlider tests for
    // that.
    m_volumeSlider = track && progress && knob ? ControlSlider::create(track, progress, knob) : nullptr;
    if (m_volumeSlider) {
        m_volumeSlider->setMinimumValue(0.0f);
        m_volumeSlider->setMinimumAllowedValue(0.0f);
        m_volumeSlider->setMaximumValue(1.0f);
        m_volumeSlider->setMaximumAllowedValue(1.0f);
        // The value is set after the range it belongs to and before the handler is attached, so
        // filling in the current volume doesn't call onVolumeChanged.
        m_volumeSlider->setValue(masterVolume());
        m_volumeSlider->touchAreaFactor = 1.0f;
        m_volumeSlider->setTouchPriority(kOptionsTouchPriority);
        m_volumeSlider->addTargetWithActionForControlEvents(
            this, static_cast<engine::ui::ControlHandler>(&PauseOptionsLayer::onVolumeChanged),
            engine::ui::ControlEventValueChanged);
        if (Node* place = root->findChildByTag(PauseOptionsTags::kVolumePlace)) {
            m_volumeSlider->setPosition(place->getPosition());
        }
        root->addChild(m_volumeSlider);
    }

    const LevelInfo* info = world->levelInfo();
    const bool community = PauseMenuTexts::isCommunityLevel(*world);
    const bool testPlay = world->isEditorSession();
    Node* caption = root->findChildByTag(PauseOptionsTags::kStoryMenuCaption);
    Node* explanation = root->findChildByTag(PauseOptionsTags::kStoryMenuExplanation);
    // The caption serves both switches: here it is lowered for the story switch, while the else
    // branch hides it until the skip switch takes it over further down. The explanation belongs to
    // the story switch alone.
    if (info && info->rerun() && !community && !testPlay) {
        if (caption) {
            caption->setPosition(Point(caption->getPosition().x, caption->getPosition().y - 40.0f));
        }
        m_storyMenuToggle = makeToggle(info->rerunOff(), static_cast<engine::ui::LayoutControlSelector>(
                                                             &PauseOptionsLayer::onShowStoryMenuChanged));
        if (m_storyMenuToggle) {
            // With the caption laid out at y 100, it now stands at 60 and the switch goes to 20.
            // Without a caption the switch sits 40 below the root's origin.
            const Point at = caption ? caption->getPosition() : Point(0.0f, 0.0f);
            m_storyMenuToggle->setPosition(Point(at.x, at.y - 40.0f));
            root->addChild(m_storyMenuToggle);
        }
        if (explanation) {
            explanation->setPosition(
                Point(explanation->getPosition().x, explanation->getPosition().y - 40.0f));
            explanation->setAnchorPoint(Point(0.5f, 0.5f));
            shrinkToWidth(explanation, false, 340.0f);
        }
    } else {
        if (caption) {
            caption->setVisible(false);
        }
        if (explanation) {
            explanation->setVisible(false);
        }
    }
    // A level without info, a community level and an editor test run count as not completed,
    // whatever the save says, and so get the skip switch.
    const bool storyCompleted =
        info && !community && !testPlay && PauseMenuTexts::save(*world).isLevelCompleted(world->levelId());
    if (!storyCompleted) {
        SaveManager& save = PauseMenuTexts::save(*world);
        if (caption) {
            caption->setVisible(true);
            // The position is set before setLabel, which puts a new label in the old one's place.
            // The node it returns replaces the old pointer, which must not be used from then on.
            caption->setPosition(Point(caption->getPosition().x, caption->getPosition().y - 80.0f));
            caption = PauseMenuTexts::setLabel(root, 8, localizedText("SHOW_SKIP_CHECKPOINT"), 340.0f);
        }
        m_skipCheckpointToggle = makeToggle(
            save.checkpointSkip(),
            static_cast<engine::ui::LayoutControlSelector>(&PauseOptionsLayer::onSkipCheckpointChanged));
        if (m_skipCheckpointToggle) {
            const Point at = caption ? caption->getPosition() : Point(0.0f, 0.0f);
            m_skipCheckpointToggle->setPosition(Point(at.x, at.y - 40.0f));
            root->addChild(m_skipCheckpointToggle);
        }
    }
    if (Node* spare = root->findChildByTag(PauseOptionsTags::kSpare)) {
        spare->setVisible(false);
    }
    // The layout's back button stays hidden here; the panel closes by a touch beside it, by B or
    // X, or by the system key.
    if (Node* back = root->findChildByTag(PauseOptionsTags::kBack)) {
        back->setVisible(false);
        PauseMenuTexts::enlargeItems(back);
        PauseMenuTexts::showControllerIcon(back->findChildByTag(PauseIconButtonTags::kControllerIcon), 2);
    }

    // The pad focuses the slider's thumb, not the slider, so onButtonDown and onButtonUp compare
    // the focus with getThumbSprite().
    Node* thumb = m_volumeSlider ? m_volumeSlider->getThumbSprite() : nullptr;
    if (thumb) {
        addItem(thumb, 0, 0.0f, thumb->getScale());
    }
    // The pad reaches one switch: the story switch when it exists, else the skip switch.
    // onPadItemActivated tells them apart by the tags 1 and 2.
    ControlToggle* toggle = m_storyMenuToggle ? m_storyMenuToggle : m_skipCheckpointToggle;
    if (toggle) {
        addItem(toggle, m_storyMenuToggle ? 1 : 2, 0.0f, toggle->getScale());
        addLink(toggle, kLinkActivate, kKeyActivate, toggle);
        if (thumb) {
            setLink(thumb, kLinkMove, kKeyDown, toggle);
            setLink(toggle, kLinkMove, kKeyUp, thumb);
        }
    }
    focusItem(thumb);

    // Every child slides in from above the window.
    if (engine::Array* children = getChildren()) {
        // The slider and the switches are children of the root and ride along with it. A child
        // added to the layer after this loop has no entry in the maps and wouldn't slide.
        for (uint32_t i = 0; i < children->count(); ++i) {
            auto* node = dynamic_cast<Node*>(children->objectAtIndex(i));
            if (!node) {
                continue;
            }
            const Point home = node->getPosition();
            const Point away(home.x, home.y + window.height * 0.5f + kSlideExtra);
            m_targetPositions[node] = home;
            m_startPositions[node] = away;
            node->setPosition(away);
        }
    }
    m_closing = false;
    m_animationTime = 0.0f;
    playMenuOpenSound();
    scheduleUpdate();
    return true;
}

void PauseOptionsLayer::backPressed(engine::Object*) {
    // A second press would restart the clock and push the targets up once more.
    if (m_closing) {
        return;
    }
    const engine::Size window = engine::engineWindowSize();
    // The way out starts from where each child is now, so closing in the middle of the slide in
    // makes no jump.
    for (auto& [node, target] : m_targetPositions) {
        const Point now = node->getPosition();
        m_startPositions[node] = now;
        target = Point(now.x, now.y + window.height * 0.5f + kSlideExtra);
    }
    m_animationTime = 0.0f;
    m_closing = true;
    playMenuCloseSound();
}

void PauseOptionsLayer::onVolumeChanged(engine::Object*, uint32_t) {
    if (GameData* data = GameData::instance(); data && m_volumeSlider) {
        data->masterVolume = m_volumeSlider->getValue();
    }
}

// The switch is on when the rerun is turned off, matching its start value from rerunOff().
void PauseOptionsLayer::onShowStoryMenuChanged(engine::Object*, uint32_t) {
    if (m_world->levelInfo() && m_storyMenuToggle) {
        m_world->levelInfo()->setRerunOff(m_storyMenuToggle->isOn);
    }
}

void PauseOptionsLayer::onSkipCheckpointChanged(engine::Object*, uint32_t) {
    if (m_skipCheckpointToggle) {
        PauseMenuTexts::save(*m_world).setCheckpointSkip(m_skipCheckpointToggle->isOn);
    }
}

void PauseOptionsLayer::update(float dt) {
    // The slide in starts fast and slows down, the slide out starts slowly and speeds up. At 0.125
    // s d is 0.5, which gives w = 1.5 * 0.5 = 0.75 on the way in and 0.25 on the way out.
    const float d = std::clamp(4.0f * m_animationTime, 0.0f, 1.0f);
    const float w = m_closing ? d * d : (2.0f - d) * d;
    for (const auto& [node, target] : m_targetPositions) {
        // initWithWorld fills both maps with the same keys, so this lookup doesn't add an entry.
        const Point& start = m_startPositions[node];
        node->setPosition(Point(target.x * w + start.x * (1.0f - w), target.y * w + start.y * (1.0f - w)));
    }
    // Tested after the move, so the children have reached their targets before the layer goes.
    if (m_closing && m_animationTime >= kSlideTime) {
        Node* parent = getParent();
        World* world = m_world;
        // Removal from the parent may drop the last reference; holding one keeps the layer alive
        // to the end of this block. After release no member may be touched, hence the return.
        retain();
        if (parent) {
            // The next screen goes in before this layer leaves. If it can't be created, this layer
            // is removed all the same.
            if (m_fromPauseMenu) {
                if (PauseMenuLayer* menu = PauseMenuLayer::create(world)) {
                    parent->addChildWithZAndTag(menu, 10, TagPauseMenu);
                    menu->showWithFullTint();
                }
            } else if (MissionBriefLayer* brief = MissionBriefLayer::create(world, false)) {
                parent->addChildWithZAndTag(brief, 10, TagMissionBrief);
                brief->showWithFullTint();
            }
            removeFromParentWithCleanup(true);
        }
        release();
        return;
    }
    updateHighlights(dt);
    // The speed is in volume per second: starting at 0.5, a right key held for 0.2 s leads to 0.7.
    if (m_sliderSpeed != 0.0f && m_volumeSlider) {
        m_volumeSlider->setValue(m_volumeSlider->getValue() + m_sliderSpeed * dt);
    }
    // The clock runs on after the slide while d stays clamped at 1, so the children are put on
    // their targets each frame and a move made elsewhere would be undone.
    m_animationTime += dt;
}

// Paired with onExit, which has to take the registration back when the layer leaves the scene.
void PauseOptionsLayer::onEnter() {
    Layer::onEnter();
    engine::Director::instance()->getTouchDispatcher()->addTargetedDelegate(this, kOptionsTouchPriority,
                                                                            true);
}

void PauseOptionsLayer::onExit() {
    engine::Director::instance()->getTouchDispatcher()->removeDelegate(this);
    Layer::onExit();
}

// Claims a touch that begins beside the panel; one that begins on it is left unclaimed for the
// controls there.
bool PauseOptionsLayer::onTouchBegan(engine::Touch* touch, void*) {
    m_touchBeganOutside = !isTouchOnPanel(this, touch);
    return m_touchBeganOutside;
}

// The touch must both begin and end outside the panel to close it, so sliding the finger onto the
// panel calls the closing off.
void PauseOptionsLayer::onTouchEnded(engine::Touch* touch, void*) {
    if (m_touchBeganOutside && !isTouchOnPanel(this, touch)) {
        backPressed(this);
    }
    m_touchBeganOutside = false;
}

void PauseOptionsLayer::onSystemKey(int code) {
    if (code == 1) {
        backPressed(this);
    }
}

// B and X close whatever has the focus and go no further. Left and right on the thumb set a speed
// for update to apply, and the key is still passed on to handlePadKey.
void PauseOptionsLayer::onButtonDown(int player, engine::PadButton button) {
    if (button == engine::PadButton::B || button == engine::PadButton::X) {
        backPressed(this);
        return;
    }
    if (m_volumeSlider && focusedItem() == m_volumeSlider->getThumbSprite()) {
        if (button == kKeyLeft) {
            m_sliderSpeed = -1.0f;
        } else if (button == kKeyRight) {
            m_sliderSpeed = 1.0f;
        }
    }
    handlePadKey(player, button);
}

// While the thumb has the focus, letting go of any button stops it, not just left or right.
void PauseOptionsLayer::onButtonUp(int, engine::PadButton button) {
    // Left or right stops the thumb wherever the focus is now: the key held on the thumb may be let go
    // after another key moved the focus on.
    if (button == kKeyLeft || button == kKeyRight ||
        (m_volumeSlider && focusedItem() == m_volumeSlider->getThumbSprite())) {
        m_sliderSpeed = 0.0f;
    }
}

engine::MenuSelector PauseOptionsLayer::resolveMenuItemSelector(engine::Object*, const std::string& name) {
    return name == "backPressed:" ? static_cast<engine::MenuSelector>(&PauseOptionsLayer::backPressed)
                                  : nullptr;
}

// The setting is written here directly, so a change by pad is kept whether or not setOn raises the
// toggle's event.
void PauseOptionsLayer::onPadItemActivated(int tag, engine::PadButton) {
    if (tag == 1 && m_storyMenuToggle) {
        m_storyMenuToggle->setOn(!m_storyMenuToggle->isOn);
        if (m_world->levelInfo()) {
            m_world->levelInfo()->setRerunOff(m_storyMenuToggle->isOn);
        }
    } else if (tag == 2 && m_skipCheckpointToggle) {
        m_skipCheckpointToggle->setOn(!m_skipCheckpointToggle->isOn);
        PauseMenuTexts::save(*m_world).setCheckpointSkip(m_skipCheckpointToggle->isOn);
    }
}
