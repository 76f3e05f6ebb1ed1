/*
 * Turns the keypad dispatcher's events into values in the world's input table and into restart,
 * pause and start of play. The button and axis handlers first ask columnFor for a table column and
 * drop the event on -1, so an open overlay or an unknown player stops it there. Buttons write 1 on
 * press and 0 on release, while triggers and sticks can only raise their slot. Fly input also
 * passes through onPlayerActivity, which may move the world from ready to playing, so the order of
 * that call and a read of the play state matters.
 */
#include "play/screens/GameInputLayer.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/scene/director/Director.h"
#include "game/world/core/World.h"
#include "game/world/sim/InputRecorder.h"
#include "services/start/StartState.h"

#include <algorithm>

std::array<int32_t, 4> inputPlayerMap = {-1, -1, -1, -1};

namespace {

// Input table slots: five groups of three (fly, left, right, up, down).
constexpr int32_t kFlyAnalogue = InputRecorder::Action * 3 + 1;
// The fly group keeps its button at offset 2, while the direction groups keep theirs at offset 0,
// so buttonSlot does not give this slot.
constexpr int32_t kFlyButton = InputRecorder::Action * 3 + 2;
// Group 2, for example, has its button at slot 6 and its stick at slot 7, so the two sources never
// overwrite each other.
constexpr int32_t buttonSlot(int32_t group) {
    return group * 3;
}
constexpr int32_t stickSlot(int32_t group) {
    return group * 3 + 1;
}

// The levels whose restart button does nothing before their first checkpoint.
constexpr int32_t kRestartGuardedLevels[] = {71,   266,  379,  467,  496,  1530, 1531, 1532,
                                             1533, 1547, 1732, 1740, 1756, 1776, 1786, 1798};

double inputNowMs() {
    return static_cast<double>(World::nowMs());
}

} // namespace

GameInputLayer* GameInputLayer::create(World* world) {
    return engine::initAndAutorelease(new GameInputLayer,
                                      [&](GameInputLayer* l) { return l->initWithWorld(world); });
}

// Fails on a null world, so a layer returned by create has one.
bool GameInputLayer::initWithWorld(World* world) {
    if (!Layer::init() || !world) {
        return false;
    }
    m_world = world;
    // On a screen taller than 16:9 the layer covers the 16:9 band.
    if (extraDesignHeight > 0.0f) {
        const engine::Size window = engine::engineWindowSize();
        // With an extra height of 80 the layer moves up by 40 and is 80 shorter, half for the band
        // below and half for the one above.
        setPosition(engine::Point(0.0f, extraDesignHeight * 0.5f));
        setContentSize(engine::Size(window.width, window.height - extraDesignHeight));
    }
    setKeypadEnabled(true);
    // A world without level info counts as single player. In the other modes the map is left as it
    // was, since it is a global that outlives this layer.
    if (!world->levelInfo() || world->levelInfo()->mode() == GameMode::SinglePlayer) {
        inputPlayerMap.fill(0);
    }
    return true;
}

void GameInputLayer::resetInput() {
    // The -1 means no press yet: onButtonUp tests for it, so a release that follows a reset is not
    // taken for a short tap.
    m_lastFlyPressTime = -1.0;
    m_triggerValues = {};
    if (m_world) {
        m_world->inputRecorder().clearInputs();
    }
}

bool GameInputLayer::multiplayerOrCoop() const {
    return m_world->levelInfo() && (m_world->levelInfo()->mode() == GameMode::Multiplayer ||
                                    m_world->levelInfo()->mode() == GameMode::Coop);
}

// Goes from the event's player number through inputPlayerMap to a player, and from there to that
// player's place in the world's list. If number 2 maps to player index 1 and that player is first
// in the list, the result is column 0.
int32_t GameInputLayer::columnFor(int player) const {
    if (!m_world || m_world->hasAnyOverlay()) {
        return -1;
    }
    if (player < 0 || player > 3) {
        return -1;
    }
    Player* target = m_world->playerByIndex(inputPlayerMap[static_cast<size_t>(player)]);
    if (!target) {
        return -1;
    }
    const int32_t column = m_world->indexOfPlayer(target);
    if (column < 0 || column >= InputRecorder::maxPlayers) {
        return -1;
    }
    // Events of a player that has a device assigned are dropped. Every player of this game is on
    // no device (-1), so nothing is lost; should devices ever be assigned, this rule reads
    // backwards and wants looking at.
    if (target->deviceId != -1) {
        return -1;
    }
    // Reached only by accepted events, and stores the event's player number, not the column. The
    // method can be const because it changes the world and not the layer.
    m_world->m_lastInputPlayer = player;
    return column;
}

