/*
 * Turns level-server replies into typed results and passes them to the owner of the listener that
 * received them. Small parsers for numbers, dates and names build up to whole levels and lists,
 * and one unreadable level rejects its entire list. The listeners do nothing without an owner; the
 * edit and save ones choose the callback by the request's kind. Owner and level are borrowed
 * pointers, so they must outlive their use here or be reset to null first. The list helpers work
 * with indexes into the received levels, which hold only while that vector stays unchanged.
 */
#include "online/service/EditorServerReplies.h"

#include "online/http/HttpTypes.h"
#include "online/service/ReplyJson.h"

#include <json/value.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <ctime>

namespace editorserver {

std::optional<int32_t> decimal(const std::string& text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // An empty text, or a sign with nothing after it, is not a number.
    if (i == text.size()) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
        // Stopping here keeps the 64-bit value from overflowing however long the text is. The
        // bound is one above INT32_MAX so that "-2147483648" gets through; the range check after
        // the loop then refuses the same digits without the minus.
        if (value > int64_t(INT32_MAX) + 1) {
            return std::nullopt;
        }
    }
    value = negative ? -value : value;
    if (value > INT32_MAX || value < INT32_MIN) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

std::optional<int64_t> dateTime(const std::string& text) {
    if (text.size() < 19) {
        return std::nullopt;
    }
    // The separators are not looked at, and anything after the 19th character is ignored:
    // "2012-05-07T08:09:10Z" reads the same as the form with a space.
    const auto field = [&](size_t at, size_t length) { return decimal(text.substr(at, length)); };
    const auto year = field(0, 4), month = field(5, 2), day = field(8, 2);
    const auto hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
    if (!year || !month || !day || !hour || !minute || !second) {
        return std::nullopt;
    }
    std::tm parts{};
    // std::tm counts years from 1900 and months from 0, so 2012-05 becomes 112 and 4.
    parts.tm_year = *year - 1900;
    parts.tm_mon = *month - 1;
    parts.tm_mday = *day;
    parts.tm_hour = *hour;
    parts.tm_min = *minute;
    parts.tm_sec = *second;
    // Zero declares the fields to be standard time, so mktime does not work out daylight saving
    // for itself.
    parts.tm_isdst = 0;
    return static_cast<int64_t>(std::mktime(&parts));
}

GameMode gameMode(int32_t gameType) {
    // Only 0 and 1 reach gameModeFrom; negative numbers become co-op too.
    return gameType == 0 || gameType == 1 ? gameModeFrom(gameType) : GameMode::Coop;
}

std::string upperName(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        // A plain range test does not depend on the locale and leaves the bytes of multi-byte
        // UTF-8 characters alone.
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

std::optional<EditorServerLevel> level(const Json::Value& object) {
    if (!object.isObject()) {
        return std::nullopt;
    }
    EditorServerLevel out;
    int32_t timeOfDay = 0;
    int32_t gameType = 0;
    // Pairs each required key with the place its number goes. The time of day and game type land
    // in plain integers first, because they become enum values only after the loop.
    const std::pair<const char*, int32_t*> numbers[] = {
        {"levelId", &out.levelId},       {"levelPack", &out.levelPack},   {"timeOfDay", &timeOfDay},
        {"gameType", &gameType},         {"levelOrder", &out.levelOrder}, {"testerId", &out.testerId},
        {"platformId", &out.platformId},
    };
    for (const auto& [key, value] : numbers) {
        const Json::Value& member = object[key];
        // Numbers must arrive as JSON strings: "12" reads, a bare 12 does not. A missing key
        // yields a null value, which fails this test as well.
        if (!member.isString()) {
            return std::nullopt;
        }
        const std::optional<int32_t> number = decimal(member.asString());
        if (!number) {
            return std::nullopt;
        }
        *value = *number;
    }
    out.timeOfDay = timeOfDayFrom(timeOfDay);
    out.gameMode = gameMode(gameType);
    const Json::Value& name = object["name"];
    // A missing or null name leaves the field empty, while a name of any other non-string type
    // rejects the level.
    if (!name.isNull()) {
        if (!name.isString()) {
            return std::nullopt;
        }
        out.name = upperName(name.asString());
    }
    const Json::Value& date = object["dateCreated"];
    if (!date.isString()) {
        return std::nullopt;
    }
    const std::optional<int64_t> stamp = dateTime(date.asString());
    if (!stamp) {
        return std::nullopt;
    }
    out.timeStamp = *stamp;
    return out;
}

std::optional<std::vector<EditorServerLevel>> levelList(const Json::Value& root) {
    // An empty array or object passes and gives an empty list, which is a different result from
    // none.
    if (!root.isArray() && !root.isObject()) {
        return std::nullopt;
    }
    std::vector<EditorServerLevel> out;
    if (root.isArray()) {
        for (const Json::Value& element : root) {
            std::optional<EditorServerLevel> one = level(element);
            if (!one) {
                return std::nullopt;
            }
            out.push_back(std::move(*one));
        }
        return out;
    }
    std::vector<std::string> names = root.getMemberNames();
    // Byte order, not numeric order: the member "10" comes before "2".
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::optional<EditorServerLevel> one = level(root[name]);
        if (!one) {
            return std::nullopt;
        }
        out.push_back(std::move(*one));
    }
    return out;
}

// Gathers the sign and digits into a short string and leaves conversion and range to decimal. "
// 12abc" gives 12; "abc" leaves the string empty, so decimal returns none.
std::optional<int32_t> leadingInteger(const unsigned char* bytes, size_t length) {
    size_t i = 0;
    while (i < length && std::isspace(bytes[i])) {
        ++i;
    }
    std::string digits;
    if (i < length && (bytes[i] == '+' || bytes[i] == '-')) {
        digits += static_cast<char>(bytes[i++]);
    }
    // Leading zeros add nothing; more digits than any 32-bit number has are out of range, so the
    // collecting stops early.
    bool zero = false;
    while (i < length && bytes[i] == '0') {
        zero = true;
        ++i;
    }
    // Keeps one zero when nothing but zeros was there: "000" and "0x" give 0, while "007" goes on
    // to collect just the 7.
    if (zero && (i == length || bytes[i] < '0' || bytes[i] > '9')) {
        digits += '0';
    }
    // Cutting the text short cannot bring a number back into range: with the leading zeros gone,
    // even a sign and 15 digits is far beyond 32 bits.
    while (i < length && bytes[i] >= '0' && bytes[i] <= '9' && digits.size() < 16) {
        digits += static_cast<char>(bytes[i++]);
    }
    return decimal(digits);
}

DeleteReply deleteReply(const unsigned char* bytes, size_t length) {
    Json::Value root;
    if (!parseReply(bytes, length, root)) {
        return DeleteReply::invalid;
    }
    // Must come before the lookup of "result", since JsonCpp allows a lookup by name only on an
    // object or null.
    if (!root.isObject()) {
        // Any other root has no "result": it counts as 0.
        return root.isNull() || root.isArray() || root.isString() || root.isNumeric() || root.isBool()
                   ? DeleteReply::failed
                   : DeleteReply::invalid;
    }
    const Json::Value& result = root["result"];
    // An absent "result" reads as null and passes on to count as 0. So {"result":1} is deleted,
    // {"result":0} and {} are failed, and {"result":"1"} is invalid.
    if (result.isString() || result.isArray() || result.isObject()) {
        return DeleteReply::invalid;
    }
    bool set = false;
    if (result.isBool()) {
        set = result.asBool();
    } else if (result.isNumeric()) {
        // Compared as a double so that a fraction such as 0.5 counts as set instead of being cut
        // to 0.
        set = result.asDouble() != 0.0;
    }
    return set ? DeleteReply::deleted : DeleteReply::failed;
}

std::vector<size_t> shownLevels(const std::vector<EditorServerLevel>& all, int32_t platform, int32_t sortKind,
                                bool ascending) {
    std::vector<size_t> shown;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].platformId == platform) {
            shown.push_back(i);
        }
    }
    // Every sort kind is reduced to one 64-bit number, wide enough for the time stamp, so a single
    // comparison serves them all.
    const auto key = [&](size_t i) -> int64_t {
        const EditorServerLevel& one = all[i];
        switch (sortKind) {
        case 0:
            return numberOf(one.timeOfDay);
        case 1:
            return numberOf(one.gameMode);
        case 2:
            // The byte is taken as signed: a name starting with 0xC3 has key -61 and sorts before
            // empty names (0) and ASCII letters.
            return one.name.empty() ? 0 : static_cast<signed char>(one.name[0]);
        case 3:
            return one.timeStamp;
        case 4:
            return one.levelOrder;
        default:
            return one.levelPack;
        }
    };
    // Any other kind keeps the received order. std::sort is not stable, so levels with equal keys
    // may come out in any order.
    if (sortKind >= 0 && sortKind <= 5) {
        std::sort(shown.begin(), shown.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
    }
    // Applies to the unsorted kinds as well, which then show the last received level first.
    if (!ascending) {
        std::reverse(shown.begin(), shown.end());
    }
    return shown;
}

