// Moving, turning, mirroring, re-ordering, snapping and scaling the selection over the transform
// level (tests/fixtures/editor/transform.dat): the border markers at 0 and 50, checkpoints at 5
// (start), 20 and 40 (end) with the end point at 40, a stone slab at (12, 0.25) with power-ups 0.25 m
// and 0.35 m above it, and a hinge that holds the neutral avatar on one side.
#include "editor/tools/ObjectGroupSelection.h"
#include "engine/core/files/FileUtils.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/objects/obstacles/ObstacleDefinition.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/physics/ShapeCache.h"
#include "game/world/sim/GameRegistration.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameData.h"

#include "tests/support/SampleDawnDefinitions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// These tests load one level into an editor world, apply an editing operation to a selection of
// its objects, and compare positions, angles, scales and draw order with values worked out from
// the state before. The fixture sorts the loaded objects into named pointers, and the tests choose
// members through them. Expected values follow from the level's extents, the gap kept between
// checkpoints and each object's own scale range. Several tests run a table of cases on one world,
// so they put the objects back, or rely on a refused operation leaving them alone, before the next
// case.
constexpr float kPi = 3.14159265f;

// Holds one loaded level per test, since gtest builds a new fixture object for each TEST_F. The
// object pointers are borrowed from the world and are valid only until TearDown destroys it.
class SelectionTransformsTest : public ::testing::Test {
protected:
    // The order matters: definitions first, then the world, then the level bytes, and the
    // selection last because it takes the finished world. A failed ASSERT here makes gtest skip
    // the test body but still run TearDown, which copes because resetting an empty unique_ptr does
    // nothing.
    void SetUp() override {
        ASSERT_TRUE(loadSampleDawnDefinitions(std::string(QUILLOW_SAMPLE_DATA)));

        std::ifstream in(std::string(QUILLOW_FIXTURES) + "/editor/transform.dat", std::ios::binary);
        const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // A file that cannot be opened yields an empty vector rather than an error, so this check
        // is what reports a missing level.
        ASSERT_FALSE(file.empty());
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->m_editor = true;
        world->setupSinglePlayer(0);
        ByteBuffer bytes(file.data(), file.size());
        ASSERT_EQ(world->m_level->load(bytes, false), 0);
        // The extents are set after the load so that the tests know them whatever the level holds.
        // The slab at x = 12 can therefore move 60 - 12 = 48 to the right and 12 + 10 = 22 to the
        // left.
        world->m_level->startExtent = -10.0f;
        world->m_level->endExtent = 60.0f;
        // Picks out the objects by type. Were there several of one type, the last would win, while
        // the two items are told apart by lying left or right of x = 12, the slab's position.
        for (q::GameObject* object : world->m_levelObjects) {
            const int32_t type = object->typeId();
            if (type == q::ObjectType::Obstacle) {
                slab = object;
            } else if (type == q::ObjectType::Item) {
                (object->position().x < 12.0f ? nearItem : farItem) = object;
            } else if (type == q::ObjectType::Joint) {
                hinge = object;
            } else if (type == q::ObjectType::Avatar) {
                avatar = object;
            } else if (type == q::ObjectType::Checkpoint) {
                checkpoints.push_back(object);
            }
        }
        // Checks every pointer the tests dereference, so that a changed level fails here with a
        // clear message instead of crashing in a test.
        ASSERT_TRUE(slab && nearItem && farItem && hinge && avatar && world->checkpoints().endPoint());
        ASSERT_EQ(checkpoints.size(), 3u);
        selection = std::make_unique<ObjectGroupSelection>(nullptr, world.get());
    }
    // Tears down in the reverse order of SetUp: the selection holds a raw pointer to the world, so
    // it goes first, and the definitions are unloaded only once no world is left.
    void TearDown() override {
        selection.reset();
        world.reset();
        unloadSampleDawnDefinitions();
    }

