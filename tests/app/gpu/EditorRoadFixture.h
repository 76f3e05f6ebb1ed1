#pragma once

// The level editor in the whole program, on a screen of 640 × 360 without bloom: the screens the
// editor's roads pass through and the steps that reach them.
#include "app/standins/StandInScene.h"
#include "editor/core/EditorController.h"
#include "editor/core/EditorScene.h"
#include "editor/menus/LevelWizardLayer.h"
#include "tests/app/gpu/ProgramRunFixture.h"
#include "tests/app/gpu/RunningScreens.h"

#include <cstdint>
#include <string>
#include <vector>

class EditorRoadFixture : public ProgramRunFixture {
protected:
    explicit EditorRoadFixture(std::string prefix) : ProgramRunFixture(640, 360, std::move(prefix)) {}

    void SetUp() override {
        ProgramRunFixture::SetUp();
        drawWithoutBloom();
    }

    static constexpr int32_t kKeyL = 15;
    static constexpr int32_t kKeyN = 17;
    static constexpr int32_t kEnter = 40;
    static constexpr int32_t kEscape = 41;

    // The editor scene on screen, or null (also while a transition shows it).
    static EditorScene* editor() { return dynamic_cast<EditorScene*>(running::scene()); }
    static int32_t mode() { return EditorController::instance ? EditorController::instance->mode() : -1; }
    static StandInScene* community() {
        auto* shown = dynamic_cast<StandInScene*>(running::scene());
        return shown && shown->name() == "CommunityScene" ? shown : nullptr;
    }
    static void tap(std::vector<Step>& steps, const std::string& what, int32_t scancode) {
        steps.push_back({what, [] { return true; }, [scancode] { key(scancode, true); }});
        steps.push_back({"release", [] { return true; }, [scancode] { key(scancode, false); }});
    }
    // From the main menu through a click on the editor button to the community's page 3.
    std::vector<Step> toPageThree(bool& clicked) {
        return {{"main menu", [] { return running::menuLayer() != nullptr; }, [] {}},
                wait("slid in", 1.0f),
                {"click on the editor button", [] { return true; },
                 [&clicked] { clicked = running::click(running::menuLayer()->editorButton()); }},
                {"community stand-in", [] { return community() != nullptr; }, [] {}},
                wait("faded in", 1.0f)};
    }
    // The wizard's page (100 to 400, 500 while it slides out), -1 without a wizard.
    static int32_t wizardStep();
    // From page 3, "N" and Enter on each of the wizard's four pages: editing a new level with the
    // first templates (17 steps).
    void newLevel(std::vector<Step>& steps) {
        tap(steps, "N", kKeyN);
        steps.push_back({"wizard", [] { return editor() && mode() == 3; }, [] {}});
        steps.push_back(wait("faded in", 1.0f));
        for (int32_t page = 200; page <= 500; page += 100) {
            tap(steps, "enter", kEnter);
            steps.push_back({"page " + std::to_string(page), [page] { return wizardStep() == page; }, [] {}});
        }
        steps.push_back({"editing", [] { return mode() == 0; }, [] {}});
    }
};

inline int32_t EditorRoadFixture::wizardStep() {
    EditorScene* scene = editor();
    auto* wizard =
        dynamic_cast<LevelWizardLayer*>(scene ? scene->findChildByTag(EditorScene::kWizardTag) : nullptr);
    return wizard ? wizard->step() : -1;
}
