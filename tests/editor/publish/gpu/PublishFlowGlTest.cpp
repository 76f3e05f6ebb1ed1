// The publish flow over the fixture's level in a running editor scene, against the local level
// service on loopback: the service's request log is what went over the wire.
#include "tests/editor/model/gpu/EditorSceneFixture.h"
#include "tests/services/social/SocialTestPlatform.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/LevelServiceProcess.h"
#include "tests/support/TempTree.h"

#include "editor/publish/EditorPublishLayer.h"
#include "editor/publish/PublishLayoutTags.h"
#include "editor/publish/PublishRules.h"
#include "engine/core/containers/Array.h"
#include "engine/core/containers/Set.h"
#include "engine/core/input/TextInputDispatcher.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/text/LabelProtocol.h"
#include "engine/scene/textures/Image.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/world/core/LevelContainer.h"
#include "menus/community/CommunityShareLevelLayer.h"
#include "online/content/OnlineContent.h"
#include "online/http/HttpClient.h"
#include "online/http/ResponseStore.h"
#include "online/service/WebServiceClient.h"
#include "platform/CurlHttpTransport.h"
#include "services/framerate/FrameRateCounter.h"
#include "services/gamedata/GameDocuments.h"
#include "services/localisation/Localisation.h"
#include "services/social/AchievementCache.h"
#include "services/user/DeviceProfile.h"
#include "services/user/UserFolder.h"
#include "ui/fields/TTFInputLabel.h"
#include "ui/screens/PopupLayer.h"

#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using engine::Node;

