// The selection's gizmo in a running editor scene: which controls a selection gets, where the action
// row, the slider and the bubbles go above or below the handle, the ring and connection-button hit
// tests, the handle's highlight, the slider set without its handler, the free scaler's resize and
// release, and the picture of a selected obstacle.
#include "tests/editor/model/gpu/EditorSceneFixture.h"
#include "tests/support/GoldenImage.h"

#include "editor/model/EditorStandIns.h"
#include "editor/tools/FreeScalerTool.h"
#include "editor/tools/HelpMenuItem.h"
#include "editor/tools/ObjectGroupSelection.h"
#include "engine/core/containers/Array.h"
#include "engine/core/containers/Set.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemSprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "game/elements/forces/BlowVacuum.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/elements/scenery/BlackFiller.h"
#include "game/logic/TriggerArea.h"
#include "game/objects/core/ObjectTypes.h"
#include "ui/controls/ControlSlider.h"
#include "ui/controls/Scale9Sprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace ObjectType = q::ObjectType;

// A level object whose editor capabilities the test chooses.
class Capable : public q::GameObject {
public:
    // Every flag starts as true, so Can{} allows everything and a test names only what the object
    // refuses, as in Can{.rotate = false}. Designated initialisers must follow the order of
    // declaration here, so moving a member can break the cases that set several.
    struct Can {
        bool move = true;
        bool rotate = true;
        bool mirror = true;
        bool clone = true;
        bool group = true;
        bool remove = true;
        bool scale = true;
        bool reorder = true;
    };
    // The kind stays 0 unless a test gives one; the tests of linked triggers pass
    // ObjectType::Trigger with kind 1.
    Capable(int32_t type, Can can, int32_t kind = 0) : m_type(type), m_kind(kind), m_can(can) {}
    int32_t typeId() const override { return m_type; }
    int32_t kind() const override { return m_kind; }
    bool canMove() const override { return m_can.move; }
    bool canRotate() const override { return m_can.rotate; }
    bool canMirror() const override { return m_can.mirror; }
    bool canClone() const override { return m_can.clone; }
    bool canGroup() const override { return m_can.group; }
    bool canDelete() const override { return m_can.remove; }
    bool canScale() const override { return m_can.scale; }
    // This flag decides the draw-order arrows: the case whose second member has reorder = false
    // expects no draw-order widget.
    bool canChangeLayer() const override { return m_can.reorder; }

private:
    int32_t m_type;
    int32_t m_kind;
    Can m_can;
};

// How the handle looks, told by its sprite frames: Ring is the roll frame with the move icon as a
// child, Move is the move frame on the handle itself, and Empty is neither, with no child at all.
enum class HandleKind { Empty, Move, Ring };

// Starts an editor scene in a 640 x 360 window and gives each test its selection and its editing
// layer. A test usually makes objects with piece() or place(), passes them to select(), and then
// reads the nodes the selection built. The helpers are public because lambdas inside the test
// bodies call them through a GizmoGlTest&, where protected access would not compile.
class GizmoGlTest : public EditorSceneFixture {
public:
    GizmoGlTest() : EditorSceneFixture(640, 360) {}
    // Lets a derived fixture run the same set-up in a window of another size. Note that piece()
    // keeps placing at (320, 180), which is the centre only in the default window.
    explicit GizmoGlTest(int width, int height) : EditorSceneFixture(width, height) {}

    void SetUp() override {
        // A failed ASSERT leaves only the function it stands in, so a fatal failure of the base
        // set-up has to be looked for here before anything uses the scene.
        EditorSceneFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(start(), nullptr);
        run(2);
        // Borrowed from the controller, so the pointer is good only while the controller lives;
        // TearDown uses it before the base class takes the scene down.
        selection = &controller->selection();
        screen = dynamic_cast<EditorLayer*>(scene->findChildByTag(EditorScene::kEditorLayerTag));
        ASSERT_NE(screen, nullptr);
    }
    void TearDown() override {
        // The selection is null when SetUp stopped early. Deselecting comes before the base
        // tear-down, while the scene the gizmo's nodes hang in still exists.
        if (selection)
            selection->deselectAll();
        // The hooks are static members, so without this reset the lambdas of one test would still
        // be installed when the next one starts in the same process.
        ObjectGroupSelection::connectionHooks = {};
        ObjectGroupSelection::tutorialHooks = {};
        ObjectGroupSelection::cloneWithinLimit = nullptr;
        EditorSceneFixture::TearDown();
    }

    // The level point under a window point of the editing screen.
    q::Position levelAt(float x, float y) const {
        // Goes through the controller's own mapping, so the result holds for the view as it is at
        // the time of the call. The depth is set to 0.
        const engine::Point level = controller->screenToLevel(engine::Point(x, y));
        return q::Position{level.x, level.y, 0.0f};
    }
    // Gives the object its position, angle in radians and a scale of 1 before the world receives
    // it. The same pointer comes back with its own type, so a call can wrap a new expression; the
    // tests never delete what they placed.
    template <typename T> T* place(T* object, const q::Position& at, float angle = 0.0f) {
        object->setPlacementAll(at, angle, 1.0f, 1.0f);
        world->addObject(object, true, false);
        return object;
    }
    // Successive pieces land on the same point, the middle of the default window, so a selection
    // of several pieces has its centre there too.
    Capable* piece(Capable::Can can = {}, int32_t type = ObjectType::Obstacle, int32_t kind = 0) {
        return place(new Capable(type, can, kind), levelAt(320.0f, 180.0f));
    }
    // Starts from an empty selection and adds in the order given. The order matters: the
    // draw-order plate and the handle's rotation are taken from the first member.
    void select(const std::vector<q::GameObject*>& objects) {
        selection->deselectAll();
        for (q::GameObject* object : objects)
            selection->addObject(object);
    }

