/*
 * Checks the layout helpers by building small nodes or plain values, calling one helper and
 * comparing the geometry, flips, scales or child counts that come out with numbers worked out by
 * hand. The scene-graph cases share a fixture that registers the frames of one sheet around an
 * empty texture and puts the global state back afterwards. Camera, bounding circle and physics
 * cases need neither frames nor nodes, so they run as plain tests. Several helpers return an
 * inverted box when there is nothing to measure, and the tests pin those limits too.
 */
#include "tests/support/SceneTestSupport.h"

#include "engine/core/base/PoolManager.h"
#include "engine/core/containers/Array.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/textures/Texture2D.h"
#include "engine/scene/textures/TextureCache.h"
#include "game/world/physics/ShapeCache.h"
#include "services/controllers/ControllerManager.h"
#include "services/layout/MenuBoxNode.h"
#include "services/layout/ScreenLayout.h"
#include "services/layout/WorldRenderControl.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

using engine::Node;
using engine::Point;
using engine::Size;
using engine::Sprite;

namespace {

// The frames of tests/fixtures/layout/pieces.plist: the menu box piece is 40 × 30 points, the
// player frame 20 × 10.
constexpr float kBoxWidth = 40.0f;
constexpr float kBoxHeight = 30.0f;
constexpr float kPlayerFrameWidth = 20.0f;
constexpr float kPlayerFrameHeight = 10.0f;

std::string fixture(const std::string& name) {
    return std::string(QUILLOW_FIXTURES) + "/layout/" + name;
}

// Scene-graph tests over frames of a texture that is never uploaded, so no GL is needed.
class ScreenLayoutTest : public SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        engine::FileUtils::instance()->setSearchPaths({QUILLOW_SAMPLE_DATA});
        // The fixture owns this reference. It is taken before the assertion below, so TearDown has
        // a texture to release even when the sheet fails to load and the test body is skipped.
        texture = new engine::Texture2D();
        engine::Dictionary* sheet = engine::Dictionary::createWithContentsOfFile(fixture("pieces.plist"));
        ASSERT_NE(sheet, nullptr);
        // The same sheet is registered once per prefix, because the tests and helpers look frames
        // up by prefixed names such as "UI Assets/controller-xbox-1.png" and
        // "editor/delete-on.png".
        for (const char* prefix : {"obstacles/", "UI Assets/", "editor/"})
            engine::SpriteFrameCache::instance()->addFramesFromDictionary(sheet, texture, prefix);
        connectedControllerCount = 0;
    }
    void TearDown() override {
        // The badge test installs a callback that captures a local variable by reference. That
        // variable is gone by now, so the callback must not outlive the test.
        setShownAchievementCount(nullptr);
        connectedControllerCount = 0;
        SceneGraphTest::TearDown();
        // The cached frames were built on the texture, so the cache goes first and the fixture
        // gives up its own reference after it.
        engine::SpriteFrameCache::destroyInstance();
        engine::TextureCache::destroyInstance();
        texture->release();
        engine::PoolManager::purge();
        engine::FileUtils::purgeFileUtils();
    }

    static Node* sized(float width, float height) {
        Node* node = Node::create();
        node->setContentSize(Size(width, height));
        return node;
    }
    // Returns the children in child order, or an empty list when the node has no child array. A
    // child that is not a sprite stays in the list as null, so it still counts towards the size
    // and trips the callers' null checks.
    static std::vector<Sprite*> piecesOf(Node* node) {
        std::vector<Sprite*> pieces;
        if (engine::Array* children = node->getChildren()) {
            for (uint32_t i = 0; i < children->count(); ++i)
                pieces.push_back(dynamic_cast<Sprite*>(children->objectAtIndex(i)));
        }
        return pieces;
    }

    engine::Texture2D* texture = nullptr;
};

// The pieces' boxes in their node's own space.
Bounds unitedBoxes(const std::vector<Sprite*>& pieces) {
    // Starts inside out, so the first box replaces all four sides. Without pieces the result stays
    // inverted.
    Bounds all{1e9f, 1e9f, -1e9f, -1e9f};
    for (Sprite* piece : pieces) {
        const engine::Rect box = piece->getBoundingBox();
        all.minX = std::min(all.minX, box.getMinX());
        all.minY = std::min(all.minY, box.getMinY());
        all.maxX = std::max(all.maxX, box.getMaxX());
        all.maxY = std::max(all.maxY, box.getMaxY());
    }
    return all;
}