// Gives the SHA-256 of the bytes as 64 lower-case hex digits, the form in which the service's log
// holds the hash of an uploaded body, so the two can be compared as strings.
std::string publishSha256(const unsigned char* bytes, size_t length) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(bytes, length, digest);
    std::string hex;
    for (unsigned char byte : digest) {
        const char* digits = "0123456789abcdef";
        // The high half of the byte comes first: 0xa7 is written as "a7".
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

// A handler called as a layout's menu item calls it; from a plain function (see the menu tests).
void pressPublish(engine::Object* target, engine::MenuSelector selector) {
    // A null target or selector makes the press do nothing, so a handler that was not found shows
    // only when the state awaited next does not come. The handler receives a null sender.
    if (target && selector)
        (target->*selector)(nullptr);
}

// Runs the whole flow in a real scene with a real HTTP client, while the social platform, the
// achievement cache and the thumbnail capture are replaced by test ones. A test usually opens the
// flow, drives it with the handlers' names and waits for its states, then compares the service's
// log with the requests it expects.
class PublishFlowGlTest : public EditorSceneFixture {
public:
    // The height of 360 is also written into the taps of these tests, which turn a world position
    // into a window position with it.
    PublishFlowGlTest() : EditorSceneFixture(640, 360) {}
    PublishFlowGlTest(int width, int height) : EditorSceneFixture(width, height) {}

    // One service process serves the whole suite, so its accounts, levels and log outlive a single
    // test. That is why names must differ between tests that register them and why the log is read
    // from logStart on.
    static void SetUpTestSuite() { service = new LevelServiceProcess(); }
    static void TearDownTestSuite() {
        delete service;
        service = nullptr;
    }

    // The order matters: the service must be up before the transport takes its settings, and the
    // client, platform and cache must be in place before the scene starts.
    void SetUp() override {
        EditorSceneFixture::SetUp();
        // A fatal failure in the base only leaves the base's SetUp, so it has to be asked for here
        // before its members are used.
        if (HasFatalFailure())
            return;
        // A port of 0 means that the service did not come up; its own text then says why.
        ASSERT_NE(service->port, 0) << service->problem;
        // Pictures of the real sizes, so that they can be written as JPEG files.
        thumbnailCapture() = [this](engine::Node*, bool, bool large) {
            // The counter belongs to the scene fixture; a replaced capture has to keep it going.
            ++captures;
            // Both sizes are 4 to 3. The small one, 256 × 192, is what the service receives, and
            // the large one, 512 × 384, is what the level's slot keeps.
            const int width = large ? 512 : 256;
            const int height = large ? 384 : 192;
            // Four bytes a pixel, all of the same value: 196608 bytes for the small picture and
            // 786432 for the large one.
            const std::vector<unsigned char> pixels(static_cast<size_t>(width * height * 4), 200);
            auto* image = new engine::Image();
            image->initWithRawData(pixels.data(), static_cast<int>(pixels.size()), width, height, 8, false);
            return image;
        };
        http = std::make_unique<HttpClient>();
        // The client owns its store and its transport, so both go with it when the test ends.
        http->setup(std::make_unique<ResponseStore>(),
                    std::make_unique<CurlHttpTransport>(service->settings()));
        WebServiceClient& client = WebServiceClient::instance();
        client.setHttpClient(http.get());
        // Names under .test are reserved for testing, so a request finds the local service only
        // through the settings given to the transport above.
        client.setHosts({"levels.test", "static.test"}, {"levels.test", "static.test"}, "levels.test");
        // The web client is a single instance for the whole process: without this an account from
        // an earlier test would make the flow skip the nickname screen.
        client.identity() = OnlineIdentity();
        // The old globals are kept because the new ones point into this fixture, which is
        // destroyed after the test.
        savedHttp = theHttpClient;
        theHttpClient = http.get();
        savedPlatform = theSocialPlatform;
        theSocialPlatform = &platform;
        // The cache gets its definitions before it becomes the global one, so nothing sees it
        // empty.
        achievements.setDefinitions(achievementDefinitionIds());
        savedCache = theAchievementCache;
        theAchievementCache = &achievements;
        ASSERT_NE(start(true), nullptr);
        run(2);
        // Taken last, so that whatever the start of the scene sent does not count as a request of
        // the test.
        logStart = service->log().size();
    }
    // Also runs when SetUp stopped half way, so it cannot take the scene for granted.
    void TearDown() override {
        // The flow goes first, while the scene, the HTTP client and the platform it works with
        // still exist.
        if (scene)
            scene->removeChildByTagWithCleanup(EditorScene::kPublishTag, true);
        EditorSceneFixture::TearDown();
        // Replies still waiting are dropped before the client loses its transport; the next test
        // would otherwise meet them in the same instance.
        WebServiceClient::instance().clearResponses();
        WebServiceClient::instance().setHttpClient(nullptr);
        WebServiceClient::instance().identity() = OnlineIdentity();
        theHttpClient = savedHttp;
        theSocialPlatform = savedPlatform;
        theAchievementCache = savedCache;
        // Freed only now that neither the web client nor the global pointer leads to it.
        http.reset();
    }

    // The flow as the editor menu opens it.
    EditorPublishLayer* open() {
        // The mode is set before the layer is created, since the flow is entered from the open
        // menu; when it is abandoned, the tests expect this same mode again.
        controller->setMode(EditorMode::MenuOpen);
        EditorPublishLayer* layer = EditorPublishLayer::create(controller);
        EXPECT_NE(layer, nullptr);
        // The tag is what flow() searches for, and the teardown removes the layer by it.
        if (layer)
            scene->addChildWithZAndTag(layer, 10, EditorScene::kPublishTag);
        return layer;
    }
    // Looks the layer up afresh at each call and gives null once the flow has left the scene. A
    // pointer kept over frames could outlive the layer, so the tests call this again after
    // waiting.
    EditorPublishLayer* flow() const {
        return dynamic_cast<EditorPublishLayer*>(scene->findChildByTag(EditorScene::kPublishTag));
    }
    // Frames until the condition holds; the service answers on its own time. Replies are pumped
    // here too, as no screen does while the flow is not shown.
    bool runUntil(const std::function<bool()>& condition) {
        // Each turn draws a frame before it asks the condition, so even a condition that already
        // holds costs one frame. Use it for what depends on the service.
        return LevelServiceProcess::waitFor([&] {
            run(1);
            if (!flow()) {
                http->pump();
                http->dispatchResponses();
            }
            return condition();
        });
    }
    // At most that many frames until the condition holds.
    bool runFrames(int limit, const std::function<bool()>& condition) {
        // The condition is asked before a frame is drawn: one that already holds costs no frame,
        // and a limit of 10 draws at most ten.
        for (int i = 0; i < limit && !condition(); ++i)
            run(1);
        // Asked once more, so that the effect of the last frame counts.
        return condition();
    }
    // The state alone is not enough, as it can change while a screen is still sliding; waiting for
    // the animator too means the next press meets a screen at rest. The state is looked at once a
    // frame, so a state passed through more quickly can be missed.
    bool reachState(int32_t state) {
        return runUntil([&] { return flow() && flow()->state() == state && flow()->animatorIdle(); });
    }
    // The requests of this test: method and path, with the user query where there is one.
    std::vector<std::string> requests() const {
        // Turns the log into short lines that can be compared as a list. Queries are kept only for
        // /api/user, where they hold the name being checked, as in "GET /api/user?userName=Ann".
        std::vector<std::string> lines;
        const std::vector<Json::Value> log = service->log();
        for (size_t i = logStart; i < log.size(); ++i) {
            // The log holds other events beside the beginning of a request; counting those too
            // would list a request more than once.
            if (log[i]["event"].asString() != "begin")
                continue;
            std::string line = log[i]["method"].asString() + " " + log[i]["path"].asString();
            if (log[i]["path"].asString() == "/api/user" && !log[i]["query"].asString().empty())
                line += "?" + log[i]["query"].asString();
            // rfind with position 0 asks whether the path starts with the text. The rest of an
            // upload path holds the new level's id, which the test cannot know beforehand, so the
            // line becomes just "PUT signed".
            if (log[i]["path"].asString().rfind("/signed/", 0) == 0)
                line = log[i]["method"].asString() + " signed";
            lines.push_back(line);
        }
        return lines;
    }
    // The log entry of an upload counted from 0: in a full publish 0 is the level's data and 1 its
    // picture. With fewer uploads the result is a null JSON value, whose fields read as empty or
    // zero.
    Json::Value signedUpload(size_t which) const {
        size_t seen = 0;
        const std::vector<Json::Value> log = service->log();
        // The counter stands last in the condition, so it moves on only for entries that are the
        // beginning of a signed request.
        for (size_t i = logStart; i < log.size(); ++i)
            if (log[i]["event"].asString() == "begin" &&
                log[i]["path"].asString().rfind("/signed/", 0) == 0 && seen++ == which)
                return log[i];
        return Json::Value();
    }

    // From the start screen through the validation play to the pictures.
    void playThrough() {
        // An ASSERT leaves only this helper, not the test that called it. Callers therefore ask
        // HasFatalFailure() afterwards and return, before they use a flow that may not be there.
        ASSERT_TRUE(reachState(PublishStartScreen));
        pressPublish(flow(), flow()->resolveMenuItemSelector(nullptr, "continuePressed:"));
        ASSERT_TRUE(reachState(PublishValidationPlay));
        EXPECT_EQ(controller->mode(), EditorMode::ValidationPlay);
        // The first pair is taken as soon as the play runs.
        world->setState(PlayState::Playing);
        // Capturing depends on frames and not on the service, so a small limit of frames is
        // enough, and a capture that does not come fails quickly.
        ASSERT_TRUE(runFrames(10, [&] { return flow()->smallCapture(0) != nullptr; }));
        run(2);
        // The play is ended by the controller and not by reaching the end point; the flow takes
        // that as its end and moves on to the pictures.
        controller->finishTestPlay();
        ASSERT_TRUE(reachState(PublishPictures));
    }

    // Shared by the tests of a suite and null between suites, so a derived fixture's suite starts
    // a process of its own.
    static inline LevelServiceProcess* service = nullptr;
    std::unique_ptr<HttpClient> http;
    HttpClient* savedHttp = nullptr;
    SocialPlatformI* savedPlatform = nullptr;
    RecordingSocialPlatform platform;
    AchievementCache achievements;
    AchievementCache* savedCache = nullptr;
    // The index of the first log entry that belongs to the test. A test moves it on when it has
    // sent requests of its own that should not be compared.
    size_t logStart = 0;
};

// Goes the longest way through the flow, with the registration and the nickname, and then checks
// the three places a publish leaves its traces: the service, the level in memory and the files on
// disk.
TEST_F(PublishFlowGlTest, ANewAccountPublishesThroughEveryRequestInOrder) {
    // With the port in it the name stays within sixteen characters: "Tester" and five digits make
    // eleven.
    platform.name = "Tester" + std::to_string(service->port);
    world->m_level->setName("GOOD NAME");
    // A level that has no slot yet gets one, with its data file.
    world->m_level->slotNumber = -1;
    open();
    playThrough();
    if (HasFatalFailure())
        return;
    // The play ended before a quarter of the way: its one pair is in the middle and chosen.
    EXPECT_EQ(flow()->selectedThumbnail(), 1);
    // The pair was taken as number 0 during the play, and after the play it is found as number 1
    // with number 0 empty, so an index seen while playing does not hold on the picture screen.
    EXPECT_NE(flow()->largeCapture(1), nullptr);
    EXPECT_EQ(flow()->largeCapture(0), nullptr);
    // Leaving stays locked from here until the share screen is reached, where the same question is
    // answered with true.
    EXPECT_FALSE(controller->canLeavePlay());

    pressPublish(flow(), flow()->resolveMenuItemSelector(nullptr, "continuePressed:"));
    ASSERT_TRUE(reachState(PublishNickname));
    // The signed-in name is checked at once; continue shows once it is free.
    ASSERT_TRUE(runUntil([&] { return flow()->nameAvailable(); }));
    pressPublish(flow(), flow()->resolveMenuItemSelector(nullptr, "continuePressed:"));
    ASSERT_TRUE(reachState(PublishConfirm));
    EXPECT_TRUE(flow()->levelNameValid());
    // The chosen picture is already a file at this point; the upload comes only after the next
    // press.
    EXPECT_TRUE(std::filesystem::exists(userFilePath("publish_screen.jpg", userFileInCache)));
    // Copied before the upload, so that the bytes can be compared with the hash the service logged
    // even if the flow no longer holds them.
    const ByteBuffer levelBytes = flow()->levelBytes();

    pressPublish(flow(), flow()->resolveMenuItemSelector(nullptr, "continuePressed:"));
    // Only the state is awaited here; whether the share screen is ready is asked in the next wait.
    ASSERT_TRUE(runUntil([&] { return flow() && flow()->state() == PublishShare; }));
    EXPECT_TRUE(flow()->findChildByTag(EditorPublishLayer::kShareTag) != nullptr);
    EXPECT_TRUE(controller->canLeavePlay());
    // The share screen probes the service too before it shows.
    ASSERT_TRUE(runUntil([&] {
        auto* share = flow() ? dynamic_cast<CommunityShareLevelLayer*>(
                                   flow()->findChildByTag(EditorPublishLayer::kShareTag))
                             : nullptr;
        return share && share->connected();
    }));

    // In order: the connection probe, the registration, the check of the name, the sending of the
    // name, the new level's record, its data, its picture, the final record, and the share
    // screen's probe. The failure test further down goes through the first eight one by one.
    const std::vector<std::string> expected = {
        "GET /",         "POST /api/user",   "GET /api/user?userName=" + platform.name,
        "PUT /api/user", "POST /api/levels", "PUT signed",
        "PUT signed",    "POST /api/levels", "GET /",
    };
    EXPECT_EQ(requests(), expected);
    // What the service keeps: the record as sent, with the level's nineteen counts, and the picture,
    // a JPEG of 256 × 192.
    CurlHttpTransport transport(service->settings());
    // Fetches directly through a transport of its own and waits for the answer, without the game's
    // client. These requests reach the service's log as well, so they come after the log has been
    // compared.
    auto fetch = [&](const std::string& url) {
        HttpTransferRequest request;
        request.url = url;
        const HttpTransferResult answer = transport.transfer(request);
        return std::string(answer.bytes.begin(), answer.bytes.end());
    };
    Json::Value served;
    // The level is asked for by its short id alone, as a player would enter it; the long id needed
    // for the stored record comes out of this answer.
    ASSERT_TRUE(Json::Reader().parse(
        fetch("https://levels.test/api/levels?levelID=&shortID=" + world->m_level->shortId), served));
    EXPECT_EQ(served["GameMode"].asInt(), 0) << served;
    Json::Value stored;
    ASSERT_TRUE(Json::Reader().parse(
        fetch("https://levels.test/hook/stored?levelID=" + served["LevelID"].asString()), stored));
    // From here on only the inner record is looked at; the text printed with a failure is that
    // record.
    stored = stored["Level"];
    EXPECT_EQ(stored["UserID"].asString(), WebServiceClient::instance().identity().userId) << stored;
    EXPECT_EQ(stored["LevelName"].asString(), "GOOD NAME") << stored;
    EXPECT_EQ(stored["AuthorName"].asString(), platform.name) << stored;
    // The same nineteen entries that the statistics test lists by name.
    EXPECT_EQ(stored["Meta"].size(), 19u) << stored;
    const std::string thumbnailBytes = fetch(served["ThumbnailUrl"].asString());
    engine::Image thumbnail;
    // Decoded explicitly as JPEG, so that bytes of another kind are not taken for a picture.
    ASSERT_TRUE(thumbnail.initWithImageData(reinterpret_cast<const unsigned char*>(thumbnailBytes.data()),
                                            static_cast<int>(thumbnailBytes.size()),
                                            engine::ImageType::Jpeg));
    EXPECT_EQ(thumbnail.getWidth(), 256);
    EXPECT_EQ(thumbnail.getHeight(), 192);
    // The level went as written when the validation play began.
    EXPECT_EQ(signedUpload(0)["body_sha256"].asString(), publishSha256(levelBytes.data(), levelBytes.size()));
    // For the picture it is enough that the body is not empty, as its content was decoded above
    // from what the service hands out.
    EXPECT_GT(signedUpload(1)["body_length"].asInt(), 0);

    // The slot keeps the name and the returned short id; the level makes no automatic pictures.
    EXPECT_EQ(world->m_level->name(), "GOOD NAME");
    // Five characters, returned by the service; the same id must turn up in the level index below.
    EXPECT_EQ(world->m_level->shortId.size(), 5u);
    EXPECT_FALSE(world->m_level->autoThumbnails);
    // The menu recognises the published level by its whole short id.
    EXPECT_TRUE(OnlineContent::instance().communityProgress().isPublishedShortId(world->m_level->shortId));
    EXPECT_TRUE(std::filesystem::exists(userFilePath("mySP_0.jpg", userFileInCache)));
    const int32_t slot = world->m_level->slotNumber;
    // The level began with slot -1, so a number from 1 on shows that publishing gave it one. The
    // file names below are built from it.
    ASSERT_GE(slot, 1);
    EXPECT_TRUE(std::filesystem::exists(
        userFilePath("editor_save_" + std::to_string(slot) + ".dat", userFileInData)));
    engine::Image slotPicture;
    const std::string pictureBytes =
        TempTree::read(userFilePath("editor_save_img_" + std::to_string(slot) + ".jpg", userFileInData));
    ASSERT_TRUE(slotPicture.initWithImageData(reinterpret_cast<const unsigned char*>(pictureBytes.data()),
                                              static_cast<int>(pictureBytes.size()),
                                              engine::ImageType::Jpeg));
    // The slot keeps the large picture, while the service was sent the small one.
    EXPECT_EQ(slotPicture.getWidth(), 512);
    EXPECT_EQ(slotPicture.getHeight(), 384);
    // The index is searched as text, so the attributes must be written with exactly these names
    // and double quotes.
    const std::string index = TempTree::read(userFilePath("editor_levels.xml", userFileInData));
    EXPECT_NE(index.find("short_id=\"" + world->m_level->shortId + "\""), std::string::npos);
    EXPECT_NE(index.find("level_name=\"GOOD NAME\""), std::string::npos);
    ASSERT_NE(controller->thumbnailImage(), nullptr);
    EXPECT_EQ(controller->thumbnailImage()->getWidth(), 512);
    // Counted and not just searched for, since a second report of the same achievement would be
    // wrong too.
    EXPECT_EQ(std::count(platform.sent.begin(), platform.sent.end(), "first_publish 100 0"), 1);
}

// A user id and a user name already in the client make the flow go from the pictures straight to
// the confirmation. Whether anything is then sent depends on the platform's id: 7 publishes and 0
// stops after the probe.
TEST_F(PublishFlowGlTest, AnAccountWithANameSkipsTheNicknameAndWithoutADeviceIdNothingIsSent) {
    struct Row {
        uint64_t deviceId;
        std::vector<std::string> requests;
        bool shares;
    };
    // Against the list of a new account the three /api/user requests are missing: nine lines
    // become six. The second row ends after the connection probe, which goes out before the id
    // matters.
    const Row rows[] = {
        {7, {"GET /", "POST /api/levels", "PUT signed", "PUT signed", "POST /api/levels", "GET /"}, true},
        {0, {"GET /"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.deviceId);
        platform.id = row.deviceId;
        // An account registered before, with its name.
        WebServiceClient& client = WebServiceClient::instance();
        client.identity() = OnlineIdentity();
        // The owner lives only for this turn of the loop, so it has to be detached below before it
        // is destroyed, or the client would keep a pointer to it.
        ServerCallbackListener owner;
        client.registerUser(&owner);
        // Both conditions are needed: the id shows that the answer was taken, and a listener count
        // of 0 that no request is left open.
        ASSERT_TRUE(
            runUntil([&] { return !client.identity().userId.empty() && client.listenerCount() == 0; }));
        client.updateUserName(&owner, "Named" + std::to_string(row.deviceId));
        ASSERT_TRUE(
            runUntil([&] { return !client.identity().userName.empty() && client.listenerCount() == 0; }));
        client.detachOwner(&owner);
        // Moved past the registration and the naming just done, which are requests of the test and
        // not of the flow.
        logStart = service->log().size();
        world->m_level->setName("SECOND LEVEL");
        // The first row gives the level a short id. Left in place, it could turn the second row
        // into an update of a published level.
        world->m_level->shortId.clear();
        open();
        playThrough();
        if (HasFatalFailure())
            return;
        pressPublish(flow(), flow()->resolveMenuItemSelector(nullptr, "continuePressed:"));
        // Straight from the pictures to the confirmation.
        ASSERT_TRUE(reachState(PublishConfirm));
        // With no nickname screen, the name shown must come from the account.
        EXPECT_EQ(flow()->nickname(), client.identity().userName);
        pressPublish(flow(), flow()->resolveMenuItemSelector(nullptr, "continuePressed:"));
        if (row.shares) {
            ASSERT_TRUE(runUntil([&] { return flow() && flow()->state() == PublishShare; }));
            // The share screen's probe has been answered before the flow goes.
            ASSERT_TRUE(runUntil([&] {
                auto* share = dynamic_cast<CommunityShareLevelLayer*>(
                    flow()->findChildByTag(EditorPublishLayer::kShareTag));
                return share && share->connected();
            }));
            // The share screen does not close by itself, so the test removes the flow before the
            // next row.
            scene->removeChildByTagWithCleanup(EditorScene::kPublishTag, true);
        } else {
            // Back to editing as soon as the confirmation has left, with the menu open.
            ASSERT_TRUE(runUntil([&] { return flow() == nullptr; }));
            // The picture held for the upload must be released when the publish is given up.
            EXPECT_EQ(OnlineContent::instance().currentLevel().thumbnail, nullptr);
        }
        run(2);
        // The next row opens the flow from editing again, after a few frames in which the scene
        // can settle.
        controller->setMode(EditorMode::Editing);
        run(2);
        EXPECT_EQ(requests(), row.requests);
    }
}

// The hosts are changed after SetUp has set the usual ones; the SetUp of the next test puts those
// back.
TEST_F(PublishFlowGlTest, AFailedRequestShowsItsKindsTextAndClosingItReturnsToEditing) {
    // No connection at all: the probe fails with the no-connection text.
    WebServiceClient::instance().setHosts({"refused.test", "refused.test"}, {"refused.test", "refused.test"},
                                          "refused.test");
    open();
    ASSERT_TRUE(runUntil([&] { return flow() && flow()->findChildByTag(EditorPublishLayer::kPopupTag); }));
    // The popup lies over the state that failed: the flow stays in the connection check until the
    // popup is closed.
    EXPECT_EQ(flow()->state(), PublishConnectionCheck);
    auto* popup =
        dynamic_cast<engine::ui::PopupLayer*>(flow()->findChildByTag(EditorPublishLayer::kPopupTag));
    ASSERT_NE(popup, nullptr);
    // Closing is what ends the flow. The layer is gone only after some frames, which is why the
    // scene is looked at after run(2).
    flow()->onErrorPopupClosed(nullptr, 256);
    run(2);
    EXPECT_EQ(flow(), nullptr);
    EXPECT_EQ(controller->mode(), EditorMode::MenuOpen);
    EXPECT_TRUE(has(EditorScene::kMenuTag));
}

// A reply names the layer that asked, and here that layer has been removed before the reply is
// handled. The client must then drop it and not call into a deleted object.
TEST_F(PublishFlowGlTest, BackOnTheStartScreenLeavesAndAReplyAfterwardsReachesNothing) {
    open();
    ASSERT_TRUE(reachState(PublishStartScreen));
    // A name check still under way when the flow goes.
    WebServiceClient::instance().checkUserName(flow(), "LateReply");
    pressPublish(flow(), flow()->resolveMenuItemSelector(nullptr, "backPressed:"));
    ASSERT_TRUE(runUntil([&] { return flow() == nullptr; }));
    EXPECT_EQ(controller->mode(), EditorMode::MenuOpen);
    // The replies are handled by runUntil itself now that the flow is gone; a count of 0 shows
    // that the open request has been finished off.
    ASSERT_TRUE(runUntil([&] { return WebServiceClient::instance().listenerCount() == 0; }));
}

// Plays at an exact, artificial frame rate and checks on which screen the flow goes on. The rows
// stand on both sides of each limit: 29 and 30 for an ordinary device, 14 and 15 for a poor one.
TEST_F(PublishFlowGlTest, TheValidationPlayBelowThirtyFramesASecondEndsOnTheLowPerformanceScreen) {
    struct Row {
        uint32_t framesPerSecond;
        bool poorDevice;
        int32_t stateAfterPlay;
    };
    // A device of the poor performance class needs fifteen.
    const Row rows[] = {{29, false, PublishLowFrameRate},
                        {30, false, PublishPictures},
                        {14, true, PublishLowFrameRate},
                        {15, true, PublishPictures}};
    const int32_t performanceClass = DeviceProfile::instance().performanceClass;
    // The device's class comes back however the test ends.
    struct Restore {
        // A destructor also runs when an ASSERT returns early, which a line at the end of the test
        // would not. The class belongs to a single instance shared with later tests.
        int32_t performanceClass;
        ~Restore() { DeviceProfile::instance().performanceClass = performanceClass; }
    } restore{performanceClass};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.framesPerSecond << (row.poorDevice ? " poor" : ""));
        // Class 0 is the poor one; the other rows use the class the device had at the start.
        DeviceProfile::instance().performanceClass = row.poorDevice ? 0 : performanceClass;
        open();
        ASSERT_TRUE(reachState(PublishStartScreen));
        pressPublish(flow(), flow()->resolveMenuItemSelector(nullptr, "continuePressed:"));
        ASSERT_TRUE(reachState(PublishValidationPlay));
        world->setState(PlayState::Playing);
        // The counter takes one tick a drawn frame; the engine's frame-rate clock is the test's.
        const uint32_t ticks = frame_rate::totalFrames() + frame_rate::framesThisSecond();
        // The sum of both counters grows by one for a drawn frame, even when a second ends and
        // frames move from the current second into the total. The check proves that one run(1) is
        // one tick, on which the counting below relies.
        run(1);
        ASSERT_EQ(frame_rate::totalFrames() + frame_rate::framesThisSecond(), ticks + 1);
        // Starts the timing anew, so that the frames drawn on the way here do not flow into the
        // average.
        resetFrameTimer();
        // Two whole seconds at the rate; the frame that ends each second moves the clock on.
        for (int second = 0; second < 2; ++second) {
            // For 29 frames a second the clock stands still for 28 frames and moves on by 1000 ms
            // just before the 29th. Two rounds make 58 frames in 2000 ms, an average of exactly
            // 29.
            for (uint32_t frame = 1; frame <= row.framesPerSecond; ++frame) {
                if (frame == row.framesPerSecond)
                    frameClockMs += 1000;
                run(1);
            }
        }
        // One more frame, so that the flow can take in the second that has just ended.
        run(1);
        // The verdict is reached during the play and only acted upon when the play ends.
        EXPECT_EQ(flow()->lowPerformance(), row.stateAfterPlay == PublishLowFrameRate);
        controller->finishTestPlay();
        ASSERT_TRUE(reachState(row.stateAfterPlay));
        if (row.stateAfterPlay == PublishLowFrameRate) {
            engine::Node* screen = flow()->findChildByTag(EditorPublishLayer::kLowPerfTag);
            ASSERT_NE(screen, nullptr);
            // The text names this computer's frame rate and a smaller window, not the level.
            engine::Node* box = screen->findChildByTag(PublishScreenTags::kTextBox);
            auto* text = dynamic_cast<engine::LabelProtocol*>(
                box ? box->findChildByTag(PublishScreenTags::kText) : nullptr);
            ASSERT_NE(text, nullptr);
            // The row's rate appears in the text as a whole number, for example "29 frames a
            // second".
            EXPECT_NE(text->getText().find(std::to_string(row.framesPerSecond) + " frames a second"),
                      std::string::npos)
                << text->getText();
            EXPECT_NE(text->getText().find("smaller window"), std::string::npos) << text->getText();
            // Its only button leaves the flow.
            pressPublish(flow(), flow()->resolveMenuItemSelector(nullptr, "continuePressed:"));
        } else {
            // The picture screen is left with back, since continue would go on to publish.
            pressPublish(flow(), flow()->resolveMenuItemSelector(nullptr, "backPressed:"));
        }
        ASSERT_TRUE(runUntil([&] { return flow() == nullptr; }));
        controller->setMode(EditorMode::Editing);
        run(2);
    }
}