    // Answers false for a null node, for a node that is no sprite and for a frame name the cache
    // does not know, so a renamed frame turns up as a failed expectation and not as a crash.
    static bool shows(engine::Node* node, const char* frame) {
        auto* sprite = dynamic_cast<engine::Sprite*>(node);
        engine::SpriteFrame* wanted = engine::SpriteFrameCache::instance()->findFrame(frame);
        return sprite && wanted && sprite->isFrameDisplayed(wanted);
    }
    HandleKind handleKind() const {
        // The handle must exist, which holds once something is selected. The ring is looked for
        // first because it takes two sprites to recognise: the roll frame on the handle and the
        // move frame on its tagged child.
        engine::Sprite* handle = selection->m_handle;
        if (handle->getChildCount() > 0 && shows(handle, "editor/editor-roll.png") &&
            shows(handle->findChildByTag(ObjectGroupSelection::kMoveIconTag), "editor/editor-move.png"))
            return HandleKind::Ring;
        if (shows(handle, "editor/editor-move.png"))
            return HandleKind::Move;
        // Whatever is neither ring nor move has to be bare. A handle with some other child fails
        // here and cannot pass quietly as Empty.
        EXPECT_EQ(handle->getChildCount(), 0u);
        return HandleKind::Empty;
    }
    // The icons of the action row, in order, by their frame names (without "editor/").
    std::vector<std::string> rowIcons() const {
        std::vector<std::string> icons;
        // With no row, or a row without children, the result is an empty list, which a case can
        // compare like any other.
        engine::Array* items = selection->m_buttonRow ? selection->m_buttonRow->getChildren() : nullptr;
        if (!items)
            return icons;
        for (engine::Object* object : *items) {
            auto* item = dynamic_cast<engine::MenuItemSprite*>(object);
            if (!item)
                continue;
            engine::Node* glyph = nullptr;
            // The icon is the first child of the button's normal image. Without children glyph
            // stays null, shows() answers false for each name, and the button adds nothing to the
            // list.
            if (engine::Array* parts = item->getNormalImage()->getChildren())
                glyph = static_cast<engine::Node*>(parts->objectAtIndex(0));
            // Only these five frames are recognised. A button with another picture leaves no trace
            // in the result, so a new kind of button needs its frame added here before the cases
            // can see it.
            for (const char* icon : {"button-mirror.png", "hud-clone.png", "hud-group.png", "hud-ungroup.png",
                                     "hud-trash.png"}) {
                if (shows(glyph, (std::string("editor/") + icon).c_str()))
                    icons.push_back(icon);
            }
        }
        return icons;
    }
    // Serves the row as well as its buttons, since the tutorial popup is a child of the row with
    // the same tag. The result is null when there is no such child or it is of another class.
    static HelpMenuItem* bubbleOf(engine::Node* node) {
        return dynamic_cast<HelpMenuItem*>(node->findChildByTag(ObjectGroupSelection::kHelpBubbleTag));
    }

    ObjectGroupSelection* selection = nullptr;
    EditorLayer* screen = nullptr;
};

// Runs one table of selections through the same checks in a single scene. Objects of earlier cases
// stay in the world and only the selection is replaced, so a case must not rely on an otherwise
// empty level.
TEST_F(GizmoGlTest, EachSelectionGetsItsControls) {
    using Can = Capable::Can;
    // One selection and the controls it should bring. The objects come from a function, which the
    // loop calls, so nothing is placed while the table is being built and the hooks below are
    // installed by then.
    struct Case {
        const char* name;
        std::function<std::vector<q::GameObject*>(GizmoGlTest&)> make;
        HandleKind handle;
        std::vector<std::string> icons;
        bool slider;
        bool drawOrder;
        bool freeScaler;
        bool connections;
        // False where the object's own capabilities decide the row, the slider and the arrows.
        bool checkRow = true;
    };
    // Copies the capabilities into the returned lambda, because the temporary passed in is gone
    // long before the loop calls it.
    auto single = [](Can can) {
        return [can](GizmoGlTest& t) { return std::vector<q::GameObject*>{t.piece(can)}; };
    };
    // The row without a group button: what a single object gets, and also a pair in which one
    // member refuses to be grouped.
    const std::vector<std::string> all3 = {"button-mirror.png", "hud-clone.png", "hud-trash.png"};
    const Case cases[] = {
        {"one object that turns", single(Can{}), HandleKind::Ring, all3, true, true, false, false},
        {"one object that only moves", single(Can{.rotate = false}), HandleKind::Move, all3, true, true,
         false, false},
        {"one object that neither moves nor turns", single(Can{.move = false, .rotate = false}),
         HandleKind::Empty, all3, true, true, false, false},
        {"two objects that cannot turn get the ring all the same",
         [](GizmoGlTest& t) {
             // Both members refuse to turn, and a single object of this sort gets only the move
             // handle; the refusal stops counting once there are two.
             return std::vector<q::GameObject*>{t.piece(Can{.rotate = false}), t.piece(Can{.rotate = false})};
         },
         HandleKind::Ring,
         {"button-mirror.png", "hud-clone.png", "hud-group.png", "hud-trash.png"},
         true,
         true,
         false,
         false},
        {"mirror when one of two can, no group when one cannot, no slider when none scales",
         [](GizmoGlTest& t) {
             return std::vector<q::GameObject*>{t.piece(Can{.mirror = false, .group = false, .scale = false}),
                                                t.piece(Can{.scale = false})};
         },
         HandleKind::Ring, all3, false, true, false, false},
        {"no mirror, clone, delete or arrows when a member refuses",
         [](GizmoGlTest& t) {
             // Both members refuse the mirror here, because one that accepts it would keep the
             // button, as the case above shows. Clone, delete and the arrows are refused by the
             // second member alone, which is enough to remove them.
             return std::vector<q::GameObject*>{
                 t.piece(Can{.mirror = false}),
                 t.piece(Can{.mirror = false, .clone = false, .remove = false, .reorder = false})};
         },
         HandleKind::Ring,
         {"hud-group.png"},
         true,
         false,
         false,
         false},
        {"a registered group offers to ungroup",
         [](GizmoGlTest& t) {
             Capable* a = t.piece();
             Capable* b = t.piece();
             // The group is created in the world's own registry and holds exactly the two objects
             // returned, so the selection matches a whole group and the ungroup icon takes the
             // place of the group icon.
             q::ObjectGroup* group = t.world->m_groups->createGroup();
             group->addObject(a);
             group->addObject(b);
             return std::vector<q::GameObject*>{a, b};
         },
         HandleKind::Ring,
         {"button-mirror.png", "hud-clone.png", "hud-ungroup.png", "hud-trash.png"},
         true,
         true,
         false,
         false},
        {"a black filler gets the free scaler",
         [](GizmoGlTest& t) {
             // The last false of this case is checkRow, so its empty icon list and its slider and
             // arrow columns are not compared; only the handle, the free scaler and the connection
             // buttons are.
             auto* filler =
                 new q::BlackFiller(World::instance(), t.levelAt(320.0f, 180.0f), 0, false, false, true);
             return std::vector<q::GameObject*>{t.place(filler, t.levelAt(320.0f, 180.0f))};
         },
         HandleKind::Ring,
         {},
         true,
         true,
         true,
         false,
         false},
        {"the level's checkpoint gets the move handle",
         [](GizmoGlTest& t) {
             // Takes the first checkpoint the loaded level already has and places nothing new.
             // Should the level have none, the list stays empty and the ASSERT at the top of the
             // loop ends the test.
             std::vector<q::GameObject*> found;
             for (q::GameObject* object : t.world->m_levelObjects)
                 if (object->typeId() == ObjectType::Checkpoint && found.empty())
                     found.push_back(object);
             return found;
         },
         HandleKind::Move,
         {},
         false,
         false,
         false,
         false,
         false},
        {"a linked trigger gets the connection buttons",
         [](GizmoGlTest& t) { return std::vector<q::GameObject*>{t.piece(Can{}, ObjectType::Trigger, 1)}; },
         HandleKind::Ring, all3, true, true, false, true},
    };
    // Answers by type, so the same hook is installed for every case and still only the trigger
    // case is to get connection buttons.
    ObjectGroupSelection::connectionHooks.hasConnections = [](const q::GameObject* object) {
        return object->typeId() == ObjectType::Trigger;
    };
    // Does nothing, since this test looks only at whether the buttons exist and not at their icons
    // or lines.
    ObjectGroupSelection::connectionHooks.routeLines = [](q::GameObject*, const engine::Point&,
                                                          const engine::Point&, bool*, bool*) {};
    for (const Case& c : cases) {
        const std::vector<q::GameObject*> objects = c.make(*this);
        ASSERT_FALSE(objects.empty()) << c.name;
        select(objects);
        ASSERT_NE(selection->m_handle, nullptr) << c.name;
        EXPECT_EQ(handleKind(), c.handle) << c.name;
        ASSERT_NE(selection->m_buttonRow, nullptr) << c.name;
        // These three controls depend on what the object's class allows, so they are compared only
        // where the test itself chose the capabilities.
        if (c.checkRow) {
            EXPECT_EQ(rowIcons(), c.icons) << c.name;
            EXPECT_EQ(selection->m_scaleSlider != nullptr, c.slider) << c.name;
            EXPECT_EQ(selection->m_drawOrderWidget != nullptr, c.drawOrder) << c.name;
        }
        EXPECT_EQ(selection->m_freeScaler != nullptr, c.freeScaler) << c.name;
        EXPECT_EQ(selection->m_connectionButtons != nullptr, c.connections) << c.name;
        // Handle and row are children of the editing layer itself, and their z orders, 10 and 11,
        // draw the row over the handle where the two meet.
        for (engine::Node* node : {static_cast<engine::Node*>(selection->m_handle),
                                   static_cast<engine::Node*>(selection->m_buttonRow)}) {
            EXPECT_EQ(node->getParent(), screen) << c.name;
        }
        EXPECT_EQ(selection->m_handle->getZOrder(), 10) << c.name;
        EXPECT_EQ(selection->m_buttonRow->getZOrder(), 11) << c.name;
    }
    selection->deselectAll();
    // The pointer and the node tree are checked separately, because a cleared pointer alone would
    // not show that the layer has let go of its child.
    EXPECT_EQ(selection->m_handle, nullptr);
    EXPECT_EQ(screen->findChildByTag(0), nullptr);
}

