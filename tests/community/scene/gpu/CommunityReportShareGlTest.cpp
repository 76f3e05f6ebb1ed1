// The report popup and the share screen drawn at 1280 x 720 over a plain dark scene, against a fake
// level service, each compared with its golden: the report's three reasons slid in, the skip
// question after a report, and the recommend screen with a given picture and its link.
#include "game/world/core/World.h"
#include "menus/community/CommunityPopupTags.h"
#include "tests/support/MenuSceneGlTest.h"
#include "tests/support/SheetFrames.h"

#include "engine/core/base/PoolManager.h"
#include "engine/scene/actions/ActionManager.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/textures/Image.h"
#include "menus/community/CommunityPopupServices.h"
#include "menus/community/CommunityReportLevelLayer.h"
#include "menus/community/CommunityShareLevelLayer.h"
#include "online/content/OnlineContent.h"
#include "online/http/HttpClient.h"
#include "online/http/ResponseStore.h"
#include "online/service/WebServiceClient.h"
#include "platform/FakeHttpTransport.h"
#include "save/progress/SaveManager.h"
#include "ui/screens/MenuAnimator.h"
#include "ui/screens/MenuPadNavigator.h"
#include "ui/screens/PopupLayer.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Names under the reserved "invalid" domain never resolve, so a request that missed the fake
// transport could not reach a real server.
constexpr const char* kPopupGlServiceHost = "levels.quillow.invalid";
constexpr const char* kPopupGlStaticHost = "static.quillow.invalid";
constexpr const char* kPopupGlProbeHost = "probe.quillow.invalid";

// Owns the services the popups use and publishes them through the static pointers of
// CommunityPopupServices. Those pointers own nothing, so they must be set before a popup is
// created and cleared before the members go.
class CommunityReportShareGlTest : public MenuSceneGlTest {
protected:
    // Works from the bottom up: the transport goes into the HTTP client, that client into the
    // service client with its hosts, and the finished services are published last, so a popup
    // never meets a half-built one.
    void setUpScreens() override {
        for (const char* sheet : {"menus/multiplayer-1.plist", "menus/multiplayer-2.plist"})
            addSheetFrames(sheet);
        // Every request answers 200 with an empty JSON object: the probe and the report succeed.
        auto owned = std::make_unique<FakeHttpTransport>([](const HttpTransferRequest&) {
            HttpTransferResult result;
            result.completed = true;
            result.status = 200;
            const std::string body = "{}";
            result.bytes.assign(body.begin(), body.end());
            return result;
        });
        // Both the store and the transport are handed over here; the fixture keeps no pointer to
        // either.
        http.setup(std::make_unique<ResponseStore>(), std::move(owned));
        client.setHttpClient(&http);
        const WebServiceClient::Hosts hosts{kPopupGlServiceHost, kPopupGlStaticHost};
        client.setHosts(hosts, hosts, kPopupGlProbeHost);
        content = std::make_unique<OnlineContent>();
        content->setSaveManager(&SaveManager::instance());
        CommunityPopupServices::client = &client;
        CommunityPopupServices::content = content.get();
        CommunityPopupServices::http = &http;
        director()->setFrameInterval(1.0 / 60.0);
    }
    // Workers are waited for first, then the popup, its actions and the overlay are dropped, and
    // only then are the pool and the leftover responses emptied. The base class tears down last,
    // while http is still alive.
    void TearDown() override {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        // Gives up after two minutes, so a stuck worker cannot hang the whole run.
        while (http.activeWorkers() != 0 && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
        // The scene is null when a test stopped before its backdrop was shown. 500 is the tag both
        // tests give their popup.
        if (scene)
            scene->removeChildByTagWithCleanup(500, true);
        if (engine::ActionManager* actions = engine::engineActionManager())
            actions->removeAllActions();
        director()->setOverlayNode(nullptr);
        engine::PoolManager::purge();
        http.clearResponses();
        MenuSceneGlTest::TearDown();
    }
    void tearDownScreens() override {
        // Cleared before content is reset, since the static pointers outlive each test and would
        // otherwise dangle.
        CommunityPopupServices::client = nullptr;
        CommunityPopupServices::content = nullptr;
        CommunityPopupServices::http = nullptr;
        content.reset();
    }

    // A dark scene for the popup to sit on, as a pause menu's dimmed level would.
    void showBackdrop() {
        engine::Scene* backdrop = engine::Scene::create();
        // A failed ASSERT leaves only this helper, not the test that called it, which is why both
        // tests check the scene again afterwards.
        ASSERT_NE(backdrop, nullptr);
        backdrop->addChild(engine::LayerColor::create(engine::Color4B{30, 40, 60, 255}));
        show(backdrop, 2);
    }
    // Responses are dispatched after the frame is drawn, so what they change shows in the next
    // frame at the earliest.
    void step() {
        frame();
        http.pump();
        http.dispatchResponses();
        engine::PoolManager::purge();
    }
    // The condition is tested before the first step, so one that already holds costs no frame. The
    // limit is real time, not a frame count, because the requests run on worker threads; false
    // means it ran out.
    template <class Condition> bool runUntil(Condition done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            step();
            std::this_thread::yield();
        }
        return true;
    }
    // Frames of the engine's clock for the slides and fades to come to rest.
    void settle(int frames = 90) {
        // At the 1/60 s interval set above, the default 90 frames make 1.5 s and the 30 used
        // before a picture half a second.
        for (int i = 0; i < frames; ++i)
            step();
    }
    // Gives null for a null owner, a missing child or a child of another type, so it can be polled
    // while the popup is still on its way.
    engine::ui::PopupLayer* popupOf(engine::Node* owner) {
        return owner ? dynamic_cast<engine::ui::PopupLayer*>(owner->findChildByTag(500)) : nullptr;
    }