// A name from the platform is offered only if its length is allowed. "Me" leaves the field empty
// with the warning shown and sends no request; "Ann" is filled in and checked at once.
TEST_F(PublishFlowGlTest, TheNicknameScreenChecksOnlyNamesOfThreeToSixteenCharactersAndWaitsForAFreeReply) {
    struct Row {
        const char* displayName;
        bool checkedAtOnce;
    };
    const Row rows[] = {{"Me", false}, {"Ann", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.displayName);
        platform.name = row.displayName;
        // The first row's registration leaves a user id behind; without a fresh identity the
        // second row would not begin as a new account.
        WebServiceClient::instance().identity() = OnlineIdentity();
        open();
        playThrough();
        if (HasFatalFailure())
            return;
        // Moved on after the play, so that the checks of the row before do not count for this one.
        logStart = service->log().size();
        pressPublish(flow(), flow()->resolveMenuItemSelector(nullptr, "continuePressed:"));
        ASSERT_TRUE(reachState(PublishNickname));
        ASSERT_NE(flow()->nicknameField(), nullptr);
        EXPECT_EQ(flow()->nicknameField()->getCommittedText(), row.checkedAtOnce ? row.displayName : "");
        EXPECT_EQ(flow()->nickWarningShown(), !row.checkedAtOnce);
        // The check of a suggestion goes out with the screen (the log below shows it); its reply may
        // already be in.
        if (!row.checkedAtOnce) {
            // For a name too short to be checked there must be no request under way either, not
            // only no answer.
            EXPECT_FALSE(flow()->nameCheckPending());
        }
        if (row.checkedAtOnce) {
            ASSERT_TRUE(runUntil([&] { return !flow()->nameCheckPending(); }));
            EXPECT_TRUE(flow()->nameAvailable());
            // Typing after a free reply hides continue until the next check comes back.
            flow()->nicknameField()->setText("Anna");
            // The change is reported by hand after the text is set, in place of a keyboard. It
            // must withdraw the approval at once, because the approval was for "Ann" and the field
            // now says "Anna".
            flow()->onNicknameChanged(flow()->nicknameField(), 1);
            run(1);
            EXPECT_FALSE(flow()->nameAvailable());
            Node* continueButton = flow()
                                       ->findChildByTag(EditorPublishLayer::kNickTag)
                                       ->findChildByTag(PublishNicknameTags::kContinueButton);
            ASSERT_NE(continueButton, nullptr);
            EXPECT_FALSE(continueButton->isVisible());
            // The end of the editing sends the next check, which is the second request in the list
            // below.
            flow()->onNicknameEditingEnded(flow()->nicknameField(), 256);
            ASSERT_TRUE(runUntil([&] { return !flow()->nameCheckPending(); }));
            // One frame more, in which the screen can bring the button in line with the answer.
            run(1);
            EXPECT_TRUE(continueButton->isVisible());
        }
        std::vector<std::string> checks;
        for (const std::string& line : requests())
            if (line.rfind("GET /api/user", 0) == 0)
                checks.push_back(line);
        // Other requests, such as the registration, are filtered out above, so only the name
        // checks and their order are compared.
        const std::vector<std::string> expected =
            row.checkedAtOnce
                ? std::vector<std::string>{"GET /api/user?userName=Ann", "GET /api/user?userName=Anna"}
                : std::vector<std::string>{};
        EXPECT_EQ(checks, expected);
        scene->removeChildByTagWithCleanup(EditorScene::kPublishTag, true);
        controller->setMode(EditorMode::Editing);
        run(2);
    }
}