int32_t selectedRow(const std::vector<EditorServerLevel>& all, const std::vector<size_t>& shown,
                    const std::string& editorName, int32_t editorLevelId, int32_t current) {
    int32_t row = current;
    for (size_t i = 0; i < shown.size(); ++i) {
        const EditorServerLevel& one = all[shown[i]];
        // Names read by level() are in upper case, so editorName has to be in upper case to match
        // them. The row is a position in `shown`, not an index into `all`.
        if (one.name == editorName && one.levelId == editorLevelId) {
            row = static_cast<int32_t>(i);
        }
    }
    return row;
}

// Each row adds 30: row 20 in a container 400 high gives 600 - 400 + 210 = 410. The result is not
// clamped, so row 0 there gives -190.
float scrollOffsetFor(int32_t row, float containerHeight) {
    return 30.0f * static_cast<float>(row) - containerHeight + 210.0f;
}

} // namespace editorserver

namespace {

// The reference points into the error and lasts only as long as it does.
const std::string& errorText(const HttpError& error) {
    return error.message;
}

} // namespace

void EditorLevelEditListener::onDataReceived(const HttpResponse& response) {
    if (!owner) {
        return;
    }
    const unsigned char* bytes = response.bytes.data();
    // The smaller of the stated length and the bytes held, so the parsers cannot run past the
    // buffer.
    const size_t length = std::min<size_t>(response.length, response.bytes.size());
    if (response.info.kind == 0) {
        switch (editorserver::deleteReply(bytes, length)) {
        case editorserver::DeleteReply::deleted:
            owner->onLevelDeleted();
            break;
        case editorserver::DeleteReply::failed:
            owner->onDeleteFailed("UNKNOWN ERROR");
            break;
        case editorserver::DeleteReply::invalid:
            break;
        }
    } else if (response.info.kind == 1) {
        // Kind 1 only needs the reply to begin with an integer; its value is not used.
        if (editorserver::leadingInteger(bytes, length)) {
            owner->onLevelSaved();
        } else {
            owner->onSaveFailed("UNKNOWN ERROR");
        }
    } else {
        // Any kind but 0 and 1 counts as saved without a look at the bytes.
        owner->onLevelSaved();
    }
}

