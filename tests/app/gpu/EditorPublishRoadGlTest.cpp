// Publishing in the whole program, on a screen of 640 × 360 without bloom, from a fresh user folder
// whose services.ini names the local level service on loopback with TLS on, and whose slot 1 holds
// the published-run fixture (open air up to the end point, the counted objects far above): the main
// menu's editor button and "L" open the slot, Escape opens the menu, the publish card starts the flow;
// its start screen's continue starts the validation play, which the player flies through to the end
// point with the fly and right keys; a click picks the middle picture, continue goes on to the
// nickname screen (the store's name, replaced by a typed one, checked free), the confirmation uploads the
// level and the share screen shows; its continue ends in the menu. The service's request log and what
// it stored, and the user folder, tell what was sent and kept.
#include "editor/menus/EditorMenuLayer.h"
#include "editor/publish/EditorPublishLayer.h"
#include "editor/publish/PublishLayoutTags.h"
#include "engine/scene/text/LabelBMFont.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "menus/community/CommunityShareLevelLayer.h"
#include "platform/CurlHttpTransport.h"
#include "services/config/DesktopConfig.h"
#include "services/localisation/Localisation.h"
#include "tests/app/gpu/EditorRoadFixture.h"
#include "tests/support/LevelServiceProcess.h"
#include "ui/fields/TTFInputLabel.h"

#include <box2d/box2d.h>
#include <cstdio>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <json/json.h>
#include <memory>
#include <string>
#include <vector>

namespace editor_publish_road {

namespace fs = std::filesystem;

const EditorMenuLayer* publishRoadMenu() {
    const EditorScene* scene = dynamic_cast<const EditorScene*>(running::scene());
    return scene ? dynamic_cast<const EditorMenuLayer*>(scene->findChildByTag(EditorScene::kMenuTag))
                 : nullptr;
}

bool publishRoadMenuIdle() {
    const EditorMenuLayer* shown = publishRoadMenu();
    return shown && shown->menuAnimationDirection() == EditorMenuLayer::kIdle && shown->isTouchEnabled();
}

const engine::Node* publishRoadChild(const engine::Node* node, std::initializer_list<int32_t> tags) {
    for (int32_t tag : tags)
        node = node ? node->findChildByTag(tag) : nullptr;
    return node;
}

const engine::Node* publishRoadCardItem(int32_t tag) {
    const EditorMenuLayer* shown = publishRoadMenu();
    return publishRoadChild(shown ? shown->card(tag) : nullptr,
                            {EditorMenuLayer::kCardMenuTag, EditorMenuLayer::kCardItemTag});
}

const EditorPublishLayer* publishRoadFlow() {
    const EditorScene* scene = dynamic_cast<const EditorScene*>(running::scene());
    return scene ? dynamic_cast<const EditorPublishLayer*>(scene->findChildByTag(EditorScene::kPublishTag))
                 : nullptr;
}

// The flow in that state with its screen still.
bool publishRoadAt(int32_t state) {
    const EditorPublishLayer* flow = publishRoadFlow();
    return flow && flow->state() == state && flow->animatorIdle();
}

// A screen's continue button: the screen of the tag, its button group, its menu and item.
const engine::Node* publishRoadContinue(int32_t screenTag, int32_t groupTag) {
    const EditorPublishLayer* flow = publishRoadFlow();
    const engine::Node* item =
        publishRoadChild(flow ? flow->findChildByTag(screenTag) : nullptr,
                         {groupTag, PublishScreenTags::kButtonMenu, PublishScreenTags::kButtonItem});
    return item && item->isVisible() ? item : nullptr;
}

// The player's avatar in the play, or null.
const q::GameObject* publishRoadAvatar() {
    const World* world = programview::world();
    if (!world || world->m_activePlayers.empty() || world->m_activePlayers.front()->avatars.empty())
        return nullptr;
    return world->m_activePlayers.front()->avatars.front();
}

// What a run of the publish flow saw.
struct PublishRun {
    bool publishClicked = false;
    bool startClicked = false;
    bool playedInModeFour = false;
    bool reachedTheEnd = false;
    int32_t pictures = 0;
    int32_t firstChosen = -1;
    bool pictureClicked = false;
    int32_t chosen = -1;
    bool picturesClicked = false;
    std::string suggested;
    std::string fieldNickname;
    bool nicknameClicked = false;
    bool confirmClicked = false;
    std::string shortId;
    bool shareClicked = false;
    int32_t menuModeAfterShare = -1;
    std::string publishCardText; // the editor menu's publish card afterwards
};

// The text of the editor menu's publish card.
std::string publishRoadCardText() {
    const EditorMenuLayer* shown = publishRoadMenu();
    auto* label = dynamic_cast<const engine::LabelBMFont*>(
        shown ? shown->cardLabel(EditorMenuLayer::kPublishCardTag) : nullptr);
    return label ? label->getText() : std::string();
}

class EditorPublishRoadGlTest : public EditorRoadFixture {
protected:
    EditorPublishRoadGlTest() : EditorRoadFixture("editor-publish-") {}

