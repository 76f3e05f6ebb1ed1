/*
 * Drives the thumbnails of online levels from the request to the texture, with a fake transport in
 * place of the network. A card is given a level, then takes a cached copy at once or waits for the
 * single download slot that the cards share. Worker threads fetch the bytes, and the frame helper
 * pumps and dispatches the results on the test's thread. Accepted pictures are shown and written
 * to the cache; a refused address, a failed transfer or unusable bytes give the placeholder.
 * Transfers are held until a test releases them, which makes the order of events fixed.
 */
#include "menus/common/RemoteThumbnail.h"
#include "menus/common/ThumbnailDownloads.h"

#include "tests/support/SceneTestSupport.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include "engine/core/base/PoolManager.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/Texture2D.h"
#include "online/http/HttpClient.h"
#include "online/service/OnlineLevel.h"
#include "online/service/WebServiceClient.h"
#include "platform/FakeHttpTransport.h"
#include "services/user/ReplaceUserFile.h"
#include "services/user/UserFolder.h"

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// A picture of the size written as PNG or JPEG (by the last extension of the scratch name).
Bytes encodedPicture(const TempTree& tree, int width, int height, const char* name) {
    // Four bytes a pixel, all of the same value: only the size and the file format matter to these
    // tests.
    std::vector<unsigned char> pixels(size_t(width) * height * 4, 200);
    auto* image = new engine::Image();
    EXPECT_TRUE(image->initWithRawData(pixels.data(), int(pixels.size()), width, height, 8, false));
    EXPECT_TRUE(image->saveToFile(tree.path(name), true));
    image->release();
    const std::string text = TempTree::read(tree.path(name));
    return Bytes(text.begin(), text.end());
}

// A well-formed uncompressed 1 × 1 RGB TIFF.
Bytes tinyTiff() {
    // The header gives the byte order, the number 42 and the offset 8, where the directory of
    // entries starts.
    Bytes b = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const auto u16 = [&](unsigned v) { b.push_back(v & 0xff), b.push_back(v >> 8); };
    const auto u32 = [&](unsigned v) { u16(v & 0xffff), u16(v >> 16); };
    const auto entry = [&](unsigned tag, unsigned type, unsigned count, unsigned value) {
        // A small value of a 16-bit type can go through u32, because with the low byte first it
        // lands in the leading half of the field.
        u16(tag), u16(type), u32(count), u32(value);
    };
    const unsigned entries = 9;
    // Behind the header come a count of 2 bytes, nine entries of 12 and a closing offset of 4, so
    // the bit depths start at 8 + 2 + 108 + 4 = 122 and the pixels at 128.
    const unsigned bitsAt = 8 + 2 + entries * 12 + 4;
    const unsigned pixelsAt = bitsAt + 6;
    u16(entries);
    entry(256, 3, 1, 1);
    entry(257, 3, 1, 1);
    // Three 16-bit depths need 6 bytes and do not fit the entry's 4, so the entry holds their
    // offset instead. The entries must stay in ascending order of their tags.
    entry(258, 3, 3, bitsAt);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, 2);
    entry(273, 4, 1, pixelsAt);
    entry(277, 3, 1, 3);
    entry(278, 3, 1, 1);
    entry(279, 4, 1, 3);
    u32(0);
    u16(8), u16(8), u16(8);
    b.insert(b.end(), {10, 20, 30});
    return b;
}

constexpr const char* kHost = "https://static.quillow.invalid/thumbs/";

