// The in-game HUD: the pause button's presence and use, the countdown with its sounds and growth,
// the level-end overlay's phases, the outlined label, the test-play counters, the publish
// preview's capture and the two hints with their timeouts.
#include "GameSceneFixture.h"

#include "engine/core/containers/Array.h"
#include "engine/core/input/InputEventQueue.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrame.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/textures/Image.h"
#include "play/screens/LevelEndOverlay.h"
#include "services/layout/LevelThumbnail.h"

#include <cmath>
#include <vector>

namespace {

// Stands in for the editor's publish preview. A test sets step and idle to choose the preview's
// situation, passes the object to capturePublishPreview, then reads back the pictures, the nodes
// and the animation count. It holds its own references to root and both pictures, so they can
// still be examined after the call returns.
class FakePublish : public EditorPublishPreview {
public:
    FakePublish() {
        root = engine::Node::create();
        root->retain();
    }
    ~FakePublish() override {
        for (engine::Image* image : {normal, large})
            if (image)
                image->release();
        root->release();
    }
    bool captureStepActive() const override { return step; }
    bool animatorIdle() const override { return idle; }
    // Takes a reference of its own on each picture, so the caller still has to release the one it
    // holds. Either picture may be null, and a second call drops the previous pair.
    void setCaptures(engine::Image* n, engine::Image* l) override {
        for (engine::Image* image : {normal, large})
            if (image)
                image->release();
        normal = n;
        large = l;
        for (engine::Image* image : {normal, large})
            if (image)
                image->retain();
    }
    engine::Node* node() override { return root; }
    void startInAnimation() override { ++animations; }

    // The preview nodes 102 → 1 → 555, the frame 200 × 150.
    engine::Node* addPreviewNodes() {
        // The tags form the path by which the preview's picture node is found: 102 under root,
        // then 1, then 555. The innermost node is returned because the captured picture is
        // expected to become its child.
        engine::Node* holder = engine::Node::create();
        engine::Node* frame = engine::Node::create();
        // The size sits on the middle node, and the expected position (100, 75) and scale of the
        // picture are worked out from it.
        frame->setContentSize(engine::Size(200.0f, 150.0f));
        engine::Node* pictures = engine::Node::create();
        frame->addChildWithZAndTag(pictures, 0, 555);
        holder->addChildWithZAndTag(frame, 0, 1);
        root->addChildWithZAndTag(holder, 0, 102);
        return pictures;
    }

    bool step = true;
    bool idle = true;
    engine::Image* normal = nullptr;
    engine::Image* large = nullptr;
    engine::Node* root = nullptr;
    int animations = 0;
};

// The smallest editor a HUD can be created with. Tests change editorMode between calls to switch
// between test play and validation, and the publish preview lives inside the object, so the
// pointer handed out is good only as long as the editor is.
class FakeEditor : public EditorHud {
public:
    EditorMode mode() const override { return editorMode; }
    int32_t hudMode() const override { return 0; }
    EditorPublishPreview* publishLayer() override { return &publish; }
    EditorMode editorMode = EditorMode::TestPlay;
    FakePublish publish;
};

class GameHudGlTest : public GameSceneFixture {
public:
    void TearDown() override {
        // The capture function is a shared hook, and one test replaces it with a lambda that
        // refers to its own local variables. Putting the real capture back here keeps a later test
        // from calling into variables that no longer exist.
        thumbnailCapture() = [](engine::Node* node, bool flash, bool large) {
            return captureLevelThumbnail(node, flash, large);
        };
        // The keyboard flags are shared between tests too; the hint test writes them for players 0
        // and 2.
        engine::keyboardInUseByPlayer().clear();
        GameSceneFixture::TearDown();
    }