// The tolerance is absolute. At the 1e7 limits used for empty boxes neighbouring floats are a
// whole unit apart, so there the comparison is in effect exact.
void expectBounds(const Bounds& bounds, float minX, float minY, float maxX, float maxY) {
    EXPECT_NEAR(bounds.minX, minX, 1e-3f);
    EXPECT_NEAR(bounds.minY, minY, 1e-3f);
    EXPECT_NEAR(bounds.maxX, maxX, 1e-3f);
    EXPECT_NEAR(bounds.maxY, maxY, 1e-3f);
}

// Every style puts its mirrored quarters around the node's origin: a whole frame is centred on it,
// a top half hangs below it, a single quarter sits up and left of it. The node is twice as large
// as one piece.
TEST_F(ScreenLayoutTest, MenuBoxStylesMirrorTheirQuartersAroundTheOrigin) {
    // The layout decides how many pieces a box has: four, two or one.
    enum Layout { Whole, TopHalf, Quarter };
    struct Case {
        int32_t style;
        float rotation;
        Layout layout;
        float scaleX;
        float scaleY;
        // Distance of each piece's corner from the centre lines: on both axes for a whole frame,
        // only sideways for a top half.
        float offset;
    };
    const Case cases[] = {
        {0, 90, Whole, 0.8579f, 1.0f, 10},       {1, 0, Whole, 1.0f, 1.0f, 10},
        {2, 90, Whole, 0.3036f, 0.3455f, 2},     {3, 0, Whole, 0.22077793f, 0.20099807f, 2},
        {4, 90, Whole, 0.310464f, 0.38696f, 10}, {5, 0, TopHalf, 0.2145f, 0.1829f, 10},
        {6, 90, Whole, 0.68632f, 0.8f, 10},      {7, 90, Whole, 0.815005f, 0.95f, 10},
        {8, 90, Whole, 0.68632f, 0.8f, 10},      {9, 0, Quarter, 0.2f, 0.2f, 0},
        {10, 0, TopHalf, 0.2645f, 0.1829f, 10},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.style);
        MenuBoxNode* box = MenuBoxNode::create(test.style);
        ASSERT_NE(box, nullptr);
        EXPECT_FLOAT_EQ(box->getRotation(), test.rotation);
        // Style 0 gives w = 40 × 0.8579 = 34.316 and h = 30. With an offset of 10 its pieces reach
        // 24.316 sideways and 20 up and down. Style 5 is only 8.58 wide, so its pieces end before
        // the centre line and the offset of 10 itself is the outer edge.
        const float w = kBoxWidth * test.scaleX;
        const float h = kBoxHeight * test.scaleY;
        const float d = test.offset;
        const std::vector<Sprite*> pieces = piecesOf(box);
        // This has to be fatal: the corner comparison and the united box below make sense only for
        // the right number of pieces.
        ASSERT_EQ(pieces.size(), test.layout == Whole ? 4u : test.layout == TopHalf ? 2u : 1u);
        std::vector<std::pair<float, float>> corners;
        for (Sprite* piece : pieces) {
            ASSERT_NE(piece, nullptr);
            EXPECT_FLOAT_EQ(piece->getScaleX(), test.scaleX);
            EXPECT_FLOAT_EQ(piece->getScaleY(), test.scaleY);
            // The pieces left of the centre show the quarter mirrored, those above it (and the
            // whole top half) upside down.
            const float x = piece->getPositionX();
            const float y = piece->getPositionY();
            corners.emplace_back(x, y);
            EXPECT_EQ(piece->isFlipX(), x < 0.0f);
            // An unflipped piece extends left and up from its position, a flipped one the opposite
            // way. The two pieces of a top half sit at y = 0, where the sign of y cannot tell, so
            // the layout is asked as well.
            EXPECT_EQ(piece->isFlipY(), y > 0.0f || test.layout == TopHalf);
        }
        // Sorting by x and then y makes the check independent of the order in which the box adds
        // its pieces.
        std::sort(corners.begin(), corners.end());
        using Corners = std::vector<std::pair<float, float>>;
        if (test.layout == Whole)
            EXPECT_EQ(corners, (Corners{{-d, -d}, {-d, d}, {d, -d}, {d, d}}));
        else if (test.layout == TopHalf)
            EXPECT_EQ(corners, (Corners{{-d, 0}, {d, 0}}));
        else
            EXPECT_EQ(corners, (Corners{{0, 0}}));
        // Each piece reaches from its corner past the centre line or stays short of it.
        const float spanX = std::max(w - d, d);
        const float spanY = std::max(h - d, d);
        const Bounds all = unitedBoxes(pieces);
        if (test.layout == Whole)
            expectBounds(all, -spanX, -spanY, spanX, spanY);
        else if (test.layout == TopHalf)
            expectBounds(all, -spanX, -h, spanX, 0);
        else
            expectBounds(all, -w, 0, 0, h);
        // The size is two scaled pieces each way whatever the offset or the number of pieces.
        // Style 9 has one piece of 8 × 6 and still reports 16 × 12.
        EXPECT_NEAR(box->getContentSize().width, 2 * w, 1e-3f);
        EXPECT_NEAR(box->getContentSize().height, 2 * h, 1e-3f);
    }
}

