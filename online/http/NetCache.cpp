#include "online/http/NetCache.h"

#include "online/http/NetCacheIndex.h"
#include "online/http/UnixTime.h"

#include "services/user/ReplaceUserFile.h"
#include "services/user/UserFolder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// The largest index the address range can need: a header and one block per byte.
constexpr uint64_t maximumIndexSize =
    netCacheIndexHeaderSize + uint64_t(netCacheBlockSize) * netCacheCapacity;

bool writeAll(std::FILE* file, const void* bytes, size_t length) {
    return length == 0 || std::fwrite(bytes, 1, length, file) == length;
}

} // namespace

NetCache::NetCache(Clock clock, std::string baseName)
    : m_clock(std::move(clock)), m_baseName(std::move(baseName)) {
    std::lock_guard lock(m_lock);
    open();
}

NetCache::~NetCache() {
    std::lock_guard lock(m_lock);
    closeAll();
}

uint32_t NetCache::now() const {
    return m_clock ? m_clock() : static_cast<uint32_t>(unixTime());
}

void NetCache::open() {
    loadIndex();
    reopenData();
}

void NetCache::reopenData() {
    m_data.close();
    m_data.open(dataName(), userFileReadWrite, userFileInCache);
}

void NetCache::startEmpty() {
    m_keys.clear();
    m_blocks.clear();
    // A missing, empty or short index leaves nothing to trust in either file.
    removeUserFile(dataName(), userFileInCache);
    removeUserFile(indexName(), userFileInCache);
    m_blocks.push_back(std::make_unique<CacheBlock>(CacheBlock{0, 0, 0, netCacheCapacity, 0, {}}));
}

void NetCache::loadIndex() {
    // The data file bounds the blocks an index can describe: a larger claim is refused before the
    // index is read into memory.
    std::error_code error;
    const std::string dataPath = userFilePath(dataName(), userFileInCache);
    const uintmax_t dataSize = dataPath.empty() ? 0 : std::filesystem::file_size(dataPath, error);
    const uint64_t blockLimit = netCacheBlockLimit(error ? 0 : dataSize);
    UserFile file;
    if (!file.open(indexName(), userFileRead, userFileInCache) || file.size < 8 ||
        static_cast<uint64_t>(file.size) > maximumIndexSize ||
        static_cast<uint64_t>(file.size) > netCacheIndexHeaderSize + netCacheBlockSize * blockLimit) {
        startEmpty();
        return;
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(file.size));
    const bool complete = std::fread(bytes.data(), 1, bytes.size(), file.file) == bytes.size();
    file.close();
    std::optional<std::vector<CacheBlock>> blocks;
    if (complete)
        blocks = readNetCacheIndex(bytes, blockLimit);
    if (!blocks || blocks->empty()) {
        if (blocks)
            return startEmpty(); // a count of 0 is an empty cache, as a missing index is
        // A count the file cannot hold: the index is damaged, and the tiling check below resets.
        blocks.emplace();
    }
    m_keys.clear();
    m_blocks.clear();
    for (const CacheBlock& block : *blocks) {
        m_blocks.push_back(std::make_unique<CacheBlock>(block));
        if (block.hasKeys())
            m_keys[{block.urlKey, block.bodyKey}] = m_blocks.back().get();
    }
    checkIndex();
}

void NetCache::checkIndex() {
    std::vector<CacheBlock> copy;
    copy.reserve(m_blocks.size());
    for (const auto& block : m_blocks)
        copy.push_back(*block);
    if (netCacheBlocksTile(copy))
        return;
    reset();
    loadIndex();
    reopenData();
}

void NetCache::saveIndex() {
    std::vector<CacheBlock> copy;
    copy.reserve(m_blocks.size());
    for (const auto& block : m_blocks)
        copy.push_back(*block);
    // A new index goes beside the old one and replaces it whole, so that a crash leaves one or the
    // other; the data were written before it.
    if (!replaceUserFile(indexName(), userFileInCache, writeNetCacheIndex(copy)))
        reset();
}

void NetCache::reset() {
    m_keys.clear();
    m_blocks.clear();
    m_data.close();
    removeUserFile(dataName(), userFileInCache);
    removeUserFile(indexName(), userFileInCache);
}

void NetCache::closeAll() {
    m_data.close();
    m_blocks.clear();
    m_keys.clear();
}

void NetCache::clear() {
    std::lock_guard lock(m_lock);
    reset();
    open();
}

std::vector<CacheBlock> NetCache::blocks() {
    std::lock_guard lock(m_lock);
    std::vector<CacheBlock> copy;
    for (const auto& block : m_blocks)
        copy.push_back(*block);
    return copy;
}

bool NetCache::contains(const CacheKey& key) {
    std::lock_guard lock(m_lock);
    auto found = m_keys.find({key.urlKey, key.bodyKey});
    return found != m_keys.end() && found->second->answers(key);
}

void NetCache::clearKeys(CacheBlock& block) {
    block.urlKey = block.bodyKey = block.expiry = 0;
    block.digest = {};
}

size_t NetCache::findBlockIndex(uint32_t offset) const {
    auto found = std::lower_bound(
        m_blocks.begin(), m_blocks.end(), offset,
        [](const std::unique_ptr<CacheBlock>& block, uint32_t value) { return block->offset < value; });
    return static_cast<size_t>(found - m_blocks.begin());
}

