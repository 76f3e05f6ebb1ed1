// The older editor-server protocol's replies: the conversions of a level object, the list forms,
// sorting and selection, the save and delete replies, and what each listener tells its owner.
#include "online/service/EditorServerReplies.h"

#include "online/http/HttpTypes.h"
#include "online/service/ReplyJson.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

// A failed parse is recorded with the text in the message, but the test runs on: root comes back
// as the parser left it. The length is passed with the bytes, so nothing here relies on a
// terminating zero.
Json::Value parse(const std::string& text) {
    Json::Value root;
    EXPECT_TRUE(parseReply(reinterpret_cast<const unsigned char*>(text.data()), text.size(), root)) << text;
    return root;
}

// Each value is written as JSON text, the numbers too, since that is the form the level conversion
// accepts. The arguments are pasted in unescaped, so a quote or a backslash in one of them would
// break the JSON. Pack 2, time of day 1 and tester 9 are fixed, and the list test below checks for
// them.
std::string levelJson(const std::string& id, const std::string& name, const std::string& gameType = "0",
                      const std::string& date = "2014-03-05 07:08:09", const std::string& platform = "1",
                      const std::string& order = "3") {
    return R"({"levelId":")" + id + R"(","levelPack":"2","timeOfDay":"1","gameType":")" + gameType +
           R"(","name":")" + name + R"(","dateCreated":")" + date + R"(","levelOrder":")" + order +
           R"(","testerId":"9","platformId":")" + platform + R"("})";
}

// Bytes and length are separate members and have to agree. The kind is what a listener reads to
// decide which sort of reply it was given.
HttpResponse response(int32_t kind, const std::string& body) {
    HttpResponse out;
    out.bytes.assign(body.begin(), body.end());
    out.length = static_cast<uint32_t>(body.size());
    out.info.kind = kind;
    return out;
}

