/*
 * Plays a multiplayer round's result as a chain of pages on the labels of the result layer's
 * layout: round points, bonuses, standings, and the re-sorting into final order. showResultPage
 * sets a page up, step animates it from the page clock each frame, and nextResultPage picks the
 * successor once a page's time is over. The pages share m_rows (whose player each label row
 * shows), m_targets (the end value of each row) and m_pointsToGo (what still has to flow, by
 * player). The layer needs its world and layout root before construction, and start must come
 * before the first step.
 */
#include "menus/result/MatchResultPages.h"

#include "engine/core/runtime/TimeValue.h"
#include "engine/scene/node/Node.h"
#include "engine/scene/node/RGBAProtocol.h"
#include "engine/scene/text/LabelProtocol.h"
#include "game/world/core/World.h"
#include "menus/result/LevelResultLayer.h"
#include "menus/result/MatchResultTexts.h"
#include "services/gamedata/GameData.h"
#include "services/localisation/Localisation.h"
#include "services/util/TextFormat.h"

#include <algorithm>
#include <cmath>

using engine::Node;

namespace {

constexpr int32_t kHeaderTag = 3;
// Each column takes kRowCount consecutive tags: names 4 to 7, points 8 to 11, bonuses 12 to 15. A
// larger row count would make the columns overlap.
constexpr int32_t kFirstNameTag = 4;
constexpr int32_t kFirstPointsTag = 8;
constexpr int32_t kFirstBonusTag = 12;
constexpr int32_t kWinnerNameTag = 0;
constexpr int32_t kWinnerIconTag = 1;
constexpr int32_t kRoundButtonsTag = 66;
// In the round buttons: the next round's menu and the match end's.
constexpr int32_t kNextRoundTag = 0;
constexpr int32_t kEndMatchTag = 1;
constexpr int32_t kReplayTag = 432;
constexpr size_t kRowCount = 4;
constexpr float kHeaderScale = 1.0f;
constexpr float kPi = 3.14159265358979f;

// A missing node counts as fully transparent, so callers need no null test of their own.
int32_t opacityOf(Node* node) {
    auto* rgba = dynamic_cast<engine::RGBAProtocol*>(node);
    return rgba ? rgba->getOpacity() : 0;
}

// The clamp lets the step methods pass plain linear ramps that are negative before a fade starts
// and exceed 255 after it ends. Converting such a float to uint8_t unclamped would be undefined.
void setPageOpacity(Node* node, float opacity) {
    if (auto* rgba = dynamic_cast<engine::RGBAProtocol*>(node)) {
        rgba->setOpacity(static_cast<uint8_t>(std::clamp(opacity, 0.0f, 255.0f)));
    }
}

void setPageColour(Node* node, const Player& player) {
    auto* rgba = dynamic_cast<engine::RGBAProtocol*>(node);
    if (!rgba) {
        return;
    }
    const Color3B colour = GameData::instance()->playerColour(player.index);
    rgba->setColor(engine::Color3B{colour.r, colour.g, colour.b});
}

// Sets the text only when it differs, because stepTransfer and stepResort come through here every
// frame, mostly with an unchanged text.
void setPageText(Node* node, const std::string& text) {
    if (auto* label = dynamic_cast<engine::LabelProtocol*>(node)) {
        if (label->getText() != text) {
            label->setText(text);
        }
    }
}

void showNode(Node* node, bool visible) {
    if (node) {
        node->setVisible(visible);
    }
}

// Zero gives an empty text, so a bonus disappears once its points have all flowed into the score.
std::string bonusText(int32_t amount) {
    return amount != 0 ? formatString("+%d", amount) : std::string();
}

// The rank counts from zero: rank 0 gives "1. " before the name.
std::string rankedName(size_t rank, const Player& player) {
    return formatString("%d. %s", static_cast<int32_t>(rank + 1), player.avatarName.c_str());
}

bool goalFlag(const Player& player) {
    return player.finished;
}

bool cloneFlag(const Player& player) {
    return player.survived;
}

} // namespace

// The rows' resting heights are read here, before stepResort moves any label. The slide
// interpolates between these stored heights, so they must not be read again later.
MatchResultPages::MatchResultPages(LevelResultLayer& layer)
    : m_layer(layer), m_world(*layer.world()), m_lastRound(isLastMatchRound(*layer.world())) {
    for (size_t row = 0; row < kRowCount; ++row) {
        if (Node* name = nameLabel(row)) {
            m_rowY[row] = name->getPosition().y;
        }
    }
}

