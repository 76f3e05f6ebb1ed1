/*
 * Reads and writes the chunked level format: a HEAD chunk, then chunks framed by tag, version and
 * length, up to ENDX. Reading checks the head, inflates the rest where needed and dispatches chunk
 * by chunk. OBJT has to come before the chunks that refer to objects, because it fills the table
 * that gives an index its object and the set that tells new objects from those already in the
 * world. Writing goes the same way round, with a SaveMap giving the indices. Type chunks name no
 * object per record, so writer and reader must walk the world's lists in the same order.
 */
#include "game/world/core/LevelFile.h"

#include "engine/core/base/EngineLog.h"
#include "game/objects/core/CheckedRead.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/world/core/JointRegistry.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LinkRegistry.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/core/WorldServices.h"
#include "services/bytes/ByteBuffer.h"
#include "services/bytes/MurmurHash2.h"
#include "services/gamedata/DefinitionLookups.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>
#include <span>

using q::GameObject;

namespace {

constexpr int32_t HEAD = LevelFile::tag("HEAD");
constexpr int32_t ENDX = LevelFile::tag("ENDX");
constexpr int32_t SETT = LevelFile::tag("SETT");
constexpr int32_t OBJT = LevelFile::tag("OBJT");
constexpr int32_t SELC = LevelFile::tag("SELC");
constexpr int32_t GROU = LevelFile::tag("GROU");
constexpr int32_t JNTM = LevelFile::tag("JNTM");
constexpr int32_t RELA = LevelFile::tag("RELA");
constexpr int32_t SIGN = LevelFile::tag("SIGN");
constexpr int32_t TAGP = LevelFile::tag("TAGP");
constexpr int32_t GRAV = LevelFile::tag("GRAV");
constexpr int32_t CHEP = LevelFile::tag("CHEP");
constexpr int32_t BORD = LevelFile::tag("BORD");
constexpr int32_t ENDP = LevelFile::tag("ENDP");
constexpr int32_t EDGE = LevelFile::tag("EDGE");
constexpr int32_t OBST = LevelFile::tag("OBST");
constexpr int32_t BACK = LevelFile::tag("BACK");
constexpr int32_t AVAR = LevelFile::tag("AVAR");
constexpr int32_t QLW1 = LevelFile::tag("QLW1");

// One per-type chunk: its tag, the version written and the world list that holds its objects.
struct TypeChunk {
    int32_t tag;
    // Used for writing; a reader goes by the version in the chunk's own frame.
    int16_t version;
    // Returns a list by value, so the loops over it don't depend on the world's own list staying
    // unchanged meanwhile.
    ObjectList (*objects)(const World&);
    bool alwaysWritten; // in a level file, even without payload
};

// Null pointers are left out, so a missing border or end point simply has no record.
ObjectList single(GameObject* a, GameObject* b = nullptr) {
    ObjectList list;
    for (GameObject* object : {a, b}) {
        if (object) {
            list.push_back(object);
        }
    }
    return list;
}

// In the order a level file holds them; OEMI is written after the registries.
const TypeChunk typeChunks[] = {
    {EDGE, 3, [](const World& w) { return w.m_edges; }, false},
    {OBST, 34, [](const World& w) { return w.m_obstacles; }, false},
    {LevelFile::tag("ITEM"), 6, [](const World& w) { return w.m_items; }, false},
    {BORD, 2,
     [](const World& w) { return single(w.checkpoints().borderLeft(), w.checkpoints().borderRight()); },
     true},
    {CHEP, 8, [](const World& w) { return w.checkpoints().list(); }, true},
    {ENDP, 2, [](const World& w) { return single(w.checkpoints().endPoint()); }, true},
    {LevelFile::tag("BLAK"), 9, [](const World& w) { return w.m_blackFillers; }, false},
    {LevelFile::tag("BACK"), 9, [](const World& w) { return w.m_backgrounds; }, true},
    {LevelFile::tag("EMIT"), 6, [](const World& w) { return w.m_particleEffects; }, false},
    {LevelFile::tag("EYES"), 5, [](const World& w) { return w.m_eyes; }, false},
    {LevelFile::tag("KEYC"), 1, [](const World& w) { return w.m_keyframeCameras.all; }, false},
    {GRAV, 1, [](const World& w) { return w.m_gravityChangers.all; }, true},
    {LevelFile::tag("TIMS"), 2, [](const World& w) { return w.m_timeScapes.all; }, false},
    {LevelFile::tag("TONE"), 2, [](const World& w) { return w.m_toners; }, false},
    {LevelFile::tag("PORT"), 5, [](const World& w) { return w.m_portals.all; }, false},
    {LevelFile::tag("MAGN"), 5, [](const World& w) { return w.m_magnets.all; }, false},
    {LevelFile::tag("BLOW"), 2, [](const World& w) { return w.m_blowVacuums.all; }, false},
    {LevelFile::tag("LASR"), 2, [](const World& w) { return w.m_lasers.all; }, false},
    {AVAR, 0, [](const World& w) { return w.m_avatars; }, false},
    {LevelFile::tag("LABE"), 1, [](const World& w) { return w.m_labels; }, false},
    {LevelFile::tag("FORS"), 1, [](const World& w) { return w.m_forces.all; }, false},
    {LevelFile::tag("LINK"), 2, [](const World& w) { return w.m_linkers.all; }, false},
};
// Kept out of the table so that writeTypeChunks passes it by. writeRegistries writes it between
// GROU and RELA, and findTypeChunk adds it back for reading.
const TypeChunk oemiChunk = {LevelFile::tag("OEMI"), 6, [](const World& w) { return w.m_objectEmitters.all; },
                             false};

const TypeChunk* findTypeChunk(int32_t tag) {
    for (const TypeChunk& chunk : typeChunks) {
        if (chunk.tag == tag) {
            return &chunk;
        }
    }
    return tag == oemiChunk.tag ? &oemiChunk : nullptr;
}

// Edge rows, borders and the end point belong to a level as a whole. This leaves out their record
// chunks only; writeObjects does not filter by type.
bool inGroupFile(int32_t tag) {
    return tag != EDGE && tag != BORD && tag != ENDP;
}

// The checkpoints to write, in the order a reader hands them their records: sorted by the x the
// object list gives them, ties in object-list order.
ObjectList checkpointsInReadOrder(const ObjectList& checkpoints, const q::SaveMap& saveMap) {
    ObjectList saved;
    for (GameObject* checkpoint : checkpoints) {
        if (saveMap.count(checkpoint)) {
            saved.push_back(checkpoint);
        }
    }
    // readTypeChunk calls sortCheckpoints before it hands out the CHEP records, so they must be
    // written in that order. The index decides ties because std::sort does not keep equal elements
    // in order: index 4 at x 10, index 2 at x 10 and index 1 at x 30 are written as 2, 4, 1.
    std::sort(saved.begin(), saved.end(), [&](const GameObject* a, const GameObject* b) {
        if (a->placementPosition().x != b->placementPosition().x) {
            return a->placementPosition().x < b->placementPosition().x;
        }
        return saveMap.at(a) < saveMap.at(b);
    });
    return saved;
}

// The payload is complete before this call because its length goes in front of it.
void appendChunk(ByteBuffer& buffer, int32_t tag, int16_t version, const ByteBuffer& payload) {
    LevelFile::writeChunkHeader(buffer, tag, version, static_cast<int32_t>(payload.size()));
    buffer.appendBytes(payload.data(), payload.data() + payload.size());
}

// Version 2 holds four 4-byte fields and the flag byte, 17 in all; version 1 lacks the data
// version, so 13. Other versions pass at any length: readHeader skips their payload and keeps its
// defaults.
bool headerFits(const LevelFile::Frame& frame) {
    if (frame.version == 2) {
        return frame.length >= 17;
    }
    if (frame.version == 1) {
        return frame.length >= 13;
    }
    return true;
}

// Marks the level container as reading for the life of a full load, also when the load is not
// made through the container: the joints only store their connections meanwhile.
struct ReadingScope {
    explicit ReadingScope(World& world) : container(world.m_level) {
        if (container) {
            // The former value is put back at the end, because LevelContainer::load may have
            // raised the flag already and still counts on it after this scope closes.
            was = container->loading;
            container->loading = true;
        }
    }
    ~ReadingScope() {
        if (container) {
            container->loading = was;
        }
    }
    LevelContainer* container;
    bool was = false;
};

// What the checkpoint records of the file read carry is not yet known for its life.
struct RecordStartsScope {
    // -1 stands for not known. readTemplateChunks sets 0 or 1 when it meets a settings chunk with
    // a payload, and the reset on leaving keeps that answer from reaching the next file.
    RecordStartsScope() { LevelFile::sRecordStarts = -1; }
    ~RecordStartsScope() { LevelFile::sRecordStarts = -1; }
};

// Sets the merge flag for the life of a group load.
struct MergingScope {
    // The flag ends at false rather than at its former value, so a function that holds this scope
    // must not call another that opens one. That is why the two template loaders open it and
    // loadTemplate does not.
    MergingScope() { LevelFile::sMergingObjects = true; }
    ~MergingScope() { LevelFile::sMergingObjects = false; }
};

} // namespace

