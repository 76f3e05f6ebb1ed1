/*
 * Runs the reply cache against real files in a temporary folder and compares its block list, index
 * bytes and data bytes with values worked out by hand. A cache is a row of blocks that covers the
 * range from 0 to cap without gaps: a used block holds a 4-byte length word and then the reply,
 * and a free one has both keys 0. The fixture points the data folder into a temporary tree and
 * supplies a clock that tests move by assigning to time. Some tests write both files first and
 * then open a cache on them. The last ones go through CachedResponseStore, which derives the keys
 * from a request.
 */
#include "online/http/NetCache.h"
#include "online/http/CachedResponseStore.h"
#include "online/http/NetCacheIndex.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The sizes of all blocks in a valid index add up to exactly this number of bytes, 8 MiB, however
// many blocks there are.
constexpr uint32_t cap = 8388608;
// Expiries are absolute times in seconds, so the tests write them as start plus or minus a small
// number.
constexpr uint32_t start = 1700000000;

// Little-endian words, written out by hand so that the expected bytes do not come from our writer.
std::string words(std::initializer_list<uint32_t> values) {
    std::string out;
    // Low byte first, so 10 becomes 0A 00 00 00.
    for (uint32_t value : values)
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

// The key a test stores under: its digest repeats the two short keys (all 0 for a free block).
CacheKey key(uint32_t urlKey, uint32_t bodyKey) {
    CacheKey result{urlKey, bodyKey, {}};
    const uint32_t parts[] = {urlKey, bodyKey, urlKey, bodyKey};
    // Each key fills four bytes, low byte first: key(7, 5) gives 07 00 00 00 05 00 00 00, and then
    // the same eight bytes again.
    for (size_t i = 0; i < 16; ++i)
        result.digest[i] = static_cast<uint8_t>(parts[i / 4] >> (8 * (i % 4)));
    return result;
}

// One index block: the five words, then the digest of key(first two words).
std::string block(std::initializer_list<uint32_t> values) {
    // The list must start with the two keys, since the digest is built from them. Five words and
    // 16 digest bytes make 36 bytes a block, which is why a block cut to 35 is damaged.
    const CacheKey k = key(*values.begin(), *(values.begin() + 1));
    return words(values) + std::string(k.digest.begin(), k.digest.end());
}

CacheBlock blockOf(uint32_t urlKey, uint32_t bodyKey, uint32_t offset, uint32_t size, uint32_t expiry) {
    // The in-memory twin of block(): it uses the same digest, so a block read from a handwritten
    // index compares equal to one built here.
    return CacheBlock{urlKey, bodyKey, offset, size, expiry, key(urlKey, bodyKey).digest};
}

std::vector<unsigned char> bytesOf(const std::string& text) {
    return std::vector<unsigned char>(text.begin(), text.end());
}

class NetCacheTest : public ::testing::Test {
protected:
    TempTree tree;
    // Members are initialised in the order they are declared, so tree has to stay above this line,
    // which already asks it for a path.
    ScopedEnv dataHome{"XDG_DATA_HOME", tree.path("xdg").c_str()};
    std::string cacheFolder = tree.path("xdg/Quillow/cache/");
    uint32_t time = start;
    // Captures the fixture, not a value: a later change of time is seen by caches that are already
    // open.
    NetCache::Clock clock = [this] { return time; };

    std::string meta() const { return TempTree::read(cacheFolder + "netcache.meta"); }
    std::string data() const { return TempTree::read(cacheFolder + "netcache.bin"); }
    bool exists(const std::string& name) const { return std::filesystem::exists(cacheFolder + name); }
    void writeFiles(const std::string& index, const std::string& bytes) {
        tree.write("xdg/Quillow/cache/netcache.meta", index);
        tree.write("xdg/Quillow/cache/netcache.bin", bytes);
    }
    bool store(NetCache& cache, uint32_t urlKey, uint32_t bodyKey, const std::string& reply,
               int32_t lifetime) {
        return cache.store(key(urlKey, bodyKey), reinterpret_cast<const unsigned char*>(reply.data()),
                           static_cast<uint32_t>(reply.size()), lifetime);
    }
    // One free block over the whole range, with expiry 0. A new cache and a reset one both have to
    // look like this.
    static std::vector<CacheBlock> emptyCache() { return {blockOf(0, 0, 0, cap, 0)}; }
};

TEST_F(NetCacheTest, StoresWriteTheIndexAndDataAndReadBackAfterReopening) {
    {
        // The inner scope ends the first cache before the files are compared and opened again, so
        // the second cache can know the entries from disk alone.
        NetCache cache(clock);
        EXPECT_EQ(cache.blocks(), emptyCache());
        ASSERT_TRUE(store(cache, 0x11111111, 0x22222222, "0123456789", 60));
        // The expiry counts from the moment of the store: start + 5 + 100 gives the start + 105
        // expected below.
        time += 5;
        ASSERT_TRUE(store(cache, 0x33333333, 0, "abcdef", 100));
    }
    EXPECT_EQ(meta(), words({2, 3}) +                                          // format, count
                          block({0x11111111, 0x22222222, 0, 14, start + 60}) + // 10 bytes + length
                          block({0x33333333, 0, 14, 10, start + 105}) +        // 6 bytes + length
                          block({0, 0, 24, cap - 24, 0}));                     // the free rest
    // The file ends after the last reply, at 14 + 10 = 24 bytes; the free rest of the range takes
    // no space on disk.
    EXPECT_EQ(data(), words({10}) + "0123456789" + words({6}) + "abcdef");
    EXPECT_FALSE(exists("netcache.meta.tmp"));

    NetCache again(clock);
    EXPECT_EQ(again.lookup(key(0x11111111, 0x22222222)), bytesOf("0123456789"));
    EXPECT_EQ(again.lookup(key(0x33333333, 0)), bytesOf("abcdef"));
    EXPECT_EQ(again.lookup(key(0x33333333, 1)), std::nullopt);
}

TEST_F(NetCacheTest, DamagedIndexesStartTheCacheOverEmpty) {
    const std::string free = block({0, 0, 0, cap, 0});
    struct Case {
        const char* name;
        std::string index;
    };
    // Sizes must be above 0, each block must begin where the one before it ends, and the sum must
    // be cap. In the first case 100 + 1000 = 1100 falls short; in the gap case the second block
    // begins at 101 instead of 100.
    const Case cases[] = {
        {"sizes short of the range",
         words({2, 2}) + block({7, 7, 0, 100, start + 50}) + block({0, 0, 100, 1000, 0})},
        {"sizes past the range", words({2, 1}) + block({0, 0, 0, cap + 1, 0})},
        {"a gap between blocks",
         words({2, 2}) + block({7, 7, 0, 100, start + 50}) + block({0, 0, 101, cap - 101, 0})},
        {"overlapping blocks",
         words({2, 2}) + block({7, 7, 0, 100, start + 50}) + block({0, 0, 99, cap - 99, 0})},
        {"a block of size 0", words({2, 3}) + block({7, 7, 0, 0, start}) + block({0, 0, 0, cap, 0}) + free},
        {"a count larger than the file holds", words({2, 3}) + free},
        {"a count that no memory could hold", words({2, 0xFFFFFFFF}) + free},
        {"a header cut short", words({2}).substr(0, 3)},
        {"a block cut short", words({2, 1}) + free.substr(0, 35)},
        {"a count of 0", words({2, 0})},
        {"the former format of 20-byte blocks", words({1, 1}) + words({0, 0, 0, cap, 0})},
        {"more blocks than the data file can hold",
         [] {
             // Seven replies of one byte would need 35 bytes of data, and the file has 14.
             std::string index = words({2, 8});
             // Each block is a length word and one byte, so offsets run 0, 5, up to 30 and the
             // free block starts at 35. The layout covers the range in full, which leaves the size
             // of the data file as the reason to refuse it.
             for (uint32_t i = 0; i < 7; ++i)
                 index += block({10 + i, 1, 5 * i, 5, start + 100});
             return index + block({0, 0, 35, cap - 35, 0});
         }()},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The data is well formed, 4 + 10 = 14 bytes, so the reset comes from the index.
        writeFiles(c.index, words({10}) + "old reply!");
        NetCache cache(clock);
        // Checked before any lookup: the constructor itself has to notice the damage and start
        // over.
        EXPECT_EQ(cache.blocks(), emptyCache());
        EXPECT_FALSE(exists("netcache.meta"));
        EXPECT_EQ(data(), ""); // the old data file was deleted (and opened anew, empty)
        EXPECT_EQ(cache.lookup(key(7, 7)), std::nullopt);
    }
}

TEST_F(NetCacheTest, DataThatDoesNotMatchItsIndexResetsTheCache) {
    struct Case {
        const char* name;
        std::string data;
    };
    // The index gives the block 14 bytes, so its length word must be 10. The torn cases stop after
    // 9 bytes and after 2.
    const Case cases[] = {
        {"a length word one too large", words({11}) + "0123456789"},
        {"a length word one too small", words({9}) + "0123456789"},
        {"a write torn before the bytes", words({10}) + "01234"},
        {"a write torn in the length word", words({10}).substr(0, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFiles(words({2, 2}) + block({5, 6, 0, 14, start + 100}) + block({0, 0, 14, cap - 14, 0}),
                   c.data);
        NetCache cache(clock);
        // Opening accepts these files, because the index is sound by itself. The mismatch comes to
        // light when the lookup reads the data, and then the whole cache is dropped, not just this
        // entry.
        ASSERT_EQ(cache.blocks().size(), 2u);
        EXPECT_EQ(cache.lookup(key(5, 6)), std::nullopt);
        EXPECT_EQ(cache.blocks(), emptyCache());
        EXPECT_FALSE(exists("netcache.meta"));
        EXPECT_EQ(data(), "");
    }
}

TEST_F(NetCacheTest, AnExpiredLookupFreesItsBlockMergedWithFreeNeighboursOnBothSides) {
    // The blocks end at 100, 120, 170, 200 and cap. Looking up the third frees it, and the expired
    // second one goes with it, so the first four become one free block of 200 bytes. The data file
    // stops after the live block's length word, cap - 200 - 4, since no step here reads that
    // reply.
    writeFiles(words({2, 5}) + block({0, 0, 0, 100, 0}) +    // free
                   block({3, 3, 100, 20, start - 10}) +      // expired, not yet removed
                   block({1, 1, 120, 50, start - 1}) +       // the one looked up, just expired
                   block({0, 0, 170, 30, 0}) +               // free
                   block({2, 2, 200, cap - 200, start + 1}), // live
               std::string(200, '\0') + words({cap - 204}));
    NetCache cache(clock);
    EXPECT_EQ(cache.lookup(key(1, 1)), std::nullopt);
    const std::vector<CacheBlock> expected = {blockOf(0, 0, 0, 200, 0),
                                              blockOf(2, 2, 200, cap - 200, start + 1)};
    EXPECT_EQ(cache.blocks(), expected);
    EXPECT_FALSE(cache.contains(key(3, 3)));
    EXPECT_TRUE(cache.contains(key(2, 2)));
}

TEST_F(NetCacheTest, StoreLimitsAndKeys) {
    NetCache cache(clock);
    EXPECT_FALSE(store(cache, 1, 1, "", 60)); // 0 bytes are not cached
    EXPECT_FALSE(exists("netcache.meta"));

    // The largest reply fills the empty range exactly; one byte more never fits.
    const std::string largest(cap - 4, 'x');
    // A reply of cap - 4 bytes plus its length word is exactly cap, which leaves no free block
    // behind; with one more byte it is refused even though the cache is empty.
    EXPECT_FALSE(store(cache, 2, 2, largest + "y", 60));
    ASSERT_TRUE(store(cache, 2, 2, largest, 60));
    EXPECT_EQ(cache.blocks(), (std::vector<CacheBlock>{blockOf(2, 2, 0, cap, start + 60)}));
    EXPECT_EQ(cache.lookup(key(2, 2)), bytesOf(largest));
    // The one block is still live, and a live entry is not evicted to make room.
    EXPECT_FALSE(store(cache, 3, 3, "no room", 60));

    // Expired but not yet removed: the key pair is not stored again, and the old bytes stay.
    time += 61;
    // At start + 61 the entry has passed its expiry of start + 60, yet the key is still in the
    // index, and that alone refuses the store.
    EXPECT_FALSE(store(cache, 2, 2, "newer", 60));
    EXPECT_EQ(cache.blocks(), (std::vector<CacheBlock>{blockOf(2, 2, 0, cap, start + 60)}));
    // Another key reuses the expired block, which gives up its key.
    ASSERT_TRUE(store(cache, 4, 4, "newer", 60));
    EXPECT_FALSE(cache.contains(key(2, 2)));
    EXPECT_EQ(cache.lookup(key(4, 4)), bytesOf("newer"));
    // The new reply needs 5 + 4 = 9 bytes; the old block is split, and the other cap - 9 bytes
    // form the second block.
    EXPECT_EQ(cache.blocks().size(), 2u);
}

// Leaves urlKey and bodyKey unset: the store fills them in on the request it is given, which is
// why storeReply takes a non-const reference.
HttpRequest requestFor(const std::string& url, const std::string& body, int32_t lifetime) {
    HttpRequest request;
    request.url = url;
    request.body.assign(body.begin(), body.end());
    request.cacheLifetime = lifetime;
    return request;
}

void storeReply(CachedResponseStore& store, HttpRequest& request, const std::string& reply) {
    HttpResponse response;
    response.bytes.assign(reply.begin(), reply.end());
    store.store(request, std::move(response), true);
}

TEST_F(NetCacheTest, OneUrlWithTwoBodiesMakesTwoEntries) {
    CachedResponseStore store(clock);
    HttpRequest first = requestFor("https://levels.test/api/feedcontent", "{\"StartID\":\"0\"}", 300);
    HttpRequest second = requestFor("https://levels.test/api/feedcontent", "{\"StartID\":\"20\"}", 300);
    storeReply(store, first, "first page");
    storeReply(store, second, "second page");
    EXPECT_EQ(first.urlKey, second.urlKey);
    EXPECT_NE(first.bodyKey, second.bodyKey);
    EXPECT_EQ(store.completedCount.load(), 2u);
    EXPECT_EQ(store.completed[0].urlKey, 0u); // a reply from the network carries no keys

    // A new request with no keys yet, so a hit shows that getEntry() computes them from the URL
    // and body.
    HttpRequest again = requestFor("https://levels.test/api/feedcontent", "{\"StartID\":\"20\"}", 300);
    ResponseBytes bytes;
    ASSERT_TRUE(store.getEntry(again, bytes));
    EXPECT_EQ(bytes.bytes, bytesOf("second page"));
    EXPECT_EQ(again.bodyKey, second.bodyKey);
    EXPECT_TRUE(store.hasEntry(first));
    HttpRequest none = requestFor("https://levels.test/api/feedcontent", "", 300);
    EXPECT_FALSE(store.getEntry(none, bytes));
}

TEST_F(NetCacheTest, TheFirstStoreSweepsAndASecondWithin1200SecondsDoesNot) {
    // The two old blocks are 10 bytes each, and every reply stored below needs 20 + 4 = 24. They
    // can't take one even when free, so a change in them comes from a sweep and not from reuse.
    writeFiles(words({2, 3}) + block({5, 5, 0, 10, start - 1}) + // expired before the first store
                   block({6, 6, 10, 10, start + 50}) +           // expires between the first and second store
                   block({0, 0, 20, cap - 20, 0}),
               words({6}) + "aaaaaa" + words({6}) + "bbbbbb");
    CachedResponseStore store(clock);
    NetCache& cache = store.cache();
    HttpRequest first = requestFor("https://static.test/a", "", 60);
    storeReply(store, first, std::string(20, 'a'));
    EXPECT_FALSE(cache.contains(key(5, 5)));
    EXPECT_TRUE(cache.contains(key(6, 6)));

    // Exactly 1200 seconds after the first sweep is still too early; one second more, below, is
    // enough.
    time = start + 1200;
    HttpRequest second = requestFor("https://static.test/b", "", 60);
    storeReply(store, second, std::string(20, 'b'));
    EXPECT_TRUE(cache.contains(key(6, 6))); // expired, but no sweep ran

    time = start + 1201;
    HttpRequest third = requestFor("https://static.test/c", "", 60);
    storeReply(store, third, std::string(20, 'c'));
    EXPECT_FALSE(cache.contains(key(6, 6)));
    // The second reply took the first one's expired block; the sweep merged the two swept ones.
    const std::vector<CacheBlock> blocks = cache.blocks();
    // Guards the indexing that follows. The layout is 20 free bytes, the second reply at 20, the
    // third at 44, and the free rest.
    ASSERT_GE(blocks.size(), 3u);
    EXPECT_EQ(blocks[0], blockOf(0, 0, 0, 20, 0));
    EXPECT_EQ(blocks[1], (CacheBlock{second.urlKey, second.bodyKey, 20, 24, start + 1200 + 60,
                                     computeCacheKey(second).digest}));
    EXPECT_FALSE(store.hasEntry(first));
    EXPECT_TRUE(store.hasEntry(second));
}

TEST_F(NetCacheTest, ClearStartsOver) {
    CachedResponseStore store(clock);
    HttpRequest request = requestFor("https://static.test/a", "", 60);
    storeReply(store, request, "reply");
    // The same store object is asked again right after clearing, without being reopened.
    store.clear();
    EXPECT_EQ(store.cache().blocks(), emptyCache());
    EXPECT_FALSE(store.hasEntry(request));
    EXPECT_FALSE(exists("netcache.meta"));
}

} // namespace
