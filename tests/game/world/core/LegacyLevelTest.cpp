/*
 * Feeds hand-built levels of the older format to the level container and checks both the result
 * code and what the world holds afterwards. The tests write payloads field by field, wrap them in
 * chunks and pass the bytes to load, which returns 0 for a level it took, 1 for malformed or
 * refused content and 2 for an unknown format byte or letter tag. The fixture's object creators
 * keep the kind they were given, so a test can see which kind the reader chose. Item, camera and
 * group records refer to objects made by the object list, so that chunk stands before them.
 */
#include "LegacyLevelBuilder.h"
#include "LevelTestWorld.h"

#include "game/world/core/LevelContainer.h"
#include "game/world/core/ObjectGroup.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// A level object that remembers the kind it was made with; its record is one int32.
class KindObject : public ValueObject {
public:
    KindObject(int32_t type, int32_t kind) : ValueObject(type), m_kind(kind) {}
    int32_t kind() const override { return m_kind; }
    int32_t m_kind;
};

class LegacyLevelTest : public LevelTestWorld {
protected:
    void SetUp() override {
        LevelTestWorld::SetUp();
        // Items and events get creators that store the kind the reader passes in. That is how the
        // tests tell a converted kind from the byte in the file: event byte 10 must arrive here as
        // 2.
        for (int32_t type : {q::ObjectType::Item, q::ObjectType::Event}) {
            q::registerObjectCreator(type,
                                     [type](World*, int32_t kind) { return new KindObject(type, kind); });
        }
    }

    // Each call reads from a new buffer, so a cursor moved by one load cannot affect the next one.
    int32_t load(const std::string& bytes, bool validateOnly) {
        ByteBuffer buffer = fromBytes(bytes);
        return world->m_level->load(buffer, validateOnly);
    }

    // An object list of version 2: keyframe cameras (type 20) on the given layers.
    static LegacyBytes camerasOnLayers(std::initializer_list<int32_t> layers) {
        LegacyBytes payload;
        payload.i16(static_cast<int32_t>(layers.size()));
        for (int32_t layer : layers) {
            payload.u8(20).u8(layer);
        }
        return payload;
    }
};

TEST_F(LegacyLevelTest, VersionCharacters) {
    // The pairs are the two ends of each range: digits give 0 to 9, capitals go on from 10, small
    // letters from 36. So 'z' is 36 + 25 = 61.
    const std::pair<char, int32_t> cases[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'Z', 35}, {'a', 36}, {'z', 61}};
    for (auto [character, version] : cases) {
        EXPECT_EQ(LevelContainer::legacyVersion(static_cast<uint8_t>(character)), version) << character;
    }
    // Settings stop at version 7: "8" is refused, "7" read.
    LegacyBytes settings;
    // Six single bytes, the name as a length and its bytes, then the six missions. Both loads
    // below use this same payload, so the version character alone decides between result 1 and 0.
    settings.u8(0).u8(1).u8(0).u8(0).u8(1).u8(0).str("OLD").i32(1).i32(2).i32(3).i32(4).i32(5).i32(6);
    EXPECT_EQ(load(LegacyLevelBuilder().chunk("SET", '8', settings).end().bytes(), false), 1);
    EXPECT_EQ(load(LegacyLevelBuilder().chunk("SET", '7', settings).end().bytes(), false), 0);
    EXPECT_EQ(world->m_level->name(), "OLD");
    EXPECT_EQ(world->levelInfo()->missions(), (std::array<int32_t, 6>{1, 2, 3, 4, 5, 6}));
}

