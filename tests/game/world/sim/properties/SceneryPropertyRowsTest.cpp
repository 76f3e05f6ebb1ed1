// The properties of fillers, toners, labels, backgrounds and eyes, and of the blow vacuum, the
// angular force, the angle source, the interval trigger and the starts, through the handler tables
// as the start fills them, on objects built from the scenery's own small definition files.
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/primitives/PrimitiveNode.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelTTF.h"
#include "game/elements/forces/BlowVacuum.h"
#include "game/elements/forces/ForceObject.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/elements/markers/MultiplayerStart.h"
#include "game/elements/scenery/Background.h"
#include "game/elements/scenery/BlackFiller.h"
#include "game/elements/scenery/Eyes.h"
#include "game/elements/scenery/LabelObject.h"
#include "game/elements/scenery/SceneryPropertyHandlers.h"
#include "game/elements/scenery/Toner.h"
#include "game/logic/ConnectionLines.h"
#include "game/logic/Trigger.h"
#include "game/logic/ValueSourceMeasure.h"
#include "game/objects/applicable/PropertyHandlers.h"
#include "game/objects/applicable/PropertyValueAppliers.h"
#include "game/objects/properties/ObjectPropertyObjectPicker.h"
#include "game/objects/properties/ObjectPropertyTab.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/physics/ShapeCache.h"
#include "game/world/sim/GameRegistration.h"
#include "game/world/sim/PropertyBindings.h"
#include "services/util/GameTables.h"

#include "tests/game/elements/scenery/SceneryTestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace {

using Members = std::vector<q::GameObject*>;

// Sent to the rows as values that ordinary range checks can miss: NaN makes each ordered
// comparison false, so a clamp written with "less than" and "greater than" lets it through.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// One circle of 8 points on the eye's centre.
const char* const kCentredEye =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>bodies</key><dict>"
    "<key>eye</key><dict><key>anchorpoint</key><string>{0.5,0.5}</string><key>fixtures</key><array><dict>"
    "<key>density</key><real>1</real><key>filter_categoryBits</key><integer>2</integer>"
    "<key>filter_maskBits</key><integer>65535</integer><key>isSensor</key><integer>1</integer>"
    "<key>fixture_type</key><string>CIRCLE</string><key>circle</key><dict><key>radius</key><real>8</real>"
    "<key>position</key><string>{0,0}</string></dict></dict></array></dict></dict>"
    "<key>metadata</key><dict><key>ptm_ratio</key><real>64</real></dict></dict></plist>\n";

// Counts what a change of blend or draw order files anew with the render layer.
class CountingRenderer : public RecordingRenderer {
public:
    // Counted first, then handed on to RecordingRenderer, so that renderer.find() still returns
    // the entry with the order and blend the node was last filed with.
    void moveNode(engine::Node* node, int32_t z, int32_t layer, int32_t tag) override {
        ++refiled;
        RecordingRenderer::moveNode(node, z, layer, tag);
    }
    void updateGroupedNode(engine::Node* node, int32_t layer, int32_t z, int32_t tag, bool dirty,
                           uint32_t source, uint32_t destination) override {
        ++refiled;
        RecordingRenderer::updateGroupedNode(node, layer, z, tag, dirty, source, destination);
    }
    void removeGroupedNode(engine::Node* node) override {
        ++refiled;
        RecordingRenderer::removeGroupedNode(node);
    }
    // Runs on from the objects' own construction, so a test that wants the count of one step sets
    // it to zero just before that step.
    int32_t refiled = 0;
};

// A selection that counts the panel rebuilds it would ask for.
class CountingGroupForRefresh : public q::ObjectGroup {
public:
    // Takes the place of the group's own reaction, so applying a property to the group needs no
    // panel on screen.
    void propertiesChanged() override { ++rebuilds; }
    void add(q::GameObject* object) { addObject(object); }
    int32_t rebuilds = 0;
};

// Stands for one drawn line. The id belongs to the key, so the same two objects tied under two
// properties count as two lines. The ordering serves std::set and says nothing about the objects.
struct TiedLine {
    q::GameObject* owner;
    q::GameObject* linked;
    int32_t id;
    bool operator<(const TiedLine& o) const {
        return std::tie(owner, linked, id) < std::tie(o.owner, o.linked, o.id);
    }
};

// Global because the two hooks set in SetUp are lambdas without captures. Being a set, it holds a
// line once however often the hook reports it, and erasing an absent line does nothing. SetUp
// empties it, so no lines pass from one test to the next.
std::set<TiedLine> gTiedLines;