// Null while the layer has no root or the root has no such child. The helpers above accept null,
// so a layout may lack some of the labels.
Node* MatchResultPages::node(int32_t tag) const {
    Node* root = m_layer.root();
    return root ? root->findChildByTag(tag) : nullptr;
}

Node* MatchResultPages::nameLabel(size_t row) const {
    return node(kFirstNameTag + static_cast<int32_t>(row));
}

Node* MatchResultPages::pointsLabel(size_t row) const {
    return node(kFirstPointsTag + static_cast<int32_t>(row));
}

Node* MatchResultPages::bonusLabel(size_t row) const {
    return node(kFirstBonusTag + static_cast<int32_t>(row));
}

// Keeps the order of the round ranking, drops null entries and stops at four players, the number
// of label rows. The front entry is therefore the round's winner.
std::vector<Player*> MatchResultPages::roundEntries() const {
    std::vector<Player*> entries;
    for (Player* player : m_world.m_roundRanking) {
        if (player && entries.size() < kRowCount) {
            entries.push_back(player);
        }
    }
    return entries;
}

bool MatchResultPages::someGoal() const {
    const std::vector<Player*> entries = roundEntries();
    return std::any_of(entries.begin(), entries.end(), [](const Player* p) { return goalFlag(*p); });
}

bool MatchResultPages::someClone() const {
    const std::vector<Player*> entries = roundEntries();
    return std::any_of(entries.begin(), entries.end(), [](const Player* p) { return cloneFlag(*p); });
}

// Looks the player up without inserting, so one that no page has prepared yet simply has 0 points
// to go.
float MatchResultPages::pointsToGo(const Player* player) const {
    const auto found = m_pointsToGo.find(player);
    return found != m_pointsToGo.end() ? found->second : 0.0f;
}

void MatchResultPages::start() {
    // The round's winner until the match's winner takes the line after the last round.
    const std::vector<Player*> entries = roundEntries();
    Node* winner = node(kWinnerNameTag);
    if (!entries.empty()) {
        setPageText(winner, formatString("%s", entries.front()->avatarName.c_str()));
        setPageColour(winner, *entries.front());
        setPageColour(node(kWinnerIconTag), *entries.front());
    } else {
        showNode(winner, false);
        showNode(node(kWinnerIconTag), false);
    }
    // The group stays hidden until showRoundButtons, but the choice between its two menus is made
    // now: showRoundButtons reads the visibility of the next round's menu to decide which button
    // it works with. This has to precede showResultPage, since StandingsOnly shows the buttons at
    // once.
    if (Node* group = node(kRoundButtonsTag)) {
        group->setVisible(false);
        showNode(group->findChildByTag(kNextRoundTag), !m_lastRound);
        showNode(group->findChildByTag(kEndMatchTag), m_lastRound);
    }
    if (m_world.playState().state() == PlayState::Done) {
        m_layer.playResultSound(kRoundEndCue);
        // A replay watched fast has shown the round once already: its result starts at the totals.
        showResultPage(m_world.replay().playing() && m_world.replay().fastForwardUsed() ? RoundTotals
                                                                                        : RoundResults);
    } else {
        showResultPage(StandingsOnly);
    }
}

// The points run parallel to the players and need an entry for each row shown. Label rows without
// a player are hidden. Bonus labels start at opacity 0 even when bonusShown is set, because
// stepTransfer fades them in.
void MatchResultPages::fillRows(const std::vector<Player*>& players, bool withRank,
                                const std::vector<int32_t>& points, int32_t opacity, bool bonusShown) {
    m_rows = players;
    for (size_t row = 0; row < kRowCount; ++row) {
        Node* name = nameLabel(row);
        Node* value = pointsLabel(row);
        Node* bonus = bonusLabel(row);
        if (row >= players.size()) {
            showNode(name, false);
            showNode(value, false);
            showNode(bonus, false);
            continue;
        }
        const Player& player = *players[row];
        setPageText(name, withRank ? rankedName(row, player) : player.avatarName);
        setPageText(value, formatString("%d", points[row]));
        for (Node* label : {name, value}) {
            showNode(label, true);
            setPageColour(label, player);
            setPageOpacity(label, static_cast<float>(opacity));
        }
        setPageColour(bonus, player);
        showNode(bonus, bonusShown);
        setPageOpacity(bonus, 0.0f);
    }
}

