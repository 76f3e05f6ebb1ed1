// The settings a player chooses in the options hold, in the whole program: the master volume set with
// the keys, and each row of the language menu in turn, after which the options built again and the
// main menu show every label they show in English, none of them empty. A restart from the user folder the run
// left behind comes back in the language and at the volume chosen last. The first run goes in a child process
// of its own (the program runs once per process); the restart is this process's run.
#include "engine/core/base/Object.h"
#include "engine/core/containers/Array.h"
#include "engine/scene/node/Node.h"
#include "engine/scene/text/LabelProtocol.h"
#include "menus/front/MainMenuScene.h"
#include "menus/options/LanguageMenuLayer.h"
#include "menus/options/OptionsMenuLayer.h"
#include "services/gamedata/GameData.h"
#include "services/localisation/Localisation.h"
#include "tests/app/gpu/MenuRoadFixture.h"
#include "tests/app/gpu/RunningScreens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const OptionsMenuLayer* settingsOptionsMenu() {
    const engine::Scene* scene = running::scene();
    return scene ? dynamic_cast<const OptionsMenuLayer*>(scene->findChildByTag(MainMenuScene::kOptionsTag))
                 : nullptr;
}

const LanguageMenuLayer* settingsLanguageMenu() {
    const engine::Scene* scene = running::scene();
    return scene ? dynamic_cast<const LanguageMenuLayer*>(scene->findChildByTag(34)) : nullptr;
}

// The texts of the labels shown under a node.
void collectShownLabels(const engine::Node* node, std::vector<std::string>& texts) {
    if (!node || !node->isVisible())
        return;
    if (const auto* label = dynamic_cast<const engine::LabelProtocol*>(node))
        texts.push_back(label->getText());
    if (const engine::Array* children = node->getChildren())
        for (const engine::Object* child : *children)
            collectShownLabels(static_cast<const engine::Node*>(child), texts);
}

// The labels a screen shows in one language: how many, and how many of them are empty.
struct MenuLabels {
    int32_t language = -1;
    int32_t count = -1;
    int32_t empty = -1;
};

MenuLabels labelsUnder(const engine::Node* node) {
    std::vector<std::string> texts;
    collectShownLabels(node, texts);
    MenuLabels labels;
    labels.language = programview::language();
    labels.count = static_cast<int32_t>(texts.size());
    labels.empty = static_cast<int32_t>(std::count(texts.begin(), texts.end(), std::string()));
    return labels;
}

// The main menu with its featured tiles settled: their labels show once the level list's request
// has ended, which the program learns at the pace of the machine, not of the frames.
bool settingsMenuSettled() {
    const MainMenuLayer* menu = running::menuLayer();
    return menu && (menu->featuredState() == MainMenuLayer::kFeaturedIdle ||
                    menu->featuredState() == MainMenuLayer::kFeaturedRestarted);
}

// The language rows in the order they are chosen: Russian last, which the restart shows.
constexpr std::array<int32_t, 12> kRows{0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 9};

// What the first run saw, handed to this process.
struct FirstRun {
    MenuLabels english;
    MenuLabels englishOptions;
    std::array<MenuLabels, kRows.size()> rows;
    std::array<MenuLabels, kRows.size()> optionsRows;
    float volume = -1.0f;
    bool finished = false;
    char reached[96] = {}; // the last step taken that is not a key's release
};

class SettingsRoadGlTest : public MenuRoadFixture {
protected:
    SettingsRoadGlTest() : MenuRoadFixture(640, 360) {}
};

