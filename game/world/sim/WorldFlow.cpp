// The level flow of a World: the states' entry work and per-frame timers, pausing, the overlays
// and the world fade.
#include "engine/core/input/InputEventQueue.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/sim/InputRecorder.h"
#include "platform/Clock.h"
#include "services/localisation/Localisation.h"

#include <algorithm>
#include <cmath>
#include <string>

using q::GameObject;

namespace {

// Drives a level through its play states. setState does the work of entering a state once, and
// runStateFrame advances the running state each frame and calls setState when its time is up.
// Fades are timed by nowMs() stamps taken on entry, while the intro, the countdown and the camera
// flights add up dt. A death goes through runDeathFade to endDeathWait, which resets the world and
// enters RestartFade or offers a checkpoint skip. Fade levels run from 0, black, to 255, fully
// lit.
constexpr float pi = 3.14159265358979f;

bool sceneHas(const WorldScreens* screens, int32_t tag) {
    return screens && screens->hasChild(tag);
}

int32_t clampLevel(float level) {
    return static_cast<int32_t>(std::clamp(level, 0.0f, 255.0f));
}

// The times are unsigned, so a stamp later than now would wrap to a huge value. This happens when
// runStateFrame read now before a state change took its stamp.
float elapsedMs(uint64_t now, uint64_t since) {
    return now >= since ? static_cast<float>(now - since) : 0.0f;
}

} // namespace