// A negative opacity leaves the header's current one as it is.
void MatchResultPages::setHeader(const std::string& text, int32_t opacity) {
    Node* header = node(kHeaderTag);
    showNode(header, true);
    setPageText(header, text);
    if (opacity >= 0) {
        setPageOpacity(header, static_cast<float>(opacity));
    }
}

// Asking for the current page again does nothing, so its animation is not restarted. Otherwise the
// page clock and the once-only flags of the rows are reset before the page fills its labels.
void MatchResultPages::showResultPage(int32_t page) {
    if (page == m_page || page < RoundResults || page > StandingsOnly) {
        return;
    }
    m_page = page;
    m_pageTime = 0.0f;
    m_finishStep = 0;
    m_transfersDone = false;
    m_nameShown.fill(false);
    m_bonusShown.fill(false);
    const std::vector<Player*> entries = roundEntries();
    std::vector<int32_t> points;
    switch (page) {
    case RoundResults:
        setHeader(localizedText("MP_RESULTS"), 255);
        for (const Player* p : entries) {
            points.push_back(p->placementPoints);
            m_pointsToGo[p] = static_cast<float>(p->placementPoints);
        }
        fillRows(entries, true, points, 0, false);
        m_targets = points;
        break;
    case GoalBonus:
    case CloneBonus:
        setHeader(localizedText(page == GoalBonus ? "MP_GOAL_BONUS" : "MP_CLONE_BONUS"), 0);
        m_targets.clear();
        for (const Player* p : entries) {
            // Each bonus page starts where the previous sum ended. With 3 placement points, a
            // finish bonus of 2 and 4 clones saved, the goal page counts from 3 to 5 and the clone
            // page from 5 to 9.
            const int32_t before =
                page == GoalBonus ? p->placementPoints : p->placementPoints + p->finishBonus;
            const int32_t bonus = page == GoalBonus ? p->finishBonus : p->clonesSaved;
            points.push_back(before);
            m_targets.push_back(before + bonus);
            m_pointsToGo[p] = static_cast<float>(bonus);
        }
        fillRows(entries, true, points, 255, true);
        for (size_t row = 0; row < entries.size(); ++row) {
            setPageText(bonusLabel(row),
                        bonusText(page == GoalBonus ? entries[row]->finishBonus : entries[row]->clonesSaved));
        }
        break;
    case RoundTotals:
        setHeader(localizedText("MP_RESULTS"), 255);
        for (const Player* p : entries) {
            points.push_back(roundPoints(*p));
        }
        fillRows(entries, true, points, 255, false);
        m_targets = points;
        break;
    case Clear:
        // A header that is only partly visible is blanked at once; a full one stays and fades out
        // together with the rows in stepClear. The rows keep the content of the page before.
        if (Node* header = node(kHeaderTag); header && opacityOf(header) < 255) {
            setPageOpacity(header, 0.0f);
        }
        break;
    case StandingsAppear:
    // Both pages show the totals from before this round, with the round's points as the bonus: a
    // total of 17 with 9 round points appears as 8 and +9, and the target is 17. StandingsAppear
    // starts transparent and fades in; PointsIntoTotals starts opaque and lets the points flow.
    case PointsIntoTotals: {
        const std::vector<Player*> players = playersByNetScore(m_world);
        Node* header = node(kHeaderTag);
        setHeader(matchStandingsHeader(m_world), page == StandingsAppear ? 0 : 255);
        // stepTransfer makes the header's scale swing on the bonus pages and can leave it at any
        // phase, so it is put back here.
        if (header) {
            header->setScale(kHeaderScale);
        }
        m_targets.clear();
        for (const Player* p : players) {
            points.push_back(p->totalScore - roundPoints(*p));
            m_targets.push_back(p->totalScore);
            m_pointsToGo[p] = static_cast<float>(roundPoints(*p));
        }
        fillRows(players, true, points, page == StandingsAppear ? 0 : 255, true);
        for (size_t row = 0; row < players.size(); ++row) {
            setPageText(bonusLabel(row), bonusText(roundPoints(*players[row])));
        }
        // Repeats what stepStandingsAppear does, in case that page is skipped before its first
        // step. The line must be empty until the match's winner takes it.
        if (page == PointsIntoTotals && m_lastRound) {
            setPageOpacity(node(kWinnerNameTag), 0.0f);
            setPageOpacity(node(kWinnerIconTag), 0.0f);
        }
        break;
    }
    // The rows are still filled in the order from before the round; stepResort then slides them to
    // their final places. After the last round the buttons wait for showWinner.
    case Resort: {
        if (!m_lastRound) {
            showRoundButtons(-400.0);
        }
        const std::vector<Player*> players = playersByNetScore(m_world);
        for (const Player* p : players) {
            points.push_back(p->totalScore);
        }
        fillRows(players, true, points, 255, false);
        m_targets = points;
        break;
    }
    case StandingsOnly: {
        showRoundButtons(m_lastRound ? 100.0 : -400.0);
        setHeader(matchStandingsHeader(m_world), 255);
        const std::vector<Player*> players = playersByScore(m_world);
        for (const Player* p : players) {
            points.push_back(p->totalScore);
        }
        fillRows(players, true, points, 255, false);
        m_targets = points;
        break;
    }
    default:
        break;
    }
}

