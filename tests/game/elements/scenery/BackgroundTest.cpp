/*
 * Checks how a scenery graphic is chosen, shown, blended and saved. Most tests build record bytes
 * by hand or with recordOf, turn them into a graphic with readBack and then look at its sprite or
 * write it out again. The outcome depends on shared state, namely the device class, the world's
 * time of day and editor flag, and the loaded sprite frames, so each test sets these before it
 * builds the graphic. The last two tests load a whole theme through a LevelContainer and check the
 * ground pieces and the layers it registers.
 */
#include "game/elements/scenery/Background.h"

#include "engine/scene/sprites/Sprite.h"
#include "game/world/core/LevelFile.h"
#include "tests/game/elements/ElementFixtures.h"
#include "tests/game/elements/scenery/SceneryTestWorld.h"

namespace {

// A BACK record of version 9.
ByteBuffer backRecord(int32_t id, int32_t drawOrder, float opacity = 1.0f, int32_t colourId = 0,
                      bool shown = true, bool mirrored = false) {
    // The fields must be appended in exactly this order, as the reader has nothing but position to
    // tell them apart. The two flags come last, shown before mirrored, which is what the version 8
    // and short-record cases rely on when they cut a byte off the end.
    ByteBuffer bytes;
    bytes.appendInt(id);
    bytes.appendInt(drawOrder);
    bytes.appendFloat(opacity);
    bytes.appendInt(colourId);
    bytes.appendByte(shown ? 1 : 0);
    bytes.appendByte(mirrored ? 1 : 0);
    return bytes;
}

class BackgroundTest : public SceneryTestWorld {};

// An order outside the range is moved to the nearer end, so 7 reads as 2 and -3 as 0, while 0, 1
// and 2 pass unchanged. The record is accepted, not refused, in each case.
TEST_F(BackgroundTest, DrawOrderIsKeptWithinZeroToTwoOnReading) {
    struct Case {
        int32_t stored;
        int32_t read;
    } cases[] = {{7, 2}, {-3, 0}, {1, 1}, {2, 2}, {0, 0}};
    for (const Case& c : cases) {
        auto graphic = readBack<q::Background>(9, backRecord(1, c.stored));
        ASSERT_TRUE(graphic) << c.stored;
        EXPECT_EQ(graphic->zOrder(), c.read) << c.stored;
    }
}

// In these rows class 2 shows each layer tried. Class 1 leaves out layers 0 and 1. Class 0 leaves
// out those and layer 9 too, and also layer 8 at time of day 1, though not at 0 or 3.
TEST_F(BackgroundTest, DeviceClassesSkipTheirLayers) {
    // Skipped graphics get no sprite and are not missing either; the others have their frame.
    struct Case {
        int32_t performanceClass;
        int32_t timeOfDay;
        int32_t layer;
        bool skipped;
    } cases[] = {
        {1, 0, 0, true},  {1, 0, 1, true},   {1, 0, 2, false}, {1, 0, 8, false}, {1, 1, 8, false},
        {1, 0, 9, false}, {1, 0, 10, false}, {0, 0, 0, true},  {0, 0, 1, true},  {0, 0, 2, false},
        {0, 0, 9, true},  {0, 1, 8, true},   {0, 0, 8, false}, {0, 3, 8, false}, {0, 1, 10, false},
        {2, 1, 0, false}, {2, 1, 1, false},  {2, 1, 8, false}, {2, 1, 9, false},
    };
    for (const Case& c : cases) {
        // The class is set before the world and the graphic are made, because whether a sprite is
        // created is settled by the time the constructor returns.
        DeviceProfile::instance().performanceClass = c.performanceClass;
        makeWorld(c.timeOfDay);
        // The test data gives the graphic of each layer the id 100 plus the layer, so 108 lies in
        // layer 8. The layer check below confirms it.
        XmlNode* definition = GameData::instance()->findBackground(c.timeOfDay, 100 + c.layer);
        ASSERT_NE(definition, nullptr);
        // Local to the pass, so it is destroyed before the next makeWorld replaces the world it
        // belongs to.
        q::Background graphic(World::instance(), definition, q::Position{3.0f, 2.0f, 0.0f}, 0.0f);
        const std::string row = "class " + std::to_string(c.performanceClass) + ", time " +
                                std::to_string(c.timeOfDay) + ", layer " + std::to_string(c.layer);
        EXPECT_EQ(graphic.layer(), c.layer) << row;
        // Comparing two truth values checks both directions: a skipped layer must have no sprite,
        // and a layer that is not skipped must have one.
        EXPECT_EQ(graphic.sprite() == nullptr, c.skipped) << row;
        EXPECT_FALSE(graphic.isMissing()) << row;
    }
}

// A result of 1 reports the failure to the merge and 0 lets it go on. Without the placeholder's
// frame, failing takes all of these together: version 9, the editor, a merge in progress, a
// graphic that cannot show and a device above class 0. The two placeholder rows fail on class 0 as
// well.
TEST_F(BackgroundTest, AGroupMergedInTheEditorFailsOnAGraphicItCannotShow) {
    // Graphic 102 lies in layer 2 (drawn on every device), 100 in layer 0 (high class only); 999 has
    // no definition. The missing-object placeholder has no frame until the last rows.
    struct Case {
        const char* name;
        int32_t version;
        int32_t id;
        int32_t performanceClass;
        bool editor;
        bool merging;
        bool placeholderFrame;
        int32_t result;
    } cases[] = {
        {"a graphic that shows", 9, 102, 2, true, true, false, 0},
        {"no definition and no placeholder", 9, 999, 2, true, true, false, 1},
        {"no definition on a poor device", 9, 999, 0, true, true, false, 0},
        {"a layer a medium device leaves out", 9, 100, 1, true, true, false, 1},
        {"a layer a poor device leaves out", 9, 100, 0, true, true, false, 0},
        {"a level read in the editor", 9, 999, 2, true, false, false, 0},
        {"a merge outside the editor", 9, 999, 2, false, true, false, 0},
        {"an older record", 8, 999, 2, true, true, false, 0},
        {"the placeholder shown", 9, 999, 2, true, true, true, 1},
        {"the placeholder on a poor device", 9, 999, 0, true, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The frame is not taken out again, so it stays loaded for the rows that follow. That is
        // why the rows with a placeholder must stay at the end of the table.
        if (c.placeholderFrame) {
            elementtest::addFrame("editor/delete-on.png", 32.0f, 32.0f, texture);
        }
        DeviceProfile::instance().performanceClass = c.performanceClass;
        makeWorld(0);
        // Set after makeWorld, because the flag belongs to the world that was just made.
        world->m_editor = c.editor;
        LevelFile::sMergingObjects = c.merging;
        ByteBuffer record = backRecord(c.id, 1);
        if (c.version == 8) {
            // Version 8 has no shown-in-play byte.
            record = ByteBuffer(record.data(), record.size() - 1);
        }
        q::Background graphic(World::instance());
        // A non-fatal check, so the loop goes on to lower the merging flag even when a row fails.
        EXPECT_EQ(graphic.readRecord(c.version, record, {}, {}), c.result);
        // The flag is static and would otherwise reach the following tests.
        LevelFile::sMergingObjects = false;
    }
}

// A record names its graphic by id and not by definition, so the same bytes can resolve to another
// definition once the world's time of day has changed.
TEST_F(BackgroundTest, TheSameLevelReadAtDuskTakesTheDuskGraphic) {
    makeWorld(0);
    // The graphic is a temporary that is gone at the end of the statement, before the next
    // makeWorld replaces its world. Just the bytes are carried over.
    const ByteBuffer record =
        recordOf(q::Background(World::instance(), GameData::instance()->findBackground(0, 1), {}, 0.0f));
    const ByteBuffer ownFolder =
        recordOf(q::Background(World::instance(), GameData::instance()->findBackground(0, 50), {}, 0.0f));

    makeWorld(2);
    auto graphic = readBack<q::Background>(9, record);
    ASSERT_TRUE(graphic);
    // Compares pointers, so it is the dusk set's own entry for id 1 that must be found and not one
    // that merely looks alike.
    EXPECT_EQ(graphic->definition(), GameData::instance()->findBackground(2, 1));
    EXPECT_EQ(graphic->frameName(), "scenery-dusk/hill.png");
    EXPECT_EQ(graphic->anchorShapeName(), "dusk-hill");
    EXPECT_EQ(graphic->bodyShapeName(), "dusk-hill");
    ASSERT_NE(graphic->sprite(), nullptr);

    // A graphic with a folder of its own keeps it; only its body takes the time of day's shape.
    auto own = readBack<q::Background>(9, ownFolder);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->frameName(), "scenery-shared/rock.png");
    EXPECT_EQ(own->anchorShapeName(), "rock");
    EXPECT_EQ(own->bodyShapeName(), "dusk-rock");
}

// The first weight belongs to the current state and the second to the stored one. Half way, the
// opacity is 0.5 * 0 + 0.5 * 255 = 127.5, cut down to 127, and x is 0.5 * 3 + 0.5 * 1 = 2 metres.
TEST_F(BackgroundTest, BlendingHalfWayBetweenOpacitiesOneAndZeroGives127) {
    q::Background graphic(World::instance(), GameData::instance()->findBackground(0, 1),
                          q::Position{1.0f, 1.0f, 0.0f}, 0.0f);
    ASSERT_NE(graphic.sprite(), nullptr);
    // Must come before the changes below: it keeps opacity 1 and x 1 as the state to blend from.
    graphic.storePreviousTransform();
    graphic.setEditorOpacity(0.0f);
    graphic.setPosition(q::Position{3.0f, 1.0f, 0.0f});
    graphic.blendDisplay(0.5f, 0.5f);
    EXPECT_EQ(graphic.sprite()->getOpacity(), 127);
    EXPECT_FLOAT_EQ(graphic.sprite()->getPosition().x, 2.0f * q::pointsPerMetre);
    EXPECT_TRUE(graphic.isDirty()) << "only a blend wholly at the current state ends the blending";
    // Full weight on the current state shows it exactly, and this is also what clears the dirty
    // flag.
    graphic.blendDisplay(1.0f, 0.0f);
    EXPECT_EQ(graphic.sprite()->getOpacity(), 0);
    EXPECT_FALSE(graphic.isDirty());
}

// Writes a graphic in the current version, reads it back and compares the bytes, then reads
// hand-made records in the two older layouts.
TEST_F(BackgroundTest, RecordsOfEveryVersionReadBack) {
    q::Background original(World::instance(), GameData::instance()->findBackground(0, 1),
                           q::Position{4.0f, 5.0f, 0.0f}, 0.5f);
    // Each setting is moved away from a plain 1, shown and unmirrored, so a field lost on the way
    // would change the written bytes.
    original.setZOrder(2);
    original.setEditorOpacity(0.25f);
    original.setColorId(2);
    original.setShownInPlay(false);
    original.toggleMirror();
    ByteBuffer v9 = recordOf(original);
    auto copy = readBack<q::Background>(9, v9);
    ASSERT_TRUE(copy);
    EXPECT_EQ(recordOf(*copy).size(), v9.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(recordOf(*copy).data()), v9.size()),
              std::string(reinterpret_cast<const char*>(v9.data()), v9.size()));
    EXPECT_FALSE(copy->isShownInPlay());
    EXPECT_FALSE(copy->sprite()->isVisible()) << "hidden in play";
    // Colour id 2 gives this blue and id 1 the red expected further down, so the id is looked up
    // again on reading and the colour itself is not stored.
    EXPECT_EQ(copy->sprite()->getColor(), (engine::Color3B{0, 0, 200}));

