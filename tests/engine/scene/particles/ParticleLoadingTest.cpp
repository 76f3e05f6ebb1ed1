/*
 * Loads particle property lists and checks what ends up in the system and in the texture cache.
 * The load helper reads a fixture into a dictionary, then initialises a new quad system from it
 * with a unit scale and, if wanted, a batch node. The field-by-field tests use a scale of 2, so
 * that lengths, which are doubled, stand out from values that are not. A table then covers lists
 * that load or are refused, with and without embedded images, and the last tests cover a batch
 * node's texture and texture names.
 */
#include "tests/engine/scene/particles/ParticleProbe.h"

#include "engine/scene/textures/Texture2D.h"

#include <cmath>
#include <string>

using namespace engine;

namespace {

// The lists are written by tests/fixtures/particles/make_particles.py (Python's plistlib).
const std::string kFolder = std::string(QUILLOW_FIXTURES) + "/particles/";

class ParticleLoadingTest : public ParticleTest {
protected:
    // Loads the list into a new self-drawing system of 30 particles; the system is autoreleased.
    bool load(const std::string& name, float unitScale, ParticleSystemQuad** out = nullptr,
              ParticleBatchNode* batchNode = nullptr) {
        Dictionary* dictionary = Dictionary::createWithContentsOfFile(kFolder + name);
        EXPECT_NE(dictionary, nullptr) << name;
        auto* system = new ParticleSystemQuad();
        system->autorelease();
        // Handed out before initialisation, so a caller can still inspect the system when loading
        // fails.
        if (out)
            *out = system;
        // 30 is the pool size, which is independent of the list's maxParticles.
        return system->initWithDictionaryInBatch(dictionary, batchNode, Rect(), unitScale, 30);
    }
};

TEST_F(ParticleLoadingTest, GravityListScalesItsLengths) {
    ParticleSystemQuad* s = nullptr;
    ASSERT_TRUE(load("gravity.plist", 2.0f, &s));
    EXPECT_EQ(s->getEmitterMode(), ParticleSystem::Gravity);
    EXPECT_EQ(s->getTotalParticles(), 30u);
    EXPECT_FLOAT_EQ(s->getUnitScale(), 2.0f);
    EXPECT_FLOAT_EQ(s->getAngle(), 90.0f);
    EXPECT_FLOAT_EQ(s->getAngleVar(), 10.0f);
    EXPECT_FLOAT_EQ(s->getDuration(), -1.0f);
    EXPECT_EQ(s->getBlendFunc(), (BlendFunc{770, 1}));
    EXPECT_EQ(s->getStartColor(), (Color4F{1.0f, 0.5f, 0.25f, 1.0f}));
    EXPECT_EQ(s->getStartColorVar(), (Color4F{0.0f, 0.1f, 0.0f, 0.0f}));
    EXPECT_EQ(s->getEndColor(), (Color4F{1.0f, 1.0f, 1.0f, 0.0f}));
    EXPECT_FLOAT_EQ(s->getStartSize(), 32.0f);
    EXPECT_FLOAT_EQ(s->getStartSizeVar(), 8.0f);
    EXPECT_FLOAT_EQ(s->getEndSize(), 8.0f);
    EXPECT_FLOAT_EQ(s->getEndSizeVar(), 2.0f);
    // The source position places the node, unscaled; its variance is a length.
    EXPECT_FLOAT_EQ(s->getPosition().x, 120.0f);
    EXPECT_FLOAT_EQ(s->getPosition().y, 20.0f);
    // With a scale of 2, a variance of 20 by 4 comes from 10 by 2 in the list.
    EXPECT_FLOAT_EQ(s->getPosVar().x, 20.0f);
    EXPECT_FLOAT_EQ(s->getPosVar().y, 4.0f);
    EXPECT_FLOAT_EQ(s->getEndSpin(), 90.0f);
    EXPECT_FLOAT_EQ(s->getEndSpinVar(), 5.0f);
    EXPECT_FLOAT_EQ(s->getGravity().x, 6.0f);
    EXPECT_FLOAT_EQ(s->getGravity().y, -100.0f);
    EXPECT_FLOAT_EQ(s->getSpeed(), 160.0f);
    EXPECT_FLOAT_EQ(s->getSpeedVar(), 20.0f);
    EXPECT_FLOAT_EQ(s->getRadialAccel(), 10.0f);
    EXPECT_FLOAT_EQ(s->getRadialAccelVar(), 2.0f);
    EXPECT_FLOAT_EQ(s->getTangentialAccel(), 20.0f);
    EXPECT_FLOAT_EQ(s->getTangentialAccelVar(), 4.0f);
    EXPECT_TRUE(s->getRotationIsDir());
    EXPECT_FLOAT_EQ(s->getLife(), 2.0f);
    EXPECT_FLOAT_EQ(s->getLifeVar(), 0.5f);
    // maxParticles / life; the pool keeps the caller's count.
    EXPECT_FLOAT_EQ(s->getEmissionRate(), 50.0f);
    EXPECT_EQ(s->getTexture(), nullptr);
}

TEST_F(ParticleLoadingTest, RadiusListReadsTheRadiusKeys) {
    ParticleSystemQuad* s = nullptr;
    ASSERT_TRUE(load("radius.plist", 2.0f, &s));
    EXPECT_EQ(s->getEmitterMode(), ParticleSystem::Radius);
    EXPECT_FLOAT_EQ(s->getStartRadius(), 120.0f);
    EXPECT_FLOAT_EQ(s->getStartRadiusVar(), 10.0f);
    EXPECT_FLOAT_EQ(s->getEndRadius(), 16.0f);
    EXPECT_FLOAT_EQ(s->getEndRadiusVar(), 0.0f);
    EXPECT_FLOAT_EQ(s->getRotatePerSecond(), 180.0f);
    EXPECT_FLOAT_EQ(s->getRotatePerSecondVar(), 20.0f);
    // Gravity keys are not read in radius mode.
    EXPECT_FLOAT_EQ(s->getSpeed(), 0.0f);
    // Particles circle the emitter at the start radius, shrinking towards the end radius.
    for (int i = 0; i < 10; ++i)
        s->update(0.05f);
    // Quad 0 describes a particle only if one is alive after the half second of steps above.
    ASSERT_GT(s->getParticleCount(), 0u);
    s->updateQuads(1.0f, 0.0f);
    const Quad& quad = s->getQuads()[0];
    // The middle of two opposite corners is the particle's centre, whatever the size or rotation
    // of its quad.
    const float x = (quad.bottomLeft.x + quad.topRight.x) / 2;
    const float y = (quad.bottomLeft.y + quad.topRight.y) / 2;
    const float distance = std::sqrt(x * x + y * y);
    // The start radius is at most 120 + 10 = 130, so 132 leaves a little room. Staying above 16
    // shows that the particle has not yet shrunk to the end radius.
    EXPECT_GT(distance, 16.0f);
    EXPECT_LT(distance, 132.0f);
}

struct LoadCase {
    const char* file;
    bool loads;
    // The embedded texture's key and side; none when empty.
    const char* textureKey;
    uint32_t side;
};

class ParticleListLoadTest : public ParticleLoadingTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(ParticleListLoadTest, LoadsOrFailsCleanly) {
    const LoadCase& row = GetParam();
    ParticleSystemQuad* system = nullptr;
    // EXPECT and not ASSERT, so the texture checks below run even when the result is not the
    // expected one.
    EXPECT_EQ(load(row.file, 1.0f, &system), row.loads);
    if (*row.textureKey) {
        // Finding the same pointer in the cache and in the system shows that the embedded image
        // was registered under its key and not created a second time.
        Texture2D* texture = TextureCache::instance()->findTexture(row.textureKey);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(system->getTexture(), texture);
        EXPECT_EQ(texture->getPixelsWide(), row.side);
        EXPECT_EQ(texture->getPixelsHigh(), row.side);
        // The dot has straight alpha: the list's additive blend function stays.
        EXPECT_EQ(system->getBlendFunc(), (BlendFunc{770, 1}));
    } else {
        // Reached for refused lists too: a failed load must not leave the system with a texture.
        EXPECT_EQ(system->getTexture(), nullptr);
    }
}

const LoadCase kLoadCases[] = {
    {"gravity.plist", true, "", 0},
    {"radius.plist", true, "", 0},
    {"embedded-gzip.plist", true, "embedded-dot.png", 8},
    {"embedded-zlib.plist", true, "embedded-dot-zlib.png", 8},
    {"emitter-type-2.plist", false, "", 0},
    // 5 MiB of inflated data, past the cap: refused, nothing cached.
    {"embedded-too-big.plist", false, "", 0},
    {"embedded-not-an-image.plist", false, "", 0},
    {"embedded-bad-base64.plist", false, "", 0},
};

INSTANTIATE_TEST_SUITE_P(Lists, ParticleListLoadTest, ::testing::ValuesIn(kLoadCases), [](const auto& info) {
    // Test names may not contain dots or hyphens, so embedded-gzip.plist becomes embedded_gzip.
    std::string name = info.param.file;
    name = name.substr(0, name.find('.'));
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
});

TEST_F(ParticleLoadingTest, TooBigImageLeavesNothingInTheCache) {
    EXPECT_FALSE(load("embedded-too-big.plist", 1.0f));
    EXPECT_EQ(TextureCache::instance()->findTexture("too-big.png"), nullptr);
}

TEST_F(ParticleLoadingTest, BatchedSystemKeepsTheBatchTexture) {
    ParticleBatchNode* batch = ParticleBatchNode::create(texture, 4);
    ParticleSystemQuad* system = nullptr;
    // On its own this list gives the system an 8 by 8 texture, as the table above shows. In a
    // batch, which draws with one shared texture, the embedded image does not even enter the
    // cache.
    ASSERT_TRUE(load("embedded-gzip.plist", 1.0f, &system, batch));
    EXPECT_EQ(system->getTexture(), texture);
    EXPECT_EQ(TextureCache::instance()->findTexture("embedded-dot.png"), nullptr);
}

// A texture name that leaves the data folders is not opened; the embedded image is used instead.
TEST_F(ParticleLoadingTest, TextureNamesAreResolvedAsDataNames) {
    Dictionary* dictionary = Dictionary::createWithContentsOfFile(kFolder + "embedded-gzip.plist");
    ASSERT_NE(dictionary, nullptr);
    // Replaces the name with a path that climbs out of the particles folder, while the embedded
    // image data stays in the dictionary.
    dictionary->setObject(String::create(kFolder + "../images/rgb.png"), "textureFileName");
    auto* system = new ParticleSystemQuad();
    system->autorelease();
    ASSERT_TRUE(system->initWithDictionary(dictionary, 1.0f, 10));
    ASSERT_NE(system->getTexture(), nullptr);
    // 8 is the side of the embedded dot, as in kLoadCases.
    EXPECT_EQ(system->getTexture()->getPixelsWide(), 8u);
}

} // namespace
