#pragma once

// The level editor in the whole program, on a screen of 640 × 360 without bloom: the screens the
// editor's roads pass through and the steps that reach them.
#include "app/standins/StandInScene.h"
#include "community/hub/CommunityEditorLayer.h"
#include "community/hub/CommunityEditorLevelList.h"
#include "community/hub/CommunityEditorLoadLayer.h"
#include "community/hub/CommunityHubTags.h"
#include "community/scene/CommunityScene.h"
#include "editor/catalogue/ObjectSelector.h"
#include "editor/catalogue/ObjectSelectorCategoryMenu.h"
#include "editor/menus/EditorMenuLayer.h"
#include "editor/menus/LevelWizardLayer.h"
#include "editor/model/EditorController.h"
#include "editor/properties/ObjectPropertyCategoryMenu.h"
#include "editor/properties/ObjectPropertyLayer.h"
#include "editor/screen/EditorScene.h"
#include "editor/screen/EditorScreenLayer.h"
#include "editor/tools/ObjectGroupSelection.h"
#include "engine/core/runtime/EGLView.h"
#include "engine/scene/sprites/Sprite.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "play/render/WorldRenderLayer.h"
#include "services/config/DesktopConfig.h"
#include "tests/app/gpu/ProgramRunFixture.h"
#include "tests/app/gpu/RunningScreens.h"
#include "tests/support/FileText.h"
#include "ui/controls/Scale9Sprite.h"
#include "ui/fields/ControlValueSlider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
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
    static constexpr int32_t kKeyT = 23;
    static constexpr int32_t kEnter = 40;
    static constexpr int32_t kEscape = 41;
    // The editor menu's "my levels" card, and its exit card (which saves the level and leaves).
    static constexpr int32_t kMyLevelsCard = 11;
    static constexpr int32_t kExitCard = 16;

    // The editor scene on screen, or null (also while a transition shows it).
    static const EditorScene* editor() { return dynamic_cast<const EditorScene*>(running::scene()); }
    static int32_t mode() {
        return programview::editor() ? static_cast<int32_t>(programview::editor()->mode()) : -1;
    }
    static const CommunityScene* community() { return dynamic_cast<const CommunityScene*>(running::scene()); }
    static const EditorController& controller() { return *programview::editor(); }
    static const EditorScreenLayer* screen() {
        const EditorScene* scene = editor();
        return scene ? dynamic_cast<const EditorScreenLayer*>(
                           scene->findChildByTag(EditorScene::kEditorLayerTag))
                     : nullptr;
    }
    static const ObjectPropertyLayer* panel() {
        const EditorScreenLayer* shown = screen();
        return shown ? shown->propertyPanel() : nullptr;
    }
    // Whether the editor menu has slid in and takes clicks.
    static bool editorMenuAtRest() {
        const EditorMenuLayer* menu = editorMenu();
        return menu && menu->menuAnimationDirection() == EditorMenuLayer::kIdle && menu->isTouchEnabled();
    }
    // A click on the item of the editor menu's card; whether there was one to click.
    static bool clickCard(int32_t tag) {
        const EditorMenuLayer* menu = editorMenu();
        const engine::Node* card = menu ? menu->card(tag) : nullptr;
        const engine::Node* cardMenu = card ? card->findChildByTag(EditorMenuLayer::kCardMenuTag) : nullptr;
        return running::click(cardMenu ? cardMenu->findChildByTag(EditorMenuLayer::kCardItemTag) : nullptr);
    }
    // Once the editor menu rests, a click on its exit card.
    static Step exitCard(bool& clicked) {
        return {"the exit card", [] { return editorMenuAtRest(); },
                [&clicked] { clicked = clickCard(kExitCard); }};
    }
    static bool panelOpen() { return panel() && panel()->isOpen(); }
    // The open panel's control of the row, or null.
    static const engine::Node* control(int32_t id) {
        if (!panelOpen())
            return nullptr;
        for (const ObjectPropertyCategoryMenu* menu : panel()->categoryMenus())
            if (const engine::Node* found = menu->controlOf(id))
                return found;
        return nullptr;
    }
    static const EditorMenuLayer* editorMenu() {
        const EditorScene* scene = editor();
        return scene ? dynamic_cast<const EditorMenuLayer*>(scene->findChildByTag(EditorScene::kMenuTag))
                     : nullptr;
    }
    // The level list of the editor menu's "my levels" card.
    static const CommunityEditorLevelListLayer* levelList() {
        const EditorMenuLayer* menu = editorMenu();
        auto* loader = menu ? dynamic_cast<const CommunityEditorLoadLayer*>(
                                  menu->findChildByTag(EditorMenuLayer::kLevelListTag))
                            : nullptr;
        return loader ? loader->list() : nullptr;
    }
    static const CommunityEditorLayer* hub() {
        const CommunityScene* scene = community();
        return scene
                   ? dynamic_cast<const CommunityEditorLayer*>(scene->findChildByTag(CommunityScene::kHubTag))
                   : nullptr;
    }
    static bool hubIdle() {
        const CommunityEditorLayer* shown = hub();
        return shown && shown->menuAnimationDirection() == engine::ui::MenuAnimator::kIdle;
    }
    // The menu item of the hub's continue card.
    static const engine::Node* continueItem() {
        const engine::Node* entry = hub() && hub()->menu()
                                        ? hub()->menu()->findChildByTag(CommunityEditorLayer::kContinueEntry)
                                        : nullptr;
        const engine::Node* entryMenu = entry ? entry->findChildByTag(HubMenuTags::kEntryMenu) : nullptr;
        return entryMenu ? entryMenu->findChildByTag(HubMenuTags::kEntryItem) : nullptr;
    }
    static engine::Point middleOf(const engine::Node* node) {
        const engine::Size size = node->getContentSize();
        return programview::toWorld(*node, engine::Point(size.width * 0.5f, size.height * 0.5f));
    }
    static int32_t jumpKey() {
        int32_t scancode = 0;
        programview::config().keyCodeForAction(1, scancode);
        return scancode;
    }
    std::filesystem::path dataFile(const std::string& name) const {
        return folder / "Quillow" / "data" / name;
    }
    static std::string readFile(const std::filesystem::path& path) { return readFileText(path); }
    // Slots 1 to N hold the fixtures' levels (a file under tests/fixtures and a name each), listed in
    // the index with their time stamps and their last loads finished; slot 1 is also the level to
    // continue. With `finished` false the index is as an older program left it: neither time stamps
    // nor the mark of a finished load.
    void writeSlots(const std::vector<std::pair<std::string, std::string>>& levels, bool finished = true) {
        std::ofstream index(dataFile("editor_levels.xml"));
        index << "<editor_levels>\n";
        for (size_t i = 0; i < levels.size(); ++i) {
            const std::string slot = std::to_string(i + 1);
            const std::string level = readFile(std::string(QUILLOW_FIXTURES) + "/" + levels[i].first);
            ASSERT_FALSE(level.empty()) << levels[i].first;
            std::ofstream(dataFile("editor_save_" + slot + ".dat"), std::ios::binary) << level;
            index << "\t<level level_id=\"-1\" mapped_device_level_id=\"" << slot << "\" device_level_id=\""
                  << slot << "\" level_name=\"" << levels[i].second << "\" "
                  << (finished ? "time_stamp=\"2024-05-0" + slot + " / 13:07\" " : std::string())
                  << "file=\"editor_save_" << slot << ".dat\" short_id=\"\""
                  << (finished ? " last_load_success=\"1\"" : "") << "/>\n";
        }
        index << "\t<level level_id=\"-1\" mapped_device_level_id=\"1\" device_level_id=\"0\" level_name=\""
              << levels.front().second << "\" " << (finished ? "time_stamp=\"2024-05-01 / 13:07\" " : "")
              << "file=\"editor_save_1.dat\" short_id=\"\"/>\n"
                 "</editor_levels>\n";
    }
    static std::string pixel(const engine::Point& point) { return running::pixel(point); }
    static bool clickAt(const engine::Point& point) { return running::clickAt(point); }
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
    // The editing screen's catalogue panel, or null.
    static const ObjectSelector* catalogue() { return screen() ? screen()->catalogue() : nullptr; }
    // The catalogue's block of the category, or null.
    static const ObjectSelectorCategoryMenu* block(int32_t category) {
        const ObjectSelector* panel = catalogue();
        if (!panel || !panel->list())
            return nullptr;
        for (const ObjectSelectorCategoryMenu* b : panel->list()->blocks())
            if (b->category() == category)
                return b;
        return nullptr;
    }
    // Where a block's header and its entry of the index are on screen.
    static engine::Point headerCentre(const ObjectSelectorCategoryMenu* b) {
        return programview::toWorld(*b, engine::Point(b->getContentSize().width * 0.3f, -b->height() * 0.5f));
    }
    static engine::Point entryCentre(const ObjectSelectorCategoryMenu* b, size_t index) {
        const engine::MenuItem* item = b->entryItem(index);
        return item ? middleOf(item) : engine::Point();
    }
    // Where a level point (metres) of the layer the editor picks on is on screen, in design points.
    static engine::Point onActiveLayer(const q::Position& at) {
        const engine::Point points(at.x * 64.0f, at.y * 64.0f);
        const EditorController* editing = programview::editor();
        const engine::Node* layer =
            editing ? programview::picking(*editing).layerNode(editing->activeLayerKey()) : nullptr;
        return layer ? programview::toWorld(*layer, points) : points;
    }
    // The highest obstacle whose middle is in view (on top of whatever it stands on), or null.
    static const q::GameObject* obstacleInView() {
        const engine::Size design = programview::glView()->getDesignSize();
        const q::GameObject* highest = nullptr;
        for (const q::GameObject* object : programview::world()->m_levelObjects) {
            if (object->typeId() != q::ObjectType::Obstacle)
                continue;
            const engine::Point at = onActiveLayer(object->position());
            if (at.x < design.width * 0.1f || at.x > design.width * 0.9f || at.y < 4.0f ||
                at.y > design.height * 0.9f)
                continue;
            if (!highest || object->position().y > highest->position().y)
                highest = object;
        }
        return highest;
    }
    // Where a level point (metres, gameplay layer) is on screen.
    static engine::Point onScreen(const q::Position& at) {
        auto* layer = dynamic_cast<const WorldRenderLayer*>(programview::world()->renderLayer());
        const WorldLayerEntry* entry = layer ? layer->layerEntry(0) : nullptr;
        const engine::Node* node = entry ? entry->layerNode : nullptr;
        const engine::Point level(at.x * 64.0f, at.y * 64.0f);
        return node ? programview::toWorld(*node, level) : level;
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
    // Once the hub has slid in, a click on its continue card.
    static Step continueCard(bool& clicked) {
        return {"hub slid in", [] { return hubIdle() && continueItem() && continueItem()->isVisible(); },
                [&clicked] { clicked = running::click(continueItem()); }};
    }
    // From the main menu through the editor button and the hub's continue card: the level to continue
    // opens in the editor.
    std::vector<Step> toContinuedLevel(bool& clicked, bool& continued) {
        std::vector<Step> steps = toPageThree(clicked);
        steps.push_back(continueCard(continued));
        return steps;
    }
    // "N" when the panel is closed; nothing when it is open already.
    void openPanel(std::vector<Step>& steps) {
        steps.push_back({"N when closed", [] { return panel() != nullptr; },
                         [] {
                             if (!panel()->isOpen())
                                 key(kKeyN, true);
                         }});
        steps.push_back({"release", [] { return true; }, [] { key(kKeyN, false); }});
        steps.push_back({"panel open", [] { return panelOpen(); }, [] {}});
        steps.push_back(wait("slid in", 1.0f));
    }
    // Test play from editing with the panel open, started by the first jump.
    void testPlay(std::vector<Step>& steps) {
        tap(steps, "N", kKeyN);
        steps.push_back({"panel closed", [] { return panel() && !panel()->isOpen(); }, [] {}});
        tap(steps, "T", kKeyT);
        steps.push_back({"test play",
                         [] {
                             return mode() == 2 && editor()->findChildByTag(TagInputLayer) &&
                                    editor()->findChildByTag(TagHud);
                         },
                         [] {}});
        steps.push_back(wait("shown", 0.5f));
        steps.push_back({"jump", [] { return true; }, [] { key(jumpKey(), true); }});
        steps.push_back(wait("held", 0.1f));
        steps.push_back({"jump released", [] { return true; }, [] { key(jumpKey(), false); }});
        steps.push_back(
            {"ticking", [] { return programview::world() && programview::world()->m_tick > 0; }, [] {}});
    }
    // From editing, Escape opens the editor menu; its level list, once it shows all its cards, and a
    // click on the card of the slot's file.
    void openSlot(std::vector<Step>& steps, const std::string& file, size_t cards, bool& clicked) {
        tap(steps, "escape", kEscape);
        steps.push_back({"editor menu", [] { return editorMenuAtRest(); }, [] { clickCard(kMyLevelsCard); }});
        steps.push_back({"the list",
                         [cards] {
                             const CommunityEditorLevelListLayer* shown = levelList();
                             return shown && shown->loaded() && shown->cards().size() == cards &&
                                    shown->menuAnimationDirection() == engine::ui::MenuAnimator::kIdle;
                         },
                         [] {}});
        steps.push_back(wait("slid in", 1.0f));
        steps.push_back({"click on the card of " + file, [] { return true; },
                         [file, &clicked] {
                             for (const EditorLevelMonitor* card : levelList()->cards())
                                 if (card->level() && card->level()->levelFile == file)
                                     clicked = clickAt(middleOf(card));
                         }});
    }
    // Whether the editor camera has come to rest where the last pan or jump sent it.
    static bool cameraAtRest() {
        const EditorCameraRecord& camera = controller().camera();
        return std::fabs(camera.current.x - camera.target.x) < 0.5f &&
               std::fabs(camera.current.y - camera.target.y) < 0.5f;
    }
    // Pans the level as a level maker does, by drags across it, until the editor camera's target
    // (its left edge, in level points) lies within half a point of where `wanted` says; vertically
    // only when the editor lets the camera move up and down. At most `drags` drags, each once the
    // camera is at rest, from the side of the level area that leaves the drag room. A drag shorter
    // than a tap's reach would be a tap: a short way is made as a longer drag past it and one back.
    // Nothing may be selected: a drag from the selection's handle would move the selection.
    void panLevel(std::vector<Step>& steps, const std::string& what,
                  const std::function<engine::Point()>& wanted, int drags = 10) {
        for (int i = 0; i < drags; ++i) {
            steps.push_back({"a drag across the level: " + what,
                             [] {
                                 return mode() == 0 && !editorMenu() && cameraAtRest() &&
                                        controller().selection().members().empty();
                             },
                             [wanted] {
                                 const engine::Point target = controller().camera().target;
                                 const engine::Point to = wanted();
                                 // Dragging the level right moves the camera left.
                                 const float parallax = programview::picking(controller()).activeParallax();
                                 float dx = (target.x - to.x) * (parallax != 0.0f ? parallax : 1.0f);
                                 float dy = controller().freeVertical() ? target.y - to.y : 0.0f;
                                 if (std::fabs(dx) < 0.5f && std::fabs(dy) < 0.5f)
                                     return;
                                 // Whole points, as the pointer moves.
                                 dx = std::round(std::clamp(dx, -380.0f, 380.0f));
                                 dy = std::round(std::clamp(dy, -220.0f, 220.0f));
                                 if (std::fabs(dx) < 30.0f && std::fabs(dy) < 30.0f)
                                     dx += dx < 0.0f ? 40.0f : -40.0f;
                                 // The level area lies right of the property panel, between the top
                                 // bar and the checkpoints strip.
                                 const engine::Point from(dx > 0.0f ? 180.0f : 580.0f,
                                                          dy > 0.0f ? 70.0f : 300.0f);
                                 dragFrom(from, engine::Point(from.x + dx, from.y + dy), 8);
                             }});
            steps.push_back(wait("dragged", 0.1f));
        }
        steps.push_back({what, [] { return cameraAtRest(); }, [] {}});
        steps.push_back(wait("at rest", 0.2f));
    }
    // Drags along the open panel (at most `drags`, each once the list rests) until the row's control
    // shows between the panel's foot and its title.
    void scrollPanelTo(std::vector<Step>& steps, int32_t id, int drags = 3) {
        for (int i = 0; i < drags; ++i) {
            steps.push_back(
                {"a drag along the panel unless row " + std::to_string(id) + " shows",
                 [id] { return control(id) != nullptr && !programview::scroll(*panel()).anyScrolling(); },
                 [id] {
                     const float y = middleOf(control(id)).y;
                     const float top = programview::glView()->getDesignSize().height - 80.0f;
                     if (y < 60.0f)
                         dragFrom(engine::Point(67.0f, 60.0f), engine::Point(67.0f, 300.0f), 8);
                     else if (y > top)
                         dragFrom(engine::Point(67.0f, 300.0f), engine::Point(67.0f, 60.0f), 8);
                 }});
            steps.push_back(wait("scrolled", 1.0f));
        }
    }
    // The slider of the open panel's row dragged by its handle to the value, as far as the track
    // shows it: `minimum` and `maximum` are the row's range as the slider shows it (a value past
    // either end takes the end). Then taps on its decrease or increase button, one a step, while
    // the value is off by whole steps (at most `taps`).
    void dragSlider(std::vector<Step>& steps, int32_t id, float value, float minimum, float maximum,
                    int taps = 8) {
        auto slider = [id] { return dynamic_cast<const engine::ui::ControlValueSlider*>(control(id)); };
        steps.push_back(
            {"a drag of the slider's handle", [slider] { return slider() != nullptr; },
             [slider, value, minimum, maximum] {
                 const engine::ui::ControlValueSlider* shown = slider();
                 const engine::Node* track = shown->getTrack();
                 const engine::Node* handle = shown->getHandle();
                 const float handleWidth = programview::boundingBox(*handle).size.width;
                 const float room = track->getContentSize().width - handleWidth;
                 const float fraction = maximum > minimum ? (value - minimum) / (maximum - minimum) : 0.0f;
                 // Past an end the drag goes well beyond the track.
                 const float x = fraction <= 0.0f   ? -40.0f
                                 : fraction >= 1.0f ? track->getContentSize().width + 40.0f
                                                    : handleWidth / 2.0f + room * fraction;
                 const float y = track->getContentSize().height / 2.0f;
                 const engine::Point from = programview::toWorld(*handle->getParent(), handle->getPosition());
                 const engine::Point to = programview::toWorld(*track, engine::Point(x, y));
                 // First well sideways, so that the press becomes a drag wherever the value lies.
                 const engine::Point aside(from.x + (to.x >= from.x ? -15.0f : 15.0f), from.y);
                 std::string command =
                     "xdotool mousemove " + pixel(from) + " mousedown 1 mousemove " + pixel(aside);
                 for (int i = 1; i <= 4; ++i)
                     command += " mousemove " +
                                pixel(engine::Point(aside.x + (to.x - aside.x) * static_cast<float>(i) / 4.0f,
                                                    to.y));
                 command += " mouseup 1";
                 if (std::system(command.c_str()) != 0)
                     ADD_FAILURE() << "xdotool took no drag";
             }});
        steps.push_back(wait("dragged", 0.2f));
        for (int i = 0; i < taps; ++i) {
            steps.push_back({"a tap toward the value", [slider] { return slider() != nullptr; },
                             [slider, value] {
                                 const engine::ui::ControlValueSlider* shown = slider();
                                 if (std::fabs(shown->getValue() - value) < 1e-3f)
                                     return;
                                 clickAt(middleOf(shown->getValue() < value ? shown->getRightButton()
                                                                            : shown->getLeftButton()));
                             }});
            steps.push_back(wait("tapped", 0.1f));
        }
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
    // A drag held over frames, as a hand makes it: once `ready` holds, a press where `ends` says
    // (its first point), then one move a frame in `parts` steps to its second point, held there for
    // `hold` seconds of game time, and the release. The program sees the touch held between the
    // frames, so what follows a held finger (the selection under the gizmo's handle, a link line,
    // edge scrolling) runs.
    // `whileHeld`, when given, runs in the last frame before the release.
    void heldDrag(std::vector<Step>& steps, const std::string& what, std::function<bool()> ready,
                  std::function<std::pair<engine::Point, engine::Point>()> ends, int parts = 4,
                  float hold = 0.05f, std::function<void()> whileHeld = {}) {
        auto path = std::make_shared<std::pair<engine::Point, engine::Point>>();
        auto mouse = [](const std::string& action) {
            if (std::system(("xdotool " + action).c_str()) != 0)
                ADD_FAILURE() << "xdotool took no " << action;
        };
        steps.push_back({what + ": press", std::move(ready), [path, ends, mouse] {
                             *path = ends();
                             mouse("mousemove " + pixel(path->first) + " mousedown 1");
                         }});
        for (int i = 1; i <= parts; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(parts);
            steps.push_back({what + ": move", [] { return true; },
                             [path, t, mouse] {
                                 const engine::Point& from = path->first;
                                 const engine::Point& to = path->second;
                                 mouse("mousemove " + pixel(engine::Point(from.x + (to.x - from.x) * t,
                                                                          from.y + (to.y - from.y) * t)));
                             }});
        }
        steps.push_back(wait("held", hold));
        steps.push_back({what + ": release", [] { return true; },
                         [mouse, whileHeld] {
                             if (whileHeld)
                                 whileHeld();
                             mouse("mouseup 1");
                         }});
    }
};

inline int32_t EditorRoadFixture::wizardStep() {
    const EditorScene* scene = editor();
    auto* wizard = dynamic_cast<const LevelWizardLayer*>(
        scene ? scene->findChildByTag(EditorScene::kWizardTag) : nullptr);
    return wizard ? wizard->step() : -1;
}