// The first letter sits in the highest byte: 0x48454144 splits into 48 45 41 44 and reads HEAD.
// Bytes that are not printable ASCII become question marks, so the name can go into a log line.
std::string LevelFile::tagName(int32_t tag) {
    std::string name(4, '?');
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((static_cast<uint32_t>(tag) >> (24 - 8 * i)) & 0xFF);
        name[static_cast<size_t>(i)] = (c >= 32 && c < 127) ? c : '?';
    }
    return name;
}

// Gives 1 for a usable frame, 0 when fewer than the ten header bytes (4 + 2 + 4) are left, and -1
// when the payload would run past the buffer. Callers treat 0 as the end of the data, so up to
// nine stray bytes at the end count as no chunk. A length of 0 is valid.
int32_t LevelFile::readFrame(ByteBuffer& buffer, Frame& frame) {
    if (buffer.remaining() < 10) {
        return 0;
    }
    frame.tag = buffer.readInt();
    frame.version = buffer.readShort();
    frame.length = buffer.readInt();
    frame.payloadStart = buffer.cursor();
    if (frame.length < 0 || static_cast<size_t>(frame.length) > buffer.remaining()) {
        return -1;
    }
    return 1;
}

// The defaults stand for whatever the head does not carry. A version 1 head has no data version
// and so counts as current, which means readCheckedHeader does not find it too new.
LevelFile::HeadRecord LevelFile::readHeader(const Frame& frame, ByteBuffer& buffer) {
    HeadRecord header{QLW1, 0, 0, 0, currentDataVersion};
    if (frame.version == 2 && frame.length >= 17) {
        header.magic = buffer.readInt();
        header.dataVersion = buffer.readInt();
        header.checksum = buffer.readUInt();
        header.flags = buffer.readByte();
        header.uncompressedSize = buffer.readInt();
    } else if (frame.version == 1 && frame.length >= 13) {
        header.magic = buffer.readInt();
        header.checksum = buffer.readUInt();
        header.flags = buffer.readByte();
        header.uncompressedSize = buffer.readInt();
    }
    // Set from the frame rather than left where the reads ended, so a head longer than its known
    // fields is stepped over as a whole.
    buffer.setCursor(frame.end());
    return header;
}

// Reads the HEAD chunk from the start of the buffer: 0 read, 1 damaged, 2 too new.
static int32_t readCheckedHeader(ByteBuffer& buffer, LevelFile::HeadRecord& header) {
    buffer.setCursor(0);
    LevelFile::Frame frame;
    if (LevelFile::readFrame(buffer, frame) != 1 || frame.tag != HEAD || !headerFits(frame)) {
        return 1;
    }
    // The cursor now stands just behind the head, which is where decompress and the chunk loops
    // take over.
    header = LevelFile::readHeader(frame, buffer);
    return header.dataVersion > LevelFile::currentDataVersion ? 2 : 0;
}

// Only the head is looked at, so a true answer says nothing about the chunks behind it. The cursor
// is at 0 afterwards whatever the answer, ready for either reader.
bool LevelFile::isLevelData(ByteBuffer& buffer) {
    buffer.setCursor(0);
    Frame frame;
    bool answer = false;
    if (readFrame(buffer, frame) == 1 && frame.tag == HEAD && headerFits(frame)) {
        answer = readHeader(frame, buffer).magic == QLW1;
    }
    buffer.setCursor(0);
    return answer;
}

