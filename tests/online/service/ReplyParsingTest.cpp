// The level service's replies read into the records, and the adapters' protocol, without network:
// the replies are handed to the adapters as the HTTP client would.
#include "online/http/CachedResponseStore.h"
#include "online/http/HttpClient.h"
#include "online/http/HttpRequest.h"
#include "online/service/OnlineLevel.h"
#include "online/service/ReplyJson.h"
#include "online/service/WebServiceClient.h"
#include "platform/FakeHttpTransport.h"
#include "services/localisation/Localisation.h"

#include "tests/online/service/ServiceTestSupport.h"
#include "tests/support/NestedText.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <json/value.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each test gets a new client, owner and level, so no adapter or recorded call carries over from
// one test to the next. Within a test they are shared, which is why loops over rows clear the
// owner's calls themselves.
class ReplyParsingTest : public ::testing::Test {
protected:
    // A reply of the kind read as a dispatch reads it, into the test's level.
    void deliver(int32_t kind, const std::string& reply) { deliverReply(client, owner, kind, reply, &level); }

    WebServiceClient client;
    RecordingOwner owner;
    // Handed to the adapter with each delivered reply. Lists of levels and feeds don't go here:
    // they arrive at the owner.
    OnlineLevel level;
};

TEST_F(ReplyParsingTest, ListRepliesGiveTheirListsOrFailWithTheirKind) {
    struct Row {
        int32_t kind;
        std::string reply;
        std::string expected;
    };
    // Hides the fixture's level inside this test; deliver() still uses the fixture's.
    const std::string level = R"({"LevelID":"a"})";
    // Nested past the JSON reader's stack: a reply that does not parse, never the end of the program.
    const std::string deep = nestedText("[", "]", 1001);
    // A good name stands in front of the part that is nested too deeply. The reply must be dropped
    // as a whole: kind 16 fails below and does not take "abc" from the half that was read.
    const std::string deepInObject = R"({"UserName":"abc","UserID":)" + deep + "}";
    // A failure is recorded as kind, error code, HTTP status and, where there is one, a message.
    // For the lists, null counts as an empty list while an empty body or an object fails. Kind 14
    // has no failure: whatever isn't the boolean true means "taken", so doubt doesn't offer a
    // name. Kind 15 fails on a numeric status other than 0 or a body that doesn't parse, and a
    // bare null still registers. Kind 16 needs a name that is text and not empty.
    const Row rows[] = {
        {11, "[]", "feeds 0"},
        {11, "null", "feeds 0"},
        {11, R"([{"Name":"n"},{},7,"x",null])", "feeds 5"}, // elements of other types read as defaults
        {11, "", "failed 11 0 0"},
        {11, "{}", "failed 11 0 0"},
        {11, R"({"0":{"Name":"n"}})", "failed 11 0 0"},
        {11, "[", "failed 11 0 0"},
        {11, "\"text\"", "failed 11 0 0"},
        {11, "12", "failed 11 0 0"},
        {12, "[" + level + "," + level + "]", "levels 2"},
        {12, "null", "levels 0"},
        {12, "{}", "failed 12 0 0"},
        {12, "", "failed 12 0 0"},
        {20, "[]", "levels 0"},
        {20, level, "failed 12 0 0"}, // a search fails as feed content
        {20, "true", "failed 12 0 0"},
        {14, R"({"Available":true})", "available"},
        {14, R"({"Available":false})", "taken"},
        {14, R"({"Available":"true"})", "taken"},
        {14, R"({"Available":1})", "taken"},
        {14, "", "taken"},
        {14, "[true]", "taken"},
        {15, R"({"UserID":"u"})", "registered"},
        {15, R"({"Status":0,"UserID":"u"})", "registered"},
        {15, R"({"Status":1,"UserID":"u"})", "failed 15 0 0"},
        {15, R"({"Status":"1"})", "registered"}, // a status of another type counts as absent
        {15, "", "failed 15 0 0"},
        {15, "{", "failed 15 0 0"},
        {15, "null", "registered"},
        {16, R"({"UserName":"abc"})", "renamed"},
        {16, R"({"UserName":""})", "failed 16 0 0 server returned an invalid username"},
        {16, "{}", "failed 16 0 0 server returned an invalid username"},
        {16, R"({"UserName":7})", "failed 16 0 0 server returned an invalid username"},
        {16, "", "failed 16 0 0 server returned an invalid username"},
        {11, deep, "failed 11 0 0"},
        {12, deep, "failed 12 0 0"},
        {20, deep, "failed 12 0 0"},
        {14, deep, "taken"},
        {15, deep, "failed 15 0 0"},
        {15, deepInObject, "failed 15 0 0"},
        {16, deepInObject, "failed 16 0 0 server returned an invalid username"},
    };
    for (const Row& row : rows) {
        // Cut to 80 characters because the nested replies are thousands of characters long.
        SCOPED_TRACE(std::to_string(row.kind) + " " + row.reply.substr(0, 80));
        owner.calls.clear();
        deliver(row.kind, row.reply);
        EXPECT_EQ(owner.calls, std::vector<std::string>{row.expected});
        // Success or failure, one result ends the adapter and the client lets go of it. A count
        // above 0 would mean that a branch left its adapter behind.
        EXPECT_EQ(client.listenerCount(), 0u);
    }
}

