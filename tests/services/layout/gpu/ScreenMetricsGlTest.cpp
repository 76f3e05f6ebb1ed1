/*
 * Checks the measurements that depend on the window: the safe area, the scale at which the world
 * is rendered, and the united box of a layer's children. A recording render layer takes the place
 * of the real one and keeps the factors written to it and the boxes it hands out. The fixture
 * changes the design size and the frame size of the director's view separately, so a mix-up of
 * points and pixels gives wrong numbers.
 */
#include "tests/support/SceneGlTest.h"

#include "engine/core/runtime/EGLViewProtocol.h"
#include "services/layout/ScreenLayout.h"
#include "services/layout/WorldRenderControl.h"
#include "services/start/StartState.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using engine::Node;

namespace {

// The render layer's side: its two factors and every write to them; the boxes of its children.
class RenderLayerStandIn : public WorldRenderControl {
public:
    bool lightTintActive() const override { return false; }
    void setLightTintStrength(float) override {}
    float renderScaleFactor(int32_t index) const override { return factors[index]; }
    void setRenderScaleFactor(int32_t index, float factor) override {
        factors[index] = factor;
        // Counting the writes shows when an update was skipped, which the factors alone would not
        // reveal.
        ++writes;
    }
    void childBounds(Node* child, float& minX, float& minY, float& maxX, float& maxY) override {
        // A child without a registered box makes at() throw, so a test has to enter each child
        // first.
        const Bounds& box = boxes.at(child);
        minX = box.minX;
        minY = box.minY;
        maxX = box.maxX;
        maxY = box.maxY;
    }

    float factors[2] = {1.0f, 1.0f};
    int writes = 0;
    std::map<Node*, Bounds> boxes;
};

// The director's view stands for the window: its design size in points and its frame in pixels.
class ScreenMetricsGlTest : public SceneGlTest {
protected:
    void TearDown() override {
        resetStartState();
        SceneGlTest::TearDown();
    }
    void useView(float designWidth, float designHeight, uint32_t frameWidth, uint32_t frameHeight) {
        engine::EGLViewProtocol* view = director()->getView();
        view->setDesignSize(engine::Size(designWidth, designHeight));
        view->setFrameSize(frameWidth, frameHeight);
    }
};

TEST_F(ScreenMetricsGlTest, SafeAreaIsTheWholeView) {
    useView(1137.5f, 640, 1920, 1080);
    EXPECT_FLOAT_EQ(safeAreaLeft(), 0);
    EXPECT_FLOAT_EQ(safeAreaRight(), 1137.5f);
    EXPECT_FLOAT_EQ(safeAreaBottom(), 0);
    EXPECT_FLOAT_EQ(safeAreaTop(), 640);
    EXPECT_FLOAT_EQ(safeAreaWidth(), 1137.5f);
    EXPECT_FLOAT_EQ(safeAreaHeight(), 640);
    EXPECT_FLOAT_EQ(viewWidth(), 1137.5f);
}

// The world is drawn at the resolution class's design height against the frame's pixels that
// show the 640 points, never larger than the frame.
TEST_F(ScreenMetricsGlTest, WorldRenderScaleFollowsResolutionAndFrame) {
    struct Case {
        const char* name;
        int32_t resolutionClass;
        float designHeight;
        float extraHeight;
        uint32_t frameHeight;
        float factor;
    };
    // In the 4:3 case 1536 pixels show 853.33 points, so 640 points take 1152 pixels and the
    // factor is 640 / 1152, about 0.556. At 540 pixels 640 / 540 would exceed 1 and is capped. A
    // class outside the known ones gives 0.
    const Case cases[] = {
        {"hd on a 720-pixel frame", 3, 640, 0, 720, 640.0f / 720},
        {"hd on a smaller frame", 3, 640, 0, 540, 1},
        {"hd2x on a 1440-pixel frame", 6, 640, 0, 1440, 1280.0f / 1440},
        {"4:3 with extra height", 3, 853.3333f, 213.3333f, 1536, 640.0f / 1152},
        {"an unknown class", 7, 640, 0, 720, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        useView(1137.7778f, test.designHeight, 2048, test.frameHeight);
        resolutionKind = test.resolutionClass;
        extraDesignHeight = test.extraHeight;
        RenderLayerStandIn layer;
        updateWorldRenderScale(layer);
        EXPECT_NEAR(layer.factors[0], test.factor, 1e-4f);
        EXPECT_NEAR(layer.factors[1], test.factor, 1e-4f);
        EXPECT_EQ(layer.writes, test.factor == 1.0f ? 0 : 2) << "an unchanged factor is not written";
        // The layer already holds the right factors, so a second update must leave the count
        // alone.
        updateWorldRenderScale(layer);
        EXPECT_EQ(layer.writes, test.factor == 1.0f ? 0 : 2);
    }
}

TEST_F(ScreenMetricsGlTest, ChildrenBoundsUniteTheLayersBoxes) {
    RenderLayerStandIn layer;
    Node* node = Node::create();
    // Without children the box stays inverted at its starting limits.
    const Bounds none = childrenBounds(node, layer);
    EXPECT_FLOAT_EQ(none.minX, 1e7f);
    EXPECT_FLOAT_EQ(none.maxX, -1e7f);

    Node* a = Node::create();
    Node* b = Node::create();
    node->addChild(a);
    node->addChild(b);
    // Each box supplies two sides of the union: the first the left and top, the second the bottom
    // and right, so taking either box whole would fail.
    layer.boxes[a] = Bounds{-5, 2, 3, 4};
    layer.boxes[b] = Bounds{1, -8, 9, 0};
    const Bounds both = childrenBounds(node, layer);
    EXPECT_FLOAT_EQ(both.minX, -5);
    EXPECT_FLOAT_EQ(both.minY, -8);
    EXPECT_FLOAT_EQ(both.maxX, 9);
    EXPECT_FLOAT_EQ(both.maxY, 4);
}

} // namespace
