/*
 * Checks how edge pieces are picked, mirrored, placed, read back from bytes, laid out in rows and
 * made to register impacts. The fixture parses a small XML table into the shared obstacles
 * document, registers sprite frames of known size and builds a world whose random generator has a
 * fixed seed, so picks can be compared with exact values. Edges built in a test draw from that one
 * generator, which makes the number and order of constructions part of the expected results. The
 * impact tests add a sound system on top and feed contacts straight to an edge.
 */
#include "game/elements/markers/Edge.h"
#include "game/elements/markers/EndPoint.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/physics/ContactListener.h"
#include "services/bytes/ByteBuffer.h"
#include "tests/game/elements/ElementFixtures.h"
#include "tests/support/NullSound.h"
#include "tests/support/SoundFixtureFolder.h"
#include "tools/common/StandInWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr float kHalfTurn = 3.14159265358979f;

// Three edges: a plain one, one always mirrored and twice as likely, one mirrored by chance.
const char* const kEdges = R"(<obstacles folder="obstacles">
  <rest/>
  <edges>
    <edge id="4" probability="1" gfx="edge-a.png"/>
    <edge id="7" probability="2" flipX="1" gfx="edge-b.png" collision="edge-b-body"/>
    <edge id="9" probability="1" flipX="0.5" gfx="edge-c.png"/>
  </edges>
</obstacles>)";

class EdgeTest : public ::testing::Test {
protected:
    void SetUp() override { useDefinitions(kEdges); }
    // Can be called again inside a test to swap the table. It also replaces the world and reseeds
    // it with 1000, so the random sequence starts over and earlier draws have no influence. Edges
    // built against the previous world must be gone by then.
    void useDefinitions(const std::string& text) {
        elementtest::parseInto(obstaclesDocument, xml, text);
        elementtest::addFrame("obstacles/edge-a.png", 128.0f, 128.0f);
        elementtest::addFrame("obstacles/edge-b.png", 256.0f, 64.0f);
        elementtest::addFrame("obstacles/edge-c.png", 192.0f, 96.0f);
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->createPhysicsWorld();
        world->m_random.seed(1000);
    }
    // The world goes first, so none of its objects is left when the shared document they were
    // built from is emptied.
    void TearDown() override {
        world.reset();
        obstaclesDocument.clear();
    }

    std::string xml;
    // Declared before the world, which receives its address, so it is destroyed after it.
    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
};

// The weights 1, 2 and 1 add up to 4, so id 7 should take about half of the picks; here it takes
// five of eight. It is mirrored each time, id 4 has no flipX and stays plain, and id 9 shows up
// once each way. One extra or missing draw in the constructor would shift the pieces that follow.
TEST_F(EdgeTest, AFixedSeedGivesAFixedRowOfPieces) {
    std::vector<std::pair<int32_t, bool>> pieces;
    for (int i = 0; i < 8; ++i) {
        q::Edge edge(World::instance(), 0.0f, false);
        pieces.emplace_back(edge.definitionId, edge.mirrored);
    }
    const std::vector<std::pair<int32_t, bool>> expected = {
        {9, true}, {7, true}, {9, false}, {7, true}, {7, true}, {7, true}, {4, false}, {7, true},
    };
    EXPECT_EQ(pieces, expected);
}

TEST_F(EdgeTest, OnlyAFlipChanceAboveZeroDrawsANumber) {
    struct Case {
        const char* flipX;
        bool mirrored;
        int draws;
    } cases[] = {{"0", false, 1}, {"1", true, 2}};
    for (const Case& c : cases) {
        useDefinitions(
            std::string(R"(<obstacles folder="obstacles"><edges><edge id="1" probability="1" flipX=")") +
            c.flipX + R"(" gfx="edge-a.png"/></edges></obstacles>)");
        // Lives only for this pass, so it is destroyed before the next pass replaces the world.
        q::Edge edge(World::instance(), 0.0f, true);
        EXPECT_EQ(edge.mirrored, c.mirrored) << c.flipX;
        // A second generator with the world's seed skips the expected number of draws. The next
        // values then agree only if the edge used exactly that many: one for the pick, even with a
        // single candidate, and one more for the flip, even when its chance is 1.
        RandomGenerator same(1000);
        for (int i = 0; i < c.draws; ++i) {
            same.nextUnit();
        }
        EXPECT_EQ(world->m_random.nextUnit(), same.nextUnit()) << c.flipX;
    }
}

TEST_F(EdgeTest, PiecesArePlacedFromTheirSpriteSize) {
    useDefinitions(
        R"(<obstacles folder="obstacles"><edges><edge id="1" probability="1" gfx="edge-a.png"/></edges></obstacles>)");
    // At 64 pixels to a unit the 128 pixel sprite is 2 units wide and high. The given x of 3 is
    // the left end, so the centre lands at 3 + 1 = 4, and the floor piece's centre is half its
    // height up, at 1.
    q::Edge floor(World::instance(), 3.0f, false);
    EXPECT_FLOAT_EQ(floor.position().x, 4.0f);
    EXPECT_FLOAT_EQ(floor.position().y, 1.0f);
    EXPECT_FLOAT_EQ(floor.angle(), kHalfTurn);
    EXPECT_FLOAT_EQ(floor.width(), 2.0f);
    q::Edge ceiling(World::instance(), 3.0f, true);
    EXPECT_FLOAT_EQ(ceiling.position().y, 9.0f);
    EXPECT_FLOAT_EQ(ceiling.angle(), 0.0f);
}

