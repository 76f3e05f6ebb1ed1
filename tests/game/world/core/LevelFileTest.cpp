/*
 * Checks the tagged level file format: saving, loading, packing, group files, and the results for
 * damaged input. Most damage rows start from the fixture's minimal level, either changing bytes at
 * fixed offsets or splitting it into chunks, editing one and joining them again with lengths
 * worked out anew. A frame is ten bytes: a reversed four-letter tag, an int16 version and an int32
 * length. The head chunk has 17 bytes of payload, so the remaining chunks, packed or not, begin at
 * byte 27. The last test turns to the rows of scenery and edge pieces that the container builds.
 */
#include "LevelTestWorld.h"

#include "engine/core/base/EngineLog.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/ObjectGroup.h"
#include "services/bytes/MurmurHash2.h"
#include "services/bytes/RandomGenerator.h"
#include "services/gamedata/GameDocuments.h"

#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

// Holds no length: assemble() takes it from the payload, so a test can grow or shrink a payload
// and the framing stays right. Rows that need a wrong length write it into the finished bytes.
struct Chunk {
    std::string tag;
    int16_t version;
    std::string payload;
};

// Copies the bytes because the offset need not be aligned for an int32. The value is read in the
// machine's own byte order, which equals the file's on a little-endian machine. The caller makes
// sure that four bytes exist at the offset.
int32_t le32(const std::string& bytes, size_t at) {
    int32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

void put32(std::string& bytes, size_t at, int32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

// The chunks of well-formed level bytes (tags in reading order, "HEAD" not "DAEH").
std::vector<Chunk> parse(const std::string& bytes) {
    std::vector<Chunk> chunks;
    // Ten bytes are the smallest frame, one with an empty payload, so the loop ends when fewer
    // remain. The length lies at offset 6, after four tag bytes and two version bytes. It is used
    // unchecked, so damaged or packed bytes must not come here.
    for (size_t at = 0; at + 10 <= bytes.size();) {
        const int32_t length = le32(bytes, at + 6);
        std::string tag = {bytes[at + 3], bytes[at + 2], bytes[at + 1], bytes[at]};
        int16_t version;
        std::memcpy(&version, bytes.data() + at + 4, 2);
        chunks.push_back({tag, version, bytes.substr(at + 10, static_cast<size_t>(length))});
        at += 10 + static_cast<size_t>(length);
    }
    return chunks;
}

// The reverse of parse(): joining unedited chunks gives back the bytes they came from. The tag is
// turned round again, so "HEAD" is written as "DAEH".
std::string assemble(const std::vector<Chunk>& chunks) {
    std::string bytes;
    for (const Chunk& chunk : chunks) {
        bytes += {chunk.tag[3], chunk.tag[2], chunk.tag[1], chunk.tag[0]};
        bytes.append(reinterpret_cast<const char*>(&chunk.version), 2);
        const int32_t length = static_cast<int32_t>(chunk.payload.size());
        bytes.append(reinterpret_cast<const char*>(&length), 4);
        bytes += chunk.payload;
    }
    return bytes;
}

Chunk& find(std::vector<Chunk>& chunks, const std::string& tag) {
    for (Chunk& chunk : chunks) {
        if (chunk.tag == tag) {
            return chunk;
        }
    }
    ADD_FAILURE() << "no chunk " << tag;
    // ADD_FAILURE marks the test as failed but lets it run on, so a valid reference is still
    // needed; the list must therefore hold at least one chunk. The reference ends when the vector
    // grows or is cut before that chunk, so callers edit first and resize afterwards.
    return chunks.front();
}

std::string hex(const std::string& bytes) {
    std::string text;
    // Two digits, a space and the closing zero fill the four characters exactly. Reading the bytes
    // as unsigned keeps a value such as 0xB6 from becoming a negative number with more digits.
    char two[4];
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02X ", c);
        text += two;
    }
    return text;
}

class LevelFileTest : public LevelTestWorld {
protected:
    // Goes to the file reader directly, without the container, so the results are the reader's
    // own.
    int32_t loadBytes(const std::string& bytes) {
        ByteBuffer buffer = fromBytes(bytes);
        return LevelFile::load(*world, buffer);
    }
    std::string minimal() { return readFixture("minimal-level.dat"); }
    std::string compressedMinimal() {
        ByteBuffer buffer = fromBytes(minimal());
        LevelFile::compress(buffer);
        return bytesOf(buffer);
    }
};

TEST_F(LevelFileTest, MinimalLevelEqualsTheIndependentlyWrittenFile) {
    buildMinimalLevel();
    const std::string written = bytesOf(save(false));
    // Stops here if the fixture could not be read; the comparisons below would mean nothing
    // against empty bytes.
    ASSERT_FALSE(minimal().empty()) << "tests/fixtures/levels/minimal-level.dat";
    EXPECT_EQ(hex(written), hex(minimal()));
    // The head spelled out: tag "HEAD" reversed, version 2, length 0x11 = 17, then the "QLW1" mark
    // reversed and the data version 0xB6 = 182 at offset 14. The checksum follows at 18, the flags
    // at 22 and the uncompressed size at 23, up to byte 27. The damage rows rely on these offsets.
    EXPECT_EQ(hex(written.substr(0, 18)), "44 41 45 48 02 00 11 00 00 00 31 57 4C 51 B6 00 00 00 ");
    // The closing "ENDX" chunk: version 0 and length 0, so it is a bare frame of ten bytes.
    EXPECT_EQ(hex(written.substr(written.size() - 10)), "58 44 4E 45 00 00 00 00 00 00 ");
}

TEST_F(LevelFileTest, SaveLoadSaveIsByteIdenticalCompressedAndNot) {
    buildMinimalLevel();
    world->m_level->setName("Round trip");
    renderer.brightness = 1.25f;
    world->levelInfo()->setMissions({3, 4, 5, 6, 7, 8});
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "uncompressed");
        const std::string first = bytesOf(save(compressed));
        ASSERT_EQ(loadBytes(first), 0);
        EXPECT_EQ(world->m_levelObjects.size(), 5u);
        EXPECT_EQ(world->checkpoints().list().size(), 2u);
        EXPECT_NE(world->checkpoints().endPoint(), nullptr);
        EXPECT_NE(world->checkpoints().borderRight(), nullptr);
        EXPECT_EQ(world->m_level->name(), "Round trip");
        // Saving what was just loaded must give the first bytes again, so object order, indices
        // and settings all have to survive, not just the counts checked above.
        EXPECT_EQ(bytesOf(save(compressed)), first);
    }
    const std::string compressed = bytesOf(save(true));
    EXPECT_EQ(compressed[22], 1) << "flag bit 0";
    EXPECT_LT(compressed.size(), bytesOf(save(false)).size());
    ASSERT_EQ(loadBytes(compressed), 0);
    EXPECT_EQ(static_cast<q::Checkpoint*>(world->checkpoints().list().front())->spawnY, 1.25f);
}

