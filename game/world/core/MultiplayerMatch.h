#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// A multiplayer match: its levels, each played a number of rounds, and the round being played (the
// level's place in the list and the rounds of it played so far).
class MultiplayerMatch {
public:
    // A new match from the first round of its first level; each level is played at least once.
    void set(std::vector<int32_t> levels, int32_t roundsPerLevel) {
        m_levels = std::move(levels);
        m_roundsPerLevel = roundsPerLevel < 1 ? 1 : roundsPerLevel;
        m_roundsPlayed = 0;
        m_levelIndex = 0;
    }
    const std::vector<int32_t>& levels() const { return m_levels; }
    int32_t roundsPerLevel() const { return m_roundsPerLevel; }
    // The rounds of the current level played so far and the current level's place in the list.
    int32_t roundsPlayed() const { return m_roundsPlayed; }
    int32_t levelIndex() const { return m_levelIndex; }
    // The current level; 0 for a match without levels.
    int32_t level() const { return m_levels.empty() ? 0 : m_levels[static_cast<size_t>(m_levelIndex)]; }
    // The number of the round being played, 0 for the first, and the rounds of the whole match.
    int32_t roundIndex() const { return m_levelIndex * m_roundsPerLevel + m_roundsPlayed; }
    int32_t roundCount() const { return static_cast<int32_t>(m_levels.size()) * m_roundsPerLevel; }
    // Counts a round as played. Once the level's rounds are done the match moves on to its next
    // level (after the last, to the first again) and this returns true; a match without levels
    // only starts the count anew.
    bool finishRound() {
        if (++m_roundsPlayed < m_roundsPerLevel) {
            return false;
        }
        m_roundsPlayed = 0;
        if (m_levels.empty()) {
            return false;
        }
        m_levelIndex = (m_levelIndex + 1) % static_cast<int32_t>(m_levels.size());
        return true;
    }
    // Back to the first round of the first level when play has left the first level; false (and
    // nothing changed) when it has not.
    bool rewind() {
        if (m_levelIndex == 0 || m_levels.empty()) {
            return false;
        }
        m_levelIndex = 0;
        m_roundsPlayed = 0;
        return true;
    }

private:
    std::vector<int32_t> m_levels;
    int32_t m_roundsPerLevel = 1;
    int32_t m_roundsPlayed = 0;
    int32_t m_levelIndex = 0;
};
