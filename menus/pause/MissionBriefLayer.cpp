/*
 * Puts a card over the level, slides it in and out, and turns touches, keys and pad buttons into a
 * start, a level list, the options or the social menu. To start or to open the options, a handler
 * only marks the card as closing; update fades the light tint, removes the card after 0.25 s and
 * unpauses the world or adds the options. For the social menu the card slides out without closing,
 * and onMenuAnimationFinished adds the menu as its child. Input waits on locked, set in onEnter
 * and cleared in update.
 */
#include "menus/pause/MissionBriefLayer.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/core/runtime/TimeValue.h"
#include "engine/scene/director/Director.h"
#include "game/world/core/World.h"
#include "menus/common/MenuLayers.h"
#include "menus/common/MenuTexts.h"
#include "menus/pause/PauseMenuTags.h"
#include "menus/pause/PauseMenuTexts.h"
#include "menus/pause/PauseOptionsLayer.h"
#include "play/render/WorldRenderLayer.h"
#include "save/progress/SaveManager.h"
#include "services/audio/SoundEvents.h"
#include "services/layout/ScreenLayout.h"
#include "services/levels/LevelDatabase.h"
#include "services/util/LayoutLoading.h"
#include "services/util/TextFormat.h"
#include "ui/reader/LayoutSelectorResolver.h"

#include <algorithm>

using engine::Node;
using engine::Point;

namespace {

constexpr float kBriefSlideOffset = 800.0f;
// Tied to the factor 4 in update: 4 * 0.25 = 1, so the tint fade ends just when the card may be
// removed.
constexpr float kBriefCloseTime = 0.25f;
constexpr double kBriefInputDelayMs = 1100.0;
constexpr int32_t kBriefTouchPriority = -127;

// Follows the tags down one level at a time; a missing node makes the result null, so callers need
// only one check.
Node* briefChild(Node* node, std::initializer_list<int32_t> tags) {
    for (int32_t tag : tags) {
        node = node ? node->findChildByTag(tag) : nullptr;
    }
    return node;
}

} // namespace

MissionBriefLayer* MissionBriefLayer::create(World* world, bool inputDelay) {
    return engine::initAndAutorelease(new MissionBriefLayer, [&](MissionBriefLayer* layer) {
        return layer->initWithWorld(world, inputDelay);
    });
}

