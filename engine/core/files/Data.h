#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace engine {

// Bytes read from a file or inflated from a stream, owned by this buffer and freed with it. A
// reader that can fail returns std::optional<Data>: no value when nothing could be read, an empty
// buffer when the source held no bytes. Moving a buffer hands its bytes on without copying them.
class Data {
public:
    Data() = default;
    explicit Data(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    const uint8_t* data() const { return m_bytes.data(); }
    uint8_t* data() { return m_bytes.data(); }
    size_t size() const { return m_bytes.size(); }
    bool empty() const { return m_bytes.empty(); }

    // Gives the bytes away and leaves this buffer empty.
    std::vector<uint8_t> takeBytes() { return std::exchange(m_bytes, {}); }

private:
    std::vector<uint8_t> m_bytes;
};

// Resizes `bytes`; false, with `bytes` as they were, when there is no memory for them. Readers size
// their buffers from what a file says, so running out is a failed read rather than an abort.
inline bool resizeBytes(std::vector<uint8_t>& bytes, size_t size) {
    try {
        bytes.resize(size);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace engine
