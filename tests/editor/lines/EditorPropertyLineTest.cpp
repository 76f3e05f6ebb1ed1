// The editor's connection lines in a headless editor world: colours and bows by the property
// definitions, the ends' side offsets, the curve's rebuild rule, the pulse chains and their clock,
// removal of lines and of the objects they join, the links a removed line drops, and the routing of
// a selected object's lines to its connection buttons.
#include "editor/lines/EditorPropertyLine.h"
#include "editor/lines/EditorPropertyLineRegistry.h"
#include "editor/lines/Line.h"
#include "editor/tools/ObjectGroupSelection.h"
#include "engine/scene/sprites/Sprite.h"
#include "game/logic/ConnectionLines.h"
#include "game/logic/SignalDispatcher.h"
#include "game/logic/ValueSource.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "tests/support/GameDataFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace linetest {

namespace ObjectType = q::ObjectType;

// Properties of the fixture: line types 0, 1, 2 and none, and one that overrides an input.
constexpr int32_t kTypeZero = 200;
constexpr int32_t kTypeOne = 201;
constexpr int32_t kTypeTwo = 202;
constexpr int32_t kNoType = 203;
constexpr int32_t kOverride = 204;

// The ids must stay equal to the constants above, since every test picks its line type through
// them. Property 203 leaves lineType out on purpose, and 204 shares line type 1 with 201, so a
// test that compares those two sees just the effect of isInputOverride.
const char kProperties[] = R"(<properties><logic>
  <property id="200" lineType="0"/>
  <property id="201" lineType="1"/>
  <property id="202" lineType="2"/>
  <property id="203"/>
  <property id="204" lineType="1" isInputOverride="1"/>
</logic></properties>)";

// A level object of any type at a point, shown unless told otherwise.
class LinePiece : public q::GameObject {
public:
    LinePiece(int32_t type, float x, float y, int32_t layer = 0) : m_type(type) {
        // The layer is set before the piece goes to the world. A line between pieces of layers 0
        // and 1 is counted among the cross-layer lines.
        m_layer = layer;
        moveTo(x, y);
    }
    // This writes the field and tells nobody, so lines notice a moved piece only once
    // registry->updateAllLines() reads the ends again.
    void moveTo(float x, float y) { m_placementPosition = q::Position{x, y, 0.0f}; }
    int32_t typeId() const override { return m_type; }
    // The flag alone decides, so a visibility mask applied to the world does not change what a
    // piece answers here.
    bool isVisible() const override { return shown; }
    bool canRotate() const override { return turns; }
    bool shown = true;
    bool turns = true;

private:
    int32_t m_type;
};

// An event whose signal part can be switched off.
class LineSwitchableEvent : public LinePiece, public q::SignalSystem::SignalDispatcher {
public:
    // LinePiece is the first base and is therefore built before SignalDispatcher, so the pointer
    // handed over already refers to a constructed piece. Swapping the bases would break that.
    LineSwitchableEvent(float x, float y) : LinePiece(ObjectType::Event, x, y), SignalDispatcher(this) {}
};

// The smallest concrete value source: it computes and saves nothing, which leaves its target list
// and the lines that go with the targets as the things under test.
class LineValueSource : public q::SignalSystem::ValueSource {
public:
    LineValueSource() : ValueSource(0) {}
    void computeValue() override {}

protected:
    int32_t writeKindFields(ByteBuffer&, const q::SaveMap&) const override { return 0; }
    int32_t readKindFields(int32_t, ByteBuffer&, const q::ObjectTable&) override { return 0; }
};