TEST_F(SettingsRoadGlTest, EveryLanguageLabelsTheMainMenuAndARestartKeepsTheLanguageAndTheVolume) {
    drawWithoutBloom();
    FirstRun seen;
    const std::string firstRun = runInChild<FirstRun>(
        [this](FirstRun& seen) {
            std::vector<Step> steps{{"main menu", [] { return running::menuLayer() != nullptr; }, [] {}},
                                    wait("slid in", 0.6f),
                                    {"English labels", settingsMenuSettled,
                                     [&seen] { seen.english = labelsUnder(running::menuLayer()); }}};
            tap(steps, "up to the options icon", kUp);
            tap(steps, "enter", kEnter);
            steps.push_back({"options", [] { return settingsOptionsMenu() != nullptr; }, [] {}});
            steps.push_back(wait("slid in", 0.4f));
            steps.push_back({"English options", [] { return true; },
                             [&seen] { seen.englishOptions = labelsUnder(settingsOptionsMenu()); }});
            // The volume: up to the slider, left held for half a second.
            tap(steps, "up to the volume", kUp);
            steps.push_back(press("hold left", kLeft));
            steps.push_back(wait("volume down", 0.5f));
            steps.push_back(lift(kLeft));
            // The release reaches the program a frame or more after it was sent, and the volume goes
            // down until then.
            steps.push_back(wait("the release arrived", 0.2f));
            steps.push_back({"volume chosen", [] { return true; },
                             [&seen] { seen.volume = programview::gameData().masterVolume; }});
            for (int i = 0; i < 3; ++i)
                tap(steps, "down to the language", kDown);
            tap(steps, "enter", kEnter);
            for (size_t r = 0; r < kRows.size(); ++r) {
                const int32_t row = kRows[r];
                steps.push_back({"language menu", [] { return settingsLanguageMenu() != nullptr; }, [] {}});
                steps.push_back(wait("slid in", 0.4f));
                for (int32_t i = 0; i < row; ++i)
                    tap(steps, "down the rows", kDown);
                tap(steps, "enter on the row", kEnter);
                steps.push_back({"language " + std::to_string(row) + " chosen",
                                 [row] { return programview::language() == row; }, [] {}});
                steps.push_back({"options again",
                                 [] { return settingsOptionsMenu() != nullptr && !settingsLanguageMenu(); },
                                 [] {}});
                steps.push_back(wait("slid in", 0.4f));
                steps.push_back({"options labels", [] { return true; },
                                 [this, &seen, r] {
                                     seen.optionsRows[r] = labelsUnder(settingsOptionsMenu());
                                     if (kRows[r] == 9)
                                         screenshot("options-in-russian");
                                 }});
                tap(steps, "escape", kEscape);
                steps.push_back({"main menu again", [] { return running::menuLayer() != nullptr; }, [] {}});
                steps.push_back(wait("slid in", 0.6f));
                steps.push_back({"labels", settingsMenuSettled,
                                 [&seen, r] { seen.rows[r] = labelsUnder(running::menuLayer()); }});
                if (r + 1 == kRows.size())
                    break;
                // The main menu comes back with the focus on its options button.
                tap(steps, "enter on options", kEnter);
                steps.push_back({"options", [] { return settingsOptionsMenu() != nullptr; }, [] {}});
                steps.push_back(wait("slid in", 0.4f));
                tap(steps, "down to the language", kDown);
                tap(steps, "down to the language", kDown);
                tap(steps, "enter", kEnter);
            }
            const size_t count = steps.size();
            runProgram(std::move(steps), true);
            seen.finished = driver->done.size() == count;
            for (auto step = driver->done.rbegin(); step != driver->done.rend(); ++step)
                if (*step != "release") {
                    std::snprintf(seen.reached, sizeof seen.reached, "%s", step->c_str());
                    break;
                }
        },
        seen);
    ASSERT_EQ(firstRun, "") << "the first run";
    EXPECT_TRUE(seen.finished) << "the first run stopped after: " << seen.reached;

    ASSERT_GT(seen.english.count, 5);
    EXPECT_EQ(seen.english.empty, 0);
    ASSERT_GT(seen.englishOptions.count, 5);
    EXPECT_EQ(seen.englishOptions.empty, 0);
    for (size_t r = 0; r < kRows.size(); ++r) {
        SCOPED_TRACE("language " + std::to_string(kRows[r]));
        EXPECT_EQ(seen.rows[r].language, kRows[r]);
        EXPECT_EQ(seen.rows[r].count, seen.english.count) << "a label of the main menu is missing";
        EXPECT_EQ(seen.rows[r].empty, 0) << "a label of the main menu is empty";
        // The options menu, built again in the language chosen.
        EXPECT_EQ(seen.optionsRows[r].count, seen.englishOptions.count)
            << "a label of the options is missing";
        EXPECT_EQ(seen.optionsRows[r].empty, 0) << "a label of the options is empty";
    }
    EXPECT_GT(seen.volume, 0.2f);
    EXPECT_LT(seen.volume, 0.8f);
    SaveData saved;
    ASSERT_TRUE(readSave(saved));
    EXPECT_EQ(saved.global.language, 9);
    EXPECT_EQ(saved.global.masterVolume, seen.volume);

    // The restart.
    MenuLabels restarted;
    std::vector<std::string> texts;
    float volume = -1.0f;
    std::vector<Step> steps{{"main menu", [] { return running::menuLayer() != nullptr; }, [] {}},
                            wait("slid in", 0.6f),
                            {"labels", settingsMenuSettled, [&] {
                                 restarted = labelsUnder(running::menuLayer());
                                 collectShownLabels(running::menuLayer(), texts);
                                 volume = programview::gameData().masterVolume;
                                 screenshot("main-menu-after-restart");
                             }}};
    const size_t count = steps.size();
    EXPECT_EQ(run(std::move(steps), true), 0);
    ASSERT_EQ(driver->done.size(), count) << "stopped after: " << driver->reached();
    EXPECT_EQ(restarted.language, 9);
    EXPECT_EQ(volume, seen.volume);
    EXPECT_EQ(restarted.count, seen.english.count);
    EXPECT_EQ(restarted.empty, 0);
    EXPECT_NE(std::find(texts.begin(), texts.end(), localizedText("SINGLE_PLAYER")), texts.end());
    EXPECT_EQ(localizedText("SINGLE_PLAYER"), "Один игрок");
}

} // namespace