TEST_F(LevelFileTest, IncompressiblePayloadIsStoredUncompressed) {
    ByteBuffer file;
    LevelFile::writeHeader(file, LevelFile::HeadRecord{LevelFile::tag("QLW1"), 0, 0, 0, 182});
    // The fixed seed gives the same noise in each run, so the outcome does not depend on chance.
    RandomGenerator random(7);
    ByteBuffer noise;
    for (int i = 0; i < 256; ++i) {
        noise.appendByte(static_cast<uint8_t>(random.nextInt(256)));
    }
    LevelFile::writeChunkHeader(file, LevelFile::tag("ZZZZ"), 0, static_cast<int32_t>(noise.size()));
    file.appendBytes(noise.data(), noise.data() + noise.size());
    const std::string before = bytesOf(file);
    // Packing noise gains nothing, so the file must stay as it is. A head changed without its
    // payload would announce a packed stream that is not there.
    LevelFile::compress(file);
    EXPECT_EQ(bytesOf(file), before) << "checksum 0, size 0, flags 0";
}

// The packer is kept from one file to the next: each file, taken in turn (a large one between two
// small ones), must come out as zlib's compress() writes it, behind the head that names it packed.
TEST_F(LevelFileTest, CompressWritesZlibsBytesForEachFileInTurn) {
    // A valid head followed by repeated text instead of chunks; the packer treats what follows the
    // head as plain bytes. The text adds 277,930 bytes, far more than the small files, so state
    // left over from it would show in the next one.
    std::string large = minimal().substr(0, 27);
    for (int i = 0; i < 20000; ++i) {
        large += "OBST crate " + std::to_string(i % 97) + ";";
    }
    const std::string files[] = {minimal(), large, minimal(), large.substr(0, 4000)};
    for (const std::string& file : files) {
        SCOPED_TRACE(file.size());
        const std::string payload = file.substr(27);
        // compressBound gives the largest size the packed form can take, so the call below cannot
        // run out of room. It then sets packedLength to the size really used.
        std::vector<uint8_t> packed(compressBound(static_cast<uLong>(payload.size())));
        uLongf packedLength = static_cast<uLongf>(packed.size());
        ASSERT_EQ(::compress(packed.data(), &packedLength, reinterpret_cast<const Bytef*>(payload.data()),
                             static_cast<uLong>(payload.size())),
                  Z_OK);
        std::string expected = file.substr(0, 27);
        expected[22] = static_cast<char>(expected[22] | 1);
        // Checksum and size describe the payload before packing, so the reader can check its own
        // unpacked result against both.
        put32(expected, 18, static_cast<int32_t>(murmurHash2(payload.data(), payload.size())));
        put32(expected, 23, static_cast<int32_t>(payload.size()));
        expected.append(reinterpret_cast<const char*>(packed.data()), packedLength);
        ByteBuffer buffer = fromBytes(file);
        LevelFile::compress(buffer);
        EXPECT_EQ(bytesOf(buffer), expected);
        // The form that packs in place and the one that reads a span into another buffer must give
        // the same bytes.
        ByteBuffer fromSpan;
        ASSERT_TRUE(LevelFile::compress(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(file.data()), file.size()), fromSpan));
        EXPECT_EQ(bytesOf(fromSpan), expected);
    }
}