// Entering the current state again does nothing, so its timers are not restarted. m_state is
// already the new state while the entry work runs.
void World::setState(PlayState state) {
    if (state == m_play.m_state) {
        return;
    }
    m_play.m_state = state;
    const float leftX = m_checkpoints.m_borderLeft ? m_checkpoints.m_borderLeft->position().x : 0.0f;
    switch (state) {
    case PlayState::Intro:
        m_cameraPointX = (leftX - 22.5f) * q::pointsPerMetre;
        m_cameraPointY = 0.0f;
        m_introTimer = 3.0f;
        m_briefShownThisAttempt = false;
        clearGreyOut();
        break;
    case PlayState::Ready:
        // A mission brief that is still up keeps the grey; without one it is cleared.
        if (!sceneHas(m_screens, TagMissionBrief)) {
            clearGreyOut();
        }
        break;
    case PlayState::Playing:
        setPaused(false);
        // setPaused returns early when the world was not paused, so a replay's buttons are hidden
        // here as well.
        if (m_replayFlags.playing() && m_hud) {
            m_hud->setControlButtonsVisible(false);
        }
        break;
    case PlayState::Dying:
        // The death fade and the slowing camera move both count their ticks from here.
        m_deathTick = m_tick;
        m_deathWaitCutShort = false;
        break;
    case PlayState::SkipOffer:
        if (m_screens) {
            m_screens->showSkipCheckpointPopup();
        }
        if (m_hud) {
            m_hud->setControlButtonsVisible(false);
        }
        break;
    case PlayState::RestartFade:
        if (sceneHas(m_screens, TagSkipCheckpointPopup)) {
            m_screens->removeChild(TagSkipCheckpointPopup);
        }
        m_fadeClock = nowMs();
        clearGreyOut();
        // The restart fades in from black: the first frame drawn after the reset is dark.
        setFadeLevel(0);
        break;
    case PlayState::EndFade:
        m_endFadeStart = nowMs();
        break;
    case PlayState::RoundFade:
        m_roundFadeStart = nowMs();
        // The next round fades in from black, as a restart does.
        setFadeLevel(0);
        break;
    case PlayState::Finished:
        if (m_hud) {
            m_hud->hidePlayControls();
        }
        break;
    case PlayState::NextLevel: {
        // The progress is written before the next level is looked up.
        if (m_save) {
            m_save->save();
        }
        int32_t next = 0;
        int32_t index = 0;
        TimeOfDay timeOfDay = TimeOfDay::Dawn;
        if (!findNextStoryLevel(next, index, timeOfDay)) {
            // A level of an online pack goes on to the next online level or the pack's list;
            // without a next level the player goes back to the main menu rather than staying on
            // the level-end screen.
            if (!goToNextOnlineLevel() && m_screens) {
                m_screens->goToMainMenu();
            }
            break;
        }
        m_levelInfo->setLevelIndex(index);
        m_levelInfo->setTimeOfDay(timeOfDay);
        if (m_save && next > 0) {
            m_save->markLevelPlayed(next);
        }
        startLevel(next, index, localizedText("LEVEL_" + std::to_string(next)));
        break;
    }
    case PlayState::StartScreen:
        if (m_hud) {
            m_hud->enterStartScreen();
        }
        m_cameraPointX = (leftX - 22.5f) * q::pointsPerMetre;
        m_cameraPointY = 0.0f;
        break;
    case PlayState::CheckpointSkip: {
        const int32_t n = static_cast<int32_t>(m_checkpoints.m_list.size());
        // With no checkpoints n - 1 is -1, and the outer clamp brings the target back to 0. The
        // list is then not read.
        m_skipTarget =
            std::clamp(std::min(m_checkpoints.m_index + m_skipCount, n - 1), 0, std::max(n - 1, 0));
        m_skipTime = 0.0f;
        m_flightStartX = m_cameraPointX;
        if (n > 0) {
            const GameObject* target = m_checkpoints.m_list[static_cast<size_t>(m_skipTarget)];
            m_flightTargetX = (m_skipTarget == n - 1 ? target->position().x - 9.375f : cameraStartX(target)) *
                              q::pointsPerMetre;
        } else {
            m_flightTargetX = m_flightStartX;
        }
        // Every avatar takes its display's transform (in metres and radians) as its body's, and the skip
        // point is their mean.
        m_skipStarts.clear();
        b2Vec2 sum(0.0f, 0.0f);
        for (Player* player : m_activePlayers) {
            for (GameObject* avatar : player->avatars) {
                const q::Position p = avatar->nodePosition();
                const q::Position at{p.x, p.y, 0.0f};
                const float angle = avatar->nodeAngle();
                avatar->setTransform(at, angle);
                avatar->setPlacement(at, angle);
                // Stored in the order of players and their avatars, the same order in which
                // runCheckpointSkipFlight numbers them.
                m_skipStarts.push_back(SkipStart{b2Vec2(at.x, at.y), angle, avatar->scale()});
                sum += b2Vec2(at.x, at.y);
            }
        }
        // Without avatars the mean would divide by zero, so the old point stays.
        if (!m_skipStarts.empty()) {
            m_skipPoint = (1.0f / static_cast<float>(m_skipStarts.size())) * sum;
        }
        break;
    }
    case PlayState::CheckpointFlight: {
        m_flightTime = 0.0f;
        m_flightStartX = m_cameraPointX;
        // The reset moves the camera to where the attempt starts. That place is read as the
        // flight's target, and the camera is then put back to where it was so that it can fly
        // there.
        reset(ResetNewAttempt |
              (m_checkpoints.m_index > 0 ? uint32_t{ResetNoRetryCount} : uint32_t{ResetRespawn}));
        m_flightThenPlay = m_play.m_state == PlayState::Playing;
        // Written directly because the reset can change the state, and setState would run this
        // entry work a second time. m_flightThenPlay remembers whether the reset had gone to
        // Playing.
        m_play.m_state = PlayState::CheckpointFlight;
        m_flightTargetX = m_cameraPointX;
        m_cameraPointX = m_flightStartX;
        // At most 3 s: a distance of 10 points takes 2 s, 15 or more take 3 s. A target to the
        // right gives a negative length, which runStateFrame treats as already over.
        m_flightLength = std::min((m_flightStartX - m_flightTargetX) / 5.0f, 3.0f);
        break;
    }
    default:
        break;
    }
}