// A tap sent through the touch dispatcher, as the window sends it: every handler sees it in turn.
void tapThroughDispatcher(Node* node) {
    // The middle of the node is taken in its own coordinates and then moved into the world, so it
    // is hit whatever its parents' positions and scales are.
    const engine::Point centre = node->convertToWorldSpace(
        engine::Point(node->getContentSize().width / 2, node->getContentSize().height / 2));
    engine::TouchDispatcher* dispatcher = engine::Director::instance()->getTouchDispatcher();
    auto* touch = new engine::Touch();
    // The touch wants its height counted from the top, the world counts from the bottom: a centre
    // at 100 becomes 260. The 360 is the window height of the ordinary fixture, so this helper
    // fits only windows of that height.
    touch->setTouchInfo(91, centre.x, 360.0f - centre.y);
    // Both phases carry the same touch object, as the handler that took the beginning must
    // recognise the end.
    for (int32_t phase : {engine::TouchDispatcher::Began, engine::TouchDispatcher::Ended}) {
        engine::Set touches;
        touches.addObject(touch);
        dispatcher->dispatchTouches(&touches, nullptr, phase);
    }
    // Gives back the reference from new; the sets above no longer hold the touch.
    touch->release();
}

// Follows three names through the field, "Ann", "Annx" and "Annxy", to show that an answer counts
// only for the name it was asked about. The last part shows that ending the typing with a click on
// continue does not lose the click.
TEST_F(PublishFlowGlTest, OnlyTheLastCheckedNameCountsAndAClickOnContinueThatEndsTheTypingGoesOn) {
    platform.name = "Ann";
    WebServiceClient::instance().identity() = OnlineIdentity();
    open();
    playThrough();
    if (HasFatalFailure())
        return;
    pressPublish(flow(), flow()->resolveMenuItemSelector(nullptr, "continuePressed:"));
    ASSERT_TRUE(reachState(PublishNickname));
    engine::ui::TTFInputLabel* field = flow()->nicknameField();
    ASSERT_NE(field, nullptr);
    // The field must already take the typing, or the text dispatched below would go nowhere.
    ASSERT_TRUE(runUntil([&] { return flow()->nameAvailable() && field->isAttached(); }));
    Node* continueButton = flow()
                               ->findChildByTag(EditorPublishLayer::kNickTag)
                               ->findChildByTag(PublishNicknameTags::kContinueButton);
    ASSERT_NE(continueButton, nullptr);
    engine::TextInputDispatcher* typing = engine::TextInputDispatcher::instance();
    // The suggestion gives way to what is typed: "Annx", whose check goes out; another name is typed
    // over it before the answer comes back.
    typing->dispatchInsertText("Annx", 4);
    // A line break ends the typing, and with that the check of the typed name goes out.
    typing->dispatchInsertText("\n", 1);
    ASSERT_TRUE(flow()->nameCheckPending());
    // Typing starts again while the answer is still open; this is the order of events the test is
    // about.
    ASSERT_TRUE(field->attachWithIME());
    typing->dispatchInsertText("Annxy", 5);
    // The answer about "Annx" says nothing of "Annxy": continue stays hidden.
    ASSERT_TRUE(runUntil([&] { return !flow()->nameCheckPending(); }));
    // A frame after the answer, in which a wrong approval would have brought the button up.
    run(1);
    EXPECT_FALSE(flow()->nameAvailable());
    EXPECT_FALSE(continueButton->isVisible());
    // The end of typing checks "Annxy", which is free.
    typing->dispatchInsertText("\n", 1);
    ASSERT_TRUE(runUntil([&] { return !flow()->nameCheckPending(); }));
    run(1);
    EXPECT_TRUE(flow()->nameAvailable());
    ASSERT_TRUE(continueButton->isVisible());
    // Typing again without a change, then a click on continue: the click ends the typing and goes on,
    // with no new check.
    const size_t checksBefore = requests().size();
    // The field is attached again with its text as it was. Since "Annxy" has already been found
    // free, that approval must still hold when the typing ends.
    ASSERT_TRUE(field->attachWithIME());
    // The tap has to go through the dispatcher and not straight to the button: only so does the
    // field see it too and end the typing before the button acts.
    tapThroughDispatcher(continueButton->findChildByTag(PublishScreenTags::kButtonMenu)
                             ->findChildByTag(PublishScreenTags::kButtonItem));
    EXPECT_FALSE(field->isAttached());
    // Asked without drawing a frame: the state has already changed inside the handling of the tap.
    EXPECT_EQ(flow()->state(), PublishNicknameSend);
    EXPECT_EQ(flow()->nickname(), "Annxy");
    // No frame has run in between, so a new check would show here only if it went out within the
    // tap; the list at the end names the three checks sent so far.
    EXPECT_EQ(requests().size(), checksBefore);
    std::vector<std::string> checks;
    for (const std::string& line : requests())
        if (line.rfind("GET /api/user", 0) == 0)
            checks.push_back(line);
    const std::vector<std::string> expected = {"GET /api/user?userName=Ann", "GET /api/user?userName=Annx",
                                               "GET /api/user?userName=Annxy"};
    EXPECT_EQ(checks, expected);
}