bool MissionBriefLayer::initWithWorld(World* world, bool inputDelay) {
    if (!Layer::init() || !world) {
        return false;
    }
    m_world = world;
    m_openSocialWhenClosed = false;
    // Backdating by 400 ms shortens the 1100 ms wait to 700: shown at 10000, the card stores 9600
    // and unlocks after 10700. Without the delay the stored 0 leaves only the slide to wait for
    // once the clock is past 1100.
    m_shownAt = inputDelay ? engine::getMilliseconds() - 400.0 : 0.0;
    setKeypadEnabled(true);
    Node* root = loadLayoutFile("menu-mission-brief.ccbi", this);
    if (!root) {
        return false;
    }
    const engine::Size window = engine::engineWindowSize();
    root->setPosition(Point(window.width * 0.5f, window.height * 0.5f));
    addChildWithZAndTag(root, 0, TagLayout);
    addAnimatedNode(root, 0.0f, kBriefSlideOffset);
    m_highlightScale = 1.08f;
    m_normalScale = 1.0f;

    using Tags = MissionBriefTags;
    PauseMenuTexts::fitPlainButton(root->findChildByTag(Tags::kLevelSelection), 200.0f);
    PauseMenuTexts::fitPlainButton(root->findChildByTag(Tags::kResume), 200.0f);
    PauseMenuTexts::enlargeItems(root->findChildByTag(Tags::kOptions));
    PauseMenuTexts::showControllerIcon(
        briefChild(root, {Tags::kOptions, PauseIconButtonTags::kControllerIcon}), 3);
    Node* social = briefChild(root, {Tags::kSocial, PauseStoryTags::kSocialButton});
    // The button may exist inside a hidden group, so the visibility of the group decides whether
    // the pad can reach it.
    const bool socialShown = social && root->findChildByTag(Tags::kSocial)->isVisible();
    if (socialShown) {
        PauseMenuTexts::enlargeItems(social);
        refreshAchievementBadge(social);
        PauseMenuTexts::showControllerIcon(social->findChildByTag(PauseIconButtonTags::kControllerIcon), 4);
    }
    SaveManager& save = PauseMenuTexts::save(*world);
    const int32_t level = world->levelId();
    PauseMenuTexts::setColour(
        PauseMenuTexts::setLabel(root, Tags::kBestClones, formatString("%d", save.levelClones(level)), 0.0f),
        PauseMenuTexts::warm);
    PauseMenuTexts::setColour(root->findChildByTag(Tags::kBestClonesCaption), PauseMenuTexts::muted);
    shrinkToWidth(root->findChildByTag(Tags::kBestClonesCaption), false, 137.0f);
    PauseMenuTexts::setLabel(root->findChildByTag(Tags::kBestTime), PauseRerunTags::kBestTimeLabel,
                             bestTimeText(save.levelBestTicks(level)), 0.0f);
    PauseMenuTexts::showLevelTitle(root, Tags::kTitle, *world, 32.0f);
    bool completed[3] = {false, false, false};
    save.missionsCompleted(level, completed);
    // Without level info the mission rows stay as the layout has them.
    if (world->levelInfo()) {
        PauseMenuTexts::showMissions(root, *world->levelInfo(), completed);
    }

    Node* levelSelection = root->findChildByTag(Tags::kLevelSelection);
    Node* resumeButton = root->findChildByTag(Tags::kResume);
    Node* options = root->findChildByTag(Tags::kOptions);
    // The numbers are the tags that onPadItemActivated switches on, so both must change together.
    // A hidden social button is entered as null and skipped below.
    const std::pair<Node*, int32_t> items[] = {
        {levelSelection, 0}, {resumeButton, 2}, {options, 1}, {socialShown ? social : nullptr, 3}};
    for (const auto& [node, tag] : items) {
        if (node) {
            addItem(node, tag, 0.0f, node->getScale());
            addLink(node, kLinkActivate, kKeyActivate, node);
        }
    }
    // Missing buttons are left out of the links, so a layout without one of them still works.
    const auto link = [this](Node* from, engine::PadButton key, Node* to) {
        if (from && to) {
            setLink(from, kLinkMove, key, to);
        }
    };
    link(resumeButton, kKeyLeft, levelSelection);
    link(levelSelection, kKeyRight, resumeButton);
    link(levelSelection, kKeyUp, options);
    link(options, kKeyDown, levelSelection);
    if (socialShown) {
        link(options, kKeyRight, social);
        link(social, kKeyLeft, options);
        link(resumeButton, kKeyUp, social);
        link(social, kKeyDown, resumeButton);
    } else {
        // With no social button, up from resume leads to the options, but down from the options
        // still leads to the level selection.
        link(resumeButton, kKeyUp, options);
    }
    focusItem(resumeButton);

    m_closing = false;
    m_openOptionsWhenClosed = false;
    m_fullTintShown = false;
    m_animationTime = 0.0f;
    if (WorldRenderLayer* layer = PauseMenuTexts::renderLayer(*world)) {
        layer->setLightTintPreset(
            numberOf(world->levelInfo() ? world->levelInfo()->timeOfDay() : TimeOfDay::Dawn));
    }
    // The opening sound belongs to the intro; a card made in another play state appears silently.
    if (world->playState().state() == PlayState::Intro) {
        playMenuOpenSound();
    }
    startMenuAnimation(0.0f, kIn);
    scheduleUpdate();
    return true;
}

// For a card that appears while the tint is already at full strength. The flag stops update from
// fading it in again from 0 during the first 0.25 s.
void MissionBriefLayer::showWithFullTint() {
    m_closing = false;
    m_openOptionsWhenClosed = false;
    m_fullTintShown = true;
    m_animationTime = 0.0f;
    if (WorldRenderLayer* layer = PauseMenuTexts::renderLayer(*m_world)) {
        layer->setLightTintStrength(1.0f);
    }
}

// Only starts the slide and restarts the clock that update measures the close with; the card stays
// in the scene until update removes it.
void MissionBriefLayer::startClosing() {
    startMenuAnimation(0.0f, kOut);
    m_animationTime = 0.0f;
    m_closing = true;
}

void MissionBriefLayer::resume(engine::Object*) {
    if (m_closing || locked) {
        return;
    }
    startClosing();
    playMenuCloseSound();
}

