// Level 1 of the story reached as a player reaches it, through the menus or, on a first start,
// through the intro, and played on screen in the whole program: the fly and right keys fly the
// creature for twenty seconds of game time while a picture a second shows it where the world puts
// it; it falls, and the attempt starts again at its checkpoint; the input that finished the level in
// qsim (its committed recording) is played again, tick by tick, on the player's keys, and the level
// ends by itself; the level-end map shows, level 2 starts, and the save records level 1 as completed.
#include "engine/scene/director/Director.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/transitions/TransitionScene.h"
#include "game/objects/core/GameObject.h"
#include "game/world/core/World.h"
#include "game/world/sim/InputRecording.h"
#include "menus/front/MainMenuScene.h"
#include "menus/packs/LevelPackScene.h"
#include "menus/packs/LevelSelectScene.h"
#include "menus/pause/PauseMenuLayer.h"
#include "platform/MessageBox.h"
#include "play/router/LoadingScene.h"
#include "play/screens/GameHudLayer.h"
#include "play/screens/GameScene.h"
#include "play/screens/LevelEndOverlay.h"
#include "play/screens/MenuScene.h"
#include "services/config/DesktopConfig.h"
#include "tests/app/gpu/MenuRoadFixture.h"
#include "tests/app/gpu/RecordedKeys.h"
#include "tests/app/gpu/RunningScreens.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

const PauseMenuLayer* roadPauseMenu() {
    return running::overlay<PauseMenuLayer>(4);
}

// The pause menu's focused item's tag, -1 for none.
int roadFocus() {
    const PauseMenuLayer* menu = roadPauseMenu();
    const auto* item = menu ? menu->item(menu->focusedItem()) : nullptr;
    return item ? item->tag : -1;
}

template <typename SceneType> bool roadRuns() {
    return dynamic_cast<const SceneType*>(programview::scene()) != nullptr;
}

// Player 1's key of a key action (1 fly, 3 right).
int32_t roadKeyOf(int32_t action) {
    int32_t scancode = 0;
    programview::config().keyCodeForAction(action, scancode);
    return scancode;
}

// Player 1's first creature, null while he has none.
const q::GameObject* roadCreature(const World& world) {
    if (world.m_activePlayers.empty() || world.m_activePlayers.front()->avatars.empty())
        return nullptr;
    return world.m_activePlayers.front()->avatars.front();
}

const uint8_t* roadPixel(const golden::Image& image, int x, int y) {
    return &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
}