void EditorLevelEditListener::onRequestFailed(const RequestInfo& info, const HttpError& error) {
    if (!owner) {
        return;
    }
    // Kind 0 is the delete; every other kind is reported as a failed save.
    if (info.kind == 0) {
        owner->onDeleteFailed(errorText(error));
    } else {
        owner->onSaveFailed(errorText(error));
    }
}

void EditorLevelListListener::onDataReceived(const HttpResponse& response) {
    Json::Value root;
    const size_t length = std::min<size_t>(response.length, response.bytes.size());
    // A reply that does not parse ends here without a callback, whereas JSON of the wrong shape
    // goes on to onFetchFailed.
    if (!owner || !parseReply(response.bytes.data(), length, root)) {
        return;
    }
    std::optional<std::vector<EditorServerLevel>> levels = editorserver::levelList(root);
    if (!levels) {
        owner->onFetchFailed("UNKNOWN ERROR");
        return;
    }
    owner->onLevelsReceived(std::move(*levels));
}

void EditorLevelListListener::onRequestFailed(const RequestInfo&, const HttpError& error) {
    if (owner) {
        owner->onFetchFailed(errorText(error));
    }
}

void EditorLevelLoadListener::onDataReceived(const HttpResponse& response) {
    if (!owner) {
        return;
    }
    const size_t length = std::min<size_t>(response.length, response.bytes.size());
    // The owner gets a reference to this local buffer, so it must take what it needs before
    // onLevelLoaded returns. The level pointer is passed on just as it was set, null included.
    ByteBuffer bytes(response.bytes.data(), length);
    owner->onLevelLoaded(bytes, level);
}

void EditorLevelLoadListener::onRequestFailed(const RequestInfo&, const HttpError& error) {
    if (owner) {
        owner->onLoadFailed(errorText(error));
    }
}

void EditorLevelSaveListener::onDataReceived(const HttpResponse& response) {
    if (!owner) {
        return;
    }
    const size_t length = std::min<size_t>(response.length, response.bytes.size());
    if (response.info.kind == 0) {
        // Tests whether an integer was found, not its value, so an id of 0 is still reported as
        // saved.
        if (std::optional<int32_t> id = editorserver::leadingInteger(response.bytes.data(), length)) {
            owner->onLevelSaved(*id);
        } else {
            owner->onSaveFailed("UNKNOWN ERROR");
        }
        return;
    }
    // Any kind but 0 is a level load, whose bytes go to the owner unparsed.
    ByteBuffer bytes(response.bytes.data(), length);
    owner->onLevelLoaded(level, bytes);
}

void EditorLevelSaveListener::onRequestFailed(const RequestInfo& info, const HttpError& error) {
    if (!owner) {
        return;
    }
    // Splits the kinds as onDataReceived does, so a failure reaches the same half of the owner's
    // interface as the success would have.
    if (info.kind == 0) {
        owner->onSaveFailed(errorText(error));
    } else {
        owner->onLoadFailed(errorText(error));
    }
}

// Made on first use and never freed: no reply can reach a listener that is gone.
EditorLevelEditListener& editorLevelEditListener() {
    // Only the pointer is static, so no destructor runs at program exit. The language makes the
    // initialisation happen once even when several threads call first; the three functions below
    // work the same way.
    static auto* listener = new EditorLevelEditListener();
    return *listener;
}

EditorLevelListListener& editorLevelListListener() {
    static auto* listener = new EditorLevelListListener();
    return *listener;
}

EditorLevelLoadListener& editorLevelLoadListener() {
    static auto* listener = new EditorLevelLoadListener();
    return *listener;
}

EditorLevelSaveListener& editorLevelSaveListener() {
    static auto* listener = new EditorLevelSaveListener();
    return *listener;
}
