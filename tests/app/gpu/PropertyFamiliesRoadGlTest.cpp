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
//   tab is chosen and the mixer hears one start of that sound; in test play a sound pushed into the
//   event, as a value source pushes it, starts nothing.
// - The level list opens slot 3: a click selects the rectangle filler and colour A is chosen on the
//   panel (golden picture); the level list opens slot 3 again and the filler shows the same colour.
#include "community/screens/CommunityEditorLayer.h"
#include "community/screens/CommunityEditorLevelList.h"
#include "community/screens/CommunityEditorLoadLayer.h"
#include "editor/core/ObjectGroupSelection.h"
#include "editor/menus/EditorMenuLayer.h"
#include "editor/properties/ObjectPropertyCategoryMenu.h"
#include "editor/properties/ObjectPropertyLayer.h"
#include "editor/screen/EditorScreenLayer.h"
#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/primitives/PrimitiveNode.h"
#include "game/elements/effects/ParticleEffect.h"
#include "game/elements/forces/Magnet.h"
#include "game/elements/scenery/BlackFiller.h"
#include "game/logic/EventEnabler.h"
#include "game/logic/EventSound.h"
#include "game/logic/TriggerArea.h"
#include "game/objects/applicable/PropertyValueAppliers.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "platform/NullAudioBackend.h"
#include "services/bytes/ByteBuffer.h"
#include "services/config/DesktopConfig.h"
#include "services/gamedata/GameData.h"
#include "tests/app/gpu/EditorRoadFixture.h"
#include "ui/controls/ControlArrowPicker.h"
#include "ui/fields/ControlValueSlider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

    static constexpr int32_t kKeyT = 23;
    static constexpr int32_t kMyLevelsCard = 11;

    void TearDown() override {
        GameData::setAudioBackendFactory(nullptr);
        EditorRoadFixture::TearDown();
    }

    static EditorController& controller() { return *EditorController::instance; }
    std::filesystem::path dataFile(const std::string& name) const {
        return folder / "Quillow" / "data" / name;
    }
    static std::string readFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Slots 1 to 3 hold the logic, events and scenery levels; slot 1 is the level to continue.
    void writeSlots() {
        const char* fixtures[] = {"logic.dat", "events.dat", "scenery.dat"};
        for (int slot = 1; slot <= 3; ++slot) {
            const std::string level =
                readFile(std::string(QUILLOW_FIXTURES) + "/properties/" + fixtures[slot - 1]);
            ASSERT_FALSE(level.empty()) << fixtures[slot - 1];
            std::ofstream(dataFile("editor_save_" + std::to_string(slot) + ".dat"), std::ios::binary)
                << level;
        }
        std::ofstream index(dataFile("editor_levels.xml"));
        index << "<editor_levels>\n";
        const char* names[] = {"LOGIC", "EVENTS", "SCENERY"};
        for (int slot = 1; slot <= 3; ++slot) {
            index << "\t<level level_id=\"-1\" mapped_device_level_id=\"" << slot << "\" device_level_id=\""
                  << slot << "\" level_name=\"" << names[slot - 1] << "\" time_stamp=\"2024-05-0" << slot
                  << " / 13:07\" file=\"editor_save_" << slot
                  << ".dat\" short_id=\"\" last_load_success=\"1\"/>\n";
        }
        index << "\t<level level_id=\"-1\" mapped_device_level_id=\"1\" device_level_id=\"0\" "
                 "level_name=\"LOGIC\" "
                 "time_stamp=\"2024-05-01 / 13:07\" file=\"editor_save_1.dat\" short_id=\"\"/>\n"
                 "</editor_levels>\n";
    }

    static CommunityEditorLayer* hub() {
        CommunityScene* scene = community();
        return scene ? dynamic_cast<CommunityEditorLayer*>(scene->findChildByTag(CommunityScene::kHubTag))
                     : nullptr;
    }
    static bool hubIdle() {
        CommunityEditorLayer* shown = hub();
        return shown && shown->menuAnimationDirection() == engine::ui::MenuAnimator::kIdle;
    }
    static engine::Node* hubEntryItem(int32_t tag) {
        engine::Node* entry = hub() && hub()->menu() ? hub()->menu()->findChildByTag(tag) : nullptr;
        engine::Node* entryMenu = entry ? entry->findChildByTag(1) : nullptr;
        return entryMenu ? entryMenu->findChildByTag(0) : nullptr;
    }
    static EditorScreenLayer* screen() {
        EditorScene* scene = editor();
        return scene ? dynamic_cast<EditorScreenLayer*>(scene->findChildByTag(EditorScene::kEditorLayerTag))
                     : nullptr;
    }
    static ObjectPropertyLayer* panel() {
        EditorScreenLayer* shown = screen();
        return shown ? shown->propertyPanel() : nullptr;
    }
    static bool panelOpen() { return panel() && panel()->isOpen(); }
    static EditorMenuLayer* editorMenu() {
        EditorScene* scene = editor();
        return scene ? dynamic_cast<EditorMenuLayer*>(scene->findChildByTag(EditorScene::kMenuTag)) : nullptr;
    }
    static CommunityEditorLevelListLayer* levelList() {
        EditorMenuLayer* menu = editorMenu();
        auto* loader = menu ? dynamic_cast<CommunityEditorLoadLayer*>(
                                  menu->findChildByTag(EditorMenuLayer::kLevelListTag))
                            : nullptr;
        return loader ? loader->list() : nullptr;
    }
    template <typename T> static T* first() {
        World* world = World::instance();
        if (!world) {
            return nullptr;
        }
        for (q::GameObject* object : world->m_levelObjects) {
            if (auto* found = dynamic_cast<T*>(object)) {
                return found;
            }
        }
        return nullptr;
    }
    // Editing (not in a transition) the level whose first object of the class is there.
    template <typename T> static bool editing() {
        return editor() && mode() == 0 && screen() && first<T>() != nullptr;
    }
    static engine::Point onScreen(const q::Position& at) {
        const engine::Point points(at.x * 64.0f, at.y * 64.0f);
        engine::Node* layer = controller().picking().layerNode(controller().activeLayerKey());
        return layer ? layer->convertToWorldSpace(points) : points;
    }
    static engine::Point middleOf(engine::Node* node) {
        const engine::Size size = node->getContentSize();
        return node->convertToWorldSpace(engine::Point(size.width * 0.5f, size.height * 0.5f));
    }
    // The camera moved so that the level point x shows `left` metres from the screen's left edge.
    static void showFrom(float x, float left = 2.0f) {
        EditorCameraRecord& camera = controller().camera();
        camera.target = engine::Point((x - left) * 64.0f, 0.0f);
        camera.jump();
        controller().m_selection.deselectAll();
    }
    static engine::Node* linkButton(int32_t id) {
        if (!panelOpen()) {
            return nullptr;
        }
        for (engine::Node* button : panel()->linkButtons()) {
            if (button->getTag() == id) {
                return button;
            }
        }
        return nullptr;
    }
    static engine::Node* control(int32_t id) {
        if (!panelOpen()) {
            return nullptr;
        }
        for (ObjectPropertyCategoryMenu* menu : panel()->categoryMenus()) {
            if (engine::Node* found = menu->controlOf(id)) {
                return found;
            }
        }
        return nullptr;
    }
    // A press on the link button, a move onto the object and a release there.
    static bool dragLink(engine::Node* button, const q::GameObject* onto) {
        const std::string from = pixel(middleOf(button));
        const engine::Point at = onScreen(onto->position());
        const std::string middle = pixel(engine::Point(at.x - 60.0f, at.y));
        const std::string to = pixel(at);
        return std::system(("xdotool mousemove " + from + " mousedown 1 sleep 0.1 mousemove " + middle +
                            " sleep 0.1 mousemove " + to + " sleep 0.1 mouseup 1")
                               .c_str()) == 0;
    }
    static int32_t jumpKey() {
        int32_t scancode = 0;
        DesktopConfig::instance()->keyCodeForAction(1, scancode);
        return scancode;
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
    // Test play from editing, started by the first jump.
    void testPlay(std::vector<Step>& steps) {
        tap(steps, "N", kKeyN);
        steps.push_back({"panel closed", [] { return panel() && !panel()->isOpen(); }, [] {}});
        tap(steps, "T", kKeyT);
        steps.push_back(
            {"test play",
             [] { return mode() == 2 && editor()->findChildByTag(1) && editor()->findChildByTag(2); },
             [] {}});
        steps.push_back(wait("shown", 0.5f));
        steps.push_back({"jump", [] { return true; }, [] { key(jumpKey(), true); }});
        steps.push_back(wait("held", 0.1f));
        steps.push_back({"jump released", [] { return true; }, [] { key(jumpKey(), false); }});
        steps.push_back(
            {"ticking", [] { return World::instance() && World::instance()->m_tick > 0; }, [] {}});
    }
    // From editing, the editor menu's level list and a click on the card of the slot's file.
    void openSlot(std::vector<Step>& steps, const std::string& file, bool& clicked) {
        steps.push_back(backKeyStep());
        steps.push_back({"editor menu",
                         [] {
                             EditorMenuLayer* menu = editorMenu();
                             return menu && menu->menuAnimationDirection() == EditorMenuLayer::kIdle &&
                                    menu->isTouchEnabled();
                         },
                         [] {
                             engine::Node* card = editorMenu()->card(kMyLevelsCard);
                             engine::Node* cardMenu =
                                 card ? card->findChildByTag(EditorMenuLayer::kCardMenuTag) : nullptr;
                             running::click(cardMenu ? cardMenu->findChildByTag(EditorMenuLayer::kCardItemTag)
                                                     : nullptr);
                         }});
        steps.push_back({"the list",
                         [] {
                             CommunityEditorLevelListLayer* shown = levelList();
                             return shown && shown->loaded() && shown->cards().size() == 3 &&
                                    shown->menuAnimationDirection() == engine::ui::MenuAnimator::kIdle;
                         },
                         [] {}});
        steps.push_back(wait("slid in", 1.0f));
        steps.push_back({"click on the card of " + file, [] { return true; },
                         [file, &clicked] {
                             for (EditorLevelMonitor* card : levelList()->cards())
                                 if (card->level() && card->level()->levelFile == file)
                                     clicked = clickAt(middleOf(card));
                         }});
    }

    // What a saved logic level holds: whether its area trigger drives an enabler and the enabler lists
    // a magnet.
    struct LogicReadBack {
        bool read = false;
        bool triggerDrivesEnabler = false;
        bool enablerListsMagnet = false;
    };
    static LogicReadBack readLogicLevel(const std::string& bytes) {
        LogicReadBack found;
        World* editing = World::instance();
        {
            NullWorldRenderer renderer;
            World scratch(nullptr, &renderer, new LevelInfo(0));
            ByteBuffer buffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            found.read = !bytes.empty() && scratch.m_level->load(buffer, false) == 0;
            for (q::GameObject* object : scratch.m_levelObjects) {
                if (auto* trigger = dynamic_cast<TriggerArea*>(object)) {
                    found.triggerDrivesEnabler = dynamic_cast<EventEnabler*>(trigger->outputs[0]) != nullptr;
                }
                if (auto* enabler = dynamic_cast<EventEnabler*>(object)) {
                    found.enablerListsMagnet =
                        enabler->targets.size() == 1 && dynamic_cast<q::Magnet*>(enabler->targets.front());
                }
            }
        }
        if (editing) {
            editing->makeCurrent();
        }
        return found;
    }
};

