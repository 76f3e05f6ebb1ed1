// The checkpoints of a World: their order and roles, the markers every level needs, the current
// checkpoint, and the checkpoint skip with its camera flight.
#include "game/elements/lasers/Laser.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/elements/markers/EndPoint.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LinkRegistry.h"
#include "game/world/core/World.h"
#include "game/world/sim/InputRecorder.h"
#include "services/bytes/RandomGenerator.h"

#include <algorithm>
#include <cmath>
#include <vector>

using q::GameObject;

namespace {

// Keeps a level's checkpoints in order, tracks the current one and carries out the skip to a later
// one. The shared state is m_checkpoints.m_index, an index into the sorted list, so sorting comes
// before it is chosen. A skip runs in steps: beginCheckpointSkip raises m_skipCount and clears the
// phases, entering PlayState::CheckpointSkip records where the camera and avatars start,
// runCheckpointSkipFlight advances m_skipPhase frame by frame, and completeCheckpointSkip resets
// the world while the screen is black. Checkpoint positions are in metres, camera points are
// metres times q::pointsPerMetre.
constexpr float kPi = 3.14159265358979f;

// Keeps the sign of v, which the ease-out curves below rely on: cube(x - 1) + 1 runs from 0 to 1
// as x does and slows towards the end.
float cube(float v) {
    return v * v * v;
}

} // namespace

// Sorts first and then gives the roles by position, so an index taken before the call may point at
// another checkpoint afterwards. The test for the first place comes before the one for the last,
// so a lone checkpoint becomes Start, not End.
int32_t World::arrangeCheckpoints() {
    sortCheckpoints();
    const size_t n = m_checkpoints.m_list.size();
    for (size_t i = 0; i < n; ++i) {
        if (auto* checkpoint = dynamic_cast<q::Checkpoint*>(m_checkpoints.m_list[i])) {
            checkpoint->setRole(i == 0 ? q::Checkpoint::Start
                                       : (i + 1 == n ? q::Checkpoint::End : q::Checkpoint::Middle),
                                false);
        }
    }
    // The end point takes the last checkpoint's x and keeps its own height.
    if (m_checkpoints.m_endPoint && n > 0) {
        const q::Position at = m_checkpoints.m_endPoint->position();
        m_checkpoints.m_endPoint->setPosition(
            q::Position{m_checkpoints.m_list.back()->position().x, at.y, 0.0f});
    }
    return static_cast<int32_t>(n);
}

// The order matters: the end point and the borders are placed from the first and last checkpoint,
// so the list must be filled and sorted before them.
void World::addMissingMarkers() {
    auto add = [this](GameObject* object) {
        object->storePlacementFromBody();
        addObject(object, true, true);
    };
    if (m_checkpoints.m_list.size() < 2) {
        // Placed as the editor places one, but where they belong even when the level's end point
        // stands left of them (the placement keeps a middle checkpoint left of the end point).
        std::vector<q::Checkpoint*> added;
        // Both are added even if the level already has one checkpoint, which then ends up with
        // three.
        for (const float x : {5.0f, 150.0f}) {
            auto* checkpoint = new q::Checkpoint(this, q::Position{x, 0.0f, 0.0f});
            checkpoint->moveWithStarts(q::Position{x, 0.0f, 0.0f});
            checkpoint->computeSpawnPoint();
            add(checkpoint);
            added.push_back(checkpoint);
        }
        arrangeCheckpoints();
        // In a level that is not single-player every checkpoint but the end has its starts, in
        // play as in the editor (whose roles gave them already).
        if (m_levelInfo && m_levelInfo->mode() != GameMode::SinglePlayer) {
            for (q::Checkpoint* checkpoint : added) {
                if (checkpoint->role != q::Checkpoint::End && !checkpoint->multiplayerStarts[0]) {
                    checkpoint->setMultiplayerStarts(true);
                }
            }
        }
    }
    if (!m_checkpoints.m_endPoint) {
        add(new q::EndPoint(this, q::Position{m_checkpoints.m_list.back()->position().x, 5.0f, 0.0f}));
    }
    // One border is enough to leave both alone. With only the default checkpoints at 5 and 150 the
    // borders land at -5 and 160.
    if (!m_checkpoints.m_borderLeft && !m_checkpoints.m_borderRight) {
        add(new q::LevelBorderMarker(this, m_checkpoints.m_list.front()->position().x - 10.0f, 0));
        add(new q::LevelBorderMarker(this, m_checkpoints.m_list.back()->position().x + 10.0f, 1));
    }
    // A laser whose emitter is not in the level has nothing to ride on.
    q::removeDetachedLasers(*this);
}