// Thumbnails of one grid over the level service's client, an HTTP client and a fake transport
// whose transfers wait until the test lets them finish, in a user folder of its own.
class RemoteThumbnailTest : public SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        // The answer is built when a transfer runs, from the fixture's current members. A test can
        // therefore change failing or answer after SetUp, as long as it does so before its
        // request.
        auto owned = std::make_unique<FakeHttpTransport>(
            [this](const HttpTransferRequest& request) {
                HttpTransferResult result;
                result.completed = true;
                result.status = failing ? 404 : 200;
                if (!failing) {
                    result.bytes = answer;
                }
                (void)request;
                return result;
            },
            true);
        // The HTTP client takes over the transport, so this pointer is only borrowed and is good
        // for as long as the client keeps it.
        transport = owned.get();
        http.setup(nullptr, std::move(owned));
        service.setHttpClient(&http);
        downloads = std::make_shared<ThumbnailDownloads>(&service);
        answer = encodedPicture(tree, 40, 30, "answer.png");
    }
    void TearDown() override {
        // No worker may still be answering from this fixture's members when they go.
        transport->releaseAll();
        // The release above has to come first: a transfer still held would keep its worker active
        // and this loop would never end.
        while (http.activeWorkers() > 0) {
            std::this_thread::yield();
        }
        cards.clear();
        downloads.reset();
        engine::PoolManager::purge();
        SceneGraphTest::TearDown();
    }

    // A card's thumbnail that notes what it was given ("picture WxH" or "placeholder").
    RemoteThumbnail& card() {
        // The list is shared between the card's callback and the fixture, so notes[i] belongs to
        // cards[i]. An empty list means that the card was given nothing yet, which differs from a
        // placeholder.
        auto shown = std::make_shared<std::vector<std::string>>();
        notes.push_back(shown);
        cards.push_back(std::make_unique<RemoteThumbnail>(downloads, [shown](engine::Texture2D* texture) {
            shown->push_back(texture ? "picture " + std::to_string(texture->getPixelsWide()) + "x" +
                                           std::to_string(texture->getPixelsHigh())
                                     : "placeholder");
        }));
        return *cards.back();
    }
    static OnlineLevel level(int32_t id, int32_t version, const std::string& url = "") {
        OnlineLevel record;
        record.levelId = id;
        record.version = version;
        record.packId = 4;
        record.thumbnailUrl = url.empty() ? kHost + std::to_string(id) + ".jpg" : url;
        // This path leads out of the cache folder, so a write that used the record's own name
        // would leave a file elsewhere.
        record.localThumbnailFile = "../../data/save_1.bin";
        return record;
    }
    // One frame of the grid: every card's step, then the client's pump and dispatch.
    void frame() {
        for (auto& c : cards) {
            c->update();
        }
        http.pump();
        http.dispatchResponses();
    }
    // Runs frames until the condition holds (the workers run on threads of their own).
    template <class Condition> void runUntil(Condition done) {
        for (long i = 0; !done(); ++i) {
            // The bound turns a hang into a failure. A fatal failure here leaves only this helper;
            // the test itself goes on after the call.
            ASSERT_LT(i, 100000000L) << "the grid never got there";
            frame();
            std::this_thread::yield();
        }
    }
    size_t started() { return transport->started().size(); }
    // Lets the first count transfers finish and runs frames until the slot is free again.
    void finish(size_t count) {
        // The count is a total since the start of the test, not a number of further transfers. It
        // waits until that many have started, so that the release meets them.
        runUntil([&] { return started() >= count; });
        transport->release(count);
        runUntil([&] { return !downloads->busy(); });
    }
    static std::string cachePath(const std::string& name) { return userFilePath(name, userFileInCache); }

    TempTree tree;
    // Points the user folder into the scratch tree, which has to be declared before it.
    ScopedEnv dataHome{"XDG_DATA_HOME", tree.path("xdg").c_str()};
    // The client's adapters outlive the HTTP client, which may still hold results for them.
    WebServiceClient service;
    HttpClient http;
    FakeHttpTransport* transport = nullptr;
    std::shared_ptr<ThumbnailDownloads> downloads;
    std::vector<std::unique_ptr<RemoteThumbnail>> cards;
    std::vector<std::shared_ptr<std::vector<std::string>>> notes;
    Bytes answer;
    bool failing = false;
};

