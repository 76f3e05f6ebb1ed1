// level-dump FILE: prints a level file's header fields, the checksum verdict of a compressed
// payload, the chunk list (tag, version, length) and the census of the object list: how many objects
// of each type and kind, and the layers they lie on. Exits 1 when the file cannot be read or its
// chunk frames or its object list are damaged.
#include "game/world/core/LevelFile.h"
#include "services/bytes/ByteBuffer.h"
#include "services/bytes/MurmurHash2.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

// The object list's chunk (version 5): an int16 count, then per object its type and kind bytes and
// its common record (flags, x, y, scale, angle, layer). False when the records run short.
bool printCensus(ByteBuffer& buffer, const LevelFile::Frame& frame) {
    constexpr int32_t kCommonRecord = 4 + 4 * 4 + 1;
    buffer.setCursor(frame.payloadStart);
    const int32_t count = buffer.readShort();
    if (buffer.failed() || count < 0 || frame.length < 2 + count * (2 + kCommonRecord)) {
        std::printf("objects: the list runs past its chunk\n");
        return false;
    }
    std::map<std::pair<int32_t, int32_t>, int32_t> kinds;
    std::set<int32_t> layers;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t type = buffer.readByte();
        const int32_t kind = buffer.readByte();
        buffer.setCursor(buffer.cursor() + kCommonRecord - 1);
        layers.insert(buffer.readByte());
        ++kinds[{type, kind}];
    }
    std::printf("objects %d:\n", count);
    for (const auto& [key, number] : kinds) {
        std::printf("  type %d kind %d: %d\n", key.first, key.second, number);
    }
    std::printf("layers:");
    for (int32_t layer : layers) {
        std::printf(" %d", layer);
    }
    std::printf("\n");
    return true;
}

int listChunks(ByteBuffer& buffer) {
    LevelFile::Frame frame;
    LevelFile::Frame objects;
    int32_t framed;
    while ((framed = LevelFile::readFrame(buffer, frame)) == 1) {
        std::printf("%8d  %s  version %d  length %d\n", frame.payloadStart - 10,
                    LevelFile::tagName(frame.tag).c_str(), frame.version, frame.length);
        if (frame.tag == LevelFile::tag("OBJT") && frame.version == 5) {
            objects = frame;
        }
        buffer.setCursor(frame.end());
        if (frame.tag == LevelFile::tag("ENDX")) {
            break;
        }
    }
    if (framed < 0) {
        std::printf("%8d  %s  version %d  length %d: runs past the end (%zu bytes left)\n",
                    frame.payloadStart - 10, LevelFile::tagName(frame.tag).c_str(), frame.version,
                    frame.length, buffer.remaining());
        return 1;
    }
    if (buffer.remaining() > 0) {
        std::printf("%zu bytes after the chunks\n", buffer.remaining());
    }
    if (objects.length > 0 && !printCensus(buffer, objects)) {
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: level-dump FILE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "level-dump: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    ByteBuffer buffer(bytes.data(), bytes.size());
    LevelFile::Frame frame;
    if (LevelFile::readFrame(buffer, frame) != 1 || frame.tag != LevelFile::tag("HEAD")) {
        std::printf("not a level file: the first chunk is not HEAD\n");
        return 1;
    }
    const LevelFile::HeadRecord header = LevelFile::readHeader(frame, buffer);
    std::printf("HEAD version %d length %d\n", frame.version, frame.length);
    std::printf("  magic %s, data version %d%s\n", LevelFile::tagName(header.magic).c_str(),
                header.dataVersion, header.dataVersion > LevelFile::currentDataVersion ? " (too new)" : "");
    std::printf("  flags %u%s%s, checksum %08X, uncompressed size %d\n", header.flags,
                header.flags & LevelFile::flagCompressed ? " compressed" : "",
                header.flags & LevelFile::flagGroupFile ? " group-file" : "", header.checksum,
                header.uncompressedSize);
    if (header.flags & LevelFile::flagCompressed) {
        if (LevelFile::decompress(buffer, header) != 0) {
            std::printf("checksum: the payload does not inflate to %d bytes with checksum %08X: damaged\n",
                        header.uncompressedSize, header.checksum);
            return 1;
        }
        std::printf("checksum: matches the inflated payload\n");
    } else {
        std::printf("checksum: none (uncompressed)\n");
    }
    std::printf("chunks%s:\n", header.flags & LevelFile::flagCompressed ? " (inflated payload)" : "");
    return listChunks(buffer);
}
