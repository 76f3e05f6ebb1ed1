// What the level readers take from a level's settings and its links to players: the name, the
// loading tip, the theme's ground, and links to the avatars of player positions.
#include "LegacyLevelBuilder.h"
#include "LevelTestWorld.h"

#include "game/world/core/LevelContainer.h"
#include "game/world/core/LinkRegistry.h"
#include "services/gamedata/GameDocuments.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The settings tests feed both readers: the chunked one gets a real save whose bytes may be
// edited, the older one gets bytes put together by LegacyLevelBuilder.
class LevelSettingsReadTest : public LevelTestWorld {
protected:
    // The level saved with the given name and tip, its SETT name length replaced by `nameLength`.
    std::string levelBytes(const std::string& name, int32_t tip, uint32_t nameLength) {
        buildMinimalLevel();
        world->m_level->setName(name);
        world->levelInfo()->setTipId(tip);
        // Saved uncompressed, so that the tag and the length field can be found and edited in
        // place. The tag is stored low byte first, which makes SETT read as TTES.
        std::string text = bytesOf(save(false));
        const size_t sett = text.find("TTES");
        // Frame (10), six bytes, five floats.
        const size_t length = sett + 10 + 6 + 20;
        // Only an empty name has its length replaced. The field at sett + 36 then holds 0 with no
        // characters behind it, so a larger value claims text that is not there. With a name
        // given, nameLength has no effect.
        if (name.empty()) {
            std::memcpy(&text[length], &nameLength, 4);
        }
        return text;
    }
};

TEST_F(LevelSettingsReadTest, NameOfARefusedLengthLeavesTheNameInBothFormats) {
    LegacyBytes settings;
    // Six single bytes, the fifth being the tip, then a name length of 0x40000 (262144) without
    // any characters. The six mission values follow directly.
    settings.u8(0).u8(1).u8(0).u8(0).u8(1).u8(0).i32(0x40000);
    for (int32_t value : {1, 2, 3, 4, 5, 6}) {
        settings.i32(value);
    }
    struct Case {
        const char* format;
        std::string bytes;
    } cases[] = {
        {"chunked", levelBytes("", 1, 0x40000)},
        {"older", LegacyLevelBuilder().chunk("SET", '7', settings).end().bytes()},
    };
    for (const Case& c : cases) {
        // Set again before each load, so that KEEP afterwards means the reader left the name
        // alone.
        world->m_level->setName("KEEP");
        ByteBuffer bytes = fromBytes(c.bytes);
        EXPECT_EQ(world->m_level->load(bytes, false), 0) << c.format;
        EXPECT_EQ(world->m_level->name(), "KEEP") << c.format;
        // The older reader goes on right behind the refused length, so missions()[5] is 6, the
        // last of the values 1 to 6. The format is compared as a std::string because == on two
        // char pointers compares addresses.
        EXPECT_EQ(world->levelInfo()->missions()[5], c.format == std::string("older") ? 6 : 1) << c.format;
    }
}

// A written tip that the list holds is kept. Otherwise the id of the first tip is taken (9 becomes
// 4 in a list of 4 and 7), or 0 when the first tip has no id or the list is empty.
TEST_F(LevelSettingsReadTest, TipIsKeptOnlyWhenTheTipListHoldsIt) {
    struct Case {
        const char* tips;
        int32_t written;
        int32_t read;
    } cases[] = {
        {"<tips><tip id=\"4\"/><tip id=\"7\"/></tips>", 7, 7},
        {"<tips><tip id=\"4\"/><tip id=\"7\"/></tips>", 9, 4},
        {"<tips><tip/><tip id=\"9\"/></tips>", 9, 9},
        {"<tips><tip/><tip id=\"9\"/></tips>", 3, 0},
        {"<tips/>", 3, 0},
    };
    for (const Case& c : cases) {
        // The parser works inside the text it is given, so the literal is copied to a writable
        // buffer, with its terminating zero.
        std::vector<char> xml(c.tips, c.tips + std::strlen(c.tips) + 1);
        tipsDocument.clear();
        tipsDocument.parse<0>(xml.data());
        // levelBytes adds its markers to the current world, so each case starts with a new one.
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        ByteBuffer bytes = fromBytes(levelBytes("TIPS", c.written, 0));
        ASSERT_EQ(LevelFile::load(*world, bytes), 0);
        EXPECT_EQ(world->levelInfo()->tipId(), c.read) << c.tips << " tip " << c.written;

        LegacyBytes settings;
        settings.u8(0).u8(1).u8(0).u8(0).u8(static_cast<int32_t>(c.written)).u8(0).str("OLD");
        for (int32_t value : {1, 2, 3, 4, 5, 6}) {
            settings.i32(value);
        }
        ByteBuffer older = fromBytes(LegacyLevelBuilder().chunk("SET", '7', settings).end().bytes());
        ASSERT_EQ(world->m_level->load(older, false), 0);
        EXPECT_EQ(world->levelInfo()->tipId(), c.read) << "older format: " << c.tips << " tip " << c.written;
    }
    // The nodes point into xml, which ended with the last pass of the loop, so the shared document
    // must not keep them.
    tipsDocument.clear();
}