// The back key comes with Backspace's release: while the nickname is typed it leaves the screen as it
// is, and once the typing has ended it leaves the nickname screen.
TEST_F(PublishFlowGlTest, TheBackKeyWaitsWhileTheNicknameIsTypedAndLeavesOnceTheTypingHasEnded) {
    platform.name = "Ann";
    WebServiceClient::instance().identity() = OnlineIdentity();
    open();
    playThrough();
    if (HasFatalFailure())
        return;
    pressPublish(flow(), flow()->resolveMenuItemSelector(nullptr, "continuePressed:"));
    ASSERT_TRUE(reachState(PublishNickname));
    engine::ui::TTFInputLabel* field = flow()->nicknameField();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(runUntil([&] { return flow()->nameAvailable() && field->isAttached(); }));
    // The key is handed to the layer directly, without a keyboard. While the field is attached it
    // must be ignored.
    flow()->onSystemKey(1);
    // Thirty frames, so that a slide wrongly begun would have changed the state or still be seen
    // running.
    run(30);
    EXPECT_EQ(flow()->state(), PublishNickname);
    EXPECT_TRUE(flow()->animatorIdle()) << "the screen slid out under the typing";
    EXPECT_TRUE(field->isAttached());
    engine::TextInputDispatcher::instance()->dispatchInsertText("\n", 1);
    ASSERT_FALSE(field->isAttached());
    flow()->onSystemKey(1);
    // A busy animator is the sign that the screen has started to slide out; the test need not wait
    // for the end of it.
    EXPECT_FALSE(flow()->animatorIdle()) << "the nickname screen stays after the typing";
}

// So does the level name typed on the confirmation.
TEST_F(PublishFlowGlTest, TheBackKeyWaitsWhileTheLevelNameIsTyped) {
    // "Typist" and a port of five digits make eleven characters, so the name is allowed and the
    // flow checks it by itself.
    platform.name = "Typist" + std::to_string(service->port);
    WebServiceClient::instance().identity() = OnlineIdentity();
    open();
    playThrough();
    if (HasFatalFailure())
        return;
    pressPublish(flow(), flow()->resolveMenuItemSelector(nullptr, "continuePressed:"));
    ASSERT_TRUE(reachState(PublishNickname));
    ASSERT_TRUE(runUntil([&] { return flow()->nameAvailable() && flow()->nicknameField()->isAttached(); }));
    // The nickname's typing is ended first, so that the press on continue meets a field at rest.
    engine::TextInputDispatcher::instance()->dispatchInsertText("\n", 1);
    pressPublish(flow(), flow()->resolveMenuItemSelector(nullptr, "continuePressed:"));
    ASSERT_TRUE(reachState(PublishConfirm));
    ASSERT_TRUE(runUntil([&] { return flow()->animatorIdle(); }));
    engine::ui::TTFInputLabel* field = flow()->levelNameField();
    ASSERT_NE(field, nullptr);
    // The edit icon is what puts the typing into the level name; unlike the nickname, the field is
    // not expected to be attached by itself here.
    flow()->editIconPressed(nullptr);
    ASSERT_TRUE(field->isAttached());
    flow()->onSystemKey(1);
    run(30);
    EXPECT_EQ(flow()->state(), PublishConfirm);
    EXPECT_TRUE(flow()->animatorIdle()) << "the confirmation slid out under the typing";
    engine::TextInputDispatcher::instance()->dispatchInsertText("\n", 1);
    ASSERT_FALSE(field->isAttached());
    flow()->onSystemKey(1);
    EXPECT_FALSE(flow()->animatorIdle()) << "the confirmation stays after the typing";
}

// Each row types a name, ends the editing and looks at the result, then shows the same text again
// as if still being typed. The end puts a refused name back to the old one, whereas during typing
// it is only marked as invalid and the publish button hides.
TEST_F(PublishFlowGlTest, RefusedLevelNamesBlockPublishingAndAValidNameRenamesTheLevelOnce) {
    struct Row {
        const char* typed;
        bool valid;
        const char* nameAfter;
        const char* reason; // why a refused name went, shown after the field took the old one back
    };
    // The level is called "GOOD NAME" when each row starts.
    const Row rows[] = {
        {"MY LEVEL 3", false, "GOOD NAME", "CHANGE_LEVEL_NAME"},
        {"X (COPY) Y", false, "GOOD NAME", "CHANGE_LEVEL_NAME"},
        {"AB", false, "GOOD NAME", "EDITOR_MIN_NICK_LENGHT"},
        {"ABCDEFGHIJKLMNOPQ", false, "GOOD NAME", "EDITOR_MIN_NICK_LENGHT"},
        {"A MY LEVEL", true, "A MY LEVEL", nullptr},
        {"\xc3\xa9\xc3\xa9\xc3\xa9", true, "\xc3\xa9\xc3\xa9\xc3\xa9", nullptr},
    };
    // An account with an id and a name, so that the flow passes over the nickname screen.
    world->m_level->setName("GOOD NAME");
    WebServiceClient::instance().identity().userId = "someone";
    WebServiceClient::instance().identity().userName = "Someone";
    open();
    playThrough();
    if (HasFatalFailure())
        return;
    pressPublish(flow(), flow()->resolveMenuItemSelector(nullptr, "continuePressed:"));
    ASSERT_TRUE(reachState(PublishConfirm));
    Node* confirm = flow()->findChildByTag(EditorPublishLayer::kConfirmTag);
    ASSERT_NE(confirm, nullptr);
    ASSERT_NE(flow()->levelNameField(), nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        world->m_level->setName("GOOD NAME");
        // Besides the level itself, the screen's own verdict has to go back to valid, as the row
        // before may have left it refused.
        flow()->validateLevelName("GOOD NAME", false);
        // The controller's count runs on through all rows, so only the difference is compared.
        const int32_t snapshots = controller->undoSnapshotsPushed();
        flow()->levelNameField()->setText(row.typed);
        // Called in place of the field's own report that the editing has ended.
        flow()->onLevelNameEdited(flow()->levelNameField(), 256);
        EXPECT_EQ(flow()->levelNameValid(), true) << "the field falls back to a valid name";
        EXPECT_EQ(world->m_level->name(), row.nameAfter);
        EXPECT_EQ(flow()->levelName(), row.nameAfter);
        // A refused name changes nothing and so must not leave an undo step; a valid one leaves
        // exactly one.
        EXPECT_EQ(controller->undoSnapshotsPushed(), snapshots + (row.valid ? 1 : 0));
        Node* reason = confirm->findChildByTag(PublishConfirmTags::kPanel)
                           ->findChildByTag(PublishConfirmTags::kNameProblem);
        // The reason stays visible after the old name is back, since otherwise the player would
        // see the text change with no explanation.
        EXPECT_EQ(reason->isVisible(), row.reason != nullptr);
        if (row.reason) {
            auto* text = dynamic_cast<engine::LabelBMFont*>(
                reason->findChildByTag(PublishConfirmTags::kNameProblemText));
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->getText(), localizedText(row.reason));
        }
        // The markers of the typed text while typing.
        flow()->validateLevelName(row.typed, false);
        // Now the verdict is about the typed text itself, without falling back: "AB" gives false
        // here although it gave true a few lines above.
        EXPECT_EQ(flow()->levelNameValid(), row.valid);
        EXPECT_EQ(confirm->findChildByTag(PublishConfirmTags::kPublishButton)->isVisible(), row.valid);
        EXPECT_EQ(confirm->findChildByTag(PublishConfirmTags::kPanel)
                      ->findChildByTag(PublishConfirmTags::kNameInvalidMarker)
                      ->isVisible(),
                  !row.valid);
    }
    // No refused name ever reached the service.
    for (const std::string& line : requests())
        EXPECT_EQ(line.find("LEVEL"), std::string::npos) << line;
}