TEST_F(RemoteThumbnailTest, OnlyJpegAndPngWithinTheLimitsBecomeTextures) {
    RemoteThumbnail::Limits limits;
    limits.maxBytes = 64 * 1024;
    limits.maxSide = 64;
    // The budget is 2304 pixels, less than the side limit alone would allow. So 60 × 60 = 3600
    // fails on the budget with both sides in range, and 65 × 8 = 520 fails on the side alone.
    limits.pixelBudget = 48 * 48;
    const Bytes tiff = tinyTiff();
    // The engine itself takes the TIFF: only the thumbnail's own check keeps it out.
    auto* probe = new engine::Image();
    ASSERT_TRUE(probe->initWithImageData(tiff.data(), int(tiff.size()), engine::ImageType::Unknown));
    probe->release();

    struct Case {
        const char* what;
        Bytes bytes;
        bool accepted;
    };
    const Bytes png = encodedPicture(tree, 40, 30, "a.png");
    // Half of the file keeps its valid start, so a check of the first bytes alone would let it
    // through.
    Bytes cut(png.begin(), png.begin() + png.size() / 2);
    Bytes padded = png;
    // A good picture with zeros behind it, one byte over the cap: nothing but the length speaks
    // against it.
    padded.resize(limits.maxBytes + 1, 0);
    const std::vector<Case> cases = {
        {"png", png, true},
        {"jpeg", encodedPicture(tree, 32, 32, "b.jpg"), true},
        {"tiff", tiff, false},
        {"text", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0}, false},
        {"cut png", cut, false},
        {"side over the cap", encodedPicture(tree, 65, 8, "c.png"), false},
        {"pixels over the budget", encodedPicture(tree, 60, 60, "d.png"), false},
        {"bytes over the cap", padded, false},
        {"nothing", Bytes{}, false},
    };
    for (const Case& c : cases) {
        engine::Texture2D* texture = RemoteThumbnail::decode(c.bytes.data(), c.bytes.size(), limits);
        EXPECT_EQ(texture != nullptr, c.accepted) << c.what;
    }
}

TEST_F(RemoteThumbnailTest, OneRequestAtATimeAndEachDownloadIsCachedUnderIdAndVersion) {
    for (int32_t id = 1000001; id <= 1000003; ++id) {
        card().setLevel(level(id, 2));
    }
    runUntil([&] { return started() == 1; });
    // More frames with the first transfer still held give the other cards every chance to start
    // one too early.
    for (int i = 0; i < 5; ++i) {
        frame();
    }
    EXPECT_EQ(started(), 1u);
    for (size_t done = 1; done < 3; ++done) {
        // Each round lets one more transfer end, and only then may the next card's request start.
        transport->release(done);
        runUntil([&] { return started() == done + 1; });
    }
    transport->release(3);
    runUntil([&] { return cards[2]->state() == RemoteThumbnail::State::shown; });
    EXPECT_EQ(transport->mostRunning(), 1u);
    EXPECT_EQ(transport->started().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // Exactly one entry, so no placeholder was handed out before the picture came.
        EXPECT_EQ(*notes[i], std::vector<std::string>{"picture 40x30"}) << i;
        EXPECT_EQ(cards[i]->state(), RemoteThumbnail::State::shown);
        EXPECT_TRUE(
            std::filesystem::exists(cachePath(RemoteThumbnail::cacheFileName(1000001 + int32_t(i), 2))));
    }
    // The record's file name is never used for the write.
    EXPECT_FALSE(std::filesystem::exists(userFilePath("save_1.bin", userFileInData)));
    EXPECT_EQ(RemoteThumbnail::cacheFileName(1000001, 2), "1000001_2.jpg");
}

TEST_F(RemoteThumbnailTest, ACachedCopyShowsAtOnceWithoutARequestAndIsNotRewritten) {
    const Bytes cached = encodedPicture(tree, 20, 10, "cached.png");
    // The planted copy is 20 × 10 and the transport would answer 40 × 30, so the size shown tells
    // where the picture came from. It is a PNG under a .jpg name: the bytes decide, not the name.
    ASSERT_TRUE(replaceUserFile("1000005_7.jpg", userFileInCache, std::span(cached)));
    const auto before = std::filesystem::last_write_time(cachePath("1000005_7.jpg"));
    RemoteThumbnail& thumbnail = card();
    thumbnail.setLevel(level(1000005, 7));
    // No frame has run yet, so setLevel itself must have shown the copy.
    EXPECT_EQ(*notes[0], std::vector<std::string>{"picture 20x10"});
    EXPECT_EQ(thumbnail.state(), RemoteThumbnail::State::shown);
    for (int i = 0; i < 5; ++i) {
        frame();
    }
    EXPECT_TRUE(transport->started().empty());
    EXPECT_EQ(std::filesystem::last_write_time(cachePath("1000005_7.jpg")), before);
}

