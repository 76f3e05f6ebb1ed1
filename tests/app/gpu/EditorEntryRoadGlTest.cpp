// The program's ways into the editor, on a screen of 640 × 360 without bloom, from a user folder
// whose only file is a save with the intro seen: the main menu's editor button, clicked with the
// mouse (xdotool), leads to the community's page 3, whose "N" opens the editor on a new level (no
// level goes with the change of screen) and whose "L" opens the editor's quick slot; "--editor FILE"
// starts without the splash and opens the editor on the file's level, which goes with the change of
// screen under a record of no slot. The editor's target is the loading scene's target 2, whatever scene
// the program makes for it.
#include "app/LevelLaunchScene.h"
#include "app/splash/SplashScene.h"
#include "community/scene/CommunityScene.h"
#include "editor/model/EditorController.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"
#include "online/content/OnlineContent.h"
#include "play/router/LoadingScene.h"
#include "services/bytes/ByteBuffer.h"
#include "tests/app/gpu/ProgramRunFixture.h"
#include "tests/app/gpu/RunningScreens.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int32_t kLKey = 15;
constexpr int32_t kNKey = 17;

class EditorEntryRoadGlTest : public ProgramRunFixture {
protected:
    EditorEntryRoadGlTest() : ProgramRunFixture(640, 360, "editor-entry-") {}

    void SetUp() override {
        ProgramRunFixture::SetUp();
        drawWithoutBloom();
    }

    // The editor shows the wizard of a new level.
    static bool wizardShown() {
        return programview::editor() && programview::editor()->mode() == EditorMode::Wizard;
    }

    static const CommunityScene* community() { return dynamic_cast<const CommunityScene*>(running::scene()); }
};

// The editor button's click reaches the community on its hub, whose keys are its two
// ways; N leaves through the loading scene for the editor with no level waiting, on a new level.
TEST_F(EditorEntryRoadGlTest, TheEditorButtonLeadsToPageThreeWhoseNOpensANewLevel) {
    bool clicked = false;
    int32_t page = -1;
    bool levelWaits = true;
    bool loadingForEditor = false;
    std::vector<Step> steps{
        {"main menu", [] { return running::menuLayer() != nullptr; }, [] {}},
        wait("slid in", 1.0f),
        {"click on the editor button", [] { return true; },
         [&] { clicked = running::click(running::menuLayer()->editorButton()); }},
        {"community", [] { return community() != nullptr; }, [&] { page = community()->shownPage(); }},
        wait("faded in", 1.0f),
        {"page picture", [] { return true; }, [&] { screenshot("page-3"); }},
        {"N", [] { return true; }, [] { key(kNKey, true); }},
        {"N released", [] { return true; }, [] { key(kNKey, false); }},
        {"loading scene",
         [&] {
             auto* loading = dynamic_cast<const LoadingScene*>(running::scene());
             return loading != nullptr;
         },
         [&] {
             loadingForEditor = true;
             levelWaits = dynamic_cast<const LoadingScene*>(running::scene())->editorOpening().has_value();
         }},
        {"editor",
         [] {
             return LoadingScene::currentSceneKind() == SceneKind::Editor &&
                    !dynamic_cast<const LoadingScene*>(running::scene());
         },
         [&] {
             levelWaits = levelWaits || !programview::editor() || programview::editor()->openingPending();
         }},
        {"the new level's wizard", [] { return wizardShown(); }, [] {}}};
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
    EXPECT_EQ(driver->done.size(), 11u) << "stopped after: " << driver->reached();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(page, 3);
    EXPECT_TRUE(loadingForEditor);
    EXPECT_FALSE(levelWaits) << "a new level: no level waits for the editor";
}

// L opens the editor's quick slot; with no editor index in the user folder that is a new level.
TEST_F(EditorEntryRoadGlTest, PageThreesLWithoutAQuickSlotOpensANewLevel) {
    bool clicked = false;
    bool levelWaits = true;
    std::vector<Step> steps{
        {"main menu", [] { return running::menuLayer() != nullptr; }, [] {}},
        wait("slid in", 1.0f),
        {"click on the editor button", [] { return true; },
         [&] { clicked = running::click(running::menuLayer()->editorButton()); }},
        {"community", [] { return community() != nullptr; }, [] {}},
        wait("faded in", 1.0f),
        {"L", [] { return true; }, [] { key(kLKey, true); }},
        {"L released", [] { return true; }, [] { key(kLKey, false); }},
        {"editor",
         [] {
             return LoadingScene::currentSceneKind() == SceneKind::Editor &&
                    !dynamic_cast<const LoadingScene*>(running::scene());
         },
         [&] { levelWaits = !programview::editor() || programview::editor()->openingPending(); }},
        {"the new level's wizard", [] { return wizardShown(); }, [] {}}};
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
    EXPECT_EQ(driver->done.size(), 9u) << "stopped after: " << driver->reached();
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(levelWaits);
}

