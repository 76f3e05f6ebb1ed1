// Building and wiring in the whole program: from the main menu's editor button, page 3's "N" and
// Enter make a new level. An area trigger and an event come from catalogue entries; a link line
// dragged out of the trigger's output finds the event, and the link made there shows as a curved
// line (golden picture). The pair, selected and duplicated, gives a second pair linked to itself:
// two lines. Saved into its slot, the level file holds the two pairs and their two links and no line.
#include "editor/core/EditorPropertyLine.h"
#include "editor/core/ObjectGroupSelection.h"
#include "game/logic/Event.h"
#include "game/logic/Trigger.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "services/bytes/ByteBuffer.h"
#include "tests/app/gpu/EditorRoadFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace editor_link_road {

namespace T = q::ObjectType;

class EditorLinkRoadGlTest : public EditorRoadFixture {
protected:
    EditorLinkRoadGlTest() : EditorRoadFixture("editor-link-") {}

    static EditorController& controller() { return *EditorController::instance; }
    static ObjectGroupSelection& selection() { return controller().m_selection; }
    // The one selected object after a creation.
    static q::GameObject* created(const CatalogueEntry& entry) {
        controller().createObjectFromCatalogue(entry);
        const std::vector<q::GameObject*>& members = selection().members();
        return members.size() == 1 ? members.front() : nullptr;
    }
    static size_t ofType(const std::vector<q::GameObject*>& objects, int32_t type) {
        return static_cast<size_t>(std::count_if(
            objects.begin(), objects.end(), [type](const q::GameObject* o) { return o->typeId() == type; }));
    }
    // Where a level point of the active layer shows on the screen.
    static engine::Point onScreen(const q::Position& at) {
        const engine::Point points(at.x * 64.0f, at.y * 64.0f);
        engine::Node* layer = controller().picking().layerNode(controller().activeLayerKey());
        return layer ? layer->convertToWorldSpace(points) : points;
    }
    std::filesystem::path dataFile(const std::string& name) const {
        return folder / "Quillow" / "data" / name;
    }

    // What a level file holds of the pairs: its lines, triggers and events, and the events driven by a
    // trigger (each counted once).
    struct ReadBack {
        bool read = false;
        size_t lines = 0;
        size_t triggers = 0;
        size_t events = 0;
        size_t drivenEvents = 0;
    };
    // Reads the bytes in a scratch world while the program runs, then gives the editor its world back.
    static ReadBack readLevel(const std::string& bytes) {
        ReadBack found;
        World* editing = World::instance();
        {
            NullWorldRenderer renderer;
            World scratch(nullptr, &renderer, new LevelInfo(0));
            ByteBuffer buffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            found.read = !bytes.empty() && scratch.m_level->load(buffer, false) == 0;
            found.lines = ofType(scratch.m_allObjects, T::PropertyLine);
            found.triggers = ofType(scratch.m_levelObjects, T::Trigger);
            found.events = ofType(scratch.m_levelObjects, T::Event);
            std::vector<q::GameObject*> driven;
            for (q::GameObject* object : scratch.m_levelObjects) {
                auto* trigger = dynamic_cast<q::SignalSystem::Trigger*>(object);
                auto* target = trigger ? dynamic_cast<q::GameObject*>(trigger->outputs[0]) : nullptr;
                if (target && target->typeId() == T::Event &&
                    std::find(driven.begin(), driven.end(), target) == driven.end()) {
                    driven.push_back(target);
                }
            }
            found.drivenEvents = driven.size();
        }
        if (editing) {
            editing->makeCurrent();
        }
        return found;
    }
};

