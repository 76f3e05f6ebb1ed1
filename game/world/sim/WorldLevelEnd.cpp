// The end of a level: the finishing tick, the multiplayer round scores, the attempt's record in the
// save, the missions and the end-of-level achievements, and the ways back to a level selection.
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "game/world/sim/InputRecorder.h"
#include "game/world/sim/Players.h"
#include "services/levels/LevelDatabase.h"

#include <algorithm>
#include <cmath>

using q::GameObject;

namespace {

bool levelIs(int32_t level, std::initializer_list<int32_t> levels) {
    return std::find(levels.begin(), levels.end(), level) != levels.end();
}

// Two overloads, because the attempt sets hold pointers to const objects while m_items is an
// ObjectList.
int32_t countOfKind(const std::vector<const GameObject*>& objects, int32_t kind) {
    return static_cast<int32_t>(std::count_if(objects.begin(), objects.end(),
                                              [kind](const GameObject* o) { return o->kind() == kind; }));
}

int32_t countOfKind(const ObjectList& objects, int32_t kind) {
    return static_cast<int32_t>(std::count_if(objects.begin(), objects.end(),
                                              [kind](const GameObject* o) { return o->kind() == kind; }));
}

} // namespace

// Runs once per finish: the state turns to Done first, and a second call returns at the guard.
// Without it the round points would be added to totalScore again and the save would count the
// level twice. Scores come before the result layer, which is shown after the ranks are set.
void World::completeLevel() {
    if (m_play.m_state == PlayState::Done) {
        return;
    }
    setState(PlayState::Done);
    // Set before any recording, because recordLevelEnd hands m_finishingTick to the save as the
    // best time.
    m_finishingTick = m_tick;
    m_finishingTickCopy = m_tick;
    m_savedTick = m_tick;
    const GameMode mode = m_levelInfo ? m_levelInfo->mode() : GameMode::SinglePlayer;
    const bool multiplayer = mode == GameMode::Multiplayer;

    if (multiplayer) {
        // A replay adds no points; only the ranks below are worked out again, from the scores the
        // players already hold.
        if (!m_replayFlags.playing()) {
            std::vector<Player*> byOut = m_activePlayers;
            std::stable_sort(byOut.begin(), byOut.end(), [](const Player* a, const Player* b) {
                return a->eliminationTick < b->eliminationTick;
            });
            for (Player* player : byOut) {
                // One arrived avatar is enough for the player to count as finished. This pass has
                // to be complete before the next one, which reads finished for the bonus.
                player->finished =
                    std::any_of(player->avatars.begin(), player->avatars.end(), [this](auto* a) {
                        return std::find(m_arrived.begin(), m_arrived.end(), a) != m_arrived.end();
                    });
                player->survived = !player->avatars.empty();
                player->clonesSaved = static_cast<int32_t>(player->avatars.size());
                player->totalScore += player->clonesSaved;
            }
            // Without a time source every avatar gets the time 0.0, so finish times alone separate
            // nobody.
            const FinishTimeOf finishTime = m_finishTimeOf
                                                ? FinishTimeOf(m_finishTimeOf)
                                                : FinishTimeOf([](const GameObject*) { return 0.0; });
            std::vector<Player*> byTime = m_activePlayers;
            std::stable_sort(byTime.begin(), byTime.end(), [&](const Player* a, const Player* b) {
                return comparePlayersByBestTime(a, b, finishTime);
            });
            m_roundRanking.clear();
            static constexpr int32_t placementPoints[] = {10, 6, 3};
            for (size_t p = 0; p < byTime.size(); ++p) {
                Player* player = byTime[p];
                player->finishBonus = player->finished ? 5 : 0;
                player->totalScore += player->finishBonus;
                m_roundRanking.push_back(player);
                // Places one to three earn 10, 6 and 3 points, later ones 1 each. A finished
                // player in second place with 4 avatars left gains 4 + 5 + 6 = 15 this round.
                player->placementPoints = p < 3 ? placementPoints[p] : 1;
                player->totalScore += player->placementPoints;
            }
        }
        std::vector<Player*> byScore = m_activePlayers;
        // The sort is stable, so players the comparison holds equal keep their order in
        // m_activePlayers. They still get different ranks, counted from 0.
        std::stable_sort(byScore.begin(), byScore.end(), comparePlayersByScore);
        for (size_t p = 0; p < byScore.size(); ++p) {
            byScore[p]->rank = static_cast<int32_t>(p);
        }
    }

    const bool briefPending = m_levelInfo && m_levelInfo->briefPending();
    // A community level ends on its result screen, which records its completion in the community
    // progress and offers the rating; it never goes on to a level of the packs.
    const bool communityLevel = m_levelInfo && m_levelInfo->userLevel() && !m_editor;
    if (!m_replayFlags.playing()) {
        // Only neighbouring duplicates go: 5, 5, 9 becomes 5, 9, but 5, 9, 5 would stay as it is.
        m_keyMomentTicks.erase(std::unique(m_keyMomentTicks.begin(), m_keyMomentTicks.end()),
                               m_keyMomentTicks.end());
        if (!m_editor && !multiplayer) {
            if (!briefPending) {
                recordLevelEnd();
            } else if (m_editorTestPlay) {
                recordTestPlayEnd();
            }
        }
    }
    inputRecorder().switchMode(InputRecorder::Idle);

    // If no finishTestPlay callback is set, the validation play falls through to the result layer
    // test below.
    if (m_editor && WorldServices::currentEditorMode() == EditorMode::ValidationPlay &&
        WorldServices::finishTestPlay) {
        // The editor's validation play reached the end: the editor takes over, whatever the mode and
        // the brief (a single player's play would otherwise wait at the held screen wall for good).
        WorldServices::finishTestPlay();
    } else if (multiplayer || briefPending || communityLevel) {
        if (m_hud) {
            m_hud->setHudShown(false);
        }
        // The sound is turned down only if the result layer really came up.
        if (m_screens && m_screens->showResultLayer(true)) {
            m_soundFactorTarget = 0.25f;
        }
    }

    if (!m_replayFlags.playing() && !m_editor) {
        const int32_t level = levelId();
        const int32_t restarts = m_checkpointRestarts;
        const auto& collected = m_attemptSets[ItemsCollected];
        auto report = [this](const char* name, bool keyedByHash) {
            if (m_achievements) {
                m_achievements->reportAchievementProgress(name, 100, keyedByHash, true);
            }
        };
        // False as well when no first avatar was noted, so the achievement below cannot be earned
        // by a missing one.
        const bool firstAvatarAlive =
            m_firstAvatarOfPlayer0 && std::find(m_killFlagged.begin(), m_killFlagged.end(),
                                                m_firstAvatarOfPlayer0) == m_killFlagged.end();
        if (levelIs(level, {202, 1695}) && mode == GameMode::SinglePlayer && firstAvatarAlive &&
            restarts == 0 && !m_checkpointSkipUsed) {
            report("flaw_original_clony", false);
        }
        if (levelIs(level, {288, 1606}) && !multiplayer && m_attemptSets[ButtonsPressed].empty() &&
            !m_checkpointSkipUsed) {
            report("unbutton_no_buttons_pressed", false);
        }
        if (mode == GameMode::Coop) {
            // The start values lie outside any expected count, so the first player sets both. With
            // 25 and 4 avatars the difference is 21 and reports; with no active players it is -1 -
            // 1000, which does not.
            int32_t largest = -1;
            int32_t smallest = 1000;
            for (const Player* player : m_activePlayers) {
                const int32_t count = static_cast<int32_t>(player->avatars.size());
                largest = std::max(largest, count);
                smallest = std::min(smallest, count);
            }
            if (largest - smallest >= 20) {
                report("20_clone_saved_difference_in_coop", true);
            }
        }
        if (levelIs(level, {451, 1674}) && mode == GameMode::Coop && m_noAvatarLost && !m_cloneMade) {
            report("no_one_dies_and_no_clones_in_level_in_coop", false);
        }
        // Restarts must be zero here, since a respawn keeps the items collected before the
        // checkpoint but starts from a later place.
        if (levelIs(level, {527, 1581}) && m_noAvatarLost && restarts == 0 &&
            countOfKind(collected, 1) == 0) {
            report("miss_minimize_powerups_in_clonefest_coop", true);
        }
        if (levelIs(level, {473, 1668}) && !multiplayer &&
            countOfKind(collected, 6) >= countOfKind(m_items, 6)) {
            report("blockworks_all_speed", true);
        }
        if (levelIs(level, {1736, 1758}) && m_noAvatarLost && restarts == 0) {
            report("clonetron_no_one_dies_coop", true);
        }
    }
    if (m_hud) {
        m_hud->setReplayControlsShown(false);
    }
    // Reached by every ending, replays and editor plays included.
    m_timeScaleTarget = 1.0f;
}

