// Restarts of a World, the checkpoint progress of an attempt, the avatars' deaths and arrivals and
// the end checks of a tick.
#include "game/elements/markers/Checkpoint.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "game/world/sim/InputRecorder.h"
#include "game/world/sim/WorldItems.h"

#include <algorithm>

using q::GameObject;

namespace {

// Compares addresses without reading the objects, so a list may be searched for an avatar about to
// be removed.
bool contains(const std::vector<const GameObject*>& list, const GameObject* object) {
    return std::find(list.begin(), list.end(), object) != list.end();
}

// Not yet eliminated: the reset's mark for a player in play.
constexpr int32_t inPlay = 0x7FFFF;

} // namespace

int32_t World::levelId() const {
    return m_level ? m_level->levelNumber : 0;
}

// A restart from the first checkpoint passes ResetRespawn and so counts a try; one from further on
// passes ResetNoRetryCount instead. Either way ResetNewAttempt makes reset() put the checkpoint
// index back to 0.
void World::restartLevel() {
    setState(PlayState::Ready);
    // Read before reset(), which sets the index to 0.
    const bool pastStart = m_checkpoints.m_index != 0;
    if (pastStart) {
        if (levelId() >= 0 && !m_editorTestPlay && !m_editor) {
            if (m_save) {
                m_save->setLevelCheckpoint(levelId(), 0);
            }
        } else {
            m_editorTries = 0;
        }
    }
    reset(ResetRestartLevel | ResetNewAttempt | uint32_t{pastStart ? ResetNoRetryCount : ResetRespawn});
}

void World::restartFromCheckpoint() {
    setState(PlayState::Ready);
    // With a replay playing and the state Ready, reset() takes a respawn as leaving the replay:
    // recording resumes at m_replayReturnCheckpoint. If the replayed attempt began at checkpoint
    // 0, a new attempt starts instead.
    if (m_replayFlags.playing()) {
        reset(ResetRespawn | (m_attemptCheckpoint == 0 ? uint32_t{ResetNewAttempt} : 0u));
        return;
    }
    // The replay repeats this respawn at the same tick (the recorder keeps it while recording).
    if (m_checkpoints.m_index != 0) {
        // Recorded before reset(), at the tick the respawn happens on. At checkpoint 0 there is
        // nothing to record, as the new attempt restarts the recorder with a new seed and the tick
        // at 0.
        inputRecorder().recordRespawn(m_tick);
    }
    reset(ResetRespawn | (m_checkpoints.m_index == 0 ? uint32_t{ResetNewAttempt} : 0u));
}

// Each kind has two lists: the whole attempt's and the part since the last checkpoint. reset()
// calls this before it puts collected items out of play, so the lists must be right by then.
void World::resetRecordSets(uint32_t flags) {
    if (flags & (ResetNewAttempt | ResetReplay | ResetEditorView)) {
        for (int32_t i = 0; i < 3; ++i) {
            m_attemptSets[i].clear();
            m_sinceCheckpointSets[i].clear();
        }
    }
    // A respawn gives back what was recorded since the last checkpoint: those mines, buttons and
    // items are in play again.
    if (flags & ResetRespawn) {
        for (int32_t i = 0; i < 3; ++i) {
            auto& whole = m_attemptSets[i];
            for (const GameObject* object : m_sinceCheckpointSets[i]) {
                // With A, B and C in the whole list and C recorded since the checkpoint, A and B
                // remain.
                whole.erase(std::remove(whole.begin(), whole.end(), object), whole.end());
            }
            m_sinceCheckpointSets[i].clear();
        }
    }
}