TEST_F(EdgeTest, AnUnknownIdReadsAsARandomPiece) {
    // The record is an integer id followed by one byte. No definition has id 55, so a piece must
    // be picked instead of leaving the edge without a definition or sprite.
    ByteBuffer bytes;
    bytes.appendInt(55);
    bytes.appendByte(1);
    q::Edge edge(World::instance());
    EXPECT_EQ(edge.readRecord(3, bytes, {}, {}), 0);
    ASSERT_NE(edge.definition, nullptr);
    EXPECT_NE(edge.definitionId, 55);
    EXPECT_TRUE(edge.mirrored);
    ASSERT_NE(edge.sprite(), nullptr);
}

TEST_F(EdgeTest, TheLevelContainerFillsBothRows) {
    q::registerMarkerClasses();
    LevelContainer container(world.get());
    container.startExtent = 0.0f;
    container.endExtent = 20.0f;
    container.generateEdges();
    ASSERT_FALSE(world->m_edges.empty());
    float floorEnd = 0.0f;
    float ceilingEnd = 0.0f;
    // Each piece overwrites the right end of its row, so the last one in the list decides. This
    // relies on a row being stored from left to right. The rows are told apart by angle: exactly 0
    // for the ceiling, a half turn for the floor.
    for (const q::GameObject* object : world->m_edges) {
        const auto* edge = static_cast<const q::Edge*>(object);
        const float right = edge->position().x + edge->width() / 2.0f;
        (edge->angle() == 0.0f ? ceilingEnd : floorEnd) = right;
    }
    EXPECT_GT(floorEnd, 20.0f);
    EXPECT_GT(ceilingEnd, 20.0f);
    // The maker is static and would outlive this test, so it is cleared again.
    LevelContainer::setEdgePieceMaker(nullptr);
}

// A body of any type that makes impact sounds.
class Hitter : public tools::StandInBody, public ImpactObject {
public:
    Hitter(int32_t type, b2BodyType bodyType) : StandInBody(type, bodyType, 0.5f, 0.5f) {}
    // The same kind for each case, so the differing results can only come from the object type and
    // body type.
    Kind impactKind() const override { return Kind::Obstacle; }
    uint32_t serialNumber() const override { return static_cast<uint32_t>(serial()); }
};

class EdgeImpactTest : public EdgeTest {
protected:
    void SetUp() override {
        // Sound data has to be loaded before the event group can be looked up, and the world has
        // to exist before it can be given that group.
        sound.data().initSound();
        EdgeTest::SetUp();
        platform::GroupHandle group;
        ASSERT_EQ(sound.data().eventProject->getGroup("Objects", true, &group), platform::AudioResult::Ok);
        world->m_impacts.setEventGroup(group);
    }

    SoundFixtureFolder folder;
    // Built from the folder's path, so the folder must be declared first.
    NullSound sound{folder.tree.root};
};

TEST_F(EdgeImpactTest, OnlyDynamicObstaclesPortalsAndTriggersRegisterImpacts) {
    struct Case {
        const char* name;
        int32_t type;
        b2BodyType bodyType;
        size_t impacts;
    } cases[] = {
        {"a dynamic obstacle", q::ObjectType::Obstacle, b2_dynamicBody, 1},
        {"a dynamic portal", q::ObjectType::Portal, b2_dynamicBody, 1},
        {"a dynamic trigger", q::ObjectType::Trigger, b2_dynamicBody, 1},
        {"a static obstacle", q::ObjectType::Obstacle, b2_staticBody, 0},
        {"an avatar", q::ObjectType::Avatar, b2_dynamicBody, 0},
    };
    q::Edge edge(World::instance(), 0.0f, false);
    for (const Case& c : cases) {
        world->m_impacts.reset();
        Hitter other(c.type, c.bodyType);
        other.createBody(q::Position{1.0f, 2.0f, 0.0f}, 0.0f);
        ContactPoint point;
        point.normalImpulses[0] = 1.0f; // 60 per second
        point.impulseCount = 1;
        point.worldManifold.points[0] = b2Vec2(1.0f, 1.5f);
        ContactPoint* points[] = {&point};
        ContactRecord record;
        record.points = points;
        edge.handleContact(&other, &record);
        EXPECT_EQ(world->m_impacts.impacts().size(), c.impacts) << c.name;
        // Emptied while the other body still exists, as it is destroyed at the end of this pass.
        world->m_impacts.reset();
    }
}

} // namespace