    // Starts from an empty selection and adds the objects in the order given. That order counts
    // for the draw order test, where the first member decides the result.
    void select(std::initializer_list<q::GameObject*> objects) {
        selection->deselectAll();
        for (q::GameObject* object : objects) {
            selection->addObject(object);
        }
    }
    // Finds a loaded checkpoint by its role, or returns null if there is none. The cast is sound
    // because SetUp puts only objects of the Checkpoint type into the list.
    q::GameObject* checkpoint(int32_t role) const {
        for (q::GameObject* object : checkpoints) {
            if (static_cast<q::Checkpoint*>(object)->role == role) {
                return object;
            }
        }
        return nullptr;
    }
    // A pine crate placed where the test wants it.
    q::GameObject* addCrate(float x, float y) {
        // The obstacle is built against World::instance(), so a world must already exist, which
        // SetUp ensures. The world is handed the object and the caller keeps a plain pointer to
        // it.
        auto* crate = new q::Obstacle(World::instance(), 2, q::Position{x, y, 0.0f});
        crate->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
        world->addObject(crate, true, true);
        return crate;
    }

    // Declared before the world, which keeps a pointer to it: members are destroyed in reverse
    // order, so the renderer outlives the world.
    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
    std::unique_ptr<ObjectGroupSelection> selection;
    q::GameObject* slab = nullptr;
    q::GameObject* nearItem = nullptr;
    q::GameObject* farItem = nullptr;
    q::GameObject* hinge = nullptr;
    q::GameObject* avatar = nullptr;
    std::vector<q::GameObject*> checkpoints;
};

// Feeds single offsets to constrainMove and checks how much of each is allowed. Checkpoints stay
// between the borders at 0 and 50 and keep 0.01 m from their neighbours, while the obstacle is
// held by the wider level extents.
TEST_F(SelectionTransformsTest, ConstrainMoveKeepsTheAreaAndTheCheckpointOrder) {
    q::GameObject* endPoint = world->checkpoints().endPoint();
    // The expected offsets are limit minus start position. The end point at 40 may go 50 - 40 = 10
    // right, or 20.01 - 40 = -19.99 left, where the middle checkpoint stops it before the border
    // does. The slab at y = 0.25 gets 17.25 up and -7.75 down, which puts the vertical limits at
    // 17.5 and -7.5.
    struct Case {
        const char* name;
        q::GameObject* object;
        q::Position offset;
        q::Position expected;
    } cases[] = {
        {"end point past the right border", endPoint, {20.0f, 0.0f}, {10.0f, 0.0f}},
        {"end point onto the right border", endPoint, {10.0f, 0.0f}, {10.0f, 0.0f}},
        {"end point before the second-to-last checkpoint", endPoint, {-30.0f, 0.0f}, {-19.99f, 0.0f}},
        {"end point past the left border", endPoint, {-45.0f, 0.0f}, {-19.99f, 0.0f}},
        {"end point within its room", endPoint, {5.0f, -1.0f}, {5.0f, -1.0f}},
        {"start checkpoint past the left border",
         checkpoint(q::Checkpoint::Start),
         {-7.0f, 0.0f},
         {-5.0f, 0.0f}},
        {"start checkpoint to the right", checkpoint(q::Checkpoint::Start), {3.0f, 0.0f}, {3.0f, 0.0f}},
        {"end checkpoint past the right border",
         checkpoint(q::Checkpoint::End),
         {15.0f, 0.0f},
         {10.0f, 0.0f}},
        {"end checkpoint before the middle one",
         checkpoint(q::Checkpoint::End),
         {-25.0f, 0.0f},
         {-19.99f, 0.0f}},
        {"middle checkpoint past the end point",
         checkpoint(q::Checkpoint::Middle),
         {25.0f, 0.0f},
         {19.99f, 0.0f}},
        {"middle checkpoint to the left", checkpoint(q::Checkpoint::Middle), {-10.0f, 0.0f}, {-10.0f, 0.0f}},
        {"obstacle past the level's end", slab, {100.0f, 0.0f}, {48.0f, 0.0f}},
        {"obstacle before the level's start", slab, {-100.0f, 0.0f}, {-22.0f, 0.0f}},
        {"obstacle above the ceiling", slab, {0.0f, 20.0f}, {0.0f, 17.25f}},
        {"obstacle below the floor", slab, {1.0f, -10.0f}, {1.0f, -7.75f}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.object, nullptr) << c.name;
        // constrainMove changes the offset in place, so each case passes a copy and the table
        // keeps the requested value. Only the offset is adjusted, so the object still stands at
        // its starting place for the next case.
        q::Position offset = c.offset;
        selection->constrainMove(c.object, offset);
        EXPECT_NEAR(offset.x, c.expected.x, 1e-4f) << c.name;
        EXPECT_NEAR(offset.y, c.expected.y, 1e-4f) << c.name;
    }
}

