// Property rows of logic objects, sound events and scenery in the whole program, on a screen of
// 640 × 360 without bloom, in one run: the user folder holds the logic level in slot 1 (also the level
// to continue), the events level in slot 2 and the scenery level in slot 3, and the game's sound goes to
// the recording null mixer.
// - From the main menu the editor button and the hub's continue card open slot 1. A click selects the
//   area trigger; "N" opens the property panel; a drag from its output link button onto the enabler
//   event links them; a click selects the event and a drag from its input link button onto the
//   magnet lists the magnet. In test play the avatar, starting inside the area, sets it off and the
//   enabler switches the magnet and its effect on. The slot's file, read back, holds both links.
// - The editor menu's level list opens slot 2: a click selects the sound event; the third sound of its
//   tab is chosen and the mixer hears one start of that sound; a test play follows. (That a sound a
//   value source pushes into the event in test play starts nothing is the property rows' unit tests'.)
// - The level list opens slot 3: a click selects the rectangle filler and colour A is chosen on the
//   panel (golden picture); the level list opens slot 3 again and the filler shows the same colour.
#include "editor/properties/ObjectPropertyLayer.h"
#include "editor/screen/EditorScreenLayer.h"
#include "editor/tools/ObjectGroupSelection.h"
#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/primitives/PrimitiveNode.h"
#include "game/elements/effects/ParticleEffect.h"
#include "game/elements/forces/Magnet.h"
#include "game/elements/scenery/BlackFiller.h"
#include "game/elements/scenery/SceneryContext.h"
#include "game/logic/EventEnabler.h"
#include "game/logic/EventSound.h"
#include "game/logic/TriggerArea.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "platform/NullAudioBackend.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameData.h"
#include "tests/app/gpu/EditorRoadFixture.h"
#include "tests/support/SavedLevel.h"
#include "ui/controls/ControlArrowPicker.h"
#include "ui/fields/ControlValueSlider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace property_families_road {

using q::SignalSystem::EventEnabler;
using q::SignalSystem::EventSound;
using q::SignalSystem::TriggerArea;

class PropertyFamiliesRoadGlTest : public EditorRoadFixture {
protected:
    PropertyFamiliesRoadGlTest() : EditorRoadFixture("property-families-") {}

    void TearDown() override {
        GameData::setAudioBackendFactory(nullptr);
        EditorRoadFixture::TearDown();
    }

