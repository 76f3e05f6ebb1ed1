/*
 * Runs a table of links through the check and the opener, with a recorder standing in for the real
 * thing. Both must give the same verdict for each link, and the recorder must end up with the
 * accepted ones alone.
 */
#include "platform/UrlOpener.h"
#include "platform/RecordingUrlOpener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct UrlRow {
    std::string url;
    bool accepted;
};

TEST(UrlOpenerTest, OnlyAbsoluteHttpsLinksOfBoundedLengthReachTheOpener) {
    // The prefix is 18 bytes, so prefix and path together come to exactly kMaxLength.
    const std::string longPath(platform::UrlOpener::kMaxLength - std::string("https://a.example/").size(),
                               'p');
    // The row with a zero byte gives its length, 22, because a plain literal would end at that
    // byte and pass as a valid link.
    const std::vector<UrlRow> rows = {
        {"https://example.org", true},
        {"https://example.org/", true},
        {"HTTPS://Example.org/News?id=4&lang=en#top", true},
        {"https://example.org:8443/a%20b", true},
        {"https://a.example/" + longPath, true},        // exactly the limit
        {"https://a.example/" + longPath + "q", false}, // one byte over
        {"", false},
        {"http://example.org", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"//example.org/path", false},
        {"example.org", false},
        {"https://", false},
        {"https:///path", false},
        {"https://?q", false},
        {"https://user@example.org", false},
        {"https://:443/", false},
        {"https://example.org/a b", false},
        {"https://example.org/\na", false},
        {"https://example.org/\ta", false},
        {std::string("https://example.org/\0a", 22), false},
        {"https://example.org/\x7f", false},
        {"https://example.org/caf\xc3\xa9", false},
        {"https://example.org\\@evil.example", false},
        {" https://example.org", false},
        {"https://example.org; rm -rf ~", false},
    };
    // Has to exist before the first open, as it is what collects the links.
    platform::RecordingUrlOpener recorder;
    std::vector<std::string> expected;
    for (const UrlRow& row : rows) {
        EXPECT_EQ(platform::UrlOpener::isAcceptable(row.url), row.accepted) << row.url.substr(0, 60);
        EXPECT_EQ(platform::UrlOpener::open(row.url), row.accepted) << row.url.substr(0, 60);
        if (row.accepted)
            expected.push_back(row.url);
    }
    // Exactly the accepted links, unchanged and in order.
    EXPECT_EQ(recorder.opened, expected);
}

} // namespace
