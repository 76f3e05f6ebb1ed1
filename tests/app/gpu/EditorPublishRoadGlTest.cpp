// Publishing in the whole program, on a screen of 640 × 360 without bloom, from a fresh user folder
// whose services.ini names the local level service on loopback with TLS on: the main menu's editor
// button, "N" and Enter make a new level; the back key opens the menu, where the level is renamed
// and the publish card starts the flow; its start screen's continue starts the validation play,
// which ends once its first pictures are taken; continue on the pictures, the nickname screen (the
// store's name, checked free) and the confirmation upload the level, and the share screen shows.
// The service's request log and the user folder tell what was sent and kept.
#include "editor/menus/EditorMenuLayer.h"
#include "editor/publish/EditorPublishLayer.h"
#include "menus/common/CommunityShareLevelLayer.h"
#include "engine/core/input/TextInputDispatcher.h"
#include "services/config/DesktopConfig.h"
#include "game/world/core/LevelContainer.h"
#include "platform/CurlHttpTransport.h"
#include "tests/app/gpu/EditorRoadFixture.h"
#include "tests/support/LevelServiceProcess.h"
#include "ui/fields/TTFInputLabel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace editor_publish_road {

namespace fs = std::filesystem;

EditorMenuLayer* publishRoadMenu() {
    EditorScene* scene = dynamic_cast<EditorScene*>(running::scene());
    return scene ? dynamic_cast<EditorMenuLayer*>(scene->findChildByTag(EditorScene::kMenuTag)) : nullptr;
}

bool publishRoadMenuIdle() {
    EditorMenuLayer* shown = publishRoadMenu();
    return shown && shown->menuAnimationDirection() == EditorMenuLayer::kIdle && shown->isTouchEnabled();
}

engine::Node* publishRoadChild(engine::Node* node, std::initializer_list<int32_t> tags) {
    for (int32_t tag : tags)
        node = node ? node->findChildByTag(tag) : nullptr;
    return node;
}

engine::Node* publishRoadCardItem(int32_t tag) {
    EditorMenuLayer* shown = publishRoadMenu();
    return publishRoadChild(shown ? shown->card(tag) : nullptr,
                            {EditorMenuLayer::kCardMenuTag, EditorMenuLayer::kCardItemTag});
}

engine::Node* publishRoadNameItem() {
    EditorMenuLayer* shown = publishRoadMenu();
    return publishRoadChild(shown ? shown->root() : nullptr,
                            {EditorMenuLayer::kNameAreaTag, EditorMenuLayer::kNameButtonTag, 0, 0});
}

EditorPublishLayer* publishRoadFlow() {
    EditorScene* scene = dynamic_cast<EditorScene*>(running::scene());
    return scene ? dynamic_cast<EditorPublishLayer*>(scene->findChildByTag(EditorScene::kPublishTag)) : nullptr;
}

// The flow in that state with its screen still.
bool publishRoadAt(int32_t state) {
    EditorPublishLayer* flow = publishRoadFlow();
    return flow && flow->state() == state && flow->animatorIdle();
}

// A screen's continue button: the screen of the tag, its button group, its menu and item.
engine::Node* publishRoadContinue(int32_t screenTag, int32_t groupTag) {
    EditorPublishLayer* flow = publishRoadFlow();
    engine::Node* item = publishRoadChild(flow ? flow->findChildByTag(screenTag) : nullptr, {groupTag, 100, 0});
    return item && item->isVisible() ? item : nullptr;
}

class EditorPublishRoadGlTest : public EditorRoadFixture {
protected:
    EditorPublishRoadGlTest() : EditorRoadFixture("editor-publish-") {}

    // The scancode of a player's key (1 jump, 3 right).
    static int32_t actionKey(int32_t action) {
        int32_t scancode = 0;
        DesktopConfig::instance()->keyCodeForAction(action, scancode);
        return scancode;
    }