    // A HUD of an editor session, added to the scene beside the game's own.
    GameHudLayer* editorHud(FakeEditor& editor) {
        GameHudLayer* made = GameHudLayer::create(world, &editor);
        scene->addChildWithZAndTag(made, 2, 99);
        return made;
    }
    // Counts every start of the sound recorded so far, not just recent ones, so callers take the
    // count before an action and compare it with the count afterwards.
    int32_t soundsOf(int32_t id) {
        int32_t n = 0;
        for (const platform::VoiceStart& start : sound->backend->starts)
            n += start.projectId == id ? 1 : 0;
        return n;
    }
    std::string labelText(engine::LabelBMFont* label) { return label->getText(); }
};

TEST_F(GameHudGlTest, PauseButtonIsOnScreenOnlyInEditorTestPlay) {
    start();
    hud()->setHudShown(true);
    EXPECT_EQ(hud()->pauseMenu()->getParent(), nullptr) << "a normal level never shows it";

    FakeEditor editor;
    GameHudLayer* test = editorHud(editor);
    // Showing the HUD repeatedly must leave the button in place, so a call that finds it already
    // attached must neither add it again nor take it away.
    for (int i = 0; i < 3; ++i)
        test->setHudShown(true);
    EXPECT_EQ(test->pauseMenu()->getParent(), test);

    // Both the world's editor flag and the editor's mode are switched for the publish step; the
    // flag is put back at the end of the test.
    world->m_editor = true;
    editor.editorMode = EditorMode::ValidationPlay;
    test->setHudShown(true);
    EXPECT_EQ(test->pauseMenu()->getParent(), nullptr) << "the publish step removes it";
    world->m_editor = false;
}

TEST_F(GameHudGlTest, PauseButtonResumesThroughTheOpenPauseMenuAndIsBlockedByOtherMenus) {
    start();
    world->setState(PlayState::Ready);
    hud()->pausePressed(nullptr);
    ASSERT_NE(scene->findChildByTag(4), nullptr) << "outside play the menu opens at once";
    ASSERT_TRUE(world->playState().paused());
    // The same button closes the menu it opened: the second press finds the open menu, removes it
    // and resumes play.
    hud()->pausePressed(nullptr);
    EXPECT_EQ(scene->findChildByTag(4), nullptr);
    EXPECT_FALSE(world->playState().paused());

    // Each overlay is tried alone, since either tag must be enough to block the button. A blocked
    // press must have no effect at all: no menu and no pause.
    for (int32_t tag : {17, 23}) {
        scene->addChildWithZAndTag(StandInOverlay::create("Blocking"), 5, tag);
        hud()->pausePressed(nullptr);
        EXPECT_EQ(scene->findChildByTag(4), nullptr) << tag;
        EXPECT_FALSE(world->playState().paused()) << tag;
        scene->removeChild(tag);
    }
}

TEST_F(GameHudGlTest, CountdownShowsTheNumberOrGoWithItsSound) {
    start();
    struct Case {
        int32_t n;
        const char* text;
        // Zero and negative numbers share one case, GO! with sound 120, while positive numbers
        // show themselves with sound 121.
        int32_t sound;
    } cases[] = {{3, "3", 121}, {1, "1", 121}, {0, "GO!", 120}, {-1, "GO!", 120}};
    for (const Case& c : cases) {
        const int32_t before = soundsOf(c.sound);
        hud()->showCountdown(c.n);
        EXPECT_EQ(labelText(hud()->countdownLabel()), c.text) << c.n;
        EXPECT_EQ(hud()->countdownLabel()->getParent(), hud()) << c.n;
        // The label starts at scale 0 and grows only as frames pass, so nothing of it is visible
        // at the moment of the call.
        EXPECT_EQ(hud()->countdownLabel()->getScale(), 0.0f) << c.n;
        EXPECT_EQ(soundsOf(c.sound), before + 1) << c.n;
    }
    EXPECT_EQ(hud()->getChildCount() - hud()->getChildCount(), 0u);
}

TEST_F(GameHudGlTest, CountdownGrowsOpaqueToSixAndIsGoneAtEight) {
    start();
    hud()->showCountdown(3);
    engine::LabelBMFont* label = hud()->countdownLabel();
    // 9.003602 per second: 39 frames of 1/60 s reach 5.85, 54 frames 8.10.
    for (int i = 0; i < 39; ++i)
        frame();
    EXPECT_NEAR(label->getScale(), 39.0f / 60.0f * 9.003602f, 1e-3f);
    EXPECT_EQ(label->getOpacity(), 255);
    // Paused, it holds.
    world->playState().assignPaused(true);
    // If growth ignored the pause, these ten frames would add 10/60 × 9.003602, about 1.5, and the
    // scale would be near 7.35 instead of 5.85.
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_NEAR(label->getScale(), 39.0f / 60.0f * 9.003602f, 1e-3f);
    world->playState().assignPaused(false);
    // These 14 frames make 53 in all, a scale of about 7.95: nearly faded out but still attached.
    // The single frame after them crosses 8 and removes the label.
    for (int i = 0; i < 14; ++i)
        frame();
    EXPECT_NE(label->getParent(), nullptr);
    EXPECT_LT(label->getOpacity(), 20);
    frame();
    EXPECT_EQ(label->getParent(), nullptr) << "gone at scale 8";
    // A reset takes a label that is still up.
    hud()->showCountdown(2);
    hud()->onWorldReset(false);
    // The HUD still hands out the label after taking it down, so being gone means having no
    // parent, not a null pointer.
    EXPECT_EQ(hud()->countdownLabel()->getParent(), nullptr);
}

TEST_F(GameHudGlTest, LevelEndOverlayPhases) {
    start();
    int credits = 0;
    // Counts the requests for the credits and answers with an empty scene, so the test can tell
    // whether the level end went there.
    GameSceneServices::creditsScene = [&](World*) {
        ++credits;
        return engine::Scene::create();
    };
    // 0 → 1: the overlay fades in at 300 a second; done → the next level (state 11).
    hud()->showLevelEndOverlay();
    EXPECT_EQ(hud()->overlayPhase(), 1);
    auto* overlay = static_cast<LevelEndOverlay*>(hud()->levelEndOverlay());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->overlayOpacity(), 0);
    frame();
    // 300 a second over a frame of 1/60 s is 5 per frame, so full opacity takes 51 frames.
    EXPECT_EQ(overlay->overlayOpacity(), 5);
    // The map stays for 3.5 s.
    for (int i = 0; i < 300 && world->playState().state() != PlayState::NextLevel; ++i)
        frame();
    EXPECT_EQ(world->playState().state(), PlayState::NextLevel);
    EXPECT_EQ(overlay->overlayOpacity(), 255);

