/*
 * Switches the edited level's time of day, background and foreground while the screen is dark, and
 * switches its game mode. The layer runs as a three-phase machine driven by update: phase 0 raises
 * the opacity of the black layer, phase 1 calls apply once, and phase 2 lowers the opacity and
 * removes the layer. The targets are fixed at creation and read only by apply. The game mode
 * function stands on its own, but apply also uses it to take a single player level through co-op
 * around a foreground change.
 */
#include "editor/screen/TimeOfDayChangerLayer.h"

#include "editor/model/EditorController.h"
#include "editor/model/EditorStandIns.h"
#include "editor/screen/EditorScene.h"
#include "engine/core/base/Create.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/LayerColor.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "play/render/WorldRenderState.h"
#include "play/screens/GameInputLayer.h"
#include "services/audio/Ambience.h"

#include <algorithm>

// An index other than 1 or 2 falls back to single player.
GameMode editorGameModeForIndex(int32_t index) {
    return index == 1 ? GameMode::Coop : index == 2 ? GameMode::Multiplayer : GameMode::SinglePlayer;
}

// The inverse of editorGameModeForIndex; a mode that is neither co-op nor multiplayer gives 0.
int32_t editorGameModeIndex(GameMode mode) {
    return mode == GameMode::Coop ? 1 : mode == GameMode::Multiplayer ? 2 : 0;
}

void setEditorGameModeIndex(EditorController& controller, int32_t index) {
    World* world = controller.editedWorld();
    if (!world) {
        return;
    }
    controller.setPickMode(0);
    // Index 0 sets up one player; the other indices take the controller's multiplayer count.
    world->setupPlayersInOrder(index == 0 ? 1 : controller.multiplayerPlayerCount());
    world->replay().setPlaying(false);
    const GameMode mode = editorGameModeForIndex(index);
    if (world->levelInfo()) {
        world->levelInfo()->setMode(mode);
    }
    for (q::GameObject* object : world->checkpoints().list()) {
        if (auto* checkpoint = dynamic_cast<q::Checkpoint*>(object)) {
            checkpoint->setMultiplayerStarts(mode != GameMode::SinglePlayer);
        }
    }
    // Entry 0 is -1 in either case. Co-op and versus map entries 1 to 3 to themselves, and single
    // player leaves all four at -1.
    inputPlayerMap = (mode == GameMode::Multiplayer || mode == GameMode::Coop)
                         ? std::array<int32_t, 4>{-1, 1, 2, 3}
                         : std::array<int32_t, 4>{-1, -1, -1, -1};
    world->m_runLogicInEditor = true;
    world->detachAvatarLinks();
    // Comes after the player setup, so that bodies are on in the active layer and off in the
    // others for the objects as they are now.
    controller.picking().applyActiveLayer();
    world->applyVisibilityMask(static_cast<int32_t>(controller.visibilityMask()));
    world->checkpoints().setIndex(0);
    // Index 0 was just set, so the first checkpoint is activated to match; front() must not be
    // called on an empty list.
    if (!world->checkpoints().list().empty()) {
        world->activateCheckpoint(world->checkpoints().list().front(), true);
    }
}

TimeOfDayChangerLayer* TimeOfDayChangerLayer::create(EditorController* controller, TimeOfDay timeOfDay,
                                                     int32_t background, int32_t foreground) {
    return engine::initAndAutorelease(new TimeOfDayChangerLayer, [&](TimeOfDayChangerLayer* layer) {
        return layer->initWithTargets(controller, timeOfDay, background, foreground);
    });
}

bool TimeOfDayChangerLayer::initWithTargets(EditorController* controller, TimeOfDay timeOfDay,
                                            int32_t background, int32_t foreground) {
    if (!Layer::init()) {
        return false;
    }
    const engine::Size& window = engine::Director::instance()->getWindowSize();
    setContentSize(window);
    // Starts fully transparent; update raises the opacity from 0.
    m_fade = engine::LayerColor::createWithSize(engine::Color4B{0, 0, 0, 0}, window.width, window.height);
    if (!m_fade) {
        return false;
    }
    addChildWithZ(m_fade, 1000);
    m_controller = controller;
    m_timeOfDay = timeOfDay;
    m_background = background;
    m_foreground = foreground;
    scheduleUpdate();
    return true;
}

void TimeOfDayChangerLayer::onEnter() {
    // Paired with the removal in onExit, so the layer is registered for touches only while it is
    // in a running scene.
    engine::Director::instance()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
    Layer::onEnter();
}

void TimeOfDayChangerLayer::onExit() {
    engine::Director::instance()->getTouchDispatcher()->removeDelegate(this);
    Layer::onExit();
}