    void SetUp() override {
        EditorRoadFixture::SetUp();
        if (HasFatalFailure())
            return;
        service = std::make_unique<LevelServiceProcess>();
        ASSERT_NE(service->port, 0) << service->problem;
        fs::copy_file(service->caFile, folder / "ca.pem");
        std::string connectTo;
        for (const std::string& entry : service->settings().connectTo)
            connectTo += entry + " ";
        std::ofstream(folder / "Quillow" / "services.ini", std::ios::trunc)
            << "[services]\nlevel_service = levels.test\nstatic = static.test\nprobe = levels.test\nca_file = "
            << (folder / "ca.pem").string() << "\nconnect_to = " << connectTo
            << "\n[store]\npersona_name = Store Name\n";
    }
    void TearDown() override {
        service.reset();
        EditorRoadFixture::TearDown();
    }

    std::string readData(const std::string& name) const {
        std::ifstream in(folder / "Quillow" / "data" / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The requests the service began since the flow opened: method and path, the signed uploads as
    // one name. The name checks go apart, with their queries: typing may check more than once.
    std::vector<std::string> requests(std::vector<std::string>& nameChecks) const {
        std::vector<std::string> lines;
        const std::vector<Json::Value> log = service->log();
        for (size_t i = logStart; i < log.size(); ++i) {
            const Json::Value& line = log[i];
            if (line["event"].asString() != "begin")
                continue;
            const std::string method = line["method"].asString();
            const std::string path = line["path"].asString();
            if (method == "GET" && path == "/api/user")
                nameChecks.push_back(line["query"].asString());
            else
                lines.push_back(method + " " + (path.rfind("/signed/", 0) == 0 ? "signed" : path));
        }
        return lines;
    }

    const std::string nickname = "RoadRunner";
    size_t logStart = 0;
    std::unique_ptr<LevelServiceProcess> service;
};

TEST_F(EditorPublishRoadGlTest, TheMenusPublishCardPlaysTheLevelAndUploadsItToTheService) {
    const std::string name = "RIVER RUN";
    bool clicked = false;
    bool nameClicked = false;
    bool publishClicked = false;
    bool startClicked = false;
    bool picturesClicked = false;
    bool nicknameClicked = false;
    bool confirmClicked = false;
    bool playedInModeFour = false;
    std::string shortId;
    std::string fieldNickname;
    std::string suggested;
    bool shareClicked = false;
    int32_t menuModeAfterShare = -1;
    std::vector<Step> steps = toPageThree(clicked);
    newLevel(steps);
    steps.push_back(wait("edited", 0.5f));
    steps.push_back(backKeyStep());
    steps.push_back({"menu", [] { return publishRoadMenuIdle(); }, [] {}});
    // A name the publish rules take (a new level's own name is refused).
    steps.push_back({"click on the name", [] { return true; },
                     [&] { nameClicked = running::click(publishRoadNameItem()); }});
    steps.push_back({"typing",
                     [] {
                         EditorMenuLayer* shown = publishRoadMenu();
                         return shown && shown->nameField() && shown->nameField()->isAttached();
                     },
                     [&] {
                         engine::TextInputDispatcher* typing = engine::TextInputDispatcher::instance();
                         for (size_t i = 0; i < 16; ++i)
                             typing->dispatchDeleteBackward();
                         typing->dispatchInsertText(name.c_str(), static_cast<int>(name.size()));
                         typing->dispatchInsertText("\n", 1);
                     }});
    steps.push_back({"renamed",
                     [&] {
                         EditorController* controller = EditorController::instance;
                         return controller && controller->m_level && controller->m_level->name() == name &&
                                publishRoadMenuIdle();
                     },
                     [] {}});
    steps.push_back({"publish card",
                     [] {
                         engine::Node* item = publishRoadCardItem(EditorMenuLayer::kPublishCardTag);
                         return item && publishRoadMenu()->card(EditorMenuLayer::kPublishCardTag)->isVisible();
                     },
                     [&] {
                         logStart = service->log().size();
                         publishClicked = running::click(publishRoadCardItem(EditorMenuLayer::kPublishCardTag));
                     }});
    steps.push_back({"start screen", [] { return publishRoadAt(10); }, [] {}});
    steps.push_back(wait("start screen in", 0.5f));
    steps.push_back({"continue on the start screen",
                     [] { return publishRoadContinue(EditorPublishLayer::kStartTag, 1000) != nullptr; },
                     [&] { startClicked = running::click(publishRoadContinue(EditorPublishLayer::kStartTag, 1000)); }});
    // The validation play, in the editor's publishing play mode.
    steps.push_back({"validation play",
                     [] {
                         EditorPublishLayer* flow = publishRoadFlow();
                         return flow && flow->state() == 20 && mode() == 4;
                     },
                     [&] { playedInModeFour = true; }});
    steps.push_back(wait("play shown", 0.5f));
    // A jump starts the play (again every half second until it runs); the held right key then runs
    // to the right.
    auto frames = std::make_shared<int>(0);
    steps.push_back({"running",
                     [frames] {
                         EditorPublishLayer* flow = publishRoadFlow();
                         if ((World::instance() && World::instance()->m_state == 3) || !flow || flow->state() != 20)
                             return true;
                         const int step = (*frames)++ % 30;
                         if (step == 0 || step == 6)
                             key(actionKey(1), step == 0);
                         return false;
                     },
                     [] {
                         key(actionKey(1), false);
                         key(actionKey(3), true);
                     }});
    // The first pair of pictures is taken as the play runs (or the play reached its end first).
    steps.push_back({"first pictures",
                     [] {
                         EditorPublishLayer* flow = publishRoadFlow();
                         return flow && (flow->state() != 20 || flow->smallCapture(0) != nullptr);
                     },
                     [] { key(actionKey(3), false); }});
    steps.push_back(wait("a little play", 0.5f));
    // The play is ended as a finished play ends it, unless it has already ended.
    steps.push_back({"play finished", [] { return true; },
                     [] {
                         EditorPublishLayer* flow = publishRoadFlow();
                         if (flow && flow->state() == 20)
                             EditorController::instance->finishTestPlay();
                     }});
    steps.push_back({"pictures", [] { return publishRoadAt(30); }, [] {}});
    steps.push_back(wait("pictures in", 0.5f));
    steps.push_back({"continue on the pictures",
                     [] { return publishRoadContinue(EditorPublishLayer::kScreensTag, 1000) != nullptr; },
                     [&] {
                         picturesClicked = running::click(publishRoadContinue(EditorPublishLayer::kScreensTag, 1000));
                     }});
    // A new account: the nickname screen with its field open for typing; a typed name and Enter,
    // then continue once the service has found the name free.
    steps.push_back({"nickname screen",
                     [] {
                         EditorPublishLayer* flow = publishRoadFlow();
                         return publishRoadAt(44) && flow->nicknameField() && flow->nicknameField()->isAttached();
                     },
                     [&] {
                         suggested = publishRoadFlow()->nicknameField()->getText();
                         engine::TextInputDispatcher* typing = engine::TextInputDispatcher::instance();
                         for (size_t i = 0; i < 20; ++i)
                             typing->dispatchDeleteBackward();
                         typing->dispatchInsertText(nickname.c_str(), static_cast<int>(nickname.size()));
                         typing->dispatchInsertText("\n", 1);
                     }});
    steps.push_back({"nickname free",
                     [] {
                         EditorPublishLayer* flow = publishRoadFlow();
                         return flow && flow->state() == 44 && !flow->nicknameField()->isAttached() &&
                                !flow->nameCheckPending() && flow->nameAvailable() &&
                                publishRoadContinue(EditorPublishLayer::kNickTag, 10) != nullptr;
                     },
                     [&] { fieldNickname = publishRoadFlow()->nicknameField()->getText(); }});
    steps.push_back(wait("continue shown", 0.3f));
    steps.push_back({"continue on the nickname", [] { return true; },
                     [&] {
                         nicknameClicked = running::click(publishRoadContinue(EditorPublishLayer::kNickTag, 10));
                     }});
    steps.push_back({"confirmation", [] { return publishRoadAt(50); }, [] {}});
    steps.push_back(wait("confirmation in", 0.5f));
    steps.push_back({"continue on the confirmation",
                     [] { return publishRoadContinue(EditorPublishLayer::kConfirmTag, 1000) != nullptr; },
                     [&] {
                         confirmClicked = running::click(publishRoadContinue(EditorPublishLayer::kConfirmTag, 1000));
                     }});
    steps.push_back({"share screen",
                     [] {
                         EditorPublishLayer* flow = publishRoadFlow();
                         return flow && flow->state() == 70 && flow->findChildByTag(EditorPublishLayer::kShareTag);
                     },
                     [&] { shortId = EditorController::instance->m_level->shortId; }});
    // The share screen probes the service, then slides in; its continue button ends the flow.
    steps.push_back({"share screen in",
                     [] {
                         EditorPublishLayer* flow = publishRoadFlow();
                         auto* share = flow ? dynamic_cast<CommunityShareLevelLayer*>(
                                                  flow->findChildByTag(EditorPublishLayer::kShareTag))
                                            : nullptr;
                         return share && share->layoutNode({70, 10, 10}) &&
                                share->menuAnimationDirection() == engine::ui::MenuAnimator::kIdle;
                     },
                     [] {}});
    steps.push_back({"close the share screen", [] { return true; }, [&] {
                         auto* share = dynamic_cast<CommunityShareLevelLayer*>(
                             publishRoadFlow()->findChildByTag(EditorPublishLayer::kShareTag));
                         shareClicked = share && running::click(share->layoutNode({70, 10, 10}));
                     }});
    steps.push_back({"menu again", [] { return publishRoadFlow() == nullptr && publishRoadMenuIdle(); },
                     [&] { menuModeAfterShare = mode(); }});
    const size_t stepCount = steps.size();
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
    EXPECT_EQ(driver->done.size(), stepCount) << "stopped after: " << driver->reached();
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(nameClicked);
    EXPECT_TRUE(publishClicked);
    EXPECT_TRUE(startClicked);
    EXPECT_TRUE(playedInModeFour);
    EXPECT_TRUE(picturesClicked);
    EXPECT_TRUE(nicknameClicked);
    EXPECT_TRUE(confirmClicked);
    EXPECT_EQ(fieldNickname, nickname);

    // The store's name is suggested.
    EXPECT_EQ(suggested, "Store Name");
    // The probe, the new account and its typed name, then the level and its picture.
    std::vector<std::string> nameChecks;
    const std::vector<std::string> expected = {
        "GET /", "POST /api/user", "PUT /api/user", "POST /api/levels", "PUT signed", "PUT signed", "POST /api/levels",
        "GET /", // the share screen's probe
    };
    EXPECT_EQ(requests(nameChecks), expected);
    ASSERT_FALSE(nameChecks.empty());
    EXPECT_EQ(nameChecks.back(), "userName=" + nickname);
    ASSERT_FALSE(shortId.empty());
    EXPECT_TRUE(shareClicked);
    EXPECT_EQ(menuModeAfterShare, 1);
    // The service serves the finished level by its short id.
    CurlHttpTransport transport(service->settings());
    HttpTransferRequest request;
    request.url = "https://levels.test/api/levels?levelID=&shortID=" + shortId;
    const HttpTransferResult served = transport.transfer(request);
    ASSERT_TRUE(served.completed);
    EXPECT_EQ(served.status, 200);
    const std::string body(served.bytes.begin(), served.bytes.end());
    EXPECT_NE(body.find("\"" + name + "\""), std::string::npos) << body;
    EXPECT_NE(body.find("\"" + nickname + "\""), std::string::npos) << body;
    const std::string index = readData("editor_levels.xml");
    EXPECT_NE(index.find("short_id=\"" + shortId + "\""), std::string::npos) << index;
    EXPECT_NE(index.find("level_name=\"" + name + "\""), std::string::npos) << index;
}

} // namespace editor_publish_road
