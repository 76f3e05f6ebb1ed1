// The sound event's sound chosen in the property panel of the editor, with the game's sound over the
// recording null mixer: a tap on the third sound of the tab stores that sound and is heard once;
// in test play a pushed sound changes it and nothing is heard.
#include "tests/editor/properties/gpu/PropertyPanelFixture.h"

#include "editor/properties/ObjectPropertyCategoryMenu.h"
#include "editor/properties/ObjectPropertyLayer.h"
#include "editor/screen/EditingScreens.h"
#include "editor/screen/EditorScreenLayer.h"
#include "editor/tools/ObjectGroupSelection.h"
#include "engine/scene/menus/MenuItem.h"
#include "game/logic/EventSound.h"
#include "game/objects/applicable/PropertyValueAppliers.h"
#include "game/world/core/WorldServices.h"
#include "game/world/physics/ShapeCache.h"
#include "ui/controls/ControlArrowPicker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using q::SignalSystem::EventSound;

class SoundChoicePanelGlTest : public PropertyPanelFixture {
public:
    void SetUp() override {
        PropertyPanelFixture::SetUp();
        if (HasFatalFailure())
            return;
        const engine::Point level = controller->screenToLevel(engine::Point(300.0f, 180.0f));
        const q::Position at{level.x, level.y, 0.0f};
        event = new EventSound();
        event->setPlacementAll(at, 0.0f, 1.0f, 1.0f);
        world->addObject(event, true, true);
        event->createBody(at, 0.0f);
    }

    // The starts the mixer heard of the audio event since the given count.
    size_t startsSince(size_t from, const std::string& name) const {
        size_t count = 0;
        const auto& starts = sound->backend->starts;
        for (size_t i = from; i < starts.size(); ++i)
            count += starts[i].event.find(name) != std::string::npos ? 1 : 0;
        return count;
    }
    size_t allStarts() const { return sound->backend->starts.size(); }

    EventSound* event = nullptr;
};

TEST_F(SoundChoicePanelGlTest, TheThirdSoundOfTheTabIsStoredAndHeardOnce) {
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(sound->backend, nullptr);
    if (!panel->isOpen())
        panel->setOpen(true, false, true);
    selection->deselectAll();
    selection->addObject(event);
    selection->refreshPropertyPanel();
    run(2);
    ObjectPropertyCategoryMenu* logic = nullptr;
    for (ObjectPropertyCategoryMenu* menu : panel->categoryMenus())
        if (menu->controlOf(126))
            logic = menu;
    ASSERT_NE(logic, nullptr);
    auto* picker = dynamic_cast<engine::ui::ControlArrowPicker*>(logic->controlOf(126));
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->getItems().size(), 3u);
    EXPECT_EQ(picker->getSelectedIndex(), 0);
    auto* third = dynamic_cast<engine::MenuItem*>(picker->getItems()[2]);
    ASSERT_NE(third, nullptr);

    const size_t before = allStarts();
    third->activate();
    EXPECT_EQ(event->soundId(), 7);
    EXPECT_EQ(allStarts() - before, 1u);
    EXPECT_EQ(startsSince(before, "impact_metal_sized"), 1u);
    run(2);

    // In test play a pushed sound changes the sound and starts nothing.
    const auto editorMode = WorldServices::editorMode;
    WorldServices::editorMode = [] { return EditorMode::TestPlay; };
    const size_t playing = allStarts();
    q::applyPropertyValue({event}, 126, 1.0f);
    EXPECT_EQ(event->soundId(), 4);
    EXPECT_EQ(allStarts(), playing);
    WorldServices::editorMode = editorMode;
}

} // namespace