uint8_t TimeOfDayChangerLayer::fadeOpacity() const {
    return m_fade ? m_fade->getOpacity() : 0;
}

void TimeOfDayChangerLayer::update(float dt) {
    // A frame of 0.5 s counts as 0.05 s, so a fade of 0.4 s is spread over about eight frames at
    // least.
    m_elapsed += std::min(dt, kLongestStep);
    const bool complete = m_elapsed >= kFadeSeconds;
    if (complete) {
        // Keeps the ratio below at 1 or less, so the opacity stays within 0 to 200.
        m_elapsed = kFadeSeconds;
    }
    switch (m_phase) {
    case 0:
        // Halfway, at 0.2 s, the opacity is 100.
        m_fade->setOpacity(static_cast<uint8_t>(m_elapsed / kFadeSeconds * kDarkest));
        if (complete) {
            m_fade->setOpacity(kDarkest);
            m_phase = 1;
            m_elapsed = 0.0f;
        }
        break;
    // The switch waits for the update after the darkest one, so the screen is already dark when
    // the slow work begins.
    case 1:
        apply();
        m_phase = 2;
        // Drops this frame's share of time, so the brightening starts from full darkness.
        m_elapsed = 0.0f;
        break;
    default:
        m_fade->setOpacity(static_cast<uint8_t>((1.0f - m_elapsed / kFadeSeconds) * kDarkest));
        if (complete) {
            m_fade->setOpacity(0);
            unscheduleUpdate();
            // Must stay the last step: removal may release the layer, so no member may be used
            // after it.
            removeFromParentWithCleanup(true);
        }
        break;
    }
}

void TimeOfDayChangerLayer::apply() {
    World* world = m_controller ? m_controller->editedWorld() : nullptr;
    if (!world) {
        return;
    }
    LevelInfo* info = world->levelInfo();
    const auto mask = [&] { return static_cast<int32_t>(m_controller->visibilityMask()); };
    bool changed = false;
    // A negative number keeps the time of day, and so does a target equal to the current one,
    // which spares the graphics, theme and world reset.
    if (numberOf(m_timeOfDay) >= 0 && info && m_timeOfDay != info->timeOfDay()) {
        loadTimeOfDayGraphics(m_timeOfDay);
        // The new ambience set is loaded now, and stays silent.
        playAmbience(m_timeOfDay, false);
        stopAmbience(true);
        m_controller->setPickMode(0);
        info->setTimeOfDay(m_timeOfDay);
        if (world->m_level) {
            world->m_level->loadTheme(m_timeOfDay);
        }
        world->reset(EditorController::kResetRebuild);
        m_controller->setActiveLayer(0);
        changed = true;
    }
    // A negative background enters neither branch and leaves the layers alone.
    if (m_background == 0) {
        world->clearBackgroundLayers();
        world->reset(EditorController::kResetRebuild);
    } else if (m_background > 0) {
        m_controller->applyBackgroundTemplate(m_background);
        world->applyVisibilityMask(mask());
    }
    // Waits until the background is done, so the layers panel is rebuilt from the final set of
    // layers.
    if (changed) {
        engine::Node* scene = getParent();
        if (auto* layer = dynamic_cast<EditorLayer*>(
                scene ? scene->findChildByTag(EditorScene::kEditorLayerTag) : nullptr)) {
            layer->rebuildLayersPanel();
            layer->updateLayerLabel();
        }
        if (WorldRenderer* renderer = world->renderLayer()) {
            renderer->resetBloomSettings();
        }
        world->applyVisibilityMask(mask());
        if (m_controller->mode() != EditorMode::Wizard) {
            stopAmbience(true);
        }
    }
    if (m_foreground >= 0) {
        // The foreground work below is done with layer index 0 active.
        m_controller->setActiveLayer(0);
        // The templates hold the starts of several players: a single player's level takes them as
        // co-op and drops them again afterwards.
        const bool single = info && info->mode() == GameMode::SinglePlayer;
        if (single) {
            setEditorGameModeIndex(*m_controller, 1);
        }
        if (m_foreground > 0) {
            m_controller->applyForegroundTemplate(m_foreground);
        } else {
            world->clearGameplayLayer();
            world->rebuildLayers();
            if (world->m_level) {
                world->m_level->generateEdges();
            }
            world->addMissingMarkers();
            world->reset(EditorController::kResetRebuild);
        }
        // Tests the answer taken before the change, because the level's own mode reads co-op by
        // now.
        if (single) {
            setEditorGameModeIndex(*m_controller, 0);
        }
        // Setting the game mode does not reset the world, so this reset comes after it.
        world->reset(EditorController::kResetRebuild);
    }
}