// Shows the mood on the player's first avatar. Only the upper bound of the column is tested, so
// callers must have dropped -1 before.
void GameInputLayer::setMood(int32_t column, int32_t mood, float effort) {
    if (!World::canShowAvatarMood() || column >= static_cast<int32_t>(m_world->m_players.size())) {
        return;
    }
    Player& player = m_world->m_players[static_cast<size_t>(column)];
    if (!player.avatars.empty()) {
        World::showAvatarMood(player.avatars.front(), mood, effort);
    }
}

void GameInputLayer::onSystemKey(int code) {
    if (code == 1 && m_world && !m_world->hasAnyOverlay()) {
        requestPause();
    }
}

void GameInputLayer::onButtonDown(int player, engine::PadButton button) {
    const int32_t column = columnFor(player);
    if (column < 0) {
        return;
    }
    InputRecorder& inputs = m_world->inputRecorder();
    // Read before onPlayerActivity can start play, so the mood test further down sees the state in
    // which the button was pressed.
    const PlayState state = m_world->playState().state();
    const engine::PadButton pressed = button;
    switch (pressed) {
    case engine::PadButton::Up:
        inputs.input(buttonSlot(InputRecorder::Up), column) = 1.0f;
        return;
    case engine::PadButton::Down:
        inputs.input(buttonSlot(InputRecorder::Down), column) = 1.0f;
        return;
    case engine::PadButton::Left:
        inputs.input(buttonSlot(InputRecorder::Left), column) = 1.0f;
        return;
    case engine::PadButton::Right:
        inputs.input(buttonSlot(InputRecorder::Right), column) = 1.0f;
        return;
    // Restart and pause act on the whole world; the column has only served to filter the event.
    case game_buttons::kRestart:
        restart();
        return;
    default:
        break;
    }
    if (game_buttons::isPause(pressed)) {
        requestPause();
        return;
    }
    if (!game_buttons::isFly(pressed)) {
        return;
    }
    onPlayerActivity();
    inputs.input(kFlyButton, column) = 1.0f;
    const GameMode mode = m_world->levelInfo() ? m_world->levelInfo()->mode() : GameMode::SinglePlayer;
    // In coop the gesture needs a running countdown. The release in onButtonUp has no such test,
    // so it can still end the gesture after the countdown has run out.
    if ((mode == GameMode::Multiplayer ||
         (mode == GameMode::Coop && m_world->playState().countdown() > 0.0f)) &&
        !m_world->replay().playing() && !m_world->hasBlockingMenu() &&
        (state == PlayState::Intro || state == PlayState::Ready)) {
        setMood(column, 4, 1.0f);
    }
    const double now = inputNowMs();
    // Only presses that follow each other closely add up as being stuck. After a press at 5000 ms,
    // one at 6000 keeps the counter and one at 6001 clears it.
    if (now - m_lastFlyPressTime > 1000.0) {
        m_world->m_stuckCounter = 0;
    }
    m_lastFlyPressTime = now;
}

void GameInputLayer::onButtonUp(int player, engine::PadButton button) {
    const int32_t column = columnFor(player);
    if (column < 0) {
        return;
    }
    InputRecorder& inputs = m_world->inputRecorder();
    const engine::PadButton released = button;
    switch (released) {
    case engine::PadButton::Up:
        inputs.input(buttonSlot(InputRecorder::Up), column) = 0.0f;
        return;
    case engine::PadButton::Down:
        inputs.input(buttonSlot(InputRecorder::Down), column) = 0.0f;
        return;
    case engine::PadButton::Left:
        inputs.input(buttonSlot(InputRecorder::Left), column) = 0.0f;
        return;
    case engine::PadButton::Right:
        inputs.input(buttonSlot(InputRecorder::Right), column) = 0.0f;
        return;
    default:
        break;
    }
    // Pause and restart act on the press alone, so their release needs nothing.
    if (!game_buttons::isFly(released)) {
        return;
    }
    inputs.input(kFlyButton, column) = 0.0f;
    const PlayState state = m_world->playState().state();
    if (multiplayerOrCoop() && !m_world->hasBlockingMenu() &&
        (state == PlayState::Intro || state == PlayState::Ready)) {
        setMood(column, 0, 0.0f);
    }
    // A tap of less than 250 ms counts towards being stuck: pressed at 5000, a release at 5249
    // counts and one at 5250 does not.
    if (m_lastFlyPressTime >= 0.0 && inputNowMs() - m_lastFlyPressTime < 250.0) {
        m_world->countStuckAndHint(true);
    }
}

