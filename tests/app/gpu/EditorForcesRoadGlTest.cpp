// A fan, a magnet and an object emitter dragged out of the catalogue into a new level, in the whole
// program from a clean start, and set from the property panel with the pointer: the main menu's
// editor button, "N" and Enter on the wizard give a new level; the tool panel lets the camera move up
// and down and drags bring the avatar's start into the view's lower half. Tab opens the catalogue,
// whose entries are dragged out, held over frames: an obstacle high on the right, the fan at the start
// (blowing up), the magnet up to the right and the emitter further right, under the obstacle. A click
// selects each, "N" opens the panel, whose sliders are dragged to values that are neither 0 nor 1,
// and the emitter's template link button is dragged onto the obstacle. In test play the fan lifts the
// avatar, the emitter launches copies of the obstacle straight up and the magnet draws them towards
// itself. The editor menu's exit card saves the level: its slot's file holds the values set, and the
// hub's continue card opens the level again with them.
#include "editor/catalogue/ObjectSelector.h"
#include "editor/catalogue/ObjectSelectorCategoryMenu.h"
#include "editor/menus/EditorMenuLayer.h"
#include "editor/properties/ObjectPropertyLayer.h"
#include "editor/screen/EditorScreenLayer.h"
#include "editor/tools/ObjectGroupSelection.h"
#include "engine/core/containers/Array.h"
#include "engine/core/runtime/EGLView.h"
#include "game/elements/forces/BlowVacuum.h"
#include "game/elements/forces/Magnet.h"
#include "game/elements/machinery/ObjectEmitter.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "services/bytes/ByteBuffer.h"
#include "tests/app/gpu/EditorRoadFixture.h"
#include "tests/support/SavedLevel.h"

#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace editor_forces_road {

class EditorForcesRoadGlTest : public EditorRoadFixture {
protected:
    EditorForcesRoadGlTest() : EditorRoadFixture("editor-forces-") {}

    static constexpr int32_t kTab = 43;

