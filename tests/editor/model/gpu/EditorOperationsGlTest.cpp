// The editing operations in the editor scene: duplicates of linked objects linked among themselves
// and saved without their lines, the clone offset and where it stops, grouping back and forth,
// deleting down to the last two checkpoints, cutting a selection's lines, the standard height, the
// checkpoint jumps and the gizmo's buttons.
#include "EditorSceneFixture.h"

#include "editor/lines/EditorPropertyLine.h"
#include "editor/lines/EditorPropertyLineRegistry.h"
#include "editor/model/EditorStandIns.h"
#include "game/elements/scenery/LabelObject.h"
#include "game/logic/ConnectionLines.h"
#include "game/logic/EventTargets.h"
#include "game/logic/Trigger.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/world/core/ObjectGroup.h"

#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <vector>

namespace {

namespace ObjectType = q::ObjectType;
using q::SignalSystem::EventVisibility;
using q::SignalSystem::TriggerInterval;

// A real event that counts the signals it runs on; its copies count for themselves.
class CountingEvent : public EventVisibility {
public:
    // Counts the run before handing on to the base event, whose return value is passed through
    // unchanged.
    uint8_t execute() override {
        ++runs;
        return EventVisibility::execute();
    }
    // The copy is a CountingEvent too, so a test can find it by dynamic_cast. It takes over mode
    // but not runs, which starts again at 0 in the new object.
    q::GameObject* clone() const override {
        auto* copy = new CountingEvent();
        copy->mode = mode;
        return completeClone(copy);
    }
    int runs = 0;
};

class EditorOperationsGlTest : public EditorSceneFixture {
protected:
    // The clone offset is a global that outlives the test, so the value held before the test body
    // goes back first and a later test doesn't inherit it.
    void TearDown() override {
        sEditorCloneOffset = savedOffset;
        EditorSceneFixture::TearDown();
    }
    // Needs start() to have run, since world is null until the scene is made. The object gets its
    // position, zero rotation and unit scale before it enters the world.
    template <typename T> T* placed(T* object, float x, float y) {
        object->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
        world->addObject(object, true, true);
        return object;
    }
    q::LabelObject* label(float x, float y) {
        return placed(new q::LabelObject(World::instance(), q::Position{x, y, 0.0f}, 0), x, y);
    }
    // Replaces the whole selection, adding the objects in the order given. The duplicate test
    // relies on that order when it compares the members of the new selection.
    void select(std::vector<q::GameObject*> objects) {
        controller->selection().deselectAll();
        for (q::GameObject* object : objects) {
            controller->selection().selectObject(object, false);
        }
    }
    std::vector<q::GameObject*> levelObjectsOfType(const std::vector<q::GameObject*>& objects, int32_t type) {
        std::vector<q::GameObject*> found;
        for (q::GameObject* object : objects) {
            if (object->typeId() == type) {
                found.push_back(object);
            }
        }
        return found;
    }
    // Returns the first object of the type that isn't the original, or null when there is none. It
    // identifies the copy only while the level holds no third object of that type.
    q::GameObject* copyOtherThan(int32_t type, const q::GameObject* original) {
        for (q::GameObject* object : levelObjectsOfType(world->m_levelObjects, type)) {
            if (object != original) {
                return object;
            }
        }
        return nullptr;
    }
    // Looks through the lines registered for a and accepts one to b in either direction, so
    // callers needn't know which end is the source. No registry, or no lines for a, counts as not
    // joined.
    bool lineJoins(const q::GameObject* a, const q::GameObject* b) const {
        const EditorPropertyLineRegistry* registry = EditorPropertyLineRegistry::of(world);
        const EditorPropertyLineRegistry::LineSet* lines = registry ? registry->linesOf(a) : nullptr;
        if (!lines) {
            return false;
        }
        return std::any_of(lines->begin(), lines->end(), [&](const EditorPropertyLine* line) {
            return (line->source == a && line->target == b) || (line->source == b && line->target == a);
        });
    }