void GameInputLayer::onAxisMoved(int player, int axis, float x, float y) {
    const int32_t column = columnFor(player);
    if (column < 0) {
        return;
    }
    InputRecorder& inputs = m_world->inputRecorder();
    // Keeps the larger of the stored and the new value and treats negatives as 0. If 0.8 and then
    // 0.3 arrive in one frame, 0.8 stays.
    auto raise = [&](int32_t slot, float value) {
        float& source = inputs.input(slot, column);
        source = std::max(source, std::max(value, 0.0f));
    };
    if (axis == 8 || axis == 9) {
        // The threshold applies to starting play only. A pull of 0.05 still goes into the table
        // below.
        if (x > 0.1f) {
            onPlayerActivity();
        }
        raise(kFlyAnalogue, x);
        float& last = m_triggerValues[static_cast<size_t>(column)][static_cast<size_t>(axis - 8)];
        // The old value must be saved before it is overwritten, because the release test compares
        // both.
        const float previous = last;
        last = x;
        // Read after onPlayerActivity, so a pull that has just started play no longer sets a mood.
        const PlayState state = m_world->playState().state();
        if (multiplayerOrCoop() && !m_world->hasBlockingMenu() &&
            (state == PlayState::Intro || state == PlayState::Ready)) {
            // A trigger at rest (pads report it now and then) leaves the ready gesture of the fly
            // button alone: only a trigger let go below 0.1 ends it.
            if (x >= 0.1f) {
                // The effort follows the trigger, so a pull of 0.6 shows the mood at 0.6. Going
                // from 0.5 to 0.05 ends it, while a repeated 0.0 changes nothing.
                setMood(column, 4, x);
            } else if (previous >= 0.1f) {
                setMood(column, 0, 0.0f);
            }
        }
        return;
    }
    // Each direction has its own slot with a positive value, so the sign picks the slot: x of -0.4
    // raises left to 0.4, and negative y means up. Zero touches neither slot.
    if (axis == 10 || axis == 11) {
        if (x > 0.0f) {
            raise(stickSlot(InputRecorder::Right), x);
        } else if (x < 0.0f) {
            raise(stickSlot(InputRecorder::Left), -x);
        }
        if (y < 0.0f) {
            raise(stickSlot(InputRecorder::Up), -y);
        } else if (y > 0.0f) {
            raise(stickSlot(InputRecorder::Down), y);
        }
    }
}

void GameInputLayer::restart() {
    World& world = *m_world;
    const PlayState state = world.playState().state();
    const GameMode mode = world.levelInfo() ? world.levelInfo()->mode() : GameMode::SinglePlayer;
    if (world.replay().playing() || state == PlayState::Done || state == PlayState::Finished ||
        state == PlayState::NextLevel || mode == GameMode::Multiplayer || world.skipInProgress()) {
        return;
    }
    const int32_t level = world.levelId();
    if (world.checkpoints().index() == 0 &&
        std::find(std::begin(kRestartGuardedLevels), std::end(kRestartGuardedLevels), level) !=
            std::end(kRestartGuardedLevels)) {
        return;
    }
    // A checkpoint restart has priority. The whole level restarts only if no checkpoint was
    // reached and the world has ticked, so a fresh level is not restarted again.
    if (world.canRestartFromCheckpoint()) {
        world.restartFromCheckpoint();
    } else if (world.checkpoints().index() == 0 && world.m_tick != 0) {
        world.restartLevel();
    } else {
        // Leaves before the hints are stopped, as nothing was restarted.
        return;
    }
    World::stopRestartHints();
}

void GameInputLayer::requestPause() {
    World& world = *m_world;
    const PlayState state = world.playState().state();
    if (world.replay().playing() || state == PlayState::Finished || state == PlayState::NextLevel ||
        state == PlayState::StartScreen || world.skipInProgress()) {
        return;
    }
    // Running play goes through a pause transition, and a validation run in the editor cannot be
    // paused. States that get past both tests, such as Intro or Ready, open the menu at once.
    if (state == PlayState::Playing) {
        if (world.m_editor && WorldServices::currentEditorMode() == EditorMode::ValidationPlay) {
            return;
        }
        world.beginPauseTransition(true);
        return;
    }
    world.setPausedWithMenu(true);
}

void GameInputLayer::onPlayerActivity() {
    World& world = *m_world;
    const GameMode mode = world.levelInfo() ? world.levelInfo()->mode() : GameMode::SinglePlayer;
    const bool resultShown = world.m_scene && world.m_scene->findChildByTag(TagResultLayer);
    // True for single player, for coop, and for multiplayer inside the editor. Here a fly input
    // starts play once the countdown has run out.
    if (!(mode == GameMode::Multiplayer && !world.m_editor)) {
        if (world.playState().state() == PlayState::Ready && world.playState().countdown() <= 0.0f &&
            !world.hasBlockingMenu() && !resultShown && !world.replay().playing()) {
            world.setState(PlayState::Playing);
        }
    }
    // Outside a replay the start screens' wait ends only when every player has joined (the HUD).
    if (world.replay().playing() &&
        (mode == GameMode::Multiplayer || (mode == GameMode::Coop && world.checkpoints().index() == 0))) {
        if (world.playState().state() == PlayState::Ready && !world.hasBlockingMenu() &&
            world.playState().countdown() >= 3.0f && !resultShown) {
            world.playState().endCountdown();
            world.resetAvatarMoods();
        }
    }
}