// The limit hook refuses whatever it is asked about, so the clone button is missing although both
// pieces can be cloned. The hook overwrites its record at each call, so what is compared at the
// end is the last question asked: the full selection, in the order of adding.
TEST_F(GizmoGlTest, CloningOverTheLimitLeavesTheCloneButtonOut) {
    Capable* a = piece();
    Capable* b = piece();
    std::vector<q::GameObject*> asked;
    ObjectGroupSelection::cloneWithinLimit = [&](const std::vector<q::GameObject*>& members) {
        asked = members;
        return false;
    };
    select({a, b});
    EXPECT_EQ(rowIcons(), (std::vector<std::string>{"button-mirror.png", "hud-group.png", "hud-trash.png"}));
    EXPECT_EQ(asked, (std::vector<q::GameObject*>{a, b}));
}

// Orders outside 0 to 2 are shown as the nearest end: -3 as 0 and 7 as 2, while 1 stays 1. The
// second piece keeps its default order and must not influence the number.
TEST_F(GizmoGlTest, TheDrawOrderPlateShowsTheFirstMembersOrderWithinZeroToTwo) {
    struct Case {
        int32_t order;
        const char* shown;
    } cases[] = {{-3, "0"}, {1, "1"}, {7, "2"}};
    for (const Case& c : cases) {
        Capable* p = piece();
        p->setZOrder(c.order);
        select({p, piece()});
        ASSERT_NE(selection->m_drawOrderWidget, nullptr);
        engine::Node* plate = selection->m_drawOrderWidget->findChildByTag(ObjectGroupSelection::kNumberTag);
        ASSERT_NE(plate, nullptr);
        auto* label = dynamic_cast<engine::LabelBMFont*>(plate->findChildByTag(0));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getText(), c.shown) << c.order;
        EXPECT_NE(selection->m_drawOrderWidget->findChildByTag(ObjectGroupSelection::kRaiseTag), nullptr);
        EXPECT_NE(selection->m_drawOrderWidget->findChildByTag(ObjectGroupSelection::kLowerTag), nullptr);
        // Beside the row, and right of the slider's end, where the slider's handle may stand.
        const float s = sEditorControlScale;
        engine::Menu* widget = selection->m_drawOrderWidget;
        // The least distance from the row grows with the control scale: 130 points at s = 1, and
        // 130 + 0.5 x 60 = 160 at s = 1.5.
        EXPECT_GE(widget->getPositionX(),
                  selection->m_buttonRow->getPositionX() + 130.0f + (s - 1.0f) * 60.0f);
        EXPECT_FLOAT_EQ(widget->getPositionY(), selection->m_buttonRow->getPositionY());
        // Finds the left edge of the widget's leftmost child. The children's boxes are relative to
        // the widget, so its x is added before the comparison with the slider's right end.
        float left = 1e9f;
        for (engine::Object* child : *widget->getChildren())
            left = std::min(left, static_cast<engine::Node*>(child)->getBoundingBox().getMinX());
        if (selection->m_scaleSlider)
            EXPECT_GT(widget->getPositionX() + left, selection->m_scaleSlider->getBoundingBox().getMaxX());
    }
}