// Gives each test an editor world with its own property definitions and an installed line
// registry. Tests place pieces with add(), join them with link() and move the pulse clock on by
// hand with run(), so no frame passes unless a test asks for it.
class EditorPropertyLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The definitions are loaded before any line exists, because a line takes its colour and
        // bows from its property when it is created.
        data.emplace();
        data->write("object_properties.xml", kProperties);
        ASSERT_TRUE(data->load()) << GameData::instance()->loadError();
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        // Without the editor flag createForProperty returns null, and link() would have nothing to
        // give back.
        world->m_editor = true;
        registry = EditorPropertyLineRegistry::install(*world);
        ASSERT_NE(registry, nullptr);
    }
    void TearDown() override {
        // The world goes first, while the hooks and the property data are still in place for
        // whatever its destruction sets off. The hooks are static, so leaving them installed would
        // carry them into the next test.
        world.reset();
        EditorPropertyLineRegistry::uninstallHooks();
        data.reset();
    }

    // The piece passes to the world and no test deletes it directly; tests that want it gone call
    // removeObject. The layer matters only to tests about lines between layers.
    LinePiece* add(int32_t type, float x, float y, int32_t layer = 0) {
        auto* piece = new LinePiece(type, x, y, layer);
        world->addObject(piece, true, false);
        return piece;
    }
    EditorPropertyLine* link(q::GameObject* source, q::GameObject* target, int32_t property = kTypeZero) {
        EditorPropertyLine* line =
            EditorPropertyLine::createForProperty(world.get(), source, target, property);
        // No frame is drawn here, so the line is marked as on screen by hand. A pulse starts only
        // on such lines, and the chain tests would otherwise see none. The pointer may be null,
        // which callers get back unchanged.
        if (line) {
            line->line()->onScreen = true;
        }
        return line;
    }
    // Frames of the given length until the clock has run that long.
    void run(float seconds, float dt = 0.5f) {
        // With the default step of 0.5, which a float holds exactly, run(3.5f) makes seven updates
        // and lands exactly on the mark. A length that is no multiple of dt runs past it: 1.2
        // seconds would make three updates, 1.5 seconds in all.
        for (float t = 0.0f; t < seconds; t += dt) {
            registry->update(dt);
        }
    }

    std::optional<GameDataFolder> data;
    // The world keeps a pointer to the renderer, so it is declared ahead of the world and is
    // destroyed after it.
    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
    EditorPropertyLineRegistry* registry = nullptr;
};

TEST_F(EditorPropertyLineTest, ColourFollowsTheSourcePropertysLineType) {
    struct Case {
        int32_t property;
        std::array<float, 4> color;
    } cases[] = {
        {kTypeZero, {0.05f, 0.67f, 1.0f, 1.0f}},
        {kTypeOne, {0.83f, 0.2f, 0.0f, 0.87f}},
        {kTypeTwo, {0.0f, 0.69f, 0.0f, 0.31f}},
        {kNoType, {0.05f, 0.67f, 1.0f, 1.0f}},
        {EditorPropertyLine::kNoProperty, {0.05f, 0.67f, 1.0f, 1.0f}},
    };
    LinePiece* a = add(ObjectType::Trigger, 0.0f, 0.0f);
    LinePiece* b = add(ObjectType::Obstacle, 3.0f, 1.0f);
    // The last two cases cover the fallback: a property without a line type and a line without a
    // property both take the colour of line type 0.
    for (const Case& c : cases) {
        EditorPropertyLine* line = link(a, b, c.property);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->line()->color, c.color) << "property " << c.property;
    }
}