    template <typename T> static const T* first() {
        const World* world = programview::world();
        if (!world)
            return nullptr;
        for (const q::GameObject* object : world->m_levelObjects)
            if (auto* found = dynamic_cast<const T*>(object))
                return found;
        return nullptr;
    }
    // The catalogue's block holding an entry of the object type, and the entry's place in it.
    static const ObjectSelectorCategoryMenu* blockOf(int32_t kind, size_t* index = nullptr) {
        const ObjectSelector* shown = catalogue();
        if (!shown || !shown->list())
            return nullptr;
        for (const ObjectSelectorCategoryMenu* b : shown->list()->blocks()) {
            for (size_t i = 0; i < b->entries().size(); ++i) {
                if (b->entries()[i].kind == kind) {
                    if (index)
                        *index = i;
                    return b;
                }
            }
        }
        return nullptr;
    }
    static const q::GameObject* theAvatar() {
        const World* world = programview::world();
        if (!world || world->m_activePlayers.empty() || world->m_activePlayers.front()->avatars.empty())
            return nullptr;
        return world->m_activePlayers.front()->avatars.front();
    }
    static bool onlySelected(const q::GameObject* object) {
        const std::vector<q::GameObject*>& members = controller().selection().members();
        return object && members.size() == 1 && members.front() == object;
    }
    // Tab unless the catalogue is open, then its entry of the type dragged to the level point; the
    // new object of the type is kept in `placed`.
    template <typename T>
    void dragOut(std::vector<Step>& steps, const std::string& what, int32_t kind,
                 std::function<q::Position()> where, T*& placed) {
        steps.push_back({"the panel closed before the catalogue", [] { return panel() != nullptr; },
                         [] {
                             if (panel()->isOpen())
                                 key(kKeyN, true);
                         }});
        steps.push_back({"release", [] { return true; }, [] { key(kKeyN, false); }});
        steps.push_back({"Tab unless the catalogue is open",
                         [] { return panel() && !panel()->isOpen() && catalogue(); },
                         [] {
                             if (!catalogue()->isOpen())
                                 key(kTab, true);
                         }});
        steps.push_back({"release", [] { return true; }, [] { key(kTab, false); }});
        steps.push_back({"the catalogue open", [] { return catalogue()->isOpen(); }, [] {}});
        steps.push_back(wait("slid in", 1.0f));
        steps.push_back({"the block of the " + what + " unfolded",
                         [kind] { return blockOf(kind) != nullptr; },
                         [kind] {
                             if (!blockOf(kind)->isExpanded())
                                 clickAt(headerCentre(blockOf(kind)));
                         }});
        steps.push_back({"the " + what + "'s entry",
                         [kind] {
                             size_t index = 0;
                             const ObjectSelectorCategoryMenu* b = blockOf(kind, &index);
                             return b && b->isExpanded() && b->entryItem(index) != nullptr;
                         },
                         [] {}});
        steps.push_back(wait("drawn", 0.5f));
        // The list scrolled by slow drags along it until the entry shows (a finger moving up the list
        // brings its lower entries up): a press, a move a frame and a release held still.
        for (int i = 0; i < 12; ++i) {
            auto path = std::make_shared<std::pair<engine::Point, engine::Point>>();
            auto needed = std::make_shared<bool>(false);
            steps.push_back({"a press on the catalogue unless the " + what + " shows", [] { return true; },
                             [kind, path, needed] {
                                 size_t index = 0;
                                 const ObjectSelectorCategoryMenu* b = blockOf(kind, &index);
                                 const float y = entryCentre(b, index).y;
                                 const float middle = programview::glView()->getDesignSize().height / 2.0f;
                                 *needed = std::fabs(y - middle) >= middle - 100.0f;
                                 if (!*needed)
                                     return;
                                 const float way = std::clamp(middle - y, -300.0f, 300.0f);
                                 *path = {engine::Point(40.0f, middle - way / 2.0f),
                                          engine::Point(40.0f, middle + way / 2.0f)};
                                 std::system(
                                     ("xdotool mousemove " + pixel(path->first) + " mousedown 1").c_str());
                             }});
            for (int part = 1; part <= 15; ++part) {
                const float t = static_cast<float>(part) / 15.0f;
                steps.push_back(
                    {"a move", [] { return true; },
                     [path, needed, t] {
                         if (*needed)
                             std::system(
                                 ("xdotool mousemove " +
                                  pixel(engine::Point(path->first.x,
                                                      path->first.y + (path->second.y - path->first.y) * t)))
                                     .c_str());
                     }});
            }
            steps.push_back(waitIf("held", 0.3f, needed));
            steps.push_back({"the release", [] { return true; },
                             [needed] {
                                 if (*needed)
                                     std::system("xdotool mouseup 1");
                             }});
            steps.push_back(waitIf("scrolled", 1.0f, needed));
        }
        auto before = std::make_shared<std::set<const q::GameObject*>>();
        steps.push_back({"the level's objects before the drag", [] { return true; },
                         [before] {
                             for (const q::GameObject* object : programview::world()->m_levelObjects)
                                 before->insert(object);
                         }});
        // Held over frames, as a hand drags: the entry's picture follows the pointer into the level.
        heldDrag(
            steps, "a drag of the " + what + " out of the catalogue", [] { return true; },
            [kind, where] {
                size_t index = 0;
                const ObjectSelectorCategoryMenu* b = blockOf(kind, &index);
                return std::pair{entryCentre(b, index), onActiveLayer(where())};
            },
            12, 0.2f);
        steps.push_back({"the " + what + " placed",
                         [before, &placed] {
                             for (const q::GameObject* object : programview::world()->m_levelObjects)
                                 if (!before->count(object) && dynamic_cast<const T*>(object)) {
                                     placed = dynamic_cast<const T*>(object);
                                     return true;
                                 }
                             return false;
                         },
                         [] {}});
        steps.push_back(wait("dropped", 0.5f));
        steps.push_back({"the " + what + " in its place",
                         [&placed, where] {
                             const q::Position at = placed->position();
                             const q::Position wanted = where();
                             return std::fabs(at.x - wanted.x) < 1.0f && std::fabs(at.y - wanted.y) < 1.0f;
                         },
                         [] {}});
        steps.push_back(wait("moved", 0.5f));
    }
    // A wait of the game time when the flag is set, none otherwise.
    Step waitIf(const std::string& what, float seconds, std::shared_ptr<bool> when) {
        auto until = std::make_shared<int>(-1);
        return {what,
                [this, until, seconds, when] {
                    if (!*when)
                        return true;
                    if (*until < 0)
                        *until = driver->frames + static_cast<int>(seconds * 60.0f);
                    return driver->frames >= *until;
                },
                [until] { *until = -1; }};
    }
    // A click on the object unless it is the one selected, then "N" unless the panel is open.
    template <typename T>
    void selectAndOpen(std::vector<Step>& steps, const std::string& what, T* const& object) {
        steps.push_back({"Tab unless the catalogue is closed", [] { return catalogue() != nullptr; },
                         [] {
                             if (catalogue()->isOpen())
                                 key(kTab, true);
                         }});
        steps.push_back({"release", [] { return true; }, [] { key(kTab, false); }});
        steps.push_back(
            {"the catalogue closed", [] { return catalogue() && !catalogue()->isOpen(); }, [] {}});
        steps.push_back(wait("slid out", 1.0f));
        steps.push_back({"a click on the " + what, [] { return true; },
                         [&object] {
                             if (!onlySelected(object))
                                 clickAt(onActiveLayer(object->position()));
                         }});
        steps.push_back({"the " + what + " selected", [&object] { return onlySelected(object); }, [] {}});
        openPanel(steps);
    }
    // A press on the link button, a move onto the object and a release there.
    static bool dragLink(const engine::Node* button, const q::GameObject* onto) {
        const std::string from = pixel(middleOf(button));
        const engine::Point at = onActiveLayer(onto->position());
        const std::string middle = pixel(engine::Point(at.x - 60.0f, at.y));
        const std::string to = pixel(at);
        return std::system(("xdotool mousemove " + from + " mousedown 1 sleep 0.1 mousemove " + middle +
                            " sleep 0.1 mousemove " + to + " sleep 0.1 mouseup 1")
                               .c_str()) == 0;
    }
    static const engine::Node* linkButton(int32_t id) {
        if (!panelOpen())
            return nullptr;
        for (const engine::Node* button : panel()->linkButtons())
            if (button->getTag() == id)
                return button;
        return nullptr;
    }
    // The tool panel's tab (the top right corner) and whether the panel is open and at rest.
    static const engine::Node* toolPanelTab() {
        const engine::Node* tools = screen() ? screen()->toolPanel() : nullptr;
        const engine::Node* menu = tools ? tools->findChildByTag(EditorScreenLayer::kTabMenuTag) : nullptr;
        return menu && menu->getChildren() && menu->getChildren()->count() > 0
                   ? static_cast<const engine::Node*>(menu->getChildren()->objectAtIndex(0))
                   : nullptr;
    }
    static bool toolPanelAtRest() {
        const EditorScreenLayer* shown = screen();
        return shown && shown->toolPanel() &&
               std::fabs(shown->toolPanel()->getPositionX() - shown->toolPanelTargetX()) < 0.5f;
    }
    static bool toolPanelOpen() {
        const EditorScreenLayer* shown = screen();
        return shown && shown->toolPanelTargetX() < shown->getContentSize().width;
    }
    // The tool panel's camera-move button lets the camera move up and down, and drags across the
    // level bring the level point to the middle of the screen's lower half, clear of the bottom bar.
    void showFromTheMiddle(std::vector<Step>& steps, const q::Position& at) {
        steps.push_back({"a click on the tool panel's tab",
                         [] { return mode() == 0 && !editorMenu() && toolPanelAtRest() && toolPanelTab(); },
                         [] {
                             if (!toolPanelOpen())
                                 running::click(toolPanelTab());
                         }});
        steps.push_back({"the tool panel open", [] { return toolPanelOpen() && toolPanelAtRest(); }, [] {}});
        steps.push_back({"a click on the camera-move button", [] { return true; },
                         [] {
                             if (!controller().freeVertical())
                                 running::click(screen()->cameraOffBar()->findChildByTag(0));
                         }});
        steps.push_back({"the camera free to move up and down",
                         [] { return controller().freeVertical() != 0; },
                         [] { running::click(toolPanelTab()); }});
        steps.push_back(
            {"the tool panel closed", [] { return !toolPanelOpen() && toolPanelAtRest(); }, [] {}});
        panLevel(steps, "the start in the middle", [&at] {
            const engine::Point target = controller().camera().target;
            const engine::Point shown = onActiveLayer(at);
            const engine::Size design = programview::glView()->getDesignSize();
            return engine::Point(target.x + shown.x - design.width * 0.4f,
                                 target.y + shown.y - design.height * 0.3f);
        });
    }
    // What a saved level holds of the three.
    struct ReadBack {
        bool read = false;
        float fanStrength = 0.0f;
        float fanLength = 0.0f;
        float magnetStrength = 0.0f;
        float magnetRadius = 0.0f;
        float launchSpeed = 0.0f;
        bool templated = false;
    };
    static ReadBack readLevel(const std::filesystem::path& file) {
        ReadBack found;
        const SavedLevel level(file);
        found.read = level.read();
        {
            for (const q::GameObject* object : level.world().m_levelObjects) {
                if (auto* fan = dynamic_cast<const q::BlowVacuum*>(object)) {
                    found.fanStrength = fan->blowStrength;
                    found.fanLength = fan->blowHeight;
                }
                if (auto* magnet = dynamic_cast<const q::Magnet*>(object)) {
                    found.magnetStrength = magnet->strength;
                    found.magnetRadius = magnet->radius;
                }
                if (auto* emitter = dynamic_cast<const q::ObjectEmitter*>(object)) {
                    found.launchSpeed = emitter->launchSpeed;
                    found.templated = dynamic_cast<const q::Obstacle*>(emitter->templateObject()) != nullptr;
                }
            }
        }
        return found;
    }
};