    // Read when the fixture object is built, before the test body can change the global.
    float savedOffset = sEditorCloneOffset;
};

// Duplicating a linked pair must link the two copies to each other and leave the original link
// alone. The test checks this on the pointers, on the editor's lines, by sending signals and in
// the saved bytes.
TEST_F(EditorOperationsGlTest, ALinkedTriggerAndEventDuplicateIntoAPairDrivingEachOther) {
    ASSERT_NE(start(), nullptr);
    auto* trigger = placed(new TriggerInterval(), 20.0f, 4.0f);
    auto* event = placed(new CountingEvent(), 24.0f, 4.0f);
    trigger->connect(0, event);
    ASSERT_TRUE(lineJoins(trigger, event));
    // A quarter has an exact binary form, so the exact float comparisons below hold: x goes from
    // 20 to 20.25 and y from 4 to 3.75.
    sEditorCloneOffset = 0.25f;
    select({trigger, event});
    // Counted after placing, linking and selecting, so the difference checked below belongs to the
    // duplication alone.
    const int32_t snapshots = controller->undoSnapshotsPushed();

    controller->duplicateSelection();

    auto* triggerCopy = dynamic_cast<TriggerInterval*>(copyOtherThan(ObjectType::Trigger, trigger));
    auto* eventCopy = dynamic_cast<CountingEvent*>(copyOtherThan(ObjectType::Event, event));
    ASSERT_NE(triggerCopy, nullptr);
    ASSERT_NE(eventCopy, nullptr);
    EXPECT_EQ(controller->undoSnapshotsPushed(), snapshots + 1);
    // The copies take over the selection, in the order in which their originals were selected.
    EXPECT_EQ(controller->selection().members(), (std::vector<q::GameObject*>{triggerCopy, eventCopy}));
    EXPECT_EQ(triggerCopy->position().x, trigger->position().x + 0.25f);
    EXPECT_EQ(triggerCopy->position().y, trigger->position().y - 0.25f);
    EXPECT_EQ(trigger->outputs[0], event) << "the original keeps its link";
    EXPECT_EQ(triggerCopy->outputs[0], eventCopy);
    EXPECT_TRUE(lineJoins(triggerCopy, eventCopy));
    // The copied trigger must not keep a line to the original event as well.
    EXPECT_FALSE(lineJoins(triggerCopy, event));

    // Separate counters tell the two links apart: this signal leaves the counts at 1 for the copy
    // and 0 for the original, and the next one brings the original to 1 without touching the copy.
    triggerCopy->send(0, 0);
    EXPECT_EQ(eventCopy->runs, 1);
    EXPECT_EQ(event->runs, 0);
    trigger->send(0, 0);
    EXPECT_EQ(event->runs, 1);
    EXPECT_EQ(eventCopy->runs, 1);

    // The saved level holds the two pairs and their links, and no line.
    const std::vector<uint8_t>& saved = controller->undoHistory().back();
    {
        // Declared before the world that uses it, so it is destroyed after that world.
        NullWorldRenderer renderer;
        World scratch(nullptr, &renderer, new LevelInfo());
        ByteBuffer bytes(saved.data(), saved.size());
        ASSERT_EQ(scratch.m_level->load(bytes, false), 0);
        // Both lists are searched, because a line could be among the world's objects without being
        // one of the level's.
        EXPECT_TRUE(levelObjectsOfType(scratch.m_levelObjects, ObjectType::PropertyLine).empty());
        EXPECT_TRUE(levelObjectsOfType(scratch.m_allObjects, ObjectType::PropertyLine).empty());
        const std::vector<q::GameObject*> triggers =
            levelObjectsOfType(scratch.m_levelObjects, ObjectType::Trigger);
        const std::vector<q::GameObject*> events =
            levelObjectsOfType(scratch.m_levelObjects, ObjectType::Event);
        ASSERT_EQ(triggers.size(), 2u);
        ASSERT_EQ(events.size(), 2u);
        std::vector<q::GameObject*> driven;
        for (q::GameObject* read : triggers) {
            auto* dispatcher = dynamic_cast<q::SignalSystem::Trigger*>(read);
            ASSERT_NE(dispatcher, nullptr);
            ASSERT_NE(dispatcher->outputs[0], nullptr);
            // In the world read back, the output's owner is the event object to compare with the
            // level's list.
            driven.push_back(dispatcher->outputs[0]->owner);
        }
        // Sorting both lists by pointer makes the comparison independent of reading order. If both
        // triggers drove the same event, it would stand twice in driven and the lists would
        // differ.
        std::sort(driven.begin(), driven.end());
        std::vector<q::GameObject*> expected = events;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(driven, expected) << "each trigger drives its own event";
    }
    // The scratch world took the place of the current one. The edited world has to be current
    // again before the fixture closes the scene.
    world->makeCurrent();
}

// A copy moves right and down by the offset, and each axis is limited by itself. From y -7.25 an
// offset of 0.5 would reach -7.75 but stops at -7.5, while x still moves the full 0.5.
TEST_F(EditorOperationsGlTest, TheCloneOffsetMovesCopiesWithinTheEditableArea) {
    ASSERT_NE(start(), nullptr);
    // Read from the loaded level, so the case at the limit follows the level's own extent: right -
    // 0.25 + 0.5 would pass it by 0.25 and ends at right.
    const float right = world->m_level->endExtent;
    struct Case {
        const char* name;
        float offset;
        float x, y;
        float copyX, copyY;
    } cases[] = {
        {"no offset", 0.0f, 30.0f, 3.0f, 30.0f, 3.0f},
        {"an offset", 0.5f, 30.0f, 3.0f, 30.5f, 2.5f},
        {"past the right limit", 0.5f, right - 0.25f, 3.0f, right, 2.5f},
        {"below the lowest height", 0.5f, 30.0f, -7.25f, 30.5f, -7.5f},
    };
    for (const Case& c : cases) {
        sEditorCloneOffset = c.offset;
        q::LabelObject* source = label(c.x, c.y);
        select({source});
        controller->duplicateSelection();
        ASSERT_EQ(controller->selection().members().size(), 1u) << c.name;
        q::GameObject* copy = controller->selection().members().front();
        // With offset 0 the copy lies exactly on its source, so only the pointer shows that the
        // selection went over to a new object.
        ASSERT_NE(copy, source) << c.name;
        EXPECT_EQ(copy->position().x, c.copyX) << c.name;
        EXPECT_EQ(copy->position().y, c.copyY) << c.name;
        EXPECT_EQ(source->position().x, c.x) << c.name;
    }
}

// The same call groups an ungrouped selection and dissolves it when it is already a group. The
// selection stays in place between the two calls.
TEST_F(EditorOperationsGlTest, GroupingTogglesAndEachTogglePushesASnapshot) {
    ASSERT_NE(start(), nullptr);
    q::LabelObject* a = label(30.0f, 3.0f);
    q::LabelObject* b = label(32.0f, 3.0f);
    select({a, b});
    const int32_t snapshots = controller->undoSnapshotsPushed();
    controller->toggleSelectionGroup();
    q::ObjectGroup* group = world->m_groups->findGroupOf(a);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(world->m_groups->findGroupOf(b), group);
    EXPECT_TRUE(controller->selection().isRegisteredGroup());
    controller->toggleSelectionGroup();
    EXPECT_EQ(world->m_groups->findGroupOf(a), nullptr);
    EXPECT_EQ(world->m_groups->findGroupOf(b), nullptr);
    EXPECT_EQ(controller->undoSnapshotsPushed(), snapshots + 2);
}

TEST_F(EditorOperationsGlTest, DeletingKeepsTwoCheckpoints) {
    ASSERT_NE(start(), nullptr);
    ASSERT_EQ(world->checkpoints().list().size(), 3u);
    q::LabelObject* extra = label(30.0f, 3.0f);
    // A copy of the checkpoint list, since deleting changes the list itself.
    std::vector<q::GameObject*> selected(world->checkpoints().list().begin(),
                                         world->checkpoints().list().end());
    selected.push_back(extra);
    select(selected);
    const size_t objects = world->m_levelObjects.size();
    controller->deleteSelection();
    EXPECT_EQ(world->checkpoints().list().size(), 2u) << "three selected checkpoints lose one";
    // Four objects are selected, but only the label and one checkpoint go, because two checkpoints
    // have to remain.
    EXPECT_EQ(world->m_levelObjects.size(), objects - 2);
    EXPECT_TRUE(controller->selection().empty());
    EXPECT_EQ(controller->pickMode(), 0);
    // The remaining checkpoints must still run from left to right.
    EXPECT_TRUE(std::is_sorted(
        world->checkpoints().list().begin(), world->checkpoints().list().end(),
        [](const q::GameObject* l, const q::GameObject* r) { return l->position().x < r->position().x; }));
}

// An override property's line counts as an input of its source and an output of its target;
// every other line the other way round.
TEST_F(EditorOperationsGlTest, CuttingInputsAndOutputsGoesByTheOverrideRule) {
    ASSERT_NE(start(), nullptr);
    constexpr int32_t kPlain = 97;
    constexpr int32_t kOverride = 150;
    // A line with this value follows the plain rule: it is cut as an output of its source and as
    // an input of its target.
    constexpr int32_t kNone = 415;
    q::LabelObject* source = label(30.0f, 3.0f);
    q::LabelObject* target = label(34.0f, 3.0f);
    struct Case {
        const char* name;
        int32_t property;
        bool selectSource;
        bool outputs;
        bool removed;
    } cases[] = {
        {"source, override, inputs", kOverride, true, false, true},
        {"source, override, outputs", kOverride, true, true, false},
        {"source, plain, inputs", kPlain, true, false, false},
        {"source, plain, outputs", kPlain, true, true, true},
        {"source, none, outputs", kNone, true, true, true},
        {"target, override, inputs", kOverride, false, false, false},
        {"target, override, outputs", kOverride, false, true, true},
        {"target, plain, inputs", kPlain, false, false, true},
        {"target, none, inputs", kNone, false, false, true},
        {"target, plain, outputs", kPlain, false, true, false},
    };
    for (const Case& c : cases) {
        // The same two labels serve all the cases, so every case makes its own line first.
        q::SignalSystem::ConnectionLines::createForProperty(source, target, c.property);
        ASSERT_TRUE(lineJoins(source, target)) << c.name;
        select({c.selectSource ? static_cast<q::GameObject*>(source) : target});
        // Taken once the line exists, so only the cut can raise it. A cut that finds nothing to
        // remove returns false and pushes no snapshot.
        const int32_t snapshots = controller->undoSnapshotsPushed();
        const bool removed =
            c.outputs ? controller->disconnectSelectionOutputs() : controller->disconnectSelectionInputs();
        EXPECT_EQ(removed, c.removed) << c.name;
        EXPECT_EQ(lineJoins(source, target), !c.removed) << c.name;
        EXPECT_EQ(controller->undoSnapshotsPushed(), snapshots + (c.removed ? 1 : 0)) << c.name;
        // Where the cut rightly left the line alone, it is removed here. Otherwise it would still
        // join the labels in the next case and spoil that result.
        if (EditorPropertyLine* left = EditorPropertyLineRegistry::of(world)->firstLineOf(source)) {
            EditorPropertyLineRegistry::of(world)->deleteLine(left);
        }
    }
}

// The selection moves as one: heights 9 and 11 have their centre at 10, so both labels drop by 5
// to 4 and 6, keeping their distance and their x.
TEST_F(EditorOperationsGlTest, LoweringPutsTheSelectionsCentreAtFiveMetres) {
    ASSERT_NE(start(), nullptr);
    q::LabelObject* a = label(30.0f, 9.0f);
    q::LabelObject* b = label(32.0f, 11.0f);
    select({a, b});
    controller->lowerSelectionToFive();
    EXPECT_FLOAT_EQ(a->position().x, 30.0f);
    EXPECT_FLOAT_EQ(a->position().y, 4.0f);
    EXPECT_FLOAT_EQ(b->position().y, 6.0f);
}

// With three checkpoints the last is the end, so jumps stop at index 1, even the jump to the last
// one. The steps run in order and each starts from the index the one before it left.
TEST_F(EditorOperationsGlTest, CheckpointJumpsStayWithinTheCheckpointsBeforeTheEnd) {
    ASSERT_NE(start(), nullptr);
    ASSERT_EQ(world->checkpoints().list().size(), 3u);
    EditorController* editing = controller;
    const struct {
        const char* name;
        std::function<void()> jump;
        int32_t index;
    } steps[] = {
        {"first", [editing] { editing->jumpToFirstCheckpoint(); }, 0},
        {"previous from the first", [editing] { editing->jumpToPreviousCheckpoint(); }, 0},
        {"next", [editing] { editing->jumpToNextCheckpoint(); }, 1},
        {"next from the second-to-last", [editing] { editing->jumpToNextCheckpoint(); }, 1},
        {"previous", [editing] { editing->jumpToPreviousCheckpoint(); }, 0},
        {"last", [editing] { editing->jumpToLastCheckpoint(); }, 1},
    };
    for (const auto& s : steps) {
        s.jump();
        EXPECT_EQ(world->checkpoints().index(), s.index) << s.name;
        const auto* checkpoint =
            dynamic_cast<const q::Checkpoint*>(world->checkpoints().list()[size_t(s.index)]);
        ASSERT_NE(checkpoint, nullptr);
        // The camera aims 5.5 m left of the leftmost spawn point, at 64 units to the metre: a
        // spawn at x 10 gives (10 - 5.5) * 64 = 288.
        EXPECT_FLOAT_EQ(controller->camera().target.x, (checkpoint->leftmostSpawnPoint().x - 5.5f) * 64.0f)
            << s.name;
    }
}

// The checkpoints at 10, 50 and 100 m (the last the end) beside a view centred on a point.
TEST_F(EditorOperationsGlTest, JumpsBesideTheViewCentreTheNearestCheckpointBeyondAMetre) {
    ASSERT_NE(start(), nullptr);
    ASSERT_EQ(world->checkpoints().list().size(), 3u);
    const float half = engine::Director::instance()->getWindowSize().width / 2.0f;
    struct Case {
        const char* name;
        float centre; // metres
        bool left;
        float chosenX; // 0: none
        int32_t index;
    } cases[] = {
        {"left of the middle one", 50.0f, true, 10.0f, 0},
        {"within a metre left", 50.5f, true, 10.0f, 0},
        {"right of the first", 10.0f, false, 50.0f, 1},
        {"right to the last, which stays inactive", 50.0f, false, 100.0f, 1},
        {"none left of the first", 10.5f, true, 0.0f, 1},
    };
    // Makes index 1 the known starting point. The index then carries over from case to case, so
    // the order of the table matters.
    world->activateCheckpoint(world->checkpoints().list()[1], true);
    for (const Case& c : cases) {
        // The camera's x is the view's left edge, so half the window is taken off the centre. With
        // a half of 240, a centre at 50 m gives 3200 - 240 = 2960.
        controller->camera().current.x = c.centre * 64.0f - half;
        // A marker no jump in the table would produce: if it is still there afterwards, no
        // checkpoint was chosen. That is expected from centre 10.5, where the checkpoint at 10 is
        // only half a metre away.
        controller->camera().target.x = -1.0f;
        if (c.left) {
            controller->jumpToCheckpointLeftOfView();
        } else {
            controller->jumpToCheckpointRightOfView();
        }
        // A chosen checkpoint ends up in the middle of the view: for the one at 10 m the target is
        // 640 - half.
        const float expected = c.chosenX == 0.0f ? -1.0f : (c.chosenX - half / 64.0f) * 64.0f;
        EXPECT_FLOAT_EQ(controller->camera().target.x, expected) << c.name;
        // A jump to the end moves the camera to 100 m but leaves the index at 1.
        EXPECT_EQ(world->checkpoints().index(), c.index) << c.name;
    }
}

// Calls the button handlers directly, so what is tested is their effect on the world and not the
// touch handling.
TEST_F(EditorOperationsGlTest, TheGizmosCloneGroupAndDeleteButtonsAct) {
    ASSERT_NE(start(), nullptr);
    auto* layer = dynamic_cast<EditorLayer*>(scene->findChildByTag(EditorScene::kEditorLayerTag));
    ASSERT_NE(layer, nullptr);
    q::LabelObject* a = label(30.0f, 3.0f);
    select({a});
    const size_t objects = world->m_levelObjects.size();
    layer->clonePressed(nullptr);
    EXPECT_EQ(world->m_levelObjects.size(), objects + 1);
    // Cloning left the copy as the selection, so the original has to be selected again with it
    // before grouping.
    q::GameObject* copy = controller->selection().members().front();
    select({a, copy});
    layer->groupPressed(nullptr);
    EXPECT_NE(world->m_groups->findGroupOf(a), nullptr);
    layer->deletePressed(nullptr);
    // The starting count already included the label: one more for the clone, then two fewer when
    // the group is deleted, gives objects - 1.
    EXPECT_EQ(world->m_levelObjects.size(), objects - 1);
}

} // namespace
