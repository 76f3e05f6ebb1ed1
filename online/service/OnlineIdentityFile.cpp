/*
 * Keeps level-service users in one JSON file, keyed by host. Reading and writing both start with
 * readUsers, which parses and checks the whole file and tells a missing file from a damaged one. A
 * damaged file is first set aside by keepDamaged, and only then may a write put a new one in its
 * place. A write reads the file again, changes the one host's entry and replaces the file whole.
 */
#include "online/service/OnlineIdentityFile.h"

#include "platform/JsonText.h"
#include "services/user/KeepDamagedUserFile.h"
#include "services/user/ReplaceUserFile.h"
#include "services/user/UserFile.h"
#include "services/user/UserFolder.h"

#include <json/json.h>

#include <cerrno>
#include <cstdio>
#include <span>
#include <sys/stat.h>
#include <vector>

namespace {

enum class FileRead { none, read, damaged };

// The whole file parsed into an object; none when there is no file.
FileRead readUsers(Json::Value& users) {
    // An empty object from the start, so that after none or damaged writeOnlineIdentity can add
    // its user to it directly. The parsed root replaces it only once every user has passed the
    // checks.
    users = Json::Value(Json::objectValue);
    UserFile file;
    // Cleared so that an ENOENT left by an earlier call cannot pass for a missing file.
    errno = 0;
    if (!file.open(onlineIdentityFileName, userFileRead, userFileInData))
        return errno == ENOENT ? FileRead::none : FileRead::damaged;
    // Checked before the buffer is made, as a negative size would turn into a huge size_t. 65536
    // bytes still pass, 65537 count as damaged.
    if (file.size < 0 || file.size > onlineIdentityFileLimit)
        return FileRead::damaged;
    std::vector<char> bytes(static_cast<size_t>(file.size));
    if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file.file) != bytes.size())
        return FileRead::damaged;
    // A file of ours that someone opened to others is closed again: it holds secrets.
    struct stat status {};
    // Any group or other bit triggers this: 0644 & 077 is 044, so the mode becomes 0644 & 0700 =
    // 0600.
    if (::fstat(fileno(file.file), &status) == 0 && (status.st_mode & 077) != 0)
        ::fchmod(fileno(file.file), status.st_mode & 0700);
    Json::Value root;
    if (!platform::parseJsonText(bytes.data(), bytes.data() + bytes.size(), root) || !root.isObject())
        return FileRead::damaged;
    for (const std::string& host : root.getMemberNames()) {
        const Json::Value& user = root[host];
        if (!user.isObject())
            return FileRead::damaged;
        // jsoncpp's asString throws on an object or array, so these texts are checked before
        // readOnlineIdentity converts them. One bad user marks the whole file damaged.
        for (const char* member : {"UserID", "UserSecret", "UserName", "DevID", "FbID", "ProgressUrl"})
            if (user.isMember(member) && !user[member].isString())
                return FileRead::damaged;
        if (user["UserID"].asString().empty() || user["UserSecret"].asString().empty())
            return FileRead::damaged;
    }
    users = root;
    return FileRead::read;
}

// Keeps a damaged file aside (once: a copy kept earlier is not made again); false when it could not be.
bool keepDamaged() {
    // The reason names no contents: the file holds secrets.
    return keepDamagedUserFile(onlineIdentityFileName, userFileInData,
                               static_cast<uint64_t>(onlineIdentityFileLimit),
                               "not a list of level-service users");
}

} // namespace

OnlineIdentityRead readOnlineIdentity(const std::string& host, OnlineIdentity& identity) {
    Json::Value users;
    switch (readUsers(users)) {
    case FileRead::none:
        return OnlineIdentityRead::none;
    case FileRead::damaged:
        return keepDamaged() ? OnlineIdentityRead::damaged : OnlineIdentityRead::notWritable;
    case FileRead::read:
        break;
    }
    if (!users.isMember(host))
        return OnlineIdentityRead::none;
    const Json::Value& user = users[host];
    identity.userId = user["UserID"].asString();
    identity.userSecret = user["UserSecret"].asString();
    identity.userName = user.get("UserName", "").asString();
    identity.devId = user.get("DevID", "").asString();
    identity.fbId = user.get("FbID", "").asString();
    identity.progressUrl = user.get("ProgressUrl", "").asString();
    return OnlineIdentityRead::read;
}

bool writeOnlineIdentity(const std::string& host, const OnlineIdentity& identity) {
    Json::Value users;
    // A file that cannot be read is written anew only once it is kept aside.
    if (readUsers(users) == FileRead::damaged && !keepDamaged())
        return false;
    // readUsers treats a user without an id or a secret as damage to the whole file, so such an
    // entry is taken out instead of written.
    if (identity.userId.empty() || identity.userSecret.empty()) {
        users.removeMember(host);
    } else {
        Json::Value& user = users[host];
        user = Json::Value(Json::objectValue);
        user["UserID"] = identity.userId;
        user["UserSecret"] = identity.userSecret;
        user["UserName"] = identity.userName;
        user["DevID"] = identity.devId;
        user["FbID"] = identity.fbId;
        user["ProgressUrl"] = identity.progressUrl;
    }
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "  ";
    const std::string text = Json::writeString(writer, users) + "\n";
    return replacePrivateUserFile(
        onlineIdentityFileName, userFileInData,
        std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
}