    // Phase 2 fades out; a new request on the way reuses the overlay and fades it in again.
    world->playState().assignState(PlayState::StartScreen);
    hud()->enterStartScreen();
    frame();
    EXPECT_EQ(overlay->overlayOpacity(), 250);
    hud()->showLevelEndOverlay();
    // The same pointer shows that the overlay was reused; phase 1 shows that it is fading in
    // again.
    EXPECT_EQ(hud()->levelEndOverlay(), overlay);
    EXPECT_EQ(hud()->overlayPhase(), 1);
    hud()->setOverlayPhase(2);
    // Fading out at 5 per frame needs at most 51 frames, so 60 are enough. Once the overlay is
    // removed the HUD's pointer is null, the phase is back at 0 and the state moves on to Intro.
    for (int i = 0; i < 60 && hud()->levelEndOverlay(); ++i)
        frame();
    EXPECT_EQ(hud()->levelEndOverlay(), nullptr);
    EXPECT_EQ(hud()->overlayPhase(), 0);
    EXPECT_EQ(world->playState().state(), PlayState::Intro);
    EXPECT_EQ(credits, 0);

    // A credits level: single play leaves for the credits (phase 3), multiplayer never does.
    for (int32_t mode : {1, 0}) {
        world->m_level->levelNumber = 222;
        world->levelInfo()->setMode(gameModeFrom(mode));
        world->setState(PlayState::Playing);
        hud()->showLevelEndOverlay();
        // Stops at whichever outcome comes first: the phase leaving 1 for the credits, or the
        // state reaching the next level.
        for (int i = 0;
             i < 300 && hud()->overlayPhase() == 1 && world->playState().state() != PlayState::NextLevel; ++i)
            frame();
        if (mode == 1) {
            EXPECT_EQ(world->playState().state(), PlayState::NextLevel);
            EXPECT_EQ(credits, 0);
            hud()->setOverlayPhase(2);
            world->playState().assignState(PlayState::StartScreen);
            for (int i = 0; i < 60 && hud()->levelEndOverlay(); ++i)
                frame();
        } else {
            EXPECT_EQ(hud()->overlayPhase(), 3);
            EXPECT_EQ(credits, 1);
        }
    }
}