// Members at (200, 150) and (300, 250) put the handle at their midpoint, (250, 200). Its rotation
// comes from the first one, 0.5 radians, as -28.65 degrees: node rotation is in degrees and runs
// the opposite way to the object's angle.
TEST_F(GizmoGlTest, TheHandleFollowsTheFirstShownMember) {
    Capable* a = place(new Capable(ObjectType::Obstacle, {}), levelAt(200.0f, 150.0f), 0.5f);
    Capable* b = place(new Capable(ObjectType::Obstacle, {}), levelAt(300.0f, 250.0f), 1.0f);
    select({a, b});
    EXPECT_NEAR(selection->handlePosition().x, 250.0f, 0.01f);
    EXPECT_NEAR(selection->handlePosition().y, 200.0f, 0.01f);
    EXPECT_NEAR(selection->m_handle->getRotation(), -0.5f * 57.29578f, 0.001f);
    // A member whose category is hidden does not count; when none is shown, the centre of all.
    controller->setVisibilityMask(controller->visibilityMask() & ~1u);
    selection->addObject(a);
    selection->addObject(b);
    selection->rebuildGizmo(true);
    selection->placeGizmo(false);
    EXPECT_NEAR(selection->handlePosition().x, 250.0f, 0.01f);
    EXPECT_NEAR(selection->handlePosition().y, 200.0f, 0.01f);
    // With no member shown there is none to take an angle from, so the handle stands upright,
    // though its position is the same midpoint as before.
    EXPECT_FLOAT_EQ(selection->m_handle->getRotation(), 0.0f);
}

// Checks both sides of the line at which the row changes place, with the slider and without. At s
// = 1, h is 5, so the line lies at 295 with a slider and at 265 without; a handle exactly on the
// line still has its row above.
TEST_F(GizmoGlTest, TheRowGoesBelowAHighHandleAndAboveALowOne) {
    const float s = sEditorControlScale;
    // h = spacing / 2 x s with the spacing 10 s; the row goes below when y > h + 290 + e (e = 0 with a
    // slider, -30 without).
    const float h = 5.0f * s * s;
    struct Case {
        const char* name;
        float overLine; // the handle's height over h + 290
        bool slider;
        bool below;
    } cases[] = {
        {"high, with slider", 1.0f, true, true},
        {"just at the line, with slider", 0.0f, true, false},
        {"low, with slider", -190.0f, true, false},
        {"between the lines, without slider", -20.0f, false, true},
        {"at the line, without slider", -30.0f, false, false},
    };
    for (const Case& c : cases) {
        // Both members get the same flag because one that scales would be enough to bring the
        // slider.
        Capable* a = piece(Capable::Can{.scale = c.slider});
        Capable* b = piece(Capable::Can{.scale = c.slider});
        select({a, b});
        ASSERT_EQ(selection->m_scaleSlider != nullptr, c.slider) << c.name;
        const float handleY = h + 290.0f + c.overLine;
        // The handle is moved directly, not by placing the objects, to hit the line exactly. The
        // rebuild with false then lays out the row around the handle where it stands, which the
        // check of the row's x = 300 confirms.
        selection->m_handle->setPosition(engine::Point(300.0f, handleY));
        selection->rebuildGizmo(false);
        ASSERT_FLOAT_EQ(selection->m_buttonSpacing * 0.5f * s, h);
        const float e = c.slider ? 0.0f : -30.0f;
        float rowHeight = 0.0f;
        for (engine::Object* item : *selection->m_buttonRow->getChildren())
            rowHeight = std::max(rowHeight, static_cast<engine::Node*>(item)->getBoundingBox().size.height);
        // The distance from handle to row: half the tallest button, 55 s, h, and 30 less when
        // there is no slider to make room for. With s = 1 and buttons 60 high that is 30 + 55 + 5
        // = 90 with the slider and 60 without.
        const float reach = rowHeight * 0.5f + s * 55.0f + h + e;
        const engine::Point row = selection->m_buttonRow->getPosition();
        EXPECT_FLOAT_EQ(row.x, 300.0f) << c.name;
        EXPECT_NEAR(row.y, c.below ? handleY - reach : handleY + reach, 0.001f) << c.name;
        if (c.slider) {
            const float sliderY = selection->m_scaleSlider->getPositionY();
            // The slider is measured from the row, back towards the handle. At s = 1 it stands 35
            // + 5 = 40 from the row, which in the example of a reach of 90 leaves 50 to the
            // handle.
            EXPECT_NEAR(sliderY, c.below ? row.y + s * 35.0f + h : row.y - (s * 35.0f + h), 0.001f) << c.name;
            EXPECT_TRUE(std::min(row.y, handleY) < sliderY && sliderY < std::max(row.y, handleY))
                << c.name << ": the slider lies between the handle and the row";
        }
        // The bubbles of side 0 or 2 turn towards the open side; mirror (3) and delete (1) stay.
        for (engine::Object* object : *selection->m_buttonRow->getChildren()) {
            auto* button = static_cast<engine::Node*>(object);
            HelpMenuItem* bubble = bubbleOf(button);
            ASSERT_NE(bubble, nullptr) << c.name;
            const engine::Size& size = button->getContentSize();
            // The mirror button is the row's first child and is told by that place, not by its
            // icon; its bubble opens to the left, half a button width outside.
            if (button == selection->m_buttonRow->getChildren()->objectAtIndex(0)) {
                EXPECT_EQ(bubble->side(), 3) << c.name << ": mirror";
                EXPECT_FLOAT_EQ(bubble->getPositionX(), -0.5f * size.width) << c.name;
                continue;
            }
            if (bubble->side() == 1) {
                EXPECT_FLOAT_EQ(bubble->getPositionX(), 1.5f * size.width) << c.name << ": delete";
                EXPECT_FLOAT_EQ(bubble->getPositionY(), 0.5f * size.height) << c.name << ": delete";
                continue;
            }
            // The remaining buttons open their bubbles away from the handle: downwards (side 2, at
            // -0.5 of the height) under a row that is below, upwards (side 0, at 1.5) over one
            // that is above.
            EXPECT_EQ(bubble->side(), c.below ? 2 : 0) << c.name;
            EXPECT_FLOAT_EQ(bubble->getPositionY(), (c.below ? -0.5f : 1.5f) * size.height) << c.name;
            // The inverse of the control scale, so that a button enlarged by s does not enlarge
            // its bubble as well.
            EXPECT_FLOAT_EQ(bubble->getScale(), 1.0f / s) << c.name;
        }
    }
}