// "--editor FILE": the launch scene stands in for the splash, and the editor's target comes with the
// file's bytes and a record of no slot (-1) handed on with the change of screen; the editor reads
// them and has nothing left pending.
TEST_F(EditorEntryRoadGlTest, TheEditorArgumentOpensTheFileWithoutTheSplash) {
    const std::string file = std::string(QUILLOW_FIXTURES) + "/editor/basic.dat";
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(bytes.empty());
    bool splashShown = false;
    bool launchOpensEditor = false;
    bool levelWaits = false;
    bool levelRead = false;
    std::string buffer;
    int32_t slot = 0;
    // The level the loading scene carries to the editor, while it carries one.
    const auto noteOpening = [&] {
        const auto* loading = dynamic_cast<const LoadingScene*>(running::scene());
        if (loading && loading->editorOpening() && loading->editorOpening()->bytes) {
            const ByteBuffer& data = *loading->editorOpening()->bytes;
            buffer.assign(reinterpret_cast<const char*>(data.data()), data.size());
            slot = loading->editorOpening()->record.mappedDeviceLevelId;
        }
    };
    const auto noteSplash = [&] {
        splashShown = splashShown || dynamic_cast<const SplashScene*>(running::scene()) != nullptr;
        noteOpening();
    };
    std::vector<Step> steps{
        {"launch scene",
         [&] {
             noteSplash();
             return dynamic_cast<const LevelLaunchScene*>(running::scene()) != nullptr;
         },
         [&] { launchOpensEditor = dynamic_cast<const LevelLaunchScene*>(running::scene())->opensEditor(); }},
        {"editor",
         [&] {
             noteSplash();
             return LoadingScene::currentSceneKind() == SceneKind::Editor &&
                    !dynamic_cast<const LoadingScene*>(running::scene());
         },
         [&] {
             const World* world = programview::world();
             levelWaits = !programview::editor() || programview::editor()->openingPending();
             levelRead = world && world->checkpoints().list().size() == 3;
             EXPECT_EQ(programview::online().currentLevel().mappedDeviceLevelId, -1);
         }}};
    EXPECT_EQ(runProgram(std::move(steps), true, {"--editor", file}), 0);
    EXPECT_EQ(driver->done.size(), 2u) << "stopped after: " << driver->reached();
    EXPECT_FALSE(splashShown);
    EXPECT_TRUE(launchOpensEditor);
    EXPECT_FALSE(levelWaits) << "the editor read the level";
    EXPECT_TRUE(levelRead);
    EXPECT_TRUE(buffer == bytes) << "the file's bytes go with the change of screen";
    EXPECT_EQ(slot, -1);
}

// "--editor FILE" with a file that is no whole level (the first half of one): the launch reads it
// whole before the editor gets it, and the main menu opens instead, with no level waiting.
TEST_F(EditorEntryRoadGlTest, ADamagedEditorArgumentOpensTheMainMenuInstead) {
    const std::string whole = std::string(QUILLOW_FIXTURES) + "/editor/basic.dat";
    std::ifstream in(whole, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(bytes.size(), 2u);
    const std::string file = (folder / "damaged.dat").string();
    {
        std::ofstream out(file, std::ios::binary);
        out << bytes.substr(0, bytes.size() / 2);
    }
    bool editorShown = false;
    std::optional<SceneKind> kind;
    bool levelHandedOn = false;
    const auto noteEditor = [&] {
        editorShown = editorShown || (LoadingScene::currentSceneKind() == SceneKind::Editor &&
                                      !dynamic_cast<const LoadingScene*>(running::scene()) &&
                                      !dynamic_cast<const LevelLaunchScene*>(running::scene()));
        const auto* loading = dynamic_cast<const LoadingScene*>(running::scene());
        levelHandedOn = levelHandedOn || (loading && loading->editorOpening().has_value());
    };
    std::vector<Step> steps{
        {"launch scene", [] { return dynamic_cast<const LevelLaunchScene*>(running::scene()) != nullptr; },
         [] {}},
        {"main menu",
         [&] {
             noteEditor();
             return running::menuLayer() != nullptr;
         },
         [&] { kind = LoadingScene::currentSceneKind(); }}};
    EXPECT_EQ(runProgram(std::move(steps), true, {"--editor", file}), 0);
    EXPECT_EQ(driver->done.size(), 2u) << "stopped after: " << driver->reached();
    EXPECT_FALSE(editorShown);
    EXPECT_EQ(kind, SceneKind::MainMenu);
    EXPECT_FALSE(levelHandedOn) << "nothing of the file goes towards the editor";
}

// "--editor FILE" on a level whose group hides an object that the load takes away (a laser on no
// emitter, tests/fixtures/levels/group-hides-a-non-member.dat): the editor opens on the level, shows
// it with its group and keeps running.
TEST_F(EditorEntryRoadGlTest, TheEditorOpensALevelWhoseGroupHidesAnObjectTheLoadTookAway) {
    const std::string file = std::string(QUILLOW_FIXTURES) + "/levels/group-hides-a-non-member.dat";
    ASSERT_TRUE(std::ifstream(file, std::ios::binary).good());
    size_t groups = 0;
    size_t hidden = 1;
    size_t lasers = 1;
    bool stillEditing = false;
    const auto editorShown = [] {
        return LoadingScene::currentSceneKind() == SceneKind::Editor &&
               !dynamic_cast<const LoadingScene*>(running::scene()) &&
               !dynamic_cast<const LevelLaunchScene*>(running::scene());
    };
    std::vector<Step> steps{
        {"editor", editorShown,
         [&] {
             const World* world = programview::world();
             if (!world) {
                 return;
             }
             groups = world->m_groups->groups().size();
             hidden = groups ? programview::hidden(*world->m_groups->groups().front()).size() : 1;
             lasers = world->m_lasers.all.size();
         }},
        wait("a second in the editor", 1.0f),
        {"still in the editor", [] { return true; },
         [&] { stillEditing = editorShown() && programview::editor() && programview::world(); }}};
    EXPECT_EQ(runProgram(std::move(steps), true, {"--editor", file}), 0);
    EXPECT_EQ(driver->done.size(), 3u) << "stopped after: " << driver->reached();
    EXPECT_EQ(groups, 1u) << "the group of the obstacle and the item stays";
    EXPECT_EQ(hidden, 0u) << "it hides none of its members";
    EXPECT_EQ(lasers, 0u) << "the laser on no emitter is gone";
    EXPECT_TRUE(stillEditing);
}

} // namespace