class SceneryPropertyRowsTest : public ::testing::Test {
protected:
    // The order matters: the definition files must be on disk before data.load(), and the shapes,
    // clock and sprite frames are in place before the world and the objects that draw on them. A
    // failed ASSERT ends this function early and skips the test body, but TearDown still runs.
    void SetUp() override {
        data.write("background.xml", sceneryBackgroundXml());
        data.write("tools.xml", sceneryToolsXml());
        data.write("eyes.xml", sceneryEyesXml());
        data.write("eye-shapes.plist", kCentredEye);
        // The property definitions come from the sample data, not from a small file written here.
        // The limits that the tests expect, such as 0 to 1 for row 371 or the lowest torque of
        // -100, therefore rest on that file.
        std::ifstream definitions(std::string(QUILLOW_SAMPLE_DATA) + "/object_properties.xml",
                                  std::ios::binary);
        data.write("object_properties.xml", std::string(std::istreambuf_iterator<char>(definitions), {}));
        // The font is copied under the file name used here, so the labels find a real font to lay
        // text out with. On a machine without the source font, copy_file throws and SetUp fails.
        std::filesystem::create_directories(data.tree.path("fonts"));
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                   data.tree.path("fonts/American Captain.ttf"));
        ASSERT_TRUE(data.load());
        // Fills the handler tables that applyPropertyValue, createPropertyWidget and
        // valuePropertyRow go through. Without it rowValue would find no row. TearDown empties the
        // same tables again.
        q::registerGameLibraries();
        // The cache is a process-wide instance, so shapes left by an earlier test are dropped
        // before this test's eye shape is loaded.
        ShapeCache::instance().clear();
        ASSERT_TRUE(ShapeCache::instance().loadBodies(data.tree.path("eye-shapes.plist"), ""));
        clock.now = 1234567000000;
        platform::setClock(&clock);
        texture = new engine::Texture2D();
        // The frames are registered twice on one texture, once under the theme's prefix and once
        // bare, so lookups by either name succeed.
        for (const char* prefix : {"scenery-dawn/", ""}) {
            SceneryData::addFrames(prefix, texture);
        }
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        gTiedLines.clear();
        q::SignalSystem::ConnectionLines::createHook = [](q::GameObject* s, q::GameObject* t, int32_t id) {
            gTiedLines.insert({s, t, id});
        };
        q::SignalSystem::ConnectionLines::removeHook = [](q::GameObject* s, q::GameObject* t, int32_t id) {
            gTiedLines.erase({s, t, id});
        };
    }

    void TearDown() override {
        // The hooks go first, so nothing that happens to the links while the objects are destroyed
        // can reach gTiedLines.
        q::SignalSystem::ConnectionLines::createHook = nullptr;
        q::SignalSystem::ConnectionLines::removeHook = nullptr;
        // The objects go before the world, because keep() gave each of them a pointer to it. The
        // texture is released after both, and the process-wide tables and caches are emptied last,
        // so the next test starts from nothing.
        owned.clear();
        world.reset();
        engine::PoolManager::purge();
        // Null when an ASSERT in SetUp failed before the texture was made.
        if (texture) {
            texture->release();
        }
        platform::setClock(nullptr);
        q::clearObjectCreators();
        q::clearPropertyHandlers();
        ShapeCache::instance().clear();
        LevelContainer::setSceneryPieceMaker(nullptr);
        WorldServices::clear();
        engine::SpriteFrameCache::destroyInstance();
    }

    // Each object stands in the test's world, as a placed one does: its links draw their lines there.
    template <typename T> T* keep(T* object) {
        // Also gives a world to objects that were constructed with a null one, such as the starts.
        // It comes after the constructor, so whatever a constructor does with its world depends on
        // the argument it was given.
        object->setWorld(world.get());
        // The fixture owns the object from here on. The returned pointer is borrowed and stays
        // good until TearDown clears the list, so tests must not delete it.
        owned.emplace_back(object);
        return object;
    }
    q::BlackFiller* filler() {
        return keep(
            new q::BlackFiller(World::instance(), q::Position{1.0f, 1.0f, 0.0f}, 0, false, true, true));
    }
    q::Toner* toner() { return keep(new q::Toner(World::instance(), q::Position{2.0f, 1.0f, 0.0f}, 0)); }
    q::LabelObject* label() {
        return keep(new q::LabelObject(World::instance(), q::Position{3.0f, 1.0f, 0.0f}, 0));
    }
    q::Eyes* eyes(int32_t entry) {
        return keep(new q::Eyes(World::instance(), q::Position{4.0f, 1.0f, 0.0f}, 0, entry));
    }
    // Graphic 1 of the dawn theme's layer 2, with the colour entries 0 (white), 1 (red) and 2 (blue).
    q::Background* background(int32_t colourId) {
        // Builds the record by hand in the order in which readRecord takes it for version 9. The
        // fields have no names in the buffer, so moving or dropping one shifts all that follow.
        // The colour id is the fourth value.
        ByteBuffer bytes;
        bytes.appendInt(1);
        bytes.appendInt(0);
        bytes.appendFloat(1.0f);
        bytes.appendInt(colourId);
        bytes.appendByte(1);
        bytes.appendByte(0);
        auto* graphic = keep(new q::Background(World::instance()));
        // readRecord reports success as 0. A failure is recorded here, yet the object is still
        // returned, so a later check in the test may fail as well.
        EXPECT_EQ(graphic->readRecord(9, bytes, {}, {}), 0);
        return graphic;
    }

    // Reads through the same row table the panel uses, not through the object's getter, so a check
    // with it covers the read side of the row.
    static float rowValue(const q::GameObject& object, int32_t id) {
        const q::ValuePropertyRow* row = q::valuePropertyRow(id);
        EXPECT_NE(row, nullptr) << id;
        // For an unknown id, the odd number keeps the test from following a null pointer and also
        // fails the caller's own comparison.
        return row ? row->read(object) : -12345.0f;
    }
    // The record the object writes, read by a fresh object of the same class.
    template <typename T> T* reread(const T& object, int32_t version) {
        // The caller passes the version of the record format that this class writes, for example 9
        // for a filler and 2 for a toner. The copy belongs to the fixture, like all objects that
        // pass through keep().
        ByteBuffer bytes;
        EXPECT_EQ(object.writeRecord(bytes, {}), 0);
        // Made for the test's world where its class takes one, as the level reader makes it.
        T* copy = nullptr;
        // The choice has to be made at compile time: with a plain if both branches would be
        // compiled, and a class that lacks one of the two constructors would not build.
        if constexpr (std::is_constructible_v<T, World*>) {
            copy = keep(new T(world.get()));
        } else {
            copy = keep(new T());
        }
        EXPECT_EQ(copy->readRecord(version, bytes, {}, {}), 0);
        return copy;
    }

    GameDataFolder data;
    platform::FakeClock clock;
    // Declared before the world, which holds its address, so it is destroyed after the world.
    CountingRenderer renderer;
    std::unique_ptr<World> world;
    engine::Texture2D* texture = nullptr;
    std::vector<std::unique_ptr<q::GameObject>> owned;
};