// Probes each area just inside and just outside its edges. The ring starts at 90 points from the
// handle's centre, which still belongs to it, and ends before 125, which does not.
TEST_F(GizmoGlTest, TheRingAndTheConnectionButtonsAnswerTheirAreas) {
    Capable* turns = piece();
    select({turns});
    const engine::Point centre = selection->handlePosition();
    struct Case {
        float distance;
        bool ring;
    } cases[] = {{0.0f, false}, {89.9f, false}, {90.0f, true}, {124.9f, true}, {125.0f, false}};
    for (const Case& c : cases) {
        // The same distance is tried to the right and downwards, so an area that is right along
        // one axis only would be noticed.
        for (const engine::Point& at : {engine::Point(centre.x + c.distance, centre.y),
                                        engine::Point(centre.x, centre.y - c.distance)}) {
            EXPECT_EQ(selection->isOnRotateRing(at), c.ring) << c.distance << " at " << at.x << ", " << at.y;
        }
    }
    Capable* moves = piece(Capable::Can{.rotate = false});
    select({moves});
    // The point is 100 from the centre, well inside the ring of the object that turns, so only the
    // kind of handle can make the answer false.
    EXPECT_FALSE(selection->isOnRotateRing(engine::Point(centre.x + 100.0f, centre.y)))
        << "a move handle has no ring";
    EXPECT_FALSE(selection->hitsInputButton(engine::Point(0.0f, 0.0f))) << "no connection buttons";

    ObjectGroupSelection::connectionHooks.hasConnections = [](const q::GameObject*) { return true; };
    ObjectGroupSelection::connectionHooks.routeLines = [](q::GameObject*, const engine::Point&,
                                                          const engine::Point&, bool*, bool*) {};
    // The same object is selected anew because the gizmo has to be rebuilt for the connection hook
    // to take effect.
    select({turns});
    ASSERT_NE(selection->m_connectionButtons, nullptr);
    engine::Node* input =
        selection->m_connectionButtons->findChildByTag(ObjectGroupSelection::kInputButtonTag);
    ASSERT_NE(input, nullptr);
    const engine::Rect box = input->getBoundingBox();
    const float w = box.size.width;
    const float hh = box.size.height;
    const float handleWidth = selection->m_handle->getContentSize().width;
    EXPECT_FLOAT_EQ(box.origin.x + w, -0.5f * handleWidth)
        << "the input button ends at the handle's left side";
    // The areas are in units of the bounding box and map through the buttons' scale into the menu.
    const float kx = w * input->getScale();
    // The bounding box already contains the button's scale, so the scale enters twice here. With a
    // box 40 wide and a scale of 0.5, kx is 20, and the input area reaches 0.8 x 20 = 16 points to
    // either side of the box's left edge.
    const float ky = hh * input->getScale();
    const float left = box.origin.x;
    const float bottom = box.origin.y;
    // The points are in the menu's coordinates, whose x = 0 is the handle's centre. The input area
    // spans 0.8 kx either side of the box's left edge and goes down to 0.3 ky under its bottom;
    // the output area starts at the handle's right side and runs 1.6 kx further.
    struct Hit {
        float x, y;
        bool input, output;
    } hits[] = {
        {left - 0.79f * kx, bottom, true, false},
        {left - 0.81f * kx, bottom, false, false},
        {left + 0.79f * kx, bottom - 0.29f * ky, true, false},
        {left + 0.79f * kx, bottom - 0.31f * ky, false, false},
        {0.5f * handleWidth + 0.01f, bottom + 1.29f * ky, false, true},
        {0.5f * handleWidth - 0.01f, bottom, false, false},
        {0.5f * handleWidth + 1.59f * kx, bottom, false, true},
        {0.5f * handleWidth + 1.61f * kx, bottom, false, false},
    };
    // Each point is put to both tests, so a point of one area also proves that the other does not
    // claim it.
    for (const Hit& hit : hits) {
        const engine::Point at(hit.x, hit.y);
        EXPECT_EQ(selection->hitsInputButton(at), hit.input) << hit.x << ", " << hit.y;
        EXPECT_EQ(selection->hitsOutputButton(at), hit.output) << hit.x << ", " << hit.y;
    }
}

// The hook reports which sides are linked, and each button shows one of its two icons accordingly:
// tag 10 while the side is free, tag 20 while it is connected. The flag is captured by reference,
// so the test can change the answer later without installing a new hook.
TEST_F(GizmoGlTest, ConnectedSidesShowTheCloseIcon) {
    Capable* trigger = piece(Capable::Can{}, ObjectType::Trigger, 1);
    bool inputLinked = true;
    engine::Point routedInput;
    engine::Point routedOutput;
    ObjectGroupSelection::connectionHooks.hasConnections = [](const q::GameObject*) { return true; };
    ObjectGroupSelection::connectionHooks.routeLines = [&](q::GameObject*, const engine::Point& in,
                                                           const engine::Point& out, bool* inputConnected,
                                                           bool* outputConnected) {
        routedInput = in;
        routedOutput = out;
        *inputConnected = inputLinked;
        *outputConnected = false;
    };
    select({trigger});
    ASSERT_NE(selection->m_connectionButtons, nullptr);
    // Looks up the button and then its icon without null checks, so both icons must exist as
    // children whichever one is visible.
    auto icon = [&](int32_t button, int32_t tag) {
        return selection->m_connectionButtons->findChildByTag(button)->findChildByTag(tag)->isVisible();
    };
    EXPECT_FALSE(icon(ObjectGroupSelection::kInputButtonTag, 10));
    EXPECT_TRUE(icon(ObjectGroupSelection::kInputButtonTag, 20));
    EXPECT_TRUE(icon(ObjectGroupSelection::kOutputButtonTag, 10));
    EXPECT_FALSE(icon(ObjectGroupSelection::kOutputButtonTag, 20));
    // The two points lie half the menu's width either side of the handle, in level metres.
    const float half = selection->m_connectionButtons->getContentSize().width * 0.5f;
    // The expected point is worked out in window coordinates first and mapped afterwards, which is
    // the way to get metres for a gizmo laid out in points.
    const engine::Point expectIn = controller->screenToLevel(
        engine::Point(selection->handlePosition().x - half, selection->handlePosition().y));
    EXPECT_NEAR(routedInput.x, expectIn.x, 1e-4f);
    // The two points are a full menu width apart, and 64 points make a metre: a menu 256 points
    // wide would put them 4 m apart.
    EXPECT_NEAR(routedOutput.x - routedInput.x, 2.0f * half / 64.0f, 1e-4f);
    inputLinked = false;
    // Placing the gizmo asks the hook again, so the icons change while the selection and its
    // buttons stay.
    selection->placeGizmo(false);
    EXPECT_TRUE(icon(ObjectGroupSelection::kInputButtonTag, 10));
    EXPECT_FALSE(icon(ObjectGroupSelection::kInputButtonTag, 20));
}

// The highlight raises the move image from 100 to 200. With a ring that image is the child and the
// ring itself stays at 100; with a plain move handle it is the handle, so the two expectations
// differ by case.
TEST_F(GizmoGlTest, HighlightingLightsTheMoveImage) {
    struct Case {
        const char* name;
        Capable::Can can;
        bool child;
    } cases[] = {{"ring", {}, true}, {"move only", {.rotate = false}, false}};
    for (const Case& c : cases) {
        select({piece(c.can)});
        engine::Sprite* move = c.child ? static_cast<engine::Sprite*>(selection->m_handle->findChildByTag(
                                             ObjectGroupSelection::kMoveIconTag))
                                       : selection->m_handle;
        selection->setHandleOpacity(true);
        EXPECT_EQ(move->getOpacity(), 200) << c.name;
        EXPECT_EQ(selection->m_handle->getOpacity(), c.child ? 100 : 200) << c.name;
        selection->setHandleOpacity(false);
        EXPECT_EQ(move->getOpacity(), 100) << c.name;
    }
}

