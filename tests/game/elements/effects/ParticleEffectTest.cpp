/*
 * Runs particle effects inside a small test world and checks their spawning, emission, attachment
 * and saved records. The fixture parses the effect definitions from a text, adds sprite frames for
 * them and gives the world a renderer that hands out particle batches. An effect takes its
 * definition from the parsed document and its particle system by way of that renderer, so both
 * have to be in place before it is made. The tests then drive it directly through step, reset and
 * refreshEmission, or through the world's own reset and tick. The record tests feed raw bytes to
 * readRecord and send the result through writeRecord and back.
 */
#include "game/elements/effects/ParticleEffect.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/particles/ParticleBatchNode.h"
#include "engine/scene/particles/ParticleSystemQuad.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "platform/Clock.h"
#include "services/bytes/ByteBuffer.h"
#include "services/particles/ParticleEffectRegistry.h"
#include "services/user/DeviceProfile.h"
#include "tests/game/elements/ElementFixtures.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/common/StandInWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Effects of the sample set's property lists and the pipe's stream.
const char* const kEffects = R"(<effects folder="particles">
  <triple maxMedium="1">
    <emitter filename="pollen.plist"/>
    <emitter filename="fireflies.plist"/>
    <emitter filename="snowfall.plist"/>
  </triple>
  <end-pipe><emitter filename="custom-end-pipe" particlegfx="spark.png"/></end-pipe>
  <background>
    <emitter id="0" filename="custom-end-pipe" particlegfx="spark.png" z="3"/>
    <emitter id="2" filename="custom-end-pipe" particlegfx="spark.png" tickInReset="1"/>
    <emitter id="4" filename="custom-end-pipe" particlegfx="wide.png"/>
  </background>
</effects>)";

// A render layer that hands out particle batches of the test texture and files the systems in
// them, as the game's layer does.
class BatchingRenderer : public NullWorldRenderer {
public:
    explicit BatchingRenderer(engine::Texture2D* texture) : m_texture(texture) {}
    // Gives back the one reference taken per batch in prepareParticleBatch. The world keeps a
    // plain pointer to its renderer, so it has to go before this object does.
    ~BatchingRenderer() override {
        for (engine::ParticleBatchNode* batch : m_batches) {
            batch->release();
        }
    }
    // Makes a new batch on every call and ignores the texture and the other values asked for. The
    // retain keeps the batch alive beyond the autorelease pool until the destructor.
    engine::ParticleBatchNode* prepareParticleBatch(engine::Texture2D*, int32_t, int32_t, uint32_t,
                                                    uint32_t) override {
        engine::ParticleBatchNode* batch = engine::ParticleBatchNode::create(m_texture, 100);
        batch->retain();
        m_batches.push_back(batch);
        return batch;
    }
    void addParticleSystem(engine::ParticleSystem* system, int32_t, int32_t z) override {
        // The system must already know its batch when it arrives here; one without a batch is left
        // out silently.
        if (auto* batch = system->getBatchNode()) {
            batch->addChildWithZAndTag(system, z, 0);
        }
    }
    void removeParticleSystem(engine::ParticleSystem* system) override {
        if (auto* batch = system->getBatchNode()) {
            batch->removeChildWithCleanup(system, true);
        }
    }

private:
    // Borrowed from the fixture and not retained here.
    engine::Texture2D* m_texture;
    // Holds one reference to each batch handed out.
    std::vector<engine::ParticleBatchNode*> m_batches;
};