// Bytes that are no level file, or whose head runs past their end, are not packed and leave the
// output alone.
TEST_F(LevelFileTest, CompressRefusesBytesWithoutAWholeHead) {
    std::string headRunsOver = minimal().substr(0, 27);
    // The head now claims 400 bytes, which would end at 10 + 400 = 410, while the file has 27.
    put32(headRunsOver, 6, 400);
    const std::string cases[] = {"", "short", std::string(200, 'x'), headRunsOver};
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        // Starts with content, so that an output cleared or partly written before the refusal
        // would be noticed.
        ByteBuffer out = fromBytes("kept");
        EXPECT_FALSE(LevelFile::compress(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), out));
        EXPECT_EQ(bytesOf(out), "kept");
    }
}

TEST_F(LevelFileTest, CheckpointsOfEqualXKeepTheirRecordsThroughARoundTrip) {
    buildMinimalLevel();
    // Both stand at x 50, so an order by x cannot tell them apart. Their different spawn values
    // show whether a record went to the wrong one.
    auto* first = add(new q::Checkpoint(World::instance()), 50.0f, 2.0f);
    auto* second = add(new q::Checkpoint(World::instance()), 50.0f, 3.0f);
    first->spawnX = 11.0f;
    second->spawnX = 22.0f;
    const std::string bytes = bytesOf(save(false));
    ASSERT_EQ(loadBytes(bytes), 0);
    // The minimal level has five objects, so the two added ones are at indices 5 and 6.
    auto* loadedFirst = static_cast<q::Checkpoint*>(world->m_levelObjects[5]);
    auto* loadedSecond = static_cast<q::Checkpoint*>(world->m_levelObjects[6]);
    EXPECT_EQ(loadedFirst->spawnX, 11.0f);
    EXPECT_EQ(loadedSecond->spawnX, 22.0f);
    EXPECT_EQ(bytesOf(save(false)), bytes);
}

// One damaged or unusual file per row: how it is made from the minimal level, the result, and
// what must hold afterwards.
struct DamageCase {
    const char* name;
    // Takes both forms by value, so a row can change the one it needs and return it.
    std::function<std::string(std::string minimal, std::string compressed)> make;
    int32_t result;
    // May be null, for rows where the result alone counts.
    std::function<void(World&, NullWorldRenderer&)> check;
};

// For uncompressed bytes: behind a packed head there are no frames for parse() to find.
std::string edited(const std::string& bytes, const std::function<void(std::vector<Chunk>&)>& edit) {
    std::vector<Chunk> chunks = parse(bytes);
    edit(chunks);
    return assemble(chunks);
}

