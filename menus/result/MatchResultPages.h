#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class LevelResultLayer;
class World;
struct Player;

namespace engine {
class Node;
}

// The pages of a multiplayer round's result screen, one after another: the round's placing points,
// the goal bonus, the clone bonus (the bonus pages only when someone earned one), the clearing of
// the table, the standings before the round with the round's points beside them, those points
// flowing into the totals, and the standings sorted anew with the round buttons (and after the last
// round the match's winner). A skip (the activate key or a tap) jumps ahead: from the round's pages
// to its totals, from the totals to the standings, otherwise to the next page.
//
// The pages own the rows of the layout: for row r = 0..3 the name (tag 4 + r), points (8 + r) and
// bonus (12 + r) labels, the header (3), the winner line (0 and 1) and the round buttons (66). The
// points flow by 2·(t − 1) every frame once a page has run for a second, whatever the frame's
// length, so a faster frame rate makes them flow faster.
class MatchResultPages {
public:
    enum Page : int32_t {
        RoundResults = 0,
        GoalBonus = 1,
        CloneBonus = 2,
        RoundTotals = 3,
        Clear = 4,
        StandingsAppear = 5,
        PointsIntoTotals = 6,
        Resort = 7,
        StandingsOnly = 8,
    };
    static constexpr int32_t kRowCue = 119;
    static constexpr int32_t kTransferCue = 117;
    static constexpr int32_t kWinnerCue = 116;
    static constexpr int32_t kRoundEndCue = 118;

    explicit MatchResultPages(LevelResultLayer& layer);

    // Fills the winner line and the round buttons and shows the first page: the round's results
    // when the world has completed the round (its totals after a replay watched fast), otherwise
    // the standings alone.
    void start();
    // Does nothing when the page is already shown.
    void showResultPage(int32_t page);
    void nextResultPage();
    void skipResultPages();
    // One frame of the page shown, then its clock moves on by dt.
    void step(float dt);

    int32_t page() const { return m_page; }
    float pageTime() const { return m_pageTime; }
    int32_t finishStep() const { return m_finishStep; }
    float pointsToGo(const Player* player) const;
    // Whether pages are still to come (the last ones rest).
    bool running() const { return m_page >= 0 && m_page < Resort; }
    bool lastRound() const { return m_lastRound; }

private:
    engine::Node* node(int32_t tag) const;
    engine::Node* nameLabel(size_t row) const;
    engine::Node* pointsLabel(size_t row) const;
    engine::Node* bonusLabel(size_t row) const;
    std::vector<Player*> roundEntries() const;
    bool someGoal() const;
    bool someClone() const;
    // Rows for these players: name and points text, the player's colour, the given opacity; the
    // bonus label coloured (hidden unless bonusShown); rows past them hidden.
    void fillRows(const std::vector<Player*>& players, bool withRank, const std::vector<int32_t>& points,
                  int32_t opacity, bool bonusShown);
    void setHeader(const std::string& text, int32_t opacity);
    void showRoundButtons(double stampOffset);
    void stepRoundResults(float t);
    void stepTransfer(float t);
    void stepClear(float t);
    void stepStandingsAppear(float t);
    void stepResort(float t);
    void showWinner(float t, bool ordersEqual);

    LevelResultLayer& m_layer;
    World& m_world;
    bool m_lastRound = false;
    int32_t m_page = -1;
    float m_pageTime = 0.0f;
    int32_t m_finishStep = 0;
    bool m_transfersDone = false;
    std::map<const Player*, float> m_pointsToGo;
    std::array<float, 4> m_rowY{};
    // The players of the rows shown, in row order, and what each row's points flow to.
    std::vector<Player*> m_rows;
    std::vector<int32_t> m_targets;
    std::array<bool, 4> m_nameShown{};
    std::array<bool, 4> m_bonusShown{};
    bool m_buttonsShown = false;
    bool m_winnerShown = false;
    bool m_winnerCuePlayed = false;
};