class ParticleEffectTest : public FakeTextureTest {
protected:
    void SetUp() override {
        FakeTextureTest::SetUp();
        engine::FileUtils::instance()->setSearchPaths(
            {std::string(QUILLOW_FIXTURES) + "/../../data/Resources/"});
        DeviceProfile::instance().performanceClass = 1;
        // The document comes first and the registry is dropped after it, so that no registry built
        // from an earlier test's definitions stays in use.
        elementtest::parseInto(particleEffectsDocument, xml, kEffects);
        ParticleEffectRegistry::destroyInstance();
        // The key is the folder attribute of the definitions joined with the particlegfx name. The
        // two frames differ in width so that a mix-up between them can be seen.
        elementtest::addFrame("particles/spark.png", 8.0f, 8.0f, texture);
        elementtest::addFrame("particles/wide.png", 32.0f, 16.0f, texture);
        renderer = std::make_unique<BatchingRenderer>(texture);
        // The world gets a plain pointer to the renderer, which the fixture goes on owning.
        world = std::make_unique<World>(nullptr, renderer.get(), new LevelInfo());
        world->setStepClock(&clock);
        world->createPhysicsWorld();
        q::registerEffectClasses();
    }
    void TearDown() override {
        // The world goes first because its effects may still reach the renderer, and the renderer
        // next because its batches use the texture of the base fixture, which is torn down last.
        world.reset();
        renderer.reset();
        ParticleEffectRegistry::destroyInstance();
        particleEffectsDocument.clear();
        DeviceProfile::instance().performanceClass = 3;
        engine::FileUtils::purgeFileUtils();
        FakeTextureTest::TearDown();
    }
    // Makes an effect from the background definition with this id and hands it to the world. The
    // placement is stored before the effect is added, so a later world reset has it to work from.
    // Tests get a plain pointer and do not delete it.
    q::ParticleEffect* placed(int32_t id, const q::Position& at) {
        auto* effect = new q::ParticleEffect(world.get(), q::placedEffectDefinition(id), at, 0.0f, 1.0f, 0);
        effect->storePlacementFromBody();
        world->addObject(effect, true, false);
        return effect;
    }

    // The parsed document points into this text, so it must stay unchanged until the document is
    // cleared or parsed again.
    std::string xml;
    platform::FakeClock clock;
    std::unique_ptr<BatchingRenderer> renderer;
    // Declared after the clock and the renderer it uses, so it is also destroyed before them.
    std::unique_ptr<World> world;
};

TEST_F(ParticleEffectTest, ASpawnMakesOneObjectPerEmitterLastFirstWithinTheLiveLimit) {
    ASSERT_TRUE(q::spawnNamedEffect(*world, "triple", 3.0f, 4.0f));
    ASSERT_EQ(world->m_particleEffects.size(), 3u);
    // The definition lists pollen, fireflies, snowfall; the objects are expected in the reverse
    // order.
    const char* order[] = {"snowfall.plist", "fireflies.plist", "pollen.plist"};
    for (size_t i = 0; i < 3; ++i) {
        auto* effect = static_cast<q::ParticleEffect*>(world->m_particleEffects[i]);
        EXPECT_EQ(effect->name(), order[i]);
        EXPECT_TRUE(effect->enabled);
        EXPECT_FLOAT_EQ(effect->position().x, 3.0f);
    }
    // Three emitters times one: the limit is reached.
    EXPECT_FALSE(q::spawnNamedEffect(*world, "triple", 3.0f, 4.0f));
    EXPECT_EQ(world->m_particleEffects.size(), 3u);
    // Once one leaves, there is room again.
    world->removeObject(world->m_particleEffects[0], true);
    // The limit is tested once per spawn, not per emitter: two live effects are below three, so
    // all three emitters are added and five remain.
    EXPECT_TRUE(q::spawnNamedEffect(*world, "triple", 3.0f, 4.0f));
    EXPECT_EQ(world->m_particleEffects.size(), 5u);
}

TEST_F(ParticleEffectTest, TickInResetShowsTheSteadyStateOnTheFirstFrame) {
    tools::addCheckpoints(*world, {10.0f, 60.0f});
    q::ParticleEffect* warm = placed(2, q::Position{10.0f, 5.0f, 0.0f});
    q::ParticleEffect* cold = placed(0, q::Position{12.0f, 5.0f, 0.0f});
    // No tick follows the reset, so any particles counted below were made during the reset itself.
    world->reset(ResetNewAttempt);
    ASSERT_NE(warm->particleSystem(), nullptr);
    ASSERT_NE(cold->particleSystem(), nullptr);
    EXPECT_TRUE(warm->enabled);
    // The pipe system holds at most 80 particles, so 75 means a full pool less a few that have
    // just died.
    EXPECT_GE(warm->particleSystem()->getParticleCount(), 75u);
    EXPECT_EQ(cold->particleSystem()->getParticleCount(), 0u);
}

