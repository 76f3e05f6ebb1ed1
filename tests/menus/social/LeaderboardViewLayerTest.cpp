// The leaderboard view, which no button opens: its rows from the results of its own requests, the
// spinner, the error rows, the text without sign-in, the switch between its two boards, and the
// downloads it refreshes for.
#include "SocialScreenFixture.h"

#include "engine/scene/sprites/Sprite.h"
#include "menus/social/LeaderboardViewLayer.h"
#include "services/social/LeaderboardResult.h"
#include "ui/scroll/TableView.h"
#include "ui/scroll/TableViewCell.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Plays the part of the platform for the leaderboard view: it fills the shared result map, tells
// the view that scores arrived and reads the texts of the rows. A notice only marks the table for
// reloading and the next frame rebuilds it, so the order is fill, notify, frame, read. Results are
// found by a key of board number, scope and count, which must match what the view itself asked
// for.
class LeaderboardViewLayerTest : public SocialScreenFixture {
protected:
    LeaderboardViewLayer* open(int32_t tab, int32_t kind) {
        LeaderboardViewLayer* layer = LeaderboardViewLayer::create(nullptr, tab, kind);
        EXPECT_NE(layer, nullptr);
        scene->addChild(layer);
        frame(kFrame);
        return layer;
    }
    static void fillBoard(int32_t index, int rows) {
        // Scope 1 and count 10 are those of the view's own requests, the "1 10" in the download
        // list. A result stored under another scope or count would have another key.
        std::unique_ptr<LeaderboardResult>& result =
            leaderboardResults[leaderboardRequestKey(leaderboardTable(index).number, 1, 10)];
        // A result already held is reused and overwritten, so a board can be filled again with
        // another number of rows.
        if (!result)
            result = std::make_unique<LeaderboardResult>();
        // The rows must exist before the loop writes to them. Scores fall by one from 1000, so the
        // third row has rank 3 and score 998.
        result->resize(static_cast<uint32_t>(rows));
        result->count = static_cast<uint32_t>(rows);
        result->total = rows;
        for (int i = 0; i < rows; ++i) {
            result->rows[i].rank = i + 1;
            result->rows[i].score = 1000 - i;
            std::snprintf(result->rows[i].name.data(), 257, "Player %d", i + 1);
        }
    }
    // "rank|name|score" of each row, or the texts a row shows otherwise.
    static std::vector<std::string> rowTexts(LeaderboardViewLayer* layer) {
        // Gets one entry for each of the kRows rows, with an empty string for a row that is out of
        // view or has no children, so tests can index it without checking its size.
        std::vector<std::string> texts;
        for (uint32_t i = 0; i < LeaderboardViewLayer::kRows; ++i) {
            engine::ui::TableViewCell* cell = layer->table()->cellAtIndexIfVisible(i);
            std::string text;
            if (cell && cell->getChildren())
                for (engine::Object* object : *cell->getChildren())
                    text += (text.empty() ? "" : "|") + labelText(static_cast<engine::Node*>(object));
            texts.push_back(text);
        }
        return texts;
    }
};

TEST_F(LeaderboardViewLayerTest, AsksBothBoardsOfItsTabAndWaitsWithTheSpinner) {
    LeaderboardViewLayer* layer = open(1, 0);
    EXPECT_EQ(platform.downloads, (std::vector<std::string>{"clones_saved_level_pack_0 1 10",
                                                            "missions_completed_level_pack_0 1 10"}));
    EXPECT_EQ(theLeaderBoardListener, layer);
    // Tab 1 owns boards 2 and 3, and kind 0 starts on the first of them.
    EXPECT_EQ(layer->currentBoard(), 2);
    ASSERT_NE(layer->spinner(), nullptr);
    EXPECT_TRUE(layer->spinner()->isVisible());
    EXPECT_EQ(rowTexts(layer)[0], "");
}

TEST_F(LeaderboardViewLayerTest, RowsAndErrorsAndTheTextWithoutSignIn) {
    LeaderboardViewLayer* layer = open(0, 0);
    fillBoard(0, 3);
    // The third number is how many entries came, here 3, and not the ten that were asked for.
    layer->onScoresDownloaded(0, 1, 3, false);
    frame(kFrame);
    std::vector<std::string> texts = rowTexts(layer);
    EXPECT_EQ(texts[0], "1.|Player 1|1000");
    EXPECT_EQ(texts[2], "3.|Player 3|998");
    EXPECT_EQ(texts[3], "") << "fewer than ten entries fill that many rows";
    EXPECT_FALSE(layer->spinner()->isVisible());

    // Missions: nothing came, and the board failed.
    layer->missionsPressed(nullptr);
    // Board 1 is the missions board of tab 0, the one now shown, so its error takes the place of
    // the rows.
    layer->onLeaderboardError(1, 1);
    frame(kFrame);
    texts = rowTexts(layer);
    EXPECT_EQ(texts[0], "Cannot load leaderboards");
    EXPECT_EQ(texts[1], "Check your connection");

    // Must be set before the second view opens, because its text is read without any download
    // being reported.
    platform.signedIn = false;
    LeaderboardViewLayer* signedOut = open(6, 0);
    EXPECT_EQ(rowTexts(signedOut)[0], "Not Authenticated...");
}

TEST_F(LeaderboardViewLayerTest, SwitchingBoardsAsksNothingAgain) {
    fillBoard(2, 2);
    fillBoard(3, 1);
    LeaderboardViewLayer* layer = open(1, 0);
    // Forgets the requests made while opening, so the empty list at the end speaks for the
    // switches alone.
    platform.downloads.clear();
    layer->onPadItemActivated(0, engine::PadButton::Right); // right on the clones label
    EXPECT_EQ(layer->currentBoard(), 3);
    frame(kFrame);
    EXPECT_EQ(rowTexts(layer)[0], "1.|Player 1|1000");
    layer->onPadItemActivated(1, engine::PadButton::Left);
    EXPECT_EQ(layer->currentBoard(), 2);
    EXPECT_TRUE(platform.downloads.empty());
}

TEST_F(LeaderboardViewLayerTest, AOneEntryDownloadOfItsOwnRequestRefreshes) {
    // Only the user is on the board: the view's own request of ten brings one entry.
    LeaderboardViewLayer* layer = open(0, 0);
    fillBoard(0, 1);
    layer->onScoresDownloaded(0, 1, 1, false);
    // The notice only sets the flag; the rows are filled by the frame that follows, which also
    // clears it.
    EXPECT_TRUE(layer->reloadPending());
    frame(kFrame);
    EXPECT_EQ(rowTexts(layer)[0], "1.|Player 1|1000");
    // Another screen's own-entry download of another scope changes nothing.
    layer->onScoresDownloaded(0, 0, 1, false);
    EXPECT_FALSE(layer->reloadPending());
    layer->onScoresDownloaded(5, 1, 4, false);
    EXPECT_FALSE(layer->reloadPending()) << "another board";
}

TEST_F(LeaderboardViewLayerTest, BackSlidesOutAndPutsAMainMenuInItsPlace) {
    LeaderboardViewLayer* layer = open(0, 1);
    layer->retain();
    frames(20);
    layer->onButtonDown(0, engine::PadButton::B);
    // The view gives up the listener as soon as the slide starts, so downloads that arrive during
    // the slide no longer go to it.
    EXPECT_EQ(theLeaderBoardListener, nullptr);
    frames(20);
    EXPECT_EQ(made, std::vector<std::string>{"main menu -1"});
    EXPECT_EQ(layer->getParent(), nullptr);
    layer->release();
}

} // namespace