// Runs late in reset(), once the checkpoint index is settled and the avatars are made: the free
// respawn and the first avatar below are read from them.
void World::resetAttemptRecords(uint32_t flags) {
    if (flags & (ResetNewAttempt | ResetReplay | ResetEditorView)) {
        m_editorTries = 0;
        m_finishingTick = -1;
        m_finishingTickCopy = -1;
        m_cloneMade = false;
        m_noTouch = true;
        m_noAvatarLost = true;
        if (flags & ResetNewAttempt) {
            m_keyMomentTicks.clear();
            m_roundRanking.clear();
            m_checkpointSkipUsed = false;
            // A new attempt that is also a respawn, as a restart from the first checkpoint is,
            // keeps the attempt clock running and the declined skip in force.
            if (!(flags & ResetRespawn)) {
                m_skipDeclined = false;
                m_attemptStartMs = nowMs();
            }
        }
    }
    if (flags & ResetSkipCheckpoint) {
        m_attemptStartMs = nowMs();
    }
    if (flags & ResetRespawn) {
        // Resuming at a checkpoint that grants a free respawn costs no try.
        const int32_t n = static_cast<int32_t>(m_checkpoints.m_list.size());
        const auto* at =
            n > 0
                ? dynamic_cast<const q::Checkpoint*>(
                      m_checkpoints.m_list[static_cast<size_t>(std::clamp(m_checkpoints.m_index, 0, n - 1))])
                : nullptr;
        // A new attempt costs its try even where the checkpoint grants free respawns.
        const bool freeRespawn = !(flags & ResetNewAttempt) && at && at->freeRespawn;
        if (!m_replayFlags.playing() && !(flags & ResetNoRetryCount) && !freeRespawn) {
            if (m_editorTestPlay || m_editor) {
                ++m_editorTries;
            } else if (m_save && levelId() >= 1) {
                // The count is kept to 8 bits: a try after 255 gives 256 & 0xFF, which is 0.
                m_save->setLevelTries(levelId(), (m_save->levelTries(levelId()) + 1) & 0xFF);
                m_save->markDirty();
            }
        }
    }
    m_restartFadeLength = 600.0f;
    m_soundFactorTarget = 1.0f;
    // reset() has already moved the checkpoint index by this count, so it can go now.
    m_skipCount = 0;
    // reset() reads m_skipInProgress after this call and sets the Ready state if it is off, so the
    // two skip flags must leave it alone.
    if (!(flags & (ResetSkipCheckpoint | ResetEndCheckpoint))) {
        m_skipInProgress = false;
    }
    m_killFlagged.clear();
    m_arrived.clear();
    for (Player* player : m_activePlayers) {
        player->eliminationTick = inPlay;
        player->survived = false;
        // A next round, a replay and a level restart keep the players' scores and ranks; other
        // resets zero them.
        if (!(flags & (ResetNextRound | ResetReplay | ResetRestartLevel))) {
            player->totalScore = 0;
            player->clonesSaved = 0;
            player->finishBonus = 0;
            player->placementPoints = 0;
            player->rank = 0;
            player->finished = false;
        }
    }
    m_firstAvatarOfPlayer0 = nullptr;
    if ((flags & ResetNewAttempt) && !m_players.empty() && !m_players[0].avatars.empty()) {
        m_firstAvatarOfPlayer0 = m_players[0].avatars.front();
    }
}