// Runs each request on the test's thread as it is started.
class InlineStarter : public ThreadStarter {
public:
    explicit InlineStarter(HttpClient& client) : m_client(client) {}
    // The request has run to its end when this returns, so the tests need no waiting and no locks
    // around what the fake transport captures.
    void start(HttpRequest* request) override { m_client.runRequest(request); }
    // Nothing can still be running between two starts, so 0 is the true count here.
    int32_t activeCount() override { return 0; }

private:
    HttpClient& m_client;
};

TEST_F(ReplyParsingTest, AListLongerThanTheRequestAskedForIsAnUnusableReply) {
    // Captured by reference in the transport below, which copies it at each transfer. A row
    // therefore sets its body before it makes its request.
    std::string reply;
    HttpClient http;
    // No response store is given, so a reply of one row can't be served to the next: each request
    // goes to the fake transport.
    http.setup(nullptr, std::make_unique<FakeHttpTransport>([&](const HttpTransferRequest&) {
                   HttpTransferResult result;
                   result.completed = true;
                   result.status = 200;
                   result.bytes.assign(reply.begin(), reply.end());
                   return result;
               }));
    http.setThreadStarter(std::make_unique<InlineStarter>(http));
    client.setHttpClient(&http);
    OnlineFeed feed;
    feed.filterName = "newest";
    OnlineFeed search;
    // The flag makes the feed a search, which sends no amount. The 5 passed for it below is
    // therefore no limit, and the default of 100 applies.
    search.flags = OnlineFeed::searchFlag;
    search.text = "fans";
    const auto feeds = [&] { client.requestFeeds(&owner, GameMode::SinglePlayer); };
    // The third argument is the amount asked for, and the reply is held to it: 5 here, 1 in
    // oneLevel.
    const auto fiveLevels = [&] {
        client.requestFeedContent(&owner, feed, 5, nullptr, nullptr, nullptr, "", "");
    };
    const auto searched = [&] {
        client.requestFeedContent(&owner, search, 5, nullptr, nullptr, nullptr, "", "");
    };
    const auto oneLevel = [&] {
        client.requestFeedContent(&owner, feed, 1, nullptr, nullptr, nullptr, "", "");
    };
    struct Row {
        const char* what;
        std::function<void()> request;
        size_t elements;
        std::string expected;
        std::string afterFirst; // put after the first element
    };
    // Each limit is tried at its edge: 100 feeds pass and 101 fail, 5 levels pass and 6 fail. The
    // last row has one element followed by comments full of commas; a count of bare commas would
    // refuse it.
    const Row rows[] = {
        {"feeds: up to the default", feeds, 100, "feeds 100", ""},
        {"feeds: one more", feeds, 101, "failed 11 0 0", ""},
        {"feeds: ten thousand", feeds, 10000, "failed 11 0 0", ""},
        {"feed content: the amount asked", fiveLevels, 5, "levels 5", ""},
        {"feed content: one more", fiveLevels, 6, "failed 12 0 0", ""},
        {"feed content: ten thousand", fiveLevels, 10000, "failed 12 0 0", ""},
        {"a search asks no amount: the default", searched, 100, "levels 100", ""},
        {"a search: ten thousand", searched, 10000, "failed 12 0 0", ""},
        {"one level with commas in a comment", oneLevel, 1, "levels 1", " /* , , , */ // , ,\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Builds "[{},{},{}]" for three elements. The first has no comma before it and is where a
        // row's extra text goes.
        reply = "[";
        for (size_t i = 0; i < row.elements; ++i)
            reply += i == 0 ? "{}" + row.afterFirst : ",{}";
        reply += "]";
        owner.calls.clear();
        owner.levels.clear();
        owner.feeds.clear();
        row.request();
        // The order matters: pump starts the queued request, which the inline starter runs on the
        // spot, and dispatchResponses then hands the result to the adapter. Before that the owner
        // has heard nothing.
        http.pump();
        http.dispatchResponses();
        EXPECT_EQ(owner.calls, std::vector<std::string>{row.expected});
        EXPECT_EQ(client.listenerCount(), 0u);
    }
}

TEST(ReplyListCount, AListIsCountedOverItsBytesAsTheParserReadsThem) {
    // The UTF-8 byte order mark, which the parser skips at the very start of a reply and nowhere
    // else.
    const std::string bom = "\xEF\xBB\xBF";
    // One element and then 5000 more, so 5001 in all: far past the bound, to show that a mark or a
    // comment in front doesn't keep a long list from being counted.
    std::string longList = "[0";
    for (int i = 1; i < 5001; ++i)
        longList += ",0";
    longList += "]";
    // Within a bound of 2 elements.
    const struct {
        std::string reply;
        // True means no more than that the count found no excess. An empty body or an unfinished
        // comment passes here and is left to the parse, while an object is refused at once. Commas
        // count at the depth of the outer list: ["a,b,c", {"k": [1, 2, 3]}] has two elements, and
        // the comma before the closing bracket in "[1, 2, ]" adds none.
        bool within;
    } rows[] = {
        {"[{},{}]", true},
        {"[{},{},{}]", false},
        {" \n[ 1 , 2 ]", true},
        {"[1,2,3", false},                          // counted as it goes, unfinished or not
        {"[\"a,b,c\", {\"k\": [1, 2, 3]}]", true},  // commas in a text and in a nested array
        {"[\"a\\\",b\", \"c\\\\\", \"d\"]", false}, // an escaped quote, then an escaped backslash
        {"[{\"a\": \"]\"}, {}, {}]", false},        // a bracket in a text ends nothing
        {"[[[],[]],[]]", true},
        {"[]", true},
        {"[ ]", true},
        {"[1, 2, ]", true}, // a trailing comma the parser takes
        {"", true},
        {"null", true},
        {"[1,2],[3,4,5]", true}, // what follows the list is the parse's
        // Comments the parser skips hold no elements, and end nothing.
        {"[{} /* , , , */]", true},
        {"[{} // , , ,\n]", true},
        {"[1, {\"a\": [/* ] } */]}]", true},
        {"[1 // ]\r, 2, 3]", false},
        {"[\"/* a text, \", \"*/\", 3]", false}, // no comment inside a text
        {"[1 /*/ , */ ]", true},                 // "/*/" opens a comment, it does not close one
        // The list behind what the parser skips before it.
        {bom + "[1, 2]", true},
        {bom + "[1, 2, 3]", false},
        {"/* before */ [1, 2, 3]", false},
        {"// before\n [1, 2, 3]", false},
        {bom + " /* a */ // b\r\n /**/[1, 2, 3]", false},
        {bom + longList, false},
        {"/* the list */" + longList, false},
        {" " + bom + "[1, 2, 3]", true}, // a mark past the start: the parse refuses it
        {"/* unfinished [1, 2, 3]", true},
        // No list reply is an object, whatever it holds.
        {"{\"a\": [1, 2, 3]}", false},
        {"{}", false},
        {"/* c */ {\"a\": " + longList + "}", false},
    };
    // The bytes go in with their length, as they come from a response; the count can't rely on a
    // zero at the end.
    for (const auto& row : rows) {
        EXPECT_EQ(
            replyListWithin(reinterpret_cast<const unsigned char*>(row.reply.data()), row.reply.size(), 2),
            row.within)
            << row.reply.substr(0, 80);
    }
    // A reply without a body has no bytes to point at. It is within even a bound of 0, and the
    // null pointer must not be read.
    EXPECT_TRUE(replyListWithin(nullptr, 0, 0));
}

TEST_F(ReplyParsingTest, ALevelReplyReadsEachMemberOrItsDefault) {
    // Three elements: one complete, one empty, one with each of its members of a wrong type or out
    // of range. Values aren't converted: the number 5 doesn't become the id "5", nor "0.5" a
    // rating. 1.5e20 is a number but doesn't fit the count, so it reads as the default too.
    deliver(
        12,
        R"([{"LevelID":"L","LevelName":"Name","GameMode":2,"ShortID":"S","Timestamp":"2026-01-02 03:04:05",
        "AuthorName":"A","DifficultyFactor":0.25,"FunFactor":4.5,"PlayedCount":9,"FbUserID":"F",
        "ThumbnailUrl":"https://t","SignedUrl":"https://d"},
        {},
        {"LevelID":5,"LevelName":["x"],"GameMode":"2","DifficultyFactor":"0.5","FunFactor":{},"PlayedCount":1.5e20,
         "SignedUrl":null}])");
    // Stops the test here if elements are missing, since the lines below index up to the third.
    ASSERT_EQ(owner.levels.size(), 3u);
    const OnlineLevel& full = owner.levels[0];
    EXPECT_EQ(full.serviceLevelId, "L");
    EXPECT_EQ(full.levelName, "Name");
    EXPECT_EQ(full.gameMode, GameMode::Coop);
    EXPECT_EQ(full.shortId, "S");
    EXPECT_EQ(full.timestampText, "2026-01-02 03:04:05");
    EXPECT_EQ(full.authorName, "A");
    EXPECT_FLOAT_EQ(full.difficultyFactor, 0.25f);
    EXPECT_FLOAT_EQ(full.funFactor, 4.5f);
    EXPECT_EQ(full.playedCount, 9);
    EXPECT_EQ(full.fbUserId, "F");
    EXPECT_EQ(full.thumbnailUrl, "https://t");
    // The address of the level's data comes from the member "SignedUrl", not from one named after
    // the field.
    EXPECT_EQ(full.dataUrl, "https://d");
    // Absent members and members of another type read as the defaults.
    for (size_t i = 1; i < 3; ++i) {
        const OnlineLevel& empty = owner.levels[i];
        SCOPED_TRACE(i);
        // The two ids default to empty text, the other texts to "N/A". Code that asks whether a
        // level has a service id can test for empty, but has to compare the addresses with "N/A".
        EXPECT_EQ(empty.serviceLevelId, "");
        EXPECT_EQ(empty.levelName, "N/A");
        EXPECT_EQ(empty.gameMode, gameModeFrom(-1));
        EXPECT_EQ(empty.shortId, "N/A");
        EXPECT_EQ(empty.timestampText, "N/A");
        EXPECT_EQ(empty.authorName, "N/A");
        EXPECT_EQ(empty.difficultyFactor, 0.0f);
        EXPECT_EQ(empty.funFactor, 0.0f);
        // -1 keeps a count that wasn't sent apart from a level played 0 times.
        EXPECT_EQ(empty.playedCount, -1);
        EXPECT_EQ(empty.fbUserId, "");
        EXPECT_EQ(empty.thumbnailUrl, "N/A");
        EXPECT_EQ(empty.dataUrl, "N/A");
    }
    // A record made by hand is unrated, unlike one read without ratings.
    const OnlineLevel made;
    // Reading a level writes 0 where a rating is absent, so -1 remains just on records that didn't
    // come from a reply.
    EXPECT_EQ(made.difficultyFactor, -1.0f);
    EXPECT_EQ(made.funFactor, -1.0f);
    EXPECT_EQ(made.playedCount, 0);
    EXPECT_EQ(made.count, 100);
}