TEST_F(ScreenLayoutTest, MenuBoxOfAnUnknownStyleIsEmpty) {
    // One value just below the valid styles, one just above the last style, 10, and one far
    // outside. Each must still yield a node, only without pieces, size or rotation.
    for (int32_t style : {-1, 11, 1000}) {
        MenuBoxNode* box = MenuBoxNode::create(style);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->getChildCount(), 0u);
        EXPECT_FLOAT_EQ(box->getContentSize().width, 0);
        EXPECT_FLOAT_EQ(box->getContentSize().height, 0);
        EXPECT_FLOAT_EQ(box->getRotation(), 0);
    }
}

TEST(SmoothedCameraTest, SmoothedPointsCloseByTheFactorEachStep) {
    SmoothedCamera camera;
    EXPECT_FLOAT_EQ(camera.zoom[0], 1024);
    EXPECT_FLOAT_EQ(camera.zoom[1], 1024);

    camera.factor = 0.5f;
    camera.pointA = {30, -4};
    camera.pointB = {-7, 9};
    // With a factor of 0.5 a step closes only half of a gap, so finding the smoothed points
    // exactly on their targets after one step shows that the snapshot had already put them there.
    camera.snapshot();
    camera.smooth();
    EXPECT_FLOAT_EQ(camera.smoothedA.x, 30);
    EXPECT_FLOAT_EQ(camera.smoothedA.y, -4);
    EXPECT_FLOAT_EQ(camera.smoothedB.x, -7);
    EXPECT_FLOAT_EQ(camera.smoothedB.y, 9);

    camera.pointA.x += 10;
    camera.pointB.y -= 10;
    // The targets are now 40 for A's x and -1 for B's y, each 10 away. Halving the gap gives 35,
    // 37.5 and 38.75 for A and 4, 1.5 and 0.25 for B, all of which a float holds exactly.
    for (float distance : {5.0f, 2.5f, 1.25f}) {
        camera.smooth();
        EXPECT_FLOAT_EQ(40 - camera.smoothedA.x, distance);
        EXPECT_FLOAT_EQ(camera.smoothedB.y + 1, distance);
        EXPECT_FLOAT_EQ(camera.smoothedA.y, -4) << "a point that does not move stays";
    }
}

TEST(BoundingCircleTest, CirclesEncloseTheirPoints) {
    struct Case {
        const char* name;
        std::vector<Point> points;
        Point centre;
        float radius;
    };
    // In the first case the points differ by (6, 8), so they are 10 apart: radius 5, centre at the
    // midpoint (4, 5). One point gives a circle of radius 0, and an empty list gives the zero
    // circle instead of failing.
    const Case cases[] = {
        {"two points: their segment is the diameter", {{1, 1}, {7, 9}}, {4, 5}, 5},
        {"one point", {{3, -2}}, {3, -2}, 0},
        {"none", {}, {0, 0}, 0},
        // The x pair (distance 4) wins the tie with the y pair; the third point lies outside that
        // circle and pulls it over: radius (2 + 4) / 2, centre moved 1 toward it.
        {"growing toward an outside point", {{-2, 0}, {2, 0}, {0, 2}, {0, -2}, {0, 4}}, {0, 1}, 3},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const Circle circle = polygonBoundingCircle(test.points);
        EXPECT_NEAR(circle.centre.x, test.centre.x, 1e-5f);
        EXPECT_NEAR(circle.centre.y, test.centre.y, 1e-5f);
        EXPECT_NEAR(circle.radius, test.radius, 1e-5f);
        // Whatever the expected numbers say, the circle must hold its points, with a little slack
        // for rounding. In the growing case (0, 4) and (0, -2) lie exactly on the rim, 3 from (0,
        // 1), while the x pair is about 2.24 away.
        for (const Point& point : test.points)
            EXPECT_LE(std::hypot(point.x - circle.centre.x, point.y - circle.centre.y),
                      circle.radius + 1e-4f);
    }
}