// Moves the checkpoint index on by at most one per avatar and tick. The index stops at the limit:
// with five checkpoints at 2, or at 3 in test play.
void World::advanceCheckpoints() {
    const int32_t n = static_cast<int32_t>(m_checkpoints.m_list.size());
    if (n == 0) {
        return;
    }
    const bool testPlay = m_editorTestPlay;
    const int32_t limit = testPlay ? n - 2 : n - 3;
    for (Player* player : m_activePlayers) {
        for (const GameObject* avatar : player->avatars) {
            // A flagged avatar is still in its player's list, as checkAttemptEnd() runs after this
            // in the tick; it must not win a checkpoint while dying.
            if (contains(m_killFlagged, avatar)) {
                continue;
            }
            const GameObject* next =
                m_checkpoints.m_list[static_cast<size_t>(std::min(m_checkpoints.m_index + 1, n - 1))];
            if (avatar->position().x < next->position().x || m_checkpoints.m_index >= limit) {
                continue;
            }
            m_checkpoints.m_index = std::min(m_checkpoints.m_index + 1, n - 1);
            m_attemptStartMs = nowMs();
            if (!m_replayFlags.playing() && !m_editor) {
                if (testPlay) {
                    m_editorTries = 0;
                } else if (m_save && levelId() > 0) {
                    // Compared first, so that an unchanged value does not mark the save dirty.
                    if (m_save->levelCheckpoint(levelId()) != m_checkpoints.m_index) {
                        m_save->setLevelCheckpoint(levelId(), m_checkpoints.m_index);
                        m_save->markDirty();
                    }
                    if (m_save->levelTries(levelId()) != 0) {
                        m_save->setLevelTries(levelId(), 0);
                        m_save->markDirty();
                    }
                }
                m_skipDeclined = false;
            }
            // What was recorded up to here stays in m_attemptSets alone, so a later respawn no
            // longer gives it back.
            for (auto& set : m_sinceCheckpointSets) {
                set.clear();
            }
        }
    }
}

// Only flags the avatar, once. checkAttemptEnd() removes it later in the tick, so callers may be
// walking the avatar lists.
void World::killAvatar(GameObject* avatar) {
    if (avatar && !contains(m_killFlagged, avatar)) {
        m_killFlagged.push_back(avatar);
    }
}

// Returns whether an active player has that index, even if he has no avatars left.
bool World::killPlayer(int32_t slot) {
    for (Player* player : m_activePlayers) {
        if (player->index == slot) {
            for (GameObject* avatar : player->avatars) {
                killAvatar(avatar);
            }
            return true;
        }
    }
    return false;
}

void World::markAvatarHome(GameObject* avatar) {
    if (avatar && !contains(m_arrived, avatar)) {
        m_arrived.push_back(avatar);
    }
}

// Deaths come first, so an avatar both home and killed counts as dead. They are handled in every
// state; the end checks after them are not.
void World::checkAttemptEnd() {
    // Deaths: avatars whose kill flag is set leave their player and the world.
    if (!m_killFlagged.empty()) {
        for (Player* player : m_activePlayers) {
            // Collected first, because erasing from the player's list while walking it would
            // invalidate the iteration.
            ObjectList dead;
            for (GameObject* avatar : player->avatars) {
                if (contains(m_killFlagged, avatar)) {
                    dead.push_back(avatar);
                }
            }
            for (GameObject* avatar : dead) {
                auto& list = player->avatars;
                list.erase(std::find(list.begin(), list.end(), avatar));
                // The lists and m_firstAvatarOfPlayer0 let go of the avatar before removeObject()
                // takes it, so no stale pointer stays behind.
                m_arrived.erase(std::remove(m_arrived.begin(), m_arrived.end(), avatar), m_arrived.end());
                if (avatar == m_firstAvatarOfPlayer0) {
                    m_firstAvatarOfPlayer0 = nullptr;
                }
                m_noAvatarLost = false;
                if (!m_replayFlags.playing()) {
                    m_keyMomentTicks.push_back(m_tick);
                }
                releaseItemsCollectedBy(*this, avatar);
                removeObject(avatar, true);
            }
            // Set on the tick the last avatar dies; a player who had none to lose keeps the inPlay
            // mark.
            if (!dead.empty() && player->avatars.empty()) {
                player->eliminationTick = m_tick;
            }
        }
        m_killFlagged.clear();
    }
    if (m_play.m_state == PlayState::EndFade || m_play.m_state == PlayState::Done ||
        m_play.m_state == PlayState::Finished || m_play.m_state == PlayState::NextLevel || m_menuLevel ||
        m_activePlayers.empty()) {
        return;
    }
    const bool multiplayer = m_levelInfo && m_levelInfo->mode() == GameMode::Multiplayer;
    if (multiplayer) {
        int32_t out = 0;
        int32_t lastOut = -1;
        for (const Player* player : m_activePlayers) {
            if (player->eliminationTick >= 0 && player->eliminationTick < inPlay) {
                ++out;
                lastOut = std::max(lastOut, player->eliminationTick);
            }
        }
        const int32_t count = static_cast<int32_t>(m_activePlayers.size());
        // The last player standing gets 30 more ticks: if the others' last elimination was at tick
        // 500, the level ends at 531. A lone player's level ends once he is out.
        const bool over = out == count || (count > 1 && out == count - 1 && m_tick - lastOut > 30);
        if (over && !m_switches.levelEndSuspended()) {
            completeLevel();
            return;
        }
    }
    int32_t avatars = 0;
    int32_t arrived = 0;
    for (const Player* player : m_activePlayers) {
        for (const GameObject* avatar : player->avatars) {
            ++avatars;
            arrived += contains(m_arrived, avatar) ? 1 : 0;
        }
    }
    // Without the test for avatars, an empty field would pass as 0 of 0 arrived and complete the
    // level.
    if (!m_switches.levelEndSuspended() && avatars > 0 && arrived == avatars) {
        completeLevel();
        return;
    }
    const int32_t firstOut = m_activePlayers.front()->eliminationTick;
    // The elimination tick must lie in the past, so the Dying state starts a tick after the last
    // death at the earliest.
    if (!multiplayer && avatars == 0 && firstOut >= 0 && firstOut < inPlay && m_tick > firstOut) {
        setState(PlayState::Dying);
    }
}