TEST_F(ReplyParsingTest, FeedMembersAndTheirDefaults) {
    // The second feed has its name as a number and its count as text. Both are refused as types,
    // giving "N/A" and 0, and the count is not read out of "12".
    deliver(11, R"([{"Name":"N","FilterName":"f","ThumbnailUrl":"https://t","CountOfLevels":12},
        {"Name":1,"CountOfLevels":"12"}])");
    ASSERT_EQ(owner.feeds.size(), 2u);
    EXPECT_EQ(owner.feeds[0].name, "N");
    EXPECT_EQ(owner.feeds[0].filterName, "f");
    EXPECT_EQ(owner.feeds[0].thumbnailUrl, "https://t");
    EXPECT_EQ(owner.feeds[0].countOfLevels, 12);
    EXPECT_EQ(owner.feeds[1].name, "N/A");
    EXPECT_EQ(owner.feeds[1].filterName, "N/A");
    EXPECT_EQ(owner.feeds[1].thumbnailUrl, "N/A");
    EXPECT_EQ(owner.feeds[1].countOfLevels, 0);
}

TEST_F(ReplyParsingTest, RegistrationFillsTheIdentityOnlyWhenItSucceeds) {
    // A reference into the client, so what the deliveries below write is seen here without asking
    // again.
    OnlineIdentity& identity = client.identity();
    identity.userName = "old";
    identity.userId = "old id";
    identity.userSecret = "old secret";
    // Empties the stored user, as the secret shows at once and the name and id after the next
    // reply.
    identity.refresh();
    EXPECT_EQ(identity.userSecret, "");
    // The reply carries a name and an id, but its status of 1 makes it a failure. The empty values
    // afterwards show that nothing was copied before the status was judged.
    deliver(15, R"({"Status":1,"UserName":"x","UserID":"y"})");
    EXPECT_EQ(identity.userName, "");
    EXPECT_EQ(identity.userId, "");

    // No status counts as success. The id and DevID are missing, and they are filled with "N/A",
    // not left as they were.
    deliver(15, R"({"UserName":"n","FbID":"f","ProgressUrl":"https://p","UserSecret":"s"})");
    EXPECT_EQ(owner.last(), "registered");
    EXPECT_EQ(identity.userName, "n");
    EXPECT_EQ(identity.userId, "N/A");
    EXPECT_EQ(identity.fbId, "f");
    EXPECT_EQ(identity.devId, "N/A");
    EXPECT_EQ(identity.progressUrl, "https://p");
    EXPECT_EQ(identity.userSecret, "s");

    deliver(16, R"({"UserName":"abc"})");
    EXPECT_EQ(identity.userName, "abc");
    // A failed renaming leaves the name from the last good one.
    deliver(16, R"({"UserName":""})");
    EXPECT_EQ(identity.userName, "abc");
}

TEST_F(ReplyParsingTest, ErrorMessageKeys) {
    struct Row {
        int32_t kind;
        int32_t code;
        const char* key;
        uint32_t status = 0; // the HTTP status of a reply that was no success
    };
    // Error code 3 means no connection whatever the kind. Otherwise a 4xx status decides before
    // the kind does: 401, 403, 413 and 429 have keys of their own, and 400 gets the general
    // refusal. Without a status, or with 503, the kind chooses, so kind 0 gives the publish key
    // again. Kinds without a text, such as 7 and 20, get the generic one.
    const Row rows[] = {
        {0, 4, "SERVER_ERROR_MESSAGE_PUBLISH_INITIALIZE"},
        // A refusal says what the player can do; a server's failure (5xx) is worth trying again.
        {0, 4, "SERVER_ERROR_MESSAGE_REFUSED_ACCOUNT", 401},
        {16, 4, "SERVER_ERROR_MESSAGE_REFUSED_ACCOUNT", 401},
        {0, 4, "SERVER_ERROR_MESSAGE_REFUSED_LEVEL", 403},
        {3, 4, "SERVER_ERROR_MESSAGE_REFUSED_LEVEL", 403},
        {1, 4, "SERVER_ERROR_MESSAGE_REFUSED_TOO_LARGE", 413},
        {8, 4, "SERVER_ERROR_MESSAGE_REFUSED_TOO_OFTEN", 429},
        {0, 4, "SERVER_ERROR_MESSAGE_REFUSED", 400},
        {0, 4, "SERVER_ERROR_MESSAGE_PUBLISH_INITIALIZE", 503},
        {1, 4, "SERVER_ERROR_MESSAGE_PUBLISH_LEVEL_DATA"},
        {2, 4, "SERVER_ERROR_MESSAGE_PUBLISH_LEVEL_THUMBNAIL"},
        {3, 0, "SERVER_ERROR_MESSAGE_PUBLISH_FINALIZE"},
        {4, 4, "SERVER_ERROR_MESSAGE_LEVEL_DOWNLOAD"},
        {5, 0, "SERVER_ERROR_MESSAGE_LEVEL_DOWNLOAD"},
        {11, 4, "SERVER_ERROR_MESSAGE_FEED_CONTENT"},
        {12, 0, "SERVER_ERROR_MESSAGE_FEED_CONTENT"},
        {20, 0, "SERVER_ERROR_MESSAGE_GENERIC"},
        {14, 4, "SERVER_ERROR_MESSAGE_USERNAME_AVAILABILITY"},
        {15, 0, "SERVER_ERROR_MESSAGE_UPDATE_USER"},
        {16, 0, "SERVER_ERROR_MESSAGE_REGISTER_USERNAME"},
        {28, 4, "SERVER_ERROR_MESSAGE_NO_CONNECTION"},
        {7, 4, "SERVER_ERROR_MESSAGE_GENERIC"},
        {0, 3, "SERVER_ERROR_MESSAGE_NO_CONNECTION"},
        {15, 3, "SERVER_ERROR_MESSAGE_NO_CONNECTION"},
        {21, 3, "SERVER_ERROR_MESSAGE_NO_CONNECTION"},
    };
    // Compares the characters of the two keys; an equality check on the pointers would compare
    // addresses.
    for (const Row& row : rows)
        EXPECT_STREQ(WebServiceClient::errorMessageKey(row.kind, HttpError{row.code, row.status, ""}),
                     row.key)
            << row.kind << " " << row.code << " " << row.status;
    // A refusal is titled as one, not as a problem of the connection.
    EXPECT_EQ(WebServiceClient::errorHeader(HttpError{4, 403, ""}),
              localizedText("SERVER_ERROR_HEADER_REFUSED"));
    // A failing server and a missing connection both keep the header that is used when no error is
    // given.
    EXPECT_EQ(WebServiceClient::errorHeader(HttpError{4, 503, ""}), WebServiceClient::errorHeader());
    EXPECT_EQ(WebServiceClient::errorHeader(HttpError{3, 0, ""}), WebServiceClient::errorHeader());
}

TEST_F(ReplyParsingTest, AnAdapterOfADetachedOwnerCallsNothingAndTouchesNoRecord) {
    WebServiceClient::Listener* listener = client.createListener(&owner);
    // The record a reply of kind 4 would be written into. The owner may have taken it away with
    // itself, so after the detaching the adapter must not write to it.
    listener->level = &level;
    // The adapter isn't removed here: its request may still be under way and will call it. It is
    // only cut off from the owner and ends with the result.
    client.detachOwner(&owner);
    HttpResponse response;
    response.info.kind = 4;
    const std::string reply = R"({"LevelID":"x","SignedUrl":"https://d"})";
    response.bytes.assign(reply.begin(), reply.end());
    response.length = static_cast<uint32_t>(reply.size());
    listener->onRequestFinished(response.info);
    // The adapter is gone after this call, so the pointer to it must not be used again.
    listener->onDataReceived(response); // a chain step would need an HTTP client: none is sent
    EXPECT_TRUE(owner.calls.empty());
    // The reply held the id "x"; an empty id shows that it was not stored.
    EXPECT_EQ(level.serviceLevelId, "");
    EXPECT_EQ(client.listenerCount(), 0u);
}

TEST_F(ReplyParsingTest, AFailureEndsTheAdapterItAwaitedAndCondemnsAnother) {
    WebServiceClient::Listener* listener = client.createListener(&owner);
    // Tells the adapter which kind has finished, so that the failure coming next is the one it
    // awaits. That ends the adapter at once and makes the pointer invalid.
    listener->onRequestFinished(RequestInfo{7, {}});
    listener->onRequestFailed(RequestInfo{7, {}}, HttpError{4, 404, ""});
    EXPECT_EQ(owner.calls, std::vector<std::string>{"failed 7 4 404"});
    EXPECT_EQ(client.listenerCount(), 0u);

    // A failure that arrives for another kind than the awaited one condemns the adapter: the next
    // result finishes it without a call.
    owner.calls.clear();
    // A new adapter that has not been told of a finished request, so it awaits no kind when the
    // failures arrive.
    listener = client.createListener(&owner);
    listener->onRequestFailed(RequestInfo{99, {}}, HttpError{4, 1, ""}); // outside the kinds: ignored
    listener->onRequestFailed(RequestInfo{8, {}}, HttpError{4, 1, ""});
    // Kind 99 left no trace, and kind 8 was reported although it wasn't awaited.
    EXPECT_EQ(owner.calls, std::vector<std::string>{"failed 8 4 1"});
    // The adapter still exists at this point, which is why its members can be read. It stays until
    // a result comes, because a request that still refers to it could call it.
    EXPECT_TRUE(listener->condemned);
    EXPECT_FALSE(listener->active);
    HttpResponse late;
    late.info.kind = 8;
    // The late result removes the condemned adapter without a second call, so the owner hears of
    // one request once.
    listener->onRequestFinished(late.info);
    listener->onDataReceived(late);
    EXPECT_EQ(owner.calls.size(), 1u);
    EXPECT_EQ(client.listenerCount(), 0u);
}

TEST_F(ReplyParsingTest, ClearingTheResponsesFinishesTheAdaptersOfTheDroppedResults) {
    HttpClient http;
    client.setHttpClient(&http);
    // Of the two, just this one is told that its request finished. The other stands for a request
    // still on its way.
    WebServiceClient::Listener* dropped = client.createListener(&owner);
    WebServiceClient::Listener* waiting = client.createListener(&owner);
    (void)waiting;
    // The HTTP client's clear calls onRequestFinished alone for the results it drops.
    dropped->onRequestFinished(RequestInfo{11, {}});
    // An adapter that finished but got neither data nor a failure has nothing more to come, so it
    // is removed here. The waiting one must stay, because its result can still arrive, and so the
    // count is 1. The owner isn't told of dropped results.
    client.clearResponses();
    EXPECT_EQ(client.listenerCount(), 1u);
    EXPECT_TRUE(owner.calls.empty());
}

TEST_F(ReplyParsingTest, AFileWithoutUrlFailsAtOnce) {
    OnlineFile file;
    // The failure is reported inside this call; no request is made, and nothing has to be pumped
    // or dispatched.
    client.downloadFile(&owner, file);
    EXPECT_EQ(owner.calls, std::vector<std::string>{"failed 21 0 0"});
    EXPECT_EQ(client.listenerCount(), 0u);
}

TEST_F(ReplyParsingTest, AListReplyThatCannotBeReadIsAskedForAgainNotAnsweredFromTheCache) {
    TempTree tree;
    // Set before the store is made, so that cached replies go into the temporary tree. Declared
    // after the tree, it is undone before the tree is removed.
    ScopedEnv dataHome("XDG_DATA_HOME", tree.path("xdg").c_str());
    std::vector<std::string> replies;
    size_t transfers = 0;
    HttpClient http;
    // The clock stands still, and the client gets the same time below. No entry can grow old
    // during the test, so a second transfer can't be explained by an expired one.
    http.setup(std::make_unique<CachedResponseStore>([] { return 1700000000u; }),
               std::make_unique<FakeHttpTransport>([&](const HttpTransferRequest&) {
                   HttpTransferResult result;
                   result.completed = true;
                   result.status = 200;
                   // Held to the last reply: a third transfer, which would be an error, gets the
                   // good reply again and shows up in the count instead of reading past the end.
                   const std::string& reply = replies[std::min(transfers, replies.size() - 1)];
                   result.bytes.assign(reply.begin(), reply.end());
                   ++transfers;
                   return result;
               }));
    http.setThreadStarter(std::make_unique<InlineStarter>(http));
    client.setHttpClient(&http);
    client.setClock([] { return 1700000000u; });
    OnlineFeed feed;
    feed.filterName = "newest";
    struct Row {
        const char* what;
        std::function<void()> request;
        std::string unreadable;
        std::string failed;
        std::string good;
        std::string received;
    };
    // The two bodies are unusable in different ways: the page is no JSON at all, while "{}" parses
    // but is no list. Both came with status 200, so the HTTP client alone has no reason to keep
    // them out of the cache.
    const Row rows[] = {
        {"feeds", [&] { client.requestFeeds(&owner, GameMode::SinglePlayer); },
         "<html><body>Welcome</body></html>", "failed 11 0 0", "[]", "feeds 0"},
        {"feed content",
         [&] { client.requestFeedContent(&owner, feed, 5, nullptr, nullptr, nullptr, "", ""); }, "{}",
         "failed 12 0 0", "[{}]", "levels 1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Empties the store so that the first request of a row has to go to the service.
        http.responseStore()->clear();
        transfers = 0;
        replies = {row.unreadable, row.good};
        // The unreadable reply fails; the next request goes to the service again and is read; the
        // readable one is then answered from the cache.
        const std::vector<std::string> expected[] = {{row.failed}, {row.received}, {row.received}};
        // The second request raises the count to 2, so the bad reply wasn't served from the cache.
        // The third gives the same result with the count still at 2, so the good one was.
        const size_t transfersAfter[] = {1, 2, 2};
        for (size_t i = 0; i < std::size(expected); ++i) {
            owner.calls.clear();
            row.request();
            http.pump();
            http.dispatchResponses();
            EXPECT_EQ(owner.calls, expected[i]) << "request " << i;
            EXPECT_EQ(transfers, transfersAfter[i]) << "request " << i;
        }
        EXPECT_EQ(client.listenerCount(), 0u);
    }
}

TEST_F(ReplyParsingTest, WithoutAnHttpClientEachRequestFailsAtOnceForWantOfAConnection) {
    // The shared HTTP client is a global, so it is put back at the end for other tests. The checks
    // between are expectations, which let the test run on to that line even when they fail.
    HttpClient* const installed = theHttpClient;
    theHttpClient = nullptr;
    OnlineFeed feed;
    struct Row {
        const char* what;
        std::function<void()> request;
        std::string expected;
    };
    // The 3 in each result is the error code for a missing connection and the 0 means no HTTP
    // status. Each call still reports under its own kind, so an owner can tell which of its
    // requests failed.
    const Row rows[] = {
        {"the probe", [&] { client.checkConnection(&owner); }, "failed 28 3 0"},
        {"the feeds", [&] { client.requestFeeds(&owner, GameMode::SinglePlayer); }, "failed 11 3 0"},
        {"feed content",
         [&] { client.requestFeedContent(&owner, feed, 5, nullptr, nullptr, nullptr, "", "u"); },
         "failed 12 3 0"},
        {"a report", [&] { client.reportLevel(&owner, level, "UNKNOWN", "x"); }, "failed 8 3 0"},
        {"a level", [&] { client.downloadLevel(&owner, level); }, "failed 4 3 0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        owner.calls.clear();
        // The owner is called before this returns; there is no client to pump, and a caller must
        // be ready for a failure while it is still making the request.
        row.request();
        EXPECT_EQ(owner.calls, std::vector<std::string>{row.expected});
        EXPECT_EQ(client.listenerCount(), 0u);
    }
    // The screens' popups read the failure as a missing connection.
    EXPECT_EQ(WebServiceClient::errorMessageKey(11, HttpError{WebServiceClient::noConnectionError, 0, {}}),
              std::string("SERVER_ERROR_MESSAGE_NO_CONNECTION"));
    // Emptied so that the check after the next line sees only what clearing the responses might
    // have called.
    owner.calls.clear();
    client.clearResponses(); // nothing to drop, and no client to ask
    EXPECT_TRUE(owner.calls.empty());
    theHttpClient = installed;
}

} // namespace
