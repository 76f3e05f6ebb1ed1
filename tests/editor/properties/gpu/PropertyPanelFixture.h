#pragma once

// The editor scene with its editing screen and property panel, on a screen of 640 × 360 unless
// given, with the bodies of the sample's collision models. Each test leaves the panel without a
// target, nothing selected and every category unfolded.
#include "tests/editor/model/gpu/EditorSceneFixture.h"

#include "editor/properties/ObjectPropertyCategoryMenu.h"
#include "editor/properties/ObjectPropertyLayer.h"
#include "editor/screen/EditingScreens.h"
#include "editor/screen/EditorScreenLayer.h"
#include "editor/tools/ObjectGroupSelection.h"
#include "game/world/physics/ShapeCache.h"

#include <gtest/gtest.h>

class PropertyPanelFixture : public EditorSceneFixture {
public:
    explicit PropertyPanelFixture(int width = 640, int height = 360) : EditorSceneFixture(width, height) {}

    void SetUp() override {
        EditorSceneFixture::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* list : {"collisionmodels.plist", "common.plist", "tools.plist"})
            ASSERT_TRUE(ShapeCache::instance().loadBodies(list, "")) << list;
        installEditingScreen();
        ASSERT_NE(start(), nullptr);
        run(2);
        screen = dynamic_cast<EditorScreenLayer*>(scene->findChildByTag(EditorScene::kEditorLayerTag));
        ASSERT_NE(screen, nullptr);
        panel = screen->propertyPanel();
        ASSERT_NE(panel, nullptr);
        selection = &controller->selection();
    }
    void TearDown() override {
        // Every test starts with its categories unfolded.
        ObjectPropertyCategoryMenu::expandedStates().clear();
        if (panel)
            panel->setTarget(controller, selection, false, nullptr, true, true);
        if (selection)
            selection->deselectAll();
        EditorLayer::factory = nullptr;
        EditorCheckpointsLayer::factory = nullptr;
        EditorSceneFixture::TearDown();
        ShapeCache::instance().clear();
    }

    EditorScreenLayer* screen = nullptr;
    ObjectPropertyLayer* panel = nullptr;
    ObjectGroupSelection* selection = nullptr;
};