// Each call that passes the tests counts one; the eleventh shows the hint and starts the count
// again. A call turned away leaves the count as it was.
void World::countStuckAndHint(bool zoneOnly) {
    if (!m_levelInfo || m_levelInfo->mode() == GameMode::Multiplayer || m_levelInfo->briefFlag() ||
        m_play.m_state != PlayState::Playing) {
        return;
    }
    if (m_save && m_save->totalCompletedLevels(m_levelInfo->mode()) >= 3) {
        return;
    }
    const int32_t level = levelId();
    if (level == 71 &&
        (m_checkpoints.m_index == 0 || (m_checkpoints.m_index == 1 && m_checkpointRestarts == 0))) {
        return;
    }
    // Without an avatar this stands outside both zones below, so a zone-only call counts nothing.
    float x = 1000.0f;
    if (!m_activePlayers.empty() && !m_activePlayers.front()->avatars.empty()) {
        x = m_activePlayers.front()->avatars.front()->position().x;
    }
    if (zoneOnly) {
        const bool inZone = ((level == 1549 || level == 1550) && x <= 10.0f) ||
                            ((level == 1530 || level == 1531) && x > 333.0f && x < 339.0f);
        if (!inZone) {
            return;
        }
    }
    if (++m_stuckCounter > 10) {
        if (m_hud) {
            m_hud->showStuckHint();
        }
        m_stuckCounter = 0;
    }
}

// Avatars flagged but not yet removed are left out, so the number is right between killAvatar()
// and checkAttemptEnd() too.
int32_t World::countLivingClones() const {
    int32_t living = 0;
    for (const Player* player : m_activePlayers) {
        for (const GameObject* avatar : player->avatars) {
            living += contains(m_killFlagged, avatar) ? 0 : 1;
        }
    }
    return living;
}

int32_t World::msSinceAttemptStart() const {
    const uint64_t now = nowMs();
    // The times are unsigned: a start later than now would wrap to a huge difference, so it gives
    // 0.
    return now >= m_attemptStartMs ? static_cast<int32_t>(now - m_attemptStartMs) : 0;
}

bool World::canRestartFromCheckpoint() const {
    // At index 0 a respawn would be a new attempt, not a return to a checkpoint.
    return m_checkpoints.m_index > 0 && m_play.m_state != PlayState::Ready &&
           m_play.m_state != PlayState::Done;
}
