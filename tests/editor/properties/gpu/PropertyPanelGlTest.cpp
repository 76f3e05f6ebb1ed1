// The property panel on the editing screen: which properties it lists for a selection, its faces,
// the group's categories and actions, folding, and what its controls show and write.
#include "tests/editor/properties/gpu/PropertyPanelFixture.h"
#include "tests/support/GoldenImage.h"

#include "editor/lines/EditorPropertyLine.h"
#include "editor/lines/EditorPropertyLineRegistry.h"
#include "editor/popups/EditorSettings.h"
#include "editor/properties/ObjectPropertyCategoryMenu.h"
#include "editor/properties/ObjectPropertyLayer.h"
#include "editor/screen/EditingScreens.h"
#include "editor/screen/EditorScreenLayer.h"
#include "editor/tools/HelpMenuItem.h"
#include "editor/tools/ObjectGroupSelection.h"
#include "engine/core/containers/Array.h"
#include "engine/core/containers/Set.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/primitives/PrimitiveNode.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/elements/scenery/Background.h"
#include "game/elements/scenery/BlackFiller.h"
#include "game/elements/scenery/LabelObject.h"
#include "game/logic/EventEnabler.h"
#include "game/logic/SignalNetwork.h"
#include "game/logic/TriggerArea.h"
#include "game/logic/ValueSource.h"
#include "game/logic/ValueSourceState.h"
#include "game/objects/applicable/PropertyHandlers.h"
#include "game/objects/applicable/PropertyValueAppliers.h"
#include "game/objects/joints/JointKinds.h"
#include "game/objects/properties/ObjectPropertySlider.h"
#include "game/objects/properties/ObjectPropertyTab.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/physics/ShapeCache.h"
#include "game/world/sim/PropertyBindings.h"
#include "services/gamedata/GameData.h"
#include "services/user/UserFolder.h"
#include "ui/controls/ControlArrowPicker.h"
#include "ui/controls/ControlButton.h"
#include "ui/controls/ControlCheckButton.h"
#include "ui/fields/ControlValueSlider.h"
#include "ui/fields/TTFInputLabel.h"
#include "ui/screens/PopupLayer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace {

using q::SignalSystem::EventEnabler;
using q::SignalSystem::TriggerArea;
using q::SignalSystem::ValueSourceRandom;

// A maker for a property that only matters while an area trigger is dynamic (39, category 1).
std::unique_ptr<q::ObjectProperty> anySlider(const std::vector<q::GameObject*>&, int32_t id) {
    // The objects are not looked at, so a selection gets this row whatever its state. Whether the
    // row is then listed, and whether its control is enabled, is left to the panel.
    return std::make_unique<q::ObjectPropertySlider>(0.25f, id, true);
}

// Touches through the director's dispatcher, in GL points; each press is a new touch.
class PanelTouches {
public:
    // The height has to be that of the test's screen, because it turns GL points, counted from the
    // bottom, into touch points counted from the top: at height 360 a point at y 20 is sent as
    // 340. The clock is held by reference and must outlive this object.
    PanelTouches(platform::FakeClock& clock, float height) : m_clock(clock), m_height(height) {}
    // Gives back the reference that `new` took in down(). The touches are kept until here and not
    // released in up(), so a pointer returned by down() stays usable for the whole case, also
    // after the touch has ended.
    ~PanelTouches() {
        for (engine::Touch* touch : m_touches)
            touch->release();
    }
    engine::Touch* down(const engine::Point& at) {
        auto* touch = new engine::Touch();
        m_touches.push_back(touch);
        // The id is the count after the push, so the first press is touch 1 and the second touch
        // 2. Ids are not used again after a touch ends, which keeps two fingers held at the same
        // time apart.
        touch->setTouchInfo(static_cast<int32_t>(m_touches.size()), at.x, m_height - at.y);
        send(touch, engine::TouchDispatcher::Began);
        return touch;
    }
    void move(engine::Touch* touch, const engine::Point& at) {
        // One frame at 60 per second, 16.67 ms, passes before the move is sent. Without it the
        // press and its moves would share one time stamp, and a scroll sample without elapsed time
        // is ignored.
        m_clock.advanceNanoseconds(16666667u);
        touch->setTouchInfo(touch->getID(), at.x, m_height - at.y);
        send(touch, engine::TouchDispatcher::Moved);
    }
    void up(engine::Touch* touch, const engine::Point& at) {
        m_clock.advanceNanoseconds(16666667u);
        touch->setTouchInfo(touch->getID(), at.x, m_height - at.y);
        send(touch, engine::TouchDispatcher::Ended);
    }

private:
    // The touch goes through the director's dispatcher and not straight to the panel, so the cases
    // also cover who claims it. The set holds this one touch: with two fingers down, a move of one
    // says nothing about the other.
    static void send(engine::Touch* touch, int32_t phase) {
        engine::Set touches;
        touches.addObject(touch);
        engine::Director::instance()->getTouchDispatcher()->dispatchTouches(&touches, nullptr, phase);
    }
    platform::FakeClock& m_clock;
    float m_height;
    std::vector<engine::Touch*> m_touches;
};

// Adds three logic objects to the panel fixture and the lookups the cases share. The lookups read
// the panel anew at each call, because a new selection or an exposed property rebuilds its menus
// and makes earlier menu, control and button pointers stale.
class PropertyPanelGlTest : public PropertyPanelFixture {
public:
    PropertyPanelGlTest() = default;
    // For cases on a screen of another size. PanelTouches must then be given that screen's height,
    // and the points passed to levelAt() are points of that screen.
    PropertyPanelGlTest(int width, int height) : PropertyPanelFixture(width, height) {}

    void SetUp() override {
        PropertyPanelFixture::SetUp();
        // A failed ASSERT in the base's SetUp leaves just that function, so without this check the
        // code below would go on with a scene, screen or panel that may be null.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(screen->findChildByTag(EditorScreenLayer::kPropertyPanelTag), panel);
        area = addLogic(new TriggerArea(), 200.0f);
        enabler = addLogic(new EventEnabler(), 300.0f);
        // The static cast relies on kind 1 being the random value source. The three objects stand
        // side by side at x 200, 300 and 400, so that they do not lie on one another.
        random = addLogic(static_cast<ValueSourceRandom*>(q::SignalSystem::makeValueSource(1)), 400.0f);
        // The cases lay the panel out with the rows these objects showed before the logic rows: the
        // switch (7), the area's list (40) and the random lower bound (22). The other logic rows
        // keep their handlers but make no widget here.
        const q::PropertyRowFamily logic = q::logicPropertyRows();
        // A null creator takes a row's widget away. The creators are registered outside the
        // fixture and outlive a case, which is why TearDown installs the logic rows again.
        for (const q::ValuePropertyRow& row : logic.values)
            if (row.id != 7 && row.id != 22)
                q::setPropertyWidgetCreator(row.id, nullptr);
        for (const q::LinkPropertyRow& row : logic.links)
            if (row.id != 40)
                q::setPropertyWidgetCreator(row.id, nullptr);
    }
    // Undoes what SetUp and the cases changed in the shared row registry: the maker for 39 that
    // one case adds, then the widget makers SetUp took away. Left as they were, they would change
    // the rows of later tests in the same process.
    void TearDown() override {
        q::setPropertyWidgetCreator(39, nullptr);
        q::installPropertyRows(q::logicPropertyRows());
        // A test's own linking group is gone by now.
        PropertyPanelFixture::TearDown();
    }