// Expects the cursor just behind the head and replaces the buffer's content with the same file in
// plain form. The buffer is cleared only after all checks have passed, so a failure leaves its
// bytes as they were.
int32_t LevelFile::decompress(ByteBuffer& buffer, const HeadRecord& header) {
    // The size comes from the file and decides the allocation below, so it is held to the limit
    // first.
    if (header.uncompressedSize <= 0 || header.uncompressedSize > maxUncompressedSize) {
        return 1;
    }
    const size_t start = static_cast<size_t>(buffer.cursor());
    if (start > buffer.size()) {
        return 1;
    }
    std::vector<uint8_t> inflated(static_cast<size_t>(header.uncompressedSize));
    uLongf inflatedLength = static_cast<uLongf>(inflated.size());
    const int status = uncompress(inflated.data(), &inflatedLength, buffer.data() + start,
                                  static_cast<uLong>(buffer.size() - start));
    // Fewer bytes than announced are as much a failure as a zlib error; a longer stream does not
    // fit the output and fails in uncompress.
    if (status != Z_OK || inflatedLength != inflated.size()) {
        return 1;
    }
    // The checksum covers the inflated bytes, as compress computes it, and not the packed ones.
    if (murmurHash2(inflated.data(), inflated.size()) != header.checksum) {
        return 1;
    }
    HeadRecord plain = header;
    // The rewritten file must not claim to be compressed, or reading this buffer again would try
    // to inflate plain chunks. The other flags are kept.
    plain.flags = static_cast<uint8_t>(plain.flags & ~flagCompressed);
    buffer.clear();
    writeHeader(buffer, plain);
    buffer.appendBytes(inflated.data(), inflated.data() + inflated.size());
    // 27 is the ten-byte frame plus the 17-byte head that writeHeader has just put in front; the
    // first chunk starts there.
    buffer.setCursor(27);
    return 0;
}

namespace {

// The deflate state and the output area, kept from one compression to the next on each thread: a
// level of thousands of objects is megabytes, and every undo step backs its level up compressed, so
// fresh memory of that size for each step would cost more than the work. The stream is reset to
// zlib's compress() settings (the default level, one zlib stream) before each use, so the bytes are
// the ones compress() writes.
struct Packer {
    z_stream stream{};
    // Stays false when zlib could not set up its state. deflateShorter then answers 0 and files
    // are simply left uncompressed.
    bool ready = false;
    std::vector<uint8_t> out;
    Packer() { ready = deflateInit(&stream, Z_DEFAULT_COMPRESSION) == Z_OK; }
    ~Packer() {
        if (ready) {
            deflateEnd(&stream);
        }
    }
    // A copy would share the deflate state, and both destructors would end it.
    Packer(const Packer&) = delete;
    Packer& operator=(const Packer&) = delete;

    // The deflated form of `n` bytes at `in` in `out`: its length, or 0 when it is not shorter.
    size_t deflateShorter(const uint8_t* in, size_t n) {
        // zlib counts its input and output in uInt, so longer input is refused here rather than
        // cut short by the casts below.
        if (!ready || n == 0 || n > std::numeric_limits<uInt>::max() || deflateReset(&stream) != Z_OK) {
            return 0;
        }
        const uLong bound = deflateBound(&stream, static_cast<uLong>(n));
        if (bound > std::numeric_limits<uInt>::max()) {
            return 0;
        }
        // The area only grows, so its size says nothing about the result; callers have to go by
        // the returned length.
        if (out.size() < bound) {
            out.resize(bound);
        }
        // zlib declares its input pointer without const, but deflate does not write through it.
        stream.next_in = const_cast<Bytef*>(in);
        stream.avail_in = static_cast<uInt>(n);
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(bound);
        // The room is at least deflateBound, so one Z_FINISH call can complete the stream. A
        // result as long as the input is refused: 100 bytes packed into 100 give 0, packed into 99
        // give 99.
        if (deflate(&stream, Z_FINISH) != Z_STREAM_END || stream.total_out >= n) {
            return 0;
        }
        return static_cast<size_t>(stream.total_out);
    }
};

// One packer per thread needs no lock. The bytes in its `out` last only until the next compression
// on the same thread, so they have to be copied before that.
Packer& packer() {
    thread_local Packer kept;
    return kept;
}

} // namespace

// Gives false when the bytes do not start with a whole HEAD chunk or when packing would not make
// them shorter. `out` is cleared only once the packed bytes exist, so it is untouched on false.
bool LevelFile::compress(std::span<const uint8_t> file, ByteBuffer& out) {
    // The head chunk is read from a copy of its own bytes, not of the whole file.
    constexpr size_t frameHeader = 10;
    if (file.size() < frameHeader) {
        return false;
    }
    // The first ten bytes are read on their own to learn how long the head chunk is; the second
    // copy below then holds exactly that chunk, which readFrame needs to accept its length.
    ByteBuffer lead(file.data(), frameHeader);
    lead.readInt();
    lead.readShort();
    const int32_t length = lead.readInt();
    if (length < 0 || static_cast<size_t>(length) > file.size() - frameHeader) {
        return false;
    }
    ByteBuffer head(file.data(), frameHeader + static_cast<size_t>(length));
    Frame frame;
    if (readFrame(head, frame) != 1 || frame.tag != HEAD) {
        return false;
    }
    HeadRecord header = readHeader(frame, head);
    // The copy starts at the file's first byte, so its cursor is also the offset of the first
    // chunk in the file.
    const size_t start = static_cast<size_t>(head.cursor());
    const size_t n = file.size() - start;
    Packer& kept = packer();
    const size_t packedLength = kept.deflateShorter(file.data() + start, n);
    if (packedLength == 0) {
        return false;
    }
    // The flag is added to those present, so a group file is still marked as one after packing.
    header.flags = static_cast<uint8_t>(header.flags | flagCompressed);
    header.uncompressedSize = static_cast<int32_t>(n);
    header.checksum = murmurHash2(file.data() + start, n);
    out.clear();
    writeHeader(out, header);
    out.appendBytes(kept.out.data(), kept.out.data() + packedLength);
    out.setCursor(0);
    return true;
}