void World::recordLevelEnd() {
    if (m_editorTestPlay || m_editor) {
        return;
    }
    const int32_t level = levelId();
    if (m_save) {
        m_save->recordLevelCompleted(level, m_checkpointSkipUsed);
        // The most clones the level can yield: one avatar per player, one for each item of kind 10
        // and ten for each of kind 11. Two co-op players with three of kind 10 and one of kind 11
        // give 2 + 3 + 10 = 15, so 17 living clones are saved as 15.
        const int32_t possible = (m_levelInfo && m_levelInfo->mode() == GameMode::Coop
                                      ? static_cast<int32_t>(m_activePlayers.size())
                                      : 1) +
                                 countOfKind(m_items, 10) + 10 * countOfKind(m_items, 11);
        m_save->recordClonesSaved(level, std::min(countLivingClones(), possible));
    }
    evaluateMissions();
    flushPlayCounters();
    if (m_save) {
        m_save->markDirty();
    }
    // A skipped checkpoint still lets the level count as completed, but its time is not comparable
    // and is not offered as a best time.
    if (m_save && !m_checkpointSkipUsed) {
        m_save->recordBestTime(level, m_finishingTick);
    }
}

void World::recordTestPlayEnd() {
    if (!m_editorTestPlay) {
        return;
    }
    flushPlayCounters();
}