// Puts the chunk in front of the closing one, where the reader still meets it.
std::string withChunkBeforeEnd(const std::string& bytes, Chunk chunk) {
    return edited(bytes, [&](std::vector<Chunk>& chunks) { chunks.insert(chunks.end() - 1, chunk); });
}

const DamageCase damageCases[] = {
    {"first tag not HEAD", [](std::string m, std::string) { return m.substr(27); }, 1, nullptr},
    {"data version 183",
     [](std::string m, std::string) {
         // One above the 182 that is saved. A newer version gives 2, unlike damage, which gives 1,
         // and no object may have been made.
         put32(m, 14, 183);
         return m;
     },
     2, [](World& w, NullWorldRenderer&) { EXPECT_TRUE(w.m_levelObjects.empty()); }},
    {"payload past the end", [](std::string m, std::string) { return m.substr(0, m.size() - 12); }, 1,
     nullptr},
    {"checksum mismatch",
     [](std::string, std::string c) {
         // Flips the lowest bit of the stored checksum. The stream itself stays whole and still
         // unpacks, so the comparison alone can refuse the file.
         put32(c, 18, le32(c, 18) ^ 1);
         return c;
     },
     1, [](World& w, NullWorldRenderer&) { EXPECT_TRUE(w.m_levelObjects.empty()); }},
    {"compressed stream cut short", [](std::string, std::string c) { return c.substr(0, c.size() - 8); }, 1,
     nullptr},
    {"unknown tag skipped",
     [](std::string m, std::string) {
         return withChunkBeforeEnd(m, {"ZZZZ", 7, "abcde"});
     },
     0, [](World& w, NullWorldRenderer&) { EXPECT_EQ(w.m_levelObjects.size(), 5u); }},
    {"settings version 8",
     [](std::string m, std::string) {
         return edited(m, [](auto& c) {
             Chunk& s = find(c, "SETT");
             s.version = 8;
             // Version 8 lacks the four bytes at 22, just before the name. maxColor must then
             // become 3, although the test set it to 9 before loading.
             s.payload.erase(22, 4);
         });
     },
     0,
     [](World& w, NullWorldRenderer& r) {
         EXPECT_EQ(r.maxColor, 3.0f);
         EXPECT_EQ(r.bloomExponent, 6.3f);
         EXPECT_EQ(w.m_level->name(), "MY LEVEL");
     }},
    {"settings version 7",
     [](std::string m, std::string) {
         return edited(m, [](auto& c) {
             Chunk& s = find(c, "SETT");
             s.version = 7;
             // Version 7 lacks all five four-byte values at 6 to 25, so the name follows straight
             // after the six single bytes. Each of the five must get its default.
             s.payload.erase(6, 20);
         });
     },
     0,
     [](World&, NullWorldRenderer& r) {
         EXPECT_EQ(r.bloomAmount, 0.3f);
         EXPECT_EQ(r.brightness, 1.0f);
         EXPECT_EQ(r.contrast, 0.0f);
         EXPECT_EQ(r.bloomExponent, 6.3f);
         EXPECT_EQ(r.maxColor, 3.0f);
     }},
    {"settings version 6",
     [](std::string m, std::string) { return edited(m, [](auto& c) { find(c, "SETT").version = 6; }); }, 1,
     nullptr},
    {"mode byte 7 reads as co-op",
     [](std::string m, std::string) {
         // Settings alone: the checkpoints of a co-op level would carry start places.
         return edited(m, [](auto& c) {
             find(c, "SETT").payload[0] = 7;
             // Keeps the head and the settings, the first two chunks. A file may end at a chunk
             // boundary without its closing chunk.
             c.resize(2);
         });
     },
     0, [](World& w, NullWorldRenderer&) { EXPECT_EQ(w.levelInfo()->mode(), GameMode::Coop); }},
    {"time of day byte 9 is kept as it came",
     [](std::string m, std::string) {
         return edited(m, [](auto& c) {
             find(c, "SETT").payload[1] = 9;
             c.resize(2);
         });
     },
     0,
     [](World& w, NullWorldRenderer&) {
         EXPECT_EQ(numberOf(w.levelInfo()->timeOfDay()), 9);
         EXPECT_FALSE(isKnown(w.levelInfo()->timeOfDay()));
     }},
    {"object type 6 is a keyframe camera",
     [](std::string m, std::string) {
         return edited(m, [](auto& c) {
             // A sixth entry: type 6, kind 3, with the first object's common record.
             Chunk& o = find(c, "OBJT");
             // The payload is an int16 count, then entries of type, kind and a 21-byte common
             // record. The first record therefore starts at 2 + 2 = 4 and is copied behind the new
             // type and kind, and the count goes from 5 to 6.
             o.payload += std::string("\x06\x03", 2) + o.payload.substr(4, 21);
             o.payload[0] = 6;
         });
     },
     0,
     [](World& w, NullWorldRenderer&) {
         ASSERT_EQ(w.m_keyframeCameras.all.size(), 1u);
         // Type 6 becomes 20 on reading, and the kind 3 written in the file is dropped for 0.
         EXPECT_EQ(w.m_keyframeCameras.all[0]->typeId(), 20);
         EXPECT_EQ(w.m_keyframeCameras.all[0]->kind(), 0);
     }},
    {"an EDGE chunk of version 2 with records",
     [](std::string m, std::string) {
         return withChunkBeforeEnd(m, {"EDGE", 2, std::string(5, '\0')});
     },
     1, nullptr},
    {"an empty EDGE chunk of version 2",
     [](std::string m, std::string) {
         return withChunkBeforeEnd(m, {"EDGE", 2, ""});
     },
     0, nullptr},
    {"a file ending after the objects",
     [](std::string m, std::string) { return edited(m, [](auto& c) { c.resize(3); }); }, 0,
     [](World& w, NullWorldRenderer&) { EXPECT_EQ(w.m_levelObjects.size(), 5u); }},
    {"trailing bytes shorter than a frame",
     [](std::string m, std::string) { return edited(m, [](auto& c) { c.resize(3); }) + "xyz"; }, 0, nullptr},
    {"RELA version 1",
     [](std::string m, std::string) {
         return withChunkBeforeEnd(m, {"RELA", 1, std::string(2, '\0')});
     },
     1, nullptr},
    {"a chunk not consumed exactly",
     [](std::string m, std::string) { return edited(m, [](auto& c) { find(c, "CHEP").payload += "x"; }); }, 1,
     nullptr},
    // Mends: lengths and sizes from the file never make a read go past the end.
    {"negative chunk length",
     [](std::string m, std::string) {
         // Byte 33 is the length field of the first chunk after the head: 27 bytes of head plus 6
         // within the frame.
         put32(m, 27 + 6, -20);
         return m;
     },
     1, nullptr},
    {"chunk length far past the end",
     [](std::string m, std::string) {
         // Added to the payload's start at 37, this length comes to 2,147,483,669, above the int32
         // maximum of 2,147,483,647. A bounds check that adds the two as int32 would overflow, so
         // the row covers more than a merely long chunk.
         put32(m, 27 + 6, 0x7FFFFFF0);
         return m;
     },
     1, nullptr},
    {"uncompressed size 0",
     [](std::string, std::string c) {
         put32(c, 23, 0);
         return c;
     },
     1, nullptr},
    {"uncompressed size negative",
     [](std::string, std::string c) {
         put32(c, 23, -5);
         return c;
     },
     1, nullptr},
    {"uncompressed size above the cap",
     [](std::string, std::string c) {
         put32(c, 23, LevelFile::maxUncompressedSize + 1);
         return c;
     },
     1, nullptr},
    {"uncompressed size larger than the stream",
     [](std::string, std::string c) {
         // The stream is whole but gives one byte less than the head claims, so the unpacked
         // length has to be compared with the claim.
         put32(c, 23, le32(c, 23) + 1);
         return c;
     },
     1, nullptr},
    {"gravity changer index beyond the objects read",
     [](std::string m, std::string) {
         // An int16 index of 0x63 = 99, where the file has just five objects.
         return edited(m, [](auto& c) { find(c, "GRAV").payload = std::string("\x63\x00", 2); });
     },
     1, nullptr},
    {"group member index beyond the objects read",
     [](std::string m, std::string) {
         // one group of two members, 1 and 99
         return withChunkBeforeEnd(
             m, {"GROU", 3, std::string("\x01\x00\x02\x00\x01\x00\x63\x00\x00\x00\x00\x00", 12)});
     },
     1, nullptr},
    {"object list count beyond its records",
     [](std::string m, std::string) {
         return edited(m, [](auto& c) {
             Chunk& o = find(c, "OBJT");
             // The low byte of the count claims 50 entries while five records follow, so reading
             // must stop at the chunk's end.
             o.payload[0] = 50;
         });
     },
     1, nullptr},
    {"string length past the settings chunk",
     [](std::string m, std::string) {
         // The name's length is at 26, after six single bytes and five values of four bytes. 1000
         // goes past the end of the settings.
         return edited(m, [](auto& c) { put32(find(c, "SETT").payload, 26, 1000); });
     },
     1, nullptr},
};