void MissionBriefLayer::levelSelectionPressed(engine::Object*) {
    World& world = *m_world;
    engine::Director* director = engine::Director::instance();
    // A scene change already under way must not be followed by a second one.
    if ((director && director->getNextScene()) || !world.m_screens) {
        return;
    }
    const int32_t level = world.levelId();
    GameSetup setup;
    // The pack comes from the level info when there is some, otherwise it is worked out from the
    // level number.
    setup.packId = world.levelInfo() ? world.levelInfo()->packId() : packIdOfLevel(level);
    setup.coop = world.levelInfo() && world.levelInfo()->mode() == GameMode::Coop;
    setup.levelIndex = levelCardSlot(level, setup.coop);
    for (const Player* player : world.m_activePlayers) {
        // Guards the four avatar slots against a player index outside 0 to 3.
        if (player->index >= 0 && player->index < 4) {
            setup.avatarIds[static_cast<size_t>(player->index)] = player->avatarId;
        }
    }
    // Packs below 4 open the level selection at the level's time of day; the others use the online
    // list, with Dawn passed for all of them.
    if (setup.packId < 4) {
        world.m_screens->goToLevelList(SceneKind::LevelSelect, setup.packId, timeOfDayOfLevel(level), setup);
    } else {
        world.m_screens->goToLevelList(SceneKind::OnlineLevelList, setup.packId, TimeOfDay::Dawn, setup);
    }
}

void MissionBriefLayer::optionsPressed(engine::Object*) {
    if (m_closing) {
        return;
    }
    startClosing();
    // Besides choosing what follows the close, the flag freezes the tint in update and keeps
    // onExit from clearing it, so the options appear over an unchanged picture.
    m_openOptionsWhenClosed = true;
}

// Leaves m_closing false on purpose of the flow: update must not remove the card, as the social
// menu becomes its child and the card may have to slide back.
void MissionBriefLayer::leaderboardsPressed(engine::Object*) {
    if (m_closing) {
        return;
    }
    locked = true;
    m_openSocialWhenClosed = true;
    startMenuAnimation(0.0f, kOut);
}

void MissionBriefLayer::update(float dt) {
    // Eases the tint over a quarter second. At 0.125 s d is 0.5, which gives 0.75 both when
    // opening, (2 - 0.5) * 0.5, and when closing, 1 - 0.25.
    const float d = std::clamp(4.0f * m_animationTime, 0.0f, 1.0f);
    if (!m_openOptionsWhenClosed && !m_fullTintShown) {
        if (WorldRenderLayer* layer = PauseMenuTexts::renderLayer(*m_world)) {
            layer->setLightTintStrength(m_closing ? 1.0f - d * d : (2.0f - d) * d);
        }
    }
    // Cleared after the tint step, so fading resumes in the next frame with d at 1 and strength 1,
    // without a visible jump.
    if (m_animationTime >= kBriefCloseTime) {
        m_fullTintShown = false;
    }
    if (m_closing && m_animationTime >= kBriefCloseTime) {
        Node* parent = getParent();
        World* world = m_world;
        // Removal from the parent may drop the last reference while this method is still running,
        // so the card holds itself until the end and returns right after the release.
        retain();
        if (m_openOptionsWhenClosed) {
            // A blocking menu that is already there is kept, and no second one is added.
            if (parent && !parent->findChildByTag(TagBlockingMenu)) {
                if (PauseOptionsLayer* options = PauseOptionsLayer::create(world, false)) {
                    parent->addChildWithZAndTag(options, 10, TagBlockingMenu);
                }
            }
        } else {
            // The world runs on only when the player starts; on the way to the options it stays
            // paused.
            world->setPaused(false);
        }
        if (parent) {
            parent->removeChildByTagWithCleanup(TagMissionBrief, true);
        }
        release();
        return;
    }
    // An open social menu keeps the card locked; once that child is gone, the branch below can
    // unlock it again.
    if (findChildByTag(TagPopup)) {
        locked = true;
    } else if (menuAnimationDirection() == kIdle &&
               engine::getMilliseconds() > m_shownAt + kBriefInputDelayMs) {
        locked = false;
    }
    updateHighlights(dt);
    stepMenuAnimation(dt);
    m_animationTime += dt;
}

void MissionBriefLayer::onEnter() {
    Layer::onEnter();
    // Input stays off from the moment of entry until update finds the slide finished and the delay
    // over.
    locked = true;
}

void MissionBriefLayer::onExit() {
    // Touches must stop before the card leaves; the flag avoids removing a delegate that was not
    // added or was already taken off.
    if (m_touchRegistered) {
        engine::Director::instance()->getTouchDispatcher()->removeDelegate(this);
        m_touchRegistered = false;
    }
    if (!m_openOptionsWhenClosed) {
        if (WorldRenderLayer* layer = PauseMenuTexts::renderLayer(*m_world)) {
            layer->tintStrength = 0.0f;
        }
    }
    Layer::onExit();
}

