/*
 * Checks when layers are registered for keys, touches and the accelerometer, what area they cover,
 * and how coloured layers compute their corner colours. The input tests share a pattern: a layer
 * joins or leaves the running scene of the fixture, and the test then looks at the director's
 * dispatcher or accelerometer, or sends a key press and counts the log entries. Registration needs
 * both the enabled flag and a running layer, in whichever order they come. The colour tests read
 * the corner colours directly and draw nothing.
 */
#include "tests/support/SceneTestSupport.h"

#include "engine/core/containers/Array.h"
#include "engine/core/input/AccelerometerDelegate.h"
#include "engine/core/input/InputEvent.h"
#include "engine/core/input/TargetedTouchHandler.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/node/LayerGradient.h"

#include <algorithm>
#include <functional>

using namespace engine;

namespace {

class LayerTest : public SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        // The scene writes to a log of its own, so the main log holds only what the layers under
        // test record.
        scene = RecordingScene::create("scene", &ignored);
        director()->runWithScene(scene);
        // After this frame the scene is running, so a layer added to it enters at once; the
        // registration checks rely on that.
        frame();
    }

    // How often one key press reaches the layer.
    int deliveries() {
        // Clears the log first, so that only this press counts. The frame delivers the pushed
        // event, and a layer registered twice would give 2 instead of 1.
        log.clear();
        pushInputEvent(0, InputEvent::kKeyboard, InputEvent::kPress, 4, 0.0f, 0.0f, false);
        frame();
        return static_cast<int>(std::count(log.begin(), log.end(), "key 0 4"));
    }

    // Null when the layer has no handler, which the tests read as not registered.
    TouchHandler* touchHandler(Layer* layer) { return director()->getTouchDispatcher()->findHandler(layer); }

    RecordingScene* scene = nullptr;
    Log ignored;
};