class LevelDamageTest : public LevelFileTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(LevelDamageTest, ReadResult) {
    const std::string bytes = GetParam().make(minimal(), compressedMinimal());
    // Values that no row expects, so the rows for older settings show that loading really writes
    // the defaults.
    renderer.maxColor = 9.0f;
    renderer.bloomAmount = 9.0f;
    EXPECT_EQ(loadBytes(bytes), GetParam().result);
    if (GetParam().check) {
        GetParam().check(*world, renderer);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, LevelDamageTest, testing::ValuesIn(damageCases), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c) {
        // GoogleTest takes letters, digits and underscores in these names, so "settings version 8"
        // becomes "settings_version_8". Two rows must not end up with the same name. The cast is
        // needed because isalnum is undefined for negative characters.
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    return name;
});

TEST_F(LevelFileTest, SaveFailsForTheBaseTypeAMissingEndPointAndTooManyObjects) {
    buildMinimalLevel();
    ByteBuffer buffer;
    q::GameObject base;
    // Works on a copy of the list, so the base object on the stack never belongs to the world.
    std::vector<q::GameObject*> objects = world->m_levelObjects;
    objects.push_back(&base);
    EXPECT_EQ(LevelFile::save(*world, objects, buffer, false), 1);

    std::vector<std::unique_ptr<ValueObject>> many;
    std::vector<q::GameObject*> list = world->m_levelObjects;
    // Runs until the list is one longer than the limit: 32,768 objects, whose last index 32,767
    // would be the count's overflow by one. Ownership stays with "many"; the list just borrows the
    // pointers.
    while (list.size() <= LevelFile::maxObjects) {
        many.push_back(std::make_unique<ValueObject>(20));
        list.push_back(many.back().get());
    }
    ByteBuffer tooMany;
    EXPECT_EQ(LevelFile::save(*world, list, tooMany, false), 1)
        << "32,768 objects cannot be named by int16 indices";
    EXPECT_EQ(tooMany.size(), 0u);
    // One object fewer is exactly the limit and must be accepted, which pins the boundary from
    // both sides.
    list.pop_back();
    ByteBuffer most;
    EXPECT_EQ(LevelFile::save(*world, list, most, false), 0);

    // Comes last because it changes the world, and a save without an end point would fail for that
    // reason alone.
    world->removeObject(world->checkpoints().endPoint(), true);
    ByteBuffer noEnd;
    EXPECT_EQ(LevelFile::save(*world, world->m_levelObjects, noEnd, false), 1);
}