TEST_F(GameHudGlTest, OutlinedLabelKeepsItsScaleUnlessTooWide) {
    start();
    // The first limit is too large to matter; the second is narrower than the text and forces it
    // to shrink.
    for (float limit : {10000.0f, 10.0f}) {
        engine::Node* parent = engine::Node::create();
        addOutlinedLabel(parent, "WIDE TEXT", {255, 255, 255}, {0, 0, 0}, 2.0f, 0.5f, 0.5f, limit, true);
        ASSERT_EQ(parent->getChildCount(), 5u);
        // Four outline copies sit one unit off in each diagonal direction. The text itself is the
        // last child, at the centre.
        const engine::Point expected[] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}, {0, 0}};
        for (uint32_t i = 0; i < 5; ++i) {
            auto* label = static_cast<engine::LabelBMFont*>(parent->getChildren()->objectAtIndex(i));
            const float width = label->getContentSize().width;
            // The limit is compared with the unscaled width, and the given scale still applies on
            // top. A label 200 wide with limit 10 gets 0.5 × 10 / 200 = 0.025 and so appears 5
            // wide, half the limit.
            const float scale = width > limit ? 0.5f * limit / width : 0.5f;
            EXPECT_FLOAT_EQ(label->getScale(), scale) << limit;
            EXPECT_EQ(label->getPosition().x, expected[i].x) << i;
            EXPECT_EQ(label->getPosition().y, expected[i].y) << i;
            // Half of 255 is 127.5, and the fraction is dropped.
            EXPECT_EQ(label->getOpacity(), 127);
            EXPECT_EQ(label->getAnchorPoint().y, 1.0f);
            // Red alone tells the black outline, 0, from the white text, 255.
            EXPECT_EQ(label->getColor().r, i < 4 ? 0 : 255);
        }
        if (limit < 100.0f) {
            auto* text = static_cast<engine::LabelBMFont*>(parent->getChildren()->objectAtIndex(4));
            EXPECT_NEAR(text->getContentSize().width * text->getScale(), 0.5f * limit, 1e-3f);
        }
    }
}

TEST_F(GameHudGlTest, TestPlayCountersSkipAPlayerWithoutAvatars) {
    start();
    FakeEditor editor;
    GameHudLayer* test = editorHud(editor);
    ASSERT_NE(test->counterPanel(), nullptr);
    // Player 0 has no avatar; player 1 stands in with a level object as its avatar.
    q::GameObject* avatar = world->checkpoints().list().front();
    world->m_players[1].avatars = {avatar};
    std::vector<Player*> active = world->m_activePlayers;
    world->m_activePlayers = {&world->m_players[0], &world->m_players[1]};
    // The entries 2 and -3 are expected as "2" and "3", so the sign is not shown. The clone count
    // of 1 comes from player 1's single avatar; player 0 adds nothing.
    world->m_objectValues[avatar] = {{0, 2}, {4, -3}};
    test->updateTestPlayCounters();
    EXPECT_EQ(test->cloneCounter()->getText(), "1");
    EXPECT_EQ(test->bigCounter()->getText(), "2");
    EXPECT_EQ(test->stickyCounter()->getText(), "3");
    // The borrowed object is taken out and the real active players are put back, so the fixture's
    // teardown meets the world as it was.
    world->m_players[1].avatars.clear();
    world->m_activePlayers = active;
}