// Each case runs its steps on a fresh layer and then compares the registered flag and the number
// of deliveries of one key press.
TEST_F(LayerTest, KeypadIsRegisteredOnce) {
    struct Case {
        const char* name;
        std::function<void(Scene*, Layer*)> steps;
        int deliveries;
    };
    const Case cases[] = {
        {"enabled twice while running",
         [](Scene* s, Layer* l) {
             s->addChild(l);
             l->setKeypadEnabled(true);
             l->setKeypadEnabled(true);
         },
         1},
        {"enabled, then exit and enter",
         [](Scene* s, Layer* l) {
             l->setKeypadEnabled(true);
             s->addChild(l);
             // The layer exits and enters by hand. The second onEnter() comes without an exit in
             // between and must not add a second registration.
             l->onExit();
             l->onEnter();
             l->onEnter();
         },
         1},
        {"enabled, disabled and enabled again",
         [](Scene* s, Layer* l) {
             s->addChild(l);
             l->setKeypadEnabled(true);
             l->setKeypadEnabled(false);
             l->setKeypadEnabled(true);
         },
         1},
        {"removed from the scene",
         [](Scene* s, Layer* l) {
             l->setKeypadEnabled(true);
             s->addChild(l);
             l->removeFromParent();
         },
         0},
        {"enabled while not running", [](Scene*, Layer* l) { l->setKeypadEnabled(true); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* layer = KeypadLayer::create(&log);
        // The test's own reference keeps the layer alive for the checks, even in the case that has
        // already removed it from the scene.
        layer->retain();
        c.steps(scene, layer);
        EXPECT_EQ(layer->isKeypadRegistered(), c.deliveries > 0);
        EXPECT_EQ(deliveries(), c.deliveries);
        // All cases share the scene and the log, so a layer left behind would answer the next
        // case's key press as well. Layers without a parent pass through here too.
        layer->removeFromParent();
        layer->release();
    }
}

TEST_F(LayerTest, TouchRegistrationFollowsModePriorityAndSwallowing) {
    auto* layer = Layer::create();
    // The priority is stored now but has no effect until the mode is one by one: the standard
    // handler below has priority 0, the targeted one has -5.
    layer->setTouchPriority(-5);
    layer->setTouchEnabled(true);
    EXPECT_EQ(touchHandler(layer), nullptr) << "registered only while running";

    scene->addChild(layer);
    ASSERT_NE(touchHandler(layer), nullptr);
    EXPECT_EQ(touchHandler(layer)->getPriority(), 0) << "all at once: a standard handler at priority 0";
    EXPECT_EQ(dynamic_cast<TargetedTouchHandler*>(touchHandler(layer)), nullptr);

    // Set before the mode changes, because the change registers the layer anew and the new handler
    // takes its swallowing from this field.
    layer->swallowsTouches = false;
    layer->setTouchMode(Layer::kTouchOneByOne);
    auto* targeted = dynamic_cast<TargetedTouchHandler*>(touchHandler(layer));
    ASSERT_NE(targeted, nullptr);
    EXPECT_EQ(targeted->getPriority(), -5);
    EXPECT_FALSE(targeted->isSwallowsTouches());

    layer->setTouchPriority(-130);
    EXPECT_EQ(touchHandler(layer)->getPriority(), -130) << "a priority change re-registers";
    // One handler, not two: the one with priority -5 went when the one with -130 came.
    EXPECT_EQ(director()->getTouchDispatcher()->getTargetedHandlers()->count(), 1u);

    layer->setTouchEnabled(false);
    // A priority change re-registers an enabled layer, so this checks that it does not bring back
    // a disabled one.
    layer->setTouchPriority(7);
    EXPECT_EQ(touchHandler(layer), nullptr) << "disabled: the priority is only stored";
    EXPECT_EQ(layer->getTouchPriority(), 7);

    layer->setTouchEnabled(true);
    // Leaving the scene ends the registration although touch is still enabled.
    layer->removeFromParent();
    EXPECT_EQ(touchHandler(layer), nullptr);
}

// The layer becomes the delegate on entering the scene or, when already running, on being enabled.
// Disabling it and leaving the scene each clear the delegate again.
TEST_F(LayerTest, AccelerometerDelegateWhileRunning) {
    auto* layer = Layer::create();
    Accelerometer* accelerometer = director()->getAccelerometer();
    layer->setAccelerometerEnabled(true);
    EXPECT_EQ(accelerometer->getDelegate(), nullptr);
    scene->addChild(layer);
    EXPECT_EQ(accelerometer->getDelegate(), layer);
    layer->setAccelerometerEnabled(false);
    EXPECT_EQ(accelerometer->getDelegate(), nullptr);
    layer->setAccelerometerEnabled(true);
    layer->removeFromParent();
    EXPECT_EQ(accelerometer->getDelegate(), nullptr);
}

TEST_F(LayerTest, LayersAndScenesCoverTheWindowFromTheirOrigin) {
    // The view comes before the layer and the scene are made, as both take their size from the
    // window when created.
    director()->setView(new RecordingView(&ignored, 320, 200));
    auto* layer = Layer::create();
    auto* newScene = Scene::create();
    for (Node* node : {static_cast<Node*>(layer), static_cast<Node*>(newScene)}) {
        EXPECT_TRUE(node->getContentSize().equals(Size(320, 200)));
        EXPECT_TRUE(node->isIgnoreAnchorForPosition());
        EXPECT_TRUE(node->getAnchorPoint().equals(Point(0.5f, 0.5f)));
        // The anchor is at the middle but ignored for the position, so the box starts at (0, 0);
        // if it counted, the box would start at (-160, -100).
        EXPECT_TRUE(node->getBoundingBox().equals(Rect(0, 0, 320, 200)));
    }
    EXPECT_FALSE(newScene->isTransition());
}

// The corner colours, in the vertex order (0, 0), (w, 0), (0, h), (w, h).
TEST_F(LayerTest, GradientCornerColours) {
    struct Case {
        const char* name;
        Point vector;
        bool compressed;
        // How much of the start colour each corner shows: 1 is pure start, 0 is pure end.
        float startShare[4];
    };
    const Case cases[] = {
        {"no direction shows the plain colour", Point(0, 0), true, {1, 1, 1, 1}},
        {"downward", Point(0, -1), true, {0, 0, 1, 1}},
        {"to the right", Point(1, 0), true, {1, 0, 1, 0}},
        {"diagonal", Point(1, 1), true, {1, 0.5f, 0.5f, 0}},
        {"downward, not compressed", Point(0, -1), false, {0.146447f, 0.146447f, 0.853553f, 0.853553f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* gradient = new LayerGradient();
        // Red fades to blue, so the red channel equals the share k and the blue one 1 - k. Alpha
        // runs from 1 to 51 / 255 = 0.2, which gives 0.2 + 0.8k: a corner with k = 0.5 has alpha
        // 0.6.
        gradient->initWithColorsAndVector(Color4B{255, 0, 0, 255}, Color4B{0, 0, 255, 51}, c.vector);
        gradient->autorelease();
        gradient->setCompressedInterpolation(c.compressed);
        for (int corner = 0; corner < 4; ++corner) {
            const Color4F& got = gradient->getSquareColors()[corner];
            const float k = c.startShare[corner];
            EXPECT_NEAR(got.r, k, 1e-5f) << "corner " << corner;
            EXPECT_NEAR(got.b, 1.0f - k, 1e-5f) << "corner " << corner;
            if (c.vector.x == 0 && c.vector.y == 0)
                EXPECT_NEAR(got.a, 1.0f, 1e-5f) << "the plain colour is opaque";
            else
                EXPECT_NEAR(got.a, 0.2f + 0.8f * k, 1e-5f) << "corner " << corner;
        }
    }
}

// A parent's opacity changes the layer's displayed opacity at once, but the stored corner colours
// stay as they were until the layer's own colour or opacity is set.
TEST_F(LayerTest, ColourLayerKeepsItsCornersUntilItsOwnChange) {
    auto* parent = LayerRGBA::create();
    parent->setCascadeOpacityEnabled(true);
    auto* layer = LayerColor::createWithSize(Color4B{255, 255, 255, 200}, 10, 10);
    parent->addChild(layer);
    parent->setOpacity(0);
    EXPECT_EQ(layer->getDisplayedOpacity(), 0);
    // Still the layer's own 200 / 255, about 0.78, although the displayed opacity is already 0.
    EXPECT_NEAR(layer->getSquareColors()[0].a, 200 / 255.0f, 1e-6f);
    // The colour is the same as before, but setting it rebuilds the corners from the displayed
    // opacity, so their alpha drops to 0.
    layer->setColor(Color3B{255, 255, 255});
    EXPECT_NEAR(layer->getSquareColors()[0].a, 0.0f, 1e-6f);

    auto* empty = LayerColor::createEmpty();
    EXPECT_EQ(empty->getSquareColors()[3], (Color4F{0, 0, 0, 0}));
    EXPECT_EQ(empty->getBlendFunc(), (BlendFunc{770, 771}));
    // Vertex 3 is the corner (w, h), so (0, 0) here means that both width and height are zero.
    EXPECT_TRUE(empty->getSquareVertices()[3].equals(Point(0, 0))) << "no view: the window has no size";
}

} // namespace