// A fixed zone with daylight saving for the date rows.
class FixedZone {
public:
    // The old value is copied into a string at once, because the pointer from getenv may no longer
    // hold after setenv changes the variable.
    FixedZone() {
        if (const char* before = std::getenv("TZ")) {
            m_had = true;
            m_before = before;
        }
        setenv("TZ", "EST5EDT", 1);
        // Makes the C library read the changed TZ; setenv alone doesn't promise that later
        // conversions use the new zone.
        tzset();
    }
    // Puts the process back as it was, so tests that run later in the same program see their own
    // zone. An object of this class therefore has to live until the last date of its test is
    // converted.
    ~FixedZone() {
        if (m_had)
            setenv("TZ", m_before.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Tells a TZ that was unset from one that was set to an empty text: the first must be unset
    // again, the second set to empty.
    bool m_had = false;
    std::string m_before;
};

TEST(EditorServerRepliesTest, NumbersNamesAndDatesConvertAsTheServerWritesThem) {
    // Types 0 and 1 keep their number and the other rows become 2, a negative type included.
    const std::pair<int32_t, int32_t> modes[] = {{0, 0}, {1, 1}, {2, 2}, {7, 2}, {-1, 2}};
    for (const auto& [type, mode] : modes)
        EXPECT_EQ(numberOf(editorserver::gameMode(type)), mode) << type;
    // The same mapping once more through a whole level, where the type arrives as text: "7" is
    // first read as a number and then becomes mode 2.
    for (const std::string type : {"0", "1", "2", "7"}) {
        const auto level = editorserver::level(parse(levelJson("5", "x", type)));
        ASSERT_TRUE(level) << type;
        EXPECT_EQ(numberOf(level->gameMode), type == "0" ? 0 : type == "1" ? 1 : 2) << type;
    }

    // Upper case is made of the ASCII letters alone. The two bytes c3 a9, one accented letter in
    // UTF-8, pass unchanged, while the z behind them becomes Z. A conversion that depended on the
    // locale could damage such a pair.
    EXPECT_EQ(editorserver::upperName("abc"), "ABC");
    EXPECT_EQ(editorserver::upperName("aZ9_\xc3\xa9z"), "AZ9_\xc3\xa9Z");

    // The whole text must be one signed decimal number that fits 32 bits. 2147483647 is taken and
    // 2147483648 gives no value instead of wrapping round. A sign alone, a space inside and a
    // hexadecimal prefix are refused too, so a caller can tell "no number" from 0.
    const std::pair<const char*, std::optional<int32_t>> numbers[] = {
        {"42", 42},
        {"+7", 7},
        {"-2147483648", INT32_MIN},
        {"2147483647", INT32_MAX},
        {"2147483648", {}},
        {"", {}},
        {"-", {}},
        {"4 2", {}},
        {"0x10", {}},
        {"99999999999999999999", {}},
    };
    for (const auto& [text, value] : numbers)
        EXPECT_EQ(editorserver::decimal(text), value) << text;

    FixedZone zone;
    // The text is read as local time: 07:08:09 in this zone is 12:08:09 UTC, five hours later,
    // which is 1394021289. In the summer row midnight becomes 05:00 UTC; with daylight saving it
    // would be 04:00, a stamp 3600 smaller. The fraction .123 there is ignored.
    EXPECT_EQ(editorserver::dateTime("2014-03-05 07:08:09"), 1394021289);
    // Summer time is not applied: 1 July at midnight is read as standard time.
    EXPECT_EQ(editorserver::dateTime("2014-07-01 00:00:00.123"), 1404190800);
    // Seconds are required and must be digits. A date that is cut short gives no value, not a time
    // with zero seconds.
    EXPECT_FALSE(editorserver::dateTime("2014-03-05 07:08"));
    EXPECT_FALSE(editorserver::dateTime("2014-03-05 07:08:xx"));
}

TEST(EditorServerRepliesTest, ListsReadAsArraysOrObjectsAndBadLevelsRefuseTheReply) {
    // Each level carries a date, so the stamp checked below depends on the zone of the process.
    FixedZone zone;
    const auto array =
        editorserver::levelList(parse("[" + levelJson("1", "one") + "," + levelJson("2", "two") + "]"));
    // An assertion and not an expectation, because the lines that follow dereference the result
    // and index into it.
    ASSERT_TRUE(array);
    ASSERT_EQ(array->size(), 2u);
    // The name was sent as "one": the conversion to upper case takes place while the list is read,
    // not when it is shown.
    EXPECT_EQ((*array)[0].name, "ONE");
    EXPECT_EQ((*array)[1].levelId, 2);
    EXPECT_EQ((*array)[0].levelPack, 2);
    EXPECT_EQ((*array)[0].timeOfDay, TimeOfDay::Day);
    EXPECT_EQ((*array)[0].levelOrder, 3);
    EXPECT_EQ((*array)[0].testerId, 9);
    EXPECT_EQ((*array)[0].platformId, 1);
    EXPECT_EQ((*array)[0].timeStamp, 1394021289);

    // The member "b" is written first but "a" is read first, because the JSON library iterates an
    // object's members sorted by name. The object's keys don't appear in the result.
    const auto object = editorserver::levelList(
        parse(R"({"b":)" + levelJson("2", "two") + R"(,"a":)" + levelJson("1", "one") + "}"));
    ASSERT_TRUE(object);
    ASSERT_EQ(object->size(), 2u);
    EXPECT_EQ((*object)[0].levelId, 1) << "in the order of the member names";
    EXPECT_EQ((*object)[1].levelId, 2);

    // An empty list is a value holding no levels, which is different from no value. The listener
    // below reports the first as "levels 0" and the second as a failed fetch.
    const auto empty = editorserver::levelList(parse("[]"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    // A missing name is accepted and reads as empty text. That tolerance is for absence: a name
    // that is a number is among the refused replies below.
    const auto nameless =
        editorserver::levelList(parse(R"([{"levelId":"1","levelPack":"2","timeOfDay":"1",)"
                                      R"("gameType":"0","dateCreated":"2014-03-05 07:08:09",)"
                                      R"("levelOrder":"3","testerId":"9","platformId":"1"}])"));
    ASSERT_TRUE(nameless);
    EXPECT_EQ((*nameless)[0].name, "");

    // One bad level refuses the whole reply, even behind a good one, so no partial list gets out.
    // The causes here are an id that is no number or too large, a date without a time, an id sent
    // as a JSON number instead of text, missing members, a name that isn't text, and elements or
    // whole replies of the wrong type.
    const std::string refused[] = {
        "[" + levelJson("1", "one") + "," + levelJson("x", "bad") + "]",
        "[" + levelJson("2147483648", "big") + "]",
        "[" + levelJson("1", "one", "0", "2014-03-05") + "]",
        R"([{"levelId":1,"levelPack":"2","timeOfDay":"1","gameType":"0","name":"n","dateCreated":"2014-03-05 07:08:09","levelOrder":"3","testerId":"9","platformId":"1"}])",
        R"([{"levelPack":"2"}])",
        R"([{"levelId":"1","levelPack":"2","timeOfDay":"1","gameType":"0","name":7,"dateCreated":"2014-03-05 07:08:09","levelOrder":"3","testerId":"9","platformId":"1"}])",
        "[1]",
        R"("text")",
        "7",
    };
    for (const std::string& text : refused)
        EXPECT_FALSE(editorserver::levelList(parse(text))) << text;
}

TEST(EditorServerRepliesTest, SortingFiltersByPlatformSortsByTheKindAndReversesWhenDescending) {
    std::vector<EditorServerLevel> all(5);
    // id, time of day, mode, name, stamp, order, pack, platform
    const std::tuple<int32_t, int32_t, int32_t, const char*, int64_t, int32_t, int32_t, int32_t> rows[] = {
        {1, 3, 2, "CAT", 500, 4, 1, 1}, {2, 1, 0, "ANT", 100, 2, 5, 1}, {3, 2, 1, "BEE", 300, 9, 3, 1},
        {4, 0, 0, "AAA", 50, 1, 0, 2},  {5, 0, 1, "DOG", 900, 7, 2, 1},
    };
    for (size_t i = 0; i < all.size(); ++i) {
        // The tuple's order isn't the record's: the pack stands seventh in a row but second in the
        // record. The initialiser goes by position, so a change to the order of the record's
        // members has to be followed here.
        const auto& [id, day, mode, name, stamp, order, pack, platform] = rows[i];
        all[i] = EditorServerLevel{id, pack,    timeOfDayFrom(day), gameModeFrom(mode), name, stamp, order,
                                   0,  platform};
    }
    // The functions under test give indexes into the list of levels and leave the list itself
    // alone. This turns the indexes into ids, so that the expectations can be read against the
    // rows above.
    const auto ids = [&](const std::vector<size_t>& shown) {
        std::vector<int32_t> out;
        for (size_t i : shown)
            out.push_back(all[i].levelId);
        return out;
    };
    struct Row {
        int32_t kind;
        std::vector<int32_t> ascending;
    };
    // Level 4 is missing from each row because its platform is 2. The kinds sort by time of day
    // (0), name (2), stamp (3), order (4) and pack (5). For kind 5 the packs 1, 2, 3 and 5 belong
    // to levels 1, 5, 3 and 2. Kind 9 has no key of its own and leaves the levels as they were
    // listed.
    const Row sorts[] = {
        {0, {5, 2, 3, 1}}, {2, {2, 3, 1, 5}}, {3, {2, 3, 1, 5}},
        {4, {2, 1, 5, 3}}, {5, {1, 5, 3, 2}}, {9, {1, 2, 3, 5}},
    };
    for (const Row& row : sorts) {
        EXPECT_EQ(ids(editorserver::shownLevels(all, 1, row.kind, true)), row.ascending) << row.kind;
        // Descending is expected as the exact mirror of ascending. That can be asked because no
        // two of the shown levels share a key in these kinds.
        std::vector<int32_t> descending(row.ascending.rbegin(), row.ascending.rend());
        EXPECT_EQ(ids(editorserver::shownLevels(all, 1, row.kind, false)), descending) << row.kind;
    }
    // Game mode: 2 and 5 are 0 and 1... only the order of the keys is fixed.
    const std::vector<size_t> byMode = editorserver::shownLevels(all, 1, 1, true);
    // Levels 3 and 5 both have mode 1, so either may come first. Comparing neighbours accepts both
    // orders, where a fixed list of ids would not.
    for (size_t i = 1; i < byMode.size(); ++i)
        EXPECT_LE(all[byMode[i - 1]].gameMode, all[byMode[i]].gameMode);
    EXPECT_EQ(ids(editorserver::shownLevels(all, 2, 0, true)), std::vector<int32_t>{4});

    // The last match is selected; none keeps the row; the scroll offset brings the row in.
    std::vector<EditorServerLevel> twins = {all[0], all[1], all[0]};
    // "CAT" with the number 1 fits rows 0 and 2, and row 2 wins. With the number 2 nothing fits,
    // so the row passed in, 7, comes back; the same happens with -1 when no levels are shown.
    const std::vector<size_t> shown = editorserver::shownLevels(twins, 1, 9, true);
    EXPECT_EQ(editorserver::selectedRow(twins, shown, "CAT", 1, -1), 2);
    EXPECT_EQ(editorserver::selectedRow(twins, shown, "CAT", 2, 7), 7);
    EXPECT_EQ(editorserver::selectedRow(twins, {}, "CAT", 1, -1), -1);
    // For row 4 and a height of 300 this is 120 - 300 + 210 = 30.
    EXPECT_FLOAT_EQ(editorserver::scrollOffsetFor(4, 300.0f), 30.0f * 4 - 300.0f + 210.0f);
}

// One recorder stands in for the four owner interfaces, so a call that went to the wrong one shows
// up as a wrong text. Overloads with the same name are told apart by their arguments: onLevelSaved
// without an id answers the edit listener, the one with an id the save listener.
struct Owner : EditorLevelEditOwner, EditorLevelListOwner, EditorLevelLoadOwner, EditorLevelSaveOwner {
    void onLevelDeleted() override { calls.push_back("deleted"); }
    void onDeleteFailed(const std::string& m) override { calls.push_back("delete failed: " + m); }
    void onLevelSaved() override { calls.push_back("saved"); }
    void onSaveFailed(const std::string& m) override { calls.push_back("save failed: " + m); }
    void onLevelsReceived(std::vector<EditorServerLevel> levels) override {
        calls.push_back("levels " + std::to_string(levels.size()));
    }
    void onFetchFailed(const std::string& m) override { calls.push_back("fetch failed: " + m); }
    // The size alone is recorded, which is enough to show that the body arrived whole:
    // "LEVELBYTES" gives 10.
    void onLevelLoaded(ByteBuffer& bytes, const EditorServerLevel*) override {
        calls.push_back("loaded " + std::to_string(bytes.size()));
    }
    void onLoadFailed(const std::string& m) override { calls.push_back("load failed: " + m); }
    void onLevelSaved(int32_t id) override { calls.push_back("saved as " + std::to_string(id)); }
    void onLevelLoaded(const EditorServerLevel*, ByteBuffer& bytes) override {
        calls.push_back("loaded " + std::to_string(bytes.size()));
    }
    std::vector<std::string> calls;
};

TEST(EditorServerRepliesTest, EachListenerTellsItsOwnerWhatTheReplyMeans) {
    FixedZone zone;
    struct Row {
        const char* listener;
        // The same number means different replies to different listeners: 0 is a deletion for
        // "edit" and a save for "save".
        int32_t kind;
        std::string body;
        std::vector<std::string> calls;
    };
    // A deletion is judged by "result": a number or boolean counts by its truth, null or absence
    // is a failure, and a text, array or object calls nothing, like a body that isn't JSON. A save
    // is judged by the number the body starts with: "  42 abc" gives 42, while "abc" and a number
    // past 32 bits fail. For the list, a body that doesn't parse is silent, but one that parses
    // and is then refused reports a failed fetch.
    const Row rows[] = {
        {"edit", 0, R"({"result":0})", {"delete failed: UNKNOWN ERROR"}},
        {"edit", 0, R"({"result":1})", {"deleted"}},
        {"edit", 0, R"({"result":true})", {"deleted"}},
        {"edit", 0, R"({"result":null})", {"delete failed: UNKNOWN ERROR"}},
        {"edit", 0, R"({})", {"delete failed: UNKNOWN ERROR"}},
        {"edit", 0, R"({"result":"1"})", {}},
        {"edit", 0, R"({"result":[1]})", {}},
        {"edit", 0, R"({"result":{}})", {}},
        {"edit", 0, "not json", {}},
        {"edit", 1, "  42 abc", {"saved"}},
        {"edit", 1, "abc", {"save failed: UNKNOWN ERROR"}},
        {"edit", 5, "", {"saved"}},
        {"list", 0, "[" + levelJson("1", "a") + "]", {"levels 1"}},
        {"list", 0, "[]", {"levels 0"}},
        {"list", 0, "[" + levelJson("1", "a", "0", "short") + "]", {"fetch failed: UNKNOWN ERROR"}},
        {"list", 0, R"({"result":"x"})", {"fetch failed: UNKNOWN ERROR"}},
        {"list", 0, "not json", {}},
        {"load", 3, "LEVELBYTES", {"loaded 10"}},
        {"save", 0, "  42 abc", {"saved as 42"}},
        {"save", 0, "-7", {"saved as -7"}},
        {"save", 0, "abc", {"save failed: UNKNOWN ERROR"}},
        {"save", 0, "99999999999", {"save failed: UNKNOWN ERROR"}},
        {"save", 2, "BYTES", {"loaded 5"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.listener) + " " + std::to_string(row.kind) + " " + row.body);
        // A new owner for each row, so the comparison at the end also catches a call too many. For
        // rows that expect no calls, silence is the result being tested.
        Owner owner;
        const HttpResponse reply = response(row.kind, row.body);
        // Made a std::string so that the comparisons below compare text and not the addresses of
        // literals.
        const std::string name = row.listener;
        if (name == "edit") {
            EditorLevelEditListener listener;
            listener.owner = &owner;
            listener.onDataReceived(reply);
        } else if (name == "list") {
            EditorLevelListListener listener;
            listener.owner = &owner;
            listener.onDataReceived(reply);
        } else if (name == "load") {
            EditorLevelLoadListener listener;
            listener.owner = &owner;
            listener.onDataReceived(reply);
        } else {
            EditorLevelSaveListener listener;
            listener.owner = &owner;
            listener.onDataReceived(reply);
        }
        EXPECT_EQ(owner.calls, row.calls);
    }
}

TEST(EditorServerRepliesTest, FailuresReachTheOwnersAndTheStartUpListenersHaveNone) {
    Owner owner;
    HttpError error;
    error.message = "timed out";
    // For the edit listener these kinds are a deletion and a save. The save listener gets the same
    // two and reads them as a save and a load.
    RequestInfo deleteInfo, saveInfo;
    deleteInfo.kind = 0;
    saveInfo.kind = 1;
    EditorLevelEditListener edit;
    edit.owner = &owner;
    edit.onRequestFailed(deleteInfo, error);
    // An error without a message is passed on with its empty text; UNKNOWN ERROR is not put in its
    // place, as it is for a bad reply.
    edit.onRequestFailed(saveInfo, HttpError{});
    EditorLevelSaveListener save;
    save.owner = &owner;
    save.onRequestFailed(deleteInfo, error);
    save.onRequestFailed(saveInfo, error);
    EditorLevelListListener list;
    list.owner = &owner;
    list.onRequestFailed(deleteInfo, error);
    EditorLevelLoadListener load;
    load.owner = &owner;
    load.onRequestFailed(deleteInfo, error);
    // In the order of the calls above: two from the edit listener, two from the save listener,
    // then one each from the list and the load listener.
    const std::vector<std::string> expected = {
        "delete failed: timed out", "save failed: ",           "save failed: timed out",
        "load failed: timed out",   "fetch failed: timed out", "load failed: timed out"};
    EXPECT_EQ(owner.calls, expected);

    // Without an owner a reply does nothing.
    EXPECT_EQ(editorLevelEditListener().owner, nullptr);
    EXPECT_EQ(editorLevelListListener().owner, nullptr);
    EXPECT_EQ(editorLevelLoadListener().owner, nullptr);
    EXPECT_EQ(editorLevelSaveListener().owner, nullptr);
    // These bodies would bring a call if there were an owner, so each listener gets as far as the
    // place where it must notice that there is none. Returning without a crash is the check.
    editorLevelEditListener().onDataReceived(response(0, R"({"result":1})"));
    editorLevelListListener().onDataReceived(response(0, "[]"));
    editorLevelLoadListener().onDataReceived(response(0, "x"));
    editorLevelSaveListener().onDataReceived(response(0, "1"));
    editorLevelSaveListener().onRequestFailed(saveInfo, error);
}

} // namespace
