#pragma once

// The editor scene started with its editing screen and property panel, on a screen of 640 × 360
// unless given, with the bodies of the sample's collision models. Each test leaves the panel without
// a target, nothing selected and every category unfolded.
#include "tests/editor/screen/gpu/EditingScreenFixture.h"

#include "editor/properties/ObjectPropertyCategoryMenu.h"
#include "editor/properties/ObjectPropertyLayer.h"
#include "editor/screen/EditorScreenLayer.h"
#include "editor/tools/ObjectGroupSelection.h"

#include <gtest/gtest.h>

class PropertyPanelFixture : public EditingScreenFixture {
public:
    explicit PropertyPanelFixture(int width = 640, int height = 360) : EditingScreenFixture(width, height) {}

    void SetUp() override {
        EditingScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(start(), nullptr);
        run(2);
        screen = dynamic_cast<EditorScreenLayer*>(scene->findChildByTag(EditorScene::kEditorLayerTag));
        ASSERT_NE(screen, nullptr);
        panel = screen->propertyPanel();
        ASSERT_NE(panel, nullptr);
        selection = &controller->m_selection;
    }
    void TearDown() override {
        // Every test starts with its categories unfolded.
        ObjectPropertyCategoryMenu::expandedStates().clear();
        if (panel)
            panel->setTarget(controller, selection, false, nullptr, true, true);
        if (selection)
            selection->deselectAll();
        EditingScreenFixture::TearDown();
    }

    EditorScreenLayer* screen = nullptr;
    ObjectPropertyLayer* panel = nullptr;
    ObjectGroupSelection* selection = nullptr;
};