TEST_F(GameHudGlTest, PublishPreviewCapturesTwiceShowsThePictureAndPauses) {
    start();
    std::vector<std::pair<bool, bool>> calls;
    bool fail = false;
    thumbnailCapture() = [&](engine::Node*, bool flash, bool large) -> engine::Image* {
        // Recorded before the failure check, so a refused capture still appears in the list.
        calls.emplace_back(flash, large);
        if (fail)
            return nullptr;
        auto* image = new engine::Image();
        const int w = large ? 512 : 256;
        const int h = large ? 384 : 192;
        std::vector<unsigned char> pixels(static_cast<size_t>(w * h * 4), 128);
        image->initWithRawData(pixels.data(), static_cast<int>(pixels.size()), w, h, 8, false);
        // Owned by the caller, as the game's capture's are.
        return image;
    };
    struct Case {
        const char* what;
        bool previewNodes;
        bool failing;
        bool paused;
        int animations;
    } cases[] = {
        {"with the preview nodes", true, false, true, 1},
        {"without them the world still pauses", false, false, true, 0},
        {"a failed capture does nothing more", true, true, false, 0},
    };
    for (const Case& c : cases) {
        FakePublish publish;
        engine::Node* pictures = c.previewNodes ? publish.addPreviewNodes() : nullptr;
        calls.clear();
        fail = c.failing;
        world->playState().assignPaused(false);
        capturePublishPreview(publish, *world);
        // The large picture first: the normal one's flash would refuse a later capture.
        EXPECT_EQ(calls, (std::vector<std::pair<bool, bool>>{{false, true}, {true, false}})) << c.what;
        EXPECT_EQ(world->playState().paused(), c.paused) << c.what;
        EXPECT_EQ(publish.animations, c.animations) << c.what;
        if (pictures && !c.failing) {
            ASSERT_EQ(pictures->getChildCount(), 1u) << c.what;
            auto* sprite = static_cast<engine::Node*>(pictures->getChildren()->objectAtIndex(0));
            // Half of the frame's 200 × 150, so the picture is centred.
            EXPECT_EQ(sprite->getPosition().x, 100.0f);
            EXPECT_EQ(sprite->getPosition().y, 75.0f);
            // The 256 × 192 picture into the 200 × 150 frame: 200/256, times 0.83.
            EXPECT_NEAR(sprite->getScale(), 200.0f / 256.0f * 0.83f, 1e-4f);
        }
    }
    // Outside the capture step nothing is captured.
    FakePublish idle;
    // The animator still counts as idle here, so the missing capture step alone must prevent the
    // capture.
    idle.step = false;
    calls.clear();
    capturePublishPreview(idle, *world);
    EXPECT_TRUE(calls.empty());
}

// With the game's own capture, which refuses to capture while its flash shows: both pictures are
// taken, the normal one with the flash and the camera sound, the large one without, and the world
// pauses behind the preview.
TEST_F(GameHudGlTest, PublishPreviewWithTheGamesCaptureSoundsTheCameraOnce) {
    start();
    FakePublish publish;
    engine::Node* pictures = publish.addPreviewNodes();
    const int32_t before = soundsOf(134);
    capturePublishPreview(publish, *world);
    // Two pictures but one new sound: only the capture with the flash plays it.
    EXPECT_EQ(soundsOf(134), before + 1);
    ASSERT_NE(publish.normal, nullptr);
    ASSERT_NE(publish.large, nullptr);
    EXPECT_GT(publish.large->getWidth(), publish.normal->getWidth());
    EXPECT_EQ(pictures->getChildCount(), 1u);
    EXPECT_TRUE(world->playState().paused());
}