// The value last recorded by the editing layer serves as the witness for the handler. It must stay
// at 0.5 when the gizmo moves the thumb to 0.75 by itself, and become 0.6 when the slider is set
// from outside.
TEST_F(GizmoGlTest, TheSliderFollowsWithoutCallingItsHandler) {
    Capable* p = piece();
    p->setScale(0.5f);
    select({p});
    ASSERT_NE(selection->m_scaleSlider, nullptr);
    EXPECT_FLOAT_EQ(selection->m_scaleSlider->getMinimumValue(), 0.25f);
    EXPECT_FLOAT_EQ(selection->m_scaleSlider->getMaximumValue(), 1.0f);
    EXPECT_FLOAT_EQ(selection->m_scaleSlider->getValue(), 0.5f);
    EXPECT_FLOAT_EQ(screen->lastScaleValue(), 0.5f);
    p->setScale(0.75f);
    // True makes the placing refresh the slider from the object's scale as well.
    selection->placeGizmo(true);
    EXPECT_FLOAT_EQ(selection->m_scaleSlider->getValue(), 0.75f);
    EXPECT_FLOAT_EQ(screen->lastScaleValue(), 0.5f) << "the handler did not run";
    selection->m_scaleSlider->setValue(0.6f);
    EXPECT_FLOAT_EQ(screen->lastScaleValue(), 0.6f) << "a change of the player's reaches the handler";
    // Several members scale relative to 0..1, the thumb where the sizes stay as they are: the new
    // piece is at its largest scale, so no room is left above.
    select({p, piece()});
    EXPECT_FLOAT_EQ(selection->m_scaleSlider->getMinimumValue(), 0.0f);
    EXPECT_FLOAT_EQ(selection->m_scaleSlider->getMaximumValue(), 1.0f);
    EXPECT_FLOAT_EQ(selection->m_scaleSlider->getValue(), 1.0f);
}

// A touch at a window point through the director's dispatcher.
engine::Touch* gizmoTouch(engine::Touch* touch, int32_t phase, float x, float y, float windowHeight) {
    // The tests count y upward from the window's bottom while a touch counts downward from the
    // top, hence the flip: y = 100 in a window 360 high becomes 260.
    touch->setTouchInfo(0, x, windowHeight - y);
    // The set lasts for one dispatch only. The caller holds on to the touch itself and passes the
    // same one through all phases of a gesture.
    engine::Set touches;
    touches.addObject(touch);
    engine::Director::instance()->getTouchDispatcher()->dispatchTouches(&touches, nullptr, phase);
    return touch;
}

// Drives the tool with real touches: a press and release in place, then a drag, then a press
// beside it. Snapshot counts are taken relative to the number at the start, so whatever loading
// and selecting pushed does not matter.
TEST_F(GizmoGlTest, TheFreeScalerResizesAndEveryReleasePushesASnapshot) {
    auto* filler = new q::BlackFiller(World::instance(), levelAt(320.0f, 180.0f), 0, false, false, true);
    place(filler, levelAt(320.0f, 180.0f), 0.0f);
    select({filler});
    ASSERT_NE(selection->m_freeScaler, nullptr);
    EXPECT_EQ(selection->m_freeScaler->target(), filler);
    const engine::Point corner = selection->m_freeScaler->getPosition();
    const engine::Point centre = selection->handlePosition();
    // Half the width in points: width / 2 metres x 64 points is width x 32, so a filler 2 m wide
    // has its corner 64 points right of the centre.
    EXPECT_NEAR(corner.x - centre.x, filler->width() * 32.0f, 0.01f) << "at the filler's upper right corner";
    EXPECT_NEAR(corner.y - centre.y, filler->height() * 32.0f, 0.01f);

    const float width = filler->width();
    const float height = filler->height();
    const int32_t pushed = controller->undoSnapshotsPushed();
    auto* touch = new engine::Touch();
    gizmoTouch(touch, engine::TouchDispatcher::Began, corner.x, corner.y, 360.0f);
    gizmoTouch(touch, engine::TouchDispatcher::Ended, corner.x, corner.y, 360.0f);
    EXPECT_EQ(controller->undoSnapshotsPushed(), pushed + 1) << "a release without a move pushes too";
    gizmoTouch(touch, engine::TouchDispatcher::Began, corner.x, corner.y, 360.0f);
    gizmoTouch(touch, engine::TouchDispatcher::Moved, corner.x + 16.0f, corner.y + 32.0f, 360.0f);
    // The centre stays while the corner follows the finger, so each side gains twice the move: 16
    // points are 0.25 m and widen the filler by 0.5 m, 32 points are 0.5 m and heighten it by 1 m.
    EXPECT_NEAR(filler->width(), width + 0.5f, 1e-4f) << "twice the move, in metres";
    EXPECT_NEAR(filler->height(), height + 1.0f, 1e-4f);
    gizmoTouch(touch, engine::TouchDispatcher::Ended, corner.x + 16.0f, corner.y + 32.0f, 360.0f);
    EXPECT_EQ(controller->undoSnapshotsPushed(), pushed + 2);
    selection->placeGizmo(false);
    // The corner has moved by half of the gained 0.5 m, which is again the 16 points of the drag.
    EXPECT_NEAR(selection->m_freeScaler->getPositionX(), corner.x + 16.0f, 0.01f)
        << "the tool follows the corner";
    // A touch away from the tool goes elsewhere.
    gizmoTouch(touch, engine::TouchDispatcher::Began, corner.x + 200.0f, corner.y, 360.0f);
    gizmoTouch(touch, engine::TouchDispatcher::Ended, corner.x + 200.0f, corner.y, 360.0f);
    EXPECT_EQ(controller->undoSnapshotsPushed(), pushed + 2);
    // Gives back the reference that came with new; the sets used for dispatching held only their
    // own.
    touch->release();
}

