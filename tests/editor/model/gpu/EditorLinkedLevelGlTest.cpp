// The editor's test level with one object of each way of linking, read into the editor: the links of
// the trigger, the value source and the linker show as lines, and the trigger and event duplicated
// together give a copied trigger that drives the copied event.
#include "EditorSceneFixture.h"

#include "editor/lines/EditorPropertyLine.h"
#include "game/logic/Trigger.h"
#include "game/objects/core/ObjectTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace T = q::ObjectType;

class EditorLinkedLevelGlTest : public EditorSceneFixture {
protected:
    // Opens the fixture level as the loading scene hands a slot to the editor.
    void open(const std::string& name) {
        const std::string bytes = TempTree::read(std::string(QUILLOW_FIXTURES) + "/editor/" + name);
        ASSERT_FALSE(bytes.empty());
        ASSERT_NE(makeScene(false), nullptr);
        controller->setOpening(
            EditorOpening{OnlineContent::instance().currentLevel(),
                          ByteBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())});
        director()->runWithScene(scene);
        controller->loadSlot();
        frame();
    }
    // The type pairs of the ends of the world's lines, the smaller type id first (which end owns the
    // linked property depends on the link).
    std::multiset<std::pair<int32_t, int32_t>> linePairs() const {
        std::multiset<std::pair<int32_t, int32_t>> pairs;
        for (q::GameObject* object : world->m_allObjects) {
            if (auto* line = dynamic_cast<EditorPropertyLine*>(object); line && line->hasBothEnds()) {
                pairs.insert(std::minmax(line->source->typeId(), line->target->typeId()));
            }
        }
        return pairs;
    }
    q::GameObject* first(int32_t type) const {
        auto found = std::find_if(world->m_levelObjects.begin(), world->m_levelObjects.end(),
                                  [type](const q::GameObject* o) { return o->typeId() == type; });
        return found == world->m_levelObjects.end() ? nullptr : *found;
    }
};

TEST_F(EditorLinkedLevelGlTest, EveryLinkShowsAsALineAndACopiedPairDrivesItself) {
    open("linked.dat");
    const std::multiset<std::pair<int32_t, int32_t>> lines = linePairs();
    const struct Case {
        std::pair<int32_t, int32_t> ends;
        size_t count;
    } cases[] = {
        {{T::Trigger, T::Event}, 1}, {{T::Obstacle, T::ValueSource}, 1}, {{T::Obstacle, T::LinkerObject}, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(lines.count(c.ends), c.count) << c.ends.first << "-" << c.ends.second;
    }

    auto* trigger = dynamic_cast<q::SignalSystem::Trigger*>(first(T::Trigger));
    q::GameObject* event = first(T::Event);
    ASSERT_NE(trigger, nullptr);
    ASSERT_NE(event, nullptr);
    controller->selection().deselectAll();
    controller->selection().selectObject(trigger, false);
    controller->selection().selectObject(event, false);
    controller->duplicateSelection();
    const std::vector<q::GameObject*> copies = controller->selection().members();
    ASSERT_EQ(copies.size(), 2u);
    auto* copiedTrigger = dynamic_cast<q::SignalSystem::Trigger*>(copies[0]);
    ASSERT_NE(copiedTrigger, nullptr);
    EXPECT_NE(copiedTrigger, trigger);
    EXPECT_EQ(dynamic_cast<q::GameObject*>(copiedTrigger->outputs[0]), copies[1]);
    EXPECT_EQ(dynamic_cast<q::GameObject*>(trigger->outputs[0]), event) << "the original keeps its link";
    EXPECT_EQ(linePairs().count({T::Trigger, T::Event}), 2u);
}

} // namespace