TEST_F(ParticleEffectTest, EmittingKeepsTheParticlesAndARefreshDiscardsThem) {
    q::ParticleEffect* effect = placed(0, q::Position{1.0f, 1.0f, 0.0f});
    effect->enabled = true;
    effect->refreshEmission();
    for (int i = 0; i < 20; ++i) {
        effect->step();
    }
    const uint32_t alive = effect->particleSystem()->getParticleCount();
    ASSERT_GT(alive, 0u);
    // Switching emission off and on again with no step in between must leave the living particles
    // as they are.
    effect->setEmitting(false);
    effect->setEmitting(true);
    EXPECT_EQ(effect->particleSystem()->getParticleCount(), alive);
    effect->refreshEmission();
    // After the refresh only one step of emission has run, against twenty before it, so the count
    // must fall well below half.
    effect->step();
    EXPECT_LT(effect->particleSystem()->getParticleCount(), alive / 2);
}

TEST_F(ParticleEffectTest, AnAttachedEffectFollowsItsObjectsTurn) {
    tools::StandInBody carrier(q::ObjectType::Obstacle, b2_dynamicBody, 0.5f, 0.5f);
    carrier.createBody(q::Position{0.0f, 0.0f, 0.0f}, 0.0f);
    q::ParticleEffect* effect = placed(0, q::Position{1.0f, 0.0f, 0.0f});
    effect->setAttachedObject(&carrier);
    // The effect is attached and reset while the carrier is still unturned, which makes its offset
    // from the carrier (1, 0).
    effect->reset();
    // A quarter turn takes the offset (1, 0) to (0, 1) and adds pi / 2 to the effect's own angle.
    carrier.body()->SetTransform(b2Vec2(0.0f, 0.0f), 1.57079633f);
    effect->step();
    EXPECT_NEAR(effect->position().x, 0.0f, 1e-5f);
    EXPECT_NEAR(effect->position().y, 1.0f, 1e-5f);
    EXPECT_NEAR(effect->angle(), 1.57079633f, 1e-5f);
}