TEST_F(EditorPropertyLineTest, AnInputOverrideTurnsTheBowsAndTheFlow) {
    LinePiece* a = add(ObjectType::Trigger, 0.0f, 0.0f);
    LinePiece* b = add(ObjectType::Event, 4.0f, 2.0f);
    EditorPropertyLine* plain = link(a, b, kTypeOne);
    EditorPropertyLine* turned = link(a, b, kOverride);
    // A plain line leaves its start to the right (+1) and reaches its end from the left (-1). The
    // override mirrors both signs and reverses the flow, while source and target stay as they were
    // given; only flowOrigin and flowDestination swap.
    EXPECT_EQ(plain->line()->startBow, 1.0f);
    EXPECT_EQ(plain->line()->endBow, -1.0f);
    EXPECT_FALSE(plain->line()->reversed);
    EXPECT_EQ(turned->line()->startBow, -1.0f);
    EXPECT_EQ(turned->line()->endBow, 1.0f);
    EXPECT_TRUE(turned->line()->reversed);
    EXPECT_EQ(turned->flowOrigin(), b);
    EXPECT_EQ(turned->flowDestination(), a);

    // The pulse leaves from the target's end and runs to the source's.
    turned->line()->rebuildIfNeeded();
    // The curve had to be rebuilt first, because the pulse takes its position from the curve's
    // points.
    turned->startPulse();
    EXPECT_EQ(turned->line()->pulsePosition.x, turned->line()->end.x);
    EXPECT_EQ(turned->line()->pulsePosition.y, turned->line()->end.y);
    turned->finishPulse();
    EXPECT_EQ(turned->line()->pulsePosition.x, turned->line()->start.x);
    EXPECT_EQ(turned->line()->pulsePosition.y, turned->line()->start.y);
}

TEST_F(EditorPropertyLineTest, EndsOfObjectsThatDoNotTurnSitBesideTheirDisplay) {
    struct Case {
        const char* name;
        bool turns;
        bool display;
        float startX;
        float endX;
    } cases[] = {
        // 0.4 × the 50-point wide display, bowed out at the start (+1) and in at the end (-1).
        {"fixed with a display", false, true, 64.0f + 20.0f, 256.0f - 20.0f},
        {"turning", true, true, 64.0f, 256.0f},
        {"fixed without a display", false, false, 64.0f, 256.0f},
    };
    for (const Case& c : cases) {
        LinePiece* a = add(ObjectType::Event, 1.0f, 1.0f);
        LinePiece* b = add(ObjectType::Event, 4.0f, 1.0f);
        // Both ends get the same settings, so one line checks both offsets. World positions become
        // points at 64 to the unit: x = 1 gives 64 and x = 4 gives 256. With the offset of 20 the
        // ends land at 84 and 236.
        for (LinePiece* piece : {a, b}) {
            piece->turns = c.turns;
            if (c.display) {
                engine::Sprite* sprite = engine::Sprite::create();
                sprite->setContentSize(engine::Size(50.0f, 30.0f));
                piece->setSprite(sprite);
            }
        }
        EditorPropertyLine* line = link(a, b);
        EXPECT_FLOAT_EQ(line->line()->start.x, c.startX) << c.name;
        EXPECT_FLOAT_EQ(line->line()->end.x, c.endX) << c.name;
        // The offset is sideways only, so y stays at 1 × 64 in all three cases.
        EXPECT_FLOAT_EQ(line->line()->start.y, 64.0f) << c.name;
    }
}

TEST_F(EditorPropertyLineTest, TheCurveIsRebuiltOnlyWhenMarkedOrWhenAnEndMoved) {
    LinePiece* a = add(ObjectType::Trigger, 1.0f, 1.0f);
    LinePiece* b = add(ObjectType::Obstacle, 5.0f, 3.0f);
    EditorPropertyLine* line = link(a, b);
    Line* curve = line->line();
    // The call both reports and clears the mark: the first one rebuilds, and the second has
    // nothing left to do. The later checks depend on this, as each starts from a curve that is up
    // to date.
    EXPECT_TRUE(curve->rebuildIfNeeded()) << "new lines are dirty";
    EXPECT_FALSE(curve->rebuildIfNeeded());
    registry->updateAllLines();
    EXPECT_FALSE(curve->rebuildIfNeeded()) << "ends refreshed in place";

    registry->resetPulses();
    registry->updateAllLines();
    EXPECT_FALSE(curve->rebuildIfNeeded()) << "resetting the pulses alone redraws nothing";

    // The smallest move of an end counts.
    b->moveTo(std::nextafter(5.0f, 6.0f), 3.0f);
    // The step from 5 to the next float is about 0.0000005. Scaling by 64 is a power of two and
    // loses nothing, so the end still differs in its last bit. The comparison of old and new ends
    // must therefore be exact; a tolerance would miss this move.
    registry->updateAllLines();
    EXPECT_TRUE(curve->rebuildIfNeeded());

    // The end bow is already -1 from the creation of the line, so the setter has to compare before
    // it marks the curve.
    curve->setEndBow(-1.0f);
    EXPECT_FALSE(curve->rebuildIfNeeded()) << "an unchanged bow";
    curve->setEndBow(1.0f);
    EXPECT_TRUE(curve->rebuildIfNeeded());
}