// Builds a small world by hand and compares the complete map of counts, so an entry too many,
// missing or renamed fails as well.
TEST_F(PublishFlowGlTest, TheStatisticsCountPortalsInPairsAndASuperCloneAsTenClones) {
    NullWorldRenderer renderer;
    // A world apart from the fixture's, with a renderer that draws nothing, so that the objects of
    // the fixture's level do not enter the counts.
    World counted(nullptr, &renderer, new LevelInfo());
    float x = 10.0f;
    // Puts the objects in a row, five units apart. The ASSERT leaves only this function, so an
    // object that could not be made is reported and the others are still added.
    auto add = [&](int32_t type, int32_t kind) {
        q::GameObject* object = q::objectFactoryCreate(&counted, type, kind);
        ASSERT_NE(object, nullptr) << type << " " << kind;
        object->setPlacementAll(q::Position{x, 3.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
        x += 5.0f;
        counted.addObject(object, true, true);
    };
    // Three portals make one pair with one left over, so the count is 1.
    for (int i = 0; i < 3; ++i)
        add(q::ObjectType::Portal, 0);
    // Two of kind 10 count one clone each and the one of kind 11 counts ten, which makes 12 for
    // maxClones. The other seven kinds spread over speed 1, roller 2, bouncy 1, sticky 1 and time
    // 2.
    for (int32_t kind : {10, 10, 11, 2, 4, 5, 6, 7, 8, 9})
        add(q::ObjectType::Item, kind);
    for (int i = 0; i < 2; ++i)
        add(q::ObjectType::Laser, 0);
    counted.levelInfo()->setAvatarLook(1);
    // The three numbers go in as they are: 4 undo steps, 2 test plays and 1 change of the
    // background layer.
    const std::map<std::string, std::string> meta = publish_rules::levelStatistics(counted, {4, 2, 1});
    const std::map<std::string, std::string> expected = {
        {"createUndoCount", "4"}, {"testLevelCount", "2"},  {"backgroundLayerChangeCount", "1"},
        {"checkpoints", "0"},     {"portals", "1"},         {"timescapes", "0"},
        {"blowvacuums", "0"},     {"gravityChangers", "0"}, {"magnets", "0"},
        {"emitter", "0"},         {"lasers", "2"},          {"labels", "0"},
        {"cubeAvatar", "1"},      {"speedItems", "1"},      {"rollerItems", "2"},
        {"bouncyItems", "1"},     {"stickyItems", "1"},     {"timeItems", "2"},
        {"maxClones", "12"},
    };
    EXPECT_EQ(meta, expected);
}

// Every text of the node's labels, depth first.
void collectPublishTexts(Node* node, std::vector<std::string>& out) {
    // A null node adds nothing, so callers can pass the result of a search unchecked. Texts are
    // added to what the list already holds; to use it again, clear it first.
    if (!node)
        return;
    if (auto* label = dynamic_cast<engine::LabelBMFont*>(node))
        out.push_back(label->getText());
    // The children are kept as plain objects; the cast relies on a node's children being nodes
    // themselves.
    if (engine::Array* children = node->getChildren())
        for (engine::Object* child : *children)
            collectPublishTexts(static_cast<Node*>(child), out);
}

// Goes through the eight requests of a new account's publish and lets a different one fail in each
// row. It then checks the text shown, the way back to the menu and that the log ends with the
// failed request.
TEST_F(PublishFlowGlTest, EachFailedRequestShowsItsKindsTextAndClosingItEndsInTheMenu) {
    // The service answers 500 to one request of a new account's publish; the requests before it
    // of the same path go through.
    struct Row {
        int32_t kind;
        const char* path;
        // How many requests of the same path are let through first. The path /api/user is used by
        // the registration, the name check and the sending of the name, so 0, 1 and 2 pick out the
        // three.
        int skip;
        bool prefix; // the upload paths hold the new level's id
        const char* key;
        size_t sent; // requests of the whole publish up to the failed one
    };
    const Row rows[] = {
        {28, "/", 0, false, "SERVER_ERROR_MESSAGE_NO_CONNECTION", 1},
        {15, "/api/user", 0, false, "SERVER_ERROR_MESSAGE_UPDATE_USER", 2},
        {14, "/api/user", 1, false, "SERVER_ERROR_MESSAGE_USERNAME_AVAILABILITY", 3},
        {16, "/api/user", 2, false, "SERVER_ERROR_MESSAGE_REGISTER_USERNAME", 4},
        {0, "/api/levels", 0, false, "SERVER_ERROR_MESSAGE_PUBLISH_INITIALIZE", 5},
        {1, "/signed/", 0, true, "SERVER_ERROR_MESSAGE_PUBLISH_LEVEL_DATA", 6},
        {2, "/signed/", 1, true, "SERVER_ERROR_MESSAGE_PUBLISH_LEVEL_THUMBNAIL", 7},
        {3, "/api/levels", 1, false, "SERVER_ERROR_MESSAGE_PUBLISH_FINALIZE", 8},
    };
    // Null both when the flow has gone and when it shows no popup, so it can be asked at any
    // moment of the waits below.
    auto popup = [&]() -> Node* {
        return flow() ? dynamic_cast<engine::ui::PopupLayer*>(
                            flow()->findChildByTag(EditorPublishLayer::kPopupTag))
                      : nullptr;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        // Different for each row, because the service remembers the names that earlier rows have
        // registered. The longest, such as "Fail28x" with a port of five digits, has twelve
        // characters.
        platform.name = "Fail" + std::to_string(row.kind) + "x" + std::to_string(service->port);
        WebServiceClient::instance().identity() = OnlineIdentity();
        world->m_level->setName("GOOD NAME");
        world->m_level->shortId.clear();
        // Has to be in place before the flow opens, since the very first request, the probe, fails
        // in the first row.
        ASSERT_TRUE(
            service->overrideNext(row.path, 1, 500, "<html>down</html>", false, row.skip, row.prefix));
        logStart = service->log().size();
        open();
        // For the first row the popup comes here; for the others the start screen does, and the
        // play follows.
        ASSERT_TRUE(runUntil(
            [&] { return popup() || (flow()->state() == PublishStartScreen && flow()->animatorIdle()); }));
        if (!popup()) {
            playThrough();
            if (HasFatalFailure())
                return;
            // Each screen continues once, as a player would, until the popup shows.
            int32_t pressedIn = -1;
            // Returns true also when the flow is gone, so that the wait ends and the check after
            // it reports the missing popup.
            ASSERT_TRUE(runUntil([&] {
                if (!flow() || popup())
                    return true;
                const int32_t state = flow()->state();
                // A state is pressed only once: it may last several frames after the press, and a
                // second press could send the request twice. The nickname screen waits for the
                // name to be free as well.
                if (state != pressedIn && flow()->animatorIdle() &&
                    (state == PublishPictures || state == PublishConfirm ||
                     (state == PublishNickname && flow()->nameAvailable()))) {
                    pressedIn = state;
                    pressPublish(flow(), flow()->resolveMenuItemSelector(nullptr, "continuePressed:"));
                }
                return false;
            }));
        }
        ASSERT_NE(popup(), nullptr);
        std::vector<std::string> texts;
        collectPublishTexts(popup(), texts);
        // Only the presence of the text is asked, as the popup holds other labels too.
        EXPECT_NE(std::find(texts.begin(), texts.end(), localizedText(row.key)), texts.end());
        flow()->onErrorPopupClosed(nullptr, 256);
        run(2);
        EXPECT_EQ(flow(), nullptr);
        EXPECT_EQ(controller->mode(), EditorMode::MenuOpen);
        EXPECT_TRUE(has(EditorScene::kMenuTag));
        EXPECT_EQ(OnlineContent::instance().currentLevel().thumbnail, nullptr);
        // Nothing went out after the failed request.
        const std::vector<std::string> publish = {
            "GET /",         "POST /api/user",   "GET /api/user?userName=" + platform.name,
            "PUT /api/user", "POST /api/levels", "PUT signed",
            "PUT signed",    "POST /api/levels",
        };
        // Takes the first part of the full list: for kind 14 the first three lines, the last of
        // which is the name check that was answered with 500.
        EXPECT_EQ(requests(),
                  std::vector<std::string>(publish.begin(), publish.begin() + static_cast<long>(row.sent)));
        // The menu is removed by hand, or the next row would find this one and take it for its
        // own.
        scene->removeChildByTagWithCleanup(EditorScene::kMenuTag, true);
        controller->setMode(EditorMode::Editing);
        run(2);
    }

    // A request that found no connection at all (no transport to send it) shows the no-connection
    // text whatever its kind; the service cannot answer that way.
    open();
    ASSERT_TRUE(reachState(PublishStartScreen));
    HttpError error;
    error.code = WebServiceClient::noConnectionError;
    // Kind 0 would otherwise show the text for a failed start of the publish, as in the table
    // above; the code for a missing connection has to win over the kind.
    flow()->onRequestFailed(0, error);
    std::vector<std::string> texts;
    collectPublishTexts(popup(), texts);
    EXPECT_NE(std::find(texts.begin(), texts.end(), localizedText("SERVER_ERROR_MESSAGE_NO_CONNECTION")),
              texts.end());
    // A failure reported from outside does not move the flow on; as with the others, closing the
    // popup ends it.
    EXPECT_EQ(flow()->state(), PublishStartScreen);
    flow()->onErrorPopupClosed(nullptr, 256);
    run(2);
    EXPECT_EQ(flow(), nullptr);
    EXPECT_EQ(controller->mode(), EditorMode::MenuOpen);
    EXPECT_TRUE(has(EditorScene::kMenuTag));
}

TEST_F(PublishFlowGlTest, TheStartScreenAsItIsDrawn) {
    open();
    ASSERT_TRUE(reachState(PublishStartScreen));
    // Some frames at rest, so that the picture does not show the last moment of the slide.
    run(5);
    std::filesystem::create_directories("pictures");
    const golden::Image image = golden::readFramebuffer(640, 360);
    // Written before the comparison, so the picture is there to look at when the comparison fails.
    golden::writePng("pictures/editor-publish-start.png", image);
    EXPECT_TRUE(golden::matchesGolden("editor-publish-start", image, 8, 0.01));
}

// A node's box in the window.
engine::Rect windowBoxOf(Node* node) {
    // Takes two opposite corners into the world and puts them in order, so a flipped node still
    // gets a positive size: corners (300, 200) and (100, 150) give an origin of (100, 150) and a
    // size of 200 × 50. For a turned node this is not the full bounding box.
    const engine::Size size = node->getContentSize();
    const engine::Point low = node->convertToWorldSpace(engine::Point(0.0f, 0.0f));
    const engine::Point high = node->convertToWorldSpace(engine::Point(size.width, size.height));
    return engine::Rect(std::min(low.x, high.x), std::min(low.y, high.y), std::abs(high.x - low.x),
                        std::abs(high.y - low.y));
}

// Whether the inner box lies within the outer one.
bool within(const engine::Rect& inner, const engine::Rect& outer) {
    // Allows half a pixel on each side for rounding: against an outer left edge of 100, 99.6
    // passes and 99.4 does not. A box without width is refused, as an empty label would otherwise
    // fit anywhere.
    return inner.size.width > 0.0f && inner.origin.x >= outer.origin.x - 0.5f &&
           inner.origin.y >= outer.origin.y - 0.5f &&
           inner.origin.x + inner.size.width <= outer.origin.x + outer.size.width + 0.5f &&
           inner.origin.y + inner.size.height <= outer.origin.y + outer.size.height + 0.5f;
}

// The publish screens in a window that holds them whole.
class PublishScreensGlTest : public PublishFlowGlTest {
protected:
    // Only the window is larger; the service, the client and the helpers come from the base. The
    // tap through the dispatcher is written for a height of 360 and does not fit here.
    PublishScreensGlTest() : PublishFlowGlTest(1280, 720) {}
};

// The nickname and confirmation screens as they are drawn: the typed nickname inside its field
// group, the level's name inside its name area beside the edit icon, under its label.
TEST_F(PublishScreensGlTest, TheNicknameAndConfirmationScreensAsTheyAreDrawn) {
    // A fixed name without the port, because it is drawn and compared with a stored picture.
    platform.name = "Pictured";
    WebServiceClient::instance().identity() = OnlineIdentity();
    world->m_level->setName("GOOD NAME");
    open();
    playThrough();
    if (HasFatalFailure())
        return;
    pressPublish(flow(), flow()->resolveMenuItemSelector(nullptr, "continuePressed:"));
    ASSERT_TRUE(reachState(PublishNickname));
    // The screen changes when the answer arrives, so the picture has to wait for the free name as
    // well as for the slide.
    ASSERT_TRUE(runUntil([&] { return flow()->nameAvailable() && flow()->animatorIdle(); }));
    run(5);
    Node* nick = flow()->findChildByTag(EditorPublishLayer::kNickTag);
    ASSERT_NE(nick, nullptr);
    ASSERT_NE(flow()->nicknameField(), nullptr);
    // The label inside the field is measured and not the field, because the label is what the
    // player sees.
    EXPECT_TRUE(within(windowBoxOf(flow()->nicknameField()->getLabel()),
                       windowBoxOf(nick->findChildByTag(PublishNicknameTags::kFieldGroup))))
        << "the nickname stands in its field group";
    std::filesystem::create_directories("pictures");
    golden::Image image = golden::readFramebuffer(1280, 720);
    golden::writePng("pictures/editor-publish-nickname.png", image);
    // Only the screen itself: the level behind it runs on for as many frames as the name check
    // takes to come back.
    EXPECT_TRUE(
        golden::matchesGolden("editor-publish-nickname", golden::crop(image, 340, 180, 600, 360), 8, 0.01));

    // Ends the typing before the press, so that the press acts on the checked name.
    engine::TextInputDispatcher::instance()->dispatchInsertText("\n", 1);
    pressPublish(flow(), flow()->resolveMenuItemSelector(nullptr, "continuePressed:"));
    ASSERT_TRUE(reachState(PublishConfirm));
    ASSERT_TRUE(runUntil([&] { return flow()->animatorIdle(); }));
    run(5);
    Node* panel =
        flow()->findChildByTag(EditorPublishLayer::kConfirmTag)->findChildByTag(PublishConfirmTags::kPanel);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(flow()->levelNameField(), nullptr);
    const engine::Rect name = windowBoxOf(flow()->levelNameField()->getLabel());
    EXPECT_TRUE(within(name, windowBoxOf(panel->findChildByTag(PublishConfirmTags::kLevelNameArea))))
        << "the name stands in its area";
    const engine::Rect label = windowBoxOf(panel->findChildByTag(PublishConfirmTags::kLevelNameCaption));
    // The distance from the top of the name to the bottom of its caption: a name at 300 with a
    // height of 40 and a caption starting at 350 are 10 apart.
    EXPECT_LT(label.origin.y - (name.origin.y + name.size.height), 20.0f)
        << "the name stands under its label";
    image = golden::readFramebuffer(1280, 720);
    golden::writePng("pictures/editor-publish-confirmation.png", image);
    EXPECT_TRUE(golden::matchesGolden("editor-publish-confirmation", golden::crop(image, 190, 115, 900, 470),
                                      8, 0.01));
}

TEST_F(PublishFlowGlTest, ALevelPublishedBeforeIsUpdatedUnderItsShortId) {
    // Both the progress and the level have to hold the short id before the flow opens, as the flow
    // decides on creation whether it is an update.
    OnlineContent::instance().communityProgress().markLevelPublished("update-level", "ABCDE");
    world->m_level->shortId = "ABCDE";
    world->m_level->setName("GOOD NAME");
    WebServiceClient::instance().identity().userId = "someone";
    WebServiceClient::instance().identity().userName = "Someone";
    // Without a store user nothing goes out after the probe.
    platform.id = 0;
    open();
    ASSERT_TRUE(flow()->isUpdate());
    ASSERT_TRUE(reachState(PublishStartScreen));
    std::vector<std::string> texts;
    collectPublishTexts(flow(), texts);
    // The texts of an update differ from those of a first publish on the start screen, and below
    // on the confirmation too.
    for (const char* key : {"EDITOR_UPDATING_LEVEL", "EDITOR_PLAYTHROUGH_MESSAGE_UPDATE"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), localizedText(key)), texts.end()) << key;
    playThrough();
    if (HasFatalFailure())
        return;
    pressPublish(flow(), flow()->resolveMenuItemSelector(nullptr, "continuePressed:"));
    ASSERT_TRUE(reachState(PublishConfirm));
    // The list is filled up and not replaced, so the start screen's texts have to go before the
    // confirmation is read.
    texts.clear();
    collectPublishTexts(flow()->findChildByTag(EditorPublishLayer::kConfirmTag), texts);
    for (const char* key : {"EDITOR_UPDATE_LEVEL", "EDITOR_CONFIRM_AND_UPDATE"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), localizedText(key)), texts.end()) << key;
    pressPublish(flow(), flow()->resolveMenuItemSelector(nullptr, "continuePressed:"));
    // With a platform id of 0 the flow leaves by itself after the confirmation; the record it had
    // prepared can still be read.
    ASSERT_TRUE(runUntil([&] { return flow() == nullptr; }));
    const OnlineLevel& sent = OnlineContent::instance().currentLevel();
    EXPECT_TRUE(sent.isUpdate);
    EXPECT_EQ(sent.shortId, "ABCDE");
    EXPECT_EQ(sent.levelName, "GOOD NAME");
    EXPECT_EQ(sent.authorName, "Someone");
    // The probe alone: the record was filled in without being sent.
    EXPECT_EQ(requests(), std::vector<std::string>{"GET /"});
}