TEST_F(LegacyLevelTest, ObjectListLayersAndNightShift) {
    struct Case {
        const char* name;
        char version;
        int32_t timeOfDay;
        int32_t type;
        int32_t expectedLayer;
    };
    // The layer in the file is 3 in each row. Version 2 at night (3) moves the object to layer 4,
    // while at dawn (0) it stays in 3. Version 1 has no such shift, and its row uses type 2
    // because type 20 is refused before version 2.
    const Case cases[] = {
        {"version 2 at night", '2', 3, 20, 4},
        {"version 2 at dawn", '2', 0, 20, 3},
        {"version 1 at night", '1', 3, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world->levelInfo()->setTimeOfDay(timeOfDayFrom(c.timeOfDay));
        LegacyBytes objects;
        // One entry of type and layer, with no kind byte between them for these types.
        objects.i16(1).u8(c.type).u8(3);
        ASSERT_EQ(load(LegacyLevelBuilder().chunk("OBJ", c.version, objects).end().bytes(), false), 0);
        // The world is shared by all rows, so a count of one also shows that a load replaces the
        // objects of the load before it.
        ASSERT_EQ(world->m_levelObjects.size(), 1u);
        q::GameObject* object = world->m_levelObjects.front();
        EXPECT_EQ(object->layer(), c.expectedLayer);
        // The object's own layer number and the layer list holding it are separate state and must
        // agree. A shift applied to the number alone would fail here.
        const ObjectList& filed = world->m_layers[c.expectedLayer].objects;
        EXPECT_NE(std::find(filed.begin(), filed.end(), object), filed.end()) << "filed in its own layer";
    }
}

TEST_F(LegacyLevelTest, ObjectListKindsByVersion) {
    struct Case {
        const char* name;
        char version;
        LegacyBytes entry;
        int32_t result;
        int32_t kind; // of the object made
    };
    // Where an entry has three bytes they are type, kind and layer; items gain the kind byte in
    // version 2. A row with result 1 has kind -1, which skips the look at the object, since a
    // refused list has none to compare.
    const Case cases[] = {
        {"event kind 10 is an enabler", '2', LegacyBytes().u8(12).u8(10).u8(0), 0, 2},
        {"event kind 9 does not exist", '2', LegacyBytes().u8(12).u8(9).u8(0), 1, -1},
        {"version 1 has scaler events", '1', LegacyBytes().u8(12).u8(1).u8(0), 0, 1},
        {"version 0 has only dynamic events", '0', LegacyBytes().u8(12).u8(1), 1, -1},
        {"items of version 1 are heavy", '1', LegacyBytes().u8(1).u8(0), 0, 0},
        {"items of version 2 carry a kind", '2', LegacyBytes().u8(1).u8(11).u8(0), 0, 11},
        {"keyframe cameras need version 2", '1', LegacyBytes().u8(20).u8(0), 1, -1},
        {"version 3 does not exist", '3', LegacyBytes().u8(2).u8(0), 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LegacyBytes objects;
        objects.i16(1).text(c.entry.bytes);
        EXPECT_EQ(load(LegacyLevelBuilder().chunk("OBJ", c.version, objects).end().bytes(), false), c.result);
        if (c.kind >= 0) {
            ASSERT_EQ(world->m_levelObjects.size(), 1u);
            EXPECT_EQ(world->m_levelObjects.front()->kind(), c.kind);
        }
    }
}

TEST_F(LegacyLevelTest, ItemsOfVersion1AreReplacedInTheirPlaces) {
    // Heavy, obstacle, heavy; the items become kinds 4 and 11 with values 40 and 110, and a group
    // of objects 0 and 2 names the new items.
    LegacyBytes objects;
    // Count 3, then pairs of type and layer: item, obstacle, item. Version 1 items come without a
    // kind and start as heavy ones, until the item chunk names the real kinds.
    objects.i16(3).u8(1).u8(0).u8(2).u8(0).u8(1).u8(0);
    LegacyBytes items;
    // One pair of kind and value per item in list order, with no count in front: (4, 40) for
    // object 0 and (11, 110) for object 2.
    items.i32(4).i32(40).i32(11).i32(110);
    LegacyBytes groups;
    // One group with two members, indices 0 and 2. The chunk follows the item chunk, so the
    // indices must resolve to the replacements and not to the heavy items they took over from.
    groups.i16(1).i16(2).i16(0).i16(2).i16(0).i16(0);
    const std::string file = LegacyLevelBuilder()
                                 .chunk("OBJ", '1', objects)
                                 .chunk("ITE", '1', items)
                                 .chunk("OGR", '2', groups)
                                 .end()
                                 .bytes();
    ASSERT_EQ(load(file, false), 0);
    const ObjectList& level = world->m_levelObjects;
    ASSERT_EQ(level.size(), 3u);
    ASSERT_EQ(world->m_items.size(), 2u);
    EXPECT_EQ(world->m_items[0], level[0]);
    EXPECT_EQ(world->m_items[1], level[2]);
    EXPECT_EQ(level[0]->kind(), 4);
    EXPECT_EQ(static_cast<ValueObject*>(level[0])->value, 40);
    EXPECT_EQ(level[2]->kind(), 11);
    EXPECT_EQ(static_cast<ValueObject*>(level[2])->value, 110);
    EXPECT_EQ(level[1]->typeId(), q::ObjectType::Obstacle);
    // The replacements must also stand in the list of all objects, in the same order. A heavy item
    // left behind there would make the two lists differ.
    EXPECT_EQ(world->m_allObjects, level);
    ASSERT_EQ(world->m_groups->groups().size(), 1u);
    EXPECT_EQ(world->m_groups->groups().front()->members(),
              (std::vector<q::GameObject*>{level[0], level[2]}));

    LegacyBytes badKind;
    // Two pairs again, so the length suits the two heavy items and the kind 12 is what gets
    // refused; 11 was accepted above.
    badKind.i32(12).i32(0).i32(0).i32(0);
    EXPECT_EQ(
        load(LegacyLevelBuilder().chunk("OBJ", '1', objects).chunk("ITE", '1', badKind).end().bytes(), false),
        1);
}

TEST_F(LegacyLevelTest, FramingResultsInBothModes) {
    LegacyBytes objects;
    objects.i16(1).u8(2).u8(0);
    const LegacyBytes empty;
    struct Case {
        const char* name;
        std::string bytes;
        int32_t result;
    };
    // Broken framing gives 1; a well-formed tag of unknown letters, or an unknown format byte,
    // gives 2. In "END0 cut short" one of the four length bytes follows the tag. Bytes after a
    // complete END0 are ignored.
    const Case cases[] = {
        {"well framed", LegacyLevelBuilder().chunk("OBJ", '1', objects).end().bytes(), 0},
        {"no END0", LegacyLevelBuilder().chunk("OBJ", '1', objects).bytes(), 1},
        {"END0 cut short", LegacyLevelBuilder().chunk("OBJ", '1', objects).bytes() + "END0\x01", 1},
        {"bytes after END0", LegacyLevelBuilder().end().bytes() + "garbage \xFF\xFF", 0},
        {"unknown letter tag", LegacyLevelBuilder().chunk("XYZ", '0', empty).end().bytes(), 2},
        {"unknown letter tag, any version", LegacyLevelBuilder().chunk("XYZ", 'q', objects).end().bytes(), 2},
        {"digit in the tag", LegacyLevelBuilder().chunk("O8J", '1', empty).end().bytes(), 1},
        {"format byte 2", LegacyLevelBuilder(2).end().bytes(), 2},
        {"negative length", LegacyLevelBuilder().chunkWithLength("OBJ", '1', -8, objects).end().bytes(), 1},
        {"length past the end", LegacyLevelBuilder().chunkWithLength("OBJ", '1', 4000, objects).end().bytes(),
         1},
    };
    // Both modes must agree on each row, so a validated file cannot fail its framing later in the
    // full load.
    for (bool validateOnly : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (validateOnly ? ", validate only" : ", full"));
            EXPECT_EQ(load(c.bytes, validateOnly), c.result);
        }
    }
    LegacyBytes longPayload = objects;
    // The builder counts the extra byte in the chunk's length, so the framing is right and the
    // mistake shows once the records have been read and a byte is left over.
    longPayload.u8(0);
    EXPECT_EQ(load(LegacyLevelBuilder().chunk("OBJ", '1', longPayload).end().bytes(), false), 1)
        << "a payload not consumed exactly";
}