    q::Position levelAt(float x, float y) const {
        const engine::Point level = controller->screenToLevel(engine::Point(x, y));
        return q::Position{level.x, level.y, 0.0f};
    }
    // Places the object, adds it to the world and then makes its body at the same place. The x is
    // a screen point and the height is fixed at 180, the middle of the 640 × 360 screen. The
    // pointer is returned with its own type so that SetUp can keep it.
    template <typename T> T* addLogic(T* object, float x) {
        object->setPlacementAll(levelAt(x, 180.0f), 0.0f, 1.0f, 1.0f);
        world->addObject(object, true, true);
        object->createBody(levelAt(x, 180.0f), 0.0f);
        return object;
    }
    // Replaces the selection and refreshes the panel once, after the last object is in.
    // addObject() takes just the object given: selecting one member of a group this way does not
    // bring the others along, which the cases about a single grouped object depend on. An empty
    // list leaves nothing selected.
    void select(const std::vector<q::GameObject*>& objects) {
        selection->deselectAll();
        for (q::GameObject* object : objects)
            selection->addObject(object);
        selection->refreshPropertyPanel();
    }
    void open() {
        if (!panel->isOpen())
            panel->setOpen(true, false, true);
    }
    // The ids in the order the panel shows its categories. The cases compare that order too, not
    // just which categories are there.
    std::vector<int32_t> categories() const {
        std::vector<int32_t> ids;
        for (ObjectPropertyCategoryMenu* menu : panel->categoryMenus())
            ids.push_back(menu->categoryId());
        return ids;
    }
    // Null when the category is not listed. Do not keep the result across select(), a fold or a
    // star's switch: the panel may have been built again by then.
    ObjectPropertyCategoryMenu* menu(int32_t id) const {
        for (ObjectPropertyCategoryMenu* m : panel->categoryMenus())
            if (m->categoryId() == id)
                return m;
        return nullptr;
    }
    // Joins the rows of the categories from top to bottom, so the expected lists in the cases
    // state the order as well as the content.
    std::vector<int32_t> rowIds() const {
        std::vector<int32_t> ids;
        for (ObjectPropertyCategoryMenu* m : panel->categoryMenus())
            for (q::ObjectProperty* widget : m->widgets())
                ids.push_back(widget->propertyId);
        return ids;
    }
    // A button's tag is the id of the property it links. The result is null when the property has
    // no button, for example because its category is folded.
    engine::Sprite* linkButton(int32_t id) const {
        for (engine::Node* button : panel->linkButtons())
            if (button->getTag() == id)
                return dynamic_cast<engine::Sprite*>(button);
        return nullptr;
    }
    // The local group just names the members and is gone when this returns; the result is the
    // group that the world's group container made from it. Callers check it for null.
    q::ObjectGroup* groupOf(const std::vector<q::GameObject*>& members) {
        q::ObjectGroup made;
        made.addObjects(members);
        return world->m_groups->createGroupFrom(made);
    }

    // The middle of a link button, in GL points.
    engine::Point middleOf(engine::Node* node) const {
        // Converts the centre through the node's own transform, so the point is right wherever the
        // panel has moved or scrolled to at this moment. Read it after the frames that move the
        // panel, not before.
        return node->convertToWorldSpace(
            engine::Point(node->getContentSize().width / 2.0f, node->getContentSize().height / 2.0f));
    }
    q::Obstacle* slabAt(float x, float y) {
        auto* slab = new q::Obstacle(World::instance(), 1, levelAt(x, y));
        slab->setPlacementAll(levelAt(x, y), 0.0f, 1.0f, 1.0f);
        world->addObject(slab, true, true);
        return slab;
    }
    // Counts lines in either direction, because the line of a trigger's list runs from the listed
    // object to the trigger and a caller should not need to know that. lineBetween() below does
    // tell the directions apart.
    size_t linesBetween(q::GameObject* a, q::GameObject* b) const {
        EditorPropertyLineRegistry* lines = EditorPropertyLineRegistry::of(world);
        size_t count = 0;
        // A world without a registry counts as one without lines. Since one branch is a temporary,
        // the conditional gives a copy of the set, which the loop keeps alive until it ends.
        for (EditorPropertyLine* line : lines ? lines->allLines : EditorPropertyLineRegistry::LineSet{})
            if ((line->source == a && line->target == b) || (line->source == b && line->target == a))
                ++count;
        return count;
    }

    // The starts of a sound event since the given count of starts.
    std::vector<platform::VoiceStart> soundsSince(size_t from, int32_t id) const {
        // The count comes from soundCount(), taken before the action under test. Starts at or
        // after that index belong to the action; without a sound backend the result is empty, so a
        // case that expects a sound fails on its size check.
        std::vector<platform::VoiceStart> found;
        if (!sound || !sound->backend)
            return found;
        const auto& starts = sound->backend->starts;
        for (size_t i = from; i < starts.size(); ++i)
            if (starts[i].projectId == id)
                found.push_back(starts[i]);
        return found;
    }
    size_t soundCount() const { return sound && sound->backend ? sound->backend->starts.size() : 0; }
    // The level of the slot's file read into a world of its own; the check looks at it there.
    void readSavedLevel(const std::function<void(World&)>& check) {
        // The path is built from the slot number of the world under edit, so this reads what the
        // last undo snapshot wrote and not the objects in memory. A value that was changed but not
        // yet committed is not found here.
        const std::string bytes = TempTree::read(userFilePath(
            "editor_save_" + std::to_string(world->m_level->slotNumber) + ".dat", userFileInData));
        ASSERT_FALSE(bytes.empty());
        {
            // The renderer is declared before the world that points to it, and so is destroyed
            // after it. The inner block ends both before the editor's world is made current again.
            NullWorldRenderer renderer;
            World scratch(nullptr, &renderer, new LevelInfo());
            ByteBuffer buffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            ASSERT_EQ(scratch.m_level->load(buffer, false), 0);
            check(scratch);
        }
        // Reading the file put a second world beside the editor's. The editor's world is made the
        // current one again here, since the cases go on to use the panel and create objects
        // through World::instance().
        world->makeCurrent();
    }
    // The first object in the level's order that is a T or derived from it. The cases save levels
    // in which the type they ask for stands for one known object, so being first is enough to
    // identify it.
    template <typename T> static T* firstIn(World& in) {
        for (q::GameObject* object : in.m_levelObjects)
            if (auto* found = dynamic_cast<T*>(object))
                return found;
        return nullptr;
    }
    // The lower and upper edge of the list's window, in GL points.
    std::pair<float, float> clipEdges() const {
        // The panel's origin is the lower edge of the window, so adding the clip height gives the
        // upper edge. The cases use both as limits for the start of a dragged line.
        const float bottom = panel->convertToWorldSpace(engine::Point(0.0f, 0.0f)).y;
        return {bottom, bottom + panel->clipHeight()};
    }
    // A line's end in GL points.
    static engine::Point startOf(EditorPropertyLine* line) {
        // The ends are stored in the line node's own space and have to be converted before they
        // can be compared with a button's place in GL points.
        return line->line()->convertToWorldSpace(line->line()->start);
    }
    static engine::Point endOf(EditorPropertyLine* line) {
        return line->line()->convertToWorldSpace(line->line()->end);
    }
    // The direction counts here: for a slab in the area's list the call is lineBetween(slab,
    // area), and the other way round finds nothing.
    EditorPropertyLine* lineBetween(q::GameObject* from, q::GameObject* to) const {
        EditorPropertyLineRegistry* lines = EditorPropertyLineRegistry::of(world);
        for (EditorPropertyLine* line : lines ? lines->allLines : EditorPropertyLineRegistry::LineSet{})
            if (line->source == from && line->target == to)
                return line;
        return nullptr;
    }

    // The objects SetUp adds to the world for each case. Between them they give the rows 0, 7 and
    // 40 (area), a shared 7 (enabler) and 22 (random).
    TriggerArea* area = nullptr;
    EventEnabler* enabler = nullptr;
    ValueSourceRandom* random = nullptr;
};

// ---- What is listed ----

TEST_F(PropertyPanelGlTest, TheListHoldsWhatEverySelectedObjectHas) {
    struct Case {
        const char* name;
        std::vector<q::GameObject*> objects;
        std::vector<int32_t> ids;
    };
    // With several objects the list is what they have in common: the area alone has 0, 7 and 40,
    // with the enabler just 7 is left, and the area and the random source share nothing. An empty
    // result is valid and also takes the scroll bar off the panel.
    const std::vector<Case> cases = {
        // Dynamic (0) is a property of every object.
        {"area trigger", {area}, {0, 7, 40}},
        {"area trigger and enabler", {area, enabler}, {7}},
        {"random value source", {random}, {22}},
        {"nothing shared", {area, random}, {}},
        {"nothing selected", {}, {}},
    };
    open();
    for (const Case& c : cases) {
        select(c.objects);
        EXPECT_EQ(rowIds(), c.ids) << c.name;
        EXPECT_EQ(panel->scrollBar()->getParent() != nullptr, !c.ids.empty()) << c.name;
    }
    // Categories in the order of their first widget.
    select({area});
    // Row 0 belongs to category 0, rows 7 and 40 both to category 3, which therefore appears once.
    EXPECT_EQ(categories(), (std::vector<int32_t>{0, 3}));
}

