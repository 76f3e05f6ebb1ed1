// The sample set's avatars as four players see them in a co-op level on a machine whose render layer
// draws without bloom: one character for all four, each told apart by its player's colour.
#include "tests/support/SheetFrames.h"
#include "tests/support/WorldPictureGlTest.h"

#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/player/Avatar.h"
#include "game/world/core/World.h"
#include "services/gamedata/GameDocuments.h"
#include "tests/support/FileText.h"

#include <memory>
#include <string>

namespace {

const std::string kSampleFolder = std::string(QUILLOW_SAMPLE_DATA) + "/";

class SampleAvatarsGlTest : public WorldPictureGlTest {
protected:
    SampleAvatarsGlTest() : WorldPictureGlTest(1280, 720, engine::Color4B{150, 190, 230, 255}) {}

    void SetUp() override {
        WorldPictureGlTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        avatarsText = readFileText(kSampleFolder + "avatars.xml");
        avatarsDocument.clear();
        avatarsDocument.parse<0>(avatarsText.data());
        addSheetFrames("avatars/pip.plist");
        addSheetFrames("eyes/eyes.plist");
        ASSERT_NE(engine::SpriteFrameCache::instance()->findFrame("avatars/pip-body.png"), nullptr);
        root->setScale(3.0f);
        makeWorld(1);
    }

    void TearDown() override {
        q::AvatarServices::hdrRendering = nullptr;
        world.reset();
        avatarsDocument.clear();
        WorldPictureGlTest::TearDown();
    }

    std::string avatarsText;
};

TEST_F(SampleAvatarsGlTest, FourPlayersInACoopLevelWithoutBloomWearTheirColours) {
    q::AvatarServices::hdrRendering = [] { return false; };
    world->levelInfo()->setMode(GameMode::Coop);
    // Players 1 to 4 from the left, three times their size, wings spread.
    for (size_t player = 0; player < 4; ++player) {
        auto* avatar = new q::Avatar(world.get(), &world->m_players[player]);
        world->addObject(avatar, false, false);
        const float x = (1280.0f / 8.0f * static_cast<float>(2 * player + 1)) / 3.0f / 64.0f;
        avatar->createBody(q::Position{x, 360.0f / 3.0f / 64.0f, 0.0f}, 0.0f);
        avatar->storePreviousTransform();
        avatar->buildDisplay();
        avatar->wingValue = avatar->previousWingValue = 1.0f;
        avatar->wingAngle = avatar->previousWingAngle = 0.3f;
        avatar->syncDisplayFromBody(1.0f, 0.0f);
    }
    frame();
    frame();
    EXPECT_TRUE(golden::matchesGolden("avatar_four_players_without_bloom", picture()));
}

} // namespace