TEST_F(LevelFileTest, IsLevelDataLeavesTheCursorAtZero) {
    ByteBuffer level = fromBytes(minimal());
    // Moves the cursor away first, so that finding it at 0 shows a reset and not the starting
    // state.
    level.setCursor(40);
    EXPECT_TRUE(LevelFile::isLevelData(level));
    EXPECT_EQ(level.cursor(), 0);
    ByteBuffer other = fromBytes("not a level at all");
    EXPECT_FALSE(LevelFile::isLevelData(other));
    EXPECT_EQ(other.cursor(), 0);
}

TEST_F(LevelFileTest, ContainerValidatesWithoutTouchingTheWorldAndRefusesEmptyBytes) {
    buildMinimalLevel();
    ByteBuffer empty;
    EXPECT_EQ(world->m_level->load(empty, false), 1);
    ByteBuffer level = fromBytes(minimal());
    EXPECT_EQ(world->m_level->load(level, true), 0);
    EXPECT_EQ(world->m_levelObjects.size(), 5u);
    // Moves the checkpoint from 5 to 7, so the full load has to bring the file's position back.
    // Without this, a load that did nothing would pass as well.
    world->checkpoints().list().front()->setPlacementPosition(q::Position{7.0f, 2.0f, 0.0f});
    EXPECT_EQ(world->m_level->load(level, false), 0);
    EXPECT_EQ(world->checkpoints().list().front()->placementPosition().x, 5.0f);
    EXPECT_FALSE(world->m_level->loading);
}