// Can run more than once: the pad item and its links are added only the first time, but every call
// locks the pad again and renews the stamp. As the pad unlocks 900 ms after the stamp, an offset
// of -400 means a wait of 500 ms and an offset of 100 a wait of 1000 ms.
void MatchResultPages::showRoundButtons(double stampOffset) {
    Node* group = node(kRoundButtonsTag);
    if (!group) {
        return;
    }
    group->setVisible(true);
    Node* next = group->findChildByTag(kNextRoundTag);
    Node* button = next && next->isVisible() ? next : group->findChildByTag(kEndMatchTag);
    if (button && !m_buttonsShown) {
        m_buttonsShown = true;
        // Next round goes on through the world; the end of the match asks first, like the level
        // selection button.
        const bool nextRound = button == next;
        m_layer.addItem(button, nextRound ? 3 : 0, 0.0f, 1.0f);
        m_layer.addLink(button, LevelResultLayer::kLinkActivate, LevelResultLayer::kKeyActivate, button);
        if (Node* replay = node(kReplayTag)) {
            m_layer.addLink(replay, LevelResultLayer::kLinkMove, LevelResultLayer::kKeyRight, button);
            m_layer.addLink(button, LevelResultLayer::kLinkMove, LevelResultLayer::kKeyLeft, replay);
        }
    }
    // An item that already has the focus keeps it, so the player's selection does not jump when
    // the buttons appear.
    if (button && !m_layer.focusedItem()) {
        m_layer.focusItem(button);
    }
    m_layer.locked = true;
    m_layer.setLevelEndStamp(engine::getMilliseconds() + stampOffset);
}

void MatchResultPages::nextResultPage() {
    switch (m_page) {
    case RoundResults: {
        // Completes the row reveal for a caller that moves on before the fades are over.
        // m_nameShown keeps a row's cue from sounding twice.
        for (size_t row = 0; row < m_rows.size(); ++row) {
            setPageOpacity(nameLabel(row), 255.0f);
            setPageOpacity(pointsLabel(row), 255.0f);
            if (!m_nameShown[row]) {
                m_nameShown[row] = true;
                m_layer.playResultSound(kRowCue);
            }
        }
        const bool goal = someGoal();
        const bool clone = someClone();
        if (goal || clone) {
            setPageOpacity(node(kHeaderTag), 255.0f);
        }
        // Bonus pages that no player qualifies for are left out: the goal page comes first, then
        // the clone page, and without either the rows clear straight away.
        showResultPage(goal ? GoalBonus : clone ? CloneBonus : Clear);
        break;
    }
    case GoalBonus:
        showResultPage(someClone() ? CloneBonus : Clear);
        break;
    case CloneBonus:
    case RoundTotals:
        showResultPage(Clear);
        break;
    case Clear:
    case StandingsAppear:
    case PointsIntoTotals:
        // Relies on the order of the page enumerators: Clear, StandingsAppear, PointsIntoTotals
        // and Resort have to follow one another directly.
        showResultPage(m_page + 1);
        break;
    default:
        break;
    }
}

// Jumps from the round and bonus pages to the finished totals, and from there to the standings
// without the fade of Clear. Later pages advance one at a time. On Resort and StandingsOnly
// nextResultPage has no successor, so skipping ends there.
void MatchResultPages::skipResultPages() {
    if (m_page >= RoundResults && m_page <= CloneBonus) {
        showResultPage(RoundTotals);
    } else if (m_page == RoundTotals) {
        showResultPage(StandingsAppear);
    } else {
        nextResultPage();
    }
}