TEST_F(EditorPropertyLineTest, TheBowIsBetween60And260PointsWide) {
    struct Case {
        const char* name;
        float targetX;
        float targetY;
        float bow;
    } cases[] = {
        {"far apart", 20.0f, 1.0f, 260.0f},
        {"between", 3.0f, 1.0f, 128.0f},
        {"one above the other", 1.0f, 5.0f, 60.0f},
    };
    Line* upright = nullptr;
    // The width follows the horizontal gap alone. From x = 1 to 20 it is 19 × 64 = 1216 points,
    // cut to 260; from 1 to 3 it is 128 and stays; with equal x it is 0 and is raised to 60,
    // although the ends are 256 points apart vertically.
    for (const Case& c : cases) {
        LinePiece* a = add(ObjectType::Trigger, 1.0f, 1.0f);
        LinePiece* b = add(ObjectType::Obstacle, c.targetX, c.targetY);
        Line* curve = link(a, b)->line();
        curve->rebuildIfNeeded();
        // Keeps the curve of the last case for the check after the loop, so the upright case must
        // stay last. That check uses point 3 because the two bows pull to opposite sides and the
        // curve crosses the vertical again half way, at point 5.
        upright = curve;
        EXPECT_FLOAT_EQ(curve->startControl.x - curve->start.x, c.bow) << c.name;
        EXPECT_FLOAT_EQ(curve->endControl.x - curve->end.x, -c.bow) << c.name;
        EXPECT_EQ(curve->curvePoints.front().x, curve->start.x);
        EXPECT_EQ(curve->curvePoints.back().y, curve->end.y);
    }
    // Ends one above the other still give a curve: its middle leaves their vertical.
    EXPECT_GT(std::fabs(upright->curvePoints[3].x - upright->start.x), 10.0f);
}

// X (a trigger) flows into Y (a filter: neither a pulse source nor passive), Y into Z (an obstacle).
class PulseChainTest : public EditorPropertyLineTest {
protected:
    void SetUp() override {
        // The base set-up comes first, since add() needs the world it creates.
        EditorPropertyLineTest::SetUp();
        x = add(ObjectType::Trigger, 0.0f, 0.0f);
        y = add(ObjectType::Filter, 3.0f, 0.0f);
        z = add(ObjectType::Obstacle, 6.0f, 0.0f);
    }
    // The order matters to the registry: when yz comes first it has no line leading into it, and
    // it must stop being a root once xy arrives. Both orders have to end in the same chain.
    void linkChain(bool firstLinkFirst) {
        if (firstLinkFirst) {
            xy = link(x, y);
            yz = link(y, z);
        } else {
            yz = link(y, z);
            xy = link(x, y);
        }
    }
    LinePiece* x = nullptr;
    LinePiece* y = nullptr;
    LinePiece* z = nullptr;
    // These pointers are not reset when lines are cleared or removed, so linkChain() has to run
    // again before they are used.
    EditorPropertyLine* xy = nullptr;
    EditorPropertyLine* yz = nullptr;
};

TEST_F(PulseChainTest, EitherOrderGivesOneRootAndOneSuccessor) {
    for (bool firstLinkFirst : {true, false}) {
        // Drops the lines of the previous round; otherwise the exact set comparisons below would
        // also meet the old pair.
        registry->clear();
        linkChain(firstLinkFirst);
        EXPECT_EQ(registry->rootLines, EditorPropertyLineRegistry::LineSet{xy}) << firstLinkFirst;
        EXPECT_EQ(xy->successors, EditorPropertyLineRegistry::LineSet{yz}) << firstLinkFirst;
        EXPECT_TRUE(yz->successors.empty()) << firstLinkFirst;
    }
}

