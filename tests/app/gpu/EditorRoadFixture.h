#pragma once

// The level editor in the whole program, on a screen of 640 × 360 without bloom: the screens the
// editor's roads pass through and the steps that reach them.
#include "app/standins/StandInScene.h"
#include "community/screens/CommunityScene.h"
#include "editor/core/EditorController.h"
#include "editor/core/EditorScene.h"
#include "editor/menus/LevelWizardLayer.h"
#include "engine/core/runtime/EGLView.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "play/render/WorldRenderLayer.h"
#include "tests/app/gpu/ProgramRunFixture.h"
#include "tests/app/gpu/RunningScreens.h"

#include <cstdint>
#include <cstdlib>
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
    static CommunityScene* community() { return dynamic_cast<CommunityScene*>(running::scene()); }
    // The X server's pixel under a point of the design (the editing screen's points).
    static std::string pixel(const engine::Point& point) {
        engine::EGLView* view = engine::EGLView::instance();
        uint32_t frameWidth = 0;
        uint32_t frameHeight = 0;
        view->getFrameSize(frameWidth, frameHeight);
        const engine::Size design = view->getDesignSize();
        const platform::ScreenRect area = view->getDrawingArea();
        const int x = area.x + static_cast<int>(point.x * static_cast<float>(frameWidth) / design.width);
        const int y = area.y + static_cast<int>((design.height - point.y) * static_cast<float>(frameHeight) /
                                                design.height);
        return std::to_string(x) + " " + std::to_string(y);
    }
    static bool clickAt(const engine::Point& point) {
        return std::system(("xdotool mousemove " + pixel(point) + " click 1").c_str()) == 0;
    }
    // A press, a move in `parts` steps and a release.
    static bool dragFrom(const engine::Point& from, const engine::Point& to, int parts = 4) {
        std::string command = "xdotool mousemove " + pixel(from) + " mousedown 1";
        for (int i = 1; i <= parts; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(parts);
            command += " mousemove " +
                       pixel(engine::Point(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
        }
        command += " mouseup 1";
        return std::system(command.c_str()) == 0;
    }
    // Where a level point (metres, gameplay layer) is on screen.
    static engine::Point onScreen(const q::Position& at) {
        auto* layer = dynamic_cast<WorldRenderLayer*>(World::instance()->renderLayer());
        const WorldLayerEntry* entry = layer ? layer->layerEntry(0) : nullptr;
        engine::Node* node = entry ? entry->layerNode : nullptr;
        const engine::Point level(at.x * 64.0f, at.y * 64.0f);
        return node ? node->convertToWorldSpace(level) : level;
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