// Allows one step per channel for rounding. Half of 255 is 127.5, and both 127 and 128 pass as
// 127.
bool sameColour(const Color3B& c, int r, int g, int b) {
    return std::abs(c.r - r) <= 1 && std::abs(c.g - g) <= 1 && std::abs(c.b - b) <= 1;
}

// ---- Fillers, toners and label boxes ----

TEST_F(SceneryPropertyRowsTest, ColourRowsMixTheFillerTheTonerAndTheLabelBoxButNeverTheText) {
    q::BlackFiller* plain = filler();
    q::Toner* tint = toner();
    q::LabelObject* text = label();
    // Kept for the end of the test: the label takes the same colour rows as the filler, and they
    // must reach its box without touching the text or its size.
    const std::string textBefore = text->text();
    const float sizeBefore = text->fontSize();
    // Red and blue: ids 1 and 3 of the filler's list, 7 and 3 of the toner's.
    q::applyPropertyValue({plain, text}, 147, 1.0f);
    // The fraction is cut off, not rounded: 7.9 selects colour 7.
    q::applyPropertyValue({tint}, 147, 7.9f);
    q::applyPropertyValue({plain, tint, text}, 158, 3.0f);
    // Blend 0.5 lies halfway between colour A and colour B. Red 255, 0, 0 and blue 0, 0, 255 give
    // about 127, 0, 127 on all three objects, although red has a different id in each list.
    q::applyPropertyValue({plain, tint, text}, 159, 0.5f);
    EXPECT_EQ(plain->colorId1(), 1);
    EXPECT_EQ(tint->colorIdA(), 7);
    EXPECT_EQ(text->background()->colorId2(), 3);
    EXPECT_FLOAT_EQ(tint->blend(), 0.5f);
    EXPECT_TRUE(sameColour(plain->mixedColour(), 127, 0, 127));
    EXPECT_TRUE(sameColour(text->background()->mixedColour(), 127, 0, 127));
    EXPECT_TRUE(sameColour(tint->color(), 127, 0, 127));
    ASSERT_NE(plain->shapeNode(), nullptr);
    // Looks at the node that is drawn, since mixedColour() alone would not show that the new mix
    // had reached the shape.
    const engine::Color4B shown = plain->shapeNode()->getColor();
    EXPECT_TRUE(sameColour(Color3B{shown.r, shown.g, shown.b}, 127, 0, 127));
    EXPECT_EQ(text->text(), textBefore);
    EXPECT_EQ(text->fontSize(), sizeBefore);

    // A filler and a toner of colour A 2 show 2 together; 3 changes both displayed colours.
    q::applyPropertyValue({plain, tint}, 147, 2.0f);
    // One widget spans two classes. It compares the values the rows read, here 2 and 2, and not
    // the colours, which may differ because each class has its own list.
    std::unique_ptr<q::ObjectProperty> widget = q::createPropertyWidget({plain, tint}, 147);
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->valuesAgree);
    EXPECT_EQ(rowValue(*plain, 147), 2.0f);
    const Color3B fillerBefore = plain->mixedColour();
    const Color3B tonerBefore = tint->color();
    // Colour B is still 3 from above, so A and B are now both blue and the blend of 0.5 no longer
    // matters.
    q::applyPropertyValue({plain, tint}, 147, 3.0f);
    EXPECT_FALSE(sameColour(plain->mixedColour(), fillerBefore.r, fillerBefore.g, fillerBefore.b));
    EXPECT_FALSE(sameColour(tint->color(), tonerBefore.r, tonerBefore.g, tonerBefore.b));
}

TEST_F(SceneryPropertyRowsTest, TheTonersPresetAndFactorsCountOnlyOnTheirSideOfTheCustomFlag) {
    q::Toner* tint = toner();
    ASSERT_NE(tint->colorLayer(), nullptr);
    // Reads the blend from the layer that is drawn. The stored preset and factors have getters of
    // their own, and the steps below compare the two sides to tell "stored" from "applied".
    auto layerBlend = [&] {
        const engine::BlendFunc f = tint->colorLayer()->getBlendFunc();
        return std::pair<uint32_t, uint32_t>{f.src, f.dst};
    };
    const BlendFunc preset3 = blendFuncForMode(3);
    const BlendFunc preset8 = blendFuncForMode(8);
    // Custom 0x302 / 0x303 set first.
    q::applyPropertyValue({tint}, 156, 0x302);
    q::applyPropertyValue({tint}, 157, 0x303);
    q::applyPropertyValue({tint}, 155, 1.0f);
    EXPECT_EQ(layerBlend(), (std::pair<uint32_t, uint32_t>{0x302u, 0x303u}));
    // A preset while custom: stored only.
    q::applyPropertyValue({tint}, 149, 3.0f);
    EXPECT_EQ(tint->blendMode(), 3);
    EXPECT_EQ(layerBlend(), (std::pair<uint32_t, uint32_t>{0x302u, 0x303u}));
    // Clearing the flag applies the stored preset.
    q::applyPropertyValue({tint}, 155, 0.0f);
    EXPECT_EQ(layerBlend(), (std::pair<uint32_t, uint32_t>{preset3.source, preset3.destination}));
    // A factor while not custom: stored only.
    q::applyPropertyValue({tint}, 156, 1.0f);
    EXPECT_EQ(tint->customSource(), 1);
    EXPECT_EQ(layerBlend(), (std::pair<uint32_t, uint32_t>{preset3.source, preset3.destination}));
    // 220 stores the flag alone: the layer keeps its blend until the next blend change.
    q::applyPropertyValue({tint}, 220, 1.0f);
    EXPECT_TRUE(tint->customBlend());
    EXPECT_EQ(layerBlend(), (std::pair<uint32_t, uint32_t>{preset3.source, preset3.destination}));
    // This blend change makes the flag stored by row 220 count. The layer gets both custom
    // factors: source 1, stored earlier while the flag was off, and the new destination 0x304.
    q::applyPropertyValue({tint}, 157, 0x304);
    EXPECT_EQ(layerBlend(), (std::pair<uint32_t, uint32_t>{1u, 0x304u}));
    // The filler takes every blend row at once, the label's box too.
    q::BlackFiller* plain = filler();
    q::LabelObject* text = label();
    q::applyPropertyValue({plain, text}, 149, 8.0f);
    EXPECT_EQ(plain->blendSource(), preset8.source);
    EXPECT_EQ(text->background()->blendDestination(), preset8.destination);
    q::applyPropertyValue({plain, text}, 156, 0x306);
    q::applyPropertyValue({plain, text}, 155, 1.0f);
    EXPECT_EQ(plain->blendSource(), 0x306u);
    EXPECT_EQ(text->background()->blendSource(), 0x306u);
    // The render layer sorts by what was filed with it, so the entry itself must carry the new
    // factor, not just the filler.
    const RecordingRenderer::Entry* filed = renderer.find(plain->shapeNode());
    ASSERT_NE(filed, nullptr);
    EXPECT_EQ(filed->source, 0x306u);
}