    // Declared first and so destroyed last: the service client holds a pointer to it.
    HttpClient http;
    WebServiceClient client;
    std::unique_ptr<OnlineContent> content;
};

TEST_F(CommunityReportShareGlTest, TheReportsReasonsAndThenTheSkipQuestion) {
    showBackdrop();
    ASSERT_NE(scene, nullptr);
    // Names the level being reported, and has to be set before the report is sent.
    content->currentLevel().serviceLevelId = "level-a";
    CommunityReportLevelLayer* report = CommunityReportLevelLayer::create(true);
    ASSERT_NE(report, nullptr);
    scene->addChildWithZAndTag(report, 0, 500);
    // The layout is asked for first, so an idle animator does not end the wait before there is
    // anything laid out to slide in.
    ASSERT_TRUE(runUntil([&] {
        return report->layoutRoot() && report->menuAnimationDirection() == engine::ui::MenuAnimator::kIdle;
    }));
    // The message wraps within its box.
    engine::Node* box = report->layoutRoot()->findChildByTag(ReportLevelTags::kTextBox);
    ASSERT_NE(box, nullptr);
    engine::Node* message = box->findChildByTag(ReportLevelTags::kText);
    ASSERT_NE(message, nullptr);
    // Half a unit of slack absorbs rounding in the measured text width.
    EXPECT_LE(message->getBoundingBox().size.width, box->getContentSize().width + 0.5f);
    settle();
    // The pad's pulse starts over, so that the frames the probe took do not show.
    engine::ui::padPulseClock() = 0.0f;
    settle(30);
    const golden::Image reasons = picture();
    writePicture("community-report-level");
    EXPECT_TRUE(golden::matchesGolden("community-report-level", reasons, 8, 0.01));

    report->reasonPressed(report->reasonItem(1));
    // The question hangs under the report layer itself, also with tag 500, so it is looked up
    // there and not in the scene.
    ASSERT_TRUE(runUntil([&] { return popupOf(report) != nullptr; }));
    EXPECT_TRUE(report->reportSent());
    settle();
    const golden::Image question = picture();
    writePicture("community-report-skip");
    EXPECT_TRUE(golden::matchesGolden("community-report-skip", question, 8, 0.01));
}

TEST_F(CommunityReportShareGlTest, TheRecommendScreenShowsThePictureTitleAndLink) {
    showBackdrop();
    ASSERT_NE(scene, nullptr);
    // A picture of two colours with a light band, so that its placement and scale show.
    constexpr int kWidth = 128;
    constexpr int kHeight = 96;
    // Four bytes a pixel, rows without padding: 128 x 96 x 4 = 49152 bytes.
    std::vector<unsigned char> pixels(size_t(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            unsigned char* at = &pixels[(size_t(y) * kWidth + x) * 4];
            // With a height of 96 the band covers rows 33 to 63. Elsewhere columns 0 to 63 are
            // reddish and 64 to 127 bluish, so a mirrored or shifted picture would differ from the
            // golden.
            const bool band = y > kHeight / 3 && y < kHeight * 2 / 3;
            at[0] = band ? 240 : (x < kWidth / 2 ? 200 : 50);
            at[1] = band ? 240 : (x < kWidth / 2 ? 60 : 140);
            at[2] = band ? 240 : (x < kWidth / 2 ? 50 : 210);
            at[3] = 255;
        }
    auto* image = new engine::Image();
    ASSERT_TRUE(image->initWithRawData(pixels.data(), int(pixels.size()), kWidth, kHeight, 8, false));
    CommunityShareLevelLayer* share = CommunityShareLevelLayer::create(content->currentLevel(), image);
    // Gives up the reference that new returned, leaving the image to the share layer; the test
    // must not touch it from here on.
    image->release();
    ASSERT_NE(share, nullptr);
    scene->addChildWithZAndTag(share, 0, 500);
    ASSERT_TRUE(runUntil([&] {
        return share->layoutRoot() && share->menuAnimationDirection() == engine::ui::MenuAnimator::kIdle;
    }));
    ASSERT_NE(share->picture(), nullptr);
    // This test sets no details on the level and each answer is an empty object, so the
    // placeholder text is expected.
    EXPECT_EQ(share->link(), "no link");
    // The slide can end while the spinner is still up, and a spinner in the picture would spoil
    // the comparison.
    ASSERT_TRUE(runUntil([&] { return !share->spinnerVisible(); }));
    settle();
    // Reset after the long settle and followed by exactly 30 frames, so the pulse is at the same
    // point in each run however many frames the waits took.
    engine::ui::padPulseClock() = 0.0f;
    settle(30);
    const golden::Image shown = picture();
    writePicture("community-share-level");
    EXPECT_TRUE(golden::matchesGolden("community-share-level", shown, 8, 0.01));
}

} // namespace