bool MissionBriefLayer::onTouchBegan(engine::Touch*, void*) {
    // Claiming each touch, wherever it lands, is what makes its end arrive in onTouchEnded.
    return true;
}

void MissionBriefLayer::onTouchEnded(engine::Touch*, void*) {
    if (m_closing || locked) {
        return;
    }
    startClosing();
    playMenuCloseSound();
}

void MissionBriefLayer::onSystemKey(int code) {
    if (locked || code != 1) {
        return;
    }
    resume(this);
}

void MissionBriefLayer::onButtonDown(int player, engine::PadButton button) {
    if (locked) {
        return;
    }
    // Back and start share the path of system key 1. X goes on to handlePadKey after opening the
    // options, while Y returns once it has started the social flow.
    if (button == engine::PadButton::B || button == engine::PadButton::Start) {
        onSystemKey(1);
        return;
    }
    if (button == engine::PadButton::X) {
        optionsPressed(this);
    } else if (button == engine::PadButton::Y) {
        Node* social = briefChild(findChildByTag(TagLayout), {MissionBriefTags::kSocial});
        if (social && social->isVisible()) {
            leaderboardsPressed(this);
            return;
        }
    }
    handlePadKey(player, button);
}

engine::MenuSelector MissionBriefLayer::resolveMenuItemSelector(engine::Object*, const std::string& name) {
    static const engine::ui::MenuHandlerName<MissionBriefLayer> handlers[] = {
        {"resume:", &MissionBriefLayer::resume},
        {"levelSelectionPressed:", &MissionBriefLayer::levelSelectionPressed},
        {"optionsPressed:", &MissionBriefLayer::optionsPressed},
        {"leaderboardsPressed:", &MissionBriefLayer::leaderboardsPressed},
    };
    return engine::ui::findMenuSelector(handlers, name);
}

void MissionBriefLayer::onPadItemActivated(int tag, engine::PadButton) {
    switch (tag) {
    case 0:
        // The pad items go first, so that a second press finds nothing to activate while the card
        // is leaving.
        clearItems();
        levelSelectionPressed(this);
        break;
    case 1:
        clearItems();
        optionsPressed(this);
        break;
    case 2:
        clearItems();
        resume(this);
        break;
    case 3:
        // Keeps the pad items, since the card slides back in when no social menu can be made.
        locked = true;
        m_openSocialWhenClosed = true;
        startMenuAnimation(0.0f, kOut);
        break;
    default:
        break;
    }
}

void MissionBriefLayer::onMenuAnimationStarted(int direction) {
    Node* social =
        briefChild(findChildByTag(TagLayout), {MissionBriefTags::kSocial, PauseStoryTags::kSocialButton});
    // Refreshes the badge at each slide in, so a card that comes back shows the current state.
    if (direction == kIn && social && social->getParent()->isVisible()) {
        refreshAchievementBadge(social);
    }
}

void MissionBriefLayer::onMenuAnimationFinished(int direction) {
    if (direction == kIn) {
        // Touches are taken only once the card has arrived. The flag prevents a second
        // registration when the card slides in again.
        if (!m_touchRegistered) {
            engine::Director::instance()->getTouchDispatcher()->addTargetedDelegate(this, kBriefTouchPriority,
                                                                                    true);
            m_touchRegistered = true;
        }
        return;
    }
    if (direction == kOut && m_openSocialWhenClosed) {
        // Reset first, so that a later slide out does not open the social menu again.
        m_openSocialWhenClosed = false;
        // The card claims every touch, so it has to step aside before the social menu is shown.
        if (m_touchRegistered) {
            engine::Director::instance()->getTouchDispatcher()->removeDelegate(this);
            m_touchRegistered = false;
        }
        const bool coop = m_world->levelInfo() && m_world->levelInfo()->mode() == GameMode::Coop;
        Node* social = MenuLayers::socialMenu ? MenuLayers::socialMenu(m_world, this, coop) : nullptr;
        // With no maker installed, or no menu made, the card returns, and the end of that slide
        // registers its touches again.
        if (!social) {
            startMenuAnimation(0.0f, kIn);
            return;
        }
        // The tag matters: update looks for a child with it to keep the card locked.
        addChildWithZAndTag(social, 0, TagPopup);
    }
}