// Makes the given object's checkpoint the current one and, if asked, puts every active player's
// avatars on its spawn point. The avatars stay where they are for the last checkpoint or for an
// object that is not in the list.
void World::activateCheckpoint(GameObject* object, bool moveAvatars) {
    // A multiplayer start stands for its checkpoint.
    if (auto* start = dynamic_cast<q::MultiplayerStart*>(object)) {
        object = start->owner;
    }
    arrangeCheckpoints();
    const int32_t n = static_cast<int32_t>(m_checkpoints.m_list.size());
    auto it = std::find(m_checkpoints.m_list.begin(), m_checkpoints.m_list.end(), object);
    // The count is tested first because end() - 1 does not exist in an empty list.
    const bool isLast = n > 0 && it == m_checkpoints.m_list.end() - 1;
    auto* checkpoint = dynamic_cast<q::Checkpoint*>(object);
    if (moveAvatars && checkpoint && !isLast && it != m_checkpoints.m_list.end()) {
        for (Player* player : m_activePlayers) {
            for (GameObject* avatar : player->avatars) {
                avatar->setTransform(q::Position{checkpoint->spawnX, checkpoint->spawnY, 0.0f},
                                     checkpoint->spawnAngle);
                onObjectAdded(avatar);
            }
        }
    }
    if (m_links) {
        m_links->apply();
    }
    // An object that is not found counts as the last checkpoint. With four checkpoints the second
    // gives index 1, the last or an unknown one gives 3, and an empty list gives 0.
    m_checkpoints.m_index = (it == m_checkpoints.m_list.end() || isLast)
                                ? std::max(n - 1, 0)
                                : static_cast<int32_t>(it - m_checkpoints.m_list.begin());
}

void World::moveAvatarsToPreviousCheckpoint() {
    const int32_t n = arrangeCheckpoints();
    if (n == 0) {
        return;
    }
    // The upper bound keeps the avatars off the last checkpoint, which is where a level ends. With
    // four checkpoints index 3 becomes 2 and index 0 stays 0; a lone checkpoint gives 0.
    m_checkpoints.m_index = std::min(std::max(m_checkpoints.m_index - 1, 0), std::max(n - 2, 0));
    const auto* checkpoint =
        dynamic_cast<const q::Checkpoint*>(m_checkpoints.m_list[static_cast<size_t>(m_checkpoints.m_index)]);
    if (checkpoint) {
        for (Player* player : m_activePlayers) {
            for (GameObject* avatar : player->avatars) {
                avatar->setTransform(q::Position{checkpoint->spawnX, checkpoint->spawnY, 0.0f},
                                     checkpoint->spawnAngle);
            }
        }
    }
    if (m_links) {
        m_links->apply();
    }
}

// Tells whether a skip may be offered, either unasked (automatic, as endDeathWait does) or on
// request. It changes nothing.
bool World::shouldOfferCheckpointSkip(bool automatic) const {
    if (m_editor) {
        return false;
    }
    const int32_t n = static_cast<int32_t>(m_checkpoints.m_list.size());
    const bool oldEnough = msSinceAttemptStart() >= 60000;
    if (m_editorTestPlay) {
        const bool triesReached = m_editorTries >= (automatic ? 10 : 5);
        if (!triesReached || !oldEnough) {
            return false;
        }
        // A test play may skip onto the last checkpoint: with five checkpoints index 3 still
        // qualifies.
        return m_play.m_state != PlayState::Done && m_checkpoints.m_index < n - 1;
    }
    const int32_t level = levelId();
    const bool completed = m_save && m_save->isLevelCompleted(level);
    // A completed level skips these conditions when the player asks, and is refused when the offer
    // is automatic. An uncompleted one needs a save, ten tries and an attempt at least a minute
    // old in both cases.
    if (automatic || !completed) {
        if (completed || !m_save || m_save->levelTries(level) < 10 || !oldEnough) {
            return false;
        }
    }
    // Outside a test play the next checkpoint must not be the last: with five checkpoints index 2
    // is the highest that qualifies.
    return m_play.m_state != PlayState::Done && m_checkpoints.m_index < n - 2;
}