TEST_F(PropertyPanelGlTest, TheAdvancedSettingAndTheConnectionFaceShowWhatTheStateDoesNotAllow) {
    q::setPropertyWidgetCreator(39, anySlider);
    open();
    // The second argument hands back the tutorial state as it is, so that the advanced setting is
    // the one thing that changes between the two lists.
    settingsSay(false, controller->tutorialCompleted());
    select({area});
    EXPECT_EQ(rowIds(), (std::vector<int32_t>{0, 7, 40}));
    // The advanced setting adds what a static trigger does not use: the dampings, the bullet flag,
    // gravity.
    settingsSay(true, controller->tutorialCompleted());
    // The selection is made again after the setting changed, because it is the refresh in select()
    // that lists the rows anew.
    select({area});
    EXPECT_EQ(rowIds(), (std::vector<int32_t>{0, 7, 39, 40, 82, 107, 108, 109}));
    // Shown but not relevant now: its control is disabled.
    auto* slider = dynamic_cast<engine::ui::ControlValueSlider*>(menu(3)->controlOf(39));
    ASSERT_NE(slider, nullptr);
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_TRUE(dynamic_cast<engine::ui::Control*>(menu(3)->controlOf(7))->isEnabled());

    settingsSay(false, controller->tutorialCompleted());
    q::ObjectGroup linking;
    linking.addObject(area);
    // The advanced setting is off again here, yet the rows are the same eight as with it on: on
    // the CONNECTION face a row is offered for linking even if the object's present state has no
    // use for it.
    panel->setTarget(controller, &linking, true, random, true, true);
    EXPECT_EQ(rowIds(), (std::vector<int32_t>{0, 7, 39, 40, 82, 107, 108, 109}));
}

TEST_F(PropertyPanelGlTest, TheTabOpensThePanelOnlyWhileEditing) {
    select({area});
    // The same press is tried in both modes. In test play it must leave the panel closed; back in
    // editing it opens the panel, and one more press closes it.
    controller->setMode(EditorMode::TestPlay);
    panel->tabPressed(nullptr);
    EXPECT_FALSE(panel->isOpen());
    controller->setMode(EditorMode::Editing);
    panel->tabPressed(nullptr);
    EXPECT_TRUE(panel->isOpen());
    EXPECT_EQ(rowIds(), (std::vector<int32_t>{0, 7, 40})) << "opening re-targets the selection";
    panel->tabPressed(nullptr);
    EXPECT_FALSE(panel->isOpen());
}

// ---- The CONNECTION face ----

TEST_F(PropertyPanelGlTest, TheConnectionFaceDisablesControlsOffersLinkableButtonsAndDoesNotFold) {
    // In spite of its name this is a second area trigger. It plays the waiting object, the one a
    // property of the linking group is to be connected to.
    q::SignalSystem::TriggerArea* obstacleLike = addLogic(new TriggerArea(), 500.0f);
    q::ObjectGroup linking;
    linking.addObject(area);
    screen->openConnectionPanel(&linking, obstacleLike, false, true);
    ASSERT_TRUE(panel->isOpen());
    EXPECT_TRUE(panel->connectionTab());
    EXPECT_EQ(panel->background()->getColor(), (engine::Color3B{0, 0, 0}));
    EXPECT_EQ(panel->background()->getOpacity(), 170);
    // Row ids are walked instead of fixed ones, so a row added later is checked too. Rows whose
    // control is not a Control are passed over.
    for (ObjectPropertyCategoryMenu* m : panel->categoryMenus()) {
        for (q::ObjectProperty* widget : m->widgets()) {
            if (auto* control = dynamic_cast<engine::ui::Control*>(m->controlOf(widget->propertyId))) {
                EXPECT_FALSE(control->isEnabled()) << widget->propertyId;
            }
        }
    }
    // The area trigger lists bodies (40, an output): it glows for outputs only.
    struct Case {
        bool inputs;
        bool outputs;
        bool glows;
    };
    for (const Case& c : {Case{false, true, true}, Case{true, false, false}, Case{true, true, true}}) {
        // The target is set again for each pair of directions. Row 40 is an output, so it glows
        // with {false, true} and {true, true} but not with {true, false}. The button is looked up
        // afterwards, since setting the target may replace it.
        panel->setTarget(controller, &linking, true, obstacleLike, c.inputs, c.outputs);
        engine::Sprite* button = linkButton(40);
        ASSERT_NE(button, nullptr);
        // The glow is read from the button's place: a glowing button sits in the right half of the
        // row. The limit (width - 20) / 2 + 10 comes to half of sEditorPanelWidth.
        const bool glows = button->getPositionX() > (sEditorPanelWidth - 20.0f) / 2.0f + 10.0f;
        EXPECT_EQ(glows, c.glows) << c.inputs << c.outputs;
    }
    ObjectPropertyCategoryMenu* logic = menu(3);
    ASSERT_NE(logic, nullptr);
    // On the other face this press folds the category. The menu is fetched again for the check, so
    // it holds whether or not the press rebuilt the panel.
    logic->titlePressed(nullptr);
    EXPECT_TRUE(menu(3)->expanded()) << "no folding on the CONNECTION face";
}

// ---- Groups ----

TEST_F(PropertyPanelGlTest, OneGroupedObjectWidensThePanelAndAWholeGroupListsItsExposedPropertiesFirst) {
    q::ObjectGroup* group = groupOf({area, enabler});
    ASSERT_NE(group, nullptr);
    open();
    // The random source is in no group, so its width serves as the plain one. One member of a
    // group makes the panel 35 points wider; the whole group brings it back to the plain width.
    select({random});
    const float narrow = panel->getContentSize().width;
    select({area});
    EXPECT_TRUE(panel->groupWidth());
    EXPECT_FLOAT_EQ(panel->getContentSize().width, narrow + 35.0f);

    // Exposes the area's switch for the group before the group is selected. The group's category
    // then comes first, and memberOf() tells which member a row writes to, since the id 7 alone
    // fits both members.
    group->applyProperty(area, 7);
    select({area, enabler});
    EXPECT_FALSE(panel->groupWidth());
    EXPECT_FLOAT_EQ(panel->getContentSize().width, narrow);
    ASSERT_FALSE(categories().empty());
    EXPECT_EQ(categories().front(), ObjectPropertyCategoryMenu::kGroupCategory);
    EXPECT_EQ(menu(ObjectPropertyCategoryMenu::kGroupCategory)
                  ->memberOf(menu(ObjectPropertyCategoryMenu::kGroupCategory)->widgets().front()),
              area);
}

// The star beside a row of a single grouped object shows and switches whether the group exposes
// the property.
TEST_F(PropertyPanelGlTest, AGroupedObjectsStarsExposeItsProperties) {
    q::ObjectGroup* group = groupOf({area, enabler});
    ASSERT_NE(group, nullptr);
    // The check button at the row's left end, left of the control (a switch row's control is a
    // check button too).
    auto starOf = [&](int32_t id) -> engine::ui::ControlCheckButton* {
        // Walks menu, row and part, because a star has no accessor of its own. Either child list
        // may be null when a node has no children. The tag is the property's id, and of the check
        // buttons left of x 0 the leftmost is the star.
        engine::ui::ControlCheckButton* leftmost = nullptr;
        for (ObjectPropertyCategoryMenu* m : panel->categoryMenus()) {
            engine::Array* rows = m->getChildren();
            for (uint32_t i = 0; rows && i < rows->count(); ++i) {
                engine::Array* parts = static_cast<engine::Node*>(rows->objectAtIndex(i))->getChildren();
                for (uint32_t k = 0; parts && k < parts->count(); ++k) {
                    auto* check = dynamic_cast<engine::ui::ControlCheckButton*>(parts->objectAtIndex(k));
                    if (check && check->getTag() == id && check->getPositionX() < 0.0f &&
                        (!leftmost || check->getPositionX() < leftmost->getPositionX()))
                        leftmost = check;
                }
            }
        }
        return leftmost;
    };
    open();
    select({random});
    ASSERT_NE(menu(3)->controlOf(22), nullptr);
    EXPECT_EQ(starOf(22), nullptr) << "no group, no stars";
    select({area});
    engine::ui::ControlCheckButton* star = starOf(7);
    ASSERT_NE(star, nullptr);
    EXPECT_FALSE(star->isChecked());
    // Switching the star changes the group and rebuilds the panel, so the old star pointer must
    // not be used afterwards. It is looked up again, and the new one has to show the state read
    // back from the group.
    star->setChecked(true);
    EXPECT_TRUE(group->hasProperty(area, 7));
    star = starOf(7);
    ASSERT_NE(star, nullptr) << "the panel was rebuilt";
    EXPECT_TRUE(star->isChecked());
    star->setChecked(false);
    EXPECT_FALSE(group->hasProperty(area, 7));
}