    template <typename T> static const T* first() {
        const World* world = programview::world();
        if (!world) {
            return nullptr;
        }
        for (const q::GameObject* object : world->m_levelObjects) {
            if (auto* found = dynamic_cast<const T*>(object)) {
                return found;
            }
        }
        return nullptr;
    }
    // Editing (not in a transition) the level whose first object of the class is there.
    template <typename T> static bool editing() {
        return editor() && mode() == 0 && screen() && first<T>() != nullptr;
    }
    // The level panned by drags until the object (found by the steps before) shows `left` metres
    // from the screen's left edge.
    template <typename T> void showFrom(std::vector<Step>& steps, T* const& object, float left = 2.0f) {
        panLevel(steps, "the camera moved",
                 [&object, left] { return engine::Point((object->position().x - left) * 64.0f, 0.0f); });
    }
    static const engine::Node* linkButton(int32_t id) {
        if (!panelOpen()) {
            return nullptr;
        }
        for (const engine::Node* button : panel()->linkButtons()) {
            if (button->getTag() == id) {
                return button;
            }
        }
        return nullptr;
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
    // What a saved logic level holds: whether its area trigger drives an enabler and the enabler lists
    // a magnet.
    struct LogicReadBack {
        bool read = false;
        bool triggerDrivesEnabler = false;
        bool enablerListsMagnet = false;
    };
    static LogicReadBack readLogicLevel(const std::filesystem::path& file) {
        LogicReadBack found;
        const SavedLevel level(file);
        found.read = level.read();
        {
            for (const q::GameObject* object : level.world().m_levelObjects) {
                if (auto* trigger = dynamic_cast<const TriggerArea*>(object)) {
                    found.triggerDrivesEnabler =
                        dynamic_cast<const EventEnabler*>(trigger->outputs[0]) != nullptr;
                }
                if (auto* enabler = dynamic_cast<const EventEnabler*>(object)) {
                    found.enablerListsMagnet = enabler->targets.size() == 1 &&
                                               dynamic_cast<const q::Magnet*>(enabler->targets.front());
                }
            }
        }
        return found;
    }
};

TEST_F(PropertyFamiliesRoadGlTest, LogicSoundAndSceneryRowsFromThePanelThroughThreeSlots) {
    // Slots 1 to 3 hold the logic, events and scenery levels; slot 1 is the level to continue.
    writeSlots({{"properties/logic.dat", "LOGIC"},
                {"properties/events.dat", "EVENTS"},
                {"properties/scenery.dat", "SCENERY"}});
    platform::NullAudioBackend* mixer = nullptr;
    GameData::setAudioBackendFactory([&mixer](const platform::LowLevelSettings&) {
        auto made = std::make_unique<platform::NullAudioBackend>();
        mixer = made.get();
        return made;
    });
    // The starts of an audio event the mixer heard.
    auto startsOf = [&mixer](const std::string& name) {
        size_t count = 0;
        if (mixer)
            for (const platform::VoiceStart& start : mixer->starts)
                count += start.event.find(name) != std::string::npos ? 1 : 0;
        return count;
    };

    bool clicked = false;
    bool continueClicked = false;
    const TriggerArea* trigger = nullptr;
    const EventEnabler* enabler = nullptr;
    const q::Magnet* magnet = nullptr;
    bool triggerSelected = false;
    bool outputDragged = false;
    bool enablerSelected = false;
    bool inputDragged = false;
    bool magnetOnBefore = true;
    bool magnetOn = false;
    bool effectEmitting = false;
    bool eventsClicked = false;
    const EventSound* sound = nullptr;
    bool soundSelected = false;
    size_t itemCount = 0;
    size_t previewStarts = 0;
    int32_t chosenSound = -1;
    bool sceneryClicked = false;
    const q::BlackFiller* filler = nullptr;
    bool fillerSelected = false;
    bool sliderFound = false;
    int32_t chosenColour = -1;
    golden::Image picture;
    bool reopenClicked = false;
    int32_t reopenedColour = -1;
    bool reopenedShowsIt = false;

    std::vector<Step> steps = toContinuedLevel(clicked, continueClicked);
    // The logic level.
    steps.push_back({"editing slot 1", [] { return editing<TriggerArea>(); },
                     [&] {
                         trigger = first<TriggerArea>();
                         enabler = first<EventEnabler>();
                         magnet = first<q::Magnet>();
                     }});
    steps.push_back(wait("faded in", 1.0f));
    showFrom(steps, trigger);
    steps.push_back({"a click on the trigger", [&] { return trigger && enabler && magnet; },
                     [&] { clickAt(onActiveLayer(trigger->position())); }});
    steps.push_back({"the trigger selected",
                     [&] {
                         const std::vector<q::GameObject*>& members = controller().selection().members();
                         return members.size() == 1 && members.front() == trigger;
                     },
                     [&] { triggerSelected = true; }});
    openPanel(steps);
    steps.push_back({"a drag from the output link button onto the enabler",
                     [] { return linkButton(8) != nullptr; },
                     [&] { outputDragged = dragLink(linkButton(8), enabler); }});
    steps.push_back({"linked",
                     [&] { return dynamic_cast<const q::GameObject*>(trigger->outputs[0]) == enabler; },
                     [] {}});
    steps.push_back(wait("dropped", 0.5f));
    // The trigger's gizmo may stand over the enabler: a click on empty level lets the trigger go first.
    steps.push_back({"a click on empty level", [] { return true; },
                     [] {
                         const engine::Size design = programview::glView()->getDesignSize();
                         clickAt(engine::Point(design.width * 0.8f, design.height * 0.65f));
                     }});
    steps.push_back({"deselected", [] { return controller().selection().empty(); }, [] {}});
    steps.push_back({"a click on the enabler", [] { return true; },
                     [&] { clickAt(onActiveLayer(enabler->position())); }});
    steps.push_back({"the enabler selected",
                     [&] {
                         const std::vector<q::GameObject*>& members = controller().selection().members();
                         return members.size() == 1 && members.front() == enabler &&
                                linkButton(51) != nullptr;
                     },
                     [&] { enablerSelected = true; }});
    steps.push_back(wait("panel rebuilt", 0.5f));
    steps.push_back({"a drag from the input link button onto the magnet",
                     [] { return linkButton(51) != nullptr; },
                     [&] { inputDragged = dragLink(linkButton(51), magnet); }});
    steps.push_back({"listed",
                     [&] {
                         return std::find(enabler->targets.begin(), enabler->targets.end(), magnet) !=
                                enabler->targets.end();
                     },
                     [&] { magnetOnBefore = magnet->enabled(); }});
    steps.push_back(wait("dropped", 0.5f));
    testPlay(steps);
    steps.push_back({"the magnet switched on",
                     [] { return first<q::Magnet>() && first<q::Magnet>()->enabled(); },
                     [&] {
                         const q::Magnet* shown = first<q::Magnet>();
                         magnetOn = true;
                         effectEmitting = shown->effect() && shown->effect()->logicSwitch().value_or(false);
                     }});
    tap(steps, "T", kKeyT);
    steps.push_back({"editing again", [] { return editing<TriggerArea>(); }, [] {}});
    steps.push_back(wait("settled", 0.5f));
    // The events level.
    openSlot(steps, "editor_save_2.dat", 3, eventsClicked);
    steps.push_back({"editing slot 2", [] { return editing<EventSound>() && !editorMenu(); },
                     [&] { sound = first<EventSound>(); }});
    steps.push_back(wait("faded in", 1.0f));
    showFrom(steps, sound);
    steps.push_back({"a click on the sound event", [] { return true; },
                     [&] { clickAt(onActiveLayer(sound->position())); }});
    steps.push_back({"the sound event selected",
                     [&] {
                         const std::vector<q::GameObject*>& members = controller().selection().members();
                         return members.size() == 1 && members.front() == sound;
                     },
                     [&] { soundSelected = true; }});
    openPanel(steps);
    // The list wraps round: the third of three sounds is one click on the left arrow from the first
    // (or on the right arrow from the second); shown already, it is left for the first and chosen again.
    auto startsBefore = std::make_shared<size_t>(0);
    steps.push_back({"away from the third sound", [] { return control(126) != nullptr; },
                     [] {
                         auto* picker = dynamic_cast<const engine::ui::ControlArrowPicker*>(control(126));
                         if (picker && picker->getSelectedIndex() == 2)
                             clickAt(middleOf(picker->getRightButton()));
                     }});
    steps.push_back(wait("clicked", 0.2f));
    steps.push_back({"the third sound of the tab", [] { return control(126) != nullptr; },
                     [&, startsBefore] {
                         auto* picker = dynamic_cast<const engine::ui::ControlArrowPicker*>(control(126));
                         itemCount = picker ? picker->getItems().size() : 0;
                         *startsBefore = startsOf("impact_metal_sized");
                         if (itemCount >= 3 && picker->getSelectedIndex() != 2)
                             clickAt(middleOf(picker->getSelectedIndex() == 1 ? picker->getRightButton()
                                                                              : picker->getLeftButton()));
                     }});
    steps.push_back({"the third chosen",
                     [] {
                         auto* picker = dynamic_cast<const engine::ui::ControlArrowPicker*>(control(126));
                         return picker && picker->getSelectedIndex() == 2;
                     },
                     [&] { chosenSound = sound->soundId(); }});
    steps.push_back(wait("previewed", 0.2f));
    steps.push_back({"the preview heard", [] { return true; },
                     [&, startsBefore] { previewStarts = startsOf("impact_metal_sized") - *startsBefore; }});
    testPlay(steps);
    steps.push_back(
        {"played a little", [] { return programview::world() && programview::world()->m_tick > 10; }, [] {}});
    tap(steps, "T", kKeyT);
    steps.push_back({"editing again", [] { return editing<EventSound>(); }, [] {}});
    steps.push_back(wait("settled", 0.5f));
    // The scenery level.
    openSlot(steps, "editor_save_3.dat", 3, sceneryClicked);
    steps.push_back({"editing slot 3", [] { return editing<q::BlackFiller>() && !editorMenu(); },
                     [&] { filler = first<q::BlackFiller>(); }});
    steps.push_back(wait("faded in", 1.0f));
    // Right of the panel.
    showFrom(steps, filler, 4.5f);
    steps.push_back(
        {"a click on the filler", [] { return true; }, [&] { clickAt(onActiveLayer(filler->position())); }});
    steps.push_back({"the filler selected",
                     [&] {
                         const std::vector<q::GameObject*>& members = controller().selection().members();
                         return members.size() == 1 && members.front() == filler;
                     },
                     [&] { fillerSelected = true; }});
    openPanel(steps);
    // Colour A's row runs from 0 to 10: its handle dragged to 2.
    steps.push_back({"colour A", [] { return control(147) != nullptr; },
                     [&] {
                         sliderFound =
                             dynamic_cast<const engine::ui::ControlValueSlider*>(control(147)) != nullptr;
                     }});
    dragSlider(steps, 147, 2.0f, 0.0f, 10.0f);
    steps.push_back({"colour A chosen", [] { return true; }, [&] { chosenColour = filler->colorId1(); }});
    steps.push_back(wait("drawn", 0.5f));
    // The selected filler blinks: the picture waits for the blink's brightest frames, where the
    // filler shows its full opacity (within a step of the byte), so that it does not depend on how
    // many frames the steps before took.
    steps.push_back({"picture at the blink's brightest",
                     [&] {
                         const engine::ui::PrimitiveNode* shape = filler->shapeNode();
                         return shape &&
                                shape->getOpacity() + 1 >= q::scenery::opacityByte(filler->opacity());
                     },
                     [&] { picture = screenshot("filler-colour"); }});
    openSlot(steps, "editor_save_3.dat", 3, reopenClicked);
    steps.push_back({"editing slot 3 again", [] { return editing<q::BlackFiller>() && !editorMenu(); },
                     [&] {
                         const q::BlackFiller* reopened = first<q::BlackFiller>();
                         reopenedColour = reopened->colorId1();
                         const Color3B listed = reopened->mixedColour();
                         const engine::Color4B shown =
                             reopened->shapeNode() ? reopened->shapeNode()->getColor() : engine::Color4B{};
                         reopenedShowsIt = reopened->shapeNode() && shown.r == listed.r &&
                                           shown.g == listed.g && shown.b == listed.b;
                     }});
    const size_t stepCount = steps.size();
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
    const LogicReadBack logicSaved = readLogicLevel(dataFile("editor_save_1.dat"));
    EXPECT_EQ(driver->done.size(), stepCount) << "stopped after: " << driver->reached();
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(continueClicked);
    EXPECT_TRUE(triggerSelected);
    EXPECT_TRUE(outputDragged);
    EXPECT_TRUE(enablerSelected);
    EXPECT_TRUE(inputDragged);
    EXPECT_FALSE(magnetOnBefore) << "the level's magnet starts switched off";
    EXPECT_TRUE(magnetOn);
    EXPECT_TRUE(effectEmitting);
    EXPECT_TRUE(logicSaved.read);
    EXPECT_TRUE(logicSaved.triggerDrivesEnabler);
    EXPECT_TRUE(logicSaved.enablerListsMagnet);

    EXPECT_TRUE(eventsClicked);
    EXPECT_TRUE(soundSelected);
    EXPECT_EQ(itemCount, 3u);
    EXPECT_EQ(chosenSound, 7);
    EXPECT_EQ(previewStarts, 1u) << "one preview of the chosen sound";

    EXPECT_TRUE(sceneryClicked);
    EXPECT_TRUE(fillerSelected);
    EXPECT_TRUE(sliderFound);
    EXPECT_EQ(chosenColour, 2);
    ASSERT_GT(picture.width, 0);
    EXPECT_TRUE(golden::matchesGolden("property-road-filler-colour", picture, 8, 0.01));
    EXPECT_TRUE(reopenClicked);
    EXPECT_EQ(reopenedColour, 2);
    EXPECT_TRUE(reopenedShowsIt);
}

} // namespace property_families_road
