// A portal's kind chosen in the property panel: the partner takes it at once, and both are made
// again with the new kind's body and graphics.
#include "tests/editor/properties/gpu/PropertyPanelFixture.h"
#include "tests/support/GoldenImage.h"

#include "editor/properties/ObjectPropertyCategoryMenu.h"
#include "editor/properties/ObjectPropertyLayer.h"
#include "editor/screen/EditingScreens.h"
#include "editor/screen/EditorScreenLayer.h"
#include "editor/tools/ObjectGroupSelection.h"
#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/primitives/RectanglePrimitive.h"
#include "engine/scene/sprites/Sprite.h"
#include "game/elements/lasers/Portal.h"
#include "game/elements/machinery/ObjectEmitter.h"
#include "game/objects/applicable/PropertyValueAppliers.h"
#include "game/world/physics/ShapeCache.h"
#include "ui/controls/ControlArrowPicker.h"
#include "ui/controls/Scale9Sprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <utility>
#include <vector>

namespace {

class PortalKindPanelGlTest : public PropertyPanelFixture {
public:
    q::Portal* portalAt(float x) {
        const engine::Point level = controller->screenToLevel(engine::Point(x, 180.0f));
        const q::Position at{level.x, level.y, 0.0f};
        auto* portal = new q::Portal(World::instance(), at);
        portal->setPlacementAll(at, 0.0f, 1.0f, 1.0f);
        world->addObject(portal, true, true);
        return portal;
    }
    engine::ui::ControlArrowPicker* kindPicker() const {
        for (ObjectPropertyCategoryMenu* menu : panel->categoryMenus())
            if (auto* picker = dynamic_cast<engine::ui::ControlArrowPicker*>(menu->controlOf(138)))
                return picker;
        return nullptr;
    }
};

TEST_F(PortalKindPanelGlTest, TheCubeChosenForOnePortalMakesBothCubePortalsAtOnce) {
    q::Portal* chosen = portalAt(260.0f);
    q::Portal* partner = portalAt(420.0f);
    ASSERT_EQ(chosen->linkedPortal, partner);
    ASSERT_EQ(chosen->kind, 0);
    ASSERT_EQ(partner->kind, 0);
    ASSERT_NE(chosen->background, nullptr);
    ASSERT_NE(partner->background, nullptr);
    // The small portal's picture is drawn at 0.625 of its size, the cube's at its full size.
    ASSERT_FLOAT_EQ(partner->background->getScaleX(), 0.625f);

    selection->deselectAll();
    selection->addObject(chosen);
    selection->refreshPropertyPanel();
    if (!panel->isOpen())
        panel->setOpen(true, false, true);
    run(2);
    engine::ui::ControlArrowPicker* picker = kindPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->getItems().size(), 3u);
    EXPECT_EQ(picker->getSelectedIndex(), 0);
    auto* cube = dynamic_cast<engine::MenuItem*>(picker->getItems()[1]);
    ASSERT_NE(cube, nullptr);
    const int32_t snapshots = controller->undoSnapshotsPushed();
    cube->activate();
    // At once, before the next frame: both portals are cube portals with the cube's picture.
    EXPECT_EQ(chosen->kind, 1);
    EXPECT_EQ(partner->kind, 1);
    EXPECT_EQ(controller->undoSnapshotsPushed(), snapshots + 1);
    for (q::Portal* portal : {chosen, partner}) {
        ASSERT_NE(portal->background, nullptr);
        ASSERT_NE(portal->body(), nullptr);
        EXPECT_FLOAT_EQ(portal->passLimit(), 1.05f);
        EXPECT_FLOAT_EQ(portal->background->getScaleX(), 1.0f);
    }
    run(2);
    picker = kindPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->getSelectedIndex(), 1);
}

