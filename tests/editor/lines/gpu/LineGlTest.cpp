// A connection line's curve drawn through GL: the strip covers the curve points in the line's
// colour, bows away from the straight chord between its ends, and a moved end is drawn at once.
#include "editor/lines/Line.h"
#include "tests/support/SceneGlTest.h"

#include "engine/scene/node/Scene.h"
#include "tests/support/GoldenImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

class LineGlTest : public SceneGlTest {
protected:
    Line* show(const engine::Point& start, const engine::Point& end) {
        Line* line = Line::create({0.05f, 0.67f, 1.0f, 1.0f});
        EXPECT_NE(line, nullptr);
        line->start = start;
        line->end = end;
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(line);
        director()->runWithScene(scene);
        frame();
        return line;
    }
    // Whether a pixel within one of the point (GL coordinates, y up) has the colour.
    static bool colourNear(const golden::Image& image, const engine::Point& at,
                           const std::array<int, 3>& rgb) {
        const int cx = static_cast<int>(std::lround(at.x));
        const int cy = image.height - 1 - static_cast<int>(std::lround(at.y));
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int x = std::clamp(cx + dx, 0, image.width - 1);
                const int y = std::clamp(cy + dy, 0, image.height - 1);
                const uint8_t* p = &image.rgb[static_cast<size_t>((y * image.width + x) * 3)];
                if (std::abs(p[0] - rgb[0]) <= 4 && std::abs(p[1] - rgb[1]) <= 4 &&
                    std::abs(p[2] - rgb[2]) <= 4) {
                    return true;
                }
            }
        }
        return false;
    }
    static constexpr std::array<int, 3> kBlue{13, 171, 255};
    static constexpr std::array<int, 3> kBlack{0, 0, 0};
};

TEST_F(LineGlTest, TheStripCoversTheBowedCurve) {
    Line* line = show(engine::Point(40.0f, 40.0f), engine::Point(200.0f, 120.0f));
    EXPECT_FALSE(line->dirty);
    EXPECT_TRUE(line->onScreen);
    const golden::Image image = picture();
    for (uint32_t i = 1; i < Line::kSegments; ++i) {
        EXPECT_TRUE(colourNear(image, line->curvePoints[i], kBlue)) << "curve point " << i;
    }
    // A fifth of the way along the chord the curve has bowed 30 points away.
    EXPECT_TRUE(colourNear(image, engine::Point(72.0f, 56.0f), kBlack));
    EXPECT_TRUE(colourNear(image, engine::Point(120.0f, 140.0f), kBlack));

    // An end moved between frames is drawn where it went.
    line->end = engine::Point(200.0f, 20.0f);
    frame();
    const golden::Image moved = picture();
    EXPECT_EQ(line->curvePoints.back().y, 20.0f);
    EXPECT_TRUE(colourNear(moved, line->curvePoints[8], kBlue));
    EXPECT_TRUE(colourNear(moved, engine::Point(190.0f, 110.0f), kBlack));
}

} // namespace