TEST_F(PulseChainTest, AWaveEveryFourSecondsCrossesEachLineInOneSecond) {
    linkChain(true);
    xy->line()->rebuildIfNeeded();
    // Seven frames bring the clock to 3.5 seconds, one frame short of the first wave.
    run(3.5f);
    EXPECT_FALSE(xy->line()->pulseRunning);
    run(0.5f); // t = 4: the wave starts and its first frame counts
    EXPECT_TRUE(xy->line()->pulseRunning);
    EXPECT_FALSE(yz->line()->pulseRunning);
    // The frame that starts the wave also moves the pulse by its 0.5 seconds, half of the
    // one-second crossing. That is point 5, the middle of the curve.
    EXPECT_FLOAT_EQ(xy->line()->pulsePosition.x, xy->line()->curvePoints[5].x) << "half way";
    EXPECT_FLOAT_EQ(xy->line()->pulsePosition.y, xy->line()->curvePoints[5].y);
    run(0.5f); // t = 4.5: at the end, still running
    // Elapsed time is now exactly 1.0. A pulse ends only when it goes beyond one second, so it is
    // drawn once at the very end before it passes on.
    EXPECT_TRUE(xy->line()->pulseRunning);
    EXPECT_EQ(xy->line()->pulsePosition.x, xy->line()->end.x);
    run(0.5f); // t = 5
    EXPECT_FALSE(xy->line()->pulseRunning);
    EXPECT_TRUE(yz->line()->pulseRunning);
    EXPECT_EQ(yz->pulseElapsed, 0.0f) << "a pulse handed on starts with the next frame";
    // The second pulse began at 0 in the frame of t = 5, so it reaches 0.5, 1.0 and then 1.5
    // seconds, and the third frame ends it.
    run(1.5f); // t = 6.5
    EXPECT_FALSE(yz->line()->pulseRunning);
    run(1.5f); // t = 8: the next wave
    EXPECT_TRUE(xy->line()->pulseRunning);
}

TEST_F(PulseChainTest, PulsesStartOnlyOnLinesOnScreen) {
    linkChain(true);
    xy->line()->onScreen = false;
    // The first wave is due at t = 4 and finds the line off screen. It is skipped rather than kept
    // waiting: the line goes on screen right after, yet the pulse asserted below belongs to the
    // wave at t = 8.
    run(4.0f);
    EXPECT_FALSE(xy->line()->pulseRunning) << "off screen when the wave starts";
    xy->line()->onScreen = true;
    yz->line()->onScreen = false;
    run(4.0f);
    EXPECT_TRUE(xy->line()->pulseRunning);
    // Elapsed time goes from 0.5 to 1.0 and 1.5, so xy ends here and tries to hand on to yz.
    run(1.0f);
    EXPECT_FALSE(xy->line()->pulseRunning);
    EXPECT_FALSE(yz->line()->pulseRunning) << "the successor is off screen";
}

TEST_F(PulseChainTest, ALongFrameFinishesThePulseAtOnce) {
    linkChain(true);
    run(4.0f);
    ASSERT_TRUE(xy->line()->pulseRunning);
    // Elapsed time becomes 0.5 + 3.0 = 3.5 seconds. The surplus is not passed on, so yz is only
    // starting, not finished as well. Three seconds also keep the clock at t = 7, before the next
    // wave at t = 8 could restart xy.
    registry->update(3.0f);
    EXPECT_FALSE(xy->line()->pulseRunning);
    EXPECT_TRUE(yz->line()->pulseRunning);
}