// The pair as drawn a moment after the cube was chosen for one of them (deselected, so that the
// selection's handles leave both in sight).
TEST_F(PortalKindPanelGlTest, BothPortalsShowTheCubeAfterTheChoice) {
    q::Portal* chosen = portalAt(360.0f);
    portalAt(520.0f);
    selection->deselectAll();
    selection->addObject(chosen);
    selection->refreshPropertyPanel();
    if (!panel->isOpen())
        panel->setOpen(true, false, true);
    run(2);
    engine::ui::ControlArrowPicker* picker = kindPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->getItems().size(), 3u);
    auto* cube = dynamic_cast<engine::MenuItem*>(picker->getItems()[1]);
    ASSERT_NE(cube, nullptr);
    cube->activate();
    selection->deselectAll();
    run(40);
    std::filesystem::create_directories("pictures");
    const golden::Image image = golden::readFramebuffer(640, 360);
    golden::writePng("pictures/portal-kind-cube-pair.png", image);
    EXPECT_TRUE(golden::matchesGolden("portal-kind-cube-pair", image, 8, 0.01));
}

// The kind row shows the name of the kind the portal has (the first of the list, which the row's
// centre once covered), and its right arrow ends short of the row's link button, so that a press on
// the arrow is not a press on the link button.
TEST_F(PortalKindPanelGlTest, TheKindRowShowsTheChosenNameWithItsArrowsClearOfTheLinkButton) {
    q::Portal* chosen = portalAt(360.0f);
    portalAt(520.0f);
    selection->deselectAll();
    selection->addObject(chosen);
    selection->refreshPropertyPanel();
    if (!panel->isOpen())
        panel->setOpen(true, false, true);
    run(40);
    engine::ui::ControlArrowPicker* picker = kindPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->getSelectedIndex(), 0);
    engine::Node* name = picker->getItems()[0];
    EXPECT_TRUE(name->isVisible());
    engine::Node* link = nullptr;
    for (engine::Node* button : panel->linkButtons())
        if (button->getTag() == 138)
            link = button;
    ASSERT_NE(link, nullptr);
    auto worldBox = [](engine::Node* node) {
        const engine::Size size = node->getContentSize();
        const engine::Point low = node->convertToWorldSpace(engine::Point(0.0f, 0.0f));
        const engine::Point high = node->convertToWorldSpace(engine::Point(size.width, size.height));
        return std::pair{std::min(low.x, high.x), std::max(low.x, high.x)};
    };
    EXPECT_LE(worldBox(picker->getRightButton()).second, worldBox(link).first);
    // The panel alone, left of the level: the row reads "small portal" between its arrows.
    const golden::Image whole = golden::readFramebuffer(640, 360);
    golden::Image part;
    part.width = 240;
    part.height = whole.height;
    for (int y = 0; y < whole.height; ++y) {
        const auto row = whole.rgb.begin() + static_cast<std::ptrdiff_t>(y) * whole.width * 3;
        part.rgb.insert(part.rgb.end(), row, row + part.width * 3);
    }
    std::filesystem::create_directories("pictures");
    golden::writePng("pictures/portal-kind-row.png", part);
    EXPECT_TRUE(golden::matchesGolden("portal-kind-row", part, 8, 0.01));
}

// The emitter's area, drawn only in the editor, takes a new height at once.
TEST_F(PortalKindPanelGlTest, TheEmittersAreaIsRedrawnWithItsNewHeight) {
    const engine::Point level = controller->screenToLevel(engine::Point(320.0f, 180.0f));
    auto* emitter = new q::ObjectEmitter(world, q::Position{level.x, level.y, 0.0f});
    world->addObject(emitter, true, true);
    ASSERT_TRUE(emitter->hasAreaNode());
    q::applyPropertyValue({emitter}, 200, 2.0f);
    EXPECT_FLOAT_EQ(emitter->areaHeight, 2.0f);
    EXPECT_FLOAT_EQ(emitter->areaNode()->getContentSize().height, 2.0f * 64.0f);
    EXPECT_FLOAT_EQ(emitter->areaNode()->getContentSize().width, emitter->areaWidth * 64.0f);
}

} // namespace