    // Version 8: no shown-in-play byte; version 7: the transform in the record.
    ByteBuffer v8;
    v8.appendInt(1);
    v8.appendInt(1);
    v8.appendFloat(0.5f);
    v8.appendInt(1);
    // With no shown-in-play byte in this version, the single flag at the end is the mirrored one.
    // The graphic then counts as shown, as the checks below expect.
    v8.appendByte(1);
    auto eight = readBack<q::Background>(8, v8);
    ASSERT_TRUE(eight);
    EXPECT_TRUE(eight->isShownInPlay());
    EXPECT_TRUE(eight->sprite()->isFlipX());
    EXPECT_EQ(eight->sprite()->getColor(), (engine::Color3B{255, 0, 0}));

    ByteBuffer v7;
    v7.appendInt(1);
    // Version 7 carries the placement right after the id: x 6, y 7, angle 0.25 and scale 0.5. The
    // draw order, opacity, colour id and mirrored flag follow.
    for (float value : {6.0f, 7.0f, 0.25f, 0.5f}) {
        v7.appendFloat(value);
    }
    v7.appendInt(0);
    v7.appendFloat(1.0f);
    v7.appendInt(0);
    v7.appendByte(0);
    auto seven = readBack<q::Background>(7, v7);
    ASSERT_TRUE(seven);
    EXPECT_EQ(seven->placementPosition(), (q::Position{6.0f, 7.0f, 0.0f}));
    EXPECT_FLOAT_EQ(seven->placementAngle(), 0.25f);
    EXPECT_FLOAT_EQ(seven->placementScale().x, 0.5f);
}