TEST_F(LegacyLevelTest, ValidateOnlyCreatesNothing) {
    buildMinimalLevel();
    const ObjectList before = world->m_levelObjects;
    LegacyBytes objects;
    // A camera on layer 1, then an event of kind 0 on layer 0. The camera chunk below holds one
    // int32 for that one camera.
    objects.i16(2).u8(20).u8(1).u8(12).u8(0).u8(0);
    LegacyBytes cameras;
    cameras.i32(7);
    const std::string file =
        LegacyLevelBuilder().chunk("OBJ", '2', objects).chunk("KEY", '0', cameras).end().bytes();
    EXPECT_EQ(load(file, true), 0);
    // The lists hold pointers, so equality means the very same objects are still there, not equal
    // copies.
    EXPECT_EQ(world->m_levelObjects, before);

    ASSERT_EQ(load(file, false), 0);
    ASSERT_EQ(world->m_keyframeCameras.all.size(), 1u);
    EXPECT_EQ(static_cast<ValueObject*>(world->m_keyframeCameras.all.front())->value, 7);
}

// Writes the older-format seeds of the level fuzz target into the folder named by
// QUILLOW_WRITE_FUZZ_SEEDS (fuzz/make-corpus.sh sets it).
TEST_F(LegacyLevelTest, WriteFuzzSeeds) {
    const char* folder = std::getenv("QUILLOW_WRITE_FUZZ_SEEDS");
    if (!folder) {
        GTEST_SKIP() << "QUILLOW_WRITE_FUZZ_SEEDS not set";
    }
    LegacyBytes objects;
    // Four entries: an item of kind 0, an obstacle, a camera on layer 3, and an event whose kind
    // 10 is converted on reading. Together they cover entries with and without a kind byte.
    objects.i16(4).u8(1).u8(0).u8(0).u8(2).u8(0).u8(20).u8(3).u8(12).u8(10).u8(0);
    LegacyBytes heavy;
    heavy.i16(2).u8(1).u8(0).u8(2).u8(0);
    LegacyBytes items;
    items.i32(4).i32(40);
    LegacyBytes settings;
    settings.u8(0).u8(3).u8(0).u8(0).u8(1).u8(0).str("OLD").i32(1).i32(2).i32(3).i32(4).i32(5).i32(6);
    LegacyBytes groups;
    groups.i16(1).i16(2).i16(0).i16(1).i16(1).i16(0).i16(1).i16(5).i16(1).i16(1);
    const LegacyBytes noJoints; // the joint records of the joints the object list made: none
    const std::pair<const char*, std::string> seeds[] = {
        {"legacy-objects.dat", LegacyLevelBuilder()
                                   .chunk("SET", '7', settings)
                                   .chunk("OBJ", '2', objects)
                                   .chunk("KEY", '0', LegacyBytes().i32(7))
                                   .chunk("OGR", '3', groups)
                                   .end()
                                   .bytes()},
        {"legacy-items.dat", LegacyLevelBuilder(0)
                                 .chunk("OBJ", '1', heavy)
                                 .chunk("ITE", '1', items)
                                 .chunk("JOI", '0', noJoints)
                                 .chunk("GRA", '0', LegacyBytes().i16(-1))
                                 .end()
                                 .bytes()},
    };
    for (const auto& [name, bytes] : seeds) {
        // Binary mode keeps byte 10 from being turned into a line break pair on Windows. The
        // stream creates the file but not the folder, which must exist already.
        std::ofstream out(std::filesystem::path(folder) / name, std::ios::binary);
        out << bytes;
        // Each seed must load fully, so that it leads through the record readers and does not stop
        // at the framing.
        ByteBuffer check = fromBytes(bytes);
        EXPECT_EQ(world->m_level->load(check, false), 0) << name;
    }
}

} // namespace