// Returns false during the intro and the skip flight, once the level is finished and when a
// missing round level sends the players to the main menu; otherwise true. States handled in the
// switch run even while paused, those after it do not.
bool World::runStateFrame(float dt) {
    const uint64_t now = nowMs();
    switch (m_play.m_state) {
    case PlayState::Intro: {
        if (hasBlockingMenu()) {
            return false;
        }
        m_introTimer -= std::min(dt, 1.0f / 30.0f);
        if (m_introTimer < 3.0f) {
            // Fast at first and slowing towards the wall: halfway, at m_introTimer 1.5, s is about
            // 0.71.
            const float s = std::sin((1.0f - m_introTimer / 3.0f) * pi / 2.0f);
            const float leftX = m_checkpoints.m_borderLeft ? m_checkpoints.m_borderLeft->position().x : 0.0f;
            const float start = (leftX - 15.0f) * q::pointsPerMetre;
            const float end = (m_screenWall ? m_screenWall->position().x : 0.0f) * q::pointsPerMetre;
            m_cameraPointX = (1.0f - s) * start + s * end;
            m_cameraPointY = m_cameraHeight * q::pointsPerMetre;
        }
        // The brief appears in the last second, once per attempt. It pauses the world, but the
        // intro does not look at m_paused and still runs out to Ready behind it.
        if (m_introTimer <= 1.0f && m_levelInfo && m_levelInfo->briefPending() &&
            !sceneHas(m_screens, TagMissionBrief) && !m_briefShownThisAttempt && !m_editor) {
            showMissionBrief(false);
            m_briefShownThisAttempt = true;
        }
        if (m_introTimer <= 0.0f) {
            setState(PlayState::Ready);
        }
        return false;
    }
    case PlayState::CheckpointSkip:
        runCheckpointSkipFlight(dt);
        return false;
    case PlayState::EndFade: {
        // The fade is shorter when the result layer is already up.
        const float length = sceneHas(m_screens, TagResultLayer) ? 500.0f : 3000.0f;
        const float elapsed = elapsedMs(now, m_endFadeStart);
        const int32_t level = clampLevel(elapsed / length * 255.0f);
        // The extra 50 ms hold full black for a moment before the state changes. Halfway through,
        // level is 127 and the world is drawn at 128.
        if (elapsed <= length + 50.0f) {
            setFadeLevel(255 - level);
            if (m_screens) {
                m_screens->setResultOpacity(level);
            }
            break;
        }
        if (m_levelInfo && m_levelInfo->mode() == GameMode::Multiplayer) {
            // With this flag the round counts as finished and the match may move to another level.
            // Without it the match may rewind, and the level is loaded again only if it did.
            if (m_nextRoundFlags & ResetNextRound) {
                const bool nextLevel = m_match.finishRound();
                if (!m_editor && m_save) {
                    m_save->addMultiplayerRound();
                }
                if (nextLevel) {
                    const int32_t next = m_match.level();
                    if (m_save) {
                        m_save->setLevelNew(next, false);
                    }
                    // A level with such a number must exist as an online file; if it does not, the
                    // match cannot go on and ends in the main menu.
                    if (next > 999999 && !(m_screens && m_screens->onlineLevelFileExists(next))) {
                        setState(PlayState::None);
                        if (m_screens) {
                            m_screens->goToMainMenu();
                        }
                        clearFade();
                        return false;
                    }
                    if (m_screens) {
                        m_screens->loadRoundLevel(next);
                    }
                }
            } else if (m_match.rewind()) {
                if (m_screens) {
                    m_screens->loadRoundLevel(m_match.level());
                }
            }
            reset(m_nextRoundFlags);
            setState(PlayState::RoundFade);
        } else {
            setState(PlayState::Finished);
            if (m_screens) {
                m_screens->removeChild(TagResultLayer);
            }
        }
        // After RoundFade was entered, the break leads on to its branch below in this same call.
        // There now is no later than the new stamp, so the level is set to 0 again and, unless
        // paused, the round still starts dark.
        clearFade();
        if (m_play.m_state == PlayState::Finished) {
            return false;
        }
        break;
    }
    case PlayState::CheckpointFlight: {
        const float t = m_flightLength > 0.0f ? std::min(m_flightTime / m_flightLength, 1.0f) : 1.0f;
        // Eases at both ends: t = 0.25 gives about 0.15, t = 0.5 gives 0.5 and t = 1 gives 1.
        const float w = (std::sin(t * pi - pi / 2.0f) + 1.0f) / 2.0f;
        m_cameraPointX = (1.0f - w) * m_flightStartX + w * m_flightTargetX;
        m_cameraPointY = m_cameraHeight * q::pointsPerMetre;
        m_flightTime += dt;
        if (t >= 1.0f) {
            setState(PlayState::Ready);
            // Goes through Ready first so that the entry work of both states is done.
            if (m_flightThenPlay) {
                setState(PlayState::Playing);
            }
        }
        break;
    }
    default:
        break;
    }
    if (m_play.m_paused) {
        return true;
    }
    // A countdown of 0 is not running, and Ready then does not end by itself here.
    if (m_play.m_state == PlayState::Ready && m_play.m_countdown > 0.0f && m_play.m_countdown <= 3.0f) {
        const float before = m_play.m_countdown;
        m_play.m_countdown -= dt;
        // Shows the whole number just left: going from 2.01 to 1.99 shows 2. The second test is
        // needed at the end, since 0.01 and -0.01 both truncate to 0.
        if (static_cast<int32_t>(before) != static_cast<int32_t>(m_play.m_countdown) ||
            m_play.m_countdown <= 0.0f) {
            if (m_hud) {
                m_hud->showCountdownNumber(static_cast<int32_t>(before));
            }
        }
        if (m_play.m_countdown <= 0.0f) {
            m_play.m_countdown = 0.0f;
            setState(PlayState::Playing);
        }
    } else if (m_play.m_state == PlayState::RestartFade) {
        const int32_t level = clampLevel(elapsedMs(now, m_fadeClock) / m_restartFadeLength * 255.0f);
        setFadeLevel(level);
        if (level >= 255) {
            // A replay has no Ready to wait in. A skip begun before the restart goes on to its
            // flight now that the world is lit again.
            setState(m_replayFlags.playing() ? PlayState::Playing
                     : m_skipInProgress      ? PlayState::CheckpointSkip
                                             : PlayState::Ready);
        }
    } else if (m_play.m_state == PlayState::RoundFade) {
        const int32_t level = clampLevel(elapsedMs(now, m_roundFadeStart) / 600.0f * 255.0f);
        setFadeLevel(level);
        if (level >= 255) {
            setState(PlayState::Ready);
        }
    }
    return true;
}