TEST_F(PropertyFamiliesRoadGlTest, LogicSoundAndSceneryRowsFromThePanelThroughThreeSlots) {
    writeSlots();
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
    TriggerArea* trigger = nullptr;
    EventEnabler* enabler = nullptr;
    q::Magnet* magnet = nullptr;
    bool triggerSelected = false;
    bool outputDragged = false;
    bool enablerSelected = false;
    bool inputDragged = false;
    bool magnetOnBefore = true;
    bool magnetOn = false;
    bool effectEmitting = false;
    LogicReadBack logicSaved;
    bool eventsClicked = false;
    EventSound* sound = nullptr;
    bool soundSelected = false;
    size_t itemCount = 0;
    size_t previewStarts = 0;
    int32_t chosenSound = -1;
    size_t pushedStarts = 1;
    int32_t pushedSound = -1;
    bool sceneryClicked = false;
    q::BlackFiller* filler = nullptr;
    bool fillerSelected = false;
    bool sliderFound = false;
    int32_t chosenColour = -1;
    golden::Image picture;
    bool reopenClicked = false;
    int32_t reopenedColour = -1;
    bool reopenedShowsIt = false;

    std::vector<Step> steps = toPageThree(clicked);
    steps.push_back(
        {"hub slid in", [] { return hubIdle(); },
         [&] { continueClicked = running::click(hubEntryItem(CommunityEditorLayer::kContinueEntry)); }});
    // The logic level.
    steps.push_back({"editing slot 1", [] { return editing<TriggerArea>(); },
                     [&] {
                         trigger = first<TriggerArea>();
                         enabler = first<EventEnabler>();
                         magnet = first<q::Magnet>();
                         if (trigger)
                             showFrom(trigger->position().x);
                     }});
    steps.push_back(wait("camera moved", 1.0f));
    steps.push_back({"a click on the trigger", [&] { return trigger && enabler && magnet; },
                     [&] { clickAt(onScreen(trigger->position())); }});
    steps.push_back({"the trigger selected",
                     [&] {
                         const std::vector<q::GameObject*>& members = controller().m_selection.members();
                         return members.size() == 1 && members.front() == trigger;
                     },
                     [&] { triggerSelected = true; }});
    openPanel(steps);
    steps.push_back({"a drag from the output link button onto the enabler",
                     [] { return linkButton(8) != nullptr; },
                     [&] { outputDragged = dragLink(linkButton(8), enabler); }});
    steps.push_back(
        {"linked", [&] { return dynamic_cast<q::GameObject*>(trigger->outputs[0]) == enabler; }, [] {}});
    steps.push_back(wait("dropped", 0.5f));
    steps.push_back(
        {"a click on the enabler", [] { return true; }, [&] { clickAt(onScreen(enabler->position())); }});
    steps.push_back({"the enabler selected",
                     [&] {
                         const std::vector<q::GameObject*>& members = controller().m_selection.members();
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
                         q::Magnet* shown = first<q::Magnet>();
                         magnetOn = true;
                         effectEmitting = shown->effect() && shown->effect()->logicSwitch().value_or(false);
                     }});
    tap(steps, "T", kKeyT);
    steps.push_back({"editing again", [] { return editing<TriggerArea>(); }, [] {}});
    steps.push_back(wait("settled", 0.5f));
    // The events level.
    openSlot(steps, "editor_save_2.dat", eventsClicked);
    steps.push_back({"editing slot 2", [] { return editing<EventSound>() && !editorMenu(); },
                     [&] {
                         logicSaved = readLogicLevel(readFile(dataFile("editor_save_1.dat")));
                         sound = first<EventSound>();
                         showFrom(sound->position().x);
                     }});
    steps.push_back(wait("camera moved", 1.0f));
    steps.push_back(
        {"a click on the sound event", [] { return true; }, [&] { clickAt(onScreen(sound->position())); }});
    steps.push_back({"the sound event selected",
                     [&] {
                         const std::vector<q::GameObject*>& members = controller().m_selection.members();
                         return members.size() == 1 && members.front() == sound;
                     },
                     [&] { soundSelected = true; }});
    openPanel(steps);
    steps.push_back({"the third sound of the tab", [] { return control(126) != nullptr; },
                     [&] {
                         auto* picker = dynamic_cast<engine::ui::ControlArrowPicker*>(control(126));
                         itemCount = picker ? picker->getItems().size() : 0;
                         auto* third = itemCount >= 3 ? dynamic_cast<engine::MenuItem*>(picker->getItems()[2])
                                                      : nullptr;
                         const size_t before = startsOf("impact_metal_sized");
                         if (third)
                             third->activate();
                         previewStarts = startsOf("impact_metal_sized") - before;
                         chosenSound = sound->soundId();
                     }});
    steps.push_back(wait("previewed", 0.2f));
    testPlay(steps);
    size_t beforePush = 0;
    steps.push_back({"played a little", [] { return World::instance() && World::instance()->m_tick > 10; },
                     [&] {
                         EventSound* playing = first<EventSound>();
                         beforePush = startsOf("impact_metal_sized") + startsOf("timer_blink");
                         q::applyPropertyValue({playing}, 126, 1.0f);
                         pushedSound = playing->soundId();
                     }});
    steps.push_back(wait("pushed", 0.5f));
    steps.push_back(
        {"still silent", [] { return true; },
         [&] { pushedStarts = startsOf("impact_metal_sized") + startsOf("timer_blink") - beforePush; }});
    tap(steps, "T", kKeyT);
    steps.push_back({"editing again", [] { return editing<EventSound>(); }, [] {}});
    steps.push_back(wait("settled", 0.5f));
    // The scenery level.
    openSlot(steps, "editor_save_3.dat", sceneryClicked);
    steps.push_back({"editing slot 3", [] { return editing<q::BlackFiller>() && !editorMenu(); },
                     [&] {
                         filler = first<q::BlackFiller>();
                         // Right of the panel.
                         showFrom(filler->position().x, 4.5f);
                     }});
    steps.push_back(wait("camera moved", 1.0f));
    steps.push_back(
        {"a click on the filler", [] { return true; }, [&] { clickAt(onScreen(filler->position())); }});
    steps.push_back({"the filler selected",
                     [&] {
                         const std::vector<q::GameObject*>& members = controller().m_selection.members();
                         return members.size() == 1 && members.front() == filler;
                     },
                     [&] { fillerSelected = true; }});
    openPanel(steps);
    steps.push_back({"colour A", [] { return control(147) != nullptr; },
                     [&] {
                         auto* slider = dynamic_cast<engine::ui::ControlValueSlider*>(control(147));
                         sliderFound = slider != nullptr;
                         if (slider)
                             slider->setValue(2.0f, true);
                         chosenColour = filler->colorId1();
                     }});
    steps.push_back(wait("drawn", 0.5f));
    steps.push_back({"picture", [] { return true; }, [&] { picture = screenshot("filler-colour"); }});
    openSlot(steps, "editor_save_3.dat", reopenClicked);
    steps.push_back({"editing slot 3 again", [] { return editing<q::BlackFiller>() && !editorMenu(); },
                     [&] {
                         q::BlackFiller* reopened = first<q::BlackFiller>();
                         reopenedColour = reopened->colorId1();
                         const Color3B listed = reopened->mixedColour();
                         const engine::Color4B shown =
                             reopened->shapeNode() ? reopened->shapeNode()->getColor() : engine::Color4B{};
                         reopenedShowsIt = reopened->shapeNode() && shown.r == listed.r &&
                                           shown.g == listed.g && shown.b == listed.b;
                     }});
    const size_t stepCount = steps.size();
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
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
    EXPECT_EQ(pushedSound, 4);
    EXPECT_EQ(pushedStarts, 0u) << "a push in test play previews nothing";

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