// Each of these reads must give back nothing at all, rather than a graphic with some fields filled
// in.
TEST_F(BackgroundTest, DamagedRecordsBuildNothing) {
    ByteBuffer nine = backRecord(1, 0);
    ByteBuffer shortRecord(nine.data(), nine.size() - 1);
    EXPECT_FALSE(readBack<q::Background>(9, shortRecord));
    // Complete version 9 bytes offered under the numbers just outside the readable range of 7 to
    // 9.
    EXPECT_FALSE(readBack<q::Background>(6, backRecord(1, 0)));
    EXPECT_FALSE(readBack<q::Background>(10, backRecord(1, 0)));
    // The length and layout are right here; it is the opacity that is not a number.
    EXPECT_FALSE(readBack<q::Background>(9, backRecord(1, 0, std::nanf(""))));
}

TEST_F(BackgroundTest, AnUnknownGraphicShowsNothingInPlay) {
    // The frame is loaded before the first read, so the missing sprite there comes from being in
    // play and not from a missing picture.
    elementtest::addFrame("editor/delete-on.png", 32.0f, 32.0f, texture);
    auto graphic = readBack<q::Background>(9, backRecord(999, 0));
    ASSERT_TRUE(graphic);
    EXPECT_EQ(graphic->definition(), nullptr);
    EXPECT_TRUE(graphic->isMissing());
    EXPECT_EQ(graphic->sprite(), nullptr) << "no placeholder outside the editor";
    EXPECT_EQ(graphic->name(), "Missing object");

    // The same world switches to editing; a graphic read from now on may show the placeholder.
    world->m_editor = true;
    auto edited = readBack<q::Background>(9, backRecord(999, 0));
    ASSERT_TRUE(edited);
    ASSERT_NE(edited->sprite(), nullptr) << "the editor shows the placeholder";
    EXPECT_EQ(edited->frameName(), "editor/delete-on.png");
}

