/*
 * Checks how a node's camera and grid change the matrix under which the node draws, and in which
 * order a grid's steps run. The recording node, grid and grabber write to one shared log, so a
 * single comparison covers both the order of calls and the translation seen at the draw. The
 * fixture starts from an identity model-view matrix, which leaves the node's own placement and its
 * camera as the only sources of the logged numbers.
 */
#include "tests/support/SceneTestSupport.h"

#include "engine/core/math/Matrix4.h"
#include "engine/core/math/MatrixStack.h"
#include "engine/scene/node/Camera.h"
#include "engine/scene/node/GridBase.h"
#include "engine/scene/node/GridGrabber.h"

#include <cfloat>

using namespace engine;

namespace {

// The translation part of the model-view matrix on top of its stack.
std::vector<float> modelViewTranslation() {
    Matrix4 m;
    getMatrix(MatrixModeModelView, &m);
    // The matrix is stored column by column, so its fourth column, elements 12 to 14, holds the x,
    // y and z translation.
    return {m.m[12], m.m[13], m.m[14]};
}

// Stands in for the capture into a texture: it notes the start and the end of the grab and leaves
// the texture alone.
class RecordingGrabber : public GridGrabber {
public:
    explicit RecordingGrabber(Log* log) : log(log) {}
    void beforeRender(Texture2D*) override { log->push_back("grab"); }
    void afterRender(Texture2D*) override { log->push_back("ungrab"); }
    Log* log;
};

class RecordingGrid : public GridBase {
public:
    explicit RecordingGrid(Log* log) : log(log) {}

protected:
    void blit() override { log->push_back("blit"); }

private:
    Log* log;
};

// A node that notes where its drawing ends up.
class PlacedNode : public RecordingNode {
public:
    using RecordingNode::RecordingNode;
    void draw() override {
        const std::vector<float> t = modelViewTranslation();
        log->push_back(formatText("draw at %g %g %g", t[0], t[1], t[2]));
    }
};

class CameraAndGridTest : public SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        selectMatrixStack(MatrixModeModelView);
        loadIdentityMatrix();
        node = new PlacedNode("node", &log);
        // These values give the base position in the logs: 200 - 0.5 × 100 = 150 and 100 - 0.5 ×
        // 50 = 75, the node's lower left corner.
        node->setContentSize(Size(100.0f, 50.0f));
        node->setAnchorPoint(Point(0.5f, 0.5f));
        node->setPosition(Point(200.0f, 100.0f));
    }
    void TearDown() override {
        node->release();
        // Drops the stacks so that no matrix carries over into the next test.
        freeMatrixStacks();
        SceneGraphTest::TearDown();
    }

    PlacedNode* node = nullptr;
};

TEST_F(CameraAndGridTest, CameraStartsAtTheIdentityViewAndRestoresToIt) {
    Camera* camera = node->getCamera();
    EXPECT_EQ(node->getCamera(), camera); // made once
    float x, y, z;
    camera->getEyeXYZ(&x, &y, &z);
    // The eye sits a tiny step in front of the centre, because a view from a point onto itself
    // would have no direction.
    EXPECT_EQ((std::vector<float>{x, y, z}), (std::vector<float>{0.0f, 0.0f, FLT_EPSILON}));
    camera->getUpXYZ(&x, &y, &z);
    EXPECT_EQ((std::vector<float>{x, y, z}), (std::vector<float>{0.0f, 1.0f, 0.0f}));
    EXPECT_FALSE(camera->isDirty());

    node->visit();
    // The depth is a plain 0, so the eye's tiny distance does not show in the drawing.
    EXPECT_EQ(log, (Log{"draw at 150 75 0"}));

    // Eye and centre move together, so the camera still looks straight ahead. Without the restore
    // below, the second visit would draw at another place.
    camera->setEyeXYZ(10.0f, 5.0f, 1.0f);
    camera->setCenterXYZ(10.0f, 5.0f, 0.0f);
    EXPECT_TRUE(camera->isDirty());
    camera->restore();
    EXPECT_FALSE(camera->isDirty());
    camera->getCenterXYZ(&x, &y, &z);
    EXPECT_EQ((std::vector<float>{x, y, z}), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    log.clear();
    node->visit();
    EXPECT_EQ(log, (Log{"draw at 150 75 0"}));
}

// The view turns around the anchor: looking from (10, 5) moves the drawing by (-10, -5), and the
// eye's distance shows as depth.
TEST_F(CameraAndGridTest, MovedCameraShiftsTheDrawingAroundTheAnchor) {
    node->getCamera()->setEyeXYZ(10.0f, 5.0f, 1.0f);
    node->getCamera()->setCenterXYZ(10.0f, 5.0f, 0.0f);
    node->visit();
    // The camera's move is taken off the base position: 150 - 10 = 140, 75 - 5 = 70 and 0 - 1 =
    // -1.
    EXPECT_EQ(log, (Log{"draw at 140 70 -1"}));
    EXPECT_FALSE(node->getCamera()->isDirty());
    EXPECT_EQ(modelViewTranslation(), (std::vector<float>{0.0f, 0.0f, 0.0f})); // popped
}

TEST_F(CameraAndGridTest, ActiveGridDrawsThroughItsGrabberAndThenBlits) {
    auto* grid = new RecordingGrid(&log);
    auto* grabber = new RecordingGrabber(&log);
    grid->setGrabber(grabber);
    // The grid keeps the grabber alive from here on, as the node does with the grid below, so the
    // test gives up its own references.
    grabber->release();
    node->setGrid(grid);
    grid->release();
    node->addChild(RecordingNode::create("child", &log));

    node->visit();
    EXPECT_EQ(log, (Log{"draw at 150 75 0", "child draw"})) << "an inactive grid is passed over";
    log.clear();

    grid->setActive(true);
    // Set before the visit so that the last check can tell whether drawing through the grid leaves
    // the director's projection as it found it.
    director()->setProjection(Director::kProjection3D);
    node->getCamera()->setEyeXYZ(10.0f, 5.0f, 1.0f);
    node->getCamera()->setCenterXYZ(10.0f, 5.0f, 0.0f);
    node->visit();
    // While grabbing, the camera waits: the grid applies it to the grabbed picture.
    EXPECT_EQ(log, (Log{"grab", "draw at 150 75 0", "child draw", "ungrab", "blit"}));
    // The draw was logged without the camera's shift, yet the camera is no longer dirty: its view
    // was worked out during the same visit, outside the grabbed drawing.
    EXPECT_FALSE(node->getCamera()->isDirty());
    EXPECT_EQ(director()->getProjection(), Director::kProjection3D);
}

} // namespace