TEST_F(GizmoGlTest, ResizeHandlesSitAtTheTurnedCornerAndGrowInTheObjectsFrame) {
    // Turned a quarter: a drag up by half a metre grows the width by a metre.
    auto* area = new q::SignalSystem::TriggerArea();
    // Both objects stand at (30, 4) metres turned by 90 degrees, so the object's own x axis points
    // up in the level and its own y axis points left.
    place(area, q::Position{30.0f, 4.0f, 0.0f}, static_cast<float>(M_PI / 2));
    auto* vacuum = new q::BlowVacuum(world, q::Position{30.0f, 4.0f, 0.0f});
    place(vacuum, q::Position{30.0f, 4.0f, 0.0f}, static_cast<float>(M_PI / 2));
    vacuum->setAngle(static_cast<float>(M_PI / 2));
    vacuum->blowWidth = 4.0f;
    vacuum->blowHeight = 6.0f;
    const float width = area->width;
    const float height = area->height;
    const engine::Point corner = area->scalerHandlePosition();
    // The corner half a width along and half a height up turns into (-height / 2, width / 2). In
    // points that is height x 32 to the left and width x 32 upwards.
    EXPECT_NEAR(corner.x, 30.0f * 64.0f - height * 32.0f, 0.01f);
    EXPECT_NEAR(corner.y, 4.0f * 64.0f + width * 32.0f, 0.01f);
    area->resizeByDrag(0.0f, 32.0f);
    // The 32 points upwards lie along the turned object's width. They are half a metre, doubled
    // because the centre stays, and nothing of the drag falls on the height.
    EXPECT_NEAR(area->width, width + 1.0f, 1e-4f);
    EXPECT_NEAR(area->height, height, 1e-4f);
    // A drag far larger than the area itself, to show that shrinking stops before the width
    // reaches zero.
    area->resizeByDrag(0.0f, -10000.0f);
    EXPECT_GT(area->width, 0.0f) << "never below nothing";

    const engine::Point mouth = vacuum->scalerHandlePosition();
    // Half of 4 by 6 metres is the corner (2, 3), which the quarter turn makes (-3, 2): the handle
    // is at 1920 - 192 = 1728 and 256 + 128 = 384 points.
    EXPECT_NEAR(mouth.x, 30.0f * 64.0f - 3.0f * 64.0f, 0.01f);
    EXPECT_NEAR(mouth.y, 4.0f * 64.0f + 2.0f * 64.0f, 0.01f);
    // To the left is along the turned vacuum's height, so 32 points take it from 6 to 7 metres and
    // leave the width alone.
    vacuum->resizeByDrag(-32.0f, 0.0f);
    EXPECT_NEAR(vacuum->blowHeight, 7.0f, 1e-4f);
    EXPECT_NEAR(vacuum->blowWidth, 4.0f, 1e-4f);

    engine::Point unused;
    // A trigger by type, but not an area with a size of its own, so the tool has no corner to
    // offer and answers false.
    auto* sensor = new Capable(ObjectType::Trigger, {}, 1);
    place(sensor, q::Position{30.0f, 4.0f, 0.0f});
    EXPECT_FALSE(FreeScalerTool::scalerHandlePosition(sensor, &unused, controller))
        << "only area triggers resize";
}

// The popup appears only if three things agree: the selection wants it, a tutorial exists, and the
// selected objects suit the hint. When made it is a child of the button row and is also handed to
// the tutorial through the hook.
TEST_F(GizmoGlTest, TutorialPopupsJoinTheRowAndTheStepsHints) {
    std::vector<int32_t> cleared;
    std::vector<engine::Node*> hints;
    ObjectGroupSelection::tutorialHooks.exists = [] { return true; };
    ObjectGroupSelection::tutorialHooks.clearStepHints = [&](int32_t step) { cleared.push_back(step); };
    ObjectGroupSelection::tutorialHooks.addHintNode = [&](engine::Node* node) { hints.push_back(node); };
    // Has to be set before the selection is made, because the popup is created while the gizmo is
    // being built.
    selection->m_moveTutorialWanted = true;
    Capable* p = piece(Capable::Can{.rotate = false});
    select({p});
    ASSERT_EQ(hints.size(), 1u);
    auto* popup = dynamic_cast<HelpMenuItem*>(hints[0]);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getParent(), selection->m_buttonRow);
    EXPECT_EQ(popup->getTag(), ObjectGroupSelection::kHelpBubbleTag);
    EXPECT_TRUE(popup->isPinned());
    EXPECT_TRUE(popup->isPulsing());
    EXPECT_EQ(popup->helpType(), 2);
    // The deselection before and the rebuild each cleared the step's earlier hints.
    EXPECT_EQ(cleared, (std::vector<int32_t>{4, 4}));

    // The rotation popup needs something that turns.
    selection->m_moveTutorialWanted = false;
    selection->m_rotateTutorialWanted = true;
    hints.clear();
    select({p});
    EXPECT_TRUE(hints.empty());
    // The first member still cannot turn, but the pair has a ring, and that is enough for the
    // hint.
    select({p, piece()});
    EXPECT_EQ(hints.size(), 1u);
    selection->m_rotateTutorialWanted = false;
    ObjectGroupSelection::tutorialHooks.exists = [] { return false; };
    selection->m_moveTutorialWanted = true;
    hints.clear();
    select({p});
    EXPECT_TRUE(hints.empty()) << "no tutorial, no popup";
    selection->m_moveTutorialWanted = false;
}

// A press pushes an undo snapshot only if the selection has a change to commit, and the push
// clears that mark. The second mirror press therefore leaves the count where the arrow press put
// it.
TEST_F(GizmoGlTest, MirrorAndDrawOrderPressesCommitAChangeOnce) {
    // A single object that cannot be mirrored: the mirror button changes nothing.
    Capable* p = piece(Capable::Can{.mirror = false});
    select({p});
    const int32_t pushed = controller->undoSnapshotsPushed();
    screen->mirrorPressed(nullptr);
    EXPECT_EQ(controller->undoSnapshotsPushed(), pushed) << "nothing changed";
    // Marks a change by hand, so that the following press has something to commit whatever it does
    // to the draw order.
    selection->setModified(true);
    // The pressed button is passed as the sender, here the raise arrow; the mirror handler is
    // called with none.
    screen->drawOrderPressed(selection->m_drawOrderWidget->findChildByTag(ObjectGroupSelection::kRaiseTag));
    EXPECT_EQ(controller->undoSnapshotsPushed(), pushed + 1);
    EXPECT_FALSE(selection->hasUncommittedMove());
    screen->mirrorPressed(nullptr);
    EXPECT_EQ(controller->undoSnapshotsPushed(), pushed + 1);
}

// A node's box in the window, from its corners.
engine::Rect windowBox(engine::Node* node) {
    // Takes the four corners of the node's own area through all its parents' transforms. The
    // result is the upright box around them, so for a turned node it is larger than the node
    // itself.
    const engine::Size size = node->getContentSize();
    float left = 1e9f, bottom = 1e9f, right = -1e9f, top = -1e9f;
    for (const engine::Point corner :
         {engine::Point(0, 0), engine::Point(size.width, 0), engine::Point(0, size.height),
          engine::Point(size.width, size.height)}) {
        const engine::Point at = node->convertToWorldSpace(corner);
        left = std::min(left, at.x);
        right = std::max(right, at.x);
        bottom = std::min(bottom, at.y);
        top = std::max(top, at.y);
    }
    return engine::Rect(left, bottom, right - left, top - bottom);
}