TEST_F(SceneryPropertyRowsTest, InFrontMovesTheDrawOrderOnlyWhenTheFlagChanges) {
    q::BlackFiller* plain = filler();
    q::Toner* tint = toner();
    q::LabelObject* text = label();
    // The refile counts below depend on these starting sides: the first filler step expects no
    // move because the filler is already in front.
    ASSERT_TRUE(plain->inFront());
    ASSERT_FALSE(tint->inFront());
    // One step of a running sequence: each starts from the state the one before left, so the order
    // cannot be changed freely. The last two fields name the object whose draw order is checked.
    // For a label that is its box, not the label itself.
    struct Step {
        const char* name;
        Members members;
        int32_t id;
        float value;
        int32_t refiles;
        q::GameObject* moved;
        int32_t z;
    } steps[] = {
        {"filler already in front", {plain}, 399, 1.0f, 0, plain, q::BlackFiller::kFrontOrder},
        {"filler behind", {plain}, 399, 0.0f, 1, plain, q::BlackFiller::kBackOrder},
        {"filler behind again", {plain}, 399, 0.0f, 0, plain, q::BlackFiller::kBackOrder},
        {"toner in front", {tint}, 219, 1.0f, 1, tint, q::Toner::kFrontOrder},
        {"toner in front again", {tint}, 219, 1.0f, 0, tint, q::Toner::kFrontOrder},
        {"toner behind", {tint}, 219, 0.0f, 1, tint, q::Toner::kBackOrder},
        {"a label's box in front", {text}, 399, 1.0f, 1, text->background(), q::BlackFiller::kFrontOrder},
        // The toner's row leaves fillers alone and the filler's row toners.
        {"219 on a filler", {plain}, 219, 1.0f, 0, plain, q::BlackFiller::kBackOrder},
        {"399 on a toner", {tint}, 399, 1.0f, 0, tint, q::Toner::kBackOrder},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Drops the filings made by the constructors and the earlier steps. What remains is this
        // step's own count: 1 for a real change of side, 0 for a repeated value or a row of
        // another class.
        renderer.refiled = 0;
        q::applyPropertyValue(s.members, s.id, s.value);
        EXPECT_EQ(renderer.refiled, s.refiles);
        EXPECT_EQ(s.moved->zOrder(), s.z);
    }
    const RecordingRenderer::Entry* layer = renderer.find(tint->colorLayer());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->z, q::Toner::kBackOrder);
}

TEST_F(SceneryPropertyRowsTest, TheShapeRowMakesAnyKindButZeroACircleOfTheFillerOnly) {
    q::BlackFiller* plain = filler();
    q::LabelObject* text = label();
    // The row's definition takes whole numbers from 0 to 1: past its ends a value is one of them.
    for (auto [value, kind] : {std::pair{2.0f, 1}, {0.0f, 0}, {-7.0f, 0}, {1.0f, 1}, {kNaN, 0}}) {
        q::applyPropertyValue({plain, text}, 371, value);
        EXPECT_EQ(plain->shapeKind(), kind) << value;
        EXPECT_NE(plain->shapeNode(), nullptr);
        // The label's box takes the filler's colour, blend and order rows, but not this one. It
        // stays a rectangle even when the label is in the same selection.
        EXPECT_EQ(text->background()->shapeKind(), q::BlackFiller::Rectangle);
    }
}

// ---- Labels ----