TEST_F(ScreenLayoutTest, NodesShrinkOnlyWhenTooWide) {
    struct Case {
        const char* name;
        float width;
        float scale;
        float maximum;
        // The scale that makes the node fit, not a factor on top of its present scale; 1 means
        // that it fits already.
        float fit;
    };
    // A node of width 50 at scale 2 covers 100, more than 80, so its new scale is 80 / 50 = 1.6. A
    // node without width must yield 1 even against a negative maximum, where a division would have
    // 0 below the line.
    const Case cases[] = {
        {"fits", 50, 1, 80, 1},         {"exactly as wide", 80, 1, 80, 1},
        {"too wide", 100, 1, 80, 0.8f}, {"too wide once scaled", 50, 2, 80, 1.6f},
        {"no width", 0, 1, -5, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Node* node = sized(test.width, 20);
        node->setScale(test.scale);
        EXPECT_FLOAT_EQ(scaleToFitWidth(node, test.maximum), test.fit);

        // A result of 1 leaves the node's own scale untouched; it does not reset the scale to 1.
        const bool shrinks = test.fit != 1.0f;
        // shrinkToWidth changes the node it is given, so each mode gets a fresh one. In the case
        // with scale 2 this one ends at 1.6 by 2, the uniform one at 1.6 by 1.6.
        Node* xOnly = sized(test.width, 20);
        xOnly->setScale(test.scale);
        shrinkToWidth(xOnly, true, test.maximum);
        EXPECT_FLOAT_EQ(xOnly->getScaleX(), shrinks ? test.fit : test.scale);
        EXPECT_FLOAT_EQ(xOnly->getScaleY(), test.scale);

        Node* uniform = sized(test.width, 20);
        uniform->setScale(test.scale);
        shrinkToWidth(uniform, false, test.maximum);
        EXPECT_FLOAT_EQ(uniform->getScaleX(), shrinks ? test.fit : test.scale);
        EXPECT_FLOAT_EQ(uniform->getScaleY(), shrinks ? test.fit : test.scale);
    }
    // The ratios are 300 / 100 = 3 across and 100 / 50 = 2 down, and the smaller one wins.
    EXPECT_FLOAT_EQ(fitScale(sized(100, 50), sized(300, 100)), 2.0f) << "the tighter side decides";
}

TEST_F(ScreenLayoutTest, NodeBoundsCarryChildrenIntoTheParentSpace) {
    Node* empty = sized(10, 10);
    empty->setPosition(Point(100, 100));
    // The flag leaves the node's own box out. With no children either, the box stays at its
    // inverted starting limits, which callers can recognise by a minimum above the maximum.
    expectBounds(nodeBounds(empty, true), 1e7f, 1e7f, -1e7f, -1e7f);
    expectBounds(nodeBounds(empty, false), 100, 100, 110, 110);

    // A node at (100, 50) scaled by 2 holding a child at (5, 5) that holds a grandchild at (10, 0).
    Node* node = sized(4, 4);
    node->setPosition(Point(100, 50));
    node->setScale(2);
    Node* child = sized(6, 2);
    child->setPosition(Point(5, 5));
    Node* grandchild = sized(1, 1);
    grandchild->setPosition(Point(10, 0));
    child->addChild(grandchild);
    node->addChild(child);

    // The ancestor's own position and scale count too, so the result is in the space of the
    // ancestor's parent: (5, 5) + (10, 0) = (15, 5), doubled to (30, 10), moved by (100, 50) to
    // (130, 60). The unit size doubles to 2.
    expectBounds(nodeTreeBoundsInAncestor(grandchild, node), 130, 60, 132, 62);
    // Stopping at the child leaves out the outer node's scale and position: (5, 5) + (10, 0) =
    // (15, 5).
    expectBounds(nodeTreeBoundsInAncestor(grandchild, child), 15, 5, 16, 6);
    // The child alone covers (110, 60) to (122, 64); the grandchild widens that to 132. With the
    // flag off, the node's own 4 × 4 box, from (100, 50) to (108, 58), joins in and pulls the
    // lower left corner down.
    expectBounds(nodeBounds(node, true), 110, 60, 132, 64);
    expectBounds(nodeBounds(node, false), 100, 50, 132, 64);
}

TEST(BodyBoundsTest, BodiesUniteTheirFixtureBoxes) {
    b2World world(b2Vec2(0, 0));
    b2BodyDef definition;
    // Away from the origin, so a box left in the body's own space would not match.
    definition.position.Set(1, 2);
    b2Body* body = world.CreateBody(&definition);
    const Bounds none = bodyBounds(*body);
    // A body without fixtures gives an inverted box as well, but with limits of 100000 rather than
    // the 1e7 of the node helpers.
    expectBounds(none, 100000, 100000, -100000, -100000);

    b2CircleShape circle;
    circle.m_radius = 0.5f;
    body->CreateFixture(&circle, 1);
    b2PolygonShape box;
    // The half extents 1 and 0.25 around (3, 0) put the box at 3 to 5 by 1.75 to 2.25 in the
    // world. The circle covers 0.5 to 1.5 by 1.5 to 2.5, so only the right side of the union comes
    // from the polygon.
    box.SetAsBox(1, 0.25f, b2Vec2(3, 0), 0);
    body->CreateFixture(&box, 1);
    const Bounds both = bodyBounds(*body);
    // A polygon's box includes its skin.
    expectBounds(both, 0.5f, 1.5f, 5 + b2_polygonRadius, 2.5f);
}

TEST_F(ScreenLayoutTest, PlayerFramesSitInTheCornersPulledInByTheInset) {
    struct Corner {
        Point position;
        Point anchor;
        bool flipX;
        bool flipY;
    };
    const float e = 0.05f;
    // In child order: top right, bottom right, bottom left, top left. The frames are compared by
    // index, so the order in which they are added matters here. With an inset of 0.05 the x
    // anchors are 0.05 and 1 - 0.05, the y anchors 0.05 + 0.01 and 1 - 0.05 - 0.01.
    const Corner corners[] = {
        {{200, 100}, {0.95f, 0.94f}, false, false},
        {{200, 0}, {0.95f, 0.06f}, false, true},
        {{0, 0}, {0.05f, 0.06f}, true, true},
        {{0, 100}, {0.05f, 0.94f}, true, false},
    };
    Node* node = sized(200, 100);
    addPlayerFrames(node, e);
    const std::vector<Sprite*> frames = piecesOf(node);
    ASSERT_EQ(frames.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        Sprite* frame = frames[i];
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->getZOrder(), 1);
        EXPECT_FLOAT_EQ(frame->getPositionX(), corners[i].position.x);
        EXPECT_FLOAT_EQ(frame->getPositionY(), corners[i].position.y);
        EXPECT_NEAR(frame->getAnchorPoint().x, corners[i].anchor.x, 1e-6f);
        EXPECT_NEAR(frame->getAnchorPoint().y, corners[i].anchor.y, 1e-6f);
        EXPECT_EQ(frame->isFlipX(), corners[i].flipX);
        EXPECT_EQ(frame->isFlipY(), corners[i].flipY);
        // Half of the node's 200 × 100 is divided by the part of the frame that counts: 100 / (20
        // × 0.94) is about 5.32 across and 50 / (10 × 0.93) about 5.38 down.
        EXPECT_FLOAT_EQ(frame->getScaleX(), 100 / (kPlayerFrameWidth * (e + 0.89f)));
        EXPECT_FLOAT_EQ(frame->getScaleY(), 50 / (kPlayerFrameHeight * (e + 0.88f)));
    }
}