bool overlap(const engine::Rect& a, const engine::Rect& b) {
    // The comparisons are strict, so boxes that merely touch do not count: one ending at x = 100
    // and one starting there are apart.
    return a.origin.x < b.origin.x + b.size.width && b.origin.x < a.origin.x + a.size.width &&
           a.origin.y < b.origin.y + b.size.height && b.origin.y < a.origin.y + a.size.height;
}

// The tutorial's turning and moving hints stand clear of what they speak of: the panel covers neither
// the ring and the handle's centre (whose drag the moving hint asks for), nor the row's buttons, nor
// the slider, with the row below a high handle and above a low one; its text stands inside the panel.
TEST_F(GizmoGlTest, TheTutorialHintsStandClearOfTheGizmo) {
    ObjectGroupSelection::tutorialHooks.exists = [] { return true; };
    ObjectGroupSelection::tutorialHooks.addHintNode = [](engine::Node*) {};
    // Four rounds: the turning and the moving hint, each over a high handle at 300 and a low one
    // at 60.
    for (const bool moving : {false, true})
        for (const float handleY : {300.0f, 60.0f}) {
            SCOPED_TRACE(std::string(moving ? "moving " : "turning ") + std::to_string(handleY));
            (moving ? selection->m_moveTutorialWanted : selection->m_rotateTutorialWanted) = true;
            // The pair stands 40 points apart at the same height, which puts the handle midway
            // between them at exactly the height under test.
            Capable* a = place(new Capable(ObjectType::Obstacle, {}), levelAt(300.0f, handleY));
            Capable* b = place(new Capable(ObjectType::Obstacle, {}), levelAt(340.0f, handleY));
            select({a, b});
            run(2);
            ASSERT_NEAR(selection->m_handle->getPositionY(), handleY, 1.0f);
            ASSERT_EQ(handleKind(), HandleKind::Ring);
            // The hint is the bubble of the row itself; the bubbles of the single buttons hang on
            // the buttons.
            HelpMenuItem* popup = bubbleOf(selection->m_buttonRow);
            ASSERT_NE(popup, nullptr);
            ASSERT_NE(popup->background(), nullptr);
            const engine::Rect panel = windowBox(popup->background());
            EXPECT_FALSE(overlap(panel, windowBox(selection->m_handle))) << "the ring";
            for (engine::Object* object : *selection->m_buttonRow->getChildren()) {
                auto* button = static_cast<engine::Node*>(object);
                // The popup is a child of the row like the buttons, and without this it would be
                // compared with its own panel and overlap.
                if (button != popup)
                    EXPECT_FALSE(overlap(panel, windowBox(button))) << "a button of the row";
            }
            ASSERT_NE(selection->m_scaleSlider, nullptr);
            EXPECT_FALSE(overlap(panel, windowBox(selection->m_scaleSlider))) << "the slider";
            ASSERT_NE(selection->m_drawOrderWidget, nullptr);
            EXPECT_FALSE(overlap(panel, windowBox(selection->m_drawOrderWidget))) << "the draw-order arrows";
            const engine::Rect text = windowBox(popup->textLabel());
            // Half a point of slack on both edges absorbs rounding in the transforms.
            EXPECT_GE(text.origin.y, panel.origin.y - 0.5f) << "the last line is cut";
            EXPECT_LE(text.origin.y + text.size.height, panel.origin.y + panel.size.height + 0.5f);
            // Clears both flags, whichever this round set, and drops the selection, so that the
            // next round builds its own hint alone.
            selection->m_rotateTutorialWanted = false;
            selection->m_moveTutorialWanted = false;
            selection->deselectAll();
        }
}

// The same editor scene in a 1280 x 720 window, for the tests that compare a whole picture.
class GizmoGoldenGlTest : public GizmoGlTest {
protected:
    GizmoGoldenGlTest() : GizmoGlTest(1280, 720) {}
};

TEST_F(GizmoGoldenGlTest, ASelectedObstacleWithRingRowAndSlider) {
    auto* obstacle = new q::Obstacle(World::instance(), 1, levelAt(640.0f, 300.0f));
    obstacle->setPlacementAll(levelAt(640.0f, 300.0f), 0.0f, 1.0f, 1.0f);
    world->addObject(obstacle, true, true);
    // Drawn smaller, so that the slider's thumb stands inside its track.
    obstacle->setScale(0.6f);
    select({obstacle});
    // The framebuffer shows only what has been drawn, so frames have to run between the selection
    // and the read.
    run(2);
    ASSERT_NE(selection->m_scaleSlider, nullptr);
    EXPECT_EQ(handleKind(), HandleKind::Ring);
    std::filesystem::create_directories("pictures");
    const golden::Image image = golden::readFramebuffer(1280, 720);
    // Written before the comparison, so the picture is on disk even when it does not match.
    golden::writePng("pictures/gizmo-obstacle.png", image);
    EXPECT_TRUE(golden::matchesGolden("editor-gizmo-obstacle", image, 8, 0.01));
}

// The turning hint of the tutorial beside the ring of two selected obstacles.
TEST_F(GizmoGoldenGlTest, TheTurningHintBesideTheRing) {
    ObjectGroupSelection::tutorialHooks.exists = [] { return true; };
    ObjectGroupSelection::tutorialHooks.addHintNode = [](engine::Node*) {};
    selection->m_rotateTutorialWanted = true;
    Capable* a = place(new Capable(ObjectType::Obstacle, {}), levelAt(600.0f, 360.0f));
    // The two obstacles lie 40 points either side of the window's centre, so the ring is at (640,
    // 360).
    Capable* b = place(new Capable(ObjectType::Obstacle, {}), levelAt(680.0f, 360.0f));
    select({a, b});
    run(2);
    ASSERT_NE(bubbleOf(selection->m_buttonRow), nullptr);
    // The pulse stopped at its start, so that the picture is the same on every run.
    bubbleOf(selection->m_buttonRow)->stopAllActions();
    // Stopping the pulse leaves the popup at whatever size it had reached, so the scale is put
    // back too; the next frame then draws it that way.
    bubbleOf(selection->m_buttonRow)->setScale(1.0f);
    run(1);
    std::filesystem::create_directories("pictures");
    const golden::Image image = golden::readFramebuffer(1280, 720);
    golden::writePng("pictures/gizmo-turning-hint.png", image);
    EXPECT_TRUE(golden::matchesGolden("editor-gizmo-turning-hint", image, 8, 0.01));
    selection->m_rotateTutorialWanted = false;
}

} // namespace