// A buffer that cannot be packed or would not shrink keeps its bytes, which remain readable
// because the compressed flag was not set. The cursor is rewound in both cases.
void LevelFile::compress(ByteBuffer& buffer) {
    ByteBuffer packed;
    if (compress(std::span<const uint8_t>(buffer.data(), buffer.size()), packed)) {
        buffer = std::move(packed);
    }
    buffer.setCursor(0);
}

void LevelFile::writeChunkHeader(ByteBuffer& buffer, int32_t tag, int16_t version, int32_t length) {
    buffer.appendInt(tag);
    buffer.appendShort(version);
    buffer.appendInt(length);
}

void LevelFile::writeHeader(ByteBuffer& buffer, const HeadRecord& header) {
    // The 17 has to agree with the fields below, with headerFits and readHeader, and with the
    // cursor position 27 in decompress.
    writeChunkHeader(buffer, HEAD, 2, 17);
    buffer.appendInt(header.magic);
    buffer.appendInt(header.dataVersion);
    buffer.appendUInt(header.checksum);
    buffer.appendByte(header.flags);
    buffer.appendInt(header.uncompressedSize);
}

// The head and the compressed data are checked before prepareForLevelLoad, so a file refused there
// leaves the world alone. A failure in a later chunk leaves the world with what was read so far,
// and afterLoad does not run.
int32_t LevelFile::load(World& world, ByteBuffer& buffer, End end) {
    HeadRecord header;
    if (int32_t result = readCheckedHeader(buffer, header)) {
        return result;
    }
    if ((header.flags & flagCompressed) && decompress(buffer, header) != 0) {
        return 1;
    }
    ReadingScope reading(world);
    world.prepareForLevelLoad();
    if (int32_t result = readChunks(world, false, buffer, q::Position{}, nullptr, end)) {
        return result;
    }
    afterLoad(world);
    return 0;
}

// Merges a group file into the present world, moved by `offset`, and files its objects in `group`
// if one is given. Nothing is inflated here; saveGroup writes its files plain.
int32_t LevelFile::loadGroup(World& world, const q::Position& offset, ByteBuffer& buffer,
                             q::ObjectGroup* group, End end) {
    MergingScope merging;
    HeadRecord header;
    if (int32_t result = readCheckedHeader(buffer, header)) {
        return result;
    }
    // A whole level is refused here, before anything of it reaches the world.
    if (!(header.flags & flagGroupFile)) {
        return 1;
    }
    const int32_t result = readChunks(world, true, buffer, offset, group, end);
    // A merge that succeeds has already emptied the queue through removeQueued in readChunks.
    if (result != 0) {
        // What the failed merge's links queued goes now too, not at some later load.
        world.removeQueuedObjects();
    }
    return result;
}

LevelFile::AfterLoadHooks& LevelFile::afterLoadHooks() {
    static AfterLoadHooks hooks;
    return hooks;
}

namespace {

// Objects of these kinds are made and keep their place in the object table but are not added to
// the world. loadTemplate disposes of them once the chunks are read.
const std::vector<int32_t> backgroundExcluded = {q::ObjectType::EndPoint, q::ObjectType::LevelBorderMarker,
                                                 q::ObjectType::Checkpoint, q::ObjectType::Edge,
                                                 q::ObjectType::MultiplayerStart};
const std::vector<int32_t> foregroundExcluded = {q::ObjectType::Background, q::ObjectType::Edge};

bool isExcluded(const std::vector<int32_t>& excluded, const GameObject* object) {
    return std::find(excluded.begin(), excluded.end(), object->typeId()) != excluded.end();
}

} // namespace

// Keeps the template's objects outside layer 0, while loadForegroundTemplate keeps those in layer
// 0.
int32_t LevelFile::loadBackgroundTemplate(World& world, ByteBuffer& buffer) {
    MergingScope merging;
    return loadTemplate(world, true, buffer);
}

int32_t LevelFile::loadForegroundTemplate(World& world, ByteBuffer& buffer) {
    // The objects of the other layers are taken out again by the walk below; none may take a
    // partner of its own along (a portal its pair, an emitter its laser), which the walk then
    // reaches freed.
    MergingScope merging;
    return loadTemplate(world, false, buffer);
}

// The whole template is read first and sorted out afterwards, because its chunks name objects by
// index: an unwanted object has to exist until the last record that may refer to it has been read.
int32_t LevelFile::loadTemplate(World& world, bool background, ByteBuffer& buffer) {
    HeadRecord header;
    if (int32_t result = readCheckedHeader(buffer, header)) {
        return result;
    }
    if ((header.flags & flagCompressed) && decompress(buffer, header) != 0) {
        return 1;
    }
    q::ObjectTable objects;
    q::ObjectSet created;
    int32_t result = 0;
    {
        // The checkpoint records carry the starts of further players as the template's own mode
        // says, whatever the level's.
        const RecordStartsScope starts;
        result = readTemplateChunks(world, background, buffer, objects, created);
    }
    // Has to come before the walk: it blanks the table entries of the objects it removes, so the
    // walk does not reach them again.
    removeQueued(world, objects, created);
    const std::vector<int32_t>& excluded = background ? backgroundExcluded : foregroundExcluded;
    size_t added = 0;
    for (GameObject* object : objects) {
        // The excluded kinds were never in the world, but the registry chunks and the other
        // objects' records (a force's target, a link) may have named them: they go the way every
        // object goes, whose hooks let go of them everywhere. A merge that failed takes out all it
        // made.
        if (!object) {
            continue;
        }
        // With a background template, an object in layer 0 compares true with true and goes, while
        // one in layer 3 stays. With a foreground template, layer 3 compares false with false and
        // goes, and layer 0 stays.
        if (result != 0 || isExcluded(excluded, object) || (object->layer() == 0) == background) {
            // The count goes into the failure message only; excluded kinds are left out because
            // they were not added to the world.
            added += isExcluded(excluded, object) ? 0 : 1;
            world.removeObject(object, true);
        }
    }
    if (result != 0) {
        engine::engineLog("Level file: the %s template is damaged (%d); the %zu objects it added were taken "
                          "out again",
                          background ? "background" : "foreground", static_cast<int>(result), added);
    }
    return result;
}