void MatchResultPages::step(float dt) {
    const float t = m_pageTime;
    switch (m_page) {
    case RoundResults:
        stepRoundResults(t);
        break;
    case GoalBonus:
    case CloneBonus:
    case PointsIntoTotals:
        stepTransfer(t);
        break;
    case RoundTotals:
        if (t > 1.0f) {
            nextResultPage();
        }
        break;
    case Clear:
        stepClear(t);
        break;
    case StandingsAppear:
        stepStandingsAppear(t);
        break;
    case Resort:
        stepResort(t);
        break;
    default:
        break;
    }
    // Added after the step, even if that step has just changed the page, so a page entered this
    // way sees dt rather than 0 as its first time.
    m_pageTime += dt;
}

void MatchResultPages::stepRoundResults(float t) {
    for (size_t row = 0; row < m_rows.size(); ++row) {
        // Rows appear one after another: the first starts at 0.16 s, each further one 0.18 s
        // later, and a fade takes 0.25 s (255 / 1020). The fourth starts at 0.70 s and is full at
        // 0.95 s.
        const float opacity = (t - (0.16f + 0.18f * static_cast<float>(row))) * 1020.0f;
        setPageOpacity(nameLabel(row), opacity);
        setPageOpacity(pointsLabel(row), opacity);
        if (opacity > 0.0f && !m_nameShown[row]) {
            m_nameShown[row] = true;
            m_layer.playResultSound(kRowCue);
        }
    }
    const size_t n = m_rows.size();
    // Half a second for each row, with a little more for two: 1.25 s for two players, 2 s for
    // four. Without rows the page ends as soon as its time is above 0.
    const float duration = 0.5f * static_cast<float>(n) + (n == 2 ? 0.25f : 0.0f);
    // The header fades over the last half second only if a bonus page with another header follows.
    // Otherwise it stays up for Clear to fade it with the rows.
    if (someGoal() || someClone()) {
        setPageOpacity(node(kHeaderTag), (duration - t) * 500.0f);
    }
    if (t > duration) {
        nextResultPage();
    }
}

void MatchResultPages::stepTransfer(float t) {
    bool allDone = true;
    for (size_t row = 0; row < m_rows.size(); ++row) {
        const Player* player = m_rows[row];
        float& toGo = m_pointsToGo[player];
        // The points rest for one second, then flow ever faster: at 1.5 s a frame moves 1 point,
        // at 2 s it moves 2. The cue sounds when the whole number changes, as from 3.2 to 2.9.
        if (t > 1.0f && toGo > 0.0f) {
            // Per frame, not per second: the flow speeds up with the frame rate.
            const float left = std::max(toGo - 2.0f * (t - 1.0f), 0.0f);
            if (std::floor(left) != std::floor(toGo)) {
                m_layer.playResultSound(kTransferCue);
            }
            toGo = left;
        }
        allDone = allDone && toGo <= 0.0f;
        // Both numbers are cut to whole points. With a target of 9 and 3.5 to go the row reads 5
        // and +3; at 0 to go it reads exactly 9 with an empty bonus.
        setPageText(pointsLabel(row),
                    formatString("%d", static_cast<int32_t>(static_cast<float>(m_targets[row]) - toGo)));
        setPageText(bonusLabel(row), bonusText(static_cast<int32_t>(toGo)));
        Node* bonus = bonusLabel(row);
        // The bonuses start to fade in 0.125 s apart. The fourth is full at about 0.69 s, before
        // the flow begins at 1 s.
        const float opacity = (t - (static_cast<float>(row) + 0.5f) * 0.125f) * 1020.0f;
        setPageOpacity(bonus, opacity);
        if (m_page == PointsIntoTotals && opacity > 0.0f && !m_bonusShown[row]) {
            m_bonusShown[row] = true;
            m_layer.playResultSound(kRowCue);
        }
    }
    // Taken once, when the last row runs dry, as whole seconds. If no row has anything to move,
    // this happens in the first step with 0.
    if (allDone && !m_transfersDone) {
        m_transfersDone = true;
        m_finishStep = static_cast<int32_t>(t);
    }
    // The lower bounds keep a page readable when little or nothing flows: 1.5 s for the standings,
    // 2 s for a bonus page. If the flow ends at 2.1 s, a bonus page lasts until 2.2 s and the
    // standings until 2.5 s.
    const float end = m_page == PointsIntoTotals ? std::max(static_cast<float>(m_finishStep) + 0.5f, 1.5f)
                                                 : std::max(static_cast<float>(m_finishStep) + 0.2f, 2.0f);
    if (m_page != PointsIntoTotals) {
        Node* header = node(kHeaderTag);
        setPageOpacity(header, m_transfersDone ? (end - t) * 500.0f : std::min(500.0f * t, 255.0f));
        if (header) {
            header->setScale(kHeaderScale + 0.02f * std::sin(8.0f * t));
        }
    }
    if (m_transfersDone && t > end) {
        nextResultPage();
    }
}

