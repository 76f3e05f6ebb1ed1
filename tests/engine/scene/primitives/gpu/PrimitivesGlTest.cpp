/*
 * Draws primitives through GL and checks the window's pixels, together with draw call counts,
 * recorded GL calls or a uniform read back. A test builds a node, hands it to draw(), which shows
 * it in a new scene and returns the picture, and then probes that picture with pixel() and near().
 * The thousand-shape test instead compares two whole pictures with each other and one of them with
 * a stored picture. The draw call counter is shared, so tests reset it before the drawing they
 * count.
 */
#include "tests/support/GlCallLog.h"
#include "tests/support/SceneGlTest.h"

#include "engine/core/gl/GLProgram.h"
#include "engine/core/gl/ShaderCache.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/primitives/DrawingPrimitives.h"
#include "engine/scene/primitives/EllipsePrimitive.h"
#include "engine/scene/primitives/LayerColorWithBorder.h"
#include "engine/scene/primitives/PrimitiveBatchNode.h"
#include "engine/scene/primitives/RectanglePrimitive.h"
#include "engine/scene/primitives/ScissorClipNode.h"
#include "engine/scene/textures/Color3B.h"
#include "engine/scene/textures/DrawCallCount.h"

#include <cstdlib>
#include <vector>

using namespace engine;
using namespace engine::ui;

