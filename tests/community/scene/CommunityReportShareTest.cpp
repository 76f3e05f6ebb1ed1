// The report popup and the share screen over a scene, against the fake level service: the probe
// first, the report's exact body, its failures, the skip question and its scene changes; the share
// screen's preparation, title, link, copy flash, publish-flow messages and replay.
#include "tests/community/CommunityFixture.h"

#include "engine/scene/menus/MenuItem.h"
#include "menus/community/CommunityPopupServices.h"
#include "menus/community/CommunityReportLevelLayer.h"
#include "menus/community/CommunityShareLevelLayer.h"
#include "play/router/LoadingScene.h"
#include "services/user/UserFolder.h"

#include <filesystem>

#include <json/json.h>

namespace {

using Animator = engine::ui::MenuAnimator;

// Connects the popups' static service pointers to the fixture's client, content and transport, and
// opens popups over the scene. Tag 500 is used on two levels: for the tested popup under the
// scene, and for the message popup under that one.
class CommunityPopupTest : public CommunityTest {
protected:
    void SetUp() override {
        // The base set-up comes first because the content whose pointer is handed over below
        // belongs to the base fixture.
        CommunityTest::SetUp();
        CommunityPopupServices::client = &client;
        CommunityPopupServices::content = content.get();
        CommunityPopupServices::http = &http;
        // A known starting interval, which the replay test later expects to find restored.
        director()->setFrameInterval(1.0 / 60.0);
    }
    void TearDown() override {
        // The popup is removed while the service pointers are still set and the fixture still
        // exists, because its cleanup may use the services and its onClose refers to this object.
        if (scene)
            scene->removeChildByTagWithCleanup(500, true);
        CommunityPopupServices::client = nullptr;
        CommunityPopupServices::content = nullptr;
        CommunityPopupServices::http = nullptr;
        CommunityTest::TearDown();
    }
    CommunityReportLevelLayer* openReport(bool offerSkip) {
        CommunityReportLevelLayer* report = CommunityReportLevelLayer::create(offerSkip);
        EXPECT_NE(report, nullptr);
        if (!report)
            return nullptr;
        // Counts how often the popup hands control back to its opener, which is how tests tell
        // closing from a scene change.
        report->onClose = [this] { ++closes; };
        scene->addChildWithZAndTag(report, 0, 500);
        return report;
    }
    // The report popup with its reasons slid in.
    CommunityReportLevelLayer* reportShown(bool offerSkip) {
        CommunityReportLevelLayer* report = openReport(offerSkip);
        if (!report)
            return nullptr;
        // Being idle is not enough, since a popup still waiting for its probe has nothing to
        // slide. The layout root shows that the reasons have been built.
        EXPECT_TRUE(runUntil(
            [&] { return report->layoutRoot() && report->menuAnimationDirection() == Animator::kIdle; }));
        return report;
    }
    // Finds the message popup, such as an error or the skip question, that a report or share
    // screen has put over itself. Null while there is none, so it also serves as a wait condition.
    engine::ui::PopupLayer* popupOf(engine::Node* owner) {
        return owner ? dynamic_cast<engine::ui::PopupLayer*>(owner->findChildByTag(500)) : nullptr;
    }
    std::string reportBody() {
        // The lock covers the whole search, because the fake service fills the list under the same
        // mutex. The first matching body wins, so a test that sends several reports must clear the
        // list between them; with no match the result is empty.
        std::lock_guard lock(answersMutex);
        for (const auto& [url, body] : bodies)
            if (url.find("/api/report") != std::string::npos)
                return body;
        return {};
    }
    // Looks at the requests started, not at the bodies received, so it also notices a report that
    // was never answered.
    bool reportStarted() {
        for (const std::string& path : startedPaths())
            if (path.find("/api/report") != std::string::npos)
                return true;
        return false;
    }
    static std::vector<std::string> texts(engine::Node* node) {
        std::vector<std::string> out;
        // A null node gives an empty list, so holds then answers false instead of crashing.
        if (node)
            communitytest::collectTexts(node, out);
        return out;
    }
    static bool holds(const std::vector<std::string>& all, const std::string& text) {
        // Compares whole texts, so a title inside a longer message does not count.
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    // Tests that open several popups set this back to 0 before each one.
    int closes = 0;
};

TEST(CommunityReportTextTest, ReasonsAndDetailsAreWrittenExactly) {
    // Only 0, 1 and 2 have names of their own; numbers above and below that range both become
    // UNKNOWN.
    const std::pair<int32_t, const char*> reasons[] = {
        {0, "IMPOSSIBLE"}, {1, "PERFORMANCE"}, {2, "OFFENSIVE"}, {7, "UNKNOWN"}, {-1, "UNKNOWN"}};
    for (const auto& [reason, text] : reasons)
        EXPECT_STREQ(CommunityReportLevelLayer::reasonText(reason), text) << reason;

    struct Row {
        float mean, minimum, maximum;
        const char* details;
    };
    // Each figure has three decimals, so 58.25 becomes 58.250. The second row holds the values of
    // statistics that have seen no frame, as the last check of this test confirms, and shows that
    // a negative maximum keeps its own sign after the dash.
    const Row rows[] = {
        {58.25f, 30.0f, 61.0f,
         "Device: Unknown ; Performance (FPS): avg - 58.250 min - 30.000 max - 61.000 ; "},
        {0.0f, 10000.0f, -10000.0f,
         "Device: Unknown ; Performance (FPS): avg - 0.000 min - 10000.000 max - -10000.000 ; "},
        {3.4e38f, -3.4e38f, 0.0f, nullptr}, // the widest figures still fit whole
    };
    for (const Row& row : rows) {
        FrameRateStatistics statistics;
        statistics.mean = row.mean;
        statistics.minimum = row.minimum;
        statistics.maximum = row.maximum;
        const std::string details = CommunityReportLevelLayer::detailsText(statistics);
        // 3.4e38 has 39 digits before the point, so that row does not spell out its text. It
        // checks only the closing " ; ", which would be the first part lost if the text were cut.
        if (row.details)
            EXPECT_EQ(details, row.details);
        else
            EXPECT_EQ(details.substr(details.size() - 3), " ; ");
    }
    EXPECT_EQ(CommunityReportLevelLayer::detailsText(FrameRateStatistics{}),
              "Device: Unknown ; Performance (FPS): avg - 0.000 min - 10000.000 max - -10000.000 ; ");
}

// Touching a reason's item and choosing the same button with the pad send the same report; the
// service gets the level id, reason and details exactly, quotes and backslashes included.
TEST_F(CommunityPopupTest, TheReportCarriesTheChosenReasonAndTheExactDetails) {
    for (const bool byPad : {false, true}) {
        SCOPED_TRACE(byPad ? "pad" : "touch");
        {
            // Without this the pad round would find the touch round's body, because reportBody
            // returns the first match.
            std::lock_guard lock(answersMutex);
            bodies.clear();
        }
        content->currentLevel().serviceLevelId = "lvl \"7\" \\ end";
        content->frameRateStatistics.mean = 58.25f;
        content->frameRateStatistics.minimum = 30.0f;
        content->frameRateStatistics.maximum = 61.0f;
        closes = 0;
        CommunityReportLevelLayer* report = reportShown(false);
        ASSERT_NE(report, nullptr);
        ASSERT_NE(report->reasonItem(1), nullptr);
        if (byPad) {
            // One step down moves the focus to reason 1. Pad item numbers are the first pad item
            // plus the reason, so the activation below names the same reason as the touch branch.
            report->onButtonDown(0, engine::ui::MenuPadNavigator::kKeyDown);
            EXPECT_EQ(report->focusedItem(), report->reasonButton(1));
            report->onPadItemActivated(CommunityReportLevelLayer::kFirstPadItem + 1,
                                       engine::ui::MenuPadNavigator::kKeyActivate);
        } else {
            report->reasonPressed(report->reasonItem(1));
        }
        // A second choice while the first slides out sends nothing more.
        report->reasonPressed(report->reasonItem(2));
        ASSERT_TRUE(runUntil([&] { return closes == 1; }));
        // Parsing the body makes the check independent of key order and of how characters are
        // escaped, and proves that the quotes and the backslash in the level id did not break the
        // document.
        Json::Value body;
        ASSERT_TRUE(Json::Reader().parse(reportBody(), body)) << reportBody();
        EXPECT_EQ(body["LevelID"].asString(), "lvl \"7\" \\ end");
        EXPECT_EQ(body["Reason"].asString(), "PERFORMANCE");
        EXPECT_EQ(body["Details"].asString(),
                  "Device: Unknown ; Performance (FPS): avg - 58.250 min - 30.000 max - 61.000 ; ");
        EXPECT_EQ(scene->findChildByTag(500), nullptr) << "without the skip offer it closes";
    }
}

// The service holds every transfer until the test lets it go (set before the fixture's set-up makes
// the transport).
class CommunityHeldPopupTest : public CommunityPopupTest {
protected:
    CommunityHeldPopupTest() { holding = true; }
};

// Back before the probe has answered closes the popup after the slide time, though nothing showed.
TEST_F(CommunityHeldPopupTest, BackBeforeTheProbeAnswersClosesAfterTheSlideTime) {
    CommunityReportLevelLayer* report = openReport(true);
    ASSERT_NE(report, nullptr);
    // One frame lets the popup start its probe, which the held service then leaves unanswered.
    frame(1.0f / 60.0f);
    EXPECT_TRUE(report->waitingForProbe());
    report->onSystemKey(1);
    // Ten frames of 0.02 s make 0.2 s, when the popup must still be there. Five more make 0.3 s,
    // when it must have closed, so the delay lies between the two.
    for (int i = 0; i < 10; ++i)
        frame(0.02f); // 0.2 s
    EXPECT_EQ(closes, 0);
    EXPECT_NE(scene->findChildByTag(500), nullptr);
    for (int i = 0; i < 5; ++i)
        frame(0.02f);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(scene->findChildByTag(500), nullptr);
    EXPECT_FALSE(reportStarted());
}

// No connection: the notice, and its OK closes without a report.
TEST_F(CommunityPopupTest, AFailedProbeShowsTheNoticeAndOkClosesWithoutAReport) {
    // Status 0 with the last field set stands for a transfer that fails without an answer. It must
    // be in place before the popup opens, because the probe is the first thing sent.
    answer(communitytest::kProbeHost, {0, "", true});
    CommunityReportLevelLayer* report = openReport(true);
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(runUntil([&] { return popupOf(report) != nullptr; }));
    // The reasons are built only after a good probe, so there is nothing behind the notice to
    // choose from.
    EXPECT_EQ(report->layoutRoot(), nullptr);
    EXPECT_TRUE(holds(texts(popupOf(report)), localizedText("SERVER_ERROR_MESSAGE_NO_CONNECTION")));
    // The handler is called directly, with no button. Nothing has slid in, so the popup closes
    // within the call and no frame is needed before the checks.
    report->onNoConnectionClosed(nullptr, engine::ui::PopupLayer::kCallbackEvent);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(scene->findChildByTag(500), nullptr);
    EXPECT_FALSE(reportStarted());
}

// A report the service refuses shows the service's error, then the skip question all the same.
TEST_F(CommunityPopupTest, AFailedReportShowsTheErrorThenTheSkipQuestion) {
    // Only the report's path is given an error; the probe still succeeds, so the reasons do
    // appear.
    answer("/api/report", {500, "{}"});
    CommunityReportLevelLayer* report = reportShown(true);
    ASSERT_NE(report, nullptr);
    report->reasonPressed(report->reasonItem(0));
    ASSERT_TRUE(runUntil([&] { return popupOf(report) != nullptr; }));
    engine::ui::PopupLayer* error = popupOf(report);
    EXPECT_TRUE(holds(texts(error), WebServiceClient::errorHeader()));
    // The two popups come one after the other: the question must not be up while the error is
    // still shown.
    EXPECT_FALSE(holds(texts(error), localizedText("SKIP_LEVEL_TITLE")));
    report->onReportErrorClosed(nullptr, engine::ui::PopupLayer::kCallbackEvent);
    // Closing the error puts the question under the same tag within the same call, so popupOf
    // finds a different popup without a frame in between.
    engine::ui::PopupLayer* question = popupOf(report);
    ASSERT_NE(question, nullptr);
    EXPECT_NE(question, error);
    EXPECT_TRUE(holds(texts(question), localizedText("SKIP_LEVEL_TITLE")));
    // The question is still unanswered, so the opener must not have been told yet.
    EXPECT_EQ(closes, 0);
}

// The skip question's answers: SKIP goes to the feed's content, or to the next queued level and
// back to the community; CANCEL and back close the popup for the opener.
struct SkipRow {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* name;
    int32_t button; // -1: back
    bool queued;
    int32_t kind;   // of the next loading scene; -1 none
    int32_t detail; // the community page, or the return target
    int closes;
};

class CommunitySkipTest : public CommunityPopupTest, public ::testing::WithParamInterface<SkipRow> {};

TEST_P(CommunitySkipTest, TheSkipQuestionLeadsToTheFeedTheQueueOrBack) {
    const SkipRow& row = GetParam();
    // The queue decides where SKIP leads: empty gives kind 10 with page 2, one waiting id gives
    // kind 11 with return target 10. It is emptied first so that only the row decides.
    content->pendingShortIds.clear();
    if (row.queued)
        content->pendingShortIds.push_back("abcde");
    CommunityReportLevelLayer* report = reportShown(true);
    ASSERT_NE(report, nullptr);
    report->reasonPressed(report->reasonItem(2));
    ASSERT_TRUE(runUntil([&] { return popupOf(report) != nullptr; }));
    engine::Node* button = nullptr;
    // The handler reads its answer from the sender's tag, so a bare node with that tag is enough
    // to stand for the button. For back the sender stays null.
    if (row.button >= 0) {
        button = engine::Node::create();
        button->setTag(row.button);
    }
    report->onSkipLevelAnswered(button, engine::ui::PopupLayer::kCallbackEvent);
    LoadingScene* next = nextLoadingScene();
    // No loading scene counts as -1, so one comparison covers both the rows that change scene and
    // those that stay.
    EXPECT_EQ(next ? static_cast<int32_t>(next->targetKind()) : -1, row.kind);
    // The detail is read from a different getter for each kind, and is not checked when no scene
    // follows.
    if (next && row.kind == 10) {
        EXPECT_EQ(next->communityPage(), row.detail);
    }
    if (next && row.kind == 11) {
        EXPECT_EQ(static_cast<int32_t>(next->returnTarget()), row.detail);
    }
    EXPECT_EQ(closes, row.closes);
}

// The cancel row has a level queued to show that the queue matters only for SKIP. The last row
// sends a tag that is neither answer and expects no effect: no scene change and no close.
INSTANTIATE_TEST_SUITE_P(
    Answers, CommunitySkipTest,
    ::testing::Values(SkipRow{"skip_empty_queue", CommunityReportLevelLayer::kSkipButton, false, 10, 2, 0},
                      SkipRow{"skip_queued", CommunityReportLevelLayer::kSkipButton, true, 11, 10, 0},
                      SkipRow{"cancel", CommunityReportLevelLayer::kCancelButton, true, -1, 0, 1},
                      SkipRow{"back", -1, false, -1, 0, 1}, SkipRow{"another_button", 1, false, -1, 0, 0}),
    [](const ::testing::TestParamInfo<SkipRow>& info) { return std::string(info.param.name); });

// Stands in for the editor in the publish flow and records what the share screen asks of it.
// Passing a host is what selects that flow; a null host means the level is only being recommended.
class FakeShareHost : public CommunityShareHost {
public:
    bool publishedAsUpdate() const override { return update; }
    void startSharedReplay() override {
        ++replays;
        // Capturing stays true until the screen calls stopSharedReplayCapture, so a test can tell
        // whether the screen really stopped it.
        capturing = true;
    }
    bool sharedReplayCapturing() const override { return capturing; }
    void stopSharedReplayCapture() override { capturing = false; }
    void endSharedReplayTouches() override { ++touchesEnded; }
    void returnToEditing() override { ++returns; }
    // Answered through publishedAsUpdate; the tests set it before the screen is created, as the
    // title depends on it.
    bool update = false;
    bool capturing = false;
    int replays = 0;
    int touchesEnded = 0;
    int returns = 0;
};

class CommunitySharePopupTest : public CommunityPopupTest {
protected:
    CommunityShareLevelLayer* openShare(engine::Image* picture = nullptr,
                                        CommunityShareHost* host = nullptr) {
        // Set on every opening so that the picture is requested from the fake static host, where
        // the "/thumbs/" answers apply.
        content->currentLevel().thumbnailUrl =
            std::string("https://") + communitytest::kStaticHost + "/thumbs/1.jpg";
        CommunityShareLevelLayer* share =
            CommunityShareLevelLayer::create(content->currentLevel(), picture, host);
        EXPECT_NE(share, nullptr);
        if (!share)
            return nullptr;
        share->onClose = [this] { ++closes; };
        scene->addChildWithZAndTag(share, 0, 500);
        return share;
    }
    CommunityShareLevelLayer* shareShown(engine::Image* picture = nullptr,
                                         CommunityShareHost* host = nullptr) {
        CommunityShareLevelLayer* share = openShare(picture, host);
        if (!share)
            return nullptr;
        // As with the report, the layout root must exist as well, because it is missing until the
        // probe has been answered.
        EXPECT_TRUE(runUntil(
            [&] { return share->layoutRoot() && share->menuAnimationDirection() == Animator::kIdle; }));
        return share;
    }
    static bool shown(engine::Node* node) {
        // A node counts as shown only if every parent is visible too, since the screen may hide a
        // whole group and leave the buttons inside it unchanged. A null node gives true, so the
        // checks for hidden nodes fail if the node is missing.
        for (; node; node = node->getParent())
            if (!node->isVisible())
                return false;
        return true;
    }
};

TEST_F(CommunitySharePopupTest, RecommendingShowsTheLinkAndOnlyTheCopyButton) {
    answer("/thumbs/", {200, communitytest::pngPicture(userTree, 64, 48)});
    CommunityShareLevelLayer* share = shareShown();
    ASSERT_NE(share, nullptr);
    ASSERT_NE(share->layoutRoot(), nullptr);
    EXPECT_NE(share->picture(), nullptr);
    auto* title = dynamic_cast<engine::LabelBMFont*>(share->layoutNode({10, 10}));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getText(), localizedText("EDITOR_RECOMMEND_LEVEL"));
    auto* link = dynamic_cast<engine::LabelBMFont*>(share->layoutNode({40, 10}));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->getText(), "no link");
    EXPECT_TRUE(shown(link));
    EXPECT_TRUE(shown(share->layoutNode({50, 30, 10})));
    // The other three groups of the button row are hidden, and so is node 30 below, which the
    // publish flow does show.
    for (int32_t hidden : {10, 20, 40})
        EXPECT_FALSE(shown(share->layoutNode({50, hidden}))) << hidden;
    EXPECT_FALSE(shown(share->layoutNode({30})));
    // The only button left must also hold the focus, or a pad would have nothing to activate.
    EXPECT_EQ(share->focusedItem(), share->layoutNode({50, 30, 10}));
    EXPECT_EQ(share->shareMessage(), localizedText("EDITOR_SHARE_RECOMMEND_MESSAGE"));
    // Back: the screen slides out and the opener shows itself again.
    share->onSystemKey(1);
    ASSERT_TRUE(runUntil([&] { return closes == 1; }));
    EXPECT_EQ(scene->findChildByTag(500), nullptr);
}