// Play writes what it read: a level saved after the editor's test play is the level, whatever the
// data set, the device and the loaded frames leave out of the display.
TEST_F(BackgroundTest, ARecordReadInPlayIsWrittenBackAsRead) {
    struct Case {
        const char* name;
        int32_t id;
        int32_t performanceClass;
        bool placeholderFrame;
        bool sceneryFrames;
    } cases[] = {
        {"a graphic that shows", 1, 2, false, true},
        {"an id this data set lacks", 999, 2, false, true},
        {"an id this data set lacks, with the placeholder's frame", 999, 2, true, true},
        {"a layer a medium device leaves out", 100, 1, false, true},
        {"no sprite frames loaded", 102, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.placeholderFrame) {
            elementtest::addFrame("editor/delete-on.png", 32.0f, 32.0f, texture);
        }
        if (!c.sceneryFrames) {
            // Drops the whole cache, scenery frames included, so this row has to stay the last one
            // in the table.
            engine::SpriteFrameCache::destroyInstance();
        }
        DeviceProfile::instance().performanceClass = c.performanceClass;
        makeWorld(0);
        // Opacity, colour and the mirrored flag differ from the helper's defaults, so writing
        // defaults for an unknown id would be noticed. Order 1 lies within the kept range, so
        // clamping cannot change the bytes.
        const ByteBuffer record = backRecord(c.id, 1, 0.75f, 1, true, true);
        auto graphic = readBack<q::Background>(9, record);
        ASSERT_TRUE(graphic);
        // Goes through a restart and a display update before writing, since these touch what is
        // shown and must leave the stored values alone.
        graphic->reset();
        graphic->storePreviousTransform();
        graphic->blendDisplay(1.0f, 0.0f);
        const ByteBuffer written = recordOf(*graphic);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(written.data()), written.size()),
                  std::string(reinterpret_cast<const char*>(record.data()), record.size()));
    }
}

