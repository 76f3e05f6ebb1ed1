// The byte buffer's reads on arbitrary bytes. The first byte is the number of reads; the next that
// many bytes choose them (or move the cursor, also past the end); the rest is the buffer. Every read stays
// inside the buffer, and a failed read leaves the cursor where it was.
#include "services/bytes/ByteBuffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    size_t reads = data[0] < size - 1 ? data[0] : size - 1;
    const uint8_t* choices = data + 1;
    // A heap copy of exactly the content, so that AddressSanitizer sees a read past it.
    size_t length = size - 1 - reads;
    std::unique_ptr<uint8_t[]> content(new uint8_t[length]);
    std::copy(choices + reads, data + size, content.get());
    ByteBuffer buffer(content.get(), length);
    for (size_t i = 0; i < reads; ++i) {
        bool failedBefore = buffer.failed();
        int32_t cursor = buffer.cursor();
        std::string text;
        switch (choices[i] % 8) {
        case 0:
            buffer.readInt();
            break;
        case 1:
            buffer.readUInt();
            break;
        case 2:
            buffer.readShort();
            break;
        case 3:
            buffer.readByte();
            break;
        case 4:
            buffer.readFloat();
            break;
        case 5:
            buffer.readPoint();
            break;
        case 6:
            buffer.readString(text);
            if (text.size() >= ByteBuffer::maxStringLength)
                __builtin_trap();
            break;
        default:
            buffer.setCursor(choices[i] / 8);
            continue;
        }
        // A read moves the cursor forward within the content, or not at all.
        if (buffer.cursor() != cursor &&
            (buffer.cursor() < cursor || static_cast<size_t>(buffer.cursor()) > length))
            __builtin_trap();
        if (buffer.failed() && !failedBefore && buffer.cursor() != cursor)
            __builtin_trap();
    }
    return 0;
}