// Asks for far more than the room available, once as a target position and once as an offset. The
// limit found for the rightmost member has to apply to the whole group, or the item would slide on
// relative to the slab.
TEST_F(SelectionTransformsTest, MovesAgainstTheRightEdgeKeepTheMembersTogether) {
    const struct {
        const char* name;
        bool absolute;
    } cases[] = {{"drag", true}, {"nudge", false}};
    for (const auto& c : cases) {
        select({slab, nearItem});
        const q::Position slabBefore = slab->position();
        const q::Position itemBefore = nearItem->position();
        if (c.absolute) {
            selection->moveSelectionTo(q::Position{200.0f, 3.0f, 0.0f});
        } else {
            selection->moveSelectionBy(q::Position{200.0f, 0.0f, 0.0f});
        }
        const q::Position slabAfter = slab->position();
        const q::Position itemAfter = nearItem->position();
        EXPECT_FLOAT_EQ(slabAfter.x, 60.0f) << c.name << ": the rightmost member stops at the edge";
        EXPECT_NEAR(itemAfter.x - slabAfter.x, itemBefore.x - slabBefore.x, 1e-4f) << c.name;
        EXPECT_NEAR(itemAfter.y - slabAfter.y, itemBefore.y - slabBefore.y, 1e-4f) << c.name;
        // Compared exactly, because the placement must be the very position the body ended up at
        // and not a separately computed one.
        EXPECT_EQ(slab->placementPosition().x, slabAfter.x) << c.name << ": the move is the new placement";
        EXPECT_TRUE(selection->hasUncommittedMove()) << c.name;
        // Moves the group back by the slab's own shift, so that the second case starts from the
        // same layout. One offset is enough because the members kept their spacing.
        selection->moveSelectionBy(q::Position{slabBefore.x - slabAfter.x, slabBefore.y - slabAfter.y, 0.0f});
    }
}

// Both drags go through the same limits as constrainMove, but starting from a selection. The first
// ends at the border, 50, and the second starts there, asks for 2 and stops at 20.01, just right
// of the middle checkpoint at 20.
TEST_F(SelectionTransformsTest, DraggingTheEndPointStopsAtTheBorderAndTheLastMiddleCheckpoint) {
    select({world->checkpoints().endPoint()});
    selection->moveSelectionTo(q::Position{70.0f, 5.0f, 0.0f});
    EXPECT_FLOAT_EQ(world->checkpoints().endPoint()->position().x, 50.0f);
    selection->moveSelectionTo(q::Position{2.0f, 5.0f, 0.0f});
    EXPECT_NEAR(world->checkpoints().endPoint()->position().x, 20.01f, 1e-4f);
}

