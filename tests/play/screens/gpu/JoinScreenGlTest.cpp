// The HUD's join screen of multiplayer and co-op: where the panels go, how the frame's dashes are
// spread, and who joins how (touch, button 4, the right trigger), with the countdown or the co-op
// wait's end once everyone has joined.
#include "GameSceneFixture.h"

#include "engine/core/containers/Array.h"
#include "engine/core/containers/Set.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/text/LabelBMFont.h"
#include "services/localisation/Localisation.h"
#include "tests/support/FileText.h"

#include <string>
#include <vector>

namespace {

// Feeds the failure messages only; none of the checks depends on this text.
std::string describe(const engine::Rect& r) {
    return "(" + std::to_string(r.origin.x) + ", " + std::to_string(r.origin.y) + ", " +
           std::to_string(r.size.width) + ", " + std::to_string(r.size.height) + ")";
}

// Each case runs the layout for a list of player indices and compares the result by position, so
// the places follow the order of the list. With three players, the one without a partner on his
// side takes the whole half: {0, 1, 3} gives player 0 the left half, while 1 and 3 share the right
// one.
TEST(JoinPanelPlaces, ByTheNumberAndIndicesOfThePlayers) {
    // View and window of different sizes: centres and content follow the view, rectangles the window.
    const engine::Size view(1000.0f, 600.0f);
    const engine::Size window(800.0f, 500.0f);
    // The enumerators index the expected table below, so both must keep the same order. None picks
    // the all-zero entry of a single player.
    enum Where { TL, TR, BL, BR, LH, RH, None };
    struct Case {
        std::vector<int32_t> indices;
        std::vector<Where> places;
    } cases[] = {
        {{0, 1, 2, 3}, {TL, TR, BL, BR}},
        {{0, 1, 3}, {LH, TR, BR}},
        {{0, 1, 2}, {TL, RH, BL}},
        {{1, 2, 3}, {TR, LH, BR}},
        {{1, 3}, {LH, RH}},
        {{1, 2}, {RH, LH}},
        {{0, 2}, {LH, RH}},
        {{0, 1}, {LH, RH}},
        {{2}, {None}},
    };
    // For the top right, the centre is three quarters of the view (750 of 1000, 450 of 600), while
    // the rectangle starts at half the window (400 of 800, 250 of 500). The y axis points up, so
    // the top places have the larger y.
    const JoinPlace expected[] = {
        {{250, 450}, {500, 300}, engine::Rect(0, 250, 400, 250)},
        {{750, 450}, {500, 300}, engine::Rect(400, 250, 400, 250)},
        {{250, 150}, {500, 300}, engine::Rect(0, 0, 400, 250)},
        {{750, 150}, {500, 300}, engine::Rect(400, 0, 400, 250)},
        {{250, 300}, {500, 600}, engine::Rect(0, 0, 400, 500)},
        {{750, 300}, {500, 600}, engine::Rect(400, 0, 400, 500)},
        {{0, 0}, {0, 0}, engine::Rect()},
    };
    for (const Case& c : cases) {
        const std::vector<JoinPlace> places = joinPanelPlaces(c.indices, view, window);
        // Fatal on a mismatch, because the loop below uses the result's size to index the case's
        // own lists.
        ASSERT_EQ(places.size(), c.indices.size());
        for (size_t i = 0; i < places.size(); ++i) {
            const JoinPlace& want = expected[c.places[i]];
            const std::string what = "player " + std::to_string(c.indices[i]) + " of " +
                                     std::to_string(c.indices.size()) + " " + describe(places[i].rect);
            EXPECT_FLOAT_EQ(places[i].centre.x, want.centre.x) << what;
            EXPECT_FLOAT_EQ(places[i].centre.y, want.centre.y) << what;
            EXPECT_FLOAT_EQ(places[i].contentSize.width, want.contentSize.width) << what;
            EXPECT_FLOAT_EQ(places[i].contentSize.height, want.contentSize.height) << what;
            EXPECT_TRUE(places[i].rect.equals(want.rect)) << what;
        }
    }
}

TEST(JoinPanelDashes, EqualGapsOfAtLeastTen) {
    struct Case {
        float free;
        float dash;
        int32_t count;
    } cases[] = {
        {100.0f, 30.0f, 2}, {200.0f, 30.0f, 4}, {89.0f, 30.0f, 1}, {90.0f, 30.0f, 2}, {25.0f, 30.0f, 0}};
    for (const Case& c : cases) {
        const DashRun run = joinPanelDashes(c.free, c.dash);
        EXPECT_EQ(run.count, c.count) << c.free;
        EXPECT_GE(run.gap, 10.0f) << c.free;
        // The dashes and their count + 1 gaps must fill the free length completely. With no dash,
        // as for 25, the single gap is the whole length.
        EXPECT_NEAR(static_cast<float>(run.count) * c.dash + static_cast<float>(run.count + 1) * run.gap,
                    c.free, 1e-3f)
            << c.free;
    }
}

// Keeps each report as "name percent" in the order of the calls and drops the two flags, so a test
// can compare the whole list or just its size.
class RecordingAchievements : public AchievementSink {
public:
    void reportAchievementProgress(const std::string& name, int32_t percent, bool, bool) override {
        reports.push_back(name + " " + std::to_string(percent));
    }
    std::vector<std::string> reports;
};

// Starts a level with chosen players and offers the ways to join. A test reads the outcome from
// the HUD: a player's panel is gone once he has joined, and the countdown moves when the last one
// has.
class JoinScreenGlTest : public GameSceneFixture {
public:
    void TearDown() override {
        // Gives back the reference that new made in tap(). The touches live until here, so nothing
        // dispatched during the test is left with a dead one.
        for (engine::Touch* touch : touches)
            touch->release();
        // The configuration is a single shared instance, so a key bound by one test would
        // otherwise carry over into the next.
        DesktopConfig::instance()->resetKeys();
        GameSceneFixture::TearDown();
    }