namespace {

class PrimitivesGlTest : public SceneGlTest {
protected:
    // The pixel at (x, y), y upward from the bottom as GL counts.
    static Color3B pixel(const golden::Image& image, int x, int y) {
        // The picture stores its rows from the top, three bytes a pixel, so GL row y is picture
        // row kHeight - 1 - y; y = 0 reads the last row.
        const uint8_t* p = &image.rgb[(static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 3];
        return Color3B{p[0], p[1], p[2]};
    }
    static bool near(Color3B actual, Color3B expected, int tolerance = 2) {
        // Each channel may be off by the tolerance, which leaves room for rounding when colours
        // are blended.
        return std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
               std::abs(actual.b - expected.b) <= tolerance;
    }

    golden::Image draw(Node* content) {
        Scene* scene = Scene::create();
        scene->addChild(content);
        // Only the first call in a test starts the director; a later one replaces the scene that
        // is already running.
        if (director()->getRunningScene())
            director()->replaceScene(scene);
        else
            director()->runWithScene(scene);
        frame();
        frame(); // the replaced scene goes at the start of a frame
        return picture();
    }
};

// Draws a polyline in white from its draw step.
class PolylineNode : public Node {
public:
    PolylineNode(std::vector<Point> points, bool closed) : points(std::move(points)), closed(closed) {}
    void draw() override {
        setDrawColor(1, 1, 1, 1);
        drawPoly(points.data(), static_cast<uint32_t>(points.size()), closed);
    }
    std::vector<Point> points;
    bool closed;
};

TEST_F(PrimitivesGlTest, ClosedPolylineDrawsTheClosingSegmentAndOpenOneDoesNot) {
    // The half-pixel coordinates run the lines through pixel centres. Pixel (60, 60) has its
    // centre at (60.5, 60.5), which lies exactly on the slanted side, where x + y = 121.
    const std::vector<Point> triangle = {{20.5f, 20.5f}, {100.5f, 20.5f}, {20.5f, 100.5f}};
    const Color3B white{255, 255, 255};
    const Color3B black{0, 0, 0};
    struct Row {
        bool closed;
        Color3B closingSide;
    };
    for (const Row& row : {Row{true, white}, Row{false, black}}) {
        auto* node = new PolylineNode(triangle, row.closed);
        node->autorelease();
        drawCallCount = 0;
        golden::Image image = draw(node);
        // draw() runs two frames, yet the expected count is that of a single frame.
        EXPECT_EQ(drawCallCount, 1u);
        EXPECT_TRUE(near(pixel(image, 60, 20), white)) << row.closed; // first segment
        EXPECT_TRUE(near(pixel(image, 60, 60), white)) << row.closed; // second segment
        EXPECT_TRUE(near(pixel(image, 20, 60), row.closingSide)) << row.closed;
        EXPECT_TRUE(near(pixel(image, 40, 40), black)) << row.closed; // inside, not filled
    }
    // After the program was let go (as the director's purge does), the next draw takes it again.
    freeDrawingPrimitives();
    auto* node = new PolylineNode(triangle, true);
    node->autorelease();
    EXPECT_TRUE(near(pixel(draw(node), 20, 60), white));
}

// 1,000 overlapping rectangles and discs of many colours over the window, at positions that are
// not whole pixels.
std::vector<PrimitiveNode*> manyPrimitives() {
    // Each call builds new nodes with the same values, all derived from i, so two drawings of them
    // can be compared pixel by pixel.
    std::vector<PrimitiveNode*> shapes;
    for (int i = 0; i < 1000; ++i) {
        // Red stays within 40 to 255 and blue within 56 to 255, so no shape is black and lost
        // against the background.
        const Color4B color{static_cast<uint8_t>(40 + (i * 37) % 216), static_cast<uint8_t>((i * 91) % 256),
                            static_cast<uint8_t>(255 - (i * 53) % 200), 255};
        PrimitiveNode* shape = nullptr;
        // Multiples of 3 from 0 to 999 give 334 discs; the other 666 shapes are rectangles.
        if (i % 3 == 0)
            shape = EllipsePrimitive::create(color, 9);
        else
            shape = RectanglePrimitive::create(color, 8.5f, 5.25f);
        // Forty shapes a row, 25 rows. The step of 6 is less than the 8.5 width and the 9
        // diameter, so neighbours in a row overlap and a wrong drawing order would change pixels.
        shape->setPosition(
            Point(static_cast<float>(i % 40) * 6.0f + 0.25f, static_cast<float>(i / 40) * 6.5f + 0.5f));
        shapes.push_back(shape);
    }
    return shapes;
}

TEST_F(PrimitivesGlTest, ThousandPrimitivesInABatchAreOneDrawCallWithTheSamePixelsAsAlone) {
    Node* alone = Node::create();
    for (PrimitiveNode* shape : manyPrimitives()) {
        // Outside a batch a shape draws from a buffer of its own, at the cost of one draw call
        // each.
        shape->createOwnBuffer();
        alone->addChild(shape);
    }
    drawCallCount = 0;
    golden::Image separate = draw(alone);
    EXPECT_EQ(drawCallCount, 1000u);

    PrimitiveBatchNode* batch = PrimitiveBatchNode::create();
    for (PrimitiveNode* shape : manyPrimitives())
        batch->addChild(shape);
    golden::Image batched = draw(batch);
    {
        // An unchanged batch draws from its buffer without uploading again.
        GlCallLog calls;
        drawCallCount = 0;
        frame();
        EXPECT_EQ(drawCallCount, 1u);
        EXPECT_EQ(calls.count("drawArrays"), 1);
        EXPECT_EQ(calls.count("bufferData"), 0);
    }
    // 32,064 vertices of discs and 3,996 of rectangles: 36,060 in the one call.
    EXPECT_EQ(batch->getUsedCount(), 334u * 96u + 666u * 6u);

    // A pixel counts once if any of its channels differs, and unlike near() this allows no
    // tolerance.
    int differing = 0;
    for (size_t i = 0; i < batched.rgb.size(); i += 3)
        if (batched.rgb[i] != separate.rgb[i] || batched.rgb[i + 1] != separate.rgb[i + 1] ||
            batched.rgb[i + 2] != separate.rgb[i + 2])
            ++differing;
    EXPECT_EQ(differing, 0);
    if (differing) {
        golden::writePng("golden-actual/primitives-batched.png", batched);
        golden::writePng("golden-actual/primitives-alone.png", separate);
    }
    // Not an empty picture.
    EXPECT_TRUE(golden::matchesGolden("primitives-batch", batched));
}

TEST_F(PrimitivesGlTest, BorderIsDrawnUnderTheFillAtTheLayersOpacity) {
    // Red border at full alpha; blue fill; the layer at opacity 128, over black.
    LayerColorWithBorder* layer =
        LayerColorWithBorder::create(Color4B{0, 0, 255, 128}, 100, 60, Color4B{255, 0, 0, 255});
    layer->setPosition(Point(20.25f, 20.25f));
    drawCallCount = 0;
    // Where border and fill overlap they blend in turn: red at 128/255 over black gives 128, then
    // blue at 128/255 leaves 128 · 127/255 ≈ 64 of that red and adds 128 of blue.
    golden::Image image = draw(layer);
    EXPECT_EQ(drawCallCount, 2u);

    GLProgram* program = ShaderCache::instance()->findProgram(ShaderPositionUColor);
    ASSERT_NE(program, nullptr);
    GLfloat color[4] = {};
    // The uniform still holds the border's colour after the frame. Its own alpha of 255 has become
    // 128/255, the layer's opacity.
    glGetUniformfv(program->getProgram(), program->getUniformLocation("u_color"), color);
    EXPECT_FLOAT_EQ(color[0], 1.0f);
    EXPECT_FLOAT_EQ(color[3], 128.0f / 255.0f);

    // On the left edge: red at alpha 128/255 (128), then the blue fill at the same alpha over it.
    EXPECT_TRUE(near(pixel(image, 20, 50), Color3B{64, 0, 128})) << int(pixel(image, 20, 50).r);
    // Inside: only the fill.
    EXPECT_TRUE(near(pixel(image, 60, 50), Color3B{0, 0, 128}));
}

TEST_F(PrimitivesGlTest, ClipNodeClipsToItsScaledRectangleWhereverItIs) {
    ScissorClipNode* clip = ScissorClipNode::create();
    clip->clipRect = Rect(20, 20, 40, 30);
    clip->setPosition(Point(100, 100));
    clip->setScale(2); // the clipped area: (40, 40) to (120, 100)
    // The fill is far larger than the clipped area, so the edges seen in the picture are those of
    // the clipping and not of the fill.
    LayerColor* fill = LayerColor::createWithSize(Color4B{255, 0, 0, 255}, 500, 500);
    fill->setPosition(Point(-100, -100));
    clip->addChild(fill);

    Node* root = Node::create();
    root->addChild(clip);
    // Drawn after the clip node: the scissor test is off again.
    LayerColor* after = LayerColor::createWithSize(Color4B{0, 255, 0, 255}, 20, 20);
    after->setPosition(Point(200, 10));
    root->addChild(after);
    golden::Image image = draw(root);

    const Color3B red{255, 0, 0};
    const Color3B black{0, 0, 0};
    struct Probe {
        int x, y;
        Color3B expected;
    };
    // The red probes lie just inside two opposite corners and in the middle; the black ones
    // include a point just beyond each of the four edges, such as x = 38 and x = 122 for an area
    // from 40 to 120.
    for (const Probe& probe :
         {Probe{41, 41, red}, Probe{119, 99, red}, Probe{80, 70, red}, Probe{38, 70, black},
          Probe{122, 70, black}, Probe{80, 38, black}, Probe{80, 102, black}, Probe{150, 130, black},
          Probe{210, 20, Color3B{0, 255, 0}}})
        EXPECT_TRUE(near(pixel(image, probe.x, probe.y), probe.expected)) << probe.x << "," << probe.y;
}

} // namespace
