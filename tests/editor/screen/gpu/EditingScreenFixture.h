#pragma once

// The editor scene with the editing screen's layers installed and the bodies of the sample's
// collision models loaded (picking finds objects by them), on a screen of 640 × 360 unless given.
// A test makes and starts its scene itself; the layers' makers and the bodies go after each test.
#include "tests/editor/core/gpu/EditorSceneFixture.h"

#include "editor/model/EditorStandIns.h"
#include "editor/screen/EditingScreens.h"
#include "game/world/physics/ShapeCache.h"

#include <gtest/gtest.h>

class EditingScreenFixture : public EditorSceneFixture {
public:
    explicit EditingScreenFixture(int width = 640, int height = 360) : EditorSceneFixture(width, height) {}

    void SetUp() override {
        EditorSceneFixture::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* list : {"collisionmodels.plist", "common.plist", "tools.plist"})
            ASSERT_TRUE(ShapeCache::instance().loadBodies(list, "")) << list;
        installEditingScreen();
    }
    void TearDown() override {
        EditorLayer::factory = nullptr;
        EditorCheckpointsLayer::factory = nullptr;
        EditorSceneFixture::TearDown();
        ShapeCache::instance().clear();
    }
};