// One member without a valid place refuses the turn for the whole group, so positions and angles
// are compared exactly and no uncommitted move may be reported.
TEST_F(SelectionTransformsTest, RotationIsAllOrNothing) {
    q::GameObject* endPoint = world->checkpoints().endPoint();
    // For the quarter turn the centre is at x = 26, so the slab, 14 m to its left, would swing to
    // 14 m below it, far under the floor at -7.5. The half turn would carry the end point from 40
    // to the far side of the centre, left of the middle checkpoint at 20.
    const struct {
        const char* name;
        std::vector<q::GameObject*> members;
        float angle;
    } refused[] = {
        {"the slab would leave below the floor", {slab, endPoint}, kPi / 2.0f},
        {"the end point would pass the middle checkpoint", {slab, nearItem, endPoint}, kPi},
    };
    for (const auto& c : refused) {
        selection->deselectAll();
        std::vector<q::Position> before;
        std::vector<float> angles;
        for (q::GameObject* member : c.members) {
            selection->addObject(member);
            before.push_back(member->position());
            angles.push_back(member->angle());
        }
        selection->rotateSelection(c.angle);
        for (size_t i = 0; i < c.members.size(); ++i) {
            EXPECT_EQ(c.members[i]->position(), before[i]) << c.name << ", member " << i;
            EXPECT_EQ(c.members[i]->angle(), angles[i]) << c.name << ", member " << i;
        }
        EXPECT_FALSE(selection->hasUncommittedMove()) << c.name;
    }
}

// Position and angle are handled separately: the checkpoint travels round the centre like any
// member but keeps its own angle at 0.
TEST_F(SelectionTransformsTest, ACheckpointTurnsAboutTheCentreWithoutTurningItself) {
    q::GameObject* middle = checkpoint(q::Checkpoint::Middle);
    select({middle, slab});
    const q::Position c = middle->position();
    const q::Position s = slab->position();
    // With two members the centre is their midpoint, here x = (20 + 12) / 2 = 16. The slab, 4 m to
    // the left, ends 4 m below it, which stays above the floor, so this turn is accepted.
    const q::Position pivot{(c.x + s.x) / 2.0f, (c.y + s.y) / 2.0f, 0.0f};
    selection->rotateSelection(kPi / 2.0f);
    // A quarter turn: (dx, dy) becomes (-dy, dx).
    EXPECT_NEAR(middle->position().x, pivot.x - (c.y - pivot.y), 1e-4f);
    EXPECT_NEAR(middle->position().y, pivot.y + (c.x - pivot.x), 1e-4f);
    EXPECT_NEAR(slab->position().x, pivot.x - (s.y - pivot.y), 1e-4f);
    EXPECT_NEAR(slab->position().y, pivot.y + (s.x - pivot.x), 1e-4f);
    EXPECT_EQ(middle->angle(), 0.0f) << "checkpoints cannot turn";
    EXPECT_NEAR(slab->angle(), kPi / 2.0f, 1e-5f);
    EXPECT_TRUE(selection->hasUncommittedMove());
}

// Only the directions of the touches from the handle count, not their distances: one is 100 away
// and the other 50, and the turn is still exactly 90 degrees.
TEST_F(SelectionTransformsTest, RotatingByDragTurnsByTheAngleBetweenTheTouches) {
    select({slab});
    // Without a gizmo the handle stands at (0, 0): from the right of it to above it is a quarter turn.
    selection->rotateByDrag(engine::Point(100.0f, 0.0f), engine::Point(0.0f, 50.0f));
    EXPECT_NEAR(slab->angle(), kPi / 2.0f, 1e-5f);
}

// Mirroring replaces x by 2 * middle - x and leaves y alone. The angle becomes 2π minus the old
// one, so 0 turns into 2π and a second mirroring brings it back to 0.
TEST_F(SelectionTransformsTest, MirroringFlipsAboutTheAverageAndTwiceRestores) {
    select({slab});
    const q::Position slabBefore = slab->position();
    selection->mirrorSelection();
    // The average of a single object is its own position, so there is nothing to flip, and the
    // selection must not report a change.
    EXPECT_EQ(slab->position(), slabBefore) << "a single object that cannot be mirrored stays";
    EXPECT_FALSE(selection->hasUncommittedMove());

    select({slab, nearItem});
    const q::Position itemBefore = nearItem->position();
    const float middle = (slabBefore.x + itemBefore.x) / 2.0f;
    selection->mirrorSelection();
    EXPECT_FLOAT_EQ(slab->position().x, 2.0f * middle - slabBefore.x);
    EXPECT_FLOAT_EQ(nearItem->position().x, 2.0f * middle - itemBefore.x);
    EXPECT_EQ(slab->position().y, slabBefore.y);
    EXPECT_NEAR(slab->angle(), 2.0f * kPi, 1e-5f);
    EXPECT_TRUE(selection->hasUncommittedMove());
    selection->mirrorSelection();
    EXPECT_EQ(slab->position(), slabBefore);
    EXPECT_EQ(nearItem->position(), itemBefore);
    EXPECT_NEAR(slab->angle(), 0.0f, 1e-6f);
}