TEST_F(PropertyPanelGlTest, TheGroupActionsFollowTheGroupsState) {
    struct Case {
        const char* name;
        std::vector<q::GameObject*> selected;
        bool hideFirst;
        std::vector<int32_t> actions;
    };
    q::ObjectGroup* group = groupOf({area, enabler});
    ASSERT_NE(group, nullptr);
    open();
    // Keeps just the ids 101 to 103, the actions on a group, in the order shown. The property
    // categories of the same selection are dropped, so the cases below do not depend on them.
    auto actions = [&] {
        std::vector<int32_t> found;
        for (int32_t id : categories())
            if (id >= 101 && id <= 103)
                found.push_back(id);
        return found;
    };
    select({area, enabler});
    EXPECT_EQ(actions(), (std::vector<int32_t>{103, 101})) << "visible logic members";
    // Hiding the logic members swaps action 103 for 102 while 101 stays. The group is selected
    // again because the actions are chosen when the panel is built. The members are shown again
    // before the next check, which needs 103.
    group->hideLogicMembers(*selection);
    select({area, enabler});
    EXPECT_EQ(actions(), (std::vector<int32_t>{102, 101})) << "hidden logic members";
    group->showHiddenLogicMembers();
    select({area});
    EXPECT_EQ(actions(), (std::vector<int32_t>{103})) << "one logic member";
    select({random});
    EXPECT_TRUE(actions().empty()) << "no group";

    // A group holding the level's end point cannot be saved.
    q::GameObject* end = nullptr;
    // The end point comes from the level itself. If the level has none, the part about saving is
    // not run.
    for (q::GameObject* object : world->m_allObjects)
        if (object->typeId() == q::ObjectType::EndPoint)
            end = object;
    if (end) {
        world->m_groups->removeGroupsLike(group);
        ASSERT_NE(groupOf({random, end}), nullptr);
        select({random, end});
        EXPECT_EQ(actions(), (std::vector<int32_t>{103})) << "no saving with the end point";
    }
}

// Saving the group as a user group answers with a popup of the result.
TEST_F(PropertyPanelGlTest, SavingTheGroupShowsTheResult) {
    ASSERT_NE(groupOf({area, enabler}), nullptr);
    open();
    select({area, enabler});
    ASSERT_NE(menu(ObjectPropertyCategoryMenu::kSaveGroup), nullptr);
    auto saved = EditorController::groupHooks().saveUserGroup;
    struct Case {
        int32_t result;
        const char* message;
    };
    const Case cases[] = {
        {0, "The group is saved with your groups in the catalogue."},
        {3, "You already have 20 saved groups. Delete one to save another."},
        {2, "The group could not be saved."},
    };
    for (const Case& c : cases) {
        std::string name;
        EditorController::groupHooks().saveUserGroup = [&](EditorController&, const std::string& base) {
            name = base;
            return c.result;
        };
        // The press calls the hook at once and puts the popup into the running scene, where it is
        // found by its tag. In its layout, tag 0 is the title and tag 1 the message, and the
        // message is what depends on the result: 0 saved, 3 too many groups, 2 failed.
        menu(ObjectPropertyCategoryMenu::kSaveGroup)->groupActionPressed(nullptr, 0);
        engine::Scene* running = director()->getRunningScene();
        auto* popup = dynamic_cast<engine::ui::PopupLayer*>(
            running->findChildByTag(ObjectPropertyCategoryMenu::kPopupTag));
        ASSERT_NE(popup, nullptr) << c.result;
        auto* title = dynamic_cast<engine::LabelBMFont*>(popup->layoutRoot()->findChildByTag(0));
        auto* message = dynamic_cast<engine::LabelBMFont*>(popup->layoutRoot()->findChildByTag(1));
        ASSERT_TRUE(title && message);
        EXPECT_EQ(title->getText(), "SAVE GROUP");
        EXPECT_EQ(message->getText(), c.message) << c.result;
        EXPECT_EQ(name, "saved_group");
        // The popup is taken out before the next round; otherwise the search by tag could find
        // this one again and compare an old message.
        running->removeChildWithCleanup(popup, true);
    }
    EditorController::groupHooks().saveUserGroup = saved;
}

// ---- Folding and controls ----

TEST_F(PropertyPanelGlTest, CategoriesFoldPerLayer) {
    open();
    select({area});
    // The fold state is kept outside the menus, by layer. It therefore survives the rebuild in
    // select(), does not show on another layer and is there again on the way back. While folded,
    // row 7 has no control, and its link anchor falls back to the header.
    const int32_t layer = controller->activeLayer();
    menu(3)->titlePressed(nullptr);
    EXPECT_FALSE(menu(3)->expanded());
    EXPECT_EQ(menu(3)->controlOf(7), nullptr) << "a folded category has no rows";
    EXPECT_EQ(panel->findLinkAnchor(7, 3), menu(3)->headerAnchor());
    controller->setActiveLayer(layer == 0 ? 1 : 0);
    select({area});
    EXPECT_TRUE(menu(3)->expanded());
    controller->setActiveLayer(layer);
    select({area});
    EXPECT_FALSE(menu(3)->expanded());
    // Unfolds the category again, so that the shared fold state is left as it was found.
    menu(3)->titlePressed(nullptr);
}

TEST_F(PropertyPanelGlTest, ControlsShowTheValueTimesItsFactorAndWriteItBack) {
    random->minimum = 0.5f;
    open();
    select({random});
    auto* slider = dynamic_cast<engine::ui::ControlValueSlider*>(menu(3)->controlOf(22));
    ASSERT_NE(slider, nullptr);
    // The control shows the stored value times 100: 0.5 appears as 50, and 20 set on the slider is
    // stored as 0.2. The write goes through the selection, which then holds a change not yet
    // committed.
    EXPECT_FLOAT_EQ(slider->getValue(), 50.0f);
    slider->setValue(20.0f, true);
    EXPECT_FLOAT_EQ(random->minimum, 0.2f);
    EXPECT_TRUE(selection->hasUncommittedMove());

    select({area});
    auto* toggle = dynamic_cast<engine::ui::ControlCheckButton*>(menu(3)->controlOf(7));
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isChecked());
    toggle->setChecked(false);
    EXPECT_FALSE(area->enabled);
}