// Only prepares the skip; m_index stays as it is until completeCheckpointSkip. Must run before the
// CheckpointSkip state is entered, since that state works out its target from m_skipCount.
void World::beginCheckpointSkip() {
    const int32_t n = static_cast<int32_t>(m_checkpoints.m_list.size());
    if (n == 0) {
        return;
    }
    ++m_skipCount;
    // Each further call before the skip completes reaches one checkpoint further. From index 1
    // with m_skipCount 2 the target is 3, capped at the last.
    const int32_t target = std::min(m_checkpoints.m_index + m_skipCount, n - 1);
    m_skipInProgress = true;
    m_skipPhase = 0;
    m_skipSubPhase = 0;
    m_skipFadeZeroFrames = 0;
    m_play.m_paused = false;
    const GameObject* checkpoint = m_checkpoints.m_list[static_cast<size_t>(target)];
    float x = checkpoint->position().x - 9.375f;
    if (target != n - 1) {
        const auto* cp = dynamic_cast<const q::Checkpoint*>(checkpoint);
        const bool single = !m_levelInfo || m_levelInfo->mode() == GameMode::SinglePlayer;
        x = (cp ? cp->leftmostSpawnPoint().x : checkpoint->position().x) - (single ? 5.5f : 2.5f);
    }
    m_skipPointX = x * q::pointsPerMetre;
    if (m_hud) {
        m_hud->setHudShown(false);
    }
}

// Runs once per skip, under the black screen of phase 2. m_index is read again after the reset,
// and m_skipCount is cleared last.
void World::completeCheckpointSkip() {
    const int32_t n = static_cast<int32_t>(m_checkpoints.m_list.size());
    m_checkpointSkipUsed = true;
    m_skipDeclined = false;
    // The replay begins the skip again at this tick.
    inputRecorder().recordEvent(2);
    const int32_t skipCount = m_skipCount;
    // The flag depends on the index from before the reset: with five checkpoints, 1 + 2 is a
    // normal checkpoint and 2 + 2 is the end.
    reset(m_checkpoints.m_index + skipCount < n - 1 ? uint32_t{ResetSkipCheckpoint}
                                                    : uint32_t{ResetEndCheckpoint});
    // On the last checkpoint there is nothing left to play, so the avatars count as home and phase
    // 3 completes the level.
    if (m_checkpoints.m_index >= n - 1) {
        for (Player* player : m_activePlayers) {
            for (GameObject* avatar : player->avatars) {
                markAvatarHome(avatar);
            }
        }
    }
    const bool testPlay = m_editorTestPlay;
    const int32_t level = levelId();
    // With the tries back at 0, shouldOfferCheckpointSkip has to see them build up again before
    // the next automatic offer.
    if (testPlay || m_editor) {
        m_editorTries = 0;
    } else if (m_save && level >= 1 && m_save->levelTries(level) != 0) {
        m_save->setLevelTries(level, 0);
        m_save->markDirty();
    }
    // Only real play stores its checkpoint; a replay, a test play or the editor must not overwrite
    // the player's progress.
    if (!testPlay && !m_editor && !m_replayFlags.playing() && m_save && level >= 1) {
        if (m_save->levelCheckpoint(level) != m_checkpoints.m_index) {
            m_save->setLevelCheckpoint(level, m_checkpoints.m_index);
        }
        m_save->markDirty();
        m_save->save();
    }
    m_skipCount = 0;
}