TEST_F(SceneryPropertyRowsTest, LabelRowsSetTheTextItsSizeColourOpacityAndAlignment) {
    q::LabelObject* text = label();
    ASSERT_NE(text->textLabel(), nullptr);
    // Applied in turn to one label. Alignment appears twice, 2 and then 0, so the return to 0 is a
    // real change, and the label stands at 0 for the comparison with another label further down.
    struct Case {
        int32_t id;
        float value;
        float stored;
    } cases[] = {
        {389, 4.0f, 4.0f}, {390, 1.0f, 1.0f}, {391, 0.5f, 0.5f}, {392, 2.0f, 2.0f}, {392, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        q::applyPropertyValue({text}, c.id, c.value);
        EXPECT_FLOAT_EQ(rowValue(*text, c.id), c.stored) << c.id;
    }
    // The row keeps its own scale: the stored size is 4, while the text is laid out at 30.
    EXPECT_FLOAT_EQ(text->textLabel()->getFontSize(), 30.0f);
    // Opacity 0.5 times 255 is 127.5, cut to 127.
    EXPECT_EQ(text->textLabel()->getOpacity(), 127);
    const engine::Color3B colour = text->textLabel()->getColor();
    EXPECT_EQ((std::tuple{colour.r, colour.g, colour.b}),
              (std::tuple<uint8_t, uint8_t, uint8_t>{10, 20, 30}));
    EXPECT_EQ(text->textLabel()->getHorizontalAlignment(), engine::LabelTTF::kAlignLeft);
    q::applyPropertyValue({text}, 391, 1.0f);
    EXPECT_EQ(text->textLabel()->getOpacity(), 255);

    // A pushed number is the whole number; the panel's entry the text.
    q::applyPropertyValue({text}, 388, 7.4f);
    EXPECT_EQ(text->text(), "7");
    // A row value is a float and cannot carry a string. The text is therefore set aside first, and
    // the marker then tells row 388 to fetch it. In the other order the row would run before the
    // text was there.
    q::setPropertyTextValue("HELLO");
    q::applyPropertyValue({text}, 388, q::kPropertyTextMarker);
    EXPECT_EQ(text->text(), "HELLO");

    // Alignments 0 and 2 show the first with the values apart.
    q::LabelObject* other = label();
    // The second label goes to 2 while the first stays at 0. The tab shows the value of the first
    // object in the selection, hence index 0 below.
    q::applyPropertyValue({other}, 392, 2.0f);
    std::unique_ptr<q::ObjectProperty> widget = q::createPropertyWidget({text, other}, 392);
    auto* tab = dynamic_cast<q::ObjectPropertyTab*>(widget.get());
    ASSERT_NE(tab, nullptr);
    EXPECT_FALSE(tab->valuesAgree);
    EXPECT_EQ(tab->selectedIndex, 0);
    // The alignment is kept across the record.
    EXPECT_EQ(reread(*other, 1)->alignment(), 2);
    // Checked on the copy's text node too: reading the record must align the text, not just store
    // the number.
    EXPECT_EQ(reread(*other, 1)->textLabel()->getHorizontalAlignment(), engine::LabelTTF::kAlignRight);
}

// ---- The background's colour choice ----

TEST_F(SceneryPropertyRowsTest, TheBackgroundsColourChoiceNamesEachEntryAndStoresThePosition) {
    q::Background* graphic = background(0);
    ASSERT_NE(graphic->sprite(), nullptr);
    std::unique_ptr<q::ObjectProperty> widget = q::createPropertyWidget({graphic}, 148);
    auto* tab = dynamic_cast<q::ObjectPropertyTab*>(widget.get());
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->choiceNames.size(), 3u);
    // Names count from one and positions from zero, so position 2 reads "COLOR #3".
    EXPECT_STREQ(tab->choiceNames[2], "COLOR #3");
    EXPECT_EQ(tab->selectedIndex, 0);
    // The name is made from the position alone: 4 yields one although this theme has three
    // entries.
    EXPECT_STREQ(q::backgroundColourChoiceName(4), "COLOR #5");

    // The third choice: colour id 2, the entry with "id" 2 (blue 200).
    CountingGroupForRefresh group;
    group.add(graphic);
    q::applyPropertyToGroup(group, 148, 2.0f);
    EXPECT_EQ(graphic->colorId(), 2);
    engine::Color3B shown = graphic->sprite()->getColor();
    EXPECT_EQ((std::tuple{shown.r, shown.g, shown.b}), (std::tuple<uint8_t, uint8_t, uint8_t>{0, 0, 200}));
    EXPECT_EQ(group.rebuilds, 1);

    // Pushed numbers: the id truncated toward zero; without an entry of that id the colour stays.
    struct Case {
        float pushed;
        int32_t stored;
        uint8_t blue;
    } cases[] = {{-1.0f, -1, 200}, {1.0e9f, 1000000000, 200}, {2.7f, 2, 200}, {kNaN, 0, 255}};
    for (const Case& c : cases) {
        q::applyPropertyValue({graphic}, 148, c.pushed);
        EXPECT_EQ(graphic->colorId(), c.stored) << c.pushed;
        EXPECT_EQ(graphic->sprite()->getColor().b, c.blue) << c.pushed;
    }
    q::applyPropertyValue({graphic}, 148, 1.0f);
    EXPECT_EQ(reread(*graphic, 9)->colorId(), 1);
}

// ---- Single objects ----

