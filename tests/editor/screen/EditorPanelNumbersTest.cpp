// The numbers behind the checkpoints strip and the side panels: the strip's size, where checkpoints
// and the view stand on its bar and what the view label says, the panels' sizes, the layer rows a
// theme lists, and the category masks the icon panel's toggles make.
#include "editor/screen/EditorCheckpointsStrip.h"
#include "editor/screen/EditorIconVisibilityLayer.h"
#include "editor/screen/EditorLayersMenuLayer.h"
#include "services/gamedata/GameDocuments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

TEST(CheckpointStripNumbers, TheBarTakesAThirdOfTheWindowOrWhatThePanelsAndButtonsLeave) {
    struct Case {
        const char* name;
        float window, scale, panel;
        float barWidth, width, homeX;
    } cases[] = {
        // 1280: a third (422.4) is less than 1280 - 430 - 132 - 48 = 670.
        {"wide", 1280.0f, 1.0f, 215.0f, 422.4f, 422.4f + 24.0f + 66.0f, 640.0f - (211.2f + 12.0f + 33.0f)},
        // 640: the panels leave 640 - 430 - 132 - 48 = 30.
        {"narrow", 640.0f, 1.0f, 215.0f, 30.0f, 30.0f + 24.0f + 66.0f, 320.0f - (15.0f + 12.0f + 33.0f)},
        // 640 with the panels of ui scale 1.5 (245) and control scale 1.125: nothing is left.
        {"too narrow", 640.0f, 1.125f, 245.0f, 0.0f, 24.0f + 74.25f, 320.0f - (12.0f + 37.125f)},
        // Control scale 1.5: buttons of 49.5, 1280 - 430 - 198 - 48 = 604 is still more than a third.
        {"scaled", 1280.0f, 1.5f, 215.0f, 422.4f, 422.4f + 24.0f + 99.0f, 640.0f - (211.2f + 12.0f + 49.5f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CheckpointStripGeometry g = CheckpointStripGeometry::make(c.window, c.scale, c.panel);
        EXPECT_NEAR(g.barWidth, c.barWidth, 1e-3f);
        EXPECT_NEAR(g.width, c.width, 1e-3f);
        EXPECT_NEAR(g.height, 33.0f * c.scale, 1e-4f);
        EXPECT_NEAR(g.homeX, c.homeX, 1e-3f);
    }
}

TEST(CheckpointStripNumbers, CheckpointsStandWhereTheyAreBetweenTheBorders) {
    // A 1280-point window: half a view is 10 m, the level runs from -10 m and is 120 m long.
    const CheckpointStripScale level = CheckpointStripScale::make(0.0f, 120.0f, 1280.0f);
    EXPECT_FLOAT_EQ(level.start, -10.0f);
    EXPECT_FLOAT_EQ(level.length, 120.0f);
    struct Case {
        const char* name;
        float x, fraction;
    } cases[] = {
        {"at the first border", 0.0f, 0.0f},
        {"a tenth in", 12.0f, 0.1f},
        {"left of the first border", -5.0f, 0.0f},
        {"at the second border", 120.0f, 1.0f},
        {"beyond the second border, not kept within the bar", 150.0f, 1.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(level.checkpointFraction(c.x), c.fraction, 1e-6f);
    }
}

TEST(CheckpointStripNumbers, TheViewMarkerStaysOnTheBarWhileItsLabelCounts) {
    const CheckpointStripScale level = CheckpointStripScale::make(0.0f, 120.0f, 1280.0f);
    struct Case {
        const char* name;
        float viewLeftPoints; // the camera's x: the view's left edge
        float fraction;
        const char* label; // metres from the start over 12, one decimal
    } cases[] = {
        {"view centred on the first border", -640.0f, 0.0f, "0.0 M"},
        {"view left of the level", -2000.0f, 0.0f, "0.0 M"},
        {"a quarter in", 30.0f * 64.0f - 640.0f, 0.25f, "2.5 M"},
        {"view centred on the second border", 120.0f * 64.0f - 640.0f, 1.0f, "10.0 M"},
        {"right of the second border", 200.0f * 64.0f, 1.0f, "17.5 M"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(level.viewFraction(c.viewLeftPoints), c.fraction, 1e-6f);
        EXPECT_EQ(checkpointStripDistanceText(level.viewDistance(c.viewLeftPoints)), c.label);
    }
    // A jump to a fraction puts the view's centre there: the camera's left edge half a view before.
    EXPECT_FLOAT_EQ(level.cameraTargetX(0.0f), -640.0f);
    EXPECT_FLOAT_EQ(level.cameraTargetX(0.25f), 30.0f * 64.0f - 640.0f);
    EXPECT_FLOAT_EQ(level.cameraTargetX(1.0f), 120.0f * 64.0f - 640.0f);
}

TEST(CheckpointStripNumbers, ALevelWithoutLengthPutsEverythingAtTheBarsStart) {
    struct Case {
        const char* name;
        float first, second;
    } cases[] = {
        {"both borders at one x", 50.0f, 50.0f},
        {"borders in the wrong order", 80.0f, 40.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CheckpointStripScale level = CheckpointStripScale::make(c.first, c.second, 1280.0f);
        for (float x : {c.first - 5.0f, c.first, c.first + 7.0f}) {
            EXPECT_EQ(level.checkpointFraction(x), 0.0f) << x;
        }
        for (float view : {-3000.0f, 0.0f, c.first * 64.0f, 9000.0f}) {
            EXPECT_EQ(level.viewFraction(view), 0.0f) << view;
        }
        // The jump needs no division: it goes to the level's start.
        EXPECT_TRUE(std::isfinite(level.cameraTargetX(0.5f)));
    }
}

TEST(CheckpointStripNumbers, TheLabelChangesSidesOnlyPastTheMargin) {
    struct Case {
        float fraction, anchorBefore, anchorAfter;
    } cases[] = {
        {0.7f, 0.0f, 1.0f}, {0.61f, 0.0f, 1.0f}, {0.6f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}, {0.5f, 1.0f, 1.0f},
        {0.4f, 1.0f, 1.0f}, {0.39f, 1.0f, 0.0f}, {0.9f, 1.0f, 1.0f}, {0.1f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkpointStripLabelAnchorX(c.fraction, c.anchorBefore), c.anchorAfter)
            << c.fraction << " from " << c.anchorBefore;
    }
}

TEST(CheckpointStripNumbers, TouchesMapOntoTheBarAndBeyondItsEnds) {
    struct Case {
        float x, left, width, fraction;
    } cases[] = {
        {50.0f, 100.0f, 200.0f, 0.0f},  {100.0f, 100.0f, 200.0f, 0.0f}, {150.0f, 100.0f, 200.0f, 0.25f},
        {300.0f, 100.0f, 200.0f, 1.0f}, {900.0f, 100.0f, 200.0f, 1.0f}, {150.0f, 100.0f, 0.0f, 0.0f},
        {100.0f, 100.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(checkpointStripBarFraction(c.x, c.left, c.width), c.fraction)
            << c.x << " over " << c.left << "+" << c.width;
    }
}

TEST(CheckpointStripNumbers, TheStripMakesRoomForAnOpenLeftPanelAndEasesThere) {
    EXPECT_EQ(checkpointStripTargetX(400.0f, 0.0f), 400.0f);
    EXPECT_EQ(checkpointStripTargetX(400.0f, 402.0f), 400.0f);
    EXPECT_EQ(checkpointStripTargetX(400.0f, 403.0f), 415.0f);
    struct Case {
        float x, target, next;
    } cases[] = {
        {0.0f, 100.0f, 25.0f},   {100.0f, 0.0f, 75.0f},    {98.0f, 100.0f, 98.5f},
        {99.0f, 100.0f, 100.0f}, {100.0f, 100.0f, 100.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(checkpointStripStepX(c.x, c.target), c.next) << c.x << " to " << c.target;
    }
}

TEST(EditorPanelNumbers, PanelsScrollWhenTheirRowsPassMostOfTheWindow) {
    struct Case {
        const char* name;
        int32_t rows;
        float scale, windowHeight, extra;
        float width, height;
        bool scrolling;
    } cases[] = {
        // Rows of 43 cs, 5 cs apart and 5 cs from the top and bottom: 7 rows are 341 at cs 1.
        {"seven rows in 720", 7, 1.0f, 720.0f, 0.0f, 91.0f, 341.0f, false},
        {"seven rows in 360", 7, 1.0f, 360.0f, 0.0f, 111.0f, 0.78f * 360.0f, true},
        // At cs 1.5 the rows are 64.5 high, 72 apart: 511.5 still fits into 561.6.
        {"seven rows at cs 1.5 in 720", 7, 1.5f, 720.0f, 0.0f, 136.5f, 511.5f, false},
        {"seven rows at cs 1.5 in 640", 7, 1.5f, 640.0f, 0.0f, 166.5f, 0.78f * 640.0f, true},
        {"icon rows in 720", 8, 1.0f, 720.0f, 160.0f, 251.0f, 389.0f, false},
        {"icon rows in 480", 8, 1.0f, 480.0f, 160.0f, 271.0f, 0.78f * 480.0f, true},
        {"no rows", 0, 1.0f, 270.0f, 0.0f, 91.0f, 5.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EditorPanelGeometry g = EditorPanelGeometry::make(c.rows, c.scale, c.windowHeight, c.extra);
        EXPECT_NEAR(g.width, c.width, 1e-3f);
        EXPECT_NEAR(g.height, c.height, 1e-3f);
        EXPECT_EQ(g.scrolling, c.scrolling);
        EXPECT_NEAR(g.rowWidth(), c.width - (c.scrolling ? 20.0f : 10.0f) * c.scale, 1e-3f);
    }
}

TEST(EditorPanelNumbers, TheLayersPanelListsFewerRowsOnWeakerDevices) {
    // Four themes of 5, 5, 4 and 1 layers; the third's layers follow another element.
    std::string text = "<backgrounds>"
                       "<theme id='1'><layers><l/><l/><l/><l/><l/></layers></theme>"
                       "<theme id='2'><layers><l/><l/><l/><l/><l/></layers><layers><l/></layers></theme>"
                       "<theme id='3'><poor/><layers><l/><l/><l/><l/></layers></theme>"
                       "<theme id='4'><layers><l/></layers></theme>"
                       "<theme id='5'/>"
                       "</backgrounds>";
    XmlDocument document;
    document.parse<0>(text.data());
    const XmlNode* root = document.first_node();
    struct Case {
        int32_t timeOfDay, performanceClass, rows;
    } cases[] = {
        {0, 2, 5},
        {0, 3, 5},
        {0, 1, 4},
        {0, 0, 4},
        {1, 2, 5},
        {1, 1, 3},
        {1, 0, 3},
        {2, 2, 4},
        {2, 1, 3},
        {3, 2, 1},
        {3, 1, 0},
        // A theme without layers, and times of day the file has no theme for.
        {4, 2, 0},
        {4, 1, 0},
        {9, 2, 0},
        {-1, 2, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(listedLayerCount(root, timeOfDayFrom(c.timeOfDay), c.performanceClass), c.rows)
            << "time of day " << c.timeOfDay << ", class " << c.performanceClass;
    }
    EXPECT_EQ(listedLayerCount(nullptr, TimeOfDay::Dawn, 2), 0);
}

TEST(EditorPanelNumbers, ToggleChangesKeepTheBitsThatHaveNoToggle) {
    struct Case {
        const char* name;
        uint32_t old, toggles, visibility, selectable;
    } cases[] = {
        // Everything on: nothing changes, labels (128) stay pickable and the high bits stay.
        {"all on", 0xffffu, 0xffu, 0xffffu, 0xffffu},
        {"one off", 0xffffu, 0xffu & ~1u, 0xfffeu, 0xfffeu},
        {"lines hidden", 0xffffu, 0xefu, 0xffefu, 0xffefu},
        {"labels kept while every lock closes", 0xffffu, 0x00u, 0xff00u, 0xff80u},
        {"see-through view", 129u, 0x81u, 129u, 129u},
        {"low bits only", 0x0fu, 0xf0u, 0xf0u, 0x70u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(iconPanelVisibilityMask(c.old, c.toggles), c.visibility);
        EXPECT_EQ(iconPanelSelectableMask(c.old, c.toggles & 0x7fu), c.selectable);
    }
}

} // namespace