TEST_F(CommunitySharePopupTest, TwoQuickCopyPressesFlashTheLinkOnce) {
    CommunityShareLevelLayer* share = shareShown();
    ASSERT_NE(share, nullptr);
    // The flash has two parts: the box is made visible and the text inside it runs an action. The
    // number of actions tells one flash from two laid over each other.
    engine::Node* box = share->layoutNode({50, 30, 20});
    engine::Node* text = share->layoutNode({50, 30, 20, 20});
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(box->isVisible());
    share->copyToClipboardPressed(nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(text->numberOfRunningActions(), 1u);
    // Only 0.1 s passes, well inside the flash. If the second press started its own, the count
    // would be 2.
    frame(0.1f);
    share->copyToClipboardPressed(nullptr);
    EXPECT_EQ(text->numberOfRunningActions(), 1u) << "the second press comes while the first flash runs";
    for (int i = 0; i < 40; ++i)
        frame(0.05f); // 2 s: the flash has ended
    EXPECT_EQ(text->numberOfRunningActions(), 0u);
    share->copyToClipboardPressed(nullptr);
    EXPECT_EQ(text->numberOfRunningActions(), 1u) << "a later press flashes again";
}

// A picture that fails to download, or is no JPEG or PNG, leaves the screen without one.
TEST_F(CommunitySharePopupTest, AFailedOrRefusedPictureBuildsTheScreenWithoutOne) {
    // The three rows fail at different points: by status, by a broken transfer, and by content
    // that arrives with status 200 but has the wrong leading bytes.
    const std::pair<const char*, communitytest::Answer> rows[] = {
        {"not found", {404, ""}},
        {"cut", {0, "", true}},
        {"not a picture", {200, "GIF89a not a picture at all"}},
    };
    for (const auto& [name, given] : rows) {
        SCOPED_TRACE(name);
        // Removes the previous row's answer for the same path, so that the new one is the one
        // given.
        http.clearResponses();
        answer("/thumbs/", given);
        closes = 0;
        CommunityShareLevelLayer* share = shareShown();
        ASSERT_NE(share, nullptr);
        EXPECT_EQ(share->picture(), nullptr);
        // A missing picture is no reason for an error popup; the screen opens as usual and the
        // picture's holder stays empty.
        EXPECT_EQ(share->findChildByTag(500), nullptr);
        engine::Node* holder = share->layoutNode({20});
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(holder->getChildCount(), 0u);
        // The next round uses tag 500 again, so the old screen is taken away here without going
        // through its close.
        scene->removeChildByTagWithCleanup(500, true);
        engine::PoolManager::purge();
    }
}

// No connection: the notice; OK goes back to the opener, or in the publish flow back to editing.
TEST_F(CommunitySharePopupTest, AFailedProbeShowsTheNoticeAndOkReturns) {
    answer(communitytest::kProbeHost, {0, "", true});
    for (const bool publishing : {false, true}) {
        SCOPED_TRACE(publishing ? "publish flow" : "recommend");
        // The screen is given a pointer to this local host, so it must be removed at the end of
        // the round, before the host goes out of scope.
        FakeShareHost host;
        closes = 0;
        CommunityShareLevelLayer* share = openShare(nullptr, publishing ? &host : nullptr);
        ASSERT_NE(share, nullptr);
        ASSERT_TRUE(runUntil([&] { return popupOf(share) != nullptr; }));
        EXPECT_EQ(share->layoutRoot(), nullptr);
        EXPECT_FALSE(share->spinnerVisible());
        share->onErrorClosed(nullptr, engine::ui::PopupLayer::kCallbackEvent);
        // Exactly one of the two is told: the opener when there is no host, otherwise the host.
        EXPECT_EQ(closes, publishing ? 0 : 1);
        EXPECT_EQ(host.returns, publishing ? 1 : 0);
        scene->removeChildByTagWithCleanup(500, true);
        engine::PoolManager::purge();
    }
}

// In the publish flow: the title follows the update flag, the message takes the share code (none
// without one), the replay runs at 30 frames a second and the interval goes back to 1/60 s one
// second after it ended; continue returns to editing.
TEST_F(CommunitySharePopupTest, InThePublishFlowTheTitleMessageAndReplayFollowTheFlow) {
    auto* picture = new engine::Image();
    // 32 x 24 pixels of four bytes each, 3072 bytes, all with the value 200. The size is what the
    // written file is checked for later.
    std::vector<unsigned char> pixels(32 * 24 * 4, 200);
    ASSERT_TRUE(picture->initWithRawData(pixels.data(), int(pixels.size()), 32, 24, 8, false));
    struct Row {
        bool update;
        const char* code;
        const char* title;
        std::string message;
    };
    // The first code contains "%s" itself. It must be put into the message as plain text, so
    // AB%sCD appears unchanged instead of being read as a format.
    const Row rows[] = {
        {false, "AB%sCD", "EDITOR_LEVEL_PUBLISHED", ""},
        {true, "xyz12", "EDITOR_LEVEL_UPDATED", ""},
        {false, "", "EDITOR_LEVEL_PUBLISHED", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title + std::string(" ") + row.code);
        FakeShareHost host;
        host.update = row.update;
        CommunityShareLevelLayer* share = shareShown(picture, &host);
        ASSERT_NE(share, nullptr);
        EXPECT_NE(share->picture(), nullptr);
        // Set after the screen is up, because the message is built from the current code each time
        // it is asked for.
        share->shareCode = row.code;
        share->setAuthorName("Author");
        EXPECT_EQ(share->authorName(), "Author");
        auto* title = dynamic_cast<engine::LabelBMFont*>(share->layoutNode({10, 10}));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->getText(), localizedText(row.title));
        EXPECT_TRUE(shown(share->layoutNode({30})));
        std::string expected;
        if (*row.code) {
            expected =
                localizedText(row.update ? "EDITOR_SHARE_UPDATE_MESSAGE" : "EDITOR_SHARE_PUBLISH_MESSAGE");
            // Replaces the first "%s" only, two characters, so one that comes in with the code
            // stays as it is.
            expected.replace(expected.find("%s"), 2, row.code);
        }
        EXPECT_EQ(share->shareMessage(), expected);
        // The share that takes the picture writes it into the cache folder, only with a message;
        // the other share writes nothing.
        const std::string sharePicture =
            userFilePath(CommunityShareLevelLayer::sharePictureName, userFileInCache);
        // An earlier round may have left the file, and the checks below need its presence to come
        // from this round.
        std::filesystem::remove(sharePicture);
        share->facebookPressed(nullptr);
        EXPECT_FALSE(std::filesystem::exists(sharePicture));
        share->twitterPressed(nullptr);
        EXPECT_EQ(std::filesystem::exists(sharePicture), !expected.empty());
        if (!expected.empty()) {
            engine::Image* written = new engine::Image();
            // Reading the file back shows that it is a whole picture of the original size, which
            // its mere existence would not.
            EXPECT_TRUE(written->initWithImageFile(sharePicture));
            EXPECT_EQ(written->getWidth(), 32);
            EXPECT_EQ(written->getHeight(), 24);
            written->release();
        }

        share->shareReplayPressed(nullptr);
        // The replay starts some frames after the press, so the interval can be checked only once
        // the host has been called.
        ASSERT_TRUE(runUntil([&] { return host.replays == 1; }));
        EXPECT_DOUBLE_EQ(director()->getFrameInterval(), 1.0 / 30.0);
        EXPECT_TRUE(share->locked);
        share->onReplayFinished();
        EXPECT_EQ(host.touchesEnded, 1);
        // Nine frames of 0.1 s make 0.9 s, just short of the second. Three more make 1.2 s, so
        // rounding in the summed frame times cannot decide the result.
        for (int i = 0; i < 9; ++i)
            frame(0.1f);
        EXPECT_DOUBLE_EQ(director()->getFrameInterval(), 1.0 / 30.0) << "0.9 s after the end";
        for (int i = 0; i < 3; ++i)
            frame(0.1f);
        EXPECT_DOUBLE_EQ(director()->getFrameInterval(), 1.0 / 60.0);
        // The capture is stopped by the same delayed step, and the screen is at rest again for the
        // next press.
        EXPECT_FALSE(host.capturing);
        EXPECT_EQ(share->menuAnimationDirection(), Animator::kIdle);

        // The layout names its handler by this text, so the name must resolve or the continue
        // button would do nothing.
        EXPECT_NE(share->resolveMenuItemSelector(nullptr, "continuePressed:"), nullptr);
        share->backPressed(nullptr);
        ASSERT_TRUE(runUntil([&] { return host.returns == 1; }));
        // In this flow leaving goes to the host alone; onClose is not called as well.
        EXPECT_EQ(closes, 0);
        scene->removeChildByTagWithCleanup(500, true);
        engine::PoolManager::purge();
    }
    // Gives back the reference from new. It waits until after the loop because all three rows pass
    // the same picture.
    picture->release();
}

} // namespace
