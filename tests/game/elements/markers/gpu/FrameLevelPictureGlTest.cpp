// A picture of the end of the sample data set's level frame (level 901, read from the file that
// level-make writes): the exit pipe's tip, glows and mask with its stream of motes, the end
// checkpoint's ground, the black area past the right border, the edge pieces and the day's scenery,
// drawn through a small render layer that adds every node to a plain scene.
#include "tests/support/WorldPictureGlTest.h"

#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/elements/effects/ParticleEffect.h"
#include "game/elements/markers/EndPoint.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/World.h"
#include "game/world/physics/ShapeCache.h"
#include "game/world/sim/GameRegistration.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameData.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/SheetFrames.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

class FrameLevelPictureGlTest : public WorldPictureGlTest {
protected:
    FrameLevelPictureGlTest() : WorldPictureGlTest(480, 320, engine::Color4B{150, 200, 250, 255}) {}

    void SetUp() override {
        WorldPictureGlTest::SetUp();
        if (HasFatalFailure())
            return;
        resetGameData();
        ASSERT_TRUE(GameData::instance()->load()) << GameData::instance()->loadError();
        const std::string resources = QUILLOW_SAMPLE_DATA;
        ShapeCache::instance().clear();
        for (const char* list : {"collisionmodels.plist", "common.plist", "tools.plist"}) {
            ASSERT_TRUE(ShapeCache::instance().loadBodies(resources + "/" + list, ""));
        }
        ASSERT_TRUE(ShapeCache::instance().loadBodies(resources + "/collisionmodels-day.plist", "day-"));
        for (const char* sheet : {"obstacles/obstacles.plist", "particles/particle-sheet.plist",
                                  "editor/usercontent.plist", "tod/day/front.plist", "tod/day/far.plist",
                                  "tod/day/ground.plist", "tod/day/mist.plist", "tod/day/stars.plist"}) {
            addSheetFrames(sheet);
        }
        q::registerGameLibraries();
        makeWorld(1);
    }

    void TearDown() override {
        world.reset();
        q::clearObjectCreators();
        ShapeCache::instance().clear();
        resetGameData();
        WorldPictureGlTest::TearDown();
    }
};

TEST_F(FrameLevelPictureGlTest, TheEndOfTheFrameLevelWithItsPipeStreamAndBorder) {
    std::ifstream in(std::string(QUILLOW_SAMPLE_DATA) + "/levels/level901.dat", std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(file.empty()) << "level-make writes the frame level";
    ByteBuffer bytes(file.data(), file.size());
    ASSERT_EQ(LevelFile::load(bytes), 0);
    auto* end = dynamic_cast<q::EndPoint*>(world->checkpoints().endPoint());
    ASSERT_NE(end, nullptr);
    ASSERT_NE(world->checkpoints().borderRight(), nullptr);
    auto* pipe = dynamic_cast<q::ParticleEffect*>(end->pipeEffect());
    ASSERT_NE(pipe, nullptr) << "the end-pipe effect of the sample data";

    // A second of the stream, stepped by the world's tick.
    end->setActive(true);
    for (int tick = 0; tick < 60; ++tick) {
        pipe->storePreviousTransform();
        pipe->step();
    }
    pipe->syncDisplay(1.0f, 0.0f);

    // The last 15 m of the level at half size: the end checkpoint at 44 m, the border at 50 m.
    root->setScale(0.5f);
    root->setPosition(engine::Point(-37.0f * 64.0f * 0.5f, 0.0f));
    frame();
    frame();
    EXPECT_TRUE(golden::matchesGolden("frame_level_end", picture(), 8, 0.01));
}

} // namespace