// The new order is the first member's order plus or minus one, held within 0 to 2, and the others
// take that value whatever they had. First 1 and other 0, raised, gives 2 for both; first 2,
// raised, stays at 2 and still pulls the other up from 0.
TEST_F(SelectionTransformsTest, DrawOrderStaysWithinZeroToTwoAndFollowsTheFirstMember) {
    const struct {
        int32_t first;
        int32_t other;
        bool raise;
        int32_t expected;
    } cases[] = {{2, 0, true, 2}, {0, 2, false, 0}, {1, 0, true, 2}, {1, 2, false, 0}, {0, 0, true, 1}};
    for (const auto& c : cases) {
        select({slab, nearItem});
        slab->setZOrder(c.first);
        nearItem->setZOrder(c.other);
        // Clears the flag that an earlier case has set, so that the check below speaks for this
        // case alone.
        selection->setModified(false);
        c.raise ? selection->raiseDrawOrder() : selection->lowerDrawOrder();
        EXPECT_EQ(slab->zOrder(), c.expected) << c.first << (c.raise ? " raised" : " lowered");
        EXPECT_EQ(nearItem->zOrder(), c.expected) << c.first << (c.raise ? " raised" : " lowered");
        EXPECT_TRUE(selection->hasUncommittedMove());
    }
}

// The two items bracket the snapping range: a gap of 0.25 m is closed, one of 0.35 m leaves the
// item exactly where it was.
TEST_F(SelectionTransformsTest, AnItemCloseToAnObstacleSnapsOntoItsSurface) {
    // With the slab at y = 0.25 this comes to 0.51, the height of the surface on which the item
    // comes to rest.
    const float top = slab->position().y + 0.25f + 0.01f;
    const struct {
        const char* name;
        q::GameObject* item;
        bool snaps;
    } cases[] = {{"0.25 m away", nearItem, true}, {"0.35 m away", farItem, false}};
    for (const auto& c : cases) {
        select({c.item});
        const q::Position before = c.item->position();
        selection->snapToSurface();
        if (c.snaps) {
            // It comes straight down until 0.001 m of it lies inside the slab.
            EXPECT_NEAR(c.item->position().x, before.x, 1e-4f) << c.name;
            EXPECT_NEAR(c.item->position().y, top + c.item->boundingRadius() - 0.001f, 1e-3f) << c.name;
            // The drop is the 0.25 m gap plus the 0.001 m of overlap, which ties the result to the
            // starting height as well as to the slab.
            EXPECT_NEAR(before.y - c.item->position().y, 0.251f, 1e-3f) << c.name;
        } else {
            EXPECT_EQ(c.item->position(), before) << c.name;
        }
    }
}

// The joint takes over the avatar's position itself, hence the exact comparison rather than a
// tolerance.
TEST_F(SelectionTransformsTest, AJointSnapsToTheObjectItHolds) {
    select({hinge});
    selection->snapJoints();
    EXPECT_EQ(hinge->position().x, avatar->position().x);
    EXPECT_EQ(hinge->position().y, avatar->position().y);
}

