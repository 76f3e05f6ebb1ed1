#pragma once

#include "game/objects/core/GameObject.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class ByteBuffer;
class World;

namespace q {
class ObjectGroup;
}

// The chunked level file: a HEAD chunk, then chunks of settings, the object list with every
// object's common record, one chunk per object type with that type's records, the registries and
// ENDX. The payload after HEAD may be one zlib stream with a MurmurHash2 checksum of its inflated
// bytes. Every chunk is an int32 tag (four characters, the first in the most significant byte, so
// the bytes on disk are reversed), an int16 version and an int32 payload length.
//
// Reads return 0 (read), 1 (damaged) or 2 (too new). A read never goes past the end of the bytes:
// a negative length, a length past the end, an inflated size of 0 or less or above
// maxUncompressedSize, an object index beyond the objects read and any short record are damage.
//
// Reading and writing work on the world they are given.
class LevelFile {
public:
    struct HeadRecord {
        int32_t magic = 0;
        uint32_t checksum = 0;
        uint8_t flags = 0;
        int32_t uncompressedSize = 0;
        int32_t dataVersion = 0;
    };
    struct Frame {
        int32_t tag = 0;
        int16_t version = 0;
        int32_t length = 0;
        int32_t payloadStart = 0;
        int32_t end() const { return payloadStart + length; }
    };

    static constexpr int32_t tag(const char (&text)[5]) {
        return static_cast<int32_t>((uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
                                    (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3])));
    }
    static std::string tagName(int32_t tag);

    static constexpr int32_t currentDataVersion = 182;
    static constexpr uint8_t flagCompressed = 1;
    static constexpr uint8_t flagGroupFile = 2;
    // Real levels inflate to a few hundred kilobytes.
    static constexpr int32_t maxUncompressedSize = 64 * 1024 * 1024;
    // Object indices are int16 in the file.
    static constexpr size_t maxObjects = 32767;

    // True while a group merge runs: the world's add hook stays off.
    static inline bool sMergingObjects = false;
    // Whether the checkpoint records of the file being read carry the starts of further players: 1
    // or 0 when the file's own settings said so (a template's mode may not be the level's), -1 when
    // the level's mode tells.
    static inline int32_t sRecordStarts = -1;

    // How a read takes data that runs out before its ENDX chunk. The levels that come with the game
    // are read as they always were; a file this program wrote for the player (a slot, a backup, a
    // restore point, a saved group) always ends with ENDX, so one that runs out before it was cut
    // short and is damaged, even when it ends between two chunks.
    enum class End { mayBeMissing, required };

    // Replaces everything in the world by the level.
    static int32_t load(World& world, ByteBuffer& buffer, End end = End::mayBeMissing);
    // Adds the objects of an object-group file, shifted by the offset, as members of the group.
    static int32_t loadGroup(World& world, const q::Position& offset, ByteBuffer& buffer,
                             q::ObjectGroup* group, End end = End::mayBeMissing);
    // The editor's templates. A background template adds its scenery layers' objects to the level
    // (its playing objects, markers and edges are not kept); a foreground template adds its playing
    // objects (layer 0), without its backgrounds and edges, to a level whose playing layer the
    // editor has emptied. Its checkpoints get their further players' starts as the level's mode
    // asks. 0, 1 (damaged) or 2 (too new); a failed merge takes out all it added and logs it.
    static int32_t loadBackgroundTemplate(World& world, ByteBuffer& buffer);
    static int32_t loadForegroundTemplate(World& world, ByteBuffer& buffer);
    // Whether the bytes start with a level HEAD chunk; the cursor is back at 0 afterwards.
    static bool isLevelData(ByteBuffer& buffer);
    // The world's set-up after a full load (of either format), in this order: the missing markers
    // are added and the objects queued for removal (those tied to absent players) removed, the
    // linker objects capture their offsets, the signal network starts, and the ties to the
    // players' avatars are recorded (World::detachAvatarLinks) for the resets to keep.
    static void afterLoad(World& world);

    // The steps of afterLoad whose code lives in the libraries above this one, installed by them
    // (the marker completion by the simulation's registerWorldSimulation; the signal network is
    // reached through the world's logic). A step not installed is passed over.
    struct AfterLoadHooks {
        std::function<void(World&)> addMissingMarkers;
        std::function<void(World&)> captureLinkerOffsets;
    };
    static AfterLoadHooks& afterLoadHooks();

    // Appends a level file of the objects (in that order) to the buffer, with the world's settings,
    // per-type lists and registries: 0, or 1 when an object of type 6 is among them, the world has no
    // end point, a record writer fails or there are more objects than an int16 index can name.
    static int32_t save(const World& world, const std::vector<q::GameObject*>& objects, ByteBuffer& buffer,
                        bool compress);
    static int32_t saveGroup(const World& world, ByteBuffer& buffer, const std::string& name,
                             const std::vector<q::GameObject*>& objects);

    // The frame at the cursor: 1 read, 0 when the data ends there (fewer than 10 bytes left), -1
    // when its length is negative or runs past the end.
    static int32_t readFrame(ByteBuffer& buffer, Frame& frame);
    static HeadRecord readHeader(const Frame& frame, ByteBuffer& buffer);
    static int32_t decompress(ByteBuffer& buffer, const HeadRecord& header);
    // Compresses the payload of the complete file in the buffer when that makes it shorter.
    static void compress(ByteBuffer& buffer);
    // The complete file compressed into `out` (its cursor at the start): true when that made it
    // shorter, false (and `out` untouched) when not or when the file does not start with a head chunk.
    static bool compress(std::span<const uint8_t> file, ByteBuffer& out);
    static void writeChunkHeader(ByteBuffer& buffer, int32_t tag, int16_t version, int32_t length);
    static void writeHeader(ByteBuffer& buffer, const HeadRecord& header);

