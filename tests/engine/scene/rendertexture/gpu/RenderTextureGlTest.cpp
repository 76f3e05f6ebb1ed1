/*
 * Draws sprites into a render texture through GL and reads the pixels back to check orientation,
 * size, partial reads, projection scale and clean-up; a last test covers the grabber's
 * framebuffer. A drawing must lie between beginWithClear() and end(), as drawInto() does it,
 * before newImage() or newImageFromRect() reads it. Images read back belong to the caller and are
 * held in an ImageRef, while objects passed to keep() are released in TearDown(). GL counts rows
 * from the bottom, so the flip flag decides which row of an image comes first.
 */
#include "tests/support/SceneGlTest.h"
#include "tests/support/TempTree.h"

#include "engine/core/containers/Bool.h"
#include "engine/core/gl/Configuration.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/rendertexture/Grabber.h"
#include "engine/scene/rendertexture/RenderTexture.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/textures/Image.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

using namespace engine;

namespace {

using Rgba = std::vector<int>;

const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kWhite{255, 255, 255, 255};

// Releases an image the test was given.
struct ImageRelease {
    // An image is reference counted, so the smart pointer has to release it instead of deleting
    // it. A null result is fine, as unique_ptr does not call its deleter for null.
    void operator()(Image* image) const { image->release(); }
};
using ImageRef = std::unique_ptr<Image, ImageRelease>;

Rgba pixelOf(const Image* image, int x, int y) {
    // Rows are packed at four bytes a pixel: pixel (10, 5) of an image 100 wide starts at byte (5
    // · 100 + 10) · 4 = 2040. The row is counted in the image's own order, flipped or not.
    const unsigned char* p = image->getData() + (static_cast<size_t>(y) * image->getWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

class RenderTextureGlTest : public SceneGlTest {
protected:
    void TearDown() override {
        // Kept objects are released first, before the base class takes down what its own set-up
        // made.
        for (Object* object : owned)
            object->release();
        SceneGlTest::TearDown();
    }

    // A sprite that covers the whole window: red top left, green top right, blue bottom left, white
    // bottom right (each quadrant of a 24 × 16 texture, scaled by ten).
    Sprite* quadrantSprite() {
        std::vector<unsigned char> rgba;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 24; ++x) {
                // The first row written is the sprite's top one: rows 0 to 7 are red and green, 8
                // to 15 blue and white, and the colours change at column 12.
                const Rgba& c = y < 8 ? (x < 12 ? kRed : kGreen) : (x < 12 ? kBlue : kWhite);
                rgba.insert(rgba.end(), c.begin(), c.end());
            }
        }
        Texture2D* texture = keep(textureFromPixels(rgba, 24, 16));
        Sprite* sprite = Sprite::createWithTexture(texture);
        // Centred and enlarged to 240 × 160, the sprite fills the window exactly.
        sprite->setPosition(Point(kWidth / 2.0f, kHeight / 2.0f));
        sprite->setScale(10.0f);
        return sprite;
    }

    // The node drawn into the texture, over opaque black.
    static void drawInto(RenderTexture* target, Node* node) {
        // The node is visited directly between the two calls, so it needs neither a parent nor a
        // running scene.
        target->beginWithClear(0.0f, 0.0f, 0.0f, 1.0f);
        node->visit();
        target->end();
    }

    template <class T> T* keep(T* object) {
        // Takes over the caller's reference, which TearDown() gives up once. An object must
        // therefore be passed only once, and not if it is autoreleased.
        owned.push_back(object);
        return object;
    }

    std::vector<Object*> owned;
};

// The window's drawing lands in the texture scaled to its size, and reads back with the top row
// first (with flip) or the bottom row first (without).
TEST_F(RenderTextureGlTest, SpriteDrawnIntoTheTextureReadsBackRightSideUp) {
    RenderTexture* target = RenderTexture::create(100, 50);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->getTexture()->getPixelsWide(), 100u);
    drawInto(target, quadrantSprite());