TEST_F(RemoteThumbnailTest, AFailedDownloadGivesThePlaceholderAndIsNeverRetried) {
    failing = true;
    RemoteThumbnail& thumbnail = card();
    thumbnail.setLevel(level(1000009, 1));
    finish(1);
    EXPECT_EQ(*notes[0], std::vector<std::string>{"placeholder"});
    EXPECT_EQ(thumbnail.state(), RemoteThumbnail::State::failed);
    EXPECT_FALSE(downloads->busy());
    // The card keeps being updated after the failure, so a retry would show up as a second started
    // transfer.
    for (int i = 0; i < 10; ++i) {
        frame();
    }
    EXPECT_EQ(transport->started().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(cachePath("1000009_1.jpg")));
}

TEST_F(RemoteThumbnailTest, BytesThatAreNoPictureCountAsAFailureAndAreNotCached) {
    // The transfer itself succeeds with status 200 here; it is the decoding that refuses the
    // bytes, and that must come before the write to the cache.
    answer = tinyTiff();
    card().setLevel(level(1000010, 1));
    finish(1);
    EXPECT_EQ(*notes[0], std::vector<std::string>{"placeholder"});
    EXPECT_FALSE(std::filesystem::exists(cachePath("1000010_1.jpg")));
}

TEST_F(RemoteThumbnailTest, AddressesOffTheConfiguredHostsAreNeverRequested) {
    // Each address breaks one rule: plain http, another host, a host that really follows the @, a
    // port, a host that only begins like the right one, and a scheme that is no web address. A
    // comparison of the address's beginning would miss some of them.
    const std::vector<std::string> refused = {
        "http://static.quillow.invalid/t.jpg",
        "https://elsewhere.example/t.jpg",
        "https://static.quillow.invalid@elsewhere.example/t.jpg",
        "https://static.quillow.invalid:8443/t.jpg",
        "https://static.quillow.invalid.elsewhere.example/t.jpg",
        "file:///etc/passwd",
    };
    for (size_t i = 0; i < refused.size(); ++i) {
        card().setLevel(level(1000020 + int32_t(i), 1, refused[i]));
    }
    for (int i = 0; i < 3; ++i) {
        frame();
    }
    EXPECT_TRUE(transport->started().empty());
    for (size_t i = 0; i < refused.size(); ++i) {
        EXPECT_EQ(*notes[i], std::vector<std::string>{"placeholder"}) << refused[i];
    }
    // Both hosts of the installed set are fine.
    card().setLevel(level(1000030, 1, "https://levels.quillow.invalid/t/1.jpg"));
    // A started transfer is proof enough that the address was accepted. It stays held, and
    // TearDown lets it go.
    runUntil([&] { return started() == 1; });
}

TEST_F(RemoteThumbnailTest, ACardThatMovesOnDropsItsDownloadAndTheSlotWaitsForItsEnd) {
    RemoteThumbnail& thumbnail = card();
    thumbnail.setLevel(level(1000040, 1));
    runUntil([&] { return started() == 1; });
    // The card changes its level while the first transfer is held, so the reply that comes later
    // belongs to a level it no longer shows.
    thumbnail.setLevel(level(1000041, 1));
    EXPECT_EQ(thumbnail.state(), RemoteThumbnail::State::waiting);
    for (int i = 0; i < 3; ++i) {
        frame();
    }
    EXPECT_EQ(transport->started().size(), 1u); // the dropped request still holds the slot
    // Only the first transfer is let go, so an empty list afterwards means that its reply was
    // dropped.
    finish(1);
    EXPECT_TRUE(notes[0]->empty()); // the old level's reply never reaches the card
    EXPECT_FALSE(std::filesystem::exists(cachePath("1000040_1.jpg")));
    runUntil([&] { return started() == 2; });
    finish(2);
    // The single entry comes from the second level, whose request could start only once the slot
    // was free.
    EXPECT_EQ(*notes[0], std::vector<std::string>{"picture 40x30"});
    EXPECT_EQ(transport->mostRunning(), 1u);
}

} // namespace