TEST_F(ScreenLayoutTest, ControllerIconShowsItsButtonAndHidesWithoutController) {
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::instance();
    // Starts on picture 1, so the switch to button 2 is a visible change.
    Sprite* icon = Sprite::createWithFrameName("UI Assets/controller-xbox-1.png");
    ASSERT_NE(icon, nullptr);

    connectedControllerCount = 1;
    setControllerButtonIcon(icon, 2);
    EXPECT_TRUE(icon->isVisible());
    EXPECT_TRUE(icon->isFrameDisplayed(frames->findFrame("UI Assets/controller-xbox-2.png")));

    connectedControllerCount = 0;
    // Hiding does not skip the picture: without a controller the icon still takes the frame of the
    // new button.
    setControllerButtonIcon(icon, 1);
    EXPECT_FALSE(icon->isVisible());
    EXPECT_TRUE(icon->isFrameDisplayed(frames->findFrame("UI Assets/controller-xbox-1.png")));

    setControllerButtonIcon(icon, 9); // no such frame: the icon keeps its picture
    EXPECT_TRUE(icon->isFrameDisplayed(frames->findFrame("UI Assets/controller-xbox-1.png")));
}

TEST_F(ScreenLayoutTest, AchievementBadgeCountsInOneLabel) {
    int32_t shown = 3;
    // The callback reads the local by reference, so assigning to it below changes the next count
    // without installing the callback again.
    setShownAchievementCount([&] { return shown; });
    Node* node = Node::create();
    Node* holder = sized(40, 20);
    // The refresh finds the badge holder by tag 2 and keeps its label under tag 555. The label is
    // centred, so a 40 × 20 holder puts it at (20, 10).
    node->addChildWithZAndTag(holder, 0, 2);

    refreshAchievementBadge(node);
    auto* label = dynamic_cast<engine::LabelBMFont*>(holder->findChildByTag(555));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getText(), "3");
    EXPECT_FLOAT_EQ(label->getScale(), 0.3f);
    EXPECT_FLOAT_EQ(label->getPositionX(), 20);
    EXPECT_FLOAT_EQ(label->getPositionY(), 10);
    EXPECT_TRUE(holder->isVisible());

    shown = 12;
    // Two calls in a row, so a refresh that added a label each time would show up in the child
    // count.
    refreshAchievementBadge(node);
    refreshAchievementBadge(node);
    EXPECT_EQ(holder->findChildByTag(555), label) << "the label is reused";
    EXPECT_EQ(holder->getChildCount(), 1u);
    EXPECT_EQ(label->getText(), "12");

    shown = 0;
    // A count of zero removes the label and hides the holder, rather than showing a "0".
    refreshAchievementBadge(node);
    EXPECT_EQ(holder->findChildByTag(555), nullptr);
    EXPECT_FALSE(holder->isVisible());

    refreshAchievementBadge(Node::create()); // no badge holder: nothing to do
}