TEST_F(SceneryPropertyRowsTest, TheWidthTorqueAndRestartRowsEditTheirOwnClassOnly) {
    auto* fan = keep(new q::BlowVacuum(world.get(), q::Position{1.0f, 1.0f, 0.0f}));
    auto* force =
        keep(new q::ForceObject(world.get(), q::Position{2.0f, 1.0f, 0.0f}, 0.0f, q::ForceObject::Angular));
    auto* interval = keep(new q::SignalSystem::TriggerInterval());
    // Each row is sent to all three objects, so every call also meets two classes it does not
    // belong to. The starting values below differ from the pushed ones, which makes a row that
    // does nothing visible.
    const Members all = {fan, force, interval};
    fan->blowWidth = 1.0f;
    force->torque = 0.5f;
    interval->resetAtCheckpoint = true;
    q::applyPropertyValue(all, 185, 3.0f);
    q::applyPropertyValue(all, 395, 1.5f);
    q::applyPropertyValue(all, 99, 0.0f);
    EXPECT_FLOAT_EQ(fan->blowWidth, 3.0f);
    EXPECT_FLOAT_EQ(force->torque, 1.5f);
    EXPECT_FALSE(interval->resetAtCheckpoint);
    // Hostile numbers: a negative width 0, a huge one the definition's largest.
    q::applyPropertyValue(all, 185, -4.0f);
    EXPECT_FLOAT_EQ(fan->blowWidth, 0.0f);
    q::applyPropertyValue(all, 185, 1.0e30f);
    EXPECT_TRUE(std::isfinite(fan->blowWidth));
    // The exact limit belongs to the definition file; the test asks for a finite width no larger
    // than 1000.
    EXPECT_LE(fan->blowWidth, 1000.0f);
    // NaN takes the definition's lowest value, as every slider does.
    q::applyPropertyValue(all, 395, kNaN);
    EXPECT_FLOAT_EQ(force->torque, -100.0f);
    q::applyPropertyValue(all, 395, -1.0e30f);
    EXPECT_FLOAT_EQ(force->torque, -100.0f);
    // Done after the huge push, so the width that goes through the record is the limited one.
    EXPECT_FLOAT_EQ(reread(*fan, 2)->blowWidth, fan->blowWidth);
}

TEST_F(SceneryPropertyRowsTest, ZeroingAnAngleSourceNeedsBothObjectsAndWorksWhileItIsOff) {
    q::Eyes* a = eyes(0);
    q::Eyes* b = eyes(0);
    b->setAngle(0.5f);
    auto* both = keep(new q::SignalSystem::ValueSourceAngle());
    auto* lone = keep(new q::SignalSystem::ValueSourceAngle());
    auto* off = keep(new q::SignalSystem::ValueSourceAngle());
    for (auto* source : {both, lone, off}) {
        source->angleMode = 1;
        source->offset = 0.2f;
        source->objectA = a;
        // The lone source has A but no B. Without a second object there is no angle to cancel, so
        // its offset must stay at 0.2.
        source->objectB = source == lone ? nullptr : b;
    }
    off->enabled = false;
    CountingGroupForRefresh group;
    for (auto* source : {both, lone, off}) {
        group.add(source);
    }
    // The pushed 123 has no effect on the result: the row is a button, and the new offset comes
    // from the two objects.
    q::applyPropertyToGroup(group, 374, 123.0f);
    // B stands at 0.5 and A was not turned, so the offset that cancels the difference is -0.5. The
    // old 0.2 is replaced, not added to. When computeValue runs below, difference and offset sum
    // to 0.
    EXPECT_NEAR(both->offset, -0.5f, 1e-5f);
    EXPECT_NEAR(off->offset, -0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(lone->offset, 0.2f);
    both->computeValue();
    EXPECT_NEAR(both->value, 0.0f, 1e-3f);
    EXPECT_GE(group.rebuilds, 1);
    std::unique_ptr<q::ObjectProperty> button = q::createPropertyWidget({both}, 374);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->widgetKind(), q::ObjectProperty::Button);
}

// ---- The objects tied to starts ----

TEST_F(SceneryPropertyRowsTest, TiedObjectsKeepOneEntryAndOneLinePerStart) {
    auto* first = keep(new q::MultiplayerStart(nullptr, 0));
    auto* second = keep(new q::MultiplayerStart(nullptr, 1));
    auto* checkpoint = keep(new q::Checkpoint(World::instance()));
    q::BlackFiller* tied = filler();
    q::BlackFiller* other = filler();
    // The editor keeps the lines.
    world->m_editor = true;

    EXPECT_TRUE(q::addPropertyPick({first}, 407, tied));
    // A repeated pick still reports success, but leaves one list entry and one line.
    EXPECT_TRUE(q::addPropertyPick({first}, 407, tied));
    EXPECT_EQ(first->linkedObjects, (std::vector<q::GameObject*>{tied}));
    EXPECT_EQ(gTiedLines.size(), 1u);

    // One call ties the object to both starts. The first now holds tied and other, the second only
    // other, with a line from each start.
    q::addPropertyPick({first, second}, 407, other);
    EXPECT_EQ(second->linkedObjects, (std::vector<q::GameObject*>{other}));
    EXPECT_EQ(gTiedLines.count({first, other, 407}) + gTiedLines.count({second, other, 407}), 2u);

    // A start and a checkpoint tied to the same object show it together.
    q::addPropertyPick({checkpoint}, 407, tied);
    // Takes the extra object out of the first start again, so that both lists hold just the tied
    // one. With other still in it, the picker's values would not agree.
    q::clearPropertyPick({first}, 407, other);
    std::unique_ptr<q::ObjectProperty> widget = q::createPropertyWidget({first, checkpoint}, 407);
    auto* picker = dynamic_cast<q::ObjectPropertyObjectPicker*>(widget.get());
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->valuesAgree);
    EXPECT_EQ(picker->targets, (std::vector<q::GameObject*>{tied}));

    // Deleting the line in the editor takes the object out of the start's list.
    q::deletePropertyLine(second, 407, other);
    EXPECT_TRUE(second->linkedObjects.empty());
    EXPECT_EQ(gTiedLines.count({second, other, 407}), 0u);
}

// ---- Eyes ----