// The world's tick steps a placed effect while it is active (in the camera's reach) and leaves it
// alone while dormant: each follows the carrier it is attached to only when stepped.
TEST_F(ParticleEffectTest, TheTickStepsThePlacedEffectsInReachOnly) {
    tools::addCheckpoints(*world, {10.0f, 400.0f});
    auto* carrier = new tools::StandInBody(q::ObjectType::Obstacle, b2_dynamicBody, 0.5f, 0.5f);
    carrier->setPlacementAll(q::Position{12.0f, 5.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
    world->addObject(carrier, true, false);
    q::ParticleEffect* near = placed(0, q::Position{13.0f, 5.0f, 0.0f});
    // Far from the carrier and the first checkpoint, so the effect stays out of the active list
    // although it is attached just like the near one.
    q::ParticleEffect* far = placed(0, q::Position{300.0f, 5.0f, 0.0f});
    for (q::ParticleEffect* effect : {near, far}) {
        effect->setAttachedObject(carrier);
    }
    world->reset(ResetNewAttempt);
    world->setState(PlayState::Playing);
    // The first tick settles which effects are active; the carrier is moved only after that has
    // been checked.
    world->tick();
    const ObjectList& active = world->activeParticleEffects();
    ASSERT_NE(std::find(active.begin(), active.end(), near), active.end());
    ASSERT_EQ(std::find(active.begin(), active.end(), far), active.end());
    ASSERT_NE(carrier->body(), nullptr);
    // Lifts the carrier from y 5 to y 6 without turning it. The near effect must follow to 6 on
    // the next tick, and the far one must keep 5.
    carrier->body()->SetTransform(b2Vec2(12.0f, 6.0f), 0.0f);
    world->tick();
    EXPECT_NEAR(near->position().y, 6.0f, 1e-5f);
    EXPECT_FLOAT_EQ(far->position().y, 5.0f);
}

// The render layer files every system of one texture and blend pair in the same batch, each in a block
// of the batch's quads: each block keeps the texture rectangle of its own system's frame, whatever
// system is made after it.
TEST_F(ParticleEffectTest, SystemsSharingABatchKeepTheirOwnFrames) {
    engine::ParticleBatchNode* shared = engine::ParticleBatchNode::create(texture, 500);
    shared->retain();
    class SharingRenderer : public BatchingRenderer {
    public:
        SharingRenderer(engine::Texture2D* texture, engine::ParticleBatchNode* batch)
            : BatchingRenderer(texture), m_batch(batch) {}
        engine::ParticleBatchNode* prepareParticleBatch(engine::Texture2D*, int32_t, int32_t, uint32_t,
                                                        uint32_t) override {
            // The batch does not enter the base class's list, so the base destructor will not
            // release it; the test holds and releases that reference itself.
            return m_batch;
        }

    private:
        engine::ParticleBatchNode* m_batch;
    } sharing(texture, shared);
    // The local renderer stands in only while the two effects are made and removed. The fixture's
    // own must be put back before this one goes out of scope.
    world->m_renderLayer = &sharing;
    const q::ParticleEffect* spark = placed(0, q::Position{1.0f, 1.0f, 0.0f});
    const q::ParticleEffect* wide = placed(4, q::Position{2.0f, 1.0f, 0.0f});
    ASSERT_EQ(spark->particleSystem()->getBatchNode(), shared);
    ASSERT_EQ(wide->particleSystem()->getBatchNode(), shared);
    const engine::Quad* quads = shared->getTextureAtlas()->getQuads();
    // Both frames start at x 0 in a texture 64 wide, so the right edges are 8 / 64 = 0.125 and 32
    // / 64 = 0.5.
    for (const auto& [effect, right] : {std::pair{spark, 8.0f / 64.0f}, std::pair{wide, 32.0f / 64.0f}}) {
        const engine::ParticleSystemQuad* system = effect->particleSystem();
        // Goes over the whole block of quads, starting at the system's atlas index, and not just
        // those of living particles.
        for (uint32_t i = 0; i < system->getTotalParticles(); ++i) {
            ASSERT_FLOAT_EQ(quads[system->getAtlasIndex() + i].topRight.u, right)
                << effect->name() << " quad " << i;
        }
    }
    // The effects leave while the shared batch is still alive and the sharing renderer is still
    // the world's layer, since their removal takes the systems out of that batch.
    world->removeObject(const_cast<q::ParticleEffect*>(wide), true);
    world->removeObject(const_cast<q::ParticleEffect*>(spark), true);
    world->m_renderLayer = renderer.get();
    shared->release();
}

// An effect belongs to the world it is made for, not to the world made last: a placed one takes
// its system from its own world's render layer, and a spawn by name lands in the world it is handed.
TEST_F(ParticleEffectTest, AnEffectGoesToTheWorldItIsMadeFor) {
    NullWorldRenderer none;
    // Made after the fixture's world and given a renderer that yields no system, so an effect that
    // went to the newest world would show up as a null system or in its list.
    World newer(nullptr, &none, new LevelInfo());
    const q::ParticleEffect* placedOne = placed(0, q::Position{1.0f, 1.0f, 0.0f});
    EXPECT_NE(placedOne->particleSystem(), nullptr);
    // Counted as a difference, because the effect placed above may already be in the list.
    const size_t before = world->m_particleEffects.size();
    ASSERT_TRUE(q::spawnNamedEffect(*world, "triple", 3.0f, 4.0f));
    EXPECT_EQ(world->m_particleEffects.size(), before + 3);
    EXPECT_TRUE(newer.m_particleEffects.empty());
}

TEST_F(ParticleEffectTest, AnEffectWithoutASystemLivesOn) {
    NullWorldRenderer none;
    World bare(nullptr, &none, new LevelInfo());
    q::ParticleEffect effect(&bare, q::placedEffectDefinition(0), q::Position{1.0f, 1.0f, 0.0f}, 0.0f, 1.0f,
                             0);
    EXPECT_EQ(effect.particleSystem(), nullptr);
    // Set to true so that the last check proves reset clears it even when there is no system.
    effect.enabled = true;
    effect.refreshEmission();
    effect.setEmitting(false);
    effect.step();
    effect.syncDisplay(1.0f, 0.0f);
    effect.reset();
    EXPECT_FALSE(effect.enabled);
}

// EMIT records: id, then (versions 4 and 5) x, y, angle and scale, then (5 and 6) emitting, then
// the attached object's index.
TEST_F(ParticleEffectTest, RecordsOfEachVersion) {
    struct Case {
        const char* name;
        int32_t version;
        // Numbers are little-endian: 0, 0, 0x40, 0x40 is the float 0x40400000, which is 3, and 0,
        // 0, 0x80, 0x3F is 1.
        std::vector<uint8_t> bytes;
        int32_t result;
        // Not looked at when the record is refused, where -1 just fills the field.
        int32_t id;
        bool emitting;
        float x;
    } cases[] = {
        {"version 6", 6, {2, 0, 0, 0, /*emitting*/ 0, /*index*/ 0xFF, 0xFF}, 0, 2, false, 7.0f},
        {"version 5",
         5,
         {2,
          0,
          0,
          0,
          /*x 3*/ 0,
          0,
          0x40,
          0x40,
          /*y 1*/ 0,
          0,
          0x80,
          0x3F,
          /*angle 0*/ 0,
          0,
          0,
          0,
          /*scale 1*/ 0,
          0,
          0x80,
          0x3F,
          /*emitting*/ 1,
          0xFF,
          0xFF},
         0,
         2,
         true,
         3.0f},
        {"version 4 keeps emitting",
         4,
         {2, 0, 0, 0, 0, 0, 0x40, 0x40, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0x80, 0x3F, 0xFF, 0xFF},
         0,
         2,
         true,
         3.0f},
        {"an unknown id stands as id 0", 6, {9, 0, 0, 0, 1, 0xFF, 0xFF}, 0, 0, true, 7.0f},
        {"version 3", 3, {2, 0, 0, 0}, 1, -1, true, 7.0f},
        {"cut short", 5, {2, 0, 0, 0, 0, 0}, 1, -1, true, 7.0f},
    };
    for (const Case& c : cases) {
        ByteBuffer bytes(c.bytes.data(), c.bytes.size());
        q::ParticleEffect effect(world.get());
        // Gives the effect a position before the read. Version 6 records carry none, so x must
        // still be 7 afterwards, while versions 4 and 5 replace it with 3.
        effect.setPlacementAll(q::Position{7.0f, 2.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
        EXPECT_EQ(effect.readRecord(c.version, bytes, {}, {}), c.result) << c.name;
        if (c.result != 0) {
            continue;
        }
        // The fallback of -1 matches no accepted case, so a definition without an id would fail
        // here.
        EXPECT_EQ(xmlIntAttribute(effect.definition, "id", -1), c.id) << c.name;
        EXPECT_EQ(effect.emitting, c.emitting) << c.name;
        EXPECT_FLOAT_EQ(effect.position().x, c.x) << c.name;
        // Written back as version 6.
        ByteBuffer written;
        EXPECT_EQ(effect.writeRecord(written, {}), 0);
        ByteBuffer again(written);
        q::ParticleEffect copy(world.get());
        EXPECT_EQ(copy.readRecord(6, again, {}, {}), 0) << c.name;
        // Compares pointers: both effects must refer to the same element of the parsed document,
        // not to equal copies.
        EXPECT_EQ(copy.definition, effect.definition) << c.name;
        EXPECT_EQ(copy.emitting, effect.emitting) << c.name;
    }
}

TEST_F(ParticleEffectTest, AnUnknownIdWithoutId0IsDamaged) {
    elementtest::parseInto(
        particleEffectsDocument, xml,
        R"(<effects folder="particles"><background><emitter id="2" filename="x.plist"/></background></effects>)");
    // A complete version 6 record of seven bytes: four for the id, one for emitting and two for
    // the index. The refusal therefore comes from the id and not from the length.
    const uint8_t record[] = {9, 0, 0, 0, 1, 0xFF, 0xFF};
    ByteBuffer bytes(record, sizeof record);
    q::ParticleEffect effect(world.get());
    EXPECT_EQ(effect.readRecord(6, bytes, {}, {}), 1);
    EXPECT_EQ(effect.definition, nullptr);
}

} // namespace