int roadDifference(const uint8_t* a, const uint8_t* b) {
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

// Where the middle of the creature's body is drawn in a picture of the screen, from its sprite's
// place in the scene; x < 0 without a creature or a sprite.
engine::Point roadCreatureOnScreen(const World& world, const golden::Image& picture) {
    const q::GameObject* avatar = roadCreature(world);
    const engine::Sprite* body = avatar ? avatar->sprite() : nullptr;
    if (!body || picture.width == 0)
        return {-1.0f, -1.0f};
    const engine::Size size = body->getContentSize();
    const engine::Point gl = programview::toWorld(*body, engine::Point(size.width / 2, size.height / 2));
    const engine::Size window = programview::director().getWindowSize();
    return {gl.x * picture.width / window.width, picture.height - gl.y * picture.height / window.height};
}

// How many pixels of a square of 31 around the point stand out of the background: each differs
// from both pixels of its row 60 to the left and 60 to the right, where the creature is not. The
// sky runs along the rows, so a square of sky or of plain ground has none; the creature's body has
// about 250 on a screen of 640 × 360.
int roadStandingOut(const golden::Image& image, engine::Point at) {
    const int cx = static_cast<int>(at.x);
    const int cy = static_cast<int>(at.y);
    int count = 0;
    for (int y = cy - 15; y <= cy + 15; ++y) {
        for (int x = cx - 15; x <= cx + 15; ++x) {
            if (y < 0 || y >= image.height || x - 60 < 0 || x + 60 >= image.width)
                continue;
            const uint8_t* p = roadPixel(image, x, y);
            count += roadDifference(p, roadPixel(image, x - 60, y)) > 40 &&
                             roadDifference(p, roadPixel(image, x + 60, y)) > 40
                         ? 1
                         : 0;
        }
    }
    return count;
}

constexpr int kCreatureShows = 150;

// What the road through level 1 showed.
struct RoadSeen {
    // Per picture of the flight: where the creature was and how many pixels stood out there; and
    // where it was let go.
    std::vector<std::string> notes;
    int pictures = 0;
    int missing = 0; // pictures of the flight without the creature
    PlayState stateAfterFlight = PlayState::None;
    int32_t checkpointAfterFlight = -1;
    std::vector<PlayState> deathStates; // the world's states from the death on, each change once
    int32_t restartCheckpoint = -1;
    int backAfterRestart = -1; // the creature's standing-out pixels after the restart
    int32_t newAttemptTick = -1;
    int32_t newAttemptCheckpoint = -1;
    bool recordingRead = false;
    int32_t endTick = -1;             // the tick the creature arrived at (state 9)
    std::vector<PlayState> endStates; // the world's states from the arrival on
    bool mapShown = false;
    int32_t nextLevel = 0;
    bool completedInSave = false;
};

class MenuLevelRoadGlTest : public MenuRoadFixture {
protected:
    MenuLevelRoadGlTest() : MenuRoadFixture(640, 360) {}
    static constexpr int32_t kSpace = 44;

    void SetUp() override {
        MenuRoadFixture::SetUp();
        if (HasFatalFailure())
            return;
        // A fresh user folder whose save has only the intro seen.
        SaveData data;
        data.global.introShown = 1;
        writeSave(data);
        // This road runs for a minute of game time.
        drawWithoutBloom();
    }

    // A step run every frame until `until` frames have passed: `each` gets the frame's number.
    Step everyFrame(const std::string& what, int until, std::function<void(int)> each) {
        auto frame = std::make_shared<int>(0);
        return {what,
                [frame, until, each] {
                    each(*frame);
                    return ++*frame >= until;
                },
                [] {}};
    }

    // Level 1 from its start screen: the steps of a player's road through it to level 2.
    std::vector<Step> levelOneRoad(RoadSeen& seen) {
        const int32_t fly = roadKeyOf(1);
        const int32_t right = roadKeyOf(3);
        // The keys as the flight holds them.
        auto held = std::make_shared<std::pair<bool, bool>>(false, false);
        auto hold = [held, fly, right](bool flying, bool rightwards) {
            if (flying != held->first)
                key(fly, flying);
            if (rightwards != held->second)
                key(right, rightwards);
            *held = {flying, rightwards};
        };
        const InputRecording recording = recordedkeys::read("level1-finish.qrec");
        seen.recordingRead = recording.players == 1 && !recording.stream.empty();
        // A world's state changes as they come, into a list.
        auto noteState = [](std::vector<PlayState>& states) {
            const PlayState state =
                running::world() ? running::world()->playState().state() : PlayState::None;
            if (states.empty() || states.back() != state)
                states.push_back(state);
        };
        std::vector<Step> steps{
            {"level 1 waits for the first press",
             [] {
                 const World* world = running::world();
                 return world && world->levelId() == 1 && world->playState().state() == PlayState::Ready &&
                        !world->playState().paused();
             },
             [hold] { hold(true, false); }},
            {"the first press starts play",
             [] { return running::world()->playState().state() == PlayState::Playing; }, [] {}},
            // Twenty seconds of flight at about three and a half metres, not far ahead of the
            // kill line; a picture each second.
            everyFrame("flight", 20 * 60,
                       [this, &seen, hold](int frame) {
                           const World& world = *running::world();
                           const q::GameObject* avatar = roadCreature(world);
                           if (avatar && avatar->body()) {
                               const b2Vec2 at = avatar->body()->GetPosition();
                               const float sinking = avatar->body()->GetLinearVelocity().y;
                               const float wall = world.m_screenWall->position().x;
                               hold(at.y < 3.5f || (at.y < 4.5f && sinking < -1.0f), at.x < wall + 6.0f);
                           }
                           if (frame % 60 != 59)
                               return;
                           const golden::Image picture =
                               screenshot("flight-" + std::to_string(frame / 60 + 1));
                           const engine::Point at = roadCreatureOnScreen(world, picture);
                           const int out = at.x < 0.0f ? 0 : roadStandingOut(picture, at);
                           std::ostringstream note;
                           note << "second " << frame / 60 + 1 << ": at " << at.x << ", " << at.y << ", "
                                << out << " pixels stand out";
                           seen.notes.push_back(note.str());
                           ++seen.pictures;
                           seen.missing += out < kCreatureShows ? 1 : 0;
                       }),
            {"let go", [] { return true; },
             [&seen, hold] {
                 const World& world = *running::world();
                 seen.stateAfterFlight = world.playState().state();
                 seen.checkpointAfterFlight = world.checkpoints().index();
                 std::ostringstream note;
                 note << "let go at " << (roadCreature(world) ? roadCreature(world)->position().x : -1.0f)
                      << ", the kill line at " << world.m_screenWall->position().x;
                 seen.notes.push_back(note.str());
                 hold(false, false);
             }},
            // Without flying the creature falls out of the band the level is played in.
            {"the death, the fade and the restart",
             [&seen, noteState] {
                 noteState(seen.deathStates);
                 const auto& states = seen.deathStates;
                 return states.size() >= 3 && states.back() == PlayState::Ready;
             },
             [&seen] { seen.restartCheckpoint = running::world()->checkpoints().index(); }},
            wait("settled", 0.5f),
            {"the creature is back", [] { return true; },
             [this, &seen] {
                 const golden::Image picture = screenshot("restarted");
                 const engine::Point at = roadCreatureOnScreen(*running::world(), picture);
                 seen.backAfterRestart = at.x < 0.0f ? 0 : roadStandingOut(picture, at);
             }},
            // The recording starts at the level's start: the pause menu's restart of the level,
            // left of the restart from the checkpoint in the menu's row, begins a new attempt.
            press("escape", kEscape),
            lift(kEscape),
            {"the pause menu is in", [] { return roadPauseMenu() && !roadPauseMenu()->locked; },
             [] { key(kLeft, true); }},
            lift(kLeft),
            {"on the restart of the level",
             [] {
                 if (roadFocus() == 4) {
                     key(kLeft, true);
                     key(kLeft, false);
                 }
                 return roadFocus() == 3;
             },
             [] { key(kEnter, true); }},
            lift(kEnter),
            {"a new attempt",
             [] { return !roadPauseMenu() && running::world()->playState().state() == PlayState::Ready; },
             [&seen] {
                 seen.newAttemptTick = running::world()->m_tick;
                 seen.newAttemptCheckpoint = running::world()->checkpoints().index();
             }},
        };
        // The recorded input, tick by tick, pressed and released on player 1's keys.
        for (Step& step :
             recordedkeys::playToTheEnd(recording, [&seen] { seen.endTick = running::world()->m_tick; }))
            steps.push_back(std::move(step));
        const std::vector<Step> end{
            {"the level ends by itself",
             [&seen, noteState] {
                 noteState(seen.endStates);
                 return !seen.endStates.empty() && seen.endStates.back() == PlayState::Finished;
             },
             [] {}},
            {"the map",
             [] {
                 auto* overlay = running::hud()
                                     ? dynamic_cast<const LevelEndOverlay*>(running::hud()->levelEndOverlay())
                                     : nullptr;
                 return overlay && overlay->showsMap() && overlay->elapsed() >= 3.0f;
             },
             [this, &seen] {
                 // The map's rings of dots on black, where the level was.
                 const golden::Image map = screenshot("map");
                 int dark = 0;
                 int lit = 0;
                 for (size_t at = 0; at + 2 < map.rgb.size(); at += 3) {
                     const int sum = map.rgb[at] + map.rgb[at + 1] + map.rgb[at + 2];
                     dark += sum < 30 ? 1 : 0;
                     lit += sum > 300 ? 1 : 0;
                 }
                 const int all = map.width * map.height;
                 seen.mapShown = all > 0 && dark > all * 9 / 10 && lit >= 20;
             }},
            {"level 2", [] { return running::world() && running::world()->levelId() != 1; },
             [this, &seen] {
                 seen.nextLevel = running::world()->levelId();
                 SaveData data;
                 seen.completedInSave = readSave(data) && data.levels.count(1) != 0 &&
                                        (data.levels.at(1).flags & levelCompleted) != 0;
             }},
        };
        steps.insert(steps.end(), end.begin(), end.end());
        return steps;
    }

    static void expectTheRoad(const RoadSeen& seen) {
        for (const std::string& line : seen.notes)
            std::printf("%s\n", line.c_str());
        ASSERT_TRUE(seen.recordingRead);
        EXPECT_EQ(seen.pictures, 20);
        EXPECT_EQ(seen.missing, 0);
        EXPECT_EQ(seen.stateAfterFlight, PlayState::Playing)
            << "the creature flew for the whole twenty seconds";
        EXPECT_EQ(seen.checkpointAfterFlight, 1) << "the flight passes the first middle checkpoint";
        EXPECT_EQ(seen.deathStates, (std::vector<PlayState>{PlayState::Playing, PlayState::Dying,
                                                            PlayState::RestartFade, PlayState::Ready}));
        EXPECT_EQ(seen.restartCheckpoint, 1) << "the restart is at the checkpoint the flight passed";
        EXPECT_GE(seen.backAfterRestart, kCreatureShows);
        EXPECT_EQ(seen.newAttemptTick, 0);
        EXPECT_EQ(seen.newAttemptCheckpoint, 0);
        EXPECT_GT(seen.endTick, 0);
        EXPECT_EQ(seen.endStates, (std::vector<PlayState>{PlayState::Done, PlayState::Finished}));
        EXPECT_TRUE(seen.mapShown);
        EXPECT_EQ(seen.nextLevel, 2);
        EXPECT_TRUE(seen.completedInSave);
    }
};

TEST_F(MenuLevelRoadGlTest, TheStoryButtonThePackAndTheLevelSelectionPlayLevelOneToItsEnd) {
    RoadSeen seen;
    std::vector<Step> steps{
        {"main menu", [] { return roadRuns<MainMenuScene>(); }, [] { key(kEnter, true); }},
        lift(kEnter),
        wait("the packs slid in", 0.6f),
        {"level packs", [] { return roadRuns<LevelPackScene>(); }, [] { key(kEnter, true); }},
        lift(kEnter),
        wait("the levels slid in", 0.6f),
        {"level selection", [] { return roadRuns<LevelSelectScene>(); }, [] { key(kEnter, true); }},
        lift(kEnter),
    };
    const std::vector<Step> road = levelOneRoad(seen);
    steps.insert(steps.end(), road.begin(), road.end());
    EXPECT_EQ(run(steps, true), 0);
    EXPECT_EQ(driver->done.size(), steps.size()) << "stopped after " << driver->reached();
    expectTheRoad(seen);
}

// What a first start finds in the user folder: a save written fresh (nothing played, the intro not
// seen), no save at all, or a save whose checksums fail (the sample save with one flag flipped), which
// the program keeps as a numbered copy, says so in one box and replaces with a new save.
enum class FirstSave { Fresh, Missing, Damaged };

struct FirstStart {
    const char* name;
    FirstSave save;
};

void PrintTo(const FirstStart& start, std::ostream* out) {
    *out << start.name;
}

class IntroRoadGlTest : public MenuLevelRoadGlTest, public ::testing::WithParamInterface<FirstStart> {};

// What the road saw of the intro and of the way from it into level 1.
struct IntroSeen {
    int32_t level = 0;
    golden::Image night;
    bool endedByThePresses = false;
    bool slowReveal = false;
    bool pausedAtTheSwitch = false;
    bool pausedAfterOneAndAHalf = false;
    bool runningAfterTwoAndAHalf = false;
};

// Each start plays the intro, level 190 at night; three presses of the fly button (Space on the menu
// keys) cut it short, level 1 comes in through the slow reveal, paused until two seconds after the
// switch, and is played to its end as from the menus; the save the next start reads has it completed.
TEST_P(IntroRoadGlTest, TheIntroCutShortLeadsIntoLevelOnePlayedToItsEndAndSaved) {
    const std::filesystem::path data = folder / "Quillow" / "data";
    const std::string damaged = std::string(QUILLOW_FIXTURES) + "/save/damaged.bin";
    switch (GetParam().save) {
    case FirstSave::Fresh:
        writeSave(SaveData{});
        break;
    case FirstSave::Missing:
        std::filesystem::remove(data / "save_1.bin");
        break;
    case FirstSave::Damaged:
        std::filesystem::copy_file(damaged, data / "save_1.bin",
                                   std::filesystem::copy_options::overwrite_existing);
        break;
    }
    std::vector<std::string> boxes;
    platform::setMessageBoxRecorder([&boxes](const char* title, const char* message) {
        boxes.push_back(std::string(title) + ": " + message);
    });
    IntroSeen intro;
    const World* level = nullptr;
    std::vector<Step> steps{{"intro",
                             [] {
                                 auto* scene = dynamic_cast<const MenuScene*>(programview::scene());
                                 return scene && scene->world()->m_tick >= 150;
                             },
                             [this, &intro] {
                                 intro.level =
                                     dynamic_cast<const MenuScene*>(programview::scene())->world()->levelId();
                                 intro.night = screenshot("intro-190");
                             }}};
    for (int count = 0; count < 3; ++count) {
        steps.push_back(press("fly", kSpace));
        steps.push_back(wait("held", 0.05f));
        steps.push_back({"released", [] { return true; },
                         [&intro] {
                             key(kSpace, false);
                             // Finishing before its natural end: the presses cut it short. The fade
                             // to the level holds the intro as its scene going out.
                             const engine::Scene* running = programview::scene();
                             const auto* fade = dynamic_cast<const engine::TransitionScene*>(running);
                             const auto* scene =
                                 dynamic_cast<const MenuScene*>(fade ? fade->getOutScene() : running);
                             if (scene && scene->finishing() && scene->world()->m_tick < 720)
                                 intro.endedByThePresses = true;
                         }});
    }
    steps.push_back(
        {"skipped", [] { return dynamic_cast<const MenuScene*>(programview::scene()) == nullptr; }, [] {}});
    steps.push_back(
        {"loading", [] { return dynamic_cast<const LoadingScene*>(programview::scene()) != nullptr; },
         [&intro] {
             intro.slowReveal = dynamic_cast<const LoadingScene*>(programview::scene())->slowReveal();
         }});
    // The loading scene hands its world over to the level's scene as the fade starts.
    steps.push_back({"switch",
                     [] { return dynamic_cast<const LoadingScene*>(programview::scene()) == nullptr; },
                     [&intro, &level] {
                         level = programview::world();
                         intro.pausedAtTheSwitch = level && level->playState().paused();
                     }});
    steps.push_back(wait("1.5 s", 1.5f));
    steps.push_back(
        {"still paused", [] { return true; },
         [&intro, &level] { intro.pausedAfterOneAndAHalf = level && level->playState().paused(); }});
    steps.push_back(wait("2.5 s", 1.0f));
    steps.push_back(
        {"running", [] { return true; },
         [&intro, &level] { intro.runningAfterTwoAndAHalf = level && !level->playState().paused(); }});
    RoadSeen seen;
    const std::vector<Step> road = levelOneRoad(seen);
    steps.insert(steps.end(), road.begin(), road.end());
    EXPECT_EQ(run(steps, true), 0);
    platform::setMessageBoxRecorder(nullptr);
    EXPECT_EQ(driver->done.size(), steps.size()) << "stopped after " << driver->reached();

    EXPECT_EQ(intro.level, 190);
    ASSERT_GT(intro.night.width, 0);
    // Night: the middle of the screen is dark and blue rather than the dawn's warm sky.
    const uint8_t* middle = roadPixel(intro.night, intro.night.width / 2, intro.night.height / 2);
    EXPECT_LT(middle[0], 100);
    EXPECT_LE(middle[0], middle[2]);
    EXPECT_TRUE(intro.endedByThePresses);
    EXPECT_TRUE(intro.slowReveal);
    EXPECT_TRUE(intro.pausedAtTheSwitch);
    EXPECT_TRUE(intro.pausedAfterOneAndAHalf);
    EXPECT_TRUE(intro.runningAfterTwoAndAHalf);
    expectTheRoad(seen);

    if (GetParam().save == FirstSave::Damaged) {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("save_1.bin.damaged-1"), std::string::npos) << boxes[0];
        std::ifstream kept(data / "save_1.bin.damaged-1", std::ios::binary);
        std::ifstream original(damaged, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}),
                  std::string(std::istreambuf_iterator<char>(original), {}));
        EXPECT_FALSE(std::filesystem::exists(data / "save_1.bin.damaged-2"));
    } else {
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        EXPECT_FALSE(std::filesystem::exists(data / "save_1.bin.damaged-1"));
    }
    // What the next start reads: whole, with level 1 completed.
    SaveData next;
    ASSERT_TRUE(readSave(next));
    ASSERT_EQ(next.levels.count(1), 1u);
    EXPECT_NE(next.levels.at(1).flags & levelCompleted, 0);
}

