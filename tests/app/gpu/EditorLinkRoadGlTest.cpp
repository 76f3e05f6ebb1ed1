// Building and wiring in the whole program: from the main menu's editor button, page 3's "N" and
// Enter make a new level. Tab opens the catalogue, out of which an area trigger and an event are
// dragged onto the level, the event 4 m right of and 1 m below the trigger. A link line dragged out
// of the selected trigger's output connector finds the event, and the link made there shows as a
// curved line (golden picture, once a drag across the level has brought the pair into view). The
// pair, clicked with Ctrl held and duplicated with D, gives a second pair linked to itself: two
// lines. Saved into its slot through the editor menu's save card, the level file holds the two pairs
// and their two links and no line.
#include "editor/catalogue/ObjectSelector.h"
#include "editor/catalogue/ObjectSelectorCategoryMenu.h"
#include "editor/lines/EditorPropertyLine.h"
#include "editor/lines/EditorPropertyLineRegistry.h"
#include "editor/tools/ObjectGroupSelection.h"
#include "engine/core/runtime/EGLView.h"
#include "engine/scene/menus/MenuItem.h"
#include "game/logic/Event.h"
#include "game/logic/Trigger.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "services/bytes/ByteBuffer.h"
#include "tests/app/gpu/EditorRoadFixture.h"
#include "tests/support/SavedLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace editor_link_road {

namespace T = q::ObjectType;

class EditorLinkRoadGlTest : public EditorRoadFixture {
protected:
    EditorLinkRoadGlTest() : EditorRoadFixture("editor-link-") {}

    static constexpr int32_t kKeyD = 7;
    static constexpr int32_t kTab = 43;
    static constexpr int32_t kLeftCtrl = 224;
    // The editor menu's save card.
    static constexpr int32_t kSaveCard = EditorMenuLayer::kSlotCardTag;