// The pieces lie side by side without gaps, 2 m from one left edge to the next, which is the width
// of one piece.
TEST_F(BackgroundTest, TheThemeGroundIsLaidOutOfLayerTen) {
    // The ground layer's graphic (128 points wide: 2 m) is laid from the level's start to past its
    // end, at y -1, anchored at its lower left corner, in the layer's own units: the ground layer
    // moves at half the camera's speed, so half the level's extent covers it.
    LevelContainer container(world.get());
    container.loadTheme(TimeOfDay::Dawn);
    ASSERT_FALSE(world->m_backgrounds.empty());
    // The world's list holds a more general type, hence the casts. Nothing but the theme's ground
    // has been put in it here, so the front is the leftmost piece.
    auto* first = static_cast<q::Background*>(world->m_backgrounds.front());
    auto* second = static_cast<q::Background*>(world->m_backgrounds[1]);
    EXPECT_EQ(first->layer(), 10);
    EXPECT_FLOAT_EQ(first->position().x, container.startExtent * 0.5f);
    EXPECT_FLOAT_EQ(second->position().x - first->position().x, 2.0f);
    EXPECT_FLOAT_EQ(first->position().y, -1.0f);
    EXPECT_TRUE(first->sprite()->getAnchorPoint().equals(engine::Point(0.0f, 0.0f)));
    // The last piece starts beyond the end of the extent, but by less than 4 m, or two pieces. The
    // ground therefore reaches past the level without running on.
    EXPECT_GT(world->m_backgrounds.back()->position().x, container.endExtent * 0.5f);
    EXPECT_LT(world->m_backgrounds.back()->position().x, container.endExtent * 0.5f + 4.0f);
}

// Layer 8 has ratio 0, while layers 1 and 2 have the full ratio of 1. The z values run from 1 to 5
// in the order of registration and do not follow the ids.
TEST_F(BackgroundTest, TheThemeBringsItsLayersBeforeItsGround) {
    // Every background layer of the theme is registered in the theme's order (its drawing order)
    // with its speed as the parallax ratio, before the first ground piece is filed with it; the
    // gameplay layer (0) keeps its own record and is drawn above them.
    LevelContainer container(world.get());
    container.loadTheme(TimeOfDay::Day);
    struct Row {
        int32_t id;
        int32_t z;
        float ratio;
    } expected[] = {{1, 1, 1.0f}, {2, 2, 1.0f}, {8, 3, 0.0f}, {9, 4, 0.25f}, {10, 5, 0.5f}};
    ASSERT_EQ(renderer.layers.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(renderer.layers[i].id, expected[i].id);
        EXPECT_EQ(renderer.layers[i].z, expected[i].z);
        EXPECT_FLOAT_EQ(renderer.layers[i].ratioX, expected[i].ratio);
        EXPECT_FLOAT_EQ(renderer.layers[i].ratioY, expected[i].ratio);
        // The renderer notes how many entries it held when the layer came in; zero means that no
        // ground piece had been filed yet.
        EXPECT_EQ(renderer.layers[i].entriesBefore, 0u);
        EXPECT_FLOAT_EQ(world->layerRecord(expected[i].id).factor.x, expected[i].ratio);
    }
    ASSERT_FALSE(renderer.entries.empty());
    EXPECT_EQ(renderer.entries.front().layer, 10);

    // The layers come once: loading the theme again replaces them and drops the ground laid before.
    const size_t pieces = world->m_backgrounds.size();
    // Rebuilding leaves six records and ends with the gameplay layer at z 6, one above the 5 of
    // the ground layer.
    world->rebuildLayers();
    ASSERT_EQ(renderer.layers.size(), std::size(expected) + 1);
    EXPECT_EQ(renderer.layers.back().id, 0);
    EXPECT_EQ(renderer.layers.back().z, 6);
    container.loadTheme(TimeOfDay::Day);
    // Had the earlier ground stayed, the count would be twice as large.
    EXPECT_EQ(world->m_backgrounds.size(), pieces);
}

} // namespace