TEST_F(SceneryPropertyRowsTest, TheSpacingMovesTheCirclesAndTheSpritesAndInPlayTheSpritesOnly) {
    // Both come before the eyes are made, because the body is created with them: the pair made
    // later with the editor flag off has none.
    world->m_editor = true;
    world->createPhysicsWorld();
    q::Eyes* pair = eyes(3);
    ASSERT_NE(pair->body(), nullptr);
    // Collects the circle centres in body coordinates and sorts them, so the checks do not depend
    // on the order in which Box2D lists the fixtures. The cast holds because the test's eye shape
    // consists of one circle.
    auto centres = [&] {
        std::vector<float> xs;
        for (const b2Fixture* f = pair->body()->GetFixtureList(); f; f = f->GetNext()) {
            xs.push_back(static_cast<const b2CircleShape*>(f->GetShape())->m_p.x);
        }
        std::sort(xs.begin(), xs.end());
        return xs;
    };
    // Each eye sits half the spacing from the middle, so the starting spacing of 1 gives -0.5 and
    // 0.5.
    EXPECT_EQ(centres(), (std::vector<float>{-0.5f, 0.5f}));
    q::applyPropertyValue({pair}, 42, 2.0f);
    EXPECT_EQ(centres(), (std::vector<float>{-1.0f, 1.0f}));
    // Spacing 2 puts each circle 1 unit out, and the sprites use 64 pixels for a unit, hence 64.
    // Spacing 3 further down gives 1.5 times 64, which is 96.
    EXPECT_FLOAT_EQ(pair->leftEye()->getPositionX(), -64.0f);
    EXPECT_FLOAT_EQ(pair->rightEye()->getPositionX(), 64.0f);

    // In play there is no body: the sprites move alone.
    world->m_editor = false;
    q::Eyes* playing = eyes(3);
    ASSERT_EQ(playing->body(), nullptr);
    q::applyPropertyValue({playing}, 42, 3.0f);
    EXPECT_EQ(playing->body(), nullptr);
    EXPECT_FLOAT_EQ(playing->spacing(), 3.0f);
    EXPECT_FLOAT_EQ(playing->rightEye()->getPositionX(), 96.0f);
    for (float hostile : {kNaN, kInfinity, -1.0e30f}) {
        q::applyPropertyValue({playing}, 42, hostile);
        EXPECT_TRUE(std::isfinite(playing->rightEye()->getPositionX())) << hostile;
    }
}

TEST_F(SceneryPropertyRowsTest, AnEntryChangeShowsFreshSpritesAndKeepsTheScales) {
    q::Eyes* pair = eyes(3);
    q::Eyes* other = eyes(3);
    // Gives the pair one setting of each kind: left eye hidden, rotations 30 and -45, scales 1.5
    // and 0.5. The entry change below must reset the first two kinds and keep the third.
    q::applyPropertyValue({pair}, 43, 0.0f);
    q::applyPropertyValue({pair}, 48, 30.0f);
    q::applyPropertyValue({pair}, 49, -45.0f);
    q::applyPropertyValue({pair}, 45, 1.5f);
    q::applyPropertyValue({pair}, 46, 0.5f);
    EXPECT_FALSE(pair->leftEye()->isVisible());
    EXPECT_FLOAT_EQ(pair->rightEye()->getRotation(), -45.0f);
    std::unique_ptr<q::ObjectProperty> shown = q::createPropertyWidget({pair, other}, 43);
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->valuesAgree);

    // Entries no definition carries keep the entry.
    for (float pushed : {99.0f, kNaN, 1.0e30f}) {
        q::applyPropertyValue({pair}, 47, pushed);
        EXPECT_EQ(xmlIntAttribute(pair->definition(), "id", 0), 3) << pushed;
        // The left eye is still hidden, which shows that the rejected entry did not rebuild the
        // sprites, since fresh ones are visible.
        EXPECT_FALSE(pair->leftEye()->isVisible()) << pushed;
    }
    q::applyPropertyValue({pair}, 47, 0.0f);
    // The last argument is what comes back when the attribute is absent. -1 cannot be confused
    // with a stored id, while the checks for entry 3 can use 0.
    EXPECT_EQ(xmlIntAttribute(pair->definition(), "id", -1), -1) << "the first entry has no id";
    ASSERT_NE(pair->leftEye(), nullptr);
    EXPECT_TRUE(pair->leftEye()->isVisible());
    EXPECT_FLOAT_EQ(pair->leftEye()->getRotation(), 0.0f);
    EXPECT_FLOAT_EQ(pair->rightEye()->getRotation(), 0.0f);
    EXPECT_FLOAT_EQ(pair->eyeScale(0), 1.5f);
    EXPECT_FLOAT_EQ(pair->rightEye()->getScaleX(), 0.5f);

    q::applyPropertyValue({pair}, 154, 3.7f);
    // The seed is a whole number: 3.7 is cut to 3.
    EXPECT_EQ(pair->blinkSeed(), 3);
}

// Scales, rotations, the spacing and the seed come back from the record; shown or hidden does not
// (the record keeps each eye's mirroring in that place).
TEST_F(SceneryPropertyRowsTest, EyesRowsComeBackFromTheRecord) {
    q::Eyes* pair = eyes(3);
    const struct {
        int32_t id;
        float value;
    } applied[] = {{42, 1.25f}, {45, 2.0f}, {46, 0.75f}, {48, 15.0f}, {49, -30.0f}, {154, 4321.0f}};
    for (const auto& a : applied) {
        q::applyPropertyValue({pair}, a.id, a.value);
    }
    q::Eyes* copy = reread(*pair, 5);
    for (const auto& a : applied) {
        EXPECT_FLOAT_EQ(rowValue(*copy, a.id), a.value) << a.id;
    }
    // The entry is not among the applied rows, but the record must bring it back as well, since
    // the sprites and circles are chosen by it.
    EXPECT_EQ(xmlIntAttribute(copy->definition(), "id", 0), 3);
}