INSTANTIATE_TEST_SUITE_P(FirstStarts, IntroRoadGlTest,
                         ::testing::Values(FirstStart{"AFreshSave", FirstSave::Fresh},
                                           FirstStart{"NoSave", FirstSave::Missing},
                                           FirstStart{"ASaveWithABadChecksum", FirstSave::Damaged}),
                         [](const ::testing::TestParamInfo<FirstStart>& info) { return info.param.name; });

} // namespace

namespace {

// The day's last story level played to its end on its recording's keys: the level-end map shows and
// the night's level follows, past the sample's empty dusk (which once sent the player back to the
// main menu, so that the night level was never reached).
TEST_F(MenuLevelRoadGlTest, TheDaysLastLevelLeadsPastTheEmptyDuskToTheNightLevel) {
    const InputRecording recording = recordedkeys::read("level8-finish.qrec");
    ASSERT_FALSE(recording.stream.empty());
    bool mapShown = false;
    int32_t next = 0;
    int32_t nextTimeOfDay = -1;
    bool playedInSave = false;
    std::vector<Step> steps = recordedkeys::playToTheEnd(recording);
    steps.insert(steps.begin(), {"level 8 at its start",
                                 [] {
                                     const World* world = running::world();
                                     return world && world->levelId() == 8 &&
                                            world->playState().state() == PlayState::Ready;
                                 },
                                 [] {}});
    steps.push_back({"the map",
                     [] {
                         auto* overlay =
                             running::hud()
                                 ? dynamic_cast<const LevelEndOverlay*>(running::hud()->levelEndOverlay())
                                 : nullptr;
                         return overlay && overlay->showsMap();
                     },
                     [&mapShown] { mapShown = true; }});
    steps.push_back({"the next level waits for its first press",
                     [] {
                         const World* world = running::world();
                         return world && world->levelId() != 8 && !roadRuns<MainMenuScene>() &&
                                world->playState().state() == PlayState::Ready;
                     },
                     [this, &next, &nextTimeOfDay, &playedInSave] {
                         next = running::world()->levelId();
                         nextTimeOfDay = static_cast<int32_t>(running::world()->levelInfo()->timeOfDay());
                         SaveData data;
                         playedInSave = readSave(data) && data.levels.count(8) != 0 &&
                                        (data.levels.at(8).flags & levelCompleted) != 0;
                     }});
    const size_t count = steps.size();
    EXPECT_EQ(runProgram(std::move(steps), true, {"--level", "8"}), 0);
    EXPECT_EQ(driver->done.size(), count) << "stopped after " << driver->reached();
    EXPECT_TRUE(mapShown);
    EXPECT_EQ(next, 1549);
    EXPECT_EQ(nextTimeOfDay, 3);
    EXPECT_TRUE(playedInSave);
}

} // namespace