// Drives the capture by its handlers: the first screenshot is declined and leaves everything as it
// was, the second is accepted and ends the replay.
TEST_F(PublishFlowGlTest, AScreenshotFromTheReplayBecomesThePictureAndNoLetsTheReplayGoOn) {
    WebServiceClient::instance().identity().userId = "someone";
    WebServiceClient::instance().identity().userName = "Someone";
    platform.id = 0;
    open();
    playThrough();
    if (HasFatalFailure())
        return;
    // The capture button.
    flow()->setState(PublishToCapture);
    ASSERT_TRUE(reachState(PublishCapture));
    // The pictures are taken from a replay of the play just finished, so it must be running when
    // the screen is reached.
    EXPECT_TRUE(world->replay().playing());
    EXPECT_TRUE(flow()->hudTouchEnabled());
    // "No" slides the preview out and the replay goes on.
    flow()->captureScreenshot();
    // The preview slides in over the screen; its answers are pressed only once it rests.
    ASSERT_TRUE(runFrames(30, [&] { return flow()->animatorIdle(); }));
    ASSERT_NE(flow()->smallCapture(1), nullptr);
    pressPublish(flow(), flow()->resolveMenuItemSelector(nullptr, "captureNoPressed:"));
    ASSERT_TRUE(runFrames(30, [&] { return flow()->animatorIdle(); }));
    EXPECT_EQ(flow()->state(), PublishCapture);
    EXPECT_TRUE(flow()->hudTouchEnabled());
    // Still the picture from the validation play, as a declined screenshot must not change the
    // choice.
    EXPECT_EQ(flow()->selectedThumbnail(), 1);
    // "Yes" takes the screenshot.
    world->setPaused(false);
    flow()->captureScreenshot();
    ASSERT_TRUE(runFrames(30, [&] { return flow()->animatorIdle(); }));
    // The end of its slide stops the replay, whose end goes on to the account and the confirmation.
    pressPublish(flow(), flow()->resolveMenuItemSelector(nullptr, "captureYesPressed:"));
    ASSERT_TRUE(reachState(PublishConfirm));
    // Numbers 0 to 2 are the three pairs of the play, so 3 stands for the player's own screenshot.
    EXPECT_EQ(flow()->selectedThumbnail(), 3);
    EXPECT_TRUE(std::filesystem::exists(userFilePath("publish_screen.jpg", userFileInCache)));
}