// Covers two ways of scaling: setSelectionScale gives each member a size within its own range,
// while scaleSelection multiplies the sizes by one common factor and spreads or gathers the
// positions to match.
TEST_F(SelectionTransformsTest, ScalingAbsoluteAndRelative) {
    q::GameObject* crate = addCrate(15.0f, 0.5f);
    // Without a real range between minimum and maximum, the checks against the limits below would
    // prove nothing about the crate.
    ASSERT_GT(crate->maxScale(), crate->minScale());

    // Absolute: clamped per member to its own range; members that cannot scale stay.
    select({slab, nearItem});
    selection->setSelectionScale(50.0f);
    EXPECT_FLOAT_EQ(slab->scale(), slab->maxScale());
    selection->setSelectionScale(0.0f);
    EXPECT_FLOAT_EQ(slab->scale(), slab->minScale());
    EXPECT_FLOAT_EQ(nearItem->scale(), 1.0f);

    // Relative: the neutral slider position keeps everything; the far end brings the most constrained
    // member to its maximum and the others by the same factor, about the average position. The pairs
    // of sizes include ones whose factors come out a rounding step off 1 and off the limit.
    select({slab, crate});
    const q::Position slabHome = slab->position();
    const q::Position crateHome = crate->position();
    // The factor is the smallest ratio of maximum to current size. If both maxima were 1, the
    // sizes 0.5 and 0.8 would allow 2 and 1.25, so 1.25 applies and the sizes become 0.625 and 1.
    const struct {
        float slab;
        float crate;
    } sizes[] = {{0.5f, 0.8f}, {0.55f, 0.65f}, {0.55f, 0.6f}};
    for (const auto& c : sizes) {
        // The previous round moved and resized both members, so they return to their home
        // positions before the new sizes are set. The placement is stored from the body
        // afterwards, so that both describe the same state when scaling starts.
        slab->setPosition(slabHome);
        crate->setPosition(crateHome);
        crate->storePlacementFromBody();
        slab->setScale(c.slab);
        slab->storePlacementFromBody();
        crate->setScale(c.crate);
        crate->storePlacementFromBody();
        selection->setModified(false);
        const q::Position slabBefore = slab->position();
        const q::Position crateBefore = crate->position();
        // The neutral slider value stands for a factor of 1. Sizes and the slab's position are
        // compared exactly, since even a rounding step would count as an edit and mark the
        // selection as modified.
        selection->scaleSelection(selection->neutralScaleSliderValue());
        EXPECT_EQ(slab->scale(), c.slab) << c.slab << "/" << c.crate;
        EXPECT_EQ(crate->scale(), c.crate) << c.slab << "/" << c.crate;
        EXPECT_EQ(slab->position(), slabBefore) << c.slab << "/" << c.crate;
        EXPECT_FALSE(selection->hasUncommittedMove()) << c.slab << "/" << c.crate;

        const float g = std::min(slab->maxScale() / c.slab, crate->maxScale() / c.crate);
        selection->scaleSelection(1.0f);
        EXPECT_NEAR(slab->scale(), c.slab * g, 1e-5f) << c.slab << "/" << c.crate;
        EXPECT_NEAR(crate->scale(), c.crate * g, 1e-5f) << c.slab << "/" << c.crate;
        // Demands exact equality for at least one member, as a size a rounding step short of the
        // limit would pass the tolerance checks above. The two checks that follow rule out the
        // opposite error, a size just over the maximum.
        EXPECT_TRUE(slab->scale() == slab->maxScale() || crate->scale() == crate->maxScale())
            << c.slab << "/" << c.crate << ": the most constrained member reaches its maximum";
        EXPECT_LE(slab->scale(), slab->maxScale());
        EXPECT_LE(crate->scale(), crate->maxScale());
        // Distances from the average grow by the same factor as the sizes. For x = 12 and 15 the
        // average is 13.5, so a factor of 1.25 would put the members at 11.625 and 15.375.
        const float m = (slabBefore.x + crateBefore.x) / 2.0f;
        EXPECT_NEAR(slab->position().x, m + (slabBefore.x - m) * g, 1e-4f) << c.slab << "/" << c.crate;
        EXPECT_NEAR(crate->position().x, m + (crateBefore.x - m) * g, 1e-4f) << c.slab << "/" << c.crate;
        EXPECT_TRUE(selection->hasUncommittedMove()) << c.slab << "/" << c.crate;
    }
}

} // namespace