    // The level in the mode with players of these indices (on no device); the input players map
    // to the players as given; then the reset that builds the join screen.
    void join(std::vector<int32_t> indices, int32_t mode, std::array<int32_t, 4> map) {
        start();
        // An avatar of -1 leaves that index without a player; the listed indices get avatar 0.
        int32_t avatars[4] = {-1, -1, -1, -1};
        const int32_t none[4] = {-1, -1, -1, -1};
        for (int32_t index : indices)
            avatars[index] = 0;
        world->setupPlayers(avatars, none, none);
        world->levelInfo()->setMode(gameModeFrom(mode));
        // Marks a fresh entry into the level. The checkpoint test clears this flag to get a start
        // without panels.
        world->m_levelEntry = true;
        // A start value that the tests can tell from both outcomes: it stays 4 while someone is
        // missing, then becomes 3 in multiplayer or 0 in co-op.
        world->playState().setCountdown(4.0f);
        world->setState(PlayState::Ready);
        // Set before the reset below, since that reset already makes the first report.
        world->m_achievements = &achievements;
        // The position is the input player and the value the player he steers, with -1 for nobody.
        // In {0, 1, 3, -1}, input player 2 steers the player with index 3.
        inputPlayerMap = map;
        hud()->onWorldReset(false);
    }
    Player* player(int32_t index) { return world->playerByIndex(index); }
    // Null means that the player has no panel, either because he has joined or because none was
    // built, so tests first check that a panel exists or rely on another check for it.
    engine::Node* panel(int32_t index) {
        auto found = hud()->joinPanels().find(player(index));
        return found == hud()->joinPanels().end() ? nullptr : found->second.node;
    }
    // A tap at a point in GL coordinates (the window is 240 × 160).
    void tap(float x, float y) {
        auto* touch = new engine::Touch();
        touches.push_back(touch);
        // The id is the count after the push, so the taps of a test get 1, 2 and so on and never
        // share one. Touch positions count y from the top, hence the flip by the window's height.
        touch->setTouchInfo(static_cast<int32_t>(touches.size()), x, 160.0f - y);
        engine::Set set;
        set.addObject(touch);
        // Began and Ended go out with the same touch at the same point, which makes a complete tap
        // without movement.
        director()->getTouchDispatcher()->dispatchTouches(&set, nullptr, engine::TouchDispatcher::Began);
        director()->getTouchDispatcher()->dispatchTouches(&set, nullptr, engine::TouchDispatcher::Ended);
    }
    // Counts every start of this sound since the backend began recording, so the number grows over
    // a test and is not reset between steps.
    int32_t soundsOf(int32_t id) {
        int32_t n = 0;
        for (const platform::VoiceStart& start : sound->backend->starts)
            n += start.projectId == id ? 1 : 0;
        return n;
    }