TEST_F(PulseChainTest, RemovingTheFirstLineMakesTheSecondARoot) {
    linkChain(true);
    registry->removeLine(x, y, kTypeZero);
    // A root is a line with no other leading into it. It need not begin at a pulse source: yz
    // starts at a filter and becomes a root all the same.
    EXPECT_EQ(registry->rootLines, EditorPropertyLineRegistry::LineSet{yz});
    EXPECT_EQ(registry->allLines, EditorPropertyLineRegistry::LineSet{yz});
    // The last line of an object takes its key along, so the lookup gives null instead of an empty
    // set.
    EXPECT_EQ(registry->linesOf(x), nullptr);
    registry->removeLine(y, z, kTypeOne);
    EXPECT_EQ(registry->allLines.size(), 1u) << "another property: no such line";
}

TEST_F(PulseChainTest, RemovingTheMiddleObjectTakesBothLinesAndItsKeys) {
    for (bool firstLinkFirst : {true, false}) {
        linkChain(firstLinkFirst);
        // The filter is the target of xy and the source of yz, so the lines must be found from
        // either end. All four containers have to be emptied, or they would keep pointers to lines
        // that have left.
        world->removeObject(y, true);
        EXPECT_TRUE(registry->allLines.empty()) << firstLinkFirst;
        EXPECT_TRUE(registry->rootLines.empty()) << firstLinkFirst;
        EXPECT_TRUE(registry->linesByObject.empty()) << firstLinkFirst;
        EXPECT_TRUE(registry->rootLinesByOrigin.empty()) << firstLinkFirst;
        // Lines are world objects themselves, so an empty registry does not yet prove that they
        // are gone from the world.
        for (q::GameObject* object : world->m_allObjects) {
            EXPECT_NE(object->typeId(), ObjectType::PropertyLine) << "the lines left the world";
        }
        // The next round needs a new filter, as the old one left the world with its lines. The
        // trigger and the obstacle stay.
        y = add(ObjectType::Filter, 3.0f, 0.0f);
    }
}

TEST_F(PulseChainTest, PulseSourcesAndPassiveObjects) {
    auto* disabled = new LineSwitchableEvent(9.0f, 0.0f);
    // A disabled event is no pulse source, but it does not become passive either; the two answers
    // are not opposites, as the filter shows too.
    disabled->enabled = false;
    world->addObject(disabled, true, false);
    auto* enabled = new LineSwitchableEvent(9.0f, 3.0f);
    world->addObject(enabled, true, false);
    struct Case {
        const char* name;
        const q::GameObject* object;
        bool source;
        bool passive;
    } cases[] = {
        {"trigger", x, true, false},
        {"filter", y, false, false},
        {"obstacle", z, false, true},
        {"enabled event", enabled, true, false},
        {"disabled event", disabled, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EditorPropertyLineRegistry::isPulseSource(c.object), c.source) << c.name;
        EXPECT_EQ(EditorPropertyLineRegistry::isPassive(c.object), c.passive) << c.name;
    }
    // Nothing flows on from an obstacle.
    EditorPropertyLine* fromObstacle = link(z, y);
    EXPECT_FALSE(EditorPropertyLineRegistry::canPropagate(fromObstacle));
}

TEST_F(EditorPropertyLineTest, NoLinesOutsideTheEditor) {
    LinePiece* a = add(ObjectType::Trigger, 0.0f, 0.0f);
    LinePiece* b = add(ObjectType::Obstacle, 2.0f, 0.0f);
    world->m_editor = false;
    // Lines can be asked for directly or through ConnectionLines, as the game's logic does, and
    // both ways must refuse. The flag is read at each call: it is switched here long after the
    // registry was installed.
    EXPECT_EQ(EditorPropertyLine::createForProperty(world.get(), a, b, kTypeZero), nullptr);
    q::SignalSystem::ConnectionLines::createForProperty(a, b, kTypeZero);
    EXPECT_TRUE(registry->allLines.empty());
    world->m_editor = true;
    link(a, b);
    world->m_editor = false;
    // Removal is ignored outside the editor as well, so the line made a moment earlier is still
    // there.
    q::SignalSystem::ConnectionLines::removeLine(a, b, kTypeZero);
    EXPECT_EQ(registry->allLines.size(), 1u);
}

