// A wall's laser switch in the property panel, in the editor's edit mode: a laser post's beam
// bounces off a stone slab that takes laser beams and stops at one that does not, and the beam is
// drawn anew the moment the switch changes, before the next frame.
#include "tests/editor/properties/gpu/PropertyPanelFixture.h"
#include "tests/support/GoldenImage.h"

#include "editor/properties/ObjectPropertyCategoryMenu.h"
#include "editor/properties/ObjectPropertyLayer.h"
#include "editor/screen/EditingScreens.h"
#include "editor/screen/EditorScreenLayer.h"
#include "editor/tools/ObjectGroupSelection.h"
#include "game/elements/lasers/Laser.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/objects/applicable/PropertyValueAppliers.h"
#include "game/world/physics/ShapeCache.h"
#include "ui/controls/ControlCheckButton.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class LaserBlockingPanelGlTest : public PropertyPanelFixture {
public:
    // An obstacle of the definition at a screen point, turned by the angle (radians).
    q::Obstacle* obstacleAt(int32_t definition, float x, float y, float angle) {
        const engine::Point level = controller->screenToLevel(engine::Point(x, y));
        const q::Position at{level.x, level.y, 0.0f};
        auto* made = new q::Obstacle(World::instance(), definition, at);
        made->setPlacementAll(at, angle, 1.0f, 1.0f);
        world->addObject(made, true, true);
        made->setAngle(angle);
        return made;
    }
    // The wall chosen alone, its laser switch set from the panel, then nothing chosen, so that no
    // handle covers the picture.
    void switchFromThePanel(q::Obstacle* wall, bool on) {
        selection->deselectAll();
        selection->addObject(wall);
        selection->refreshPropertyPanel();
        if (!panel->isOpen())
            panel->setOpen(true, false, true);
        run(2);
        engine::ui::ControlCheckButton* toggle = nullptr;
        for (ObjectPropertyCategoryMenu* menu : panel->categoryMenus())
            if (auto* found = dynamic_cast<engine::ui::ControlCheckButton*>(menu->controlOf(217)))
                toggle = found;
        ASSERT_NE(toggle, nullptr);
        EXPECT_EQ(toggle->isChecked(), !on);
        toggle->setChecked(on);
    }
    golden::Image picture(const std::string& name) {
        selection->deselectAll();
        selection->refreshPropertyPanel();
        run(30);
        std::filesystem::create_directories("pictures");
        const golden::Image image = golden::readFramebuffer(640, 360);
        golden::writePng("pictures/" + name + ".png", image);
        return image;
    }
};

TEST_F(LaserBlockingPanelGlTest, TheBeamBouncesOffAWallThatTakesBeamsAndStopsAtOneThatDoesNot) {
    // The post leans to the right: its beam rises at 45 degrees onto the slab's underside.
    q::Obstacle* post = obstacleAt(q::ObstacleId::LaserHolder, 360.0f, 90.0f, -0.7853982f);
    q::Obstacle* wall = obstacleAt(1, 470.0f, 250.0f, 0.0f);
    q::Laser* laser = q::placeEmitterLaser(*world, post, true);
    ASSERT_NE(laser, nullptr);
    post->setAngle(-0.7853982f);
    q::applyPropertyValue({post}, 218, 9.0f);
    q::applyPropertyValue({post}, 211, 1.0f);
    ASSERT_TRUE(wall->hasFlag(q::ObstacleFlag::Reflective));
    ASSERT_EQ(laser->beamPoints.size(), 3u) << "up to the slab and back down";

    ASSERT_NO_FATAL_FAILURE(switchFromThePanel(wall, false));
    // At once: the beam ends on the slab.
    EXPECT_FALSE(wall->hasFlag(q::ObstacleFlag::Reflective));
    EXPECT_EQ(laser->beamPoints.size(), 2u);
    const golden::Image stopped = picture("laser-wall-stops-beam");
    EXPECT_TRUE(golden::matchesGolden("laser-wall-stops-beam", stopped, 8, 0.01));

    ASSERT_NO_FATAL_FAILURE(switchFromThePanel(wall, true));
    EXPECT_TRUE(wall->hasFlag(q::ObstacleFlag::Reflective));
    EXPECT_EQ(laser->beamPoints.size(), 3u);
    const golden::Image bouncing = picture("laser-wall-bounces-beam");
    EXPECT_TRUE(golden::matchesGolden("laser-wall-bounces-beam", bouncing, 8, 0.01));
}

} // namespace