int32_t LevelFile::readTemplateChunks(World& world, bool background, ByteBuffer& buffer,
                                      q::ObjectTable& objects, q::ObjectSet& created) {
    // SETT is on both lists, yet its first byte is still read below before the rest is skipped.
    // The background list also drops the records of borders, checkpoints and the end point, kinds
    // that backgroundExcluded keeps out of the world.
    const std::vector<int32_t> skipped = background
                                             ? std::vector<int32_t>{HEAD, SELC, SETT, EDGE, BORD, CHEP, ENDP}
                                             : std::vector<int32_t>{BACK, EDGE, HEAD, SELC, SETT};
    while (true) {
        Frame frame;
        const int32_t framed = readFrame(buffer, frame);
        if (framed == 0) {
            break;
        }
        if (framed < 0) {
            // A background template's merge ends at a chunk that runs past the end as at ENDX.
            return background ? 0 : 1;
        }
        if (frame.tag == ENDX) {
            break;
        }
        // The answer is needed by the time the checkpoint records are read; writeSettings puts
        // SETT ahead of them. The cursor left behind the mode byte does no harm, since the skip
        // below sets it to the chunk's end.
        if (frame.tag == SETT && frame.length > 0) {
            // The mode is the settings' first byte.
            const uint8_t mode = buffer.readByte();
            sRecordStarts = buffer.failed() ? -1 : (mode != 0 ? 1 : 0);
        }
        if (std::find(skipped.begin(), skipped.end(), frame.tag) != skipped.end()) {
            buffer.setCursor(frame.end());
            continue;
        }
        int32_t result = 0;
        bool checked = true;
        if (frame.tag == OBJT) {
            result = readObjects(world, frame, buffer, objects, created,
                                 background ? &backgroundExcluded : &foregroundExcluded);
        } else {
            // A SIGN chunk also ends up here, is not found among the type chunks and is passed
            // over by its length, so a template brings no signal network with it.
            result = readSharedChunk(world, frame, buffer, objects, created, checked);
        }
        if (int32_t ended = endChunk(frame, buffer, result, checked)) {
            return ended;
        }
    }
    return 0;
}

// Handles the chunks that full loads, group merges and templates have in common. `checked` tells
// endChunk whether the payload was parsed and so has to be used up exactly.
int32_t LevelFile::readSharedChunk(World& world, const Frame& frame, ByteBuffer& buffer,
                                   q::ObjectTable& objects, q::ObjectSet& created, bool& checked) {
    checked = true;
    if (frame.tag == GROU) {
        return world.m_groups->readChunk(frame.version, buffer, objects, created);
    }
    if (frame.tag == JNTM) {
        return world.m_joints->readChunk(frame.version, buffer, objects, created);
    }
    if (frame.tag == RELA) {
        return frame.version == 0 ? world.m_links->readChunk(buffer, objects) : 1;
    }
    // Passed over unread, without the exact length check.
    if (frame.tag == TAGP) {
        checked = false;
        return 0;
    }
    bool known = false;
    const int32_t result = readTypeChunk(world, frame, buffer, objects, created, known);
    // A tag that is not known is no error: its chunk is skipped by its length, so files with
    // additional chunks can still be read.
    checked = known;
    return result;
}

int32_t LevelFile::endChunk(const Frame& frame, ByteBuffer& buffer, int32_t result, bool checked) {
    if (result != 0) {
        return result;
    }
    if (!checked) {
        buffer.setCursor(frame.end());
        return 0;
    }
    // A parsed chunk must end exactly where its frame says. A payload of 40 bytes that starts at
    // 100 has to leave the cursor at 140; both 136 and 144 count as damage, since the records did
    // not match the layout expected.
    if (buffer.failed() || buffer.cursor() != frame.end()) {
        buffer.setCursor(frame.end());
        return 1;
    }
    return 0;
}

// The order matters: missing markers are added and queued objects removed before linker offsets
// are captured and the logic starts, so neither step works with an object that is about to go.
// Either hook may be unset.
void LevelFile::afterLoad(World& world) {
    const AfterLoadHooks& hooks = afterLoadHooks();
    if (hooks.addMissingMarkers) {
        hooks.addMissingMarkers(world);
    }
    // The marker completion ends by removing the objects queued for removal.
    world.removeQueuedObjects();
    if (hooks.captureLinkerOffsets) {
        hooks.captureLinkerOffsets(world);
    }
    if (world.m_logic) {
        world.m_logic->start();
    }
    world.detachAvatarLinks();
}