TEST_F(EditorPropertyLineTest, ALinkDroppedTheOtherWayRoundTakesItsLine) {
    // A value source draws its target's line from the target, but names itself first when it
    // lets the target go.
    auto* source = new LineValueSource();
    world->addObject(source, true, false);
    LinePiece* obstacle = add(ObjectType::Obstacle, 2.0f, 0.0f);
    source->addTarget(obstacle, kTypeTwo, false, true);
    ASSERT_EQ(registry->allLines.size(), 1u);
    EditorPropertyLine* line = *registry->allLines.begin();
    EXPECT_EQ(line->source, obstacle);
    EXPECT_EQ(line->target, source);
    // This names the pair as source and obstacle, while the line is stored from obstacle to
    // source. Looking for that one order alone would leave the line behind.
    source->removeTarget(obstacle, kTypeTwo, true);
    EXPECT_TRUE(registry->allLines.empty());
}

TEST_F(EditorPropertyLineTest, DeletingALineDropsTheLinkItShows) {
    auto* source = new LineValueSource();
    world->addObject(source, true, false);
    LinePiece* obstacle = add(ObjectType::Obstacle, 2.0f, 0.0f);
    source->addTarget(obstacle, kTypeTwo, false, true);
    ASSERT_EQ(registry->allLines.size(), 1u);
    // The pointer is copied out of the set before the call starts, so the set may lose the element
    // during the removal.
    world->removeObject(*registry->allLines.begin(), true);
    EXPECT_TRUE(registry->allLines.empty());
    EXPECT_TRUE(registry->linesByObject.empty());
    // Link and line go together in both directions: dropping the link takes the line, and deleting
    // the line, as here, empties the source's target list.
    EXPECT_TRUE(source->targets.empty());
}

TEST_F(EditorPropertyLineTest, AHiddenEndHidesTheLine) {
    LinePiece* a = add(ObjectType::Trigger, 0.0f, 0.0f);
    LinePiece* b = add(ObjectType::Obstacle, 2.0f, 0.0f);
    EditorPropertyLine* line = link(a, b);
    world->applyVisibilityMask(16);
    EXPECT_TRUE(line->isVisible());
    world->applyVisibilityMask(0);
    EXPECT_FALSE(line->isVisible());
    // The mask goes back to 16, with which the line was shown before, so the hidden end is the
    // only thing left that can hide it.
    b->shown = false;
    world->applyVisibilityMask(16);
    EXPECT_FALSE(line->isVisible());
}

TEST_F(EditorPropertyLineTest, LinesAreNeverSaved) {
    LinePiece* a = add(ObjectType::Trigger, 0.0f, 0.0f);
    LinePiece* b = add(ObjectType::Obstacle, 2.0f, 0.0f);
    // The line is built directly and added with the last flag set, unlike the pieces, which pass
    // false. It must still be left out of the save list, which keeps the pieces in the order they
    // were added.
    auto* line = new EditorPropertyLine(world.get(), a, kTypeZero, b, EditorPropertyLine::kNoProperty);
    world->addObject(line, true, true);
    EXPECT_EQ(levelObjectsToSave(*world), (std::vector<q::GameObject*>{a, b}));
}

TEST_F(EditorPropertyLineTest, ClearingTheLevelTakesEveryLineAndRestartsTheClock) {
    LinePiece* a = add(ObjectType::Trigger, 0.0f, 0.0f);
    LinePiece* b = add(ObjectType::Filter, 2.0f, 0.0f, 1);
    link(a, b);
    EXPECT_EQ(registry->crossLayerLines.size(), 1u);
    // Runs the countdown from 4 to 2.5 seconds, so that the 4.0 expected after the clearing proves
    // a reset and not just an untouched timer.
    registry->update(1.5f);
    world->clearObjects(true);
    EXPECT_TRUE(registry->allLines.empty());
    EXPECT_TRUE(registry->crossLayerLines.empty());
    EXPECT_TRUE(registry->linesByObject.empty());
    EXPECT_EQ(registry->pulseTimer, 4.0f);
}