TEST_F(SceneryPropertyRowsTest, FillerTonerAndLabelRowsComeBackFromTheRecord) {
    q::BlackFiller* plain = filler();
    q::Toner* tint = toner();
    q::LabelObject* text = label();
    const struct {
        int32_t id;
        float value;
    } colourRows[] = {{147, 3.0f},  {158, 1.0f},  {159, 0.25f}, {149, 5.0f},
                      {156, 0x302}, {157, 0x305}, {155, 1.0f}};
    // All seven rows go to all three classes, and the label passes them to its box. The custom
    // flag comes last, after the preset and both factors, and each of the four must still read
    // back as it was sent.
    for (const auto& r : colourRows) {
        q::applyPropertyValue({plain, tint, text}, r.id, r.value);
    }
    // Each object is moved away from its starting side: the filler starts in front and goes
    // behind, the toner starts behind and goes in front. A record that lost the flag would bring
    // back the default and fail.
    q::applyPropertyValue({plain, text}, 399, 0.0f);
    q::applyPropertyValue({tint}, 219, 1.0f);
    q::applyPropertyValue({plain}, 371, 1.0f);
    q::applyPropertyValue({text}, 389, 3.5f);
    q::applyPropertyValue({text}, 390, 1.0f);
    q::applyPropertyValue({text}, 391, 0.25f);
    q::BlackFiller* plainCopy = reread(*plain, 9);
    q::Toner* tintCopy = reread(*tint, 2);
    q::LabelObject* textCopy = reread(*text, 1);
    for (const auto& r : colourRows) {
        EXPECT_FLOAT_EQ(rowValue(*plainCopy, r.id), r.value) << r.id;
        EXPECT_FLOAT_EQ(rowValue(*tintCopy, r.id), r.value) << r.id;
        EXPECT_FLOAT_EQ(rowValue(*textCopy, r.id), r.value) << r.id;
    }
    EXPECT_EQ(rowValue(*plainCopy, 399), 0.0f);
    EXPECT_EQ(rowValue(*textCopy, 399), 0.0f);
    EXPECT_EQ(rowValue(*tintCopy, 219), 1.0f);
    EXPECT_EQ(rowValue(*plainCopy, 371), 1.0f);
    EXPECT_FLOAT_EQ(rowValue(*textCopy, 389), 3.5f);
    EXPECT_FLOAT_EQ(rowValue(*textCopy, 390), 1.0f);
    EXPECT_FLOAT_EQ(rowValue(*textCopy, 391), 0.25f);
}

// Whatever a value source pushes into any of these rows, every object still writes a record that
// reads back whole, and nothing it stored is outside what its readers and Box2D take.
TEST_F(SceneryPropertyRowsTest, HostileNumbersInEveryRowLeaveEveryRecordReadable) {
    // With the editor on and a physics world present the eyes have a body, so hostile spacings
    // reach the Box2D circles as well as the sprites.
    world->m_editor = true;
    world->createPhysicsWorld();
    q::BlackFiller* plain = filler();
    q::Toner* tint = toner();
    q::LabelObject* text = label();
    q::Eyes* pair = eyes(3);
    q::Background* graphic = background(1);
    auto* fan = keep(new q::BlowVacuum(world.get(), q::Position{1.0f, 1.0f, 0.0f}));
    auto* force =
        keep(new q::ForceObject(world.get(), q::Position{2.0f, 1.0f, 0.0f}, 0.0f, q::ForceObject::Angular));
    const Members all = {plain, tint, text, pair, graphic, fan, force};
    // Every id is sent to every object, so each row also meets classes it does not handle.
    const int32_t ids[] = {147, 158, 159, 149, 155, 156, 157, 399, 219, 371, 220, 389, 390, 391, 392,
                           148, 185, 395, 374, 99,  42,  43,  44,  45,  46,  47,  48,  49,  154, 388};
    // Besides NaN and the infinities, 3.0e9 is finite but beyond the largest 32-bit integer,
    // 2147483647, so a row that turns it into a whole number must limit it first. The objects are
    // not made anew between rounds: each value lands on what the previous one left.
    for (float hostile : {kNaN, kInfinity, -kInfinity, 1.0e30f, -1.0e30f, 3.0e9f, -3.0e9f}) {
        SCOPED_TRACE(hostile);
        for (int32_t id : ids) {
            q::applyPropertyValue(all, id, hostile);
        }
        // The copy is never null; what matters is the check inside reread that both writing and
        // reading return 0.
        EXPECT_TRUE(reread(*plain, 9));
        EXPECT_TRUE(reread(*tint, 2));
        EXPECT_TRUE(reread(*text, 1));
        EXPECT_TRUE(reread(*pair, 5));
        EXPECT_TRUE(reread(*graphic, 9));
        EXPECT_TRUE(reread(*fan, 2));
        EXPECT_TRUE(reread(*force, 1));
        EXPECT_LE(text->fontSize(), 100.0f);
        EXPECT_TRUE(std::isfinite(pair->spacing()));
        // The body must survive every push, and the loop below follows it, so the test stops here
        // if it is gone.
        ASSERT_NE(pair->body(), nullptr);
        for (const b2Fixture* f = pair->body()->GetFixtureList(); f; f = f->GetNext()) {
            EXPECT_TRUE(std::isfinite(static_cast<const b2CircleShape*>(f->GetShape())->m_p.x));
        }
        // A pushed factor of 3.0e9 or -3.0e9 must end up within 0 to 65535, the range this test
        // demands of the stored value.
        EXPECT_LE(plain->customSource(), 65535);
        EXPECT_GE(plain->customSource(), 0);
    }
}

} // namespace