// Counts in ticks since the death, with m_stepFraction for the part between two ticks, so the fade
// moves smoothly. m_speedFactor stretches all of its times.
void World::runDeathFade() {
    const float a = m_speedFactor;
    const float since = m_stepFraction + static_cast<float>(m_tick - m_deathTick);
    if (since >= 15.0f * a) {
        // At factor 1 the grey grows from tick 15 to tick 75 and the darkening runs from tick 30
        // to tick 90. At tick 45 the grey is 0.5 and the fade level 191.
        setGreyOut(std::clamp((since - 15.0f * a) / (60.0f * a), 0.0f, 1.0f));
    }
    if (since >= 30.0f * a) {
        setFadeLevel(clampLevel(255.0f - (since - 30.0f * a) / (60.0f * a) * 255.0f));
    }
}

// Ends the wait after a death. The automatic skip offer comes first and leaves the world as it is;
// otherwise the world is reset and fades in again.
void World::endDeathWait() {
    if (m_save && m_save->checkpointSkip() && !m_skipDeclined && !m_replayFlags.playing() &&
        shouldOfferCheckpointSkip(true)) {
        clearFade();
        setState(PlayState::SkipOffer);
        return;
    }
    // Read before the reset so that the choice does not depend on what the reset leaves in the
    // member.
    const bool cutShort = m_deathWaitCutShort;
    // Dying before the second checkpoint means starting over, so it counts as a new attempt too.
    reset(ResetRespawn | (m_checkpoints.m_index == 0 ? uint32_t{ResetNewAttempt} : 0u));
    clearFade();
    // Comes after clearFade, because entering RestartFade sets the level to 0 and the first frame
    // must be dark.
    setState(PlayState::RestartFade);
    offerRestartHint();
    if (cutShort) {
        m_restartFadeLength = 300.0f;
    }
}

// Pauses without a menu. Unpausing is refused once a replay has run out of data, as there is no
// input left to play.
void World::setPaused(bool paused) {
    if (paused == m_play.m_paused || (!paused && !replayHasDataLeft())) {
        return;
    }
    m_play.m_paused = paused;
    if (!m_hud) {
        return;
    }
    if (m_replayFlags.playing()) {
        m_hud->setReplayPlayingIcon(paused);
        m_hud->setControlButtonsVisible(false);
    } else if (!paused) {
        m_hud->setControlButtonsVisible(true);
    }
}

// Pauses with the pause menu. It does nothing while the result layer or the mission brief is up;
// the brief holds its own pause through setPaused.
void World::setPausedWithMenu(bool paused) {
    if (paused == m_play.m_paused || sceneHas(m_screens, TagResultLayer) ||
        sceneHas(m_screens, TagMissionBrief) || (!paused && !replayHasDataLeft())) {
        return;
    }
    m_play.m_paused = paused;
    const uint64_t now = nowMs();
    if (paused) {
        if (m_screens) {
            m_screens->showPauseMenu();
        }
        m_pauseStartMs = now;
    } else if (now > m_pauseStartMs) {
        // Moves the restart fade's start on by the time spent paused. A fade stopped after 200 ms
        // goes on at 200 ms, however long the menu was open.
        m_fadeClock += now - m_pauseStartMs;
    }
}