TEST_F(ScreenLayoutTest, EditorDeleteSpriteTakesTheAnchorOfItsBody) {
    // The shape cache is shared by the whole process, so it is emptied before and after to keep
    // bodies from leaking between tests.
    ShapeCache& shapes = ShapeCache::instance();
    shapes.clear();
    ASSERT_TRUE(shapes.loadBodies(fixture("bodies.plist"), ""));
    // The anchor is looked up under "delete-off", while the sprite shows the "delete-on" frame.
    Sprite* sprite = createEditorDeleteSprite(shapes.anchorPoint("delete-off", false));
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(
        sprite->isFrameDisplayed(engine::SpriteFrameCache::instance()->findFrame("editor/delete-on.png")));
    EXPECT_FLOAT_EQ(sprite->getAnchorPoint().x, 0.25f);
    EXPECT_FLOAT_EQ(sprite->getAnchorPoint().y, 0.75f);
    // Draining the pool first drops pending autoreleased references, so the count below is what
    // the caller really owns and has to release.
    engine::PoolManager::purge();
    EXPECT_EQ(sprite->retainCount(), 1u) << "the caller holds the one reference";
    sprite->release();
    shapes.clear();

    // This comes last because the checks above still need the frames.
    engine::SpriteFrameCache::destroyInstance();
    EXPECT_EQ(createEditorDeleteSprite(Point(0.5f, 0.5f)), nullptr) << "without its frame there is no sprite";
}

} // namespace