TEST_F(LevelSettingsReadTest, ThemeGroundIsLaidOutInTheUnitsOfLayerTen) {
    static char xml[] = "<background><theme><layers><layer id=\"9\"/><layer id=\"10\" speed=\"0.5\">"
                        "<graphics><piece/></graphics></layer></layers></theme></background>";
    backgroundDocument.clear();
    backgroundDocument.parse<0>(xml);
    std::vector<float> xs;
    LevelContainer::setSceneryPieceMaker([&](World&, XmlNode*, float x, float& width) -> q::GameObject* {
        xs.push_back(x);
        width = 100.0f;
        return new ValueObject(4);
    });
    // With this factor the row would start at -50 x 2 = -100, so a start of -25 shows that the
    // theme's speed was applied first.
    world->layerRecord(10).factor = b2Vec2(2.0f, 2.0f);
    world->m_level->loadTheme(TimeOfDay::Dawn);
    // The theme's ground layer moves at its own speed, whatever the layer moved at before: from
    // -50 x 0.5 on in steps of 100, until one whole pass lies beyond 1150 x 0.5.
    ASSERT_FALSE(xs.empty());
    EXPECT_FLOAT_EQ(xs.front(), -25.0f);
    // The pieces stand at -25, 75, 175 and so on up to 675. The one at 575 lies exactly on the
    // limit, not beyond it, so an eighth follows.
    EXPECT_EQ(xs.size(), 8u);
    EXPECT_FLOAT_EQ(world->layerRecord(10).factor.y, 0.5f);
    // The maker writes to the local xs, so it must be gone before the test ends.
    LevelContainer::setSceneryPieceMaker(nullptr);
    backgroundDocument.clear();
}

// A link whose leader is the avatar of player position 2, read into worlds with other players.
TEST_F(LevelSettingsReadTest, LinkToAPlayerPositionDropsItsObjectOnlyWhenThePositionIsEmpty) {
    struct Case {
        int32_t players;
        bool avatars;
        bool linked;
        bool removed;
    } cases[] = {
        {4, false, false, false}, // present players whose avatars are not made yet
        {4, true, true, false},   {3, true, true, false}, {2, true, false, true}, {1, false, false, true},
    };
    for (const Case& c : cases) {
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->m_activePlayers.clear();
        for (int32_t slot = 0; slot < c.players; ++slot) {
            Player& player = world->m_players[static_cast<size_t>(slot)];
            world->m_activePlayers.push_back(&player);
            if (c.avatars) {
                auto* avatar = new ValueObject(0);
                player.avatars.push_back(avatar);
                world->addObject(avatar, false, false);
            }
        }
        auto* follower = add(new ValueObject(20), 3.0f, 1.0f);
        // One link: the follower as object 0 of the table, the leader as -4 for player position 2,
        // then five floats. Positions count from 0, so three players fill position 2 and two do
        // not.
        ByteBuffer payload;
        payload.appendShort(1);
        payload.appendShort(0);
        payload.appendShort(-4);
        for (float value : {1.0f, 2.0f, 0.0f, 0.0f, 0.0f}) {
            payload.appendFloat(value);
        }
        // The chunk reads as undamaged in every case, also when the link is dropped.
        EXPECT_EQ(world->m_links->readChunk(payload, q::ObjectTable{follower}), 0);
        EXPECT_EQ(world->m_links->links().size(), c.linked ? 1u : 0u) << c.players << " players";
        // Removal is only queued while reading, so the queue is emptied before looking. The search
        // compares pointers and does not touch the follower, which may be gone by then.
        world->removeQueuedObjects();
        const bool stays = std::find(world->m_levelObjects.begin(), world->m_levelObjects.end(), follower) !=
                           world->m_levelObjects.end();
        EXPECT_EQ(stays, !c.removed) << c.players << " players, avatars " << c.avatars;
    }
}

} // namespace