// Sets the direction and end of the ramp, 200 ms for pausing and 500 ms for going on. Only the
// unpause takes effect here; for a pause the caller gets just the ramp.
void World::beginPauseTransition(bool pausing) {
    m_pauseRampPausing = pausing;
    m_pauseRampEndMs = static_cast<int64_t>(nowMs()) + (pausing ? 200 : 500);
    if (!pausing) {
        // The unpause itself moves the fade clock on by the paused time (once).
        setPausedWithMenu(false);
    }
}

bool World::hasBlockingMenu() const {
    return sceneHas(m_screens, TagPauseMenu) || sceneHas(m_screens, TagBlockingMenu) ||
           sceneHas(m_screens, TagBlockingOverlay);
}

void World::showMissionBrief(bool flag) {
    if (sceneHas(m_screens, TagMissionBrief)) {
        return;
    }
    if (m_screens) {
        m_screens->showMissionBrief(!flag);
    }
    // setPaused(true) leaves the control buttons alone outside a replay, so they are hidden
    // separately below.
    setPaused(true);
    if (m_hud) {
        m_hud->setControlButtonsVisible(false);
    }
}

void World::showResultLayer(bool flag) {
    if (m_hud) {
        m_hud->setControlButtonsVisible(false);
    }
    if (m_screens) {
        m_screens->showResultLayer(flag);
    }
    m_soundFactorTarget = 0.25f;
}

// The clamped level is kept in m_fadeLevel even when there is no render layer to pass it to.
void World::setFadeLevel(int32_t level) {
    m_fadeLevel = std::clamp(level, 0, 255);
    if (m_renderLayer) {
        m_renderLayer->setFadeAlpha(m_fadeLevel);
    }
}

void World::setGreyOut(float level) {
    m_greyOut = level;
    if (m_renderLayer) {
        m_renderLayer->enterDeathEffect();
        m_renderLayer->setDeathStrength(level);
    }
}

// Needed in place of setGreyOut(0), which would set the strength to 0 but still enter the death
// effect.
void World::clearGreyOut() {
    m_greyOut = 0.0f;
    if (m_renderLayer) {
        m_renderLayer->leaveDeathEffect();
    }
}

// Without a recorder in playback there is nothing to run out of, so the answer is true.
bool World::replayHasDataLeft() const {
    if (!m_inputRecorder || m_inputRecorder->mode() != InputRecorder::Playback) {
        return true;
    }
    // Data after the current tick: the frame of the first player at the current tick.
    const size_t players = std::clamp<size_t>(m_activePlayers.size(), 1, InputRecorder::maxPlayers);
    // Each tick holds one frame of values per player. With two players tick 100 starts at 200
    // frames, and the replay is over once that position reaches the stream's size.
    const size_t next = static_cast<size_t>(std::max(m_tick, 0)) * players * InputRecorder::frameValues;
    return next < m_inputRecorder->stream().size();
}

// Shows the hint only on the listed levels, to a player who last used a controller or the
// keyboard, has no completion yet and has at least two tries. restartHintCount limits it to three
// showings.
void World::offerRestartHint() {
    static const int32_t hintLevels[] = {1557, 1558, 1561, 1562, 1664, 1665, 1695, 1696};
    // Uses find, so a player without an entry counts as not using the device.
    auto usedLast = [this](const std::map<int32_t, bool>& inUse) {
        auto found = inUse.find(m_lastInputPlayer);
        return found != inUse.end() && found->second;
    };
    if (!usedLast(engine::controllerInUseByPlayer()) && !usedLast(engine::keyboardInUseByPlayer())) {
        return;
    }
    const int32_t level = levelId();
    if (std::find(std::begin(hintLevels), std::end(hintLevels), level) == std::end(hintLevels)) {
        return;
    }
    if (restartHintCount >= 3 || !m_save || m_save->isLevelCompleted(level) ||
        m_save->levelTries(level) < 2) {
        return;
    }
    if (m_hud) {
        m_hud->showRestartHint();
    }
    ++restartHintCount;
}