// One frame of the skip. Phase 0 waits, phase 1 gathers and shrinks the avatars, phase 2 flies the
// camera and resets the world in the dark, phase 3 grows the avatars again. A blocking menu
// returns before T moves, which freezes the flight.
void World::runCheckpointSkipFlight(float dt) {
    if (hasBlockingMenu()) {
        return;
    }
    // A long frame counts as at most 1/30 s, so that it cannot leap over a phase.
    dt = std::min(dt, 1.0f / 30.0f);
    const float start = m_flightStartX;
    const float target = m_flightTargetX;
    const float mid = (start + target) / 2.0f;
    // The camera covers at most 640 points at each end and the rest is cut out in the dark. From 0
    // to 4000 it flies 0 to 640, then 3360 to 4000; from 0 to 1000 both parts meet at 500 and
    // nothing is cut.
    const float gatherX = std::min(mid, start + 640.0f);
    float& T = m_skipTime;
    auto eachAvatar = [this](auto&& action) {
        size_t i = 0;
        for (Player* player : m_activePlayers) {
            for (GameObject* avatar : player->avatars) {
                action(avatar, i++);
            }
        }
    };
    switch (m_skipPhase) {
    case 0:
        if (T >= 0.2f) {
            m_skipPhase = 1;
            T = 0.0f;
            m_skipCameraTimer = 0.0f;
            m_skipSeed = static_cast<uint32_t>(nowMs());
        }
        break;
    case 1: {
        // Seeded anew every frame, so every frame draws the same values.
        RandomGenerator random(m_skipSeed);
        // Stays true when there are no avatars, so the phase ends at once.
        bool allHidden = true;
        // Gathering takes half a second and starts slowly: at T = 0.25, t is 0.5 and e is 0.125.
        const float t = std::min(2.0f * T, 1.0f);
        const float e = cube(t);
        eachAvatar([&](GameObject* avatar, size_t i) {
            const float sign = random.nextUnit() < 0.5f ? 1.0f : -1.0f;
            const float turn = random.nextFloat(kPi / 4.0f);
            if (i >= m_skipStarts.size()) {
                return;
            }
            const SkipStart& from = m_skipStarts[i];
            const b2Vec2 at = (1.0f - e) * from.position + e * m_skipPoint;
            avatar->setTransform(q::Position{at.x, at.y, 0.0f},
                                 (1.0f - e) * from.angle + e * (from.angle + kPi * sign + turn));
            avatar->setScale((1.0f - e) * from.scale);
            if (t >= 1.0f) {
                avatar->setVisible(false);
            } else {
                allHidden = false;
            }
        });
        if (T > 0.375f) {
            m_skipCameraTimer += dt;
            const float u = cube(std::min(m_skipCameraTimer, 1.0f));
            m_cameraPointX = (1.0f - u) * start + u * gatherX;
        }
        if (allHidden) {
            m_skipPhase = 2;
            // The camera already set off during phase 1. Taking over its timer lets phase 2
            // continue the same curve without a jump.
            T = m_skipCameraTimer;
            m_skipSubPhase = 0;
            m_skipFadeZeroFrames = 0;
        }
        break;
    }
    case 2: {
        if (m_skipSubPhase < 2) {
            const float u = cube(std::min(T, 1.0f));
            m_cameraPointX = (1.0f - u) * start + u * gatherX;
        } else {
            const float from = std::max(mid, target - 640.0f);
            // w goes from 0 at T = 2 over 0.875 at T = 2.5 to 1 at T = 3, so the camera slows into
            // the target.
            const float w = cube(std::min(T - 2.0f, 1.0f) - 1.0f) + 1.0f;
            m_cameraPointX = (1.0f - w) * from + w * target;
        }
        if (m_skipSubPhase == 0 && T >= 0.5f) {
            m_skipSubPhase = 1;
        }
        if (m_skipSubPhase == 1) {
            // Fades to black between T = 0.5 and T = 1; at T = 0.75 the level is 127.
            const int32_t level =
                std::clamp(static_cast<int32_t>((1.0f - 2.0f * (T - 0.5f)) * 255.0f), 0, 255);
            setFadeLevel(level);
            if (level == 0) {
                ++m_skipFadeZeroFrames;
            }
            // The second frame at level 0 means black was already set in an earlier frame, so the
            // reset and the camera's cut happen unseen.
            if (m_skipFadeZeroFrames >= 2 && T - 0.5f > 0.5f) {
                m_skipSubPhase = 2;
                completeCheckpointSkip();
                // Set again so that the screen stays black whatever level the reset left. The
                // avatars become visible at scale 0, ready to grow in phase 3.
                setFadeLevel(0);
                eachAvatar([](GameObject* avatar, size_t) {
                    avatar->setVisible(true);
                    avatar->setScale(0.0f);
                });
            }
        } else if (m_skipSubPhase >= 2) {
            // Stays at 0 until T = 2 and reaches 255 at T = 2.5.
            setFadeLevel(std::clamp(static_cast<int32_t>((T - 2.0f) * 2.0f * 255.0f), 0, 255));
            if (m_skipSubPhase == 2 && T - 2.0f > 0.5f) {
                m_skipSubPhase = 3;
            }
        }
        if (T >= 3.0f) {
            m_skipPhase = 3;
            T = 0.0f;
        }
        break;
    }
    case 3: {
        const int32_t n = static_cast<int32_t>(m_checkpoints.m_list.size());
        const bool visible = m_checkpoints.m_index < n - 1;
        if (T >= 0.05f) {
            // Grows over 0.3 s to the final scale of 0.25: at T = 0.2, s is 0.875 and the scale
            // about 0.219.
            const float s = std::min(cube((T - 0.05f) / 0.3f - 1.0f) + 1.0f, 1.0f);
            eachAvatar([&](GameObject* avatar, size_t) {
                avatar->setScale(0.25f * s);
                avatar->setVisible(visible);
            });
        }
        if (T > 0.35f) {
            m_skipInProgress = false;
            if (m_checkpoints.m_index >= n - 1) {
                completeLevel();
            } else {
                setState(m_replayFlags.playing() ? PlayState::Playing : PlayState::Ready);
            }
            if (!m_replayFlags.playing() && m_hud) {
                m_hud->setHudShown(true);
            }
            return;
        }
        break;
    }
    default:
        break;
    }
    T += dt;
}