void NetCache::forget(const CacheBlock& block) {
    if (block.hasKeys())
        m_keys.erase({block.urlKey, block.bodyKey});
}

void NetCache::absorbFollowing(size_t index, uint32_t time) {
    CacheBlock& block = *m_blocks[index];
    while (index + 1 < m_blocks.size() && m_blocks[index + 1]->expiry < time) {
        forget(*m_blocks[index + 1]);
        block.size += m_blocks[index + 1]->size;
        m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(index + 1));
    }
}

void NetCache::freeBlock(size_t index) {
    if (index >= m_blocks.size())
        return;
    CacheBlock& block = *m_blocks[index];
    forget(block);
    clearKeys(block);
    const uint32_t time = now();
    absorbFollowing(index, time);
    while (index > 0 && m_blocks[index - 1]->expiry < time) {
        const CacheBlock& before = *m_blocks[index - 1];
        forget(before);
        block.offset = before.offset;
        block.size += before.size;
        m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(index - 1));
        --index;
    }
}

void NetCache::sweepExpired() {
    std::lock_guard lock(m_lock);
    const uint32_t time = now();
    for (size_t i = 0; i < m_blocks.size(); ++i) {
        CacheBlock& block = *m_blocks[i];
        if (block.expiry >= time)
            continue;
        forget(block);
        clearKeys(block);
        absorbFollowing(i, time);
    }
}

void NetCache::remove(uint32_t urlKey, uint32_t bodyKey) {
    std::lock_guard lock(m_lock);
    auto found = m_keys.find({urlKey, bodyKey});
    if (found != m_keys.end())
        freeBlock(findBlockIndex(found->second->offset));
}

bool NetCache::store(const CacheKey& key, const unsigned char* bytes, uint32_t length, int32_t lifetime) {
    if (length == 0 || length > netCacheCapacity - 4)
        return false;
    std::lock_guard lock(m_lock);
    if (m_keys.count({key.urlKey, key.bodyKey}))
        return false; // an entry is never replaced, not even by a newer reply
    const uint32_t needed = length + 4;
    const uint32_t time = now();
    size_t index = 0;
    while (index < m_blocks.size() && !(m_blocks[index]->size >= needed && m_blocks[index]->expiry < time))
        ++index;
    if (index == m_blocks.size() || !m_data.file)
        return false;
    CacheBlock& block = *m_blocks[index];

    // The data first, in place: a write torn by a crash leaves a length that does not match the old
    // index, which the next lookup takes for damage.
    unsigned char word[4];
    for (int i = 0; i < 4; ++i)
        word[i] = static_cast<unsigned char>(length >> (8 * i));
    const bool written = std::fseek(m_data.file, static_cast<long>(block.offset), SEEK_SET) == 0 &&
                         writeAll(m_data.file, word, 4) && writeAll(m_data.file, bytes, length) &&
                         std::fflush(m_data.file) == 0;
    reopenData();
    if (!written) {
        // The block's old bytes may be gone: drop whatever it held.
        reset();
        open();
        return false;
    }

    const CacheBlock old = block;
    block.expiry = time + static_cast<uint32_t>(lifetime);
    block.urlKey = key.urlKey;
    block.bodyKey = key.bodyKey;
    block.digest = key.digest;
    block.size = needed;
    forget(old);
    m_keys[{key.urlKey, key.bodyKey}] = &block;
    if (old.size != needed) {
        // The rest joins a free block behind it, so that free blocks never lie side by side.
        const uint32_t restSize = old.size - needed;
        if (index + 1 < m_blocks.size() && !m_blocks[index + 1]->hasKeys()) {
            m_blocks[index + 1]->offset -= restSize;
            m_blocks[index + 1]->size += restSize;
        } else {
            auto rest =
                std::make_unique<CacheBlock>(CacheBlock{0, 0, block.offset + needed, restSize, 0, {}});
            m_blocks.insert(m_blocks.begin() + static_cast<std::ptrdiff_t>(index + 1), std::move(rest));
        }
    }
    saveIndex();
    return true;
}

std::optional<std::vector<unsigned char>> NetCache::lookup(const CacheKey& key) {
    {
        std::lock_guard lock(m_lock);
        auto found = m_keys.find({key.urlKey, key.bodyKey});
        if (found == m_keys.end() || !found->second->answers(key))
            return std::nullopt; // nothing stored for this request, or another request's reply
        const CacheBlock& block = *found->second;
        if (block.expiry >= now()) {
            unsigned char word[4];
            std::vector<unsigned char> bytes;
            bool matches = m_data.file &&
                           std::fseek(m_data.file, static_cast<long>(block.offset), SEEK_SET) == 0 &&
                           std::fread(word, 1, 4, m_data.file) == 4;
            if (matches) {
                const uint32_t length = word[0] | word[1] << 8 | word[2] << 16 | uint32_t(word[3]) << 24;
                matches = uint64_t(length) + 4 == block.size;
                if (matches) {
                    bytes.resize(length);
                    matches = std::fread(bytes.data(), 1, length, m_data.file) == length;
                }
            }
            if (matches)
                return bytes;
            // The data file does not match its index.
            reset();
            open();
            return std::nullopt;
        }
    }
    // Expired: the lock is given up and taken again by the removal.
    remove(key.urlKey, key.bodyKey);
    return std::nullopt;
}
