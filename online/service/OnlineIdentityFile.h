#pragma once

#include "online/service/OnlineIdentity.h"

#include <string>

// The level-service users of this player, kept in the user data folder between runs so that he is
// the same user after a restart: a JSON object that holds, for each level-service host, the user id,
// its secret, the user name and the ids the registration returned. The secret proves the player's
// requests: the file is readable by its owner alone, replaced whole (never cut short by a crash) and
// its contents are never logged.
inline constexpr const char* onlineIdentityFileName = "level_service_users.json";
// Far more than the users of a few hosts: a larger file is none the game wrote.
inline constexpr int64_t onlineIdentityFileLimit = 64 * 1024;

enum class OnlineIdentityRead {
    none,       // no file, or no user for that host in it: a registration makes one
    read,       // the host's user
    damaged,    // the file could not be read whole; it was kept aside and may be written anew
    notWritable // the file could not be read whole nor kept aside: it must not be written over
};

// Fills the identity with the host's user (its other fields untouched) when the file holds one. A
// damaged file (unreadable, not JSON, or a user without an id or a secret) is kept aside as damaged
// files of the user folder are.
OnlineIdentityRead readOnlineIdentity(const std::string& host, OnlineIdentity& identity);
// Puts the identity in as the host's user (an identity without a user id takes the host's user out),
// keeping the users of other hosts (none when the file was damaged: it is kept aside first, and not
// written over when it cannot be). False when the file could not be replaced.
bool writeOnlineIdentity(const std::string& host, const OnlineIdentity& identity);