TEST_F(PublishFlowGlTest, APictureIsChosenOnlyByATapThatEndsWhereItBegan) {
    open();
    ASSERT_TRUE(reachState(PublishStartScreen));
    pressPublish(flow(), flow()->resolveMenuItemSelector(nullptr, "continuePressed:"));
    ASSERT_TRUE(reachState(PublishValidationPlay));
    world->setState(PlayState::Playing);
    ASSERT_TRUE(runFrames(10, [&] { return flow()->smallCapture(0) != nullptr; }));
    // A third and two thirds of the way from the first checkpoint (10) to the end point (100).
    for (int32_t pair : {1, 2}) {
        // The way is 90 long: (40 - 10) / 90 is a third and (70 - 10) / 90 two thirds, the points
        // at which the second and the third pair are due.
        const float x = pair == 1 ? 40.0f : 70.0f;
        // All avatars are moved, so it does not matter which of them the progress is measured by.
        for (Player& player : world->m_players)
            for (q::GameObject* avatar : player.avatars)
                avatar->setPosition(q::Position{x, 2.0f, 0.0f});
        ASSERT_TRUE(runFrames(3, [&] { return flow()->smallCapture(pair) != nullptr; })) << pair;
    }
    controller->finishTestPlay();
    ASSERT_TRUE(reachState(PublishPictures));
    Node* screen = flow()->findChildByTag(EditorPublishLayer::kScreensTag);
    ASSERT_NE(screen, nullptr);
    // The middle of a frame in world coordinates, the same coordinates in which thumbnailIndexAt()
    // is asked.
    auto centreOf = [&](int32_t tag) {
        Node* frame = screen->findChildByTag(PublishPicturesTags::kFirstFrame + tag);
        return frame->convertToWorldSpace(
            engine::Point(frame->getContentSize().width / 2, frame->getContentSize().height / 2));
    };
    int32_t id = 1;
    // Sends the beginning and the end straight to the layer, at two frames that may differ. The
    // touch keeps its id between them, and the next tap gets a new one.
    auto tap = [&](int32_t from, int32_t to) {
        auto* touch = new engine::Touch();
        const engine::Point start = centreOf(from);
        touch->setTouchInfo(id++, start.x, 360.0f - start.y);
        EXPECT_TRUE(flow()->onTouchBegan(touch, nullptr));
        const engine::Point end = centreOf(to);
        touch->setTouchInfo(touch->getID(), end.x, 360.0f - end.y);
        flow()->onTouchEnded(touch, nullptr);
        touch->release();
    };
    // With all three pairs taken the first is chosen to begin with, unlike a play with a single
    // pair, where number 1 is.
    EXPECT_EQ(flow()->selectedThumbnail(), 0);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(flow()->thumbnailIndexAt(centreOf(i)), i);
    // Begun on the third frame and ended on the second: neither of them may become the choice.
    tap(2, 1);
    EXPECT_EQ(flow()->selectedThumbnail(), 0);
    tap(2, 2);
    EXPECT_EQ(flow()->selectedThumbnail(), 2);
    // Exactly one marker shows, so the old choice must have lost its own.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(screen->findChildByTag(PublishPicturesTags::kFirstFrame + i)
                      ->findChildByTag(PublishPicturesTags::kSelectionMarker)
                      ->isVisible(),
                  i == 2)
            << i;
}

TEST_F(PublishFlowGlTest, ALevelThatCannotBeWrittenKeepsNoBytesAndEndsTheFlowWithItsPopup) {
    open();
    ASSERT_TRUE(reachState(PublishStartScreen));
    // A world without its end point is no level file: the writer refuses it half way.
    q::GameObject* endPoint = world->checkpoints().endPoint();
    // Taken out only for the moment of writing. The level is written inside setState(), so the end
    // point can go back directly after it, before a frame is drawn without it.
    world->checkpoints().setEndPoint(nullptr);
    flow()->setState(PublishValidationPlay);
    world->checkpoints().setEndPoint(endPoint);
    // The writer had already produced a part when it stopped; the flow must throw that part away.
    EXPECT_EQ(flow()->levelBytes().size(), 0u) << "no part of a level is kept for the upload";
    ASSERT_TRUE(runUntil([&] { return flow() && flow()->findChildByTag(EditorPublishLayer::kPopupTag); }));
    std::vector<std::string> texts;
    collectPublishTexts(flow()->findChildByTag(EditorPublishLayer::kPopupTag), texts);
    EXPECT_NE(std::find(texts.begin(), texts.end(), localizedText("EDITOR_PUBLISH_FAIL_LEVEL_VALIDATION")),
              texts.end());
    flow()->onErrorPopupClosed(nullptr, 256);
    run(2);
    EXPECT_EQ(flow(), nullptr);
    // The failure lies in the level and not in the connection, so after the probe nothing is sent.
    EXPECT_EQ(requests(), std::vector<std::string>{"GET /"});
}

// Replaces the capture that SetUp installed. The play and the choice of a picture work as usual,
// and the failure comes only when the chosen picture is to be written after continue.
TEST_F(PublishFlowGlTest, APictureThatCannotBeWrittenEndsTheFlowWithItsPopup) {
    // Pictures without pixels cannot be written as JPEG files.
    thumbnailCapture() = [this](engine::Node*, bool, bool) {
        // Keeps the fixture's count going, as the capture it replaces did.
        ++captures;
        return new engine::Image();
    };
    WebServiceClient::instance().identity().userId = "someone";
    WebServiceClient::instance().identity().userName = "Someone";
    open();
    playThrough();
    if (HasFatalFailure())
        return;
    pressPublish(flow(), flow()->resolveMenuItemSelector(nullptr, "continuePressed:"));
    ASSERT_TRUE(runUntil([&] { return flow() && flow()->findChildByTag(EditorPublishLayer::kPopupTag); }));
    std::vector<std::string> texts;
    collectPublishTexts(flow()->findChildByTag(EditorPublishLayer::kPopupTag), texts);
    EXPECT_NE(std::find(texts.begin(), texts.end(), localizedText("EDITOR_PUBLISH_FAIL_THUMBNAIL")),
              texts.end());
    // The failed attempt must leave no file behind under the name the confirmation reads its
    // picture from.
    EXPECT_FALSE(std::filesystem::exists(userFilePath("publish_screen.jpg", userFileInCache)));
    flow()->onErrorPopupClosed(nullptr, 256);
    run(2);
    EXPECT_EQ(flow(), nullptr);
    EXPECT_EQ(controller->mode(), EditorMode::MenuOpen);
}

} // namespace
