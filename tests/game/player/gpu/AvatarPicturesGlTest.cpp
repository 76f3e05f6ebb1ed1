// Pictures of the avatar in each mood and skin, drawn through a small render layer that adds every
// sprite it is given to a plain scene.
#include "tests/support/WorldPictureGlTest.h"

#include "engine/core/containers/Dictionary.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/textures/Texture2D.h"
#include "game/player/Avatar.h"
#include "game/world/core/World.h"
#include "services/gamedata/GameDocuments.h"

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Rgb = std::array<unsigned char, 3>;

// The frames of tests/fixtures/avatar/frames.plist: three 128-pixel body skins (a light disc, an
// orange ball with a band, a green disc with dots), four 32-pixel eye pieces (eye, background,
// angry half-eye, wide scared eye) and a 64 × 32 wing.
std::vector<unsigned char> avatarPixels() {
    constexpr int side = 256;
    std::vector<unsigned char> rgba(side * side * 4, 0);
    auto put = [&](int x, int y, Rgb c) {
        unsigned char* p = &rgba[(y * side + x) * 4];
        p[0] = c[0];
        p[1] = c[1];
        p[2] = c[2];
        p[3] = 255;
    };
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            const float r = std::hypot(x - 63.5f, y - 63.5f);
            if (r < 60.0f) {
                put(x, y, Rgb{200, 200, 210});
                put(x + 128, y, std::abs(y - 64) < 12 ? Rgb{255, 240, 200} : Rgb{240, 120, 30});
                put(x, y + 128, (x / 16 + y / 16) % 2 == 0 ? Rgb{60, 190, 80} : Rgb{30, 120, 50});
            }
        }
    }
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const float r = std::hypot(x - 15.5f, y - 15.5f);
            if (r < 14.0f) {
                put(128 + x, 128 + y, r < 6.0f ? Rgb{0, 0, 0} : Rgb{255, 255, 255});
                put(160 + x, 128 + y, Rgb{255, 255, 255});
                if (y >= 16) {
                    put(192 + x, 128 + y, r < 6.0f ? Rgb{0, 0, 0} : Rgb{255, 255, 255});
                }
                put(224 + x, 128 + y, r < 3.0f ? Rgb{0, 0, 0} : Rgb{255, 255, 255});
            }
        }
    }
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            if (std::hypot((x - 31.5f) / 32.0f, (y - 0.0f) / 30.0f) < 1.0f) {
                put(128 + x, 160 + y, Rgb{150, 200, 255});
            }
        }
    }
    return rgba;
}

// One avatar of two forms whose eyes differ by mood, and the eye colours of the times of day.
const char* const kAvatars = R"(<avatars>
  <avatar id="0">
    <normal>
      <body filename="avatar-body.png"/>
      <body_superball filename="avatar-body-ball.png"/>
      <body_sticky filename="avatar-body-sticky.png"/>
      <eyes>
        <normal><eye-bg filename="avatar-eye-bg.png" posX="-14" posY="10" z="1"/><eye filename="avatar-eye.png" posX="-14" posY="10" z="2"/>
                <eye-bg filename="avatar-eye-bg.png" posX="18" posY="10" z="1"/><eye filename="avatar-eye.png" posX="18" posY="10" z="2"/></normal>
        <scared><eye filename="avatar-eye-scared.png" posX="-14" posY="12" z="2"/><eye filename="avatar-eye-scared.png" posX="18" posY="12" z="2"/></scared>
        <hit><eye filename="avatar-eye.png" posX="-14" posY="6" angle="20" z="2"/><eye filename="avatar-eye.png" posX="18" posY="6" angle="-20" z="2"/></hit>
        <angry><eye filename="avatar-eye-angry.png" posX="-14" posY="10" angle="-15" z="2"/><eye filename="avatar-eye-angry.png" posX="18" posY="10" angle="15" z="2"/></angry>
        <squeezed><eye filename="avatar-eye-angry.png" posX="-14" posY="8" angle="30" z="2"/><eye filename="avatar-eye-angry.png" posX="18" posY="8" angle="-30" z="2"/></squeezed>
      </eyes>
      <wings_front filename="avatar-wing.png" posX="-3" posY="2"/>
      <wings_rear filename="avatar-wing.png" posX="4" posY="4"/>
    </normal>
  </avatar>