    ImageRef upright(target->newImage(true));
    ASSERT_NE(upright, nullptr);
    ASSERT_EQ(upright->getWidth(), 100);
    ASSERT_EQ(upright->getHeight(), 50);
    // The quadrants meet at x = 50 and y = 25 in the texture, so the probes lie well inside their
    // colours.
    EXPECT_EQ(pixelOf(upright.get(), 10, 5), kRed);
    EXPECT_EQ(pixelOf(upright.get(), 90, 5), kGreen);
    EXPECT_EQ(pixelOf(upright.get(), 10, 45), kBlue);
    EXPECT_EQ(pixelOf(upright.get(), 90, 45), kWhite);

    ImageRef asRead(target->newImage(false));
    ASSERT_NE(asRead, nullptr);
    // Flipping reverses only the rows: row 0 matches row 49 and row 7 matches row 42, while the
    // column stays the same.
    for (int y : {0, 7, 49})
        for (int x : {0, 33, 99})
            EXPECT_EQ(pixelOf(asRead.get(), x, y), pixelOf(upright.get(), x, 49 - y)) << x << "," << y;
}

// Shown in a scene, the node's sprite turns GL's rows back: the texture appears as drawn.
TEST_F(RenderTextureGlTest, NodeShowsTheTextureRightSideUp) {
    RenderTexture* target = RenderTexture::create(100, 50);
    ASSERT_NE(target, nullptr);
    // The texture is filled before the scene runs; the frame below only has to show it.
    drawInto(target, quadrantSprite());
    target->setPosition(Point(kWidth / 2.0f, kHeight / 2.0f));
    Scene* scene = Scene::create();
    scene->addChild(target);
    director()->runWithScene(scene);
    frame();

    golden::Image image = picture(); // rows from the top
    // The picture has no alpha, so 255 is filled in to make the result comparable with the colour
    // constants.
    auto at = [&](int x, int y) {
        const uint8_t* p = &image.rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
        return Rgba{p[0], p[1], p[2], 255};
    };
    // The texture covers (70, 55) to (170, 105) from the top left of the window.
    EXPECT_EQ(at(80, 60), kRed);
    EXPECT_EQ(at(160, 60), kGreen);
    EXPECT_EQ(at(80, 100), kBlue);
    EXPECT_EQ(at(160, 100), kWhite);
}

TEST_F(RenderTextureGlTest, SavedPngReloadsWithTheSamePixels) {
    RenderTexture* target = RenderTexture::create(100, 50);
    ASSERT_NE(target, nullptr);
    drawInto(target, quadrantSprite());
    ImageRef image(target->newImage(true));
    ASSERT_NE(image, nullptr);

    TempTree tree;
    const std::string path = tree.path("capture.png");
    ASSERT_TRUE(image->saveToFile(path, false));
    ImageRef reloaded(new Image());
    ASSERT_TRUE(reloaded->initWithImageFile(path));
    ASSERT_EQ(reloaded->getWidth(), 100);
    ASSERT_EQ(reloaded->getHeight(), 50);
    ASSERT_EQ(reloaded->getDataLength(), image->getDataLength());
    // PNG is lossless, so the bytes have to agree exactly.
    EXPECT_EQ(
        std::vector<unsigned char>(reloaded->getData(), reloaded->getData() + reloaded->getDataLength()),
        std::vector<unsigned char>(image->getData(), image->getData() + image->getDataLength()));
}

TEST_F(RenderTextureGlTest, WithoutNonPowerOfTwoTexturesTheSizeRoundsUp) {
    auto* unsupported = new Bool(false);
    // The setting must be in place before create(), which chooses the texture's size.
    Configuration::instance()->setValue("gl.supports_NPOT", unsupported);
    unsupported->release();

    RenderTexture* target = RenderTexture::create(100, 50);
    ASSERT_NE(target, nullptr);
    Texture2D* texture = target->getTexture();
    // Each side goes up to the next power of two, 100 to 128 and 50 to 64, while the content size
    // stays as asked for.
    EXPECT_EQ(texture->getPixelsWide(), 128u);
    EXPECT_EQ(texture->getPixelsHigh(), 64u);
    EXPECT_EQ(texture->getContentSize().width, 100.0f);
    EXPECT_EQ(texture->getContentSize().height, 50.0f);
    EXPECT_EQ(target->getSprite()->getContentSize().width, 100.0f);

    // The content is the part drawn into and read back.
    drawInto(target, quadrantSprite());
    ImageRef image(target->newImage(true));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 100);
    EXPECT_EQ(image->getHeight(), 50);
    EXPECT_EQ(pixelOf(image.get(), 10, 5), kRed);
    EXPECT_EQ(pixelOf(image.get(), 90, 45), kWhite);
}