// A property adds its help line only when its description has a text; a category without any has
// no help.
TEST_F(PropertyPanelGlTest, HelpLinesComeFromTheDescriptionsThatHaveAText) {
    // Every property of the sample texts has its help: the help of the area trigger's first category
    // (0) is taken out of a copy here.
    std::ifstream in(std::string(QUILLOW_SAMPLE_DATA) + "/lang.json", std::ios::binary);
    std::string texts((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* key : {"HELP_OBJECTPROPERTIES_0"}) {
        // The key is searched with the line break and indent before it, so the match is an entry
        // of its own line and not the same text inside another value.
        const size_t help = texts.find(std::string("\n  \"") + key + "\":");
        ASSERT_NE(help, std::string::npos) << key;
        // Erases from the line break before the key up to the one after its value, so exactly one
        // line goes and the following entry moves up. The search for the end starts at help + 1 to
        // step over the first break.
        texts.erase(help, texts.find('\n', help + 1) - help);
    }
    // The texts loaded before are dropped first; otherwise the help removed from the copy could
    // still be found from the earlier load.
    resetLocalizations();
    ASSERT_TRUE(loadLocalizations(texts.data(), texts.size()));
    ASSERT_FALSE(hasLocalizedText("HELP_OBJECTPROPERTIES_0"));
    ASSERT_TRUE(hasLocalizedText("OBJPROPERTIES_0"));
    open();
    select({area});
    ASSERT_NE(menu(0), nullptr);
    ASSERT_NE(menu(3), nullptr);
    // rfind with position 0 tests the beginning of the text alone. The help is one line for each
    // described property, its name and description joined by a dash, and the switch comes first.
    EXPECT_EQ(menu(3)->helpText().rfind("Enabled - Whether the object reacts to signals.\n", 0), 0u)
        << menu(3)->helpText();
    EXPECT_TRUE(menu(0)->helpText().empty())
        << "its properties have names and no descriptions: " << menu(0)->helpText();
    EXPECT_NE(menu(3)->helpItem(), nullptr);
    EXPECT_EQ(menu(0)->helpItem(), nullptr);
}

TEST_F(PropertyPanelGlTest, AnOpenHelpIsOpenAgainAfterARebuild) {
    open();
    select({area});
    ASSERT_NE(menu(3), nullptr);
    ASSERT_NE(menu(3)->helpItem(), nullptr);
    // The menu in which the help was opened does not survive the next select(), so the new menu
    // must take the open state over. Category 0, whose help was not opened, must stay closed: the
    // state belongs to one category.
    menu(3)->helpPressed(nullptr);
    ASSERT_TRUE(menu(3)->helpItem()->isHelpShown());
    select({area});
    ASSERT_NE(menu(3)->helpItem(), nullptr);
    EXPECT_TRUE(menu(3)->helpItem()->isHelpShown());
    EXPECT_FALSE(menu(0)->helpItem()->isHelpShown());
}

TEST_F(PropertyPanelGlTest, ALinkedPropertysControlIsDisabledAndItsButtonShowsTheCloseIcon) {
    open();
    select({area});
    EXPECT_TRUE(dynamic_cast<engine::ui::Control*>(menu(3)->controlOf(7))->isEnabled());
    q::ObjectGroup fed;
    // Links the two rows in their two ways: the random source feeds the switch (7), and the
    // enabler goes into the area's list (40). A fed switch can no longer be set by hand, so its
    // control is disabled.
    fed.addObject(area);
    fed.setValueSource(random, 7);
    area->addTarget(enabler);
    select({area});
    EXPECT_FALSE(dynamic_cast<engine::ui::Control*>(menu(3)->controlOf(7))->isEnabled());
    for (int32_t id : {7, 40}) {
        engine::Sprite* button = linkButton(id);
        ASSERT_NE(button, nullptr) << id;
        engine::Array* children = button->getChildren();
        // The button's icon is its single child. Blue is the colour it has while the row holds a
        // link, for the fed value and for the list alike.
        ASSERT_TRUE(children && children->count() == 1) << id;
        auto* icon = static_cast<engine::Sprite*>(children->objectAtIndex(0));
        EXPECT_EQ(icon->getColor(), (engine::Color3B{0, 0, 255})) << id;
    }
}

// ---- Links from the panel ----

TEST_F(PropertyPanelGlTest, ADragFromALinkButtonOntoACompatibleObjectMakesOneLinkAndOneUndoStep) {
    q::Obstacle* slab = slabAt(480.0f, 180.0f);
    PanelTouches touches(clock, 360.0f);
    open();
    select({area});
    // Frames pass before the button's place is read, so that the press lands where the button is
    // once the panel has settled.
    run(20);
    engine::Sprite* button = linkButton(40);
    ASSERT_NE(button, nullptr);
    // The link sound plays at the volume it is given.
    platform::EventCategory* master = GameData::instance()->eventSystem->getCategory("master");
    ASSERT_NE(master, nullptr);
    // Both volumes above the link sound are set to 1, so the gain measured below is the sound's
    // own 0.3 and not a product with the user's settings.
    master->setVolume(1.0f);
    ASSERT_NE(master->child("menu"), nullptr);
    master->child("menu")->setVolume(1.0f);
    const int32_t before = controller->undoSnapshotsPushed();
    size_t sounds = soundCount();
    // The press alone starts a line, the moves carry its free end to the slab, and the release
    // makes the link. The target is listed and the undo count goes up by one for the whole
    // gesture, not for each move.
    engine::Touch* touch = touches.down(middleOf(button));
    EXPECT_EQ(panel->dragLineCount(), 1u);
    touches.move(touch, engine::Point(400.0f, 180.0f));
    touches.move(touch, engine::Point(480.0f, 180.0f));
    touches.up(touch, engine::Point(480.0f, 180.0f));
    EXPECT_EQ(area->targets, (std::vector<q::GameObject*>{slab}));
    EXPECT_EQ(controller->undoSnapshotsPushed(), before + 1);
    const std::vector<platform::VoiceStart> linked = soundsSince(sounds, 46);
    ASSERT_EQ(linked.size(), 1u);
    EXPECT_NEAR(linked.front().state.gain, 0.3f, 1e-4f);
    EXPECT_NEAR(linked.front().state.pitch, 1.0f, 1e-4f) << "pitch 0";
    // Counts from here again, so the sound of the first drop is not taken for one of the second.
    sounds = soundCount();
    EXPECT_EQ(panel->dragLineCount(), 0u);
    EXPECT_EQ(linesBetween(area, slab), 1u) << "the link's own line, the dragged one gone";

    // A drop on nothing links nothing and leaves no line.
    touch = touches.down(middleOf(linkButton(40)));
    touches.move(touch, engine::Point(600.0f, 330.0f));
    touches.up(touch, engine::Point(600.0f, 330.0f));
    EXPECT_EQ(area->targets.size(), 1u);
    EXPECT_EQ(controller->undoSnapshotsPushed(), before + 1);
    EXPECT_EQ(panel->dragLineCount(), 0u);
    EXPECT_TRUE(soundsSince(sounds, 46).empty());
    // Looks for lines with a loose end. A dragged line has one until it is dropped on an object,
    // so a count above 0 would mean that the failed drop left its line in the registry.
    size_t free = 0;
    for (EditorPropertyLine* line : EditorPropertyLineRegistry::of(world)->allLines)
        free += line->hasBothEnds() ? 0 : 1;
    EXPECT_EQ(free, 0u);
}

TEST_F(PropertyPanelGlTest, TappingAPickersLinkButtonRemovesItsLines) {
    q::Obstacle* slab = slabAt(480.0f, 180.0f);
    q::Obstacle* other = slabAt(560.0f, 180.0f);
    area->addTarget(slab);
    area->addTarget(other);
    ASSERT_EQ(linesBetween(area, slab), 1u);
    PanelTouches touches(clock, 360.0f);
    open();
    select({area});
    run(20);
    const int32_t before = controller->undoSnapshotsPushed();
    // Press and release at the same place, with no move between, make a tap. On a row that holds
    // links it removes them: both targets go in a single undo step, and the links go with the
    // lines.
    engine::Touch* touch = touches.down(middleOf(linkButton(40)));
    touches.up(touch, middleOf(linkButton(40)));
    EXPECT_EQ(linesBetween(area, slab), 0u);
    EXPECT_EQ(linesBetween(area, other), 0u);
    EXPECT_TRUE(area->targets.empty()) << "a removed line drops its link";
    EXPECT_EQ(controller->undoSnapshotsPushed(), before + 1);
}

TEST_F(PropertyPanelGlTest, ATapOnTheConnectionFaceLinksTheWaitingObjectAndCloses) {
    q::Obstacle* slab = slabAt(480.0f, 180.0f);
    PanelTouches touches(clock, 360.0f);
    select({area});
    // The slab waits for a property of the selected area. The tap on row 40 puts it into the
    // area's list, the same link that a drag from the ordinary face makes, and the panel then
    // closes and forgets the waiting object.
    screen->openConnectionPanel(selection, slab, false, true);
    run(30);
    ASSERT_TRUE(panel->isOpen());
    const int32_t before = controller->undoSnapshotsPushed();
    engine::Touch* touch = touches.down(middleOf(linkButton(40)));
    touches.up(touch, middleOf(linkButton(40)));
    EXPECT_EQ(area->targets, (std::vector<q::GameObject*>{slab}));
    EXPECT_EQ(controller->undoSnapshotsPushed(), before + 1);
    EXPECT_FALSE(panel->isOpen());
    EXPECT_EQ(panel->connectionSource(), nullptr);

    // A refused tap links nothing and still closes the panel.
    screen->openConnectionPanel(selection, slab, true, false);
    run(30);
    touch = touches.down(middleOf(linkButton(40)));
    touches.up(touch, middleOf(linkButton(40)));
    EXPECT_EQ(area->targets.size(), 1u);
    EXPECT_FALSE(panel->isOpen());
}

// The screen's links dropped on one property go through the property's link maker, or make a value
// source feed the property.
TEST_F(PropertyPanelGlTest, TheScreensLinksGoThroughTheLinkMakersOrAValueSource) {
    // The link maker is a hook that has to be filled in before it can be called; checking it first
    // gives a clear failure instead of a call through an empty function.
    ASSERT_TRUE(EditorScreenLayer::makeLink);
    q::Obstacle* slab = slabAt(480.0f, 180.0f);
    q::ObjectGroup trigger;
    trigger.addObject(area);
    EXPECT_TRUE(EditorScreenLayer::makeLink(trigger, 40, slab));
    EXPECT_EQ(area->targets, (std::vector<q::GameObject*>{slab}));
    q::ObjectGroup event;
    event.addObject(enabler);
    // Property 50 is fed and not listed: the signal network records the random source for this
    // enabler and property. The slab is no value source, so the same call with it returns false
    // and leaves the property as it was.
    EXPECT_TRUE(EditorScreenLayer::makeLink(event, 50, random));
    auto* network = dynamic_cast<q::SignalSystem::SignalNetwork*>(world->m_logic.get());
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(network->valueSourceFor(enabler, 50), random);
    EXPECT_FALSE(EditorScreenLayer::makeLink(event, 50, slab)) << "a slab feeds nothing";
    EXPECT_TRUE(EditorScreenLayer::makeLink(trigger, 8, enabler)) << "the output's link maker";
    // The enabler is cast to the base type that the outputs hold, so that two pointers of the same
    // type are compared.
    EXPECT_EQ(area->outputs[0], static_cast<q::SignalSystem::SignalReceiver*>(enabler));
}

// ---- Undo steps of edits ----

TEST_F(PropertyPanelGlTest, AToggleIsOneUndoStepAtOnceAndASliderDragOneAtItsEnd) {
    // The snapshots go to the slot's file.
    random->minimum = 0.5f;
    PanelTouches touches(clock, 360.0f);
    open();
    select({area});
    run(20);
    int32_t count = controller->undoSnapshotsPushed();
    auto* toggle = dynamic_cast<engine::ui::ControlCheckButton*>(menu(3)->controlOf(7));
    ASSERT_NE(toggle, nullptr);
    toggle->setChecked(false);
    EXPECT_EQ(controller->undoSnapshotsPushed(), count + 1);
    // The file is read back to show that the step was written with the new value, not just
    // counted.
    readSavedLevel([](World& saved) {
        auto* trigger = firstIn<TriggerArea>(saved);
        ASSERT_NE(trigger, nullptr);
        EXPECT_FALSE(trigger->enabled);
    });

    select({random});
    run(20);
    auto* slider = dynamic_cast<engine::ui::ControlValueSlider*>(menu(3)->controlOf(22));
    ASSERT_NE(slider, nullptr);
    count = controller->undoSnapshotsPushed();
    // A held touch: the changes wait for its end.
    engine::Touch* touch = touches.down(middleOf(slider));
    // Two changes under one held touch must not make steps of their own. The release makes the one
    // step, and it holds the last value, 35 shown and 0.35 stored.
    slider->setValue(30.0f, true);
    slider->setValue(35.0f, true);
    EXPECT_EQ(controller->undoSnapshotsPushed(), count);
    touches.up(touch, middleOf(slider));
    EXPECT_EQ(controller->undoSnapshotsPushed(), count + 1);
    EXPECT_FLOAT_EQ(random->minimum, 0.35f);
    readSavedLevel([](World& saved) {
        auto* source = firstIn<ValueSourceRandom>(saved);
        ASSERT_NE(source, nullptr);
        // A small tolerance, since the number has been written to the file and read back.
        EXPECT_NEAR(source->minimum, 0.35f, 1e-5f);
    });
    // A typed value, no touch down: at once.
    slider->setValue(40.0f, true);
    EXPECT_EQ(controller->undoSnapshotsPushed(), count + 2);
    readSavedLevel([](World& saved) {
        auto* source = firstIn<ValueSourceRandom>(saved);
        ASSERT_NE(source, nullptr);
        EXPECT_NEAR(source->minimum, 0.4f, 1e-5f);
    });
}

// A filler's colour A chosen on the panel reaches the filler's shape and the slot's file.
TEST_F(PropertyPanelGlTest, AFillersColourChosenOnThePanelIsDrawnAndSaved) {
    auto* filler = new q::BlackFiller(world, levelAt(320.0f, 120.0f), 0, false, true, true);
    world->addObject(filler, true, true);
    open();
    select({filler});
    run(20);
    ObjectPropertyCategoryMenu* looks = menu(4);
    ASSERT_NE(looks, nullptr);
    auto* slider = dynamic_cast<engine::ui::ControlValueSlider*>(looks->controlOf(147));
    ASSERT_NE(slider, nullptr);
    const int32_t count = controller->undoSnapshotsPushed();
    // No touch is down, so the change is committed at once, as with a typed value.
    slider->setValue(3.0f, true);
    EXPECT_EQ(filler->colorId1(), 3);
    EXPECT_EQ(controller->undoSnapshotsPushed(), count + 1);
    ASSERT_NE(filler->shapeNode(), nullptr);
    const engine::Color4B shown = filler->shapeNode()->getColor();
    const Color3B listed = filler->mixedColour();
    // The two colours have different types, and just one of them has an alpha, so the three shared
    // channels are compared as tuples.
    EXPECT_EQ((std::tuple{shown.r, shown.g, shown.b}), (std::tuple{listed.r, listed.g, listed.b}));
    readSavedLevel([](World& saved) {
        auto* kept = firstIn<q::BlackFiller>(saved);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->colorId1(), 3);
    });
}

