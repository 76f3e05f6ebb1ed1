// The connection lines in the editor scene: a linker's two links show as lines that follow their
// ends, the pulse clock runs with the editing frames, and a level read back by an undo makes its
// lines again from the links it holds, none of them saved.
#include "EditorSceneFixture.h"

#include "editor/lines/EditorPropertyLine.h"
#include "editor/lines/EditorPropertyLineRegistry.h"
#include "game/elements/machinery/LinkerObject.h"
#include "game/elements/obstacles/Obstacle.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t kStoneSlab = 1;

class EditorLinesGlTest : public EditorSceneFixture {
protected:
    // Keeps the caller's type, so that the result can be linked without a cast. The object gets
    // its place before the world takes it in.
    template <typename T> T* placed(T* object, float x, float y) {
        object->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
        world->addObject(object, true, true);
        return object;
    }
    q::LinkerObject* onlyLinker() const {
        // Gives null unless the world holds exactly one linker, so a linker left over from before
        // an undo would fail the test.
        return world->m_linkers.all.size() == 1 ? dynamic_cast<q::LinkerObject*>(world->m_linkers.all[0])
                                                : nullptr;
    }
};

TEST_F(EditorLinesGlTest, ALinkersLinksShowAndComeBackWithAnUndo) {
    ASSERT_NE(start(), nullptr);
    EditorPropertyLineRegistry* registry = EditorPropertyLineRegistry::of(world);
    ASSERT_NE(registry, nullptr);
    auto* first = placed(new q::Obstacle(world, kStoneSlab, q::Position{14.0f, 1.0f, 0.0f}), 14.0f, 1.0f);
    auto* second = placed(new q::Obstacle(world, kStoneSlab, q::Position{18.0f, 1.0f, 0.0f}), 18.0f, 1.0f);
    auto* linker = placed(new q::LinkerObject(world), 16.0f, 3.0f);
    // Both ends are in the world before they are linked; each link then makes its line at once,
    // without a frame in between.
    linker->setLinkedObject(0, first);
    linker->setLinkedObject(1, second);
    ASSERT_EQ(registry->allLines.size(), 2u);
    // With 402 the registry finds the line of link 1, the one to `second`.
    EditorPropertyLine* toSecond = registry->findLineFrom(linker, 402);
    ASSERT_NE(toSecond, nullptr);
    EXPECT_EQ(toSecond->target, second);
    // Line points are in units of 1/64 of a world unit: x 18 becomes 1152.
    EXPECT_FLOAT_EQ(toSecond->line()->end.x, 18.0f * 64.0f);

    run(5);
    EXPECT_LT(registry->pulseTimer, 4.0f) << "the pulse clock runs while editing";
    // This snapshot holds both links and is the state the undo below has to bring back.
    controller->pushUndoSnapshot();
    for (q::GameObject* object : levelObjectsToSave(*world)) {
        EXPECT_NE(object->typeId(), q::ObjectType::PropertyLine);
    }

    linker->setLinkedObject(1, nullptr);
    EXPECT_EQ(registry->allLines.size(), 1u);
    run(10);
    // The second snapshot holds the linker with one link, so one step back leads to the first.
    controller->pushUndoSnapshot();
    run(10);
    controller->stepHistory(1);
    run(2);

    // The undo reads the level anew, so the linker is looked up again; `linker`, `first` and
    // `second` are not used from here on.
    q::LinkerObject* readLinker = onlyLinker();
    ASSERT_NE(readLinker, nullptr);
    ASSERT_NE(readLinker->linkedObject(1), nullptr);
    EXPECT_EQ(registry->allLines.size(), 2u);
    EditorPropertyLine* readLine = registry->findLineFrom(readLinker, 402);
    ASSERT_NE(readLine, nullptr);
    // Compared with the linker's own link, as the old pointer to the obstacle no longer counts.
    EXPECT_EQ(readLine->target, readLinker->linkedObject(1));
    EXPECT_FLOAT_EQ(readLine->line()->end.x, 18.0f * 64.0f) << "the line follows the object read";
    EXPECT_FLOAT_EQ(readLine->line()->start.y, 3.0f * 64.0f);
}

} // namespace