TEST_F(EditorForcesRoadGlTest, AFanAMagnetAndAnEmitterFromTheCatalogueActInTestPlayAndKeepTheirValues) {
    bool clicked = false;
    q::Position start{};
    const q::BlowVacuum* fan = nullptr;
    const q::Magnet* magnet = nullptr;
    const q::ObjectEmitter* emitter = nullptr;
    const q::Obstacle* obstacle = nullptr;
    float fanStrength = 0.0f;
    float fanLength = 0.0f;
    float magnetStrength = 0.0f;
    float magnetRadius = 0.0f;
    float launchSpeed = 0.0f;
    bool linked = false;
    float highest = -1e9f;
    float leftmostCopy = 1e9f;
    float fastestCopy = 0.0f;
    size_t copies = 0;
    bool exitClicked = false;
    bool continued = false;
    std::string savedFile;
    float reopenedStrength = 0.0f;

    std::vector<Step> steps = toPageThree(clicked);
    newLevel(steps);
    steps.push_back(wait("settled", 1.0f));
    steps.push_back(
        {"the start checkpoint",
         [] { return programview::world() && !programview::world()->checkpoints().list().empty(); },
         [&] {
             auto* checkpoint =
                 dynamic_cast<const q::Checkpoint*>(programview::world()->checkpoints().list().front());
             start = checkpoint ? q::Position{checkpoint->spawnX, checkpoint->spawnY, 0.0f}
                                : programview::world()->checkpoints().list().front()->position();
         }});
    showFromTheMiddle(steps, start);
    // The first obstacle of the catalogue high on the right, the template of the emitter to come.
    dragOut(
        steps, "obstacle", q::ObjectType::Obstacle,
        [&] {
            return q::Position{start.x + 9.0f, start.y + 4.5f, 0.0f};
        },
        obstacle);
    // The fan at the start, blowing up.
    dragOut(
        steps, "fan", q::ObjectType::BlowVacuum,
        [&] {
            return q::Position{start.x, start.y - 0.5f, 0.0f};
        },
        fan);
    selectAndOpen(steps, "fan", fan);
    scrollPanelTo(steps, 182);
    dragSlider(steps, 182, 30.0f, 0.0f, 50.0f);
    scrollPanelTo(steps, 183);
    dragSlider(steps, 183, 6.0f, 0.0f, 20.0f);
    steps.push_back({"the fan set", [] { return true; },
                     [&] {
                         fanStrength = fan->blowStrength;
                         fanLength = fan->blowHeight;
                     }});
    // The magnet up and to the right of the start, left of where the emitter goes.
    dragOut(
        steps, "magnet", q::ObjectType::Magnet,
        [&] {
            return q::Position{start.x + 5.0f, start.y + 4.0f, 0.0f};
        },
        magnet);
    selectAndOpen(steps, "magnet", magnet);
    scrollPanelTo(steps, 174);
    dragSlider(steps, 174, 40.0f, 0.0f, 50.0f);
    scrollPanelTo(steps, 175);
    dragSlider(steps, 175, 6.0f, 0.0f, 20.0f);
    steps.push_back({"the magnet set", [] { return true; },
                     [&] {
                         magnetStrength = magnet->strength;
                         magnetRadius = magnet->radius;
                     }});
    // The emitter on the right, under the obstacle.
    dragOut(
        steps, "emitter", q::ObjectType::ObjectEmitter,
        [&] {
            return q::Position{start.x + 7.0f, start.y + 1.0f, 0.0f};
        },
        emitter);
    selectAndOpen(steps, "emitter", emitter);
    scrollPanelTo(steps, 191);
    dragSlider(steps, 191, 10.0f, 0.0f, 50.0f);
    scrollPanelTo(steps, 196);
    steps.push_back({"a drag from the template's link button onto the obstacle",
                     [] { return linkButton(196) != nullptr; },
                     [&] { dragLink(linkButton(196), obstacle); }});
    steps.push_back({"the obstacle is the template", [&] { return emitter->templateObject() == obstacle; },
                     [&] {
                         linked = true;
                         launchSpeed = emitter->launchSpeed;
                     }});
    steps.push_back(wait("dropped", 0.5f));
    testPlay(steps);
    // Four seconds of play: the avatar's highest point, the fastest and the leftmost copy of the
    // obstacle.
    steps.push_back({"four seconds of play",
                     [&] {
                         const World* world = programview::world();
                         if (!world || mode() != 2)
                             return false;
                         if (const q::GameObject* avatar = theAvatar())
                             highest = std::max(highest, avatar->position().y);
                         copies = 0;
                         for (const q::GameObject* object : world->m_allObjects) {
                             auto* copy = dynamic_cast<const q::Obstacle*>(object);
                             if (!copy || world->m_levelObjectIndex.contains(object) || !copy->body())
                                 continue;
                             ++copies;
                             fastestCopy = std::max(fastestCopy, copy->body()->GetLinearVelocity().Length());
                             leftmostCopy = std::min(leftmostCopy, copy->position().x);
                         }
                         return world->m_tick > 240;
                     },
                     [] {}});
    tap(steps, "T", kKeyT);
    steps.push_back({"editing again", [] { return mode() == 0 && first<q::BlowVacuum>(); }, [] {}});
    steps.push_back(wait("settled", 0.5f));
    // The editor menu's exit card saves the level and leaves for the hub.
    tap(steps, "escape", kEscape);
    steps.push_back(exitCard(exitClicked));
    steps.push_back(continueCard(continued));
    steps.push_back({"editing the level again", [] { return mode() == 0 && first<q::BlowVacuum>(); },
                     [&] {
                         reopenedStrength = first<q::BlowVacuum>()->blowStrength;
                         for (const auto& entry : std::filesystem::directory_iterator(dataFile(""))) {
                             const std::string name = entry.path().filename().string();
                             if (name.rfind("editor_save_", 0) == 0 && name.size() > 4 &&
                                 name.substr(name.size() - 4) == ".dat")
                                 savedFile = entry.path().string();
                         }
                     }});
    const size_t stepCount = steps.size();
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
    const ReadBack saved = readLevel(savedFile);
    EXPECT_EQ(driver->done.size(), stepCount) << "stopped after: " << driver->reached();
    EXPECT_TRUE(clicked);
    EXPECT_FLOAT_EQ(fanStrength, 30.0f);
    EXPECT_FLOAT_EQ(fanLength, 6.0f);
    EXPECT_FLOAT_EQ(magnetStrength, 40.0f);
    EXPECT_FLOAT_EQ(magnetRadius, 6.0f);
    EXPECT_FLOAT_EQ(launchSpeed, 10.0f);
    EXPECT_TRUE(linked);
    EXPECT_GT(highest, start.y + 2.0f) << "the fan lifts the avatar";
    EXPECT_GT(copies, 0u) << "the emitter launches copies of the obstacle";
    EXPECT_GT(fastestCopy, 2.0f);
    // Launched straight up from the emitter, a copy is drawn left to the magnet.
    EXPECT_LT(leftmostCopy, start.x + 7.0f - 0.5f) << "the magnet pulls the launched copies";
    EXPECT_TRUE(exitClicked);
    EXPECT_TRUE(continued);
    EXPECT_FALSE(savedFile.empty());
    EXPECT_TRUE(saved.read);
    EXPECT_FLOAT_EQ(saved.fanStrength, 30.0f);
    EXPECT_FLOAT_EQ(saved.fanLength, 6.0f);
    EXPECT_FLOAT_EQ(saved.magnetStrength, 40.0f);
    EXPECT_FLOAT_EQ(saved.magnetRadius, 6.0f);
    EXPECT_FLOAT_EQ(saved.launchSpeed, 10.0f);
    EXPECT_TRUE(saved.templated);
    EXPECT_FLOAT_EQ(reopenedStrength, 30.0f);
}

} // namespace editor_forces_road