// A background's colour is a choice among the entries of its graphic's colour list, which the
// property's definition does not name: the picker offers one item per entry and the item's
// position becomes the colour id.
TEST_F(PropertyPanelGlTest, ABackgroundsColourIsChosenAmongItsGraphicsColours) {
    constexpr int32_t kTreeGraphic = 4;
    // The graphic is looked up under the level's time of day, so the definition found is one that
    // belongs to the level the fixture loaded.
    XmlNode* tree =
        GameData::instance()->findBackground(numberOf(world->levelInfo()->timeOfDay()), kTreeGraphic);
    ASSERT_NE(tree, nullptr);
    auto* graphic = new q::Background(World::instance(), tree, levelAt(320.0f, 120.0f), 0.0f);
    world->addObject(graphic, true, true);
    open();
    select({graphic});
    run(20);
    ObjectPropertyCategoryMenu* looks = menu(4);
    ASSERT_NE(looks, nullptr);
    auto* picker = dynamic_cast<engine::ui::ControlArrowPicker*>(looks->controlOf(148));
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->getItems().size(), 3u);
    EXPECT_EQ(picker->getSelectedIndex(), 0);
    auto* third = dynamic_cast<engine::MenuItem*>(picker->getItems()[2]);
    ASSERT_NE(third, nullptr);
    // The tag is the item's position in the list and becomes the colour id: the third item has tag
    // 2. The sprite must then be tinted with the third entry of the graphic's colour list.
    EXPECT_EQ(third->getTag(), 2);
    third->activate();
    EXPECT_EQ(graphic->colorId(), 2);
    ASSERT_NE(graphic->sprite(), nullptr);
    const engine::Color3B shown = graphic->sprite()->getColor();
    EXPECT_EQ((std::tuple{shown.r, shown.g, shown.b}),
              (std::tuple<uint8_t, uint8_t, uint8_t>{170, 200, 255}));
}