// Moves the running totals into the save and clears them, so that calling it again does not add
// the same play twice. Only whole seconds go over: of 12.7 the save gets 12 and 0.7 stays for the
// next flush. A negative time adds 0. Without a save the totals are dropped all the same.
void World::flushPlayCounters() {
    const float whole = std::floor(std::max(m_playTime, 0.0f));
    if (m_save) {
        m_save->addStatistics(m_distance, m_inputCounter);
        m_save->addPlayTime(static_cast<int32_t>(whole));
        m_save->markDirty();
    }
    m_distance = 0.0f;
    m_inputCounter = 0;
    m_playTime -= whole;
}

// Returns one bit per fulfilled mission, bit 0 for the first. A skipped checkpoint, a replay or
// absent level info gives 0. The result is returned in editor and test play too, but is not saved
// there.
int32_t World::evaluateMissions() {
    if (m_checkpointSkipUsed || m_replayFlags.playing() || !m_levelInfo) {
        return 0;
    }
    const auto count = [this](AttemptSet set) { return static_cast<int32_t>(m_attemptSets[set].size()); };
    int32_t bits = 0;
    for (int32_t i = 0; i < 3; ++i) {
        // The six entries are three mission types followed by their three values, so mission i
        // pairs entry i with entry i + 3.
        const int32_t value = m_levelInfo->missions()[static_cast<size_t>(i + 3)];
        bool fulfilled = false;
        switch (m_levelInfo->missions()[static_cast<size_t>(i)]) {
        case 0:
            fulfilled = m_checkpointRestarts == 0;
            break;
        case 1:
            fulfilled = m_checkpointRestarts < value;
            break;
        case 2:
            fulfilled = !m_cloneMade;
            break;
        case 3:
            fulfilled = countLivingClones() >= value;
            break;
        case 4:
            // With a total of 0 this holds at once, as 0 >= 0; the same goes for the mines in case
            // 6.
            fulfilled = count(ItemsCollected) >= m_missionTotals[ItemsCollected];
            break;
        case 5:
            fulfilled = count(ItemsCollected) >= value;
            break;
        case 6:
            fulfilled = count(MinesExploded) >= m_missionTotals[MinesExploded];
            break;
        case 7:
            fulfilled = count(MinesExploded) >= value;
            break;
        case 8:
            fulfilled = m_noTouch;
            break;
        case 9:
            fulfilled = count(MinesExploded) == 0;
            break;
        case 10:
            fulfilled = m_noAvatarLost;
            break;
        default:
            break;
        }
        // Missions one and three fulfilled give 1 | 4 = 5. An unknown type leaves its bit at 0.
        bits |= fulfilled ? 1 << i : 0;
    }
    if (bits != 0 && !m_editorTestPlay && !m_editor && m_save) {
        m_save->recordMissions(levelId(), bits);
    }
    return bits;
}

// The attempt set is filled even on a menu level, while the saved count is not raised there.
void World::registerMineExploded(const GameObject* mine) {
    recordAttemptObject(MinesExploded, mine);
    if (m_save && !m_menuLevel) {
        m_save->countMineExploded();
    }
    if (levelIs(levelId(), {274, 1619}) && !m_editor && m_achievements) {
        m_achievements->reportAchievementProgress("buttons_mine_solver", 100, false, true);
    }
}

void World::exitToLevelSelect() {
    const int32_t level = levelId();
    GameSetup setup;
    setup.coop = m_levelInfo && m_levelInfo->mode() == GameMode::Coop;
    for (const Player* player : m_activePlayers) {
        // Only indices 0 to 3 have a slot in avatarIds; other players are left out of the setup.
        if (player->index >= 0 && player->index < 4) {
            setup.avatarIds[player->index] = player->avatarId;
        }
    }
    setup.packId = packIdOfLevel(level);
    // The slot depends on the co-op flag, so setup.coop has to be set before this.
    setup.levelIndex = levelCardSlot(level, setup.coop);
    if (m_screens) {
        m_screens->goToLevelList(SceneKind::LevelSelect, setup.packId, timeOfDayOfLevel(level), setup);
    }
}

void World::exitMultiplayer() {
    GameSetup setup;
    for (const Player* player : m_activePlayers) {
        if (player->index >= 0 && player->index < 4) {
            setup.avatarIds[player->index] = player->avatarId;
        }
    }
    setup.playerCount = m_match.roundsPerLevel();
    setup.values = m_match.levels();
    if (m_screens) {
        m_screens->goToLoadingTarget(SceneKind::MultiplayerLevelSelect, setup);
    }
}