class RenderTextureRectTest : public RenderTextureGlTest {
protected:
    void SetUp() override {
        RenderTextureGlTest::SetUp();
        // A failed ASSERT in the base set-up returns only from that function, so the failure has
        // to be checked before GL work goes on here.
        if (HasFatalFailure())
            return;
        target = RenderTexture::create(64, 64);
        ASSERT_NE(target, nullptr);
        // A texture whose every pixel differs from its neighbours' somewhere: red grows to the
        // right, green upward, blue with both.
        std::vector<unsigned char> rgba;
        // For example, the pixel at x = 10, y = 10 of the source is (40, 212, 200).
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                rgba.insert(rgba.end(),
                            {static_cast<unsigned char>(x * 4), static_cast<unsigned char>(252 - y * 4),
                             static_cast<unsigned char>((x * 7 + y * 13) % 256), 255});
        Sprite* sprite = Sprite::createWithTexture(keep(textureFromPixels(rgba, 64, 64)));
        sprite->setAnchorPoint(Point(0.0f, 0.0f));
        // The sprite is stretched over the window, and the 64 × 64 target shrinks it back, so one
        // source pixel lands on one target pixel.
        sprite->setScaleX(kWidth / 64.0f);
        sprite->setScaleY(kHeight / 64.0f);
        drawInto(target, sprite);
        // Read without flip, the reference has GL's bottom row first, so a rectangle's coordinates
        // index it directly.
        whole.reset(target->newImage(false));
        ASSERT_NE(whole, nullptr);
    }

    RenderTexture* target = nullptr;
    ImageRef whole;
};

TEST_F(RenderTextureRectTest, RectangleReadsItsPixelsFromItsOrigin) {
    ImageRef part(target->newImageFromRect(Rect(10, 10, 20, 20), false));
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(part->getWidth(), 20);
    ASSERT_EQ(part->getHeight(), 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(pixelOf(part.get(), x, y), pixelOf(whole.get(), 10 + x, 10 + y)) << x << "," << y;

    // With flip the rectangle's top row (GL row 29) comes first.
    ImageRef flipped(target->newImageFromRect(Rect(10, 10, 20, 20), true));
    ASSERT_NE(flipped, nullptr);
    // The rectangle covers GL rows 10 to 29: flipped row 0 is row 29, and row 19 is row 10. Column
    // 3 is 10 + 3 = 13 in the whole image.
    for (int y : {0, 19})
        EXPECT_EQ(pixelOf(flipped.get(), 3, y), pixelOf(whole.get(), 13, 29 - y));
}

TEST_F(RenderTextureRectTest, RectangleMustLieInsideTheContent) {
    struct Case {
        Rect rect;
        bool accepted;
    };
    // A rectangle is accepted if its origin is not negative, its sides are not zero and origin
    // plus size stays within 64: 44 + 20 = 64 just fits, 50 + 20 = 70 does not.
    const Case cases[] = {
        {Rect(0, 0, 64, 64), true},    {Rect(44, 44, 20, 20), true}, // touching the far edges
        {Rect(50, 10, 20, 20), false},                               // runs past the right edge
        {Rect(10, 50, 20, 20), false},                               // runs past the top
        {Rect(-1, 0, 10, 10), false},  {Rect(0, 0, 0, 10), false},   {Rect(0, 0, 65, 1), false},
    };
    for (const Case& c : cases) {
        ImageRef image(target->newImageFromRect(c.rect, true));
        EXPECT_EQ(image != nullptr, c.accepted) << c.rect.origin.x << "," << c.rect.origin.y << " "
                                                << c.rect.size.width << "x" << c.rect.size.height;
    }
}

// A ratio of 2 halves the projection's extent: the drawing doubles in size away from the window's
// origin.
TEST_F(RenderTextureGlTest, ProjectionRatioScalesTheDrawing) {
    // Draws a red square at the given ratio and returns the number of red pixels, their leftmost
    // column and their lowest row.
    auto redPixels = [&](float ratio) {
        RenderTexture* target = RenderTexture::create(100, 50);
        target->setProjectionRatio(ratio);
        std::vector<unsigned char> red;
        for (int i = 0; i < 4; ++i)
            red.insert(red.end(), {255, 0, 0, 255});
        Sprite* square = Sprite::createWithTexture(keep(textureFromPixels(red, 2, 2)));
        // 24 × 19.2 points around (24, 16): 10 × 6 texture pixels at a ratio of 1 (the window's
        // 240 × 160 points go onto 100 × 50 pixels).
        square->setScaleX(12.0f);
        square->setScaleY(9.6f);
        square->setPosition(Point(24.0f, 16.0f));
        drawInto(target, square);
        ImageRef image(target->newImage(false));
        int count = 0;
        // Both start one past the last column and row, so the first red pixel replaces them;
        // without any they would stay 100 and 50.
        int left = 100;
        int bottom = 50;
        for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 100; ++x) {
                // Half intensity is the limit, so a faintly covered edge pixel does not count as
                // red.
                if (pixelOf(image.get(), x, y)[0] > 128) {
                    ++count;
                    left = std::min(left, x);
                    bottom = std::min(bottom, y);
                }
            }
        }
        return std::vector<int>{count, left, bottom};
    };
    // The square spans 12 to 36 by 6.4 to 25.6 points, which at 100/240 and 50/160 becomes columns
    // 5 to 15 and rows 2 to 8. A ratio of 2 doubles these to 10 to 30 and 4 to 16.
    EXPECT_EQ(redPixels(1.0f), (std::vector<int>{10 * 6, 5, 2}));
    EXPECT_EQ(redPixels(2.0f), (std::vector<int>{20 * 12, 10, 4}));
}