// A toggle that changes what the selection offers (an obstacle made dynamic or static gains or
// loses its damping rows): the control's callback returns to the list it came from, and the panel
// is built again at its next update.
TEST_F(PropertyPanelGlTest, AToggleThatChangesTheRowsRebuildsThePanelAtTheNextFrame) {
    q::Obstacle* slab = slabAt(300.0f, 180.0f);
    open();
    select({slab});
    run(20);
    // The state is read and not assumed, so the case works for a slab that starts dynamic as well
    // as for a static one. Row 107 is the sign to look for: it is listed exactly while the slab is
    // dynamic.
    const bool wasDynamic = slab->isDynamic();
    auto contains = [this](int32_t id) {
        const std::vector<int32_t> ids = rowIds();
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    EXPECT_EQ(contains(107), wasDynamic);
    ObjectPropertyCategoryMenu* before = nullptr;
    engine::ui::ControlCheckButton* toggle = nullptr;
    for (ObjectPropertyCategoryMenu* m : panel->categoryMenus()) {
        if (auto* found = dynamic_cast<engine::ui::ControlCheckButton*>(m->controlOf(0))) {
            before = m;
            toggle = found;
        }
    }
    ASSERT_NE(toggle, nullptr);
    // The slab changes at once, the rows do not. Rebuilding inside the callback would destroy the
    // menu and the toggle that are still running it, so until the next frame both old pointers
    // must stay valid.
    toggle->setChecked(!wasDynamic);
    EXPECT_EQ(slab->isDynamic(), !wasDynamic);
    // Still the list the toggle sits in.
    EXPECT_EQ(contains(107), wasDynamic);
    EXPECT_EQ(before->controlOf(0), toggle);
    run(1);
    EXPECT_EQ(contains(107), !wasDynamic);
    // A slider changes no rows: no rebuild, its control stays.
    ObjectPropertyCategoryMenu* density = nullptr;
    engine::ui::ControlValueSlider* slider = nullptr;
    for (ObjectPropertyCategoryMenu* m : panel->categoryMenus()) {
        if (auto* found = dynamic_cast<engine::ui::ControlValueSlider*>(m->controlOf(100))) {
            density = m;
            slider = found;
        }
    }
    ASSERT_NE(slider, nullptr);
    slider->setValue(slider->getValue() + 0.5f, true);
    run(1);
    // Checks that the old menu is still in the panel's list before it is used. The ASSERT matters:
    // had the panel been rebuilt, the pointer would be stale and the next line would read a
    // deleted menu.
    ASSERT_NE(std::find(panel->categoryMenus().begin(), panel->categoryMenus().end(), density),
              panel->categoryMenus().end());
    EXPECT_EQ(density->controlOf(100), slider);
}

// A pin between two slabs: its motor switch is listed, its speed and strength only once the switch
// is on, from the next frame.
TEST_F(PropertyPanelGlTest, ThePinsMotorSwitchOffersItsSpeedAndStrengthAtTheNextFrame) {
    q::Obstacle* left = slabAt(300.0f, 180.0f);
    q::Obstacle* right = slabAt(380.0f, 180.0f);
    auto* pin = new q::JointRevolute(World::instance());
    pin->loadDefaults();
    pin->setPlacementAll(levelAt(340.0f, 180.0f), 0.0f, 1.0f, 1.0f);
    world->addObject(pin, true, true);
    // The pin is joined to both slabs, slot 0 and slot 1, before it is selected, so that its rows
    // are listed for a finished joint.
    pin->setConnectedObject(0, left);
    pin->setConnectedObject(1, right);
    open();
    select({pin});
    run(20);
    auto listed = [this](int32_t id) {
        const std::vector<int32_t> ids = rowIds();
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    ASSERT_TRUE(listed(55));
    EXPECT_FALSE(listed(56));
    EXPECT_FALSE(listed(57));
    engine::ui::ControlCheckButton* motor = nullptr;
    for (ObjectPropertyCategoryMenu* m : panel->categoryMenus()) {
        if (auto* found = dynamic_cast<engine::ui::ControlCheckButton*>(m->controlOf(55))) {
            motor = found;
        }
    }
    ASSERT_NE(motor, nullptr);
    // The motor is on at once, while its two rows wait for the rebuild at the next frame, as with
    // the dynamic switch.
    motor->setChecked(true);
    EXPECT_TRUE(pin->motorEnabled());
    run(1);
    EXPECT_TRUE(listed(56));
    EXPECT_TRUE(listed(57));
}

// The label's text button opens a text field; typing writes the text into the label, the
// confirmation is the one undo step, and the slot's file holds the text.
TEST_F(PropertyPanelGlTest, TypingTheLabelsTextIsOneUndoStepAtItsConfirmation) {
    auto* label = new q::LabelObject(world, levelAt(500.0f, 200.0f), 0);
    world->addObject(label, true, true);
    label->setText("SIGN");
    open();
    select({label});
    ObjectPropertyCategoryMenu* general = menu(0);
    ASSERT_NE(general, nullptr);
    auto* button =
        dynamic_cast<engine::ui::ControlButton*>(general->controlOf(ObjectPropertyLayer::kTextProperty));
    ASSERT_NE(button, nullptr);
    EXPECT_NE(linkButton(ObjectPropertyLayer::kTextProperty), nullptr) << "the text takes links";

    const int32_t count = controller->undoSnapshotsPushed();
    // Calls the button's handler directly with the event of a finished tap. The handler puts a
    // text field, filled with the label's text, into the panel under the property's own id as tag.
    panel->buttonPressed(button, engine::ui::ControlEventTouchUpInside);
    auto* field =
        dynamic_cast<engine::ui::TTFInputLabel*>(panel->findChildByTag(ObjectPropertyLayer::kTextProperty));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getText(), "SIGN");
    EXPECT_TRUE(field->isAttached());
    field->insertText("S", 1);
    field->insertText("!", 1);
    EXPECT_EQ(label->text(), "SIGNS!") << "typing shows at once";
    EXPECT_EQ(controller->undoSnapshotsPushed(), count) << "no step while typing";
    EXPECT_TRUE(selection->hasUncommittedMove());
    // Closing the field is the confirmation. Until then each typed character reached the label
    // without a step; now the two together become one.
    field->detachWithIME();
    EXPECT_EQ(label->text(), "SIGNS!");
    EXPECT_EQ(controller->undoSnapshotsPushed(), count + 1);
    readSavedLevel([](World& saved) {
        auto* kept = firstIn<q::LabelObject>(saved);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->text(), "SIGNS!");
    });

    // A text past the field's limit is cut after 1000 characters, never inside one.
    std::string longText;
    // Each of these characters takes two bytes in UTF-8, so 1003 of them are 2006 bytes. The limit
    // counts characters: 1000 remain, which is the 2000 bytes compared below. A limit in bytes
    // would cut elsewhere.
    for (int i = 0; i < 1003; ++i)
        longText += "\xc3\xa9";
    label->setText(longText);
    panel->buttonPressed(button, engine::ui::ControlEventTouchUpInside);
    field =
        dynamic_cast<engine::ui::TTFInputLabel*>(panel->findChildByTag(ObjectPropertyLayer::kTextProperty));
    ASSERT_NE(field, nullptr);
    // Nothing was typed here. Closing the field writes its text back to the label, and that is how
    // the cut reaches it.
    field->detachWithIME();
    EXPECT_EQ(label->text(), longText.substr(0, 2000));

    // A new label's sample text gives way to what is typed.
    label->setText(q::LabelObject::kSampleText);
    panel->buttonPressed(button, engine::ui::ControlEventTouchUpInside);
    field =
        dynamic_cast<engine::ui::TTFInputLabel*>(panel->findChildByTag(ObjectPropertyLayer::kTextProperty));
    ASSERT_NE(field, nullptr);
    // The first character replaces the sample text as a whole instead of being added to it, unlike
    // the text \"SIGN\" above, which was kept and extended.
    field->insertText("H", 1);
    field->insertText("I", 1);
    field->detachWithIME();
    EXPECT_EQ(label->text(), "HI");
}

// A tab's row: a choice picker of the offered choices (the developer's choice left out) showing the
// current one; a choice goes to the value handler as its position and is one undo step.
TEST_F(PropertyPanelGlTest, ATabRowPicksAChoiceAsOneUndoStep) {
    // The layer choice (300) stands in the area trigger's slot 8 for this test.
    q::setPropertyWidgetCreator(
        8, [](const std::vector<q::GameObject*>&, int32_t) -> std::unique_ptr<q::ObjectProperty> {
            // The maker stands in slot 8 but returns a widget with the id 300. The panel files the
            // row by the widget's id, so it shows up in category 4 and is asked for as 300.
            return std::make_unique<q::ObjectPropertyTab>(300, 1, true);
        });
    // Static, so that the applier below can reach it without a capture. It keeps its content
    // between runs of this case and is therefore emptied first.
    static std::vector<float> applied;
    applied.clear();
    // The real handler for 300 is kept here and put back at the end together with slot 8, as both
    // tables are shared with the other cases.
    const q::PropertyValueApplier kept = q::sPropertyValueAppliers[300];
    q::setPropertyValueApplier(
        300, [](const std::vector<q::GameObject*>&, int32_t, float value) { applied.push_back(value); });
    open();
    select({area});
    ObjectPropertyCategoryMenu* looks = menu(4);
    ASSERT_NE(looks, nullptr);
    auto* picker = dynamic_cast<engine::ui::ControlArrowPicker*>(looks->controlOf(300));
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->getItems().size(), 3u) << "the developer's choice is not offered";
    EXPECT_EQ(picker->getSelectedIndex(), 1);
    EXPECT_TRUE(picker->isEnabled());
    EXPECT_NE(linkButton(300), nullptr);
    auto* item = dynamic_cast<engine::MenuItem*>(picker->getItems()[0]);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getTag(), 0);
    const int32_t count = controller->undoSnapshotsPushed();
    // The handler receives the position of the chosen item as a number: the first item gives 0.
    // One choice makes one call and one undo step.
    item->activate();
    EXPECT_EQ(applied, (std::vector<float>{0.0f}));
    EXPECT_EQ(controller->undoSnapshotsPushed(), count + 1);
    q::setPropertyValueApplier(300, kept);
    q::setPropertyWidgetCreator(8, nullptr);
}

// ---- Lines ending on the panel ----

TEST_F(PropertyPanelGlTest, RoutedLinesBowOutOfTheirButtonAndGoBackWhenThePanelCloses) {
    q::Obstacle* slab = slabAt(480.0f, 180.0f);
    area->addTarget(slab);
    EditorPropertyLine* line = lineBetween(slab, area);
    ASSERT_NE(line, nullptr);
    // The list's line runs from the listed slab to the trigger: its end moves to the panel.
    open();
    select({area});
    run(30);
    engine::Sprite* button = linkButton(40);
    ASSERT_NE(button, nullptr);
    // The middle of the button's right edge, where a line that ends on the panel is expected to
    // arrive.
    const engine::Point anchor = button->convertToWorldSpace(
        engine::Point(button->getContentSize().width, button->getContentSize().height / 2.0f));
    EXPECT_NEAR(endOf(line).x, anchor.x, 1.0f);
    EXPECT_NEAR(endOf(line).y, anchor.y, 1.0f);
    EXPECT_FLOAT_EQ(line->line()->endBow, 1.0f);

    // Closed, the end goes back to the trigger (to its connector while it is selected), bowed as
    // before.
    panel->setOpen(false, false, true);
    run(30);
    EXPECT_FLOAT_EQ(line->line()->endBow, -1.0f);
    // More than 20 points away in x shows that the end has left the panel. The exact place is not
    // checked, because it depends on whether the trigger is selected.
    EXPECT_GT(std::abs(endOf(line).x - anchor.x), 20.0f);
}