// The chunk loop of full loads and group merges. Both share the table and set made here, which
// live for this one call, so indices in a file refer to that file's own objects and not to those
// already in the world.
int32_t LevelFile::readChunks(World& world, bool groupMode, ByteBuffer& buffer, const q::Position& offset,
                              q::ObjectGroup* group, End end) {
    q::ObjectTable objects;
    q::ObjectSet created;
    bool backgroundsRead = false;
    while (true) {
        Frame frame;
        const int32_t framed = readFrame(buffer, frame);
        if (framed == 0) {
            // A file that stops without ENDX is accepted unless the caller requires the end; a
            // chunk cut off in its payload is damage either way.
            if (end == End::required) {
                return 1;
            }
            break;
        }
        if (framed < 0) {
            return 1;
        }
        if (frame.tag == ENDX) {
            break;
        }
        int32_t result = 0;
        bool checked = true;
        if (frame.tag == OBJT) {
            result = readObjects(world, frame, buffer, objects, created);
            // Done right after the objects so that an EDGE chunk later in the file finds the
            // generated pieces. A settings chunk read earlier has set the extents through
            // loadTheme.
            if (result == 0 && world.m_edges.empty() && world.m_level) {
                world.m_level->generateEdges();
            }
        } else if (frame.tag == SETT) {
            result = readSettings(world, frame, buffer);
        } else if (frame.tag == SELC) {
            std::string dropped;
            // The group's name is not used, but reading it moves the cursor to the chunk's end, as
            // endChunk demands.
            buffer.readString(dropped);
        } else if (frame.tag == SIGN) {
            result = world.m_logic ? world.m_logic->readChunk(frame.version, buffer, objects, created) : 0;
            // Without a signal network the chunk is skipped by its length instead of being
            // checked.
            checked = world.m_logic != nullptr;
        } else {
            result = readSharedChunk(world, frame, buffer, objects, created, checked);
            backgroundsRead = backgroundsRead || frame.tag == BACK;
        }
        if (int32_t ended = endChunk(frame, buffer, result, checked)) {
            return ended;
        }
    }
    // A group's backgrounds without their records could be placed but not saved as a group again.
    if (groupMode && !backgroundsRead &&
        std::any_of(objects.begin(), objects.end(),
                    [](const GameObject* object) { return object->typeId() == q::ObjectType::Background; })) {
        return 1;
    }
    // The objects the links queued for removal (tied to a player who is absent) go at the end of a
    // merge, as at the end of a level's load; what the merge brought of them leaves its lists.
    if (groupMode) {
        removeQueued(world, objects, created);
    }
    // Done after the chunks have been read, so the move applies to the final placement: an offset
    // of 5 in x takes an object from 12 to 17. A full load passes a zero offset and skips this.
    if (offset.x != 0.0f || offset.y != 0.0f || offset.z != 0.0f) {
        for (GameObject* object : objects) {
            if (!object) {
                continue;
            }
            const q::Position& p = object->placementPosition();
            object->setPlacementPosition(q::Position{p.x + offset.x, p.y + offset.y, p.z + offset.z});
        }
    }
    // The merged joints and links that name a player's avatar are tied to the next avatars too.
    if (groupMode) {
        // Uses the set after removeQueued has taken out the removed objects, so no freed pointer
        // is passed on.
        world.recordAvatarLinksOf(created);
    }
    if (groupMode && group) {
        for (GameObject* object : objects) {
            if (!object) {
                continue;
            }
            group->addObject(object);
            group->addPortalPartner(object);
        }
    }
    return 0;
}

// Removes what is queued in the world, whether this merge made it or not, and takes the merge's
// own objects out of its table and set.
void LevelFile::removeQueued(World& world, q::ObjectTable& objects, q::ObjectSet& created) {
    ObjectList queued;
    // The queue is emptied before the loop, so anything a removal adds to m_markers cannot disturb
    // the list being walked.
    queued.swap(world.m_markers);
    for (GameObject* object : queued) {
        if (created.erase(object) != 0) {
            // The entry is blanked, not erased, so the other objects keep their index.
            std::replace(objects.begin(), objects.end(), object, static_cast<GameObject*>(nullptr));
        }
        world.removeObject(object, true);
    }
}

// Each entry is a type byte, a kind byte and the common data. On failure the objects already made
// stay in the table and, unless excluded, in the world; loadTemplate takes them out again, the
// other loaders do not.
int32_t LevelFile::readObjects(World& world, const Frame& frame, ByteBuffer& buffer, q::ObjectTable& objects,
                               q::ObjectSet& created, const std::vector<int32_t>* excluded) {
    if (frame.version < 2) {
        return 1;
    }
    const int16_t count = buffer.readShort();
    // A negative count reads no objects; the length check in endChunk then refuses the chunk if
    // entries follow.
    for (int16_t i = 0; i < count; ++i) {
        int32_t type = buffer.readByte();
        int32_t kind = buffer.readByte();
        if (buffer.failed()) {
            return 1;
        }
        if (type == q::ObjectType::Base) {
            type = q::ObjectType::KeyframeCamera;
            kind = 0;
        }
        // Made for the world, also when it is one of the kinds a template leaves out.
        GameObject* object = q::objectFactoryCreate(&world, type, kind);
        if (!object) {
            return 1;
        }
        if (int32_t result = object->readCommon(frame.version, buffer)) {
            // Neither the world nor the table knows the object yet, so it has to be freed here.
            delete object;
            return result;
        }
        if (buffer.failed()) {
            delete object;
            return 1;
        }
        if (!excluded || std::find(excluded->begin(), excluded->end(), object->typeId()) == excluded->end()) {
            world.addObject(object, true, true);
        }
        // Excluded objects go into the table too. Leaving them out would shift the index of each
        // later object, and the records would then name the wrong ones.
        objects.push_back(object);
        created.insert(object);
    }
    return 0;
}

// Values are read into locals and applied only when the whole payload could be read, so a short
// chunk changes nothing but m_runLogicInEditor, which is cleared at the start.
int32_t LevelFile::readSettings(World& world, const Frame& frame, ByteBuffer& buffer) {
    world.m_runLogicInEditor = false;
    const int32_t version = frame.version;
    if (version < 7 || version > 9) {
        return 1;
    }
    const uint8_t mode = buffer.readByte();
    const uint8_t timeOfDay = buffer.readByte();
    const uint8_t avatarLook = buffer.readByte();
    const bool runLogic = buffer.readByte() != 0;
    const uint8_t tip = buffer.readByte();
    const bool settingsFlag = buffer.readByte() != 0;
    // Supplies what older versions lack: version 7 takes all five picture values from here,
    // version 8 only maxColor, version 9 none.
    const NullWorldRenderer defaults;
    float bloomAmount = defaults.bloomAmount, brightness = defaults.brightness, contrast = defaults.contrast;
    float bloomExponent = defaults.bloomExponent, maxColor = defaults.maxColor;
    if (version >= 8) {
        bloomAmount = q::CheckedRead::value(buffer);
        brightness = q::CheckedRead::value(buffer);
        contrast = q::CheckedRead::value(buffer);
        bloomExponent = q::CheckedRead::value(buffer);
    }
    if (version >= 9) {
        maxColor = q::CheckedRead::value(buffer);
    }
    // A name of 0x40000 bytes or more is refused by the string read, which leaves the level's
    // present name in place.
    std::string name = world.m_level ? world.m_level->name() : std::string();
    buffer.readString(name);
    std::array<int32_t, 6> settings{};
    for (int32_t& value : settings) {
        value = buffer.readInt();
    }
    if (buffer.failed()) {
        return 1;
    }
    LevelInfo& info = *world.levelInfo();
    // Mode numbers from 3 up are read as Coop, so 5 gives Coop while 2 goes through gameModeFrom.
    info.setMode(mode >= 3 ? GameMode::Coop : gameModeFrom(mode));
    info.setTimeOfDay(timeOfDayFrom(timeOfDay));
    info.setAvatarLook(avatarLook);
    int32_t tipId = tip;
    // Takes the number by reference, so it may change it; the level gets the value as it stands
    // after the call.
    validateTipId(tipId);
    info.setTipId(tipId);
    info.setSettingsFlag(settingsFlag);
    info.setMissions(settings);
    world.m_runLogicInEditor = runLogic;
    if (WorldRenderer* renderer = world.m_renderLayer) {
        renderer->bloomAmount = bloomAmount;
        renderer->brightness = brightness;
        renderer->contrast = contrast;
        renderer->bloomExponent = bloomExponent;
        renderer->maxColor = maxColor;
    }
    if (WorldServices::loadTimeOfDayGraphics) {
        WorldServices::loadTimeOfDayGraphics(info.timeOfDay());
    }
    if (world.m_level) {
        world.m_level->setName(name);
        // Needs the time of day set above, and sets the extents that the edge rows use when the
        // objects are read.
        world.m_level->loadTheme(info.timeOfDay());
    }
    // The layers are rebuilt for the level's time of day, which brings the players' avatars back.
    world.rebuildLayers();
    return 0;
}