void MatchResultPages::stepClear(float t) {
    const float a = std::clamp((0.5f - t) * 510.0f, 0.0f, 255.0f);
    // Goes over all four label rows. Raising the bonus labels to this opacity shows nothing, as
    // they are hidden or have an empty text after the pages that lead here.
    for (size_t row = 0; row < kRowCount; ++row) {
        setPageOpacity(nameLabel(row), a);
        setPageOpacity(pointsLabel(row), a);
        setPageOpacity(bonusLabel(row), a);
    }
    Node* header = node(kHeaderTag);
    // Without this test a header blanked when the page was set up would come back at nearly full
    // opacity and fade a second time.
    if (opacityOf(header) > 0) {
        setPageOpacity(header, a);
    }
    // After the last round the round's winner makes room for the match's. In earlier rounds the
    // line stays.
    if (m_lastRound) {
        setPageOpacity(node(kWinnerNameTag), a);
        setPageOpacity(node(kWinnerIconTag), a);
    }
    if (a <= 0.0f) {
        nextResultPage();
    }
}

void MatchResultPages::stepStandingsAppear(float t) {
    const float a = std::min(510.0f * t, 255.0f);
    setPageOpacity(node(kHeaderTag), a);
    for (size_t row = 0; row < m_rows.size(); ++row) {
        setPageOpacity(nameLabel(row), a);
        setPageOpacity(pointsLabel(row), a);
    }
    // Needed when the player skips from RoundTotals, because Clear has then not faded the winner
    // out.
    if (m_lastRound) {
        setPageOpacity(node(kWinnerNameTag), 0.0f);
        setPageOpacity(node(kWinnerIconTag), 0.0f);
    }
    if (t >= 0.5f) {
        nextResultPage();
    }
}

void MatchResultPages::stepResort(float t) {
    const std::vector<Player*> byScore = playersByScore(m_world);
    // Compares the order from before the round with the final one. When nobody changes place there
    // is no slide to wait for, and the winner can appear at once.
    const bool ordersEqual = byScore == m_rows;
    // Eases the slide with half a sine wave: 0 at the start, 0.5 at half a second, 1 from one
    // second on.
    const float s = (std::sin(std::min(t, 1.0f) * kPi - kPi / 2.0f) + 1.0f) / 2.0f;
    for (size_t k = 0; k < m_rows.size() && k < kRowCount; ++k) {
        // The new place of the player in row k. The label itself moves, so row k keeps its tags
        // and its player while it stands at the height of row j. Places beyond the fourth row have
        // no height to move to.
        const size_t j =
            static_cast<size_t>(std::find(byScore.begin(), byScore.end(), m_rows[k]) - byScore.begin());
        if (j >= kRowCount) {
            continue;
        }
        const float y = m_rowY[k] * (1.0f - s) + m_rowY[j] * s;
        for (Node* label : {nameLabel(k), pointsLabel(k)}) {
            if (label) {
                label->setPosition(engine::Point(label->getPosition().x, y));
            }
        }
        // The rank in the name changes halfway through the slide, when the labels are midway
        // between their old and new heights.
        if (t >= 0.5f) {
            setPageText(nameLabel(k), rankedName(j, *m_rows[k]));
        }
    }
    if (m_lastRound && !byScore.empty() && (t >= 1.0f || ordersEqual)) {
        showWinner(t, ordersEqual);
    }
}

void MatchResultPages::showWinner(float t, bool ordersEqual) {
    const Player& leader = *playersByScore(m_world).front();
    Node* name = node(kWinnerNameTag);
    Node* icon = node(kWinnerIconTag);
    setPageText(name, formatString("%s", leader.avatarName.c_str()));
    const float opacity =
        ordersEqual ? std::min(1020.0f * t, 255.0f) : std::min(1020.0f * (t - 1.0f), 255.0f);
    for (Node* part : {name, icon}) {
        showNode(part, true);
        setPageColour(part, leader);
        setPageOpacity(part, opacity);
    }
    if (opacity >= 255.0f && !m_winnerCuePlayed) {
        m_winnerCuePlayed = true;
        m_layer.playResultSound(kWinnerCue);
    }
    // Once only: showRoundButtons locks the pad and renews its stamp with each call, so repeating
    // it every frame would keep the pad locked for good.
    if (!m_winnerShown) {
        m_winnerShown = true;
        showRoundButtons(100.0);
    }
}