// The category is folded by a touch on its title; its lines then end at its fold arrow.
TEST_F(PropertyPanelGlTest, AFoldedCategorysLinesEndAtItsHeader) {
    q::Obstacle* slab = slabAt(480.0f, 180.0f);
    area->addTarget(slab);
    PanelTouches touches(clock, 360.0f);
    open();
    select({area});
    run(30);
    ObjectPropertyCategoryMenu* logic = menu(3);
    ASSERT_NE(logic, nullptr);
    ASSERT_TRUE(logic->expanded());
    // The title has no accessor, so it is found by tag: 34 is the header, 42 the title inside it.
    // A missing header gives null and fails the check below instead of crashing here.
    engine::Node* title = logic->findChildByTag(34) ? logic->findChildByTag(34)->findChildByTag(42) : nullptr;
    ASSERT_NE(title, nullptr);
    // The point is kept before the press, so the release uses the same place even if the fold has
    // replaced the title by then.
    const engine::Point at = middleOf(title);
    engine::Touch* touch = touches.down(at);
    touches.up(touch, at);
    logic = menu(3);
    ASSERT_NE(logic, nullptr);
    EXPECT_FALSE(logic->expanded());
    EXPECT_EQ(linkButton(40), nullptr);
    // The lines are moved to the header as frames run, so their ends are read after a few of them.
    run(5);
    engine::Node* arrow = logic->headerAnchor();
    ASSERT_NE(arrow, nullptr);
    const engine::Point anchor = arrow->convertToWorldSpace(
        engine::Point(arrow->getContentSize().width, arrow->getContentSize().height / 2.0f));
    EditorPropertyLine* line = lineBetween(slab, area);
    ASSERT_NE(line, nullptr);
    EXPECT_NEAR(endOf(line).x, anchor.x, 1.0f);
    EXPECT_NEAR(endOf(line).y, anchor.y, 1.0f);
    // Unfolded again for the tests after.
    touch = touches.down(middleOf(title = menu(3)->findChildByTag(34)->findChildByTag(42)));
    touches.up(touch, middleOf(title));
    EXPECT_TRUE(menu(3)->expanded());
}

// While a second finger scrolls the list under a drag, the dragged line starts at its button and
// never outside the list's window.
TEST_F(PropertyPanelGlTest, ADraggedLineStartsInsideTheListWhileItScrolls) {
    PanelTouches touches(clock, 360.0f);
    open();
    select({area});
    run(20);
    engine::Sprite* button = linkButton(40);
    ASSERT_NE(button, nullptr);
    engine::Touch* drag = touches.down(middleOf(button));
    // Takes the line out over the level. This first touch stays down during the whole scroll, so
    // its line has to be followed by its own touch and not by the latest one.
    touches.move(drag, engine::Point(450.0f, 120.0f));
    ASSERT_EQ(panel->dragLineCount(), 1u);
    EditorPropertyLine* line = panel->dragLineOf(drag);
    ASSERT_NE(line, nullptr);
    const auto [bottom, top] = clipEdges();
    // An empty stretch of the panel below the list; the list goes down past its end, then up.
    const engine::Point grip(panel->getContentSize().width / 2.0f, 20.0f);
    engine::Touch* scroll = touches.down(grip);
    float y = grip.y;
    bool leftTheWindow = false;
    // The finger starts at y 20, goes down by 200 to -180 and then up by 450 to 270. This pushes
    // the list past both of its rests, far enough to carry the button out of the window.
    for (const float step :
         {-50.0f, -50.0f, -50.0f, -50.0f, 50.0f, 50.0f, 50.0f, 50.0f, 50.0f, 50.0f, 50.0f, 50.0f, 50.0f}) {
        y += step;
        touches.move(scroll, engine::Point(grip.x, y));
        // One frame for each step, so that the list has moved and the line's start has followed
        // before they are compared.
        run(1);
        const engine::Point start = startOf(line);
        const engine::Point anchor = panel->linkAnchorPoint(button);
        // Where the line would start if the window did not limit it: at 0.6 of the button's
        // height. It is used just to notice that the button is outside.
        const float unclamped =
            button->convertToWorldSpace(engine::Point(0.0f, 0.6f * button->getContentSize().height)).y;
        leftTheWindow = leftTheWindow || unclamped > top || unclamped < bottom;
        EXPECT_GE(start.y, bottom - 0.5f) << y;
        EXPECT_LE(start.y, top + 0.5f) << y;
        EXPECT_NEAR(start.x, anchor.x, 1.0f) << y;
        EXPECT_NEAR(start.y, anchor.y, 1.0f) << y;
    }
    // Without this the case could pass with the button in sight all along, and the limit at the
    // window's edges would not have been tried.
    EXPECT_TRUE(leftTheWindow) << "the button scrolled out of the window";
    touches.up(scroll, engine::Point(grip.x, y));
    touches.up(drag, engine::Point(600.0f, 330.0f));
}

// ---- The picture ----

class PropertyPanelGoldenGlTest : public PropertyPanelGlTest {
protected:
    // A larger screen than in the other cases, so that the picture shows the panel in more detail.
    PropertyPanelGoldenGlTest() : PropertyPanelGlTest(1280, 720) {}
};

TEST_F(PropertyPanelGoldenGlTest, ThePanelOfASelectedAreaTrigger) {
    // In the open, right of the panel.
    TriggerArea* shown = addLogic(new TriggerArea(), 560.0f);
    q::Obstacle* slab = slabAt(900.0f, 360.0f);
    shown->addTarget(slab);
    select({shown});
    panel->setOpen(true, false, true);
    run(40);
    std::filesystem::create_directories("pictures");
    const golden::Image image = golden::readFramebuffer(1280, 720);
    // The picture is written before it is compared, so it is there to look at when the comparison
    // fails.
    golden::writePng("pictures/property-panel.png", image);
    EXPECT_TRUE(golden::matchesGolden("property-panel-area-trigger", image, 8, 0.01));
}

// ---- The fixture level ----

// The property panel's test level read into the editor: the whole group lists what it exposes of
// its enabler first, and the trigger's list and the value source's feed came through the file.
class PropertyLevelGlTest : public EditingScreenFixture {
protected:
    void TearDown() override {
        // The controller is missing when the scene could not be made. Otherwise the selection is
        // emptied while the objects it points to still exist.
        if (controller)
            controller->selection().deselectAll();
        EditingScreenFixture::TearDown();
    }
    void open(const std::string& name) {
        const std::string bytes = TempTree::read(std::string(QUILLOW_FIXTURES) + "/editor/" + name);
        ASSERT_FALSE(bytes.empty());
        ASSERT_NE(makeScene(false), nullptr);
        // The level's bytes are handed over before the scene runs, and loadSlot() then reads them
        // in place of a saved slot. The frame after it lets the scene take up the new level.
        controller->setOpening(
            EditorOpening{OnlineContent::instance().currentLevel(),
                          ByteBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())});
        director()->runWithScene(scene);
        controller->loadSlot();
        frame();
    }
    template <typename T> T* first() const {
        for (q::GameObject* object : world->m_levelObjects)
            if (auto* found = dynamic_cast<T*>(object))
                return found;
        return nullptr;
    }
};

TEST_F(PropertyLevelGlTest, TheGroupOfTheFixtureLevelExposesTheEnablersSwitch) {
    open("properties.dat");
    auto* trigger = first<TriggerArea>();
    auto* enabler = first<EventEnabler>();
    auto* random = first<ValueSourceRandom>();
    auto* slab = first<q::Obstacle>();
    ASSERT_TRUE(trigger && enabler && random && slab);
    // The links are checked before the panel is opened, so a fault in reading the file is not
    // mistaken for one in the panel.
    EXPECT_EQ(trigger->targets, (std::vector<q::GameObject*>{slab}));
    auto* network = dynamic_cast<q::SignalSystem::SignalNetwork*>(world->m_logic.get());
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(network->valueSourceFor(enabler, 50), random);

    auto* screen = dynamic_cast<EditorScreenLayer*>(scene->findChildByTag(EditorScene::kEditorLayerTag));
    ASSERT_NE(screen, nullptr);
    ObjectPropertyLayer* panel = screen->propertyPanel();
    controller->selection().deselectAll();
    // Unlike addObject() in the other cases, this call brings the rest of the group along: one
    // enabler selected gives two members. The panel shows the group's category for the whole
    // group, so the count is checked first.
    controller->selection().selectObject(enabler, true);
    ASSERT_EQ(controller->selection().members().size(), 2u);
    panel->setOpen(true, false, true);
    ASSERT_FALSE(panel->categoryMenus().empty());
    ObjectPropertyCategoryMenu* exposed = panel->categoryMenus().front();
    EXPECT_EQ(exposed->categoryId(), ObjectPropertyCategoryMenu::kGroupCategory);
    // The file exposes one property of the group, the switch of the enabler. The area has a switch
    // with the same id 7, so the member is checked as well.
    ASSERT_EQ(exposed->widgets().size(), 1u);
    EXPECT_EQ(exposed->widgets().front()->propertyId, 7);
    EXPECT_EQ(exposed->memberOf(exposed->widgets().front()), enabler);
}

} // namespace