// The records carry no index here: the n-th record goes to the n-th object of the kind's list that
// this file brought. A change to the order of such a list would hand records to the wrong objects.
int32_t LevelFile::readTypeChunk(World& world, const Frame& frame, ByteBuffer& buffer,
                                 const q::ObjectTable& objects, const q::ObjectSet& created, bool& known) {
    const TypeChunk* chunk = findTypeChunk(frame.tag);
    known = chunk != nullptr;
    if (!chunk) {
        return 0; // skipped by its length
    }
    if ((frame.tag == EDGE && frame.version < 3) || (frame.tag == OBST && frame.version < 30)) {
        return 0; // records not read: the length check fails unless the chunk is empty
    }
    if (frame.tag == CHEP) {
        // Brings the list into the order in which checkpointsInReadOrder wrote the records.
        world.sortCheckpoints();
    }
    for (GameObject* object : chunk->objects(world)) {
        // Objects that were in the world before a merge have no record in the file and are passed
        // over. Edges are exempt, because pieces made by generateEdges are not in `created` yet
        // still take the EDGE records.
        if (frame.tag != EDGE && created.count(object) == 0) {
            continue;
        }
        if (int32_t result = object->readRecord(frame.version, buffer, objects, created)) {
            return result;
        }
        if (buffer.failed()) {
            return 1;
        }
    }
    if (frame.tag == GRAV) {
        // The chunk ends with the index of the current gravity changer. A negative value means
        // none and leaves the world's present one; an index beyond the table is damage.
        const int16_t current = buffer.readShort();
        if (current >= 0) {
            if (static_cast<size_t>(current) >= objects.size()) {
                return 1;
            }
            // Only a gravity changer can be the current one. An index naming another object (in a
            // template, perhaps one of the kinds the merge leaves out and frees) names no changer
            // and is skipped.
            GameObject* named = objects[static_cast<size_t>(current)];
            if (named && named->typeId() == q::ObjectType::GravityChanger) {
                world.m_currentGravityChanger = named;
            }
        }
    }
    return 0;
}

// Appends the file behind whatever the buffer already holds. When it returns 1 the buffer keeps
// the part written so far, so the caller must not use it as a level.
int32_t LevelFile::save(const World& world, const std::vector<GameObject*>& objects, ByteBuffer& buffer,
                        bool compressIt) {
    if (objects.size() > maxObjects) {
        return 1;
    }
    q::SaveMap saveMap;
    for (size_t i = 0; i < objects.size(); ++i) {
        saveMap.emplace(objects[i], static_cast<int32_t>(i));
    }
    const size_t start = buffer.size();
    // Checksum and uncompressed size stay 0 in a plain file; compress fills them in, and load
    // looks at them only when the compressed flag is set.
    writeHeader(buffer, HeadRecord{QLW1, 0, 0, 0, currentDataVersion});
    writeSettings(world, buffer);
    if (writeObjects(buffer, objects, saveMap) != 0 || writeTypeChunks(world, buffer, saveMap, false) != 0 ||
        writeRegistries(world, buffer, saveMap, false) != 0) {
        return 1;
    }
    writeEnd(buffer);
    if (compressIt) {
        // compress expects the HEAD chunk at the first byte, which holds only when the buffer was
        // empty before.
        if (start == 0) {
            compress(buffer);
        } else {
            // Compress the appended file on its own, then put it back behind what was there.
            ByteBuffer file(buffer.data() + start, buffer.size() - start);
            compress(file);
            ByteBuffer whole(buffer.data(), start);
            whole.appendBytes(file.data(), file.data() + file.size());
            buffer = whole;
        }
    }
    buffer.setCursor(0);
    return 0;
}

// Differs from a level in its flag, in a SELC chunk with the name instead of the settings, and in
// the chunks that inGroupFile leaves out. The file is not compressed and the cursor is not
// rewound.
int32_t LevelFile::saveGroup(const World& world, ByteBuffer& buffer, const std::string& name,
                             const std::vector<GameObject*>& objects) {
    if (objects.size() > maxObjects) {
        return 1;
    }
    q::SaveMap saveMap;
    for (size_t i = 0; i < objects.size(); ++i) {
        saveMap.emplace(objects[i], static_cast<int32_t>(i));
    }
    writeHeader(buffer, HeadRecord{QLW1, 0, flagGroupFile, 0, currentDataVersion});
    ByteBuffer selection;
    selection.appendString(name);
    appendChunk(buffer, SELC, 1, selection);
    if (writeObjects(buffer, objects, saveMap) != 0 || writeTypeChunks(world, buffer, saveMap, true) != 0 ||
        writeRegistries(world, buffer, saveMap, true) != 0) {
        return 1;
    }
    writeEnd(buffer);
    return 0;
}