TEST_F(EditorLinkRoadGlTest, ALinkedPairDuplicatesIntoASecondPairAndIsSavedWithoutLines) {
    bool clicked = false;
    q::SignalSystem::Trigger* trigger = nullptr;
    q::GameObject* event = nullptr;
    q::GameObject* found = nullptr;
    int32_t foundProperty = -1;
    int32_t snapshotsBeforeLink = -1;
    int32_t snapshotsAfterLink = -1;
    size_t linesAfterLink = 0;
    size_t linesAfterCopy = 0;
    bool copiesLinked = false;
    int32_t saveResult = -1;
    int32_t slot = -1;
    ReadBack readBack;
    golden::Image picture;

    std::vector<Step> steps = toPageThree(clicked);
    newLevel(steps);
    steps.push_back({"trigger and event from the catalogue", [] { return true; },
                     [&] {
                         trigger = dynamic_cast<q::SignalSystem::Trigger*>(created({T::Trigger, 0}));
                         event = created({T::Event, 10});
                         if (!trigger || !event) {
                             return;
                         }
                         // Both come at the spawn point: the event is dragged 4 m to the right.
                         const q::Position at = event->position();
                         selection().moveSelectionTo(q::Position{at.x + 4.0f, at.y - 1.0f, at.z});
                         controller().pushUndoSnapshot();
                         selection().setModified(false);
                     }});
    steps.push_back({"a link dragged out of the trigger onto the event", [&] { return trigger && event; },
                     [&] {
                         selection().deselectAll();
                         selection().selectObject(trigger, false);
                         // The line follows the finger from the output connector to the event.
                         auto* line = new EditorPropertyLine(trigger, EditorPropertyLine::kNoProperty,
                                                             trigger->position());
                         World::instance()->addObject(line, false, true);
                         line->updateEndFromPoint(event->position());
                         found =
                             controller().findLinkTarget(onScreen(event->position()), *line, &foundProperty);
                         World::instance()->removeObject(line, true);
                         if (found != event) {
                             return;
                         }
                         // The trigger's output adder links the event to the output.
                         snapshotsBeforeLink = controller().undoSnapshotsPushed();
                         trigger->connect(0, dynamic_cast<q::SignalSystem::Event*>(event));
                         controller().pushUndoSnapshot();
                         snapshotsAfterLink = controller().undoSnapshotsPushed();
                         linesAfterLink = ofType(World::instance()->m_allObjects, T::PropertyLine);
                         selection().deselectAll();
                         // The camera shows the pair.
                         EditorCameraRecord& camera = controller().camera();
                         camera.target = engine::Point((trigger->position().x - 5.0f) * 64.0f, 0.0f);
                         camera.jump();
                     }});
    steps.push_back(wait("drawn", 1.0f));
    steps.push_back({"picture", [] { return true; }, [&] { picture = screenshot("linked-pair"); }});
    steps.push_back({"the pair selected and duplicated", [&] { return found == event && event; },
                     [&] {
                         selection().selectObject(trigger, false);
                         selection().selectObject(event, false);
                         controller().duplicateSelection();
                         linesAfterCopy = ofType(World::instance()->m_allObjects, T::PropertyLine);
                         for (q::GameObject* object : World::instance()->m_levelObjects) {
                             auto* copy = dynamic_cast<q::SignalSystem::Trigger*>(object);
                             if (copy && copy != trigger) {
                                 auto* driven = dynamic_cast<q::GameObject*>(copy->outputs[0]);
                                 copiesLinked = driven && driven != event && driven->typeId() == T::Event;
                             }
                         }
                     }});
    steps.push_back(
        {"saved into the slot", [] { return true; },
         [&] {
             saveResult = controller().saveCurrentLevel(false, true);
             slot = World::instance()->m_level->slotNumber;
             std::ifstream in(dataFile("editor_save_1.dat"), std::ios::binary);
             const std::string saved{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
             readBack = readLevel(saved);
         }});
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
    EXPECT_EQ(driver->done.size(), 28u) << "stopped after: " << driver->reached();
    EXPECT_TRUE(clicked);
    ASSERT_NE(trigger, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(found, event) << "the dragged line finds the event";
    EXPECT_EQ(foundProperty, 8) << "through the area trigger's output alone";
    EXPECT_EQ(snapshotsAfterLink, snapshotsBeforeLink + 1);
    EXPECT_EQ(linesAfterLink, 1u);
    EXPECT_EQ(linesAfterCopy, 2u);
    EXPECT_TRUE(copiesLinked) << "the copied trigger drives the copied event";
    ASSERT_GT(picture.width, 0);
    EXPECT_TRUE(golden::matchesGolden("editor-linked-pair", picture, 8, 0.01));

    EXPECT_EQ(saveResult, 0);
    EXPECT_EQ(slot, 1);
    EXPECT_TRUE(readBack.read) << "the slot's file reads back whole";
    EXPECT_EQ(readBack.lines, 0u);
    EXPECT_EQ(readBack.triggers, 2u);
    EXPECT_EQ(readBack.events, 2u);
    EXPECT_EQ(readBack.drivenEvents, 2u) << "each trigger drives an event of its own";
}

} // namespace editor_link_road