    static const EditorController& controller() { return *programview::editor(); }
    static const ObjectGroupSelection& selection() { return controller().selection(); }
    // The catalogue's block that holds the entry, and the entry's place in it; null when none does.
    static const ObjectSelectorCategoryMenu* blockOf(int32_t kind, int32_t index, size_t* at) {
        const ObjectSelector* panel = catalogue();
        if (!panel || !panel->list())
            return nullptr;
        for (const ObjectSelectorCategoryMenu* b : panel->list()->blocks())
            for (size_t i = 0; i < b->entries().size(); ++i)
                if (b->entries()[i].kind == kind && b->entries()[i].index == index) {
                    *at = i;
                    return b;
                }
        return nullptr;
    }
    // The one level object of the type that is not `other`, or null.
    static const q::GameObject* levelObject(int32_t type, const q::GameObject* other = nullptr) {
        for (const q::GameObject* object : programview::world()->m_levelObjects)
            if (object->typeId() == type && object != other)
                return object;
        return nullptr;
    }
    // Clicks on the catalogue's scroll strip (its left edge, where a touch puts the list at the
    // touch's height) until the point that `shownAt` follows lies within the screen's height less a
    // margin: each click halves the strip's stretch that is left, lower on it for a point below the
    // screen (the list then stands higher), higher for one above. The last entries stand high on
    // the screen even with the list at its end.
    void scrollCatalogueTo(std::vector<Step>& steps, const std::string& what,
                           std::function<engine::Point()> shownAt, int clicks = 10) {
        static constexpr float kMargin = 20.0f;
        auto stretch = std::make_shared<std::pair<float, float>>(-1.0f, -1.0f);
        for (int i = 0; i < clicks; ++i) {
            steps.push_back({"a click on the catalogue's strip for " + what, [] { return true; },
                             [shownAt, stretch] {
                                 const ObjectSelector* panel = catalogue();
                                 const float height = programview::glView()->getDesignSize().height;
                                 if (stretch->first < 0.0f)
                                     *stretch = {0.0f, panel->getContentSize().height};
                                 const float y = shownAt().y;
                                 if (y >= kMargin && y <= height - kMargin)
                                     return;
                                 const float middle = (stretch->first + stretch->second) * 0.5f;
                                 clickAt(programview::toWorld(*panel, engine::Point(4.0f, middle)));
                                 (y < kMargin ? stretch->second : stretch->first) = middle;
                             }});
            // Past its end the list springs back.
            steps.push_back(wait("moved", 0.6f));
        }
        steps.push_back({what + " on screen",
                         [shownAt] {
                             const float height = programview::glView()->getDesignSize().height;
                             const float y = shownAt().y;
                             return y >= kMargin && y <= height - kMargin;
                         },
                         [] {}});
    }
    // A click on the entry's block header when the block is folded, then a drag of the entry out of
    // the panel to the level point, held there until the object stands under it.
    void dragOut(std::vector<Step>& steps, const std::string& what, int32_t kind, int32_t index,
                 std::function<engine::Point()> to) {
        steps.push_back({"the block of the " + what,
                         [kind, index] {
                             size_t at = 0;
                             return blockOf(kind, index, &at) != nullptr;
                         },
                         [] {}});
        // An unfolded block (the catalogue keeps blocks unfolded) needs no click on its header.
        scrollCatalogueTo(steps, "its header or the entry", [kind, index] {
            size_t at = 0;
            const ObjectSelectorCategoryMenu* b = blockOf(kind, index, &at);
            return b->isExpanded() ? entryCentre(b, at) : headerCentre(b);
        });
        steps.push_back({"its header unfolds it", [] { return true; },
                         [kind, index] {
                             size_t at = 0;
                             const ObjectSelectorCategoryMenu* b = blockOf(kind, index, &at);
                             if (!b->isExpanded())
                                 clickAt(headerCentre(b));
                         }});
        steps.push_back({"unfolded",
                         [kind, index] {
                             size_t at = 0;
                             const ObjectSelectorCategoryMenu* b = blockOf(kind, index, &at);
                             return b && b->isExpanded() && b->entryItem(at);
                         },
                         [] {}});
        scrollCatalogueTo(steps, "the " + what, [kind, index] {
            size_t at = 0;
            return entryCentre(blockOf(kind, index, &at), at);
        });
        // One move straight to the point: a held selection near the catalogue would scroll the view
        // (the band beside the panel scrolls it), and by how much would hang on the frames the
        // pointer spends there.
        heldDrag(
            steps, "the " + what + " out of the catalogue", [] { return true; },
            [kind, index, to] {
                size_t at = 0;
                return std::make_pair(entryCentre(blockOf(kind, index, &at), at), to());
            },
            1, 0.2f);
        steps.push_back({"the " + what + " placed",
                         [kind] {
                             return levelObject(kind) && selection().members().size() == 1 &&
                                    selection().members().front()->typeId() == kind &&
                                    !selection().hasUncommittedMove();
                         },
                         [] {}});
    }
    // A click on empty level (the sky right of the middle), which lets the selection go.
    static void clickEmptyLevel(std::vector<Step>& steps) {
        steps.push_back({"click on empty level", [] { return true; },
                         [] {
                             const engine::Size design = programview::glView()->getDesignSize();
                             clickAt(engine::Point(design.width * 0.62f, design.height * 0.78f));
                         }});
        steps.push_back(
            {"nothing selected", [] { return selection().empty() && controller().pickMode() == 0; }, [] {}});
    }
    static size_t ofType(const std::vector<q::GameObject*>& objects, int32_t type) {
        return static_cast<size_t>(std::count_if(
            objects.begin(), objects.end(), [type](const q::GameObject* o) { return o->typeId() == type; }));
    }
    // Where a level point of the active layer shows on the screen.
    static engine::Point onScreen(const q::Position& at) {
        const engine::Point points(at.x * 64.0f, at.y * 64.0f);
        const engine::Node* layer =
            programview::picking(controller()).layerNode(controller().activeLayerKey());
        return layer ? programview::toWorld(*layer, points) : points;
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
    static ReadBack readLevel(const std::filesystem::path& file) {
        ReadBack found;
        const SavedLevel level(file);
        found.read = level.read();
        {
            const World& scratch = level.world();
            found.lines = ofType(scratch.m_allObjects, T::PropertyLine);
            found.triggers = ofType(scratch.m_levelObjects, T::Trigger);
            found.events = ofType(scratch.m_levelObjects, T::Event);
            std::vector<const q::GameObject*> driven;
            for (const q::GameObject* object : scratch.m_levelObjects) {
                auto* trigger = dynamic_cast<const q::SignalSystem::Trigger*>(object);
                auto* target = trigger ? dynamic_cast<const q::GameObject*>(trigger->outputs[0]) : nullptr;
                if (target && target->typeId() == T::Event &&
                    std::find(driven.begin(), driven.end(), target) == driven.end()) {
                    driven.push_back(target);
                }
            }
            found.drivenEvents = driven.size();
        }
        return found;
    }
};

TEST_F(EditorLinkRoadGlTest, ALinkedPairDuplicatesIntoASecondPairAndIsSavedWithoutLines) {
    // Where the trigger is dragged to: the place the golden picture shows it at, once the level is
    // panned there; the event goes 4 m right and 1 m down of it.
    const engine::Point triggerAt(450.0f, 320.0f);
    const engine::Point eventAt(triggerAt.x + 256.0f, triggerAt.y - 64.0f);
    bool clicked = false;
    const q::SignalSystem::Trigger* trigger = nullptr;
    const q::GameObject* event = nullptr;
    const q::GameObject* found = nullptr;
    int32_t foundProperty = -1;
    int32_t snapshotsBeforeLink = -1;
    int32_t snapshotsAfterLink = -1;
    size_t linesAfterLink = 0;
    size_t linesAfterCopy = 0;
    bool copiesLinked = false;
    bool saveCardShown = false;
    bool savedBySaveCard = false;
    std::filesystem::file_time_type writtenBefore;
    int32_t slot = -1;
    golden::Image picture;

    std::vector<Step> steps = toPageThree(clicked);
    newLevel(steps);
    steps.push_back(wait("settled", 1.0f));
    tap(steps, "Tab", kTab);
    steps.push_back({"catalogue open", [] { return catalogue() && catalogue()->isOpen(); }, [] {}});
    steps.push_back(wait("slid in", 1.0f));
    dragOut(steps, "area trigger", T::Trigger, 0, [triggerAt] { return triggerAt; });
    steps.push_back(
        {"the trigger", [] { return true; },
         [&] { trigger = dynamic_cast<const q::SignalSystem::Trigger*>(levelObject(T::Trigger)); }});
    dragOut(steps, "event", T::Event, 10, [eventAt] { return eventAt; });
    steps.push_back({"the event", [] { return true; }, [&] { event = levelObject(T::Event); }});
    tap(steps, "Tab", kTab);
    steps.push_back({"catalogue closed", [] { return catalogue() && !catalogue()->isOpen(); }, [] {}});
    steps.push_back(wait("slid out", 1.0f));

    // The trigger clicked alone, then a link line dragged out of its output connector onto the
    // event.
    steps.push_back({"click on the trigger", [&] { return trigger && event; },
                     [&] { clickAt(onScreen(trigger->position())); }});
    steps.push_back({"the trigger selected",
                     [&] {
                         return selection().members().size() == 1 && selection().contains(trigger) &&
                                selection().m_connectionButtons &&
                                selection().m_connectionButtons->findChildByTag(
                                    ObjectGroupSelection::kOutputButtonTag);
                     },
                     [] {}});
    steps.push_back(wait("gizmo shown", 0.3f));
    heldDrag(
        steps, "a link line from the trigger's output to the event", [] { return true; },
        [&] {
            snapshotsBeforeLink = controller().undoSnapshotsPushed();
            const engine::Node* output =
                selection().m_connectionButtons->findChildByTag(ObjectGroupSelection::kOutputButtonTag);
            return std::make_pair(middleOf(output), onScreen(event->position()));
        },
        8, 0.2f,
        [&] {
            // Held over the event: what the line has found.
            found = programview::picking(controller()).hoveredObject();
        });
    steps.push_back({"linked",
                     [&] { return dynamic_cast<const q::GameObject*>(trigger->outputs[0]) == event; },
                     [&] {
                         // The property the link went through, as its line shows it.
                         for (const EditorPropertyLine* line :
                              EditorPropertyLineRegistry::of(programview::world())->allLines) {
                             const bool between = (line->source == trigger && line->target == event) ||
                                                  (line->source == event && line->target == trigger);
                             if (between)
                                 foundProperty = line->sourceProperty;
                         }
                         snapshotsAfterLink = controller().undoSnapshotsPushed();
                         linesAfterLink = ofType(programview::world()->m_allObjects, T::PropertyLine);
                     }});
    clickEmptyLevel(steps);
    // The level panned until the view's left edge is 5 m left of the trigger.
    panLevel(steps, "the pair in view",
             [&] { return engine::Point((trigger->position().x - 5.0f) * 64.0f, 0.0f); });
    steps.push_back(wait("drawn", 1.0f));
    steps.push_back({"picture", [] { return true; }, [&] { picture = screenshot("linked-pair"); }});

    // The pair selected by a click on the trigger and, with Ctrl held, one on the event; D copies it.
    steps.push_back(
        {"click on the trigger again", [] { return true; }, [&] { clickAt(onScreen(trigger->position())); }});
    steps.push_back({"the trigger selected again",
                     [&] { return selection().members().size() == 1 && selection().contains(trigger); },
                     [] {}});
    steps.push_back({"Ctrl down", [] { return true; }, [] { key(kLeftCtrl, true); }});
    steps.push_back({"click on the event with Ctrl held", [] { return true; },
                     [&] { clickAt(onScreen(event->position())); }});
    steps.push_back({"the pair selected",
                     [&] {
                         return selection().members().size() == 2 && selection().contains(trigger) &&
                                selection().contains(event);
                     },
                     [] { key(kLeftCtrl, false); }});
    tap(steps, "D", kKeyD);
    steps.push_back({"duplicated",
                     [&] { return ofType(programview::world()->m_levelObjects, T::Trigger) == 2; },
                     [&] {
                         linesAfterCopy = ofType(programview::world()->m_allObjects, T::PropertyLine);
                         for (const q::GameObject* object : programview::world()->m_levelObjects) {
                             auto* copy = dynamic_cast<const q::SignalSystem::Trigger*>(object);
                             if (copy && copy != trigger) {
                                 auto* driven = dynamic_cast<const q::GameObject*>(copy->outputs[0]);
                                 copiesLinked = driven && driven != event && driven->typeId() == T::Event;
                             }
                         }
                     }});

    // Saved through the editor menu: Escape opens it, a click on its save card saves, and the menu
    // slides back in once the level is in its slot.
    tap(steps, "escape", kEscape);
    steps.push_back(
        {"editor menu",
         [] {
             const EditorMenuLayer* menu = editorMenu();
             return menu && menu->menuAnimationDirection() == EditorMenuLayer::kIdle &&
                    menu->isTouchEnabled();
         },
         [&] {
             std::error_code none;
             writtenBefore = std::filesystem::last_write_time(dataFile("editor_save_1.dat"), none);
             const engine::Node* card = editorMenu()->card(kSaveCard);
             saveCardShown = card && card->isVisible();
             const engine::Node* cardMenu =
                 card ? card->findChildByTag(EditorMenuLayer::kCardMenuTag) : nullptr;
             running::click(cardMenu ? cardMenu->findChildByTag(EditorMenuLayer::kCardItemTag) : nullptr);
         }});
    steps.push_back({"sliding out", [] { return editorMenu() && !editorMenu()->isTouchEnabled(); }, [] {}});
    // The save's file goes into place on the writer thread: the road waits for it (a save that never
    // comes leaves the road at this step).
    steps.push_back({"back in after the save",
                     [&] {
                         const EditorMenuLayer* menu = editorMenu();
                         std::error_code none;
                         return menu && menu->menuAnimationDirection() == EditorMenuLayer::kIdle &&
                                menu->isTouchEnabled() &&
                                std::filesystem::last_write_time(dataFile("editor_save_1.dat"), none) !=
                                    writtenBefore;
                     },
                     [&] {
                         savedBySaveCard = true;
                         slot = programview::world()->m_level->slotNumber;
                     }});
    const size_t stepCount = steps.size();
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
    const ReadBack readBack = readLevel(dataFile("editor_save_1.dat"));
    EXPECT_EQ(driver->done.size(), stepCount) << "stopped after: " << driver->reached();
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

    EXPECT_TRUE(saveCardShown);
    EXPECT_TRUE(savedBySaveCard) << "the save card writes the slot's file";
    EXPECT_EQ(slot, 1);
    EXPECT_TRUE(readBack.read) << "the slot's file reads back whole";
    EXPECT_EQ(readBack.lines, 0u);
    EXPECT_EQ(readBack.triggers, 2u);
    EXPECT_EQ(readBack.events, 2u);
    EXPECT_EQ(readBack.drivenEvents, 2u) << "each trigger drives an event of its own";
}

} // namespace editor_link_road