private:
    static int32_t readChunks(World& world, bool groupMode, ByteBuffer& buffer, const q::Position& offset,
                              q::ObjectGroup* group, End end);
    // Removes the objects queued for removal; those the read made leave its table (null in their
    // place) and set.
    static void removeQueued(World& world, q::ObjectTable& objects, q::ObjectSet& created);
    // Objects of the excluded types are read into the table but not added to the world.
    static int32_t readObjects(World& world, const Frame& frame, ByteBuffer& buffer, q::ObjectTable& objects,
                               q::ObjectSet& created, const std::vector<int32_t>* excluded = nullptr);
    // A template's chunk loop and its clean-up: which objects of the table stay in the world.
    static int32_t readTemplateChunks(World& world, bool background, ByteBuffer& buffer,
                                      q::ObjectTable& objects, q::ObjectSet& created);
    static int32_t loadTemplate(World& world, bool background, ByteBuffer& buffer);
    // The chunks levels, groups and templates share: the registries (GROU, JNTM, RELA), TAGP (passed
    // over: `checked` false) and the per-type chunks (`checked` false for a type nobody reads).
    static int32_t readSharedChunk(World& world, const Frame& frame, ByteBuffer& buffer,
                                   q::ObjectTable& objects, q::ObjectSet& created, bool& checked);
    // After a chunk's reader: its failure, or 1 when a checked chunk was not read to its end
    // exactly; 0 otherwise. The cursor is at the chunk's end afterwards.
    static int32_t endChunk(const Frame& frame, ByteBuffer& buffer, int32_t result, bool checked);
    static int32_t readSettings(World& world, const Frame& frame, ByteBuffer& buffer);
    static int32_t readTypeChunk(World& world, const Frame& frame, ByteBuffer& buffer,
                                 const q::ObjectTable& objects, const q::ObjectSet& created, bool& known);
    static int32_t writeSettings(const World& world, ByteBuffer& buffer);
    static int32_t writeObjects(ByteBuffer& buffer, const std::vector<q::GameObject*>& objects,
                                const q::SaveMap& saveMap);
    static int32_t writeTypeChunks(const World& world, ByteBuffer& buffer, const q::SaveMap& saveMap,
                                   bool groupFile);
    static int32_t writeRegistries(const World& world, ByteBuffer& buffer, const q::SaveMap& saveMap,
                                   bool groupFile);
    static void writeEnd(ByteBuffer& buffer);
};