int32_t LevelFile::writeSettings(const World& world, ByteBuffer& buffer) {
    const LevelInfo& info = *world.levelInfo();
    NullWorldRenderer defaults;
    // Without a renderer the default values are written, so the chunk has the same layout either
    // way.
    const WorldRenderer& renderer = world.m_renderLayer ? *world.m_renderLayer : defaults;
    ByteBuffer payload;
    payload.appendByte(static_cast<uint8_t>(numberOf(info.mode())));
    payload.appendByte(static_cast<uint8_t>(numberOf(info.timeOfDay())));
    payload.appendByte(static_cast<uint8_t>(info.avatarLook()));
    payload.appendByte(world.m_runLogicInEditor ? 1 : 0);
    payload.appendByte(static_cast<uint8_t>(info.tipId()));
    payload.appendByte(info.settingsFlag() ? 1 : 0);
    payload.appendFloat(renderer.bloomAmount);
    payload.appendFloat(renderer.brightness);
    payload.appendFloat(renderer.contrast);
    payload.appendFloat(renderer.bloomExponent);
    payload.appendFloat(renderer.maxColor);
    payload.appendString(world.m_level ? world.m_level->name() : std::string());
    // readSettings takes exactly six of these, and endChunk refuses the chunk if the number
    // differs.
    for (int32_t value : info.missions()) {
        payload.appendInt(value);
    }
    appendChunk(buffer, SETT, 9, payload);
    return 0;
}

int32_t LevelFile::writeObjects(ByteBuffer& buffer, const std::vector<GameObject*>& objects,
                                const q::SaveMap& saveMap) {
    ByteBuffer payload;
    payload.appendShort(static_cast<int16_t>(saveMap.size()));
    for (size_t i = 0; i < objects.size(); ++i) {
        const GameObject* object = objects[i];
        if (saveMap.at(object) != static_cast<int32_t>(i)) {
            continue; // listed twice: saved once
        }
        // Refused because readObjects turns a Base entry into a keyframe camera, so it would not
        // come back as what it was.
        if (object->typeId() == q::ObjectType::Base) {
            return 1;
        }
        payload.appendByte(static_cast<uint8_t>(object->typeId()));
        payload.appendByte(static_cast<uint8_t>(object->kind()));
        object->writeCommon(payload);
    }
    // This version is what readObjects passes to readCommon, so it belongs to the layout that
    // writeCommon produces.
    appendChunk(buffer, OBJT, 5, payload);
    return 0;
}

int32_t LevelFile::writeTypeChunks(const World& world, ByteBuffer& buffer, const q::SaveMap& saveMap,
                                   bool groupFile) {
    // A level without an end point cannot be saved; a group file has no such chunk and needs none.
    if (!groupFile && !world.checkpoints().endPoint()) {
        return 1;
    }
    for (const TypeChunk& chunk : typeChunks) {
        if (groupFile && !inGroupFile(chunk.tag)) {
            continue;
        }
        ObjectList list = chunk.tag == CHEP ? checkpointsInReadOrder(world.checkpoints().list(), saveMap)
                                            : chunk.objects(world);
        ByteBuffer payload;
        for (const GameObject* object : list) {
            // The border markers and the end point are written whatever is being saved.
            const bool always = chunk.tag == BORD || chunk.tag == ENDP;
            if (!always && saveMap.count(object) == 0) {
                continue;
            }
            if (object->writeRecord(payload, saveMap) != 0) {
                return 1;
            }
        }
        if (chunk.tag == GRAV) {
            auto it = saveMap.find(world.m_currentGravityChanger);
            // -1 is written when there is no current changer or when it is not among the saved
            // objects, since an index would then have nothing to refer to. The short is also why
            // this chunk is not empty even without records.
            payload.appendShort(
                static_cast<int16_t>(world.m_currentGravityChanger && it != saveMap.end() ? it->second : -1));
        }
        // Chunks without payload are left out, except those marked in the table and AVAR, which is
        // written as soon as the world has avatars, even if none of them is saved.
        const bool written =
            payload.size() > 0 || (chunk.alwaysWritten) || (chunk.tag == AVAR && !world.m_avatars.empty());
        if (written) {
            appendChunk(buffer, chunk.tag, chunk.version, payload);
        }
    }
    return 0;
}

// Each registry is first written to a buffer of its own. A failure therefore appends none of them,
// and the order in the file can differ from the order in which they are produced.
int32_t LevelFile::writeRegistries(const World& world, ByteBuffer& buffer, const q::SaveMap& saveMap,
                                   bool groupFile) {
    ByteBuffer joints;
    if (int32_t result = world.m_joints->writeChunk(joints, saveMap)) {
        return result != 0 ? 1 : 0;
    }
    ByteBuffer groups;
    if (world.m_groups->writeChunk(groups, saveMap) != 0) {
        return 1;
    }
    ByteBuffer emitters;
    for (const GameObject* emitter : world.m_objectEmitters.all) {
        if (saveMap.count(emitter) && emitter->writeRecord(emitters, saveMap) != 0) {
            return 1;
        }
    }
    ByteBuffer links;
    world.m_links->writeChunk(links, saveMap);
    // The signal network's SIGN chunk goes before JNTM in a level, after it in a group file.
    ByteBuffer signals;
    if (world.m_logic && world.m_logic->writeChunk(signals, saveMap) != 0) {
        return 1;
    }
    if (signals.size() && !groupFile)
        appendChunk(buffer, SIGN, 42, signals);
    // Registries with nothing to save get no chunk at all; the reader does not ask for them.
    if (joints.size())
        appendChunk(buffer, JNTM, 3, joints);
    if (signals.size() && groupFile)
        appendChunk(buffer, SIGN, 42, signals);
    if (groups.size())
        appendChunk(buffer, GROU, 3, groups);
    if (emitters.size())
        appendChunk(buffer, oemiChunk.tag, oemiChunk.version, emitters);
    if (links.size())
        appendChunk(buffer, RELA, 0, links);
    return 0;
}

// An ENDX without payload stops the reader, so bytes behind it are not looked at. It is also what
// a load with End::required insists on to tell a complete file from one cut off between two
// chunks.
void LevelFile::writeEnd(ByteBuffer& buffer) {
    writeChunkHeader(buffer, ENDX, 0, 0);
}