// The selected object's lines at its connection buttons: input at (-1, 0), output at (+1, 0).
TEST_F(EditorPropertyLineTest, ASelectedObjectsLinesGoToItsConnectionButtons) {
    LinePiece* selected = add(ObjectType::Event, 0.0f, 0.0f);
    LinePiece* other = add(ObjectType::Trigger, 5.0f, 5.0f);
    struct Case {
        const char* name;
        bool selectedIsSource;
        int32_t property;
        bool atStart;
        float x;
        float bow;
        bool input;
    } cases[] = {
        {"out of the object", true, kTypeZero, true, 64.0f, 1.0f, false},
        {"out of the object, overriding an input", true, kOverride, true, -64.0f, -1.0f, true},
        {"into the object", false, kTypeZero, false, -64.0f, -1.0f, true},
        {"into the object, overriding an input", false, kOverride, false, 64.0f, 1.0f, false},
    };
    // The side follows the flow, not the line's direction. A line out of the object goes to the
    // output at 1 × 64 = 64 with bow +1; if it overrides an input it goes to -64 with bow -1.
    // Lines into the object are the mirror image. Only the end at the selected object is checked.
    for (const Case& c : cases) {
        // One line at a time, because the two flags sum up all lines of the object and a leftover
        // one would set the other flag.
        registry->clear();
        EditorPropertyLine* line =
            c.selectedIsSource ? link(selected, other, c.property) : link(other, selected, c.property);
        line->line()->rebuildIfNeeded();
        bool input = false;
        bool output = false;
        ASSERT_TRUE(ObjectGroupSelection::connectionHooks.routeLines);
        ObjectGroupSelection::connectionHooks.routeLines(selected, engine::Point(-1.0f, 0.0f),
                                                         engine::Point(1.0f, 0.0f), &input, &output);
        const engine::Point& end = c.atStart ? line->line()->start : line->line()->end;
        EXPECT_EQ(end.x, c.x) << c.name;
        EXPECT_EQ(end.y, 0.0f) << c.name;
        EXPECT_EQ(c.atStart ? line->line()->startBow : line->line()->endBow, c.bow) << c.name;
        EXPECT_EQ(input, c.input) << c.name;
        EXPECT_EQ(output, !c.input) << c.name;
    }
    // Both start as true, so the last check passes only if the hook itself writes false for an
    // object without lines.
    bool input = true;
    bool output = true;
    ObjectGroupSelection::connectionHooks.routeLines(other, engine::Point(), engine::Point(), &input,
                                                     &output);
    registry->clear();
    ObjectGroupSelection::connectionHooks.routeLines(other, engine::Point(), engine::Point(), &input,
                                                     &output);
    EXPECT_FALSE(input || output) << "no lines, no connections";
}

} // namespace linetest

namespace linetest {

// Connection buttons go with an object that has a property drawn as a line in its present state: of
// this file's properties a magnet has one (200, 201, 202 and 204 have a line type), a plain obstacle
// none.
TEST_F(EditorPropertyLineTest, ConnectionButtonsGoWithAPropertyDrawnAsALine) {
    ASSERT_TRUE(ObjectGroupSelection::connectionHooks.hasConnections);
    // No line exists at this point: the answer comes from the object's property definitions, not
    // from lines already drawn.
    EXPECT_TRUE(ObjectGroupSelection::connectionHooks.hasConnections(add(ObjectType::Magnet, 0.0f, 0.0f)));
    EXPECT_FALSE(ObjectGroupSelection::connectionHooks.hasConnections(add(ObjectType::Obstacle, 0.0f, 0.0f)));
    // The hook is empty afterwards, so callers have to test it before calling. TearDown uninstalls
    // a second time, which must do no harm.
    EditorPropertyLineRegistry::uninstallHooks();
    EXPECT_FALSE(ObjectGroupSelection::connectionHooks.hasConnections);
}

} // namespace linetest