TEST_F(GameHudGlTest, ControllerHintAndCheckpointInfo) {
    start();
    world->setState(PlayState::Playing);
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::instance();
    struct Device {
        bool keyboard;
        const char* plist;
        const char* frame;
    } devices[] = {{true, "controller-keyboard-anim.plist", "keyboard-key.png"},
                   {false, "controller-pc-anim.plist", "pad-button.png"}};
    for (const Device& d : devices) {
        // Player 0's flag decides which sheet the controller hint uses.
        engine::keyboardInUseByPlayer()[0] = d.keyboard;
        hud()->showControllerHint();
        ASSERT_NE(hud()->controllerHint(), nullptr) << d.plist;
        EXPECT_EQ(hud()->hintPlist(), d.plist);
        EXPECT_EQ(hud()->controllerHint()->getTag(), 2147);
        EXPECT_EQ(hud()->controllerHint()->getZOrder(), 241);
        EXPECT_NE(frames->findFrame(d.frame), nullptr) << "the sheet is loaded while the hint shows";
        // The checkpoint info waits while the controller hint is up.
        hud()->showRestartCheckpointInfo();
        EXPECT_EQ(hud()->checkpointInfo(), nullptr);
        // A second request 4 s later keeps the hint 6 s from then: 10 s in all.
        advance(4000);
        hud()->showControllerHint();
        // This makes 9.9 s since the first request, well past that request's own 6 s, so the hint
        // is still up only because the second one restarted the time. The next 200 ms pass the 10
        // s mark.
        advance(5900);
        EXPECT_NE(hud()->controllerHint(), nullptr);
        advance(200);
        EXPECT_EQ(hud()->controllerHint(), nullptr) << d.plist;
        EXPECT_EQ(frames->findFrame(d.frame), nullptr) << "the sheet goes with the hint";
    }

    // The checkpoint info's picture follows the last input, not device 0.
    engine::keyboardInUseByPlayer()[0] = false;
    struct Info {
        bool keyboard;
        const char* frame;
    } infos[] = {{true, "UI Assets/controller-pc-r.png"}, {false, "UI Assets/controller-xbox-3.png"}};
    for (const Info& info : infos) {
        world->m_lastInputPlayer = 2;
        engine::keyboardInUseByPlayer()[2] = info.keyboard;
        hud()->showRestartCheckpointInfo();
        ASSERT_NE(hud()->checkpointInfo(), nullptr);
        auto* picture = dynamic_cast<engine::Sprite*>(hud()->checkpointInfo()->findChildByTag(1));
        ASSERT_NE(picture, nullptr);
        engine::SpriteFrame* want = frames->findFrame(info.frame);
        ASSERT_NE(want, nullptr);
        EXPECT_TRUE(picture->isFrameDisplayed(want)) << info.frame;
        // The checkpoint info has a shorter life than the controller hint and must be gone after
        // 3.1 s. The next pass needs that, as it asks for a new picture.
        advance(3100);
        EXPECT_EQ(hud()->checkpointInfo(), nullptr);
    }

    // During a replay the timeouts wait.
    hud()->showControllerHint();
    world->replay().setPlaying(true);
    // Longer than the hint's 6 s, so it would have gone without the replay.
    advance(7000);
    EXPECT_NE(hud()->controllerHint(), nullptr);
    world->replay().setPlaying(false);
    // About one frame is enough to remove the hint. Its time therefore ran on during the replay
    // and only the removal was held back; a stopped clock would have kept it up for seconds more.
    advance(17);
    EXPECT_EQ(hud()->controllerHint(), nullptr);
}

} // namespace