TEST_F(LevelFileTest, GroupFileMergesShiftedObjectsIntoTheGroup) {
    buildMinimalLevel();
    auto* a = add(new ValueObject(20, 5), 1.0f, 1.0f);
    auto* b = add(new ValueObject(20, 6), 2.0f, 1.0f);
    ByteBuffer group;
    ASSERT_EQ(LevelFile::saveGroup(*world, group, "pair", {a, b}), 0);
    q::ObjectGroup* target = world->m_groups->createGroup();
    EXPECT_EQ(LevelFile::loadGroup(*world, q::Position{2.0f, 3.0f, 0.0f}, group, target), 0);
    // The merging flag is static and shared by later loads, so it must be down again once the
    // group is read.
    EXPECT_FALSE(LevelFile::sMergingObjects);
    ASSERT_EQ(target->members().size(), 2u);
    // The offset is added to the saved position: (1, 1) + (2, 3) = (3, 4).
    EXPECT_EQ(target->members()[0]->placementPosition(), (q::Position{3.0f, 4.0f, 0.0f}));
    EXPECT_EQ(static_cast<ValueObject*>(target->members()[1])->value, 6);
    // Five objects of the minimal level, the two added here and the two merged copies; the
    // originals stay.
    EXPECT_EQ(world->m_levelObjects.size(), 9u);

    ByteBuffer level = fromBytes(minimal());
    EXPECT_EQ(LevelFile::loadGroup(*world, q::Position{}, level, target), 1) << "a level is not a group file";
}

TEST_F(LevelFileTest, ThemeAndEdgeRowsThatNeverAdvanceStopWithALoggedError) {
    // A writable static array, so the text outlives the parsed document, whose nodes may point
    // into it.
    static char xml[] = "<background><theme><layers><sky/><ground><graphics><piece/></graphics></ground>"
                        "</layers></theme></background>";
    backgroundDocument.clear();
    backgroundDocument.parse<0>(xml);
    std::vector<std::string> lines;
    // The sink and both makers hold references to local variables, so they must be taken out again
    // before the test returns.
    engine::setEngineLogSink([&](const char* line) { lines.emplace_back(line); });
    int calls = 0;
    LevelContainer::setSceneryPieceMaker([&](World&, XmlNode*, float, float& width) -> q::GameObject* {
        width = 0.0f;
        // A width of 0 never moves the row forward. After 1000 calls no more pieces are made, so a
        // row that fails to stop cannot go on filling memory.
        return ++calls > 1000 ? nullptr : new ValueObject(4);
    });
    LevelContainer::setEdgePieceMaker([&](World&, float, int32_t, float& width) -> q::GameObject* {
        width = 0.0f;
        return ++calls > 1000 ? nullptr : new ValueObject(3);
    });
    world->m_level->loadTheme(TimeOfDay::Dawn);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(world->m_backgrounds.size(), 1u);
    world->m_level->generateEdges();
    // The counter runs on from the scenery row: one piece there and one for each of two edge rows
    // make 3, with one logged line per stopped row.
    EXPECT_EQ(calls, 3) << "one piece per row";
    EXPECT_EQ(world->m_edges.size(), 2u);
    EXPECT_EQ(lines.size(), 3u);

    // With widths the rows end with one piece that starts beyond the end.
    calls = 0;
    world->m_level->endExtent = -20.0f;
    LevelContainer::setEdgePieceMaker([&](World&, float, int32_t, float& width) -> q::GameObject* {
        width = 10.0f;
        ++calls;
        return new ValueObject(3);
    });
    world->m_level->generateEdges();
    EXPECT_EQ(calls, 10) << "-50, -40, -30 (ends exactly at the end), -20, then -10 beyond: 5 per row";
    LevelContainer::setEdgePieceMaker(nullptr);
    LevelContainer::setSceneryPieceMaker(nullptr);
    engine::setEngineLogSink(nullptr);
    backgroundDocument.clear();
}

} // namespace