    // The scancode of a player's key (1 jump, 3 right).
    static int32_t actionKey(int32_t action) {
        int32_t scancode = 0;
        programview::config().keyCodeForAction(action, scancode);
        return scancode;
    }

    void SetUp() override {
        EditorRoadFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The level service answers in wall-clock time: the frames wait for its replies.
        waitForTransfers = true;
        service = std::make_unique<LevelServiceProcess>();
        ASSERT_NE(service->port, 0) << service->problem;
        std::ofstream(folder / "Quillow" / "services.ini", std::ios::trunc)
            << service->programServicesIni(folder) << "[store]\npersona_name = Store Name\n";
        // Slot 1 holds the level to publish, its last load finished.
        writeSlots({{"editor/publish.dat", levelName}});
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

    // What the service keeps of a level, asked by its id through the service's test hook.
    Json::Value stored(const std::string& levelId) const {
        CurlHttpTransport transport(service->settings());
        HttpTransferRequest request;
        request.url = "https://levels.test/hook/stored?levelID=" + levelId;
        const HttpTransferResult answer = transport.transfer(request);
        Json::Value value;
        if (answer.completed && answer.status == 200)
            Json::Reader().parse(std::string(answer.bytes.begin(), answer.bytes.end()), value);
        return value;
    }

    // The publish flow from the editor menu's publish card to the menu again: the validation play
    // flown to the end point, the middle picture chosen, the nickname typed on the nickname screen
    // when the flow shows it, the level's name changed on the confirmation when a new one is given,
    // the upload and the share screen closed.
    void publishSteps(std::vector<Step>& steps, PublishRun& run, bool nicknameScreen,
                      const std::string& newLevelName = "") {
        steps.push_back(
            {"publish card",
             [] {
                 const engine::Node* item = publishRoadCardItem(EditorMenuLayer::kPublishCardTag);
                 return item && publishRoadMenu()->card(EditorMenuLayer::kPublishCardTag)->isVisible();
             },
             [&] {
                 logStart = service->log().size();
                 run.publishClicked = running::click(publishRoadCardItem(EditorMenuLayer::kPublishCardTag));
             }});
        steps.push_back({"start screen", [] { return publishRoadAt(PublishStartScreen); }, [] {}});
        steps.push_back(wait("start screen in", 0.5f));
        steps.push_back({"continue on the start screen",
                         [] {
                             return publishRoadContinue(EditorPublishLayer::kStartTag,
                                                        PublishScreenTags::kContinueButton) != nullptr;
                         },
                         [&run] {
                             run.startClicked = running::click(publishRoadContinue(
                                 EditorPublishLayer::kStartTag, PublishScreenTags::kContinueButton));
                         }});
        // The validation play, in the editor's publishing play mode.
        steps.push_back({"validation play",
                         [] {
                             const EditorPublishLayer* flow = publishRoadFlow();
                             return flow && flow->state() == PublishValidationPlay &&
                                    mode() == EditorValidationPlay;
                         },
                         [&run] { run.playedInModeFour = true; }});
        // The player flies: the fly key held while the avatar is below the end point's mouth (or sinks
        // fast just above it), the right key held all the way; the first press starts the play. The
        // play ends when the avatar has gone into the end point.
        auto held = std::make_shared<std::pair<bool, bool>>(false, false);
        auto hold = [held](bool flying, bool rightwards) {
            if (flying != held->first)
                key(actionKey(1), flying);
            if (rightwards != held->second)
                key(actionKey(3), rightwards);
            *held = {flying, rightwards};
        };
        steps.push_back({"flight",
                         [&run, hold] {
                             const EditorPublishLayer* flow = publishRoadFlow();
                             const World* world = programview::world();
                             if (!flow || flow->state() != PublishValidationPlay || !world) {
                                 // The level was won: every avatar went home.
                                 run.reachedTheEnd =
                                     world && world->playState().state() == 9 && !world->arrived().empty();
                                 return true;
                             }
                             const q::GameObject* avatar = publishRoadAvatar();
                             if (world->playState().state() == 2) {
                                 hold(true, false);
                             } else if (avatar && avatar->body()) {
                                 const b2Vec2 at = avatar->body()->GetPosition();
                                 const float sinking = avatar->body()->GetLinearVelocity().y;
                                 hold(at.y < 4.5f || (at.y < 5.5f && sinking < -1.0f), true);
                             }
                             return false;
                         },
                         [hold] { hold(false, false); }});
        steps.push_back({"pictures", [] { return publishRoadAt(PublishPictures); },
                         [&run] {
                             const EditorPublishLayer* flow = publishRoadFlow();
                             run.pictures = 0;
                             for (int32_t i = 0; i < 3; ++i)
                                 run.pictures += flow->smallCapture(i) && flow->largeCapture(i) ? 1 : 0;
                             run.firstChosen = flow->selectedThumbnail();
                         }});
        steps.push_back(wait("pictures in", 0.5f));
        // A click on the middle picture chooses it.
        steps.push_back({"the middle picture",
                         [] {
                             const EditorPublishLayer* flow = publishRoadFlow();
                             const engine::Node* screen =
                                 flow ? flow->findChildByTag(EditorPublishLayer::kScreensTag) : nullptr;
                             const engine::Node* middle =
                                 screen ? screen->findChildByTag(PublishPicturesTags::kFirstFrame + 1)
                                        : nullptr;
                             return middle && middle->isVisible();
                         },
                         [&run] {
                             run.pictureClicked =
                                 running::click(publishRoadFlow()
                                                    ->findChildByTag(EditorPublishLayer::kScreensTag)
                                                    ->findChildByTag(PublishPicturesTags::kFirstFrame + 1));
                         }});
        steps.push_back({"chosen",
                         [] { return publishRoadFlow() && publishRoadFlow()->selectedThumbnail() == 1; },
                         [&run] { run.chosen = publishRoadFlow()->selectedThumbnail(); }});
        steps.push_back({"continue on the pictures",
                         [] {
                             return publishRoadContinue(EditorPublishLayer::kScreensTag,
                                                        PublishScreenTags::kContinueButton) != nullptr;
                         },
                         [&run] {
                             run.picturesClicked = running::click(publishRoadContinue(
                                 EditorPublishLayer::kScreensTag, PublishScreenTags::kContinueButton));
                         }});
        if (nicknameScreen) {
            // A new account: the nickname screen with its field open for typing; a typed name and Enter,
            // then continue once the service has found the name free.
            steps.push_back({"nickname screen",
                             [] {
                                 const EditorPublishLayer* flow = publishRoadFlow();
                                 return publishRoadAt(PublishNickname) && flow->nicknameField() &&
                                        flow->nicknameField()->isAttached();
                             },
                             [&run, this] {
                                 // The store's name, suggested, goes as the first key is typed; a
                                 // character too many is taken back with Backspace, which only deletes:
                                 // its release is no back key that would leave the screen once Enter
                                 // has ended the typing.
                                 run.suggested = publishRoadFlow()->nicknameField()->getCommittedText();
                                 if (!xkeyboard::type((nickname + "x").c_str()) ||
                                     !xkeyboard::tap(kBackspaceKey) || !xkeyboard::tap(kEnter))
                                     ADD_FAILURE() << "the X server took no typing";
                             }});
            steps.push_back({"nickname free",
                             [] {
                                 const EditorPublishLayer* flow = publishRoadFlow();
                                 return flow && flow->state() == PublishNickname &&
                                        !flow->nicknameField()->isAttached() && !flow->nameCheckPending() &&
                                        flow->nameAvailable() &&
                                        publishRoadContinue(EditorPublishLayer::kNickTag,
                                                            PublishNicknameTags::kContinueButton) != nullptr;
                             },
                             [&run] { run.fieldNickname = publishRoadFlow()->nicknameField()->getText(); }});
            steps.push_back(wait("continue shown", 0.3f));
            steps.push_back({"continue on the nickname", [] { return true; },
                             [&run] {
                                 run.nicknameClicked = running::click(publishRoadContinue(
                                     EditorPublishLayer::kNickTag, PublishNicknameTags::kContinueButton));
                             }});
        }
        steps.push_back({"confirmation", [] { return publishRoadAt(PublishConfirm); }, [] {}});
        steps.push_back(wait("confirmation in", 0.5f));
        if (!newLevelName.empty()) {
            // The level's name changed on the confirmation: the edit icon, the new name typed over the
            // old one (a character too many taken back with Backspace) and Enter.
            steps.push_back({"click on the name's edit icon", [] { return true; },
                             [] {
                                 running::click(publishRoadChild(
                                     publishRoadFlow()->findChildByTag(EditorPublishLayer::kConfirmTag),
                                     {PublishConfirmTags::kPanel, PublishConfirmTags::kEditIcon,
                                      PublishIconTags::kMenu, PublishIconTags::kItem}));
                             }});
            steps.push_back({"the name field open",
                             [] {
                                 return publishRoadFlow()->levelNameField() &&
                                        publishRoadFlow()->levelNameField()->isAttached();
                             },
                             [newLevelName] {
                                 if (!xkeyboard::type((newLevelName + "x").c_str()) ||
                                     !xkeyboard::tap(kBackspaceKey) || !xkeyboard::tap(kEnter))
                                     ADD_FAILURE() << "the X server took no typing";
                             }});
            steps.push_back({"the new name taken",
                             [] {
                                 const EditorPublishLayer* flow = publishRoadFlow();
                                 return flow && !flow->levelNameField()->isAttached() &&
                                        publishRoadAt(PublishConfirm);
                             },
                             [] {}});
            steps.push_back(wait("the name settled", 0.3f));
        }
        steps.push_back({"continue on the confirmation",
                         [] {
                             return publishRoadContinue(EditorPublishLayer::kConfirmTag,
                                                        PublishConfirmTags::kPublishButton) != nullptr;
                         },
                         [&run] {
                             run.confirmClicked = running::click(publishRoadContinue(
                                 EditorPublishLayer::kConfirmTag, PublishConfirmTags::kPublishButton));
                         }});
        steps.push_back({"share screen",
                         [] {
                             const EditorPublishLayer* flow = publishRoadFlow();
                             return flow && flow->state() == PublishShare &&
                                    flow->findChildByTag(EditorPublishLayer::kShareTag);
                         },
                         [&run] { run.shortId = programview::editor()->m_level->shortId; }});
        // The share screen probes the service, then slides in; its continue button ends the flow.
        steps.push_back({"share screen in",
                         [] {
                             const EditorPublishLayer* flow = publishRoadFlow();
                             auto* share = flow ? dynamic_cast<const CommunityShareLevelLayer*>(
                                                      flow->findChildByTag(EditorPublishLayer::kShareTag))
                                                : nullptr;
                             return share && share->layoutNode({70, 10, 10}) &&
                                    share->menuAnimationDirection() == engine::ui::MenuAnimator::kIdle;
                         },
                         [] {}});
        steps.push_back({"close the share screen", [] { return true; },
                         [&run] {
                             auto* share = dynamic_cast<const CommunityShareLevelLayer*>(
                                 publishRoadFlow()->findChildByTag(EditorPublishLayer::kShareTag));
                             run.shareClicked = share && running::click(share->layoutNode({70, 10, 10}));
                         }});
        steps.push_back({"menu again", [] { return publishRoadFlow() == nullptr && publishRoadMenuIdle(); },
                         [&run] {
                             run.menuModeAfterShare = mode();
                             run.publishCardText = publishRoadCardText();
                         }});
    }

    const std::string levelName = "PUBLISHED RUN";
    const std::string nickname = "RoadRunner";
    size_t logStart = 0;
    std::unique_ptr<LevelServiceProcess> service;
};

TEST_F(EditorPublishRoadGlTest, TheSlotsLevelIsFlownThroughPublishedAndServedByItsShortId) {
    bool clicked = false;
    std::string loadedName;
    PublishRun run;
    std::vector<Step> steps = toPageThree(clicked);
    tap(steps, "L", kKeyL);
    steps.push_back({"editing the slot", [] { return editor() && mode() == 0; },
                     [&] { loadedName = programview::editor()->m_level->name(); }});
    steps.push_back(wait("edited", 0.5f));
    tap(steps, "Escape", kEscape);
    steps.push_back({"menu", [] { return publishRoadMenuIdle(); }, [] {}});
    publishSteps(steps, run, true);
    const size_t stepCount = steps.size();
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
    EXPECT_EQ(driver->done.size(), stepCount) << "stopped after: " << driver->reached();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(loadedName, levelName);
    EXPECT_TRUE(run.publishClicked);
    EXPECT_TRUE(run.startClicked);
    EXPECT_TRUE(run.playedInModeFour);
    // The avatar went into the end point, which ended the play; the way there gave three pairs of
    // pictures, the first chosen until the click on the middle one.
    EXPECT_TRUE(run.reachedTheEnd);
    EXPECT_EQ(run.pictures, 3);
    EXPECT_EQ(run.firstChosen, 0);
    EXPECT_TRUE(run.pictureClicked);
    EXPECT_EQ(run.chosen, 1);
    EXPECT_TRUE(run.picturesClicked);
    EXPECT_TRUE(run.nicknameClicked);
    EXPECT_TRUE(run.confirmClicked);
    EXPECT_EQ(run.fieldNickname, nickname);

    // The store's name is suggested.
    EXPECT_EQ(run.suggested, "Store Name");
    // The probe, the new account and its typed name, then the level and its picture.
    std::vector<std::string> nameChecks;
    const std::vector<std::string> expected = {
        "GET /",      "POST /api/user", "PUT /api/user",    "POST /api/levels",
        "PUT signed", "PUT signed",     "POST /api/levels",
        "GET /", // the share screen's probe
    };
    EXPECT_EQ(requests(nameChecks), expected);
    ASSERT_FALSE(nameChecks.empty());
    EXPECT_EQ(nameChecks.back(), "userName=" + nickname);
    ASSERT_FALSE(run.shortId.empty());
    EXPECT_TRUE(run.shareClicked);
    EXPECT_EQ(run.menuModeAfterShare, 1);
    // The service serves the finished level by its short id.
    CurlHttpTransport transport(service->settings());
    HttpTransferRequest request;
    request.url = "https://levels.test/api/levels?levelID=&shortID=" + run.shortId;
    const HttpTransferResult served = transport.transfer(request);
    ASSERT_TRUE(served.completed);
    EXPECT_EQ(served.status, 200);
    Json::Value level;
    ASSERT_TRUE(Json::Reader().parse(std::string(served.bytes.begin(), served.bytes.end()), level));
    EXPECT_EQ(level["LevelName"].asString(), levelName) << level;
    EXPECT_EQ(level["AuthorName"].asString(), nickname) << level;
    // The level's counts as the service keeps them: three portals make one pair, two clone items and
    // a super clone twelve clones.
    const Json::Value meta = stored(level["LevelID"].asString())["Level"]["Meta"];
    EXPECT_EQ(meta.size(), 19u) << meta;
    EXPECT_EQ(meta["portals"].asString(), "1") << meta;
    EXPECT_EQ(meta["maxClones"].asString(), "12") << meta;
    EXPECT_EQ(meta["lasers"].asString(), "2") << meta;
    EXPECT_EQ(meta["labels"].asString(), "1") << meta;
    const std::string index = readData("editor_levels.xml");
    EXPECT_NE(index.find("short_id=\"" + run.shortId + "\""), std::string::npos) << index;
    EXPECT_NE(index.find("level_name=\"" + levelName + "\""), std::string::npos) << index;
}

// What the first run of the update road saw, handed from its child process.
struct UpdateRoadFirstRun {
    bool finished;
    char reached[96];
    char cardAfterFirst[64];
    char firstShortId[16];
};

void updateRoadCopy(char* to, size_t size, const std::string& text) {
    std::snprintf(to, size, "%s", text.c_str());
}

// A published level is the same player's after a restart: publish, quit, start again, change the
// level's name and publish again. The second flow asks no nickname (the account is kept in the user
// folder, readable by its owner alone) and registers no new user, and the new name goes up as an
// update under the same short id: the service then holds one level of that short id, with the new
// name, made by the user the kept account names.
TEST_F(EditorPublishRoadGlTest, APublishedLevelChangedAfterARestartAndPublishedAgainUpdatesItsOneRecord) {
    const std::string newName = "UPDATED RUN";
    UpdateRoadFirstRun first{};
    const std::string child = runInChild<UpdateRoadFirstRun>(
        [&](UpdateRoadFirstRun& seen) {
            bool clicked = false;
            PublishRun once;
            std::vector<Step> steps = toPageThree(clicked);
            tap(steps, "L", kKeyL);
            steps.push_back({"editing the slot", [] { return editor() && mode() == 0; }, [] {}});
            steps.push_back(wait("edited", 0.5f));
            tap(steps, "Escape", kEscape);
            steps.push_back({"menu", [] { return publishRoadMenuIdle(); }, [] {}});
            publishSteps(steps, once, true);
            const size_t count = steps.size();
            runProgram(std::move(steps), true);
            seen.finished = driver->done.size() == count;
            updateRoadCopy(seen.reached, sizeof seen.reached, driver->reached());
            updateRoadCopy(seen.cardAfterFirst, sizeof seen.cardAfterFirst, once.publishCardText);
            updateRoadCopy(seen.firstShortId, sizeof seen.firstShortId, once.shortId);
        },
        first);
    ASSERT_EQ(child, "");
    ASSERT_TRUE(first.finished) << "the first run stopped after: " << first.reached;
    ASSERT_EQ(std::string(first.firstShortId).size(), 5u) << first.firstShortId;

    // The restart: the slot's level opens, its menu's publish card offers the update, which goes up
    // with the new name.
    bool clicked = false;
    std::string cardAfterRestart;
    PublishRun again;
    std::vector<Step> steps = toPageThree(clicked);
    tap(steps, "L", kKeyL);
    steps.push_back({"editing the slot again", [] { return editor() && mode() == 0; }, [] {}});
    steps.push_back(wait("edited", 0.5f));
    tap(steps, "Escape", kEscape);
    steps.push_back({"menu again", [] { return publishRoadMenuIdle(); },
                     [&] { cardAfterRestart = publishRoadCardText(); }});
    publishSteps(steps, again, false, newName);
    const size_t stepCount = steps.size();
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
    EXPECT_EQ(driver->done.size(), stepCount) << "stopped after: " << driver->reached();
    const std::string update = localizedText("EDITOR_UPDATE_LEVEL");
    EXPECT_EQ(std::string(first.cardAfterFirst), update);
    EXPECT_EQ(cardAfterRestart, update);
    EXPECT_TRUE(again.reachedTheEnd);
    EXPECT_TRUE(again.confirmClicked);
    EXPECT_TRUE(again.shareClicked);
    EXPECT_TRUE(again.suggested.empty() && !again.nicknameClicked) << "the nickname was asked again";
    EXPECT_EQ(again.shortId, std::string(first.firstShortId));
    // No new user: the probe, then the level, its files and its finishing.
    std::vector<std::string> nameChecks;
    const std::vector<std::string> expected = {
        "GET /", "POST /api/levels", "PUT signed", "PUT signed", "POST /api/levels", "GET /",
    };
    EXPECT_EQ(requests(nameChecks), expected);

    // One level on the service, under the one short id, with the new name.
    CurlHttpTransport transport(service->settings());
    auto fetch = [&](const std::string& url) {
        HttpTransferRequest request;
        request.url = url;
        const HttpTransferResult answer = transport.transfer(request);
        Json::Value value;
        if (answer.completed && answer.status == 200)
            Json::Reader().parse(std::string(answer.bytes.begin(), answer.bytes.end()), value);
        return value;
    };
    const Json::Value served =
        fetch("https://levels.test/api/levels?levelID=&shortID=" + std::string(first.firstShortId));
    EXPECT_EQ(served["LevelName"].asString(), newName) << served;
    EXPECT_EQ(served["AuthorName"].asString(), nickname) << served;
    const Json::Value feeds = fetch("https://levels.test/api/feeds?gameMode=0");
    ASSERT_TRUE(feeds.isArray() && feeds.size() > 0) << feeds;
    EXPECT_EQ(feeds[0]["CountOfLevels"].asInt(), 1) << feeds;
    const std::string index = readData("editor_levels.xml");
    EXPECT_NE(index.find("short_id=\"" + std::string(first.firstShortId) + "\""), std::string::npos) << index;
    EXPECT_NE(index.find("level_name=\"" + newName + "\""), std::string::npos) << index;

    // The kept account: the user who published, readable and writable by its owner alone.
    const fs::path account = folder / "Quillow" / "data" / "level_service_users.json";
    ASSERT_TRUE(fs::exists(account));
    EXPECT_EQ(fs::status(account).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    Json::Value kept;
    ASSERT_TRUE(Json::Reader().parse(readData("level_service_users.json"), kept));
    const std::string userId = kept["levels.test"]["UserID"].asString();
    EXPECT_FALSE(userId.empty()) << kept;
    EXPECT_EQ(stored(served["LevelID"].asString())["Level"]["UserID"].asString(), userId);
}

} // namespace editor_publish_road