    RecordingAchievements achievements;
    std::vector<engine::Touch*> touches;
};

// The window is 240 by 160. Player 0 is alone on the left, so he gets the half of 120 by 160 with
// its centre at (60, 80); player 3 gets the lower right quarter.
TEST_F(JoinScreenGlTest, PanelsSitInTheirPlacesAndSetTheScreenRectangles) {
    join({0, 1, 3}, 1, {0, 1, 3, -1});
    ASSERT_NE(panel(0), nullptr);
    EXPECT_EQ(panel(0)->getParent(), hud());
    EXPECT_FLOAT_EQ(panel(0)->getPosition().x, 60.0f);
    EXPECT_FLOAT_EQ(panel(0)->getPosition().y, 80.0f);
    EXPECT_TRUE(player(0)->screenRect.equals(engine::Rect(0, 0, 120, 160)));
    EXPECT_TRUE(player(3)->screenRect.equals(engine::Rect(120, 0, 120, 80)));
    EXPECT_NE(panel(3)->findChildByTag(10), nullptr) << "the text node";
}

TEST_F(JoinScreenGlTest, OnePlayerGetsNoPanelAndTheEmptyRectangle) {
    join({2}, 1, {2, -1, -1, -1});
    // join() has already run one reset. The rectangle gets a non-empty value here so that the
    // second reset has something to clear, and the check below cannot pass on a leftover.
    player(2)->screenRect = engine::Rect(1, 2, 3, 4);
    hud()->onWorldReset(false);
    EXPECT_TRUE(hud()->joinPanels().empty());
    EXPECT_TRUE(player(2)->screenRect.equals(engine::Rect()));
}

TEST_F(JoinScreenGlTest, DevicePlayersJoinByButtonTouchPlayersByTouch) {
    // Player 0 is steered by input player 0; player 1 by touch (no input player maps to him).
    join({0, 1}, 1, {0, -1, -1, -1});
    // This point lies in the left half, on player 0's own panel, so only his being steered by an
    // input player can keep him from joining.
    tap(60.0f, 80.0f);
    EXPECT_NE(panel(0), nullptr) << "a device player cannot join by touch";
    for (int32_t input = 1; input < 4; ++input)
        hud()->onButtonDown(input, engine::PadButton::A);
    // Input player 4 lies past the end of the four-entry map, so this press must be ignored
    // without finding a player there.
    hud()->onButtonDown(4, engine::PadButton::A);
    EXPECT_NE(panel(1), nullptr) << "a touch player cannot join by button";

    hud()->onButtonDown(0, engine::PadButton::A);
    EXPECT_EQ(panel(0), nullptr);
    EXPECT_EQ(soundsOf(122), 1);
    // A player who has joined is kept in this set while others are still missing.
    EXPECT_EQ(hud()->joinedPlayers().count(player(0)), 1u);
    EXPECT_FLOAT_EQ(world->playState().countdown(), 4.0f) << "one of two has joined";

    tap(180.0f, 80.0f);
    EXPECT_EQ(panel(1), nullptr);
    EXPECT_EQ(soundsOf(123), 1);
    EXPECT_FLOAT_EQ(world->playState().countdown(), 3.0f) << "the second join starts the countdown";
    EXPECT_EQ(hud()->countdownLabel()->getText(), "3");
    // Once everyone has joined, the set is emptied, so the next join screen starts with nobody in
    // it.
    EXPECT_TRUE(hud()->joinedPlayers().empty());
}

TEST_F(JoinScreenGlTest, TheRightTriggerJoinsBeyondHalf) {
    join({0, 1}, 2, {0, 1, -1, -1});
    // Exactly 0.5 is not enough: the limit itself does not join, 0.6 does. Axis 8 is the right
    // trigger, axis 9 the left one.
    hud()->onAxisMoved(1, 8, 0.5f, 0.0f);
    EXPECT_NE(panel(1), nullptr);
    hud()->onAxisMoved(1, 9, 0.9f, 0.0f);
    EXPECT_NE(panel(1), nullptr) << "the left trigger does not join";
    hud()->onAxisMoved(1, 8, 0.6f, 0.0f);
    EXPECT_EQ(panel(1), nullptr);
    hud()->onButtonDown(0, engine::PadButton::A);
    // The same last join that takes the multiplayer countdown from 4 to 3 takes it straight to 0
    // here, and the label leaves the scene with it.
    EXPECT_FLOAT_EQ(world->playState().countdown(), 0.0f) << "in co-op the wait ends at once";
    EXPECT_EQ(hud()->countdownLabel()->getParent(), nullptr);
}

TEST_F(JoinScreenGlTest, ATouchOnThePanelOfAPlayerWithADeviceDoesNotJoinHim) {
    join({0, 1}, 1, {-1, -1, -1, -1});
    // No input player maps to either player, so the device id alone marks player 1 as one who
    // cannot join by touch. Player 0 has none, and his tap at the end shows that touches do
    // arrive.
    player(1)->deviceId = 3;
    tap(180.0f, 80.0f);
    EXPECT_NE(panel(1), nullptr);
    tap(60.0f, 80.0f);
    EXPECT_EQ(panel(0), nullptr);
}

TEST_F(JoinScreenGlTest, AResetAfterOneJoinedRebuildsOnlyTheOthersPanel) {
    join({0, 1}, 1, {0, 1, -1, -1});
    hud()->onButtonDown(1, engine::PadButton::A);
    // The reset comes between the two joins. Player 1 must stay joined across it, or the last
    // press below would leave him missing and the countdown at 4.
    hud()->onWorldReset(false);
    EXPECT_EQ(panel(1), nullptr);
    ASSERT_NE(panel(0), nullptr);
    EXPECT_EQ(panel(0)->getParent(), hud());
    hud()->onButtonDown(0, engine::PadButton::A);
    EXPECT_FLOAT_EQ(world->playState().countdown(), 3.0f);
}

TEST_F(JoinScreenGlTest, NothingJoinsWhileAnOverlayIsOpen) {
    join({0, 1}, 1, {0, -1, -1, -1});
    // Both ways to join are tried under each overlay: the button for player 0 and the touch for
    // player 1.
    for (int32_t tag : {4, 17, 23, 18}) {
        scene->addChildWithZAndTag(StandInOverlay::create("Overlay"), 3, tag);
        hud()->onButtonDown(0, engine::PadButton::A);
        tap(180.0f, 80.0f);
        EXPECT_NE(panel(0), nullptr) << tag;
        EXPECT_NE(panel(1), nullptr) << tag;
        // Removed before the next round, so each tag has to block the joins on its own.
        scene->removeChildByTagWithCleanup(tag, true);
    }
}

TEST_F(JoinScreenGlTest, EditorTestPlayShowsNoPanelsButSetsTheRectangles) {
    join({0, 1}, 1, {0, 1, -1, -1});
    // Reports test play as the editor's mode, which is what the HUD created below is told about
    // its surroundings.
    class Editor : public EditorHud {
    public:
        EditorMode mode() const override { return EditorMode::TestPlay; }
        int32_t hudMode() const override { return 0; }
        EditorPublishPreview* publishLayer() override { return nullptr; }
    } editor;
    // A second HUD on the same world, since the fixture's own one was created without this editor.
    GameHudLayer* test = GameHudLayer::create(world, &editor);
    scene->addChildWithZAndTag(test, 2, 99);
    // join() has already set this rectangle through the other HUD. Emptying it makes sure that the
    // value checked below comes from the new HUD's reset.
    player(1)->screenRect = engine::Rect();
    test->onWorldReset(false);
    EXPECT_TRUE(test->joinPanels().empty());
    EXPECT_TRUE(player(1)->screenRect.equals(engine::Rect(120, 0, 120, 160)));
}

// The join prompt names each player's jump key as the options' key list does ("Up arrow" for the
// configuration's "up"), on the small key picture when that name is one character.
TEST_F(JoinScreenGlTest, TheJoinPromptNamesTheJumpKeyAsTheKeyListDoes) {
    // Shown and hidden are the tags of the two key pictures: 0 is the large one, 1 the small one
    // for names of one character. Player 0's default is an arrow key with a long name, so he gets
    // picture 0, and binding "w" switches him to picture 1.
    struct Case {
        int32_t player;
        const char* key; // null: the default binding
        int32_t shown;
        int32_t hidden;
    } cases[] = {{0, nullptr, 0, 1}, {1, nullptr, 1, 0}, {2, nullptr, 1, 0},
                 {3, nullptr, 1, 0}, {0, "space", 0, 1}, {0, "w", 1, 0}};
    const std::string texts = readFileText(std::string(QUILLOW_SAMPLE_DATA) + "/lang.json");
    ASSERT_TRUE(loadLocalizations(texts.data(), texts.size()));
    // Unloads the texts at the end of the scope, also when a fatal check leaves the test early, so
    // that later tests do not see them.
    struct Unload {
        ~Unload() { resetLocalizations(); }
    } unload;
    join({0, 1, 2, 3}, 1, {0, 1, 2, 3});
    for (const Case& c : cases) {
        // Each case starts from the default bindings; otherwise the "space" bound in one case
        // would still hold in the next.
        DesktopConfig::instance()->resetKeys();
        // Each player has five actions in a row and the jump is the second of them: for player 2
        // this is 5 * 2 + 1 = 11.
        const int32_t action = 5 * c.player + 1;
        if (c.key) {
            int32_t group = 0;
            engine::PadButton button = engine::PadButton::Up;
            ASSERT_TRUE(DesktopConfig::instance()->setKeyForAction(action, c.key, group, button));
        }
        const std::string configName = DesktopConfig::instance()->keyNameForAction(action);
        const std::string listed = localizedText(configName);
        SCOPED_TRACE(configName);
        // The panel is built directly on a bare node of half the window's size, so a case sees the
        // new binding without another reset.
        engine::Node* node = engine::Node::create();
        node->setContentSize(engine::Size(120.0f, 160.0f));
        hud()->buildJoinPanel(node, player(c.player));
        engine::Node* text = node->findChildByTag(10);
        ASSERT_NE(text, nullptr);
        engine::Node* keys = nullptr;
        // The key picture is the text node's child that is not one of the outlined label's copies.
        for (engine::Object* child : *text->getChildren())
            if (!dynamic_cast<engine::LabelBMFont*>(child))
                keys = static_cast<engine::Node*>(child);
        ASSERT_NE(keys, nullptr);
        EXPECT_TRUE(keys->findChildByTag(c.shown)->isVisible());
        EXPECT_FALSE(keys->findChildByTag(c.hidden)->isVisible());
        auto* label = dynamic_cast<engine::LabelBMFont*>(
            keys->findChildByTag(c.shown)->getChildren()->objectAtIndex(0));
        ASSERT_NE(label, nullptr);
        // If the lookup merely gave back the configuration's name, the comparison below would pass
        // with an untranslated label; this check rules that out.
        EXPECT_NE(listed, configName) << "the key list's own name, not the configuration's";
        EXPECT_EQ(label->getText(), listed);
    }
}

TEST_F(JoinScreenGlTest, NotAloneOncePerResetOutsideTheEditorAndNeverInAReplay) {
    // This reset makes the first report and the next one the second. From then on the size must
    // stay at 2.
    join({0, 1}, 1, {0, 1, -1, -1});
    EXPECT_EQ(achievements.reports, std::vector<std::string>{"not_alone 100"});
    hud()->onWorldReset(false);
    EXPECT_EQ(achievements.reports.size(), 2u);
    world->replay().setPlaying(true);
    hud()->onWorldReset(false);
    EXPECT_EQ(achievements.reports.size(), 2u);
    // Playback is switched off again before the editor flag goes on, so each condition is shown to
    // suppress the report by itself.
    world->replay().setPlaying(false);
    world->m_editor = true;
    hud()->onWorldReset(false);
    EXPECT_EQ(achievements.reports.size(), 2u);
    world->m_editor = false;
}

TEST_F(JoinScreenGlTest, ACoopAttemptResumedAtACheckpointStartsWithoutPanels) {
    join({0, 1}, 2, {0, 1, -1, -1});
    ASSERT_EQ(hud()->joinPanels().size(), 2u) << "a fresh co-op start shows them";
    world->m_levelEntry = false;
    world->checkpoints().setIndex(1);
    // The same two players had panels a moment ago, so this reset must take those down as well as
    // build no new ones, and it also ends the wait.
    hud()->onWorldReset(true);
    EXPECT_TRUE(hud()->joinPanels().empty());
    EXPECT_FLOAT_EQ(world->playState().countdown(), 0.0f);
}

TEST_F(JoinScreenGlTest, DevicePlayersTextsPulseInStep) {
    join({0, 1}, 1, {0, 1, -1, -1});
    engine::Node* first = panel(0)->findChildByTag(10);
    engine::Node* second = panel(1)->findChildByTag(10);
    // Twenty frames make a third of a second, enough for the scale to have left 1. The comparison
    // below then shows a shared phase and not two texts that have not begun to move.
    for (int i = 0; i < 20; ++i)
        hud()->update(1.0f / 60.0f);
    EXPECT_NE(first->getScale(), 1.0f);
    EXPECT_FLOAT_EQ(first->getScale(), second->getScale());
}

} // namespace