TEST_F(RenderTextureGlTest, CleanupLetsGoOfTheFramebufferAndTheTexture) {
    RenderTexture* target = RenderTexture::create(16, 16);
    ASSERT_NE(target, nullptr);
    // The node outlives its cleanup; reading from it afterwards gives null instead of an image.
    target->cleanup();
    EXPECT_EQ(target->getSprite(), nullptr);
    EXPECT_EQ(target->newImage(true), nullptr);
    EXPECT_EQ(target->newImageFromRect(Rect(0, 0, 4, 4), true), nullptr);
    // A side of zero is refused at creation.
    EXPECT_EQ(RenderTexture::create(0, 16), nullptr);
}

// The grabber takes the drawing into its own framebuffer, cleared to transparent black, and then
// gives back the framebuffer and the clear colour it found.
TEST_F(RenderTextureGlTest, GrabberDrawsIntoItsFramebufferAndPutsTheOldOneBack) {
    // The texture starts out as all 255, so the zeros read further down must come from the
    // grabber's clear.
    Texture2D* texture = keep(textureFromPixels(std::vector<unsigned char>(16 * 16 * 4, 255), 16, 16));
    auto* grabber = keep(new Grabber());
    grabber->grab(texture);
    GLint before = 0;
    gl.getIntegerv(GL_FRAMEBUFFER_BINDING, &before);
    // Set to something other than the grabber's transparent black, so that a colour left
    // unrestored would show.
    gl.clearColor(0.25f, 0.5f, 0.75f, 1.0f);

    grabber->beforeRender(texture);
    GLint during = 0;
    gl.getIntegerv(GL_FRAMEBUFFER_BINDING, &during);
    EXPECT_NE(during, before);
    // Starts as ones, so a read that writes nothing cannot pass for a cleared pixel.
    unsigned char pixel[4] = {1, 1, 1, 1};
    gl.readPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ((Rgba{pixel[0], pixel[1], pixel[2], pixel[3]}), (Rgba{0, 0, 0, 0}));
    grabber->afterRender(texture);

    GLint after = 0;
    gl.getIntegerv(GL_FRAMEBUFFER_BINDING, &after);
    EXPECT_EQ(after, before);
    GLfloat clear[4] = {};
    gl.getFloatv(GL_COLOR_CLEAR_VALUE, clear);
    // Exact comparison works here because 0.25, 0.5, 0.75 and 1 have exact float values.
    EXPECT_EQ((std::vector<float>{clear[0], clear[1], clear[2], clear[3]}),
              (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
}

} // namespace
