#pragma once

#include <cstdint>
#include <string>

class ServerCallbackListener;
struct OnlineLevel;

// The file of a level of an online pack: its local copy in the cache folder, else a download of its
// data address from the static host (request kind 22). Both the loading scene and the level end use
// this one rule.
class OnlineLevelFetch {
public:
    // What start() did.
    enum Result {
        notOnlinePackLevel, // the level is no complete online-pack level: nothing happened
        readLocalCopy,      // the local copy was read into the level's bytes (owned by `bytes`)
        requested,          // a download was queued with the owner; its reply comes through
                            // ServerCallbackListener::onLevelFileReceived or onRequestFailed (22)
    };

    // A level of an online pack (pack 4 or above) with an online id (above 999999), both
    // addresses and a local file name.
    static bool isOnlinePackLevel(const OnlineLevel& level);

    // Reads the local copy into `bytes` and points the level's byte members at them, or queues the
    // download with the owner.
    static Result start(ServerCallbackListener* owner, OnlineLevel& level, std::string& bytes);
    // start() for an owner that takes the file as its reply: a local copy goes to the owner's
    // onLevelFileReceived at once, and `pending` says whether a download is on its way. False when
    // the level is no online-pack level.
    static bool fetch(ServerCallbackListener* owner, OnlineLevel& level, std::string& bytes, bool& pending);

    // What an owner does with a local copy that is no level (cut short or damaged on the disk): the
    // copy is removed, the bytes read from it are dropped, and the file is downloaded once more; its
    // reply comes as start()'s does, and `pending` is set.
    static void downloadAgain(ServerCallbackListener* owner, OnlineLevel& level, std::string& bytes,
                              bool& pending);

    // Whether the bytes read as a whole level: they are read into a scratch world, every record
    // included; nothing of the running world changes.
    static bool isValidLevel(const unsigned char* bytes, uint32_t length);

    // Writes downloaded bytes to the level's local file in the cache folder (an empty level or a
    // file name that is not plain writes nothing); false when nothing was written.
    static bool storeLocalCopy(const OnlineLevel& level, const unsigned char* bytes, uint32_t length);
};