</avatars>
<colors><dawn r="240" g="120" b="0"/><day r="90" g="160" b="250"/><dusk r="200" g="80" b="120"/><night r="60" g="60" b="140"/></colors>)";

class AvatarPicturesGlTest : public WorldPictureGlTest {
protected:
    AvatarPicturesGlTest() : WorldPictureGlTest(400, 160, engine::Color4B{250, 235, 200, 255}) {}

    void SetUp() override {
        WorldPictureGlTest::SetUp();
        if (HasFatalFailure())
            return;
        avatarsText = kAvatars;
        avatarsDocument.clear();
        avatarsDocument.parse<0>(avatarsText.data());
        texture = textureFromPixels(avatarPixels(), 256, 256);
        engine::Dictionary* sheet = engine::Dictionary::createWithContentsOfFile(
            std::string(QUILLOW_FIXTURES) + "/avatar/frames.plist");
        ASSERT_NE(sheet, nullptr);
        engine::SpriteFrameCache::instance()->addFramesFromDictionary(sheet, texture, "");
        makeWorld(1);
    }

    void TearDown() override {
        world.reset();
        if (texture)
            texture->release();
        avatarsDocument.clear();
        WorldPictureGlTest::TearDown();
    }

    // A player 0 avatar at the point (metres) with the display built for its state.
    q::Avatar* place(float x, float y, int32_t mood, int32_t ballState, float skin) {
        auto* avatar = new q::Avatar(&world->m_players[0]);
        world->addObject(avatar, false, false);
        avatar->createBody(q::Position{x, y, 0.0f}, 0.0f);
        avatar->storePreviousTransform();
        avatar->ballState = ballState;
        avatar->skinLevel = avatar->previousSkinLevel = skin;
        avatar->buildDisplay();
        avatar->setEyeMood(mood, true);
        return avatar;
    }

    std::string avatarsText;
    engine::Texture2D* texture = nullptr;
};

TEST_F(AvatarPicturesGlTest, EveryMoodAndSkin) {
    // The top row: the six moods in the plain skin (normal, scared, hit, squeezed, angry, the held
    // half-closed eyes). The bottom row: the plain skin between two skin changes (its level at 0),
    // the super ball, the sticky skin, squashed sideways, wings spread, and a grown avatar.
    for (int32_t mood = 0; mood < 6; ++mood) {
        q::Avatar* avatar = place(0.6f + 0.95f * static_cast<float>(mood), 1.8f, mood, 0, 1.0f);
        avatar->syncDisplayFromBody(1.0f, 0.0f);
    }
    place(0.6f, 0.6f, 0, 0, 0.0f)->syncDisplayFromBody(1.0f, 0.0f);
    place(1.55f, 0.6f, 3, 1, 1.0f)->syncDisplayFromBody(1.0f, 0.0f);
    place(2.5f, 0.6f, 4, -1, 1.0f)->syncDisplayFromBody(1.0f, 0.0f);
    q::Avatar* squashed = place(3.45f, 0.6f, 3, 0, 1.0f);
    squashed->stretch = squashed->previousStretch = 0.75f;
    squashed->stretchAxis = squashed->previousStretchAxis = b2Vec2(1.0f, 0.0f);
    squashed->syncDisplayFromBody(1.0f, 0.0f);
    q::Avatar* flapping = place(4.4f, 0.6f, 0, 0, 1.0f);
    flapping->wingValue = flapping->previousWingValue = 1.0f;
    flapping->wingAngle = flapping->previousWingAngle = 0.3f;
    flapping->syncDisplayFromBody(1.0f, 0.0f);
    q::Avatar* grown = place(5.5f, 0.7f, 0, 0, 1.0f);
    grown->displayScale = grown->previousDisplayScale = 0.4f;
    grown->syncDisplayFromBody(1.0f, 0.0f);
    frame();
    frame();
    EXPECT_TRUE(golden::matchesGolden("avatar_moods_and_skins", picture()));
}

} // namespace
